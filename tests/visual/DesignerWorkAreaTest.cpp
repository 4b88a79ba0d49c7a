// The designer's canvas: zoom, the mapping between diagram units and pixels, scrolling, the
// extent, the painting order and the whole-diagram picture, on real widgets offscreen.
#include "tests/visual/DesignerTestObjects.h"

#include "platform/Exception.h"
#include "visual/designer/VQDSchema.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QColor PixelAt(const QImage &Image, int X, int Y)
{
    return QColor(Image.pixel(X, Y));
}

bool HasColorIn(const QImage &Image, const QRect &R, const QColor &Color)
{
    for (int y = std::max(0, R.top()); y <= std::min(Image.height() - 1, R.bottom()); ++y)
        for (int x = std::max(0, R.left()); x <= std::min(Image.width() - 1, R.right()); ++x)
            if (PixelAt(Image, x, y) == Color)
                return true;
    return false;
}
} // namespace

TEST(DesignerWorkArea, StartsWithThePartsDefaults)
{
    TvQDWorkArea wa(nullptr);
    EXPECT_EQ(wa.Zoom(), 100);
    EXPECT_EQ(wa.ToolMode, 0);
    EXPECT_EQ(wa.DiagramWidth(), 300);
    EXPECT_EQ(wa.DiagramHeight(), 300);
    EXPECT_EQ(wa.OutlineDelay, 50);
    EXPECT_EQ(wa.lineWidth(), 2);
    EXPECT_EQ(wa.frameShadow(), QFrame::Sunken);
    EXPECT_EQ(wa.Database(), nullptr);
    EXPECT_EQ(wa.DefaultLinkColor, clBlack);

    const TvQDWorkAreaOptions *o = wa.Options();
    QStringList order;
    const QMetaObject *mo = o->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        order << QString::fromLatin1(mo->property(i).name());
    EXPECT_EQ(order, QStringList({"HideSelection", "DragFieldName", "Flat", "FlatCaptionBtns", "ObjectBorder",
                                  "ObjectColor", "ObjectFontColor", "ObjectActiveColor", "ObjectActiveFontColor",
                                  "ItemColor", "ItemFontColor", "ItemActiveColor", "ItemActiveFontColor", "ShowGrid",
                                  "ShowIcons"}));
    EXPECT_TRUE(o->HideSelection);
    EXPECT_FALSE(o->DragFieldName);
    EXPECT_FALSE(o->Flat);
    EXPECT_TRUE(o->FlatCaptionBtns);
    EXPECT_EQ(o->ObjectBorder, edgeEtched);
    EXPECT_EQ(o->ObjectActiveColor, TColor(0x808080));
    EXPECT_EQ(o->ItemActiveColor, clAqua);
    EXPECT_TRUE(o->GetShowGrid());
    EXPECT_TRUE(o->GetShowIcons());
    EXPECT_TRUE(o->ObjectFont().bold());
    EXPECT_FALSE(o->ItemFont().bold());
    EXPECT_EQ(o->ItemFont().family(), QStringLiteral("Arial"));
    EXPECT_GT(wa.ObjectTextHeight(), 0);

    // Our own pictures, masked from their top-left pixel; the zoom cursors are pictures too.
    EXPECT_FALSE(wa.ButtonsPicture().IsNull());
    EXPECT_FALSE(wa.ButtonsPicture().Mask.isNull());
    EXPECT_FALSE(wa.TableIcon().Mask.isNull());
    EXPECT_FALSE(wa.FieldPicture().IsNull());
    EXPECT_FALSE(wa.KeyFieldPicture().IsNull());
    const QImage mask = wa.ButtonsPicture().Mask.toImage();
    EXPECT_EQ(QColor(mask.pixel(0, 0)), QColor(Qt::white)) << "the top-left colour is transparent";
    EXPECT_EQ(QColor(mask.pixel(1, 1)), QColor(Qt::black)) << "the cross is drawn";
    EXPECT_EQ(TvQDWorkArea::Cursor(TvQDWorkArea::crZoomIn).shape(), Qt::BitmapCursor);
    EXPECT_EQ(TvQDWorkArea::Cursor(TvQDWorkArea::crZoomOut).shape(), Qt::BitmapCursor);
}

TEST(DesignerWorkArea, ZoomTakesTenToThousandAndReportsEachChange)
{
    TvQDWorkArea wa(nullptr);
    int events = 0;
    wa.OnZoomChange = [&](QObject *) { ++events; };
    const struct {
        int value;
        int zoom;
        int events;
    } cases[] = {{9, 100, 0}, {1001, 100, 0}, {100, 100, 0}, {10, 10, 1}, {1000, 1000, 2}, {1000, 1000, 2}, {250, 250, 3}};
    for (const auto &c : cases) {
        wa.SetZoom(c.value);
        EXPECT_EQ(wa.Zoom(), c.zoom) << c.value;
        EXPECT_EQ(events, c.events) << c.value;
    }
}

