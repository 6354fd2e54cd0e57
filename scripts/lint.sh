#!/bin/sh
# Checks our C++ against .clang-format, .clang-tidy and the annotations of locks.
#
#   scripts/lint.sh           formats the files that differ from main, then checks them, slow checks
#                             included
#   scripts/lint.sh --all     checks every file and changes none; without the static analyser's slow
#                             checks
#   scripts/lint.sh --deep    checks every file with all checks; a quarter of an hour
#
# Exit status: 0 clean, 1 findings, 2 usage.
set -u
cd "$(dirname "$0")/.." || exit 1

case ${1-} in
  "") checks= ;;
  --all) checks='-clang-analyzer-*' ;;
  --deep) checks= ;;
  *) sed -n '2,10s/^# \{0,1\}//p' "$0" >&2 && exit 2 ;;
esac

ours() { git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h'; }

if [ $# -eq 0 ]; then
  base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
  files=$({ git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
            git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
  [ -n "$files" ] || exit 0
  # shellcheck disable=SC2086  # one word a file
  clang-format-14 -i $files
else
  files=$(ours)
fi

failed=0
# shellcheck disable=SC2086
clang-format-14 --dry-run -Werror $files || failed=1

# What clang compiles, without the launcher of a compiler cache; a file once.
cmake --preset lint >build/lint.log 2>&1 || { tail -n 20 build/lint.log && exit 1; }
python3 - build/lint/compile_commands.json $files <<'PYTHON'
import json, os, sys
path, wanted = sys.argv[1], {os.path.abspath(name) for name in sys.argv[2:]}
commands = {}
for command in json.load(open(path)):
    if os.path.abspath(command["file"]) in wanted:
        command["command"] = command["command"].removeprefix("ccache ")
        commands.setdefault(command["file"], command)
json.dump(list(commands.values()), open(path, "w"))
PYTHON
run-clang-tidy-14 -p build/lint -quiet -j "$(nproc)" ${checks:+-checks="$checks"} \
  >build/lint.log 2>&1 || failed=1
sed 's/\x1b\[[0-9;]*m//g' build/lint.log | grep -E -A3 ': (warning|error): ' |
  awk '!seen[$0]++' | sed "s,^$PWD/,,"
exit $failed
