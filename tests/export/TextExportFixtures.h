#pragma once

// What the tests of the text, LaTeX and clipboard exports share: golden files, outside readers
// (Python's csv module, ssconvert, pdflatex, pdftotext) and runs into fresh files.

#include "TestSourceDir.h"
#include "export/Zorbex.h"
#include "tests/export/ExportFixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace tidewell::test {

inline QByteArray Golden(const QString &Name)
{
    return ReadAll(QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/data/") + Name);
}

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most two minutes) in Folder.
inline ToolRun RunTool(const QString &Program, const QStringList &Args, const QString &Folder = QString())
{
    QProcess p;
    if (!Folder.isEmpty())
        p.setWorkingDirectory(Folder);
    p.start(Program, Args);
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The rows of a CSV file as Python's csv module reads them, each a list of texts.
inline QList<QStringList> ReadCsv(const QString &Path, const QString &Delimiter, const QString &Quote,
                                  const QString &Encoding = QStringLiteral("utf-8"))
{
    const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-csv"), Path, Delimiter, Quote, Encoding});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(r.out).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// The rows of a file as LibreOffice opens it and saves it as CSV (comma, double quote, UTF-8):
// every cell's text as LibreOffice shows it. Folder holds the program's profile and the CSV.
inline QList<QStringList> LibreOfficeRows(const QString &Path, const QString &Folder)
{
    const ToolRun r = RunTool(QStringLiteral("soffice"),
                              {QStringLiteral("-env:UserInstallation=file://") + Folder + QStringLiteral("/profile"),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                               QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"), Folder, Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return ReadCsv(Folder + QLatin1Char('/') + QFileInfo(Path).completeBaseName() + QStringLiteral(".csv"), QStringLiteral(","),
                   QStringLiteral("\""));
}

// Runs a file export into Folder/Name; the file's path.
inline QString ExportInto(TZorbexText &Export, const QString &Folder, const QString &Name)
{
    const QString path = Folder + QLatin1Char('/') + Name;
    Export.SetFileName(path);
    Export.Execute();
    return path;
}

// The bytes a run writes into a stream, as the clipboard's export does: a format ends its
// document there also when the run is aborted (a file target writes no file then).
inline QByteArray ExportToBytes(TZorbex &Export)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Export.ExportToStream(&buffer);
    return buffer.data();
}

// A text of 10,000 characters: words of six characters ("w0000 w0001 ..."), then a run without a
// blank ("u0000u0001..."), so that a reader's text shows whether every character came in order.
inline QString TenThousandCharacters()
{
    QString text;
    for (int i = 0; text.size() < 8000; ++i)
        text += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; text.size() < 10000; ++i)
        text += QStringLiteral("u%1").arg(i, 4, 10, QLatin1Char('0'));
    text.truncate(10000);
    return text;
}

// 10,000 UTF-16 units: 625 numbered words of 16 units each, mixing ASCII digits, Cyrillic, CJK,
// Greek and an emoji at units 13 and 14 ("Ж0000 жж 中文 Α😀 ..."), as a user's long text would;
// a writer that cuts such a text at a fixed count of units meets the emoji's two halves.
inline QString TenThousandCharactersWithEmoji()
{
    QString text;
    for (int i = 0; i < 625; ++i)
        text += QStringLiteral("Ж%1 жж 中文 Α😀 ").arg(i, 4, 10, QLatin1Char('0'));
    return text;
}

// Text lines split at CR LF (the last, empty piece after the final line end dropped).
inline QStringList CrLfLines(const QString &Text)
{
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tidewell::test
