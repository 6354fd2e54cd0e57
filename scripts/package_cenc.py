#!/usr/bin/env python3
"""Protects an mp4 clip by Common Encryption, with PlayReady's initialisation data.

The clip is cut into fragments by ffmpeg, without encoding it again, and encrypted here: of each
video slice all but its first bytes, the audio as a whole.
"""

import argparse
import base64
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import uuid

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

VERSION = "0.1.0"
KEY_ID = uuid.UUID("10111213-1415-1617-1819-1a1b1c1d1e1f")
KEY = bytes(range(0xA0, 0xB0))
SYSTEM_ID = uuid.UUID("9a04f079-9840-4286-ab92-e65be0885f95")
CONSTANT_IV = bytes(range(0x30, 0x40))
PATTERN = (1, 9)  # blocks of the picture that cbcs encrypts and skips
CLEAR = {"cenc": 5, "cbcs": 36}  # of a slice: its size, its head


class Failure(Exception):
    """Why a clip cannot be protected, as a sentence for the user."""


def cipher(mode, key):
    """One encryption: its `update` goes on where the last call ended."""
    return Cipher(algorithms.AES(key), mode).encryptor()


def box(kind, *parts):
    body = b"".join(parts)
    return struct.pack(">I4s", len(body) + 8, kind) + body


def full_box(kind, version, flags, *parts):
    return box(kind, struct.pack(">I", version << 24 | flags), *parts)


def boxes(data):
    """Type and body of each box."""
    at = 0
    while at < len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        yield kind, data[at + 8:at + size]
        at += size


def rights_header(la_url, key_id, key, has_checksum):
    guid = key_id.bytes_le
    checksum = base64.b64encode(cipher(modes.ECB(), key).update(guid)[:8]).decode()
    url = la_url.replace("&", "&amp;").replace("<", "&lt;")
    return (
        '<WRMHEADER xmlns="http://schemas.microsoft.com/DRM/2007/03/PlayReadyHeader" '
        'version="4.0.0.0"><DATA><PROTECTINFO><KEYLEN>16</KEYLEN><ALGID>AESCTR</ALGID>'
        f"</PROTECTINFO><KID>{base64.b64encode(guid).decode()}</KID>" +
        (f"<CHECKSUM>{checksum}</CHECKSUM>" if has_checksum else "") +
        (f"<LA_URL>{url}</LA_URL>" if url else "") + "</DATA></WRMHEADER>")


def init_data(header):
    record = header.encode("utf-16-le")
    data = struct.pack("<IHHH", len(record) + 10, 1, 1, len(record) & 0xFFFF) + record
    return full_box(b"pssh", 0, 0, SYSTEM_ID.bytes, struct.pack(">I", len(data)), data)


