/*
 * Orders field values held as bytes by the kind of their field, and reads and tests filter
 * conditions built on that order. Parse runs a recursive-descent parser once over the text, which
 * yields a tree of nodes with field pointers and literals already turned into bytes. Matches then
 * walks that tree for a record and sends comparisons of two values through DbCompareValues. The
 * tree borrows its fields from the data set, so an expression must not be used after those fields
 * are gone.
 */
#include "platform/db/DbFilter.h"

#include "platform/db/DbDataSet.h"
#include "platform/db/DbText.h"

#include <cmath>
#include <cstring>

// ---- comparing values -----------------------------------------------------------------------

namespace {
// Takes 64 bits so that a size difference is reduced to its sign before it becomes an int; a plain
// cast could cut a large difference to 0.
int Sign(qint64 v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int CompareBytes(QByteArrayView a, QByteArrayView b)
{
    // memcmp sees the common length only, and is skipped for empty views, whose data pointer may
    // be null. On a tie the shorter one comes first: "ab" before "abc".
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    return c != 0 ? Sign(c) : Sign(a.size() - b.size());
}

// A plain decimal: sign, digits, an optional fraction; nothing else.
struct Decimal {
    bool negative = false;
    QByteArrayView whole; // without leading zeros
    QByteArrayView fraction; // without trailing zeros
};

bool ReadDecimal(QByteArrayView s, Decimal *d)
{
    // "-007.50" gives negative, whole "7" and fraction "5". The views point into s, so they live
    // no longer than its bytes.
    qsizetype i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        d->negative = s[i++] == '-';
    const qsizetype wholeStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    qsizetype wholeEnd = i, fracStart = i, fracEnd = i;
    if (i < s.size() && s[i] == '.') {
        fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        fracEnd = i;
    }
    // Anything left over, such as an exponent, rejects the text, and so does a lack of digits on
    // both sides of the point. "5." and ".5" both pass.
    if (i != s.size() || (wholeEnd == wholeStart && fracEnd == fracStart))
        return false;
    qsizetype w = wholeStart;
    while (w < wholeEnd && s[w] == '0')
        ++w;
    while (fracEnd > fracStart && s[fracEnd - 1] == '0')
        --fracEnd;
    d->whole = s.sliced(w, wholeEnd - w);
    d->fraction = s.sliced(fracStart, fracEnd - fracStart);
    if (d->whole.isEmpty() && d->fraction.isEmpty())
        d->negative = false; // -0 is 0
    return true;
}

int CompareMagnitude(const Decimal &a, const Decimal &b)
{
    // Without leading zeros, more whole digits means a larger number: "10" beats "9" by length
    // alone, where byte order would put "9" last. Equal lengths make byte order right, and for the
    // fractions of 0.5 and 0.45, "5" beats "45" at the first digit.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = CompareBytes(a.whole, b.whole))
        return c;
    return CompareBytes(a.fraction, b.fraction); // no trailing zeros, so byte order is value order
}

// A TIME value "[-]H+:MM:SS[.ffffff]" in microseconds.
bool ReadTime(QByteArrayView s, qint64 *us)
{
    // "-01:30:00.5" gives parts 1, 30 and 0, micro 500000, and a result of -5400500000.
    qsizetype i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative)
        ++i;
    qint64 parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        const qsizetype start = i;
        // Nine digits at most per part keep the sum below within 64 bits: 999999999 hours is about
        // 3.6e18 microseconds. A tenth digit is left unread and makes the text fail at the next
        // check.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9)
            parts[p] = parts[p] * 10 + (s[i++] - '0');
        if (i == start)
            return false;
        if (p < 2) {
            if (i >= s.size() || s[i] != ':')
                return false;
            ++i;
        }
    }
    qint64 micro = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Digits after the sixth are read but dropped, so a longer fraction is cut, not
            // rejected.
            if (digits < 6) {
                micro = micro * 10 + (s[i] - '0');
                ++digits;
            }
            ++i;
        }
        // Scales a short fraction up to microseconds: ".5" is read as 5 and becomes 500000.
        for (; digits < 6; ++digits)
            micro *= 10;
    }
    if (i != s.size())
        return false;
    const qint64 v = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000000 + micro;
    *us = negative ? -v : v;
    return true;
}

