#include "visual/querybuilder/QBUtils.h"

QString QuoteStr(const QString &S, QChar Open, QChar Close)
{
    if (Open != Close)
        return Open + S + Close;
    QString out;
    out.reserve(S.size() + 2);
    out += Open;
    for (QChar c : S) {
        if (c == Open)
            out += c;
        out += c;
    }
    out += Open;
    return out;
}

QString UnquoteStr(const QString &S, QChar Open, QChar Close)
{
    if (S.size() < 2 || S.at(0) != Open)
        return S;
    if (Open != Close)
        return S.endsWith(Close) ? S.mid(1, S.size() - 2) : S;
    QString out;
    for (qsizetype i = 1; i < S.size(); ++i) {
        if (S.at(i) == Open) {
            if (i + 1 < S.size() && S.at(i + 1) == Open) {
                out += Open;
                ++i;
                continue;
            }
            break;
        }
        out += S.at(i);
    }
    return out;
}

QString EncodeSQLText(const QString &S, QChar Quote, QChar Code)
{
    const QString T = QuoteStr(S, Quote, Quote);
    QString R;
    R.reserve(T.size() + 2);
    R += Quote;
    bool previousControl = false;
    for (QChar c : T) {
        const bool control = c.unicode() < 32;
        if (control) {
            if (!previousControl)
                R += Quote;
            R += Code;
            R += QString::number(c.unicode());
        } else {
            if (previousControl)
                R += Quote;
            R += c;
        }
        previousControl = control;
    }
    R += Quote;
    return R;
}

// The encoded text is the quoted text T in which each run of control characters stands as Quote, the
// codes, Quote. Read from the left, a quote inside T's quoted part is always doubled, so a single quote
// is either the start of a code run (a Code follows) or the end of T; a doubled quote followed by Code
// is no code run.
QString DecodeSQLText(const QString &S, QChar Quote, QChar Code)
{
    if (S.isEmpty() || S.at(0) != Quote)
        return S;
    QString out;
    const qsizetype n = S.size();
    qsizetype i = 1;
    while (i < n) {
        const QChar c = S.at(i);
        if (c != Quote) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && S.at(i + 1) == Quote) {
            out += Quote;
            i += 2;
            continue;
        }
        if (i + 1 >= n || S.at(i + 1) != Code)
            break; // the closing quote; what follows it is dropped
        // A code run up to the quote that opens the text again.
        i += 2;
        for (;;) {
            const qsizetype start = i;
            while (i < n && S.at(i) != Code && S.at(i) != Quote)
                ++i;
            bool ok = false;
            const uint value = S.mid(start, i - start).toUInt(&ok);
            if (ok && value <= 0xFFFF)
                out += QChar(char16_t(value));
            if (i >= n || S.at(i) == Quote)
                break;
            ++i; // the next Code
        }
        ++i; // the quote that reopens
    }
    return out;
}

QString DotsToTabs(const QString &S)
{
    QString out = S;
    return out.replace(QLatin1Char('.'), QLatin1Char('\t'));
}

QString TabsToDots(const QString &S)
{
    QString out = S;
    return out.replace(QLatin1Char('\t'), QLatin1Char('.'));
}

QString ExtractQualifier(const QString &S, QChar Quote)
{
    qsizetype n = S.size();
    int depth = 0;
    if (n > 0 && S.at(n - 1) == Quote) {
        --n;
        depth = 1;
    }
    for (qsizetype i = n - 1; i >= 0; --i) {
        const QChar c = S.at(i);
        if (c == Quote) {
            if (depth > 0) {
                // A doubled quote leaves the depth as it was.
                if (i == 0 || S.at(i - 1) == Quote)
                    ++depth;
                else
                    --depth;
            }
        } else if (c == QLatin1Char('.') && depth == 0) {
            return S.left(i);
        }
    }
    return QString();
}

QString ExtractLastPart(const QString &S, QChar Quote)
{
    const QString qualifier = ExtractQualifier(S, Quote);
    return qualifier.isEmpty() ? S : S.mid(qualifier.size() + 1);
}

bool IsExpression(const QString &S)
{
    bool content = false;
    for (QChar c : S)
        if (c.unicode() > ' ') {
            content = true;
            break;
        }
    if (!content)
        return false;
    for (QChar c : S)
        switch (c.unicode()) {
        case '*':
        case '+':
        case ',':
        case '-':
        case '/':
        case '|':
            return true;
        default:
            break;
        }
    return false;
}

void UpperCaseStrings(QStringList *L)
{
    if (!L)
        return;
    for (QString &s : *L)
        s = s.toUpper();
}

QString FormatWordCase(const QString &Text, TQBFormatMode Mode)
{
    if (Text.isEmpty())
        return Text;
    switch (Mode) {
    case qfmUpperCase:
        return Text.toUpper();
    case qfmLowerCase:
        return Text.toLower();
    case qfmFirstUpper: {
        QString out;
        out.reserve(Text.size());
        bool upperNext = true;
        for (qsizetype i = 0; i < Text.size();) {
            // One character: a surrogate pair stays together.
            const qsizetype len = Text.at(i).isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
            const QString ch = Text.mid(i, len);
            out += upperNext ? ch.toUpper() : ch.toLower();
            upperNext = ch == QLatin1String("_");
            i += len;
        }
        return out;
    }
    case qfmAsIs:
        break;
    }
    return Text;
}
