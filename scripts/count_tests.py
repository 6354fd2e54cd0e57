#!/usr/bin/env python3
"""Sums the result files of a test run: count_tests.py DIRECTORY [BROKEN].

Prints the skipped and the failed tests and the closing line "N passed, N failed". BROKEN other
than 0 stands for a step that left no results, a build for instance, and counts as one failure.
"""

import pathlib
import re
import sys
import xml.etree.ElementTree

SETUP = ("play.media", "play.warm_up")  # preparations, not tests; a failure counts


def skip_reason(test):
    """Its first line; a test program puts one with the place before that, and traces after it."""
    skipped = test.find("skipped")
    lines = skipped.get("message", "").split("\n") if skipped is not None else []
    output = (test.findtext("system-out") or "").split("\n")
    for place, reason in zip(output, output[1:]):  # a case that ctest runs by itself
        if lines and re.search(r": Skipped$", place):
            return f"SKIP_CASE: {reason}"
    return "".join(lines[1:2] or lines)


class Counts:
    def __init__(self):
        self.passed, self.skipped, self.failed = 0, [], []

    def add_program(self, name, program_ok, path):
        """A test program that wrote a result file of its own, one entry a case."""
        failed = []
        for case in xml.etree.ElementTree.parse(path).iter("testcase"):
            if case.find("failure") is not None:
                failed.append(f"{name}: {case.get('classname')}.{case.get('name')}")
            elif case.get("result") == "skipped":
                self.skipped.append(f"{name}: {case.get('classname')}.{case.get('name')}: "
                                    f"{skip_reason(case)}")
            elif case.get("status") == "run":
                self.passed += 1
        if not program_ok and not failed:
            failed.append(f"{name}: after its last case")  # a leak, for instance
        self.failed += failed

    def add_run(self, path):
        """A result file of ctest; cases of its programs lie in the folder of the same name."""
        for test in xml.etree.ElementTree.parse(path).iter("testcase"):
            name, status = test.get("name"), test.get("status")
            own = path.with_suffix("") / f"{name}.xml"
            if own.exists():
                self.add_program(f"{path.stem}: {name}", status == "run", own)
            elif status == "run":
                self.passed += name not in SETUP
            elif status == "notrun" and skip_reason(test).startswith("SKIP_"):
                # By its own word, not because it could not be started.
                self.skipped.append(f"{path.stem}: {name}: {skip_reason(test)}")
            else:
                self.failed.append(f"{path.stem}: {name}")


def main():
    counts = Counts()
    for path in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
        counts.add_run(path)
    if len(sys.argv) > 2 and sys.argv[2] != "0":
        counts.failed.append("a step did not run")
    for name in counts.skipped:
        print("SKIPPED", name)
    for name in counts.failed:
        print("FAILED", name)
    skipped = f", {len(counts.skipped)} skipped" if counts.skipped else ""
    print(f"{counts.passed} passed, {len(counts.failed)} failed{skipped}")
    return 1 if counts.failed or not counts.passed else 0


if __name__ == "__main__":
    sys.exit(main())
