#!/usr/bin/env python3
"""Writes the Desktop test files (run from this folder; python3 standard library only)."""
import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(path, width, height, rows, colour_type=6, depth=8, palette=None, extra=b""):
    """rows: list of top-first byte strings, each without its filter byte."""
    raw = b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if palette:
        data += chunk(b"PLTE", palette)
    data += extra
    data += chunk(b"IDAT", zlib.compress(raw))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return data


def rgba(width, height, pixel):
    return [b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height)]


# pen.png: 3 x 2, top row red, green, blue; bottom row white, black, half-transparent grey.
top = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)]
bottom = [(255, 255, 255, 255), (0, 0, 0, 255), (128, 128, 128, 128)]
png("resources/pen.png", 3, 2, [b"".join(bytes(p) for p in top), b"".join(bytes(p) for p in bottom)])
# pen@2x.png: 6 x 4, all yellow, to tell it from pen.png.
png("resources/pen@2x.png", 6, 4, rgba(6, 4, lambda x, y: (255, 255, 0, 255)))
# only1x.png: 2 x 2 cyan, shipped without an "@2x" variant.
png("resources/only1x.png", 2, 2, rgba(2, 2, lambda x, y: (0, 255, 255, 255)))
# icons/brush.png and icons/brush@2x.png: a picture in a subfolder with its variant.
png("resources/icons/brush.png", 1, 1, [bytes((10, 20, 30, 255))])
png("resources/icons/brush@2x.png", 2, 2, rgba(2, 2, lambda x, y: (40, 50, 60, 255)))
# waitCursor.png: 16 x 16, a black ring on transparent.
png("resources/waitCursor.png", 16, 16,
    rgba(16, 16, lambda x, y: (0, 0, 0, 255) if 25 <= (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49 else (0, 0, 0, 0)))
# palette.png: 2 x 1 indexed colour with a transparency entry.
png("resources/palette.png", 2, 1, [bytes((0, 1))], colour_type=3,
    palette=bytes((200, 100, 50, 1, 2, 3)), extra=chunk(b"tRNS", bytes((255, 0))))
# grey16.png: 1 x 1 grey and alpha of 16 bits per channel.
png("resources/grey16.png", 1, 1, [struct.pack(">HH", 0xFFFF, 0x8080)], colour_type=4, depth=16)
# alpha.png: 4 x 1 straight-alpha pixels whose premultiplied values are known: (10, 20, 30, 200)
# has no channel above its alpha, so only a real premultiplication changes it.
png("resources/alpha.png", 4, 1,
    [bytes((10, 20, 30, 200, 255, 0, 0, 1, 200, 100, 50, 0, 255, 255, 255, 254))])
# resolution.png: 1 x 1 with a pHYs chunk of 5906 x 2835 pixels per metre (150 x 72 per inch);
# ratio-only.png: the same chunk with unit 0, an aspect ratio only.
png("resources/resolution.png", 1, 1, [bytes((0, 0, 0, 255))],
    extra=chunk(b"pHYs", struct.pack(">IIB", 5906, 2835, 1)))
png("resources/ratio-only.png", 1, 1, [bytes((0, 0, 0, 255))],
    extra=chunk(b"pHYs", struct.pack(">IIB", 2, 1, 0)))
# broken.png: the start of pen.png only.
with open("resources/pen.png", "rb") as f:
    whole = f.read()
with open("resources/broken.png", "wb") as f:
    f.write(whole[:40])

# Text resources.
with open("resources/utf8.txt", "wb") as f:
    f.write("Grüße – ½ ✓\n".encode("utf-8"))
with open("resources/roman.txt", "wb") as f:
    f.write(b"caf\x8e \xa5 \xd2quoted\xd3\n")  # Mac OS Roman: e acute, bullet, curly quotes

# Localized strings.
os.makedirs("resources/en.lproj", exist_ok=True)
os.makedirs("resources/de.lproj", exist_ok=True)
with open("resources/en.lproj/Localizable.strings", "wb") as f:
    f.write('/* Button titles */\n"OK" = "OK";\n"Cancel" = "Cancel";\n'
            '"Try Again" = "Try Again";\n"Greeting" = "Hello \\"you\\"\\n";\n'
            '// only in English\n"EnglishOnly" = "English";\n'.encode("utf-8"))
with open("resources/de.lproj/Localizable.strings", "wb") as f:
    f.write('"OK" = "OK";\n"Cancel" = "Abbrechen";\n"Yes" = "Ja";\n"No" = "Nein";\n'
            '"Try Again" = "Nochmal";\n"Greeting" = "Grüß dich";\n'.encode("utf-8"))
with open("resources/de.lproj/Panes.strings", "wb") as f:
    f.write(b"\xff\xfe" + '"Layers" = "Ebenen";\n'.encode("utf-16-le"))

# Help book.
os.makedirs("resources/Help", exist_ok=True)
with open("resources/Help/index.html", "w") as f:
    f.write("<html><body>Help</body></html>\n")
with open("resources/Help/Manual.pdf", "wb") as f:
    f.write(b"%PDF-1.4\n%%EOF\n")
