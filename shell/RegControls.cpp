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
}

void TBrowseEdit::Browse()
{
    if (m_kind == TKind::Folder) {
        const QString dir = QFileDialog::getExistingDirectory(this, DialogTitle, text());
        if (!dir.isEmpty())
            setText(dir);
        return;
    }
    QString file = QFileDialog::getSaveFileName(this, DialogTitle, text(), QtFilter(Filter));
    if (file.isEmpty())
        return;
    if (!DefaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + DefaultExt;
    setText(file);
}

namespace regcontrols {

QLabel *Label(QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy, int Left, int Top, int Width)
{
    auto *l = Named(new QLabel(Caption, Parent), Name, QRect(Left, Top, Width, 16));
    l->setBuddy(Buddy);
    return l;
}

QSpinBox *PortEdit(QWidget *Parent, const char *Name, const QRect &Bounds)
{
    auto *e = Named(new QSpinBox(Parent), Name, Bounds);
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
