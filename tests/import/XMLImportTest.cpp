/*
 * Checks the XML reader and the importer built on it, with stored packets and with small files
 * written to the scratch directory. The reader is driven in two ways: Load builds the whole tree
 * with its field and row lists, while Open and NextElement hand out one tag at a time. Helpers
 * turn the outcome, errors included, into plain strings, so tables of cases can be compared with
 * exact messages and positions. The import tests run most cases in both modes, whole document and
 * on the fly, and collect the rows through the user-defined destination. Scratch files have fixed
 * names, so writing a name again replaces what an earlier case left there.
 */
#include "import/Zorbin2XML.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestSupport.h"
#include "TestSourceDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <functional>
#include <vector>

using namespace tidewell::test;

namespace {

// The packets in tests/import/data/xml (made by make_packets.py there).
QString DataFile(const char *name)
{
    // An empty name gives the directory itself with its closing slash, which the last test relies
    // on.
    return QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/import/data/xml/") + QString::fromLatin1(name);
}

// The rows those packets hold, in the columns ID, NAME, Unit_Price, NOTE.
const std::vector<QStringList> kRows = {
    {QStringLiteral("1"), QStringLiteral("Fish & Chips"), QStringLiteral("3.50"),
     QStringLiteral("He said \"hi\" <loudly> & left")},
    {QStringLiteral("2"), QString::fromUtf8("Crème brûlée ☃ 😀"), QStringLiteral("12"),
     QStringLiteral("line one\r\nline two")},
    {QStringLiteral("3"), QString(), QStringLiteral("0"), QStringLiteral("tab\there")},
    {QString(), QString(), QString(), QString()},
};

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = ScratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    // A short write counts as a failure too. The failure is recorded without stopping, so the path
    // is returned in any case. The file is closed when f goes out of scope, before a reader opens
    // it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\"?>");

// What Load(false) says about a text: "(loaded)" or the error's message.
QString LoadMessage(const QByteArray &bytes, bool stopAfterFields = false)
{
    TXMLFile xml;
    xml.SetFileName(WriteFile(QStringLiteral("case.xml"), bytes));
    try {
        xml.Load(stopAfterFields);
    } catch (const EXMLError &e) {
        // A failed load must not leave the object marked as loaded. Exceptions of other types are
        // not caught here and fail the test.
        EXPECT_FALSE(xml.Loaded());
        return e.Message();
    }
    EXPECT_TRUE(xml.Loaded());
    return QStringLiteral("(loaded)");
}

// The names of the start tags NextElement gives, "-" for an end tag; or the error's message last.
QStringList WalkElements(const QByteArray &bytes)
{
    TXMLFile xml;
    xml.SetFileName(WriteFile(QStringLiteral("walk.xml"), bytes));
    QStringList names;
    try {
        xml.Open();
        // Eof turns true only when a read finds nothing more, not right after the last tag. The
        // final call therefore returns null as an end tag does, and the Eof check below keeps it
        // from being listed as "-".
        while (!xml.Eof()) {
            std::unique_ptr<TXMLTag> element = xml.NextElement();
            if (element)
                names << element->Name;
            else if (!xml.Eof())
                names << QStringLiteral("-");
        }
    } catch (const EXMLError &e) {
        // Names collected before the fault stay in the list, so a test can see how far the walk
        // came.
        names << e.Message();
    }
    return names;
}

TEST(XMLParser, RejectsWhatIsNoDataPacketWithItsMessage)
{
    // One level more than the parser allows. The tags are left unclosed because the error has to
    // come at the 257th start tag, before the missing ends could matter.
    const QByteArray deep257 = [] {
        QByteArray text = kDeclaration;
        for (int i = 0; i < 257; ++i)
            text += "<E>";
        return text;
    }();
    struct Case {
        const char *name;
        QByteArray text;
        QString message;
    };
    // A position is that of the offending character, or of the "<" when the whole tag is at fault.
    // In "Fish & Chips" the tag starts at column 22 and the value at 28, so the "&" is at 33.
    // Columns count characters, not bytes: é and ☃ take five bytes but two columns. CR LF, a lone
    // LF and a lone CR each end one line.
    const Case cases[] = {
        {"no declaration", "<DATAPACKET/>", QStringLiteral("XML header failed")},
        {"a doctype first", "<!DOCTYPE x><A/>", QStringLiteral("XML header failed")},
        {"text before the declaration", "x<?xml version=\"1.0\"?>", QStringLiteral("Unexpected symbol x at line 1, column 1")},
        {"encoding before version", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><A/>",
         QStringLiteral("Version attribute expected but encoding found")},
        {"other declaration attribute", "<?xml version=\"1.0\" foo=\"1\"?>",
         QStringLiteral("Unexpected attriute name foo")},
        {"declaration attribute twice", "<?xml version=\"1.0\" standalone=\"yes\" standalone=\"no\"?>",
         QStringLiteral("Attribute standalone duplicates")},
        {"text between elements", kDeclaration + "\n<A>x</A>", QStringLiteral("Unexpected symbol x at line 2, column 4")},
        {"a doctype after the declaration", kDeclaration + "\n<!DOCTYPE x>", QStringLiteral("Unexpected symbol ! at line 2, column 2")},
        {"a fault on a later line of a tag", kDeclaration + "\r\n<A\n  b=\"1\"\r\n  c=1/>",
         QStringLiteral("Unexpected symbol 1 at line 4, column 5")},
        {"a fault after a lone CR and other letters", kDeclaration + "\r<A b=\"\xc3\xa9\xe2\x98\x83\" c=1/>",
         QStringLiteral("Unexpected symbol 1 at line 2, column 13")},
        {"mismatched end tag", kDeclaration + "<A><B></A></B>", QStringLiteral("/A - corresponding tag not found")},
        {"end tag of another case", kDeclaration + "<A></a>", QStringLiteral("/a - corresponding tag not found")},
        {"end tag without start", kDeclaration + "</A>", QStringLiteral("/A - corresponding tag not found")},
        {"slash inside a name", kDeclaration + "<A/B/>", QStringLiteral("Unexpected symbol / at line 1, column 24")},
        {"name starting with a digit", kDeclaration + "<1A/>", QStringLiteral("Unexpected symbol 1 at line 1, column 23")},
        {"empty tag", kDeclaration + "<>", QStringLiteral("Unexpected symbol > at line 1, column 23")},
        {"comment", kDeclaration + "<!-- c -->", QStringLiteral("Unexpected symbol ! at line 1, column 23")},
        {"processing instruction", kDeclaration + "<?pi x?>", QStringLiteral("Unexpected symbol ? at line 1, column 23")},
        {"unquoted value", kDeclaration + "<A b=1/>", QStringLiteral("Unexpected symbol 1 at line 1, column 27")},
        {"unknown entity", kDeclaration + "<A b=\"x&nbsp;y\"/>", QStringLiteral("Unexpected symbol & at line 1, column 29")},
        {"bare ampersand", kDeclaration + "<A b=\"Fish & Chips\"/>", QStringLiteral("Unexpected symbol & at line 1, column 33")},
        {"reference to no character", kDeclaration + "<A b=\"&#0;\"/>", QStringLiteral("Unexpected symbol & at line 1, column 28")},
        {"reference past Unicode", kDeclaration + "<A b=\"&#x110000;\"/>",
         QStringLiteral("Unexpected symbol & at line 1, column 28")},
        {"file ends inside a tag", kDeclaration + "<A b=\"1", QStringLiteral(
                                                                  "Unexpected end of file: the tag at line 1, column 22 is not closed")},
        {"file ends inside the declaration", "<?xml version=\"1.0\"",
         QStringLiteral("Unexpected end of file: the tag at line 1, column 1 is not closed")},
        {"file ends with elements open", kDeclaration + "<A><B></B>", QStringLiteral("A - end tag not found")},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"klingon\"?><A/>",
         QStringLiteral("Encoding klingon is not supported")},
        {"invalid UTF-8", kDeclaration + "<A b=\"\xff\"/>", QStringLiteral("Invalid UTF-8 character at line 1, column 28")},
        {"257 levels", deep257, QStringLiteral("Elements nested too deep at line 1, column %1").arg(22 + 256 * 3)},
    };
    // The case's name is printed on a mismatch, since many of the messages look alike.
    for (const Case &c : cases)
        EXPECT_EQ(LoadMessage(c.text), c.message) << c.name;
}

