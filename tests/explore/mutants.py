#!/usr/bin/env python3
"""Puts known faults into the core, one at a time, and demands that the explorer finds each.

Each mutant is a change of one source. What includes that source is compiled again, by the commands
of the build, next to the build's own objects; nothing in the tree is touched. For each mutant the
explorer has to report the named fault, and its schedule is printed. The build must be complete and
made by ninja. After the faults of the table, each lock that the core takes is left out in turn.

Exit status: 0 every fault was found, 1 one was not, 2 a mutant does not fit the source any more.
"""

import argparse
import concurrent.futures
import functools
import os
import pathlib
import re
import shutil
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
     [(r"    queue_.clear\(\);\n", "")],
     "drm override Destroy", "destroy: it has left something"),
    ("Destroy does not look at the queue again", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(listener_.store\(nullptr\);\n  \{\n(?:    //.*\n)*).*\n.*\n", r"\1")],
     "drm [override in a result] acquire Destroy", ""),
    ("Destroy inside a result keeps the queue locked", "vmp/drm/queue_mutex.h",
     [(r"const bool held = heldByThisWorker\(\);", "const bool held = false;")],
     "drm [Destroy in the worker's result", "deadlock"),
    ("the worker says that it is out before it is", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(  queue_mutex_.lockAsWorker\(\);\n)", r"\1  worker_exited_ = true;\n")],
     "drm override delete", "data race"),
    ("the agent ends without its worker", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"    running_ = 0;\n(.*\n)*?    \}\n  \}\n", "  }\n")],
     "drm override delete", "data race"),
    ("Destroy keeps the listener", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"  listener_.store\(nullptr\);\n", "")],
     "drm Destroy override", "result after the end"),
    ("the session is read in two pieces", "vmp/drm/vmp_drm_agent_impl.cpp",
     [(r"(::GetSessionId\(.*\n.*)\n  const MutexLock lock\(state_mutex_\);", r"\1\n  MutexLock lock(state_mutex_);"),
      (r"(session.id\);\n  \}\n)(  if \(sessionIdSize)", r"\1  lock.unlock();\n  lock.lock();\n\2")],
     "drm acquire || load reads", "session"),
    ("custom data ends up in the URL", "vmp/drm/vmp_drm_agent_flow.cpp",
     [(r"state_.custom_data = customData", "state_.la_url = customData")],
     "drm custom || load reads", "text"),
    ("a success without a listener", "vmp/drm/vmp_drm_agent_flow.cpp",
     [(r"(::deliverNext.*\n.*\n)  if \(listener == nullptr\) \{\n    return;\n  \}\n", r"\1")],
     "drm override SetListener(null)", "crash"),
    ("destroy does not end the engine's MSE player", "vmp/mse/mse_player_impl.cpp",
     [(r"    vexa_mse_player_destroy\(engine\);\n", "")],
     "mse destroy || state(2)", "event after destroy"),
    ("the MSE player's handle stays after destroy", "vmp/mse/mse_player_impl.cpp",
     [(r"(    vexa_mse_player_destroy\(engine\);\n)    engine_.store\(nullptr\);\n", r"\1")],
     "mse destroy delete", "contract broken"),
    ("destroy keeps the display", "vmp/url/vmp_impl.cpp",
     [(r"(    engine_.store\(nullptr\);\n)    releaseDisplay\(\);\n", r"\1")],
     "display [one plays] destroy 0", "display"),
    ("the engine's thread gives the display back", "vmp/url/vmp_impl_events.cpp",
     [(r"(call onPlayComplete\"\);\n)", r"\1    player->releaseDisplay();\n")],
     "display [one plays] play 1 play 1", "data race"),
    ("a rectangle is fitted until it differs", "vmp/url/vmp_impl_window.cpp",
     [(r"if \(video == geometry_.values\(\)\)", "if (!(video == geometry_.values()))")],
     "url setVideoWindow(0,0,1280,720) || size(720x576)", "no progress"),
]

# The ones that every run of the tests puts in.
FEW = ("the end of the seek is counted outside of the lock", "the geometry has no lock",
       "a second guard of the message ids", "the worker is notified before its action",
       "Destroy forgets the queue", "the agent's state has no lock where it is read")

# Functions without whose locks nothing goes wrong in any program here, and why.
QUIET_LOCKS = {
    "VmpImpl::initialiseEngineOnce": "the engine is set up once in a process, before the first run",
    "VmpDrmAgent::StartActionThread": "there is no other thread yet",
    "VmpDrmAgent::waitUntilIdle": "no program calls it",
}



def mutated(text, changes, name):
    for pattern, replacement in changes:
        text, count = re.subn(pattern, replacement, text)
        if count == 0:
            print(f"mutants.py: '{name}' does not fit: nothing matches {pattern!r}",
                  file=sys.stderr)
            sys.exit(2)
    return text


