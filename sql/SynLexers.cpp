/*
 * Colours SQL in a QScintilla editor: styleText cuts each line with the byte tokenizer, and
 * TokenStyle gives the tokens their style numbers, asking the subclass which are links and which
 * strings are really names. What a line leaves open is kept as its Scintilla line state, so
 * styling can resume at a later line. The looks come from a settings object, shared or private,
 * whose Changed signal refreshes both links and styles. TMySQLSyn takes its links from those
 * settings and compares exact bytes, while TVeltoBaseSQLSyn keeps its own list and ignores letter
 * case.
 */
#include "sql/SynLexers.h"

#include "shell/MySQLSyn.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace SynLexers {

int StyleOfKind(TSQLTokenKind Kind)
{
    // Without a default case a compiler can warn when a new kind is left out; the return below
    // serves values outside the enum.
    switch (Kind) {
    case TSQLTokenKind::Space: return ssSpace;
    case TSQLTokenKind::Comment: return ssComment;
    case TSQLTokenKind::String: return ssString;
    case TSQLTokenKind::Key: return ssKey;
    case TSQLTokenKind::DataType: return ssDataType;
    case TSQLTokenKind::Number: return ssNumber;
    case TSQLTokenKind::Identifier: return ssIdentifier;
    case TSQLTokenKind::Symbol: return ssSymbol;
    case TSQLTokenKind::Unknown: return ssException;
    }
    return ssSpace;
}

// ---- TSQLLexer --------------------------------------------------------------------------------

TSQLLexer::TSQLLexer(::TMySQLSyn *Settings, QObject *Parent)
    : QsciLexerCustom(Parent),
      m_text(QApplication::palette().color(QPalette::Text)),
      m_paper(QApplication::palette().color(QPalette::Base))
{
    m_font = QFont(QStringLiteral("Monospace"));
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    // Comes last because it ends in ApplyLook, which uses the font set above.
    SetSettings(Settings);
}

TSQLLexer::~TSQLLexer() = default;

::TMySQLSyn *TSQLLexer::Settings() const
{
    return m_settings ? m_settings.data() : m_own;
}

const TSynAttribute &TSQLLexer::LinkAttri() const
{
    return Settings()->LinkAttri();
}

void TSQLLexer::SetSettings(::TMySQLSyn *Settings)
{
    // Drops both connections made below, so the old settings no longer reach this lexer, and
    // setting the same object twice does not connect it twice.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    if (!Settings) {
        // Made on first need, then kept for later returns to it; as a child it is freed with the
        // lexer.
        if (!m_own)
            m_own = new ::TMySQLSyn(this);
        Settings = m_own;
    }
    m_settings = Settings;
    connect(Settings, &::TMySQLSyn::Changed, this, &TSQLLexer::OnSettingsChanged);
    // Settings freed under the lexer: back to the private set.
    connect(Settings, &QObject::destroyed, this, [this] {
        if (!m_settings)
            SetSettings(nullptr);
    });
    // Applies the new settings at once instead of waiting for their next change.
    OnSettingsChanged();
}

void TSQLLexer::SetBaseLook(const QFont &Font, const QColor &Text, const QColor &Paper)
{
    m_font = Font;
    m_text = Text;
    m_paper = Paper;
    ApplyLook();
}

void TSQLLexer::OnSettingsChanged()
{
    SettingsChanged();
    ApplyLook();
}

void TSQLLexer::ApplyLook()
{
    setDefaultFont(m_font);
    setDefaultColor(m_text);
    setDefaultPaper(m_paper);
    // Every style starts from the base look, so whatever ApplySynAttribute does not set shows that
    // look and not an earlier one.
    for (int style = 0; style < ssStyleCount; ++style) {
        setFont(m_font, style);
        setColor(m_text, style);
        setPaper(m_paper, style);
    }
    const ::TMySQLSyn *settings = Settings();
    // Styles are numbered one above the attribute kinds, as blanks have no attribute: kind 0 goes
    // to style 1, and description takes the 1 off again.
    for (int kind = 0; kind < ::TMySQLSyn::AttributeCount; ++kind)
        ApplySynAttribute(this, kind + 1, settings->Attribute(TSynAttributeKind(kind)));
    // The editor takes the default style from the lexer only when the lexer is set.
    if (QsciScintilla *ed = editor()) {
        ed->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, m_paper);
        ed->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT, m_text);
    }
}

