#!/usr/bin/env bash
# Makes the Debian packages of a build and looks at them as an integrator does: what each one needs
# and holds, and whether it works with what it names and no more.
# Usage: package_test.sh BUILD_DIRECTORY
set -euo pipefail

build=${1:?usage: $0 BUILD_DIRECTORY}
work=$(mktemp -d)
prefix=$work/unpacked
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

(cd "$build" && cpack -B "$work/made") > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }

# unpack PACKAGE DEPENDENCY...: into the folder of the package's name; each dependency is a pattern.
unpack() {
  package=$1
  shift
  file=$(echo "$work/made/${package}"_*.deb)
  [ -f "$file" ] || fail "no package $package"
  for pattern in "$@"; do
    dpkg-deb -f "$file" Depends | tr ',' '\n' | sed 's/^ *//' | grep -Eqx -- "$pattern" ||
      fail "$package does not depend on $pattern: $(dpkg-deb -f "$file" Depends)"
  done
  dpkg-deb -x "$file" "$work/$package"
  [ -s "$work/$package/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
}
version=$(dpkg-deb -f "$work"/made/libmediaplayer-adaptor0_*.deb Version)
same=" \\(= ${version//./\\.}\\)"
unpack libmediaplayer-adaptor0 'libjsoncpp[0-9]+ .*' 'libxml2 .*' 'libstdc\+\+6 .*'
unpack libmediaplayer-adaptor-dev "libmediaplayer-adaptor0$same"
unpack libmediaplayer-adaptor-sim "libmediaplayer-adaptor-dev$same"
unpack mediaplayer-adaptor-tools "libmediaplayer-adaptor0$same"
if [ -e "$build/apps/browser/vexa-browser" ]; then
  unpack mediaplayer-adaptor-browser "mediaplayer-adaptor-tools$same" 'libwebkit2gtk-4\.1-0 .*'
fi

# The runtime goes onto boxes: the library by its three names and nothing else.
so=libmediaplayer_adaptor.so
held=$(find "$work/libmediaplayer-adaptor0" ! -type d ! -path '*/doc/*' -printf '%f\n' |
  sort | xargs)
[ "$held" = "$so $so.0 $so.$version" ] || fail "the runtime holds $held"
if { find "$work" -path "$work/made" -prune -o -type f -exec readelf -WSd {} + || true; } \
  2> /dev/null | grep -E 'RPATH|RUNPATH.*\[/|\.debug_info'; then
  fail "a program or library still knows where it was built"
fi

# Library and headers are found without the simulator, and whoever asks for that gets a sentence.
mkdir "$prefix" "$work/find"
cp -a "$work"/libmediaplayer-adaptor{0,-dev}/usr "$prefix/"
cat > "$work/find/CMakeLists.txt" << 'END'
cmake_minimum_required(VERSION 3.25)
project(find LANGUAGES CXX)
find_package(MediaplayerAdaptor REQUIRED COMPONENTS ${WANTED})
get_target_property(unused MediaplayerAdaptor::adaptor LOCATION)
END
find_it() { cmake -S "$work/find" -B "$work/find/b" -DCMAKE_PREFIX_PATH="$prefix/usr" "$@"; }
find_it > "$work/log" 2>&1 || { cat "$work/log"; fail "not found without the simulator"; }
if find_it -DWANTED=simulator > /dev/null 2>&1; then fail "found a simulator that is not there"; fi
cp -a "$work/libmediaplayer-adaptor-sim/usr" "$prefix/"
find_it -DWANTED=simulator > "$work/log" 2>&1 || { cat "$work/log"; fail "simulator not found"; }

cp -a "$work/mediaplayer-adaptor-tools/usr" "$prefix/"
[ ! -d "$work/mediaplayer-adaptor-browser" ] ||
  cp -a "$work/mediaplayer-adaptor-browser/usr" "$prefix/"
# Programs find the libraries from where they lie.
for tool in "$prefix"/usr/bin/*; do
  "$tool" --help > "$work/log" 2>&1 || { cat "$work/log"; fail "$tool does not start"; }
done
"$prefix/usr/bin/vexa-platform-check" --list > /dev/null

# Under the machine's triplet, unless the build names another folder.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] || libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[ -e "$prefix/usr/$libdir/libmediaplayer_adaptor.so" ] || fail "no library in $libdir"
for manual in vexa-play vexa-platform-check; do
  [ -z "$(command -v help2man)" ] || [ -s "$prefix/usr/share/man/man1/$manual.1.gz" ] ||
    fail "no manual page of $manual"
done
if command -v lintian > /dev/null; then
  # Whoever builds packages names the maintainer.
  lintian --fail-on error --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog \
    --tag-display-limit 0 "$work"/made/*.deb > "$work/log" 2>&1 ||
    { grep '^E:' "$work/log"; fail "lintian finds errors"; }
fi
