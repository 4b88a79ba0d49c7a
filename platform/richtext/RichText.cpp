/*
 * Turns RTF bytes into a text document and a document back into RTF. The reader goes through the
 * bytes once: braces push and pop a group's state, a backslash starts a control, and other bytes
 * go where the group's Dest sends them. Text waits in m_pendingBytes, is decoded into
 * m_pendingText and reaches the document in FlushText, which has to run before the character state
 * changes because it formats the run from the top group. Paragraph state is kept once for the
 * reader, outside the groups. The writer builds the body first, collecting on the way the fonts
 * and colours of the tables that must stand before it.
 */
#include "platform/richtext/RichText.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <vector>

namespace {

// Twips (1/20 point) to the document's pixels (96 per inch) and back.
double twipsToPixels(int Twips)
{
    // An inch is 1440 twips and 96 pixels, so a pixel is 15 twips: 720 twips give 48 pixels.
    return Twips / 15.0;
}
int pixelsToTwips(double Pixels)
{
    return qRound(Pixels * 15.0);
}

// Character formatting that a group inherits from the one around it and that its closing brace
// undoes. Sizes are in half points as in RTF, so 24 is 12 points.
struct TCharState {
    int Font = 0;
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Color = 0;
    int UcSkip = 1;
};

// Kept outside TGroup on purpose: Bullet is set inside a \pntext group and has to outlive that
// group's closing brace to reach the paragraph.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int Left = 0, Right = 0, First = 0;
    bool Bullet = false;
};

// Where a group's bytes go. Nested groups copy the value, so whatever lies inside a skipped group
// is skipped too.
enum class TDest { Text, Skip, FontTable, ColorTable };

struct TGroup {
    TCharState Char;
    TDest Dest = TDest::Text;
};

class TRtfReader
{
public:
    // Data is kept by reference and must outlive the reader.
    TRtfReader(const QByteArray &Data, QTextDocument *Document) : m_data(Data), m_doc(Document), m_cursor(Document)
    {
        m_decoder = QStringDecoder("windows-1252");
        // Windows-1252 may be missing from Qt's codecs. Latin-1 is built in and agrees with it
        // except for the bytes 0x80 to 0x9F.
        if (!m_decoder.isValid())
            m_decoder = QStringDecoder(QStringDecoder::Latin1);
    }

    void Run()
    {
        m_doc->clear();
        m_cursor = QTextCursor(m_doc);
        // A base group below the document's own braces, so that Top() has something to return even
        // for text outside a group.
        m_stack.push_back({});
        m_firstBlock = true;
        const qsizetype n = m_data.size();
        while (m_pos < n) {
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                // Text read so far belongs to the outer group and is inserted before the new group
                // can change the format.
                FlushText();
                TGroup g = m_stack.back();
                m_stack.push_back(g);
                // Holds just until the next byte or control has been handled; Control uses it to
                // tell a destination word, which must come first in its group.
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // Must come before the pop: the pending run takes its format from the group that
                // is ending.
                FlushText();
                if (m_stack.back().Dest == TDest::FontTable)
                    EndFontEntry();
                // The base group stays, so a surplus closing brace cannot empty the stack.
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_groupStart = false;
                continue;
            }
            if (c == '\\') {
                ReadControl();
                m_groupStart = false;
                continue;
            }
            ++m_pos;
            m_groupStart = false;
            // A bare line break in RTF is layout of the source and not text; paragraphs come from
            // \par.
            if (c == '\r' || c == '\n')
                continue;
            AddByte(c);
        }
        FlushText();
        // FlushText does nothing without pending text, so an empty last paragraph gets its
        // alignment and indents only here.
        ApplyParagraph(true);
    }

