/*
 * Puts a picker behind the trailing button of a line edit and builds the small labelled controls
 * that the dialogs share. Browse gets a path from ChooseFile or from a Qt dialog, adds the default
 * extension to a file name without one and writes the result into the edit. The flag
 * m_chosenInDialog ties the two halves together: a change of text clears it, so Browse has to set
 * it after the text.
 */
#include "shell/RegControls.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>

namespace {
// "Text (*.a)|*.a|All (*.*)|*.*" as Qt's ";;"-separated list of "Text (*.a)".
QString QtFilter(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    // The display texts stand at the even places and already carry their patterns: "Script files
    // (*.sql)|*.sql|All files (*.*)|*.*" gives "Script files (*.sql);;All files (*.*)". A last
    // part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.join(QStringLiteral(";;"));
}
} // namespace

TBrowseEdit::TBrowseEdit(TKind Kind, QWidget *Parent) : QLineEdit(Parent), m_kind(Kind)
{
    DialogTitle = Kind == TKind::Folder ? QStringLiteral("Browse Folders") : QStringLiteral("Browse");
    auto *browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("aBrowse"));
    browse->setToolTip(DialogTitle);
    connect(browse, &QAction::triggered, this, &TBrowseEdit::Browse);
    connect(this, &QLineEdit::textChanged, this, [this] { m_chosenInDialog = false; });
}

QString TBrowseEdit::RunFileDialog()
{
    QFileDialog dialog(this, DialogTitle);
    const QFileInfo current(text());
    // A bare name such as log.sql has the path ".", which counts as no folder, so InitialDir is
    // used.
    if (!text().isEmpty() && !current.path().isEmpty() && current.path() != QLatin1String("."))
        dialog.setDirectory(current.absolutePath());
    else if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    if (!text().isEmpty())
        dialog.selectFile(current.fileName());
    dialog.setNameFilters(QtFilter(Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    // The dialog adds the suffix before it checks for an existing file, so the question about
    // replacing a file is asked for the name that will really be written.
    dialog.setDefaultSuffix(DefaultExt);
    if (m_kind == TKind::FileSave) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TBrowseEdit::Browse()
{
    if (m_kind == TKind::Folder) {
        const QString dir = ChooseFile ? ChooseFile(*this) : QFileDialog::getExistingDirectory(this, DialogTitle, text());
        if (!dir.isEmpty())
            setText(dir);
        return;
    }
    QString file = ChooseFile ? ChooseFile(*this) : RunFileDialog();
    if (file.isEmpty())
        return;
    // Needed for paths from ChooseFile too, which skip the dialog's own suffix: "log" becomes
    // "log.sql", "log.txt" stays.
    if (!DefaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + DefaultExt;
    setText(file);
    m_chosenInDialog = true;
}

namespace regcontrols {

QLabel *Label(QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy, int Left, int Top, int Width)
{
    auto *l = Named(new QLabel(Caption, Parent), Name, QRect(Left, Top, Width, 16));
    // TfmRegisterHost::chSSHEnabledChange finds a control's caption through this link.
    l->setBuddy(Buddy);
    return l;
}

QSpinBox *PortEdit(QWidget *Parent, const char *Name, const QRect &Bounds)
{
    auto *e = Named(new QSpinBox(Parent), Name, Bounds);
    // The range goes first: a new spin box ends at 99 and would cut 3306 down to that.
    e->setRange(0, 2147483647);
    e->setValue(3306);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

TBrowseEdit *LogEdit(QWidget *Parent, const char *Name, const QRect &Bounds)
{
    auto *e = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, Parent), Name, Bounds);
    e->DefaultExt = QStringLiteral("sql");
    e->Filter = QStringLiteral("Script files (*.sql)|*.sql|All files (*.*)|*.*");
    e->setEnabled(false);
    return e;
}

} // namespace regcontrols
