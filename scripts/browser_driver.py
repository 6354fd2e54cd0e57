"""Drives vexa-browser by its script lines, on a display of its own, with pages of a local server.

For the scripts of this folder that run pages of others."""

import functools
import http.server
import json
import os
import pathlib
import queue
import subprocess
import threading
import time


class Gone(Exception):
    """The browser has ended, or has not answered in time."""


class Display:
    """A virtual display, until the end of the `with` block."""

    def __enter__(self):
        reader, writer = os.pipe()
        # A server resets when its last client has gone, and then drops a client that comes meanwhile.
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[writer], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise Gone("Xvfb did not start")
        return ":" + number

    def __exit__(self, *_):
        self._server.terminate()
        self._server.wait()


class Browser:
    """One process of the browser. `command` is its path."""

    def __init__(self, command, display, log=None):
        self._process = subprocess.Popen(
            [command, "--script", "-", "about:blank"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=log or subprocess.DEVNULL, text=True,
            errors="replace", bufsize=1, env={**os.environ, "DISPLAY": display})
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self._process.stdout:
            try:
                answer = json.loads(line)
            except ValueError:
                continue
            if "command" in answer:
                self._lines.put(answer)
        self._lines.put(None)

    def command(self, line, seconds=30):
        """Sends a line; the value that it returned."""
        try:
            self._process.stdin.write(line + "\n")
            answer = self._lines.get(timeout=seconds)
        except (queue.Empty, BrokenPipeError) as error:
            raise Gone(line) from error
        if answer is None:
            raise Gone(line)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def js(self, code, seconds=30):
        return self.command("js " + " ".join(code.split("\n")), seconds)

    def wait(self, code, seconds):
        """The first value of `code` that is not false; None when it never came."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = self.js(code)
            if value:
                return value
            time.sleep(0.1)
        return None

    def page_process(self):
        """The id of the process that the page runs in; None when there is none."""
        children = pathlib.Path(f"/proc/{self._process.pid}/task").glob("*/children")
        for child in " ".join(path.read_text() for path in children).split():
            if "WebKitWebProcess" in pathlib.Path(f"/proc/{child}/cmdline").read_text():
                return int(child)
        return None

    def streaming_threads(self):
        """The names of the threads that carry media in the page's process: one a pad, by its name."""
        names = []
        for task in pathlib.Path(f"/proc/{self.page_process()}/task").iterdir():
            try:
                names.append((task / "comm").read_text().strip())
            except OSError:
                pass  # it has ended meanwhile
        return [name for name in names if ":" in name]

    def close(self):
        self._process.kill()
        self._process.wait()


class Handler(http.server.SimpleHTTPRequestHandler):
    """Files with ranges, for pages of any origin."""

    protocol_version = "HTTP/1.1"
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".mpd": "application/dash+xml", ".m3u8": "application/vnd.apple.mpegurl",
        ".m4s": "video/mp4", ".ts": "video/mp2t", ".js": "text/javascript"}

    def log_message(self, *_):
        pass

    def end_headers(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        wanted = self.headers.get("Range", "")
        path = self.translate_path(self.path)
        if not wanted.startswith("bytes=") or not os.path.isfile(path):
            super().do_GET()
            return
        first, _, last = wanted[6:].partition("-")
        size = os.path.getsize(path)
        begin = int(first or 0)
        end = min(int(last or size - 1), size - 1)
        if begin > end:
            self.send_error(416)
            return
        self.send_response(206)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Range", f"bytes {begin}-{end}/{size}")
        self.send_header("Content-Length", str(end - begin + 1))
        self.end_headers()
        with open(path, "rb") as file:
            file.seek(begin)
            self.wfile.write(file.read(end - begin + 1))


def serve(folder):
    """Serves a folder on 127.0.0.1; the URL of its root."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    server.handle_error = lambda *_: None  # a page that is left closes its connections
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/"
