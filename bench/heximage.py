#!/usr/bin/env python3
"""heximage.py - compares the memory images of two Intel HEX files

Usage: heximage.py FIRST.HEX SECOND.hex

Reads both files (data and end records; 1AH padding after the end record
allowed), checks every checksum, and compares the bytes loaded at every
address. Exits 0 when the images are equal, 1 with the first differences
otherwise.
"""

import sys


def read_image(path):
    memory = {}
    with open(path, "rb") as f:
        text = f.read().split(b"\x1a", 1)[0].decode("ascii")
    ended = False
    for number, record in enumerate(text.split(), 1):
        if ended:
            sys.exit("%s: record %d after the end record" % (path, number))
        if not record.startswith(":"):
            sys.exit("%s: record %d does not start with ':'" % (path, number))
        data = bytes.fromhex(record[1:])
        if len(data) < 5 or len(data) != data[0] + 5:
            sys.exit("%s: record %d has the wrong length" % (path, number))
        if sum(data) & 0xFF:
            sys.exit("%s: record %d has a bad checksum" % (path, number))
        address = data[1] << 8 | data[2]
        if data[3] == 0:
            for i, byte in enumerate(data[4:-1]):
                where = (address + i) & 0xFFFF
                if where in memory and memory[where] != byte:
                    sys.exit("%s: address %04XH loaded twice" % (path, where))
                memory[where] = byte
        elif data[3] == 1:
            ended = True
        else:
            sys.exit("%s: record %d has type %02XH" % (path, number, data[3]))
    if not ended:
        sys.exit("%s: no end record" % path)
    return memory


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    first, second = read_image(sys.argv[1]), read_image(sys.argv[2])
    if first == second:
        print("same image: %d bytes" % len(first))
        return 0
    differences = sorted(a for a in set(first) | set(second) if first.get(a) != second.get(a))
    print("images differ at %d addresses" % len(differences))
    for a in differences[:20]:
        print("  %04XH: %s  %s" % (a, "%02X" % first[a] if a in first else "--",
                                   "%02X" % second[a] if a in second else "--"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