class Packager:
    def __init__(self, scheme, key_id, key):
        self.scheme, self.key_id, self.key = scheme, key_id, key
        self.video_tracks = set()
        self.default_sizes = {}
        self.next_iv = 1

    def movie(self, body, pssh, seconds):
        result = []
        for kind, data in boxes(body):
            if kind == b"mvhd":
                duration = round(seconds * struct.unpack_from(">I", data, 12)[0])
            elif kind == b"trak":
                data = self.track(data)
            elif kind == b"mvex":
                data = full_box(b"mehd", 0, 0, struct.pack(">I", duration)) + data
            result.append(box(kind, data))
        return box(b"moov", *result, pssh)

    def track(self, body):
        track_id = struct.unpack_from(">I", dict(boxes(body))[b"tkhd"], 12)[0]
        return self.sealed(body, track_id)

    def sealed(self, body, track_id):
        """The boxes of a track, its sample entries made protected ones."""
        result = b""
        for kind, data in boxes(body):
            if kind in (b"mdia", b"minf", b"stbl"):
                data = self.sealed(data, track_id)
            elif kind == b"stsd":
                entry_kind, entry = next(boxes(data[8:]))
                if entry_kind not in (b"avc1", b"mp4a"):
                    raise Failure("only H.264 video and AAC audio can be protected, not "
                                  f"{entry_kind.decode('latin-1')}")
                is_video = entry_kind == b"avc1"
                if is_video:
                    self.video_tracks.add(track_id)
                entry += self.protection(entry_kind, is_video)
                data = data[:8] + box(b"encv" if is_video else b"enca", entry)
            result += box(kind, data)
        return result

    def protection(self, original, is_video):
        if self.scheme == "cenc":
            tenc = full_box(b"tenc", 0, 0, bytes((0, 0, 1, 8)), self.key_id.bytes)
        else:
            crypt, skip = PATTERN if is_video else (0, 0)
            tenc = full_box(b"tenc", 1, 0, bytes((0, crypt << 4 | skip, 1, 0)), self.key_id.bytes,
                            bytes((16,)), CONSTANT_IV)
        scheme = full_box(b"schm", 0, 0, self.scheme.encode(), struct.pack(">I", 0x10000))
        return box(b"sinf", box(b"frma", original), scheme, box(b"schi", tenc))

    def fragment(self, moof, mdat):
        """The two boxes of a fragment; `mdat` is a bytearray that is encrypted in place."""
        old_size = len(moof) + 8
        tracks = []
        for kind, data in boxes(moof):
            if kind == b"traf":
                tracks.append(self.samples(data, mdat, old_size + 8))
        growth = sum(len(b"".join(extra)) for _, extra, _ in tracks)
        result, at, tracks = [], 8, iter(tracks)
        for kind, data in boxes(moof):
            if kind == b"traf":
                data, extra, to_info = next(tracks)
                data = self.moved(data, growth)
                extra[1] = full_box(b"saio", 0, 0, struct.pack(
                    ">II", 1, at + 8 + len(data) + len(extra[0]) + len(extra[1]) + to_info))
                data += b"".join(extra)
            result.append(box(kind, data))
            at += len(result[-1])
        return box(b"moof", *result) + box(b"mdat", mdat)

    @staticmethod
    def moved(traf, growth):
        result = b""
        for kind, data in boxes(traf):
            if kind == b"trun":
                offset = struct.unpack_from(">i", data, 8)[0] + growth
                data = data[:8] + struct.pack(">i", offset) + data[12:]
            result += box(kind, data)
        return result

    def samples(self, traf, mdat, mdat_at):
        parts = dict(boxes(traf))
        track_id = struct.unpack_from(">I", parts[b"tfhd"], 4)[0]
        is_video = track_id in self.video_tracks
        infos = []
        for at, size in sample_places(parts[b"tfhd"], parts[b"trun"]):
            start = at - mdat_at
            sample, info = self.encrypt(bytes(mdat[start:start + size]), is_video)
            mdat[start:start + size] = sample
            infos.append(info)
        saiz = full_box(b"saiz", 0, 0, struct.pack(">BI", 0, len(infos)), bytes(map(len, infos)))
        senc = full_box(b"senc", 0, 2 if is_video else 0, struct.pack(">I", len(infos)), *infos)
        return traf, [saiz, full_box(b"saio", 0, 0, bytes(8)), senc], 16

    def encrypt(self, sample, is_video):
        parts = slices(sample, CLEAR[self.scheme]) if is_video else [(0, len(sample))]
        iv = b""
        if self.scheme == "cenc":
            iv = struct.pack(">Q", self.next_iv)
            self.next_iv += 1
            stream = cipher(modes.CTR(iv + bytes(8)), self.key)
        result, at = b"", 0
        for clear, sealed in parts:
            result += sample[at:at + clear]
            data = sample[at + clear:at + clear + sealed]
            result += stream.update(data) if iv else self.pattern(data, is_video)
            at += clear + sealed
        info = iv
        if is_video:
            info += struct.pack(">H", len(parts)) + b"".join(struct.pack(">HI", *p) for p in parts)
        return result, info

    def pattern(self, data, is_video):
        crypt, skip = PATTERN if is_video else (1, 0)
        stream = cipher(modes.CBC(CONSTANT_IV), self.key)
        result, whole, at = b"", len(data) - len(data) % 16, 0
        while at < whole:
            end = min(at + crypt * 16, whole)
            result += stream.update(data[at:end]) + data[end:min(end + skip * 16, whole)]
            at = end + skip * 16
        return result + data[len(result):]


def slices(sample, head):
    """Stretches in the clear and protected ones: whole blocks at the end of each slice."""
    parts, at, clear = [], 0, 0
    while at < len(sample):
        size = struct.unpack_from(">I", sample, at)[0] + 4
        sealed = max(size - head, 0) // 16 * 16 if 1 <= sample[at + 4] & 31 <= 5 else 0
        clear += size - sealed
        if sealed:
            parts.append((clear, sealed))
            clear = 0
        at += size
    return parts + [(clear, 0)] if clear else parts


