// The explorer's commands on the selected objects: duplicate, table properties, grants, the data
// commands, and the SQL Assistant's edit and drop of its selected items.
#include "shell/InspF.h"

#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"

#include <QLabel>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using localized::msg;

TMyDatabase *DatabaseOf(const TExplorerNode *Node)
{
    return Node && Node->Record() ? Node->Record()->Database : nullptr;
}

TMyDatabase *CurrentDatabase()
{
    return dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
}

} // namespace

void TfmDBExplorer::CreateObjectCommands()
{
    connect(miDuplicate, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            NotifyCommandStart();
            DuplicateObjectExecute();
        });
    });
    aObjProps->OnExecute = [this](TAction *) { aObjPropsExecute(); };
    aGrants->OnExecute = [this](TAction *) { aGrantsExecute(); };
    const QList<TAction *> data{aExportData, aExportAsInsert, aImportData, aLoadData};
    for (int kind = 0; kind < data.size(); ++kind)
        data[kind]->OnExecute = [this, kind](TAction *) { RunTableDataCommand(kind); };
    aEditObjects->OnExecute = [this](TAction *) { aEditObjectsExecute(); };
    aDropObjects->OnExecute = [this](TAction *) { aDropObjectsExecute(); };
    // A double click edits as the command does, when the command may run.
    connect(tlAssistant, &QTreeWidget::itemDoubleClicked, this, [this] {
        RunGuarded([this] {
            alDBExplorer->UpdateActions();
            if (aEditObjects->isEnabled())
                aEditObjectsExecute();
        });
    });
}

// ---- commands on the focused object ---------------------------------------------------------

