/*
 * Lets the user edit the external tools of a submenu. The submenu's buttons are the store:
 * ShowExternalTools copies each tool button into a list row with its own info object, the dialog's
 * commands change only rows, infos and the tool image list, and OK has RebuildToolsMenu delete the
 * old buttons and create new ones from the rows. Icons travel as indexes into the shared list
 * dmImages->ilTools, from button to row and back, so an index must keep its meaning while a dialog
 * is open.
 */
#include "shell/ExtToolsF.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "shell/AddExtToolF.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/Main.h"
#include "shell/SingleListFr.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 460;

// Auto-default is off so that a focused button does not take over the Enter key from the dialog's
// default button.
QPushButton *makeButton(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(QLatin1String(Name));
    b->setAutoDefault(false);
    b->setFixedSize(75, 25);
    return b;
}

// The click runs the action, and the action's changed signal carries its state and text back to
// the button. The signal reports only later changes, hence the first setEnabled by hand. Each
// connection names the object its lambda uses as context, so it ends when that object is
// destroyed.
void bindButton(QPushButton *Button, TAction *Action)
{
    QObject::connect(Button, &QPushButton::clicked, Action, [Action] { Action->Execute(); });
    QObject::connect(Action, &QAction::changed, Button, [Button, Action] {
        Button->setEnabled(Action->isEnabled());
        Button->setText(Action->text());
    });
    Button->setEnabled(Action->isEnabled());
}

} // namespace

