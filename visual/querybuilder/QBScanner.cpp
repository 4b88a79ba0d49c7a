/*
 * Splits SQL text into classified tokens for the query builder. Setting a text first runs passes
 * that record its line starts, quoted texts, comments and brackets; reading a token and moving the
 * position both consult these records. TQBScanner keeps the position, quote state and bracket
 * depth, and TQBSQLScanner adds word classes, literals and line numbers. The word lists load on
 * first use through EnsureCreated, and TQBSortedList answers lookups by hash where it can and by
 * binary search otherwise. Text positions count from 1.
 */
#include "visual/querybuilder/QBScanner.h"

#include "platform/classes/Classes.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"
#include "visual/querybuilder/QBUtils.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
constexpr char16_t TAB = 9;

bool IsLineBreak(QChar c)
{
    return c.unicode() == CR || c.unicode() == LF;
}

// Sorting, inserting and both binary searches depend on this one order; a list sorted by another
// comparison would make the searches miss entries.
bool LessNoCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Restores the saved fields when it goes out of scope, also when a read raises.
template <class State>
class StateGuard
{
public:
    explicit StateGuard(State &state) : m_target(state), m_saved(state) {}
    ~StateGuard() { m_target = m_saved; }
    // A copied guard would write its saved state back a second time, possibly over newer changes.
    StateGuard(const StateGuard &) = delete;
    StateGuard &operator=(const StateGuard &) = delete;

private:
    // A reference to the live state beside a full copy of it, so the guard must not outlive that
    // state.
    State &m_target;
    State m_saved;
};
} // namespace

// ---- TQBSortedList ----

void TQBSortedList::SetList(const QStringList &list)
{
    m_list = list;
    std::stable_sort(m_list.begin(), m_list.end(), LessNoCase);
    // The upper-cased copy and the hash slots mirror the list, so every change marks them stale
    // and FindAscii rebuilds them at its next lookup.
    m_upperMade = false;
}

void TQBSortedList::Clear()
{
    m_list.clear();
    m_upperMade = false;
}

void TQBSortedList::SetCommaText(const QString &text)
{
    SetList(TStrings::SplitCommaText(text));
}

QString TQBSortedList::CommaText() const
{
    // The words come back in sorted order, which can differ from the order SetCommaText received.
    return TStringList(m_list).CommaText();
}

void TQBSortedList::Add(const QString &s)
{
    // upper_bound puts S behind entries that compare equal, so duplicates are kept and the list
    // stays sorted without a new sort.
    const auto at = std::upper_bound(m_list.begin(), m_list.end(), s, LessNoCase);
    m_list.insert(at, s);
    m_upperMade = false;
}

namespace {
// S upper-cased into Out when every character is ASCII (NUL excluded); false otherwise.
bool AsciiUpper(QStringView S, std::string &Out)
{
    // On a false return the tail of Out stays NUL; no lookup compares it, because m_allAscii is
    // then false.
    Out.resize(size_t(S.size()));
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S[i].unicode();
        if (u == 0 || u >= 0x80)
            return false;
        Out[size_t(i)] = char(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
    }
    return true;
}

// FNV-1a, steps of one byte.
quint32 HashStep(quint32 Hash, char C)
{
    // The cast keeps a char from being sign-extended, and the unsigned product wraps modulo 2^32.
    return (Hash ^ quint8(C)) * 16777619u;
}
constexpr quint32 HashStart = 2166136261u;
} // namespace

// True or false is a final answer; nullopt means the hash cannot decide and the caller has to
// search the list itself. The first call after a change builds the index, so this const method
// also writes the cached members.
std::optional<bool> TQBSortedList::FindAscii(const QString &S) const
{
    if (!m_upperMade) {
        m_upper.clear();
        m_slots.clear();
        m_allAscii = true;
        for (const QString &entry : m_list) {
            std::string upper;
            // After the first entry that is not ASCII the conversion is skipped, but an empty
            // string is still pushed so that m_upper stays as long as m_list.
            m_allAscii = m_allAscii && AsciiUpper(entry, upper);
            m_upper.push_back(std::move(upper));
        }
        // The size is a power of two, so a mask can replace the modulo, and at least twice the
        // number of entries, so empty slots remain to end every probe. The 27 words of
        // KeywordsText need 54 and get 64 slots.
        size_t size = 16;
        while (size < m_upper.size() * 2)
            size *= 2;
        m_slots.assign(size, 0);
        for (size_t i = 0; i < m_upper.size(); ++i) {
            quint32 hash = HashStart;
            for (const char c : m_upper[i])
                hash = HashStep(hash, c);
            size_t slot = hash & (size - 1);
            while (m_slots[slot] != 0)
                slot = (slot + 1) & (size - 1);
            // Slots hold the index plus one, because 0 marks an empty slot.
            m_slots[slot] = qint32(i + 1);
        }
        m_upperMade = true;
    }
    // Words of a statement are short; a longer one takes the general path.
    char buffer[64];
    if (!m_allAscii || S.size() > qsizetype(sizeof buffer))
        return std::nullopt;
    quint32 hash = HashStart;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S[i].unicode();
        // Not a plain false: case folding can map a character beyond ASCII to an ASCII one, such
        // as the Kelvin sign U+212A to k, so the full comparison has to decide.
        if (u == 0 || u >= 0x80)
            return std::nullopt;
        buffer[i] = char(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
        hash = HashStep(hash, buffer[i]);
    }
    const std::string_view word(buffer, size_t(S.size()));
    const size_t mask = m_slots.size() - 1;
    // Entries with colliding hashes sit in the following slots, so the probe goes on until the
    // word matches or an empty slot proves it absent.
    for (size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask)
        if (m_upper[size_t(m_slots[slot] - 1)] == word)
            return true;
    return false;
}

