/*
 * Converts between texts and the one-line form kept in language files, maps font character sets to
 * names and code pages, and builds the keys under which property texts are stored. A value is
 * written as quoted runs with control characters as decimal codes between them. Decoding first
 * tries that exact form and, if it does not fit, a lenient reading for values typed by hand. The
 * functions keep no state, and unknown character sets fall back to a default.
 */
#include "shell/QLocalUtils.h"

#include "platform/classes/Ownership.h"

#include <QObject>
#include <QStringList>
#include <optional>

// ---- value encoding ----

QString EncodeLanguageValue(const QString &Text, QChar Quote, QChar Escape)
{
    // With ' as Quote and # as Escape, it's becomes 'it''s', and a CR LF between a and b becomes
    // 'a'#13#10'b'. Quotes are doubled before the outer pair is added, so the outer pair itself
    // stays single.
    QString quoted = Text;
    quoted.replace(Quote, QString(2, Quote));
    quoted = Quote + quoted + Quote;

    QString out;
    out.reserve(quoted.size() + 8);
    // Starts at a value of 32 or more so that the opening quote is not taken for text after a
    // control character, which would put a second quote before it.
    ushort previous = 255;
    for (const QChar c : quoted) {
        const ushort code = c.unicode();
        if (code >= 32) {
            if (previous < 32)
                out += Quote; // reopen the quoted run after control characters
            out += c;
        } else {
            if (previous >= 32)
                out += Quote; // close the quoted run
            out += Escape;
            out += QString::number(code);
        }
        previous = code;
    }
    return out;
}

