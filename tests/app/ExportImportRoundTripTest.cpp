// A table carried out of the program and back in: exported by the XML export with its own
// defaults and imported by the XML packet reader into an empty copy, the copy holds the same rows
// value for value (CHECKSUM TABLE), NULL told apart from the empty text in every column.
#include "export/ZorbexXML.h"
#include "import/Zorbin2XML.h"
#include "platform/db/DbQueryDataSet.h"
#include "tests/platform/DbFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

class ExportImportRoundTrip : public DbFixture
{
protected:
    QString Checksum(const QString &Table)
    {
        DbSession check(&connection);
        check.Connect();
        DbQuery q(&check);
        q.Open(QStringLiteral("CHECKSUM TABLE %1").arg(Table));
        return q.AsString(1);
    }

    struct Outcome {
        QString Errors;
        int Imported = 0;
    };

    // Exports every column of src to an XML packet and imports the packet into dst.
    Outcome RoundTrip()
    {
        DbSession session(&connection);
        const QString path = tidewell::test::ScratchDir() + QStringLiteral("/round-trip.xml");

        DbQueryDataSet source(&session);
        source.SetSQL(QStringLiteral("SELECT * FROM src ORDER BY id"));
        source.Open();
        TZorbexXML exporter;
        exporter.SetDataSet(&source);
        // Every column, the TEXT one named as the user ticks it (left out unless named).
        for (int i = 0; i < source.FieldCount(); ++i)
            exporter.ExportedFields()->Add(source.Field(i)->FieldName());
        exporter.SetFileName(path);
        exporter.Execute();
        source.Close();
        return ImportPacket(path);
    }

    // Imports the packet at Path into dst, every column of dst taking the attribute of its name.
    Outcome ImportPacket(const QString &path)
    {
        DbSession session(&connection);
        DbQueryDataSet copy(&session);
        copy.SetSQL(QStringLiteral("SELECT * FROM dst"));
        copy.Open();
        TZorbin2XML importer;
        importer.SetDataSet(&copy);
        importer.SetFileName(path);
        importer.SetErrorLog(true);
        for (int i = 0; i < copy.FieldCount(); ++i)
            importer.Map().Add(copy.Field(i)->FieldName() + QLatin1Char('=') + copy.Field(i)->FieldName());
        importer.Execute();
        return {importer.Errors().Text(), importer.ImportedCount()};
    }

    // Each column's values by id, as the server writes them, in both tables.
    void ExpectSameColumns(std::initializer_list<const char *> Columns)
    {
        for (const char *column : Columns) {
            const QString sql = QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', IFNULL(CONCAT('[', %1, ']'), 'NULL')) "
                                               "ORDER BY id SEPARATOR ',') FROM %2")
                                    .arg(QLatin1String(column));
            EXPECT_EQ(db.scalar(sql.arg(QStringLiteral("dst"))), db.scalar(sql.arg(QStringLiteral("src")))) << column;
        }
    }

    // src's Rows rows carried into dst: no error, every row, the same checksum, and the same values
    // column by column, where a difference would hide in a checksum.
    void ExpectRoundTrip(int Rows, std::initializer_list<const char *> Columns)
    {
        const Outcome outcome = RoundTrip();
        EXPECT_EQ(outcome.Errors, QString());
        EXPECT_EQ(outcome.Imported, Rows);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM dst")), QString::number(Rows));
        EXPECT_EQ(Checksum(QStringLiteral("dst")), Checksum(QStringLiteral("src")));
        ExpectSameColumns(Columns);
    }
};

