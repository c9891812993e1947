#!/usr/bin/env python3
"""Decodes an image kvshow sends a terminal into a binary PPM (P6), with
nothing but Python's own library, so that the test does not read its
encoder's output with its own code.

  picture_decode.py kitty BYTES OUT.ppm   kitty graphics: APC G ... ST chunks
  picture_decode.py png IN.png OUT.ppm    a PNG, as sixel2png writes it

Exits 1 with a message when the input breaks its format's rules."""
import base64
import re
import struct
import sys
import zlib


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def kitty(data):
    chunks = re.findall(rb"\x1b_G([^;\x1b]*);([A-Za-z0-9+/=]*)\x1b\\", data)
    if not chunks:
        fail("no kitty graphics command")
    keys = dict(kv.split(b"=", 1) for kv in chunks[0][0].split(b","))
    for want in (b"a=T", b"f=24", b"o=z"):
        key, value = want.split(b"=")
        if keys.get(key) != value:
            fail("first chunk lacks " + want.decode())
    more = [dict(kv.split(b"=", 1) for kv in c[0].split(b",")).get(b"m") for c in chunks]
    if more != [b"1"] * (len(chunks) - 1) + [b"0"]:
        fail("m=1 on every chunk but the last, m=0 there: " + repr(more))
    if any(len(c[1]) % 4 for c in chunks[:-1]):
        fail("a chunk that is not whole base64 quads")
    raw = zlib.decompress(base64.b64decode(b"".join(c[1] for c in chunks)))
    width, height = int(keys[b"s"]), int(keys[b"v"])
    if len(raw) != width * height * 3:
        fail("%d bytes for %d x %d RGB" % (len(raw), width, height))
    return width, height, raw


def png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    pos, idat, palette = 8, b"", b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    if depth != 8 or colour not in (2, 3, 6) or interlace:
        fail("PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * bpp
    prev, out = bytearray(stride), bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(width):
            if colour == 3:
                out += palette[3 * line[x]:3 * line[x] + 3]
            else:
                out += line[x * bpp:x * bpp + 3]
    return width, height, bytes(out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("kitty", "png"):
        fail("usage: picture_decode.py kitty|png IN OUT.ppm")
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    width, height, rgb = kitty(data) if sys.argv[1] == "kitty" else png(data)
    with open(sys.argv[3], "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


main()