namespace {

// Reads a value in the encoder's exact form: quoted runs (a doubled quote inside one is a quote)
// and escape runs of decimal codes between them. Nothing when the value has another form.
std::optional<QString> ScanEncoded(const QString &Stored, QChar Quote, QChar Escape)
{
    const qsizetype n = Stored.size();
    if (n == 0 || Stored[0] != Quote)
        return std::nullopt;
    QString out;
    qsizetype i = 0;
    while (i < n) {
        if (Stored[i] == Quote) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (Stored[i] == Quote) {
                    // A quote directly followed by another is a literal one and the run goes on; a
                    // lone quote closes it.
                    if (i + 1 < n && Stored[i + 1] == Quote) {
                        out += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                out += Stored[i++];
            }
            if (!closed)
                return std::nullopt;
        } else if (Stored[i] == Escape) {
            const qsizetype start = ++i;
            while (i < n && Stored[i] >= QLatin1Char('0') && Stored[i] <= QLatin1Char('9'))
                ++i;
            // At least one digit is required, and at most nine, so that the number always fits an
            // int. Only the low byte is used: 269 gives the same character as 13.
            if (i == start || i - start > 9)
                return std::nullopt;
            out += QChar(ushort(Stored.mid(start, i - start).toInt() & 0xFF));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The reading of values that are not in the encoder's form (hand-written ones).
QString DecodeByMarkers(const QString &Stored, QChar Quote, QChar Escape)
{
    // Only a quote directly followed by the escape starts a run of codes; an escape elsewhere is
    // plain text. Hello'#13#10'World splits into Hello, the codes 13 and 10, and World.
    const QString marker = QString(Quote) + Escape;
    QString result;
    QString work = Stored;
    qsizetype pos;
    while ((pos = work.indexOf(marker)) >= 0) {
        result += work.left(pos);
        work.remove(0, pos + marker.size());
        const qsizetype q = work.indexOf(Quote);
        QString run = q < 0 ? work : work.left(q);
        // The quote that ends the codes is dropped with them. If there is none, the whole
        // remainder is read as codes and nothing is left to scan.
        work = q < 0 ? QString() : work.mid(q + 1);
        while (!run.isEmpty()) {
            const qsizetype e = run.indexOf(Escape);
            const QString number = e < 0 ? run : run.left(e);
            bool ok = false;
            const int code = number.toInt(&ok);
            // A piece that is not a number is skipped without notice.
            if (ok)
                result += QChar(ushort(code & 0xFF));
            run = e < 0 ? QString() : run.mid(e + 1);
        }
    }
    result += work;
    // The outer quotes are still in place here and come off last. A value with an opening quote
    // but no closing one is thereby still read.
    return UnquoteString(result, Quote);
}

} // namespace

QString DecodeLanguageValue(const QString &Stored, QChar Quote, QChar Escape)
{
    // The exact form must be tried first, because a quoted text may itself contain the marker. The
    // text a'#b is stored as 'a''#b'; the scan restores it, while the search for markers would
    // take b for a code and return only a.
    if (std::optional<QString> exact = ScanEncoded(Stored, Quote, Escape))
        return *exact;
    return DecodeByMarkers(Stored, Quote, Escape);
}

QString UnquoteString(const QString &Text, QChar Quote)
{
    const qsizetype n = Text.size();
    // Text that does not open with the quote is returned unchanged, as is a single character.
    if (n < 2 || Text[0] != Quote)
        return Text;
    QString out;
    for (qsizetype i = 1; i < n; ++i) {
        if (Text[i] == Quote) {
            if (i + 1 < n && Text[i + 1] == Quote) {
                out += Quote;
                ++i;
                continue;
            }
            // Ends at the first quote that is not doubled and drops whatever follows it. Reaching
            // the end without one is accepted.
            break;
        }
        out += Text[i];
    }
    return out;
}

// ---- font character sets ----

namespace {
// Links the name written in a language file, the numeric character set and the name of the code
// page used to decode 8-bit files. Lookups take the first match, so names and codes must stay
// unique.
struct CharsetEntry {
    const char *name;
    int code;
    const char *codePage;
};

constexpr CharsetEntry kCharsets[] = {
    {"ANSI_CHARSET", 0, "windows-1252"},
    {"DEFAULT_CHARSET", 1, "windows-1252"},
    {"SYMBOL_CHARSET", 2, "windows-1252"},
    {"MAC_CHARSET", 77, "macintosh"},
    {"SHIFTJIS_CHARSET", 128, "windows-31j"},
    {"HANGEUL_CHARSET", 129, "windows-949"},
    {"JOHAB_CHARSET", 130, "windows-949"}, // no Johab decoder here: the nearest Korean page
    {"GB2312_CHARSET", 134, "windows-936"},
    {"CHINESEBIG5_CHARSET", 136, "windows-950"},
    {"GREEK_CHARSET", 161, "windows-1253"},
    {"TURKISH_CHARSET", 162, "windows-1254"},
    {"VIETNAMESE_CHARSET", 163, "windows-1258"},
    {"HEBREW_CHARSET", 177, "windows-1255"},
    {"ARABIC_CHARSET", 178, "windows-1256"},
    {"BALTIC_CHARSET", 186, "windows-1257"},
    {"RUSSIAN_CHARSET", 204, "windows-1251"},
    {"THAI_CHARSET", 222, "windows-874"},
    {"EASTEUROPE_CHARSET", 238, "windows-1250"},
    {"OEM_CHARSET", 255, "IBM437"},
};
} // namespace

int CharsetFromName(const QString &Name)
{
    // Case does not matter, and an unknown or empty name counts as DEFAULT_CHARSET.
    const QString upper = Name.toUpper();
    for (const CharsetEntry &e : kCharsets)
        if (upper == QLatin1String(e.name))
            return e.code;
    return DEFAULT_CHARSET;
}

QString CharsetToName(int Charset)
{
    for (const CharsetEntry &e : kCharsets)
        if (e.code == Charset)
            return QLatin1String(e.name);
    // A code outside the table is not preserved: it is named as the default and reads back as
    // that.
    return QStringLiteral("DEFAULT_CHARSET");
}

const char *CharsetCodePage(int Charset)
{
    for (const CharsetEntry &e : kCharsets)
        if (e.code == Charset)
            return e.codePage;
    // The same page as the table gives for DEFAULT_CHARSET, so both kinds of fallback agree.
    return "windows-1252";
}

// ---- keys ----

QString GetComponentPath(const QObject *Component, const QObject *Root, bool *Ok)
{
    if (Ok)
        *Ok = false;
    if (!Component)
        return QString();
    QStringList names;
    // Climbs from the component through its owners, hence the prepend. Root's own name is left
    // out: a button OkButton owned by Frame1, itself owned by Root, gives Frame1.OkButton. Running
    // out of owners before Root, or meeting an object that is not a component, fails with Ok still
    // false.
    for (const QObject *c = Component; c != Root; c = ComponentOwner(c)) {
        if (!c || !IsComponent(c))
            return QString();
        names.prepend(c->objectName());
    }
    // Needed besides the path because Root itself is a success with an empty path, which would
    // otherwise look like a failure.
    if (Ok)
        *Ok = true;
    return names.join(QLatin1Char('.'));
}

QString GetPropertyKey(const QObject *Component, const QObject *Root, const QString &PropName)
{
    bool ok = false;
    const QString path = GetComponentPath(Component, Root, &ok);
    if (!ok)
        return QString();
    // A property of Root is keyed by its bare name, as in Caption, and others as in
    // OkButton.Caption. On failure the key is empty, which TQLanguageSource neither looks up in
    // nor writes to its file.
    return path.isEmpty() ? PropName : path + QLatin1Char('.') + PropName;
}