bool TQBSortedList::Find(const QString &S, int *Index) const
{
    // The hash tells only whether the word is present. A caller that passes Index wants its place,
    // or the place to insert it when absent, and only the ordered search gives that.
    if (!Index)
        if (const std::optional<bool> found = FindAscii(S))
            return *found;
    const auto at = std::lower_bound(m_list.begin(), m_list.end(), S, LessNoCase);
    if (Index)
        *Index = int(at - m_list.begin());
    // lower_bound returns the first entry not less than S, which may be a greater word, so
    // equality needs its own test.
    return at != m_list.end() && QString::compare(*at, S, Qt::CaseInsensitive) == 0;
}

// ---- TQBScanner ----

bool TQBScanner::IsLetter(QChar c) const
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u > 127 && c.isLetter());
}

bool TQBScanner::IsDelimiter(QChar c) const
{
    // .,/\;:(){}[]*+-<=>!~ and CR, as bits by character code: every character of a statement is asked.
    static constexpr auto table = [] {
        std::array<bool, 128> t{};
        for (const char d : std::string_view(".,/\\;:(){}[]*+-<=>!~\r"))
            t[size_t(d)] = true;
        return t;
    }();
    const char16_t u = c.unicode();
    // The range test must come first, since the table covers only codes below 128.
    return u < 128 && table[u];
}

bool TQBScanner::IsDigit(QChar c) const
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool TQBScanner::IsQuote(QChar c) const
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool TQBScanner::IsBlank(QChar c) const
{
    return c.unicode() == TAB || c == QLatin1Char(' ');
}

bool TQBScanner::IsOpenBracket(QChar c) const
{
    return c == QLatin1Char('(');
}

bool TQBScanner::IsCloseBracket(QChar c) const
{
    return c == QLatin1Char(')');
}

QChar TQBScanner::CloseQuoteOf(QChar c) const
{
    // Opening and closing marks are equal here, which is why a doubled mark can stand for one
    // inside the text. The callers also handle a closing mark that differs.
    return c;
}

void TQBScanner::Peek(QString &S)
{
    StateGuard<TScanState> guard(m_s);
    NextToken(S);
}

void TQBScanner::Reset()
{
    // Stop comes from the last FindRegions pass, so that pass must have run on the current text
    // before a reset.
    m_s = TScanState();
    m_s.Stop = m_statementEnd;
}

void TQBScanner::First(QString &S)
{
    Reset();
    NextToken(S);
}

void TQBScanner::SetText(const QString &Text)
{
    m_text = Text;
    // The regions must exist before First reads a token. That read leaves the scan behind the
    // first token, and an error in it is raised from this call.
    FindRegions();
    QString scratch;
    First(scratch);
}

QStringView TQBScanner::Slice(int From, int To) const
{
    // From and To are both included: in "abc", Slice(2, 3) is "bc". An empty quoted text gives To
    // one less than From and so an empty view. The view points into m_text and is valid only while
    // that text is unchanged.
    if (To < From)
        return QStringView();
    return QStringView(m_text).mid(From - 1, To - From + 1);
}

int TQBScanner::QuoteCloseAt(int Open) const
{
    const QChar close = CloseQuoteOf(At(Open));
    for (int p = Open + 1; p <= TextLength(); ++p)
        if (At(p) == close)
            return p;
    // Zero can mean "not closed" because positions start at 1.
    return 0;
}

