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

# The programs of the page for browsers, as they stand there.
page=$here/../../docs/browser-integration.md
# block LINE KIND: what the page holds after this line.
block() {
  awk -v want="$1" -v fence="\`\`\`$2" '$0 == want { found = 1 } found && /^```$/ { exit }
    found && inside { print } found && $0 == fence { inside = 1 }' "$page"
}
for program in host media element; do
  block "$program.cpp:" cpp > "$work/$program.cpp"
  test -s "$work/$program.cpp"
done
block "It prints:" text > "$work/printed"

PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
# Word splitting is wanted: these are lists of flags.
# shellcheck disable=SC2046
c++ -std=c++17 "$work/element.cpp" $(pkg-config --cflags --libs mediaplayer_adaptor) \
  -lvexa_platform_sim -o "$work/element"
LD_LIBRARY_PATH=$libdir "$work/element" | diff --strip-trailing-cr "$work/printed" -
echo "built and run by pkg-config"

# Without a platform at link time.
c++ -std=c++17 "$work/host.cpp" -ldl -o "$work/host"
# shellcheck disable=SC2046
c++ -std=c++17 -shared -fPIC "$work/media.cpp" \
  $(pkg-config --cflags --libs mediaplayer_adaptor) -pthread -o "$work/media.so"
VEXA_SIM_BEHAVIOUR=real-time LD_LIBRARY_PATH=$libdir \
  "$work/host" "$libdir/libvexa_platform_sim.so" "$work/media.so" any:url > "$work/events"
for event in "display VOD" loaded "first frame" complete "display DTV"; do
  grep -qx "$event" "$work/events" || { cat "$work/events"; echo "no $event"; exit 1; }
done
# And linked as a program, which a platform joins when it starts.
# shellcheck disable=SC2046
c++ -std=c++17 -x c++ - $(pkg-config --cflags --libs mediaplayer_adaptor) -o "$work/linked" << 'END'
#include "interface/media_player.h"
int main() { return vexa::IMediaPlayer::create(0, vexa::LOAD_TYPE_URL) == nullptr; }
END
LD_PRELOAD=$libdir/libvexa_platform_sim.so LD_LIBRARY_PATH=$libdir "$work/linked"
echo "the browser's side built and run"

# The skeleton builds from where it was installed.
cmake -S "$prefix/share/mediaplayer_adaptor/skeleton" -B "$work/skeleton" \
  -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/skeleton" > /dev/null
echo "the skeleton built"

# Nothing that the library keeps to itself is installed, and no header needs a file that is not.
if grep -rl 'vmp/' "$prefix/include"; then
  echo "an installed header includes a private one"
  exit 1
fi
