#!/bin/sh
# Packages and builds of a Debian 12 machine, for play.sh, browse.sh and test.sh, which source this.
# Run by itself it installs all packages that building and testing need. Repeatable; what is there
# already is left alone.
# shellcheck disable=SC2034  # whoever sources this chooses among the lists

# The library, the simulator and the tools that need no media.
core_packages="build-essential cmake ninja-build pkg-config libxml2-dev libjsoncpp-dev libcli11-dev"
# The GStreamer platform and vexa-play, and the clip that play.sh makes.
play_packages="
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-x libcurl4-openssl-dev libssl-dev libfontconfig-dev
  libavformat-dev libavcodec-dev libavutil-dev ffmpeg fonts-dejavu-core ca-certificates"
# vexa-browser, and a display where there is none.
browse_packages="libwebkit2gtk-4.1-dev xvfb python3 python3-cryptography"
# Tests, the checks of the code, and the benchmarks, which are checked as well.
test_packages="
  libgtest-dev nginx-light python3 python3-cryptography abigail-tools valgrind help2man lintian
  clang clang-format-14 clang-tidy-14 libbenchmark-dev libspdlog-dev
  g++-arm-linux-gnueabihf qemu-user mmdebstrap"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "These packages are missing and need root: $missing" >&2
    exit 1
  fi
}

# install_packages PACKAGE...
install_packages() {
  missing=""
  for package in "$@"; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      missing="$missing $package"
  done
  [ -n "$missing" ] || return 0
  echo "Installing:$missing" >&2
  as_root apt-get -qq update
  # shellcheck disable=SC2086  # one word a package
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -qq -y --no-install-recommends install $missing >/dev/null
}

# build PRESET [TARGET...]: configures where needed and builds; quiet unless something is wrong.
build() {
  preset=$1
  shift
  log=build/$preset.log
  mkdir -p build
  if ! { { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset"; } &&
      cmake --build --preset "$preset" ${1:+--target "$@"}; } >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    return 1
  fi
}

case $0 in
  *setup.sh)
    # shellcheck disable=SC2086  # one word a package
    install_packages $core_packages $play_packages $browse_packages $test_packages
    ;;
esac
