#!/usr/bin/env python3
"""Prints the first table of docs/media.md, each row from a run of the real program.

Usage: VEXA_PLAY=PROGRAM VEXA_MEDIA=DIRECTORY media_table.py

The clips (4 s each) are made in the directory with ffmpeg. A row plays when the clip plays to its
end without an error, its duration is right within 0.15 s, and a seek to the middle ends there.
"""

import subprocess
import sys
from concurrent import futures

from harness import MEDIA, nginx, play

SECONDS = 4
VIDEO = ["-f", "lavfi", "-i", f"testsrc2=size=640x360:rate=25:duration={SECONDS}"]
SOUND = ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={SECONDS}"]
H264 = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25"
INTERLACED = "-flags +ildct+ilme"
SUBTITLES = "1\n00:00:00,500 --> 00:00:03,000\ncue\n"

# What is shown, the file, and the arguments of ffmpeg that make it of picture and sound.
ROWS = (
    ("mp4: H.264, AAC", "h264.mp4", f"{H264} -c:a aac"),
    ("mp4: H.264 High 10, AAC", "hi10.mp4", "-c:v libx264 -pix_fmt yuv420p10le -c:a aac"),
    ("mp4: H.264 4:4:4, AAC", "h264_444.mp4", "-c:v libx264 -pix_fmt yuv444p -c:a aac"),
    ("mp4: H.265 10 bit (hvc1), AAC", "hevc.mp4", "-c:v libx265 -preset ultrafast -x265-params "
     "log-level=none -pix_fmt yuv420p10le -tag:v hvc1 -c:a aac"),
    ("mp4: MPEG-4 Visual, MP3", "mpeg4.mp4", "-c:v mpeg4 -c:a libmp3lame"),
    ("mp4: H.264, AC-3", "ac3.mp4", f"{H264} -c:a ac3"),
    ("mp4: H.264, E-AC-3", "eac3.mp4", f"{H264} -c:a eac3"),
    ("mp4: H.264, Opus", "opus.mp4", f"{H264} -c:a libopus -strict -2"),
    ("mp4: H.264, FLAC", "flac.mp4", f"{H264} -c:a flac -strict -2"),
    ("mp4: index at the end", "late.mp4", f"{H264} -c:a aac -movflags 0"),
    ("mp4: fragments, no total duration", "fragments.mp4",
     f"{H264} -c:a aac -movflags frag_keyframe+empty_moov+default_base_moof"),
    ("mp4: H.264 interlaced", "interlaced.mp4", f"{H264} {INTERLACED} -c:a aac"),
    ("mp4: tx3g subtitles", "tx3g.mp4", f"-i cue.srt {H264} -c:a aac -c:s mov_text"),
    ("mp4: TTML subtitles", "stpp.mp4", f"-i cue.srt {H264} -c:a aac -c:s ttml"),
    ("WebM: VP8, Vorbis", "vp8.webm", "-c:v libvpx -deadline realtime -c:a libvorbis"),
    ("WebM: VP9, Opus", "vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"),
    ("WebM: WebVTT subtitles", "vtt.webm",
     "-i cue.srt -c:v libvpx -deadline realtime -c:a libopus -c:s webvtt"),
    ("Matroska: H.264, AAC, SubRip", "srt.mkv", f"-i cue.srt {H264} -c:a aac -c:s srt"),
    ("Matroska: ASS", "ass.mkv", f"-i cue.srt {H264} -c:a aac -c:s ass"),
    ("Matroska: live recording", "live.mkv", f"{H264} -c:a aac -live 1"),
    ("TS: H.264, AAC", "h264.ts", f"{H264} -c:a aac"),
    ("TS: H.265, AC-3", "hevc.ts",
     "-c:v libx265 -preset ultrafast -x265-params log-level=none -c:a ac3"),
    ("TS: MPEG-2 interlaced, MP2", "mpeg2.ts", f"-c:v mpeg2video {INTERLACED} -c:a mp2"),
    ("TS: AAC in LATM", "latm.ts", f"{H264} -c:a aac -mpegts_flags latm"),
    ("TS: clock wraps around", "wrap.ts", f"{H264} -c:a aac -output_ts_offset 95441"),
    ("TS: packets of 192 bytes, AC-3", "m2ts_ac3.m2ts", f"{H264} -c:a ac3 -mpegts_m2ts_mode 1"),
    ("TS: packets of 192 bytes, AAC as private data", "m2ts.m2ts",
     f"{H264} -c:a aac -mpegts_m2ts_mode 1"),
    ("program stream: MPEG-2, MP2", "mpeg2.mpg", "-c:v mpeg2video -c:a mp2 -f vob"),
    ("AVI: MJPEG, PCM", "mjpeg.avi", "-c:v mjpeg -c:a pcm_s16le"),
    ("FLV: H.264, AAC", "h264.flv", f"{H264} -c:a aac"),
    ("Ogg: Theora, Vorbis", "theora.ogv", "-c:v libtheora -c:a libvorbis"),
    ("MP3", "sound.mp3", "-vn -c:a libmp3lame"),
    ("MP3: variable bitrate, no header", "vbr.mp3", "-vn -c:a libmp3lame -q:a 4 -write_xing 0"),
    ("ADTS", "sound.aac", "-vn -c:a aac"),
    ("FLAC", "sound.flac", "-vn -c:a flac"),
    ("Ogg: Opus", "sound.opus", "-vn -c:a libopus"),
    ("WAV", "sound.wav", "-vn -c:a pcm_s16le"),
    ("HLS: TS", "hls_ts/i.m3u8", f"{H264} -c:a aac -f hls -hls_time 2 -hls_playlist_type vod"),
    ("HLS: fragmented mp4", "hls_mp4/i.m3u8",
     f"{H264} -c:a aac -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_type fmp4"),
    ("HLS: byte ranges", "hls_ranges/i.m3u8",
     f"{H264} -c:a aac -f hls -hls_time 2 -hls_playlist_type vod -hls_flags single_file"),
    ("DASH: template", "dash/m.mpd",
     f"{H264} -c:a aac -f dash -seg_duration 2 -use_timeline 0 -use_template 1"),
    ("DASH: timeline", "dash_timeline/m.mpd", f"{H264} -c:a aac -f dash -seg_duration 2"),
    ("DASH: list", "dash_list/m.mpd",
     f"{H264} -c:a aac -f dash -seg_duration 2 -use_timeline 0 -use_template 0"),
    ("DASH: single file", "dash_single/m.mpd",
     f"{H264} -c:a aac -f dash -seg_duration 2 -single_file 1"),
)