void TSQLLexer::Restyle()
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    // Styles nothing itself: it moves the end of the styled text back to 0, so that Scintilla asks
    // for styling again when the update below repaints.
    ed->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0ul, 0l);
    ed->viewport()->update();
}

void TSQLLexer::setEditor(QsciScintilla *Editor)
{
    // Must come first, since Restyle works on the editor that the base class has stored.
    QsciLexerCustom::setEditor(Editor);
    if (Editor)
        Restyle();
}

// No token is a link here; the subclasses bring their own lists.
bool TSQLLexer::TokenIsLink(TSQLTokenKind, QByteArrayView) const
{
    return false;
}

bool TSQLLexer::QuotedAsIdentifier(QByteArrayView) const
{
    return false;
}

int TSQLLexer::TokenStyle(TSQLTokenKind Kind, QByteArrayView Text) const
{
    // Tested first, so blanks are never looked up as links.
    if (Kind == TSQLTokenKind::Space)
        return ssSpace;
    // Goes before the kind, so a keyword or string that is also a link shows as a link.
    if (TokenIsLink(Kind, Text))
        return ssLink;
    if (Kind == TSQLTokenKind::String && QuotedAsIdentifier(Text))
        return ssIdentifier;
    return StyleOfKind(Kind);
}

const char *TSQLLexer::language() const
{
    return "SQL";
}

QString TSQLLexer::description(int Style) const
{
    if (Style == ssSpace)
        return QStringLiteral("Space");
    if (Style > ssSpace && Style < ssStyleCount)
        return ::TMySQLSyn::AttributeName(TSynAttributeKind(Style - 1));
    return QString();
}

void TSQLLexer::styleText(int Start, int End)
{
    QsciScintilla *ed = editor();
    if (!ed || End <= Start)
        return;
    using B = QsciScintillaBase;
    const long firstLine = ed->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Start));
    const long lastLine = ed->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(End - 1));
    // Whole lines, so that each line's closing range is recorded.
    Start = int(ed->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine)));
    const long lineCount = ed->SendScintilla(B::SCI_GETLINECOUNT);
    // The last line has no next line to take its end from, so the text's length serves.
    End = lastLine + 1 < lineCount
              ? int(ed->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1)))
              : int(ed->SendScintilla(B::SCI_GETLENGTH));
    if (End <= Start)
        return;

    // One byte more than the text, for the zero that SCI_GETTEXTRANGE writes at the end: positions
    // 10 to 15 need 6 bytes, cut back to 5 below.
    QByteArray bytes(End - Start + 1, '\0');
    ed->SendScintilla(B::SCI_GETTEXTRANGE, Start, End, bytes.data());
    bytes.resize(End - Start);

    // Resumes with what the line before left open. A line state not yet set is 0, which is
    // rsNormal.
    TSQLRange range = firstLine > 0 ? TSQLRange(ed->SendScintilla(B::SCI_GETLINESTATE,
                                                                 static_cast<unsigned long>(firstLine - 1)))
                                    : rsNormal;
    // Each setStyling call goes on where the last one ended, so the lengths below must add up to
    // the whole text, line breaks included.
    startStyling(Start);
    const char *data = bytes.constData();
    const int size = int(bytes.size());
    long line = firstLine;
    int lineStart = 0;
    while (lineStart < size) {
        int lineEnd = lineStart;
        while (lineEnd < size && data[lineEnd] != '\n' && data[lineEnd] != '\r')
            ++lineEnd;
        // The break belongs to its line, and "\r\n" counts as one: in "a\r\nb" the first line has
        // 3 bytes and the next starts at 3. Otherwise the line numbers would drift from
        // Scintilla's.
        if (lineEnd < size)
            lineEnd += (data[lineEnd] == '\r' && lineEnd + 1 < size && data[lineEnd + 1] == '\n') ? 2 : 1;
        // An empty prefix would match every line, hence the first test.
        if (!m_plainPrefix.isEmpty()
            && QByteArrayView(data + lineStart, lineEnd - lineStart).startsWith(m_plainPrefix)) {
            setStyling(lineEnd - lineStart, ssSpace);
            // The range is handed on unchanged, so a comment open before a plain line is still
            // open after it.
            ed->SendScintilla(B::SCI_SETLINESTATE, static_cast<unsigned long>(line), long(range));
            ++line;
            lineStart = lineEnd;
            continue;
        }
        TSQLByteTokenizer tokens(data + lineStart, lineEnd - lineStart, range);
        TSQLToken token;
        while (tokens.Next(token))
            setStyling(token.Length,
                       TokenStyle(token.Kind, QByteArrayView(data + lineStart + token.Start, token.Length)));
        range = tokens.Range();
        ed->SendScintilla(B::SCI_SETLINESTATE, static_cast<unsigned long>(line), long(range));
        ++line;
        lineStart = lineEnd;
    }
}