// A tag is bounded as a text record is: one of more than 64 MB (a huge attribute) ends the read
// with its place, in either mode, before memory runs away; one just under the bound is read.
TEST(XMLParser, ATagLongerThan64MBIsRefused)
{
    // Writes a packet with a single row whose value has the given length. The value goes out in
    // blocks of 1 MB, so the test itself does not hold the whole text in memory.
    const auto write = [](const QString &name, qint64 valueBytes) {
        const QString path = ScratchDir() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kDeclaration + "\n<DATAPACKET><ROWDATA>\n  <ROW v=\"");
        const QByteArray block(1 << 20, 'x');
        // left drops by a full block each time and may end below zero; qMin cuts the last block to
        // the bytes that remain.
        for (qint64 left = valueBytes; left > 0; left -= block.size())
            f.write(block.constData(), qMin<qint64>(left, block.size()));
        f.write("\"/></ROWDATA></DATAPACKET>");
        return path;
    };
    // The tag's text between "<" and ">" is ROW v="..."/: 9 bytes around the value.
    const QString under = write(QStringLiteral("under.xml"), TXMLFile::MaxTagBytes - 9);
    // One byte longer than the other file: with the 9 bytes around the value the tag has
    // MaxTagBytes + 1 bytes, while the tag in under.xml has exactly MaxTagBytes, which is still
    // allowed.
    const QString over = write(QStringLiteral("over.xml"), TXMLFile::MaxTagBytes - 8);
    const QString message = QStringLiteral("The tag at line 3, column 3 is longer than 64 MB");
    // The guard removes these large files even when an ASSERT leaves the test early. It is
    // declared before the readers, so it runs after they have been destroyed.
    const auto removeFiles = qScopeGuard([&] {
        QFile::remove(under);
        QFile::remove(over);
    });

    TXMLFile xml;
    xml.SetFileName(under);
    xml.Load(false);
    ASSERT_EQ(xml.RowCount(), 1);
    EXPECT_EQ(xml.RowList()->Items(0)->Attribute(QStringLiteral("v")).size(), TXMLFile::MaxTagBytes - 9);
    // Drops the tree with its huge value before the second file is read.
    xml.Clear();
    xml.SetFileName(over);
    try {
        xml.Load(false);
        // Reached only if Load did not throw; without this line a missing error would pass
        // unnoticed.
        ADD_FAILURE() << "a tag over the bound was read";
    } catch (const EXMLError &e) {
        EXPECT_EQ(e.Message(), message);
    }
    // The same bound on the fly: the two outer tags are handed out normally, and the error comes
    // with the call that reads the row.
    TXMLFile fly;
    fly.SetFileName(over);
    fly.Open();
    EXPECT_EQ(fly.NextElement()->Name, QStringLiteral("DATAPACKET"));
    EXPECT_EQ(fly.NextElement()->Name, QStringLiteral("ROWDATA"));
    try {
        fly.NextElement();
        ADD_FAILURE() << "a tag over the bound was read on the fly";
    } catch (const EXMLError &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST(XMLParser, AcceptsWhatDataPacketsNeed)
{
    // The deepest nesting Load accepts, the counterpart of the 257 levels refused above. Here the
    // end tags are needed, since open elements at the end of the file are an error.
    const QByteArray deep256 = [] {
        QByteArray text = kDeclaration;
        for (int i = 0; i < 256; ++i)
            text += "<E>";
        for (int i = 0; i < 256; ++i)
            text += "</E>";
        return text;
    }();
    const QByteArray cases[] = {
        kDeclaration + "<A/>",
        kDeclaration + "<A />",
        kDeclaration + "<A b=\"1\"/>",
        kDeclaration + "\r\n\t <A>\r\n<B/> </A>\r\n",
        // The last character closes the final end tag.
        kDeclaration + "<A><B></B></A>",
        "<?xml version='1.0' encoding='us-ascii' standalone='no'?><A/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><A/>", // a UTF-8 byte-order mark
        deep256,
        // An empty file and blanks alone hold no element.
        "",
        " \r\n",
    };
    // Only the first 80 bytes are printed on a failure, because the nested case is 21 + 256 * 7 =
    // 1813 bytes long.
    for (const QByteArray &text : cases)
        EXPECT_EQ(LoadMessage(text), QStringLiteral("(loaded)")) << text.left(80).toStdString();
}

TEST(XMLParser, DecodesAttributeValuesAndKeepsLineBreaks)
{
    TXMLFile xml;
    // One tag holds all the cases: the five named references, decimal and hexadecimal ones, raw
    // line breaks, quotes of the other kind, and repeated and empty attributes. &#x1F600; lies
    // beyond 16 bits, so it takes two units in a QString.
    xml.SetFileName(WriteFile(QStringLiteral("values.xml"),
                              kDeclaration + "<A refs=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#10;&#x1F600;\""
                                             " raw=\"one\r\ntwo\tthree\" single='say \"x\" > y' gone=\"1\""
                                             " again=\"first\" AGAIN=\"second\" gone=\"\" empty=\"\" é-ü.1=\"ok\"/>"));
    xml.Load(false);
    ASSERT_EQ(xml.Tags().Count(), 1);
    const TXMLTag *a = xml.Tags()[0];
    EXPECT_EQ(a->Attribute(QStringLiteral("refs")), QString::fromUtf8("&<>\"'AB\n😀"));
    // A standard XML parser would turn the line break and the tab in an attribute into blanks.
    // Here they are kept, so that a text of several lines survives the import.
    EXPECT_EQ(a->Attribute(QStringLiteral("raw")), QStringLiteral("one\r\ntwo\tthree"));
    EXPECT_EQ(a->Attribute(QStringLiteral("single")), QStringLiteral("say \"x\" > y"));
    // A repeated name (any case) replaces the value; an empty value is the empty text, which a
    // missing attribute is not.
    EXPECT_EQ(a->Attribute(QStringLiteral("Again")), QStringLiteral("second"));
    // Letters beyond ASCII are matched without regard to case as well.
    EXPECT_EQ(a->Attribute(QString::fromUtf8("É-Ü.1")), QStringLiteral("ok"));
    // The starting text "x" shows that FindAttribute really writes the empty value; a variable
    // that began empty would pass either way.
    QString value = QStringLiteral("x");
    EXPECT_TRUE(a->FindAttribute(QStringLiteral("EMPTY"), value));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(a->FindAttribute(QStringLiteral("gone"), value));
    EXPECT_EQ(value, QString());
    EXPECT_FALSE(a->FindAttribute(QStringLiteral("missing"), value));
    // A repeated name keeps the place and the spelling of its first appearance and takes only the
    // new value: "again" stays in lower case with "second", and "gone" stays fourth although it
    // was emptied later.
    EXPECT_EQ(a->Attributes().List(),
              QStringList({QString::fromUtf8("refs=&<>\"'AB\n😀"), QStringLiteral("raw=one\r\ntwo\tthree"),
                           QStringLiteral("single=say \"x\" > y"), QStringLiteral("gone="), QStringLiteral("again=second"),
                           QStringLiteral("empty="), QString::fromUtf8("é-ü.1=ok")}));
    // The attributes of the declaration are kept on the root, outside the list of tags.
    EXPECT_EQ(xml.Root().Attributes().List(), QStringList({QStringLiteral("version=1.0")}));
}

TEST(XMLParser, DecodesTheDeclaredEncoding)
{
    TXMLFile xml;
    // The file is in a one-byte encoding, so its accented letters come out right only if the
    // declared encoding is used for decoding.
    xml.SetFileName(DataFile("latin.xml"));
    xml.Load(false);
    ASSERT_EQ(xml.RowCount(), 1);
    EXPECT_EQ(xml.RowList()->Items(0)->Attribute(QStringLiteral("NAME")), QString::fromUtf8("Crème brûlée"));
    EXPECT_EQ(xml.RowList()->Items(0)->Attribute(QStringLiteral("NOTE")), QString::fromUtf8("© æøå"));
    // The name of the encoding stays readable after the load, as the file spells it.
    EXPECT_EQ(xml.Root().Attribute(QStringLiteral("encoding")), QStringLiteral("windows-1252"));
}

TEST(XMLParser, FieldAndRowListsOfAPacket)
{
    // Both forms of field element: our exporter's FieldName and the other form's attrname.
    for (const char *file : {"exporter.xml", "etree.xml"}) {
        TXMLFile xml;
        xml.SetFileName(DataFile(file));
        xml.Load(false);
        ASSERT_NE(xml.FieldList(), nullptr) << file;
        QStringList names;
        for (int i = 0; i < xml.FieldCount(); ++i) {
            QString name;
            // XMLFieldName hides which of the two attributes carries the name, so both files must
            // give the same list.
            EXPECT_TRUE(XMLFieldName(*xml.FieldList()->Items(i), name)) << file;
            names << name;
        }
        EXPECT_EQ(names, QStringList({"ID", "NAME", "Unit_Price", "NOTE"})) << file;
        EXPECT_EQ(xml.RowCount(), 4) << file;

        // The wizard's read stops after FIELDS: no rows, and nothing after them is looked at.
        xml.Load(true);
        // The second load replaces the first: there are four fields again, not eight.
        EXPECT_EQ(xml.FieldCount(), 4) << file;
        // The row list is null here rather than empty, so code that uses it has to check; RowCount
        // copes with that and gives 0.
        EXPECT_EQ(xml.RowList(), nullptr) << file;
        EXPECT_EQ(xml.RowCount(), 0) << file;
    }

    // The last FIELDS and ROWDATA of top-level packets count, names without regard to case;
    // a FIELDS elsewhere does not.
    TXMLFile xml;
    // Within the first packet the second FIELDS replaces the first, giving b and a nameless field,
    // and the second ROWDATA with two rows replaces the one with a single row. OTHER comes last
    // but its root is no data packet, so its empty lists must not win.
    xml.SetFileName(WriteFile(QStringLiteral("lists.xml"),
                              kDeclaration + "<datapacket><Metadata><fields><F attrname=\"a\"/></fields>"
                                             "<FIELDS><F FieldName=\"b\"/><F x=\"c\"/></FIELDS></Metadata>"
                                             "<RowData><R/></RowData><ROWDATA><ROW/><ROW/></ROWDATA></datapacket>"
                                             "<OTHER><METADATA><FIELDS/></METADATA><ROWDATA/></OTHER>"));
    EXPECT_EQ(xml.FieldCount(), 0); // not loaded
    xml.Load(false);
    ASSERT_EQ(xml.FieldCount(), 2);
    QString name;
    EXPECT_TRUE(XMLFieldName(*xml.FieldList()->Items(0), name));
    EXPECT_EQ(name, QStringLiteral("b"));
    // This field has neither of the two name attributes, which is reported by the return value.
    EXPECT_FALSE(XMLFieldName(*xml.FieldList()->Items(1), name));
    EXPECT_EQ(xml.RowCount(), 2);
    // A list leads back to the element it belongs to, here FIELDS, and from there to the parent,
    // whose name keeps the spelling of the file.
    EXPECT_EQ(xml.FieldList()->Owner()->Parent()->Name, QStringLiteral("Metadata"));

    xml.Clear();
    EXPECT_EQ(xml.Tags().Count(), 0);
    EXPECT_EQ(xml.FieldList(), nullptr);

    // METADATA and FIELDS are present, but under a root of another name, so no list is found. The
    // load itself succeeds.
    xml.SetFileName(WriteFile(QStringLiteral("nopacket.xml"), kDeclaration + "<A><METADATA><FIELDS/></METADATA></A>"));
    xml.Load(false);
    EXPECT_EQ(xml.FieldList(), nullptr);
    EXPECT_EQ(xml.RowList(), nullptr);
}

TEST(XMLParser, NextElementGivesStartTagsOneAtATime)
{
    // B closes itself and gives no separate end tag, so only C and A contribute a "-".
    EXPECT_EQ(WalkElements(kDeclaration + "\n<A x=\"1\"><B/><C></C></A>"),
              QStringList({"A", "B", "C", "-", "-"}));
    // Attributes come with the element; end tags are not matched in this mode.
    {
        TXMLFile xml;
        xml.SetFileName(WriteFile(QStringLiteral("next.xml"), kDeclaration + "<ROW a=\"1\" b=\"&amp;\"/></X>"));
        xml.Open();
        std::unique_ptr<TXMLTag> row = xml.NextElement();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Attributes().List(), QStringList({"a=1", "b=&"}));
        // An element read this way belongs to the caller and is not part of a tree, hence no
        // parent.
        EXPECT_EQ(row->Parent(), nullptr);
        // </X> closes nothing that was opened, yet it simply gives null. Eof is still false at
        // this point, which is how a caller tells an end tag from the end of the file.
        EXPECT_FALSE(xml.NextElement());
        EXPECT_FALSE(xml.Eof());
        EXPECT_FALSE(xml.NextElement());
        EXPECT_TRUE(xml.Eof());
        xml.Close();
        // A closed reader reports the end, so a loop over Eof stops.
        EXPECT_TRUE(xml.Eof());
    }
    // An error after some elements is reported at its place in the file, across blocks.
    QByteArray text = kDeclaration + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "<ROW a=\"" + QByteArray::number(i) + "\"/>\n";
    text += "  oops";
    const QStringList walked = WalkElements(text);
    // 20000 names and the message: no row before the fault is lost.
    ASSERT_EQ(walked.size(), 20001);
    EXPECT_EQ(walked.last(), QStringLiteral("Unexpected symbol o at line 20002, column 3"));

    // Open's own checks.
    TXMLFile xml;
    try {
        xml.Open();
        ADD_FAILURE() << "opened without a name";
    } catch (const EXMLError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File name is not defined"));
    }
    // Load is used here and Open above; a missing file is reported with its full path.
    xml.SetFileName(QStringLiteral("/nonexistent/p.xml"));
    try {
        xml.Load(false);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const EXMLError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File /nonexistent/p.xml not found"));
    }
}