private:
    TGroup &Top() { return m_stack.back(); }

    void AddByte(char c)
    {
        switch (Top().Dest) {
        case TDest::Skip:
            return;
        case TDest::FontTable:
            if (c == ';')
                EndFontEntry();
            else
                m_fontName += QLatin1Char(c);
            return;
        case TDest::ColorTable:
            if (c == ';') {
                // A semicolon ends an entry. One with no colour words before it gives an invalid
                // QColor, which means the automatic colour, while \red0\green0\blue0; gives a real
                // black.
                m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            return;
        case TDest::Text:
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            // Bytes are gathered undecoded, so that a character of two bytes in a multi-byte code
            // page is decoded as one.
            m_pendingBytes.append(c);
            return;
        }
    }

    void AddText(const QString &Text)
    {
        // Bytes that came earlier must be decoded first, or the new text would end up in front of
        // them.
        FlushBytes();
        if (Top().Dest != TDest::Text)
            return;
        m_pendingText += Text;
    }

    void FlushBytes()
    {
        if (m_pendingBytes.isEmpty())
            return;
        m_pendingText += m_decoder.decode(m_pendingBytes);
        m_pendingBytes.clear();
    }

    void FlushText()
    {
        FlushBytes();
        if (m_pendingText.isEmpty())
            return;
        // The block is formatted before each run, so this happens more than once in a paragraph
        // that has several runs.
        ApplyParagraph(false);
        m_cursor.insertText(m_pendingText, CharFormat());
        m_pendingText.clear();
    }

    QTextCharFormat CharFormat() const
    {
        const TCharState &s = m_stack.back().Char;
        QTextCharFormat f;
        f.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.Italic);
        f.setFontUnderline(s.Underline);
        f.setFontPointSize(s.HalfPoints / 2.0);
        // A font number that is not in the table sets no family, and the document's default font
        // shows.
        if (m_fonts.contains(s.Font))
            f.setFontFamilies({m_fonts.value(s.Font)});
        // Index 0 is the automatic colour and leaves the foreground unset, as do an index past the
        // table and an entry without a colour.
        if (s.Color > 0 && s.Color < m_colors.size() && m_colors[s.Color].isValid())
            f.setForeground(m_colors[s.Color]);
        return f;
    }

    // The block format of the paragraph being written; Final applies it to the last one.
    void ApplyParagraph(bool Final)
    {
        Q_UNUSED(Final);
        QTextBlockFormat b;
        b.setAlignment(m_para.Align);
        b.setLeftMargin(twipsToPixels(m_para.Left));
        b.setRightMargin(twipsToPixels(m_para.Right));
        b.setTextIndent(twipsToPixels(m_para.First));
        m_cursor.setBlockFormat(b);
        if (m_para.Bullet) {
            if (!m_cursor.currentList()) {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                // A block that is in no list joins the last one only when the last bulleted block
                // is directly above it. A plain paragraph in between therefore starts a new list.
                if (m_lastList && m_lastListBlock == m_cursor.block().previous())
                    m_lastList->add(m_cursor.block());
                else
                    m_lastList = m_cursor.createList(lf);
            }
            m_lastListBlock = m_cursor.block();
        } else if (QTextList *l = m_cursor.currentList()) {
            l->remove(m_cursor.block());
            m_cursor.setBlockFormat(b);
        }
    }

    // May be called twice for one entry, by the semicolon and then by the brace. The name is
    // cleared each time, and an empty name is not stored, so the second call changes nothing.
    void EndFontEntry()
    {
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty())
            m_fonts.insert(m_fontNumber, name);
        m_fontName.clear();
    }

    // Reads one control after a backslash. A symbol is a single character and is dealt with here;
    // a word is split into letters, an optional number and one optional blank, and then goes to
    // Control.
    void ReadControl()
    {
        ++m_pos; // the backslash
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        if (!std::isalpha(uchar(c))) {
            ++m_pos;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                AddByte(c);
                return;
            case '~':
                AddText(QString(QChar(0xa0)));
                return;
            case '_':
                AddText(QString(QChar(0x2011)));
                return;
            case '-':
                return;
            case '*':
                // Marks a destination that readers may ignore; this one skips it whatever word
                // follows.
                Top().Dest = TDest::Skip;
                return;
            case '\'': {
                if (m_pos + 2 <= m_data.size()) {
                    bool ok = false;
                    // Two hex digits give one byte in the document's code page: \'e9 is 233, an e
                    // with acute accent in windows-1252. Digits that are not hex are passed over
                    // without adding a character.
                    const int v = QByteArray(m_data.constData() + m_pos, 2).toInt(&ok, 16);
                    m_pos += 2;
                    if (ok)
                        AddByte(char(v));
                }
                return;
            }
            case '\r':
            case '\n':
                FlushText();
                NewParagraph();
                return;
            default:
                return;
            }
        }
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && std::isalpha(uchar(m_data[m_pos])))
            ++m_pos;
        const QByteArray word = m_data.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = m_pos;
        if (m_pos < m_data.size() && (m_data[m_pos] == '-' || std::isdigit(uchar(m_data[m_pos])))) {
            ++m_pos;
            while (m_pos < m_data.size() && std::isdigit(uchar(m_data[m_pos])))
                ++m_pos;
            // A number too large for an int, or a minus with no digits, leaves hasParam false and
            // param 0, as if none had been written.
            param = m_data.mid(numStart, m_pos - numStart).toInt(&hasParam);
        }
        // One blank ends the word and is no text; a second blank would be.
        if (m_pos < m_data.size() && m_data[m_pos] == ' ')
            ++m_pos;
        Control(word, hasParam, param);
    }

    void NewParagraph()
    {
        // The block is formatted before the new one is inserted, so an empty paragraph also keeps
        // its format.
        ApplyParagraph(false);
        m_cursor.insertBlock();
        m_firstBlock = false;
    }

    // Applies one control word to the top group or the paragraph. The order of the tests matters:
    // skipped destinations come first, then the two tables, which give words like \f a meaning of
    // their own, and last the words of running text. A word that is not handled changes nothing,
    // and the text of its group is still read, which is how a field's result stays while its
    // \fldinst goes.
    void Control(const QByteArray &Word, bool HasParam, int Param)
    {
        TGroup &g = Top();
        TCharState &s = g.Char;
        static const QList<QByteArray> skipped = {"pict", "object", "info", "stylesheet", "header", "footer",
                                                  "headerl", "headerr", "footerl", "footerr", "fldinst", "pntext",
                                                  "listtext", "listtable", "listoverridetable", "rsidtbl",
                                                  "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                                  "datastore", "generator", "mmathPr", "footnote", "annotation"};
        if (m_groupStart && skipped.contains(Word)) {
            // A bullet's own text marks its paragraph as one of a bulleted list.
            if (Word == "pntext" || Word == "listtext")
                m_para.Bullet = true;
            FlushText();
            g.Dest = TDest::Skip;
            return;
        }
        if (g.Dest == TDest::Skip)
            return;
        if (Word == "fonttbl") {
            g.Dest = TDest::FontTable;
            return;
        }
        if (Word == "colortbl") {
            g.Dest = TDest::ColorTable;
            return;
        }
        if (g.Dest == TDest::ColorTable) {
            if (Word == "red")
                m_red = Param, m_colorSet = true;
            else if (Word == "green")
                m_green = Param, m_colorSet = true;
            else if (Word == "blue")
                m_blue = Param, m_colorSet = true;
            return;
        }
        if (g.Dest == TDest::FontTable) {
            if (Word == "f") {
                EndFontEntry();
                m_fontNumber = Param;
            }
            return;
        }
        // Switches are on without a number or with one other than 0: \b turns bold on and \b0
        // turns it off.
        const bool on = !HasParam || Param != 0;
        if (Word == "par") {
            FlushText();
            NewParagraph();
        } else if (Word == "line") {
            AddText(QString(QChar::LineSeparator));
        } else if (Word == "tab") {
            AddText(QStringLiteral("\t"));
        } else if (Word == "pard") {
            FlushText();
            m_para = TParaState();
        } else if (Word == "plain") {
            FlushText();
            // The fallback count says how to read the file and is no formatting, so \plain must
            // not reset it.
            const int uc = s.UcSkip;
            s = TCharState();
            s.UcSkip = uc;
        } else if (Word == "b") {
            FlushText();
            s.Bold = on;
        } else if (Word == "i") {
            FlushText();
            s.Italic = on;
        } else if (Word == "ul") {
            FlushText();
            s.Underline = on;
        } else if (Word == "ulnone") {
            FlushText();
            s.Underline = false;
        } else if (Word == "f") {
            FlushText();
            s.Font = Param;
        } else if (Word == "fs") {
            FlushText();
            if (Param > 0)
                s.HalfPoints = Param;
        } else if (Word == "cf") {
            FlushText();
            s.Color = Param;
        } else if (Word == "ql") {
            // Paragraph words need no flush. They apply to the block as a whole, so the value in
            // force at \par also covers text inserted before it.
            m_para.Align = Qt::AlignLeft;
        } else if (Word == "qc") {
            m_para.Align = Qt::AlignHCenter;
        } else if (Word == "qr") {
            m_para.Align = Qt::AlignRight;
        } else if (Word == "qj") {
            m_para.Align = Qt::AlignJustify;
        } else if (Word == "li") {
            m_para.Left = Param;
        } else if (Word == "ri") {
            m_para.Right = Param;
        } else if (Word == "fi") {
            m_para.First = Param;
        } else if (Word == "pnlvlblt" || Word == "ls") {
            m_para.Bullet = true;
        } else if (Word == "uc") {
            s.UcSkip = std::max(0, Param);
        } else if (Word == "u") {
            int v = Param;
            if (v < 0)
                v += 65536;
            AddText(QString(QChar(char16_t(v))));
            m_skipChars = s.UcSkip;
        } else if (Word == "ansicpg") {
            const QByteArray name = "windows-" + QByteArray::number(Param);
            QStringDecoder d(name.constData());
            // A code page that Qt cannot decode leaves the decoder as it was.
            if (d.isValid())
                m_decoder = std::move(d);
        } else if (Word == "emdash") {
            AddText(QString(QChar(0x2014)));
        } else if (Word == "endash") {
            AddText(QString(QChar(0x2013)));
        } else if (Word == "bullet") {
            AddText(QString(QChar(0x2022)));
        } else if (Word == "lquote") {
            AddText(QString(QChar(0x2018)));
        } else if (Word == "rquote") {
            AddText(QString(QChar(0x2019)));
        } else if (Word == "ldblquote") {
            AddText(QString(QChar(0x201c)));
        } else if (Word == "rdblquote") {
            AddText(QString(QChar(0x201d)));
        }
    }

    const QByteArray &m_data;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QStringDecoder m_decoder;
    qsizetype m_pos = 0;
    std::vector<TGroup> m_stack;
    bool m_groupStart = false;
    bool m_firstBlock = true;
    int m_skipChars = 0;
    QByteArray m_pendingBytes;
    QString m_pendingText;
    TParaState m_para;
    QMap<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    QList<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    QTextList *m_lastList = nullptr;
    QTextBlock m_lastListBlock;
};

