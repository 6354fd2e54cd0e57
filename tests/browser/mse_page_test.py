"""A page of our own plays appended media in vexa-browser: exact pictures, events, hostile segments."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
from browser_driver import Browser, Display, serve  # noqa: E402

BROWSER = sys.argv.pop(1)

# The picture is red up to here, and blue from here on; up to 21 ms later in a file, whose sound
# begins with the delay of its encoder. Unit: seconds
CHANGE = 2.4
LENGTH = 4

PAGE = """<!DOCTYPE html><body style="margin:0;background:#000">
<video id=v style="position:absolute;left:0;top:0;width:640px;height:360px"></video><script>
var v = document.getElementById('v'), events = [], ms, sb;
['loadstart', 'loadedmetadata', 'loadeddata', 'canplay', 'playing', 'pause', 'seeking', 'seeked',
  'ended', 'error', 'emptied'].forEach(function (name) {
  v.addEventListener(name, function () { events.push(name); });
});
function note(name) { return function () { events.push(name); }; }
// Opens a MediaSource in `v` and appends a file in pieces; `ready` becomes true at its end.
var ready = false;
function start(url, type, piece) {
  ready = false;
  ms = new MediaSource();
  ms.onsourceopen = function () {
    sb = ms.addSourceBuffer(type);
    fetch(url).then(function (r) { return r.arrayBuffer(); }).then(function (data) {
      var at = 0;
      sb.onupdateend = function () {
        if (at < data.byteLength) {
          sb.appendBuffer(data.slice(at, at += piece || data.byteLength));
        } else { sb.onupdateend = null; ready = true; }
      };
      sb.onupdateend();
    });
  };
  v.src = URL.createObjectURL(ms);
}
</script>"""

MP4 = 'video/mp4; codecs="avc1.42c01e,mp4a.40.2"'
WEBM = 'video/webm; codecs="vp9,opus"'


def make_clips(folder):
    source = [
        "-f", "lavfi", "-i", f"color=red:size=320x180:rate=25:duration={CHANGE}",
        "-f", "lavfi", "-i", f"color=blue:size=320x180:rate=25:duration={LENGTH - CHANGE}",
        "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={LENGTH}",
        "-filter_complex", "[0:v][1:v]concat=n=2", "-map", "2:a", "-g", "25"]
    kinds = {
        "clip.mp4": ["-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-c:a",
                     "aac", "-movflags", "+frag_keyframe+empty_moov+default_base_moof"],
        "clip.webm": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a",
                      "libopus", "-b:v", "200k"],
    }
    for name, arguments in kinds.items():
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *source, *arguments,
                        os.path.join(folder, name)], check=True)
    with open(os.path.join(folder, "page.html"), "w", encoding="utf-8") as page:
        page.write(PAGE)


class MsePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.TemporaryDirectory()
        cls.folder = cls.temporary.name
        cls.addClassCleanup(cls.temporary.cleanup)
        make_clips(cls.folder)
        display = Display()
        cls.root = serve(cls.folder)
        cls.browser = Browser(BROWSER, display.__enter__())
        cls.addClassCleanup(display.__exit__)
        cls.addClassCleanup(cls.browser.close)

    def setUp(self):
        self.browser.command(f"load {self.root}page.html")

    def js(self, code):
        return self.browser.js(code)

    def until(self, code, seconds=10):
        value = self.browser.wait(code, seconds)
        self.assertTrue(value, f"{code}: " + str(self.js(
            "[v.currentTime, v.readyState, v.seeking, v.error && v.error.message, events].join(' ')")))
        return value

    def start(self, url, kind, piece=0):
        self.js(f"start('{url}', '{kind}', {piece}), true")
        self.until("ready && v.readyState >= 3")

    def color(self):
        """What the middle of the video shows, once it is one of the two colours."""
        picture = os.path.join(self.folder, "shot.png")
        for _ in range(20):
            self.browser.command(f"shot {picture}")
            red, _, blue = subprocess.run(
                ["ffmpeg", "-v", "error", "-i", picture, "-vf", "crop=2:2:320:180", "-f",
                 "rawvideo", "-pix_fmt", "rgb24", "-"],
                capture_output=True, check=True, timeout=20).stdout[:3]
            if max(red, blue) > 150:
                return "red" if red > blue else "blue"
        return f"{red} and {blue}"

    def until_color(self, color, time):
        for _ in range(20):
            shown = self.color()
            if shown == color:
                return
        self.fail(f"{shown} at {time}")

    def test_a_seek_shows_the_frame_of_its_time(self):
        for url, kind in (("clip.mp4", MP4), ("clip.webm", WEBM)):
            with self.subTest(url):
                self.start(url, kind, 20000)
                self.assertEqual(self.color(), "red")
                # The last frame before the change, the first one after it, and others.
                for time, color in ((2.38, "red"), (2.43, "blue"), (1.5, "red"), (3.7, "blue")):
                    self.js(f"v.currentTime = {time}")
                    self.assertEqual(self.js("v.currentTime"), time)
                    self.until("!v.seeking")
                    self.until_color(color, time)
                    self.assertEqual(self.js("v.currentTime"), time)

    def test_playback_reaches_the_end_with_its_events_in_order(self):
        self.start("clip.mp4", MP4)
        self.js("ms.endOfStream(), v.currentTime = 2.8, v.play(), true")
        self.until("v.ended")
        self.assertAlmostEqual(self.js("v.currentTime"), self.js("v.duration"), places=3)
        self.until("events[events.length - 1] === 'ended'")
        self.assertEqual(self.js("events"), [
            "loadstart", "loadedmetadata", "loadeddata", "canplay", "seeking", "seeked", "playing",
            "pause", "ended"])

    def test_hostile_segments_give_errors_and_another_media_source_plays(self):
        hostile = {
            "garbage": "new Uint8Array(1000).fill(170)",
            "a movie of no size": "new Uint8Array([0,0,0,1,109,111,111,118,255,255,255,255,255,255,255,255])",
            "a fragment first": "new Uint8Array([0,0,0,8,109,111,111,102])",
        }
        for name, code in hostile.items():
            with self.subTest(name):
                self.js("""events = [], ms = new MediaSource(), ms.onsourceopen = function () {
                  sb = ms.addSourceBuffer('%s');
                  sb.onerror = note('append error');
                  sb.appendBuffer(%s);
                }, v.src = URL.createObjectURL(ms), true""" % (MP4, code))
                self.until("v.error && v.error.code === 4")
                self.until("events.indexOf('append error') >= 0")
                self.assertEqual(self.js("ms.readyState"), "closed")
        self.start("clip.mp4", MP4)
        self.js("v.play(), true")
        self.until("v.currentTime > 0.3")
        self.assertIsNone(self.js("v.error"))

    def test_an_element_outside_its_document_keeps_no_player(self):
        self.start("clip.mp4", MP4)
        self.js("v.currentTime = 2.6, v.play(), true")
        self.until("v.currentTime > 2.8")
        self.assertNotEqual(self.browser.streaming_threads(), [])
        self.js("v.remove(), true")
        deadline = time.monotonic() + 30  # those of a pool keep their names for 15 s
        while self.browser.streaming_threads() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.browser.streaming_threads(), [])
        left = self.js("v.currentTime")
        self.assertEqual(self.js("[v.paused, v.readyState > 2, v.buffered.length]"), [True, True, 1])
        self.js("document.body.appendChild(v), true")
        self.until_color("blue", left)
        self.assertEqual(self.js("v.currentTime"), left)
        self.js("v.currentTime = 1.2, true")
        self.until("!v.seeking")
        self.until_color("red", 1.2)
        self.js("v.play(), true")
        self.until("v.currentTime > 1.6")


if __name__ == "__main__":
    unittest.main()
