#pragma once

// What the HTML and XML export tests share: the outside readers (xmllint, Python's html.parser and
// xml.etree) and a table of awkward values with what each format must read back.

#include "tests/export/TextExportFixtures.h"

#include <QJsonObject>
#include <QVariant>

namespace tidewell::test {

// xmllint finds nothing wrong: exit 0 and an empty stderr (in HTML mode it reports errors but
// still exits 0).
inline void ExpectLintClean(const QString &Path, bool Html)
{
    QStringList args{QStringLiteral("--noout")};
    if (Html)
        args << QStringLiteral("--html");
    args << Path;
    const ToolRun r = RunTool(QStringLiteral("xmllint"), args);
    EXPECT_EQ(r.code, 0) << Path.toStdString();
    EXPECT_EQ(r.err, QByteArray()) << Path.toStdString();
}

inline QJsonObject ReadJsonTool(const QString &Script, const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/") + Script, Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// title, links, stylesheets, tables (rows of [class, text] cells).
inline QJsonObject ReadHtml(const QString &Path)
{
    return ReadJsonTool(QStringLiteral("read-html"), Path);
}

// root, version, fields and rows, each a list of [name, value] pairs.
inline QJsonObject ReadXml(const QString &Path)
{
    return ReadJsonTool(QStringLiteral("read-xml"), Path);
}

// The cells of one table as "class:text" per row.
inline QStringList TableRows(const QJsonArray &Table)
{
    QStringList rows;
    for (const QJsonValue &row : Table) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toArray()[0].toString() + QLatin1Char(':') + cell.toArray()[1].toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Name/value pairs as "name=value".
inline QStringList Pairs(const QJsonArray &List)
{
    QStringList pairs;
    for (const QJsonValue &p : List)
        pairs << p.toArray()[0].toString() + QLatin1Char('=') + p.toArray()[1].toString();
    return pairs;
}

struct MarkupValue {
    const char *label;
    QVariant value; // invalid: NULL
    QString html;   // the cell's text as html.parser reads it, a line break as "<br>"
    QString xml;    // the ROW attribute as xml.etree reads it
};

inline const QString kNullText = QStringLiteral("(null)");

inline QList<MarkupValue> MarkupValues()
{
    const QString nbsp = QString(QChar(0xA0));
    const QString bad = QString(QChar(0xFFFD));
    return {
        {"quotes", QStringLiteral("say \"hi\""), QStringLiteral("say \"hi\""), QStringLiteral("say \"hi\"")},
        {"apostrophe", QStringLiteral("it's"), QStringLiteral("it's"), QStringLiteral("it's")},
        {"markup", QStringLiteral("<b>a & b</b> > c"), QStringLiteral("<b>a & b</b> > c"), QStringLiteral("<b>a & b</b> > c")},
        {"crlf", QStringLiteral("one\r\ntwo"), QStringLiteral("one<br>two"), QStringLiteral("one\r\ntwo")},
        {"lflf", QStringLiteral("one\n\ntwo"), QStringLiteral("one<br><br>two"), QStringLiteral("one\n\ntwo")},
        {"cr", QStringLiteral("one\rtwo"), QStringLiteral("one<br>two"), QStringLiteral("one\rtwo")},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {"polish", QString::fromUtf8("zł"), QString::fromUtf8("zł"), QString::fromUtf8("zł")},
        {"han", QString::fromUtf8("中"), QString::fromUtf8("中"), QString::fromUtf8("中")},
        {"emoji", QString::fromUtf8("😀"), QString::fromUtf8("😀"), QString::fromUtf8("😀")},
        {"control", QStringLiteral("a\x01z"), QStringLiteral("a") + bad + QStringLiteral("z"),
         QStringLiteral("a") + bad + QStringLiteral("z")},
        {"empty", QStringLiteral(""), nbsp, QString()},
        {"null", QVariant(), kNullText, kNullText},
    };
}

// Columns label, value (the values above) and raw, a column of a type the export does not know,
// whose text passes unformatted and must still be escaped: kRawText in every record.
inline const QString kRawText = QStringLiteral("<x & \"y\">");
inline void FillMarkupValues(DbMemDataSet &Set)
{
    Set.AddFieldDef(QStringLiteral("label"), DbFieldType::String, 20);
    Set.AddFieldDef(QStringLiteral("value"), DbFieldType::String, 40);
    Set.AddFieldDef(QStringLiteral("raw"), DbFieldType::Unknown, 20);
    Set.Open();
    for (const MarkupValue &v : MarkupValues())
        Set.AppendRecord({QString::fromLatin1(v.label), v.value, kRawText});
    Set.First();
}

} // namespace tidewell::test
