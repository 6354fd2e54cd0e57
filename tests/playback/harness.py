"""Runs the real vexa-play on generated clips, with servers of its own, and reads its output."""

import contextlib
import http.server
import json
import os
import pathlib
import pty
import re
import select
import socket
import subprocess
import tempfile
import threading
import time

PROGRAM = os.environ["VEXA_PLAY"]
MEDIA = pathlib.Path(os.environ["VEXA_MEDIA"])
SCREEN = (1280, 720)

NGINX_CONF = """
daemon off; master_process off; pid {folder}/pid; error_log {folder}/error.log;
events {{ worker_connections 64; }}
http {{
  types {{ application/vnd.apple.mpegurl m3u8; application/dash+xml mpd; }}
  log_format agent '$request_uri|$http_user_agent';
  access_log {folder}/access.log agent;
  client_body_temp_path {folder}/body; proxy_temp_path {folder}/proxy;
  fastcgi_temp_path {folder}/fastcgi; uwsgi_temp_path {folder}/uwsgi;
  scgi_temp_path {folder}/scgi;
  server {{
    listen 127.0.0.1:{port}; root {media};
    location /forbidden/ {{ return 403; }}
    location /broken/ {{ return 500; }}
    location /packed/ {{ alias {media}/dash/; gzip_static always; }}
    location /moved/ {{ rewrite ^/moved/(.*)$ /$1 redirect; }}
  }}
}}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@contextlib.contextmanager
def nginx(root=MEDIA):
    """A web server for the clips in `root`; gives its base URL and the path of its log."""
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        port = free_port()
        conf = pathlib.Path(folder, "nginx.conf")
        conf.write_text(NGINX_CONF.format(folder=folder, port=port, media=root))
        server = subprocess.Popen(["nginx", "-p", folder, "-c", conf, "-e", f"{folder}/error.log"])
        try:
            wait_for(lambda: connects(port), "nginx")
            yield f"http://127.0.0.1:{port}/", pathlib.Path(folder, "access.log")
        finally:
            server.terminate()
            server.wait(10)


def connects(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def wait_for(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {seconds} s")
        time.sleep(0.01)


@contextlib.contextmanager
def hostile(clip, after, deed):
    """A server that breaks off at byte `after` of `clip`: deed is "stall" (goes on 5 s after that
    byte was reached), "die" (for good), or "mute" (never answers). Gives the clip's URL."""
    data = (MEDIA / clip).read_bytes()
    reached = []

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def do_GET(self):
            if deed == "mute":
                over.wait(60)
                return
            match = re.match(r"bytes=(\d+)-", self.headers.get("Range") or "")
            first = int(match[1]) if match else 0
            self.send_response(206 if match else 200)
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("Content-Length", str(len(data) - first))
            if match:
                self.send_header("Content-Range", f"bytes {first}-{len(data) - 1}/{len(data)}")
            self.end_headers()
            self.close_connection = True
            with contextlib.suppress(OSError):
                self.wfile.write(data[first:max(first, after)])
                if deed == "die":
                    server.socket.close()
                    return
                reached.append(time.monotonic())
                over.wait(max(0, reached[0] + 5 - time.monotonic()))
                self.wfile.write(data[max(first, after):])

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, *_):
            pass

    over = threading.Event()
    server = Server(("127.0.0.1", 0), Handler)
    url = f"http://127.0.0.1:{server.server_port}/{clip}"

    def serve():
        with contextlib.suppress(OSError, ValueError):  # the socket of a dead server
            server.serve_forever(0.05)

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    try:
        yield url
    finally:
        over.set()
        server.shutdown()
        server.server_close()


def environment(variables=None):
    kept = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "VEXA_CONFIG")}
    return {**kept, "no_proxy": "*", **(variables or {})}


class Run:
    """The output of one run of the program: events as dictionaries, exit status, standard error."""

    def __init__(self, out, err, status):
        self.events = [json.loads(line) for line in out.splitlines()]
        self.err = err
        self.status = status

    def __str__(self):
        lines = [json.dumps(event) for event in self.events]
        return "\n".join(lines + [f"exit {self.status}", self.err])

    def all(self, name, **values):
        return [e for e in self.events
                if e["event"] == name and all(e.get(k) == v for k, v in values.items())]

    def one(self, name, **values):
        found = self.all(name, **values)
        if len(found) != 1:
            raise AssertionError(f"{len(found)} times {name} {values}, not once, in\n{self}")
        return found[0]

    def index(self, name, **values):
        return self.events.index(self.one(name, **values))


def play(*arguments, seconds=40, variables=None):
    done = subprocess.run([PROGRAM, "--events", "json", *map(str, arguments)], text=True,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=seconds,
                          env=environment(variables), check=False)
    return Run(done.stdout, done.stderr, done.returncode)


class Interactive:
    """The program with a terminal as its standard input, and as its output if `screen`."""

    def __init__(self, *arguments, screen=False, variables=None):
        self.master, self.slave = pty.openpty()
        self.screen = screen
        self.text = ""
        form = [] if screen else ["--events", "json"]
        self.process = subprocess.Popen(
            [PROGRAM, *form, *map(str, arguments)], stdin=self.slave, stderr=subprocess.PIPE,
            stdout=self.slave if screen else subprocess.PIPE, env=environment(variables))
        self.source = self.master if screen else self.process.stdout.fileno()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.kill()
        self.process.communicate()
        os.close(self.master)
        os.close(self.slave)

    def press(self, keys):
        os.write(self.master, keys.encode())

    def await_text(self, *patterns, seconds=15):
        """Reads until all patterns have turned up, in any order, after what was found before."""
        deadline = time.monotonic() + seconds
        while True:
            found = [re.search(pattern, self.text) for pattern in patterns]
            if all(found):
                self.text = self.text[max(match.end() for match in found):]
                return
            ready, _, _ = select.select([self.source], [], [], max(0, deadline - time.monotonic()))
            piece = os.read(self.source, 65536) if ready else b""
            if not piece:
                raise AssertionError(f"not all of {patterns} in {self.text!r}")
            self.text += piece.decode(errors="replace")

    def await_end(self, seconds=15):
        return self.process.wait(seconds)


class Picture:
    """A PNG of the screen as grey levels."""

    def __init__(self, path):
        raw = subprocess.run(
            ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
            capture_output=True, check=True, timeout=20).stdout
        width, height = SCREEN
        if len(raw) != width * height * 3:
            raise AssertionError(f"{path} holds {len(raw)} bytes of picture")
        self.rows = [raw[y * width * 3 + 1:(y + 1) * width * 3:3] for y in range(height)]

    def bright_box(self):
        """x, y, w, h of what is not black."""
        rows = [y for y, row in enumerate(self.rows) if max(row) > 100]
        columns = [x for x in range(SCREEN[0]) if max(row[x] for row in self.rows) > 100]
        if not rows:
            return (0, 0, 0, 0)
        return (columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1)

    def frame_number(self):
        """The number of the frame of a count clip that fills the screen."""
        stripe = SCREEN[0] // 8
        middle = self.rows[SCREEN[1] // 2]
        return sum(1 << bit for bit in range(8) if middle[stripe * bit + stripe // 2] > 128)

    def count_above(self, level, top):
        return sum(1 for row in self.rows[top:] for value in row if value > level)
