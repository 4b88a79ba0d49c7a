#pragma once

#include "shell/DlgForm.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TCloseBtnFrame;
class TKeyTemplate;
class TKeyTemplates;
class TMySQLMemo;
class TRadioGroup;

// The "Keyboard Templates" dialog: the settings' templates in a list (an Active column of Y and
// N, and the name), the focused template's expansion in an SQL editor, symbols and macros to
// insert into it, and the letter case expansions take. Every edit goes straight into the
// settings' template list; the case is taken when the dialog closes.
class TfmKeyTemplate : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmKeyTemplate(QWidget *Owner = nullptr);
    ~TfmKeyTemplate() override;

    enum TColumn { colActive, colTemplate };

    QTreeWidget *tlTemplates = nullptr;
    QMenu *pmTemplates = nullptr;
    QLabel *laExpansion = nullptr;
    TMySQLMemo *smmExpansion = nullptr;
    QToolButton *buSymbols = nullptr;
    QMenu *pmSymbols = nullptr;
    QPushButton *buAuthor = nullptr, *buTime = nullptr, *buDate = nullptr;
    TRadioGroup *rgCase = nullptr;
    TCloseBtnFrame *frmClose = nullptr;
    TActionList *alMain = nullptr;
    TAction *aAddTemplate = nullptr, *aEditTemplate = nullptr, *aDelTemplate = nullptr, *aExitFromEdit = nullptr;

    void InitHelpContext() override;
    void FormCreate() override;
    void FormShow() override;

    // The templates edited (the settings' list unless another is given before showing).
    TKeyTemplates *Templates() const { return m_templates; }
    void SetTemplates(TKeyTemplates *Value);

    // The template a row shows.
    static TKeyTemplate *TemplateOf(const QTreeWidgetItem *Row);
    // When a row shows Name (normalized): that row focused and selected, the message shown, the
    // list focused, True.
    bool TemplateExists(const QString &Name);
    // The commands without their input boxes: add a template named Name, rename the focused one,
    // delete the focused one after asking. Each answers whether it changed the list.
    bool AddTemplate(const QString &Name);
    bool RenameTemplate(const QString &Name);
    bool DeleteTemplate();
    // Switches a row's template on or off, as a click on its Active cell does.
    void SetRowActive(QTreeWidgetItem *Row, bool Active);

    // Name trimmed and in upper case, as templates are stored and compared.
    static QString NormalizedName(const QString &Name);

private:
    void fillList();
    QTreeWidgetItem *addRow(TKeyTemplate *Template);
    void resort();
    void focusRow(QTreeWidgetItem *Row);
    void loadExpansion();
    void storeExpansion();
    void insertText(const QString &Text);
    void updateActions();
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    TKeyTemplates *m_templates = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_loading = false;
};

// Runs the keyboard templates dialog on the settings' templates, storing the case choice however
// the dialog is closed.
void ShowKeyTemplates();
