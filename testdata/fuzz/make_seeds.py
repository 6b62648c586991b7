#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into <target>/ beside this script.

Inputs that a fuzz run found crashing are added to the same folders by hand (named
"crash-<what it broke>"), never by this script, so they stay after it is run again.
Needs python3, cc with libjpeg-dev (for the JPEG seeds) and the zip program, all installed by
scripts/deps.sh. Run: python3 make_seeds.py
"""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# --- swap_rle_decode: run-length coded swap records ---------------------------------------------
# Control byte c: 1-128 a run (the next byte c times), 129-255 a literal (c - 128 bytes). 0 never.
def swap_seeds():
    write('swap_rle_decode', 'run', bytes([128, 7, 5, 0]))
    write('swap_rle_decode', 'literal', bytes([131, 1, 2, 3]) + bytes([2, 9]))
    write('swap_rle_decode', 'zero-control', bytes([3, 1, 0, 4]))
    write('swap_rle_decode', 'literal-cut-short', bytes([140, 1, 2]))
    write('swap_rle_decode', 'run-without-value', bytes([5]))
    # A transparent 16384-byte page: 128 runs of 128 zero bytes.
    write('swap_rle_decode', 'transparent-page', bytes([128, 0]) * 128)
    # Page bytes with a painted patch, as input for the code-and-decode round trip.
    page = bytearray(4096)
    for i in range(300, 900):
        page[i] = (i * 7) & 0xFF
    write('swap_rle_decode', 'patch', bytes(page))


# --- picture_reader: PNG and JPEG --------------------------------------------------------------
def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, extra=b''):
    header = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)
    raw = b''.join(b'\x00' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + extra +
            png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b''))


def jpeg(width, height, components):
    source = r'''
#include <stdio.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
    int w = %d, h = %d, n = %d;
    struct jpeg_compress_struct c; struct jpeg_error_mgr e;
    unsigned char row[64 * 3];
    c.err = jpeg_std_error(&e); jpeg_create_compress(&c);
    FILE* out = fopen(argv[1], "wb"); jpeg_stdio_dest(&c, out);
    c.image_width = w; c.image_height = h; c.input_components = n;
    c.in_color_space = n == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c); jpeg_set_quality(&c, 80, TRUE); jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * n; ++i) row[i] = (unsigned char)(y * 20 + i * 3);
        JSAMPROW p = row; jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c); fclose(out); return 0;
}
''' % (width, height, components)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, 'j.c'), 'w') as f:
            f.write(source)
        subprocess.check_call(['cc', '-o', os.path.join(tmp, 'j'), os.path.join(tmp, 'j.c'), '-ljpeg'])
        subprocess.check_call([os.path.join(tmp, 'j'), os.path.join(tmp, 'out.jpg')])
        with open(os.path.join(tmp, 'out.jpg'), 'rb') as f:
            return f.read()


def picture_seeds():
    rgba = png(3, 2, 6, 8, [bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0]),
                            bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120])])
    write('picture_reader', 'rgba.png', rgba)
    write('picture_reader', 'grey16-alpha.png', png(2, 1, 4, 16, [bytes([0x12, 0x34, 0xFF, 0xFF, 0xAB, 0xCD, 0x80, 0x00])]))
    palette = png_chunk(b'PLTE', bytes([255, 0, 0, 0, 255, 0])) + png_chunk(b'tRNS', bytes([128]))
    write('picture_reader', 'palette-transparent.png', png(4, 1, 3, 2, [bytes([0b00010001])], palette))
    phys = png_chunk(b'pHYs', struct.pack('>IIB', 5906, 2835, 1))
    write('picture_reader', 'resolution.png', png(1, 1, 2, 8, [bytes([1, 2, 3])], phys))
    write('picture_reader', 'cut-short.png', rgba[:45])
    write('picture_reader', 'rgb.jpg', jpeg(16, 12, 3))
    grey = jpeg(8, 8, 1)
    write('picture_reader', 'grey.jpg', grey)
    write('picture_reader', 'grey-cut-short.jpg', grey[:len(grey) // 2])
    write('picture_reader', 'rgb-stray-bytes.jpg', stray_bytes(jpeg(16, 12, 3)))
    for name, data in damaged_headers(jpeg(16, 12, 3), jpeg(8, 8, 1)):
        write('picture_reader', 'rgb-' + name, data)
    for name, data in oriented(jpeg(16, 12, 3)):
        write('picture_reader', name, data)


# The payload of an Exif segment (after its length) whose first directory, of count entries,
# holds the image width and the orientation, in the byte order b'II' or b'MM'.
def exif_payload(order, orientation, count=2):
    code = {b'II': '<', b'MM': '>'}[order]
    return (b'Exif\0\0' + order + struct.pack(code + 'HIH', 42, 8, count) +
            struct.pack(code + 'HHII', 0x0100, 4, 1, 640) + struct.pack(code + 'HHIHH', 0x0112, 3, 1, orientation, 0) +
            struct.pack(code + 'I', 0))


# A JPEG with such an Exif segment after its start marker: turned a quarter (6, Intel byte order),
# turned and mirrored (7, Motorola's), and one whose directory count runs past the segment's end
# (opens upright). Then two payloads alone, which the target also reads as one.
def oriented(whole):
    def exif(order, orientation, count=2):
        body = exif_payload(order, orientation, count)
        return whole[:2] + b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body + whole[2:]
    return [('rgb-exif-orientation-6.jpg', exif(b'II', 6)), ('rgb-exif-orientation-7-motorola.jpg', exif(b'MM', 7)),
            ('rgb-exif-count-past-the-end.jpg', exif(b'II', 6, 0x4000)),
            ('exif-payload-orientation-3', exif_payload(b'II', 3)),
            ('exif-payload-orientation-8-motorola', exif_payload(b'MM', 8))]


# A JPEG with the bytes libjpeg warns of and skips where no pixel is (three zero bytes between two
# header segments, zero padding before the end marker) and bytes after its end: it reads whole.
def stray_bytes(whole):
    tables = whole.index(b'\xff\xdb')
    return whole[:tables] + bytes(3) + whole[tables:-2] + bytes(64) + whole[-2:] + b'after the picture'


# A JPEG with an Exif segment after its start marker that holds thumbnail as its embedded picture,
# given a comment whose marker lies a whole number of 256 bytes before the segment's end; and that
# file damaged in its header: the segment's length lowered by that much (libjpeg lands on the
# comment and reads the thumbnail without a warning), a byte inserted in its first quantization
# table and in its frame header. Each is refused.
def damaged_headers(whole, thumbnail):
    pad = (256 - (len(thumbnail) + 2) % 256) % 256
    embedded = thumbnail[:2] + b'\xff\xfe' + struct.pack('>H', pad + 2) + b'c' * pad + thumbnail[2:]
    tiff = (b'II*\0' + struct.pack('<I', 8) + struct.pack('<HHHII', 1, 0x0112, 3, 1, 1) + struct.pack('<I', 26) +
            struct.pack('<H', 3) + struct.pack('<HHII', 0x0103, 3, 1, 6) + struct.pack('<HHII', 0x0201, 4, 1, 26 + 2 + 36 + 4) +
            struct.pack('<HHII', 0x0202, 4, 1, len(embedded)) + struct.pack('<I', 0))
    body = b'Exif\0\0' + tiff + embedded
    exif = whole[:2] + b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body + whole[2:]
    end = 4 + len(body) + 2
    landing = bytearray(exif)
    landing[4] -= (end - exif.index(b'\xff\xfe')) // 256
    tables = exif.index(b'\xff\xdb', end)
    frame = exif.index(b'\xff\xc0', end)
    return [('exif-thumbnail.jpg', exif), ('exif-length-on-thumbnail.jpg', bytes(landing)),
            ('tables-byte-inserted.jpg', exif[:tables + 10] + b'\x20' + exif[tables + 10:]),
            ('frame-byte-inserted.jpg', exif[:frame + 5] + b'\x10' + exif[frame + 5:])]


# --- flat_picture: PNG (16 bits per sample too), JPEG, GIF, BMP and plain TIFF ------------------
def bmp(header_size, width, height, bits, compression, pixel_offset, tail=b'', colours=0):
    """The file header and a DIB header of header_size bytes (zero past its first 40), then tail."""
    dib = struct.pack('<IiiHHIIiiII', header_size, width, height, 1, bits, compression, 0, 2835, 2835, colours, 0)
    if header_size > 40:
        dib += bytes(header_size - 40)
    return b'BM' + struct.pack('<IHHI', 0, 0, 0, pixel_offset) + dib + tail


def gif(width, height, frames):
    """A GIF89a of a width x height screen, a global table of two colours (black, red), the frames."""
    return b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80, 0, 0) + bytes([0, 0, 0, 255, 0, 0]) + frames + b';'


def gif_frame(left, top, width, height, indices, interlaced=False):
    """One frame of 2-colour indices, LZW of code size 2 with a clear code before every pixel, so
    that the code width stays 3 bits."""
    codes = []
    for index in indices:
        codes += [4, index]
    codes.append(5)
    bits, count, packed = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        packed.append(bits & 0xFF)
    data = b''.join(bytes([len(packed[i:i + 255])]) + packed[i:i + 255] for i in range(0, len(packed), 255))
    return (b',' + struct.pack('<HHHHB', left, top, width, height, 0x40 if interlaced else 0) + b'\x02' + data + b'\0')


def flat_seeds():
    here = os.path.join(HERE, '..', 'ImageFile', 'flat')
    for name in ('clear.gif', 'opaque.gif', 'rgb24.bmp', 'rgba32.bmp', 'rgba.tif', 'planar.tif', 'rgba16.png',
                 'rgba16-nogamma.png', 'grey16.png', 'greyalpha16.png', 'solid.jpg', 'rle8.bmp', 'rle4-gimp.bmp',
                 'rle8-gimp.bmp'):
        with open(os.path.join(here, name), 'rb') as f:
            write('flat_picture', name, f.read())
    with open(os.path.join(here, 'solid.jpg'), 'rb') as f:
        solid = f.read()
    write('flat_picture', 'solid-stray-bytes.jpg', stray_bytes(solid))
    for name, data in damaged_headers(solid, solid):
        write('flat_picture', 'solid-' + name, data)
    transparent = b'!\xf9\x04\x01\x00\x00\x00\x00'  # graphics control: colour 0 is transparent
    write('flat_picture', 'two-frames.gif', gif(3, 2, transparent + gif_frame(0, 0, 3, 2, [1, 0, 1, 0, 1, 0]) +
                                                gif_frame(1, 1, 2, 1, [1, 1])))
    write('flat_picture', 'interlaced.gif', gif(2, 5, gif_frame(0, 0, 2, 5, [1, 0] * 5, interlaced=True)))
    # Frames larger than their screen: refused before anything is decoded.
    write('flat_picture', 'frame-beyond-screen.gif', gif(1, 1, gif_frame(0, 0, 2, 2, [1, 1, 1, 1])))
    write('flat_picture', 'frame-bomb.gif', gif(1, 1, b',' + struct.pack('<HHHHB', 0, 0, 46340, 46340, 0) + b'\x02\x02\x2c\x00\x00'))
    row = bytes([0, 0, 255, 0, 255, 0, 255, 0, 0]) + bytes(3)
    write('flat_picture', 'rgb24-top-down.bmp', bmp(40, 3, -1, 24, 0, 54, row))
    write('flat_picture', 'bitfields565.bmp', bmp(40, 2, 1, 16, 3, 66, struct.pack('<III', 0xF800, 0x07E0, 0x001F) + bytes([0x1F, 0xF8, 0xE0, 0x07])))
    alpha = bytearray(bmp(56, 1, 1, 32, 3, 70, bytes([1, 2, 3, 128])))
    alpha[54:70] = struct.pack('<IIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000)  # masks inside the 56-byte header
    write('flat_picture', 'alpha-bitfields.bmp', bytes(alpha))
    write('flat_picture', 'palette4.bmp', bmp(40, 3, 1, 4, 0, 54 + 64, bytes([0, 0, 255, 0]) * 16 + bytes([0x01, 0x20, 0, 0]), colours=16))
    write('flat_picture', 'mono.bmp', bmp(40, 9, 1, 1, 0, 62, bytes([0, 0, 0, 0, 255, 255, 255, 0]) + bytes([0xAA, 0x80, 0, 0])))
    write('flat_picture', 'os2-core.bmp', b'BM' + struct.pack('<IHHI', 0, 0, 0, 26 + 6) + struct.pack('<IHHHH', 12, 1, 1, 1, 8) +
          bytes([9, 9, 9, 200, 100, 50]) + bytes([1, 0, 0, 0]))
    # Run-length codes of each kind: runs, a move right and up, ends of rows, pixels as they are
    # (padded to even bytes), the end of the picture.
    palette = b''.join(bytes([0, 255 - i, i, 0]) for i in range(16))
    write('flat_picture', 'rle8-codes.bmp', bmp(40, 4, 3, 8, 1, 54 + 64, palette + bytes(
        [1, 1, 0, 2, 1, 1, 2, 5, 0, 0, 0, 3, 7, 8, 9, 0, 0, 1]), colours=16))
    write('flat_picture', 'rle4-codes.bmp', bmp(40, 5, 2, 4, 2, 54 + 64, palette + bytes(
        [5, 0x12, 0, 0, 0, 3, 0xcd, 0xe0, 0, 2, 1, 0, 0, 1]), colours=16))
    # The 52-byte header of alpha bit fields that ends the file: its fourth mask is not there.
    write('flat_picture', 'crash-alpha-mask-past-the-end.bmp', bmp(52, 1, 1, 32, 6, 66))
    write('flat_picture', 'plain.tif', tiff([tiff_directory(5, 4, (200, 100, 50, 255), [])]))


# --- zip_listing: archive directories ----------------------------------------------------------
def zip_seeds():
    with tempfile.TemporaryDirectory() as tmp:
        for name, body in (('a.txt', b'first'), ('b.txt', b'bee'), ('c.txt', b'c' * 100)):
            with open(os.path.join(tmp, name), 'wb') as out:
                out.write(body)
        os.symlink('a.txt', os.path.join(tmp, 'link'))

        def zipped(*arguments):
            # -X: no extra attributes, so the bytes depend on little but the files' dates.
            archive = os.path.join(tmp, 'made.zip')
            if os.path.exists(archive):
                os.remove(archive)
            subprocess.check_call(['zip', '-q', '-X', *arguments[:-1], archive, *arguments[-1]], cwd=tmp)
            with open(archive, 'rb') as f:
                return f.read()
        one = zipped(['a.txt'])
        write('zip_listing', 'one-entry.zip', one)
        write('zip_listing', 'two-entries.zip', zipped(['b.txt', 'c.txt']))
        write('zip_listing', 'symbolic-link.zip', zipped('-y', ['a.txt', 'link']))
        write('zip_listing', 'zip64.zip', zipped('-fz', ['a.txt']))
        write('zip_listing', 'directory-cut-short.zip', one[:-30])
        write('zip_listing', 'end-record-only.zip', b'PK\x05\x06' + bytes(18))


# --- strings_file: localized strings -----------------------------------------------------------
def strings_seeds():
    write('strings_file', 'plain.strings', b'/* greeting */\n"key" = "value";\n"tab" = "a\\tb\\n\\"q\\"";\n')
    write('strings_file', 'unquoted-and-self.strings', b'key = value_1.2/x:$y;\n"alone";\n// line comment\n')
    write('strings_file', 'unicode-escape.strings', b'"key" = "\\U00e9\\U20AC";\n')
    write('strings_file', 'utf16le.strings', b'\xff\xfe' + '"key" = "wert";\n'.encode('utf-16-le'))
    write('strings_file', 'utf16be.strings', b'\xfe\xff' + '"key" = "wert";\n'.encode('utf-16-be'))
    write('strings_file', 'unterminated.strings', b'"key" = "value\n')
    write('strings_file', 'bad-utf8.strings', b'"key" = "\xc3";\n')


# --- xml_reader: preference files and other XML ------------------------------------------------
def xml_seeds():
    declaration = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    write('xml_reader', 'preferences.xml', declaration + b'''<userPreferences version="1.1">
  <bool name="Left Handed" value="true" default="false"/>
  <string name="Name" value="a &amp; b" default=""/>
  <uint name="Count" value="4294967295" default="0"/>
  <int name="Offset" value="-12" default="0"/>
  <float name="Size" value="2.500000" default="1.000000"/>
  <rect name="Window" value="1,2,300,400" default="0,0,0,0"/>
  <date name="Checked" value="2026-03-07:09:05:00" default="2026-03-07:09:05:00"/>
  <color name="Paint" value="0.100000,0.200000,0.300000,1.000000" default="0,0,0,1"/>
  <point name="Corner" value="5,6" default="0,0"/>
</userPreferences>
''')
    write('xml_reader', 'nested.xml', declaration + b'<root a="1"><one><two>text<![CDATA[x]]></two></one><?pi data?><three/></root>\n')
    write('xml_reader', 'bad-values.xml', declaration + b'<userPreferences><rect name="R" value="x"/><color name="C" value=""/><date name="D" value="2026-13-40:99:99:99"/></userPreferences>\n')
    write('xml_reader', 'unclosed.xml', declaration + b'<userPreferences><bool name="B" value="true">\n')
    write('xml_reader', 'utf16.xml', '<?xml version="1.0" encoding="UTF-16"?><r x="\u00e9"/>'.encode('utf-16'))


# --- iff_image_reader: tiled images in IFF chunk files ------------------------------------------
# FOR4 CIMG { TBHD (32 bytes), FOR4 TBMP { RGBA tiles: box x1 y1 x2 y2, then data } }, big-endian.
def iff_chunk(cid, data, align=4, size=None):
    out = cid + struct.pack('>I', len(data) if size is None else size) + data
    return out + b'\0' * (-len(data) % align)


def iff_group(gid, gtype, contents, align=4, size=None):
    return iff_chunk(gid, gtype + contents, align, size)


def iff_image(width, height, flags, compression, tiles, header_len=32):
    tbhd = struct.pack('>IIHHIHHIII', width, height, 0, 0, flags, 0, 0, compression, 0, 0)
    tbhd = (tbhd + b'\0' * 64)[:header_len]
    body = b''.join(iff_chunk(b'RGBA', struct.pack('>HHHH', *box) + data) for box, data in tiles)
    return iff_group(b'FOR4', b'CIMG', iff_chunk(b'TBHD', tbhd) + iff_group(b'FOR4', b'TBMP', body))


def iff_seeds():
    rgba = 3  # colour and alpha present
    raw = bytes(range(64))  # 4 x 4 pixels, A B G R each
    write('iff_image_reader', 'stored-4x4', iff_image(4, 4, rgba, 0, [((0, 0, 3, 3), raw)]))
    planes = bytes([0x8F, 0xFF]) + bytes([0x8F, 1]) + bytes([0x8F, 2]) + bytes([0x0F]) + bytes(range(16))
    write('iff_image_reader', 'rle-4x4', iff_image(4, 4, rgba, 1, [((0, 0, 3, 3), planes)]))
    qrl = b''.join(bytes([0x83, 9, 8, 7]) for _ in range(4)) + b''.join(bytes([0x83, 0x80]) for _ in range(4))
    write('iff_image_reader', 'qrl-4x4', iff_image(4, 4, rgba, 2, [((0, 0, 3, 3), qrl)]))
    qr4 = b''.join(bytes([0x03]) + bytes(range(16)) for _ in range(4))
    write('iff_image_reader', 'qr4-4x4', iff_image(4, 4, rgba, 3, [((0, 0, 3, 3), qr4)]))
    two = [((0, 2, 3, 3), raw[:32]), ((0, 0, 3, 1), raw[32:])]
    write('iff_image_reader', 'lower-tile-first', iff_image(4, 4, rgba, 0, two))
    write('iff_image_reader', 'grey-no-alpha', iff_image(2, 2, 0, 0, [((0, 0, 1, 1), bytes([1, 2, 3, 4]))]))
    write('iff_image_reader', 'box-past-width', iff_image(4, 1, rgba, 0, [((2, 0, 4, 0), bytes(12))]))
    write('iff_image_reader', 'box-reversed', iff_image(4, 1, rgba, 0, [((3, 0, 0, 0), bytes(16))]))
    write('iff_image_reader', 'header-40-bytes', iff_image(1, 1, rgba, 0, [((0, 0, 0, 0), bytes(4))], 40))
    write('iff_image_reader', 'huge-size', iff_image(60000, 60000, rgba, 0, [((0, 0, 0, 0), bytes(4))]))
    write('iff_image_reader', 'rle-count-past-plane', iff_image(3, 1, 2, 1, [((0, 0, 2, 0), bytes([0x84, 1, 0x84, 1]))]))
    write('iff_image_reader', 'cut-short', iff_image(4, 4, rgba, 0, [((0, 0, 3, 3), raw)])[:-20])
    write('iff_image_reader', 'unknown-size-group',
          iff_group(b'FOR4', b'CIMG', iff_chunk(b'GEND', b''), size=0x80000001))
    write('iff_image_reader', 'form-2-byte', iff_group(b'FORM', b'CIMG', iff_chunk(b'TBHD', bytes(32), 2), 2))
# --- layered_tiff_reader: layered TIFF documents ------------------------------------------------
# A little-endian classic TIFF: the main directory (the composite) and its sub-directories (the
# layers), each given as a list of (tag, type, values) and the raw bytes of its strips. Types:
# 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL. Strips are uncompressed, one per directory unless
# RowsPerStrip says otherwise.
TIFF_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8}


def tiff_values(kind, values):
    if kind == 2:
        return values.encode() + b'\0'
    if kind == 1:
        return bytes(values)
    if kind == 3:
        return b''.join(struct.pack('<H', v) for v in values)
    if kind == 4:
        return b''.join(struct.pack('<I', v) for v in values)
    return b''.join(struct.pack('<II', int(v * 1000), 1000) for v in values)


def tiff(directories):
    """directories[0] is the main one, the rest its sub-directories; each is (entries, strips)."""
    out = bytearray(b'II*\0\0\0\0\0')
    placed = []
    for entries, strips in directories:
        offsets = []
        for strip in strips:
            offsets.append(len(out))
            out += strip
        placed.append((entries, strips, offsets))
    ifd_offsets = []
    # Sub-directories first, so that the main one can list their offsets.
    order = list(range(1, len(placed))) + [0]
    positions = {}
    for index in order:
        entries, strips, offsets = placed[index]
        entries = list(entries)
        entries.append((273, 4, offsets))
        entries.append((279, 4, [len(s) for s in strips]))
        if index == 0 and len(placed) > 1:
            entries.append((330, 4, [positions[i] for i in range(1, len(placed))]))
        entries.sort(key=lambda e: e[0])
        blobs = {}
        for tag, kind, values in entries:
            data = tiff_values(kind, values)
            if len(data) > 4:
                if len(out) % 2:
                    out += b'\0'
                blobs[tag] = len(out)
                out += data
        if len(out) % 2:
            out += b'\0'
        positions[index] = len(out)
        out += struct.pack('<H', len(entries))
        for tag, kind, values in entries:
            data = tiff_values(kind, values)
            count = len(data) // TIFF_SIZES[kind]
            value = struct.pack('<I', blobs[tag]) if tag in blobs else data.ljust(4, b'\0')
            out += struct.pack('<HHI', tag, kind, count) + value
        out += struct.pack('<I', 0)
    struct.pack_into('<I', out, 4, positions[0])
    return bytes(out)


def tiff_directory(width, height, pixel, extra, rows=None):
    rows = height if rows is None else rows
    entries = [(256, 3, [width]), (257, 3, [height]), (258, 3, [8, 8, 8, 8]), (259, 3, [1]), (262, 3, [2]),
               (277, 3, [4]), (278, 4, [rows]), (284, 3, [1]), (338, 3, [1])] + extra
    strips = []
    first = 0
    while first < height:
        n = min(rows, height - first) if rows else height
        strips.append(bytes(pixel) * (width * n))
        first += n if n else height
    return entries, strips


def text_block(version=3, runs=(('Arial', 'Hello'),), length_delta=0):
    body = b''
    for font, text in runs:
        f = font.encode() + b'\0'
        t = text.encode() + b'\0'
        body += struct.pack('<IfBBBBiI', 0xFF0000FF, 12.0, 1, 0, 0, 0, 0, len(f)) + f + struct.pack('<I', len(t)) + t
    head = struct.pack('<HH', 0xAA01, version)
    if version >= 2:
        head += struct.pack('<ii', -5, 0)
    head += struct.pack('<i', len(runs))
    trailer = struct.pack('<7f', 1, 1, 0, 2, 3, 40, 10) if version >= 3 else b''
    total = 4 + len(head) + len(body) + len(trailer)
    return struct.pack('<I', total + length_delta) + head + body + trailer


def layered_tiff_seeds():
    v11 = 'Orbel MultiLayer TIFF V1.1'

    def main(width, height, layers, software=v11, rows=None, stack=None):
        stack = stack or '%03d, 001, ffffffff, 000, 000' % layers
        return tiff_directory(width, height, (128, 128, 128, 255),
                              [(305, 2, software), (316, 2, stack), (50784, 2, stack)], rows)

    def layer(width, height, attributes='1.000, 00000000, 1, 0, 0, 0, 1, 0, 0, 0', extra=(), rows=None):
        return tiff_directory(width, height, (10, 20, 30, 255),
                              [(285, 2, 'layer'), (286, 5, [0]), (287, 5, [0]), (50784, 2, attributes),
                               (50787, 2, '4, 0, 0, 0, 0, 0, 0, 0')] + list(extra), rows)

    write('layered_tiff_reader', 'two-layers', tiff([main(8, 8, 2), layer(8, 8), layer(4, 3, '0.500, 00000000, 0, 1, 0, 0, 1, 4, 0, 0')]))
    write('layered_tiff_reader', 'text-layer',
          tiff([main(8, 8, 1), layer(6, 2, '1.000, 00000000, 1, 0, 0, 0, 165, 0, 0, 0',
                                     [(50786, 1, list(text_block(runs=(('Arial', 'Hi'), ('Serif', 'there')))))])]))
    write('layered_tiff_reader', 'text-layer-version-1',
          tiff([main(8, 8, 1), layer(6, 2, '1.000, 00000000, 1, 0, 0, 0, 165, 0, 0, 0',
                                     [(50786, 1, list(text_block(version=1)))])]))
    write('layered_tiff_reader', 'text-block-bad-length',
          tiff([main(8, 8, 1), layer(6, 2, '1.000, 00000000, 1, 0, 0, 0, 165, 0, 0, 0',
                                     [(50786, 1, list(text_block(length_delta=3)))])]))
    write('layered_tiff_reader', 'auxiliary-image',
          tiff([main(8, 8, 1), layer(4, 4, '1.000, 00000000, 1, 0, 1, 0, 1, 0, 0, 0'), tiff_directory(3, 2, (1, 2, 3, 4), [])]))
    write('layered_tiff_reader', 'strips-of-two-rows', tiff([main(8, 8, 1), layer(5, 5, rows=2)]))
    write('layered_tiff_reader', 'version-1', tiff([main(8, 8, 1, 'Orbel MultiLayer TIFF V1.0'), layer(8, 8)]))
    write('layered_tiff_reader', 'plain', tiff([tiff_directory(5, 4, (200, 100, 50, 255), [(305, 2, 'Some Editor')])]))
    # Damaged: a layer's RowsPerStrip of 0 and above its height, more layers announced than
    # stored, a thumbnail index past the list, an auxiliary image that is not there.
    write('layered_tiff_reader', 'rows-per-strip-0', tiff([main(8, 8, 1), layer(4, 4, rows=0)]))
    write('layered_tiff_reader', 'rows-per-strip-above-height', tiff([main(8, 8, 1), layer(4, 4, rows=9)]))
    write('layered_tiff_reader', 'short-sub-directory-list', tiff([main(8, 8, 3), layer(4, 4)]))
    write('layered_tiff_reader', 'thumbnail-index-past-the-list',
          tiff([main(8, 8, 1, stack='001, 001, 00000000, 999'), layer(4, 4)]))
    write('layered_tiff_reader', 'auxiliary-image-missing',
          tiff([main(8, 8, 1), layer(4, 4, '1.000, 00000000, 1, 0, 1, 0, 1, 0, 0, 0')]))
    whole = tiff([main(8, 8, 1), layer(8, 8)])
    write('layered_tiff_reader', 'cut-short', whole[:len(whole) // 2])


# --- recording_reader: recording files (actions, events, property values, attachments) -----------
# The fuzz target registers the action "Fuzz" and the event codes 22 and 29; 00000001.tif exists
# beside the file.
def recording_seeds():
    declaration = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    action = (b'<action><type>Fuzz</type><start>1.500000</start><properties><dict>'
              b'<key>x</key><real>2.5</real><key>type</key><integer>-3</integer>'
              b'<key>name</key><string>a &#38; b</string><key>color</key><array><real>0.5</real><null/></array>'
              b'<key>inner</key><dict><key>u</key><integer>0x1F</integer><key>t</key><true/></dict>'
              b'<key>image</key><image path="00000001.tif"/></dict></properties>'
              b'<events><event><type>Fuzz</type><typeid>22</typeid><properties><dict><key>x</key><false/></dict>'
              b'</properties></event></events></action>')
    whole = declaration + b'<recording version="1.2"><duration>3.000000</duration><actions>' + action + b'</actions></recording>\n'
    write('recording_reader', 'recording.xml', whole)
    write('recording_reader', 'capital-root-unknown-elements',
          b'<Recording><note><x/></note><actions><action><type> Fuzz </type><extra/><properties><array/><dict/></properties>'
          b'</action></actions></Recording>')
    write('recording_reader', 'root-actions', b'<actions/>')
    write('recording_reader', 'missing-typeid', b'<recording><actions><action><type>Fuzz</type><events><event/></events></action></actions></recording>')
    write('recording_reader', 'unknown-typeid', b'<recording><actions><action><type>Fuzz</type><events><event><typeid>2</typeid></event></events></action></actions></recording>')
    write('recording_reader', 'unknown-type', b'<recording><actions><action><type>Foo</type></action></actions></recording>')
    write('recording_reader', 'two-dicts', b'<recording><actions><action><type>Fuzz</type><properties><dict/><dict/></properties></action></actions></recording>')
    write('recording_reader', 'image-outside', b'<recording><actions><action><type>Fuzz</type><properties><dict><key>i</key><image path="../00000001.tif"/></dict></properties></action></actions></recording>')
    write('recording_reader', 'dictionary-without-value', b'<recording><actions><action><type>Fuzz</type><properties><dict><key>k</key></dict></properties></action></actions></recording>')
    write('recording_reader', 'nested-containers', b'<recording><actions><action><type>Fuzz</type><properties><dict><key>a</key><array><array><dict><key>b</key><array/></dict></array></array></dict></properties></action></actions></recording>')
    write('recording_reader', 'cut-short', whole[:len(whole) * 2 // 3])


# --- psd_reader: PSD documents ------------------------------------------------------------------
# Header, colour mode data, image resources, layer records with their channels, global mask info,
# then the merged image. All integers big-endian.
def psd_block(key, data):
    return b'8BIM' + key + struct.pack('>I', len(data)) + data + (b'\0' if len(data) % 2 else b'')


def psd_record(width, height, channels, key=b'norm', opacity=255, flags=0, name=b'Layer', blocks=b'',
               top=0, left=0, mask=b''):
    rec = struct.pack('>iiiiH', top, left, top + height, left + width, len(channels))
    for cid, data in channels:
        rec += struct.pack('>hI', cid, len(data))
    field = bytes([len(name)]) + name
    field += b'\0' * (-len(field) % 4)
    extra = struct.pack('>I', len(mask)) + mask + struct.pack('>I', 0) + field + blocks
    rec += b'8BIM' + key + bytes([opacity, 0, flags, 0]) + struct.pack('>I', len(extra)) + extra
    return rec


def psd(width, height, records, composite=None, channels=3, depth=8, mode=3, resources=b'', count=None):
    out = b'8BPS' + struct.pack('>H6xHIIHH', 1, channels, height, width, depth, mode)
    out += struct.pack('>I', 0) + struct.pack('>I', len(resources)) + resources
    info = b''
    if records:
        info = struct.pack('>h', len(records) if count is None else count)
        info += b''.join(r for r, _ in records)
        info += b''.join(d for _, chans in records for _, d in chans)
    section = struct.pack('>I', len(info)) + info + struct.pack('>I', 0)
    out += struct.pack('>I', len(section)) + section
    if composite is None:
        composite = struct.pack('>H', 0) + bytes(width * height * channels * depth // 8)
    return out + composite


def psd_layer(width, height, channels, **kw):
    return (psd_record(width, height, channels, **kw), channels)


def rle_rows(rows):
    return struct.pack('>H', 1) + b''.join(struct.pack('>H', len(r)) for r in rows) + b''.join(rows)


def psd_seeds():
    w, h = 4, 3
    plane = bytes(range(w * h))
    raw = struct.pack('>H', 0) + plane
    rle = rle_rows([bytes([0xFD, 7])] * h)
    literal = rle_rows([bytes([3]) + plane[r * w:(r + 1) * w] for r in range(h)])
    zipped = struct.pack('>H', 2) + zlib.compress(plane)
    predicted = bytearray(plane)
    for r in range(h):
        for x in range(w - 1, 0, -1):
            predicted[r * w + x] = (predicted[r * w + x] - predicted[r * w + x - 1]) & 0xFF
    zip_pred = struct.pack('>H', 3) + zlib.compress(bytes(predicted))
    rgba = [(-1, rle), (0, raw), (1, literal), (2, zipped)]
    resources = b'8BIM' + struct.pack('>HHI', 1005, 0, 16) + struct.pack('>IHHIHH', 72 << 16, 1, 1, 72 << 16, 1, 1)
    luni = psd_block(b'luni', struct.pack('>I', 3) + struct.pack('>HHH', 0x47, 0xFC, 0x6E) + b'\0\0')
    write('psd_reader', 'layers', psd(w, h, [
        psd_layer(w, h, rgba, name=b'Sky', blocks=psd_block(b'lclr', bytes([0, 4, 0, 0, 0, 0, 0, 0]))),
        psd_layer(w, h, [(0, raw), (1, zip_pred), (2, raw)], key=b'mul ', opacity=127, flags=0x2B, blocks=luni),
        psd_layer(2, 2, [(0, struct.pack('>H', 0) + bytes(4))], top=-1, left=3, key=b'scrn'),
    ], resources=resources))
    composite = rle_rows([bytes([0xFD, 9])] * (h * 3))
    write('psd_reader', 'flattened-rle', psd(w, h, [], composite=composite))
    write('psd_reader', 'flattened-zip', psd(w, h, [], composite=struct.pack('>H', 2) + zlib.compress(plane * 3)))
    write('psd_reader', 'grey', psd(w, h, [psd_layer(w, h, [(0, raw), (-1, rle)])], channels=1, mode=1))
    samples16 = b''.join(struct.pack('>H', v * 257) for v in plane)
    write('psd_reader', 'depth-16', psd(w, h, [psd_layer(w, h, [(0, struct.pack('>H', 2) + zlib.compress(samples16))])],
                                        depth=16))
    write('psd_reader', 'layers-cut-short', psd(w, h, [psd_layer(w, h, rgba)])[:150])
    write('psd_reader', 'count-32767', psd(w, h, [psd_layer(w, h, rgba)], count=32767))
    write('psd_reader', 'mask-length-10', psd(w, h, [psd_layer(w, h, rgba, mask=bytes(10))]))
    write('psd_reader', 'literal-past-the-data', psd(w, h, [psd_layer(w, h, [(0, rle_rows([bytes([9, 1])] * h))])]))
    write('psd_reader', 'compression-7', psd(w, h, [psd_layer(w, h, [(0, struct.pack('>H', 7) + plane)])]))
    write('psd_reader', 'bad-deflate', psd(w, h, [psd_layer(w, h, [(0, struct.pack('>HHH', 2, 0x789C, 0xFFFF))])]))
    # Layer groups: an opening record (divider type 1) above its layers, a bounding one (type 3)
    # below them; nested ones may carry "lsdk". Then damaged ones: an end without a group, a group
    # never ended, a divider too short for its type, and groups nested 64 deep.
    def divider(kind, key=b'pass', block=b'lsct'):
        return psd_block(block, struct.pack('>I', kind) + (b'8BIM' + key if key else b''))

    def group_open(name, opacity=255, flags=0, block=b'lsct'):
        return psd_layer(0, 0, [], name=name, opacity=opacity, flags=flags, blocks=divider(1, block=block))

    def group_end(block=b'lsct'):
        return psd_layer(0, 0, [], name=b'</Layer group>', blocks=divider(3, b'norm', block))

    layer = psd_layer(w, h, [(0, raw)], name=b'Inside')
    write('psd_reader', 'groups', psd(w, h, [
        group_end(), group_end(b'lsdk'), layer, group_open(b'Inner', 204, 0x02, b'lsdk'), layer,
        group_open(b'Outer', 255, 0, b'lsct')]))
    write('psd_reader', 'group-end-without-group', psd(w, h, [layer, group_end(), layer]))
    write('psd_reader', 'group-never-ended', psd(w, h, [layer, group_open(b'Open', 128, 0x02), layer]))
    write('psd_reader', 'group-divider-short',
          psd(w, h, [psd_layer(w, h, [(0, raw)], blocks=psd_block(b'lsct', b'\0\1'))]))
    write('psd_reader', 'groups-nested-deep', psd(w, h, [group_end(b'lsdk')] * 64 + [layer] +
                                                 [group_open(b'G', 128, 0, b'lsdk')] * 64))
    # ImageMagick's own files, and GIMP's with layer groups (testdata/ImageFile/psd/README).
    for name in ('layered-rle.psd', 'layered-zip.psd', 'rgb16.psd'):
        with open(os.path.join(HERE, '..', 'ImageFile', 'psd', name), 'rb') as f:
            write('psd_reader', 'imagemagick-' + name[:-4], f.read())
    for name in ('group-80.psd', 'group-hidden.psd'):
        with open(os.path.join(HERE, '..', 'ImageFile', 'psd', name), 'rb') as f:
            write('psd_reader', 'gimp-' + name[:-4], f.read())


# --- tzd_reader: TZD layered files --------------------------------------------------------------
# One zlib stream of: i16 version, i16 0, i32 width, i32 height, i16 layer count, (version 3) u32
# composite offset; per layer a u32 length and the record (UTF name, type byte, i32 x, y, width,
# height, opacity, visible, blend code, (version 2+) locked, u32 pixel bytes, A R G B words rows
# from the top, u32 mask bytes, style count, i16 resource count); then the composite's words.
# Laid out exactly as the writer saves (the same fields, order and sizes).
def tzd_record(name, x, y, width, height, words=None, opacity=100, visible=1, blend=0, locked=0, version=3,
               pixel_bytes=None, tail=b'\0\0\0\0\0\0\0'):
    if words is None:
        words = [0xFF000000 | (i * 0x010203) & 0xFFFFFF for i in range(width * height)]
    body = struct.pack('>h', len(name)) + name + bytes([0]) + struct.pack('>iiii', x, y, width, height)
    body += bytes([opacity, visible, blend]) + (bytes([locked]) if version >= 2 else b'')
    body += struct.pack('>I', len(words) * 4 if pixel_bytes is None else pixel_bytes)
    body += b''.join(struct.pack('>I', w) for w in words) + tail
    return struct.pack('>I', len(body)) + body


def tzd(width, height, records, version=3, count=None, composite_word=0xFF336699, composite_at=None):
    head = struct.pack('>hhiih', version, 0, width, height, len(records) if count is None else count)
    body = b''.join(records)
    if version < 3:
        return zlib.compress(head + body)
    at = len(head) + 4 + len(body) if composite_at is None else composite_at
    stream = head + struct.pack('>I', at) + body + struct.pack('>I', composite_word) * (width * height)
    return zlib.compress(stream)


def tzd_seeds():
    half = [0x807F0000, 0xFF102030, 0x00000000, 0x40FFFFFF]
    write('tzd_reader', 'two-layers', tzd(6, 4, [tzd_record(b'Layer 001', 1, 1, 2, 2, half, opacity=50, blend=10),
                                                tzd_record(b'top', -1, 2, 3, 3, locked=1, blend=12)]))
    write('tzd_reader', 'empty-layer', tzd(4, 4, [tzd_record(b'Layer 001', 0, 0, 0, 0, [])]))
    write('tzd_reader', 'no-layers', tzd(3, 3, []))
    write('tzd_reader', 'version-1', tzd(4, 3, [tzd_record(b'old', 0, 0, 2, 2, version=1)], version=1))
    write('tzd_reader', 'version-2', tzd(4, 3, [tzd_record(b'old', 0, 0, 2, 2, version=2, locked=1)], version=2))
    write('tzd_reader', 'pixel-count-wrong', tzd(4, 4, [tzd_record(b'x', 0, 0, 2, 2, pixel_bytes=12)]))
    write('tzd_reader', 'composite-past-the-data', tzd(4, 4, [tzd_record(b'x', 0, 0, 1, 1)], composite_at=9999))
    whole = tzd(5, 5, [tzd_record(b'cut', 0, 0, 4, 4)])
    write('tzd_reader', 'cut-short', whole[:len(whole) // 2])
    write('tzd_reader', 'not-zlib', b'8BPS\0\1 not a zlib stream')


# --- geometry_object_reader: kernel object stream -------------------------------------------------
# One framed object: the class name and a zero byte, then the payload; ints and doubles big-endian.
# Besides the kernel classes that are readable, the seeds use the abstract classes and the test classes of
# Geometry_testsupport (AG_TEST_SEGMENT: int dim, t0, t1, p0, p1, box; AG_TEST_PLANE: origin, eu,
# ev, box; AG_TEST_NEST: int 0 or 1 and one nested object). A box is an int count and two corners.
def geometry_seeds():
    def name(text):
        return text.encode() + b'\0'

    def ints(*values):
        return b''.join(struct.pack('>i', v) for v in values)

    def doubles(*values):
        return b''.join(struct.pack('>d', v) for v in values)

    def box(*corners):
        return ints(len(corners) // 2) + doubles(*corners)

    segment = name('AG_TEST_SEGMENT') + ints(2) + doubles(0, 1, 0, 0, 3, 4) + box(0, 0, 3, 4)
    plane = name('AG_TEST_PLANE') + doubles(0, 0, 0, 2, 0, 0, 0, 3, 0) + ints(0)
    write('geometry_object_reader', 'pob1', name('AG_POB1'))
    write('geometry_object_reader', 'pob2-then-more', name('AG_POB2') + b'rest')
    write('geometry_object_reader', 'segment-with-box', segment)
    write('geometry_object_reader', 'segment-without-box', name('AG_TEST_SEGMENT') + ints(1) + doubles(-1, 1, 5, 6) + ints(0))
    write('geometry_object_reader', 'plane', plane)
    write('geometry_object_reader', 'nest-of-three', (name('AG_TEST_NEST') + ints(1)) * 2 + segment)
    write('geometry_object_reader', 'nest-empty', name('AG_TEST_NEST') + ints(0))
    write('geometry_object_reader', 'list-before-lists', name('AG_LIST') + ints(0))
    write('geometry_object_reader', 'unknown-class', name('AG_FOO'))
    write('geometry_object_reader', 'name-without-zero', b'AG_POB1')
    write('geometry_object_reader', 'box-count-huge', name('AG_TEST_SEGMENT') + ints(2) + doubles(0, 1, 0, 0, 3, 4) + ints(0x7fffffff) + doubles(0, 0))
    write('geometry_object_reader', 'box-short-corner', segment[:-12])
    # Splines: dim, form, ctype, degree, spans, rat, knot runs (length, value), points, box.
    def run(length, value):
        return ints(length) + doubles(value)

    write('geometry_object_reader', 'spline-line',
          name('AG_SPLINE') + ints(2, 0, 0, 1, 1, 0) + run(1, 0.0) + run(1, 1.0) + doubles(0, 0, 1, 0) + ints(0))
    write('geometry_object_reader', 'spline-rational-cubic-with-box',
          name('AG_SPLINE') + ints(2, 0, 0, 3, 2, 1) + run(3, 0.0) + run(1, 1.0) + run(3, 2.0)
          + doubles(0, 0, 1, 1, 2, 0.5, 2, -1, 1, 3, 3, 2, 4, 0, 1) + box(0, -1, 4, 3))
    write('geometry_object_reader', 'spline-no-spans', name('AG_SPLINE') + ints(11, 2, 3, 1, 0, 0))
    write('geometry_object_reader', 'spline-run-longer-than-degree',
          name('AG_SPLINE') + ints(2, 0, 0, 2, 1, 0) + run(3, 0.0) + run(0, 1.0))
    write('geometry_object_reader', 'spline-spans-2-31-short', name('AG_SPLINE') + ints(2, 0, 0, 3, 0x7fffffff, 0) + run(3, 0.0))
    write('geometry_object_reader', 'nested-too-deep', (name('AG_TEST_NEST') + ints(1)) * 300 + name('AG_TEST_NEST') + ints(0))
    # Lists: a count and that many framed objects. Parts: a count of shells. Assemblies: a count of
    # parts, then a box of count 0 or 3.
    line = name('AG_SPLINE') + ints(2, 0, 0, 1, 1, 0) + run(1, 0.0) + run(1, 1.0) + doubles(0, 0, 1, 0) + ints(0)
    cubic = (name('AG_SPLINE') + ints(2, 0, 0, 3, 2, 1) + run(3, 0.0) + run(1, 1.0) + run(3, 2.0)
             + doubles(0, 0, 1, 1, 2, 0.5, 2, -1, 1, 3, 3, 2, 4, 0, 1) + box(0, -1, 4, 3))
    write('geometry_object_reader', 'list-of-splines', name('AG_LIST') + ints(2) + line + cubic)
    write('geometry_object_reader', 'list-in-list', name('AG_LIST') + ints(2) + name('AG_LIST') + ints(1) + line + segment)
    write('geometry_object_reader', 'list-count-2-31-one-object', name('AG_LIST') + ints(0x7fffffff) + line)
    write('geometry_object_reader', 'lists-nested-too-deep', (name('AG_LIST') + ints(1)) * 300 + name('AG_LIST') + ints(0))
    write('geometry_object_reader', 'assembly-two-parts-with-box',
          name('AG_ASSEMBLY') + ints(2) + (name('AG_PART') + ints(0)) * 2 + box(0, 0, 0, 1, 2, 3))
    write('geometry_object_reader', 'assembly-holding-a-spline', name('AG_ASSEMBLY') + ints(1) + line + ints(0))
    write('geometry_object_reader', 'assembly-box-count-2', name('AG_ASSEMBLY') + ints(0) + box(0, 0, 1, 1))
    # Curves: dim, form, nbs, the splines as framed objects, a box of count 0 or dim. Curve lists:
    # per curve the int 1 and the framed curve, then the int 0.
    line2 = name('AG_SPLINE') + ints(2, 0, 0, 1, 1, 0) + run(1, 1.0) + run(1, 2.0) + doubles(1, 0, 1, 1) + ints(0)
    curve = name('AG_CURVE') + ints(2, 0, 2) + line + line2 + box(0, 0, 1, 1)
    write('geometry_object_reader', 'curve-two-lines-with-box', curve)
    write('geometry_object_reader', 'curve-dim-17', name('AG_CURVE') + ints(17, 0, 1) + line + ints(0))
    write('geometry_object_reader', 'curve-holding-a-list', name('AG_CURVE') + ints(2, 0, 1) + name('AG_LIST') + ints(0) + ints(0))
    write('geometry_object_reader', 'curve-box-count-1', name('AG_CURVE') + ints(2, 0, 1) + line + box(0, 1))
    write('geometry_object_reader', 'curve-nbs-2-31-short', name('AG_CURVE') + ints(2, 0, 0x7fffffff) + line)
    write('geometry_object_reader', 'curve-list-of-two', name('AG_CRVS_LIST') + ints(1) + curve + ints(1) + curve + ints(0))
    write('geometry_object_reader', 'curve-list-flag-2', name('AG_CRVS_LIST') + ints(1) + curve + ints(2))
    # Points: dim, the coordinates and a box flag 0 or 1. Control-point lists: n, dim, the points,
    # a box. Lists of them: per list the int 1 and the framed list, then the int 0 and a 3-D box.
    write('geometry_object_reader', 'point-3d-with-box', name('AG_POINT') + ints(3) + doubles(1, 2, 3) + ints(1))
    write('geometry_object_reader', 'point-0d', name('AG_POINT') + ints(0))
    write('geometry_object_reader', 'point-flag-2', name('AG_POINT') + ints(2) + doubles(1, 2) + ints(2))
    write('geometry_object_reader', 'point-dim-2-31', name('AG_POINT') + ints(0x7fffffff) + doubles(1))
    cpl = name('AG_CP_LIST') + ints(2, 2) + doubles(0, 0, 1, 3) + box(0, 0, 1, 3)
    write('geometry_object_reader', 'cp-list-two-points-with-box', cpl)
    write('geometry_object_reader', 'cp-list-2-31-points-cut-short', name('AG_CP_LIST') + ints(0x7fffffff, 2) + doubles(0, 0))
    write('geometry_object_reader', 'cpl-list-of-two', name('AG_CPL_LIST') + ints(1) + cpl + ints(1) + cpl + ints(0) + box(0, 0, 0, 1, 3, 0))
    # Spline arrays: dim, nu, nv, the points row by row from the bottom, a box.
    write('geometry_object_reader', 'sp-array-3-by-2', name('AG_SP_ARRAY') + ints(2, 3, 2) + doubles(*range(12)) + box(0, 1, 10, 11))
    write('geometry_object_reader', 'sp-array-nu-2-31', name('AG_SP_ARRAY') + ints(2, 2, 0x7fffffff) + doubles(0, 0, 1, 1, 2))
    write('geometry_object_reader', 'sp-array-box-count-1', name('AG_SP_ARRAY') + ints(2, 1, 1) + doubles(0, 0) + box(0, 1))
    # Surface lists: as curve lists, with test planes standing in for surfaces.
    write('geometry_object_reader', 'surface-list-of-two', name('AG_SRFS_LIST') + (ints(1) + plane) * 2 + ints(0))
    write('geometry_object_reader', 'cpl-list-box-count-4', name('AG_CPL_LIST') + ints(1) + cpl + ints(0) + box(0, 0, 0, 0, 1, 1, 1, 1))


# --- hvq_counter_file: the error-report counter file "HVQConfigure" ------------------------------
# Five lines "key=decimal" in a fixed order; reading stops at the first line that does not match.
def hvq_counter_seeds():
    good = b'CrashCount=1\nSessionStartCount=2\nCleanCloseCount=1\nUpTime=340\nCalUpTime=5000000000\n'
    write('hvq_counter_file', 'well-formed', good)
    write('hvq_counter_file', 'first-two-lines', good[:good.index(b'CleanClose')])
    write('hvq_counter_file', 'no-equals', b'CrashCount 1\n')
    write('hvq_counter_file', 'trailing-letters', b'CrashCount=12abc\nSessionStartCount=2\n')
    write('hvq_counter_file', 'count-past-2-32', b'CrashCount=4294967296\n')
    write('hvq_counter_file', 'negative-count', b'CrashCount=-2147483648\nSessionStartCount=-1\n')
    write('hvq_counter_file', 'time-past-2-63', good.replace(b'340', b'9223372036854775808'))
    write('hvq_counter_file', 'crlf-and-blanks', good.replace(b'\n', b'\r\n\n '))
    write('hvq_counter_file', 'binary', bytes(range(256)))


# --- snapshot_messages: the companion programs' lines and the capture's time stamp -------------
# The first byte picks the size of the chunks the line reader is fed (its value % 16 + 1).
def snapshot_message_seeds():
    write('snapshot_messages', 'messages', b'receiveSnapshot\nupdatePromptResult 2\r\nfoo\n\n')
    write('snapshot_messages', 'prompt-results', b'updatePromptResult -2147483648\nupdatePromptResult 3\n'
          b'updatePromptResult 2147483648\nupdatePromptResult 1x\n')
    write('snapshot_messages', 'line-too-long', b'receiveSnapshot\n' + b'x' * 300 + b'\nreceiveSnapshot\n')
    write('snapshot_messages', 'longest-line', b'y' * 256 + b'\n')
    write('snapshot_messages', 'time-stamp', b'2026-12-12 22:05:30 +0100\n')
    write('snapshot_messages', 'time-year-0-east', b'0000-01-01 00:30:00 +0100')
    write('snapshot_messages', 'time-leap-days', b'2024-02-29 12:00:00 -0530\n2023-02-29 12:00:00 +0000\n')
    write('snapshot_messages', 'time-out-of-range', b'2026-12-12 24:00:00 +2400\n9999-12-31 23:59:59 -2359\n')
    write('snapshot_messages', 'binary', bytes(range(256)))


# --- brush_export: a brush texture file, or an exported brush file ------------------------------
# The first byte picks the reader: even, the rest is a texture file (TIFF) that the brush editor
# loads and makes icons of; odd, the rest is a brush file that is read, then exported again.
def texture_directory(width, height, samples, bits, pixel, extra=()):
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [1]),
               (262, 3, [2 if samples >= 3 else 1]), (277, 3, [samples]), (278, 4, [height]),
               (284, 3, [1])] + list(extra)
    return entries, [bytes(pixel) * (width * height)]


def brush_document(texture='grain.tif', name='Grain', body_extra=''):
    preset = ('<strokeParameters spacingBias="0.5" spacingNoise="0" colorJitterH="0" colorJitterS="0" '
              'colorJitterL="0" opacityJitter="0" radiusJitter="0" rotationJitter="0" useMarkerBlend="false" '
              'useStrokeTimer="false" rotateToStroke="false" scaleSaturation="false" profile="hardSolid" '
              'stampBlendStyle="normal"/>'
              '<brushParameters minRadius="2" maxRadius="12" minOpacity="1" maxOpacity="1" squish="1" angle="0" '
              'paintOpacity="1" smear="false" wetness="1" strength="1" blending="1"/>'
              '<mediaType value="custom" cmdId="0"/>'
              '<personalized name="%s" icon="" useTextureIcon="true"/>' % name)
    if texture:
        preset += '<customBrush type="texture" name="%s"/>' % texture
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<brushPresets version="1.3"><brush name="%s">%s'
            '<default>%s</default>%s</brush></brushPresets>\n' % (name, preset, preset, body_extra)).encode()


def brush_export_seeds():
    texture = lambda data: b'\0' + data
    brush = lambda data: b'\1' + data
    rgba = tiff([texture_directory(8, 8, 4, 8, (200, 40, 40, 255), [(338, 3, [1])])])
    write('brush_export', 'rgba.tif', texture(rgba))
    write('brush_export', 'grey.tif', texture(tiff([texture_directory(8, 8, 1, 8, (128,))])))
    write('brush_export', 'grey-alpha.tif', texture(tiff([texture_directory(8, 8, 2, 8, (128, 200), [(338, 3, [1])])])))
    write('brush_export', 'rgb.tif', texture(tiff([texture_directory(8, 8, 3, 8, (10, 20, 30))])))
    write('brush_export', 'sixteen-bit.tif', texture(tiff([texture_directory(4, 4, 1, 16, (1, 2))])))
    write('brush_export', 'wider-than-a-texture.tif', texture(tiff([texture_directory(5000, 1, 4, 8, (1, 2, 3, 255))])))
    # A directory claiming 60000 x 60000 with one short strip: refused before any pixel is read.
    entries, _ = texture_directory(1, 1, 4, 8, (1, 2, 3, 255))
    entries = [(256, 4, [60000]), (257, 4, [60000])] + entries[2:]
    write('brush_export', 'size-bomb.tif', texture(tiff([(entries, [b'\1\2\3\4'])])))
    write('brush_export', 'zero-width.tif', texture(tiff([texture_directory(0, 8, 4, 8, (1, 2, 3, 4))])))
    write('brush_export', 'cut-short.tif', texture(rgba[:len(rgba) // 2]))
    past = bytearray(rgba)
    struct.pack_into('<I', past, 4, 0x7FFFFF00)  # the first directory far past the end of the file
    write('brush_export', 'directory-past-the-end.tif', texture(bytes(past)))
    write('brush_export', 'not-a-picture.tif', texture(b'hello, brush'))
    write('brush_export', 'empty.tif', texture(b''))
    write('brush_export', 'brush.xml', brush(brush_document()))
    write('brush_export', 'brush-without-texture.xml', brush(brush_document(texture='')))
    write('brush_export', 'brush-texture-outside.xml', brush(brush_document(texture='../../etc/passwd')))
    write('brush_export', 'brush-cut-short.xml', brush(brush_document()[:300]))
    write('brush_export', 'brush-wrong-root.xml', brush(brush_document().replace(b'brushPresets', b'colours')))
    write('brush_export', 'brush-name-markup.xml', brush(brush_document(name='&lt;b&gt;&amp;&quot;')))


# --- brush_group_import and notice_package: archives the brush import and the notices unpack ------
def zip_archive(entries):
    """A zip archive of (name, bytes, is_link) entries, dated 2020-01-01, deflated."""
    import io
    import zipfile
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', zipfile.ZIP_DEFLATED) as archive:
        for name, body, link in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if link:
                info.create_system = 3
                info.external_attr = 0o120777 << 16
            archive.writestr(info, body)
    return buffer.getvalue()


def brush_group_import_seeds():
    # The group's XML named after the archive ("group.zip" in the target) and a texture it uses.
    tif = tiff([texture_directory(8, 8, 4, 8, (200, 40, 40, 255), [(338, 3, [1])])])
    write('brush_group_import', 'group.zip', zip_archive([('group.xml', brush_document(texture='grain.tif'), False),
                                                          ('grain.tif', tif, False)]))
    write('brush_group_import', 'other-xml-name.zip', zip_archive([('brushes.xml', brush_document(texture=''), False)]))
    write('brush_group_import', 'no-xml.zip', zip_archive([('grain.tif', tif, False)]))
    write('brush_group_import', 'xml-cut-short.zip', zip_archive([('group.xml', brush_document()[:300], False)]))
    write('brush_group_import', 'texture-outside.zip',
          zip_archive([('group.xml', brush_document(texture='../../etc/passwd'), False)]))
    write('brush_group_import', 'entry-outside.zip', zip_archive([('../group.xml', brush_document(texture=''), False)]))
    write('brush_group_import', 'texture-link.zip', zip_archive([('group.xml', brush_document(texture='grain.tif'), False),
                                                                 ('grain.tif', b'/etc/passwd', True)]))
    write('brush_group_import', 'unpacks-too-large.zip', zip_archive([('group.xml', brush_document(texture=''), False),
                                                                      ('zeros.tif', bytes(4 << 20), False)]))
    whole = zip_archive([('group.xml', brush_document(texture=''), False)])
    write('brush_group_import', 'directory-cut-short.zip', whole[:-30])
    write('brush_group_import', 'not-a-zip.zip', b'<brushPresets/>')


def notice_package_seeds():
    page = b'<html><body><img src="welcome.png"></body></html>'
    write('notice_package', 'welcome.zip', zip_archive([('welcome.html', page, False), ('welcome_hd.html', page, False),
                                                        ('welcome.png', png(1, 1, 2, 8, [bytes([1, 2, 3])]), False)]))
    write('notice_package', 'escape.zip', zip_archive([('../escape.html', page, False)]))
    write('notice_package', 'absolute.zip', zip_archive([('/tmp/absolute.html', page, False)]))
    write('notice_package', 'symlink.zip', zip_archive([('welcome.html', b'/etc/passwd', True)]))
    write('notice_package', 'nested.zip', zip_archive([('pages/welcome.html', page, False)]))
    write('notice_package', 'unpacks-too-large.zip', zip_archive([('welcome.html', bytes(4 << 20), False)]))
    whole = zip_archive([('welcome.html', page, False)])
    write('notice_package', 'cut-short.zip', whole[:len(whole) // 2])
    write('notice_package', 'empty', b'')


# --- capture_handover and clipboard_picture: pictures from other programs -----------------------
def capture_handover_seeds():
    # The time stamp, a NUL byte, then "image.png" (the target's split); no NUL: no time file.
    picture = png(3, 2, 6, 8, [bytes(range(12)), bytes(range(12, 24))])
    write('capture_handover', 'with-time.bin', b'2026-12-12 22:05:25 +0100\x00' + picture)
    write('capture_handover', 'without-time.png', picture)
    write('capture_handover', 'time-not-parsed.bin', b'yesterday\x00' + picture)
    wide = png_chunk(b'IHDR', struct.pack('>IIBBBBB', 300, 1, 8, 6, 0, 0, 0))
    write('capture_handover', 'wider-than-a-canvas.png', b'\x89PNG\r\n\x1a\n' + wide)
    write('capture_handover', 'cut-short.png', picture[:40])
    write('capture_handover', 'a-jpeg.jpg', jpeg(8, 8, 3))
    write('capture_handover', 'not-a-picture', b'hello')


def clipboard_picture_seeds():
    write('clipboard_picture', 'rgba.png', png(3, 2, 6, 8, [bytes(range(12)), bytes(range(12, 24))]))
    write('clipboard_picture', 'grey16.png', png(2, 1, 0, 16, [bytes([0x12, 0x34, 0xAB, 0xCD])]))
    write('clipboard_picture', 'rgb.jpg', jpeg(16, 12, 3))
    write('clipboard_picture', 'rgb24.bmp', bmp(40, 2, 2, 24, 0, 54, bytes(range(16))))
    header = png_chunk(b'IHDR', struct.pack('>IIBBBBB', 40000, 1, 8, 6, 0, 0, 0))
    write('clipboard_picture', 'wider-than-a-canvas.png', b'\x89PNG\r\n\x1a\n' + header)
    header = png_chunk(b'IHDR', struct.pack('>IIBBBBB', 6000, 6000, 16, 6, 0, 0, 0))
    write('clipboard_picture', 'over-the-decode-limit.png', b'\x89PNG\r\n\x1a\n' + header)
    write('clipboard_picture', 'cut-short.png', png(3, 2, 6, 8, [bytes(12), bytes(12)])[:45])
    write('clipboard_picture', 'text', b'not a picture at all')


if __name__ == '__main__':
    brush_export_seeds()
    swap_seeds()
    picture_seeds()
    flat_seeds()
    zip_seeds()
    strings_seeds()
    xml_seeds()
    iff_seeds()
    layered_tiff_seeds()
    recording_seeds()
    psd_seeds()
    tzd_seeds()
    geometry_seeds()
    hvq_counter_seeds()
    snapshot_message_seeds()
    brush_group_import_seeds()
    notice_package_seeds()
    capture_handover_seeds()
    clipboard_picture_seeds()