void appendEscaped(QByteArray &Out, const QString &Text)
{
    for (const QChar ch : Text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            Out += '\\';
            Out += char(u);
        } else if (u == '\t') {
            Out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            Out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            Out += char(u);
        } else if (u >= 0x80) {
            Out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}

} // namespace

bool IsRichText(const QByteArray &Data)
{
    // Blanks and line breaks before the brace are allowed.
    return Data.trimmed().startsWith("{\\rtf");
}

void ReadRichText(const QByteArray &Data, QTextDocument *Document)
{
    if (!IsRichText(Data)) {
        Document->setPlainText(QString::fromUtf8(Data));
        return;
    }
    TRtfReader(Data, Document).Run();
}

QByteArray WriteRichText(const QTextDocument *Document)
{
    QStringList fonts;
    QList<QColor> colors;
    auto fontIndex = [&fonts](const QString &Name) {
        qsizetype i = fonts.indexOf(Name);
        if (i < 0) {
            fonts << Name;
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colorIndex = [&colors](const QColor &C) {
        qsizetype i = colors.indexOf(C);
        if (i < 0) {
            colors << C;
            i = colors.size() - 1;
        }
        // Colour numbers start at 1 because the table is written with an empty entry 0 for the
        // automatic colour.
        return int(i) + 1;
    };
    const QString defaultFamily = Document->defaultFont().family();
    // Takes number 0 before any text is seen, to match the \deff0 in the header.
    fontIndex(defaultFamily);

    QByteArray body;
    for (QTextBlock block = Document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        // Resets the paragraph, since its settings would otherwise carry over from the one before.
        body += "\\pard";
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        body += a == Qt::AlignHCenter ? "\\qc" : a == Qt::AlignRight ? "\\qr" : a == Qt::AlignJustify ? "\\qj" : "\\ql";
        if (bf.leftMargin() != 0 || block.textList())
            body += "\\li" + QByteArray::number(pixelsToTwips(bf.leftMargin() + (block.textList() ? 24 : 0)));
        if (bf.rightMargin() != 0)
            body += "\\ri" + QByteArray::number(pixelsToTwips(bf.rightMargin()));
        if (bf.textIndent() != 0)
            body += "\\fi" + QByteArray::number(pixelsToTwips(bf.textIndent()));
        // A group ends the last control word; otherwise a blank does.
        if (block.textList())
            body += "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\u8226?}}{\\pntext\\u8226?\\tab}";
        else
            body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat cf = frag.charFormat();
            // Each run is a group of its own, so bold, italic and underline need no words to turn
            // them off again.
            body += '{';
            const QStringList families = cf.fontFamilies().toStringList();
            body += "\\f" + QByteArray::number(fontIndex(families.isEmpty() ? defaultFamily : families.first()));
            // A run without a size takes the document's. That is -1 when the default font is set
            // in pixels, and then 24 half points, or 12 points, are written. A size of 10.5 gives
            // \fs21.
            const double pt = cf.fontPointSize() > 0 ? cf.fontPointSize() : Document->defaultFont().pointSizeF();
            body += "\\fs" + QByteArray::number(qRound(pt > 0 ? pt * 2 : 24));
            if (cf.fontWeight() >= QFont::DemiBold)
                body += "\\b";
            if (cf.fontItalic())
                body += "\\i";
            if (cf.fontUnderline())
                body += "\\ul";
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + QByteArray::number(colorIndex(cf.foreground().color()));
            body += ' ';
            appendEscaped(body, frag.text());
            body += '}';
        }
        // \par separates paragraphs and a new document already has one block, so a \par after the
        // last would add an empty paragraph on reading.
        if (block.next().isValid())
            body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + ' ';
        appendEscaped(out, fonts[i]);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}