TEST_F(ExportImportRoundTrip, AnXMLPacketKeepsEveryNullAndEveryEmptyText)
{
    db.exec(QStringLiteral(
        "CREATE TABLE src (id INT NOT NULL PRIMARY KEY, i INT, big BIGINT, amount DECIMAL(14,4), dbl DOUBLE, "
        "d DATE, dt DATETIME, t TIME, flag TINYINT(1), vc VARCHAR(40), ch CHAR(6), txt TEXT, en ENUM('a','b c'), "
        "uni VARCHAR(20)) DEFAULT CHARSET utf8mb4 ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        // NULL in every nullable column.
        "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        // The empty text where a text can be empty, beside NULLs.
        "(2, 0, NULL, 0, NULL, NULL, NULL, '00:00:00', 0, '', '', '', NULL, ''),"
        "(3, -7, -9223372036854775808, -1234.5678, 0.1, '2024-02-29', '2024-12-31 23:59:59', '12:30:01', 1, "
        "'say \"hi\" & <go>', 'ab', CONCAT('line1', CHAR(10), 'line2', CHAR(9), 'tab'), 'b c', 'Привет 😀'),"
        "(4, NULL, 9223372036854775807, NULL, -2.5e-7, '1000-01-01', NULL, NULL, NULL, '  blanks  ', NULL, ' ', 'a', NULL)"));
    ExpectRoundTrip(4, {"i", "big", "amount", "dbl", "d", "dt", "t", "flag", "vc", "ch", "txt", "en", "uni"});
}

