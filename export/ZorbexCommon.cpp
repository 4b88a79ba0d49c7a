/*
 * Converts fonts, characters, lists and cell text into the forms that settings files, file names,
 * markup, links and log lines need, and some of them back. The free functions keep no state of
 * their own. The save and load functions are pairs that share key names or a section layout, so a
 * change to one side needs the same change on the other. TFlattenedCells does keep state: its
 * OneLine passes text through OneLineText and records the cells that changed, until TakeNotes
 * turns the record into log lines and empties it.
 */
#include "export/ZorbexCommon.h"

#include "platform/classes/Classes.h"
#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFontMetrics>
#include <QUrl>
#include <algorithm>

QFont ZorbexQFont(const TFont &Font)
{
    QFont font(Font.Name);
    // Qt takes only point sizes above zero, so a zero or negative size is drawn at 8 points. The
    // TFont itself keeps its value, and SaveFontToIni stores it unchanged.
    font.setPointSize(Font.Size > 0 ? Font.Size : 8);
    font.setBold(Font.Style.contains(fsBold));
    font.setItalic(Font.Style.contains(fsItalic));
    font.setUnderline(Font.Style.contains(fsUnderline));
    font.setStrikeOut(Font.Style.contains(fsStrikeOut));
    return font;
}

QString CharToStr(QChar C)
{
    const ushort code = C.unicode();
    if (code >= 33 && code <= 127)
        return QString(C);
    return QStringLiteral("#%1").arg(code);
}

QChar StrToChar(const QString &S)
{
    if (S.isEmpty())
        return QChar(0);
    // Tested before the "#" form, so a lone "#" or a single digit stands for itself: "5" is the
    // digit, "#53" the same digit by its code.
    if (S.size() == 1)
        return S.at(0);
    if (S.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = S.mid(1).toUInt(&ok, 10);
        return ok && code <= 0xFFFF ? QChar(char16_t(code)) : QChar(0);
    }
    return QChar(0);
}

void SaveFontToIni(TMemIniFile &Ini, const QString &Section, const TFont &Font)
{
    Ini.WriteString(Section, QStringLiteral("FontName"), Font.Name);
    Ini.WriteBool(Section, QStringLiteral("FontBold"), Font.Style.contains(fsBold));
    Ini.WriteBool(Section, QStringLiteral("FontItalic"), Font.Style.contains(fsItalic));
    Ini.WriteBool(Section, QStringLiteral("FontUnderline"), Font.Style.contains(fsUnderline));
    Ini.WriteBool(Section, QStringLiteral("FontStrikeOut"), Font.Style.contains(fsStrikeOut));
    Ini.WriteInteger(Section, QStringLiteral("FontSize"), Font.Size);
    Ini.WriteString(Section, QStringLiteral("FontColor"), ColorToString(Font.Color));
    Ini.WriteInteger(Section, QStringLiteral("FontCharset"), Font.Charset);
}

void LoadFontFromIni(const TMemIniFile &Ini, const QString &Section, TFont &Font)
{
    Font.Name = Ini.ReadString(Section, QStringLiteral("FontName"), Font.Name);
    // The default is the style's present state, so a missing key changes nothing, while a stored
    // false removes a style the font already had.
    const auto style = [&](const QString &Key, TFontStyle Member) {
        if (Ini.ReadBool(Section, Key, Font.Style.contains(Member)))
            Font.Style.include(Member);
        else
            Font.Style.exclude(Member);
    };
    style(QStringLiteral("FontBold"), fsBold);
    style(QStringLiteral("FontItalic"), fsItalic);
    style(QStringLiteral("FontUnderline"), fsUnderline);
    style(QStringLiteral("FontStrikeOut"), fsStrikeOut);
    Font.Size = Ini.ReadInteger(Section, QStringLiteral("FontSize"), Font.Size);
    // The default passes through ColorToString because the setting is read as text; a missing key
    // thus converts the current colour to text and back.
    Font.Color = StringToColor(Ini.ReadString(Section, QStringLiteral("FontColor"), ColorToString(Font.Color)));
    Font.Charset = Ini.ReadInteger(Section, QStringLiteral("FontCharset"), Font.Charset);
}

void WriteListSection(TMemIniFile &Ini, const QString &Section, const QString &KeyPrefix, const TStrings &List)
{
    // Without this, a shorter list would leave old lines behind: two lines written over five would
    // keep the keys numbered 2 to 4, and ReadListSection would return them too.
    Ini.EraseSection(Section);
    for (int i = 0; i < List.Count(); ++i)
        Ini.WriteString(Section, QStringLiteral("%1%2").arg(KeyPrefix).arg(i), List[i]);
}

void ReadListSection(const TMemIniFile &Ini, const QString &Section, TStrings &List)
{
    TStringList keys;
    Ini.ReadSection(Section, keys);
    List.Clear();
    // Only the order of the keys counts; the number in a key's name is not looked at.
    for (int i = 0; i < keys.Count(); ++i)
        List.Add(Ini.ReadString(Section, keys[i], QString()));
}

QString ReplaceText(const QString &S, const QString &Old, const QString &New)
{
    // Qt finds an empty text at every position, so New would otherwise be inserted around each
    // character.
    if (Old.isEmpty())
        return S;
    QString result = S;
    return result.replace(Old, New, Qt::CaseInsensitive);
}

QString AddNumberToFileName(const QString &FileName, int Number, int Digits)
{
    // The extension starts at the last dot of the name, not of a folder.
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // Also true when there is neither dot nor slash, as both are then -1. In "out.d/report" the
    // dot is at 3 and the slash at 5, so the number goes at the end of the name.
    if (dot <= slash)
        dot = FileName.size();
    const QString picture = Digits > 0 ? QString(Digits, QLatin1Char('0')) : QString();
    return FileName.left(dot) + FormatFloat(picture, Number) + FileName.mid(dot);
}

