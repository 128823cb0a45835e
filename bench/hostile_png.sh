#!/usr/bin/env bash
# ulpa-convert on hostile PNGs, beside the same image without what makes it
# hostile: the time and the peak memory of each, the median of 3 runs, and
# how it ended. The files are made here (about 300 MB, removed at the end):
#
#   ztxt, itxt     200 compressed text chunks of 7.9 MB of text each (1.5 MB)
#   idat           8 million empty image data chunks before the image (96 MB)
#   splt           20 suggested palettes of 6 MB each (120 MB)
#   bomb           a gigabyte of zeros after the image, in its data (1 MB)
#   largest        the largest image taken, 4096 x 4096 of 16-bit RGBA noise
#                  (70 MB): not hostile, the most a PNG can ask of the decode
#
# Goal: every one within 1 s and 150 MB.
#
#   bench/hostile_png.sh [ULPA_CONVERT]
set -euo pipefail
cd "$(dirname "$0")/.."
convert=$(realpath "${1:-build/ulpa-convert}")
[ -x "$convert" ] || { echo "$convert not found: build first" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import os, struct, sys, zlib
work = sys.argv[1]

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(w, h, depth, ctype, raw, before=b'', idat=None):
    head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0))
    return head + before + (idat if idat is not None else chunk(b'IDAT', zlib.compress(raw, 6))) + chunk(b'IEND', b'')

def write(name, data):
    with open(os.path.join(work, name), 'wb') as f:
        f.write(data)

# The plain image: 64 x 44 cells, a colour a cell.
plain_raw = b''.join(b'\0' + bytes((x * 7 + y * 3) % 251 for x in range(64 * 3)) for y in range(44))
write('plain.png', png(64, 44, 8, 2, plain_raw))
text = zlib.compress(b'a' * 7_900_000, 9)
write('ztxt.png', png(64, 44, 8, 2, plain_raw, chunk(b'zTXt', b'Comment\0\0' + text) * 200))
write('itxt.png', png(64, 44, 8, 2, plain_raw, chunk(b'iTXt', b'Comment\0\1\0\0\0' + text) * 200))
write('idat.png', png(64, 44, 8, 2, plain_raw, chunk(b'IDAT', b'') * 8_000_000))
write('splt.png', png(64, 44, 8, 2, plain_raw, chunk(b'sPLT', b'palette\0\x10' + bytes(6_000_000)) * 20))
write('bomb.png', png(64, 44, 8, 2, None, idat=chunk(b'IDAT', zlib.compress(plain_raw + bytes(1 << 30), 9))))
# 16-bit RGBA whose low four bits of every byte are noise: it hardly
# compresses, and inflating it is most of what a decode can cost.
low = bytes.maketrans(bytes(range(256)), bytes(b & 0x0F for b in range(256)))
rows = b''.join(b'\0' + os.urandom(4096 * 8).translate(low) for _ in range(4096))
write('largest.png', png(4096, 4096, 16, 6, None, idat=chunk(b'IDAT', zlib.compress(rows, 1))))
EOF

# Seconds, peak kB and exit status of ulpa-convert --fit on $1.
measure() {
    (cd "$work" && /usr/bin/time -f '%e %M %x' "$convert" --fit "$1" out.bas 2>&1 >/dev/null | tail -1) || true
}

median3() {  # the run whose time is the middle one of 3
    { measure "$1"; measure "$1"; measure "$1"; } | sort -n | sed -n 2p
}

read -r plain_s plain_kb _ < <(median3 plain.png)
printf '%-8s %8s %9s %6s   %s\n' file seconds 'peak MB' exit 'goal: within 1 s and 150 MB'
for name in ztxt itxt idat splt bomb largest; do
    read -r s kb status < <(median3 "$name.png")
    verdict=$(awk -v s="$s" -v kb="$kb" 'BEGIN { print (s <= 1 && kb <= 150 * 1024) ? "met" : "NOT MET" }')
    awk -v n="$name" -v s="$s" -v kb="$kb" -v x="$status" -v v="$verdict" \
        'BEGIN { printf "%-8s %8.2f %9.1f %6d   %s\n", n, s, kb / 1024, x, v }'
done
awk -v s="$plain_s" -v kb="$plain_kb" 'BEGIN { printf "%-8s %8.2f %9.1f %6d   (the same image without them)\n", "plain", s, kb / 1024, 0 }'
