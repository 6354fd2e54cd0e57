"""Reads what vexa-browser has saved."""

import pathlib
import struct
import zlib


def read_png(path):
    """The rows of an 8-bit RGB or RGBA picture without interlacing, as (bytes a pixel, rows)."""
    data = pathlib.Path(path).read_bytes()
    at, packed, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        at += 12 + size
    width, height, _, colour = header[:4]
    step = {2: 3, 6: 4}[colour]
    raw = zlib.decompress(packed)
    rows, last = [], bytearray(width * step)
    for y in range(height):
        start = y * (width * step + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + width * step])
        for x in range(len(row) if kind else 0):
            left = row[x - step] if x >= step else 0
            up = last[x]
            corner = last[x - step] if x >= step else 0
            if kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                guess = min((left, up, corner), key=lambda one: abs(left + up - corner - one))
            row[x] = (row[x] + guess) & 255
        rows.append(row)
        last = row
    return step, rows
