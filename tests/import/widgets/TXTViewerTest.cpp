// The fixed-width text viewer: loading, separators and the selection by mouse, scrolling,
// painting, and the column a selection gives the text import.
#include "import/Zorbin2ASCII.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "platform/Exception.h"
#include "tests/support/TestSupport.h"

#include "../ReaderFixtures.h"

#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString WriteText(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes)
{
    const QString path = Dir.filePath(Name);
    tidewell::test::WriteBytes(path, Bytes);
    return path;
}

// A viewer on screen with characters 8 pixels wide and 16 high.
struct Viewer {
    Viewer()
    {
        View.resize(400, 200);
        View.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
        View.SetCharMetrics(8, 16);
    }
    QWidget *Port() { return View.viewport(); }
    void DoubleClick(int X) { QTest::mouseDClick(Port(), Qt::LeftButton, {}, QPoint(X, 60)); }
    void Click(int X) { QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(X, 60)); }
    void Drag(int From, const std::vector<int> &Through)
    {
        QTest::mousePress(Port(), Qt::LeftButton, {}, QPoint(From, 60));
        for (int x : Through) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 60), Port()->mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Port(), &move);
        }
        QTest::mouseRelease(Port(), Qt::LeftButton, {}, QPoint(Through.empty() ? From : Through.back(), 60));
    }
    std::vector<int> Positions()
    {
        std::vector<int> p;
        for (int i = 0; i < View.Arrows().Count(); ++i)
            p.push_back(View.Arrows().Items(i)->Position);
        return p;
    }
    TZorbin2TXTViewer View;
};

} // namespace

TEST(TXTViewer, LoadsTheFirstLinesAndMeasuresTheLongestWithoutTrailingBlanks)
{
    QTemporaryDir dir;
    QByteArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "line " + QByteArray::number(i) + "\r\n";
    TZorbin2TXTViewer view;
    view.LoadFromFile(WriteText(dir, "fifty.txt", fifty));
    EXPECT_EQ(view.Lines().size(), 20);
    EXPECT_EQ(view.Lines().at(19), "line 19");
    EXPECT_GT(view.CharWidth(), 0);
    EXPECT_GT(view.CharHeight(), 0);

    // Blanks around two characters count before them, not after: the longest line is 6.
    view.LoadFromFile(WriteText(dir, "two.txt", "  ab  \nabcdef\n"));
    EXPECT_EQ(view.MaxLineLength(), 6);
    // A right-aligned column stays within the scroll range.
    view.LoadFromFile(WriteText(dir, "right.txt", "       1234\n  5\n"));
    EXPECT_EQ(view.MaxLineLength(), 11);

    view.SetMaxLines(0);
    view.LoadFromFile(WriteText(dir, "all.txt", fifty));
    EXPECT_EQ(view.Lines().size(), 50);

    const QStringList before = view.Lines();
    for (const auto &[name, message] : {std::pair{QString(), QString("File name is not specified")},
                                        std::pair{dir.filePath("none.txt"),
                                                  QString("File %1 does not exist").arg(dir.filePath("none.txt"))}}) {
        try {
            view.LoadFromFile(name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_EQ(view.Lines(), before);
    }
}

TEST(TXTViewer, DoubleClicksSnapToCharacterBoundaries)
{
    // x clicked, separator expected (0: none).
    const struct {
        int X, Expected;
    } cases[] = {{36, 32}, {35, 32}, {37, 40}, {5, 8}, {3, 0}, {12, 8}};
    for (const auto &c : cases) {
        Viewer v;
        v.DoubleClick(c.X);
        if (c.Expected == 0) {
            EXPECT_EQ(v.View.Arrows().Count(), 0) << c.X;
            continue;
        }
        ASSERT_EQ(v.View.Arrows().Count(), 1) << c.X;
        EXPECT_EQ(v.View.Arrows().Items(0)->Position, c.Expected) << c.X;
        EXPECT_EQ(v.View.ColumnOf(c.Expected), c.Expected / 8 - 1);
    }
    Viewer v;
    v.DoubleClick(36);
    v.DoubleClick(34); // within 3 pixels of 32: removes it
    EXPECT_EQ(v.View.Arrows().Count(), 0);
}

TEST(TXTViewer, ClicksSelectAndUnselectTheColumnBetweenSeparators)
{
    Viewer v;
    std::vector<int> changes;
    v.View.OnSelectionChange = [&](QObject *) { changes.push_back(1); };
    for (int x : {16, 56, 96})
        v.DoubleClick(x);
    int p = 0, s = 0;
    v.Click(40);
    v.View.GetSelection(p, s);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(s, 5);
    EXPECT_FALSE(changes.empty());
    v.Click(30);
    v.View.GetSelection(p, s);
    EXPECT_EQ(p, -1);
    EXPECT_EQ(s, -1);
    // After the last separator the column runs to the end of the line; a second click takes it
    // away.
    v.Click(200);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(11, TXTColumnToLineEnd));
    v.Click(120);
    v.View.GetSelection(p, s);
    EXPECT_EQ(p, -1);

    v.View.SetSelection(6, 5);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(6, 5));
    // A range without separators at both ends selects nothing.
    v.View.SetSelection(1, 3);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(-1, -1));

    // A double click inside the selection ends it (its first press already unselects the column,
    // and the new separator splits it); deleting one of its ends does too.
    v.View.SetSelection(1, 5);
    v.DoubleClick(40);
    EXPECT_FALSE(v.View.Selection().IsValid());
    v.View.SetSelection(6, 5);
    ASSERT_TRUE(v.View.Selection().IsValid());
    int deleted = -2;
    v.View.OnDeleteArrow = [&](QObject *, int Column) { deleted = Column; };
    v.DoubleClick(97);
    EXPECT_EQ(deleted, 11);
    EXPECT_FALSE(v.View.Selection().IsValid());
    EXPECT_EQ(v.Positions(), (std::vector<int>{16, 56, 40}));
}

