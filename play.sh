#!/bin/sh
# Plays a URL or a file: ./play.sh [URL-or-file] [options of vexa-play].
# Without arguments: makes a clip of ten seconds, plays it, prints the events of the listener and
# leaves the picture in screen.png. Installs what is missing and builds first.
set -eu
started_in=$PWD
cd "$(dirname "$0")"
. scripts/setup.sh

# shellcheck disable=SC2086  # one word a package
install_packages $core_packages $play_packages
build play vexa-play
program=$PWD/build/play/apps/play/vexa-play

if [ $# -gt 0 ]; then
  cd "$started_in"  # paths among the arguments are the caller's
  exec "$program" "$@"
fi

clip=build/clip.mp4
if [ ! -f "$clip" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -f mp4 "$clip.part"
  mv "$clip.part" "$clip"
fi
echo "Playing $clip. Seconds since the start, position, and the events of the listener:"
"$program" "$clip" --events plain --tracks --snapshot screen.png
echo "The screen at the end is in screen.png. Try: ./play.sh --help"
