// The import wizard's mapping pages: dBASE, XML and Access field pairs, the CSV column page and
// the fixed-width column page.
#include "import/widgets/ImportF.h"

#include "import/Zorbin2Common.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "kit/SoGrids.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>

#include <vector>

using importf::FocusFirst;

namespace {

// A column, position or size text: its number, or Missing when it is empty or none.
int NumberOr(const QString &Text, int Missing)
{
    // toInt gives 0 for a text it cannot read, so ok is what tells a real 0 from a blank: " 12 "
    // gives 12, "0" gives 0 and "" gives Missing. Position 0 is a valid start of a field, so the
    // fixed-width code passes -1 as Missing.
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : Missing;
}

void FocusItem(QTreeWidget *List, QTreeWidgetItem *Item)
{
    // Current and selected are separate states in Qt and MapAdd and MapRemove test both, so both
    // are set here. Item must not be null.
    List->clearSelection();
    List->setCurrentItem(Item);
    Item->setSelected(true);
}

// The fixed-width columns of a field item: 1 position, 2 size.
constexpr int kPos = 1;
constexpr int kSize = 2;

} // namespace

// ---- dBASE, XML and Access pages ---------------------------------------------------------

void TfmImportWizard::MapAdd(TMapPage &M)
{
    QTreeWidgetItem *dest = M.lstDataSet->currentItem();
    QTreeWidgetItem *source = M.lstFields->currentItem();
    if (!dest || !source || !dest->isSelected() || !source->isSelected())
        return;
    // The row copies both texts before dest is deleted below. The source item stays in its list,
    // so one source field can feed several table fields.
    auto *row = new QTreeWidgetItem(M.lstMap, {dest->text(0), QStringLiteral("="), source->text(0)});
    FocusItem(M.lstMap, row);
    // Deleting an item also takes it out of its tree, so the list no longer offers a table field
    // that has been mapped.
    delete dest;
    FocusFirst(M.lstDataSet);
    FocusFirst(M.lstMap);
    UpdateButtons();
}

void TfmImportWizard::MapAutoFill(TMapPage &M)
{
    {
        // The lists stay silent while half rebuilt. The inner block ends before UpdateButtons,
        // which then finds them finished and their signals as they were.
        const QSignalBlocker a(M.lstDataSet), b(M.lstFields), c(M.lstMap);
        M.lstMap->clear();
        FillDestinationList(M.lstDataSet);
        // Pairs go by position, not by name, and the shorter list sets the count: 5 source fields
        // against 3 table fields give 3 rows, and the last 2 sources stay unpaired.
        const int n = qMin(M.lstFields->topLevelItemCount(), M.lstDataSet->topLevelItemCount());
        // Running from the end keeps the lower indexes valid while items are deleted, and
        // inserting at 0 restores the order: for n = 3 the rows go in as 2, 1, 0 and stand as 0,
        // 1, 2.
        for (int i = n - 1; i >= 0; --i) {
            QTreeWidgetItem *dest = M.lstDataSet->topLevelItem(i);
            M.lstMap->insertTopLevelItem(0, new QTreeWidgetItem({dest->text(0), QStringLiteral("="),
                                                                 M.lstFields->topLevelItem(i)->text(0)}));
            delete dest;
        }
        FocusFirst(M.lstMap);
        FocusFirst(M.lstDataSet);
    }
    UpdateButtons();
}

void TfmImportWizard::MapRemove(TMapPage &M)
{
    QTreeWidgetItem *row = M.lstMap->currentItem();
    if (!row || !row->isSelected())
        return;
    // The field returns at the end of the list, not at its old place. The source field needs no
    // return, since MapAdd left it where it was.
    new QTreeWidgetItem(M.lstDataSet, {row->text(0)});
    delete row;
    FocusFirst(M.lstMap);
    FocusFirst(M.lstDataSet);
    UpdateButtons();
}

void TfmImportWizard::MapClear(TMapPage &M)
{
    M.lstMap->clear();
    FillDestinationList(M.lstDataSet);
    UpdateButtons();
}

// ---- CSV page ----------------------------------------------------------------------------

int TfmImportWizard::SelectedCSVColumn() const
{
    // The result counts from 1; 0 stands for no column, whether no field is current, its text is
    // blank or its number is negative.
    QTreeWidgetItem *item = lstCSVFields->currentItem();
    return item ? qMax(0, NumberOr(item->text(1), 0)) : 0;
}

