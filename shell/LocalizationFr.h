#pragma once

#include "shell/QLocal.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAppLanguages;
class TEnvLocalization;

// The Localization page of the options dialog: the list of available languages (name and file),
// the program language and the folder of language files. The page works on its own rows until
// ApplyLocalization, which the options dialog runs when it is confirmed: the settings and the
// language source then get the list and the chosen language, and every open form is
// re-localized. Cancelling the dialog leaves both as they were.
//
// Every row and drop-down entry stands for one language of the page; the drop-down keeps the
// order in which the languages were added, while the rows can be sorted by a column header.
// The first entry and the grey row are the built-in language, which can be neither edited nor
// deleted.
//
// The controls belong to the form that holds the page (their texts are that form's).
class TfrLocalization : public QWidget
{
    Q_OBJECT
public:
    // Settings is the localization group the page shows and applies to; Source (may be nullptr)
    // the language source that applying updates and that names the built-in language.
    TfrLocalization(TEnvLocalization *Settings, TQCustomLanguageSource *Source, QWidget *Parent = nullptr);
    ~TfrLocalization() override;

    QLabel *laActiveLanguage = nullptr;
    QComboBox *cbActiveLanguage = nullptr;
    QLabel *laLangDefDir = nullptr;
    QLineEdit *edLangDefDir = nullptr;
    QToolButton *buLangDefDir = nullptr;
    QLabel *paAvailLangs = nullptr;
    QTreeWidget *tlAvailLangs = nullptr;
    QPushButton *buAddDefaults = nullptr;
    QPushButton *buAdd = nullptr;
    QPushButton *buEdit = nullptr;
    QPushButton *buDelete = nullptr;

    void buAddClick();
    void buEditClick();
    void buDeleteClick();
    // Replaces the rows by the language files of the folder in the directory edit.
    void buAddDefaultsClick();
    void tlAvailLangsChangeNode();
    void tlAvailLangsDblClick();

    // Writes the languages (in the order of addition) to the settings and the source, makes the
    // chosen one active in both (-1: the built-in language) and stores the folder.
    void ApplyLocalization();

    // Whether Row is the built-in language's.
    bool IsBuiltInRow(const QTreeWidgetItem *Row) const;

private:
    struct TLangEntry;

    void fillPage(const TAppLanguages &Languages);
    void addEntry(const QString &Name, const QString &FileName, bool BuiltIn);
    TLangEntry *entryOf(const QTreeWidgetItem *Row) const;
    TLangEntry *chosenEntry() const;
    int comboIndexOf(const TLangEntry *Entry) const;
    QTreeWidgetItem *rowOf(const TLangEntry *Entry) const;
    QStringList namesExcept(const TLangEntry *Entry) const;
    QString builtInName() const;

    TEnvLocalization *m_settings;
    QPointer<TQCustomLanguageSource> m_source;
    std::vector<std::unique_ptr<TLangEntry>> m_entries;
};
