"""Plays DASH and HLS through well-known scripts, unmodified, in vexa-browser; see run_players.sh."""

import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

from browser_driver import Browser, Display, Gone, serve

# Packages of the npm registry, and what of them a page loads.
PACKAGES = {
    "dashjs@5.2.1": "package/dist/modern/umd/dash.all.min.js",
    "hls.js@1.7.4": "package/dist/hls.min.js",
    "shaka-player@5.2.12": "package/dist/shaka-player.compiled.js",
}

# What is done with each; a column of the table.
STEPS = ("start", "seek", "pause", "seek paused", "resume", "audio", "bitrate", "end", "live")

LENGTH = 16  # of the clip. Unit: seconds

PAGE = """<!DOCTYPE html><meta charset=utf-8><body style="margin:0">
<video id=v style="width:640px;height:360px"></video>
<script src=%s></script><script>
var v = document.getElementById('v'), errors = [], ends = 0;
v.addEventListener('ended', function () { ++ends; });
v.addEventListener('error', function () { errors.push('media ' + v.error.code + v.error.message); });
window.addEventListener('error', function (e) { errors.push(e.message); });
window.addEventListener('unhandledrejection', function (e) { errors.push(String(e.reason)); });
var p, audio, video;
%s
</script>"""

# Each gives `p` a life and the page functions: audio(other) and video(low) choose a stream, and
# without an argument return what is played.
DASH = """p = dashjs.MediaPlayer().create();
p.on('error', function (e) { errors.push(JSON.stringify(e.error || e).slice(0, 200)); });
p.updateSettings({streaming: {abr: {autoSwitchBitrate: {video: false}}}});
p.initialize(v, '%s', true);
audio = function (other) {
  if (other) { p.setCurrentTrack(p.getTracksFor('audio').find(t => t.lang !== audio())); }
  return p.getCurrentTrackFor('audio').lang;
};
video = function (low) {
  var all = p.getRepresentationsByType('video').sort((a, b) => a.height - b.height);
  if (low !== undefined) { p.setRepresentationForTypeById('video', all[low ? 0 : all.length - 1].id, true); }
  return v.videoHeight;
};"""
HLS = """p = new Hls({startLevel: 0});
p.on(Hls.Events.ERROR, function (e, d) { if (d.fatal) { errors.push(d.details); } });
p.loadSource('%s'); p.attachMedia(v);
p.on(Hls.Events.MANIFEST_PARSED, function () { v.play(); });
audio = function (other) {
  if (other) { p.audioTrack = 1 - p.audioTrack; }
  return p.audioTracks.length ? p.audioTracks[p.audioTrack].lang : undefined;
};
video = function (low) {
  if (low !== undefined) { p.nextLevel = low ? 0 : p.levels.length - 1; }
  return v.videoHeight;
};"""
SHAKA = """shaka.polyfill.installAll(); p = new shaka.Player();
p.addEventListener('error', function (e) { errors.push('shaka ' + e.detail.code); });
p.configure({abr: {enabled: false}});
p.attach(v).then(function () { return p.load('%s'); }).then(function () { v.play(); })
  .catch(function (e) { errors.push('shaka ' + e.code + ' ' + JSON.stringify(e.data)); });
audio = function (other) {
  var now = p.getVariantTracks().find(t => t.active);
  if (other) {
    p.selectVariantTrack(p.getVariantTracks().find(
      t => t.language !== now.language && t.height === now.height));
  }
  return now.language;
};
video = function (low) {
  var now = p.getVariantTracks().find(t => t.active);
  if (low !== undefined) {
    var all = p.getVariantTracks().filter(t => t.language === now.language)
      .sort((a, b) => a.height - b.height);
    p.selectVariantTrack(all[low ? 0 : all.length - 1]);
  }
  return v.videoHeight;
};"""

CASES = {
    "dashjs": ("dash.all.min.js", DASH, "dash/manifest.mpd"),
    "hls.js": ("hls.min.js", HLS, "hls/main.m3u8"),
    "hls.js TS": ("hls.min.js", HLS, "ts/main.m3u8"),
    "shaka DASH": ("shaka-player.compiled.js", SHAKA, "dash/manifest.mpd"),
    "shaka HLS": ("shaka-player.compiled.js", SHAKA, "hls/main.m3u8"),
}


