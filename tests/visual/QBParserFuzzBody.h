#pragma once

#include "visual/querybuilder/QBMySQLParser.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace tidewell::test {

// Reads one text and checks what must hold for any input: only EQBParserError escapes, and a
// statement that was read writes a text that reads again, into the same text in the MySQL dialect
// (the generic one writes names in double quotes, which it reads as strings). The first broken
// rule, empty when all hold.
inline QString CheckParser(const QString &Text, bool MySQL)
{
    const auto make = [&]() -> std::unique_ptr<TQBSelectParser> {
        if (MySQL)
            return std::make_unique<TQBMySelectParser>();
        return std::make_unique<TQBSelectParser>();
    };
    try {
        std::unique_ptr<TQBSelectParser> p = make();
        try {
            p->SetSQL(Text);
        } catch (const EQBParserError &) {
            return {};
        }
        const QString written = p->GetSQL();
        if (written.isEmpty())
            return {};
        std::unique_ptr<TQBSelectParser> again = make();
        try {
            again->SetSQL(written);
        } catch (const EQBParserError &e) {
            return QStringLiteral("the written text [%1] does not read back: %2").arg(written, e.Message());
        }
        if (MySQL && again->GetSQL() != written)
            return QStringLiteral("the written text [%1] reads back as [%2]").arg(written, again->GetSQL());
    } catch (const std::exception &e) {
        return QStringLiteral("an exception other than a parser error: %1").arg(QString::fromUtf8(e.what()));
    }
    return {};
}

// The fuzzer's form: bit 0 of the first byte chooses the dialect, the rest is the text in UTF-8.
inline QString CheckParserBytes(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return {};
    return CheckParser(QString::fromUtf8(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1)), Data[0] & 1);
}

} // namespace tidewell::test
