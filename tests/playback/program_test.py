#!/usr/bin/env python3
"""vexa-play as a program: inputs, options, messages, exit statuses; and the other tools' usage."""

import contextlib
import functools
import http.server
import json
import os
import pathlib
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (MEDIA, PROGRAM, Interactive, environment, free_port, nginx, play, wait_for)

TREE = pathlib.Path(__file__).parents[2]
SIMULATOR = os.environ["VEXA_SIMULATOR"]
VERSION = os.environ["VEXA_VERSION"]
TOOLS = {"vexa-play": PROGRAM, "vexa-logctl": os.environ["VEXA_LOGCTL"],
         "vexa-licence-server": TREE / "apps/licence_server/vexa-licence-server",
         "package_cenc.py": TREE / "scripts/package_cenc.py"}


def run(*command, seconds=20, display=None, **options):
    variables = environment() if display is None else dict(environment(), DISPLAY=display)
    options.setdefault("stdin", subprocess.DEVNULL)
    options.setdefault("stdout", subprocess.PIPE)
    return subprocess.run([str(part) for part in command], stderr=subprocess.PIPE, text=True,
                          timeout=seconds, check=False, env=variables, **options)


@contextlib.contextmanager
def proxy():
    """A proxy that answers every request with a clip; gives its URL and the requests: URL and
    headers."""
    requested = []
    clip = (MEDIA / "clip.ts").read_bytes()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def do_GET(self):
            requested.append((self.path, self.headers["X-Test"], self.headers["X-Two"]))
            self.send_response(200)
            self.send_header("Content-Length", str(len(clip)))
            self.end_headers()
            with contextlib.suppress(OSError):
                self.wfile.write(clip)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_port}", requested
    finally:
        server.shutdown()
        server.server_close()


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))

    # Inputs.

    def test_standard_input_plays(self):
        for name, options in (("clip.ts", []), ("tone.ac3", ["--mse"])):
            with self.subTest(options), open(MEDIA / name, "rb") as clip:
                reader = subprocess.Popen(["cat"], stdin=clip, stdout=subprocess.PIPE)
                done = run(PROGRAM, "-", "--events", "json", *options, stdin=reader.stdout)
                reader.stdout.close()
                reader.wait(10)
                self.assertEqual(done.returncode, 0, done)
                self.assertIn('"onPlayComplete"', done.stdout)

    def test_file_names_with_and_without_scheme(self):
        name = self.folder / "a b&%ä?#.mp4"
        shutil.copy(MEDIA / "short.mp4", name)
        for given in (name, f"file:{name}"):
            self.assertEqual(play(given, "--stop-after", 0).status, 0, given)

    def test_several_media_play_one_after_the_other(self):
        done = play(MEDIA / "short.mp4", MEDIA / "nothing.mp4", MEDIA / "short.mp4",
                    "--stop-after", 0.2)
        self.assertEqual(done.status, 1, done)
        self.assertEqual([event["url"].rsplit("/")[-1] for event in done.all("media")],
                         ["short.mp4", "nothing.mp4", "short.mp4"])
        self.assertEqual([event["exit"] for event in done.all("end")], [0, 1, 0])
        with Interactive(MEDIA / "long.mp4", MEDIA / "long.mp4") as program:
            for key in (">", "q"):
                program.await_text('"PLAYING"')
                program.press(key)
            self.assertEqual(program.await_end(), 0)

    # Positions.

    def test_start_and_end_bound_what_is_played(self):
        for options in ([], ["--mse"]):
            with self.subTest(options):
                done = play(MEDIA / "count.mp4", "--start", 3, "--end", 3.8, *options)
                self.assertEqual((done.status, done.err), (0, ""), done)
                playing = done.all("onPlayStateChanged", state="PLAYING")[0]
                end = done.one("end", reason="asked")
                self.assertLess(abs(playing["position"] - 3), 0.2, done)
                self.assertLess(abs(end["position"] - 3.8), 0.2, done)
                self.assertLess(abs(end["at"] - playing["at"] - 0.8), 0.5, done)
        beyond = play(MEDIA / "short.mp4", "--start", 100, "--stop-after", 0)
        self.assertRegex(beyond.err, r"--start 100 is beyond the end, at 2\.")

    # Requests.

    def test_user_agent_proxy_and_headers_reach_the_server(self):
        base, log = self.enterContext(nginx())
        play(base + "short.mp4", "--user-agent", "Tester/2 (x=y)", "--stop-after", 0)
        wait_for(lambda: "/short.mp4|Tester/2 (x=y)" in log.read_text(), "user agent in the log")
        with proxy() as (url, requested):
            done = play("--stop-after", 0.2, "--proxy", url, "--header", "X-Test: a:b", "--header",
                        "X-Two:c", "http://nowhere.invalid/clip.ts")
            self.assertEqual(done.status, 0, done)
            self.assertEqual(set(requested), {("http://nowhere.invalid/clip.ts", "a:b", "c")})

    def test_volume_keys_and_key_help(self):
        with Interactive(MEDIA / "long.mp4", "--mute", "--volume", 50, screen=True) as program:
            program.await_text("PLAYING")
            for key, words in (("m", "volume 50 %"), ("9", "volume 45 %"), ("m", "muted"),
                               ("0", "volume 50 %")):
                program.press(key)
                program.await_text(words)
            program.press("?q")
            self.assertEqual(program.await_end(), 0)
            self.assertIn("change the volume", program.process.stderr.read().decode())

    # Configuration.

    def test_configuration_from_a_pipe_names_what_nothing_reads(self):
        base, log = self.enterContext(nginx())
        pipe = self.folder / "pipe"
        os.mkfifo(pipe)
        text = "# fine\nPrefAudioLang=deu\nno line\nUserAgent = Piped\n"
        writer = threading.Thread(target=pipe.write_text, args=(text,))
        writer.start()
        done = play(base + "short.mp4", "--config", pipe, "--stop-after", 0)
        writer.join(10)
        self.assertEqual((done.status, done.err.splitlines()),
                         (0, [f"vexa-play: {pipe}:2: unknown key 'PrefAudioLang'",
                              f"vexa-play: {pipe}:3: not a line of key=value"]))
        wait_for(lambda: "/short.mp4|Piped" in log.read_text(), "user agent in the log")

    def test_verbose_raises_both_logs(self):
        for options, words in ((["-v"], "log level is 2"), (["-v", "--verbose"], "log level is 3"),
                               (["-vvv"], "gst_debug_config:*:4"),
                               (["-vvv", "--log-level", 1], "log level is 1")):
            self.assertIn(words, play(MEDIA / "nothing.mp4", *options).err)

    # Messages and exit statuses.

    def test_error_shows_the_words_of_the_engine(self):
        base, _ = self.enterContext(nginx())
        done = play(base + "broken/x.mp4")
        self.assertEqual(done.status, 1)
        self.assertRegex(done.err, r"vexa-play: the engine says: .*Internal Server Error")

    def test_refused_certificate_is_named_and_accepted_on_demand(self):
        key, certificate = self.folder / "key", self.folder / "certificate"
        made = run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                   "-subj", "/CN=other.example", "-keyout", key, "-out", certificate)
        self.assertEqual(made.returncode, 0, made)
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=MEDIA)
        handler.log_message = lambda *_: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.handle_error = lambda *_: None
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        base = f"https://127.0.0.1:{server.server_port}/"
        done = play(base + "short.mp4")
        self.assertEqual(done.one("onError")["error"], 1, done)
        self.assertRegex(done.err, "the engine says: .*Unacceptable TLS certificate")
        self.assertEqual(play(base + "clip.ts", "--mse").status, 1)
        # The demuxer of a playlist fetches by sessions of its own.
        for media in (["hls/master.m3u8"], ["clip.ts", "--mse"]):
            with self.subTest(media):
                done = play(base + media[0], *media[1:], "--insecure", "--stop-after", 0)
                self.assertEqual((done.status, done.err),
                                 (0, "vexa-play: --insecure: the certificates of servers are not "
                                  "verified\n"), done)
        # This server has no ranges, and libavformat has gone to the end of the file for its index.
        self.assertIn("none of its frames", play(base + "short.mp4", "--mse", "--insecure").err)

    def test_display_that_cannot_be_reached_is_named(self):
        done = run(PROGRAM, MEDIA / "short.mp4", "--stop-after", 0, display=":4711")
        self.assertEqual(done.returncode, 0, done)
        self.assertIn("no window can be opened on the display :4711", done.stderr)

    def test_full_disk_is_a_failure_and_a_closed_pipe_is_none(self):
        with open("/dev/full", "wb") as full:
            done = run(PROGRAM, MEDIA / "short.mp4", "--events", "plain", stdout=full)
            self.assertEqual(done.returncode, 1)
            self.assertIn("cannot write the events: No space left on device", done.stderr)
            for name in ("vexa-play", "vexa-logctl"):
                done = run(TOOLS[name], "--help", stdout=full)
                self.assertEqual(done.returncode, 1)
                self.assertIn(f"{name}: cannot write", done.stderr)
        closed = run("sh", "-c", 'exec "$@" >&-', "sh", PROGRAM, MEDIA / "short.mp4")
        self.assertEqual(closed.returncode, 1)
        self.assertIn("cannot write the events", closed.stderr)
        with Interactive(MEDIA / "long.mp4") as program:
            program.await_text('"PLAYING"')
            program.process.stdout.close()
            program.press(" ")
            self.assertEqual(program.await_end(5), 0)

    def test_signal_while_nothing_answers(self):
        with contextlib.closing(socket.socket()) as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen()
            url = f"http://127.0.0.1:{silent.getsockname()[1]}/x.mp4"
            with Interactive(url) as program:
                program.await_text('"LOADING"')
                start = time.monotonic()
                program.process.send_signal(signal.SIGTERM)
                self.assertEqual(program.await_end(), 128 + signal.SIGTERM)
                self.assertLess(time.monotonic() - start, 3)

    def test_another_platform_takes_the_place_of_the_linked_one(self):
        with Interactive(MEDIA / "short.mp4", "--platform", SIMULATOR, "--log-level",
                         1) as program:
            # Printed after the signals have their handlers.
            self.assertIn(b"log_level", program.process.stderr.readline())
            maps = pathlib.Path(f"/proc/{program.process.pid}/maps").read_text()
            self.assertIn(pathlib.Path(SIMULATOR).name, maps)
            program.process.send_signal(signal.SIGINT)
            self.assertEqual(program.await_end(), 128 + signal.SIGINT)
        simulated = ["env", "VEXA_SIM_BEHAVIOUR=automatic", PROGRAM, "--platform", SIMULATOR,
                     "--stop-after", 0, "x"]
        for option, words in (("--no-audio", "no function"), ("--no-video", "no function"),
                              ("--insecure", "no function"), ("--snapshot=x.png", "no screen")):
            lacking = run(*simulated, option)
            self.assertEqual(lacking.returncode, 1, lacking)
            self.assertIn(f"vexa-play: this platform has {words}", lacking.stderr)
        refused = run(PROGRAM, "--platform", "/etc/hostname", "x")
        self.assertEqual(refused.returncode, 1)
        self.assertRegex(refused.stderr, "^vexa-play: /etc/hostname: ")

    # Usage, of all tools.

    def test_usage_errors_name_the_program_and_the_mistake(self):
        play_cases = {"": "url", "--volume 101 x": "0 to 100: 101", "--loop -5 x": "-5",
                      "--mse --loop 2 x": "--loop", "x --subtitle nothere.srt": "nothere.srt",
                      "- -": "once", "http:///x": "no server", "--start 5 --end 5 x": "--end", "--engine-log ten x": "ten",
                      "--no-audio --no-video x": "--no-video",
                      "--user-agent a\nb x": "control characters",
                      "--bogus x": "bogus", "--header novalue x": "novalue", "--window 1,2,3 x": "1,2,3", "--rate 0 x": "0",
                      "--events xml x": "xml"}
        cases = {"vexa-play": play_cases, "vexa-logctl": {"foo": "foo", "": "command"},
                 "vexa-licence-server": {"--port 99999": "99999", "--delay -1": "-1"},
                 "package_cenc.py": {"a": "target", "a b --key 1:2": "1:2"}}
        for name, tool in TOOLS.items():
            self.assertEqual(run(tool, "--version").stdout, f"{name} {VERSION}\n")
            self.assertIn("Exit status", run(tool, "--help").stdout)
            for arguments, words in cases[name].items():
                with self.subTest(tool=name, arguments=arguments):
                    done = run(tool, *arguments.split(" ") if arguments else [])
                    self.assertEqual((done.returncode, done.stdout), (2, ""), done)
                    self.assertRegex(done.stderr, f"(?m)^{name}: .*")
                    self.assertIn(words, done.stderr)

    def test_tools_refuse_without_a_traceback(self):
        port = free_port()
        server = TOOLS["vexa-licence-server"]
        with subprocess.Popen([server, "--port", str(port)], stdout=subprocess.PIPE) as first:
            json.loads(first.stdout.readline())
            second = run(server, "--port", port)
            first.terminate()
            self.assertEqual(first.wait(10), 0)
        missing = run(TOOLS["package_cenc.py"], "nothing.mp4", self.folder / "x.mp4")
        foreign = run(TOOLS["package_cenc.py"], MEDIA / "vp9.webm", self.folder / "x.mp4")
        for done, words in ((second, "Address already in use"), (missing, "No such file"),
                            (foreign, "vp09")):
            self.assertEqual(done.returncode, 1, done)
            self.assertIn(words, done.stderr)
            self.assertEqual(len(done.stderr.splitlines()), 1, done)


if __name__ == "__main__":
    unittest.main()
