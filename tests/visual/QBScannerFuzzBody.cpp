/*
 * Checks the scanner against itself: one forward scan records the place and the token after each
 * read, and later steps must reproduce these records. CheckScannerBytes turns raw bytes into a
 * text and options for CheckScanner, which scans, replays from sampled places, and sends the
 * identifiers of a MySQL scan through CheckName. The vectors places and tokens grow together, so
 * one index names the same read in both. A parser error during the scan is a normal end of it,
 * while the first mismatch is returned as text at once.
 */
#include "tests/visual/QBScannerFuzzBody.h"

#include "tests/visual/QBScanTools.h"
#include "visual/querybuilder/QBUtils.h"

#include <algorithm>
#include <exception>

namespace tidewell::test {

namespace {
QString At(const QString &what, int call)
{
    return QStringLiteral("%1 (call %2)").arg(what).arg(call);
}

// A name that QuoteName writes must read back as that one name.
QString CheckName(const QString &name)
{
    static TQBMySQLScanner s; // its lists are loaded once
    // Left as they are: no name, blanks, the star, TAB (a protected dot), and a text that reads as
    // names in quotes joined by dots.
    const QStringList parts = name.split(QLatin1Char('.'));
    // `a`.b counts as quoted, since each part is in quotes or has none; a`b does not and is
    // checked. `x.y` is cut into `x and y`, which fail here, so the test below also asks about the
    // name as a whole.
    const bool looksQuoted = name.contains(QLatin1Char('`')) && std::all_of(parts.begin(), parts.end(), [](const QString &p) {
                                 return s.IsQuotedName(p) || !p.contains(QLatin1Char('`'));
                             });
    if (name.count(QLatin1Char(' ')) == name.size() || name == QLatin1String("*") || name.contains(QLatin1Char('\t')) ||
        looksQuoted || s.IsQuotedName(DotsToTabs(name)))
        return {};
    // Tabs in place of dots keep a name like a.b in one piece: QuoteName writes `a.b`, where a
    // plain dot would part it into two names.
    const QString quoted = s.QuoteName(DotsToTabs(name));
    s.SetText(quoted);
    // Token and kind are copied now because NextToken below replaces them.
    const QString first = s.Token();
    const bool identifier = s.Kind().contains(qtkIdentifier);
    QString next;
    s.NextToken(next);
    if (first != name || !identifier || !s.Kind().contains(qtkEnd))
        return QStringLiteral("the name [%1] written as [%2] reads back as [%3]")
            .arg(Visible(name), Visible(quoted), Visible(first));
    return {};
}
} // namespace

QString CheckScanner(const QString &Text, bool MySQL, bool Peek, bool Moves)
{
    auto s = NewScanner(MySQL);
    std::vector<ScanPlace> places;
    std::vector<TokenRecord> tokens;
    int error = 0;
    try {
        try {
            s->SetText(Text);
            places.push_back(Place(*s));
            tokens.push_back(Record(*s));
        } catch (const EQBParserError &e) {
            error = e.ErrorCode();
        }
        int call = 1;
        QString t;
        while (!error && !s->Kind().contains(qtkEnd)) {
            // SetText counts as call 1. Each read before the end takes at least one character, so
            // three characters need at most 4 calls, the end included; more than 5 means the scan
            // is not moving on.
            if (++call > Text.size() + 2)
                return QStringLiteral("more tokens than characters");
            int peekError = 0;
            QString ahead;
            if (Peek) {
                const ScanPlace before = Place(*s);
                const TokenRecord current = Record(*s);
                const int blanks = s->BlanksBefore();
                const bool empty = s->EmptyQuoted();
                try {
                    s->Peek(ahead);
                } catch (const EQBParserError &e) {
                    peekError = e.ErrorCode();
                }
                if (!(Place(*s) == before) || !(Record(*s) == current) || s->BlanksBefore() != blanks ||
                    s->EmptyQuoted() != empty)
                    return At(QStringLiteral("Peek changed a field at %1").arg(PlaceText(before)), call);
            }
            try {
                s->NextToken(t);
            } catch (const EQBParserError &e) {
                if (Peek && e.ErrorCode() != peekError)
                    return At(QStringLiteral("NextToken raised %1, Peek %2").arg(e.ErrorCode()).arg(peekError), call);
                error = e.ErrorCode();
                break;
            }
            if (Peek && (peekError || t != ahead || s->Kind() != s->PeekKind()))
                return At(QStringLiteral("Peek saw [%1] %2, NextToken read [%3] %4")
                              .arg(Visible(ahead), KindsText(s->PeekKind()), Visible(t), KindsText(s->Kind())),
                          call);
            if (s->Position() <= places.back().Position && !s->Kind().contains(qtkEnd))
                return At(QStringLiteral("NextToken stayed at %1").arg(s->Position()), call);
            places.push_back(Place(*s));
            tokens.push_back(Record(*s));
        }

        if (Moves && !places.empty()) {
            const size_t n = places.size();
            std::vector<size_t> targets;
            // Each target rereads the rest of the text twice, so a long scan is sampled: 30 places
            // give a step of 2 and the targets 0, 2 and so on up to 28. Below 24 places the step
            // is 1 and none is skipped.
            for (size_t k = 0; k < n; k += std::max<size_t>(1, n / 12))
                targets.push_back(k);
            if (targets.back() != n - 1)
                targets.push_back(n - 1);
            for (const size_t k : targets) {
                // Backwards from where the scan stopped, then forwards from the first token.
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass == 1)
                        s->SetText(Text);
                    s->MoveBy(places[k].Position - s->Position());
                    if (!(Place(*s) == places[k]))
                        return QStringLiteral("MoveBy %1 to %2 gave %3")
                            .arg(pass ? QStringLiteral("forwards") : QStringLiteral("backwards"),
                                 PlaceText(places[k]), PlaceText(Place(*s)));
                    int restError = 0;
                    const std::vector<TokenRecord> rest = ReadRest(*s, restError, Text.size() + 2);
                    // The token at k is already read when the scanner stands at its place, so the
                    // rest starts at k + 1. For the generic scan of 'abc, which gives abc and then
                    // error 3, no token remains and only the error must come again.
                    std::vector<TokenRecord> expected(tokens.begin() + qsizetype(k) + 1, tokens.end());
                    if (k + 1 == n && !error) {
                        // At the end, reading again gives the end again (a ";" read as its text).
                        TokenRecord end = tokens.back();
                        end.Text.clear();
                        expected.push_back(end);
                    }
                    if (rest != expected || restError != error)
                        return QStringLiteral("after MoveBy to %1 the tokens differ").arg(PlaceText(places[k]));
                }
            }
        }

