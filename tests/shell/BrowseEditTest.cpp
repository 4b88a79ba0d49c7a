// The browse edit's file picker: the dialog it opens, the question before replacing a file,
// and whether its text came from the dialog.
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

using modaldriver::OnNextModal;

namespace {

// mkpath also succeeds when the folder is already there, so files left in it by an earlier call
// stay.
QString Folder(const char *Name)
{
    const QString path = QDir(tidewell::test::ScratchDir()).filePath(QLatin1String(Name));
    QDir().mkpath(path);
    return path;
}

// Types Name into the file dialog's name field as a user would.
void TypeName(QFileDialog *Dialog, const QString &Name)
{
    // The name field is found by the object name it has in Qt's own file dialog; a native dialog
    // has no such child. The assertion below ends only this helper, and the calling test goes on.
    auto *edit = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(Name);
}

TEST(BrowseEdit, SaveDialogStartsInTheInitialFolderWithFilterAndSuffix)
{
    const QString folder = Folder("browse-save");
    TBrowseEdit edit(TBrowseEdit::TKind::FileSave);
    edit.InitialDir = folder;
    // One string holds pairs of name and pattern separated by bars. The dialog is to show just the
    // names, so these four parts give two filters.
    edit.Filter = QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*");
    edit.DefaultExt = QStringLiteral("csv");
    // Set up before Browse, which returns only after the dialog has closed; the checks and the
    // typing run inside it.
    OnNextModal<QDialog>([folder](QDialog *Dialog) {
        auto *d = qobject_cast<QFileDialog *>(Dialog);
        ASSERT_NE(d, nullptr);
        // Canonical paths are compared because the scratch folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(d->nameFilters(), (QStringList{"CSV files (*.csv)", "All files (*.*)"}));
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("csv"));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // Typed without an extension, so "out" has to become "out.csv" through the default suffix.
        TypeName(d, QStringLiteral("out"));
        Dialog->accept();
    });
    edit.Browse();
    EXPECT_EQ(edit.text(), QDir(folder).filePath(QStringLiteral("out.csv")));
    EXPECT_TRUE(edit.ChosenInDialog());
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_FALSE(edit.ChosenInDialog()) << "a typed name was not agreed in the dialog";
}

TEST(BrowseEdit, SavingOverAFileAsksFirst)
{
    const QString folder = Folder("browse-replace");
    const QString existing = QDir(folder).filePath(QStringLiteral("kept.csv"));
    {
        // An empty file is enough to raise the question. The block closes it before the dialog
        // opens.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TBrowseEdit edit(TBrowseEdit::TKind::FileSave);
    edit.DefaultExt = QStringLiteral("csv");
    edit.setText(QDir(folder).filePath(QStringLiteral("before.csv")));
    bool asked = false;
    OnNextModal<QDialog>([&asked](QDialog *Dialog) {
        auto *d = qobject_cast<QFileDialog *>(Dialog);
        ASSERT_NE(d, nullptr);
        TypeName(d, QStringLiteral("kept"));
        // This inner handler has to be in place before accept, since accept raises the question
        // and waits for its answer.
        OnNextModal<QMessageBox>([&asked](QMessageBox *Box) {
            asked = true;
            Box->done(QMessageBox::No);
        });
        Dialog->accept();
        // Refused: the dialog stays open.
        EXPECT_TRUE(d->isVisible());
        // Ends Browse without a choice, so the text set before must survive.
        Dialog->reject();
    });
    edit.Browse();
    EXPECT_TRUE(asked);
    EXPECT_EQ(edit.text(), QDir(folder).filePath(QStringLiteral("before.csv")));
    EXPECT_FALSE(edit.ChosenInDialog());
}

TEST(BrowseEdit, OpenDialogAndAReplacedPicker)
{
    TBrowseEdit edit(TBrowseEdit::TKind::FileOpen);
    OnNextModal<QDialog>([](QDialog *Dialog) {
        auto *d = qobject_cast<QFileDialog *>(Dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        Dialog->reject();
    });
    edit.Browse();
    EXPECT_TRUE(edit.text().isEmpty());

    edit.DefaultExt = QStringLiteral("gif");
    // With ChooseFile set, its result takes the place of the dialog, so no modal handler is
    // prepared. The default extension is still added: "/pictures/back" becomes
    // "/pictures/back.gif".
    edit.ChooseFile = [](TBrowseEdit &) { return QStringLiteral("/pictures/back"); };
    edit.Browse();
    EXPECT_EQ(edit.text(), QStringLiteral("/pictures/back.gif"));
    EXPECT_TRUE(edit.ChosenInDialog());
    edit.setText(QStringLiteral("/pictures/other.gif"));
    EXPECT_FALSE(edit.ChosenInDialog()) << "a name the program put there was not agreed in the dialog either";
}

} // namespace
