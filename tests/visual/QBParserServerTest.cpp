// Statements read into the query model and written again, against the real server: the written
// statement returns the rows of the one that was read, in every word case and with brackets on and
// off, and reading the written statement writes it again unchanged.
#include "tests/support/TestSupport.h"
#include "tests/visual/QBParseTools.h"
#include "tests/visual/QBRoundTripStatements.h"
#include "tests/visual/QBRoundTripTables.h"
#include "tests/visual/QBServerRows.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

using namespace tidewell::test;

namespace {
class QBParserServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new TestDatabase;
        CreateRoundTripTables(*db);
        for (const QString &row : db->column(QStringLiteral(
                 "SELECT CONCAT(TABLE_NAME, '\\t', COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                 "DATABASE()"))) {
            const QStringList parts = row.split(QLatin1Char('\t'));
            columns[parts[0]].insert(parts[1].toLower());
        }
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
        columns.clear();
    }

    // As the builder does once it knows the tables' columns: a plain column a table def does not
    // have leaves it.
    static void Prune(TQBSelectParser &p)
    {
        for (int t = 0; t < p.TableDefs()->Count(); ++t) {
            const TQBTableDef *table = p.TableDefs()->Items(t);
            if (table->TableName().isEmpty())
                continue;
            const QSet<QString> names = columns.value(table->TableName());
            TQBFieldDefs *fields = table->FieldDefs();
            for (int f = fields->Count() - 1; f >= 0; --f) {
                const TQBFieldDef *field = fields->Items(f);
                if (field->Kind() == qfkField && !field->Name().isEmpty() && field->Name() != QLatin1String("*") &&
                    !names.contains(field->Name().toLower()))
                    fields->Delete(f);
            }
        }
    }

    static TestDatabase *db;
    static QHash<QString, QSet<QString>> columns;
};
TestDatabase *QBParserServer::db = nullptr;
QHash<QString, QSet<QString>> QBParserServer::columns;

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
                Prune(p);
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
                Prune(again);
                EXPECT_EQ(again.GetSQL(), written) << c.sql;
            }
        }
    }
}