TEST(XMLParser, DeepNestingNeitherOverflowsTheStackNorLoads)
{
    QByteArray text = kDeclaration;
    // A start tag has 3 bytes and an end tag 4, so each level adds 7.
    text.reserve(text.size() + 100000 * 7);
    for (int i = 0; i < 100000; ++i)
        text += "<E>";
    for (int i = 0; i < 100000; ++i)
        text += "</E>";
    // The load stops at the 257th tag, at column 22 + 256 * 3 = 790, however many more levels
    // follow.
    EXPECT_EQ(LoadMessage(text), QStringLiteral("Elements nested too deep at line 1, column %1").arg(22 + 256 * 3));
    // On the fly nothing nests: every start tag comes out.
    const QStringList walked = WalkElements(text);
    EXPECT_EQ(walked.count(QStringLiteral("E")), 100000);
    // 100000 names and as many "-" for the end tags.
    EXPECT_EQ(walked.size(), 200000);

    // A tree far deeper than the parser builds is still freed without recursion.
    auto list = std::make_unique<TXMLTagList>();
    // The list owns the whole chain; tag is only a pointer to its innermost element.
    TXMLTag *tag = list->Add();
    for (int i = 0; i < 1000000; ++i)
        tag = tag->Children().Add();
    // Destructors calling each other a million levels deep would exhaust the stack and end the
    // process, so merely getting past this line is the result being tested.
    list.reset();
    SUCCEED();
}

