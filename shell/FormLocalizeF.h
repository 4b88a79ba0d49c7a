#pragma once

#include "shell/BaseF.h"

#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class TBarManager;

// The editor the localization editor shows a section in. A plain text editor serves until the
// program's memo frame (with its find and replace commands and status bar) is installed in its
// place with SetLocalizeMemoFactory.
class ILocalizeMemo
{
public:
    virtual ~ILocalizeMemo() = default;
    // The editor's widget (the editor puts it in its client area).
    virtual QWidget *Widget() = 0;
    virtual QStringList Lines() const = 0;
    // Replaces the text; the caret and the view go to the top and the text counts as unchanged.
    virtual void LoadLines(const QStringList &Lines) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool Value) = 0;
    // The editor's own commands, shown after Save on the tool bar (find, replace, search again).
    virtual QList<QAction *> ToolActions() = 0;
    // Raised whenever the text changes.
    std::function<void()> OnChange;
};

using TLocalizeMemoFactory = std::function<std::unique_ptr<ILocalizeMemo>(QWidget *Parent)>;
// Installs the editor the localization editor makes (an empty factory: the plain one).
void SetLocalizeMemoFactory(TLocalizeMemoFactory Factory);

// The localization editor: the lines of one section of the active language file ("key=text"),
// edited as text and written back into the file.
class TfmFormLocalize : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmFormLocalize(QWidget *Owner = nullptr);
    ~TfmFormLocalize() override;

    void InitHelpContext() override;
    void FormCloseQuery(bool &CanClose) override;
    // In the floating style the maximised editor takes the ZoomOptions rectangle.
    QRect MaximizedRect() const override;

    // Opens section Name: with unsaved changes it asks first whether to save them into the open
    // section (Yes writes, No drops them, Cancel keeps the open section: False). The caption
    // names the section; the memo shows its lines from the top, unchanged.
    bool OpenSection(const QString &Name);
    QString SectionName() const { return m_section; }
    ILocalizeMemo *Memo() const { return m_memo.get(); }
    TBarManager *BarManager() const { return m_bars; }
    TAction *aSave() const { return m_aSave; }

    // Writes the memo's lines into the open section of the active language file; the memo
    // counts as unchanged. Lines without a name ("key=") are left out.
    void WriteSection();
    // aSave: WriteSection, then the first open form of the section's name is translated again.
    void Save();

private:
    // Yes/No/Cancel on unsaved changes: False for Cancel.
    bool AskToSave();

    TBarManager *m_bars = nullptr;
    TActionList *m_actions = nullptr;
    TAction *m_aSave = nullptr;
    std::unique_ptr<ILocalizeMemo> m_memo;
    QString m_section;
};
