/*
 * Turns SQL text with named markers into text with literals. DbFindParamMarkers finds the markers
 * through the lexer; ParseSQL makes the parameter list from them, and DbSubstituteParams later
 * finds them again and puts each parameter's SqlLiteral in their place. Names are compared without
 * regard to case throughout. The form of a literal follows the type held in the QVariant, not the
 * parameter's DataType.
 */
#include "platform/db/DbParams.h"

#include "platform/Exception.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"

#include <QLocale>

#include <cmath>

namespace {
// UInt counts as Largeint because 4294967295 is past the range of a signed 32-bit integer, while
// UShort ends at 65535 and stays Integer. DbDecimal is no built-in Qt type, so it has no case
// label and is recognised in the default branch; what remains is treated as text.
DbFieldType TypeOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return DbFieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return DbFieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return DbFieldType::Largeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return DbFieldType::Float;
    case QMetaType::QDate:
        return DbFieldType::Date;
    case QMetaType::QTime:
        return DbFieldType::Time;
    case QMetaType::QDateTime:
        return DbFieldType::DateTime;
    case QMetaType::QByteArray:
        return DbFieldType::Bytes;
    default:
        return value.metaType() == QMetaType::fromType<DbDecimal>() ? DbFieldType::BCD : DbFieldType::String;
    }
}

// Milliseconds appear only when there are some, always as three digits: 09:05:00 stays as it is,
// and 7 ms more gives 09:05:00.007.
QString TimeLiteral(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}
} // namespace

// The parameter counts as assigned afterwards, and its data type is kept.
void DbParam::Clear()
{
    m_state = State::Null;
    m_value = QVariant();
}

void DbParam::SetValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    m_state = State::Value;
    m_value = value;
    // Replaces a type given earlier through SetDataType; only the NULL path above leaves that type
    // alone.
    m_dataType = TypeOfValue(value);
}

QString DbParam::SqlLiteral(const DbSession *session) const
{
    if (m_state != State::Value)
        return QStringLiteral("NULL");
    const QVariant &v = m_value;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    // Unsigned types are read apart from the signed ones, since 18446744073709551615 does not fit
    // a qint64.
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Parameter '%1' holds no finite number").arg(m_name));
        // The shortest digits that read back as the same double, with a point whatever the locale:
        // 0.1 gives 0.1. A float is widened first, so 0.1f gives 0.10000000149011612.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + TimeLiteral(v.toTime()) + QLatin1Char('\'');
    // Date and time are written as the value holds them, with no time zone conversion.
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return QLatin1Char('\'') + dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
               TimeLiteral(dt.time()) + QLatin1Char('\'');
    }
    case QMetaType::QByteArray:
        return DbHexLiteral(v.toByteArray());
    default:
        break;
    }
    const QString text = v.toString();
    // A decimal goes out unquoted with its own digits and never passes through a double. A QString
    // holding 12 is still quoted, as is a decimal whose text is not a number.
    if (v.metaType() == QMetaType::fromType<DbDecimal>() && DbIsNumberText(text))
        return text;
    return DbQuoteString(text, session);
}

// ---------------------------------------------------------------------------------------------

DbParam &DbParams::At(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Parameter index %1 out of range").arg(index));
    return m_items[size_t(index)];
}

const DbParam &DbParams::At(int index) const
{
    return const_cast<DbParams *>(this)->At(index);
}

const DbParam *DbParams::FindParam(const QString &name) const
{
    for (const DbParam &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

DbParam *DbParams::FindParam(const QString &name)
{
    // std::as_const selects the const overload; without it this method would call itself without
    // end.
    return const_cast<DbParam *>(std::as_const(*this).FindParam(name));
}

DbParam &DbParams::ParamByName(const QString &name)
{
    DbParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

// An existing parameter is returned with its value and its first spelling. The reference points
// into a vector, so a later Add, ParseSQL or Clear can invalidate it.
DbParam &DbParams::Add(const QString &name)
{
    if (DbParam *p = FindParam(name))
        return *p;
    m_items.emplace_back(name);
    return m_items.back();
}

void DbParams::ClearValues()
{
    for (DbParam &p : m_items)
        p.Clear();
}

void DbParams::ParseSQL(const QString &sql)
{
    // Built beside m_items, because FindParam below must still see the old list to carry values
    // over. For :a, :B, :A the result is a and B. A parameter without a marker in the text is
    // dropped, even one made with Add.
    std::vector<DbParam> items;
    for (const DbParamMarker &m : DbFindParamMarkers(sql)) {
        bool known = false;
        for (const DbParam &p : items)
            known = known || p.Name().compare(m.Name, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        const DbParam *old = FindParam(m.Name);
        items.push_back(old ? *old : DbParam(m.Name));
    }
    m_items = std::move(items);
}

QList<DbParamMarker> DbFindParamMarkers(const QString &sql)
{
    QList<DbParamMarker> out;
    if (!sql.contains(QLatin1Char(':')))
        return out;
    DbSqlLexer lexer(sql);
    DbToken token, previous;
    bool colon = false;     // the previous token is a ":"
    bool afterColon = false; // and it followed another ":" directly
    while (lexer.Next(token)) {
        // The word must start right after the colon, so a blank between them or the "=" of ":="
        // rules a marker out. In "a = :id" the colon is at 4 and the word at 5, which gives Start
        // 4, Length 3 and Name id.
        if (colon && token.Kind == DbTokenKind::Word && token.Start == previous.Start + 1 && !afterColon)
            out.append({previous.Start, token.Length + 1, sql.mid(token.Start, token.Length)});
        const bool isColon = token.Kind == DbTokenKind::Symbol && sql.at(token.Start) == QLatin1Char(':');
        // Set for the second colon of "::", so that a::b yields no marker.
        afterColon = isColon && colon && token.Start == previous.Start + 1;
        colon = isColon;
        previous = token;
    }
    return out;
}

QString DbSubstituteParams(const QString &sql, const DbParams &params, const DbSession *session)
{
    const QList<DbParamMarker> markers = DbFindParamMarkers(sql);
    if (markers.isEmpty())
        return sql;
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const DbParamMarker &m : markers) {
        const DbParam *p = params.FindParam(m.Name);
        // pos stays where it is, so the marker's own text is copied along with the next piece.
        if (!p)
            continue;
        // Pieces are taken from the original text and literals are not scanned again, so a value
        // that contains ":x" goes out unchanged.
        out += QStringView(sql).mid(pos, m.Start - pos);
        out += p->SqlLiteral(session);
        pos = m.Start + m.Length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}