// ---- the import component -------------------------------------------------------------------

struct XmlRun {
    // One entry for each row handed to the callback, with the values in the order of the map.
    std::vector<QStringList> rows;
    // Stays -1 if no row arrives, because it is set only in the row callback.
    int totalCount = -1;
    bool afterImport = false;
    // Empty when the run ended without an exception.
    QString error;
};

// Runs one import and records what it delivers. The user-defined destination passes each row to a
// callback, so no database is needed. An exception becomes the error text, and rows received
// before it are kept, which lets a test compare where each mode stops.
XmlRun RunImport(const QString &file, bool onTheFly, const QStringList &map, int skip = 0)
{
    TZorbin2XML xml;
    xml.SetFileName(file);
    xml.SetImportDestination(zidUserDefined);
    xml.SetWriteOnFly(onTheFly);
    xml.SetSkipFirstRows(skip);
    // A map line has the target column on the left of "=" and the attribute of the row on the
    // right.
    for (const QString &line : map)
        xml.Map().Add(line);
    XmlRun run;
    xml.OnUserDefinedImport = [&run](TZorbin2 *Sender, TZorbinRow &Row) {
        QStringList values;
        for (const auto &col : Row)
            values << col->Value;
        run.rows.push_back(values);
        // Overwritten with each row, so the value seen at the last row is what remains.
        run.totalCount = Sender->TotalCount();
    };
    xml.OnAfterImport = [&run](TZorbin2 *) { run.afterImport = true; };
    try {
        xml.Execute();
    } catch (const Exception &e) {
        run.error = e.Message();
    }
    return run;
}

