#!/usr/bin/env python3
"""Protected playback: the page, the agent, the engine's DRM system and a real licence server."""

import contextlib
import ctypes
import json
import os
import pathlib
import queue
import struct
import subprocess
import sys
import tempfile
import unittest

from harness import MEDIA, Interactive, Picture, free_port, nginx, play

TREE = pathlib.Path(__file__).parents[2]
SERVER = TREE / "apps/licence_server/vexa-licence-server"
PACKAGER = TREE / "scripts/package_cenc.py"
sys.path.insert(0, str(PACKAGER.parent))
import package_cenc  # noqa: E402
KEY_PAIR = f"{package_cenc.KEY_ID.hex}:{package_cenc.KEY.hex()}"
DOCUMENT = '<?xml version="1.0" encoding="utf-8"?><DRM_RESULT>%s</DRM_RESULT>'
REFUSED = DOCUMENT % "2147796480"


@contextlib.contextmanager
def licence_server(*options, key=KEY_PAIR):
    """Gives its URL and a function that reads the note of the next request."""
    process = subprocess.Popen([SERVER, "--key", key, *options], stdout=subprocess.PIPE, text=True)
    try:
        yield json.loads(process.stdout.readline())["url"], lambda: json.loads(
            process.stdout.readline())
    finally:
        process.kill()
        process.communicate()


class DrmTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))

    def clip(self, source, **options):
        self.header = self.folder / "header.xml"
        self.header.write_text(
            package_cenc.package(MEDIA / source, self.folder / "clip.mp4", **options))
        return self.folder / "clip.mp4"

    def check_error(self, run, error):
        self.assertEqual(run.status, 1, run)
        self.assertEqual(run.one("onError")["error"], error, run)
        self.assertLess(run.one("onError")["at"], 15, run)
        self.assertIn("cannot play", run.err)

    def test_override_and_custom_data_reach_the_server_and_the_picture_appears(self):
        clip = self.clip("count.mp4", la_url=f"http://127.0.0.1:{free_port()}/nobody")
        screen = self.folder / "screen.png"
        url, note = self.enterContext(
            licence_server("--custom-data", "to the page", "--require", "from <the> page & more"))
        run = play("--drm", "--drm-la-url", url + "override?a=1&b=2", "--drm-custom-data",
                   "from <the> page & more", "--seek", "4", "--stop-after", "0.6", "--snapshot",
                   screen, clip)
        self.assertEqual(run.status, 0, run)
        self.assertEqual([(m["id"], m["kind"]) for m in run.all("drmMessage")],
                         [("0", "LicenseServerUriOverride"), ("1", "SetCustomData"),
                          ("2", "LicenseAcquisition")], run)
        self.assertEqual([(r["id"], r["code"], r["document"]) for r in run.all("drmResult")],
                         [("0", 0, DOCUMENT % "0"), ("1", 0, DOCUMENT % "0"),
                          ("2", 0, DOCUMENT % "0x00000000<CustomData>to the page</CustomData>")])
        request = note()
        self.assertEqual((request["path"], request["key_ids"], request["custom_data"]),
                         ("/override?a=1&b=2", [package_cenc.KEY_ID.hex], "from <the> page & more"))
        data = bytes.fromhex(run.one("onDrmInitData", type=1)["data"])
        self.assertEqual(data, package_cenc.init_data(self.header.read_text()))
        self.assertIn(Picture(screen).frame_number(), range(100, 120))

    def test_licence_before_the_load_plays_the_whole_clip(self):
        for scheme in ("cenc", "cbcs"):
            with self.subTest(scheme), licence_server() as (url, note):
                clip = self.clip("short.mp4", scheme=scheme, la_url=url + "header?a=1&b=2")
                run = play("--drm", "--drm-header", self.header, clip)
                self.assertEqual(run.status, 0, run)
                self.assertEqual(run.one("drmResult")["code"], 0, run)
                self.assertEqual(note()["path"], "/header?a=1&b=2")
                loading = run.index("onPlayStateChanged", state="LOADING")
                self.assertLess(run.index("drmResult"), loading, run)
                run.one("onPlayComplete")
                self.assertEqual(run.all("onError"), [], run)

    def test_no_licence_is_result_code_2(self):
        strange_key = "00" * 16 + ":" + "11" * 16
        cases = {"fault": ["fault"], "garbage": ["garbage"], "wrong key": ["wrong-key"],
                 "no answer": ["silence"], "unknown key": ["key", strange_key], "refused": None}
        clip = self.clip("short.mp4")
        for name, case in cases.items():
            with self.subTest(name), contextlib.ExitStack() as stack:
                url = f"http://127.0.0.1:{free_port()}/"
                if case:
                    url, _ = stack.enter_context(
                        licence_server("--answer", case[0], key=(case[1:] or [KEY_PAIR])[0]))
                run = play("--drm", "--drm-la-url", url, clip, seconds=20)
                self.assertEqual(run.status, 1, run)
                last = run.all("drmResult")[-1]
                self.assertEqual((last["id"], last["code"], last["document"]), ("1", 2, REFUSED))
                self.assertLess(last["at"], 12, run)
                self.assertIn("there is no licence", run.err)

    def test_protected_stream_without_drm_says_so(self):
        run = play(self.clip("short.mp4"))
        self.check_error(run, 6)
        self.assertIn("the stream is protected: try --drm", run.err)

    def test_playing_without_a_licence_is_an_error_not_a_hang(self):
        url, _ = self.enterContext(licence_server("--answer", "fault"))
        clip = self.clip("short.mp4")
        with nginx(self.folder) as (base, _):
            run = play("--drm", "--drm-la-url", url, "--drm-insist", base + clip.name)
        self.check_error(run, 6)

    def test_wrong_key_without_a_checksum_is_an_error_of_playback(self):
        url, _ = self.enterContext(licence_server("--answer", "wrong-key"))
        for source, scheme in (("short.mp4", "cenc"), ("video.mp4", "cbcs")):
            with self.subTest(scheme):
                clip = self.clip(source, scheme=scheme, has_checksum=False)
                run = play("--drm", "--drm-la-url", url, clip)
                self.assertEqual(run.all("drmResult")[-1]["code"], 0, run)
                self.check_error(run, 4)

    def test_stop_does_not_wait_for_the_key(self):
        with Interactive(self.clip("short.mp4")) as program:  # without --drm
            program.await_text("onDrmInitData")
            program.press("q")
            # An element that holds on to its wait costs 2 s more.
            self.assertEqual(program.await_end(1.5), 0)


