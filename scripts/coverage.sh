#!/bin/sh
# Runs the unit tests with counters and tells what of the core they reach, then every line and every
# decision that they do not. Needs gcovr. docs/testing.md explains what is left.
set -eu
cd "$(dirname "$0")/.."
. scripts/setup.sh

command -v gcovr >/dev/null || { echo "gcovr is missing (Debian package gcovr)" >&2; exit 1; }
build coverage
find build/coverage -name '*.gcda' -exec rm {} +
ctest --preset coverage -L unit -j "$(nproc)"
ctest --preset coverage -R module_log -j "$(nproc)"

# Counted are decisions that are written down. Left out: the way of an exception out of a call, and
# the macros of the log, each of which asks for the level.
set -- --root . --filter 'display_source/' --filter 'interface/' --filter 'log/' --filter 'vmp/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --exclude-branches-by-pattern '.*\b(M|EV|B)LOG_.*' \
  --exclude-branches-by-pattern '^(?!.*(\b(if|for|while|switch|case)\b|\?|&&|\|\|)).*$'
gcovr "$@" --json build/coverage/counters.json build/coverage --print-summary | tail -n 4
python3 - build/coverage/counters.json <<'END'
import json, sys
for file in json.load(open(sys.argv[1]))["files"]:
    text = open(file["file"]).read().splitlines()
    for line in file["lines"]:
        missed = sum(1 for branch in line["branches"] if branch["count"] == 0)
        if line["count"] == 0 and not line.get("gcovr/noncode") or missed:
            number = line["line_number"]
            what = f"{missed} of {len(line['branches'])} ways" if line["count"] else "line"
            print(f"{file['file']}:{number}: {what} not reached: {text[number - 1].strip()}")
END