// Price takes its values from Unit_Price, so a mix-up of the two sides of a map line would show.
const QStringList kMap = {QStringLiteral("ID=ID"), QStringLiteral("NAME=NAME"), QStringLiteral("Price=Unit_Price"),
                          QStringLiteral("NOTE=NOTE")};

// An XML document that is no data packet is refused as such, naming its root and what the root
// holds, where the packet's rules would have failed somewhere inside it; a damaged packet and a
// file that is no XML keep the parser's own message.
TEST(XMLImport, AnOrdinaryDocumentIsRefusedAsNoPacket)
{
    // The part of the message that is the same for each document refused as no packet; the cases
    // add the file's name and a description of its root in front.
    const QString packet = QStringLiteral(
        " Only data packets can be imported: a root element <DATAPACKET> holding <METADATA> with the <FIELDS> of the "
        "columns, and <ROWDATA> with a <ROW> element for each record, its values in attributes.");
    const struct {
        const char *Name;
        QByteArray Text;
        QString Error;
    } cases[] = {
        {"values.xml",
         kDeclaration + "\n<items>\n  <item>\n    <id>1</id>\n    <name>a</name>\n  </item>\n  <item><id>2</id></item>\n</items>",
         QStringLiteral("values.xml is not an XML data packet: its root element <items> holds <item> elements.") + packet},
        {"mixed.xml", kDeclaration + "<list><a/><b/>text<a/><c/><d/></list>",
         QStringLiteral("mixed.xml is not an XML data packet: its root element <list> holds <a>, <b> and <c> elements "
                        "and text.") +
             packet},
        {"note.xml", kDeclaration + "<note>hello</note>",
         QStringLiteral("note.xml is not an XML data packet: its root element <note> holds text.") + packet},
        {"damaged.xml", kDeclaration + "<DATAPACKET><ROWDATA>x</ROWDATA></DATAPACKET>",
         QStringLiteral("Unexpected symbol x at line 1, column 43")},
        {"binary.xml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11),
         QStringLiteral("Invalid UTF-8 character at line 1, column 1")},
    };
    // In mixed.xml the root holds a, b, c and d, but the message names only the first three
    // different ones and then the text. damaged.xml has the right root, so the parser's own error
    // stands: 21 + 12 + 9 characters come before the x, which puts it at column 43. The binary
    // case passes its length of 11 because the zero bytes would otherwise cut it short.
    for (const auto &c : cases) {
        const XmlRun run = RunImport(WriteFile(QString::fromLatin1(c.Name), c.Text), false, {QStringLiteral("id=id")});
        EXPECT_EQ(run.error, c.Error) << c.Name;
        EXPECT_TRUE(run.rows.empty()) << c.Name;
    }
}

