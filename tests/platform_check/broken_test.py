#!/usr/bin/env python3
"""Breaks the simulated platform, rule by rule: broken_test.py [--all] PROGRAM LIBRARY INPUTS...

With one rule broken on purpose exactly that rule must be reported as broken, next to those that
cannot hold without it. Each broken platform is held against its rule and a dozen others, another
dozen each time; with --all against every rule.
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
# Further ways to break a rule.
VARIANTS = []
OTHERS = 12
PLATFORMS_AT_A_TIME = 6


def run(command, fault, names):
    """The names of the broken rules and the whole output."""
    done = subprocess.run([*command, "--jobs", "6", "--only", ",".join(names)],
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
    with ThreadPoolExecutor(PLATFORMS_AT_A_TIME) as pool:
        for fault, (broken, output) in zip(faults, pool.map(hold, range(len(faults)))):
            rule = fault.split("/")[0]
            extra = set(broken) - {rule} - DEPENDENT.get(rule, set())
            if rule not in broken or extra:
                complaints.append(f"with {fault} broken: {broken}\n" +
                                  "\n".join(re.findall(r"^# .*", output, re.MULTILINE)))
    print(f"{len(faults)} broken platforms", *complaints, sep="\n")
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
