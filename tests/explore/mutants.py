#!/usr/bin/env python3
"""Puts known faults into the core, one at a time, and demands that the explorer finds each.

usage: mutants.py [--only NAME] BUILD_DIRECTORY

Each mutant is a change of one source. What includes that source is compiled again, by the commands
of the build, next to the build's own objects; nothing in the tree is touched. For each mutant the
explorer has to report the named fault, and its schedule is printed. The build must be complete.

Exit status: 0 every fault was found, 1 one was not, 2 a mutant does not fit the source any more.
"""

import argparse
import os
import pathlib
import re
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Counts the results of the engine that are being delivered.
COUNTED = (r"(constexpr char kInitDataType(?:.*\n)*?)"
           r"(  listener->OnDrmMessageResult\(std::to_string\(ticket\),(?:.*\n)*?.*\);\n)",
           r"std::atomic<int> delivering{0};\n\1  delivering.fetch_add(1);\n\2"
           r"  delivering.fetch_sub(1);\n")

# Name, source, changes (a pattern and what takes its place, in order), the programs that are run,
# and what the fault begins with.
MUTANTS = [
    ("the end of the seek is counted outside of the lock", "vmp/url/seek_state.h",
     [(r"const MutexLock lock\(mutex_\);\n    calls_.push_back",
       "was_pending_ = pending_.load();\n    done_before_ = done_.load();\n"
       "    const MutexLock lock(mutex_);\n    calls_.push_back"),
      (r"if \(accepted && !ended\) \{",
       "if (accepted && !(done_.load() - done_before_ > (was_pending_ ? 1U : 0U))) {"),
      (r"(void finishEnd\(uint32_t seek\).*\n    const MutexLock lock\(mutex_\);)",
       r"\1\n    done_.fetch_add(1);"),
      (r"\n  mutable Mutex mutex_;",
       "\n  std::atomic<uint32_t> done_{0};\n  bool was_pending_ = false;\n"
       "  uint32_t done_before_ = 0;\n  mutable Mutex mutex_;")],
     "loaded, automatic", "position: it stands"),
    ("a seek that returns late becomes pending", "vmp/url/seek_state.h",
     [(r"if \(accepted && !ended\)", "if (accepted)")],
     "loaded, automatic", "position: it stands"),
    ("the end of an old seek ends the new one", "vmp/url/seek_state.h",
     [(r"if \(seek == seek_\) \{", "{")],
     "url [seek(1)] seek(5) || seek_done", "not one of the serial outcomes"),
    ("a rectangle is sent once, however the window and the size change", "vmp/url/vmp_impl_window.cpp",
     [(r"if \(video == geometry_.values\(\)\)", "if (true)")],
     "url setVideoWindow(0,0,1280,720) || size(720x576)", "rectangle: the last one sent"),
    ("the geometry has no lock", "vmp/url/video_geometry.h",
     [(r"const MutexLock lock\(mutex_\);", "")],
     "url setVideoWindow(0,0,1280,720) || size(720x576)", "data race"),
    ("the seek state has no lock", "vmp/url/seek_state.h",
     [(r"const MutexLock lock\(mutex_\);", "")],
     "url [seek(1)] seek(5) || seek_done", "data race"),
    ("the agent's state has no lock where it is read", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(::GetSessionId\(.*\n.*)\n  const MutexLock lock\(state_mutex_\);", r"\1")],
     "drm acquire || load reads", "data race"),
    ("the agent's state has no lock where it is written", "vmp/drm/vmp_drm_agent_flow.cpp",
     [(r"(void VmpDrmAgent::advanceId\(\) \{)\n  const MutexLock lock\(state_mutex_\);", r"\1")],
     "drm acquire override", "data race"),
    ("a second guard of the message ids", "vmp/drm/vmp_drm_agent_flow.cpp",
     [COUNTED,
      (r"(bool VmpDrmAgent::isCurrent\(.*\) \{)",
       r"\1\n  if (delivering.load() != 0) {\n    return false;\n  }")],
     "drm [bad, awaited, in a result] acquire", "deadlock"),
    ("a queued success takes the id after the one under way", "vmp/drm/vmp_drm_agent_flow.cpp",
     [COUNTED,
      (r"std::to_string\(currentId\(\)\), document",
       "std::to_string(currentId() + delivering.load()), document")],
     "drm [custom, awaited, in a result] acquire", "message id"),
    ("the worker is notified before its action is in the queue", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"  const QueueLock lock\(queue_mutex_\);\n  queue_.push_back\(std::move\(action\)\);\n"
       r"  worker_idle_ = false;\n  queue_mutex_.notifyAll\(\);",
       "  queue_mutex_.notifyAll();\n  const QueueLock lock(queue_mutex_);\n"
       "  queue_.push_back(std::move(action));\n  worker_idle_ = false;")],
     "drm override || load reads", "answers"),
    ("Destroy forgets the queue", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(BLOG_INFO\(this, \"Destroy\"\);\n  \{\n    const QueueLock lock\(queue_mutex_\);\n)"
       r"    queue_.clear\(\);\n", r"\1")],
     "drm override Destroy", "destroy: it has left something"),
    ("Destroy inside a result keeps the queue locked", "vmp/drm/queue_mutex.h",
     [(r"const bool held = heldByThisWorker\(\);", "const bool held = false;")],
     "drm [Destroy in the worker's result", "deadlock"),
    ("the worker says that it is out before it is", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(void VmpDrmAgent::ProcessAction\(\) \{\n)", r"\1  worker_exited_ = true;\n")],
     "drm override delete", "data race"),
]


