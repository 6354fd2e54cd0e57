#!/bin/bash
# Runs the W3C tests of Media Source Extensions in vexa-browser and prints what passed and failed.
#
#   scripts/run_wpt.sh DIR [--pages PATTERN] [--without PATTERN] [--limit SECONDS]
#
# DIR is a checkout of web-platform-tests: https://github.com/web-platform-tests/wpt. The browser is
# the one of build/dev; BROWSER names another.
# Exit status: 0 all passed, 1 some did not, 2 the browser or the virtual display is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
browser=${BROWSER:-$here/../build/dev/apps/browser/vexa-browser}
if [ ! -x "$browser" ]; then
  echo "run_wpt.sh: there is no $browser: build vexa-browser first" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "run_wpt.sh: Xvfb is missing (package xvfb)" >&2
  exit 2
fi
exec python3 "$here/run_wpt.py" --browser "$browser" "$@"
