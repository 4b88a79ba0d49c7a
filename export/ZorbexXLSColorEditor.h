#pragma once

// The dialog that picks one of the 40 named Excel colours from a grid of swatches.

#include "export/ZorbexXLSFormats.h"

#include <QDialog>
#include <QWidget>

class QPushButton;
class TZorbexXLSColorEditorF;

// The swatch grid: 5 rows of 8 cells of 22 x 22 pixels, cell k showing colour k.
class TZorbexColorGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TZorbexColorGrid(TZorbexXLSColorEditorF *Editor);

    static constexpr int CellSize = 22;
    // The colour under a point: (X div 22) + 8 * (Y div 22), at most the last colour.
    static int CellAt(int X, int Y);
    static QRect CellRect(int Index);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    TZorbexXLSColorEditorF *m_editor;
};

class TZorbexXLSColorEditorF : public QDialog
{
    Q_OBJECT
public:
    explicit TZorbexXLSColorEditorF(QWidget *Parent = nullptr);

    TZorbexColorGrid *pbColors = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    TxlsColor Selected() const { return m_selected; }
    void SetSelected(TxlsColor Value);

private:
    TxlsColor m_selected = clrBlack;
};

// Shows the dialog on Color; the chosen colour after OK, else Color.
TxlsColor ChooseXLSColor(TxlsColor Color);