QString EscapeMarkup(const QString &Text, TMarkupBreaks Breaks)
{
    QString result;
    result.reserve(Text.size() + Text.size() / 8);
    const bool html = Breaks == TMarkupBreaks::HtmlBreak;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        switch (c.unicode()) {
        case '"':
            result += QLatin1String("&quot;");
            break;
        case '&':
            result += QLatin1String("&amp;");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        case '\r':
            if (html) {
                result += QLatin1String("<br>");
                // Skips the LF of a pair, which would otherwise give a second break in its own
                // case.
                if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else {
                result += QLatin1String("&#13;");
            }
            break;
        case '\n':
            result += html ? QLatin1String("<br>") : QLatin1String("&#10;");
            break;
        case '\t':
            result += html ? QLatin1String("\t") : QLatin1String("&#9;");
            break;
        default:
            // CR, LF and tab are control characters too and must keep their own cases above. The
            // halves of a surrogate pair are not in this category, so they pass one by one and the
            // pair stays whole.
            if (c.category() == QChar::Other_Control || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                result += QChar(0xFFFD);
            else
                result += c;
        }
    }
    return result;
}

QString RelativeUrl(const QString &Folder, const QString &Path)
{
    const QDir folder(Folder);
    // Making Path absolute against Folder first keeps a relative Path from being resolved against
    // the process's working directory.
    const QString relative = QDir::fromNativeSeparators(folder.relativeFilePath(folder.absoluteFilePath(Path)));
    return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
}

QString OneLineText(const QString &Text, bool Tabs)
{
    const auto breaks = [Tabs](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || (Tabs && c == QLatin1Char('\t'));
    };
    if (std::none_of(Text.begin(), Text.end(), breaks))
        return Text;
    QString s;
    s.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        // The index moves past the LF while c still holds the CR, so the pair adds a single blank.
        if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        s += breaks(c) ? QLatin1Char(' ') : c;
    }
    return s;
}

void TFlattenedCells::Clear()
{
    m_columns.clear();
    m_title = false;
}

QString TFlattenedCells::OneLine(const QString &Text, bool Tabs, int Column, int Row)
{
    const QString line = OneLineText(Text, Tabs);
    // A lone break or a tab is replaced at equal length, so equal sizes alone do not prove the
    // text unchanged.
    if (line.size() == Text.size() && line == Text)
        return line;
    if (Column < 0) {
        m_title = true;
        return line;
    }
    // Columns are kept in the order of their first changed cell, which is also the order of their
    // notes.
    auto it = std::find_if(m_columns.begin(), m_columns.end(), [Column](const TColumn &C) { return C.Column == Column; });
    if (it == m_columns.end())
        it = m_columns.insert(m_columns.end(), TColumn{Column, {}, 0});
    ++it->Count;
    // The first rows are named; the count says how many there were in all.
    constexpr int kNamedRows = 10;
    // Keeps the list short however many cells change; Count goes on rising past it.
    if (it->Rows.size() < kNamedRows)
        it->Rows << Row;
    return line;
}

QStringList TFlattenedCells::TakeNotes(const QString &What, const QString &Written,
                                       const std::function<QString(int)> &ColumnName)
{
    QStringList notes;
    if (m_title)
        notes << QStringLiteral("%1: the title is written with %2.").arg(What, Written);
    for (const TColumn &c : std::as_const(m_columns)) {
        QStringList rows;
        for (int row : c.Rows)
            rows << (row == 0 ? QStringLiteral("the caption") : QStringLiteral("row %1").arg(row));
        // With 12 changed cells in rows 0 to 11, the note names the caption and rows 1 to 9, then
        // adds "2 more".
        if (c.Count > c.Rows.size())
            rows << QStringLiteral("%1 more").arg(c.Count - c.Rows.size());
        // One arg call fills all the places in a single pass, so a "%1" inside a column name is
        // not taken for a place.
        notes << QStringLiteral("%1: %2 of column \u201C%3\u201D (%4) %5 written with %6.")
                     .arg(What, c.Count == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(c.Count),
                          ColumnName(c.Column), rows.join(QStringLiteral(", ")),
                          c.Count == 1 ? QStringLiteral("is") : QStringLiteral("are"), Written);
    }
    Clear();
    return notes;
}

int CharCount(const QString &S)
{
    qsizetype count = S.size();
    // Starts from the number of units and takes one off per complete pair; an unpaired half still
    // counts as one.
    for (qsizetype i = 0; i + 1 < S.size(); ++i)
        if (S.at(i).isHighSurrogate() && S.at(i + 1).isLowSurrogate()) {
            --count;
            ++i;
        }
    return int(count);
}

qsizetype WholeUnits(QStringView Text, qsizetype Units)
{
    if (Units >= Text.size())
        return Text.size();
    // The test above ensures that a unit exists at Units. For "a", a surrogate pair and "b", a cut
    // at 2 falls inside the pair and gives 1, while a cut at 3 stays 3.
    if (Units > 0 && Text.at(Units - 1).isHighSurrogate() && Text.at(Units).isLowSurrogate())
        return Units - 1;
    return std::max<qsizetype>(Units, 0);
}

int TextExtentOnScreen(const QString &Text, const TFont &Font)
{
    // Measures with the font ZorbexQFont builds, including its 8-point fallback, so the width
    // matches text drawn with that font.
    return QFontMetrics(ZorbexQFont(Font)).horizontalAdvance(Text);
}