TEST(DesignerWorkArea, MappingFollowsZoomAndScrollPosition)
{
    ShownWorkArea wa;
    wa->SetDiagramWidth(2000);
    wa->SetDiagramHeight(2000);
    wa->SetZoom(200);
    wa->SetScrollPosition(Qt::Horizontal, 40);
    EXPECT_EQ(wa->HorzPosition(), 40);
    EXPECT_EQ(wa->DiagramToClient(QRect(100, 0, 50, 10)).left(), 120);
    EXPECT_EQ(wa->DiagramToClient(QRect(100, 0, 50, 10)).width(), 100);
    QPoint p(120, 30);
    wa->ClientToDiagram(&p, 1);
    EXPECT_EQ(p, QPoint(100, 15));
    // The mouse handlers truncate: pixel 121 is diagram 40 + 121 x 100 div 200 = 100.
    EXPECT_EQ(wa->Mapping().MouseToDiagram(QPoint(121, 0)).x(), 100);

    // Scroll bars count diagram units: the page is the client size at the zoom.
    EXPECT_EQ(wa->horizontalScrollBar()->pageStep(), wa->viewport()->width() * 100 / 200);
}

TEST(DesignerWorkArea, LineScrollMovesTwentyUnits)
{
    ShownWorkArea wa;
    wa->SetDiagramHeight(3000);
    wa->SetZoom(50);
    const QRect box(0, 100, 10, 10);
    const int before = wa->DiagramToClient(box).top();
    wa->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wa->VertPosition(), 20);
    EXPECT_EQ(before - wa->DiagramToClient(box).top(), 10);
    wa->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(wa->VertPosition(), 3000 - wa->viewport()->height() * 100 / 50);
}

TEST(DesignerWorkArea, WheelDoesNotScroll)
{
    ShownWorkArea wa;
    wa->SetDiagramHeight(3000);
    QWheelEvent wheel(QPointF(50, 50), wa->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wa->viewport(), &wheel);
    EXPECT_EQ(wa->VertPosition(), 0);
}

TEST(DesignerWorkArea, ExtentGrowsWithBoxesAndShrinksOnlyAtTheEnd)
{
    ShownWorkArea wa;
    wa->BeginUpdate();
    wa->EndUpdate();
    EXPECT_EQ(wa->DiagramWidth(), 0);
    EXPECT_EQ(wa->DiagramHeight(), 0);

    TestBox *box = AddBox(*wa, 0, 0, 100, 100);
    int changes = 0;
    wa->OnChange = [&](QObject *) { ++changes; };
    box->MoveBy(1000, 0);
    EXPECT_EQ(box->Left(), 1000);
    EXPECT_EQ(wa->DiagramWidth(), 1100);
    EXPECT_GT(changes, 0);
    box->MoveBy(-900, 0);
    EXPECT_EQ(wa->DiagramWidth(), 1100) << "a move does not shrink the extent";
    // While updating nothing follows; the end shrinks to the content.
    wa->BeginUpdate();
    box->MoveBy(0, 500);
    EXPECT_EQ(wa->DiagramHeight(), 100);
    wa->EndUpdate();
    EXPECT_EQ(wa->DiagramWidth(), 200);
    EXPECT_EQ(wa->DiagramHeight(), 600);
}

TEST(DesignerWorkArea, BringToFrontAndListAccessors)
{
    TvQDWorkArea wa(nullptr);
    TestBox *a = AddBox(wa, 0, 0, 100, 100);
    TestBox *b = AddBox(wa, 0, 0, 100, 100);
    TestBox *c = AddBox(wa, 0, 0, 100, 100);
    ASSERT_EQ(wa.Tables, (QList<TvQDPlotObject *>{c, b, a}));
    wa.BringToFront(a);
    EXPECT_EQ(wa.Tables, (QList<TvQDPlotObject *>{a, c, b}));
    EXPECT_EQ(wa.ObjectCount(), 3);
    EXPECT_EQ(wa.GetObject(2), b);
    EXPECT_EQ(wa.GetObject(3), nullptr);
    EXPECT_EQ(wa.GetObject(-1), nullptr);
    EXPECT_EQ(wa.SingleSelected(), nullptr);
    wa.Selection = {b};
    EXPECT_EQ(wa.SingleSelected(), b);
    wa.Selection = {b, c};
    EXPECT_EQ(wa.SingleSelected(), nullptr);
    EXPECT_EQ(wa.GetSelected(1), c);
    // Selecting a box brings it to the front.
    b->SetSelected(true);
    EXPECT_EQ(wa.Tables.first(), b);
    // A freed box leaves every list.
    delete b;
    EXPECT_EQ(wa.Tables, (QList<TvQDPlotObject *>{a, c}));
    EXPECT_EQ(wa.Selection, (QList<TvQDPlotObject *>{c}));
}

