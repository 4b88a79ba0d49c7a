#pragma once

// A small list box of the tests' own for the designer's work area: rows with a caption and a
// second column, counting their paints and the list's reloads.
#include "visual/designer/VQDLists.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDWorkArea.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <thread>

class TestRow : public TvQDListItem
{
public:
    TestRow(TvQDList *List, QString Caption, QString Type)
        : TvQDListItem(List), m_caption(std::move(Caption)), m_type(std::move(Type))
    {
    }
    static inline int Painted = 0;

    QString GetCaption() const override { return m_caption; }
    QString GetColumnText(int Column) const override
    {
        return Column == 0 ? m_caption : Column == 1 ? m_type : QString();
    }
    void PaintColumns(QPainter &DC, const QBrush &Brush, const QRect &Rect) override
    {
        ++Painted;
        DC.fillRect(Rect, Brush);
    }
    void PaintShort(QPainter &DC, const QBrush &Brush, const QRect &Rect) override
    {
        ++Painted;
        TvQDListItem::PaintShort(DC, Brush, Rect);
    }

private:
    QString m_caption;
    QString m_type;
};

class TestList : public TvQDList
{
public:
    using TvQDList::TvQDList;
    int Rows = 0;
    int Reloads = 0;
    QString FirstCaption = QStringLiteral("Field name");

    void CreateHeader() override
    {
        TvQDList::CreateHeader();
        Header()->Add(FirstCaption, 30);
        Header()->Add(QStringLiteral("Field type"), 30);
    }
    void Reload() override
    {
        ++Reloads;
        ClearItems();
        for (int i = 0; i < Rows; ++i)
            Items.push_back(std::make_unique<TestRow>(this, QStringLiteral("col%1").arg(i), QStringLiteral("int(11)")));
        TvQDList::Reload();
    }
};

// A box class whose geometry tests set as stored, without the work area's bookkeeping.
template <class Box>
class Placed : public Box
{
public:
    using Box::Box;
    void Place(int L, int T, int W, int H)
    {
        this->m_left = L;
        this->m_top = T;
        this->m_width = W;
        this->m_height = H;
        this->m_savedHeight = H;
    }
};

class TestBox : public Placed<TvQDListPlotObject>
{
public:
    using Placed<TvQDListPlotObject>::Placed;
    // A paint takes this long (to drive the work area's outline switch).
    int PaintDelayMs = 0;
    int Refreshes = 0;

    TestList *Rows() const { return static_cast<TestList *>(List()); }
    void SetRows(int N)
    {
        Rows()->Rows = N;
        Rows()->Reload();
    }
    TvQDList *CreateList() override { return new TestList(this); }
    QImage GetIconBitmap() const override { return WorkArea()->TableIcon().Image; }
    QBitmap GetIconMask() const override { return WorkArea()->TableIcon().Mask; }
    void Paint(QPainter &DC) override
    {
        if (PaintDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(PaintDelayMs));
        TvQDListPlotObject::Paint(DC);
    }
    void Refresh() override
    {
        ++Refreshes;
        TvQDListPlotObject::Refresh();
    }
};

// A horizontal red line across the diagram, standing in for a link.
class TestLine : public TvQDFloatObject
{
public:
    TestLine(TvQDWorkArea *WorkArea, int Y) : TvQDFloatObject(WorkArea), m_y(Y) {}
    void Paint(QPainter &DC) override
    {
        DC.save();
        DC.setPen(QPen(Qt::red, 3));
        DC.drawLine(0, m_y, 2000, m_y);
        DC.restore();
    }
    void DropObject() override {}
    int HitTest(const QPoint &) override { return 0; }
    void KeyDown(int &, Qt::KeyboardModifiers) override {}
    void MouseLeave(TvQDMouseMsg &, int) override {}
    void MouseDown(TvQDMouseMsg &, int) override {}
    void MouseMove(TvQDMouseMsg &, int) override {}
    void MouseUp(TvQDMouseMsg &, int) override {}

private:
    int m_y;
};

// A box placed on the work area above all others, with Rows rows (short mode).
inline TestBox *AddBox(TvQDWorkArea &WA, int L, int T, int W, int H, int Rows = 0, const QString &Name = QString())
{
    auto *box = new TestBox(&WA);
    box->Place(L, T, W, H);
    WA.Tables.prepend(box);
    box->SetName(Name);
    box->SetRows(Rows);
    return box;
}

// A shown work area of a fixed size, its events ready.
struct ShownWorkArea {
    QWidget window;
    TvQDWorkArea *wa;
    ShownWorkArea(int W = 600, int H = 400)
    {
        window.resize(W, H);
        wa = new TvQDWorkArea(&window);
        wa->setGeometry(0, 0, W, H);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    TvQDWorkArea &operator*() { return *wa; }
    TvQDWorkArea *operator->() { return wa; }
};

// Saves a grab for a person to look at when TIDEWELL_GRAB_DIR names a folder.
inline void KeepGrab(const QImage &Image, const QString &Name)
{
    const QString dir = qEnvironmentVariable("TIDEWELL_GRAB_DIR");
    if (!dir.isEmpty())
        Image.save(QDir(dir).filePath(Name));
}

// A menu's captions in order, "-" for a separator.
inline QStringList MenuTexts(const QMenu *Menu)
{
    QStringList texts;
    for (const QAction *a : Menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

inline QAction *MenuAction(const QMenu *Menu, const QString &Text)
{
    for (QAction *a : Menu->actions())
        if (a->text() == Text)
            return a;
    return nullptr;
}
