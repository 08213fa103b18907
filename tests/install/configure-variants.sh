#!/usr/bin/env bash
# The build options that leave parts out, each configured into a temporary folder:
#   1. OZK_BUILD_APP=OFF: Qt is not looked for at all (no Qt6_DIR in the cache);
#   2. OZK_BUILD_APP unset with Qt hidden (CMAKE_DISABLE_FIND_PACKAGE_Qt6) and OZK_WITH_AUDIO=OFF:
#      the window is left out on its own, ALSA is not needed, and the recording stand-in and the
#      base library build.
# Cost: two configures (about 3 s each) and 11 compiles (about 20 s on 2 cores without ccache;
# OZK_CXX_LAUNCHER, the build's compiler launcher, is used, and the folder's fixed path lets
# ccache find them again on the next run); the full library set is built by the main build.
#
#   configure-variants.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DOZK_BUILD_TESTS=OFF -DOZK_BUILD_EXAMPLES=OFF)
if [ -n "${OZK_CXX_LAUNCHER:-}" ]; then common+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$OZK_CXX_LAUNCHER"); fi

echo "== OZK_BUILD_APP=OFF"
cmake -S "$source" -B "$work/no-app" "${common[@]}" -DOZK_BUILD_APP=OFF > "$work/no-app.log" ||
  { cat "$work/no-app.log"; exit 1; }
if grep -q '^Qt6_DIR' "$work/no-app/CMakeCache.txt"; then
  echo "Qt was looked for with OZK_BUILD_APP=OFF"; exit 1
fi
if grep -q '^build app/ozk-assistant:' "$work/no-app/build.ninja"; then
  echo "the window is still a target with OZK_BUILD_APP=OFF"; exit 1
fi

echo "== Qt hidden, OZK_WITH_AUDIO=OFF"
cmake -S "$source" -B "$work/no-qt-no-audio" "${common[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DOZK_WITH_AUDIO=OFF > "$work/no-qt.log" || { cat "$work/no-qt.log"; exit 1; }
grep -q '^OZK_BUILD_APP:BOOL=OFF' "$work/no-qt-no-audio/CMakeCache.txt" ||
  { echo "OZK_BUILD_APP is not OFF without Qt"; exit 1; }
if grep -q '^ALSA_INCLUDE_DIR' "$work/no-qt-no-audio/CMakeCache.txt" ||
   grep -q 'ozkHTTP_API_OpenAI_Audio\.cpp' "$work/no-qt-no-audio/build.ninja"; then
  echo "ALSA is still used with OZK_WITH_AUDIO=OFF"; exit 1
fi
if grep -q 'alsa' "$work/no-qt-no-audio/pkgconfig/ozk-openai.pc"; then
  echo "ozk-openai.pc requires alsa with OZK_WITH_AUDIO=OFF"; exit 1
fi
cmake --build "$work/no-qt-no-audio" -j2 --target ozk_base \
  openai/CMakeFiles/ozk_openai.dir/ozkHTTP_API_OpenAI_Audio_None.cpp.o
echo "configure variants: ok"
