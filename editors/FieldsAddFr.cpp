/*
 * Fills a two-list column selector from one table's metadata: a changed table name empties both
 * lists and puts the table's columns on the left. Setting the database alone reads nothing, so it
 * has to be set before the table name.
 */
#include "editors/FieldsAddFr.h"

#include "kit/MyDualList.h"
#include "model/MySQLMeta.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"

TfrmFieldsAdd::TfrmFieldsAdd(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("frmFieldsAdd"));
    resize(275, 139);
    dlFieldsList = new TMyDualList(this);
    dlFieldsList->setObjectName(QStringLiteral("dlFieldsList"));
    dlFieldsList->setGeometry(rect());
    dlFieldsList->setAttribute(Qt::WA_AlwaysShowToolTips);
    dlFieldsList->SetCenterAlign(true);
    if (dmImages)
        dlFieldsList->SetImages(dmImages->ImageList);
    dlFieldsList->SetVisibleBtns({btAddSelected, btRemoveSelected});
    dlFieldsList->SetLeftCaption(QStringLiteral("Available Fields"));
    dlFieldsList->SetRightCaption(QStringLiteral("Included Fields"));
}

void TfrmFieldsAdd::SetDatabase(TMyDatabase *Value)
{
    if (Value != m_database)
        m_database = Value;
}

void TfrmFieldsAdd::SetTableName(const QString &Value)
{
    if (Value == m_tableName)
        return;
    m_tableName = Value;
    refill();
}

void TfrmFieldsAdd::refill()
{
    // Cleared ahead of the checks, so a missing database or a table without fields leaves an empty
    // selector, not the previous table's columns.
    dlFieldsList->Clear();
    if (!m_database)
        return;
    TMyFields *fields = m_database->GetTableFields(m_tableName, true);
    if (!fields)
        return;
    dlFieldsList->BeginUpdate();
    // Each item carries its column's position in the table, from 0, which still tells the table's
    // order once items have been moved.
    for (int i = 0; i < fields->Count(); ++i)
        TMyDualList::SetNodeData(dlFieldsList->AddLeftItem(fields->GetItem(i)->GetName(), IMAGE_FIELD), i);
    dlFieldsList->EndUpdate();
}

void TfrmFieldsAdd::resizeEvent(QResizeEvent *Event)
{
    QFrame::resizeEvent(Event);
    // A form that placed the list elsewhere keeps its own layout.
    if (dlFieldsList->x() == 0)
        dlFieldsList->setGeometry(0, 0, width(), height());
}