QImage ToolIconImage(const QString &FileName)
{
    const QIcon icon = GetProgramIcon(FileName);
    if (icon.isNull())
        return QImage();
    // An icon that has only smaller pictures is not enlarged by pixmap(), so an 8 x 8 result is
    // scaled up to 16 x 16 below.
    QImage image = icon.pixmap(16, 16).toImage();
    if (image.size() != QSize(16, 16))
        image = image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The answer -1 stands for a row without an image; it also covers an image list that does not
// exist yet.
int AddToolIcon(const QString &FileName)
{
    if (!dmImages || !dmImages->ilTools || !QFileInfo::exists(FileName))
        return -1;
    const QImage image = ToolIconImage(FileName);
    return image.isNull() ? -1 : dmImages->ilTools->Add(image);
}

TfmExternalTools::TfmExternalTools(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmExternalTools"));
    setWindowTitle(QStringLiteral("External Tools"));
    SetPosition(poScreenCenter);
    resize(420, 300);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    frmTools = new TSingleListFrame(this);
    frmTools->setObjectName(QStringLiteral("frmTools"));
    layout->addWidget(frmTools, 1);
    auto *buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    buAdd = makeButton(this, "buAdd", QStringLiteral("Add..."));
    buEdit = makeButton(this, "buEdit", QStringLiteral("Edit..."));
    buDelete = makeButton(this, "buDelete", QStringLiteral("Delete"));
    buOK = makeButton(this, "buOK", QStringLiteral("OK"));
    buCancel = makeButton(this, "buCancel", QStringLiteral("Cancel"));
    buHelp = makeButton(this, "buHelp", QStringLiteral("Help"));
    for (QPushButton *b : {buAdd, buEdit, buDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {buOK, buCancel, buHelp})
        buttons->addWidget(b);

    ExToolsActions = new TActionList(this, QStringLiteral("ExToolsActions"));
    aAddTool = ExToolsActions->AddAction(QStringLiteral("aAddTool"), QStringLiteral("Add..."), QKeySequence(Qt::Key_Insert));
    aEditTool = ExToolsActions->AddAction(QStringLiteral("aEditTool"), QStringLiteral("Edit..."), QKeySequence(Qt::Key_Return));
    aDeleteTool = ExToolsActions->AddAction(QStringLiteral("aDeleteTool"), QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete));
    // With the window context, and the actions added to the dialog itself, the keys work wherever
    // the focus is in the dialog, not just in the list.
    for (TAction *a : {aAddTool, aEditTool, aDeleteTool})
        a->setShortcutContext(Qt::WindowShortcut);
    addActions({aAddTool, aEditTool, aDeleteTool});
    aAddTool->OnExecute = [this](TAction *) { aAddToolExecute(); };
    aEditTool->OnExecute = [this](TAction *) { aEditToolExecute(); };
    aDeleteTool->OnExecute = [this](TAction *) { aDeleteToolExecute(); };
    // Edit and Delete need a focused row. Each change of the current row updates the actions, and
    // the new enabled state reaches the buttons through bindButton.
    const auto rowFocused = [this](TAction *Sender) { Sender->setEnabled(frmTools->FocusedItem() != nullptr); };
    aEditTool->OnUpdate = rowFocused;
    aDeleteTool->OnUpdate = rowFocused;
    bindButton(buAdd, aAddTool);
    bindButton(buEdit, aEditTool);
    bindButton(buDelete, aDeleteTool);
    connect(frmTools->tlItems, &QTreeWidget::currentItemChanged, ExToolsActions, [this] { ExToolsActions->UpdateActions(); });
    connect(frmTools->tlItems, &QTreeWidget::itemDoubleClicked, buEdit, [this] {
        if (buEdit->isEnabled())
            buEdit->click();
    });

    SetDefaultButton(buOK);
    SetButtonResult(buOK, mrOk);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    connect(buHelp, &QPushButton::clicked, this, [this] { ApplicationHelpContext(kHelpContext); });
    // The list is still empty here, so Edit and Delete start out disabled.
    ExToolsActions->UpdateActions();
}

void TfmExternalTools::FormCreate()
{
    TfmDialog::FormCreate();
    frmTools->MoveImages = true;
    frmTools->tlItems->headerItem()->setText(0, GetLocalizedMessage(QStringLiteral("sTools"), QStringLiteral("Tools")));
}

void TfmExternalTools::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// The row keeps ownership of the info; callers only borrow it. Null for a row that does not exist,
// or whose data is missing or of another type.
TExternalToolInfo *TfmExternalTools::Info(int Row) const
{
    TSingleListItem *item = frmTools->Item(Row);
    return item ? dynamic_cast<TExternalToolInfo *>(item->Data()) : nullptr;
}

void TfmExternalTools::aAddToolExecute()
{
    std::unique_ptr<TExternalToolInfo> info = AddExternalTool();
    if (!info)
        return;
    // Image and title are read before the info is moved into the row: arguments of one call have
    // no fixed order, so reading info->Title in the AddItem call could meet an emptied pointer.
    const int image = AddToolIcon(info->ProgramFile);
    const QString title = info->Title;
    TSingleListItem *row = frmTools->AddItem(title, image, std::move(info));
    frmTools->tlItems->setCurrentItem(row);
    ExToolsActions->UpdateActions();
}

// The info is edited in place, so only the caption and the icon need refreshing in the row. When
// the program file is missing or has no icon, the row keeps the image it had.
void TfmExternalTools::aEditToolExecute()
{
    TSingleListItem *row = frmTools->FocusedItem();
    auto *info = row ? dynamic_cast<TExternalToolInfo *>(row->Data()) : nullptr;
    if (!info || !EditExternalTool(info))
        return;
    row->setText(0, info->Title);
    if (!dmImages || !dmImages->ilTools || !QFileInfo::exists(info->ProgramFile))
        return;
    const QImage image = ToolIconImage(info->ProgramFile);
    if (image.isNull())
        return;
    // A valid index is kept and its picture replaced. Otherwise the image is appended: with 5
    // images in the list, a row at -1 gets index 5.
    if (row->ImageIndex() >= 0 && row->ImageIndex() < dmImages->ilTools->Count()) {
        dmImages->ilTools->Replace(row->ImageIndex(), image);
        row->RefreshIcon();
    } else {
        const int index = dmImages->ilTools->Add(image);
        row->SetImages(index, index);
    }
}

void TfmExternalTools::aDeleteToolExecute()
{
    // Deleting the item also takes it out of the tree; with no focused row this deletes a null
    // pointer, which does nothing.
    delete frmTools->FocusedItem();
    frmTools->UpdateActions();
    ExToolsActions->UpdateActions();
}

void ClearToolsMenu(TBarSubItem *ToolsItem)
{
    // Index 0 is taken each time because the remaining links move up. The item is fetched before
    // its link goes, since afterwards index 0 means the next one. Pointers to these buttons must
    // not be kept across a call.
    while (ToolsItem->ItemLinks().Count() > 0) {
        QAction *item = ToolsItem->ItemLinks().Item(0);
        ToolsItem->ItemLinks().Delete(0);
        delete item;
    }
}

void RebuildToolsMenu(TBarSubItem *ToolsItem, const TfmExternalTools *Dialog)
{
    ClearToolsMenu(ToolsItem);
    TBarManager *manager = ToolsItem->Manager();
    const int category = manager->AddCategory(GetLocalizedMessage(QStringLiteral("sExtTools"), QStringLiteral("External Tools")));
    for (int i = 0; i < Dialog->frmTools->Count(); ++i) {
        const TSingleListItem *row = Dialog->frmTools->Item(i);
        const TExternalToolInfo *info = Dialog->Info(i);
        if (!info)
            continue;
        // The number comes from the row, not from a count of buttons: if row 1 of rows 0 to 2 had
        // no info, the names would be bbExtTool1 and bbExtTool3.
        auto *button = manager->AddItem<TetdxBarButton>(QStringLiteral("bbExtTool%1").arg(i + 1), category);
        button->SetCaption(info->Title);
        button->SetHint(info->ProgramFile);
        button->SetShortCut(ShortCutToKeySequence(info->HotKey));
        if (dmImages && dmImages->ilTools && row->ImageIndex() >= 0 && row->ImageIndex() < dmImages->ilTools->Count())
            button->SetGlyph(dmImages->ilTools->GetImage(row->ImageIndex()));
        // Stored even when no glyph could be set, because ShowExternalTools reads it back into the
        // row the next time.
        button->SetImageIndex(row->ImageIndex());
        button->ProgramFile = info->ProgramFile;
        button->Params = info->Params;
        button->WorkDir = info->WorkDir;
        button->setEnabled(true);
        ToolsItem->ItemLinks().Add(button);
    }
}

bool ShowExternalTools(TBarSubItem *ToolsItem)
{
    if (!ToolsItem)
        return false;
    TfmExternalTools dialog;
    dialog.Create();
    for (int i = 0; i < ToolsItem->ItemLinks().Count(); ++i) {
        auto *button = qobject_cast<TetdxBarButton *>(ToolsItem->ItemLinks().Item(i));
        if (!button)
            continue;
        // A copy of the button's fields, so that edits leave the button alone until OK.
        auto info = std::make_unique<TExternalToolInfo>();
        info->Title = button->Caption();
        info->HotKey = KeySequenceToShortCut(button->ShortCut());
        info->ProgramFile = button->ProgramFile;
        info->WorkDir = button->WorkDir;
        info->Params = button->Params;
        dialog.frmTools->AddItem(button->Caption(), button->ImageIndex(), std::move(info));
    }
    dialog.ExToolsActions->UpdateActions();
    if (dialog.ShowModal() != mrOk)
        return false;
    // The rebuild reads the rows, so it has to run while the dialog still exists.
    RebuildToolsMenu(ToolsItem, &dialog);
    return true;
}
