#pragma once

#include "visual/querybuilder/QBScanner.h"

// The MySQL dialect of the scanner: names in back quotes, strings in single or double quotes with
// the server's backslash escapes, "$" in names, the MySQL keyword and function lists, TRUE and FALSE,
// and the literal forms 0x41, 0b01 and _charset'text'.
class TQBMySQLScanner : public TQBSQLScanner
{
public:
    TQBMySQLScanner() = default;

    bool IsIdentQuote(QChar c) const override;
    bool IsIdentChar(QChar c) const override;
    QChar IdentQuoteChar() const override;
    // Aliases and qualifiers are quoted exactly when names are.
    bool QuoteAliases() const override;
    // The generic rule; inside a string a mark after an odd run of backslashes is escaped.
    bool IsQuoteEnd(QChar c, QStringView S, QChar Quote, QChar Next) const override;
    QString KeywordsText() const override;
    QString FunctionsText() const override;
    void InitBooleans() override;
    // Strings as the server reads them (DbUnescapeString); names: doubled back quotes.
    QString DecodeQuoted(QStringView Raw, QChar Quote) const override;
    // Quotes doubled; backslash, NUL and ^Z escaped.
    QString QuoteString(const QString &Value) const override;
    bool IsLiteralIntroducer(const QString &S, QChar Quote) const override;
    bool IsLiteralWord(const QString &S) const override;

protected:
    bool IsIdentStart(QChar c) const override;
};
