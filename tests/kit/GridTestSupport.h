#pragma once

// A grid for the tests: it records what it is asked to paint and the hooks it runs, and can
// refuse cells. Shown on the offscreen platform without frame or scroll bars unless a test
// asks for them, so that its viewport has exactly the size given.

#include "kit/SoGrids.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace gridtest {

struct PaintedCell
{
    int col;
    int row;
    QRect rect;
    TGridDrawState state;
};

class RecordingGrid : public TsohoCustomGrid
{
public:
    explicit RecordingGrid(QWidget *parent = nullptr) : TsohoCustomGrid(parent) {}

    std::vector<PaintedCell> painted;
    std::vector<QString> events;
    std::function<bool(int, int)> selectable;
    bool editable = true;
    bool clearDrawFixed = false;

    const PaintedCell *PaintedAt(int col, int row) const
    {
        for (const PaintedCell &cell : painted)
            if (cell.col == col && cell.row == row)
                return &cell;
        return nullptr;
    }

    // Paints the viewport into an image, recording the cells drawn.
    QImage Picture()
    {
        painted.clear();
        return viewport()->grab().toImage();
    }

    void Log(const QString &text) { events.push_back(text); }
    TGridCoord Current() const { return {Col(), Row()}; }
    TGridCoord TopLeft() const { return {LeftCol(), TopRow()}; }

protected:
    void DrawCell(QPainter &, int ACol, int ARow, const QRect &ARect, TGridDrawState AState,
                  bool &DrawFixed) override
    {
        painted.push_back({ACol, ARow, ARect, AState});
        if (clearDrawFixed)
            DrawFixed = false;
    }
    bool SelectCell(int ACol, int ARow) override { return selectable ? selectable(ACol, ARow) : true; }
    bool CanEditCell(int, int) override { return editable; }
    void ColumnMoved(int FromIndex, int ToIndex) override
    {
        Log(QStringLiteral("ColumnMoved %1 %2").arg(FromIndex).arg(ToIndex));
    }
    void RowMoved(int FromIndex, int ToIndex) override
    {
        Log(QStringLiteral("RowMoved %1 %2").arg(FromIndex).arg(ToIndex));
    }
    void SizeChanged(int OldColCount, int OldRowCount) override
    {
        Log(QStringLiteral("SizeChanged %1 %2").arg(OldColCount).arg(OldRowCount));
    }
};

// Shows a grid whose viewport is width x height pixels and gives it the focus.
inline void ShowGrid(TsohoCustomGrid &grid, int width, int height, TScrollStyle bars = ssNone)
{
    grid.SetBorderStyle(bsNone);
    grid.SetScrollBars(bars);
    grid.resize(width, height);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus();
    QApplication::processEvents();
}

// The point in the middle of a cell, in viewport coordinates.
inline QPoint CellCentre(const TsohoCustomGrid &grid, int col, int row)
{
    return grid.CellRect(col, row).center();
}

inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInvalidGridOperation &error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace gridtest
