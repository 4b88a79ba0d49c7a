// The grant manager's commands: granting and revoking on the grid's rows, and the grants written
// as a script.

#include "editors/GrantManagerF.h"

#include "kit/KitImages.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLHost.h"
#include "shell/LocalizedMessage.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItem>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

// ---- grant and revoke ---------------------------------------------------------------------------

bool TfmGrantManager::ChangeRow(int Row, int Field, bool Revoke, bool GrantOption)
{
    // Row counts in md, the unfiltered rows, so a caller that starts from the grid has to map
    // through mdFilter first, as CurrentRow and ShownRows do.
    if (!SelectedNode() || Row < 0 || Row >= md->Count())
        return false;
    const TGrantRow row = md->Row(Row);
    const TGrantTarget target = RowTarget(row);
    // RowTarget returns an empty target when no database name is known. Without this stop a change
    // meant for one table could be addressed to the whole server.
    if (row.ObjectName.trimmed().isEmpty() || target.Level() == myglGlobal)
        return false;
    if (Field != -1 && !FieldAppliesTo(Field, row.Kind))
        return false;
    // A grant option on a column is the table's on current servers: it would let the account pass
    // on everything it holds on the table.
    if (!Revoke && row.Kind == gokColumn)
        GrantOption = false;
    if (!ConnectHost())
        return false;
    bool applied = false;
    try {
        // The accounts are read again on this connection, so the change starts from what the
        // server holds now. An account no longer found changes nothing, and the result is false
        // without a message.
        TMyUsers *users = m_host->Users();
        users->Load();
        if (TMyUser *user = users->FindUser(UserName, UserHost)) {
            // Field -1 stands for the privileges that fit this kind of row on this server version;
            // otherwise the list holds the one field asked for.
            const QList<int> fields = Field == -1 ? RowKindFields(row.Kind, m_serverVersion) : QList<int>{Field};
            for (int f : fields) {
                if (Revoke)
                    user->RevokePrivilege(GrantFieldPrivilege(f), target);
                else
                    user->GrantPrivilege(GrantFieldPrivilege(f), target);
            }
            // The grant option is a privilege of its own on the same target, so it is added or
            // taken beside the fields, not as a property of each.
            if (GrantOption) {
                if (Revoke)
                    user->RevokePrivilege(myprGrant, target);
                else
                    user->GrantPrivilege(myprGrant, target);
            }
            // The loop above only collects the changes on the account. Apply comes once after
            // them, and a refusal arrives as the exception caught below.
            user->Apply();
            applied = true;
        }
    } catch (const Exception &e) {
        m_host->Disconnect();
        ShowErrorBox(e.Message());
        return false;
    }
    m_host->Disconnect();
    // Success schedules LoadGrants, which replaces the cells with the server's own answer. Each
    // start restarts the countdown, so a run over many rows ends in one reload.
    if (applied)
        Timer->start();
    return applied;
}

bool TfmGrantManager::GrantPrivileges(int Field, bool GrantOption)
{
    return ChangeRow(CurrentRow(), Field, false, GrantOption);
}

bool TfmGrantManager::RevokePrivileges(int Field)
{
    // Revoking everything also takes the grant option; one privilege leaves it.
    return ChangeRow(CurrentRow(), Field, true, Field == -1);
}

// Shows a change in the grid at once, before the delayed reload confirms it. It sends nothing to
// the server, so it belongs after a successful ChangeRow.
void TfmGrantManager::WriteCells(int Row, int Field, bool GrantOption, bool Revoke)
{
    if (Row < 0 || Row >= md->Count())
        return;
    const TGrantRow &row = md->Row(Row);
    // The cell values are 0 for not granted, 1 for granted and 2 for granted with the option. A
    // column row gets 1 even when the option is asked for, matching ChangeRow, which drops it
    // there.
    const int value = Revoke ? 0 : GrantOption && row.Kind != gokColumn ? 2 : 1;
    QList<int> fields;
    // Revoking everything clears all the fields, while granting everything marks just those that
    // fit the row's kind and the server version.
    if (Field != -1)
        fields << Field;
    else if (Revoke)
        for (int f = 0; f < GrantFieldCount; ++f)
            fields << f;
    else
        fields = RowKindFields(row.Kind, m_serverVersion);
    std::array<int, GrantFieldCount> cells = row.Cells;
    for (int f : fields) {
        int &cell = cells[std::size_t(f)];
        // Granting again without the option does not take the option away.
        if (!(value == 1 && cell == 2))
            cell = value;
    }
    md->SetCells(Row, cells);
}

