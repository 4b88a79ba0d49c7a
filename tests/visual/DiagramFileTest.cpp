// Diagram files: the bytes written, what loading does with tables and links the database has or
// has lost, damaged files, names in the old single-byte form, and save-load round trips.
#include "tests/visual/DesignerTestObjects.h"

#include "visual/designer/VQDFile.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QBuffer>
#include <QScrollBar>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The spaces in the text only group the digits by field; they are dropped before decoding.
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// Bytes of a file put together by hand.
struct FileBytes {
    QByteArray data;
    // Low byte first, so U16(300) appends 2C 01. Returning the object lets a record be written as
    // one chain.
    FileBytes &U16(quint16 V)
    {
        data.append(char(V & 0xFF)).append(char(V >> 8));
        return *this;
    }
    FileBytes &I32(qint32 V)
    {
        // Going through unsigned makes the split into halves well defined for negative values: -1
        // becomes FF FF FF FF. The low half goes first, as in U16.
        const quint32 u = quint32(V);
        return U16(quint16(u & 0xFFFF)).U16(quint16(u >> 16));
    }
    FileBytes &Raw(const QByteArray &Bytes)
    {
        data.append(Bytes);
        return *this;
    }
    // The four-byte length counts bytes, not characters, and no terminator follows the name.
    FileBytes &Name(const QByteArray &Bytes) { return I32(qint32(Bytes.size())).Raw(Bytes); }
    // A table record is tag 16, the name, four 16-bit words, the mode byte, a zero byte and 12
    // reserved bytes: 28 bytes plus the name, so 29 for a one-letter name. The offsets expected in
    // the tests rest on this size. Places above 65535 don't fit here and are cut to their low
    // halves.
    FileBytes &Table(const QByteArray &Name, int L, int T, int W, int H, int Mode = 1)
    {
        U16(16).Name(Name).U16(quint16(L)).U16(quint16(T)).U16(quint16(W)).U16(quint16(H));
        data.append(char(Mode)).append(char(0));
        return I32(0).I32(0).I32(0);
    }
    // A link record is tag 32, the name of the table that holds the key, the name of the table it
    // refers to, the two sides (fixed at 3 and 1), a point count, eight bytes a point and the
    // colour.
    FileBytes &Link(const QByteArray &A, const QByteArray &B, const QList<QPoint> &Points, quint32 Color)
    {
        U16(32).Name(A).Name(B).U16(3).U16(1).I32(qint32(Points.size()));
        for (const QPoint &p : Points)
            I32(p.x()).I32(p.y());
        return I32(qint32(Color));
    }
};

// The schema is declared before the work area, so it is built first and destroyed last, and the
// work area never outlives the database it was given. Keep that order.
struct Diagram {
    TvQDMemorySchema schema{QStringLiteral("shop")};
    ShownWorkArea shown{600, 400};
    TvQDWorkArea &wa = *shown;
    QStringList errors;
    int progress = 0;

