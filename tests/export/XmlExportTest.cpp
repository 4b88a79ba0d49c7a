// The XML data packet: its exact lines, values and names read back by xml.etree, encodings.
#include "export/ZorbexXML.h"
#include "tests/export/MarkupExportFixtures.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// Joins an in-memory data set to the XML exporter. A test defines the fields, opens the set and
// appends records, then calls Run and inspects the file at the path it returns.
class XmlExport : public ::testing::Test
{
protected:
    XmlExport() { xml.SetDataSet(&set); }

    QString Run(const QString &Name = QStringLiteral("out.xml"))
    {
        return ExportInto(xml, FreshDir(QStringLiteral("xml")), Name);
    }

    // Declared before the exporter, so it is destroyed after it and the exporter's pointer to it
    // stays valid for the exporter's lifetime.
    DbMemDataSet set;
    TZorbexXML xml;
};

} // namespace

TEST_F(XmlExport, ThePacketOfTwoRecords)
{
    set.AddFieldDef(QStringLiteral("ID"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("NAME"), DbFieldType::String, 20);
    set.Open();
    set.AppendRecord({1, QStringLiteral("Tom & Jerry")});
    set.AppendRecord({2, QStringLiteral("")});
    set.First();
    const QString path = Run();
    // Compares the whole file line by line, so attribute order and escaping count: the ampersand
    // becomes &amp;, and an empty string still writes NAME="" instead of dropping the attribute.
    EXPECT_EQ(CrLfLines(QString::fromUtf8(ReadAll(path))),
              QStringList({"<?xml version=\"1.0\" standalone=\"yes\"?>", "<DATAPACKET Version=\"2.0\">", "<METADATA>",
                           "<FIELDS>", "<FIELD FieldName=\"ID\" DisplayLabel=\"ID\" FieldType=\"Integer\" FieldClass=\"TField\"/>",
                           "<FIELD FieldName=\"NAME\" DisplayLabel=\"NAME\" FieldType=\"String\" FieldClass=\"TField\"/>",
                           "</FIELDS>", "</METADATA>", "<ROWDATA>", "<ROW ID=\"1\" NAME=\"Tom &amp; Jerry\"/>",
                           "<ROW ID=\"2\" NAME=\"\"/>", "</ROWDATA>", "</DATAPACKET>"}));
    ExpectLintClean(path, false);

    // No records: the declaration, the metadata and an empty ROWDATA.
    set.EmptyTable();
    // Runs the same exporter a second time, so this also checks that nothing of the two earlier
    // records is carried into the next file.
    const QString empty = Run();
    ExpectLintClean(empty, false);
    const QJsonObject read = ReadXml(empty);
    EXPECT_EQ(read[QStringLiteral("fields")].toArray().size(), 2);
    EXPECT_EQ(read[QStringLiteral("rows")].toArray(), QJsonArray());
}

TEST_F(XmlExport, ValuesReadBackAsExported)
{
    FillMarkupValues(set);
    const QList<MarkupValue> values = MarkupValues();
    xml.Formats()->SetNullString(kNullText);
    const QString path = Run();
    ExpectLintClean(path, false);
    const QByteArray bytes = ReadAll(path);
    // Line breaks and tabs must be character references, because an XML parser turns literal ones
    // inside an attribute value into spaces and the text would not read back unchanged.
    EXPECT_TRUE(bytes.contains("value=\"one&#13;&#10;two\""));
    EXPECT_TRUE(bytes.contains("value=\"a&#9;b\""));

    const QJsonArray rows = ReadXml(path)[QStringLiteral("rows")].toArray();
    // An assertion that stops the test, since the loop indexes rows by the position of the values.
    ASSERT_EQ(rows.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].label);
        const QStringList pairs = Pairs(rows[i].toArray());
        ASSERT_EQ(pairs.size(), 3);
        EXPECT_EQ(pairs[1], QStringLiteral("value=") + values[i].xml);
        EXPECT_EQ(pairs[2], QStringLiteral("raw=") + kRawText);
    }
}

// Binary columns are declared "bin.hex" and their values written as hexadecimal digits, so that a
// reader takes them back as bytes; an empty value is no bytes, NULL no attribute; TEXT stays text.
TEST_F(XmlExport, BinaryColumnsAreDeclaredAndWrittenAsHexadecimalDigits)
{
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("b"), DbFieldType::Blob);
    set.AddFieldDef(QStringLiteral("vb"), DbFieldType::Bytes, 10);
    set.AddFieldDef(QStringLiteral("memo"), DbFieldType::Memo);
    set.Open();
    // The lengths are given because the first array starts with a zero byte, which would otherwise
    // end it at once. The second holds a quote, a less-than sign, CR and LF, characters that would
    // need escaping if written as text. The memo only looks like hexadecimal and must come back as
    // it is.
    set.AppendRecord({1, QByteArray("\x00\xFF\x10", 3), QByteArray("\x22\x3C\x0D\x0A", 4), QStringLiteral("0x00")});
    // The empty array and the null QString are expected as empty attributes, whereas the invalid
    // QVariant for vb leaves its attribute out.
    set.AppendRecord({2, QByteArray(""), QVariant(), QString()});
    set.AppendRecord({3, QVariant(), QVariant(), QVariant()});
    set.First();
    for (const char *name : {"id", "b", "vb", "memo"})
        xml.ExportedFields()->Add(QLatin1String(name));
    const QString path = Run();
    ExpectLintClean(path, false);
    const QJsonObject read = ReadXml(path);
    QStringList types;
    // An entry is the list of a FIELD's attributes as name and value pairs, so [2][1] is the value
    // of the third one, FieldType.
    for (const QJsonValue &f : read[QStringLiteral("fields")].toArray())
        types << f.toArray()[2].toArray()[1].toString();
    EXPECT_EQ(types, QStringList({"Integer", "bin.hex", "bin.hex", "String"}));
    const QJsonArray rows = read[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Pairs(rows[0].toArray()), QStringList({"id=1", "b=00FF10", "vb=223C0D0A", "memo=0x00"}));
    EXPECT_EQ(Pairs(rows[1].toArray()), QStringList({"id=2", "b=", "memo="}));
    EXPECT_EQ(Pairs(rows[2].toArray()), QStringList({"id=3"}));
}