void TfmGrantManager::SetCellValues(int Field, bool GrantOption, bool Revoke)
{
    WriteCells(CurrentRow(), Field, GrantOption, Revoke);
}

bool TfmGrantManager::ChangeFieldOnRow(int Row, int Field, bool Grant, bool GrantOption)
{
    if (Field < 0)
        return false;
    // Revoking a single privilege passes false for the option, so the account keeps the right to
    // pass on what it still holds on that object.
    const bool done = Grant ? ChangeRow(Row, Field, false, GrantOption) : ChangeRow(Row, Field, true, false);
    if (done)
        WriteCells(Row, Field, GrantOption, !Grant);
    return done;
}

bool TfmGrantManager::ChangeFocusedPrivilege(bool Grant, bool GrantOption)
{
    return ChangeFieldOnRow(CurrentRow(), FocusedField(), Grant, GrantOption);
}

namespace {

// The source rows the grid shows, in its order.
QList<int> ShownRows(const QSortFilterProxyModel *Filter)
{
    // The list is complete before any row is changed, so the commands walk a fixed set of source
    // rows whatever happens to the view meanwhile.
    QList<int> rows;
    for (int i = 0; i < Filter->rowCount(); ++i)
        rows << Filter->mapToSource(Filter->index(i, 0)).row();
    return rows;
}

} // namespace

void TfmGrantManager::ApplyToAllRows(bool Grant, bool GrantOption)
{
    const int field = FocusedField();
    if (field < 0)
        return;
    const QModelIndex bookmark = dgGrants->currentIndex();
    dgGrants->setUpdatesEnabled(false);
    // One refusal is shown once: the rows after it are left as they are.
    for (int row : ShownRows(mdFilter))
        if (!ChangeFieldOnRow(row, field, Grant, GrantOption))
            break;
    dgGrants->setUpdatesEnabled(true);
    dgGrants->setCurrentIndex(bookmark);
}

// Changes every privilege on each shown row. The cells are not written here: the reload started by
// ChangeRow brings them in.
void TfmGrantManager::ApplyAllToAllRows(bool Grant, bool GrantOption)
{
    const QModelIndex bookmark = dgGrants->currentIndex();
    dgGrants->setUpdatesEnabled(false);
    // Revoking passes true for the option, so it goes together with the privileges.
    for (int row : ShownRows(mdFilter))
        if (!(Grant ? ChangeRow(row, -1, false, GrantOption) : ChangeRow(row, -1, true, true)))
            break;
    dgGrants->setUpdatesEnabled(true);
    dgGrants->setCurrentIndex(bookmark);
}

void TfmGrantManager::ToggleFocusedPrivilege(bool GrantOption)
{
    const int row = CurrentRow(), field = FocusedField();
    if (row < 0 || field < 0 || mdFilter->rowCount() == 0)
        return;
    // Both 1 and 2 count as granted, so toggling a cell with value 2 revokes the privilege.
    // GrantOption matters only when the cell was 0.
    if (md->Row(row).Cells[std::size_t(field)] == 0)
        ChangeFocusedPrivilege(true, GrantOption);
    else
        ChangeFocusedPrivilege(false, false);
}

// Picking 1 on a cell that shows 2 grants again without the option, and WriteCells then leaves the
// 2 in place.
void TfmGrantManager::PickCellValue(int Value)
{
    if (Value <= 0)
        ChangeFocusedPrivilege(false, false);
    else
        ChangeFocusedPrivilege(true, Value == 2);
}

void TfmGrantManager::UpdateMenuStates()
{
    // Without a current row, Kind and Cells keep the context's defaults, and GrantMenuStates
    // decides from the row count and the focused field.
    TGrantMenuContext context;
    context.RowCount = mdFilter->rowCount();
    const int row = CurrentRow();
    if (row >= 0) {
        context.Kind = md->Row(row).Kind;
        context.Cells = md->Row(row).Cells;
    }
    context.FocusedField = FocusedField();
    context.ServerVersion = m_serverVersion;
    const auto states = GrantMenuStates(context);
    for (int i = 0; i < GrantMenuItemCount; ++i)
        pmItems[std::size_t(i)]->setEnabled(states[std::size_t(i)]);
}

