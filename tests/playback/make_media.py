#!/usr/bin/env python3
"""Makes the clips of the playback tests with ffmpeg, once: make_media.py DIRECTORY.

The "count" clips show the number of each frame as eight upright stripes, black or white, the lowest
bit at the left, so that a picture of the screen shows which frame is on it.
"""

import gzip
import pathlib
import random
import subprocess
import sys

SRT = """1
00:00:00,500 --> 00:00:01,500
first cue

2
00:00:02,000 --> 00:00:03,000
second "cue" ö
"""
LONELY = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nnone_0.ts\n#EXT-X-ENDLIST\n"
VTT = "WEBVTT\n\n00:00.200 --> 00:09.000\nBESIDE THE MEDIA\n"
TTML = """<tt xmlns="http://www.w3.org/ns/ttml"><body><div>
<p begin="0.5s" end="1.5s">first cue</p><p begin="00:00:02" dur="1s">second<br/>cue</p>
</div></body></tt>
"""
# Of a manifest: subtitles in a file next to it, and an application that nothing is known of.
TTML_SET = """<AdaptationSet contentType="text" lang="fr" mimeType="application/ttml+xml">
<Representation id="text" bandwidth="1000"><BaseURL>cues.ttml</BaseURL></Representation>
</AdaptationSet><AdaptationSet mimeType="application/x-other">
<Representation id="other" bandwidth="1000"><BaseURL>cues.ttml</BaseURL></Representation>
</AdaptationSet></Period>"""

# Of a file that begins with an index of its segments.
INDEXED = """<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" minBufferTime="PT1S"
 mediaPresentationDuration="PT3S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"><Period>
<AdaptationSet mimeType="video/mp4"><Representation id="0" codecs="avc1.64001e" bandwidth="500000">
<BaseURL>indexed.mp4</BaseURL><SegmentBase indexRange="{}-{}"><Initialization range="0-{}"/>
</SegmentBase></Representation></AdaptationSet></Period></MPD>
"""

H264 = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25".split()
AAC = "-c:a aac -b:a 64k".split()


def source(filter_text):
    return ["-f", "lavfi", "-i", filter_text]


def pattern(seconds):
    return source(f"testsrc2=size=640x360:rate=25:duration={seconds}")


def tone(hertz, seconds):
    return source(f"sine=frequency={hertz}:sample_rate=48000:duration={seconds}")


def count(seconds):
    return source(f"color=black:size=320x180:rate=25:duration={seconds},"
                  "geq=lum='if(bitand(N,pow(2,floor(X*8/W))),235,16)':cb=128:cr=128")


def plain(colour, size, seconds, ratio="1"):
    return source(f"color={colour}:size={size}:rate=25:duration={seconds},setsar={ratio}")


