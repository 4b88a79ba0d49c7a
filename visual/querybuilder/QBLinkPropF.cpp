/*
 * Fills a dialog from the link that EditedLink points to and, on OK, writes the chosen comparison
 * and join kind back. FormShow loads the controls and works out the least width, then has
 * FormResize place them around the middle of the form. The two check boxes stand for the join
 * kind: 0 for neither, 1 for left, 2 for right, 3 for both; FormShow and buOKClick must agree on
 * this.
 */
#include "visual/querybuilder/QBLinkPropF.h"

#include "kit/SohoBtns.h"
#include "platform/Exception.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBObjects.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TQBLink *EditedLink = nullptr;

namespace {
QFont WithPixelSize(QFont Font, int Size, bool Bold = false)
{
    Font.setPixelSize(Size);
    Font.setBold(Bold);
    return Font;
}

// A join kind seen from the other box: every row of the first is every row of the second.
quint8 Reversed(quint8 Kind)
{
    // Kinds 1 and 2 change places (3 - 1 = 2, 3 - 2 = 1); 0 and 3 read the same from both boxes.
    return Kind == 1 || Kind == 2 ? quint8(3 - Kind) : Kind;
}

// Whether the link's builder speaks a dialect without full outer joins.
bool OneOuterSideOnly(const TQBLink *Link)
{
    return qobject_cast<const TMySQLQueryBuilder *>(Link->WorkArea()->Builder()) != nullptr;
}
} // namespace

TfmLinkProp::TfmLinkProp(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmLinkProp"));
    setWindowTitle(QStringLiteral("Link properties"));
    SetBorderStyle(TFormBorderStyle::SizeToolWin);
    SetPosition(poScreenCenter);
    resize(341, 156);

    laCaption = new QLabel(this);
    laCaption->setObjectName(QStringLiteral("laCaption"));
    laCaption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    laCaption->setFont(WithPixelSize(font(), 13, true));
    laLeftField = new QLabel(this);
    laLeftField->setObjectName(QStringLiteral("laLeftField"));
    laLeftField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    laLeftField->setFont(WithPixelSize(font(), 13));
    cbConditions = new QComboBox(this);
    cbConditions->setObjectName(QStringLiteral("cbConditions"));
    cbConditions->setEditable(true);
    // Typed text must not join the list: ConditionIndex is an index into TQBLink::Conditions(), so
    // the combo has to keep the same entries in the same order.
    cbConditions->setInsertPolicy(QComboBox::NoInsert);
    cbConditions->addItems(TQBLink::Conditions());
    cbConditions->setGeometry(144, 32, 49, cbConditions->sizeHint().height());
    laRightField = new QLabel(this);
    laRightField->setObjectName(QStringLiteral("laRightField"));
    laRightField->setFont(WithPixelSize(font(), 13));
    chLeftOuter = new QCheckBox(QStringLiteral("Include all"), this);
    chLeftOuter->setObjectName(QStringLiteral("chLeftOuter"));
    chRightOuter = new QCheckBox(QStringLiteral("Include All"), this);
    chRightOuter->setObjectName(QStringLiteral("chRightOuter"));
    buOK = new QPushButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    for (QPushButton *b : {buOK, buCancel})
        b->resize(75, 25);
    SetDefaultButton(buOK);
    SetCancelButton(buCancel);
    // Cancel runs no code that writes, so the link and the model keep what they had.
    SetButtonResult(buCancel, mrCancel);
    // OK writes first; the result then closes the dialog.
    connect(buOK, &QPushButton::clicked, this, [this] {
        buOKClick();
        SetModalResult(mrOk);
    });
    // A dialect without full outer joins offers one side at a time.
    connect(chLeftOuter, &QCheckBox::toggled, this, [this](bool On) {
        // Clearing the other box fires its own handler with On false, which does nothing, so the
        // two handlers cannot chase each other.
        if (On && EditedLink && OneOuterSideOnly(EditedLink))
            chRightOuter->setChecked(false);
    });
    connect(chRightOuter, &QCheckBox::toggled, this, [this](bool On) {
        if (On && EditedLink && OneOuterSideOnly(EditedLink))
            chLeftOuter->setChecked(false);
    });
}

