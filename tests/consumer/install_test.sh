#!/usr/bin/env bash
# Installs the build, moves the installed tree away, and builds the consumer against it by CMake and
# by pkg-config. Usage: install_test.sh BUILD_DIRECTORY
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: $0 BUILD_DIRECTORY}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for component in runtime development simulator; do
  cmake --install "$build" --prefix "$work/first" --component "$component" > /dev/null
done
mv "$work/first" "$work/tree"
prefix=$work/tree
libdir=$(dirname "$(find "$prefix" -name 'libmediaplayer_adaptor.so')")
test -n "$libdir"

cmake -S "$here" -B "$work/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/by-cmake" > /dev/null
LD_LIBRARY_PATH=$libdir "$work/by-cmake/consumer"
echo "built and run by CMake"

PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
# Word splitting is wanted: these are lists of flags.
# shellcheck disable=SC2046
c++ -std=c++17 $(pkg-config --cflags mediaplayer_adaptor) "$here/consumer.cpp" \
  -o "$work/by-pkg-config" $(pkg-config --libs mediaplayer_adaptor) -lvexa_platform_sim
LD_LIBRARY_PATH=$libdir "$work/by-pkg-config"
echo "built and run by pkg-config"

# Nothing that the library keeps to itself is installed, and no header needs a file that is not.
if grep -rl 'vmp/' "$prefix/include"; then
  echo "an installed header includes a private one"
  exit 1
fi