@functools.lru_cache
def build_graph(build):
    """The explorer's objects with their commands, what each depends on, and its linking command."""
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "explore"], check=True,
                              capture_output=True, text=True).stdout.splitlines()
    by_object = {}
    for command in commands:
        found = re.search(r" -o (\S+\.o) -c ", command)
        if found and "tests/explore/" in found.group(1):
            by_object[found.group(1)] = command
    blocks = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                            text=True).stdout.split("\n\n")
    return by_object, [block.splitlines() for block in blocks if block], commands[-1]


def dependents(build, source):
    """Objects of the explorer that depend on a source, each with its compiling command."""
    by_object, blocks, link = build_graph(build)
    chosen = {}
    for lines in blocks:
        target = lines[0].split(":")[0]
        if target in by_object and any(line.endswith("/" + source) for line in lines[1:]):
            chosen[target] = by_object[target]
    return chosen, link


def run_in(folder, command):
    if subprocess.run(command, shell=True, cwd=folder, check=False).returncode != 0:
        print(f"mutants.py: does not build: {command}", file=sys.stderr)
        sys.exit(2)


def build_mutant(build, folder, source, text):
    """Compiles and links one mutant; returns the path of its explorer."""
    overlay = folder / "overlay" / source
    overlay.parent.mkdir(parents=True, exist_ok=True)
    overlay.write_text(text)
    objects, link = dependents(build, source)
    if not objects:
        print(f"mutants.py: nothing in the build depends on {source}", file=sys.stderr)
        sys.exit(2)
    for index, (target, command) in enumerate(objects.items()):
        own = folder / f"{index}.o"
        words = command.replace(f" -o {target} ", f" -o {own} ")
        words = re.sub(r" -M[FT] \S+| -MD", "", words)
        words = words.replace(" -Werror", " -w")  # what a mutant leaves unused is no fault
        words = words.replace(" -I", f" -I{folder}/overlay -I", 1)
        if source.endswith(".cpp"):
            words = re.sub(r" -c \S+$", f" -c {overlay}", words)
        run_in(build, words)
        link = link.replace(f" {target} ", f" {own} ")
    program = folder / "explore"
    link = link.replace(" -o tests/explore/explore ", f" -o {program} ")
    run_in(build, link)
    return program


def without_locks():
    """A mutant for each lock of the core: the source without it."""
    for path in sorted((ROOT / "vmp").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = str(path.relative_to(ROOT))
        text = path.read_text()
        for lock in re.finditer(r"^ *(?:const )?(?:Mutex|Queue)Lock lock\((\w+)\);.*\n", text, re.M):
            head = r"^[A-Za-z].*?([\w:~]+)\(" if source.endswith(".cpp") else r"^  [A-Za-z].*?(\w+)\("
            name = re.findall(head, text[:lock.start()], re.M)[-1]
            if name in QUIET_LOCKS:
                print(f"left out: {name}, {QUIET_LOCKS[name]}")
                continue
            line = text.count("\n", 0, lock.start()) + 1
            yield (f"no lock in {name}, {source}:{line}", source,
                   text[:lock.start()] + text[lock.end():],
                   "drm" if "drm" in source else "url", "")


def check(build, number, mutant):
    """Builds and runs a mutant. Returns what is to be printed, and whether it was found."""
    name, source, text, programs, fault = mutant
    folder = pathlib.Path(build).resolve() / "mutants" / str(number)
    program = build_mutant(build, folder, source, text)
    run = subprocess.run([program, "--first", "--jobs", "1", "--only", programs],
                         capture_output=True, text=True, check=False)
    shutil.rmtree(folder)
    found = re.search(r"^FAULT in: (.*)\n  (" + re.escape(fault) + r".*)", run.stdout, re.M)
    schedule = re.search(r"^  (schedule .*)", run.stdout, re.M)
    if found is None or run.returncode != 1:
        return f"NOT FOUND: {name}\n{run.stdout[-2000:]}{run.stderr[-1000:]}", False
    return (f"found: {name}\n  in {found.group(1)}\n  {found.group(2)}\n  {schedule.group(1)}",
            True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--only", default="", help="only mutants whose name contains this")
    parser.add_argument("--few", action="store_true", help="only some, for every run of the tests")
    parser.add_argument("build", metavar="BUILD_DIRECTORY")
    arguments = parser.parse_args()
    mutants = [(name, source, mutated((ROOT / source).read_text(), changes, name), programs, fault)
               for name, source, changes, programs, fault in MUTANTS]
    mutants += [] if arguments.few else without_locks()
    chosen = [mutant for mutant in mutants if arguments.only in mutant[0] and
              (not arguments.few or mutant[0].startswith(FEW))]
    if not chosen:
        parser.error(f"no mutant has '{arguments.only}' in its name")
    missed = 0
    build_graph(arguments.build)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for text, found in pool.map(lambda one: check(arguments.build, *one), enumerate(chosen)):
            print(text, flush=True)
            missed += not found
    print(f"{len(chosen) - missed} of {len(chosen)} mutants were found")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
