#!/usr/bin/env python3
"""Pushed media: the real program with --mse, and the engine itself under hard conditions."""

import ctypes
import functools
import os
import pathlib
import queue
import random
import re
import resource
import tempfile
import time
import unittest

from harness import MEDIA, Interactive, Picture, play, wait_for

FRAME = 0.04
VIDEO, AUDIO = 1, 2
MPEG_VIDEO, MPEG_AUDIO, AAC, VP9, H264, HEVC, AC3, OPUS = 1, 16, 17, 18, 27, 33, 50, 51
STOPPED, PLAYING, PAUSED = 1, 2, 3
AAC_STEP, AC3_STEP = 1024 / 48, 32  # milliseconds


class Frame(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int32), ("data", ctypes.c_char_p), ("size", ctypes.c_uint32),
                ("reserved12", ctypes.c_uint32), ("timestamp", ctypes.c_uint64),
                ("reserved24", ctypes.c_uint8 * 32)]


CALLBACKS = (("state", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32)),
             ("error", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32)),
             ("first", ctypes.CFUNCTYPE(None, ctypes.c_void_p)),
             ("enough", ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32)),
             ("end", ctypes.CFUNCTYPE(None, ctypes.c_void_p)))


class Callbacks(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), *CALLBACKS]


class Engine:
    """A player of the engine with H.264 and AAC described; its reports in a queue, each as the name
    with its first value."""

    @functools.cached_property
    def library(self):
        return ctypes.CDLL(os.environ["VEXA_ENGINE"])

    def __init__(self, video=H264, audio=AAC):
        self.reports = queue.Queue()
        self.inside = {}  # what to do inside a report
        self.callbacks = Callbacks(None, *(kind(self.reporter(name)) for name, kind in CALLBACKS))
        self.handle = ctypes.c_void_p()
        self.library.vexa_mse_player_create(ctypes.byref(self.handle))
        self.call("register_callback", ctypes.byref(self.callbacks))
        self.described = (self.call("set_video_param", video, 640, 360),
                          self.call("set_audio_param", audio, 48000, 2))

    def reporter(self, name):
        def report_to_test(_, *values):
            report = (name, *values[:1])
            self.inside.get(report, lambda: None)()
            self.reports.put(report)
        return report_to_test

    def call(self, name, *arguments):
        return getattr(self.library, "vexa_mse_player_" + name)(self.handle, *arguments)

    def push(self, kind, data, milliseconds):
        frame = Frame(kind, data, len(data), 0, int(milliseconds * 1_000_000))
        return self.call("append_frame", ctypes.byref(frame))

    def seek(self, seconds):
        return self.call("seek", ctypes.c_uint64(seconds * 1000))

    def position(self):
        seconds = ctypes.c_double()
        return seconds.value if self.call("get_position", ctypes.byref(seconds)) == 0 else None

    def wait(self, *report, seconds=15):
        """The reports up to and with this one."""
        reports = []
        while not reports or reports[-1] != report:
            try:
                reports.append(self.reports.get(timeout=seconds))
            except queue.Empty:
                raise AssertionError(f"no {report} but {reports}") from None
        return reports

    def feed(self, start, end):
        """Both streams of the clip between two seconds, interleaved."""
        frames = [(i / 25, VIDEO, picture) for i, picture in enumerate(pictures())]
        frames += [(i * AAC_STEP / 1000, AUDIO, sound) for i, sound in enumerate(sounds())]
        return [self.push(kind, data, at * 1000)
                for at, kind, data in sorted(frames) if start <= at < end]


def pictures():
    mark = b"\0\0\0\1\x09"  # what each picture begins with
    return [mark + rest for rest in (MEDIA / "count.h264").read_bytes().split(mark)[1:]]


def sounds():
    data, found = (MEDIA / "tone.aac").read_bytes(), []
    while data:
        size = (data[3] & 3) << 11 | data[4] << 3 | data[5] >> 5
        found.append(data[:size])
        data = data[size:]
    return found