    // Both handlers capture this, so a Diagram must stay where it was built and not be copied.
    Diagram()
    {
        wa.SetDatabase(&schema);
        wa.OnError = [this](QObject *, const QString &Text) { errors << Text; };
        wa.OnLoadProgress = [this](QObject *, QIODevice *) { ++progress; };
    }
    void Table(const QString &Name)
    {
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                               {QStringLiteral("ref_id"), QStringLiteral("int(11)"), false}});
    }
    // Links ref_id of Table to id of Ref in the schema only. No test creates a link itself: it
    // appears once the boxes of both tables are in the work area, so keys are declared before Put
    // or Load.
    void Key(const QString &Table, const QString &Name, const QString &Ref)
    {
        TvQDSchemaForeignKey k;
        k.Name = Name;
        k.Fields = QStringList{QStringLiteral("ref_id")};
        k.ReferenceTable = Ref;
        k.ReferenceFields = QStringList{QStringLiteral("id")};
        schema.AddForeignKey(Table, k);
    }
    TvQDTable *Put(const QString &Name, int L, int T, int W = 150, int H = 90)
    {
        TvQDTable *box = wa.AddTable(Name);
        box->SetLeft(L);
        box->SetTop(T);
        box->SetWidth(W);
        box->SetHeight(H);
        return box;
    }
    QByteArray Save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        wa.SaveToStream(&buffer);
        return buffer.data();
    }
    // The load's error text, empty when it went through.
    QString Load(const QByteArray &Bytes)
    {
        QBuffer buffer;
        buffer.setData(Bytes);
        buffer.open(QIODevice::ReadOnly);
        // Only the damaged-file error becomes a result. Another exception leaves the function and
        // fails the test instead of passing for a load that went through.
        try {
            wa.LoadFromStream(&buffer);
        } catch (const EDiagramFileError &e) {
            return e.Message();
        }
        return {};
    }
    TvQDTable *Box(const QString &Name) const { return wa.FindTable(Name); }
    // Follows the order of wa.Tables, in which the box added last or brought to the front comes
    // first.
    QStringList Names() const
    {
        QStringList names;
        for (TvQDPlotObject *box : wa.Tables)
            names << box->Name();
        return names;
    }
};

// A sample of three tables, two of them linked twice, at various places, modes and sizes.
void BuildSample(Diagram &D)
{
    // Gives four boxes and two links, orders to customer and item to orders; note stays unlinked.
    // Modes 2 and 0 and the one coloured link give the round trips values to lose.
    for (const char *name : {"customer", "orders", "item", "note"})
        D.Table(QString::fromLatin1(name));
    D.Key(QStringLiteral("orders"), QStringLiteral("fk_customer"), QStringLiteral("customer"));
    D.Key(QStringLiteral("item"), QStringLiteral("fk_order"), QStringLiteral("orders"));
    D.Put(QStringLiteral("customer"), 40, 30, 160, 120);
    D.Put(QStringLiteral("orders"), 400, 60, 180, 140);
    TvQDTable *item = D.Put(QStringLiteral("item"), 420, 320, 150, 100);
    item->SetDisplayMode(2);
    TvQDTable *note = D.Put(QStringLiteral("note"), 40, 400, 150, 100);
    note->SetDisplayMode(0);
    D.wa.FindLink(QStringLiteral("item"), QStringLiteral("orders"))->SetColor(0x0000FF);
}

} // namespace

// The empty file is tag 2 with width 300 (2C 01 00 00), tag 3 with height 300, tag 1 with zoom 100
// (64 00) and end tag 0. The first three take 16 bytes, which is why table records start at offset
// 16 in the other tests.
TEST(DiagramFile, EmptyDiagramAndOneTableRecordAreTheKnownBytes)
{
    Diagram d;
    ASSERT_EQ(d.wa.DiagramWidth(), 300);
    ASSERT_EQ(d.wa.Zoom(), 100);
    EXPECT_EQ(d.Save(), Hex("0200 2C010000 0300 2C010000 0100 6400 0000"));

    d.Table(QStringLiteral("abc"));
    TvQDTable *abc = d.Put(QStringLiteral("abc"), 10, 20, 150, 90);
    abc->SetDisplayMode(2);
    // Set again after the mode, so that the expected 5A 00 holds even if a change of mode resizes
    // the box.
    abc->SetHeight(90);
    const QByteArray bytes = d.Save();
    // The settings, one record of 28 + 3 bytes for the name abc, and the end tag.
    ASSERT_EQ(bytes.size(), 16 + 31 + 2);
    EXPECT_EQ(bytes.mid(16, 31), Hex("1000 03000000 616263 0A00 1400 9600 5A00 02 00 000000000000000000000000"));
}

