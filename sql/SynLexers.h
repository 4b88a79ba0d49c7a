#pragma once

#include "sql/SQLTokenizer.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <QStringList>

class TMySQLSyn;
struct TSynAttribute;

// The SQL highlighters of the editor control (TMySQLMemo): QScintilla lexers that cut the text
// with the SQL tokenizer and draw each kind of token as a highlighter settings object says.
//
// The settings (::TMySQLSyn, shell/MySQLSyn.h: attributes and object-name links) are shared:
// most editors follow the global data module's SQLPars, a dialog may give its own. Each editor
// has a lexer of its own, which follows its settings' Changed signal. The lexers carry the
// names of the highlighter classes in this namespace, so SynLexers::TMySQLSyn is the lexer and
// ::TMySQLSyn the settings it draws with.
namespace SynLexers {

// The lexer styles: blanks, then one per TSynAttributeKind (style = kind + 1).
enum TSynStyle : int {
    ssSpace = 0,
    ssComment,
    ssString,
    ssKey,
    ssDataType,
    ssNumber,
    ssLink,
    ssException,
    ssIdentifier,
    ssSymbol,
    ssStyleCount,
};

// The style a token kind is drawn with when it is no link.
int StyleOfKind(TSQLTokenKind Kind);

// The common lexer: tokenizing, styling and the look. Descendants decide which tokens are links.
class TSQLLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    // Settings: the highlighter settings to draw with (not owned); nullptr: a private set with
    // the default attributes and no links.
    explicit TSQLLexer(::TMySQLSyn *Settings = nullptr, QObject *Parent = nullptr);
    ~TSQLLexer() override;

    ::TMySQLSyn *Settings() const;
    void SetSettings(::TMySQLSyn *Settings);
    // How links are drawn (the settings' "Hyperlink" attribute, kept apart from the others).
    const TSynAttribute &LinkAttri() const;

    // The editor's font, text colour and background, under the attributes (which keep their own
    // colours where they have them).
    void SetBaseLook(const QFont &Font, const QColor &Text, const QColor &Paper);
    QFont BaseFont() const { return m_font; }

    // The style a token of this text is drawn with. Text is the token's UTF-8 bytes.
    int TokenStyle(TSQLTokenKind Kind, QByteArrayView Text) const;
    // Lines that begin with Prefix are no SQL (the monitor's time stamps): drawn plain. Empty: none.
    void SetPlainLinePrefix(const QByteArray &Prefix) { m_plainPrefix = Prefix; }

    const char *language() const override;
    QString description(int Style) const override;
    void styleText(int Start, int End) override;
    void setEditor(QsciScintilla *Editor) override;

protected:
    // Whether a token is drawn as a link (the attribute "Hyperlink"), and whether a double-quoted
    // token that is none is drawn as a name. The base draws no links.
    virtual bool TokenIsLink(TSQLTokenKind Kind, QByteArrayView Text) const;
    virtual bool QuotedAsIdentifier(QByteArrayView Text) const;
    // The settings changed: descendants refresh what they derive from them.
    virtual void SettingsChanged() {}
    // Marks the whole text for styling anew (the links changed); the visible part is styled at once.
    void Restyle();

private:
    void ApplyLook();
    void OnSettingsChanged();

    QPointer<::TMySQLSyn> m_settings;
    ::TMySQLSyn *m_own = nullptr;
    QByteArray m_plainPrefix;
    QFont m_font;
    QColor m_text;
    QColor m_paper;
};

// The MySQL highlighter: a token is a link exactly when the settings' Links hold its text (letter
// case counting).
class TMySQLSyn : public TSQLLexer
{
    Q_OBJECT
public:
    explicit TMySQLSyn(::TMySQLSyn *Settings = nullptr, QObject *Parent = nullptr);

    // The settings' links.
    QStringList Links() const;
    void SetLinks(const QStringList &Names);
    bool IsLink(const QString &Token) const;

protected:
    bool TokenIsLink(TSQLTokenKind Kind, QByteArrayView Text) const override;
    void SettingsChanged() override;

private:
    void TakeLinks();

    QStringList m_links;
    // The links as UTF-8, so styling looks tokens up without converting them.
    QSet<QByteArray> m_linkBytes;
};

// A highlighter for servers that quote names with double quotes: links of its own, matched
// without regard to letter case, also when written in double quotes; a double-quoted token that
// is no link is drawn as a name, not as a string.
class TVeltoBaseSQLSyn : public TSQLLexer
{
    Q_OBJECT
public:
    explicit TVeltoBaseSQLSyn(::TMySQLSyn *Settings = nullptr, QObject *Parent = nullptr);

    const QStringList &Links() const { return m_links; }
    void SetLinks(const QStringList &Names);

    // Quoted when Token is longer than one character and begins and ends with a double quote;
    // Name is then Token without them, otherwise Token itself.
    virtual void UnquoteIdentifier(const QString &Token, bool &Quoted, QString &Name) const;
    // Whether Name, upper-cased by the locale, is one of the links upper-cased.
    bool IsLink(const QString &Name) const;

protected:
    bool TokenIsLink(TSQLTokenKind Kind, QByteArrayView Text) const override;
    bool QuotedAsIdentifier(QByteArrayView Text) const override;

private:
    QStringList m_links;
    // The links upper-cased and sorted for bisection, rebuilt when the links changed.
    mutable QStringList m_sorted;
    mutable bool m_stale = true;
};

// The double-quoting highlighter the editor control knows by type: it looks its links up with the
// quotes stripped.
class TPgSQLSyn : public TVeltoBaseSQLSyn
{
    Q_OBJECT
public:
    using TVeltoBaseSQLSyn::TVeltoBaseSQLSyn;
};

} // namespace SynLexers
