// A table carried out of the program and back in: exported by the XML export with its own
// defaults and imported by the XML packet reader into an empty copy, the copy holds the same rows
// value for value (CHECKSUM TABLE), NULL told apart from the empty text in every column.
// And a table of awkward values carried out and back in as a user does it: Export Data
// with the wizard's own defaults (every field included) to CSV, XML and a workbook, then Import
// Data of that file into an empty copy with the import wizard's defaults and Auto Fill. The copy
// holds the same rows, value for value and by CHECKSUM TABLE, but for the values listed below
// that a kind of file cannot hold.
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ExportFPages.h"
#include "export/ZorbexDialogProgress.h"
#include "export/ZorbexXML.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2XLS.h"
#include "import/Zorbin2XML.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/RegControls.h"
#include "tests/kit/ErrorBoxCapture.h"
#include "tests/platform/DbFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <optional>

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
// ("0x" and the digits, FieldType String), as every other file of the program does: the bytes come
// back.
TEST_F(ExportImportRoundTrip, AnEarlierPacketOfABlobComesBackAsItsBytes)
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
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', IFNULL(CONCAT('[', HEX(b), ']'), 'NULL')) "
                                       "ORDER BY id) FROM dst")),
              QStringLiteral("1:[00FF10],2:[],3:NULL"));
}

// ---- the wizards, every kind of data-exchange file ------------------------------------------

const QString kNull = QStringLiteral("(NULL)");

// The columns as the comparison reads them: the server's text, bytes as hexadecimal digits and
// BIT as its number.
const std::vector<std::pair<const char *, const char *>> kColumns = {
    {"txt", "txt"},     {"nn", "nn"},           {"big", "big"},     {"ubig", "ubig"},       {"dec", "`dec`"},
    {"fl", "fl+0"},     {"dbl", "dbl"},         {"d", "d"},         {"dt", "dt"},           {"t", "t"},
    {"bits", "bits+0"}, {"bits64", "bits64+0"}, {"en", "en"},       {"st", "st"},           {"bl", "HEX(bl)"},
    {"bn", "HEX(bn)"},  {"vb", "HEX(vb)"}};

// Values a kind of file cannot hold: the target, the column and the rows (by id), and why. The
// copy is compared without them (each must still differ, so that the list holds no more than it
// must), and then given the source's values so that CHECKSUM TABLE speaks for everything else.
struct Unheld {
    int Target;
    const char *Column;
    std::vector<int> Ids;
    const char *Why;
};

const char *const kFloatMax = "FLOAT's largest value is written as the server gives it, with six digits (3.40282e38), "
                              "which reads back as another FLOAT";
const Unheld kUnheld[] = {
    {tgCSV, "fl", {8}, kFloatMax},
    {tgXML, "fl", {8}, kFloatMax},
    {tgExcel, "fl", {8}, kFloatMax},
    // A workbook has no NULL: the export writes NULL as the word Null, the import's null marker,
    // and the empty text as an empty cell, which the import reads as no value, as it must for a
    // sheet typed by hand.
    {tgExcel, "txt", {2, 7}, "the empty text is an empty cell, the text Null the workbook's NULL"},
    {tgExcel, "en", {2, 11}, "the empty text is an empty cell"},
    {tgExcel, "st", {2, 12}, "the empty text is an empty cell"},
    {tgExcel, "bl", {2}, "the empty value is an empty cell"},
    {tgExcel, "vb", {2}, "the empty value is an empty cell"},
    // The import trims a workbook's text cells, as typed sheets need.
    {tgExcel, "nn", {4}, "blanks at the ends of a text cell"},
    {tgExcel, "txt", {6, 9}, "blanks at the ends of a text cell"},
};