// 70000 is 1 * 65536 + 4464, so the record holds 70 11 as the low half and 01 00 as the high one;
// 131077 splits into 2 and 5. The high halves start ten bytes after the name, behind the four
// words, the mode and the zero byte.
TEST(DiagramFile, PlacesBeyond16BitsKeepTheirHighHalvesInTheReservedWords)
{
    Diagram d;
    d.Table(QStringLiteral("far"));
    d.Put(QStringLiteral("far"), 70000, 131072 + 5, 150, 90);
    const QByteArray saved = d.Save();
    const int at = 16 + 2 + 4 + 3; // past the tag, the length and the name
    EXPECT_EQ(saved.mid(at, 8), Hex("7011 0500 9600 5A00")) << "the low halves, as before";
    EXPECT_EQ(saved.mid(at + 10, 12), Hex("0100 0200 00000000 00000000"));

    ASSERT_EQ(d.Load(saved), QString());
    ASSERT_NE(d.Box(QStringLiteral("far")), nullptr);
    EXPECT_EQ(d.Box(QStringLiteral("far"))->Left(), 70000);
    EXPECT_EQ(d.Box(QStringLiteral("far"))->Top(), 131077);

    // A reader of the plain format sees the low halves only.
    QByteArray plain = saved;
    // With the reserved words zeroed, only the low halves 4464 and 5 are left.
    plain.replace(at + 10, 12, QByteArray(12, '\0'));
    ASSERT_EQ(d.Load(plain), QString());
    EXPECT_EQ(d.Box(QStringLiteral("far"))->Left(), 4464);
    EXPECT_EQ(d.Box(QStringLiteral("far"))->Top(), 5);
}

