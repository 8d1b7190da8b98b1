"""PNG pictures read back for the web tests: 8-bit indexed (the native
snapshots), RGB and RGBA (the browser's), as width, height and red green
blue bytes."""
import struct
import zlib


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def read_png(data):
    """(width, height, rgb bytes) of a PNG file's bytes."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, palette = 8, b"", None
    width = height = depth = kind = 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
        elif tag == b"PLTE":
            palette = body
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    if depth != 8 or kind not in (2, 3, 6):
        raise ValueError("PNG of a kind the tests do not read (depth %d, colour type %d)" % (depth, kind))
    bpp = {2: 3, 3: 1, 6: 4}[kind]
    px = _unfilter(zlib.decompress(idat), width, height, bpp)
    if kind == 2:
        return width, height, bytes(px)
    if kind == 6:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = px[0::4], px[1::4], px[2::4]
        return width, height, bytes(rgb)
    rgb = bytearray()
    for i in px:
        rgb += palette[i * 3:i * 3 + 3]
    return width, height, bytes(rgb)


def differences(a, b):
    """How many pixels of two (width, height, rgb) pictures differ; None when
    their sizes do."""
    if a[0] != b[0] or a[1] != b[1]:
        return None
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])
