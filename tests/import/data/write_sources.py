#!/usr/bin/python3
"""Writes the import tests' source files into a folder, with other programs than ours:
delimited text by Python's csv module and dBASE tables by python3-dbf. manifest.json beside them
holds, per file, the values written and, for the tables, what python3-dbfread reads back.

Usage: write_sources.py FOLDER
"""
import csv
import datetime
import decimal
import json
import os
import sys
import warnings

warnings.simplefilter("ignore")
import dbf  # noqa: E402  (python3-dbf)
import dbfread  # noqa: E402  (python3-dbfread)

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
manifest = {"csv": {}, "dbf": {}}

# ---- delimited text ----------------------------------------------------------------------

HEADER = ["id", "text", "note"]
COMMON = [
    ["1", "plain", "x"],
    ["2", "a,b", ""],  # the delimiter inside, an empty field
    ["3", 'say "hi"', "y"],  # quotes inside
    ["4", "line1\r\nline2", "z"],  # CR LF inside
    ["5", "line1\nline2", '"'],  # LF inside; a lone quote
    ["6", 'quote"\r\nafter', '""'],  # a doubled quote right before a line break
    ["7", "ends with the delimiter,", ""],  # the line ends with the delimiter
    ["8", " padded ", "\tx\t"],  # blanks and tabs around the value
    ["9", "semi;colon\ttab", "'single'"],
]
LATIN = ["10", "café Ünïcödé Grüße", "€uro ½ ñ"]
CJK = ["11", "日本語のテキスト", "中文，逗号"]


BLANKS = "".join(chr(c) for c in range(33))


def write_csv(name, rows, encoding, **dialect):
    path = os.path.join(folder, name)
    with open(path, "w", encoding=encoding, newline="") as f:
        csv.writer(f, **dialect).writerows([HEADER] + rows)
    delimiter = dialect.get("delimiter", ",")
    quote = dialect.get("quotechar", '"')
    quoting = dialect.get("quoting", csv.QUOTE_MINIMAL)

    def imported(value):
        # A quoted value keeps its blanks; an unquoted one is trimmed of blanks and control
        # characters. The csv module quotes (all values here are texts) by its quoting mode.
        quoted = quoting in (csv.QUOTE_ALL, csv.QUOTE_NONNUMERIC) or any(
            c in value for c in (delimiter, quote, "\r", "\n"))
        return value if quoted else value.strip(BLANKS)

    manifest["csv"][name] = {
        "delimiter": delimiter,
        "quote": quote,
        "encoding": {"utf-8-sig": "UTF-8", "utf-8": "UTF-8", "cp1252": "windows-1252"}[encoding],
        "rows": rows,
        "imported": [[imported(v) for v in row] for row in rows],
    }


write_csv("minimal-utf8.csv", COMMON + [LATIN, CJK], "utf-8")
write_csv("all-bom.csv", COMMON + [LATIN, CJK], "utf-8-sig", quoting=csv.QUOTE_ALL)
write_csv("semicolon-1252.csv", COMMON + [LATIN], "cp1252", delimiter=";")
write_csv("tab-lf.txt", COMMON + [LATIN, CJK], "utf-8", delimiter="\t", lineterminator="\n")
write_csv("apostrophe.csv", COMMON + [LATIN], "utf-8", quotechar="'", quoting=csv.QUOTE_NONNUMERIC)

# ---- dBASE tables -------------------------------------------------------------------------

MEMO700 = "".join(chr(ord("a") + i % 26) for i in range(700))
MEMO300 = "memo line one\r\n" + "".join(chr(ord("A") + i % 26) for i in range(285))
BASE_SPECS = "NAME C(20); QTY N(8,2); BORN D; OK L; NOTES M"
BASE_ROWS = [
    ("Ann", 1.5, datetime.date(2001, 2, 3), True, MEMO700),
    ("Bob", 2, None, None, ""),
    ("Cyd", -3.25, datetime.date(1999, 12, 31), False, MEMO300),
    ("Dee Dee", 0, datetime.date(2024, 2, 29), True, "short"),
]
VFP_SPECS = BASE_SPECS + "; CNT I; DBL B; CUR Y; STAMP T"
VFP_EXTRA = [
    (5, 2.25, decimal.Decimal("12.34"), datetime.datetime(2020, 1, 2, 3, 4, 5)),
    (-7, -1e-3, decimal.Decimal("-0.5"), None),
    (-2147483647, 6.02214076e23, decimal.Decimal("922337203685477.5807"), datetime.datetime(1999, 12, 31, 23, 59, 59)),
    (0, 0.0, decimal.Decimal("0"), datetime.datetime(2024, 2, 29, 12, 0, 0)),
]


def plain(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, decimal.Decimal):
        return str(value)  # exact; compared as a number
    if isinstance(value, bytes):
        return None
    return value


def write_table(name, specs, rows, dbf_type, codepage="cp1252", deleted=()):
    path = os.path.join(folder, name)
    table = dbf.Table(path, specs, dbf_type=dbf_type, codepage=codepage)
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for index in deleted:
        dbf.delete(table[index])
    table.close()

    read = dbfread.DBF(path, load=True, char_decode_errors="strict")
    # dbfread keeps live and deleted records apart; put them back in file order.
    live, gone = list(read.records), list(read.deleted)
    ordered = [gone.pop(0) if i in deleted else live.pop(0) for i in range(len(rows))]
    fields = [f.name for f in read.fields]
    manifest["dbf"][name] = {
        "fields": fields,
        "deleted": [i in deleted for i in range(len(rows))],
        "written": [[plain(v) for v in row] for row in rows],
        "dbfread": [[plain(r[f]) for f in fields] for r in ordered],
    }


write_table("db3.dbf", BASE_SPECS, BASE_ROWS, "db3")
write_table("clp.dbf", BASE_SPECS, BASE_ROWS, "clp")
write_table("fp.dbf", BASE_SPECS, BASE_ROWS, "fp")
write_table("vfp.dbf", VFP_SPECS, [b + e for b, e in zip(BASE_ROWS, VFP_EXTRA)], "vfp")
write_table(
    "cyrillic.dbf",
    BASE_SPECS,
    [("Привет", 1, datetime.date(2010, 5, 6), True, "Съешь же ещё этих мягких французских булок")],
    "db3",
    codepage="cp1251",
)
write_table(
    "deleted.dbf",
    "ID N(3,0); NAME C(10)",
    [(i, "rec%d" % i) for i in range(1, 10)],
    "db3",
    deleted=(0, 1),
)
write_table("nulls.dbf", "NAME C(10) NULL; QTY N(5,0)", [("a", 1), ("b", 2)], "vfp")

with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=1)
