#!/bin/sh
# Describes the binary interface of a library that carries debug information, or tells what is
# different from a description. Usage: abi_baseline.sh renew|compare LIBRARY BASELINE
# Exit status: 0 done, or nothing is different; 1 something is; 2 usage.
set -eu
[ $# -eq 3 ] || { echo "usage: abi_baseline.sh renew|compare LIBRARY BASELINE" >&2; exit 2; }
library=$2
baseline=$3

# Without what differs from one build folder to the next.
describe() {
  abidw --exported-interfaces-only --drop-undefined-syms --no-corpus-path --no-comp-dir-path \
    --short-locs --no-show-locs --no-parameter-names --no-elf-needed --type-id-style hash \
    --out-file "$1" "$library"
}

case $1 in
  renew) describe "$baseline" ;;
  compare)
    now=$(mktemp)
    trap 'rm -f "$now" "$now.changes"' EXIT
    describe "$now"
    # Harmless to a linker is still a change to whoever was compiled against it. What is left out
    # says of each operation that it belongs to the class that changed.
    if ! abidiff --harmless "$baseline" "$now" >"$now.changes" 2>&1; then
      grep -Ev "implicit parameter 0 of|pointed to type '[^']*' changed, as being" "$now.changes"
      echo "The interface has changed. A wanted change: build the target renew_abi, commit abi/."
      exit 1
    fi
    ;;
  *) echo "abi_baseline.sh: neither renew nor compare: $1" >&2; exit 2 ;;
esac
