/*
 * Holds the drawing attributes and link names that SQL editors share, and announces changes to
 * them. Both setters compare first and then call NotifyChanged, which emits Changed at once or,
 * inside a BeginUpdate block, only marks it pending for EndUpdate to send. ApplySynAttribute is
 * the separate step that puts one attribute onto one lexer style.
 */
#include "shell/MySQLSyn.h"

#include <Qsci/qscilexer.h>

#include <QFont>

TMySQLSyn::TMySQLSyn(QObject *Owner)
    : QObject(Owner), m_defaultFilter(QStringLiteral("SQL files (*.sql)|*.sql"))
{
    m_attributes[int(TSynAttributeKind::Comment)].Style = {fsItalic};
    m_attributes[int(TSynAttributeKind::Key)].Style = {fsBold};
    m_attributes[int(TSynAttributeKind::Link)].Style = {fsUnderline};
}

QString TMySQLSyn::AttributeName(TSynAttributeKind Kind)
{
    // Indexed by the enum's value, so the order must follow TSynAttributeKind.
    static const char *const names[AttributeCount] = {"Comment",   "String",    "Key",        "DataType", "Number",
                                                      "Hyperlink", "Exception", "Identifier", "Symbol"};
    return QLatin1String(names[int(Kind)]);
}

void TMySQLSyn::SetAttribute(TSynAttributeKind Kind, const TSynAttribute &Value)
{
    if (m_attributes[int(Kind)] == Value)
        return;
    m_attributes[int(Kind)] = Value;
    NotifyChanged();
}

void TMySQLSyn::SetLinks(const QStringList &Names)
{
    if (Names == m_links)
        return;
    m_links = Names;
    m_linkSet = QSet<QString>(Names.cbegin(), Names.cend());
    NotifyChanged();
}

void TMySQLSyn::EndUpdate()
{
    // Testing the count first keeps an unmatched EndUpdate from taking it below 0. With two nested
    // blocks the first EndUpdate goes from 2 to 1 and stays silent.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pending) {
        m_pending = false;
        emit Changed();
    }
}

void TMySQLSyn::NotifyChanged()
{
    if (m_updateCount > 0)
        m_pending = true;
    else
        emit Changed();
}

void ApplySynAttribute(QsciLexer *Lexer, int Style, const TSynAttribute &Attribute)
{
    if (!Lexer)
        return;
    if (Attribute.Foreground != clNone)
        Lexer->setColor(ColorToQColor(Attribute.Foreground), Style);
    if (Attribute.Background != clNone)
        Lexer->setPaper(ColorToQColor(Attribute.Background), Style);
    // Starting from the lexer's font keeps its family and size. The flags are set both ways, so a
    // style the attribute lacks is switched off.
    QFont font = Lexer->font(Style);
    font.setBold(Attribute.Style.contains(fsBold));
    font.setItalic(Attribute.Style.contains(fsItalic));
    font.setUnderline(Attribute.Style.contains(fsUnderline));
    font.setStrikeOut(Attribute.Style.contains(fsStrikeOut));
    Lexer->setFont(font, Style);
}
