/*
 * Parses the text of a MySQL CREATE TABLE statement into columns, indices, constraints and table
 * options, keeping verbatim the clauses it singles out. ParseCreateText tokenises the text once,
 * finds the first parenthesised group, passes each top-level item to ReadItem and leaves
 * everything after the group to ReadOptions. The readers share one read-only token list, address
 * it by inclusive index ranges and append to the same result, so entries stay in source order.
 * Nothing is reported on malformed input: an unrecognised item is skipped, and a text without
 * parentheses gives an empty result.
 */
#include "model/MySQLCreateText.h"

#include "model/MySQLHelpers.h"
#include "platform/db/DbScanner.h"

namespace {

// The tokens of a text that are not blanks or ignored comments, with their place in the text.
class Tokens
{
public:
    // Blanks and comments are dropped here so that index k + 1 is the next meaningful token; the
    // readers' lookahead depends on it.
    explicit Tokens(const QString &text) : m_text(text)
    {
        DbSqlLexer lexer(text);
        DbToken token;
        while (lexer.Next(token))
            if (token.Kind != DbTokenKind::Blank && token.Kind != DbTokenKind::Comment)
                m_tokens << token;
    }

    int Count() const { return int(m_tokens.size()); }
    DbTokenKind Kind(int i) const { return m_tokens.at(i).Kind; }
    QStringView Text(int i) const { return QStringView(m_text).mid(m_tokens.at(i).Start, m_tokens.at(i).Length); }
    // Out-of-range indexes answer false, which lets callers test k + 1 or k + 2 without a bounds
    // check. Kind and Text have no such guard. A quoted name never matches, so a column written as
    // `key` is not taken for the keyword.
    bool Word(int i, const char *word) const
    {
        return i >= 0 && i < Count() && Kind(i) == DbTokenKind::Word
               && Text(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool Symbol(int i, char16_t c) const
    {
        return i >= 0 && i < Count() && Kind(i) == DbTokenKind::Symbol && Text(i).size() == 1 && Text(i).at(0) == c;
    }
    // A word or a quoted name (in double quotes where the server's mode takes them for names).
    bool NameLike(int i) const
    {
        return i >= 0 && i < Count()
               && (Kind(i) == DbTokenKind::Word || Kind(i) == DbTokenKind::QuotedName
                   || (Kind(i) == DbTokenKind::String && Text(i).startsWith(u'"')));
    }
    // The token that closes the group "(" at open opens (the last token when it is not closed).
    int GroupEnd(int open) const
    {
        // For "(a, (b))" the depth goes 1, 2, 1, 0, and the index of the last parenthesis is
        // returned.
        int depth = 0;
        for (int i = open; i < Count(); ++i) {
            if (Symbol(i, u'('))
                ++depth;
            else if (Symbol(i, u')') && --depth == 0)
                return i;
        }
        return Count() - 1;
    }
    // Hands each comma-separated item between the group's parentheses to read (first and last
    // token); commas inside inner parentheses belong to their item.
    template <class Read>
    void Items(int open, int close, Read read) const
    {
        int start = open + 1;
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            if (Symbol(k, u'('))
                ++depth;
            else if (Symbol(k, u')'))
                --depth;
            else if (depth == 0 && Symbol(k, u',')) {
                read(start, k - 1);
                start = k + 1;
            }
        }
        // The last item has no comma after it, so it is handed over here. An empty group "()"
        // arrives as first > last, which the callbacks must check.
        read(start, close - 1);
    }
    // The text from the start of token from to the end of token to.
    QString Span(int from, int to) const
    {
        // Cut from the original text, so spacing and comments between the two tokens survive
        // although the token list has none.
        const qsizetype start = m_tokens.at(from).Start;
        return m_text.mid(start, m_tokens.at(to).Start + m_tokens.at(to).Length - start);
    }
    // A name token as a name: backticks taken off, doubled ones made single.
    QString Name(int i) const { return CreateOptionValue(Text(i).toString()); }

private:
    // A reference, not a copy: the text must outlive this object, and the views Text returns point
    // into it.
    const QString &m_text;
    QList<DbToken> m_tokens;
};

QString JoinKept(const QStringList &kept)
{
    return kept.join(QLatin1Char(' '));
}

// From a token that is a name followed by "=": the option's tokens, up to its value (a group of
// parentheses counts as one value).
int ValueEnd(const Tokens &t, int equals, int last)
{
    // With nothing after "=", the index of "=" itself comes back; ReadOptions recognises an empty
    // value by that.
    const int value = equals + 1;
    if (value > last)
        return equals;
    return t.Symbol(value, u'(') ? std::min(t.GroupEnd(value), last) : value;
}

void ReadColumn(const Tokens &t, int from, int to, TMyCreateText &out)
{
    TMyCreateColumn column;
    column.Name = t.Name(from);
    if (from < to)
        column.Definition = t.Span(from + 1, to);
    // Kept collects only the clauses matched below, while Definition holds everything after the
    // name. Each branch moves k to the last token it used, and the loop then steps past it.
    QStringList kept;
    for (int k = from + 1; k <= to; ++k) {
        if (t.Symbol(k, u'(')) {
            // Jumping over the group keeps words inside an expression from being matched as column
            // clauses.
            k = t.GroupEnd(k); // a length, a default or a generation expression
        } else if (t.Word(k, "CHECK") && t.Symbol(k + 1, u'(')) {
            const int end = std::min(t.GroupEnd(k + 1), to);
            kept << t.Span(k, end);
            k = end;
        } else if ((t.Word(k, "WITHOUT") || t.Word(k, "WITH")) && t.Word(k + 1, "SYSTEM") && t.Word(k + 2, "VERSIONING")) {
            kept << t.Span(k, k + 2);
            k += 2;
        } else if ((t.Word(k, "COLUMN_FORMAT") || t.Word(k, "STORAGE") || t.Word(k, "SRID")) && k + 1 <= to) {
            kept << t.Span(k, k + 1);
            ++k;
        } else if (t.Kind(k) == DbTokenKind::QuotedName && t.Symbol(k + 1, u'=')) {
            const int end = ValueEnd(t, k + 1, to);
            kept << t.Span(k, end);
            k = end;
        }
    }
    column.Kept = JoinKept(kept);
    out.Columns << column;
}

// Reads an index from its first keyword on. "UNIQUE KEY `uk` (`a`(10), `b`) USING BTREE" gives the
// name uk, PartCount 2 and Using BTREE; the prefix length sits in inner parentheses and adds no
// part.
void ReadIndex(const Tokens &t, int from, int to, TMyCreateText &out)
{
    TMyCreateIndex index;
    int k = from;
    if (t.Word(k, "PRIMARY")) {
        index.Name = QStringLiteral("PRIMARY");
        k += t.Word(k + 1, "KEY") ? 2 : 1;
    } else {
        while (t.Word(k, "UNIQUE") || t.Word(k, "FULLTEXT") || t.Word(k, "SPATIAL") || t.Word(k, "VECTOR")
               || t.Word(k, "KEY") || t.Word(k, "INDEX"))
            ++k;
        // USING directly after the keywords means the index has no name, so Name stays empty.
        if (k <= to && t.NameLike(k) && !t.Word(k, "USING"))
            index.Name = t.Name(k++);
    }
    for (; k <= to && !t.Symbol(k, u'('); ++k)
        if (t.Word(k, "USING") && k + 1 <= to)
            index.Using = t.Text(k + 1).toString().toUpper();
    // Without a column list no index is added.
    if (k > to)
        return;
    const int close = std::min(t.GroupEnd(k), to);
    t.Items(k, close, [&](int first, int last) {
        // In "(id, p WITHOUT OVERLAPS)" the second item sets Period to p and leaves before the
        // count, so PartCount is 1.
        for (int p = first; p < last; ++p)
            if (t.Word(p, "WITHOUT") && t.Word(p + 1, "OVERLAPS")) {
                index.Period = t.Name(first);
                return;
            }
        if (first <= last)
            ++index.PartCount;
    });
    QStringList kept;
    // USING may stand before or after the column list; one found here replaces the earlier value.
    for (int p = close + 1; p <= to; ++p) {
        if (t.NameLike(p) && t.Symbol(p + 1, u'=')) {
            const int end = ValueEnd(t, p + 1, to);
            kept << t.Span(p, end);
            p = end;
        } else if (t.Word(p, "USING") && p + 1 <= to) {
            index.Using = t.Text(++p).toString().toUpper();
        } else if (t.Word(p, "WITH") && t.Word(p + 1, "PARSER") && p + 2 <= to) {
            kept << t.Span(p, p + 2);
            p += 2;
        }
    }
    index.Kept = JoinKept(kept);
    out.Indices << index;
}

// One item of the list in parentheses: a column, an index, a constraint or a period.
void ReadItem(const Tokens &t, int from, int to, TMyCreateText &out)
{
    // The order of the tests matters: the keyword forms come first, and only what none of them
    // claims is read as a column. CHECK needs its parenthesis and PERIOD its FOR, so columns with
    // those bare names still reach ReadColumn.
    if (from > to)
        return;
    if (t.Word(from, "CONSTRAINT")) {
        int k = from + 1;
        if (!t.Word(k, "CHECK") && !t.Word(k, "FOREIGN") && !t.Word(k, "PRIMARY") && !t.Word(k, "UNIQUE"))
            ++k; // the constraint's name
        if (t.Word(k, "CHECK"))
            out.Constraints << t.Span(from, to);
        else if (t.Word(k, "PRIMARY") || t.Word(k, "UNIQUE"))
            ReadIndex(t, k, to, out);
        return; // foreign keys are read by their own model
    }
    if ((t.Word(from, "CHECK") && t.Symbol(from + 1, u'(')) || (t.Word(from, "PERIOD") && t.Word(from + 1, "FOR"))) {
        out.Constraints << t.Span(from, to);
        return;
    }
    if (t.Word(from, "FOREIGN") && t.Word(from + 1, "KEY"))
        return;
    if (t.Word(from, "PRIMARY") || t.Word(from, "UNIQUE") || t.Word(from, "KEY") || t.Word(from, "INDEX")
        || t.Word(from, "FULLTEXT") || t.Word(from, "SPATIAL") || t.Word(from, "VECTOR")) {
        ReadIndex(t, from, to, out);
        return;
    }
    if (t.NameLike(from))
        ReadColumn(t, from, to, out);
}

// Brings the spellings of an option to one key: "DEFAULT CHARACTER SET", "CHARACTER SET" and
// "default charset" all become CHARSET. A single quoted name keeps its quotes and case.
QString OptionKey(const Tokens &t, int from, int to)
{
    if (from == to && t.Kind(from) == DbTokenKind::QuotedName)
        return t.Text(from).toString();
    QStringList words;
    for (int k = from; k <= to; ++k)
        words << t.Text(k).toString().toUpper();
    if (words.size() > 1 && words.first() == QLatin1String("DEFAULT"))
        words.removeFirst();
    QString key = words.join(QLatin1Char(' '));
    if (key == QLatin1String("CHARACTER SET"))
        key = QStringLiteral("CHARSET");
    return key;
}

void ReadOptions(const Tokens &t, int from, TMyCreateText &out)
{
    const int last = t.Count() - 1;
    // The loop has no step of its own, so each branch must advance k or return.
    for (int k = from; k <= last;) {
        // Tested first and taken through to the end, because partition definitions hold their own
        // "ENGINE = ..." pairs, which would otherwise be read as table options.
        if (t.Kind(k) == DbTokenKind::Executable || t.Word(k, "PARTITION")) {
            out.Options << TMyCreateOption{QStringLiteral("PARTITION"), QString(), t.Span(k, last)};
            return;
        }
        if ((t.Word(k, "WITH") || t.Word(k, "WITHOUT")) && t.Word(k + 1, "SYSTEM") && t.Word(k + 2, "VERSIONING")) {
            out.Options << TMyCreateOption{t.Span(k, k + 2).toUpper(), QString(), t.Span(k, k + 2)};
            k += 3;
            continue;
        }
        if (!t.NameLike(k)) {
            ++k; // a comma between options
            continue;
        }
        // Walks to the word just before "=". In "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4" the first
        // option stops at ENGINE at once, and the second spans DEFAULT and CHARSET.
        int name = k;
        while (name < last && t.NameLike(name) && !t.Symbol(name + 1, u'=') && t.NameLike(name + 1))
            ++name;
        if (!t.Symbol(name + 1, u'=')) {
            // An option without "=" the server would not write: kept word by word.
            out.Options << TMyCreateOption{t.Text(k).toString().toUpper(), QString(), t.Text(k).toString()};
            ++k;
            continue;
        }
        const int end = ValueEnd(t, name + 1, last);
        out.Options << TMyCreateOption{OptionKey(t, k, name), end > name + 1 ? t.Span(name + 2, end) : QString(),
                                       t.Span(k, end)};
        k = end + 1;
    }
}

} // namespace

// The first match wins and the comparison is exact, so ask with the key form OptionKey builds. The
// value is as written, quotes included; an absent option gives a null string.
QString TMyCreateText::Option(const QString &key) const
{
    for (const TMyCreateOption &o : Options)
        if (o.Key == key)
            return o.Value;
    return QString();
}

QString CreateOptionValue(const QString &value)
{
    // The length check keeps a lone quote character from counting as both opening and closing
    // quote. "`a``b`" loses its outer backticks and becomes "a`b".
    for (const QChar quote : {QLatin1Char('`'), QLatin1Char('"')})
        if (value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote))
            return value.mid(1, value.size() - 2).replace(QString(2, quote), QString(quote));
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')))
        return UnquoteSQLString(value);
    return value;
}

TMyCreateText ParseCreateText(const QString &text)
{
    TMyCreateText out;
    const Tokens t(text);
    int open = 0;
    // A parenthesis inside a quoted table name is part of that name's token, so it does not end
    // the search.
    while (open < t.Count() && !t.Symbol(open, u'('))
        ++open;
    if (open >= t.Count())
        return out;
    const int close = t.GroupEnd(open);
    t.Items(open, close, [&](int first, int last) { ReadItem(t, first, last, out); });
    // For an unclosed group, close is the last token, so this starts past the end and adds no
    // options.
    ReadOptions(t, close + 1, out);
    return out;
}
