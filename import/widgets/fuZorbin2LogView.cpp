/*
 * Shows an error log in a modeless, read-only window. ShowZorbinLog picks the owner, builds the
 * window, loads the file into its memo and shows it. The window deletes itself when closed, so a
 * pointer to it must not be used after that.
 */
#include "import/widgets/fuZorbin2LogView.h"

#include "platform/bars/ActionList.h"
#include "sql/MemoFm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmZorbin2LogView::TfmZorbin2LogView(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmZorbin2LogView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Error Log"));
    MemoFrame = new TMemoFrame(this);
    MemoFrame->setObjectName(QStringLiteral("MemoFrame"));
    MemoFrame->Memo->setReadOnly(true);
    MemoFrame->Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemoFrame->OfferSearchCommands();
    // Nothing to replace in a log.
    MemoFrame->aReplace->setVisible(false);
    MemoFrame->aReplace->setEnabled(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    bClose = buttons->button(QDialogButtonBox::Close);
    bClose->setObjectName(QStringLiteral("bClose"));
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MemoFrame, 1);
    layout->addWidget(buttons);
    const QFontMetrics metrics(MemoFrame->Memo->font());
    // Room for about 100 characters by 24 lines before margins and buttons take their share; in a
    // fixed-width font one x measures them all.
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 100, metrics.lineSpacing() * 24);
}

void TfmZorbin2LogView::LoadFromFile(const QString &FileName)
{
    setWindowTitle(QStringLiteral("Error Log - %1").arg(QFileInfo(FileName).fileName()));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The reason takes the place of the log text, and the caption already names the file, so a
        // failed read still opens a window that explains itself.
        MemoFrame->Memo->setPlainText(QStringLiteral("Cannot read %1: %2").arg(FileName, file.errorString()));
        return;
    }
    MemoFrame->Memo->setPlainText(QString::fromUtf8(file.readAll()));
    // The loaded text is the starting point, not an edit, so the frame's modified mark is cleared
    // after it is set.
    MemoFrame->SetModified(false);
}

TfmZorbin2LogView *ShowZorbinLog(const QString &FileName)
{
    // A modal window blocks input to windows outside its own children, so the log must belong to
    // it to be scrolled and closed meanwhile. With no active window either, the log has no owner.
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    auto *view = new TfmZorbin2LogView(owner);
    view->LoadFromFile(FileName);
    view->show();
    view->raise();
    return view;
}