// One pass over the text finds its quoted texts and comments, its line starts and its brackets, so
// that reading tokens and moving to any position both see the same structure.
void TQBScanner::FindRegions()
{
    m_regions.clear();
    m_lineStarts.assign(1, 1);
    m_lineHint = 0;
    m_parenPos.clear();
    m_parenDepth.clear();
    const int n = TextLength();
    m_statementEnd = n;
    const char16_t *text = reinterpret_cast<const char16_t *>(m_text.constData());
    // Lines get a pass of their own, because the region pass jumps over quotes and comments and
    // may stop early, while breaks there still count. A CR followed by LF adds nothing and the LF
    // adds the start: "a", CR, LF, "b" gives starts 1 and 4.
    for (int p = 1; p <= n; ++p) {
        const char16_t c = text[p - 1];
        if (c == LF || (c == CR && (p == n || text[p] != LF)))
            m_lineStarts.push_back(p + 1);
    }
    // The ASCII characters that may start a comment or a quote, end the statement or are brackets;
    // the others are passed over without asking.
    std::array<bool, 128> special{};
    for (char16_t u = 0; u < 128; ++u) {
        const QChar c(u);
        special[u] = MayStartComment(c) || IsQuoteMark(c) || EndsStatement(c) || IsOpenBracket(c) || IsCloseBracket(c);
    }
    int depth = 0;
    for (int p = 1; p <= n;) {
        const char16_t u = text[p - 1];
        if (u < 128 && !special[u]) {
            ++p;
            continue;
        }
        const QChar c(u);
        bool runs = false;
        // Comments are tried before quotes, so a quote mark inside a comment opens nothing. A
        // comment mark inside quotes is never asked about, because the quote branch jumps past the
        // whole region.
        if (const int length = CommentAt(p, &runs)) {
            TRegion r;
            r.Start = p;
            r.End = p + length - 1;
            r.Kind = runs ? rkRunComment : rkComment;
            const bool block = c == QLatin1Char('/');
            const bool closed = !block || (length >= 4 && Slice(r.End - 1, r.End) == QLatin1String("*/"));
            r.Close = closed ? r.End : 0;
            m_regions.push_back(r);
            p = r.End + 1;
            continue;
        }
        if (IsQuoteMark(c)) {
            TRegion r;
            r.Start = p;
            r.Close = QuoteCloseAt(p);
            // A quote that is never closed reaches to the end of the text, and its zero Close
            // tells the readers so.
            r.End = r.Close ? r.Close : n;
            r.Kind = rkQuote;
            m_regions.push_back(r);
            p = r.End + 1;
            continue;
        }
        if (EndsStatement(c)) {
            // The end mark itself still belongs to the statement, so NextToken can read it and
            // report the end. Regions and brackets behind it are not recorded.
            m_statementEnd = p;
            break;
        }
        if (IsOpenBracket(c) || IsCloseBracket(c)) {
            // The depth stored is the one after the bracket: "(a(b))" gives 1, 2, 1, 0 for
            // positions 1, 3, 5, 6. Unbalanced closing brackets make it negative.
            depth += IsOpenBracket(c) ? 1 : -1;
            m_parenPos.push_back(p);
            m_parenDepth.push_back(depth);
        }
        ++p;
    }
}

const TQBScanner::TRegion *TQBScanner::RegionStartingAt(int Pos) const
{
    // The binary search works because FindRegions appends regions in ascending order and without
    // overlap. The pointer returned is valid until the next pass.
    const auto it = std::lower_bound(m_regions.begin(), m_regions.end(), Pos,
                                     [](const TRegion &r, int p) { return r.Start < p; });
    return it != m_regions.end() && it->Start == Pos ? &*it : nullptr;
}

const TQBScanner::TRegion *TQBScanner::RegionAround(int Pos) const
{
    // A position on the opening mark does not count as inside: for a region from 5 to 9, position
    // 5 gives nothing and 6 to 9 give the region.
    auto it = std::lower_bound(m_regions.begin(), m_regions.end(), Pos,
                               [](const TRegion &r, int p) { return r.Start < p; });
    if (it == m_regions.begin())
        return nullptr;
    --it;
    return Pos <= it->End ? &*it : nullptr;
}

int TQBScanner::LineIndexOf(int Pos) const
{
    const int lines = int(m_lineStarts.size());
    auto holds = [&](int i) {
        return i >= 0 && i < lines && m_lineStarts[size_t(i)] <= Pos && (i + 1 == lines || Pos < m_lineStarts[size_t(i + 1)]);
    };
    // Reading mostly moves forward within a line or into the next, so the last index and its
    // successor are tried before the binary search. The result counts from 0, and Pos must be at
    // least 1.
    if (!holds(m_lineHint)) {
        if (holds(m_lineHint + 1))
            ++m_lineHint;
        else
            m_lineHint = int(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), Pos) - m_lineStarts.begin()) - 1;
    }
    return m_lineHint;
}

void TQBScanner::MoveBy(int Count)
{
    if (Count == 0)
        return;
    m_s.Token.clear();
    // The sum is made in 64 bits so that a large Count cannot overflow, then limited to one
    // position past Stop, which is where the end is read.
    const qint64 wanted = qint64(m_s.Position) + Count;
    int target = int(std::clamp<qint64>(wanted, 1, qint64(m_s.Stop) + 1));
    m_s.InQuote = false;
    m_s.QuoteChar = QChar();
    m_s.ContentRead = false;
    if (const TRegion *r = RegionAround(target)) {
        if (r->Kind != rkQuote) {
            // A target inside a comment leaves it in the direction of travel: with a comment from
            // 5 to 12, a backward move to 8 lands on 5 and a forward one on 13.
            target = Count < 0 ? r->Start : r->End + 1;
        } else {
            m_s.InQuote = true;
            m_s.QuoteChar = At(r->Start);
            // Standing on the closing mark, the value was handed out already: the scan only ever stops
            // there after reading it.
            m_s.ContentRead = r->Close != 0 && target == r->Close;
        }
    }
    // Past the end of a quote the text never closes, the scan stands after its value.
    if (!m_s.InQuote && target == TextLength() + 1)
        if (const TRegion *r = RegionAround(TextLength()); r && r->Kind == rkQuote && !r->Close) {
            m_s.InQuote = true;
            m_s.QuoteChar = At(r->Start);
            m_s.ContentRead = true;
        }
    m_s.Position = target;
    // Only brackets before the target count, since one standing on it has not been read yet. In
    // "(a(b))" target 5 takes the depth stored for position 3, which is 2.
    const auto it = std::lower_bound(m_parenPos.begin(), m_parenPos.end(), target);
    m_s.Depth = it == m_parenPos.begin() ? 0 : m_parenDepth[size_t(it - m_parenPos.begin() - 1)];
}

