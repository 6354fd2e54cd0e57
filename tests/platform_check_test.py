#!/usr/bin/env python3
"""Breaks the simulated platform, rule by rule: platform_check_test.py PROGRAM.

The sound platform must keep every rule. With one rule broken on purpose exactly that rule must be
told as broken, beside those that cannot hold without it.
"""

import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# What cannot hold without the rule on the left.
DEPENDENT = {
    "end": {"loop"},  # the last pass ends as a single one does
}
PLATFORMS_AT_A_TIME = 4


def run(program, fault=""):
    """The names of the broken rules and the whole output."""
    done = subprocess.run([program, "--jobs", "8"], stdout=subprocess.PIPE, text=True, timeout=300,
                          env={**os.environ, "VEXA_SIM_FAULT": fault}, check=False)
    broken = re.findall(r"^not ok \d+ - ([a-z-]+): .*\n# .+", done.stdout, re.MULTILINE)
    plan = re.match(r"1\.\.(\d+)\n", done.stdout)
    told = re.findall(r"^(?:not )?ok (\d+) ", done.stdout, re.MULTILINE)
    if not plan or told != [str(n + 1) for n in range(int(plan[1]))]:
        broken.append("the list is not complete")
    if done.returncode != (1 if broken else 0):
        broken.append(f"exit status {done.returncode}")
    return broken, done.stdout


def main():
    program = sys.argv[1]
    listed = subprocess.run([program, "--list"], stdout=subprocess.PIPE, text=True, check=True)
    rules = [line.split("\t")[1] for line in listed.stdout.splitlines()]
    complaints = []

    broken, output = run(program)
    if broken or "# SKIP" in output:
        complaints.append(f"the sound platform: {broken}\n{output}")

    with ThreadPoolExecutor(PLATFORMS_AT_A_TIME) as pool:
        for rule, (broken, output) in zip(rules, pool.map(lambda r: run(program, r), rules)):
            extra = set(broken) - {rule} - DEPENDENT.get(rule, set())
            if rule not in broken or extra:
                complaints.append(f"with {rule} broken: {broken}\n" +
                                  "\n".join(re.findall(r"^# .*", output, re.MULTILINE)))
    print(f"{len(rules)} rules", *complaints, sep="\n")
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
