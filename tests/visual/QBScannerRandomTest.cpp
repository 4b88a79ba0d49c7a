#include "tests/visual/QBScannerFuzzBody.h"
#include "TestSourceDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <random>

using namespace tidewell::test;

// Random texts built from the characters the scanner treats specially: quote marks, escapes, comment
// starts, brackets, digits and exponent letters, line breaks, NUL, letters of other scripts.
TEST(QBScannerRandom, OnlyParserErrorsEscapeAndEveryReadMovesOn)
{
    static const QString alphabet = QStringLiteral("''\"\"``\\\\##--//**!M(()).,;:<=>+ 0123456789eExXbBN_$aZ\t\r\n") +
                                    QChar(0) + QStringLiteral("é☕") + QString::fromUtf8("\xF0\x9D\x84\x9E");
    std::mt19937 random(57);
    std::uniform_int_distribution<int> length(0, 48);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i) {
        QString text;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            text += alphabet.at(pick(random));
        QElapsedTimer clock;
        clock.start();
        const QString broken = CheckScanner(text, i % 2, true, i % 4 < 2);
        // A guard against a scan that never ends, far above what any input here takes.
        EXPECT_LT(clock.elapsed(), 2000) << "input " << i;
        if (!broken.isEmpty()) {
            ++failures;
            ADD_FAILURE() << "input " << i << " [" << text.toStdString() << "] (" << (i % 2 ? "MySQL" : "generic")
                          << "): " << broken.toStdString();
        }
    }
}

// The fuzzer's seed inputs and every crash input it found stay as cases.
TEST(QBScannerRandom, FuzzInputsReplay)
{
    const QDir fuzz(QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/fuzz"));
    int replayed = 0;
    for (const char *folder : {"corpus", "crashes"}) {
        const QDir dir(fuzz.filePath(QString::fromLatin1(folder)));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
            if (file.fileName().startsWith(QLatin1Char('.')))
                continue;
            QFile f(file.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.filePath().toStdString();
            const QByteArray data = f.readAll();
            EXPECT_EQ(CheckScannerBytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())),
                      QString())
                << file.filePath().toStdString();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}
