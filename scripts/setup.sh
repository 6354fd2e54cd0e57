# Sourced by play.sh and test.sh: packages and builds of a Debian 12 machine. Repeatable; what is
# there already is left alone.

packages="
  build-essential cmake ninja-build pkg-config
  libxml2-dev libjsoncpp-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-x libcurl4-openssl-dev libssl-dev libfontconfig-dev
  libavformat-dev libavcodec-dev libavutil-dev
  ffmpeg nginx-light fonts-dejavu-core python3 ca-certificates"
# What only the tests need.
test_packages="g++-arm-linux-gnueabihf qemu-user mmdebstrap abigail-tools valgrind
  python3-cryptography"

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

# install_packages [PACKAGE...]: what everybody needs, and these.
install_packages() {
  missing=""
  for package in $packages "$@"; do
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