TEST(XMLImport, EveryValueComesBackAsWrittenInBothModes)
{
    for (const char *file : {"exporter.xml", "etree.xml"}) {
        for (const bool onTheFly : {false, true}) {
            const XmlRun run = RunImport(DataFile(file), onTheFly, kMap);
            EXPECT_EQ(run.error, QString()) << file << onTheFly;
            EXPECT_EQ(run.rows, kRows) << file << " on the fly: " << onTheFly;
            // On the fly TotalCount is still 0 at the last row, whereas a loaded document gives
            // the four rows.
            EXPECT_EQ(run.totalCount, onTheFly ? 0 : 4) << file;
        }
    }
}

TEST(XMLImport, TypedFieldsGiveValuesAndAttributesKeepTheirBlanks)
{
    // Field types of both spellings; packet dates and times and ISO ones; a typed value that is
    // not of its type stays a text; a field without its attribute has no value; an attribute's
    // blanks are its writer's.
    const QString file = WriteFile(
        QStringLiteral("typed.xml"),
        kDeclaration + "<DATAPACKET><METADATA><FIELDS>"
                       "<FIELD attrname=\"n\" fieldtype=\"i4\"/><FIELD attrname=\"d\" fieldtype=\"date\"/>"
                       "<FIELD attrname=\"dt\" fieldtype=\"dateTime\"/><FIELD FieldName=\"t\" FieldType=\"Time\"/>"
                       "<FIELD attrname=\"b\" fieldtype=\"boolean\"/><FIELD attrname=\"s\" fieldtype=\"string\"/>"
                       "</FIELDS></METADATA><ROWDATA>"
                       "<ROW n=\"-12.5\" d=\"20240202\" dt=\"20240115T10:20:30500\" t=\"10:20:30000\" b=\"TRUE\" s=\"  a  \"/>"
                       "<ROW n=\"x\" d=\"2024-12-31\" dt=\"2024-12-31T23:59:59\" t=\"23:59\" b=\"0\" s=\"\"/>"
                       "<ROW s=\" \"/>"
                       "<ROW n=\"5\"/>"
                       "</ROWDATA></DATAPACKET>");
    using K = TZorbinValueKind;
    // Dates, times and booleans come out in one form however they were written: "TRUE" as true,
    // "0" as false. The field type i4 does not cut off the fraction of -12.5.
    const std::vector<QStringList> values = {
        {"-12.5", "2024-02-02", "2024-01-15 10:20:30.500", "10:20:30", "true", "  a  "},
        {"x", "2024-12-31", "2024-12-31 23:59:59", "23:59", "false", ""},
        {"", "", "", "", "", " "},
        {"5", "", "", "", "", ""},
    };
    // Laid out like the values above. The kind tells apart what the text alone cannot, such as the
    // empty text of s="" and a missing attribute.
    const std::vector<std::vector<K>> kinds = {
        {K::Exact, K::Exact, K::Exact, K::Exact, K::Exact, K::Literal},
        {K::Text, K::Exact, K::Exact, K::Exact, K::Exact, K::Literal},
        {K::Empty, K::Empty, K::Empty, K::Empty, K::Empty, K::Literal},
        // A missing attribute is no value whatever its type; an empty one (s="" above) is the
        // empty text, and a text attribute a text whatever its words. A typed value that is no
        // such value (n="x") is a text of the run's formats.
        {K::Exact, K::Empty, K::Empty, K::Empty, K::Empty, K::Empty},
    };
    for (const bool onTheFly : {false, true}) {
        TZorbin2XML xml;
        xml.SetFileName(file);
        xml.SetImportDestination(zidUserDefined);
        xml.SetWriteOnFly(onTheFly);
        for (const char *line : {"n=n", "d=d", "dt=dt", "t=t", "b=b", "s=s"})
            xml.Map().Add(QLatin1String(line));
        // Declared inside the loop, so each mode starts with empty lists and is compared on its
        // own.
        std::vector<QStringList> seen;
        std::vector<std::vector<K>> seenKinds;
        xml.OnUserDefinedImport = [&](TZorbin2 *, TZorbinRow &Row) {
            QStringList v;
            std::vector<K> k;
            for (const auto &col : Row) {
                v << col->Value;
                k.push_back(col->Kind);
            }
            seen.push_back(v);
            seenKinds.push_back(k);
        };
        xml.Execute();
        EXPECT_EQ(seen, values) << onTheFly;
        // Compared with EXPECT_TRUE, so a failure tells only the mode, not which kind differed.
        EXPECT_TRUE(seenKinds == kinds) << onTheFly;
    }
}

