#!/usr/bin/env python3
"""Breaks the simulated platform, rule by rule: broken_test.py [--all] PROGRAM LIBRARY INPUTS...

With one rule broken on purpose exactly that rule must be reported as broken, next to those that
cannot hold without it. Each broken platform is held against its rule and a few others, others
each time; with --all against every rule.
"""

import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SOUND = {"mse-audio-" + name for name in
         ("param", "append", "copy-frame", "raw", "awaited", "alone", "position", "enough", "end",
          "end-again", "drops", "left")}
CONTENT = {"content-" + name for name in ("damaged", "truncated", "cut", "empty", "page")}
# What cannot hold without the rule on the left; None: anything.
AFTER_THE_END = {"loop", "seek-finished", "start-finished", "pause-finished", "position-finished"}
DEPENDENT = {
    "end": AFTER_THE_END | {"seek-beyond", "http-plays"},
    "position": {"seek-unit", "seek-series", "seek-position", "rate", "rate-load", "seek-beyond",
                 "position-finished", "duration-unit", "http-plays"},
    "duration-unit": AFTER_THE_END | {"end", "seek-beyond", "http-plays", "getter-bounds"},
    "load-still": None,  # every rule that plays: a start changes nothing
    "load-returns": {"calls-quick", "silent-load", "load-twice", "leak"},
    "load-order": {"video-size"},
    "start-remembered": {"start-stopped", "rect-shown"} | CONTENT,
    "http-plays": CONTENT,
    "stop": CONTENT | {"stop-idle", "stop-twice", "stop-loading", "stop-ends", "start-stopped", "error-after",
             "silent-stop", "transport-inside"},
    "stop-loading": {"silent-stop", "error-after", "content-empty", "content-page"},
    "pause": {"pause-loading", "start-twice", "seek-states", "calls-quick"},
    "seek-done": {"seek-loading", "seek-states", "seek-series",
                  "transport-inside"} | AFTER_THE_END,
    "seek-refused": {"seek-odd", "transport-idle"},
    "seek-states": AFTER_THE_END | {"seek-loading", "seek-beyond", "transport-inside"},
    "seek-finished": {"seek-states"},
    "rate": {"rate-load", "rate-refused", "error-after", "position-finished"},
    "error": None,  # a state that does not belong there, in every load
    "calls-quick": {"silent-stop", "silent-load", "silent-calls"},
    "track-record": {"track-selected", "track-select", "track-select-again", "track-unselect",
                     "language"},
    "track-selected": {"track-select", "track-select-again", "track-unselect", "language"},
    "track-select": {"track-select-again", "track-unselect", "position-finished"},
    "track-select-again": {"position-finished"},
    "url-unknown": {"stop-ends"},
    "mse-unknown": {"mse-stopped"},
    "mse-first-frame": {"mse-frame-awaited", "mse-audio-alone"},
    "mse-full": {"mse-enough", "mse-seek-drops", "mse-stop-drops", "mse-audio-append",
                 "mse-audio-enough", "mse-audio-drops"},
    "mse-enough": {"mse-audio-enough"},
    "mse-seek-drops": {"mse-seek-unit", "mse-seek-position", "mse-enough", "mse-audio-drops"},
    "mse-stop-drops": {"mse-stopped", "mse-stop-twice", "mse-audio-drops"},
    "mse-states": {"mse-stop-drops", "mse-stop-twice", "mse-stopped", "mse-audio-drops",
                   "mse-audio-left"},
    "mse-seek-unit": {"mse-seek-position", "mse-audio-drops"},
    "mse-codec": {"mse-audio-param"},
    "mse-copy-frame": {"mse-audio-copy-frame"},
    "mse-append": {"mse-audio-append", "mse-audio-enough", "mse-audio-drops"},
    "mse-audio-alone": {"mse-audio-raw"},
    "mse-position": {"mse-seek-position", "mse-audio-alone", "mse-audio-position"},
    "mse-audio-param": SOUND,
    "mse-audio-append": SOUND,
    "mse-audio-awaited": {"mse-audio-enough"},
    "seek-position": {"loop", "http-plays"},
    "seek-unit": {"seek-series"},
    "callback-thread": {"stop-ends"},
    "load-again": {"position-finished"},
    "drm-ticket-server": {"drm-server-answer"},
    "mse-end": {"mse-end-again", "mse-end-paused", "mse-audio-raw", "mse-audio-end",
                "mse-audio-end-again"},
    "mse-end-again": {"mse-audio-end-again"},
    "mse-end-paused": {"mse-audio-position"},
}
# Further ways to break a rule.
VARIANTS = ["seek-states/no-playing", "track-select/refused", "getter-bounds/order",
            "calls-quick/stop", "calls-quick/load", "url-destroyed-handle/reused",
            "url-failed-getter/loading", "url-unknown/loading", "seek-done/zero",
            "rect-shown/letterbox", "rect-shown/hidden", "stop-ends/picture",
            "picture-moves/paused", "callback-outside/stop", "players/end", "rate-load/loading",
            "leak/file", "mse-rect-shown/letterbox", "mse-rect-shown/hidden",
            "mse-stopped/picture", "mse-stopped/write", "mse-enough/again", "mse-states/idle",
            "mse-position/paused", "mse-first-frame/seek", "mse-seek-position/state",
            "drm-session-id/closed", "seek-beyond/stuck", "rate/seek", "load-order/tracks",
            "track-select/seek", "rect-shown/load", "stop-ends/done",
            "http-plays/seek", "position-finished/rate", "error-after/position", "getter-bounds/seekable", "mse-seek-unit/pauses",
            "mse-audio-param/refused", "mse-audio-append/refused", "mse-audio-alone/picture",
            "mse-audio-alone/end", "mse-audio-alone/paused", "mse-audio-position/audio",
            "mse-audio-position/paused", "mse-audio-enough/never", "mse-audio-end/audio",
            "mse-audio-end/never", "mse-audio-drops/stop", "content-cut/hang",
            "slow-line/position", "slow-line/stuck", "rect-shown/shifted",
            "mse-rect-shown/narrow"]
