"""Reads a PNG file and prints its size and the colour of chosen pixels.

    python3 png_pixels.py CHART.png < points

Each line of standard input is a column and a row ("x y", 0 0 the top left
pixel); the output's first line is "WIDTH HEIGHT", then one "R G B" line per
point, or "- - -" for a point outside the image. Only the Python standard
library is used: 8-bit greyscale, RGB or RGBA without interlacing, the kinds
Ghostscript writes.
"""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in CHANNELS or interlace != 0:
                sys.exit("unsupported PNG kind")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = decode(open(sys.argv[1], "rb").read())
    print(width, height)
    for text in sys.stdin:
        x, y = (int(v) for v in text.split())
        if not (0 <= x < width and 0 <= y < height):
            print("- - -")
            continue
        pixel = rows[y][x * channels:(x + 1) * channels]
        print(*(pixel * 3 if channels == 1 else pixel[:3]))


main()
