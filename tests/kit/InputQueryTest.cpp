#include "kit/SohoBtns.h"
#include "kit/SohoEdit.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "tests/kit/ModalDriver.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct Seen {
    QString title, prompt, selected;
    QSize size;
    QString focused;
};

// Shows the query with Value, lets Act answer it, and returns what the call gave.
bool ask(QString &Value, const std::function<void(QDialog *)> &Act, Seen *Look = nullptr)
{
    return modaldriver::WhileModal<QDialog>(
        [&](QDialog *form) {
            if (Look) {
                auto *edit = form->findChild<TsohoEdit *>(QStringLiteral("Edit"));
                *Look = {form->windowTitle(), form->findChild<QLabel *>(QStringLiteral("Prompt"))->text(),
                         edit->selectedText(), form->size(),
                         form->focusWidget() ? form->focusWidget()->objectName() : QString()};
            }
            Act(form);
        },
        [&] { return ShowInputQuery(QStringLiteral("Rename"), QStringLiteral("New name:"), Value); });
}

TsohoEdit *editOf(QDialog *Form)
{
    return Form->findChild<TsohoEdit *>(QStringLiteral("Edit"));
}

} // namespace

TEST(InputQuery, ReturnsTheTypedTextOnlyOnOk)
{
    QString value = QStringLiteral("Query 1");
    Seen look;
    // The whole value is selected, so typing replaces it; Enter presses OK.
    EXPECT_TRUE(ask(value, [](QDialog *form) {
        QTest::keyClicks(editOf(form), QStringLiteral("Totals"));
        QTest::keyClick(editOf(form), Qt::Key_Return);
    }, &look));
    EXPECT_EQ(value, QStringLiteral("Totals"));
    EXPECT_EQ(look.title, QStringLiteral("Rename"));
    EXPECT_EQ(look.prompt, QStringLiteral("New name:"));
    EXPECT_EQ(look.selected, QStringLiteral("Query 1"));
    EXPECT_EQ(look.focused, QStringLiteral("Edit"));

    // Cancel and Escape leave the value as it was, whatever was typed.
    EXPECT_FALSE(ask(value, [](QDialog *form) {
        QTest::keyClicks(editOf(form), QStringLiteral("Other"));
        QTest::mouseClick(form->findChild<TsohoBitBtn *>(QStringLiteral("Cancel")), Qt::LeftButton);
    }));
    EXPECT_FALSE(ask(value, [](QDialog *form) {
        QTest::keyClicks(editOf(form), QStringLiteral("Other"));
        QTest::keyClick(editOf(form), Qt::Key_Escape);
    }));
    EXPECT_EQ(value, QStringLiteral("Totals"));

    // OK on an empty edit gives True and an empty value.
    EXPECT_TRUE(ask(value, [](QDialog *form) {
        QTest::keyClick(editOf(form), Qt::Key_Delete);
        QTest::mouseClick(form->findChild<TsohoBitBtn *>(QStringLiteral("OK")), Qt::LeftButton);
    }));
    EXPECT_EQ(value, QString());

    // At most 255 characters.
    value = QString(300, QLatin1Char('x'));
    EXPECT_TRUE(ask(value, [](QDialog *form) { QTest::keyClick(editOf(form), Qt::Key_Return); }));
    EXPECT_EQ(value.size(), 255);
}

TEST(InputQuery, GrowsWithTheMessageFont)
{
    const QFont saved = QApplication::font("QMessageBoxLabel");
    QString value;
    Seen normal, large;
    ask(value, [](QDialog *form) { form->reject(); }, &normal);
    QFont bigger = saved;
    bigger.setPointSize(saved.pointSize() * 2);
    QApplication::setFont(bigger, "QMessageBoxLabel");
    ask(value, [](QDialog *form) { form->reject(); }, &large);
    QApplication::setFont(saved, "QMessageBoxLabel");

    const QPoint units = AverageCharSize(QFontMetrics(saved));
    // At least the designed size in dialog units; more where a control's font needs it.
    EXPECT_GE(normal.size.width(), (180 * units.x() + 2) / 4);
    EXPECT_GE(normal.size.height(), (63 * units.y() + 4) / 8);
    EXPECT_GT(large.size.width(), normal.size.width() * 3 / 2);
    EXPECT_GT(large.size.height(), normal.size.height() * 3 / 2);
}