TEST(DesignerWorkArea, UpperBoxCoversLowerOneAndTheLink)
{
    ShownWorkArea wa;
    wa->SetColor(clWhite);
    wa->Options()->ObjectColor = clYellow;
    auto *line = new TestLine(wa.wa, 150);
    wa->Links.append(line);
    TestBox *lower = AddBox(*wa, 100, 100, 200, 150, 3);
    TestBox *upper = AddBox(*wa, 200, 105, 200, 150, 3);
    upper->SetSelected(true);
    wa->Selection = {upper};
    ASSERT_EQ(wa->Tables.first(), upper);

    const QColor red(255, 0, 0);
    const QColor grey(128, 128, 128);
    QImage shot = wa->viewport()->grab().toImage();
    EXPECT_TRUE(HasColorIn(shot, QRect(0, 140, 90, 20), red)) << "the line shows outside the boxes";
    EXPECT_FALSE(HasColorIn(shot, wa->DiagramToClient(lower->GetBounds()), red));
    EXPECT_FALSE(HasColorIn(shot, wa->DiagramToClient(upper->GetBounds()), red));
    // Where the captions overlap the upper (selected) box's caption shows.
    EXPECT_EQ(PixelAt(shot, 250, 110), grey);
    EXPECT_EQ(PixelAt(shot, 150, 103), QColor(255, 255, 0));

    // Outline mode: the selected box is a grey frame over what lies under it.
    wa->SetDragOutline(true);
    shot = wa->viewport()->grab().toImage();
    EXPECT_EQ(PixelAt(shot, 250, 110), QColor(255, 255, 0)) << "the lower caption shows through";
    EXPECT_EQ(PixelAt(shot, 200, 200), grey) << "the frame lies over the lower box";
    EXPECT_EQ(PixelAt(shot, 399, 200), grey);
    EXPECT_TRUE(HasColorIn(shot, QRect(320, 140, 60, 20), red)) << "the line passes under the outline";
    EXPECT_EQ(PixelAt(shot, 350, 200), QColor(255, 255, 255)) << "the background fills the frame";
}

TEST(DesignerWorkArea, SlowPaintWhileDraggingSwitchesToOutlines)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 10, 10, 200, 100);
    box->PaintDelayMs = 60;
    (void)wa->viewport()->grab();
    EXPECT_FALSE(wa->DragOutline()) << "only a drag switches";
    wa->Dragging = true;
    // A paint within the delay keeps the boxes whole (a long delay: the machine may be busy).
    wa->OutlineDelay = 5000;
    (void)wa->viewport()->grab();
    EXPECT_FALSE(wa->DragOutline());
    wa->OutlineDelay = 50;
    (void)wa->viewport()->grab();
    EXPECT_TRUE(wa->DragOutline());
}

TEST(DesignerWorkArea, UpdatingSuppressesPaintingAndScrollBars)
{
    ShownWorkArea wa;
    wa->SetColor(clWhite);
    (void)wa->viewport()->grab();
    wa->BeginUpdate();
    wa->SetColor(clRed);
    wa->SetDiagramHeight(5000);
    EXPECT_EQ(wa->verticalScrollBar()->maximum(), 0) << "no scroll-bar update while updating";
    wa->EndUpdate();
    const QImage shot = wa->viewport()->grab().toImage();
    EXPECT_EQ(PixelAt(shot, 5, 5), QColor(255, 0, 0));
}

TEST(DesignerWorkArea, DrawToGraphicPaintsTheWholeDiagramAtFullSize)
{
    TvQDWorkArea wa(nullptr);
    wa.SetColor(clWhite);
    wa.Options()->ObjectColor = clYellow;
    TestBox *box = AddBox(wa, 500, 400, 100, 60, 2);
    wa.SetZoom(250);
    wa.SetDiagramWidth(640);
    wa.SetDiagramHeight(480);
    wa.DrawToGraphic(nullptr);
    QImage picture;
    wa.DrawToGraphic(&picture);
    EXPECT_EQ(picture.size(), QSize(650, 490));
    EXPECT_EQ(picture.depth(), 8);
    EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
    EXPECT_FALSE(wa.DrawingAll);
    // Drawn at 100 %: the box's caption lies at its diagram coordinates, not zoomed.
    EXPECT_EQ(PixelAt(picture, 540, 400 + box->CaptionHeight() / 2), QColor(255, 255, 0));
    EXPECT_EQ(PixelAt(picture, 610, 420), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(picture, 5, 5), QColor(255, 255, 255));
}

TEST(DesignerWorkArea, DrawToGraphicRefusesAPictureItCannotAllocate)
{
    TvQDWorkArea wa(nullptr);
    wa.SetDiagramWidth(2000000);
    wa.SetDiagramHeight(2000000);
    QImage picture(3, 3, QImage::Format_RGB32);
    try {
        wa.DrawToGraphic(&picture);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("2000010 x 2000010"))) << e.Message().toStdString();
    }
    EXPECT_EQ(picture.size(), QSize(3, 3));
    EXPECT_FALSE(wa.DrawingAll);
}
