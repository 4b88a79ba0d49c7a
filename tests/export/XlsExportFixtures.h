/*
 * Takes a written workbook apart at two levels and compares how two outside programs read its
 * cells. ReadWorkbook gets the Workbook stream out of the compound file and cuts it into records,
 * grouped so that Parts[0] holds the globals and Parts[1] the first worksheet. Xlrd and Ssconvert
 * run their programs on the same file and return JSON and CSV rows, which ExpectReadersAgree
 * matches cell by cell in both directions. The calls share nothing but the file, which has to be
 * finished before they run. Failures are reported through gtest.
 */
#pragma once

// Reading back what the Excel export wrote: the workbook stream's records, and the cells as two
// readers see them (python3-xlrd with its formatting, gnumeric's ssconvert), which must agree.

#include "TestSourceDir.h"
#include "export/ZorbexXLS.h"
#include "platform/cfb/CompoundFile.h"
#include "tests/export/ExportFixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace tidewell::test::xlsout {

// Works at odd offsets too, since the bytes are read one value at a time. No bounds are checked: B
// has to hold At + 2 bytes.
inline quint16 U16(const QByteArray &B, qsizetype At)
{
    return qFromLittleEndian<quint16>(B.constData() + At);
}
inline quint32 U32(const QByteArray &B, qsizetype At)
{
    return qFromLittleEndian<quint32>(B.constData() + At);
}
inline double F64(const QByteArray &B, qsizetype At)
{
    return qFromLittleEndian<double>(B.constData() + At);
}

// Body leaves out the four header bytes, so offsets into it count from the first byte after the
// length. Pos is what a BOUNDSHEET record has to name for a worksheet's BOF.
struct Record {
    quint16 Id = 0;
    QByteArray Body;
    qint64 Pos = 0; // of its header in the stream
};

// The stream "Workbook" split into its substreams: the globals, then each worksheet (BOF to EOF).
struct Workbook {
    QByteArray Stream;
    std::vector<std::vector<Record>> Parts;

    // Copies the matching records in stream order. A part that does not exist throws; a record
    // that does not occur gives an empty vector, on which the callers' at(0) throws and fails the
    // test.
    std::vector<Record> Of(size_t Part, quint16 Id) const
    {
        std::vector<Record> found;
        for (const Record &r : Parts.at(Part))
            if (r.Id == Id)
                found.push_back(r);
        return found;
    }
    std::vector<quint16> Ids(size_t Part) const
    {
        std::vector<quint16> ids;
        for (const Record &r : Parts.at(Part))
            ids.push_back(r.Id);
        return ids;
    }
};

inline Workbook ReadWorkbook(const QString &Path)
{
    Workbook w;
    const auto document = TCompoundFileReader::Open(Path);
    if (!document) {
        ADD_FAILURE() << Path.toStdString() << " is no compound document";
        return w;
    }
    EXPECT_EQ(document->ElementNames(), QStringList{QStringLiteral("Workbook")});
    w.Stream = document->ReadStream(document->IndexOf(QStringLiteral("Workbook")));
    qsizetype pos = 0;
    while (pos + 4 <= w.Stream.size()) {
        Record r;
        r.Id = U16(w.Stream, pos);
        const quint16 length = U16(w.Stream, pos + 2);
        r.Pos = pos;
        // A body cut short by the end of the stream comes back shorter, while pos still moves by
        // the full length and passes the end. The comparison after the loop then fails.
        r.Body = w.Stream.mid(pos + 4, length);
        pos += 4 + length;
        // Each BOF opens a new part, so the records after it collect there. A stream that starts
        // with another record stops the loop with Parts empty.
        if (r.Id == 0x0809)
            w.Parts.emplace_back();
        if (w.Parts.empty())
            break;
        w.Parts.back().push_back(r);
    }
    EXPECT_EQ(pos, w.Stream.size()) << "the stream ends with a whole record";
    return w;
}

