#!/bin/bash
# Plays a clip of our own through dash.js, hls.js and Shaka Player in vexa-browser: start, seeks,
# pause, resume, a switch of the language and of the bitrate, the end; and a live stream. Prints a
# table with the seconds of each step.
#
#   scripts/run_players.sh [--folder DIR] [--only NAME] [--live SECONDS]
#
# The players come from the npm registry, unmodified; they and the clips stay in DIR, or go with the
# end. The browser is the one of build/dev; BROWSER names another.
# Exit status: 0 all passed, 1 some did not, 2 something that this needs is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
browser=${BROWSER:-$here/../build/dev/apps/browser/vexa-browser}
if [ ! -x "$browser" ]; then
  echo "run_players.sh: there is no $browser: build vexa-browser first" >&2
  exit 2
fi
for tool in Xvfb ffmpeg npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_players.sh: $tool is missing" >&2
    exit 2
  fi
done
exec python3 "$here/run_players.py" --browser "$browser" "$@"