void TfmLinkProp::FormShow()
{
    TBaseForm::FormShow();
    if (!EditedLink)
        throw Exception(QStringLiteral("Invalid link"));
    const TQBJoin *join = EditedLink->Join();
    const QString left = join->GetTableName(0);
    const QString right = join->GetTableName(1);
    laCaption->setText(QStringLiteral("join tables: ") + left + QStringLiteral(" and ") + right);
    laLeftField->setText(EditedLink->Line1()->Name());
    laRightField->setText(EditedLink->Line2()->Name());
    chLeftOuter->setText(QStringLiteral("Include all from ") + left);
    chRightOuter->setText(QStringLiteral("Include all from ") + right);
    {
        // With signals live and a MySQL builder, a stored kind 3 would lose a side: checking the
        // right box would clear the left one, and OK would then write kind 2.
        const QSignalBlocker quietLeft(chLeftOuter);
        const QSignalBlocker quietRight(chRightOuter);
        chLeftOuter->setChecked(join->Kind == 1 || join->Kind == 3);
        chRightOuter->setChecked(join->Kind == 2 || join->Kind == 3);
    }
    // The comparison the link holds: a listed one by its index, a typed one as its text.
    if (EditedLink->ConditionIndex >= 0 && EditedLink->ConditionIndex < cbConditions->count())
        cbConditions->setCurrentIndex(EditedLink->ConditionIndex);
    else
        cbConditions->setEditText(EditedLink->Comparison());

    // FormResize places the labels by their width, so they are first cut to the width of their
    // text.
    for (QLabel *l : {laLeftField, laRightField})
        l->resize(l->fontMetrics().horizontalAdvance(l->text()), cbConditions->height());
    const QFontMetrics checkFont(chLeftOuter->font());
    for (QCheckBox *c : {chLeftOuter, chRightOuter})
        c->resize(checkFont.horizontalAdvance(c->text()) + 20, c->sizeHint().height());
    // The combo sits in the middle, so the wider label counts twice: labels of 60 and 90 with a
    // combo of 49 need 2 * 90 + 49 + 22 = 251.
    MinWidth = qMax(laCaption->fontMetrics().horizontalAdvance(laCaption->text()) + 22,
                    2 * qMax(laLeftField->width(), laRightField->width()) + cbConditions->width() + 22);
    // Of the 28 pixels, 8 are the gap between the boxes and 10 remain at either edge.
    MinWidth = qMax(MinWidth, 2 * qMax(chLeftOuter->width(), chRightOuter->width()) + 28);
    MinWidth = qMax(MinWidth, 360);
    setMinimumWidth(MinWidth);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(156);
    if (width() < MinWidth)
        resize(MinWidth, height());
    // Called directly, because the controls have new sizes even when the form's own size did not
    // change.
    FormResize();
}

bool TfmLinkProp::FormCanResize(int NewWidth, int NewHeight) const
{
    // MinWidth is 0 until FormShow has run, so before that no width is too small.
    return NewHeight == height() && NewWidth >= MinWidth;
}

void TfmLinkProp::FormResize()
{
    TBaseForm::FormResize();
    const int w = width();
    laCaption->setGeometry(0, 0, w, 25);
    // At a width of 360 and a combo of 49, the combo starts at 155, the left label ends at 154 and
    // the right label starts at 205, one pixel clear on both sides.
    cbConditions->move((w - cbConditions->width()) / 2, 32);
    laLeftField->move(cbConditions->x() - 1 - laLeftField->width(), 32);
    laRightField->move((cbConditions->width() + w) / 2 + 1, 32);
    chLeftOuter->move(w / 2 - 4 - chLeftOuter->width(), 64);
    chRightOuter->move(w / 2 + 4, 64);
    buOK->move(w / 2 - 20 - buOK->width(), 100);
    buCancel->move(w / 2 + 20, 100);
}

void TfmLinkProp::buOKClick()
{
    TQBLink *link = EditedLink;
    if (!link)
        return;
    TQBJoin *join = link->Join();
    quint8 kind = 0;
    if (chLeftOuter->isChecked() && chRightOuter->isChecked())
        kind = 3;
    else if (chLeftOuter->isChecked())
        kind = 1;
    else if (chRightOuter->isChecked())
        kind = 2;
    // Stored before the comparison is looked at, so a blank comparison still lets the join kind
    // change.
    join->Kind = kind;
    // Every link of the two boxes shares the kind: their model items follow, each seen from the
    // table that owns it.
    for (TQBLink *other : link->WorkArea()->Links())
        if (other->Join() == join)
            if (TQBJoinDef *item = other->JoinItem())
                item->SetJoinType(other->ItemReversed() ? Reversed(kind) : kind);

    const QString text = cbConditions->currentText().trimmed();
    TQBJoinDef *item = link->JoinItem();
    if (text.isEmpty())
        return; // no comparison: the link keeps the one it has
    link->ConditionIndex = int(TQBLink::Conditions().indexOf(text));
    // An item held from the other table's side needs the operator turned round: a < b seen from b
    // is b > a.
    if (item)
        item->SetOperator(link->ItemReversed() ? QBMirrorOperator(text) : text);
}
