#!/usr/bin/env python3
"""Layer floods for the readers: make-floods.py KIND COUNT OUT  (KIND: tzd, psd, wpi, wac).
Also writes OUT.xml, a recording that opens OUT."""
import struct, sys, zlib

def be16(v): return struct.pack('>H', v & 0xFFFF)
def be32(v): return struct.pack('>I', v & 0xFFFFFFFF)

def tzd(n):
    w, h = 64, 64
    s = bytearray(be16(3) + be16(0) + be32(w) + be32(h) + be16(n) + be32(0))
    for i in range(n):
        name = b'L%d' % i
        rec = be16(len(name)) + name + b'\0' + be32(0) + be32(0) + be32(0) + be32(0)
        rec += bytes([100, 1, 0, 0]) + be32(0) + be32(0) + b'\0' + be16(0)
        s += be32(len(rec)) + rec
    s[14:18] = be32(len(s))
    s += be32(0xFF808080) * (w * h)
    return zlib.compress(bytes(s), 9)

def psd(n):
    w, h = 64, 64
    out = b'8BPS' + be16(1) + bytes(6) + be16(3) + be32(h) + be32(w) + be16(8) + be16(3) + be32(0) + be32(0)
    info = bytearray(be16(n))
    chans = bytearray()
    for i in range(n):
        x, y = i % w, (i // w) % h
        info += be32(y) + be32(x) + be32(y + 1) + be32(x + 1) + be16(4)
        for cid in (-1, 0, 1, 2):
            info += be16(cid) + be32(3)
        info += b'8BIMnorm' + bytes([255, 0, 0, 0])
        name = b'L%d' % i
        field = (len(name) + 1 + 3) // 4 * 4
        extra = be32(0) + be32(0) + bytes([len(name)]) + name + bytes(field - 1 - len(name))
        info += be32(len(extra)) + extra
        chans += (be16(0) + bytes([255])) + (be16(0) + bytes([i & 255])) + (be16(0) + bytes([0])) + (be16(0) + bytes([128]))
    info += chans
    if len(info) % 2:
        info += b'\0'
    section = be32(len(info)) + bytes(info) + be32(0)
    out += be32(len(section)) + section
    out += be16(0) + bytes([128]) * (3 * w * h)
    return out

def wpi(n):
    def b(*v): return bytes(x & 0xFF for x in v)
    out = bytearray(b(0x01, 0x06, 0x01, 0x02, 0x00, 0x00))
    for l in range(n):
        if l:
            out += b(0xF1, 0x03, 0x80)
        out += b(0xF1, 0x03, 0x01)
        for p in range(2):
            X, Y = (10 * p + 7 * l) % 20000, (5 * p + 3 * l) % 20000
            out += b(0x64, 0x06, 1, 0, 2, 0) + b(0x61, 0x06, X >> 8, X, Y >> 8, Y)
        out += b(0xF1, 0x03, 0x00)
    return bytes(out)

def wac(n):
    parts = ['<?xml version="1.0" ?><ink>']
    for l in range(n):
        parts.append('<tracegroup id="layer%d"><trace contextRef="#c">%d %d 0 512,%d %d 0 512</trace></tracegroup>'
                     % (l, l % 500, l % 300, l % 500 + 5, l % 300 + 5))
    parts.append('</ink>')
    return ''.join(parts).encode()

def psd_of(side, n, rect, channel):
    """8-bit RGB, side x side, layers of rectangle rect(i) and channels channel(i, id) (stored bytes)."""
    out = b'8BPS' + be16(1) + bytes(6) + be16(3) + be32(side) + be32(side) + be16(8) + be16(3) + be32(0) + be32(0)
    info = bytearray(be16(n))
    chans = bytearray()
    for i in range(n):
        info += b''.join(be32(v) for v in rect(i)) + be16(4)
        for cid in (-1, 0, 1, 2):
            data = channel(i, cid)
            info += be16(cid) + be32(len(data))
            chans += data
        info += b'8BIMnorm' + bytes([255, 0, 0, 0])
        extra = be32(0) + be32(0) + bytes(4)
        info += be32(len(extra)) + extra
    info += chans
    if len(info) % 2:
        info += b'\0'
    section = be32(len(info)) + bytes(info) + be32(0)
    out += be32(len(section)) + section
    # The merged image grey, RLE-packed: runs of 128.
    row = bytes([129, 128]) * (side // 128) + (bytes([257 - side % 128, 128]) if side % 128 > 1 else
                                              bytes([0, 128]) if side % 128 else b'')
    return out + be16(1) + be16(len(row)) * (3 * side) + row * (3 * side)

def psd_transparent(n, side=6400):
    """Canvas-sized zip-packed layers, transparency 0 under white."""
    clear = be16(2) + zlib.compress(bytes(side * side), 9)
    white = be16(2) + zlib.compress(b'\xff' * (side * side), 9)
    return psd_of(side, n, lambda i: (0, 0, side, side), lambda i, cid: clear if cid == -1 else white)

def psd_one_page(n, cells, side=6400):
    """Layers of one opaque pixel (cells 1) or one opaque 128 x 128 page, each on a page of its own
    (again from the first once the canvas's pages are used), RLE-packed."""
    across = side // 128
    row = b'\x00\xff' if cells == 1 else bytes([257 - cells, 255])
    plane = be16(1) + be16(len(row)) * cells + row * cells
    def rect(i):
        page = i % (across * across)
        top, left = page // across * 128, page % across * 128
        return (top, left, top + cells, left + cells)
    return psd_of(side, n, rect, lambda i, cid: plane)

def wpi_points(n):
    """One stroke of n points."""
    def b(*v): return bytes(x & 0xFF for x in v)
    out = bytearray(b(0x01, 0x06, 0x01, 0x02, 0x00, 0x00, 0xF1, 0x03, 0x01))
    for p in range(n):
        X, Y = (p * 7) % 20000, (p * 3) % 20000
        out += b(0x61, 0x06, X >> 8, X, Y >> 8, Y)
    return bytes(out)

def wac_points(points, traces):
    """One layer of traces strokes of points points each."""
    trace = '<trace contextRef="#c">' + ','.join(['1'] * points) + '</trace>'
    return ('<?xml version="1.0" ?><ink><tracegroup id="layer0">' + trace * traces + '</tracegroup></ink>').encode()

RECORDING = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<recording version="1.2">
  <duration>0.200000</duration>
  <actions>
    <action>
      <type>OpenFile</type>
      <start>0.100000</start>
      <properties>
        <dict>
          <key>fileToOpen</key>
          <string>%s</string>
          <key>fileToSave</key>
          <string></string>
          <key>isTarvexFile</key>
          <%s/>
          <key>okToFlatten</key>
          <false/>
          <key>openAsReadOnly</key>
          <false/>
          <key>openAsTemplate</key>
          <%s/>
          <key>saveAnswer</key>
          <integer>0</integer>
          <key>saveAsCopy</key>
          <false/>
        </dict>
      </properties>
    </action>
  </actions>
</recording>
'''

if __name__ == '__main__':
    kind, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == 'wpi-sparse':
        # A descriptor, then n bytes of zero-length packets (tag 0, length 0) left as a hole.
        with open(out, 'wb') as f:
            f.write(bytes([0x01, 0x06, 0x01, 0x02, 0x00, 0x00]))
            f.truncate(6 + n)
    else:
        data = {'tzd': tzd, 'psd': psd, 'wpi': wpi, 'wac': wac, 'psd-transparent': psd_transparent,
                'psd-pixels': lambda n: psd_one_page(n, 1), 'psd-pages': lambda n: psd_one_page(n, 128),
                'wpi-points': wpi_points, 'wac-points': lambda n: wac_points(n, 1),
                'wac-traces': lambda n: wac_points(1, n)}[kind](n)
        open(out, 'wb').write(data)
    import os
    open(out + '.xml', 'w').write(RECORDING % (os.path.abspath(out), *(['true' if kind.startswith(('wpi', 'wac')) else 'false'] * 2)))
