#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an outside project would:
#   1. cmake --install BUILD --prefix TMP (every component),
#   2. tests/install/consumer configured and built with find_package(ozk CONFIG) and ozk::openai,
#   3. the same program built with pkg-config (ozk-openai, --static),
#   4. both run against the bundled service, started through the installed launcher
#      bin/ozk-assistants-service.
# Costs two compiles and links of one small program (about 10 s each on 2 cores without ccache;
# OZK_CXX_LAUNCHER, the build's compiler launcher, is used for both, and the folder's fixed path
# lets ccache find them again on the next run).
#
#   install-and-consume.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$build/install-and-consume
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
launcher=${OZK_CXX_LAUNCHER:-}
# The consumer is compiled and linked with the build's own flags (a sanitized build's libraries
# need the sanitizers' runtime in the program that links them).
read -r -a cxxflags <<< "${OZK_CXX_FLAGS:-}"
read -r -a ldflags <<< "${OZK_EXE_LINKER_FLAGS:-}"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in include/ozk/net/ozkIdGlobal.h include/ozk/base/ozkVersion.h lib/libozk_openai.a \
         lib/cmake/ozk/ozkConfig.cmake lib/cmake/ozk/ozkConfigVersion.cmake \
         lib/pkgconfig/ozk-openai.pc bin/ozk-chat bin/ozk-assistants-service \
         share/ozk-assistant/service/service.py; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Nothing of the library lands directly in include/, where it would meet the system's headers.
if [ -e "$prefix/include/net" ] || [ -e "$prefix/include/base" ]; then
  echo "headers installed outside include/ozk"; exit 1
fi

run=("${PYTHON3:-python3}" "$source/tests/install/with_service.py"
     --service "$prefix/bin/ozk-assistants-service" --expect "^ozk 0\.9\.0 \(0\.9\.0\)"
     --expect "utf-8 code page: 65001" --expect "gpt-4o-mini")

echo "== find_package(ozk CONFIG)"
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} -DCMAKE_CXX_FLAGS="${OZK_CXX_FLAGS:-}" \
  -DCMAKE_EXE_LINKER_FLAGS="${OZK_EXE_LINKER_FLAGS:-}" > "$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/consumer"
"${run[@]}" -- "$work/consumer/ozk-consumer" --base-url @BASE_URL@

echo "== pkg-config ozk-openai"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
read -r -a flags <<< "$(pkg-config --cflags --libs --static ozk-openai)"
echo "flags: ${flags[*]}"
$launcher "${CXX:-c++}" -std=c++20 -O1 "${cxxflags[@]}" -o "$work/ozk-consumer-pc" \
  "$source/tests/install/consumer/consumer.cpp" "${ldflags[@]}" "${flags[@]}"
"${run[@]}" -- "$work/ozk-consumer-pc" --base-url @BASE_URL@
echo "install and consume: ok"
