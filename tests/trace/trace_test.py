"""Records films on the simulated platform and looks at what the tools make of them.

Usage: trace_test.py VEXA_TRACE TRACE_FILM LOAD_TEST LIBRARY [TEST...]
TRACE_FILMS: only these films. TRACE_EMULATOR: what runs the programs. TRACE_RUNTIME: the library of
a sanitizer, which has to be the first of all."""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

PROGRAM, FILM, LOAD_TEST, LIBRARY = sys.argv[1:5]
FILMS = os.environ.get(
    "TRACE_FILMS", "film reload error cues window pushed licence refused arbitration").split()
EMULATOR = os.environ.get("TRACE_EMULATOR", "").split()
RUNTIME = os.environ.get("TRACE_RUNTIME")


def run(*command, status=0, **more):
    if RUNTIME:
        more["env"] = {**os.environ, "LD_PRELOAD": RUNTIME}
    command = [*EMULATOR, *command]
    done = subprocess.run(command, capture_output=True, text=True, timeout=100, **more)
    assert done.returncode == status, f"{command}: {done.returncode}\n{done.stdout}{done.stderr}"
    return done.stdout


def recorder():
    return os.path.join(os.path.dirname(PROGRAM), "../../trace/libmediaplayer_adaptor_trace.so")


class Recording(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.trace = os.path.join(folder.name, "a.trace")

    def record(self, *command, status=0, options=(), **more):
        run(PROGRAM, "record", "-o", self.trace, *options, *EMULATOR, *command, status=status, **more)
        return run(PROGRAM, "show", self.trace)

    def test_both_sides_of_a_film_are_seen(self):
        shown = self.record(FILM, "film")
        for line in (r"browser  -> player1\.seek\(seconds=12\.5\)",
                     r"callback <= player1\.seek_done\(\)",
                     r"listener <-   listener1\.onSeekComplete\(player=player1, seconds=12\.5\)",
                     r"log .*vmp_impl_.*seconds: 12\.5",
                     r"getTrackByIndex\(type=1, index=0\).*", r"level is 2"):
            self.assertRegex(shown, line)
        for call, result in ((r"engine   =>   engine1\.seek\(milliseconds=12500\)", "0"),
                             (r"engine   =>   engine1\.get_duration\(\)", "0 seconds=100")):
            # In two lines where another thread came between.
            name = re.search(r"(\w+)\\\(", call).group(1)
            self.assertRegex(shown, rf"{call} = {result}|{call}  \[(?s:.)*?{name} ends = {result}")
        self.assertNotIn("does not end", shown)

    def test_every_function_of_the_contract_is_stood_in_front_of(self):
        def symbols(path, kind):
            lines = run("nm", "-D", "--no-demangle", path).splitlines()
            return {words[-1].split("@")[0] for words in map(str.split, lines) if words[-2] in kind}
        wanted = {name for name in symbols(LIBRARY, "U") if re.search("vexa_|7logging", name)}
        self.assertGreater(len(wanted), 55)
        held = symbols(recorder(), "T")
        self.assertEqual(wanted - held, {"_ZN7logging10LogMessage6streamEv"})

    def test_nothing_waits_for_a_disk(self):
        asked = {line.split()[-1].split("@")[0] for line in run("nm", "-D", recorder()).splitlines()
                 if line.split()[-2] == "U"}
        self.assertIn("mmap", asked)
        writes = {"write", "writev", "pwrite", "pwrite64", "fwrite", "fsync", "fdatasync", "msync"}
        self.assertEqual(asked & writes, set())

    def test_a_browser_that_opens_the_library_is_seen(self):
        shown = self.record(LOAD_TEST, LIBRARY)
        self.assertRegex(shown, r"IMediaPlayer::create ends = player1")
        self.assertRegex(shown, r"engine1\.load\(url=\"http://example.com/clip.mp4\"\) = 0")
        self.assertRegex(shown, r"player2\.attachMSEDataSink\(\) = sink1")

    def test_what_a_program_prints_stays(self):
        def lines(text):  # times, numbers and addresses are those of the run
            return re.sub(r"^\S+ \S+ \d+ \d+|0x[0-9a-f]+", "", text, flags=re.M)
        plain = subprocess.run([FILM, "error"], capture_output=True, text=True)
        seen = subprocess.run([PROGRAM, "record", "-o", self.trace, FILM, "error"],
                              capture_output=True, text=True)
        self.assertEqual(seen.stdout, plain.stdout)
        kept = re.sub(r"^vexa-trace: .*\n", "", seen.stderr, flags=re.M)
        self.assertEqual(sorted(lines(kept).split("\n")), sorted(lines(plain.stderr).split("\n")))

    def test_secrets_are_left_out_unless_kept_by_name(self):
        secrets = ["made-up secret", "server data", "u:p@", "me:word", "user:word"]
        self.record(FILM, "licence")
        with open(self.trace, "rb") as file:
            content = file.read()
        for secret in secrets:
            self.assertNotIn(secret.encode(), content)
        self.record(FILM, "licence", options=["--keep-secrets", "custom-data,url-credentials"])
        with open(self.trace, "rb") as file:
            content = file.read()
        for secret in secrets:
            self.assertIn(secret.encode(), content)
        self.assertNotIn(b"<licence>", content)

    def test_frames_are_kept_when_asked_for(self):
        self.assertRegex(self.record(FILM, "pushed"), r"appendFrame\(data=101 bytes [0-9a-f]{8}")
        whole = self.record(FILM, "pushed", options=["--frames"])
        self.assertRegex(whole, r"appendFrame\(data=\"\\x01")

    def test_a_killed_process_leaves_its_records(self):
        folder = os.path.dirname(self.trace)
        preload = ":".join(filter(None, [os.environ.get("LD_PRELOAD"), recorder()]))
        shell = 'env LD_PRELOAD=%s VEXA_TRACE_FILE=%s %s hang' % (preload, self.trace, FILM)
        process = subprocess.Popen(shell.split(), stdout=subprocess.PIPE, text=True)
        try:
            self.assertIn("hanging\n", iter(process.stdout.readline, ""))
        finally:
            process.send_signal(signal.SIGKILL)
            process.wait()
            process.stdout.close()
        self.assertRegex(run(PROGRAM, "show", self.trace), r"player1\.play\(\)  \[\d+ us\]")
        self.assertTrue(os.path.exists(folder))

    def test_every_film_is_replayed_and_keeps_the_rules(self):
        for film in FILMS:
            with self.subTest(film):
                self.assertRegex(self.record(FILM, film), "browser  ->")
                if not RUNTIME:  # which keeps the lines of the logs to itself
                    self.assertIn("no difference", run(PROGRAM, "replay", self.trace))
                self.assertIn(" 0 breaches", run(PROGRAM, "check", self.trace))

    def test_a_listener_that_is_gone_is_named(self):
        self.assertRegex(self.record(FILM, "lost"), "not there any more")
        self.assertRegex(run(PROGRAM, "check", self.trace, status=1),
                         r"browser-listener: .*\n    listener1\.onPlayStateChanged\(.*state=4")
        self.assertIn("no difference", run(PROGRAM, "replay", self.trace))

    def test_a_changed_record_is_the_difference(self):
        self.record(FILM, "film")
        with open(self.trace, "rb") as file:
            content = file.read()
        url = b"http://film.example/clip.mp4"
        at = content.rindex(url)  # what the engine was asked for
        with open(self.trace, "wb") as file:
            file.write(content[:at] + url[:-1] + b"5" + content[at + len(url):])
        said = run(PROGRAM, "replay", self.trace, status=1)
        self.assertRegex(said, r"  > .*engine1\.load\(url=\"http://film.example/clip.mp5\"\)")
        self.assertRegex(said, r"instead: .*clip\.mp4")

    def test_the_exports_have_every_call(self):
        self.record(FILM, "film")
        page, viewer = self.trace + ".html", self.trace + ".json"
        run(PROGRAM, "export", self.trace, "--html", page, "--perfetto", viewer)
        with open(viewer, encoding="utf-8") as file:
            events = json.load(file)["traceEvents"]
        self.assertIn("vexa_media_player_seek", [event["name"] for event in events])
        with open(page, encoding="utf-8") as file:
            text = file.read()
        data = json.loads(re.search(r'application/json">(.*?)</script>', text, re.S).group(1))
        self.assertIn("PLAYING", [state for _, state in data["players"][0]["states"]])
        self.assertTrue([text for text in data["texts"] if "engine1.seek" in text])

    def test_two_films_differ_where_they_do(self):
        self.record(FILM, "film")
        other = self.trace + ".other"
        os.rename(self.trace, other)
        self.record(FILM, "reload")
        self.assertRegex(run(PROGRAM, "diff", other, self.trace, status=1),
                         r"  < .*getDuration\(\) = 0")
        run(PROGRAM, "diff", other, other)

    def test_the_status_of_the_command_is_handed_on(self):
        run(PROGRAM, "record", "-o", self.trace, "sh", "-c", "exit 7", status=7)
        self.assertFalse(os.path.exists(self.trace))
        self.assertRegex(run(PROGRAM, "--version"), r"^vexa-trace \d+\.\d+\.\d+\n$")
        run(PROGRAM, "show", "/dev/null", status=3)
        run(PROGRAM, "nonsense", status=2)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
