#!/bin/sh
# Opens a page for televisions: ./browse.sh [URL] [options of vexa-browser].
# Without arguments: a demonstration page, whose keys are F1 (red), the arrows and Enter. Without a
# display it runs in a virtual one and leaves page.png. Installs what is missing and builds first.
set -eu
started_in=$PWD
cd "$(dirname "$0")"
. scripts/setup.sh

# shellcheck disable=SC2086  # one word a package
install_packages $core_packages $play_packages $browse_packages
build play vexa-browser
tree=$PWD
cd "$started_in"  # paths among the arguments are the caller's
exec python3 "$tree/scripts/browse.py" "$tree/build/play/apps/browser/vexa-browser" "$@"