// ---- TQBSQLScanner ----

bool TQBSQLScanner::IsArithmetic(const QString &S)
{
    return ArithmeticOperators().Find(S);
}

bool TQBSQLScanner::IsComparisonChar(QChar c) const
{
    return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>');
}

bool TQBSQLScanner::IsIdentChar(QChar c) const
{
    if (IsLetter(c) || IsDigit(c) || c == QLatin1Char('_'))
        return true;
    // Beyond ASCII, digits and combining marks may continue a name, but IsIdentStart accepts only
    // letters and the underscore at its beginning.
    return c.unicode() > 127 && (c.isLetterOrNumber() || c.isMark());
}

bool TQBSQLScanner::IsIdentStart(QChar c) const
{
    return IsLetter(c) || c == QLatin1Char('_');
}

bool TQBSQLScanner::IsIdentQuote(QChar c) const
{
    return c == QLatin1Char('"');
}

bool TQBSQLScanner::IsIdentifier(const QString &S) const
{
    if (S.isEmpty() || !IsIdentStart(S.at(0)))
        return false;
    for (QChar c : S)
        if (!IsIdentChar(c))
            return false;
    return true;
}

bool TQBSQLScanner::IsNumber(const QString &S) const
{
    if (S.isEmpty())
        return false;
    for (QChar c : S)
        if (!IsDigit(c))
            return false;
    return true;
}

bool TQBSQLScanner::IsBoolean(const QString &S)
{
    // The two literals are filled by InitBooleans, so loading has to come before the comparison.
    EnsureCreated();
    if (S.isEmpty())
        return false;
    return S.compare(m_falseLiteral, Qt::CaseInsensitive) == 0 || S.compare(m_trueLiteral, Qt::CaseInsensitive) == 0;
}

bool TQBSQLScanner::IsKeyword(const QString &S)
{
    return Keywords().Find(S);
}

bool TQBSQLScanner::IsFunction(const QString &S)
{
    return Functions().Find(S);
}

// S is the text between the opening mark and c. In 'it''s' the first inner mark fails because
// another follows, the second because one mark stands before it, and the last succeeds with none
// before it.
bool TQBSQLScanner::IsQuoteEnd(QChar c, QStringView S, QChar Quote, QChar Next) const
{
    if (c != CloseQuoteOf(Quote) || Next == Quote)
        return false;
    if (c != Quote)
        return true;
    // A run of marks before c pairs up as doubled marks; c closes when none is left over.
    qsizetype marks = 0;
    for (qsizetype i = S.size() - 1; i >= 0 && S.at(i) == c; --i)
        ++marks;
    return marks % 2 == 0;
}

QChar TQBSQLScanner::IdentQuoteChar() const
{
    return QLatin1Char('"');
}

bool TQBSQLScanner::QuoteAliases() const
{
    return m_quoteAliases;
}

QChar TQBSQLScanner::StringQuoteChar() const
{
    return QLatin1Char('\'');
}

// Decides for a name as a whole. A name with a blank inside fails IsIdentifier and needs quotes;
// Order passes that test but is in the keyword list, so it needs them too.
bool TQBSQLScanner::NeedsQuoting(const QString &S)
{
    // Nothing to quote: no name, or blanks alone (which no quoting makes a name). Other control
    // characters are name characters in quotes, and a TAB is a protected dot.
    if (std::all_of(S.begin(), S.end(), [](QChar c) { return c == QLatin1Char(' '); }) || S == QLatin1String("*"))
        return false;
    // Quoted parts joined by protected dots (`a`<TAB>b) are quoted already; a quote mark that belongs
    // to no whole quoted part is a character of the name.
    const QChar quote = IdentQuoteChar();
    bool tabByQuote = false;
    for (qsizetype i = 1; i < S.size() && !tabByQuote; ++i)
        tabByQuote = (S.at(i - 1) == QChar(TAB) && S.at(i) == quote) || (S.at(i - 1) == quote && S.at(i) == QChar(TAB));
    if (tabByQuote) {
        const QChar close = CloseQuoteOf(quote);
        const QStringList parts = S.split(QChar(TAB));
        if (std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
                return IsQuotedName(part) || (!part.contains(quote) && !part.contains(close));
            }))
            return false;
    }
    if (IsQuotedName(S))
        return false;
    if (!IsIdentifier(S))
        return true;
    // A word the builder's own parser or the server reads as a keyword (or as a string's character
    // set) must be quoted to be a name.
    return IsKeyword(S) || IsFunction(S) || DbIsReservedWord(S) || DbIsCharsetIntroducer(S);
}

QString TQBSQLScanner::KeywordsText() const
{
    return QStringLiteral("SELECT,DISTINCT,INTO,FROM,WHERE,GROUP,BY,HAVING,ORDER,ASC,DESC,AS,LEFT,RIGHT,FULL,INNER,"
                          "OUTER,JOIN,ON,AND,OR,NOT,LIKE,BETWEEN,IN,IS,NULL");
}