TEST(TXTViewer, TheTextBeforeTheFirstSeparatorIsAColumnToo)
{
    // A click before the first separator puts one at the start of the lines and selects the
    // column between; a click left of the lines' start does nothing.
    Viewer v;
    v.DoubleClick(40);
    v.Click(4);
    EXPECT_EQ(v.Positions(), (std::vector<int>{40}));
    v.Click(20);
    int p = -2, s = -2;
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(0, 4));
    EXPECT_EQ(v.Positions(), (std::vector<int>{40, 8}));
    // Once there, it is a separator like the others.
    v.Click(20);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(-1, -1));
    EXPECT_EQ(v.Positions(), (std::vector<int>{40, 8}));
}

TEST(TXTViewer, TheTextAfterTheLastSeparatorIsAColumnToTheEndOfTheLine)
{
    Viewer v;
    v.DoubleClick(40);
    v.Click(300);
    int p = -2, s = -2;
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(4, TXTColumnToLineEnd));
    // Highlighted from its separator to the viewer's right edge.
    EXPECT_EQ(v.View.Selection().Rect().left(), 40);
    EXPECT_EQ(v.View.Selection().Rect().right(), v.Port()->width() - 1);

    // Set back from a field, it is found again while no separator stands after it.
    v.View.SetSelection(-1, -1);
    EXPECT_FALSE(v.View.Selection().IsValid());
    v.View.SetSelection(4, TXTColumnToLineEnd);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(4, TXTColumnToLineEnd));
    // A separator set inside it ends it; the text after the new one is the column to the end now.
    v.DoubleClick(80);
    EXPECT_FALSE(v.View.Selection().IsValid());
    v.View.SetSelection(4, TXTColumnToLineEnd);
    EXPECT_FALSE(v.View.Selection().IsValid());
    v.Click(90);
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(9, TXTColumnToLineEnd));
    // Dragging its separator moves its start; it still runs to the end.
    v.Drag(80, {96});
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(11, TXTColumnToLineEnd));
}

TEST(TXTViewer, DraggingMovesMergesAndDropsSeparators)
{
    Viewer v;
    for (int x : {16, 56, 96})
        v.DoubleClick(x);
    std::vector<std::pair<int, int>> moves;
    std::vector<int> overlaps;
    v.View.OnMoveArrow = [&](QObject *, int From, int To) { moves.push_back({From, To}); };
    v.View.OnArrowOverlap = [&](QObject *, int Column) { overlaps.push_back(Column); };

    v.View.SetSelection(1, 5);
    v.Drag(56, {62, 72});
    EXPECT_EQ(v.Positions(), (std::vector<int>{16, 72, 96}));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{6, 7}, {7, 8}}));
    int p = 0, s = 0;
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(1, 7)) << "the highlight follows its end";
    EXPECT_EQ(v.View.Selection().Rect().right(), 71);

    // Onto another separator: the overlap is reported, and on release only the other one stays.
    v.Drag(72, {96});
    EXPECT_EQ(overlaps, std::vector<int>{11});
    EXPECT_EQ(v.Positions(), (std::vector<int>{16, 96}));
    EXPECT_FALSE(v.View.Selection().IsValid());

    // Dragged in front of the first character: gone.
    v.Drag(16, {2});
    EXPECT_EQ(v.Positions(), std::vector<int>{96});
    EXPECT_EQ(v.View.DraggedArrow(), nullptr);
}

TEST(TXTViewer, ScrollingMovesSeparatorsAndText)
{
    QTemporaryDir dir;
    Viewer v;
    v.View.LoadFromFile(WriteText(dir, "wide.txt", QByteArray(300, 'x') + "\n" + QByteArray(40, 'y') + "\n"));
    for (int x : {16, 96})
        v.DoubleClick(x);
    v.View.SetSelection(1, 10);
    QApplication::processEvents();
    ASSERT_TRUE(v.View.ScrollBars() & 1) << "the text is wider than the viewer";
    EXPECT_EQ(v.View.horizontalScrollBar()->maximum(), 299);

    v.View.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v.View.XOffset(), -80);
    EXPECT_EQ(v.Positions(), (std::vector<int>{-64, 16}));
    EXPECT_EQ(v.View.TopRuler()->Phase(), 10 * 9);
    int p = 0, s = 0;
    v.View.GetSelection(p, s);
    EXPECT_EQ(std::pair(p, s), std::pair(1, 10)) << "columns stay where they were in the text";
    v.View.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(v.View.XOffset(), -72);
    EXPECT_EQ(v.Positions(), (std::vector<int>{-56, 24}));
}

