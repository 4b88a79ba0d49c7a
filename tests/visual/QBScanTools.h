#pragma once

#include "visual/querybuilder/QBMySQLScanner.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tidewell::test {

inline std::unique_ptr<TQBSQLScanner> NewScanner(bool mysql)
{
    if (mysql)
        return std::make_unique<TQBMySQLScanner>();
    return std::make_unique<TQBSQLScanner>();
}

// Kinds as short names joined by '+': kw fn dl int flt str q bl lb end id ar cmp bool lit.
inline QString KindsText(TQBTokenKinds kinds)
{
    static const char *names[] = {"kw", "fn", "dl", "int", "flt", "str", "q", "bl",
                                  "lb", "end", "id", "ar", "cmp", "bool", "lit"};
    QStringList out;
    for (int k = 0; k <= int(qtkLiteral); ++k)
        if (kinds.contains(TQBTokenKind(k)))
            out << QString::fromLatin1(names[k]);
    return out.join(QLatin1Char('+'));
}

// Control characters as \n, \r, \t, \0 or \xNN so that a stream reads on one line.
inline QString Visible(const QString &s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case 0: out += QStringLiteral("\\0"); break;
        case 9: out += QStringLiteral("\\t"); break;
        case 10: out += QStringLiteral("\\n"); break;
        case 13: out += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 32)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// What the scanner shows after one NextToken.
struct TokenRecord {
    QString Text;
    quint32 Kinds = 0;
    int LineNo = 0;
    int LinePos = 0;
    int Depth = 0;
    bool operator==(const TokenRecord &) const = default;
};

inline TokenRecord Record(const TQBSQLScanner &s)
{
    return {s.Token(), s.Kind().Bits(), s.LineNo(), s.LinePos(), s.Depth()};
}

// The positional fields that Peek must leave and MoveBy must set as the scan has them.
struct ScanPlace {
    int Position = 0;
    int Depth = 0;
    bool InQuote = false;
    QChar QuoteChar;
    int LineNo = 0;
    int LinePos = 0;
    bool operator==(const ScanPlace &) const = default;
};

inline ScanPlace Place(const TQBSQLScanner &s)
{
    return {s.Position(), s.Depth(), s.InQuote(), s.QuoteChar(), s.LineNo(), s.LinePos()};
}

inline QString PlaceText(const ScanPlace &p)
{
    return QStringLiteral("pos %1 depth %2 quote %3 '%4' line %5:%6")
        .arg(p.Position)
        .arg(p.Depth)
        .arg(p.InQuote)
        .arg(p.QuoteChar.isNull() ? QString() : QString(p.QuoteChar))
        .arg(p.LineNo)
        .arg(p.LinePos);
}

// Reads tokens up to the end (including it, also when the scanner stands there already); ErrorCode
// receives the code of a parser error that ended the scan, 0 without one. At most Limit calls.
inline std::vector<TokenRecord> ReadRest(TQBSQLScanner &s, int &ErrorCode, int Limit = 1 << 20)
{
    std::vector<TokenRecord> out;
    ErrorCode = 0;
    try {
        QString t;
        for (int i = 0; i < Limit; ++i) {
            s.NextToken(t);
            out.push_back(Record(s));
            if (s.Kind().contains(qtkEnd))
                break;
        }
    } catch (const EQBParserError &e) {
        ErrorCode = e.ErrorCode();
    }
    return out;
}

// The whole token stream of a text as "token|kinds|line:column|depth" entries, the first token
// included; a parser error ends it as "!code@line:column".
inline QString Stream(TQBSQLScanner &s, const QString &text)
{
    QStringList out;
    auto add = [&](const TokenRecord &r) {
        out << QStringLiteral("%1|%2|%3:%4|%5")
                   .arg(Visible(r.Text), KindsText(TQBTokenKinds::FromBits(r.Kinds)))
                   .arg(r.LineNo)
                   .arg(r.LinePos)
                   .arg(r.Depth);
    };
    try {
        s.SetText(text);
    } catch (const EQBParserError &e) {
        return QStringLiteral("!%1@%2:%3").arg(e.ErrorCode()).arg(e.LineNo()).arg(e.LinePos());
    }
    add(Record(s));
    if (!s.Kind().contains(qtkEnd)) {
        QString t;
        try {
            for (int i = 0; i < 10000; ++i) {
                s.NextToken(t);
                add(Record(s));
                if (s.Kind().contains(qtkEnd))
                    break;
            }
        } catch (const EQBParserError &e) {
            out << QStringLiteral("!%1@%2:%3").arg(e.ErrorCode()).arg(e.LineNo()).arg(e.LinePos());
        }
    }
    return out.join(QLatin1Char(' '));
}

} // namespace tidewell::test