QString TQBSQLScanner::FunctionsText() const
{
    return QStringLiteral("SUM,MIN,MAX,AVG,COUNT");
}

QString TQBSQLScanner::OperatorsText() const
{
    return QStringLiteral("+,-,*,/");
}

bool TQBSQLScanner::IsQuotedName(const QString &S) const
{
    // The length test keeps a lone mark from serving as both its own opening and closing mark.
    if (S.size() < 2 || !IsIdentQuote(S.front()) || S.back() != CloseQuoteOf(S.front()))
        return false;
    const QChar close = S.back();
    const bool doubles = close == S.front();
    for (qsizetype i = 1; i < S.size() - 1; ++i) {
        if (S.at(i) != close)
            continue;
        // Each inner mark needs a partner before the final one: "a""b" is one quoted name, while
        // "a"."b" is not, because a dot follows the mark after a.
        if (!doubles || i + 1 >= S.size() - 1 || S.at(i + 1) != close)
            return false;
        ++i;
    }
    return true;
}

QString TQBSQLScanner::UnquoteName(const QString &S) const
{
    if (!IsQuotedName(S))
        return S;
    return DecodeQuoted(QStringView(S).mid(1, S.size() - 2), S.front());
}

void TQBSQLScanner::LoadKeywords()
{
    m_keywords.SetCommaText(KeywordsText());
}

void TQBSQLScanner::LoadFunctions()
{
    m_functions.SetCommaText(FunctionsText());
}

void TQBSQLScanner::LoadOperators()
{
    m_operators.SetCommaText(OperatorsText());
}

void TQBSQLScanner::InitBooleans()
{
    m_trueLiteral = QStringLiteral("True");
    m_falseLiteral = QStringLiteral("False");
}

QString TQBSQLScanner::NormalizeIdentifier(const QString &S, bool /*Quoted*/)
{
    // Names are passed on unchanged. NextToken sends each identifier through here before storing
    // it as the token.
    return S;
}

namespace {
// The parts of a dotted name: split at each '.' outside identifier quotes, except one that starts it.
QStringList SplitNameParts(const QString &S, QChar Quote, QChar Close)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (quoted) {
            part += c;
            if (c == Close) {
                // A doubled mark is a character of the name and must not end the quoted stretch,
                // or a dot behind it would split the name.
                if (Close == Quote && i + 1 < S.size() && S.at(i + 1) == Close)
                    part += S.at(++i);
                else
                    quoted = false;
            }
        } else if (c == QLatin1Char('.') && i > 0) {
            parts << part;
            part.clear();
        } else {
            if (c == Quote)
                quoted = true;
            part += c;
        }
    }
    // The last part is added even when empty, so "a." gives "a" and an empty part. Joining with
    // dots restores the input exactly.
    parts << part;
    return parts;
}
} // namespace

QString TQBSQLScanner::QuoteName(const QString &S)
{
    // The name is tested whole first, and only when that fails is it split so that each part is
    // quoted alone. Dots held as TAB are turned back after the split, so they never separate
    // parts.
    if (!NeedsQuoting(S))
        return TabsToDots(S);
    const QChar quote = IdentQuoteChar();
    const QChar close = CloseQuoteOf(quote);
    QStringList parts = SplitNameParts(S, quote, close);
    for (QString &part : parts)
        if (!IsQuotedName(part) && NeedsQuoting(part))
            part = QuoteStr(part, quote, close);
    return TabsToDots(parts.join(QLatin1Char('.')));
}

QString TQBSQLScanner::NormalizeName(const QString &S)
{
    const QChar quote = IdentQuoteChar();
    const QChar close = CloseQuoteOf(quote);
    QStringList parts = SplitNameParts(S, quote, close);
    for (QString &part : parts) {
        // An empty quoted part of just two marks stays as it is; unquoted, it would become an
        // empty part that NeedsQuoting leaves without quotes.
        if (part.size() > 2)
            part = UnquoteName(part);
        // Quotes come back only where they are needed: "order" is unquoted to order and quoted
        // again because it is a keyword.
        if (NeedsQuoting(part))
            part = QuoteStr(part, quote, close);
    }
    return parts.join(QLatin1Char('.'));
}

QString TQBSQLScanner::DecodeQuoted(QStringView Raw, QChar Quote) const
{
    const QChar close = CloseQuoteOf(Quote);
    QString out;
    out.reserve(Raw.size());
    for (qsizetype i = 0; i < Raw.size(); ++i) {
        out += Raw.at(i);
        // A doubled closing mark yields one: a""b becomes a"b. A mark without a partner is kept.
        if (Raw.at(i) == close && i + 1 < Raw.size() && Raw.at(i + 1) == close)
            ++i;
    }
    return out;
}

QString TQBSQLScanner::QuoteString(const QString &Value) const
{
    return QuoteStr(Value, StringQuoteChar(), StringQuoteChar());
}