def commands():
    """Arguments of ffmpeg after the input of each clip, by file name."""
    av = pattern(8) + tone(440, 8)
    yield "languages.mp4", (
        pattern(6) + tone(440, 6) + tone(880, 6) + ["-i", "cues.srt"] +
        "-map 0:v -map 1:a -map 2:a -map 3:s -c:s mov_text".split() + H264 + AAC +
        ("-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu "
         "-metadata:s:s:0 language=fra").split())
    yield "clip.webm", (pattern(4) + tone(440, 4) + ["-i", "cues.srt"] + "-c:v libvpx -b:v 500k "
                        "-deadline realtime -cpu-used 8 -g 25 -c:a libopus -c:s webvtt".split())
    yield "clip.ts", pattern(4) + tone(440, 4) + H264 + AAC
    # Its index comes first, so that a server can break off in the middle of its pictures.
    yield "long.mp4", (pattern(12) + tone(440, 12) + H264 + AAC +
                       "-b:v 600k -movflags +faststart".split())
    # Without a total duration: it is estimated as long as nothing is known about the last fragments.
    yield "fragments.mp4", (pattern(6) + tone(440, 6) + H264 + AAC + "-g 50 -movflags".split() +
                            ["frag_keyframe+empty_moov+default_base_moof"])
    yield "short.mp4", pattern(2) + tone(440, 2) + H264 + AAC
    yield "count.mp4", count(8) + H264
    yield "count.webm", count(8) + "-c:v libvpx -b:v 1M -deadline realtime -g 25".split()
    yield "count.ts", count(8) + tone(440, 8) + H264 + AAC
    # For pushing: other codecs, one stream only, and frames that a test can identify.
    yield "vp9.webm", (pattern(4) + tone(440, 4) + "-c:v libvpx-vp9 -b:v 400k -deadline realtime "
                       "-cpu-used 8 -g 25 -c:a libopus".split())
    yield "video.mp4", pattern(2) + H264
    yield "sound.m4a", tone(440, 2) + AAC
    yield "count.h264", count(8) + H264 + "-bf 0 -bsf:v h264_metadata=aud=insert".split()
    yield "tone.aac", tone(440, 8) + AAC
    yield "tone.ac3", tone(880, 2) + "-c:a ac3 -b:a 128k".split()
    # The left eighth is white in one field of each frame and black in the other.
    yield "interlaced.ts", (
        source("color=black:size=720x576:rate=50:duration=3,drawbox=w=90:h=576:color=white:t=fill:"
               "enable='mod(n,2)',interlace=lowpass=off") +
        "-c:v mpeg2video -b:v 3M -g 12 -flags +ildct+ilme".split())
    yield "program.mpg", (source("testsrc2=size=320x180:rate=25:duration=4") + tone(440, 4) +
                          "-c:v mpeg2video -b:v 600k -c:a mp2 -f mpeg".split())
    yield "wide.mp4", plain("white", "720x576", 3, "16/15") + H264
    yield "tall.mp4", plain("white", "640x360", 3, "1/2") + H264
    yield "upright.mp4", "-i wide.mp4 -c copy -metadata:s:v rotate=90".split()
    yield "grey.mp4", plain("gray", "640x360", 3) + H264
    segments = "-sc_threshold 0 -force_key_frames expr:gte(t,n_forced*2)".split()
    yield "hls/master.m3u8", (
        av + "-map 0:v -map 1:a -map 0:v -map 1:a".split() + H264 + AAC + segments +
        "-b:v:0 800k -b:v:1 200k -s:v:1 320x180 -f hls -hls_time 2 -hls_playlist_type vod "
        "-master_pl_name master.m3u8 -hls_segment_filename hls/v%v_%d.ts".split() +
        ["-var_stream_map", "v:0,a:0 v:1,a:1"])
    yield "dash/manifest.mpd", (
        av + "-map 0:v -map 1:a".split() + H264 + AAC + segments +
        "-f dash -seg_duration 2 -use_template 1 -use_timeline 1".split())
    yield "dash/indexed.mp4", (pattern(3) + H264 +
                               "-movflags dash+global_sidx+frag_keyframe".split())


def output_of(name):
    return "hls/%v.m3u8" if name.startswith("hls/") else name


def indexed_manifest(media):
    begin = media.index(b"sidx") - 4
    end = begin + int.from_bytes(media[begin:begin + 4], "big") - 1
    return INDEXED.format(begin, end, begin - 1)


def main():
    folder = pathlib.Path(sys.argv[1])
    done = folder / ".complete"
    script = pathlib.Path(__file__).read_text()
    if done.exists() and done.read_text() == script:
        return
    for name in ("hls", "dash"):
        (folder / name).mkdir(parents=True, exist_ok=True)
    (folder / "cues.srt").write_text(SRT)
    (folder / "beside.vtt").write_text(VTT)
    (folder / "lonely.m3u8").write_text(LONELY)
    for name, arguments in commands():
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error"] + arguments + [output_of(name)],
                       cwd=folder, check=True, timeout=120)
    (folder / "dash/cues.ttml").write_text(TTML)
    manifest = (folder / "dash/manifest.mpd").read_text()
    (folder / "dash/subtitles.mpd").write_text(manifest.replace("</Period>", TTML_SET))
    indexed = (folder / "dash/indexed.mp4").read_bytes()
    (folder / "dash/indexed.mpd").write_text(indexed_manifest(indexed))
    for segment in (folder / "dash").glob("*.m4s"):
        segment.with_suffix(".m4s.gz").write_bytes(gzip.compress(segment.read_bytes()))
    (folder / "garbage.mp4").write_bytes(random.Random(1).randbytes(200_000))
    # The same container, announcing a codec that does not exist.
    count_mp4 = (folder / "count.mp4").read_bytes()
    (folder / "codec.mp4").write_bytes(count_mp4.replace(b"avc1", b"zz9q"))
    done.write_text(script)


if __name__ == "__main__":
    main()