TEST(DiagramFile, LoadingRestoresPlacesModesLinksAndZoom)
{
    Diagram a;
    BuildSample(a);
    a.wa.SetZoom(150);
    TvQDLink *link = a.wa.FindLink(QStringLiteral("item"), QStringLiteral("orders"));
    // Set by hand, so that the load has to take the route from the file instead of laying out its
    // own. It starts just above item, whose top is 320, and ends just below orders, whose bottom
    // is 60 + 140 = 200.
    link->Points = {{500, 319}, {500, 250}, {480, 250}, {480, 201}};
    const QList<QPoint> route = link->Points;
    const QByteArray saved = a.Save();

    Diagram b;
    BuildSample(b); // something to be replaced
    b.Table(QStringLiteral("extra"));
    // This box is not in the file, so it shows that a load replaces the diagram and doesn't add to
    // it.
    b.wa.AddTable(QStringLiteral("extra"));
    EXPECT_EQ(b.Load(saved), QString());
    EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
    EXPECT_FALSE(b.wa.Updating());
    EXPECT_EQ(b.wa.Zoom(), 150);
    EXPECT_EQ(b.Names(), QStringList({"customer", "orders", "item", "note"})) << "the file's order reversed";
    EXPECT_EQ(b.wa.Selection, QList<TvQDPlotObject *>({b.Box(QStringLiteral("customer"))}))
        << "the last box read is the one selected";
    for (const QString &name : {QStringLiteral("customer"), QStringLiteral("orders"), QStringLiteral("item"),
                                QStringLiteral("note")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(b.Box(name)->GetBounds(), a.Box(name)->GetBounds());
        EXPECT_EQ(b.Box(name)->DisplayMode(), a.Box(name)->DisplayMode());
    }
    EXPECT_EQ(b.wa.Links.size(), 2);
    TvQDLink *loaded = b.wa.FindLink(QStringLiteral("item"), QStringLiteral("orders"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Points, route);
    EXPECT_EQ(loaded->Color(), TColor(0x0000FF));
    // Width, height and zoom, then four tables and two links; the end tag raises no event.
    EXPECT_EQ(b.progress, 3 + 4 + 2) << "one progress event per record";
}

TEST(DiagramFile, RecordsForMissingTablesAndGoneKeysAreSkippedAndTheRestLoads)
{
    Diagram d;
    for (const char *name : {"a", "b", "c"})
        d.Table(QString::fromLatin1(name));
    d.Key(QStringLiteral("b"), QStringLiteral("fk_ba"), QStringLiteral("a"));
    FileBytes f;
    // A zoom out of range is ignored, not treated as damage, so the zoom stays at 100.
    f.U16(1).U16(5); // zoom 5 lies outside 10..1000
    // A table the database lacks is reported through OnError and the load goes on; no exception is
    // thrown.
    f.Table("gone", 500, 500, 150, 90);
    f.Table("a", 10, 20, 150, 90);
    f.Table("b", 300, 20, 160, 100);
    f.Table("a", 700, 700, 150, 90); // the same table again
    // Its three points must still be read past, or the record of c behind it would be taken from
    // the wrong bytes.
    f.Link("c", "a", {{1, 2}, {3, 4}, {5, 6}}, 0xFF); // no such key
    f.Link("b", "a", {{299, 70}, {250, 70}, {250, 60}, {161, 60}}, 0x00FF00);
    f.Table("c", 40, 400, 150, 90);
    f.U16(5).U16(0); // a tag of no payload, then the end
    // Lies behind the end tag. The schema has no such table, so reading on would add a second
    // entry to errors and a tenth progress event.
    f.Table("never", 0, 0, 100, 100);

    EXPECT_EQ(d.Load(f.data), QString());
    EXPECT_EQ(d.errors, QStringList({"Table gone not found in shop"}));
    EXPECT_EQ(d.wa.Zoom(), 100);
    // The second record of a selects its box, which brings it to the front.
    EXPECT_EQ(d.Names(), QStringList({"c", "a", "b"}));
    EXPECT_EQ(d.Box(QStringLiteral("a"))->GetBounds().topLeft(), QPoint(10, 20)) << "the first record's place";
    EXPECT_EQ(d.Box(QStringLiteral("c"))->GetBounds().topLeft(), QPoint(40, 400))
        << "read right after the skipped link";
    ASSERT_EQ(d.wa.Links.size(), 1);
    auto *link = static_cast<TvQDLink *>(d.wa.Links.first());
    EXPECT_EQ(link->Points, QList<QPoint>({{299, 70}, {250, 70}, {250, 60}, {161, 60}}));
    EXPECT_EQ(link->FromSide, 3);
    EXPECT_EQ(link->ToSide, 1);
    EXPECT_EQ(link->Color(), TColor(0x00FF00));
    // One zoom, five tables, two links and the unknown tag 5; skipped records count too.
    EXPECT_EQ(d.progress, 9);
}

TEST(DiagramFile, NamesInTheOldSingleByteFormFindTheirTables)
{
    Diagram d;
    d.Table(QStringLiteral("caf\u00e9_\u20ac"));
    d.Table(QStringLiteral("na\u00efve"));
    FileBytes f;
    // E9 followed by an underscore is not valid UTF-8, so the name has to be read in the old form.
    // The byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, which tells
    // those two apart.
    f.Table("caf\xe9_\x80", 10, 10, 150, 90); // Windows-1252
    // These bytes are valid UTF-8 and must be taken as such; read as Windows-1252 they would give
    // two characters for C3 AF and miss the table.
    f.Table("na\xc3\xafve", 300, 10, 150, 90); // UTF-8
    f.U16(0);
    EXPECT_EQ(d.Load(f.data), QString());
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();
    EXPECT_EQ(d.wa.Tables.size(), 2);
    // Written back as UTF-8.
    EXPECT_TRUE(d.Save().contains("caf\xc3\xa9_\xe2\x82\xac"));
}

TEST(DiagramFile, DamagedFilesStopAtTheDamagedRecordAndKeepWhatWasRead)
{
    Diagram d;
    for (const char *name : {"a", "b"})
        d.Table(QString::fromLatin1(name));
    d.Key(QStringLiteral("b"), QStringLiteral("fk_ba"), QStringLiteral("a"));

    FileBytes head;
    head.U16(2).I32(900).U16(3).I32(700).U16(1).U16(100);
    head.Table("a", 10, 20, 150, 90);
    // 16 bytes of settings and 29 for the record of a, so 45.
    const int tableEnd = int(head.data.size());

    // The offset is where the unreadable field or block begins, not where the data ends; boxes
    // counts those read before the damage.
    struct Case {
        const char *what;
        QByteArray bytes;
        int offset;
        int boxes;
    };
    // Each case extends its own copy of head. In the cut table record the name is whole (2 + 5
    // bytes), so the error points at the block behind it although four of its bytes are there. The
    // link cases add 29 for the table b, 2 for the tag, 10 for two names and 4 for the sides,
    // which is the place of the point count: three points need 24 bytes and only 8 follow.
    const QList<Case> cases = {
        {"no end tag", head.data, tableEnd, 1},
        {"name length -1", FileBytes(head).U16(16).I32(-1).Raw("b").data, tableEnd + 2, 1},
        {"name length 2^31-1", FileBytes(head).U16(16).I32(0x7FFFFFFF).Raw("b").data, tableEnd + 2, 1},
        {"table record cut", FileBytes(head).U16(16).Name("b").U16(1).U16(2).data, tableEnd + 7, 1},
        {"link name length -1", FileBytes(head).Table("b", 300, 20, 150, 90).U16(32).I32(-1).data,
         tableEnd + 29 + 2, 2},
        {"point count -1",
         FileBytes(head).Table("b", 300, 20, 150, 90).U16(32).Name("b").Name("a").U16(3).U16(1).I32(-1).data,
         tableEnd + 29 + 2 + 10 + 4, 2},
        {"points past the end",
         FileBytes(head).Table("b", 300, 20, 150, 90).U16(32).Name("b").Name("a").U16(3).U16(1).I32(3).I32(1).I32(2)
             .data,
         tableEnd + 29 + 2 + 10 + 4, 2},
    };
    // One diagram takes all the cases in turn, so each load must also clear what the failed one
    // before it left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.errors.clear();
        EXPECT_EQ(d.Load(c.bytes), QStringLiteral("Diagram file damaged at byte %1").arg(c.offset));
        EXPECT_FALSE(d.wa.Updating());
        EXPECT_EQ(d.wa.Tables.size(), c.boxes);
        EXPECT_TRUE(d.errors.isEmpty());
    }
    // A damaged link record leaves the link as the tables made it.
    ASSERT_EQ(d.wa.Links.size(), 1);
    // The last case held the point 1, 2 before its data ran out; it must not have reached the
    // link.
    EXPECT_FALSE(static_cast<TvQDLink *>(d.wa.Links.first())->Points.contains(QPoint(1, 2)));
}

// Places, sizes and bends far outside any diagram (as a damaged or hostile file has them) are held
// within the work area's bounds when read, so that the window arithmetic at the largest zoom
// cannot overflow; the diagram loads, shows and saves.
TEST(DiagramFile, HugeCoordinatesAreHeldWithinTheWorkAreasBounds)
{
    Diagram d;
    for (const char *name : {"a", "b"})
        d.Table(QString::fromLatin1(name));
    d.Key(QStringLiteral("b"), QStringLiteral("fk_ba"), QStringLiteral("a"));
    // A box at most this far out and this large ends at 2 * kMax = 33554432, which at zoom 1000 is
    // 335544320 and still fits an int.
    constexpr int kMax = 1 << 24;

    FileBytes file;
    file.U16(2).I32(0x7FFFFFFF).U16(3).I32(-5).U16(1).U16(1000);
    // Every half of a's place and size at its largest.
    file.U16(16).Name("a").U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF);
    file.data.append(char(1)).append(char(0));
    // The high halves of left and top, then of width and height. Together with the low words each
    // value is FFFFFFFF, which must be held at kMax and not read as -1.
    file.I32(-1).I32(-1).I32(0);
    file.Table("b", 10, 20, 150, 90);
    // Each coordinate is held between -kMax and 2 * kMax, so INT_MIN becomes -kMax and INT_MAX 2 *
    // kMax. The middle point is within range and must come through unchanged, negative x included.
    file.Link("b", "a", {QPoint(INT_MIN, INT_MAX), QPoint(-20, 30), QPoint(kMax * 3, -kMax * 3)}, 0xFF);
    file.U16(0);
    ASSERT_EQ(d.Load(file.data), QString());
    EXPECT_EQ(d.wa.Zoom(), 1000);

    TvQDTable *a = d.Box(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Left(), kMax);
    EXPECT_EQ(a->Top(), kMax);
    EXPECT_EQ(a->Width(), kMax);
    EXPECT_LE(d.wa.DiagramWidth(), 2 * kMax);
    EXPECT_GE(d.wa.DiagramHeight(), 0);
    const QRect shown = d.wa.DiagramToClient(a->GetBounds());
    // A product that wrapped round could give a negative width here.
    EXPECT_GT(shown.width(), 0);
    EXPECT_EQ(static_cast<TvQDLink *>(d.wa.Links.first())->Points,
              (QList<QPoint>{{-kMax, 2 * kMax}, {-20, 30}, {2 * kMax, -kMax}}));

    // Scrolled to the far corner and painted.
    d.wa.horizontalScrollBar()->setValue(d.wa.horizontalScrollBar()->maximum());
    d.wa.verticalScrollBar()->setValue(d.wa.verticalScrollBar()->maximum());
    EXPECT_FALSE(d.wa.viewport()->grab().isNull());
    EXPECT_FALSE(d.Save().isEmpty());
}

