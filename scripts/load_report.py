#!/usr/bin/env python3
"""How small the library is and how quickly it opens, beside an empty one.

The empty one of the same flags has the same layout; the plain one is as the compiler makes it, and
a measure that does not change with the flags.

Usage: load_report.py BUILD_DIRECTORY [ARM_BUILD_DIRECTORY]
The first is a build of the preset release; of the second only the library is read.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROUNDS = 501
LIBRARY = "libmediaplayer_adaptor.so"
DLOPEN_AT_MOST = 2.2
ARM_BYTES_AT_MOST = 110_000


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def strip_into(directory, library):
    """A copy without symbols and debug information, as it goes onto a box."""
    stripped = os.path.join(directory, os.path.basename(library))
    arm = "ARM" in output("readelf", "--file-header", library)
    output("arm-linux-gnueabihf-strip" if arm else "strip", "-o", stripped, library)
    return stripped


def measure(library):
    sections = output("readelf", "--section-headers", "--wide", library)
    text = re.search(r" \.text +PROGBITS +\w+ +\w+ +(\w+)", sections)
    relocations = output("readelf", "--relocs", "--wide", library)
    packed = sum(int(count) for count in re.findall(r"^ +(\d+) offsets$", relocations, re.M))
    kinds = re.findall(r"^\w+ +\w+ +R_(\w+)", relocations, re.M)
    relative = sum(kind.endswith("_RELATIVE") for kind in kinds)
    symbols = output("readelf", "--dyn-syms", "--wide", library)
    exports = [line for line in symbols.splitlines()
               if re.match(r" *\d+: \w+ +\d+ \w+ +(GLOBAL|WEAK) +\w+ +\d+ ", line)]
    return {"file, bytes": os.path.getsize(library),
            "text, bytes": int(text.group(1), 16) if text else 0,
            "relocations, relative": packed + relative,
            "relocations by symbol": len(kinds) - relative,
            "exports": len(exports)}


def print_table(title, rows):
    print(f"{title:30}{'library':>12}{'empty':>12}{'ratio':>8}{'at most':>10}")
    for name, (value, beside, limit) in rows.items():
        ratio = f"{value / beside:8.2f}" if beside else " " * 8
        print(f"{name:30}{value:12}{'' if beside is None else beside:>12}{ratio}{limit:>10}")
    print()


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    build = sys.argv[1]
    for library in (os.path.join(folder, LIBRARY) for folder in sys.argv[1:]):
        if not os.path.exists(library):
            sys.exit(f"load_report.py: {library} is not there")
    with tempfile.TemporaryDirectory() as directory:
        ours = strip_into(directory, os.path.join(build, LIBRARY))
        empty = strip_into(directory, os.path.join(build, "bench", "libbench_empty.so"))
        plain = strip_into(directory, os.path.join(build, "bench", "libbench_empty_plain.so"))
        beside = measure(empty)
        rows = {name: (value, beside[name], "") for name, value in measure(ours).items()}
        bench = os.path.join(build, "bench", "load_bench")
        lines = output(bench, str(ROUNDS), plain, empty, ours).splitlines()
        times, dirty = zip(*(map(int, line.split()[1:]) for line in lines))
        rows["private dirty memory, kB"] = (dirty[2], dirty[1], "")
        rows["dlopen, ns"] = (times[2], times[1], "")
        rows["dlopen, ns, empty: plain"] = (times[2], times[0], DLOPEN_AT_MOST)
        print_table(f"{os.uname().machine}, median of {ROUNDS}", rows)
        if len(sys.argv) > 2:
            shutil.rmtree(directory)
            os.mkdir(directory)
            arm = measure(strip_into(directory, os.path.join(sys.argv[2], LIBRARY)))
            rows = {name: (value, None, "") for name, value in arm.items()}
            rows["file, bytes"] = (arm["file, bytes"], None, ARM_BYTES_AT_MOST)
            print_table("32-bit ARM", rows)


if __name__ == "__main__":
    main()