def fetch_packages(folder):
    """Puts the scripts into `folder`, from the npm registry."""
    for package, member in PACKAGES.items():
        target = os.path.join(folder, os.path.basename(member))
        if os.path.exists(target):
            continue
        with tempfile.TemporaryDirectory() as temporary:
            name = subprocess.run(
                ["npm", "pack", "--silent", package], cwd=temporary, check=True, text=True,
                stdout=subprocess.PIPE).stdout.split()[-1]
            with tarfile.open(os.path.join(temporary, name)) as archive:
                with archive.extractfile(member) as source, open(target, "wb") as script:
                    shutil.copyfileobj(source, script)


def ffmpeg(*arguments, wait=True):
    command = ["ffmpeg", "-nostdin", "-v", "error", "-y", *arguments]
    return subprocess.run(command, check=True) if wait else subprocess.Popen(command)


def make_media(folder):
    """A clip with two sizes of video and two languages of sound, as DASH, HLS and HLS of TS."""
    for name in ("dash", "hls", "ts"):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    source = os.path.join(folder, "clip.mp4")
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=640x360:rate=25:duration={LENGTH}",
           "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={LENGTH}",
           "-f", "lavfi", "-i", f"sine=frequency=880:sample_rate=48000:duration={LENGTH}",
           "-filter_complex", "[0:v]split[large][s];[s]scale=320:180[small]",
           "-map", "[small]", "-map", "[large]", "-map", "1:a", "-map", "2:a",
           "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50",
           "-keyint_min", "50", "-sc_threshold", "0", "-bf", "2", "-b:v:0", "200k", "-b:v:1",
           "700k", "-c:a", "aac", "-b:a", "64k", "-ac", "2", "-metadata:s:a:0", "language=eng",
           "-metadata:s:a:1", "language=deu", source)
    ffmpeg("-i", source, "-map", "0", "-c", "copy", "-f", "dash", "-seg_duration", "2",
           "-adaptation_sets", "id=0,streams=0,1 id=1,streams=2 id=2,streams=3",
           os.path.join(folder, "dash", "manifest.mpd"))
    streams = ("a:0,agroup:sound,language:eng,default:yes a:1,agroup:sound,language:deu "
               "v:0,agroup:sound v:1,agroup:sound")
    for name, kind, extension in (("hls", "fmp4", "m4s"), ("ts", "mpegts", "ts")):
        path = os.path.join(folder, name)
        ffmpeg("-i", source, "-map", "0:v", "-map", "0:a", "-c", "copy", "-f", "hls",
               "-hls_time", "2", "-hls_playlist_type", "vod", "-hls_segment_type", kind,
               "-hls_fmp4_init_filename", "init_%v.mp4", "-hls_segment_filename",
               os.path.join(path, f"%v_%d.{extension}"), "-var_stream_map", streams,
               "-master_pl_name", "main.m3u8", os.path.join(path, "stream_%v.m3u8"))


def make_live(folder):
    """A live stream with a window of ten seconds; the process that goes on making it."""
    live = os.path.join(folder, "live")
    shutil.rmtree(live, ignore_errors=True)  # the end of an earlier stream
    os.makedirs(live)
    return ffmpeg("-re", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25",
                  "-re", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                  "-c:a", "aac", "-t", "150", "-f", "hls", "-hls_time", "1", "-hls_list_size", "10",
                  "-hls_flags", "delete_segments", "-hls_segment_type", "fmp4",
                  os.path.join(live, "main.m3u8"), wait=False)


class Failure(Exception):
    pass


def row(name, *cells):
    return f"{name:11}" + "".join(f"{cell:>{max(len(step), 5) + 2}}"
                                  for step, cell in zip(STEPS, cells))


