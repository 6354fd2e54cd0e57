#!/usr/bin/env python3
"""Records a browser on platforms that break one rule each: check has to name that rule.

Usage: faults_test.py VEXA_TRACE TRACE_FAULTS PLATFORM LIBRARY VEXA_PLATFORM_CHECK [RULE...]"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

PROGRAM, BROWSER, PLATFORM, LIBRARY, RULES = sys.argv[1:6]
AT_A_TIME = 24  # nearly all of their time is waiting

LIBRARY_FORGETS = "the library forgets a handle that it has destroyed"
NO_KNOWLEDGE = "a recording knows neither the media nor the server"
NO_SCREEN = "a recording has no screen"
NO_SILENCE = "a recording does not know whether a server is silent"
NO_OCCASION = "this browser gives no occasion, and check has no rule for it"

# What no recording of this browser can show, and why.
NOT_SHOWN = {
    "url-destroyed-handle": LIBRARY_FORGETS,
    "mse-destroyed-handle": LIBRARY_FORGETS,
    "drm-destroyed-handle": LIBRARY_FORGETS,
    "drm-null-handle": "the library updates a session of its own systems only",
    "mse-codec": "the library asks for known codecs only",
    "mse-null-callback": "the library leaves no place of the table null",
    "drm-key-system": "the library names one key system",
    "drm-failed-request": "the library makes no request without data",
    "seek-beyond": "the library sends such a seek to the position",
    "config-absent": "the library hands in empty buffers",
    "config-type": "the library reads each key by its own type",
    "config-int": "the library reads each key by its own type",
    "config-mas-capacity": "a key that the library does not read",
    "config-capacity": "a key that the library does not read",
    "error-file": NO_KNOWLEDGE,
    "error-not-found": NO_KNOWLEDGE,
    "error-forbidden": NO_KNOWLEDGE,
    "error-refused": NO_KNOWLEDGE,
    "error-format": NO_KNOWLEDGE,
    "duration-unit": NO_KNOWLEDGE,
    "video-size": NO_KNOWLEDGE,
    "track-unselect": "what the engine shows or plays is not recorded",
    "user-agent-sent": NO_KNOWLEDGE,
    "proxy-used": NO_KNOWLEDGE,
    "long-url": NO_KNOWLEDGE,
    "language": NO_KNOWLEDGE,
    "leak": "threads and files are not recorded",
    "mse-leak": "threads and files are not recorded",
    "seek-series": NO_OCCASION,
    "seek-position": NO_OCCASION,
    "rate-load": NO_OCCASION,
    "load-twice": NO_OCCASION,
    "start-twice": NO_OCCASION,
    "callback-apart": NO_OCCASION,
    "transport-inside": NO_OCCASION,
    "mse-end-paused": NO_OCCASION,
    "mse-calls-inside": NO_OCCASION,
    "mse-calls-free": NO_OCCASION,
    **{"content-" + name: NO_KNOWLEDGE for name in
       ("damaged", "truncated", "cut", "empty", "page", "type")},
    "slow-line": NO_KNOWLEDGE,
    "drm-server-answer": NO_KNOWLEDGE,
    "http-plays": NO_KNOWLEDGE,
    "picture-moves": NO_SCREEN,
    "rect-shown": NO_SCREEN,
    "mse-rect-shown": NO_SCREEN,
    "silent-load": NO_SILENCE,
    "silent-stop": NO_SILENCE,
    "silent-destroy": NO_SILENCE,
    "silent-calls": NO_SILENCE,
    "calls-quick": "on a busy machine any call may take so long",
    "mse-full": "a recording does not know what a queue holds",
    "mse-enough": "a recording does not know what a queue holds",
    "mse-stop-drops": "a recording does not know what a queue holds",
    "mse-end-again": "a recording does not know what a queue holds",
    **{"mse-audio-" + name: "this browser pushes no sound" for name in
       ("param", "append", "raw", "awaited", "alone", "position", "enough", "end", "end-again",
        "drops", "left")},
}

# Whether a pointer was kept, or memory was written past its end, shows only where it is taken away.
MEMORY = re.compile(r"copy-|track-record|getter-bounds")


# Shown before anything plays.
EARLY = {"url-failed-getter", "url-unknown", "url-volume", "url-empty", "transport-idle", "stop-idle",
         "stop-loading", "load-again", "seek-loading", "error-after"}


def part_of(rule):
    if rule.startswith(("mse-", "drm-")):
        return rule[:3]
    return "loop" if rule == "loop" else "early" if rule in EARLY else "url"


def named(part, fault):
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "a.trace")
        subprocess.run([PROGRAM, "record", "-o", trace, BROWSER, PLATFORM, LIBRARY, part],
                       capture_output=True, timeout=100, check=False,
                       env={**os.environ, "VEXA_SIM_FAULT": fault})
        done = subprocess.run([PROGRAM, "check", trace], capture_output=True, text=True,
                              timeout=100, check=False)
        if not re.search(r"^\d+ records, ", done.stdout, re.MULTILINE):
            sys.exit(f"{fault}: {done.stdout}{done.stderr}")
        names = set(re.findall(r"^\S+ \d+ ([a-z-]+): ", done.stdout, re.MULTILINE))
        return {name for name in names if not name.startswith("browser-")}


def main():
    listed = subprocess.run([RULES, "--list"], capture_output=True, text=True, check=True).stdout
    rules = sys.argv[6:] or re.findall(r"^\d+\t([a-z-]+)\t", listed, re.MULTILINE)
    runs = [(part, "") for part in sorted(set(map(part_of, rules)))]
    runs += [(part_of(rule), rule) for rule in rules]
    missed = 0
    with concurrent.futures.ThreadPoolExecutor(AT_A_TIME) as pool:
        for (part, rule), names in zip(runs, pool.map(lambda run: named(*run), runs)):
            if rule:
                good = (rule in names) != (rule in NOT_SHOWN or bool(MEMORY.search(rule)))
            else:
                good = not names
            missed += 0 if good else 1
            others = sorted(names - {rule})
            print("ok" if good else "not ok", rule or f"no fault: {part}",
                  "also " + " ".join(others) if others else "")
    print(f"{len(rules)} rules, {missed} not as expected")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
