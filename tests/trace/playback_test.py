#!/usr/bin/env python3
"""Runs tests of playback with the recorder in front: each has to pass as it does without, and each
recording has to keep the rules and to be replayed without a difference.

A recording does not say how busy the machine was: what breaks nothing but a rule that measures time
is run once more, and counts when it does so again.

Usage: playback_test.py VEXA_TRACE RECORDER BUILD_FOLDER [REGULAR_EXPRESSION]
VEXA_TRACE_KEEP: a folder for the recordings."""

import json
import os
import re
import subprocess
import sys
import tempfile

PROGRAM, RECORDER, BUILD = sys.argv[1:4]
WANTED = re.compile(sys.argv[4] if len(sys.argv) > 4 else ".")

# No browser calls there: the program is the platform's own.
WITHOUT_A_BROWSER = {"play.media", "play.platform_check"}

# Rules that give a call or a report its time.
MEASURED = {"browser-event-quick", "calls-free", "drm-server-returns", "end", "load-returns",
            "mse-append", "mse-position", "mse-states", "pause", "position", "rate",
            "start-remembered", "stop", "track-select"}

# What a test's browser does on purpose, and an engine from which a tester has left out a kind.
EXPECTED = {"play.rounds.ends": {"browser-after-destroy"},
            "play.url.kinds_that_are_left_out_are_listed_and_not_selected":
                {"track-selected", "load-order"}}


def tests():
    listed = subprocess.run(["ctest", "--test-dir", BUILD, "--show-only=json-v1"],
                            capture_output=True, text=True, check=True).stdout
    for test in json.loads(listed)["tests"]:
        properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
        if "playback" in properties.get("LABELS", []) and test["name"] not in WITHOUT_A_BROWSER \
                and test["name"].startswith("play.") and WANTED.search(test["name"]):
            yield (test["name"], test["command"],
                   dict(entry.split("=", 1) for entry in properties.get("ENVIRONMENT", [])))


def judge(name, command, trace):
    """Returns what is wrong, and whether more than time is."""
    done = subprocess.run([PROGRAM, command, trace], capture_output=True, text=True, timeout=300,
                          check=False)
    rules = set(re.findall(r"^\d\S+ \d+ ([a-z-]+): ", done.stdout, re.MULTILINE))
    expected = command == "check" and rules and rules <= EXPECTED.get(name, set())
    if done.returncode == 0 or expected:
        return "", False
    return f"{command} {trace}:\n{done.stdout}{done.stderr}", not rules or not rules <= MEASURED


def run(name, command, environment, folder):
    """Returns the number of recordings, what is wrong, and whether more than time is."""
    os.makedirs(folder)
    recorded = {**os.environ, **environment, "LD_PRELOAD": RECORDER,
                "VEXA_TRACE_FILE": os.path.join(folder, "%p.trace")}
    done = subprocess.run(command, env=recorded, capture_output=True, text=True, timeout=400,
                          check=False)
    faults = [] if done.returncode == 0 else [(done.stdout + done.stderr, True)]
    traces = [os.path.join(folder, file) for file in sorted(os.listdir(folder))]
    faults += [judge(name, command, trace) for trace in traces for command in ("check", "replay")]
    return len(traces), "".join(text for text, _ in faults), any(more for _, more in faults)


def main():
    bad = count = recordings = 0
    memory = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=memory) as folder:
        for name, command, environment in tests():
            keep = os.environ.get("VEXA_TRACE_KEEP", folder)
            traces, faults, more = run(name, command, environment, os.path.join(keep, name))
            if faults and not more:
                print(f"once more, after\n{faults}", end="", flush=True)
                traces, faults, _ = run(name, command, environment, os.path.join(keep, name + ".2"))
            count += 1
            recordings += traces
            bad += 1 if faults else 0
            print(f"{'not ok' if faults else 'ok'} {name}, {traces} recordings\n{faults}", end="",
                  flush=True)
    print(f"{count} tests, {recordings} recordings, {bad} not as expected")
    return 1 if bad or recordings == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