void TfmImportWizard::lstCSVFieldsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (QTreeWidgetItem *item = lstCSVFields->currentItem()) {
        // Showing the field's column is no change of it.
        const QSignalBlocker block(cbCSVCol);
        // A text the box does not hold gives -1, which qMax turns into the first entry.
        const int index = cbCSVCol->findText(item->text(1));
        cbCSVCol->setCurrentIndex(qMax(0, index));
    }
    // sgrCSVDrawCell looks up the current field's column while painting, so the highlight moves
    // only with a repaint.
    sgrCSV->viewport()->update();
    UpdateButtons();
}

void TfmImportWizard::cbCSVColChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (QTreeWidgetItem *item = lstCSVFields->currentItem())
        item->setText(1, cbCSVCol->currentText());
    sgrCSV->viewport()->update();
    UpdateButtons();
}

void TfmImportWizard::sgrCSVMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                      int Y)
{
    Q_UNUSED(Sender)
    Q_UNUSED(Button)
    Q_UNUSED(Shift)
    QTreeWidgetItem *item = lstCSVFields->currentItem();
    if (!item)
        return;
    // Only the column of the cell counts. Grid columns start at 0 and field texts at 1, so a click
    // on grid column 2 writes "3".
    int col = -1, row = -1;
    sgrCSV->MouseToCell(X, Y, col, row);
    if (col < 0)
        return;
    // A second click on the field's column takes it away.
    item->setText(1, NumberOr(item->text(1), 0) == col + 1 ? QString() : QString::number(col + 1));
    // Setting a text from code is no change of selection, so the handler is called directly to
    // bring the column box, grid and buttons into line.
    lstCSVFieldsChange(lstCSVFields);
}

void TfmImportWizard::buCSVAutoFillClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    // A first line that names the table's fields is a header: each field it names takes its
    // column, and the header is not imported; without one the fields take the columns in order.
    QStringList fields, header;
    std::vector<int> columns;
    for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
        fields << lstCSVFields->topLevelItem(i)->text(0);
    // Row 0 of the grid is its heading, so the file's first line is read from row 1.
    for (int c = 0; c < sgrCSV->ColCount(); ++c) {
        columns.push_back(c + 1);
        header << sgrCSV->Cells(c, 1);
    }
    bool named = false;
    // The result is read by field index, so it needs an entry for each field; 0 or less leaves
    // that field blank.
    const std::vector<int> taken = importf::AutoFillColumns(fields, columns, header, named);
    for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
        lstCSVFields->topLevelItem(i)->setText(1, taken[size_t(i)] > 0 ? QString::number(taken[size_t(i)]) : QString());
    // Only a skip count of 0 is raised; a number already set is kept.
    if (named && edCSVSkip->value() == 0)
        edCSVSkip->setValue(1);
    lstCSVFieldsChange(lstCSVFields);
}

void TfmImportWizard::buCSVClearClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
        lstCSVFields->topLevelItem(i)->setText(1, QString());
    lstCSVFieldsChange(lstCSVFields);
}

void TfmImportWizard::edCSVSkipChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    m_csvSkipLines = edCSVSkip->value();
}

void TfmImportWizard::sgrCSVDrawCell(QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                     TGridDrawState State)
{
    Q_UNUSED(Sender)
    const int k = SelectedCSVColumn();
    const QPalette &pal = sgrCSV->palette();
    const QString text = sgrCSV->Cells(ACol, ARow);
    Canvas.save();
    Canvas.setClipRect(Rect);
    if (ARow == 0) {
        Canvas.fillRect(Rect, pal.color(QPalette::Button));
        QFont font = sgrCSV->font();
        // k counts from 1 and ACol from 0, so column 3 is ACol 2. With no column chosen, k - 1 is
        // -1 and matches nothing.
        font.setBold(ACol == k - 1);
        Canvas.setFont(font);
        const QFontMetrics fm(font);
        const int x = Rect.left() + (Rect.width() - fm.horizontalAdvance(text)) / 2 - 1;
        const int y = Rect.top() + (Rect.height() - fm.height()) / 2 + 1;
        Canvas.setPen(pal.color(QPalette::ButtonText));
        Canvas.drawText(x, y + fm.ascent(), text);
    } else {
        const QFontMetrics fm(sgrCSV->font());
        Canvas.setFont(sgrCSV->font());
        Canvas.fillRect(Rect, pal.color(QPalette::Base));
        if (ACol == k - 1) {
            Canvas.fillRect(Rect.adjusted(0, 0, 0, 1), pal.color(QPalette::Highlight));
            Canvas.setPen(pal.color(QPalette::HighlightedText));
            Canvas.drawText(Rect.left() + 2, Rect.top() + (Rect.height() - fm.height()) / 2 + fm.ascent(), text);
        } else {
            Canvas.setPen(pal.color(QPalette::Text));
            Canvas.drawText(Rect.left() + 2, Rect.top() + 2 + fm.ascent(), text);
        }
        if (State.testFlag(gdFocused) && sgrCSV->hasFocus()) {
            QPen pen(pal.color(QPalette::Text), 1, Qt::DotLine);
            Canvas.setPen(pen);
            Canvas.setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges just outside the rectangle, so both
            // are pulled in to stay within the clip.
            Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
        }
    }
    Canvas.restore();
}