TEST(TXTViewer, PaintsTheHighlightAndSeparatorsInverted)
{
    Viewer v;
    for (int x : {40, 120})
        v.DoubleClick(x);
    v.View.SetSelection(4, 10);
    QApplication::processEvents();
    const QImage shot = v.Port()->grab().toImage();
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 64; };
    EXPECT_TRUE(dark(80, 100)) << "inside the highlight";
    EXPECT_FALSE(dark(200, 100)) << "outside it";
    // The separator on the white ground is dark; the one at the highlight's edge is not lost.
    v.View.Selection().Clear();
    QApplication::processEvents();
    const QImage plain = v.Port()->grab().toImage();
    EXPECT_LT(qGray(plain.pixel(40, 100)), 64);
    EXPECT_LT(qGray(plain.pixel(120, 100)), 64);
    EXPECT_GT(qGray(plain.pixel(80, 100)), 192);
}

TEST(TXTViewer, ASelectionSlicesTheTextItHighlights)
{
    QTemporaryDir dir;
    // A tab and CJK characters each take one column.
    const QString line = QStringLiteral("id\tname日本語 value");
    const QString path = WriteText(dir, "mixed.txt", line.toUtf8() + "\r\n");
    Viewer v;
    v.View.LoadFromFile(path);
    const int left = v.View.XOfColumn(3);
    const int right = v.View.XOfColumn(10);
    v.DoubleClick(left);
    v.DoubleClick(right);
    v.Click((left + right) / 2);
    int p = 0, s = 0;
    v.View.GetSelection(p, s);
    ASSERT_EQ(std::pair(p, s), std::pair(3, 7));

    tidewell::test::TableImport<TZorbin2ASCII> import;
    import.Columns = {QStringLiteral("c")};
    import.SetComma(QChar());
    import.SetFileName(path);
    TStringList map;
    map.Add(QStringLiteral("c=%1;%2").arg(p).arg(s));
    import.SetMap(map);
    import.Execute();
    ASSERT_EQ(import.Rows.size(), 1u);
    EXPECT_EQ(import.Rows[0][0], QStringLiteral("name日本語"));
    EXPECT_EQ(import.Rows[0][0], line.mid(p, s));
}

// The column after the last separator takes the rest of every line, also of lines longer than any
// the preview showed (a ragged last column further down the file).
TEST(TXTViewer, TheColumnToTheEndTakesTheRestOfEveryLine)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += "r" + QByteArray::number(i).rightJustified(2, '0') + " short\n";
    const QByteArray longest = "r30 " + QByteArray(100000, 'x') + " end";
    text += longest + "\n";
    const QString path = WriteText(dir, "ragged.txt", text);
    Viewer v;
    v.View.LoadFromFile(path);
    ASSERT_LT(v.View.MaxLineLength(), 20) << "the long line is beyond the preview";
    v.DoubleClick(v.View.XOfColumn(4));
    v.Click(v.View.XOfColumn(6));
    int p = 0, s = 0;
    v.View.GetSelection(p, s);
    ASSERT_EQ(std::pair(p, s), std::pair(4, TXTColumnToLineEnd));

    tidewell::test::TableImport<TZorbin2ASCII> import;
    import.Columns = {QStringLiteral("c")};
    import.SetComma(QChar());
    import.SetFileName(path);
    TStringList map;
    map.Add(QStringLiteral("c=%1;%2").arg(p).arg(s));
    import.SetMap(map);
    import.Execute();
    ASSERT_EQ(import.Rows.size(), 31u);
    EXPECT_EQ(import.Rows[0][0], QStringLiteral("short"));
    EXPECT_EQ(import.Rows[30][0], QString::fromLatin1(longest.mid(4)));
}

TEST(TXTViewer, KeepsAFixedPitchFaceWhateverFontItIsGiven)
{
    // The program's font options give every component the desktop's face; the viewer draws one
    // character a cell, so it keeps a fixed-pitch face in the size it is given, and measures it.
    TZorbin2TXTViewer view;
    QFont desktop(QStringLiteral("DejaVu Sans"));
    desktop.setPointSize(12);
    ASSERT_FALSE(QFontInfo(desktop).fixedPitch()) << "the test needs a proportional face";
    view.setProperty("font", desktop);
    const QFont font = view.font();
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pointSize(), 12);
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('.')), metrics.horizontalAdvance(QLatin1Char('A')));
    QTemporaryDir dir;
    view.LoadFromFile(WriteText(dir, "n.txt", "-8.75\n"));
    EXPECT_EQ(view.CharWidth(), metrics.horizontalAdvance(QLatin1Char('A')));
}