RESULT = {"created": [int, ctypes.c_void_p, int, bool],
          "request": [int, int, ctypes.c_void_p, int, ctypes.c_void_p, int, ctypes.c_char_p, bool],
          "update": [int, ctypes.c_void_p, int, bool], "close": [int, ctypes.c_void_p, int, bool],
          "response": [int, ctypes.c_void_p, int, bool]}


class EngineTest(unittest.TestCase):
    """The DRM engine by its C functions, without the library above."""

    def setUp(self):
        self.engine = ctypes.CDLL(os.environ["VEXA_ENGINE"])
        self.reports = queue.Queue()
        self.on_report = lambda name: None
        self.system = ctypes.c_void_p()
        types = [self.callback(name, arguments) for name, arguments in RESULT.items()]
        keys = ctypes.CFUNCTYPE(None, *[ctypes.c_void_p] * 2, ctypes.c_int, ctypes.c_int,
                                *[ctypes.c_void_p] * 2)(lambda *_: self.report("keys"))
        self.kept = types + [keys]

        class Table(ctypes.Structure):
            _fields_ = [(f"f{i}", type(f)) for i, f in enumerate(self.kept)]

        self.table = Table(*self.kept)
        self.assertEqual(self.create(b"com.microsoft.playready"), 0)
        self.addCleanup(lambda: self.engine.vexa_drm_destroy_drm_system(self.system))

    def create(self, key_system):
        return self.engine.vexa_drm_create_drm_system(key_system, None, self.table,
                                                      ctypes.byref(self.system))

    def callback(self, name, arguments):
        native = {int: ctypes.c_int, bool: ctypes.c_bool}
        order = [native.get(kind, kind) for kind in arguments]
        kind = ctypes.CFUNCTYPE(None, ctypes.c_void_p, order[0], ctypes.c_int, *order[1:])
        return kind(lambda user, ticket, status, *rest: self.report(name, ticket, *rest))

    def report(self, name, *arguments):
        self.on_report(name)
        self.reports.put((name, *arguments))

    def session(self):
        self.assertEqual(self.engine.vexa_drm_create_session(self.system, 0, None), 0)
        name, _, session, size, success = self.reports.get(timeout=5)
        self.assertEqual((name, success), ("created", True))
        return ctypes.c_void_p(session), size

    def request(self, ticket, session, data):
        self.engine.vexa_drm_generate_request(self.system, ticket, *session, b"video/mp4", 2, data,
                                              len(data or b"") or 32, 0)
        name, reported, *_, url, success = self.reports.get(timeout=5)
        self.assertEqual((name, reported), ("request", ticket))
        return url if success else None

    def test_hostile_init_data_fails_the_request(self):
        session = self.session()
        good = package_cenc.init_data(package_cenc.rights_header(
            "http://server/?a=1&b=2", package_cenc.KEY_ID, package_cenc.KEY, True))
        cases = [None, b"\0" * 32, good[:-1], good[:31], b"\xff" * 4 + good[4:],
                 good[:28] + b"\xff" * 4 + good[32:], good[:32] + b"\xff" * 4 + good[36:],
                 good[:8] + b"\1" + good[9:], good[:12] + bytes(16) + good[28:],
                 good[:36] + b"\2\0" + good[38:40] + b"\xff\xff" + good[42:],
                 package_cenc.init_data("<WRMHEADER><DATA>"), package_cenc.init_data("<x/>" * 9),
                 package_cenc.init_data("<WRMHEADER>" + "<a>" * 9000 + "</a>" * 9000),
                 package_cenc.init_data(package_cenc.rights_header(
                     "", package_cenc.KEY_ID, package_cenc.KEY, True))]
        for ticket, data in enumerate(cases, 7):
            self.assertIsNone(self.request(ticket, session, data), data)
        # The record's length has wrapped around: the object's counts.
        long = good[:40] + struct.pack("<H", 2) + good[42:]
        for data in (good, b"\0\0\0\x08free" + good, long):
            self.assertEqual(self.request(3, session, data), b"http://server/?a=1&b=2")

    def test_destroy_from_inside_a_callback_ends_everything(self):
        session = self.session()
        destroyed = []
        self.on_report = lambda name: destroyed.append(
            self.engine.vexa_drm_destroy_drm_system(self.system))
        for ticket in range(20):
            self.engine.vexa_drm_update_session(self.system, ticket, b"none", 4, *session)
        self.assertEqual(self.reports.get(timeout=5)[:2], ("update", 0))
        with self.assertRaises(queue.Empty):
            self.reports.get(timeout=0.3)
        self.assertEqual(destroyed, [0])
        self.assertNotEqual(self.engine.vexa_drm_create_session(self.system, 0, None), 0)
        self.assertNotEqual(self.create(b"org.w3.clearkey"), 0)


if __name__ == "__main__":
    unittest.main()
