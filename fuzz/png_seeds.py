#!/usr/bin/env python3
"""Writes the seed corpus of png_reader_fuzzer into the folder given
(fuzz/corpus/png_reader_fuzzer): a small PNG of every colour type and bit
depth, plain, with transparency and interlaced, and small forms of what
hostile files hold beside or after their image. The seeds are committed;
this is how they were made."""
import struct
import sys
import zlib
from pathlib import Path

GRAY, RGB, PALETTE, GRAY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GRAY: 1, RGB: 3, PALETTE: 1, GRAY_ALPHA: 2, RGBA: 4}
# Adam7: the first column and row of each pass and the steps between them.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def sample(x, y, c, depth):
    return (x * 7 + y * 13 + c * 5) % (1 << depth)


def row_bytes(xs, y, ctype, depth):
    bits, values = [], []
    for x in xs:
        for c in range(CHANNELS[ctype]):
            values.append(sample(x, y, c, depth))
    if depth == 16:
        return b''.join(struct.pack('>H', v * 257 % 65536) for v in values)
    if depth == 8:
        return bytes(values)
    out, acc, used = bytearray(), 0, 0
    for v in values:
        acc = acc << depth | v
        used += depth
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def image_data(w, h, ctype, depth, interlaced):
    raw = bytearray()
    if not interlaced:
        for y in range(h):
            raw += b'\0' + row_bytes(range(w), y, ctype, depth)
        return bytes(raw)
    for x0, y0, dx, dy in PASSES:
        xs = range(x0, w, dx)
        if not xs:
            continue
        for y in range(y0, h, dy):
            raw += b'\0' + row_bytes(xs, y, ctype, depth)
    return bytes(raw)


def png(w, h, ctype, depth, interlaced=False, trns=False, before=b'', trailing=0, after=b''):
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, int(interlaced)))
    if ctype == PALETTE:
        entries = 1 << depth
        out += chunk(b'PLTE', bytes((i * 40 % 256, i * 90 % 256, i * 150 % 256)[k] for i in range(entries) for k in range(3)))
    if trns:
        if ctype == PALETTE:
            out += chunk(b'tRNS', bytes(range(0, 256, 256 // (1 << depth)))[: 1 << depth])
        elif ctype == GRAY:
            out += chunk(b'tRNS', struct.pack('>H', 3))
        elif ctype == RGB:
            out += chunk(b'tRNS', struct.pack('>HHH', 3, 5, 7))
    out += before
    out += chunk(b'IDAT', zlib.compress(image_data(w, h, ctype, depth, interlaced) + bytes(trailing), 9))
    return out + after + chunk(b'IEND', b'')


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    seeds = {}
    for ctype, depths in ((GRAY, (1, 2, 4, 8, 16)), (GRAY_ALPHA, (8, 16)), (PALETTE, (1, 2, 4, 8)), (RGB, (8, 16)),
                          (RGBA, (8, 16))):
        name = {GRAY: 'gray', GRAY_ALPHA: 'gray_alpha', PALETTE: 'palette', RGB: 'rgb', RGBA: 'rgba'}[ctype]
        for depth in depths:
            seeds[f'{name}{depth}.png'] = png(13, 7, ctype, depth)
            seeds[f'{name}{depth}_interlaced.png'] = png(13, 7, ctype, depth, interlaced=True)
    for name, ctype, depth in (('gray8', GRAY, 8), ('palette4', PALETTE, 4), ('rgb8', RGB, 8)):
        seeds[f'{name}_transparent.png'] = png(13, 7, ctype, depth, trns=True)
    seeds['cells64x44.png'] = png(64, 44, PALETTE, 4)

    text = zlib.compress(b'a' * (1 << 20), 9)
    seeds['hostile_ztxt.png'] = png(13, 7, RGB, 8, before=chunk(b'zTXt', b'Comment\0\0' + text) * 3)
    seeds['hostile_itxt.png'] = png(13, 7, RGB, 8, before=chunk(b'iTXt', b'Comment\0\1\0\0\0' + text) * 3)
    seeds['hostile_iccp.png'] = png(13, 7, RGB, 8, before=chunk(b'iCCP', b'profile\0\0' + text))
    seeds['hostile_splt.png'] = png(13, 7, RGB, 8, before=chunk(b'sPLT', b'palette\0\x10' + bytes(10 * 100)) * 3)
    seeds['hostile_text_after.png'] = png(13, 7, RGB, 8, after=chunk(b'tEXt', b'Comment\0' + b'x' * 500) * 4)
    seeds['hostile_unknown.png'] = png(13, 7, RGB, 8, before=chunk(b'prIv', b'x' * 500) * 4)
    seeds['hostile_unknown_critical.png'] = png(13, 7, RGB, 8, before=chunk(b'QUUX', b'x' * 10))
    seeds['hostile_empty_idats.png'] = png(13, 7, RGB, 8, before=chunk(b'IDAT', b'') * 200)
    seeds['hostile_extra_data.png'] = png(13, 7, RGB, 8, trailing=1 << 20)
    seeds['hostile_extra_data_interlaced.png'] = png(13, 7, RGB, 8, interlaced=True, trailing=1 << 20)
    whole = png(13, 7, RGB, 8)
    seeds['hostile_cut.png'] = whole[: len(whole) // 2]
    bad = bytearray(whole)
    bad[whole.index(b'IEND') - 5] ^= 0x55
    seeds['hostile_bad_crc.png'] = bytes(bad)
    damaged = bytearray(whole)
    damaged[whole.index(b'IDAT') + 6] ^= 0x55
    seeds['hostile_damaged_data.png'] = bytes(damaged)
    seeds['hostile_no_end.png'] = whole[: whole.index(b'IEND') - 4]
    seeds['hostile_wide.png'] = whole[:8] + chunk(b'IHDR', struct.pack('>IIBBBBB', 5000, 7, 8, RGB, 0, 0, 0)) + whole[33:]
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'fuzz/corpus/png_reader_fuzzer')
