#!/usr/bin/env python3
"""Renders a terminal screen captured with `tmux capture-pane -p -e` as a PNG
in the PC's 8x16 VGA font and its sixteen colours.

    ansi2png.py <capture> <out.png> [columns rows]

Only the standard library: the font is a Linux console font (PSF), the PNG
is written by hand with zlib.
"""
import gzip
import struct
import sys
import zlib

FONT = "/usr/share/consolefonts/Uni2-VGA16.psf.gz"  # Debian: console-setup-linux

# The PC text screen's palette, in ANSI order (black, red, green, brown, ...).
PALETTE = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def load_font(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    glyphs = {}
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset = 8, 1, 4
        bitmaps = [data[offset + i * height:offset + (i + 1) * height] for i in range(count)]
        table = data[offset + count * height:]
        if mode & 2:
            glyph, i = 0, 0
            while i + 1 < len(table) and glyph < count:
                (u,) = struct.unpack_from("<H", table, i)
                i += 2
                if u == 0xFFFF:
                    glyph += 1
                elif u != 0xFFFE:
                    glyphs.setdefault(chr(u), bitmaps[glyph])
        else:
            for n in range(count):
                glyphs[bytes([n]).decode("cp437")] = bitmaps[n]
    elif data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        row_bytes = (width + 7) // 8
        bitmaps = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        table = data[header + count * size:]
        glyph, i = 0, 0
        while flags & 1 and i < len(table) and glyph < count:
            if table[i] == 0xFF:
                glyph, i = glyph + 1, i + 1
                continue
            if table[i] == 0xFE:
                i += 1
                continue
            n = 1 if table[i] < 0x80 else 2 if table[i] < 0xE0 else 3 if table[i] < 0xF0 else 4
            glyphs.setdefault(table[i:i + n].decode("utf-8", "replace"), bitmaps[glyph])
            i += n
    else:
        sys.exit("ansi2png.py: %s is not a PSF font" % path)
    return glyphs, width, height, row_bytes


def parse(text, columns, rows):
    """The screen as rows of (character, foreground, background) cells."""
    blank = (" ", 7, 0)
    screen = [[blank] * columns for _ in range(rows)]
    for y, line in enumerate(text.split("\n")[:rows]):
        fg, bg, bold, reverse, x, i = 7, 0, False, False, 0, 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b" and line[i + 1:i + 2] == "[":
                end = i + 2
                while end < len(line) and not ("@" <= line[end] <= "~"):
                    end += 1
                if line[end:end + 1] == "m":
                    codes = [int(c) if c else 0 for c in line[i + 2:end].split(";")]
                    k = 0
                    while k < len(codes):
                        c = codes[k]
                        if c == 0:
                            fg, bg, bold, reverse = 7, 0, False, False
                        elif c == 1:
                            bold = True
                        elif c == 22:
                            bold = False
                        elif c == 7:
                            reverse = True
                        elif c == 27:
                            reverse = False
                        elif 30 <= c <= 37:
                            fg = c - 30
                        elif c == 39:
                            fg = 7
                        elif 40 <= c <= 47:
                            bg = c - 40
                        elif c == 49:
                            bg = 0
                        elif 90 <= c <= 97:
                            fg = c - 90 + 8
                        elif 100 <= c <= 107:
                            bg = c - 100 + 8
                        elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                            if codes[k + 2] < 16:
                                if c == 38:
                                    fg = codes[k + 2]
                                else:
                                    bg = codes[k + 2]
                            k += 2
                        k += 1
                i = end + 1
                continue
            if x < columns:
                f = fg + 8 if bold and fg < 8 else fg
                screen[y][x] = (ch, bg, f) if reverse else (ch, f, bg)
            x += 1
            i += 1
    return screen


def png(path, width, height, pixels):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        out.write(chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit("usage: ansi2png.py <capture> <out.png> [columns rows]")
    columns, rows = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else (80, 25)
    glyphs, w, h, row_bytes = load_font(FONT)
    missing = glyphs.get("?")
    screen = parse(open(sys.argv[1], encoding="utf-8").read(), columns, rows)
    width, height = columns * w, rows * h
    pixels = bytearray(width * height)
    for y, row in enumerate(screen):
        for x, (ch, fg, bg) in enumerate(row):
            bitmap = glyphs.get(ch, missing)
            for gy in range(h):
                line = int.from_bytes(bitmap[gy * row_bytes:(gy + 1) * row_bytes], "big")
                base = (y * h + gy) * width + x * w
                for gx in range(w):
                    on = line >> (row_bytes * 8 - 1 - gx) & 1
                    pixels[base + gx] = fg if on else bg
    png(sys.argv[2], width, height, pixels)


if __name__ == "__main__":
    main()
