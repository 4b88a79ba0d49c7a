#pragma once

#include "shell/BaseF.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QLineEdit;
class TToDoItem;

// The category names all databases share: "to-do.lst" in the user's data folder, one name a line.
QString ToDoCategoriesFileName();
// The names; none when the file is missing or unreadable.
QStringList LoadToDoCategories();
// Writes the names whole (a temporary file replaces the old one); False when that failed.
bool SaveToDoCategories(const QStringList &Categories);

// The dialog that edits one to-do item: its text, priority (0 to 15), user and category.
class TfmToDoItem : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmToDoItem(QWidget *Owner = nullptr);

    QLabel *laText = nullptr;
    QPlainTextEdit *mmText = nullptr;
    QLabel *laPriority = nullptr;
    QSpinBox *edPriority = nullptr;
    QLabel *laUserName = nullptr;
    QLineEdit *edUserName = nullptr;
    QLabel *laCategory = nullptr;
    QComboBox *cbCategory = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;

    void InitHelpContext() override;
    void FormCreate() override;
    // Writes the category list, whether OK or Cancel ended the dialog.
    void FormClose(TCloseAction &Action) override;
    // Leaving the category field keeps its text (an empty one too) in the list when no entry
    // equals it, letter case aside.
    void cbCategoryExit();
};

// Runs the dialog on Item; True (Item changed) when the user pressed OK.
bool EditToDoItem(TToDoItem *Item);
