/*
 * Lays out text panels side by side in a horizontal box and lets the last one take the remaining
 * width. m_panels and m_widths run in parallel, one entry per panel, and Arrange turns the stored
 * widths into size limits after a panel is added or a width changes.
 */
#include "platform/classes/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusBar::TStatusBar(QWidget *Parent) : QFrame(Parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int TStatusBar::AddPanel(int Width)
{
    auto *panel = new QLabel(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setContentsMargins(2, 0, 2, 0);
    layout()->addWidget(panel);
    m_panels << panel;
    m_widths << Width;
    Arrange();
    return int(m_panels.size()) - 1;
}

int TStatusBar::PanelWidth(int Index) const
{
    return Index >= 0 && Index < m_widths.size() ? m_widths.at(Index) : 0;
}

void TStatusBar::SetPanelWidth(int Index, int Width)
{
    if (Index < 0 || Index >= m_widths.size())
        return;
    m_widths[Index] = Width;
    Arrange();
}

QString TStatusBar::PanelText(int Index) const
{
    return Index >= 0 && Index < m_panels.size() ? m_panels.at(Index)->text() : QString();
}

void TStatusBar::SetPanelText(int Index, const QString &Text)
{
    if (Index >= 0 && Index < m_panels.size())
        m_panels.at(Index)->setText(Text);
}

// The last panel has its width as a minimum and the only stretch factor. With widths 100 and 50
// added in turn, the first panel may grow until the second arrives, then it is pinned to 100, so
// the loop has to revisit the former last panel too.
void TStatusBar::Arrange()
{
    auto *box = static_cast<QHBoxLayout *>(layout());
    for (int i = 0; i < m_panels.size(); ++i) {
        QLabel *panel = m_panels.at(i);
        const bool last = i == m_panels.size() - 1;
        panel->setMinimumWidth(last ? m_widths.at(i) : 0);
        if (last)
            panel->setMaximumWidth(QWIDGETSIZE_MAX);
        else
            panel->setFixedWidth(m_widths.at(i));
        box->setStretchFactor(panel, last ? 1 : 0);
    }
}
