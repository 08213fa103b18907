#!/usr/bin/env bash
# Builds the Debian packages with CPack into a temporary folder, lists their contents with
# dpkg-deb, checks the files and the control fields that each must have, runs the unpacked
# programs' --version, and runs lintian, which must report no error and no warning (the
# warnings that cannot be helped are overridden in packaging/debian/*.lintian-overrides, each
# with its reason). Costs about 15 s for cpack and 35 s for lintian on 2 cores.
#
#   build-debian-packages.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/ozk_debs_XXXXXX)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
program=$work/ozk-assistant_${version}_${arch}.deb
dev=$work/libozk-dev_${version}_${arch}.deb

# Every path in $2.. must be in the package $1.
expect_files() {
  local deb=$1
  shift
  dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
  for f in "$@"; do
    grep -qx "./$f" "$work/contents" || { echo "$(basename "$deb") lacks $f"; exit 1; }
  done
}
# The control field $2 of package $1 must match the extended regular expression $3.
expect_field() {
  local value
  value=$(dpkg-deb -f "$1" "$2")
  [[ $value =~ $3 ]] || { echo "$(basename "$1"): $2 is \"$value\", not /$3/"; exit 1; }
}

echo "== $(basename "$program")"
dpkg-deb -c "$program"
expect_files "$program" usr/bin/ozk-chat usr/bin/ozk-assistants-service \
  usr/share/ozk-assistant/service/service.py usr/share/ozk-assistant/service/svc/routing.py \
  usr/share/applications/io.github.ozk.assistant.desktop \
  usr/share/metainfo/io.github.ozk.assistant.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/io.github.ozk.assistant.svg \
  usr/share/icons/hicolor/48x48/apps/io.github.ozk.assistant.png \
  usr/share/man/man1/ozk-chat.1.gz usr/share/doc/ozk-assistant/copyright \
  usr/share/doc/ozk-assistant/changelog.gz
if [ -x "$build/app/ozk-assistant" ]; then expect_files "$program" usr/bin/ozk-assistant; fi
if grep -q '__pycache__\|\.pyc$' "$work/contents"; then echo "compiled Python packaged"; exit 1; fi
expect_field "$program" Package '^ozk-assistant$'
expect_field "$program" Version "^${version//./\\.}$"
expect_field "$program" Depends '(^|, )python3(,|$)'
expect_field "$program" Depends 'libssl3'
expect_field "$program" Maintainer '^.+ <.+@.+>$'

echo "== $(basename "$dev")"
dpkg-deb -c "$dev"
expect_files "$dev" usr/include/ozk/net/ozkIdGlobal.h usr/include/ozk/base/ozkVersion.h \
  usr/include/ozk/openai/ozkHTTP_API_OpenAI_Client.h usr/lib/libozk_base.a usr/lib/libozk_net.a \
  usr/lib/libozk_json.a usr/lib/libozk_http.a usr/lib/libozk_openai.a usr/lib/libozk_ai.a \
  usr/lib/cmake/ozk/ozkConfig.cmake usr/lib/cmake/ozk/ozkConfigVersion.cmake \
  usr/lib/cmake/ozk/ozkTargets.cmake usr/lib/pkgconfig/ozk-openai.pc \
  usr/share/doc/libozk-dev/copyright usr/share/lintian/overrides/libozk-dev
expect_field "$dev" Package '^libozk-dev$'
expect_field "$dev" Section '^libdevel$'
expect_field "$dev" Depends 'libssl-dev'

echo "== the packaged programs"
dpkg-deb -x "$program" "$work/root"
"$work/root/usr/bin/ozk-chat" --version | grep -qx "ozk-chat $version" ||
  { echo "the packaged ozk-chat does not say its version"; exit 1; }
# The launcher finds the service beside it in the unpacked tree.
"$work/root/usr/bin/ozk-assistants-service" --help | grep -q -- '--data-dir' ||
  { echo "the packaged launcher does not start the service"; exit 1; }

echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$program" "$dev"
echo "debian packages: ok"
