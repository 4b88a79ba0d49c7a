#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class DbSession;

// The SQL text rules every part of the program shares: one identifier quoting, value escaping by
// the client library, number and version reading.

// The identifier in backticks with every embedded backtick doubled; the one quoting rule of the
// program. Pre-quoted input is not trusted: "`a`" becomes "```a```".
QString DbQuoteIdentifier(const QString &name);

// True for a name that the server reads as an identifier without quotes: ASCII letters, digits,
// "_" and "$", not starting with a digit, and neither a reserved word nor a character set introducer.
bool DbIsPlainIdentifier(const QString &name);
// True for a reserved word of a current server (either family), in any letter case: the one keyword
// list behind quoting and backtick stripping.
bool DbIsReservedWord(const QString &word);
// True for "_" and the name of a character set ("_latin1", "_utf8mb4"): the server reads such a word
// as the introducer of a string, never as a name, so it is quoted like a reserved word.
bool DbIsCharsetIntroducer(const QString &word);

// Escapes a value for a literal between single quotes with the client library: on the session's live
// handle when it is connected (its character set and SQL mode count), else without a session.
QByteArray DbEscapeBytes(const QByteArray &bytes, const DbSession *session = nullptr);
QString DbEscapeString(const QString &text, const DbSession *session = nullptr);
// The escaped text in single quotes.
QString DbQuoteString(const QString &text, const DbSession *session = nullptr);
// The value the server reads from the text between the quotes of a string literal: a doubled quote is
// one, \0 \b \n \r \t \Z stand for their control characters, \% and \_ keep the backslash (they
// mean the characters themselves only in a LIKE pattern), any other \x is x.
QString DbUnescapeString(QStringView body, QChar quote = QLatin1Char('\''));
// X'..' with the bytes in hexadecimal: the literal for binary data (X'' for no bytes).
QString DbHexLiteral(const QByteArray &bytes);

// True when the text reads as a decimal number literal: an optional sign, digits with an optional
// fraction, an optional exponent; no blanks.
bool DbIsNumberText(const QString &text);
// The same for the bytes of a value as the server sends it.
bool DbIsNumberText(QByteArrayView text);

// The packed version major * 10000 + minor * 100 + release from the first three numbers of a server
// information text ("10.11.6-MariaDB-1:10.11.6+maria~ubu2204" gives 101106); a leading "5.5.5-" that
// some servers put before their real version is skipped. 0 when the text holds no number; never fails.
int DbPackServerVersion(const QString &serverInfo);
// True when the server information text names the MariaDB family.
bool DbIsMariaDBInfo(const QString &serverInfo);
