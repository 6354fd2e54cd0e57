#!/usr/bin/env bash
# Unpacks the 32-bit ARM libraries that the core and its tests build against, without touching the
# packages of this machine. Usage: make_armhf_sysroot.sh DIRECTORY
set -euo pipefail

target=${1:?usage: $0 DIRECTORY}
if [ -e "$target/.complete" ]; then exit 0; fi

mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
  grep -v security | sort -u | head -n 1)
rm -rf "$target"
mkdir -p "$(dirname "$target")"
mmdebstrap --quiet --architectures=armhf --variant=extract \
  --include=libxml2-dev,libjsoncpp-dev,libgtest-dev,libgmock-dev,libcli11-dev \
  bookworm "$target" "deb $mirror bookworm main"
touch "$target/.complete"
