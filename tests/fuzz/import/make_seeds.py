#!/usr/bin/python3
"""Writes the seed inputs of ZorbinTextFuzz and DBFReadFuzz: the files that
tests/import/data/write_sources.py writes, and dBASE headers made by hand that each end the
reading with an error. Run it from anywhere; it replaces the two seed folders' files."""
import os
import shutil
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", "..", ".."))
text_seeds = os.path.join(here, "seeds", "ZorbinTextFuzz")
dbf_seeds = os.path.join(here, "seeds", "DBFReadFuzz")
for folder in (text_seeds, dbf_seeds):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

sources = tempfile.mkdtemp()
subprocess.run(["/usr/bin/python3", os.path.join(root, "tests", "import", "data", "write_sources.py"), sources], check=True)


def read(name):
    with open(os.path.join(sources, name), "rb") as f:
        return f.read()


def seed(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- text: byte 0 the delimiter (0 ',', 1 ';', 2 tab, 5 fixed width), byte 1 the quote (0 '"', 1 "'")
seed(text_seeds, "minimal-utf8", b"\x00\x00" + read("minimal-utf8.csv"))
seed(text_seeds, "all-bom", b"\x00\x03" + read("all-bom.csv"))
seed(text_seeds, "semicolon-1252", b"\x01\x00" + read("semicolon-1252.csv"))
seed(text_seeds, "tab-lf", b"\x02\x00" + read("tab-lf.txt"))
seed(text_seeds, "apostrophe", b"\x00\x01" + read("apostrophe.csv"))
seed(text_seeds, "fixed-width", b"\x05\x03Code Name\n\n001Smith\n   \t\n002Jones     Extra")
seed(text_seeds, "open-quote", b"\x00\x00" + b'1,"a\r\nb",x\n2,"c""\nd"\r3,"open\n')

# ---- dBASE: the table, then "\n--memo--\n" and the memo file
MEMO = b"\n--memo--\n"
for name, memo in [("db3", "dbt"), ("clp", "dbt"), ("fp", "fpt"), ("vfp", "fpt"), ("cyrillic", "dbt")]:
    seed(dbf_seeds, name, read(name + ".dbf") + MEMO + read(name + "." + memo))
seed(dbf_seeds, "deleted", read("deleted.dbf"))
seed(dbf_seeds, "nulls", read("nulls.dbf"))


def table(fields, records, version=0x03, count=None, header=None, length=None, terminator=True):
    record_length = 1 + sum(f[2] for f in fields)
    head = struct.pack(
        "<B3BIHH17xB2x",
        version, 124, 1, 2,
        len(records) if count is None else count,
        32 + 32 * len(fields) + 1 if header is None else header,
        (record_length if length is None else length) & 0xFFFF,
        0x03,
    )
    for name, kind, size in fields:
        head += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), size, 0)
    if terminator:
        head += b"\r"
    return head + b"".join(records) + b"\x1a"


one = [("A", "C", 2)]
seed(dbf_seeds, "count-ffffffff", table(one, [b" ab", b" cd"], count=0xFFFFFFFF))
seed(dbf_seeds, "header-length-0", table(one, [b" ab"], header=0))
seed(dbf_seeds, "header-length-65535", table(one, [b" ab"], header=65535))
seed(dbf_seeds, "fields-2046x255", table([("F", "C", 255)] * 2046, []))
seed(dbf_seeds, "descriptors-cut", table(one, [], header=32 + 3 * 32 + 1, terminator=False))
memo_field = [("NOTES", "M", 10)]
dbt = struct.pack("<I508x", 2) + b"text\x1a\x1a"
seed(dbf_seeds, "dbt-block-ffffffff", table(memo_field, [b"  4294967295"], version=0x83) + MEMO + dbt)


def fpt(block_size, kind, length, text):
    return struct.pack(">IHH504x", 9, 0, block_size) + struct.pack(">II", kind, length) + text


fpt_table = table(memo_field, [b"          8"], version=0xF5)
seed(dbf_seeds, "fpt-length-ffffffff", fpt_table + MEMO + fpt(64, 1, 0xFFFFFFFF, b"text"))
seed(dbf_seeds, "fpt-block-size-0", fpt_table + MEMO + fpt(0, 1, 4, b"text"))
seed(dbf_seeds, "fpt-memo", fpt_table + MEMO + fpt(64, 1, 4, b"text"))
shutil.rmtree(sources)