// A date or date-time text as a date-time would be written in full, without a zero fraction.
QByteArray NormalDateTime(QByteArrayView s, bool dateTime)
{
    QByteArray out = s.toByteArray().trimmed();
    // Ten characters is the length of a bare "YYYY-MM-DD", which has to gain its midnight to equal
    // the same moment written in full.
    if (dateTime && out.size() == 10)
        out += " 00:00:00";
    // Zeros are cut only when there is a point, else "10:00:00" would lose its seconds.
    // "10:00:00.500" becomes "10:00:00.5", and "10:00:00.000" loses the point as well.
    if (out.contains('.')) {
        while (out.endsWith('0'))
            out.chop(1);
        if (out.endsWith('.'))
            out.chop(1);
    }
    return out;
}
} // namespace

int DbCompareNumberText(QByteArrayView a, QByteArrayView b)
{
    Decimal da, db;
    if (ReadDecimal(a, &da) && ReadDecimal(b, &db)) {
        // With equal signs the magnitudes decide, turned round for negatives: for -2 and -10 the
        // magnitude gives -1, so the result is 1.
        if (da.negative != db.negative)
            return da.negative ? -1 : 1;
        const int c = CompareMagnitude(da, db);
        return da.negative ? -c : c;
    }
    // Number texts that are not both plain decimals are compared as doubles, with the limits of
    // double precision. If either is no number at all, the bytes decide, so there is a result for
    // any input.
    if (DbIsNumberText(a) && DbIsNumberText(b)) {
        const double x = a.toByteArray().toDouble(), y = b.toByteArray().toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareBytes(a, b);
}

int DbCompareValues(const DbField &field, const QByteArrayView *a, const QByteArrayView *b, Qt::CaseSensitivity cs)
{
    // Settles NULL on either side first, as everything below dereferences both pointers.
    if (!a || !b)
        return !a && !b ? 0 : !a ? -1 : 1;
    if (DbIsNumericFieldType(field.DataType()))
        return DbCompareNumberText(*a, *b);
    switch (field.DataType()) {
    case DbFieldType::Date:
    case DbFieldType::DateTime: {
        const bool dateTime = field.DataType() == DbFieldType::DateTime;
        // Once both texts have the same full form, with the larger units first, byte order is time
        // order.
        return CompareBytes(NormalDateTime(*a, dateTime), NormalDateTime(*b, dateTime));
    }
    case DbFieldType::Time: {
        qint64 x, y;
        // x and y are set only when ReadTime succeeds, so they are used only after both calls
        // have. Comparing numbers puts "100:00:00" after "99:00:00", which byte order would not.
        if (ReadTime(*a, &x) && ReadTime(*b, &y))
            return x < y ? -1 : x > y ? 1 : 0;
        return CompareBytes(*a, *b);
    }
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        return CompareBytes(*a, *b);
    default: {
        // Text is decoded through the field's data set before comparing, so the field must belong
        // to one. This is the one branch that uses cs.
        const DbDataSet *ds = field.DataSet();
        const QString x = ds->TextOf(*a), y = ds->TextOf(*b);
        return Sign(x.compare(y, cs));
    }
    }
}

// ---- the filter language --------------------------------------------------------------------

struct DbFilterExpression::Node {
    // And and Or use both children, Not only left. Compare and IsNull are leaves that use field,
    // and op and literal count for Compare alone.
    enum Kind { And, Or, Not, Compare, IsNull } kind;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    std::unique_ptr<Node> left, right;
    // Borrowed from the data set, not owned by the node.
    const DbField *field = nullptr;
    DbValue literal; // nullopt: NULL
};

namespace {
using Node = DbFilterExpression::Node;

// One method per precedence level: ParseOr calls ParseAnd, which calls ParseNot, then
// ParsePrimary. So "a=1 OR b=2 AND c=3" becomes Or(a=1, And(b=2, c=3)). Keyword and Take move past
// a token only when it matches, which lets callers try one alternative after another.
class Parser
{
public:
    Parser(const QString &text, const DbDataSet &dataSet) : m_s(text), m_dataSet(dataSet) {}

    std::unique_ptr<Node> Parse()
    {
        auto root = ParseOr();
        // ParseOr simply stops at the first text it cannot use, so "a = 1 b" would pass as "a = 1"
        // without this check.
        SkipBlanks();
        if (m_pos < m_s.size())
            Fail(QStringLiteral("unexpected text"));
        return root;
    }

private:
    // m_pos counts from 0, the message from 1. Being noreturn lets callers such as ParseOp end on
    // it without a return value.
    [[noreturn]] void Fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression: %1 at position %2").arg(what).arg(m_pos + 1));
    }

    void SkipBlanks()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }

    static bool IsWordChar(QChar c)
    {
        // All characters above 127 count as word characters, which also covers the two halves of a
        // surrogate pair.
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127;
    }

    // The keyword in any case, standing alone.
    bool Keyword(const char *word)
    {
        SkipBlanks();
        const QLatin1StringView w(word);
        if (m_s.size() - m_pos < w.size() || QStringView(m_s).mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // Keeps a longer word whole: in "Notes = 1" the "Not" is followed by a letter, so it is a
        // field name and not NOT. "NOT(" does count as the keyword.
        if (m_pos + w.size() < m_s.size() && IsWordChar(m_s.at(m_pos + w.size())))
            return false;
        m_pos += w.size();
        return true;
    }

    bool Take(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_s.size() && m_s.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    static std::unique_ptr<Node> Join(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        // Looping instead of recursing groups from the left: a OR b OR c becomes Or(Or(a, b), c).
        while (Keyword("OR"))
            left = Join(Node::Or, std::move(left), ParseAnd());
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (Keyword("AND"))
            left = Join(Node::And, std::move(left), ParseNot());
        return left;
    }

    std::unique_ptr<Node> ParseNot()
    {
        // Calls itself, so NOT can be repeated. It takes in the whole comparison that follows:
        // "NOT a = 1" negates "a = 1".
        if (Keyword("NOT"))
            return Join(Node::Not, ParseNot(), nullptr);
        return ParsePrimary();
    }

    std::unique_ptr<Node> ParsePrimary()
    {
        // Parentheses hold a complete condition, not a value: "(a) = 1" fails at the ")" because a
        // comparison is expected after the field.
        if (Take(QLatin1Char('('))) {
            auto inner = ParseOr();
            if (!Take(QLatin1Char(')')))
                Fail(QStringLiteral("\")\" expected"));
            return inner;
        }
        auto n = std::make_unique<Node>();
        n->field = ParseField();
        if (Keyword("IS")) {
            n->kind = Node::IsNull;
            const bool negate = Keyword("NOT");
            if (!Keyword("NULL"))
                Fail(QStringLiteral("NULL expected"));
            // IS NOT NULL has no node kind of its own; it is a Not over IsNull. The move is needed
            // because a unique_ptr cannot be copied into the result of the conditional.
            return negate ? Join(Node::Not, std::move(n), nullptr) : std::move(n);
        }
        // The field stands on the left and a literal on the right; no field is looked up after the
        // operator.
        n->kind = Node::Compare;
        n->op = ParseOp();
        n->literal = ParseLiteral();
        return n;
    }

    const DbField *ParseField()
    {
        SkipBlanks();
        QString name;
        if (Take(QLatin1Char('`'))) {
            for (;;) {
                if (m_pos >= m_s.size())
                    Fail(QStringLiteral("unterminated name"));
                const QChar c = m_s.at(m_pos++);
                if (c == QLatin1Char('`')) {
                    // A doubled backtick stands for one in the name and a single one ends it:
                    // `a``b` names the field a`b. Quoting is also the way to name a field with
                    // blanks or one called like a keyword.
                    if (m_pos < m_s.size() && m_s.at(m_pos) == QLatin1Char('`')) {
                        ++m_pos;
                    } else {
                        break;
                    }
                }
                name += c;
            }
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && IsWordChar(m_s.at(m_pos)))
                ++m_pos;
            if (m_pos == start)
                Fail(QStringLiteral("field name expected"));
            name = m_s.mid(start, m_pos - start);
        }
        const DbField *field = m_dataSet.FindField(name);
        if (!field)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        return field;
    }

    Node::Op ParseOp()
    {
        SkipBlanks();
        // The first match wins, so the two-character operators must come first. With "<" ahead of
        // "<=", the "=" would be left over and rejected as a value.
        static const struct {
            const char *text;
            Node::Op op;
        } ops[] = {{"<>", Node::Ne}, {"!=", Node::Ne}, {"<=", Node::Le}, {">=", Node::Ge},
                   {"=", Node::Eq},  {"<", Node::Lt},  {">", Node::Gt}};
        for (const auto &o : ops) {
            const QLatin1StringView t(o.text);
            if (QStringView(m_s).mid(m_pos).startsWith(t)) {
                m_pos += t.size();
                return o.op;
            }
        }
        Fail(QStringLiteral("comparison expected"));
    }

    DbValue ParseLiteral()
    {
        SkipBlanks();
        if (m_pos >= m_s.size())
            Fail(QStringLiteral("value expected"));
        const QChar c = m_s.at(m_pos);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return m_dataSet.BytesOf(ParseString());
        // Needs the quote right after the x. Stepping over the x puts m_pos on the quote, where
        // ParseString has to start; the digits become raw bytes and do not pass through BytesOf.
        if ((c == QLatin1Char('x') || c == QLatin1Char('X')) && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == QLatin1Char('\'')) {
            ++m_pos;
            return Hex(ParseString());
        }
        if (c == QLatin1Char('0') && m_pos + 1 < m_s.size() && (m_s.at(m_pos + 1) == QLatin1Char('x'))) {
            m_pos += 2;
            const qsizetype start = m_pos;
            // Takes all word characters, not just hexadecimal digits, so that Hex reports the bad
            // digit in "0x1G".
            while (m_pos < m_s.size() && IsWordChar(m_s.at(m_pos)))
                ++m_pos;
            return Hex(m_s.mid(start, m_pos - start));
        }
        if (Keyword("NULL"))
            return std::nullopt;
        if (Keyword("TRUE"))
            return QByteArray("1");
        if (Keyword("FALSE"))
            return QByteArray("0");
        const qsizetype start = m_pos;
        while (m_pos < m_s.size()) {
            const QChar d = m_s.at(m_pos);
            // A sign belongs to the number at its start or straight after an "e": "1e-5" is read
            // whole, while "5-3" stops after the 5 and Parse rejects the rest.
            const bool sign = (d == QLatin1Char('+') || d == QLatin1Char('-')) &&
                              (m_pos == start || m_s.at(m_pos - 1).toLower() == QLatin1Char('e'));
            if (!(d.isDigit() || d == QLatin1Char('.') || d.toLower() == QLatin1Char('e') || sign))
                break;
            ++m_pos;
        }
        const QString number = m_s.mid(start, m_pos - start);
        // The loop above also gathers texts like "1.2.3" or nothing at all, so the result is
        // checked as a whole. m_pos goes back first to make the error point to the start of the
        // value.
        if (!DbIsNumberText(number)) {
            m_pos = start;
            Fail(QStringLiteral("value expected"));
        }
        return number.toLatin1();
    }

    // A quoted text with the server's escapes: doubled quotes and backslash sequences.
    QString ParseString()
    {
        // m_pos must be on the opening quote. The other kind of quote is an ordinary character
        // inside the text.
        const QChar quote = m_s.at(m_pos++);
        QString out;
        for (;;) {
            if (m_pos >= m_s.size())
                Fail(QStringLiteral("unterminated text"));
            const QChar c = m_s.at(m_pos++);
            if (c == quote) {
                if (m_pos < m_s.size() && m_s.at(m_pos) == quote) {
                    out += quote;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            // The character after a backslash is consumed here, so \' does not end the text. An
            // escape not listed gives the character itself. A backslash at the very end of the
            // input is kept, and the next pass reports the text as unterminated.
            if (c == QLatin1Char('\\') && m_pos < m_s.size()) {
                const QChar e = m_s.at(m_pos++);
                switch (e.unicode()) {
                case '0': out += QChar(0); break;
                case 'b': out += QChar(8); break;
                case 'n': out += QChar(10); break;
                case 'r': out += QChar(13); break;
                case 't': out += QChar(9); break;
                case 'Z': out += QChar(26); break;
                default: out += e; break;
                }
                continue;
            }
            out += c;
        }
    }

    QByteArray Hex(const QString &digits)
    {
        const QByteArray latin = digits.toLatin1();
        // fromHex skips characters that are not hexadecimal, so they have to be refused
        // beforehand. Characters outside Latin-1 have become "?" by now and fail as well.
        for (char d : latin)
            if (!std::isxdigit(uchar(d)))
                Fail(QStringLiteral("hexadecimal digits expected"));
        // An odd count gets a leading zero: "F" is the single byte 0F.
        return QByteArray::fromHex(latin.size() % 2 ? "0" + latin : latin);
    }

    // Held by reference, so the text must outlive the parser.
    const QString &m_s;
    const DbDataSet &m_dataSet;
    qsizetype m_pos = 0;
};

// Works with true and false only, without SQL's unknown: for a record where a is NULL, "a = 5" is
// false and "NOT a = 5" is therefore true.
bool Evaluate(const Node &n, const DbRow &row)
{
    switch (n.kind) {
    case Node::And:
        return Evaluate(*n.left, row) && Evaluate(*n.right, row);
    case Node::Or:
        return Evaluate(*n.left, row) || Evaluate(*n.right, row);
    case Node::Not:
        return !Evaluate(*n.left, row);
    case Node::IsNull:
        return row.IsNull(n.field->Index());
    case Node::Compare:
        break;
    }
    const bool isNull = row.IsNull(n.field->Index());
    // Must come before the check for a NULL field, which would make "= NULL" false. Ordering
    // against NULL, as in "< NULL", is false for every record.
    if (!n.literal) // "= NULL" asks for NULL, "<> NULL" for a value
        return n.op == Node::Eq ? isNull : n.op == Node::Ne ? !isNull : false;
    // A NULL field meets no comparison with a value, not even "<>".
    if (isNull)
        return false;
    const QByteArrayView value = row.Value(n.field->Index());
    const QByteArrayView literal(*n.literal);
    // No case sensitivity is passed, so text is compared by the default, case-sensitively.
    const int c = DbCompareValues(*n.field, &value, &literal);
    switch (n.op) {
    case Node::Eq: return c == 0;
    case Node::Ne: return c != 0;
    case Node::Lt: return c < 0;
    case Node::Gt: return c > 0;
    case Node::Le: return c <= 0;
    case Node::Ge: return c >= 0;
    }
    return false;
}
} // namespace

DbFilterExpression::DbFilterExpression(std::unique_ptr<Node> root, const DbDataSet &dataSet)
    : m_root(std::move(root)), m_dataSet(dataSet)
{
}

// Defined here because destroying m_root needs the complete Node, which the header only declares.
DbFilterExpression::~DbFilterExpression() = default;

std::unique_ptr<DbFilterExpression> DbFilterExpression::Parse(const QString &text, const DbDataSet &dataSet)
{
    Parser parser(text, dataSet);
    // The constructor is private, so make_unique could not call it. A parse error throws before
    // anything is built.
    return std::unique_ptr<DbFilterExpression>(new DbFilterExpression(parser.Parse(), dataSet));
}

bool DbFilterExpression::Matches(const DbRow &row) const
{
    return Evaluate(*m_root, row);
}