        if (MySQL)
            for (const TokenRecord &r : tokens)
                if (TQBTokenKinds::FromBits(r.Kinds).contains(qtkIdentifier))
                    if (const QString broken = CheckName(r.Text); !broken.isEmpty())
                        return broken;
    } catch (const EQBParserError &e) {
        // Errors of the first scan are caught further in; one that arrives here came from a later
        // step, such as a repeated SetText, a MoveBy or CheckName.
        return QStringLiteral("EQBParserError %1 escaped a check: %2").arg(e.ErrorCode()).arg(e.Message());
    } catch (const std::exception &e) {
        return QStringLiteral("exception: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("an exception of no known class");
    }

    const QString encoded = EncodeSQLText(Text, QLatin1Char('"'), QLatin1Char('#'));
    // mid drops the enclosing marks, since DecodeSQLText is given only what stands between them.
    if (DecodeSQLText(encoded.mid(1, encoded.size() - 2), QLatin1Char('"'), QLatin1Char('#')) != Text)
        return QStringLiteral("the one-line encoding does not give the text back");
    return {};
}

QString CheckScannerBytes(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return {};
    const uint8_t flags = Data[0];
    // Bytes that are not valid UTF-8 become replacement characters, so any input yields a text;
    // with Size 1 it is empty.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1));
    return CheckScanner(text, flags & 1, flags & 2, flags & 4);
}

} // namespace tidewell::test
