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


MANIFEST = """<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" xmlns:xlink="http://www.w3.org/1999/xlink"
 profiles="urn:mpeg:dash:profile:isoff-live:2011" minBufferTime="PT2S" {0}>{1}</MPD>"""
SET = """<AdaptationSet mimeType="{0}/mp4"><Representation id="{1}" codecs="{2}" bandwidth="700000">
<SegmentTemplate duration="2" initialization="/dash/init-stream{1}.m4s"
 media="/dash/chunk-stream{1}-$Number%05d$.m4s"/></Representation></AdaptationSet>"""
FILM = SET.format("video", 0, "avc1.64001e") + SET.format("audio", 1, "mp4a.40.2")
TEXT = """<AdaptationSet mimeType="application/x-other"><Representation id="2" bandwidth="1">
<BaseURL>/text</BaseURL></Representation></AdaptationSet>"""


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
        self.send_endlessly(b"#EXTINF:1,\nclip.ts\n" * 4000)

    def of(self):
        """A master playlist of the playlist that the rest of the path names."""
        body = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + self.path.removeprefix("/of")
        self.reply(200, body.encode(), Content_Type=PLAYLIST)

    def negative(self):
        self.reply(200, playlist("-1"), Content_Type=PLAYLIST)

    def empty(self):
        self.reply(200, Content_Type=PLAYLIST)

    def waste(self):
        """A redirection with a body that does not end."""
        self.send_response(302)
        self.send_header("Location", "/hls/1.m3u8")
        self.end_headers()
        self.send_endlessly(b"<html>" * 4000)

    def send_endlessly(self, piece):
        while not self.server.over.is_set():
            self.wfile.write(piece)
            self.server.endless_bytes += len(piece)

    def hls(self):
        self.reply(200, (MEDIA / self.path.lstrip("/")).read_bytes())

    dash = hls

    def lengthless(self):
        period = f"<Period>{FILM}</Period>".replace('duration="2"', 'duration="0"')
        body = MANIFEST.format('type="static" mediaPresentationDuration="PT8S"', period)
        self.reply(200, body.encode(), Content_Type="application/dash+xml")

    def linked(self):
        """A manifest, the first of whose periods and the last of whose sets are elsewhere."""
        period = '<Period xlink:href="/period.xml"/>'
        body = MANIFEST.format('type="static" mediaPresentationDuration="PT8S"', period)
        self.reply(200, body.encode(), Content_Type="application/dash+xml")

    def header(self):
        """A manifest for whose demuxer the header of a file goes on into its media."""
        manifest = (MEDIA / "dash/indexed.mpd").read_text().replace("indexed.mp4", "dash/indexed.mp4")
        self.reply(200, manifest.replace('range="0-', 'range="0-9').encode(),
                   Content_Type="application/dash+xml")

    def period(self):
        self.reply(200, f"""<Period start="PT0S">{FILM}{TEXT}
            <AdaptationSet xlink:href="/set.xml"/></Period>""".encode())

    def set(self):
        self.reply(200, TEXT.encode())

    def live(self):
        """A manifest whose updates have another period, with text, or nothing at all."""
        now = time.time()
        began = self.server.live.setdefault(self.path, now)
        start = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(began - 6))
        period = f'<Period id="1" start="PT0S" duration="PT8S">{FILM}</Period>'
        body = MANIFEST.format(f"""type="dynamic" availabilityStartTime="{start}"
            minimumUpdatePeriod="PT1S" suggestedPresentationDelay="PT2S\"""", period + (
                "" if began == now else f'<Period id="2" start="PT8S">{FILM}{TEXT}</Period>'))
        is_empty = self.path == "/live/empty.mpd" and began < now
        self.reply(200, b"" if is_empty else body.encode(), Content_Type="application/dash+xml")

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

    def noise(self):
        """One chunk, and no length of a second one."""
        data = (MEDIA / "clip.ts").read_bytes()
        piece = data[:len(data) // 2]
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.wfile.write(f"{len(piece):x}\r\n".encode() + piece + b"\r\n" + b"zz\r\n" * 3)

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
    server.endless_bytes = 0
    server.live = {}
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

    def check_error(self, url, codes, words=None, within=15, arguments=()):
        run = play(url, *arguments, seconds=30)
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
        self.check_errors(("loop/x.mp4", (1, 6), "(?i)redirect"), ("teapot.mp4", (1,), "500"))
        self.check_error(MEDIA / "codec.mp4", (0,), "missing: .*decoder")

    def test_playlists_that_cannot_be_parsed(self):
        self.check_errors(("zero.m3u8", (4,)), ("nan.m3u8", (4,)), ("endless.m3u8", (4,)),
                          ("of/endless.m3u8", (4,)), ("of/negative.m3u8", (4,)),
                          ("of/empty.m3u8", (4,)), ("lengthless.mpd", (4,)))
        for name in ("hls/master.m3u8", "dash/manifest.mpd"):
            self.check_error(MEDIA / name, (0,), "must be on a server", within=3)

    # Next to each other: nearly all of them only wait.
    def test_servers_that_send_nothing_and_documents_that_demuxers_fetch(self):
        with evil() as (base, server), futures.ThreadPoolExecutor(16) as pool:
            rows = (("linked.mpd", 0), ("live/text.mpd", 4), ("live/empty.mpd", 2),
                    ("of/waste.m3u8", 0), ("waste.m3u8", 0))
            runs = [pool.submit(play, base + name, "--stop-after", seconds)
                    for name, seconds in rows]
            # Without ranges: each reply is the whole file.
            runs.append(pool.submit(play, base + "dash/indexed.mpd", "--seek", 1.5))
            cut = [pool.submit(self.check_error, base + name, (1,))
                   for name in ("cut.ts", "noise.ts")]
            sought = pool.submit(self.check_error, base + "cut.ts", (1,), arguments=("--start", 1))
            self.check_errors(("drip.mp4", (1,)), ("headers-only.mp4", (1,)), ("half.ts", (1,)),
                              ("of/trickle.m3u8", (1,)), ("header.mpd", (1,)))
            for run in runs:
                self.assertEqual(run.result().status, 0, run.result())
                run.result().one("onLoaded")
            self.assertLess(server.endless_bytes, 20 * MEBIBYTE)  # what sockets hold included
            sought.result()
            # What is there of a film is shown before the error.
            for run in (future.result() for future in cut):
                shown = run.all("onPlayStateChanged", state="PLAYING")[0]["at"]
                self.assertGreater(run.one("onError")["at"] - shown, 1.2, run)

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