// ---- fixed-width page --------------------------------------------------------------------

void TfmImportWizard::lstTXTFieldsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (QTreeWidgetItem *item = lstTXTFields->currentItem()) {
        // The viewer reports the selection it is given; that is no choice of the user's.
        m_txtSyncing = true;
        TXTViewer->SetSelection(NumberOr(item->text(kPos), -1), NumberOr(item->text(kSize), -1));
        m_txtSyncing = false;
        TXTViewer->viewport()->update();
    }
    UpdateButtons();
}

void TfmImportWizard::TXTViewerSelectionChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (m_txtSyncing)
        return;
    if (QTreeWidgetItem *item = lstTXTFields->currentItem()) {
        int position = -1, size = -1;
        TXTViewer->GetSelection(position, size);
        // A separator dragged past the other end bounds no column.
        const bool any = TXTViewer->Selection().IsValid() && position >= 0 && size > 0;
        // Position and size are set or blanked together, because the loops below pass over a field
        // that lacks either one.
        item->setText(kPos, any ? QString::number(position) : QString());
        item->setText(kSize, any ? QString::number(size) : QString());
    }
    UpdateButtons();
}

void TfmImportWizard::ClearTXTFieldsAt(int Column)
{
    for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstTXTFields->topLevelItem(i);
        const int p = NumberOr(item->text(kPos), -1);
        const int s = NumberOr(item->text(kSize), -1);
        if (p < 0 || s < 0)
            continue;
        // Either end counts: a field at 10 with size 5 is cleared by column 10 or 15, and so is a
        // neighbour that starts at 15.
        if (p == Column || p + s == Column) {
            item->setText(kPos, QString());
            item->setText(kSize, QString());
        }
    }
    UpdateButtons();
}

void TfmImportWizard::TXTViewerDeleteArrow(QObject *Sender, int Column)
{
    Q_UNUSED(Sender)
    ClearTXTFieldsAt(Column);
}

void TfmImportWizard::TXTViewerArrowOverlap(QObject *Sender, int Column)
{
    Q_UNUSED(Sender)
    ClearTXTFieldsAt(Column);
}

void TfmImportWizard::TXTViewerMoveArrow(QObject *Sender, int OldColumn, int NewColumn)
{
    Q_UNUSED(Sender)
    for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstTXTFields->topLevelItem(i);
        int p = NumberOr(item->text(kPos), -1);
        int s = NumberOr(item->text(kSize), -1);
        if (p < 0 || s < 0)
            continue;
        if (p == OldColumn) {
            // A column to the end of the line still runs there.
            if (s < TXTColumnToLineEnd)
                s = p + s - NewColumn;
            // The size above is worked out from the old position, so p changes last. Moving 10 to
            // 12 on a field at 10 with size 5 gives 10 + 5 - 12 = 3, and the end stays at 15.
            p = NewColumn;
        } else if (p + s == OldColumn) {
            // Moving the end from 15 to 18 on a field at 10 gives size 8. A neighbour that starts
            // at 15 is moved in the same loop, so the two stay joined.
            s = NewColumn - p;
        } else {
            continue;
        }
        // A fast drag can carry one end past the other within one move, where no overlap is
        // seen: the field is then gone as with an overlap, never left with a negative size.
        if (p < 0 || s <= 0) {
            item->setText(kPos, QString());
            item->setText(kSize, QString());
        } else {
            item->setText(kPos, QString::number(p));
            item->setText(kSize, QString::number(s));
        }
    }
    UpdateButtons();
}

void TfmImportWizard::buTXTClearClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
        lstTXTFields->topLevelItem(i)->setText(kPos, QString());
        lstTXTFields->topLevelItem(i)->setText(kSize, QString());
    }
    // The current field is blank now, so this passes -1, -1 to the viewer and refreshes the
    // buttons.
    lstTXTFieldsChange(lstTXTFields);
}

void TfmImportWizard::edTXTSkipChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    m_txtSkipLines = edTXTSkip->value();
}
