/*
 * Builds a group box's radio buttons from a list of texts. The choice is not stored but read from
 * the buttons' checked state, and a button's position in m_buttons is its item index everywhere.
 * The layout starts as a vertical box and becomes a grid once the column count changes.
 */
#include "platform/classes/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *Parent) : QGroupBox(Parent)
{
    new QVBoxLayout(this);
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton *b : m_buttons)
        items << b->text();
    return items;
}

void TRadioGroup::SetItems(const QStringList &Value)
{
    if (Value.size() == m_buttons.size()) {
        for (int i = 0; i < Value.size(); ++i)
            m_buttons.at(i)->setText(Value.at(i));
        return;
    }
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const QString &text : Value) {
        auto *button = new QRadioButton(text, this);
        layout()->addWidget(button);
        // Choosing another item toggles two buttons; only the one going on reports, so one signal
        // is emitted.
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                emit ItemIndexChanged(int(m_buttons.indexOf(button)));
        });
        m_buttons << button;
    }
    if (m_columns > 1)
        Relayout();
}

void TRadioGroup::SetColumns(int Value)
{
    Value = qMax(1, Value);
    if (Value == m_columns)
        return;
    m_columns = Value;
    Relayout();
}

void TRadioGroup::Relayout()
{
    // A widget holds one layout at a time, so the old one goes first; the buttons are the group
    // box's children and survive it.
    delete layout();
    auto *grid = new QGridLayout(this);
    const int count = int(m_buttons.size());
    // Rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and item 4 lands in row 1,
    // column 1.
    const int rows = qMax(1, (count + m_columns - 1) / m_columns);
    for (int i = 0; i < count; ++i)
        grid->addWidget(m_buttons.at(i), i % rows, i / rows);
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int Value)
{
    // Any index without a button clears the choice, and then no ItemIndexChanged follows.
    if (QRadioButton *b = Button(Value)) {
        b->setChecked(true);
        return;
    }
    // None chosen: the exclusive group would keep one.
    for (QRadioButton *b : m_buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
