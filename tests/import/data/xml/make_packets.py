#!/usr/bin/env python3
"""Writes the XML packets the import tests read: etree.xml by Python's xml.etree.ElementTree,
exporter.xml by the rules of our own XML exporter, latin.xml in windows-1252. The rows are the
ones XMLImportTest.cpp expects (kRows there)."""
import xml.etree.ElementTree as ET

COLUMNS = ["ID", "NAME", "Unit_Price", "NOTE"]
ROWS = [
    ["1", "Fish & Chips", "3.50", 'He said "hi" <loudly> & left'],
    ["2", "Cr\u00e8me br\u00fbl\u00e9e \u2603 \U0001F600", "12", "line one\r\nline two"],
    ["3", "", "0", "tab\there"],
    None,  # a row element without attributes: every column empty
]


def etree_packet(path):
    packet = ET.Element("DATAPACKET", {"Version": "2.0"})
    fields = ET.SubElement(ET.SubElement(packet, "METADATA"), "FIELDS")
    for name in COLUMNS:
        ET.SubElement(fields, "FIELD", {"attrname": name, "fieldtype": "string"})
    rowdata = ET.SubElement(packet, "ROWDATA")
    for row in ROWS:
        ET.SubElement(rowdata, "ROW", dict(zip(COLUMNS, row)) if row else {})
    ET.indent(packet)
    ET.ElementTree(packet).write(path, encoding="UTF-8", xml_declaration=True)


def convert(text):
    # Our exporter's escaping: four characters; line breaks and the rest are copied.
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def exporter_packet(path, rows, encoding=None, charset="utf-8"):
    types = {"ID": "Integer", "Unit_Price": "Currency"}
    declaration = '<?xml version="1.0" %sstandalone="yes"?>' % (
        'encoding="%s" ' % encoding if encoding else "")
    lines = [declaration, '<DATAPACKET Version="2.0">', "<METADATA>", "<FIELDS>"]
    for name in COLUMNS:
        lines.append('<FIELD FieldName="%s" DisplayLabel="%s" FieldType="%s" FieldClass="TField"/>'
                     % (name, name, types.get(name, "String")))
    lines += ["</FIELDS>", "</METADATA>", "<ROWDATA>"]
    for row in rows:
        attributes = " ".join('%s="%s"' % (n, convert(v)) for n, v in zip(COLUMNS, row)) if row else ""
        lines.append("<ROW %s/>" % attributes)
    lines += ["</ROWDATA>", "</DATAPACKET>"]
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode(charset))


etree_packet("etree.xml")
exporter_packet("exporter.xml", ROWS)
exporter_packet("latin.xml", [["7", "Cr\u00e8me br\u00fbl\u00e9e", "2.5", "\u00a9 \u00e6\u00f8\u00e5"]],
                encoding="windows-1252", charset="cp1252")
