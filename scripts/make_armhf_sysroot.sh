#!/usr/bin/env bash
# Unpacks the 32-bit ARM libraries that the core and its tests build against, without touching the
# packages of this machine. Usage: make_armhf_sysroot.sh DIRECTORY
# Exit status: 0 it is there, 2 usage; 3, with a sentence in the last line: the mirror cannot be
# reached, or lacks something.
set -euo pipefail

case $#${1:-} in
  1[!-]*) target=$1 ;;
  *) echo "usage: make_armhf_sysroot.sh DIRECTORY" >&2; exit 2 ;;
esac
packages=libxml2-dev,libjsoncpp-dev,libgtest-dev,libcli11-dev,libubsan1
if [ "$(cat "$target/.complete" 2>/dev/null)" = "$packages" ]; then exit 0; fi

mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
  grep -v security | sort -u | head -n 1)
mkdir -p "$(dirname "$target")"
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
if ! timeout 60 /usr/lib/apt/apt-helper -o Acquire::Retries=0 \
    download-file "${mirror%/}/dists/bookworm/InRelease" "$probe" >/dev/null 2>&1; then
  echo "The Debian mirror $mirror cannot be reached: no libraries for 32-bit ARM." >&2
  exit 3
fi

rm -rf "$target"
mode=auto
[ "$(id -u)" -eq 0 ] || mode=chrootless  # nothing is configured, so that no root is needed
if ! mmdebstrap --quiet --mode="$mode" --architectures=armhf --variant=extract \
    --include="$packages" bookworm "$target" "deb $mirror bookworm main"; then
  echo "The Debian mirror $mirror does not give the libraries for 32-bit ARM." >&2
  exit 3
fi
echo "$packages" >"$target/.complete"
