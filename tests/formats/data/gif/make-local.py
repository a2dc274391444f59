#!/usr/bin/env python3
# make-local.py IN OUT: moves IN's global colour table into its first frame's image descriptor as a
# local table and writes the inverse colours as the global table, so that only a reader that
# takes the frame's own table gets the colours right.
import sys

data = bytearray(open(sys.argv[1], 'rb').read())
packed = data[10]
assert packed & 0x80, 'no global colour table'
size = 3 * (2 << (packed & 7))
table = data[13:13 + size]
pos = 13 + size
while data[pos] == 0x21:  # skip extensions: introducer, label, sub-blocks
    pos += 2
    while data[pos]:
        pos += data[pos] + 1
    pos += 1
assert data[pos] == 0x2C, 'no image descriptor'
desc = data[pos:pos + 10]
desc[9] = (desc[9] & 0x40) | 0x80 | (packed & 7)
out = data[:13] + bytes(255 - b for b in table) + data[13 + size:pos] + desc + table + data[pos + 10:]
open(sys.argv[2], 'wb').write(out)
