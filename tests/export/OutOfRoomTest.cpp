// A file that runs out of room while an export writes it (a full disk, here a file-size limit that
// stops writes the same way: a short write, then the system's refusal) fails the export with the
// system's reason, never an "Unknown error", for each kind of file and its companions.
#include "export/ZorbexASCII.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexPDF.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/files/StagedFiles.h"
#include "tests/export/ExportFixtures.h"
#include "tests/support/FileSizeLimit.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace tidewell::test;


TEST(OutOfRoom, AWriteCutShortNamesTheSystemsReason)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    // Written whole at once, and in small pieces through the file's buffer.
    for (const qsizetype piece : {qsizetype(300000), qsizetype(1000)}) {
        QFile file(FreshDir(QStringLiteral("out-of-room")) + QStringLiteral("/piece.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(piece, 'x');
        bool written = true;
        {
            const FileSizeLimit limit(64 * 1024);
            for (int i = 0; written && i * piece < 300000; ++i)
                written = WriteWhole(file, bytes);
        }
        EXPECT_FALSE(written) << piece;
        EXPECT_EQ(file.errorString(), reason) << piece;
    }
}

TEST(OutOfRoom, EveryFileKindFailsWithTheSystemsReason)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("note"), DbFieldType::String, 200);
    set.Open();
    for (int i = 1; i <= 4000; ++i)
        set.AppendRecord({i, QStringLiteral("row %1 ").arg(i).repeated(12)});
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString folder = FreshDir(QStringLiteral("out-of-room-kinds"));
    TZorbexASCII csv;
    csv.SetExportType(etCSV);
    TZorbexASCII txt;
    TZorbexXLS xls;
    TZorbexPDF pdf;
    TZorbexRTF rtf;
    TZorbexHTML html;
    TZorbexDBF dbf;
    const struct {
        TZorbexText *exporter;
        const char *file;
    } cases[] = {{&csv, "out.csv"}, {&txt, "out.txt"}, {&xls, "out.xls"}, {&pdf, "out.pdf"},
                 {&rtf, "out.rtf"}, {&html, "out.htm"}, {&dbf, "out.dbf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        c.exporter->SetDataSet(&set);
        c.exporter->SetFileName(folder + QLatin1Char('/') + QLatin1String(c.file));
        set.First();
        QString error;
        try {
            const FileSizeLimit limit(64 * 1024);
            c.exporter->Execute();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Unknown error"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(c.file)));
    }
}