class MseTest(unittest.TestCase):
    def engine(self, *codecs):
        engine = Engine(*codecs)
        self.addCleanup(engine.call, "destroy")
        return engine

    def near(self, value, wanted, by, run=""):
        self.assertLessEqual(abs(value - wanted), by, f"{value} is not {wanted}, in\n{run}")

    # The program.

    def test_whole_plays(self):
        for clip, duration in (("short.mp4", 2), ("clip.ts", 4.02), ("vp9.webm", 4),
                               ("video.mp4", 2), ("sound.m4a", 2)):
            with self.subTest(clip):
                run = play("--mse", MEDIA / clip)
                self.assertEqual((run.status, run.err), (0, ""), run)
                has_picture = clip != "sound.m4a"
                self.assertEqual(len(run.all("onFirstFrameRendered")), has_picture, run)
                playing = run.one("onPlayStateChanged", state="PLAYING", last="NULL")
                complete = run.one("onPlayComplete")
                order = [run.index("onLoaded"), run.events.index(playing),
                         run.index("onPlayStateChanged", state="COMPLETED", last="PLAYING"),
                         run.events.index(complete),
                         run.index("onPlayStateChanged", state="STOPPED")]
                self.assertEqual(order, sorted(order), run)
                self.assertTrue(run.all("onPlayerEvent", code=14) or duration <= 2, run)
                self.near(complete["position"], duration, 0.06, run)
                self.near(complete["at"] - playing["at"], duration, 0.4, run)

    def test_pause_holds_and_three_seeks_are_fed_again(self):
        with Interactive("--mse", MEDIA / "count.ts") as program:
            program.await_text('"PLAYING"')
            for key, position in (("\033[C", 5), ("\033[D", 0), ("\033[C", 5)):
                program.press(key)
                program.await_text(f'onSeekComplete","position":{position}(\\.0)?,')
            program.press(" ")
            program.await_text('"PAUSED"')
            time.sleep(1)
            resumed = time.monotonic()
            program.press(" ")
            program.await_text('"PLAYING"')
            program.await_text('onPlayComplete","position":8.')
            self.near(time.monotonic() - resumed, 3, 0.8)
            self.assertEqual(program.await_end(), 0)

    def test_picture_lies_in_its_window(self):
        screen = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()), "screen.png")
        run = play("--mse", MEDIA / "count.mp4", "--seek", 5, "--stop-after", 1,
                   "--snapshot", screen)
        shown = Picture(screen).frame_number() * FRAME
        self.near(shown, run.one("end")["position"], 3 * FRAME, run)
        for window, box in (("--window=-100,-50,740,410", (0, 0, 640, 360)),
                            ("--window=640,300,320,200", (640, 300, 320, 200)),
                            ("--window=0,0,0,0", (0, 0, 0, 0))):
            play("--mse", MEDIA / "wide.mp4", window, "--stop-after", 0.3, "--snapshot", screen)
            for seen, wanted in zip(Picture(screen).bright_box(), box):
                self.near(seen, wanted, 1, window)

    def test_what_cannot_be_pushed(self):
        for clip, words in (("nothing.mp4", "No such file"), ("garbage.mp4", "Invalid data"),
                            ("codec.mp4", "no stream")):
            run = play("--mse", MEDIA / clip)
            self.assertEqual((run.status, run.all("onPlayComplete")), (1, []), run)
            self.assertIn(words, run.err)

    # The engine.

    def test_every_end_is_reported_once(self):
        engine = self.engine()
        engine.call("start")
        for start in (0, 1):
            if start:
                engine.seek(start)
                self.assertEqual(engine.position(), start)
            engine.feed(start, 2)
            for _ in range(3):
                self.assertEqual(engine.call("set_end_of_stream"), 0)
            reports = engine.wait("end")
            self.assertEqual(reports.count(("state", PLAYING)), 1, reports)
            self.near(engine.position(), 2, 0.05)
        # Frames after the end go on from there.
        engine.feed(2, 3)
        engine.call("set_end_of_stream")
        self.assertEqual(engine.wait("end"), [("state", PLAYING), ("end",)])
        self.near(engine.position(), 3, 0.05)
        engine.call("stop")
        engine.wait("state", STOPPED)
        self.assertIsNone(engine.position())

    def test_playback_waits_for_frames_and_goes_on_where_it_was(self):
        engine = self.engine()
        engine.feed(0, 1)
        engine.call("start")
        engine.wait("state", PLAYING)
        last = []
        wait_for(lambda: (last.append(engine.position()), time.sleep(0.2),
                          engine.position() == last[-1])[-1], "standstill")
        self.near(last[-1], 0.9, 0.12)
        engine.feed(1, 2.5)
        start = time.monotonic()
        engine.call("set_end_of_stream")
        self.assertNotIn("state", [report[0] for report in engine.wait("end")])
        self.near(time.monotonic() - start, 2.5 - last[-1], 0.3)

    def test_codec_changes_in_the_middle(self):
        engine = self.engine()
        engine.call("start")
        engine.feed(0, 1)
        self.assertEqual(engine.call("set_audio_param", AC3, 48000, 1), 0)
        sound = (MEDIA / "tone.ac3").read_bytes()
        for i in range(62):
            engine.push(AUDIO, sound[512 * i:512 * i + 512], 1000 + AC3_STEP * i)
        for i in range(25, 75):
            engine.push(VIDEO, pictures()[i], i * 40)
        engine.call("set_end_of_stream")
        self.assertNotIn("error", [report[0] for report in engine.wait("end")])
        self.near(engine.position(), 3, 0.05)

    def is_slow(self, call):
        """True when it takes 5 ms of work or of waiting; not when others hold the processor."""
        waits = resource.getrusage(resource.RUSAGE_THREAD).ru_nvcsw
        start, work = time.monotonic(), time.thread_time()
        result = call()
        waits = resource.getrusage(resource.RUSAGE_THREAD).ru_nvcsw - waits
        took = time.monotonic() - start if waits else time.thread_time() - work
        return took > 0.005, result

    def test_memory_is_bounded_and_nothing_blocks(self):
        engine = self.engine()
        engine.call("start")
        picture = pictures()[0] + bytes(150_000)
        slow, resident_kb = [], []
        for minute in range(40):
            engine.seek(minute * 60)
            for i in range(1000):
                is_slow, refused = self.is_slow(
                    lambda: engine.push(VIDEO, picture, minute * 60_000 + i * 40))
                slow.append(is_slow)
                if refused:
                    break
            self.assertLess(90, i)
            self.assertLess(i, 16 * 1024 * 1024 / len(picture) + 4)  # bound, and what is decoded
            status = pathlib.Path("/proc/self/status").read_text()
            resident_kb.append(int(re.search(r"VmRSS:\s+(\d+)", status)[1]))
        self.assertLess(resident_kb[-1] - resident_kb[10], 8 * 1024, resident_kb)
        self.assertLess(sum(slow), len(slow) / 20)  # who holds a lock may lose the processor

    def test_a_seek_into_a_beginning_branch_keeps_its_frames(self):
        picture = pictures()[0]
        for pause in (0, 0.0002, 0.001):
            engine = self.engine()
            engine.call("start")
            for second in range(30):
                engine.push(VIDEO, picture, 0)
                time.sleep(pause)
                engine.seek(second)
                # Frames of a stream that was given up would all be taken.
                self.assertTrue(any(engine.push(VIDEO, picture, second * 1000 + i * 40)
                                    for i in range(1000)), (pause, second))

    def test_garbage_neither_hangs_nor_crashes(self):
        noise = random.Random(1)
        for codecs in ((H264, AAC), (HEVC, AC3), (VP9, OPUS), (MPEG_VIDEO, MPEG_AUDIO), (0, 0)):
            for head in (b"", b"\0\0\0\1\x09\x10\0\0\1"):
                with self.subTest(codecs=codecs, head=head):
                    engine = self.engine(*codecs)
                    for i in range(20):
                        engine.push(VIDEO, head + noise.randbytes(700), i * 40)
                        engine.push(AUDIO, noise.randbytes(300), i * 40)
                    engine.call("start")
                    engine.call("set_end_of_stream")
                    engine.wait("end")

    def test_good_audio_plays_with_bad_video(self):
        engine = self.engine()
        noise = random.Random(1)
        for i in range(50):
            engine.push(VIDEO, b"\0\0\0\1\x09\x10\0\0\1" + noise.randbytes(2000), i * 40)
        for i, sound in enumerate(sounds()[:94]):
            engine.push(AUDIO, sound, i * AAC_STEP)
        engine.call("start")
        engine.wait("state", PLAYING)
        engine.call("set_end_of_stream")
        engine.wait("end")
        self.near(engine.position(), 2, 0.05)

    def test_refusals(self):
        engine = self.engine(AAC, H264)
        self.assertEqual(engine.described, (-1, -1))  # each is a codec of the other kind
        picture = pictures()[0]
        self.assertEqual([engine.push(VIDEO, b"", 0), engine.call("append_frame", None),
                          engine.push(3, picture, 0), engine.call("set_volume", 101),
                          engine.call("set_volume", -1), engine.call("set_video_param", 99, 1, 1),
                          engine.call("set_audio_param", OPUS, -1, 2),
                          engine.call("seek", ctypes.c_uint64(2**64 - 1)), engine.position()],
                         [-1] * 8 + [None])
        self.assertEqual([engine.call("destroy") for _ in range(2)], [0, -1])
        self.assertEqual([engine.call("start"), engine.push(VIDEO, picture, 0), engine.seek(1)],
                         [-1] * 3)

    def test_destruction_inside_any_report_is_the_last_of_it(self):
        for report in (("state", PLAYING), ("first",), ("end",)):
            engine = self.engine()
            engine.inside[report] = lambda engine=engine: engine.call("destroy")
            engine.feed(0, 0.6)
            engine.call("start")
            engine.call("set_end_of_stream")
            engine.wait(*report)
            self.assertRaises(queue.Empty, engine.reports.get, timeout=1)


if __name__ == "__main__":
    unittest.main()
