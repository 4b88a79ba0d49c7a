#pragma once

#include "shell/DlgForm.h"

#include <QIcon>
#include <QImage>

class QPushButton;
class TAction;
class TActionList;
class TBarSubItem;
struct TExternalToolInfo;
class TSingleListFrame;

// The dialog that edits the list of external tools: the rows of the list frame, reordered by
// dragging, and the commands that add, edit and delete a tool.
class TfmExternalTools : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmExternalTools(QWidget *Owner = nullptr);

    void FormCreate() override;
    void InitHelpContext() override;

    TSingleListFrame *frmTools = nullptr;
    QPushButton *buAdd = nullptr;
    QPushButton *buEdit = nullptr;
    QPushButton *buDelete = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;
    TActionList *ExToolsActions = nullptr;
    TAction *aAddTool = nullptr;
    TAction *aEditTool = nullptr;
    TAction *aDeleteTool = nullptr;

    void aAddToolExecute();
    void aEditToolExecute();
    void aDeleteToolExecute();
    // The row's info object, or nullptr.
    TExternalToolInfo *Info(int Row) const;
};

// The icon the desktop shows for the file as a 16 x 16 image for the tool image list; a null
// image when the file does not exist or has no icon.
QImage ToolIconImage(const QString &FileName);
// Appends the program's icon to the tool image list; -1 when there is none to add.
int AddToolIcon(const QString &FileName);

// Frees every item linked into the submenu.
void ClearToolsMenu(TBarSubItem *ToolsItem);
// The submenu anew from the dialog's rows: buttons "bbExtTool1".. in row order, each enabled.
void RebuildToolsMenu(TBarSubItem *ToolsItem, const TfmExternalTools *Dialog);
// Edits the tools of the submenu; on OK rebuilds it and answers True (the new buttons have no
// click handler yet: the caller gives them the launch). Cancel leaves the submenu as it was.
bool ShowExternalTools(TBarSubItem *ToolsItem);
