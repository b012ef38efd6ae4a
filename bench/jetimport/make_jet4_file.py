#!/usr/bin/env python3
"""Writes a Jet 4 database file of a given size for measuring the import: the Jet 4 fixture
password_V2003_no-password.mdb with data pages of its Table1 (ID Long, Data Text) appended,
each row a number and a text of words, and the table's definition pointed at a usage map of
its own that names every page (its row count raised to match).

    make_jet4_file.py FIXTURE OUT MEGABYTES
"""
import random
import struct
import sys

PAGE = 4096


def row_bytes(number, text):
    data = b"\xff\xfe" + text.encode("latin-1")  # the compressed form: one byte a character
    # columns, ID, Data, end of data, Data's offset, one variable column, null mask (both set)
    return (struct.pack("<H", 2) + struct.pack("<i", number) + data +
            struct.pack("<HHH", 6 + len(data), 6, 1) + b"\x03")


def data_page(tdef, rows):
    page = bytearray(PAGE)
    end = PAGE
    offsets = []
    for r in rows:
        end -= len(r)
        page[end:end + len(r)] = r
        offsets.append(end)
    header = 14 + 2 * len(rows)
    struct.pack_into("<BBHI", page, 0, 1, 1, end - header, tdef)
    struct.pack_into("<H", page, 12, len(rows))
    for i, o in enumerate(offsets):
        struct.pack_into("<H", page, 14 + 2 * i, o)
    return bytes(page)


def main():
    fixture, out, megabytes = sys.argv[1], sys.argv[2], int(sys.argv[3])
    d = bytearray(open(fixture, "rb").read())
    first_data = d.find(b"\xff\xfeOne") // PAGE
    tdef = struct.unpack_from("<I", d, first_data * PAGE + 4)[0]
    words = ("Andromeda Nebel Sternbild Größe Helligkeit Übersicht Kälte Straße Été déjà "
             "Galaxie Komet Planet Mond Sonne Äquator Zenit Ekliptik").split()
    rng = random.Random(7)
    number = 4
    pages = [first_data]
    target = megabytes * 1024 * 1024
    while len(d) < target - 2 * PAGE:
        rows, used = [], 16
        while True:
            text = " ".join(rng.choice(words) for _ in range(rng.randint(8, 20)))
            r = row_bytes(number, text)
            if used + len(r) + 2 > PAGE:
                break
            rows.append(r)
            used += len(r) + 2
            number += 1
        pages.append(len(d) // PAGE)
        d += data_page(tdef, rows)
    # The usage map: type 0, from page 0, a bit for every data page of the table.
    bitmap = bytearray(pages[-1] // 8 + 1)
    for p in pages:
        bitmap[p // 8] |= 1 << (p % 8)
    map_row = b"\x00" + struct.pack("<I", 0) + bytes(bitmap)
    if len(map_row) > PAGE - 16:
        sys.exit("too many pages for one usage map row")
    map_page = len(d) // PAGE
    page = bytearray(PAGE)
    start = PAGE - len(map_row)
    page[start:] = map_row
    struct.pack_into("<BBHI", page, 0, 1, 1, start - 16, tdef)
    struct.pack_into("<HH", page, 12, 1, start)
    d += page
    struct.pack_into("<I", d, tdef * PAGE + 16, number - 1)
    struct.pack_into("<I", d, tdef * PAGE + 55, map_page << 8)
    open(out, "wb").write(d)
    print(f"{out}: {len(d)} bytes, {number - 1} rows of Table1")


if __name__ == "__main__":
    main()
