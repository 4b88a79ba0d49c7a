// Statements read into the query model and written again, against the real server: the written
// statement returns the rows of the one that was read, in every word case and with brackets on and
// off, and reading the written statement writes it again unchanged. What the model has no place
// for is refused with a parser error, never written with another meaning.
#include "tests/support/TestSupport.h"
#include "tests/visual/QBParseTools.h"
#include "tests/visual/QBRoundTripStatements.h"
#include "tests/visual/QBRoundTripTables.h"
#include "tests/visual/QBServerRows.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {
class QBParserServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new TestDatabase;
        CreateRoundTripTables(*db);
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    static TestDatabase *db;
};
TestDatabase *QBParserServer::db = nullptr;

QString WithoutBreaks(QString s)
{
    return s.replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

TEST_F(QBParserServer, WrittenStatementsReturnTheRowsOfTheReadOnes)
{
    const TQBFormatMode modes[] = {qfmAsIs, qfmUpperCase, qfmLowerCase, qfmFirstUpper};
    for (const TRoundTrip &c : RoundTripStatements) {
        const QString sql = QString::fromUtf8(c.sql);
        if (c.refused) {
            TQBMySelectParser p;
            EXPECT_NE(ParseError(p, sql), QString()) << c.sql;
            continue;
        }
        bool ok = false;
        QStringList expected = ServerRows(db->handle(), sql, ok);
        ASSERT_TRUE(ok) << c.sql << ": " << expected.value(0).toStdString();
        if (!c.ordered)
            expected.sort();
        for (const TQBFormatMode mode : modes) {
            for (const bool brackets : {false, true}) {
                TQBMySelectParser p;
                p.ScriptFormat()->KeywordsFormat = mode;
                p.ScriptFormat()->FunctionsFormat = mode;
                p.ScriptFormat()->AlwaysBracketConditions = brackets;
                ASSERT_EQ(ParseError(p, sql), QString()) << c.sql;
                const QString written = p.GetSQL();
                QStringList rows = ServerRows(db->handle(), written, ok);
                ASSERT_TRUE(ok) << c.sql << "\nwritten as\n" << written.toStdString() << "\n" << rows.value(0).toStdString();
                if (!c.ordered)
                    rows.sort();
                EXPECT_EQ(rows, expected) << c.sql << "\nwritten as\n" << written.toStdString();

                // The written statement reads back into the same model.
                TQBMySelectParser again;
                again.SetScriptFormat(p.ScriptFormat());
                ASSERT_EQ(ParseError(again, written), QString()) << WithoutBreaks(written).toStdString();
                EXPECT_EQ(again.GetSQL(), written) << c.sql;
            }
        }
    }
}
