#!/usr/bin/env python3
"""Ten times the address must cost no more than 10.5 times the instructions to escape.

linear_test.py VALGRIND PROGRAM; what the program costs without an address is taken off.
"""

import re
import subprocess
import sys


def instructions(size):
    run = subprocess.run(
        [sys.argv[1], "--tool=callgrind", "--callgrind-out-file=/dev/null", sys.argv[2], str(size)],
        capture_output=True, text=True, check=True, timeout=120)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


bare = instructions(0)
small, large = instructions(20000) - bare, instructions(200000) - bare
print(f"20000 characters: {small}, 200000: {large}, {large / small:.2f} times")
sys.exit(0 if small > 0 and large <= 10.5 * small else 1)