bool TfmGrantManager::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter sees the click or key before the menu does, so m_menuCtrl is set by the time the
    // action's handler reads it. The event is not consumed, or the item would never trigger.
    if (Watched == pmObject && (Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::KeyPress))
        m_menuCtrl = static_cast<QInputEvent *>(Event)->modifiers().testFlag(Qt::ControlModifier);
    if (Watched == dgGrants && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Space) {
            // Space is consumed even where there is nothing to toggle, so the view does not act on
            // it.
            if (FocusedField() >= 0 && mdFilter->rowCount() > 0)
                ToggleFocusedPrivilege(key->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
        // An open cell editor has the keys itself.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex current = dgGrants->currentIndex();
            if (current.isValid() && (current.flags() & Qt::ItemIsEditable))
                dgGrants->edit(current);
            return true;
        }
    }
    // A privilege cell shows a check box: a click on its picture toggles it, as Space does. A
    // double click toggles once too: its first click did, or else the double click itself.
    if (Watched == dgGrants->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        const QModelIndex at = dgGrants->indexAt(mouse->position().toPoint());
        // Qt sends press, release, double click, release. If the first release already toggled
        // this cell, m_clickToggled names it and the double click must not turn it back.
        const bool toggled = at.isValid() && at == QModelIndex(m_clickToggled);
        m_clickToggled = QModelIndex();
        m_checkPress = QModelIndex(); // its release is no click of its own
        if (at.isValid() && GrantColumnField(at.column()) >= 0 && !toggled) {
            dgGrants->setCurrentIndex(at);
            ToggleFocusedPrivilege(mouse->modifiers().testFlag(Qt::ControlModifier));
        }
        return true;
    }
    if (Watched == dgGrants->viewport()
        && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex at = dgGrants->indexAt(pos);
        const bool onCheck = mouse->button() == Qt::LeftButton && CheckRect(at).contains(pos);
        if (Event->type() == QEvent::MouseButtonPress) {
            // A press on the picture only remembers the cell. The toggle waits for a release on
            // the same cell's picture, so dragging away before letting go cancels it.
            m_checkPress = onCheck ? at : QModelIndex();
        } else if (mouse->button() == Qt::LeftButton) {
            const bool click = onCheck && at == QModelIndex(m_checkPress);
            m_checkPress = QModelIndex();
            m_clickToggled = click ? at : QModelIndex();
            if (click) {
                dgGrants->setCurrentIndex(at);
                ToggleFocusedPrivilege(mouse->modifiers().testFlag(Qt::ControlModifier));
            }
        }
    }
    return TfmChild::eventFilter(Watched, Event);
}

QRect TfmGrantManager::CheckRect(const QModelIndex &Index) const
{
    if (!Index.isValid() || GrantColumnField(Index.column()) < 0)
        return QRect();
    // The picture is drawn in the cell's middle; a pixel or two around it counts.
    const QRect cell = dgGrants->visualRect(Index);
    // With 16 by 16 pictures the clickable area is 20 by 20, and the intersection with the cell
    // keeps it from reaching into a neighbour.
    QRect picture(0, 0, ilGrants->Width(), ilGrants->Height());
    picture.moveCenter(cell.center());
    return picture.adjusted(-2, -2, 2, 2) & cell;
}

// ---- extraction -------------------------------------------------------------------------------

QString TfmGrantManager::AccountGrantsText(const QString &User, const QString &Host, const QString &Script)
{
    // The heading begins with #, which MySQL reads as a comment to the end of the line, so the
    // text can be run as a script. For bob at % the default wording gives "# Grant privileges for
    // user 'bob'@'%'".
    const QString header = FormatMessage(
        GetLocalizedMessage(QStringLiteral("sPrivilegesFor"), QStringLiteral("Grant privileges for user '%s'@'%s'")),
        {User, Host});
    return QStringLiteral("# ") + header + QStringLiteral("\r\n") + Script;
}

void TfmGrantManager::bbExtractUserClick()
{
    // Neither ConnectHost nor Load is called here: the look-up relies on the accounts an earlier
    // Load left in m_host. An account not found there opens no script window.
    const TMyGrants *grants = m_host->Users()->GetUserGrants(UserName, UserHost, false);
    if (!grants)
        return;
    ShowSQLScriptText(AccountGrantsText(UserName, UserHost, grants->GetSQL()), true);
}

void TfmGrantManager::bbExtractUsersClick()
{
    // The accounts follow in the order m_host holds them, not in the order of the sorted tree,
    // with an empty line after each one's script.
    QString text;
    const TMyUsers *users = m_host->Users();
    for (int i = 0; i < users->Count(); ++i) {
        const TMyUser *user = users->GetItem(i);
        text += AccountGrantsText(user->GetName(), user->GetHost(), user->Grants()->GetSQL()) + QStringLiteral("\r\n\r\n");
    }
    ShowSQLScriptText(text, true);
}
