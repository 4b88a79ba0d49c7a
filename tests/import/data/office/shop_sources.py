#!/usr/bin/python3
"""The rows of the "files from other software" import tests, written by other programs than ours.

    shop_sources.py FOLDER     writes into FOLDER, with Python's csv module, xml.etree and gnumeric:
        shop.csv            UTF-8, ",", quotes only where needed (csv.QUOTE_MINIMAL), header
        shop-bom.csv        UTF-8 with a byte-order mark, ";", every value quoted (csv.QUOTE_ALL)
        shop-1251.csv       windows-1251, tab, every text quoted (csv.QUOTE_NONNUMERIC)
        shop-more.csv       like shop.csv, the same shape with other rows (MORE_ROWS)
        shop-reordered.csv  like shop.csv, the header's columns in another order and letter case
        shop.txt            fixed-width text in UTF-8 by str.ljust, a header line, the columns at FIXED_WIDTHS and
                            the last one unpadded; FIXED_ROWS, the rows as such text holds them
        shop.xml            a data packet of typed fields (attrname/fieldtype), by xml.etree
        shop-plain.xml      an ordinary XML document of the rows, one element per value, by
                            xml.etree (no data packet)
        shop.xls            ssconvert (gnumeric) from shop.csv
        shop-reordered.xls  ssconvert from shop-reordered.csv
        rows.json           ROWS and MORE_ROWS as the table holds them afterwards
    shop_sources.py --office   writes beside this script, with LibreOffice (soffice, and the
        dBASE driver of libreoffice-base-drivers) from the shop.csv written here: shop.dbf in UTF-8
        and shop-1251.dbf in windows-1251, neither with a code page mark (as LibreOffice writes
        them); commit what it writes (CI has no LibreOffice).

A row: id, name, price, ordered_on, ordered_at, at_time, note; "" is an empty cell.
"""
import csv
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

COLUMNS = ["id", "name", "price", "ordered_on", "ordered_at", "at_time", "note"]
ROWS = [
    ["1", "Привет мир", "8.75", "2024-02-02", "2024-01-15 10:20:30", "10:20:30", "first"],
    ["2", 'Say "hi", then go', "1234.5", "2024-12-31", "2024-12-31 23:59:59", "23:59:59", ""],
    ["3", "line one\nline two", "0.1", "2000-02-29", "2000-02-29 00:00:00", "00:00:01", "x"],
    ["4", "  spaces  ", "-3.25", "1999-01-01", "", "", ""],
    ["5", "Ёлка; tab\there", "1000000.99", "", "2030-06-15 08:00:00", "08:00:00", "last"],
]
MORE_ROWS = [
    ["6", "Второй файл", "2.5", "2023-03-04", "2023-03-04 05:06:07", "05:06:07", "more"],
    ["7", "plain", "100", "2022-11-30", "", "12:00:00", ""],
]


# Fixed-width text holds no line break or tab in a value: there they are blanks.
FIXED_WIDTHS = [4, 20, 12, 12, 21, 10]
FIXED_ROWS = [[v.replace("\n", " ").replace("\t", " ") for v in row] for row in ROWS]


def write_fixed(path):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for row in [COLUMNS] + FIXED_ROWS:
            f.write("".join(v.ljust(w) for v, w in zip(row, FIXED_WIDTHS)) + row[-1] + "\n")


def write_csv(path, rows, encoding, delimiter, quoting, columns=COLUMNS):
    with open(path, "w", encoding=encoding, newline="") as f:
        writer = csv.writer(f, delimiter=delimiter, quoting=quoting)
        writer.writerow(columns)
        for row in rows:
            values = [row[COLUMNS.index(c)] for c in columns]
            if quoting == csv.QUOTE_NONNUMERIC:
                # Numbers as numbers (left unquoted), the rest as text.
                values = [float(v) if c in ("id", "price") and v else v for c, v in zip(columns, values)]
                values = [int(v) if isinstance(v, float) and v.is_integer() else v for v in values]
            writer.writerow(values)


def packet_date(value, kind):
    if not value:
        return None
    if kind == "date":
        return value.replace("-", "")
    if kind == "time":
        return value + "000"
    day, time = value.split(" ")
    return day.replace("-", "") + "T" + time + "000"


