#!/bin/sh
# Builds everything and runs every test; the last line is "N passed, N failed". Installs what is
# missing first. The unit tests run plain and under the sanitizers, playback plain, and under the
# address sanitizer too where it is about leaks, pushed media and a licence.
set -u
cd "$(dirname "$0")" || exit 1
. scripts/setup.sh

# shellcheck disable=SC2086  # one word a package
install_packages $test_packages || exit 1
results=build/results
rm -rf "$results"
mkdir -p "$results"
broken=0

# run NAME PRESET [ctest arguments...]: leaves a result file; its own exit status is in the file.
run() {
  name=$1
  preset=$2
  shift 2
  echo "== $name"
  GTEST_OUTPUT="xml:$PWD/$results/$name/" \
    ctest --preset "$preset" --output-junit "$PWD/$results/$name.xml" --output-on-failure "$@" ||
    [ -f "$results/$name.xml" ] || broken=1
}

# Unit tests run while the next preset builds: most of their time is waiting. One preset at a time,
# for they share a port. What they print comes in one piece behind the builds.
for preset in dev asan tsan; do
  echo "== build $preset"
  if build "$preset"; then
    wait
    run "unit-$preset" "$preset" -LE playback -j "$(nproc)" >"$results/unit-$preset.log" 2>&1 &
  else
    broken=1
  fi
done
wait
cat "$results"/unit-*.log
for preset in dev asan tsan; do [ -f "$results/unit-$preset.xml" ] || broken=1; done
run playback dev -L playback -j 2
run leaks asan -R 'play\.(media|warm_up|rounds|mse\.(pause|what)|drm\.override)' -j 2

python3 scripts/count_tests.py "$results" "$broken"
