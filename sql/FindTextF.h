#pragma once

#include "shell/BaseF.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class TOkCancelFrame;
class TRadioGroup;
struct TSearchInfo;

// What the find and the replace dialogs share: the text to find with its recent texts, the
// options, the direction, the scope and the origin, shown from a TSearchInfo and written back
// into it.
class TfmSearchText : public TBaseForm
{
    Q_OBJECT
public:
    QLabel *laText = nullptr;
    // Editable, with the recent texts (newest first) as its list.
    QComboBox *cbFind = nullptr;
    QGroupBox *gbOptions = nullptr;
    QCheckBox *chCase = nullptr;
    // Disabled while chReg is checked.
    QCheckBox *chWhole = nullptr;
    QCheckBox *chReg = nullptr;
    TRadioGroup *rgDirection = nullptr;
    TRadioGroup *rgScope = nullptr;
    TRadioGroup *rgOrigin = nullptr;

    // Before the dialog is shown: the find text is Initial when it counts (see InitialCounts),
    // else the stored one; the boxes and groups show the stored settings.
    virtual void ShowSearchInfo(const QString &Initial);
    // After the dialog closed with Result: the settings are stored when the result says so, and
    // the texts of the boxes go to the front of their recent lists in any case.
    virtual void Finish(int Result);

protected:
    TfmSearchText(TSearchInfo &Info, const QString &FindLabelName, QWidget *Owner);
    void FormShow() override;

    // Whether Initial replaces the stored find text.
    virtual bool InitialCounts(const QString &Initial) const { return !Initial.isEmpty(); }
    // Whether closing with Result stores the controls.
    virtual bool Stores(int Result) const = 0;
    virtual void StoreSearchInfo(int Result);
    // Adds a box's text to the front of the recent list under Key (empty texts are not kept).
    static void Remember(QComboBox *Box, QStringList &Recent, const QString &Key);

    TSearchInfo &m_info;
    QGridLayout *m_grid = nullptr;
    QStringList m_recentFind;
};

// The find dialog ("Find Text", help context 610). The settings are FindSearchInfo's.
class TfmFindText : public TfmSearchText
{
    Q_OBJECT
public:
    explicit TfmFindText(QWidget *Owner = nullptr);

    void InitHelpContext() override;

    TOkCancelFrame *frmOkCancel = nullptr;

protected:
    bool Stores(int Result) const override;
};

// Makes a search dialog, shows it modally proposing Initial, stores what it says and frees it;
// answers the result it was closed with.
template <class TDialog>
int RunSearchDialog(const QString &Initial)
{
    const std::unique_ptr<TDialog> form(CreateForm<TDialog>());
    form->ShowSearchInfo(Initial);
    const int result = form->ShowModal();
    form->Finish(result);
    return result;
}

// Shows the find dialog proposing Initial; True when it was closed with OK (FindSearchInfo then
// holds what it showed).
bool ShowFindDialog(const QString &Initial);
