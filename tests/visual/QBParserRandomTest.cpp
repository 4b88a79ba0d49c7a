/*
 * Feeds up to 6000 randomly damaged statements to CheckParser, which answers with the first broken
 * rule or an empty text. Each input starts from a round-trip statement and gets one to four edits.
 * The generator's seed is fixed, so an input number in a failure message leads to the same text on
 * the next run, as long as the statements, the pieces and the order of the random draws stay
 * unchanged. The loop gives up after five broken rules.
 */
#include "tests/visual/QBParserFuzzBody.h"
#include "tests/visual/QBRoundTripStatements.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <random>

using namespace tidewell::test;

// The round-trip statements cut, repeated, swapped and sprinkled with the characters and words the
// parser treats specially: only parser errors escape, and whatever is read writes a text that
// reads back unchanged.
TEST(QBParserRandom, MutatedStatementsFailCleanlyOrReadBack)
{
    static const QStringList pieces = {
        QStringLiteral("("),     QStringLiteral(")"),     QStringLiteral(","),      QStringLiteral("."),
        QStringLiteral("*"),     QStringLiteral("-"),     QStringLiteral("'"),      QStringLiteral("`"),
        QStringLiteral("\""),    QStringLiteral(";"),     QStringLiteral(" AND "),  QStringLiteral(" OR "),
        QStringLiteral(" NOT "), QStringLiteral(" = "),   QStringLiteral(" <=> "),  QStringLiteral(" JOIN "),
        QStringLiteral(" ON "),  QStringLiteral(" AS "),  QStringLiteral(" SELECT "), QStringLiteral(" FROM "),
        QStringLiteral(" LIMIT "), QStringLiteral(" 1 "), QStringLiteral(" NULL "), QStringLiteral("\n-- c\n"),
        QStringLiteral("/* c */"), QStringLiteral("#"),   QStringLiteral("\\"),     QStringLiteral(":"),
        QString::fromUtf8("\xC3\xA9"), QStringLiteral(" IN "), QStringLiteral(" IS "), QStringLiteral("DISTINCT ")};
    std::vector<QString> statements;
    for (const TRoundTrip &c : RoundTripStatements)
        statements.push_back(QString::fromUtf8(c.sql));
    std::mt19937 random(59);
    // Gives 0 to n - 1, for example 17 % 5 = 2. Edits can empty the text, and the test for n <= 0
    // then avoids a division by zero.
    const auto below = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(random() % quint64(n)); };
    int failures = 0;
    for (int i = 0; i < 6000 && failures < 5; ++i) {
        QString text = statements[size_t(below(qsizetype(statements.size())))];
        const int edits = 1 + int(below(4));
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, so insertions can also append, while a removal
            // there changes nothing.
            const qsizetype at = below(text.size() + 1);
            switch (below(4)) {
            case 0:
                text.remove(at, 1 + below(12));
                break;
            case 1:
                // mid() copies 1 to 12 characters, fewer near the end, before the insertion shifts
                // the text.
                text.insert(at, text.mid(below(text.size()), 1 + below(12)));
                break;
            case 2:
                text.insert(at, pieces[below(pieces.size())]);
                break;
            default:
                if (text.size() > 1) {
                    const qsizetype other = below(text.size());
                    // Wraps the position one past the end: with 5 characters, 5 becomes index 0.
                    const QChar c = text[at % text.size()];
                    text[at % text.size()] = text[other];
                    text[other] = c;
                }
                break;
            }
        }
        QElapsedTimer clock;
        clock.start();
        // Every third input, from 0 on, goes to the generic parser and the others to the MySQL
        // one.
        const QString broken = CheckParser(text, i % 3 != 0);
        // A guard against a parse that never ends, far above what any input here takes.
        EXPECT_LT(clock.elapsed(), 2000) << "input " << i;
        if (!broken.isEmpty()) {
            ++failures;
            ADD_FAILURE() << "input " << i << " [" << text.toStdString() << "]: " << broken.toStdString();
        }
    }
}