bool TQBSQLScanner::IsLiteralIntroducer(const QString &S, QChar Quote) const
{
    // The word must be that single letter, and only the single quote qualifies, since text in
    // double quotes may be a name.
    if (S.size() != 1 || Quote != QLatin1Char('\''))
        return false;
    const char16_t c = S.at(0).toUpper().unicode();
    return c == 'X' || c == 'B' || c == 'N';
}

bool TQBSQLScanner::IsLiteralWord(const QString &S) const
{
    // Digits, an exponent mark, an optional sign and digits (a fraction is read by the number rule).
    qsizetype i = 0;
    while (i < S.size() && IsDigit(S.at(i)))
        ++i;
    if (i == 0 || i >= S.size() || (S.at(i) != QLatin1Char('e') && S.at(i) != QLatin1Char('E')))
        return false;
    ++i;
    if (i < S.size() && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype digits = i;
    while (i < S.size() && IsDigit(S.at(i)))
        ++i;
    // "1e5" passes. "1e" fails for lack of digits after the mark, and "1e5x" fails because
    // characters are left over.
    return i > digits && i == S.size();
}

// Unlike the base version, this steps over doubled marks by giving IsQuoteEnd the text read so far
// and the character that follows.
int TQBSQLScanner::QuoteCloseAt(int Open) const
{
    const QChar quote = At(Open);
    const QChar close = CloseQuoteOf(quote);
    for (int p = Open + 1; p <= TextLength(); ++p)
        if (At(p) == close && IsQuoteEnd(At(p), Slice(Open + 1, p - 1), quote, At(p + 1)))
            return p;
    return 0;
}

bool TQBSQLScanner::MayStartComment(QChar c) const
{
    return c == QLatin1Char('#') || c == QLatin1Char('-') || c == QLatin1Char('/');
}

int TQBSQLScanner::CommentAt(int Pos, bool *Runs) const
{
    if (!MayStartComment(At(Pos)))
        return 0;
    DbTokenKind kind = DbTokenKind::Comment;
    // DbCommentAt takes an index from 0, hence the minus one. Runs is left untouched by the early
    // return above, so a caller must give it a starting value.
    const int length = int(DbCommentAt(Text(), Pos - 1, &kind));
    if (Runs)
        *Runs = kind == DbTokenKind::Executable;
    return length;
}

void TQBSQLScanner::EnsureCreated()
{
    if (m_created)
        return;
    // Set before Create, because a loader that asks for one of the lists would otherwise come back
    // here and recurse without end.
    m_created = true;
    Create();
}

void TQBSQLScanner::Create()
{
    LoadFunctions();
    LoadKeywords();
    LoadOperators();
    InitBooleans();
}

TQBSortedList &TQBSQLScanner::Keywords()
{
    EnsureCreated();
    return m_keywords;
}

TQBSortedList &TQBSQLScanner::Functions()
{
    EnsureCreated();
    return m_functions;
}

TQBSortedList &TQBSQLScanner::ArithmeticOperators()
{
    EnsureCreated();
    return m_operators;
}

void TQBSQLScanner::Reset()
{
    TQBScanner::Reset();
    m_q = TSQLState();
}

void TQBSQLScanner::Peek(QString &S)
{
    TQBTokenKinds kind;
    {
        StateGuard<TScanState> scan(m_s);
        StateGuard<TSQLState> sql(m_q);
        NextToken(S);
        // Taken before the guards put m_q back, so m_peekKind describes the peeked token while
        // m_q.Kind stays with the current one. If the read raises, m_peekKind keeps its former
        // value.
        kind = m_q.Kind;
    }
    m_peekKind = kind;
}

void TQBSQLScanner::MoveBy(int Count)
{
    if (Count == 0)
        return;
    TQBScanner::MoveBy(Count);
    SetLine(m_s.Position, m_q.LineNo, m_q.LinePos);
    if (const TRegion *r = m_s.InQuote ? RegionAround(m_s.Position) : nullptr)
        m_q.EmptyQuoted = r->Close == r->Start + 1;
    // No token has been read at the new place, so the kind is empty unless the position is past
    // Stop.
    m_q.Kind = m_s.Position > m_s.Stop ? TQBTokenKinds{qtkEnd} : TQBTokenKinds{};
}

void TQBSQLScanner::SetLine(int Pos, int &LineNo, int &LinePos)
{
    const int index = LineIndexOf(Pos);
    LineNo = index + 1;
    LinePos = Pos - LineStart(index) + 1;
}

bool TQBSQLScanner::IsWordEnd(int Pos) const
{
    if (Pos > m_s.Stop)
        return true;
    const QChar c = At(Pos);
    // A dot does not end a word here. That keeps 1.2.3 from starting with the float 1.2: the first
    // read gives only 1.
    return IsBlank(c) || IsLineBreak(c) || (IsDelimiter(c) && c != QLatin1Char('.')) || RegionAt(Pos);
}

// A word runs until a delimiter, a blank, a line break, a quote or a comment. A number followed by '.'
// and digits is a float; with an exponent it is a literal, as is 1e5 or 1e-5.
TQBTokenKinds TQBSQLScanner::ReadWord(QString &S)
{
    // The word is the text from start to the position; S is made once at the end.
    const int start = m_s.Position;
    auto word = [&](int upTo) { return Slice(start, upTo - 1).toString(); };
    TQBTokenKinds kind;
    while (m_s.Position <= m_s.Stop) {
        const int p = m_s.Position;
        const QChar c = At(p);
        // A dot can belong to a number only when nothing but digits stands before it; in t.5 it
        // falls through to the delimiter test and ends the word.
        if (c == QLatin1Char('.') && IsNumber(word(p))) {
            int q = p + 1;
            while (q <= m_s.Stop && IsDigit(At(q)))
                ++q;
            int e = q;
            if (At(e) == QLatin1Char('e') || At(e) == QLatin1Char('E')) {
                ++e;
                if (At(e) == QLatin1Char('+') || At(e) == QLatin1Char('-'))
                    ++e;
                // Without a digit after the exponent mark this attempt is dropped, and the test at
                // q fails too because q stands on the mark. So 1.5e yields 1 and leaves the rest
                // for later reads.
                if (e <= m_s.Stop && IsDigit(At(e))) {
                    while (e <= m_s.Stop && IsDigit(At(e)))
                        ++e;
                    if (IsWordEnd(e)) {
                        m_s.Position = e;
                        kind = {qtkLiteral};
                        break;
                    }
                }
            }
            if (IsWordEnd(q)) {
                m_s.Position = q;
                kind = {qtkFloat};
            }
            break; // else the '.' is a delimiter
        }
        if (IsDelimiter(c)) {
            // The sign of an exponent: 1e-5.
            const QChar last = At(p - 1);
            // In 1e-5 the text before the mark is 1 and a digit follows the sign, so the sign
            // joins the word. In 1e-x or a-5 it ends the word instead.
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && p - start >= 2 &&
                (last == QLatin1Char('e') || last == QLatin1Char('E')) && IsNumber(word(p - 1)) && p + 1 <= m_s.Stop &&
                IsDigit(At(p + 1))) {
                ++m_s.Position;
                continue;
            }
            break;
        }
        if (IsBlank(c) || IsLineBreak(c) || RegionAt(p))
            break;
        ++m_s.Position;
    }
    S = word(m_s.Position);
    if (!kind.isEmpty())
        return kind;
    // An introducer and the quoted text right after it are one literal, written as read.
    if (const TRegion *r = RegionAt(m_s.Position);
        r && r->Kind == rkQuote && m_s.Position <= m_s.Stop && IsLiteralIntroducer(S, At(r->Start))) {
        // Raised at once, with the position of the introducer, because the letter and the quoted
        // text form a single token.
        if (!r->Close) {
            int line = 0, column = 0;
            SetLine(start, line, column);
            throw EQBParserError(3, S + Slice(r->Start, r->End).toString(), line, column);
        }
        S += Slice(r->Start, r->Close);
        m_s.Position = r->Close + 1;
        return {qtkLiteral};
    }
    return {};
}

