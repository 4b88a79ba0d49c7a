/*
 * Edits one to-do item in a modal dialog and keeps the category names its drop-down offers in a
 * text file. EditToDoItem copies the item into the controls, runs the dialog and copies the values
 * back only on OK. The category list takes its own path: FormCreate loads it, leaving the field
 * adds a new name, and FormClose writes the whole list back. FormCreate has to run before the
 * item's category is shown, because it clears the field.
 */
#include "shell/ToDoItemF.h"

#include "shell/OkCancelFr.h"

#include "kit/SohoBtns.h"
#include "model/BaseMeta.h"
#include "platform/Paths.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Application.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>

namespace {

constexpr int kHelpContext = 600;

QLabel *label(QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy, const QRect &Bounds)
{
    auto *l = new QLabel(Caption, Parent);
    l->setObjectName(QLatin1String(Name));
    l->setBuddy(Buddy);
    l->setGeometry(Bounds);
    return l;
}

} // namespace

QString ToDoCategoriesFileName()
{
    return UserDataFolder() + QStringLiteral("/to-do.lst");
}

QStringList LoadToDoCategories()
{
    QFile file(ToDoCategoriesFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    TStringList lines;
    lines.SetText(QString::fromUtf8(file.readAll()));
    return lines.List();
}

bool SaveToDoCategories(const QStringList &Categories)
{
    // QSaveFile creates no folders, so without this the open below would fail where the folder
    // does not exist yet.
    if (!QDir().mkpath(UserDataFolder()))
        return false;
    QSaveFile file(ToDoCategoriesFileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &name : Categories)
        file.write(name.toUtf8() + '\n');
    // commit fails if an earlier write failed, which is why the writes above go unchecked; the old
    // file then stays.
    return file.commit();
}

TfmToDoItem::TfmToDoItem(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmToDoItem"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setFixedSize(442, 278);

    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setGeometry(8, 24, 426, 150);
    laText = label(this, "laText", QStringLiteral("Text"), mmText, QRect(8, 6, 200, 16));

    edPriority = new QSpinBox(this);
    edPriority->setObjectName(QStringLiteral("edPriority"));
    edPriority->setRange(0, 15);
    edPriority->setGeometry(8, 202, 80, 23);
    laPriority = label(this, "laPriority", QStringLiteral("Priority"), edPriority, QRect(8, 184, 80, 16));

    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edUserName->setGeometry(100, 202, 160, 23);
    laUserName = label(this, "laUserName", QStringLiteral("User Name"), edUserName, QRect(100, 184, 160, 16));

    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setEditable(true);
    // Enter must not insert the text by itself: new names join the list through cbCategoryExit,
    // which checks for duplicates.
    cbCategory->setInsertPolicy(QComboBox::NoInsert);
    cbCategory->setGeometry(272, 202, 162, 23);
    laCategory = label(this, "laCategory", QStringLiteral("Category"), cbCategory, QRect(272, 184, 160, 16));

    // The OK / Cancel / Help row at the bottom right.
    auto *buttons = new TOkCancelFrame(this);
    buttons->move(442 - 8 - 246, 244);
    buOK = buttons->buOK;
    buCancel = buttons->buCancel;
    buHelp = buttons->buHelp;

    // An editable combo box passes the focus to its inner line edit, so the field counts as left
    // only when the focus goes to a widget outside the combo.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        const auto inCategory = [this](QWidget *w) { return w && (w == cbCategory || cbCategory->isAncestorOf(w)); };
        if (inCategory(Old) && !inCategory(Now))
            cbCategoryExit();
    });
}

void TfmToDoItem::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmToDoItem::FormCreate()
{
    TBaseForm::FormCreate();
    cbCategory->addItems(LoadToDoCategories());
    // Adding items selects the first one; cleared so that the dialog does not start with a
    // category nobody chose.
    cbCategory->setCurrentIndex(-1);
}

void TfmToDoItem::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    // If the dialog closes with the field still focused, the typed name has not been added yet, so
    // it is added here before the list is written.
    if (cbCategory->hasFocus() || cbCategory->isAncestorOf(QApplication::focusWidget()))
        cbCategoryExit();
    QStringList names;
    for (int i = 0; i < cbCategory->count(); ++i)
        names << cbCategory->itemText(i);
    SaveToDoCategories(names);
}

void TfmToDoItem::cbCategoryExit()
{
    const QString text = cbCategory->currentText();
    for (int i = 0; i < cbCategory->count(); ++i)
        if (cbCategory->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    cbCategory->addItem(text);
    cbCategory->setCurrentText(text);
}

bool EditToDoItem(TToDoItem *Item)
{
    auto *dialog = CreateForm<TfmToDoItem>();
    dialog->setWindowTitle(GetLocalizedMessage(QStringLiteral("sEditToDoCaption"), QStringLiteral("Edit To-Do Item")));
    dialog->KeepOwnCaption();
    dialog->mmText->setPlainText(Item->Action);
    dialog->edPriority->setValue(Item->Priority);
    dialog->edUserName->setText(Item->UserName);
    dialog->cbCategory->setCurrentText(Item->Category);
    const bool ok = dialog->ShowModal() == mrOk;
    if (ok) {
        // The spin box limits the value to 0 to 15, so the cast loses nothing; a priority of 20
        // would show as 15 and be stored as 15.
        Item->Priority = qint16(dialog->edPriority->value());
        Item->UserName = dialog->edUserName->text();
        Item->Category = dialog->cbCategory->currentText();
        QString text = dialog->mmText->toPlainText();
        // Non-empty text is stored with a final line break, added only when it is missing; empty
        // text stays empty.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        Item->Action = text;
    }
    delete dialog;
    return ok;
}
