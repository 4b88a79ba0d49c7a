#pragma once

#include "sql/MySQLMemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace memofixtures {

// Saves a grab into the test's scratch folder, and into $TIDEWELL_SHOTS_DIR when that is set (to
// look at it).
inline void SaveShot(const QImage &Image, const QString &Name)
{
    Image.save(qEnvironmentVariable("TIDEWELL_TEST_SCRATCH") + QLatin1Char('/') + Name);
    if (!qEnvironmentVariableIsEmpty("TIDEWELL_SHOTS_DIR"))
        Image.save(qEnvironmentVariable("TIDEWELL_SHOTS_DIR") + QLatin1Char('/') + Name);
}

// A dialog step that checks a message box's text (when Message is given) and presses one of its
// buttons.
inline std::function<void(QDialog *)> AnswerBox(const QString &Button, const QString &Message = QString())
{
    return [Button, Message](QDialog *box) {
        if (!Message.isEmpty()) {
            auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
            EXPECT_TRUE(label && label->text() == Message) << (label ? label->text().toStdString() : "no label");
        }
        auto *button = box->findChild<QAbstractButton *>(Button);
        ASSERT_TRUE(button) << Button.toStdString();
        button->click();
    };
}

// The message box of a search that found nothing, answered.
inline std::function<void(QDialog *)> NotFound(const QString &Text)
{
    return AnswerBox(QStringLiteral("OK"), QStringLiteral("String '%1' not found!").arg(Text));
}

// The message that ends Replace All.
inline std::function<void(QDialog *)> Replaced(int Count, const QString &Text)
{
    return AnswerBox(QStringLiteral("OK"), Count == 1 ? QStringLiteral("1 occurrence of '%1' replaced.").arg(Text)
                                                      : QStringLiteral("%1 occurrences of '%2' replaced.").arg(Count).arg(Text));
}

using B = QsciScintillaBase;

// A shown SQL editor control with a text.
struct ShownMemo {
    explicit ShownMemo(const QString &Text = QString())
    {
        memo = std::make_unique<TMySQLMemo>();
        memo->resize(640, 320);
        memo->setText(Text);
        memo->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(memo.get()));
    }

    TMySQLMemo *operator->() const { return memo.get(); }

    // The editor's byte position of (Column, Line), 1-based.
    long Pos(int Line, int Column) const
    {
        const long start = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line - 1));
        return Column <= 1 ? start
                           : memo->SendScintilla(B::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start),
                                                 long(Column - 1));
    }

    // The caret and the selection's other end as "line:column" pairs: "anchor-caret".
    QString Selection() const
    {
        const auto lc = [this](long pos) {
            const long line = memo->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
            const long start = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const long column = memo->SendScintilla(B::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), pos);
            return QStringLiteral("%1:%2").arg(line + 1).arg(column + 1);
        };
        return lc(memo->SendScintilla(B::SCI_GETANCHOR)) + QLatin1Char('-') + lc(memo->SendScintilla(B::SCI_GETCURRENTPOS));
    }

    // The style the highlighter gave the character at (Column, Line).
    int StyleAt(int Line, int Column) const
    {
        memo->SendScintilla(B::SCI_COLOURISE, 0ul, -1l);
        return int(memo->SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(Pos(Line, Column))));
    }

    // A point in the viewport over the character at (Column, Line), left of its middle.
    QPoint PointAt(int Line, int Column) const
    {
        const long pos = Pos(Line, Column);
        const int x = int(memo->SendScintilla(B::SCI_POINTXFROMPOSITION, 0ul, pos));
        const int y = int(memo->SendScintilla(B::SCI_POINTYFROMPOSITION, 0ul, pos));
        const int h = int(memo->SendScintilla(B::SCI_TEXTHEIGHT, 0ul));
        return QPoint(x + 2, y + h / 2);
    }

    std::unique_ptr<TMySQLMemo> memo;
};

} // namespace memofixtures
