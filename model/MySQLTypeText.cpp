/*
 * Builds display text for column types: one function upper-cases a type text in a single scan, the
 * other makes a caption from a field's type name and flags and needs that scan only as a fallback.
 */
#include "model/MySQLTypeText.h"

#include "model/MySQLFields.h"

#include <QRegularExpression>

QString TypeTextForDisplay(const QString &typeText)
{
    QString out = typeText.trimmed();
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!quote.isNull()) {
            // A backslash skips the character after it, so the quote in 'it\'s' does not end the
            // value.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out[i] = c.toUpper();
        }
    }
    return out;
}

QString TypeCaption(const TMyField *field)
{
    QString s = field->GetTypeName();
    const QString native = field->NativeType().trimmed();
    if (field->FieldType() == myftUnknown && !native.isEmpty()) {
        static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]+"));
        // Only the leading word is kept, so "bit(8)" gives "BIT"; text that starts otherwise is
        // shown whole.
        const QRegularExpressionMatch m = word.match(native);
        s = m.hasMatch() ? m.captured().toUpper() : TypeTextForDisplay(native);
    }
    if (field->Flags().contains(myffUnsigned))
        s += QStringLiteral(" UNSIGNED");
    if (field->Flags().contains(myffZeroFill))
        s += QStringLiteral(" ZEROFILL");
    return s;
}
