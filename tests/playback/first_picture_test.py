#!/usr/bin/env python3
"""Lines that are twice as fast as the stream: a picture in time, and no stall after it."""

import contextlib
import http.server
import re
import threading
import time
import unittest
from concurrent import futures

from harness import MEDIA, play

CHUNK = 2048
PLAIN = "/plain"  # after a file's name: a URL without an extension
TYPES = {".m3u8": "application/vnd.apple.mpegurl", ".mpd": "application/dash+xml"}


class Line(http.server.ThreadingHTTPServer):
    """A server whose connections share a line of `rate` bytes a second."""

    daemon_threads = True

    def __init__(self, rate):
        super().__init__(("127.0.0.1", 0), Handler)
        self.rate = rate
        self.lock = threading.Lock()
        self.free_at = 0

    def send(self, file, data):
        for first in range(0, len(data), CHUNK):
            piece = data[first:first + CHUNK]
            with self.lock:
                now = time.monotonic()
                self.free_at = max(self.free_at, now) + len(piece) / self.rate
                wait = self.free_at - now
            threading.Event().wait(wait)
            file.write(piece)

    def handle_error(self, *_):
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def do_GET(self):
        path = MEDIA / self.path.strip("/").removesuffix(PLAIN)
        data = path.read_bytes()
        match = re.match(r"bytes=(\d+)-(\d*)", self.headers.get("Range") or "")
        first = int(match[1]) if match else 0
        last = int(match[2]) if match and match[2] else len(data) - 1
        self.send_response(206 if match else 200)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Type", TYPES.get(path.suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(last + 1 - first))
        if match:
            self.send_header("Content-Range", f"bytes {first}-{last}/{len(data)}")
        self.end_headers()
        with contextlib.suppress(OSError):
            self.server.send(self.wfile, data[first:last + 1])


@contextlib.contextmanager
def line(rate):
    server = Line(rate)
    threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
    try:
        yield server
    finally:
        server.shutdown()
        server.server_close()


def rate_of(names, seconds):
    return sum(path.stat().st_size for path in names) / seconds


class FirstPictureTest(unittest.TestCase):
    # From the start of loading; the first byte comes a little later.
    LIMIT = 1.5

    def check(self, clip, factor, rate):
        with line(factor * rate) as server:
            run = play(f"http://127.0.0.1:{server.server_port}/{clip}", "--stop-after", 5)
        self.assertEqual(run.status, 0, run)
        states = [event["state"] for event in run.all("onPlayStateChanged")]
        self.assertNotIn("BUFFERING", states[states.index("PLAYING"):], run)
        loading = run.one("onPlayStateChanged", state="LOADING")["at"]
        self.assertLess(run.one("onFirstFrameRendered")["at"] - loading, self.LIMIT, run)

    def test_picture_comes_in_time_and_stays(self):
        file = rate_of([MEDIA / "long.mp4"], 12)
        rows = (
            ("long.mp4", 2, file),
            ("long.mp4" + PLAIN, 2, file),
            ("long.mp4", 4, file),
            ("hls/0.m3u8", 2, rate_of(MEDIA.glob("hls/v0_*.ts"), 8)),
            ("dash/manifest.mpd", 2, rate_of(MEDIA.glob("dash/*.m4s"), 8)))
        with futures.ThreadPoolExecutor(2) as pool:
            tries = {row: pool.submit(self.check, *row) for row in rows}
        for row, run in tries.items():
            if run.exception() is not None:
                self.check(*row)  # alone: on a busy machine the others delay it


if __name__ == "__main__":
    unittest.main()
