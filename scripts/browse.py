#!/usr/bin/env python3
"""Opens vexa-browser: with a URL and options of its own, or with the demonstration page.

Without a display it runs in a virtual one, and leaves what it shows in page.png.
"""

import argparse
import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import browser_driver

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEMO = ROOT / "apps/browser/demo"
SUBTITLES = "WEBVTT\n\n00:00.500 --> 00:19.000\nSubtitles from a file next to the clip\n"
# The demonstration as it is seen without a viewer: the menu, with a clip.
SHOW = ["key VK_RED", "key VK_ENTER", "sleep 2.5", "shot page.png", "quit"]


def ffmpeg(target, *arguments):
    part = target.with_name("part-" + target.name)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *arguments, str(part)], check=True)
    part.rename(target)


def make_media(folder):
    """The page and its clips, in `folder`; clips that are there stay."""
    folder.mkdir(parents=True, exist_ok=True)
    for file in DEMO.iterdir():
        shutil.copy(file, folder)
    (folder / "subtitles.vtt").write_text(SUBTITLES)
    clip = folder / "clip.mp4"
    if not clip.exists():
        sounds = [word for hertz in (440, 880) for word in
                  ("-f", "lavfi", "-i", f"sine=frequency={hertz}:sample_rate=48000:duration=20")]
        ffmpeg(clip, "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20", *sounds,
               "-map", "0", "-map", "1", "-map", "2", "-metadata:s:a:0", "language=eng",
               "-metadata:s:a:1", "language=deu", "-c:v", "libx264", "-preset", "veryfast",
               "-profile:v", "high", "-level", "3.1", "-g", "25", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-movflags", "+faststart")
    if not (folder / "fragments.mp4").exists():
        ffmpeg(folder / "fragments.mp4", "-i", str(clip), "-map", "0:0", "-map", "0:1", "-c", "copy",
               "-movflags", "frag_keyframe+empty_moov+default_base_moof")
    if not (folder / "protected.mp4").exists():
        made = subprocess.run([sys.executable, ROOT / "scripts/package_cenc.py", clip,
                               folder / "protected.mp4"], stderr=subprocess.DEVNULL, check=False)
        if made.returncode != 0:
            print("There is no protected clip: python3-cryptography is missing.", file=sys.stderr)


def start_licence_server(stack):
    """Its URL."""
    server = subprocess.Popen(
        [sys.executable, ROOT / "apps/licence_server/vexa-licence-server", "--key",
         "101112131415161718191a1b1c1d1e1f:a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"],
        stdout=subprocess.PIPE, text=True)
    stack.callback(server.wait)
    stack.callback(server.terminate)
    return json.loads(server.stdout.readline())["url"]


def run(program, arguments, environment):
    try:
        return subprocess.run([program, *arguments], env=environment, check=False).returncode
    except KeyboardInterrupt:
        return 0


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="Exit status: that of vexa-browser.")
    parser.add_argument("program", help="path of vexa-browser")
    parser.add_argument("arguments", nargs=argparse.REMAINDER, help="a URL, and options of it")
    options = parser.parse_args()
    arguments = options.arguments
    with contextlib.ExitStack() as stack:
        script = SHOW
        if not arguments:
            folder = ROOT / "build/demo"
            make_media(folder)
            with open(folder / "demo.js", "r+", encoding="utf-8") as file:
                text = file.read()
                file.seek(0)
                file.write(f"window.LICENCE_SERVER = '{start_licence_server(stack)}';\n{text}")
            arguments = [browser_driver.serve(str(folder)) + "index.html"]
        else:
            script = ["sleep 3", "shot page.png", "quit"]
        environment = dict(os.environ)
        if not environment.get("DISPLAY") and not {"-h", "--help"} & set(arguments):
            environment["DISPLAY"] = stack.enter_context(browser_driver.Display())
            if not any(word.startswith("--script") for word in arguments):
                file = stack.enter_context(tempfile.NamedTemporaryFile("w", suffix=".script"))
                file.write("\n".join(script) + "\n")
                file.flush()
                arguments = [*arguments, "--script", file.name]
                print("There is no display: what is shown after some seconds is in page.png.")
        return run(options.program, arguments, environment)


if __name__ == "__main__":
    sys.exit(main())
