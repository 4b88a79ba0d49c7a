/*
 * Lets the user pick one of the named Excel colours in a small modal dialog of fixed size. The
 * dialog holds the selection; its child grid paints from it and reports clicks back through
 * SetSelected, which repaints just the cell left and the cell entered. ChooseXLSColor runs the
 * whole exchange for a caller.
 */
#include "export/ZorbexXLSColorEditor.h"

#include "export/ZorbexCommon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <qdrawutil.h>

#include <algorithm>

TZorbexColorGrid::TZorbexColorGrid(TZorbexXLSColorEditorF *Editor) : QWidget(Editor), m_editor(Editor)
{
    setObjectName(QStringLiteral("pbColors"));
    setGeometry(0, 0, 177, 110);
}

int TZorbexColorGrid::CellAt(int X, int Y)
{
    // Point (50, 30) is column 2 of row 1 and gives 2 + 8 = 10. The cap holds the bottom right
    // edge, where the sum can reach 40, to the last colour.
    return std::min(X / CellSize + 8 * (Y / CellSize), kXlsColorCount - 1);
}

QRect TZorbexColorGrid::CellRect(int Index)
{
    return QRect(CellSize * (Index % 8), CellSize * (Index / 8), CellSize, CellSize);
}

void TZorbexColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    for (int k = 0; k < kXlsColorCount; ++k) {
        // The three-pixel inset leaves room for the two-pixel selection edge drawn around the
        // cell.
        const QRect swatch = CellRect(k).adjusted(3, 3, -3, -3);
        p.fillRect(swatch, XlsQColor(TxlsColor(k)));
        p.setPen(Qt::black);
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    // The styles' two-pixel sunken panel edge: plain frames are too faint to mark a swatch.
    qDrawWinPanel(&p, CellRect(int(m_editor->Selected())), palette(), true);
}

void TZorbexColorGrid::mousePressEvent(QMouseEvent *Event)
{
    const QPoint at = Event->position().toPoint();
    // Division truncates toward zero, so without this test a slightly negative coordinate would
    // count as column or row 0.
    if (Event->button() == Qt::LeftButton && at.x() >= 0 && at.y() >= 0)
        m_editor->SetSelected(TxlsColor(CellAt(at.x(), at.y())));
}

void TZorbexColorGrid::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // Selecting again makes the accepted colour the one under the second click.
    mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton)
        m_editor->accept();
}

TZorbexXLSColorEditorF::TZorbexXLSColorEditorF(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ZorbexXLSColorEditorF"));
    setWindowTitle(QStringLiteral("Choose a color"));
    setFixedSize(177, 146);
    pbColors = new TZorbexColorGrid(this);
    bOk = new QPushButton(QStringLiteral("OK"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setGeometry(16, 115, 70, 25);
    bOk->setDefault(true);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(91, 115, 70, 25);
    bCancel->setAutoDefault(false);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TZorbexXLSColorEditorF::SetSelected(TxlsColor Value)
{
    const int index = std::clamp(int(Value), 0, kXlsColorCount - 1);
    if (index == int(m_selected))
        return;
    // Taken before m_selected changes, since afterwards the cell to be cleared of its edge is no
    // longer known.
    const QRect old = TZorbexColorGrid::CellRect(int(m_selected));
    m_selected = TxlsColor(index);
    pbColors->update(old);
    pbColors->update(TZorbexColorGrid::CellRect(index));
}

TxlsColor ChooseXLSColor(TxlsColor Color)
{
    // Over the active window, so it stays above a modal wizard.
    TZorbexXLSColorEditorF dialog(QApplication::activeWindow());
    dialog.SetSelected(Color);
    return dialog.exec() == QDialog::Accepted ? dialog.Selected() : Color;
}