// A binary field ("bin.hex") gives its hexadecimal digits as bytes, the empty value as no bytes;
// a value that is no such digits stays a text, as a String field's "0x" text of an earlier packet
// does; a missing attribute is no value. The bytes reach a binary field as they are.
TEST(XMLImport, BinaryFieldsGiveBytes)
{
    const QString file = WriteFile(
        QStringLiteral("binary.xml"),
        kDeclaration + "<DATAPACKET><METADATA><FIELDS>"
                       "<FIELD FieldName=\"b\" FieldType=\"bin.hex\"/><FIELD FieldName=\"s\" FieldType=\"String\"/>"
                       "</FIELDS></METADATA><ROWDATA>"
                       "<ROW b=\"00ff10\" s=\"0x00FF10\"/>"
                       "<ROW b=\"\" s=\"\"/>"
                       "<ROW b=\"0x00\" s=\"x\"/>"
                       "<ROW b=\"ABC\"/>"
                       "<ROW s=\"y\"/>"
                       "</ROWDATA></DATAPACKET>");
    using K = TZorbinValueKind;
    // The text is passed on as written, without changing the case of the digits or adding a
    // prefix. Only the kind says whether it stands for bytes.
    const std::vector<QStringList> values = {
        {"00ff10", "0x00FF10"}, {"", ""}, {"0x00", "x"}, {"ABC", ""}, {"", "y"}};
    // "0x00" is text because x is no hexadecimal digit, and "ABC" because three digits do not make
    // whole bytes. b="" is bytes of length zero, while the row without b has no value.
    const std::vector<std::vector<K>> kinds = {
        {K::Bytes, K::Literal}, {K::Bytes, K::Literal}, {K::Text, K::Literal}, {K::Text, K::Empty}, {K::Empty, K::Literal}};
    for (const bool onTheFly : {false, true}) {
        TZorbin2XML xml;
        xml.SetFileName(file);
        xml.SetImportDestination(zidUserDefined);
        xml.SetWriteOnFly(onTheFly);
        xml.Map().Add(QStringLiteral("b=b"));
        xml.Map().Add(QStringLiteral("s=s"));
        std::vector<QStringList> seen;
        std::vector<std::vector<K>> seenKinds;
        xml.OnUserDefinedImport = [&](TZorbin2 *, TZorbinRow &Row) {
            seen.push_back({Row[0].Value, Row[1].Value});
            seenKinds.push_back({Row[0].Kind, Row[1].Kind});
        };
        xml.Execute();
        EXPECT_EQ(seen, values) << onTheFly;
        EXPECT_TRUE(seenKinds == kinds) << onTheFly;
    }

    // Into fields: bytes as they are in a binary field, as text in a text field; digits that are
    // no bytes as the text they are, unless they are the program's "0x" form of bytes.
    struct Case {
        // What is stored in a new record when a text of kind Bytes goes into a field of this type.
        DbFieldType type;
        QString text;
        QByteArray stored;
    };
    // Arrays with a zero byte give their length, since a C string would end there. "223C" fills 2
    // of the field's 10 bytes and is not padded. "0xABC" has an odd number of digits and is stored
    // as its five characters. In a text field the prefixed form is not decoded: "0x41" stays as it
    // is and does not become "A".
    const Case cases[] = {
        {DbFieldType::Blob, QStringLiteral("00ff10"), QByteArray("\x00\xFF\x10", 3)},
        {DbFieldType::Bytes, QStringLiteral("223C"), QByteArray("\x22\x3C")},
        {DbFieldType::Blob, QString(), QByteArray("")},
        {DbFieldType::Memo, QStringLiteral("C3A9"), QByteArray("\xC3\xA9")},
        {DbFieldType::Blob, QStringLiteral("0x00"), QByteArray("\x00", 1)},
        {DbFieldType::Blob, QStringLiteral("0xABC"), QByteArray("0xABC")},
        {DbFieldType::Memo, QStringLiteral("0x41"), QByteArray("0x41")},
    };
    for (const Case &c : cases) {
        DbMemDataSet set;
        // Of the types used here only Bytes is given a size.
        set.AddFieldDef(QStringLiteral("f"), c.type, c.type == DbFieldType::Bytes ? 10 : 0);
        set.Open();
        // A value can be set only in a record being edited, so an empty one is appended first;
        // Cancel below discards it again.
        set.Append();
        // Neither a file nor a map is set, as SetFieldValue works without a run.
        TZorbin2XML xml;
        EXPECT_TRUE(xml.SetFieldValue(set.Field(0), c.text, TZorbinValueKind::Bytes)) << c.text.toStdString();
        // Even the empty text must leave the field not null: no bytes is a value, distinct from no
        // value.
        EXPECT_FALSE(set.Field(0)->IsNull()) << c.text.toStdString();
        EXPECT_EQ(set.Field(0)->AsBytes(), c.stored) << c.text.toStdString();
        set.Cancel();
    }
}

TEST(XMLImport, MapsByAttributeNameWithoutRegardToCase)
{
    // Three mapped columns in another order, one source the rows do not have.
    const QStringList map = {QStringLiteral("n=note"), QStringLiteral("i=Id"), QStringLiteral("x=missing"),
                             QStringLiteral("p=UNIT_PRICE")};
    for (const bool onTheFly : {false, true}) {
        const XmlRun run = RunImport(DataFile("exporter.xml"), onTheFly, map);
        // An ASSERT, because the rows are then read by index.
        ASSERT_EQ(run.rows.size(), 4u);
        // The values follow the order of the map, not of the file. The missing source gives an
        // empty text in its place, so the columns behind it do not move up.
        EXPECT_EQ(run.rows[0], QStringList({kRows[0][3], "1", "", "3.50"})) << onTheFly;
        EXPECT_EQ(run.rows[2], QStringList({"tab\there", "3", "", "0"})) << onTheFly;
    }
}

TEST(XMLImport, SkipFirstRowsLeavesOutExactlyThatMany)
{
    for (const bool onTheFly : {false, true}) {
        // The fourth row has no values but still counts as a row, so it is what remains after
        // skipping three.
        EXPECT_EQ(RunImport(DataFile("exporter.xml"), onTheFly, kMap, 3).rows,
                  std::vector<QStringList>({kRows[3]}))
            << onTheFly;
        // Skipping as many rows as there are leaves an empty result.
        EXPECT_EQ(RunImport(DataFile("exporter.xml"), onTheFly, kMap, 4).rows.size(), 0u) << onTheFly;
    }
}