// One token, skipped kinds included; TokenStart receives where its text begins.
TQBTokenKinds TQBSQLScanner::ReadToken(QString &S, int &TokenStart)
{
    S.clear();
    TokenStart = m_s.Position;
    // A quoted text takes three reads: the opening mark, the value and the closing mark.
    // ContentRead tells the second from the third, and InQuote stays set until the closing mark is
    // consumed.
    if (m_s.InQuote) {
        const TRegion *r = RegionAround(m_s.Position);
        if (!r || r->Kind != rkQuote)
            return {}; // past the end of an unterminated quote
        if (!m_s.ContentRead) {
            m_s.ContentRead = true;
            if (!r->Close) {
                // Unterminated: the rest of the text, read like a plain word; the end raises.
                const int end = std::min(r->End, m_s.Stop);
                S = Slice(m_s.Position, end).toString();
                m_s.Position = end + 1;
                return {};
            }
            // The value starts at the position rather than at the opening mark, because MoveBy may
            // have landed in its middle.
            S = DecodeQuoted(Slice(m_s.Position, r->Close - 1), m_s.QuoteChar);
            m_s.Position = r->Close;
            TQBTokenKinds kind;
            // Double quotes satisfy both tests, so such a text is identifier and string at once.
            // An empty text still gets a kind, which keeps NextToken from taking it for the end.
            if (IsIdentQuote(m_s.QuoteChar))
                kind.include(qtkIdentifier);
            if (IsQuote(m_s.QuoteChar))
                kind.include(qtkString);
            return kind;
        }
        if (m_s.Position != r->Close)
            return {};
        ++m_s.Position;
        m_s.InQuote = false;
        m_s.QuoteChar = QChar();
        m_s.ContentRead = false;
        return {qtkQuote};
    }
    if (m_s.Position > m_s.Stop)
        return {};
    const int p = m_s.Position;
    const QChar c = At(p);
    if (const TRegion *r = RegionAt(p)) {
        if (r->Kind != rkQuote) {
            int line = 0, column = 0;
            SetLine(p, line, column);
            // An executable comment holds SQL that would run, so it is refused instead of skipped.
            // The message shows only its opening: three characters, or four when the third is M.
            if (r->Kind == rkRunComment)
                throw EQBParserError(1, Slice(p, std::min(r->End, p + (At(p + 2) == QLatin1Char('M') ? 3 : 2))).toString(),
                                     line, column);
            if (!r->Close)
                throw EQBParserError(5, Slice(p, p + 1).toString(), line, column);
            // A comment counts as a blank, so it separates the words on either side.
            m_s.Position = r->End + 1;
            return {qtkBlank};
        }
        m_s.InQuote = true;
        m_s.QuoteChar = c;
        m_s.ContentRead = false;
        m_q.EmptyQuoted = r->Close == p + 1;
        ++m_s.Position;
        return {qtkQuote};
    }
    // Tested before the delimiters, because CR is one of them and would otherwise come out as a
    // token.
    if (IsLineBreak(c)) {
        ++m_s.Position;
        if (c.unicode() == CR && m_s.Position <= m_s.Stop && At(m_s.Position).unicode() == LF)
            ++m_s.Position;
        return {qtkLineBreak};
    }
    if (IsBlank(c) && !IsDelimiter(c)) {
        // Skipped by every caller: no text is made for it.
        ++m_s.Position;
        return {qtkBlank};
    }
    if (IsDelimiter(c) || IsBlank(c)) {
        S = c;
        ++m_s.Position;
        TQBTokenKinds kind{IsDelimiter(c) ? qtkDelimiter : qtkBlank};
        if (IsComparisonChar(c)) {
            // A second comparison character joins the first, so <= and <> are single tokens.
            if (m_s.Position <= m_s.Stop && IsComparisonChar(At(m_s.Position)))
                S += At(m_s.Position++);
            kind.include(qtkComparison);
        }
        return kind;
    }
    return ReadWord(S);
}

