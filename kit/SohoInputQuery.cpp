/*
 * Builds a modal dialog on the stack, runs it, and writes the edit's text back to the caller only
 * when it ends with mrOk. Positions and sizes are given in dialog units and turned into pixels by
 * two small lambdas, so the whole layout grows with the message font.
 */
#include "kit/SohoInputQuery.h"
#include "kit/KitTexts.h"
#include "kit/SoClass.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoEdit.h"
#include "kit/SohoMessageDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

bool ShowInputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    QDialog form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("InputQuery"));
    form.setFont(QApplication::font("QMessageBoxLabel"));
    const QPoint units = AverageCharSize(QFontMetrics(form.font()));
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the character height. With characters 8 pixels wide, x(180) gives 360.
    const auto x = [&units](int Dialog) { return MulDivRound(Dialog, units.x(), 4); };
    const auto y = [&units](int Dialog) { return MulDivRound(Dialog, units.y(), 8); };
    form.setWindowTitle(Caption);
    form.setFixedSize(x(180), y(63));
    CentreOnScreen(&form);

    auto *prompt = new QLabel(Prompt, &form);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->move(x(8), y(8));
    prompt->adjustSize();

    auto *edit = new TsohoEdit(&form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setGeometry(prompt->x(), y(19), x(164), edit->height());
    edit->setMaxLength(255);
    edit->setText(Value);
    edit->selectAll();

    // The buttons are children of form, as are the label and the edit, so they go away with it
    // when the function returns.
    const auto button = [&](const char *Name, KitText Caption_, int Result, int Left) {
        auto *b = new TsohoBitBtn(&form);
        b->setObjectName(QLatin1String(Name));
        b->SetCaption(KitString(Caption_));
        b->SetModalResult(Result);
        b->setGeometry(x(Left), y(41), x(50), y(14));
        return b;
    };
    button("OK", KitText::ButtonOK, mrOk, 38)->SetDefault(true);
    button("Cancel", KitText::ButtonCancel, mrCancel, 92)->SetCancel(true);
    edit->setFocus();

    if (form.exec() != mrOk)
        return false;
    Value = edit->text();
    return true;
}