// Waits up to 300,000 ms, five minutes, for the script. Output that is no JSON object gives an
// empty object, beside the failures reported here.
inline QJsonObject Xlrd(const QString &Path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/xlrd-book"), Path});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// One CSV text as rows of fields (quoted fields may hold separators, quotes and line breaks).
inline std::vector<QStringList> ParseCsv(const QString &Text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Marks the row as begun even if the quotes turn out to be empty, so a last row
            // holding just "" is kept.
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    // The last row may lack its line break. Text that ends with one has any false here and gets no
    // extra empty row.
    if (any) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

// Per sheet the rows ssconvert reads: raw values (numbers unformatted, dates as serials), or with
// Shown each cell's text as its format shows it.
inline std::vector<std::vector<QStringList>> Ssconvert(const QString &Path, bool Shown = false)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_assistant"),
                                          QStringLiteral("-O"),
                                          Shown ? QStringLiteral("separator=, format=preserve")
                                                : QStringLiteral("separator=, format=raw"),
                                          QStringLiteral("-S"), Path, dir.filePath(QStringLiteral("out.csv"))});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::vector<QStringList>> sheets;
    for (int i = 0;; ++i) {
        // With -S each sheet goes to its own numbered file, so the first number that can't be
        // opened ends the list. The directory is deleted on return, hence the reading here.
        QFile f(dir.filePath(QStringLiteral("out.csv.%1").arg(i)));
        if (!f.open(QIODevice::ReadOnly))
            break;
        sheets.push_back(ParseCsv(QString::fromUtf8(f.readAll())));
    }
    return sheets;
}

// xlrd's cells of one sheet by position.
inline std::map<std::pair<int, int>, QJsonArray> XlrdCells(const QJsonObject &Sheet)
{
    // The map sorts by row, then column, an order that CellTexts builds on. Of two entries for one
    // position the later one stays.
    std::map<std::pair<int, int>, QJsonArray> cells;
    for (const QJsonValue &v : Sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        cells[{c[0].toInt(), c[1].toInt()}] = c;
    }
    return cells;
}

// The same sheets and cells in both readers: texts equal, numbers and dates the same number (a
// formula's as ssconvert calculates it equal to the value cached in the file), booleans, errors.
inline void ExpectReadersAgree(const QString &Path)
{
    const QJsonObject book = Xlrd(Path);
    const auto csv = Ssconvert(Path);
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(int(csv.size()), sheets.size());
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        const auto cells = XlrdCells(sheet);
        const std::vector<QStringList> &rows = csv[size_t(s)];
        // CSV rows may be shorter than the sheet is wide; a position outside them reads as an
        // empty text.
        const auto field = [&](int r, int c) {
            return r < int(rows.size()) && c < rows[size_t(r)].size() ? rows[size_t(r)][c] : QString();
        };
        // ssconvert has nothing that xlrd lacks.
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[size_t(r)].size(); ++c)
                if (!rows[size_t(r)][c].isEmpty()) {
                    EXPECT_TRUE(cells.count({r, c})) << "sheet " << s << " cell " << r << "," << c << " only in ssconvert: "
                                                     << rows[size_t(r)][c].toStdString();
                }
        for (const auto &[at, c] : cells) {
            const auto [r, col] = at;
            const std::string where = QStringLiteral("sheet %1 R%2C%3").arg(s).arg(r).arg(col).toStdString();
            const int type = c[2].toInt();
            const QString text = field(r, col);
            switch (type) {
            case 1:
                EXPECT_EQ(text, c[3].toString()) << where;
                break;
            case 2:
            case 3: {
                const double v = c[3].toDouble();
                // An empty or unreadable field converts to 0 and would pass for a cell holding 0;
                // ok tells the two apart.
                bool ok = false;
                EXPECT_EQ(text.toDouble(&ok), v) << where << " ssconvert " << text.toStdString();
                EXPECT_TRUE(ok) << where;
                break;
            }
            case 4:
                EXPECT_EQ(text, c[3].toInt() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) << where;
                break;
            case 5: {
                static const std::map<int, QString> errors = {
                    {0, QStringLiteral("#NULL!")}, {7, QStringLiteral("#DIV/0!")}, {15, QStringLiteral("#VALUE!")},
                    {23, QStringLiteral("#REF!")}, {29, QStringLiteral("#NAME?")},  {36, QStringLiteral("#NUM!")},
                    {42, QStringLiteral("#N/A")}};
                EXPECT_EQ(text, errors.at(c[3].toInt())) << where;
                break;
            }
            case 6:
                EXPECT_TRUE(text.isEmpty()) << where;
                break;
            default:
                ADD_FAILURE() << where << " xlrd type " << type;
            }
        }
    }
}

} // namespace tidewell::test::xlsout