void TQBSQLScanner::NextToken(QString &S)
{
    EnsureCreated();
    m_q.BlanksBefore = 0;
    TQBTokenKinds kind;
    int start = m_s.Position;
    for (;;) {
        kind = ReadToken(S, start);
        if (kind.contains(qtkBlank) || kind.contains(qtkLineBreak)) {
            // Counts skipped reads, not characters: a whole comment or a CR LF pair adds one,
            // while each space adds one of its own.
            ++m_q.BlanksBefore;
            continue;
        }
        if (!kind.contains(qtkQuote))
            break;
    }
    // Fixed before the kind changes below. InQuote is still set here after a quoted value, because
    // its closing mark is read by the next call.
    const bool quoted = kind.contains(qtkString) || (kind.contains(qtkIdentifier) && m_s.InQuote);

    // Classify a plain word.
    if (kind.isEmpty()) {
        if (S.isEmpty()) {
            kind.include(qtkEnd);
        } else {
            if (IsFunction(S))
                kind.include(qtkFunction);
            if (IsKeyword(S))
                kind.include(qtkKeyword);
            // A word can be function and keyword at once; the other classes are tried only when it
            // is neither. One that fits none, such as a$b, goes out with an empty kind.
            if (kind.isEmpty()) {
                if (IsNumber(S))
                    kind.include(qtkInteger);
                else if (IsLiteralWord(S))
                    kind.include(qtkLiteral);
                else if (IsBoolean(S))
                    kind.include(qtkBoolean);
                else if (IsIdentifier(S) || IsIdentifier(UnquoteName(S)))
                    kind.include(qtkIdentifier);
            }
        }
    }
    if (kind.contains(qtkDelimiter) && S.size() == 1 && EndsStatement(S.at(0)))
        kind = {qtkEnd};
    // A quoted text is a value even when it reads like an operator.
    if (!quoted && IsArithmetic(S))
        kind.include(qtkArithmetic);
    // This is the place behind the token; where the token begins is stored separately at the
    // bottom.
    SetLine(m_s.Position, m_q.LineNo, m_q.LinePos);
    if (kind.contains(qtkDelimiter) && S.size() == 1) {
        if (IsOpenBracket(S.at(0)))
            ++m_s.Depth;
        else if (IsCloseBracket(S.at(0)))
            --m_s.Depth;
    }
    // The stored token and its place are updated only at the bottom, so they still describe the
    // previous read, usually the unclosed text itself.
    if (kind.contains(qtkEnd) && m_s.InQuote)
        throw EQBParserError(3, m_s.Token, m_q.TokenLineNo, m_q.TokenLinePos);
    // A text in quotes that holds a dot and a blank, or ends with its only dot, is no name unless
    // identifier quotes alone enclose it.
    if (kind.contains(qtkIdentifier) && kind.contains(qtkString)) {
        const qsizetype dot = S.indexOf(QLatin1Char('.'));
        // shop.item stays a possible name, while "a. b" and "end." become plain strings. The empty
        // test matters because without a dot the index is -1, which equals the size of an empty
        // text minus one.
        if ((dot >= 0 && S.contains(QLatin1Char(' '))) || (!S.isEmpty() && dot == S.size() - 1))
            kind.exclude(qtkIdentifier);
    }
    if (kind.contains(qtkIdentifier))
        S = NormalizeIdentifier(S, m_s.InQuote);
    // Stored last, so an error raised above leaves the kind and text of the former token, although
    // the position may have moved on.
    m_q.Kind = kind;
    m_q.TokenStart = start;
    SetLine(start, m_q.TokenLineNo, m_q.TokenLinePos);
    m_s.Token = S;
}