def write_packet(path):
    types = {"id": ("i4", {}), "name": ("string", {"WIDTH": "80"}), "price": ("fixed", {"DECIMALS": "2", "WIDTH": "10"}),
             "ordered_on": ("date", {}), "ordered_at": ("dateTime", {}), "at_time": ("time", {}),
             "note": ("string", {"WIDTH": "60"})}
    packet = ET.Element("DATAPACKET", {"Version": "2.0"})
    fields = ET.SubElement(ET.SubElement(packet, "METADATA"), "FIELDS")
    for name in COLUMNS:
        kind, extra = types[name]
        ET.SubElement(fields, "FIELD", dict({"attrname": name, "fieldtype": kind}, **extra))
    rowdata = ET.SubElement(packet, "ROWDATA")
    for row in ROWS:
        attributes = {}
        for name, value in zip(COLUMNS, row):
            kind = types[name][0]
            if kind in ("date", "dateTime", "time"):
                value = packet_date(value, {"dateTime": "datetime"}.get(kind, kind))
            elif kind != "string" and not value:
                value = None
            if value is not None:
                attributes[name] = value
        ET.SubElement(rowdata, "ROW", attributes)
    ET.indent(packet)
    ET.ElementTree(packet).write(path, encoding="UTF-8", xml_declaration=True)


def write_plain_xml(path):
    root = ET.Element("items")
    for row in ROWS:
        item = ET.SubElement(root, "item")
        for name, value in zip(COLUMNS, row):
            ET.SubElement(item, name).text = value
    ET.indent(root)
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def write_sources(folder):
    os.makedirs(folder, exist_ok=True)
    write_csv(os.path.join(folder, "shop.csv"), ROWS, "utf-8", ",", csv.QUOTE_MINIMAL)
    write_csv(os.path.join(folder, "shop-bom.csv"), ROWS, "utf-8-sig", ";", csv.QUOTE_ALL)
    write_csv(os.path.join(folder, "shop-1251.csv"), ROWS, "cp1251", "\t", csv.QUOTE_NONNUMERIC)
    write_csv(os.path.join(folder, "shop-more.csv"), MORE_ROWS, "utf-8", ",", csv.QUOTE_MINIMAL)
    reordered = ["NOTE", "Price", "id", "at_time", "Name", "ordered_AT", "ordered_on"]
    write_csv(os.path.join(folder, "shop-reordered.csv"), ROWS, "utf-8", ",", csv.QUOTE_MINIMAL,
              [c.lower() for c in reordered])
    # The header as written keeps its letter case.
    with open(os.path.join(folder, "shop-reordered.csv"), encoding="utf-8", newline="") as f:
        text = f.read().split("\r\n", 1)
    with open(os.path.join(folder, "shop-reordered.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(",".join(reordered) + "\r\n" + text[1])
    write_fixed(os.path.join(folder, "shop.txt"))
    write_packet(os.path.join(folder, "shop.xml"))
    write_plain_xml(os.path.join(folder, "shop-plain.xml"))
    for name in ("shop", "shop-reordered"):
        subprocess.run(["ssconvert", os.path.join(folder, name + ".csv"), os.path.join(folder, name + ".xls")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "rows.json"), "w", encoding="utf-8") as f:
        json.dump({"columns": COLUMNS, "rows": ROWS, "more_rows": MORE_ROWS, "fixed_rows": FIXED_ROWS,
                   "fixed_widths": FIXED_WIDTHS}, f, ensure_ascii=False)


def write_office():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        write_csv(os.path.join(tmp, "shop.csv"), ROWS, "utf-8", ",", csv.QUOTE_MINIMAL)
        # CSV filter: "," separated, '"' quoted, UTF-8 (76), from line 1, types detected; the
        # dBASE filter's character set: UTF-8 (76) or windows-1251 (34).
        for charset, name in (("76", "shop.dbf"), ("34", "shop-1251.dbf")):
            out = os.path.join(tmp, charset)
            subprocess.run(["soffice", "--headless", "--infilter=CSV:44,34,76,1,,1033,false,true,true",
                            "--convert-to", "dbf:dBase:" + charset, "--outdir", out, os.path.join(tmp, "shop.csv")],
                           check=True, stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(out, "shop.dbf"), os.path.join(here, name))


if __name__ == "__main__":
    if sys.argv[1:] == ["--office"]:
        write_office()
    else:
        write_sources(sys.argv[1])
