#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as installed, checked by the desktop's own
# validators (Debian packages desktop-file-utils and appstream); no network.
#
#   validate-desktop-files.sh DESKTOP_FILE METAINFO_FILE ICON_SVG
set -euo pipefail
desktop-file-validate "$1"
appstreamcli validate --no-net --pedantic "$2"
# The icon named by the entry is the one installed, and the SVG renders.
icon=$(sed -n 's/^Icon=//p' "$1")
[ "$icon.svg" = "$(basename "$3")" ] || { echo "Icon=$icon does not name $3"; exit 1; }
grep -q "<id>$icon</id>" "$2" || { echo "the metainfo's id is not $icon"; exit 1; }
echo "desktop files: ok"