TEST_F(XmlExport, ColumnNamesBecomeValidNamesAlikeInFieldsAndRows)
{
    const QStringList columns{"Unit Price", "a\"b", "2nd", "x:y", "id", "id", " padded ", "id_2"};
    for (const QString &c : columns)
        set.AddFieldDef(c, DbFieldType::String, 10);
    set.Open();
    set.AppendRecord({"1", "2", "3", "4", "5", "6", "7", "8"});
    set.First();
    const QString path = Run();
    ExpectLintClean(path, false);
    const QJsonObject read = ReadXml(path);
    QStringList fieldNames, labels;
    for (const QJsonValue &f : read[QStringLiteral("fields")].toArray()) {
        fieldNames << f.toArray()[0].toArray()[1].toString();
        labels << f.toArray()[1].toArray()[1].toString();
    }
    // A space, a quote and a colon each become an underscore, a leading digit gets one in front,
    // and outer spaces are trimmed. The second "id" takes the suffix _2, so the column really
    // called "id_2" collides with it and becomes "id_2_2".
    const QStringList expected{"Unit_Price", "a_b", "_2nd", "x_y", "id", "id_2", "padded", "id_2_2"};
    EXPECT_EQ(fieldNames, expected);
    EXPECT_EQ(labels, expected);
    QStringList rowNames;
    // The attribute names of the row must match those in FIELDS in the same order, as a reader
    // uses them to assign values to columns.
    for (const QString &p : Pairs(read[QStringLiteral("rows")].toArray()[0].toArray()))
        rowNames << p.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(rowNames, expected);
    EXPECT_EQ(xml.FieldNames(), expected);
}

TEST_F(XmlExport, EncodingsConvertOrReferenceAndUnknownOnesAreRefused)
{
    set.AddFieldDef(QString::fromUtf8("имя"), DbFieldType::String, 20);
    set.Open();
    const QString cyrillic = QString::fromUtf8("Привет, мир ё");
    set.AppendRecord({cyrillic});
    set.First();
    struct Case {
        const char *encoding;
        bool standAlone;
        const char *declaration;
        QByteArray valueBytes; // the value as it stands in the file
        const char *name;      // the column's name in the file
    };
    // ISO-8859-1 has no Cyrillic letters, so a value falls back to references: the first letter,
    // U+041F, is written as &#1055;. A name cannot contain references, so its three letters become
    // three underscores. In windows-1251 each letter is one byte, and an empty encoding writes
    // UTF-8 with no encoding attribute in the declaration.
    const Case cases[] = {
        {"", true, "<?xml version=\"1.0\" standalone=\"yes\"?>", cyrillic.toUtf8(), "имя"},
        {"windows-1251", false, "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"no\"?>",
         QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \xB8"), "имя"},
        {"ISO-8859-1", true, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>",
         QByteArray("&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;, &#1084;&#1080;&#1088; &#1105;"), "___"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        xml.Options()->Encoding = QString::fromLatin1(c.encoding);
        xml.Options()->StandAlone = c.standAlone;
        const QString path = Run();
        const QByteArray bytes = ReadAll(path);
        EXPECT_TRUE(bytes.startsWith(QByteArray(c.declaration) + "\r\n"));
        EXPECT_TRUE(bytes.contains("=\"" + c.valueBytes + "\"/>"));
        ExpectLintClean(path, false);
        const QJsonArray rows = ReadXml(path)[QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), 1);
        // The bytes differ from case to case, but the parsed value must be the same Cyrillic text
        // each time.
        EXPECT_EQ(Pairs(rows[0].toArray()), QStringList({QString::fromUtf8(c.name) + QLatin1Char('=') + cyrillic}));
    }

    xml.Options()->Encoding = QStringLiteral("no-such-charset");
    // A folder of its own, so that a file from the earlier runs cannot be mistaken for output of
    // the refused one.
    const QString folder = FreshDir(QStringLiteral("xml-unknown"));
    xml.SetFileName(folder + QStringLiteral("/out.xml"));
    // Execute is called directly because the path is still needed after the exception, to check
    // that no file was left behind.
    EXPECT_THROW(xml.Execute(), Exception);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/out.xml")));
}