def mutated(text, changes, name):
    for pattern, replacement in changes:
        text, count = re.subn(pattern, replacement, text)
        if count == 0:
            print(f"mutants.py: '{name}' does not fit: nothing matches {pattern!r}",
                  file=sys.stderr)
            sys.exit(2)
    return text


def dependents(build, source):
    """Objects of the explorer that depend on a source, each with its compiling command."""
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "explore"], check=True,
                              capture_output=True, text=True).stdout.splitlines()
    by_object = {}
    for command in commands:
        found = re.search(r" -o (\S+\.o) -c ", command)
        if found and "tests/explore/" in found.group(1):
            by_object[found.group(1)] = command
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    chosen = {}
    for block in deps.split("\n\n"):
        lines = block.splitlines()
        if not lines:
            continue
        target = lines[0].split(":")[0]
        if target in by_object and any(line.endswith("/" + source) for line in lines[1:]):
            chosen[target] = by_object[target]
    link = commands[-1]
    return chosen, link


def build_mutant(build, number, source, text):
    """Compiles and links one mutant; returns the path of its explorer."""
    folder = pathlib.Path(build).resolve() / "mutants" / str(number)
    overlay = folder / "overlay" / source
    overlay.parent.mkdir(parents=True, exist_ok=True)
    overlay.write_text(text)
    objects, link = dependents(build, source)
    if not objects:
        print(f"mutants.py: nothing in the build depends on {source}", file=sys.stderr)
        sys.exit(2)
    running = []
    for index, (target, command) in enumerate(objects.items()):
        own = folder / f"{index}.o"
        words = command.replace(f" -o {target} ", f" -o {own} ")
        words = re.sub(r" -M[FT] \S+| -MD", "", words)
        words = words.replace(" -Werror", " -w")  # what a mutant leaves unused is no fault
        words = words.replace(" -I", f" -I{folder}/overlay -I", 1)
        if source.endswith(".cpp"):
            words = re.sub(r" -c \S+$", f" -c {overlay}", words)
        running.append(subprocess.Popen(words, shell=True, cwd=build))
        link = link.replace(f" {target} ", f" {own} ")
        if len(running) == 2:
            wait(running)
    wait(running)
    program = folder / "explore"
    link = link.replace(" -o tests/explore/explore ", f" -o {program} ")
    subprocess.run(link, shell=True, check=True, cwd=build)
    return program


def wait(running):
    for process in running:
        if process.wait() != 0:
            sys.exit(2)
    running.clear()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--only", default="", help="only mutants whose name contains this")
    parser.add_argument("build", metavar="BUILD_DIRECTORY")
    arguments = parser.parse_args()
    missed = 0
    for number, (name, source, changes, programs, fault) in enumerate(MUTANTS):
        if arguments.only not in name:
            continue
        text = mutated((ROOT / source).read_text(), changes, name)
        program = build_mutant(arguments.build, number, source, text)
        run = subprocess.run([program, "--only", programs], capture_output=True, text=True)
        found = re.search(r"^FAULT in: (.*)\n  (" + re.escape(fault) + r".*)", run.stdout, re.M)
        schedule = re.search(r"^  (schedule .*)", run.stdout, re.M)
        if found is None or run.returncode != 1:
            missed += 1
            print(f"NOT FOUND: {name}\n{run.stdout[-2000:]}{run.stderr[-1000:]}")
        else:
            print(f"found: {name}\n  in {found.group(1)}\n  {found.group(2)}\n  "
                  f"{schedule.group(1)}")
        sys.stdout.flush()
    print(f"{missed} of the mutants were not found" if missed else "every mutant was found")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