OTHERS = 7
PLATFORMS_AT_A_TIME = 40
DEADLINE = 10  # of one rule, where what must come has 8. Unit: seconds.


def run(command, fault, names):
    """The names of the broken rules and the whole output."""
    done = subprocess.run([*command, "--jobs", "6", "--deadline", str(DEADLINE),
                           "--only", ",".join(names)],
                          stdout=subprocess.PIPE, text=True, timeout=300,
                          env={**os.environ, "VEXA_SIM_FAULT": fault}, check=False)
    broken = re.findall(r"^not ok \d+ - ([a-z0-9-]+): .*\n# .+", done.stdout, re.MULTILINE)
    reported = re.findall(r"^(?:not )?ok \d+ - ([a-z0-9-]+):", done.stdout, re.MULTILINE)
    if reported != names:
        broken.append("the list is not complete")
    if done.returncode != (1 if broken else 0):
        broken.append(f"exit status {done.returncode}")
    return broken, done.stdout


def main():
    arguments = sys.argv[1:]
    others = None if arguments[0] == "--all" else OTHERS
    program, library, *inputs = arguments[1:] if others is None else arguments
    command = [program, "--platform", library, *inputs]
    listed = subprocess.run([program, "--list"], stdout=subprocess.PIPE, text=True, check=True)
    rules = [line.split("\t")[1] for line in listed.stdout.splitlines()]
    faults = rules + VARIANTS
    step = len(rules) // OTHERS

    def hold(place):
        rule = faults[place].split("/")[0]
        chosen = set(rules[place % step::step] if others else rules) | {rule}
        return run(command, faults[place], [name for name in rules if name in chosen])

    complaints = []
    places = range(len(faults) - 1, -1, -1)  # those that take long are near the end
    with ThreadPoolExecutor(PLATFORMS_AT_A_TIME) as pool:
        for place, (broken, output) in zip(places, pool.map(hold, places)):
            fault = faults[place]
            rule = fault.split("/")[0]
            dependent = DEPENDENT.get(rule, set())
            extra = set() if dependent is None else set(broken) - {rule} - dependent
            if rule not in broken or extra:
                complaints.append(f"with {fault} broken: {broken}\n" +
                                  "\n".join(re.findall(r"^# .*", output, re.MULTILINE)))
    print(f"{len(faults)} broken platforms", *complaints, sep="\n")
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