class Player:
    """One player on its page, step by step. `times` has the seconds that each step took."""

    def __init__(self, browser):
        self.times = {}
        self._begin = time.monotonic()
        self._browser = browser

    def load(self, url):
        self._begin = time.monotonic()
        self._browser.command("load " + url)

    def js(self, code):
        return self._browser.js(code)

    def act(self, code):
        """Runs code whose value is of no interest, and may be a promise."""
        self._browser.js(f"({code}), true")

    def until(self, code, what, seconds=12):
        if not self._browser.wait(code, seconds):
            state = self.js("[v.currentTime, v.readyState, v.paused, v.seeking, v.ended,"
                            " v.videoHeight, errors.join('; ')].join(' ')")
            raise Failure(f"{what}: {state}")

    def done(self, step):
        now = time.monotonic()
        self.times[step] = now - self._begin
        self._begin = now

    def time(self):
        return self.js("v.currentTime")

    def moves_on(self, what, by=1.0):
        self.until(f"v.currentTime > {self.time() + by}", what)

    def run(self):
        self.until("v.currentTime > 0.5", "start", 20)
        self.done("start")
        self.act("v.currentTime = 10.4")
        if self.time() != 10.4:
            raise Failure(f"the position of a seek is {self.time()}")
        self.until("!v.seeking && v.currentTime > 10.5", "seek")
        self.done("seek")
        self.act("v.pause()")
        self.until("v.paused", "pause")
        before = self.time()
        time.sleep(1)
        if abs(self.time() - before) > 0.1:
            raise Failure(f"paused at {before}, and now at {self.time()}")
        self.done("pause")
        self.act("v.currentTime = 1.3")
        self.until("!v.seeking && v.currentTime == 1.3", "seek while paused")
        self.done("seek paused")
        self.act("v.play()")
        self.until("v.currentTime > 1.8", "resume")
        self.done("resume")
        language = self.js("audio()")
        if language:
            self.act("audio(true)")
            self.until(f"audio() !== '{language}'", "audio switch")
            self.moves_on("playing after the audio switch")
            self.done("audio")
        self.act("video(false)")
        self.until("video() === 360", "switch to the large video")
        self.moves_on("playing after the switch to the large video", 0.5)
        self.act("video(true)")
        self.until("video() === 180", "switch to the small video", 15)
        self.done("bitrate")
        self.until("ends === 1 && v.ended", "end", 25)
        self.done("end")
        errors = self.js("errors.join('; ')")
        if errors:
            raise Failure("errors: " + errors)

    def run_live(self, seconds):
        self.until("v.currentTime > 0 && v.readyState > 2", "start", 25)
        begin = self.time()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(1)
        moved = self.time() - begin
        if abs(moved - seconds) > 5:
            raise Failure(f"{moved:.1f} s played in {seconds} s")
        self.done("live")
        errors = self.js("errors.join('; ')")
        if errors:
            raise Failure("errors: " + errors)


def main():
    parser = argparse.ArgumentParser(prog="run_players.sh", description=__doc__)
    parser.add_argument("--browser", required=True, help="vexa-browser")
    parser.add_argument("--folder", help="keeps scripts and clips there")
    parser.add_argument("--only", help="one of: " + ", ".join(CASES) + ", live")
    parser.add_argument("--live", type=int, default=60, metavar="SECONDS", help="default 60")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary, Display() as display:
        folder = arguments.folder or temporary
        os.makedirs(folder, exist_ok=True)
        fetch_packages(folder)
        if not os.path.exists(os.path.join(folder, "clip.mp4")):
            make_media(folder)
        root = serve(folder)
        cases = dict(CASES, live=("hls.min.js", HLS, "live/main.m3u8"))
        failed = 0
        print("versions:", ", ".join(PACKAGES))
        print(row("seconds", *STEPS), flush=True)
        for name, (script, start, manifest) in cases.items():
            if arguments.only not in (None, name):
                continue
            with open(os.path.join(folder, "page.html"), "w", encoding="utf-8") as page:
                page.write(PAGE % (script, start % manifest))
            live = make_live(folder) if name == "live" else None
            browser = Browser(arguments.browser, display)
            player = Player(browser)
            failure = ""
            try:
                if live:
                    end = time.monotonic() + 20
                    playlist = os.path.join(folder, manifest)
                    while not os.path.exists(playlist) and time.monotonic() < end:
                        time.sleep(0.2)
                player.load(root + "page.html")
                player.run_live(arguments.live) if live else player.run()
            except (Failure, Gone, RuntimeError) as error:
                failed += 1
                failure = f"FAILED: {error}"
            finally:
                browser.close()
                if live:
                    live.kill()
                    live.wait()
            print(row(name, *(f"{player.times[step]:.1f}" if step in player.times else "-"
                              for step in STEPS)), failure, flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
