#!/usr/bin/env python3
"""Hostile and broken servers, playlists and files: one error in time, and no crash."""

import contextlib
import http.server
import os
import pathlib
import tempfile
import threading
import time
import unittest
from concurrent import futures

from harness import MEDIA, play

MEBIBYTE = 1 << 20
PLAYLIST = "application/vnd.apple.mpegurl"
SEGMENTS = "".join("#EXTINF:{0},\nclip.ts\n" for _ in range(4))


def playlist(duration):
    return f"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n{SEGMENTS}#EXT-X-ENDLIST\n".format(
        duration).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def do_GET(self):
        self.close_connection = True
        with contextlib.suppress(OSError):
            getattr(self, self.path.lstrip("/").split(".")[0].replace("-", "_").split("/")[0])()

    def reply(self, status, body=b"", **headers):
        self.send_response(status)
        for name, value in {"Content_Length": len(body), **headers}.items():
            self.send_header(name.replace("_", "-"), value)
        self.end_headers()
        self.wfile.write(body)

    def wait(self):
        return self.server.over.wait(1)

    def loop(self):
        self.reply(302, Location=f"/loop/{time.monotonic_ns()}.mp4")

    def teapot(self):
        self.reply(500)

    def clip(self):
        self.reply(200, (MEDIA / "clip.ts").read_bytes(), Content_Type="video/mp2t")

    def zero(self):
        self.reply(200, playlist("0"), Content_Type=PLAYLIST)

    def nan(self):
        self.reply(200, playlist("nan"), Content_Type=PLAYLIST)

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", PLAYLIST)
        self.end_headers()
        self.wfile.write(b"#EXTM3U\n#EXT-X-TARGETDURATION:1\n")
        while not self.server.over.is_set():
            self.wfile.write(b"#EXTINF:1,\nclip.ts\n" * 4000)

    def master(self):
        body = b"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\ntrickle.m3u8\n"
        self.reply(200, body, Content_Type=PLAYLIST)

    def trickle(self):
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b"#EXTM3U\n#EXT-X-TARGETDURATION:1\n")
        while not self.wait():
            self.wfile.write(b"#EXTINF:1,\nclip.ts\n")

    def line(self):
        """A subtitle whose text does not end."""
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b"1\n00:00:01,000 --> 00:00:02,000\n")
        while not self.server.over.is_set():
            self.wfile.write(b"x" * MEBIBYTE)
            self.server.line_mebibytes += 1

    def drip(self):
        data = (MEDIA / "short.mp4").read_bytes()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for byte in data:
            self.wfile.write(bytes([byte]))
            if self.wait():
                return

    def headers_only(self):
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        while not self.wait():
            self.wfile.write(b"X-More: to come\r\n")

    def cut(self):
        data = (MEDIA / "clip.ts").read_bytes()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:len(data) // 2])

    def half(self):
        data = (MEDIA / "clip.ts").read_bytes()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:1880])
        while not self.wait():
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, *_):
        pass


@contextlib.contextmanager
def evil():
    """The server above; gives its base URL and itself."""
    server = Server(("127.0.0.1", 0), Handler)
    server.over = threading.Event()
    server.line_mebibytes = 0
    threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_port}/", server
    finally:
        server.over.set()
        server.shutdown()
        server.server_close()


class HostileTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)

    def check_error(self, url, codes, words=None, within=15):
        run = play(url, seconds=30)
        self.assertEqual(run.status, 1, run)
        error = run.one("onError")
        self.assertIn(error["error"], codes, run)
        self.assertLess(error["at"] - run.events[0]["at"], within, run)
        self.assertEqual(run.all("onPlayComplete"), [], run)
        if words is not None:
            self.assertRegex(run.err, words)
        return run

    def check_errors(self, *rows):
        with evil() as (base, _), futures.ThreadPoolExecutor() as pool:
            for run in [pool.submit(self.check_error, base + row[0], *row[1:]) for row in rows]:
                run.result()

    # The engine's own words tell failures with the same code apart.
    def test_codes_and_words_of_errors(self):
        self.check_errors(("loop/x.mp4", (1, 6), "(?i)redirect"), ("teapot.mp4", (1,), "500"),
                          ("cut.ts", (1,)))
        self.check_error(MEDIA / "codec.mp4", (0,), "missing: .*decoder")

    def test_playlists_that_cannot_be_parsed(self):
        self.check_errors(("zero.m3u8", (4,)), ("nan.m3u8", (4,)), ("endless.m3u8", (4,)))
        for name in ("hls/master.m3u8", "dash/manifest.mpd"):
            self.check_error(MEDIA / name, (0,), "must be on a server", within=3)

    def test_servers_that_send_nothing_to_decode(self):
        self.check_errors(("drip.mp4", (1,)), ("headers-only.mp4", (1,)), ("half.ts", (1,)),
                          ("master.m3u8", (1,)))

    def test_subtitle_whose_line_does_not_end(self):
        with evil() as (base, server):
            run = play(MEDIA / "short.mp4", "--subtitle", base + "line.srt")
            self.assertGreater(server.line_mebibytes, 3)
            self.assertLess(server.line_mebibytes, 30)  # what sockets hold comes in addition
        self.assertEqual(run.status, 0, run)
        run.one("onPlayComplete")

    def test_file_that_blocks(self):
        fifo = self.folder / "fifo.mp4"
        os.mkfifo(fifo)
        run = self.check_error(fifo, (6,), within=3)
        self.assertIn("FIFO", run.err)


if __name__ == "__main__":
    unittest.main()