// Every date and time the server holds comes back as it was: the whole range of years, the zero
// date, fractions of seconds to the microsecond, and TIME values below zero and beyond a day.
TEST_F(ExportImportRoundTrip, AnXMLPacketKeepsEveryDateAndTimeTheServerHolds)
{
    db.exec(QStringLiteral("CREATE TABLE src (id INT NOT NULL PRIMARY KEY, d DATE, dt6 DATETIME(6), ts3 TIMESTAMP(3) NULL, "
                           "t TIME, t3 TIME(3), t6 TIME(6)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        "(1, '1000-01-01', '1000-01-01 00:00:00.000001', '2001-02-03 04:05:06.789', '-12:30:01', '-00:00:00.500', "
        "'-838:59:59.000000'),"
        "(2, '9999-12-31', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999', '838:59:59', '100:00:00.001', "
        "'23:59:59.999999'),"
        "(3, '0000-00-00', '2024-02-29 12:00:00.123456', NULL, '24:00:00', '00:00:00.000', '-00:00:00.000001'),"
        "(4, NULL, NULL, NULL, NULL, NULL, NULL)"));
    ExpectRoundTrip(4, {"d", "dt6", "ts3", "t", "t3", "t6"});
}

// A table of every column type, binary ones included, with NULL in every nullable column and the
// empty value wherever one can be empty: the copy holds the same rows byte for byte.
TEST_F(ExportImportRoundTrip, AnXMLPacketKeepsEveryColumnTypeBinaryOnesByteForByte)
{
    db.exec(QStringLiteral(
        "CREATE TABLE src (id INT NOT NULL PRIMARY KEY, ti TINYINT, tiu TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT, "
        "iu INT UNSIGNED, bi BIGINT, biu BIGINT UNSIGNED, de DECIMAL(30,10), f FLOAT, dbl DOUBLE, bit1 BIT(1), "
        "bit12 BIT(12), bit64 BIT(64), d DATE, dt DATETIME(6), ts TIMESTAMP NULL, t TIME(6), y YEAR, ch CHAR(5), "
        "vc VARCHAR(30), bn BINARY(3), vb VARBINARY(20), tb TINYBLOB, b BLOB, mb MEDIUMBLOB, lb LONGBLOB, tt TINYTEXT, "
        "tx TEXT, mt MEDIUMTEXT, lt LONGTEXT, en ENUM('a','b c'), st SET('x','y'), js JSON, pt POINT) "
        "DEFAULT CHARSET utf8mb4 ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        // NULL in every nullable column.
        "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        // The empty value wherever one can be empty, zeros elsewhere.
        "(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b'0', b'0', b'0', '0000-00-00', '0000-00-00 00:00:00', NULL, '00:00:00', "
        "0, '', '', '', '', '', '', '', '', '', '', '', '', 'a', '', '[]', NULL),"
        // The bytes of the report, and bytes that are special in XML, in lines and in UTF-8.
        "(3, -128, 255, -32768, -8388608, 4294967295, -9223372036854775808, 18446744073709551615, "
        "-99999999999999999999.9999999999, -1.5, 1.7976931348623157e308, b'1', b'101010101010', "
        "b'1111111111111111111111111111111111111111111111111111111111111111', '1000-01-01', "
        "'9999-12-31 23:59:59.999999', '2030-01-19 03:14:07', '-838:59:59.000000', 1901, 'a\"b', 'say <hi> & go', "
        "X'00FF10', X'00FF10', X'00', X'00FF10', X'223C263E0D0A09', X'C328FFFE', 'x', CONCAT('l1', CHAR(10), 'l2'), "
        "'Привет 😀', REPEAT('long ', 2000), 'b c', 'x,y', '{\"k\": [1, \"v\"]}', POINT(1.5, -2)),"
        // The other extremes, and binary values of every byte.
        "(4, 127, 0, 32767, 8388607, 0, 9223372036854775807, 0, 99999999999999999999.9999999999, 3.25e-20, "
        "2.2250738585072014e-308, b'0', b'111111111111', b'1', '2024-02-29', '1900-01-01 00:00:00.000001', "
        "'2001-01-01 00:00:01', '838:59:59', 2155, ' ', '  blanks  ', X'FFFFFF', X'000000', X'FF', "
        "UNHEX(REPEAT('000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F7F808182FDFEFF', 10)), "
        "UNHEX(REPEAT('00FF10', 50000)), X'0D', 'y', ' ', '\\t', '', 'a', '', 'null', POINT(0, 0))"));
    // Bytes compared as hexadecimal digits.
    ExpectRoundTrip(4, {"ti", "tiu", "si", "mi", "iu", "bi", "biu", "de", "f", "dbl", "bit1+0", "bit12+0", "bit64+0", "d",
                       "dt", "ts", "t", "y", "ch", "vc", "HEX(bn)", "HEX(vb)", "HEX(tb)", "HEX(b)", "HEX(mb)", "HEX(lb)",
                       "tt", "tx", "mt", "lt", "en", "st", "js", "HEX(pt)"});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT HEX(b) FROM dst WHERE id = 3")), QStringLiteral("00FF10"));
}

// A packet written before binary columns were declared as such carries their values as text
// ("0x" and the digits, FieldType String): it still imports as that text.
TEST_F(ExportImportRoundTrip, AnEarlierPacketOfABlobStillImportsItsText)
{
    db.exec(QStringLiteral("CREATE TABLE dst (id INT NOT NULL PRIMARY KEY, b BLOB) ENGINE=InnoDB"));
    const QString path = tidewell::test::ScratchDir() + QStringLiteral("/earlier.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<METADATA>\r\n<FIELDS>\r\n"
               "<FIELD FieldName=\"id\" DisplayLabel=\"id\" FieldType=\"Integer\" FieldClass=\"TField\"/>\r\n"
               "<FIELD FieldName=\"b\" DisplayLabel=\"b\" FieldType=\"String\" FieldClass=\"TField\"/>\r\n"
               "</FIELDS>\r\n</METADATA>\r\n<ROWDATA>\r\n<ROW id=\"1\" b=\"0x00FF10\"/>\r\n<ROW id=\"2\" b=\"\"/>\r\n"
               "<ROW id=\"3\"/>\r\n</ROWDATA>\r\n</DATAPACKET>\r\n");
    file.close();
    const Outcome outcome = ImportPacket(path);
    EXPECT_EQ(outcome.Errors, QString());
    EXPECT_EQ(outcome.Imported, 3);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', IFNULL(CONCAT('[', b, ']'), 'NULL')) "
                                       "ORDER BY id) FROM dst")),
              QStringLiteral("1:[0x00FF10],2:[],3:NULL"));
}

} // namespace