def make(name, arguments):
    path = MEDIA / name
    if not path.exists():
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", *VIDEO, *SOUND,
                        *arguments.split(), path.name if path.parent != MEDIA else path],
                       cwd=path.parent if path.parent != MEDIA else MEDIA, check=True)


def shortcomings(url):
    """What a run of the clip shows that is not as it should be."""
    run = play(url, "--tracks", seconds=60)
    if run.status != 0:
        errors = [str(event["error"]) for event in run.all("onError")]
        return f"refused, error {', '.join(errors) or 'none'}"
    found = []
    durations = [event["seconds"] for event in run.all("onDurationChanged")]
    if not durations:
        found.append("no duration")
    elif abs(durations[0] - SECONDS) > 0.15:
        found.append(f"duration first {durations[0]:.2f} s, at the end {durations[-1]:.2f} s")
    tracks = run.one("tracks")["tracks"]
    kinds = {kind: sum(track["type"] == kind for track in tracks)
             for kind in ("video", "audio", "subtitle")}
    sought = play(url, "--seek", 2, "--stop-after", 0.5, seconds=60)
    if sought.status != 0 or not 2.2 < sought.one("end").get("position", 0) < 2.9:
        found.append("seeks fail or are not exact")
    listed = ", ".join(f"{count} {kind}" for kind, count in kinds.items() if count)
    return "; ".join([f"plays ({listed})", *found])


def main():
    MEDIA.mkdir(parents=True, exist_ok=True)
    (MEDIA / "cue.srt").write_text(SUBTITLES)
    for _, name, arguments in ROWS:
        make(name, arguments.replace("cue.srt", str(MEDIA / "cue.srt")))
    with nginx() as (base, _), futures.ThreadPoolExecutor(2) as pool:
        results = [pool.submit(shortcomings, base + name) for _, name, _ in ROWS]
        for (shown, *_), result in zip(ROWS, results):
            print(f"| {shown} | {result.result()} |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