void TfmDBExplorer::DuplicateObjectExecute()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    const TShellOpeners &open = ShellOpeners();
    if (!node || !open.DuplicateObject)
        return;
    const int type = ImageIndexToObjectType(node->ImageIndex());
    // The object belongs to the node's database, whichever database is current.
    TMyDatabase *database = DatabaseOf(node);
    if ((type != otTable && type != otUDF) || !database)
        return;
    const QString source = node->Caption();
    QString name = source + QStringLiteral("_new");
    if (!ShowInputQuery(FormatMessage(msg("sDuplicateObjectCaption", "Duplicate object [%s]"), {source}),
                        QStringLiteral("Name"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    TMyDatabase *target = database;
    if (!open.DuplicateObject(type, source, name, target)) {
        // A script refused part-way made objects before the refusal: the tree shows them.
        if (target)
            LoadObjectGroup(type, target, true);
        return;
    }
    if (!target)
        return;
    OpenObjectByType(name, target, type);
    LoadObjectGroup(type, target, true);
    paProcess->hide();
    // The copy's node is focused, under the name the server keeps.
    if (TExplorerNode *group = FindGroupNode(target, type))
        for (int i = 0; i < group->childCount(); ++i)
            if (group->Child(i)->Caption().compare(name, Qt::CaseInsensitive) == 0) {
                tlObjects->FocusNode(group->Child(i));
                break;
            }
}

void TfmDBExplorer::aObjPropsExecute()
{
    TExplorerTree *tree = m_currentTree;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    TMyDatabase *database = DatabaseOf(node);
    if (!database || node->ImageIndex() != IMAGE_TABLE || !ShellOpeners().EditTableProperties)
        return;
    ShellOpeners().EditTableProperties(GetNodeCaption(node), database);
}

void TfmDBExplorer::aGrantsExecute()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    TMyDatabase *database = DatabaseOf(node);
    if (!database || node->ImageIndex() != IMAGE_TABLE || !ShellOpeners().ShowObjectGrants)
        return;
    ShellOpeners().ShowObjectGrants(database, GetNodeCaption(node));
}

void TfmDBExplorer::RunTableDataCommand(int Kind)
{
    TExplorerNode *node = tlObjects->FocusedNode();
    if (!node)
        return;
    const auto run = ShellOpeners().ExecuteTableDataAction;
    if (node->ImageIndex() != IMAGE_TABLE || !run) {
        // Another object only opens its editor.
        OpenObjectEditor(node);
        return;
    }
    // The command goes to the editor of this table, which the opener finds or makes: the window
    // that is active may still be another table's editor while the new one comes forward.
    OpenObjectEditor(node, [run, Kind](const QString &Name, TMyDatabase *Database) { run(Name, Database, Kind); });
}

// ---- the SQL Assistant's commands -----------------------------------------------------------

TExplorerNode *TfmDBExplorer::FirstAssistantSelection() const
{
    const QList<QTreeWidgetItem *> selected = tlAssistant->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<TExplorerNode *>(selected.first());
}

QString TfmDBExplorer::AssistantTable() const
{
    const TExplorerNode *focused = tlObjects->FocusedNode();
    return focused && focused->ImageIndex() == IMAGE_TABLE ? focused->Caption() : QString();
}

void TfmDBExplorer::aEditObjectsExecute()
{
    TExplorerNode *first = FirstAssistantSelection();
    if (!first)
        return;
    const TShellOpeners &open = ShellOpeners();
    const int image = first->ImageIndex();
    if (image == IMAGE_TABLE || image == IMAGE_UDF) {
        const auto &opener = image == IMAGE_TABLE ? open.OpenTableEditor : open.OpenUDFEditor;
        if (!opener)
            return;
        // A copy of the selection: opening an editor can refill the list.
        struct TItem {
            QString Name;
            TMyDatabase *Database;
        };
        QList<TItem> items;
        for (QTreeWidgetItem *item : tlAssistant->selectedItems()) {
            auto *node = static_cast<TExplorerNode *>(item);
            if (node->ImageIndex() != image)
                continue;
            TMyDatabase *database = DatabaseOf(node);
            items.append({GetNodeCaption(node), database ? database : CurrentDatabase()});
        }
        for (const TItem &item : items)
            if (item.Database)
                opener(item.Name, item.Database);
        return;
    }
    if (image != IMAGE_FIELD && image != IMAGE_INDEX)
        return;
    const QString table = AssistantTable();
    TMyDatabase *database = DatabaseOf(tlObjects->FocusedNode());
    TExplorerNode *item = tlAssistant->FocusedNode();
    if (table.isEmpty() || !database || !item)
        return;
    const bool field = image == IMAGE_FIELD;
    const auto &editor = field ? open.EditTableField : open.EditTableIndex;
    if (editor && editor(table, item->Caption(), database))
        ScheduleExplorerSync(table, otTable, field ? CHANGE_FIELDS : CHANGE_INDICES);
}

void TfmDBExplorer::aDropObjectsExecute()
{
    TExplorerNode *first = FirstAssistantSelection();
    if (!first)
        return;
    const int image = first->ImageIndex();
    const QList<QTreeWidgetItem *> selected = tlAssistant->selectedItems();
    if (selected.size() == 1) {
        DropObjectNode(first, true);
    } else {
        QString word;
        switch (image) {
        case IMAGE_TABLE:
            word = msg("sTables", "Tables");
            break;
        case IMAGE_UDF:
            word = msg("sUDFs", "UDFs");
            break;
        case IMAGE_FIELD:
            word = msg("sFields", "Fields");
            break;
        case IMAGE_INDEX:
            word = msg("sIndices", "Indices");
            break;
        default:
            word = msg("sObjects", "Objects");
            break;
        }
        // The question names what goes, a line each (a long selection ends with its count).
        constexpr int kNamesShown = 15;
        QStringList names;
        for (int i = 0; i < selected.size() && i < kNamesShown; ++i)
            names << static_cast<TExplorerNode *>(selected[i])->Caption();
        if (selected.size() > kNamesShown)
            names << QStringLiteral("… (%1)").arg(selected.size());
        if (AppSettings().GetConfirmations().contains(OptTypes::encDropObject)
            && !ConfirmDestructive(FormatMessage(msg("sAreYouSureDropSelObjs", "Are you sure to drop selected %s?"),
                                                 {word.toLower()})
                                   + QStringLiteral("\n\n") + names.join(QLatin1Char('\n'))))
            return;
        // The selected items leave the list first, in selection order: a drop lets events run,
        // and a refill of the list on the way must not free the items still to drop.
        std::vector<std::unique_ptr<TExplorerNode>> items;
        tlAssistant->BeginUpdate();
        for (QTreeWidgetItem *item : selected) {
            item->setSelected(false);
            items.emplace_back(static_cast<TExplorerNode *>(tlAssistant->takeTopLevelItem(tlAssistant->indexOfTopLevelItem(item))));
        }
        tlAssistant->EndUpdate();
        tlObjects->BeginUpdate();
        struct Resume {
            TExplorerTree *Tree;
            ~Resume() { Tree->EndUpdate(); }
        } resume{tlObjects};
        for (std::unique_ptr<TExplorerNode> &item : items)
            if (DropObjectNode(item.get(), false))
                item.release();
    }
    ChangeTimer->stop();
    ChangeTimer->start();
    // The table whose fields or indices went tells its windows.
    const QString table = AssistantTable();
    if (!table.isEmpty() && (image == IMAGE_FIELD || image == IMAGE_INDEX))
        ScheduleExplorerSync(table, otTable, image == IMAGE_FIELD ? CHANGE_FIELDS : CHANGE_INDICES);
}