class WizardRoundTrip : public ExportImportRoundTrip
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        InstallExportOpeners();
        errorBox.emplace(Errors);
        db.exec(QStringLiteral(
            "CREATE TABLE src (id INT NOT NULL PRIMARY KEY, txt TEXT, nn VARCHAR(20) NOT NULL DEFAULT '', big BIGINT, "
            "ubig BIGINT UNSIGNED, `dec` DECIMAL(30,10), fl FLOAT, dbl DOUBLE, d DATE, dt DATETIME(6), t TIME, "
            "bits BIT(8), bits64 BIT(64), en ENUM('a','b c','') NULL, st SET('x','y','z w') NULL, bl BLOB, "
            "bn BINARY(4), vb VARBINARY(16)) DEFAULT CHARSET utf8mb4 ENGINE=InnoDB"));
        db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
        db.exec(QStringLiteral(
            "INSERT INTO src VALUES "
            // NULL in every nullable column.
            "(1, NULL, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            // The empty value wherever one can be empty.
            "(2, '', '', 0, 0, 0, 0, 0, NULL, NULL, '00:00:00', b'0', b'0', '', '', '', NULL, ''),"
            // Quotes, tabs and line breaks; ENUM and SET with NULL beside values.
            "(3, 'say \"hi\", it''s; a|b', 'x\"y', 1, 1, 0.5, 0.25, -0.5, '2024-02-29', '2024-02-29 12:00:00.500000', "
            "'12:30:01', b'1', b'1', 'b c', 'x,z w', X'00FF3C26', X'00010203', X'0A0D'),"
            "(4, CONCAT('tab', CHAR(9), 'here', CHAR(13), CHAR(10), 'crlf', CHAR(10), 'lf', CHAR(13), 'cr'), '  blanks  ', "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, X'0D0A09', X'0A0D0000', X'00'),"
            // Cyrillic, CJK, Greek and emoji.
            "(5, 'Привет, мир 中文テキスト한국어 Ελληνικά 😀👍🏽', 'Ωμέγα', -1, 2, -1.5, -2.5, 2.5, '2000-01-01', "
            "'2000-01-01 00:00:00.000001', '-00:00:01', b'10100101', b'101', 'a', 'y', X'F09F9880', X'00FF3C26', "
            "X'00FF3C26'),"
            // A text of 10,000 characters.
            "(6, REPEAT('0123456789ΑΒΓ😀 ', 625), 'long', 7, 7, 7, 7, 7, '2024-01-15', '2024-01-15 10:30:00', "
            "'10:30:00', b'11111111', b'1111111111111111111111111111111111111111111111111111111111111111', NULL, "
            "NULL, REPEAT(X'00FF', 600), X'FFFFFFFF', REPEAT(X'FF', 16)),"
            // The extremes of the integers and DECIMAL(30,10).
            "(7, 'Null', 'NULL', -9223372036854775808, 18446744073709551615, 99999999999999999999.9999999999, "
            "-1.17549e-38, 2.2250738585072014e-308, '1000-01-01', '1000-01-01 00:00:00.000000', '-838:59:59', NULL, "
            "NULL, 'b c', 'x,y,z w', NULL, NULL, NULL),"
            // The extremes of FLOAT and DOUBLE.
            "(8, '007', '0', 9223372036854775807, 0, -99999999999999999999.9999999999, 3.4028234663852886e38, "
            "1.7976931348623157e308, '9999-12-31', '9999-12-31 23:59:59.999999', '838:59:59', NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL),"
            "(9, ' ', '', 0, 0, -0.0000000001, 1e-30, -4.9e-324, '2024-07-04', '2024-07-04 13:45:30', '13:45:30', NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL),"
            // Dates and times before 1900.
            "(10, 'old', '', NULL, NULL, NULL, NULL, NULL, '1899-12-31', '1899-12-31 23:59:59.999999', '00:00:00', "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(11, 'older', '', NULL, NULL, NULL, NULL, NULL, '1899-12-30', '1899-12-30 00:00:00', '23:59:59', NULL, "
            "NULL, '', NULL, NULL, NULL, NULL),"
            "(12, 'oldest', '', NULL, NULL, NULL, NULL, NULL, '1850-03-04', '1850-03-04 05:06:07.123456', '-12:30:01', "
            "NULL, NULL, NULL, '', NULL, NULL, NULL),"
            "(13, 'leap', '', NULL, NULL, NULL, NULL, NULL, '1900-02-28', '1900-03-01 00:00:00', '01:02:03', NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL)"));
    }
    void TearDown() override { errorBox.reset(); }

    // Export Data of src to Target with the wizard's defaults, every field included.
    QString Export(int Target)
    {
        DbSession session(&connection);
        DbQueryDataSet source(&session);
        source.SetSQL(QStringLiteral("SELECT * FROM src ORDER BY id"));
        source.Open();
        const QString path = dir.filePath(QStringLiteral("src.") + ExportTargetExtension(Target));
        auto form = PrepareExportDataSet(&source, QStringLiteral("src"), dir.path(), source.RecordCount());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->SetExportType(Target);
        form->ExportPages()->Write(form->Settings().FileName, path);
        for (int i = 0; i < source.FieldCount(); ++i)
            form->frFields->dlFieldsList->AddItemByText(source.Field(i)->FieldName());
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&form] {
            TZorbexDialogProgressF *d = form->ProgressDialog();
            if (d && (d->Status() == TZorbexDialogProgressF::psFinished || d->Status() == TZorbexDialogProgressF::psAborted))
                d->bButton->click();
        });
        ok.start(10);
        form->aStartExport->trigger();
        return path;
    }

    // Import Data of Path into dst with the import wizard's defaults and Auto Fill; the error
    // lines of the run, and its end state in States.
    QString Import(int Target, const QString &Path)
    {
        DbSession session(&connection);
        session.SetTransactSafe(true);
        session.SetAutoCommit(false);
        DbQueryDataSet view(&session);
        view.SetSQL(QStringLiteral("SELECT * FROM dst"));
        view.Open();
        auto w = std::make_unique<TfmMyImportWizard>();
        w->SetDataSet(&view);
        w->SetTableName(QStringLiteral("dst"));
        w->show();
        QRadioButton *radio = Target == tgCSV ? w->raCSV : Target == tgXML ? w->raXML : w->raXLS;
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        w->edImportFile->clear();
        QTest::keyClicks(w->edImportFile, Path);
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        EXPECT_EQ(w->Step(), 1) << Errors.join('\n').toStdString();
        if (Target == tgCSV)
            QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
        else if (Target == tgXML)
            QTest::mouseClick(w->XMLPage.buAutoFill, Qt::LeftButton);
        else
            QTest::mouseClick(w->buXLSAutoFillCols, Qt::LeftButton);
        for (int guard = 0; guard < 5 && w->buNext->isEnabled(); ++guard)
            QTest::mouseClick(w->buNext, Qt::LeftButton);
        EXPECT_EQ(w->pcWizard->currentWidget(), w->tsImportOptions);
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [this, &w] {
            TfmZorbin2ProgressDlg *progress = w->ProgressDlg();
            if (progress && progress->bCancel->text() == QLatin1String("OK") &&
                (progress->State() == zpsFinished || progress->State() == zpsAborted)) {
                States << progress->laStatusValue->text();
                QTest::mouseClick(progress->bCancel, Qt::LeftButton);
            }
        });
        close.start(20);
        QTest::mouseClick(w->buFinish, Qt::LeftButton);
        return w->impASCII->Errors().Text() + w->impXML->Errors().Text() + w->impXLS->Errors().Text();
    }

    // Each row's values by id, as kColumns reads them.
    std::map<int, QStringList> Rows(const QString &Table)
    {
        QStringList select;
        for (const auto &[name, sql] : kColumns)
            select << QLatin1String(sql);
        DbSession check(&connection);
        check.Connect();
        DbQuery q(&check);
        q.Open(QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id").arg(select.join(QStringLiteral(", ")), Table));
        std::map<int, QStringList> rows;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (int c = 1; c < q.FieldCount(); ++c)
                cells << (q.IsNull(c) ? kNull : q.AsString(c));
            rows[q.AsString(0).toInt()] = cells;
        }
        return rows;
    }

    static QString Shown(const QString &Value)
    {
        QString shown = Value.size() > 60 ? Value.left(60) + QStringLiteral("... (%1 characters)").arg(Value.size()) : Value;
        return shown.replace(QLatin1Char('\t'), QLatin1String("\\t"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    }

    // dst against src row by row, naming each value that differs, but for the values Target cannot
    // hold; then those are given the source's value and the two tables' checksums must agree.
    void ExpectSameRows(int Target)
    {
        const std::map<int, QStringList> source = Rows(QStringLiteral("src"));
        const std::map<int, QStringList> copy = Rows(QStringLiteral("dst"));
        EXPECT_EQ(copy.size(), source.size());
        for (const auto &[id, cells] : source) {
            const auto found = copy.find(id);
            if (found == copy.end()) {
                ADD_FAILURE() << "row " << id << " is missing from the copy";
                continue;
            }
            for (size_t c = 0; c < kColumns.size(); ++c) {
                const char *column = kColumns[c].first;
                const Unheld *unheld = nullptr;
                for (const Unheld &u : kUnheld)
                    if (u.Target == Target && qstrcmp(u.Column, column) == 0 &&
                        std::find(u.Ids.begin(), u.Ids.end(), id) != u.Ids.end())
                        unheld = &u;
                const QString got = Shown(found->second.at(qsizetype(c)));
                const QString want = Shown(cells.at(qsizetype(c)));
                if (unheld)
                    EXPECT_NE(got, want) << "row " << id << ", column " << column << " comes back: no longer unheld ("
                                         << unheld->Why << ")";
                else
                    EXPECT_EQ(got, want) << "row " << id << ", column " << column;
            }
        }
        for (const Unheld &u : kUnheld)
            if (u.Target == Target)
                for (const int id : u.Ids)
                    db.exec(QStringLiteral("UPDATE dst JOIN src USING (id) SET dst.`%1` = src.`%1` WHERE id = %2")
                                .arg(QLatin1String(u.Column))
                                .arg(id));
        EXPECT_EQ(Checksum(QStringLiteral("dst")), Checksum(QStringLiteral("src")));
    }

    QTemporaryDir dir;
    QStringList Errors;
    QStringList States;
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
};

TEST_F(WizardRoundTrip, TheCopyHoldsTheSameRowsThroughEachFileKind)
{
    const struct {
        const char *Name;
        int Target;
    } targets[] = {{"CSV", tgCSV}, {"XML", tgXML}, {"workbook", tgExcel}};
    for (const auto &t : targets) {
        SCOPED_TRACE(t.Name);
        db.exec(QStringLiteral("DELETE FROM dst"));
        Errors.clear();
        States.clear();
        const QString path = Export(t.Target);
        ASSERT_TRUE(QFileInfo(path).isFile()) << Errors.join('\n').toStdString();
        EXPECT_EQ(Import(t.Target, path), QString());
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
        ExpectSameRows(t.Target);
    }
}

} // namespace