TEST(DiagramFile, EveryCutOfASampleIsReportedWhereItEnds)
{
    Diagram a;
    BuildSample(a);
    const QByteArray whole = a.Save();
    Diagram d;
    BuildSample(d);
    ASSERT_EQ(d.Load(whole), QString());
    // Runs over every shorter length, down to a file that lacks just the last byte of its end tag;
    // the whole file has loaded above.
    for (int cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const QString message = d.Load(whole.left(cut));
        ASSERT_TRUE(message.startsWith(QStringLiteral("Diagram file damaged at byte "))) << message.toStdString();
        // The number follows the 29 characters of the fixed text.
        const int offset = message.mid(29).toInt();
        EXPECT_LE(offset, cut);
        // The offset may lie before the cut, since a short field or block is reported at its
        // start. The margin of 80 bytes allows for that and still catches an offset left in an
        // earlier part of the file.
        EXPECT_GT(offset + 80, cut) << "within the record that was cut";
        EXPECT_FALSE(d.wa.Updating());
    }
}

// Loading puts each box in front of those read before it, so a load and save turns the table order
// round: F, then G reversed, then H equal to F. The sizes match because only the order changes.
TEST(DiagramFile, SavingAgainReversesTheTablesAndTwiceGivesTheSameBytes)
{
    Diagram sample;
    BuildSample(sample);
    sample.wa.SetZoom(70);
    Diagram d;
    BuildSample(d);
    ASSERT_EQ(d.Load(sample.Save()), QString());
    const QByteArray f = d.Save();
    ASSERT_EQ(d.Load(f), QString());
    const QByteArray g = d.Save();
    ASSERT_EQ(d.Load(g), QString());
    const QByteArray h = d.Save();
    EXPECT_EQ(h, f);
    EXPECT_EQ(g.size(), f.size());
    EXPECT_NE(g, f);

    // Each table record of G is F's, in reverse order.
    auto records = [](const QByteArray &File) {
        QList<QByteArray> list;
        int at = 16;
        // Stops at the first tag that is not a table, so it relies on the tables being written
        // together right after the settings.
        while (quint8(File.at(at)) == 16) {
            // Takes only the lowest byte of the length, enough for names under 256 bytes such as
            // those of the sample.
            const int n = int(quint8(File.at(at + 2)));
            // Two bytes of tag, then 26 for the name length, the four words, the mode, the zero
            // byte and the reserved words, plus the name.
            list << File.mid(at, 2 + 26 + n);
            at += 2 + 26 + n;
        }
        return list;
    };
    QList<QByteArray> reversed = records(f);
    std::reverse(reversed.begin(), reversed.end());
    ASSERT_EQ(reversed.size(), 4);
    EXPECT_EQ(records(g), reversed);
}
