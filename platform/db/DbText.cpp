#include "platform/db/DbText.h"

#include "platform/db/DbSession.h"

#include <mysql.h>

#include <climits>

QString DbQuoteIdentifier(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('`');
    for (QChar c : name) {
        if (c == QLatin1Char('`'))
            out += QLatin1Char('`');
        out += c;
    }
    out += QLatin1Char('`');
    return out;
}

bool DbIsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QByteArray DbEscapeBytes(const QByteArray &bytes, const DbSession *session)
{
    QByteArray out(bytes.size() * 2 + 1, Qt::Uninitialized);
    unsigned long n;
    if (session && session->Connected())
        n = mysql_real_escape_string(session->Handle(), out.data(), bytes.constData(),
                                     static_cast<unsigned long>(bytes.size()));
    else {
        // Without a live handle the library's defaults must be set up first.
        static const int ready = mysql_library_init(0, nullptr, nullptr);
        Q_UNUSED(ready);
        n = mysql_escape_string(out.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
    }
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

QString DbEscapeString(const QString &text, const DbSession *session)
{
    return QString::fromUtf8(DbEscapeBytes(text.toUtf8(), session));
}

QString DbQuoteString(const QString &text, const DbSession *session)
{
    return QLatin1Char('\'') + DbEscapeString(text, session) + QLatin1Char('\'');
}

QString DbHexLiteral(const QByteArray &bytes)
{
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\'');
}

namespace {
// One reading for text and bytes: at(k) gives the k-th character as a char16_t.
template <class At>
bool IsNumber(qsizetype n, At at)
{
    qsizetype i = 0;
    auto isDigit = [&](qsizetype k) { return k < n && at(k) >= '0' && at(k) <= '9'; };
    if (i < n && (at(i) == '+' || at(i) == '-'))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < n && at(i) == '.') {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-'))
            ++i;
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            ++i;
    }
    return i == n;
}
} // namespace

bool DbIsNumberText(const QString &text)
{
    return IsNumber(text.size(), [&text](qsizetype k) { return text.at(k).unicode(); });
}

bool DbIsNumberText(QByteArrayView text)
{
    return IsNumber(text.size(), [text](qsizetype k) { return char16_t(uchar(text.at(k))); });
}

int DbPackServerVersion(const QString &serverInfo)
{
    QString s = serverInfo.trimmed();
    // Servers that must look like an old release to old clients announce themselves as
    // "5.5.5-<real version>".
    static const QString prefix = QStringLiteral("5.5.5-");
    if (s.startsWith(prefix) && s.size() > prefix.size() && s.at(prefix.size()).isDigit())
        s = s.mid(prefix.size());

    qint64 parts[3] = {0, 0, 0};
    qsizetype i = 0;
    for (int part = 0; part < 3; ++part) {
        const qsizetype start = i;
        qint64 value = 0;
        while (i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
            if (value < INT_MAX)
                value = value * 10 + (s.at(i).unicode() - '0');
            ++i;
        }
        if (i == start)
            break;
        parts[part] = value;
        if (i >= s.size() || s.at(i) != QLatin1Char('.'))
            break;
        ++i;
    }
    const qint64 packed = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return packed > INT_MAX ? INT_MAX : static_cast<int>(packed);
}

bool DbIsMariaDBInfo(const QString &serverInfo)
{
    return serverInfo.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}
