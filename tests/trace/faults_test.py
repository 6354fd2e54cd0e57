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
AT_A_TIME = 12  # nearly all of their time is waiting

# What this browser's library gives no engine an occasion for.
NO_OCCASION = {
    "url-destroyed-handle": "the library forgets a handle that it has destroyed",
    "mse-destroyed-handle": "the same",
    "drm-destroyed-handle": "the same",
    "mse-codec": "the library asks for known codecs only",
    "mse-null-callback": "such a callback reaches the browser as any other does",
    "mse-seek-unit": "the simulated engine plays what it was fed, wherever it is sent",
    "drm-key-system": "the library names one key system",
    "drm-failed-request": "the library makes no request without data",
    "config-absent": "the library hands in empty buffers",
    "config-type": "the library reads each key by its own type",
    "config-int": "the same",
    "config-mas-capacity": "of a key that the library does not read",
    "config-capacity": "the same",
}


# Whether a pointer was kept shows only where its memory is taken away.
MEMORY = re.compile(r"copy-|track-record|-copy-")


def part_of(rule):
    return rule.split("-")[0] if rule.startswith(("mse-", "drm-")) else \
        "loop" if rule == "loop" else "url"


def named(rule):
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "a.trace")
        subprocess.run([PROGRAM, "record", "-o", trace, BROWSER, PLATFORM, LIBRARY, part_of(rule)],
                       capture_output=True, timeout=100, check=False,
                       env={**os.environ, "VEXA_SIM_FAULT": rule})
        done = subprocess.run([PROGRAM, "check", trace], capture_output=True, text=True,
                              timeout=100, check=False)
        return set(re.findall(r"^\S+ \d+ ([a-z-]+): ", done.stdout, re.MULTILINE))


def main():
    listed = subprocess.run([RULES, "--list"], capture_output=True, text=True, check=True).stdout
    rules = sys.argv[6:] or re.findall(r"^\d+\t([a-z-]+)\t", listed, re.MULTILINE)
    missed = 0
    with concurrent.futures.ThreadPoolExecutor(AT_A_TIME) as pool:
        for rule, names in zip(rules, pool.map(named, rules)):
            others = sorted(name for name in names - {rule} if not name.startswith("browser-"))
            good = (rule in names) != (rule in NO_OCCASION or bool(MEMORY.search(rule)))
            missed += 0 if good else 1
            print("ok" if good else "not ok", rule, "also " + " ".join(others) if others else "")
    print(f"{len(rules)} rules, {missed} not as expected")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
