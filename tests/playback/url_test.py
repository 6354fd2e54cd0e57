#!/usr/bin/env python3
"""End-to-end cases: the real program, real clips, real servers. What was observed is asserted."""

import json
import pathlib
import signal
import tempfile
import termios
import unittest

from harness import (MEDIA, Interactive, Picture, free_port, hostile, nginx, play, wait_for)

FRAME = 0.04
AUDIO = 1
RATE_EVENT, SELECTED_EVENT, TRACKS_EVENT, CUE_TRACK_EVENT, CUE_EVENT = 12, 7, 8, 9, 11


class UrlTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)
        self.screen = self.folder / "screen.png"

    def server(self):
        return self.enterContext(nginx())

    def near(self, value, wanted, by, run):
        self.assertLessEqual(abs(value - wanted), by, f"{value} is not {wanted}, in\n{run}")

    # Whole plays: every format, from its own kind of place.

    def check_whole_play(self, url, duration, size, slack=0.6):
        run = play(url)
        self.assertEqual(run.status, 0, run)
        self.assertEqual(run.all("onError"), [], run)
        order = [run.index(name, **values) for name, values in (
            ("onPlayStateChanged", {"state": "LOADING", "last": "NULL"}),
            ("onPlayStateChanged", {"state": "LOADED"}),
            ("onLoaded", {}),
            ("display", {"source": "VOD"}),
            ("onFirstFrameRendered", {}),
            ("onPlayStateChanged", {"state": "COMPLETED"}),
            ("onPlayComplete", {}),
            ("onPlayStateChanged", {"state": "STOPPED", "last": "COMPLETED"}),
            ("end", {"reason": "completed"}))]
        self.assertEqual(order, sorted(order), run)
        run.one("display", source="DTV")

        loaded = run.index("onLoaded")
        report = run.all("onDurationChanged")[0]
        self.assertLess(run.events.index(report), loaded, run)
        self.near(report["seconds"], duration, 0.05, run)
        document = json.loads(run.all("onPlayerEvent", code=1)[0]["text"])
        self.assertEqual(document, {"start": 0, "end": document["end"]})
        self.near(document["end"], report["seconds"], 1e-4, run)
        sizes = run.all("onVideoSizeChanged")
        self.assertLess(run.events.index(sizes[0]), loaded, run)
        self.assertEqual((sizes[-1]["width"], sizes[-1]["height"]), size, run)

        playing = run.all("onPlayStateChanged", state="PLAYING")[0]
        took = run.one("onPlayComplete")["at"] - playing["at"]
        self.near(took, duration, slack, run)
        return run

    def test_mp4_file(self):
        self.check_whole_play(MEDIA / "languages.mp4", 6, (640, 360))

    def test_webm_with_subtitles_over_http(self):
        run = self.check_whole_play(self.server()[0] + "clip.webm", 4, (640, 360))
        track = json.loads(run.one("onPlayerEvent", code=CUE_TRACK_EVENT)["text"])
        self.assertEqual([text for *_, text in self.cues_of(run, track)],
                         ["first cue", 'second "cue" ö'], run)

    def test_transport_stream_over_http(self):
        self.check_whole_play(self.server()[0] + "clip.ts", 4.02, (640, 360))

    def test_duration_follows_a_position_beyond_it(self):
        run = play(MEDIA / "fragments.mp4")
        reports = [event["seconds"] for event in run.all("onDurationChanged")]
        self.assertEqual(reports, sorted(set(reports)), run)
        self.near(reports[-1], 6, 0.15, run)
        self.near(run.one("onPlayComplete")["position"], reports[-1], 0.01, run)

    def test_interlaced_video_is_deinterlaced(self):
        play(MEDIA / "interlaced.ts", "--seek", 1, "--stop-after", 0.5, "--snapshot", self.screen)
        column = [row[80] for row in Picture(self.screen).rows]
        self.assertLess(max(abs(a - b) for a, b in zip(column, column[1:])), 60, column)

    def test_redirected_mp4(self):
        self.check_whole_play(self.server()[0] + "moved/short.mp4", 2, (640, 360))

    def test_percent_sign_that_escapes_nothing(self):
        for end in ("?text=100%", "?text=%zz%2", "?text=%41#%"):
            run = play(self.server()[0] + "short.mp4" + end, "--stop-after", 0)
            self.assertEqual(run.status, 0, run)

    def test_hls(self):
        run = play(self.server()[0] + "hls/master.m3u8", "--stop-after", 0)
        sizes = {(e["width"], e["height"]) for e in run.all("onVideoSizeChanged")}
        self.assertLessEqual(sizes, {(640, 360), (320, 180)}, run)
        self.check_whole_play(self.server()[0] + "hls/master.m3u8", 8, (640, 360), 2)

    def test_dash_file_with_an_index(self):
        self.check_whole_play(self.server()[0] + "dash/indexed.mpd", 3, (640, 360))

    def test_packed_dash_with_subtitles(self):
        run = self.check_whole_play(self.server()[0] + "packed/subtitles.mpd", 8, (640, 360), 2)
        track = json.loads(run.one("onPlayerEvent", code=CUE_TRACK_EVENT)["text"])
        self.assertEqual((track["kind"], track["language"]), ("subtitles", "fra"), run)
        self.assertEqual(self.cues_of(run, track), [(500, 1500, "first cue"),
                                                    (2000, 3000, "second\ncue")], run)

    # Time: position, seek, rate, loop.

    def test_position_advances_a_second_a_second(self):
        run = play(self.server()[0] + "long.mp4", "--stop-after", 3)
        first = run.all("onPlayStateChanged", state="PLAYING")[0]
        end = run.one("end", reason="asked", exit=0)
        self.near(end["at"] - first["at"], 3, 0.2, run)
        self.near(end["position"] - first["position"], end["at"] - first["at"], 0.1, run)

    def check_seek(self, url, seek, tolerance):
        run = play(url, "--seek", seek, "--stop-after", 1, "--snapshot", self.screen)
        self.assertEqual(run.status, 0, run)
        self.assertEqual(run.one("onSeekComplete")["seconds"], seek, run)
        after = run.events[run.index("onSeekComplete"):]
        resumed = next(e for e in after if e.get("state") == "PLAYING")
        self.near(resumed["position"], seek + 0.1, 0.15 + tolerance, run)
        return run.one("end")["position"], run

    def test_seek_shows_the_frame_of_the_position(self):
        for clip in ("count.mp4", "count.webm", "count.ts"):
            with self.subTest(clip):
                position, run = self.check_seek(MEDIA / clip, 5, FRAME)
                self.assertGreater(position, 5, run)
                shown = Picture(self.screen).frame_number() * FRAME
                self.near(shown, position, 3 * FRAME, run)

    # Too little follows the position for a decoder to begin with.
    def test_seek_near_the_end_of_a_program_stream_lands_before(self):
        run = play(MEDIA / "program.mpg", "--seek", 3.7, "--stop-after", 0.3)
        self.assertEqual(run.status, 0, run)
        self.near(run.one("end")["position"], 3.3, 0.3, run)

    def test_seek_in_adaptive_streams_lands_in_the_segment(self):
        base, _ = self.server()
        for name in ("hls/master.m3u8", "dash/manifest.mpd"):
            with self.subTest(name):
                self.check_seek(base + name, 5, 2)

    def test_rates_take_effect_and_are_reported(self):
        for rate, seek, moved in ((2, 1, 3), (0.5, 1, 0.75), (-1, 6, -1.5)):
            with self.subTest(rate=rate):
                run = play(MEDIA / "count.mp4", "--seek", seek, "--rate", rate, "--stop-after", 2,
                           "--snapshot", self.screen)
                self.assertEqual(run.status, 0, run)
                report = run.one("onPlayerEvent", code=RATE_EVENT)
                self.assertEqual((report["param1"], report["param2"], report["text"]),
                                 (rate * 1000, 0, ""))
                end = run.one("end")
                self.near(end["position"] - seek, rate * (end["at"] - report["at"]), 0.35, run)
                shown = Picture(self.screen).frame_number() * FRAME
                self.near(shown, end["position"], 0.12 * max(1, abs(rate)), run)
                self.assertGreater((shown - seek) / moved, 0.5, run)

    def test_loop_plays_three_times_and_completes_once(self):
        run = play(MEDIA / "short.mp4", "--loop", 3)
        self.assertEqual(run.status, 0, run)
        playing = run.all("onPlayStateChanged", state="PLAYING")[0]
        self.near(run.one("onPlayComplete")["at"] - playing["at"], 6, 0.8, run)
        run.one("onPlayStateChanged", state="COMPLETED")
        run.one("onFirstFrameRendered")

    # Tracks and text.

    def test_tracks_are_listed_and_selected(self):
        run = play(MEDIA / "languages.mp4", "--tracks", "--audio", 1, "--stop-after", 0.2)
        tracks = run.one("tracks")["tracks"]
        self.assertEqual([(t["type"], t["index"], t["language"]) for t in tracks],
                         [("video", 0, ""), ("audio", 0, "eng"), ("audio", 1, "deu"),
                          ("subtitle", 0, "fra")], run)
        self.assertEqual([t["selected"] for t in tracks[:3]], [True, True, False], run)
        report = run.one("onPlayerEvent", code=SELECTED_EVENT)
        self.assertEqual((report["param1"], report["param2"]), (AUDIO, 1), run)
        refused = play(MEDIA / "languages.mp4", "--audio", 7, "--stop-after", 0)
        self.assertEqual(refused.all("onPlayerEvent", code=SELECTED_EVENT), [], refused)
        self.assertIn("refuses --audio", refused.err)

    def test_kinds_that_are_left_out_are_listed_and_not_selected(self):
        for option, selected, fed in (("--no-audio", [True, False, False], 50),
                                      ("--no-video", [False, True, False], 94)):
            run = play(MEDIA / "languages.mp4", option, "--audio", 0, "--tracks", "--stop-after", 0)
            tracks = run.one("tracks")["tracks"]
            self.assertEqual([t["selected"] for t in tracks[:3]], selected, run)
            self.assertEqual("refuses --audio" in run.err, option == "--no-audio", run)
            pushed = play(MEDIA / "short.mp4", option, "--mse", "--stop-after", 0.2)
            self.assertEqual(pushed.one("fed")["frames"], fed, pushed)
        run = play(MEDIA / "sound.m4a", "--no-audio")
        self.assertEqual((run.status, run.one("onError")["error"]), (1, 0), run)
        self.assertIn("all streams of the media are left out", run.err)

    def test_keys_switch_audio_while_playing(self):
        with Interactive(MEDIA / "languages.mp4") as program:
            program.await_text('"PLAYING"')
            for index in (1, 0):
                program.press("a")
                program.await_text(
                    f'"code":{SELECTED_EVENT},.*"param1":{AUDIO},"param2":{index}',
                    f'"code":{TRACKS_EVENT},.*"param1":{AUDIO}')
            program.await_text('"onPlayComplete"')
            self.assertEqual(program.await_end(), 0)

    def cues_of(self, run, track):
        cues = [json.loads(event["text"]) for event in run.all("onPlayerEvent", code=CUE_EVENT)]
        self.assertEqual({cue["index"] for cue in cues}, {track["index"]}, run)
        return [(cue["start"], cue["end"], cue["cue"].strip()) for cue in cues]

    def test_cues_arrive_as_documents(self):
        run = play(MEDIA / "languages.mp4", "--subtitle", 0)
        track = json.loads(run.one("onPlayerEvent", code=CUE_TRACK_EVENT)["text"])
        self.assertEqual((track["kind"], track["language"]), ("subtitles", "fra"), run)
        self.assertEqual(sorted(track), ["dispatchtype", "id", "index", "kind", "label",
                                         "language", "mode"])
        self.assertEqual(self.cues_of(run, track), [(500, 1500, "first cue"),
                                                    (2000, 3000, 'second "cue" ö')], run)

    def test_external_subtitles_are_drawn(self):
        base, _ = self.server()
        bright = {}
        for name, options in (("with", ["--subtitle", base + "beside.vtt"]), ("without", [])):
            run = play(base + "grey.mp4", *options, "--stop-after", 1.5, "--snapshot", self.screen)
            self.assertEqual((run.status, run.err), (0, ""), run)
            bright[name] = Picture(self.screen).count_above(180, top=400)
        self.assertEqual(bright["without"], 0)
        self.assertGreater(bright["with"], 300)

    def test_missing_external_subtitles_do_not_stop_playback(self):
        run = play(MEDIA / "short.mp4", "--subtitle", "http://127.0.0.1:1/none.vtt")
        self.assertEqual(run.status, 0, run)
        self.assertEqual(run.all("onError"), [], run)

    # The picture.

    def test_picture_is_fitted_with_bars(self):
        for clip, size, options, box in (
                ("wide.mp4", (768, 576), [], (160, 0, 960, 720)),
                ("wide.mp4", (768, 576), ["--window", "100,50,400,400"], (100, 100, 400, 300)),
                ("wide.mp4", (768, 576), ["--window", "640,0,640,480"], (640, 0, 640, 480)),
                ("tall.mp4", (640, 720), [], (320, 0, 640, 720)),
                ("upright.mp4", (576, 768), [], (370, 0, 540, 720))):
            with self.subTest(clip=clip, options=options):
                run = play(MEDIA / clip, *options, "--stop-after", 0.7, "--snapshot", self.screen)
                sizes = [(report["width"], report["height"])
                         for report in run.all("onVideoSizeChanged")]
                self.assertEqual(sizes, [size], run)
                for seen, wanted in zip(Picture(self.screen).bright_box(), box):
                    self.near(seen, wanted, 1, run)

    # Bad input: one error with the right code in time, and the exit status says so.

    def check_error(self, url, code, sentence):
        run = play(url, seconds=30)
        self.assertEqual(run.status, 1, run)
        report = run.one("onError")
        self.assertEqual((report["error"], report["flag"], report["reserved"]), (code, 0, 0), run)
        self.assertLess(report["at"], 15, run)
        self.assertLess(run.index("onPlayStateChanged", state="ERROR"), run.index("onError"), run)
        self.assertEqual(run.all("onPlayComplete"), [], run)
        self.assertRegex(run.err, f"{sentence}.*\\(error {code}\\)")
        return run

    def test_missing_file(self):
        self.check_error(MEDIA / "nothing.mp4", 6, "not available")

    def test_http_404(self):
        self.check_error(self.server()[0] + "nothing.mp4", 6, "not available")

    def test_http_403(self):
        self.check_error(self.server()[0] + "forbidden/short.mp4", 6, "not available")

    def test_refused_connection(self):
        self.check_error(f"http://127.0.0.1:{free_port()}/x.mp4", 1, "cannot connect")

    def test_garbage(self):
        self.check_error(self.server()[0] + "garbage.mp4", 0, "not supported")

    def test_unknown_codec(self):
        self.check_error(MEDIA / "codec.mp4", 0, "not supported")

    def test_adaptive_stream_without_its_segments(self):
        self.check_error(self.server()[0] + "lonely.m3u8", 6, "not available")

    def test_empty_url(self):
        run = play("")
        self.assertEqual((run.status, run.all("onError")), (1, []), run)
        self.assertIn("refuses to load", run.err)

    def test_server_that_never_answers(self):
        with hostile("long.mp4", 0, "mute") as url:
            self.check_error(url, 1, "cannot connect")

    def test_server_that_dies_when_some_of_the_film_is_there(self):
        with hostile("long.mp4", 150_000, "die") as url:
            run = self.check_error(url, 1, "connection was lost")
        playing = run.all("onPlayStateChanged", state="PLAYING")[0]
        self.assertGreater(run.one("onError")["at"] - playing["at"], 1.5, run)

    def test_server_that_stalls_and_goes_on(self):
        with hostile("long.mp4", 200_000, "stall") as url:
            run = play(url)
        self.assertEqual(run.status, 0, run)
        self.assertEqual(run.all("onError"), [], run)
        run.one("onPlayComplete")
        waiting = run.all("onPlayStateChanged", state="BUFFERING")
        self.assertTrue(waiting, run)
        after = run.events[run.events.index(waiting[-1]):]
        self.assertTrue([e for e in after if e.get("state") == "PLAYING"], run)

    # What is kept of a film while it plays.

    def test_film_without_room_is_played(self):
        base, _ = self.server()
        no_folder = self.folder / "file"
        no_folder.write_text("")
        temporary = self.folder / "temporary"
        for url, folder, is_reported in (
                (base + "short.mp4", temporary, False), (base + "short.mp4", no_folder, True),
                (base + "hls/0.m3u8", no_folder, False), (MEDIA / "short.mp4", no_folder, False)):
            with self.subTest(url, folder=folder):
                run = play(url, variables={"TMPDIR": folder, "XDG_CACHE_HOME": no_folder})
                self.assertEqual(run.status, 0, run)
                run.one("onPlayComplete")
                self.assertEqual(f"no room in {no_folder}" in run.err, is_reported, run)

    def test_nothing_is_left_of_a_film_when_the_program_is_killed(self):
        base, _ = self.server()
        cache = self.folder / "missing" / "cache"
        with Interactive(base + "long.mp4", variables={"XDG_CACHE_HOME": cache}) as program:
            program.await_text('"PLAYING"')
        self.assertEqual([path.name for path in cache.glob("vexa-*")], [])
        self.assertTrue(cache.is_dir())

    # The program itself.

    def test_signals_end_in_order(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(number), Interactive(MEDIA / "long.mp4") as program:
                program.await_text('"PLAYING"')
                program.process.send_signal(number)
                program.await_text('"STOPPED"')
                program.await_text('"reason":"interrupted"')
                self.assertEqual(program.await_end(), 128 + number)

    def test_live_line_obeys_keys_and_gives_the_terminal_back(self):
        with Interactive(MEDIA / "long.mp4", screen=True) as program:
            before = termios.tcgetattr(program.slave)
            program.await_text(r"PLAYING +0:00\.\d / 0:12\.0 \[")
            self.assertNotEqual(termios.tcgetattr(program.slave), before)
            program.press("\033[C")
            program.await_text(r"PLAYING +0:0[567]\.\d / 0:12\.0 \[==")
            program.press("+")
            program.await_text(r"x1\.50")
            program.press(" ")
            program.await_text("PAUSED")
            program.press("q")
            self.assertEqual(program.await_end(), 0)
            self.assertEqual(termios.tcgetattr(program.slave), before)

    def test_configuration_reaches_engine_and_log(self):
        base, log = self.server()
        config = self.folder / "config"
        config.write_text("UserAgent = Tester/1.0 (+DRM)\nbrowser_media_log_level=1\n")
        quiet = play(base + "short.mp4", "--config", config, "--stop-after", 0)
        self.assertIn("media log level is 1", quiet.err)
        self.assertNotIn("url:", quiet.err)
        wait_for(lambda: "/short.mp4|Tester/1.0 (+DRM)" in log.read_text(), "user agent in the log")
        loud = play(MEDIA / "short.mp4", "--config", config, "--log-level", 2, "--stop-after", 0)
        self.assertRegex(loud.err, r"###Vexa Media### \S+:load:\d+\(0x\w+\) url:file:///\S+short")


if __name__ == "__main__":
    unittest.main()
