#!/bin/sh
# Builds everything, checks the code and runs every test; the last line is "N passed, N failed".
# Installs what is missing first. The unit tests run plain, under the sanitizers, and as 32-bit ARM
# programs in an emulator; playback plain, and under the address sanitizer too where it is about
# leaks, pushed media and a licence.
set -u
cd "$(dirname "$0")" || exit 1
. scripts/setup.sh

# shellcheck disable=SC2086  # one word a package
install_packages $core_packages $play_packages $browse_packages $test_packages || exit 1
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

# step NAME COMMAND...: a command that counts as one test.
step() {
  name=$1
  shift
  if "$@" >"$results/$name.log" 2>&1; then status=run; else status=fail; fi
  echo "<testsuite><testcase name=\"all\" status=\"$status\"/></testsuite>" >"$results/$name.xml"
}

# skip NAME REASON: counts as one skipped test.
skip() {
  echo "<testsuite><testcase name=\"all\" status=\"notrun\"><skipped message=\"SKIP_STEP: $2\"/>\
</testcase></testsuite>" >"$results/$1.xml"
}

unit=
presets="dev asan tsan"
reason=$(scripts/make_armhf_sysroot.sh build/armhf-sysroot 2>&1)
case $? in
  0) presets="$presets armhf-ubsan armhf" ;;
  3) echo "$reason" && skip unit-armhf "$(echo "$reason" | tail -n 1)" ;;
  *) echo "$reason" && broken=1 ;;
esac

# Unit tests run while the next preset builds: most of their time is waiting. One preset at a time,
# for they share a port. What they print comes in one piece after the builds. Of the release for
# ARM there is the library only.
for preset in $presets; do
  target=all
  tests="-LE playback|browser|slow"
  [ "$preset" != armhf ] || { target=library_tests && tests="-L library"; }
  echo "== build $preset"
  if build "$preset" "$target"; then
    wait
    # shellcheck disable=SC2086
    run "unit-$preset" "$preset" $tests -j "$(nproc)" >"$results/unit-$preset.log" 2>&1 &
    unit=$!
  else
    broken=1
  fi
done

# The linter takes what the tests leave of the machine, which is about half of it.
step lint chrt --idle 0 scripts/lint.sh --all &
lint=$!
wait "$unit"
cat "$results"/unit-*.log
for preset in $presets; do [ -f "$results/unit-$preset.xml" ] || broken=1; done
run playback dev -L playback -j 2
run leaks asan -R 'play\.(media|warm_up|rounds|mse\.(pause|what)|drm\.override)' -j 2
wait "$lint"
echo "== lint"
cat "$results/lint.log"

sed -n 's/.*>\(The stripped library .*\)/32-bit ARM: \1/p' "$results"/unit-*.xml
python3 scripts/count_tests.py "$results" "$broken"
