/*
 * Builds a row of tool buttons and ties it to one data set. A click runs BtnClick, which lets
 * BeforeAction veto the operation and then calls the data set; an Exception raised on the way ends
 * in OnError or a message box. In the other direction, the data set's notices reach OnNotice, and
 * UpdateButtons derives the enabled states again. Button values index the look table, the widgets
 * and the flags alike.
 */
#include "platform/db/DbNavigator.h"

#include "platform/Exception.h"
#include "platform/db/DbDataSet.h"

#include <QMessageBox>
#include <QToolButton>

namespace {
struct ButtonLook {
    const char *name;
    const char *glyph;
    const char *hint;
};
// Read by position: entry i belongs to the Button with value i, so a change to the enum's order
// needs the same change here and in the enabled array of UpdateButtons.
constexpr ButtonLook kLooks[DbNavigator::ButtonCount] = {
    {"nbFirst", "|\u25C0", "First record"},  {"nbPrior", "\u25C0", "Prior record"},
    {"nbNext", "\u25B6", "Next record"},     {"nbLast", "\u25B6|", "Last record"},
    {"nbInsert", "+", "Insert record"},      {"nbDelete", "\u2212", "Delete record"},
    {"nbEdit", "\u25B2", "Edit record"},     {"nbPost", "\u2713", "Post edit"},
    {"nbCancel", "\u2717", "Cancel edit"},   {"nbRefresh", "\u21BB", "Refresh data"},
};
} // namespace

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kLooks[i].name));
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setToolTip(QString::fromLatin1(kLooks[i].hint));
        b->setAutoRaise(true);
        // A click leaves the keyboard focus in the control the user was working in.
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda holds its own copy of i, so each button passes its own value. The Exception
        // is caught here because Qt does not support exceptions passing through its event
        // dispatch.
        connect(b, &QToolButton::clicked, this, [this, i] {
            try {
                BtnClick(Button(i));
            } catch (const Exception &e) {
                if (OnError)
                    OnError(e.Message());
                else
                    QMessageBox::critical(window(), QString(), e.Message());
            }
        });
        m_buttons[size_t(i)] = b;
        m_visible[size_t(i)] = true;
    }
    UpdateButtons();
}

DbNavigator::~DbNavigator()
{
    if (m_dataSet)
        m_dataSet->RemoveListener(m_listener);
}

void DbNavigator::SetDataSet(DbDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // The listener id belongs to the data set that issued it, so it is given back before m_dataSet
    // changes.
    if (m_dataSet)
        m_dataSet->RemoveListener(m_listener);
    m_dataSet = dataSet;
    m_listener = dataSet ? dataSet->AddListener([this](const DbDataNotice &n) { OnNotice(n); }) : 0;
    UpdateButtons();
}

void DbNavigator::OnNotice(const DbDataNotice &notice)
{
    // The pointer is dropped without RemoveListener; otherwise the destructor or a later
    // SetDataSet would call into a dead object. With no data set, UpdateButtons then disables the
    // whole row.
    if (notice.Event == DbDataEvent::Destroyed) {
        m_dataSet = nullptr;
        m_listener = 0;
    }
    UpdateButtons();
}

void DbNavigator::SetVisibleButtons(std::initializer_list<Button> buttons)
{
    m_visible.fill(false);
    for (Button b : buttons)
        m_visible[b] = true;
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[size_t(i)]->setVisible(m_visible[size_t(i)]);
    Arrange();
}

void DbNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void DbNavigator::Arrange()
{
    int shown = 0;
    for (bool v : m_visible)
        shown += v ? 1 : 0;
    // Guards the division below when every button is hidden.
    if (shown == 0)
        return;
    // With a width of 104 and ten buttons shown, w is 10: nine buttons take 10 each and the last
    // takes 104 - 90 = 14.
    const int w = width() / shown;
    int x = 0, n = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        if (!m_visible[size_t(i)])
            continue;
        // The last one takes what the division left over.
        const int bw = ++n == shown ? width() - x : w;
        m_buttons[size_t(i)]->setGeometry(x, 0, bw, height());
        x += bw;
    }
}

void DbNavigator::UpdateButtons()
{
    const DbDataSet *ds = m_dataSet;
    const bool active = ds && ds->Active();
    const bool editing = active && ds->IsEditing();
    const bool canModify = active && ds->CanModify();
    const bool back = active && !editing && !ds->Bof() && !ds->UniDirectional();
    // At the end of the fetched records, moving on still makes sense while more can be fetched.
    const bool forward = active && !editing && (!ds->Eof() || ds->CanFetchMore());
    const bool enabled[ButtonCount] = {back,
                                       back,
                                       forward,
                                       forward,
                                       canModify && !editing,
                                       canModify && !editing && !ds->IsEmpty(),
                                       canModify && !editing && !ds->IsEmpty(),
                                       editing,
                                       editing,
                                       active && !editing};
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[size_t(i)]->setEnabled(enabled[i]);
}

void DbNavigator::BtnClick(Button button)
{
    // Without a data set nothing happens, and BeforeAction is not called either.
    if (!m_dataSet)
        return;
    bool proceed = true;
    if (BeforeAction)
        BeforeAction(button, proceed);
    if (!proceed)
        return;
    DbDataSet &ds = *m_dataSet;
    switch (button) {
    case nbFirst:
        ds.First();
        break;
    case nbPrior:
        ds.Prior();
        break;
    case nbNext:
        ds.Next();
        break;
    case nbLast:
        ds.Last();
        break;
    case nbInsert:
        ds.Insert();
        break;
    case nbDelete:
        // With confirmation off, the first test already decides and nobody is asked. The question
        // box has No as its default button.
        if (!m_confirmDelete
            || (OnConfirmDelete ? OnConfirmDelete()
                                : QMessageBox::question(window(), QString(), tr("Delete record?"), QMessageBox::Yes | QMessageBox::No,
                                                        QMessageBox::No) == QMessageBox::Yes))
            ds.Delete();
        break;
    case nbEdit:
        ds.Edit();
        break;
    case nbPost:
        ds.Post();
        break;
    case nbCancel:
        ds.Cancel();
        break;
    case nbRefresh:
        ds.Refresh();
        break;
    }
    UpdateButtons();
}
