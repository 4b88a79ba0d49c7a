// The import's error log shown in the program's own window after a run with errors.
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2LogView.h"
#include "sql/MemoFm.h"

#include "../ImportFixtures.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using tidewell::test::ListImport;
using tidewell::test::ScratchDir;

TfmZorbin2LogView *OpenLogView()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *view = qobject_cast<TfmZorbin2LogView *>(w); view && view->isVisible())
            return view;
    return nullptr;
}

// The opener the program installs: a run that refused a row with "Show Error Log" shows its log
// in a window of the program's own, read-only, which goes away with its Close button.
TEST(ErrorLogView, ARunWithErrorsShowsItsLogInTheProgramsWindow)
{
    const TZorbinFileOpener previous = SetZorbinFileOpener(nullptr);
    InstallImportOpeners();
    ListImport import;
    import.Columns = {QStringLiteral("id")};
    import.MapColumns({QStringLiteral("id")});
    import.Rows = {{QStringLiteral("1")}, {QStringLiteral("FAIL")}};
    import.SetErrorLog(true);
    import.SetErrorLogFileName(ScratchDir() + QStringLiteral("/view/error.log"));
    import.SetShowErrorLog(true);
    import.Execute();

    QPointer<TfmZorbin2LogView> view = OpenLogView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Error Log - error.log"));
    const QString text = view->MemoFrame->Memo->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral(" - refused id"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 error(s) found"))) << text.toStdString();
    EXPECT_TRUE(view->MemoFrame->Memo->isReadOnly());
    QTest::mouseClick(view->bClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    SetZorbinFileOpener(previous);
}

// A file that cannot be read says why in the window.
TEST(ErrorLogView, AnUnreadableLogSaysWhy)
{
    QPointer<TfmZorbin2LogView> view = ShowZorbinLog(ScratchDir() + QStringLiteral("/no-such.log"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->MemoFrame->Memo->toPlainText().startsWith(QStringLiteral("Cannot read "))) << view->MemoFrame->Memo->toPlainText().toStdString();
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

} // namespace