TEST(XMLImport, WhatCountsAsARowDiffersByMode)
{
    const QString file = WriteFile(QStringLiteral("rows.xml"), kDeclaration +
                                                                   "<DATAPACKET><ROWDATA><ROW v=\"1\"/><RECORD v=\"2\"/>"
                                                                   "<row v=\"3\"><ROW v=\"4\"/></row></ROWDATA>"
                                                                   "<ROW v=\"5\"/></DATAPACKET>");
    const QStringList map = {QStringLiteral("v=v")};
    // Whole document: the children of ROWDATA, whatever their names.
    const XmlRun whole = RunImport(file, false, map);
    // The value 4 is missing because its element is a grandchild of ROWDATA, and 5 because its
    // element stands outside.
    EXPECT_EQ(whole.rows, std::vector<QStringList>({{"1"}, {"2"}, {"3"}}));
    // On the fly: every element named ROW, wherever it stands.
    const XmlRun onTheFly = RunImport(file, true, map);
    // RECORD with 2 is passed over for its name. The nested row follows the one that contains it,
    // since rows come in the order of their start tags.
    EXPECT_EQ(onTheFly.rows, std::vector<QStringList>({{"1"}, {"3"}, {"4"}, {"5"}}));
}

TEST(XMLImport, ParseErrorsEndTheRunWhereEachModeMeetsThem)
{
    const QByteArray text = kDeclaration + "<DATAPACKET><ROWDATA><ROW v=\"1\"/><ROW v=\"2\"/>oops</ROWDATA></DATAPACKET>";
    const QString file = WriteFile(QStringLiteral("broken.xml"), text);
    // indexOf counts from 0 and columns from 1. The text has no line break, so the offset plus one
    // is the column.
    const QString message = QStringLiteral("Unexpected symbol o at line 1, column %1").arg(text.indexOf("oops") + 1);
    const QStringList map = {QStringLiteral("v=v")};
    // The whole document is parsed first: nothing is imported.
    const XmlRun whole = RunImport(file, false, map);
    EXPECT_EQ(whole.error, message);
    EXPECT_TRUE(whole.rows.empty());
    // On the fly the rows before the error are imported, and the run still finishes.
    const XmlRun onTheFly = RunImport(file, true, map);
    EXPECT_EQ(onTheFly.error, message);
    EXPECT_EQ(onTheFly.rows, std::vector<QStringList>({{"1"}, {"2"}}));
    // The run reports its end even after the error, so work done in OnAfterImport takes place for
    // the rows already delivered.
    EXPECT_TRUE(onTheFly.afterImport);

    // A packet without ROWDATA has no rows.
    const QString empty = WriteFile(QStringLiteral("norows.xml"), kDeclaration + "<DATAPACKET/>");
    // Each call is a run of its own, first for the rows and then for the error. A missing ROWDATA
    // counts as an empty packet, not as a fault.
    EXPECT_TRUE(RunImport(empty, false, map).rows.empty());
    EXPECT_EQ(RunImport(empty, false, map).error, QString());
}

TEST(XMLImport, SettingsSectionHoldsSkipLinesAndWriteOnFly)
{
    const QString path = ScratchDir() + QStringLiteral("/xml-settings.ini");
    // Removes settings left by an earlier run, so the values read below can only come from this
    // test.
    QFile::remove(path);
    {
        TZorbin2XML saved;
        saved.SetSkipFirstRows(7);
        saved.SetWriteOnFly(true);
        TMemIniFile ini(path);
        saved.SaveConfiguration(ini);
        // Writes the settings to disk. The second ini object below reads the file anew and would
        // find nothing without this step.
        ini.UpdateFile();
        EXPECT_EQ(ini.ReadString(QStringLiteral("XML_OPTIONS"), QStringLiteral("SkipLines"), QString()),
                  QStringLiteral("7"));
    }
    TMemIniFile ini(path);
    TZorbin2XML loaded;
    loaded.LoadConfiguration(ini);
    EXPECT_EQ(loaded.SkipFirstRows(), 7);
    EXPECT_TRUE(loaded.WriteOnFly());

    // Missing keys keep the current values.
    TMemIniFile bare{QString()};
    // 2 differs from the saved 7, so the check below shows that loading without keys neither
    // brings back the old value nor resets the current one.
    loaded.SetSkipFirstRows(2);
    loaded.LoadConfiguration(bare);
    EXPECT_EQ(loaded.SkipFirstRows(), 2);
    EXPECT_TRUE(loaded.WriteOnFly());
}

TEST(XMLImport, TestPacketsAreWellFormedXml)
{
    QStringList files = QDir(DataFile("")).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Guards against an empty list, for which the check below would prove nothing. A packet added
    // to the directory has to be counted here.
    ASSERT_EQ(files.size(), 3);
    // entryList gives bare names, so the directory is put in front again before they are passed to
    // xmllint.
    for (QString &f : files)
        f = DataFile("") + f;
    QProcess lint;
    // --noout suppresses the printed document, which leaves only error messages.
    lint.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + files);
    // Also false if the program could not be started or runs longer than 30 seconds.
    ASSERT_TRUE(lint.waitForFinished(30000)) << "xmllint did not run (scripts/install-deps installs it)";
    // The exit code means something only after a normal exit, so both are checked.
    EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

} // namespace