def sample_places(tfhd, trun):
    """Offset from the start of the fragment, and size, of each sample."""
    flags = struct.unpack_from(">I", tfhd)[0] & 0xFFFFFF
    at = 8 + 8 * bool(flags & 1) + 4 * bool(flags & 2) + 4 * bool(flags & 8)
    default = struct.unpack_from(">I", tfhd, at)[0] if flags & 0x10 else 0
    flags, count, offset = struct.unpack_from(">IIi", trun)
    at = 12 + 4 * bool(flags & 4)
    for _ in range(count):
        at += 4 * bool(flags & 0x100)
        size = struct.unpack_from(">I", trun, at)[0] if flags & 0x200 else default
        at += sum(4 for flag in (0x200, 0x400, 0x800) if flags & flag)
        yield offset, size
        offset += size


def run(program, *arguments):
    """What the program prints; the first line of its errors is the failure's."""
    try:
        done = subprocess.run([program, "-v", "error", *map(str, arguments)], timeout=60,
                              stdin=subprocess.DEVNULL, capture_output=True, check=False)
    except FileNotFoundError as error:
        raise Failure(f"{program} is not installed") from error
    except subprocess.TimeoutExpired as error:
        raise Failure(f"{program} takes longer than a minute") from error
    if done.returncode != 0:
        words = done.stderr.decode(errors="replace").strip().splitlines()
        words = re.sub(r"^\[[^]]*\] ", "", words[0]) if words else ""
        raise Failure(words or f"{program} ends with status {done.returncode}")
    return done.stdout


def fragments(source):
    """The clip cut into fragments, as bytes."""
    with tempfile.TemporaryDirectory() as folder:
        cut = pathlib.Path(folder, "fragments.mp4")
        run("ffmpeg", "-i", source, "-map", "0:v?", "-map", "0:a?", "-c", "copy", "-movflags",
            "frag_keyframe+empty_moov+default_base_moof", cut)
        return cut.read_bytes()


def package(source, target, la_url="", scheme="cenc", has_checksum=True, key_id=KEY_ID, key=KEY):
    """Writes the protected clip and returns its rights management header."""
    header = rights_header(la_url, key_id, key, has_checksum)
    data = fragments(source)
    seconds = float(run("ffprobe", "-show_entries", "format=duration", "-of", "csv=p=0", source))
    packager = Packager(scheme, key_id, key)
    result, moof = [], b""
    for kind, body in boxes(data):
        if kind == b"moov":
            result.append(packager.movie(body, init_data(header), seconds))
        elif kind == b"moof":
            moof = body
        elif kind == b"mdat":
            result.append(packager.fragment(moof, bytearray(body)))
        elif kind == b"ftyp":
            result.append(box(kind, body))
    pathlib.Path(target).write_bytes(b"".join(result))
    return header


def key_pair(text):
    key_id, _, key = text.partition(":")
    try:
        if len(key) == 32:
            return uuid.UUID(key_id), bytes.fromhex(key)
    except ValueError:
        pass
    raise argparse.ArgumentTypeError(f"not KEYID:KEY, two times 32 hexadecimal digits: {text}")


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0],
        epilog="Prints the key id and the key. Exit status: 0 done, 1 not possible, 2 usage.")
    parser.add_argument("--version", action="version", version=f"%(prog)s {VERSION}")
    parser.add_argument("source", help="an mp4 clip with H.264 video, AAC audio, or both")
    parser.add_argument("target", help="the protected clip")
    parser.add_argument("--la-url", default="", help="licence server that the header names")
    parser.add_argument("--scheme", choices=("cenc", "cbcs"), default="cenc")
    parser.add_argument("--key", metavar="KEYID:KEY", type=key_pair, default=(KEY_ID, KEY),
                        help="in hexadecimal; without it a key for tests")
    parser.add_argument("--no-checksum", action="store_true",
                        help="a header that does not detect a wrong key")
    parser.add_argument("--header", metavar="FILE", help="write the header to this file, too")
    given = parser.parse_args()
    key_id, key = given.key
    try:
        header = package(given.source, given.target, given.la_url, given.scheme,
                         not given.no_checksum, key_id, key)
        if given.header:
            pathlib.Path(given.header).write_text(header, encoding="utf-8")
        print(f"key id {key_id.hex} key {key.hex()}", flush=True)
    except Failure as failure:
        sys.exit(f"{parser.prog}: {failure}")
    except KeyboardInterrupt:
        sys.exit(130)
    except OSError as error:
        if error.filename is None:  # standard output; what it holds is not tried again at the end
            os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(f"{parser.prog}: {error.filename or 'standard output'}: {error.strerror}")
    except (KeyError, IndexError, ValueError, struct.error):
        sys.exit(f"{parser.prog}: {given.source} has a structure that cannot be protected")


if __name__ == "__main__":
    main()