// ---- TMySQLSyn --------------------------------------------------------------------------------

TMySQLSyn::TMySQLSyn(::TMySQLSyn *Settings, QObject *Parent) : TSQLLexer(Settings, Parent)
{
    // The base constructor ran SettingsChanged before this class was made.
    TakeLinks();
}

QStringList TMySQLSyn::Links() const
{
    return Settings()->Links();
}

void TMySQLSyn::SetLinks(const QStringList &Names)
{
    // The names live in the settings, so lexers sharing those share the links; m_links is only the
    // copy TakeLinks compares with.
    Settings()->SetLinks(Names);
}

bool TMySQLSyn::IsLink(const QString &Token) const
{
    return Settings()->IsLink(Token);
}

bool TMySQLSyn::TokenIsLink(TSQLTokenKind, QByteArrayView Text) const
{
    // The token is compared as it stands, so letter case and quotes count. fromRawData does not
    // copy the bytes, which have to last only for this lookup.
    return !m_linkBytes.isEmpty() && m_linkBytes.contains(QByteArray::fromRawData(Text.data(), Text.size()));
}

void TMySQLSyn::SettingsChanged()
{
    TakeLinks();
}

void TMySQLSyn::TakeLinks()
{
    const QStringList &links = Settings()->Links();
    // A change of settings need not concern the links; an equal list costs no rebuild and no
    // restyling.
    if (links == m_links)
        return;
    m_links = links;
    m_linkBytes.clear();
    m_linkBytes.reserve(links.size());
    // Converted once here, so that styling can look up the editor's UTF-8 bytes directly.
    for (const QString &name : links)
        m_linkBytes.insert(name.toUtf8());
    Restyle();
}

// ---- TVeltoBaseSQLSyn -------------------------------------------------------------------------

TVeltoBaseSQLSyn::TVeltoBaseSQLSyn(::TMySQLSyn *Settings, QObject *Parent) : TSQLLexer(Settings, Parent) {}

void TVeltoBaseSQLSyn::SetLinks(const QStringList &Names)
{
    if (Names == m_links)
        return;
    m_links = Names;
    // The sorted list is rebuilt only when IsLink next needs it.
    m_stale = true;
    Restyle();
}

void TVeltoBaseSQLSyn::UnquoteIdentifier(const QString &Token, bool &Quoted, QString &Name) const
{
    // The length test keeps a lone quote from counting as both opening and closing. "id" in quotes
    // is 4 characters and gives the middle 2; a lone quote comes back unchanged and unquoted.
    Quoted = Token.size() > 1 && Token.startsWith(QLatin1Char('"')) && Token.endsWith(QLatin1Char('"'));
    Name = Quoted ? Token.mid(1, Token.size() - 2) : Token;
}

bool TVeltoBaseSQLSyn::IsLink(const QString &Name) const
{
    // The binary search needs the list sorted and upper-cased the same way as the name looked up.
    if (m_stale) {
        m_sorted.clear();
        m_sorted.reserve(m_links.size());
        for (const QString &link : m_links)
            m_sorted << QLocale().toUpper(link);
        std::sort(m_sorted.begin(), m_sorted.end());
        m_stale = false;
    }
    return std::binary_search(m_sorted.cbegin(), m_sorted.cend(), QLocale().toUpper(Name));
}

bool TVeltoBaseSQLSyn::TokenIsLink(TSQLTokenKind, QByteArrayView Text) const
{
    if (m_links.isEmpty())
        return false;
    bool quoted = false;
    QString name;
    // Double quotes are taken off first, so "orders" in quotes finds the link Orders, both
    // compared as ORDERS.
    UnquoteIdentifier(QString::fromUtf8(Text).trimmed(), quoted, name);
    return IsLink(name);
}

bool TVeltoBaseSQLSyn::QuotedAsIdentifier(QByteArrayView Text) const
{
    bool quoted = false;
    QString name;
    UnquoteIdentifier(QString::fromUtf8(Text).trimmed(), quoted, name);
    // A closed "name" is coloured as an identifier; '...' and a double quote left open at the
    // line's end keep the string style.
    return quoted;
}

} // namespace SynLexers
