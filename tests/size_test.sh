#!/bin/sh
# The library as it goes onto a box has at most so many bytes: size_test.sh STRIP LIBRARY BYTES
set -eu
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
"$1" -o "$stripped" "$2"
size=$(stat -c %s "$stripped")
echo "The stripped library has $size bytes, $3 are the most."
[ "$size" -le "$3" ]
