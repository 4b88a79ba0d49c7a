#pragma once

#include "platform/classes/Graphics.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QColor;
class QFont;
class QsciLexer;

// The SQL highlighter settings that SQL editors share: how each kind of token is drawn, and the
// names of database objects that are drawn as links. Every editor has its own lexer (the editor
// control's), which reads these settings and follows Changed; the global data module owns the
// one most editors use (SQLPars), a dialog may make its own for a preview.

// The kinds of token a highlighter draws with an attribute of its own.
enum class TSynAttributeKind {
    Comment,
    String,
    Key,
    DataType,
    Number,
    // Object names in Links ("Hyperlink").
    Link,
    // Characters the SQL dialect does not know.
    Exception,
    Identifier,
    Symbol,
};

// How one kind of token is drawn. clNone as a colour: the editor's own.
struct TSynAttribute {
    TColor Foreground = clNone;
    TColor Background = clNone;
    TFontStyles Style;

    bool operator==(const TSynAttribute &Other) const
    {
        return Foreground == Other.Foreground && Background == Other.Background && Style == Other.Style;
    }
};

class TMySQLSyn : public QObject
{
    Q_OBJECT
public:
    // The MySQL dialect, the filter "SQL files (*.sql)|*.sql", no link colours (links take the
    // colours of the text around them, underlined), comments in italics and keywords in bold.
    explicit TMySQLSyn(QObject *Owner = nullptr);

    static constexpr int AttributeCount = 9;
    static QString AttributeName(TSynAttributeKind Kind);

    const TSynAttribute &Attribute(TSynAttributeKind Kind) const { return m_attributes[int(Kind)]; }
    // Changed follows when the attribute differs.
    void SetAttribute(TSynAttributeKind Kind, const TSynAttribute &Value);
    const TSynAttribute &LinkAttri() const { return Attribute(TSynAttributeKind::Link); }

    // The file dialogs' filter for SQL files.
    QString DefaultFilter() const { return m_defaultFilter; }
    void SetDefaultFilter(const QString &Value) { m_defaultFilter = Value; }

    // The names drawn as links, in the order they were given.
    const QStringList &Links() const { return m_links; }
    void SetLinks(const QStringList &Names);
    void ClearLinks() { SetLinks({}); }
    // Whether Token is one of Links exactly (letter case counts).
    bool IsLink(const QString &Token) const { return m_linkSet.contains(Token); }

    // Changes between BeginUpdate and the matching EndUpdate give one Changed at the end.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

signals:
    // An attribute or the link list changed.
    void Changed();

private:
    void NotifyChanged();

    TSynAttribute m_attributes[AttributeCount];
    QString m_defaultFilter;
    QStringList m_links;
    QSet<QString> m_linkSet;
    int m_updateCount = 0;
    bool m_pending = false;
};

// Draws style Style of Lexer as Attribute says: its colours where it has them, and its font styles
// on the lexer's font of that style.
void ApplySynAttribute(QsciLexer *Lexer, int Style, const TSynAttribute &Attribute);
