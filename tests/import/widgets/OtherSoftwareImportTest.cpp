// Files written by other software, imported through the MySQL import wizard into a server table
// as a user does it (the wizard's default formats, Auto Fill): CSV files from Python's csv module
// in UTF-8, UTF-8 with a byte-order mark and windows-1251, a typed XML packet from xml.etree, a
// workbook from gnumeric's converter and dBASE tables from LibreOffice, all of the same rows
// (tests/import/data/office/shop_sources.py). The table then holds the source cell by cell.
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2DBF.h"
#include "import/Zorbin2XLS.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2XML.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/RegControls.h"
#include "tests/kit/ErrorBoxCapture.h"
#include "tests/platform/DbFixture.h"

#include "TestSourceDir.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

const QString kNull = QStringLiteral("<NULL>");

// The sources, written once per test program; Error says why there are none.
struct ShopSources {
    QTemporaryDir Dir;
    QJsonArray Columns;
    QJsonArray Rows;
    QJsonArray MoreRows;
    QJsonArray FixedRows;
    QJsonArray FixedWidths;
    QString Error;
    QString Path(const char *Name) const { return Dir.filePath(QLatin1String(Name)); }
};

const ShopSources &Sources()
{
    static const ShopSources *sources = [] {
        auto *s = new ShopSources;
        QProcess python;
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/import/data/office/shop_sources.py"), s->Dir.path()});
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            s->Error = QStringLiteral("shop_sources.py failed: ") + QString::fromUtf8(python.readAll()) + python.errorString();
            return s;
        }
        QFile rows(s->Path("rows.json"));
        rows.open(QIODevice::ReadOnly);
        const QJsonObject json = QJsonDocument::fromJson(rows.readAll()).object();
        s->Columns = json.value(QStringLiteral("columns")).toArray();
        s->Rows = json.value(QStringLiteral("rows")).toArray();
        s->MoreRows = json.value(QStringLiteral("more_rows")).toArray();
        s->FixedRows = json.value(QStringLiteral("fixed_rows")).toArray();
        s->FixedWidths = json.value(QStringLiteral("fixed_widths")).toArray();
        return s;
    }();
    return *sources;
}

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString Committed(const char *Name)
{
    return QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/import/data/office/") + QLatin1String(Name);
}

// How a source gives what the table then holds: whether its blanks around a text are kept (a
// quoted CSV value, an XML attribute) and whether an empty cell of a text column is no value.
struct Reading {
    bool KeepsBlanks = false;
    bool EmptyTextIsNull = false;
};

// The rows as the table must hold them, each cell as the source wrote it: NULL for an empty cell
// of a number, date or time column (and of a text column where the source says no value).
std::vector<QStringList> Expected(const QJsonArray &Rows, Reading How)
{
    std::vector<QStringList> rows;
    for (const QJsonValue &row : Rows) {
        QStringList cells;
        const QJsonArray values = row.toArray();
        for (qsizetype c = 0; c < values.size(); ++c) {
            QString v = values[c].toString();
            const bool text = c == 1 || c == 6;
            if (c == 1 && !How.KeepsBlanks)
                v = v.trimmed();
            if (v.isEmpty() && (!text || How.EmptyTextIsNull))
                v = kNull;
            cells << v;
        }
        rows.push_back(cells);
    }
    return rows;
}

class OtherSoftwareImport : public DbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Sources().Error.isEmpty()) << Sources().Error.toStdString();
        session.SetTransactSafe(true);
        session.SetAutoCommit(false);
        CreateItems(true);
        errorBox.emplace(Errors);
    }
    // The table anew, with a primary key or (as a staging table often is) without any key.
    void CreateItems(bool Keyed)
    {
        // The view's transaction holds the table until it ends.
        view.Close();
        if (session.Connected())
            session.Commit();
        db.exec(QStringLiteral("DROP TABLE IF EXISTS items"));
        db.exec(QStringLiteral("CREATE TABLE items (id INT%1, name VARCHAR(80) NOT NULL, price DECIMAL(10,2), "
                               "ordered_on DATE, ordered_at DATETIME, at_time TIME, note VARCHAR(60)) ENGINE=InnoDB")
                    .arg(Keyed ? QStringLiteral(" PRIMARY KEY") : QString()));
        view.SetSQL(QStringLiteral("SELECT * FROM items"));
        view.Open();
    }
    void TearDown() override { errorBox.reset(); }

    // The table's rows, each cell as the source writes it (numbers without trailing zeros).
    std::vector<QStringList> TableRows()
    {
        DbSession check(&connection);
        check.Connect();
        DbQuery q(&check);
        q.Open(QStringLiteral("SELECT id, name, TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM price)), ordered_on, "
                              "ordered_at, at_time, note FROM items ORDER BY id"));
        std::vector<QStringList> rows;
        for (bool on = q.First(); on; on = q.Next()) {
            QStringList cells;
            for (int c = 0; c < q.FieldCount(); ++c)
                cells << (q.IsNull(c) ? kNull : q.AsString(c));
            rows.push_back(cells);
        }
        return rows;
    }
    void EmptyTable()
    {
        db.exec(QStringLiteral("DELETE FROM items"));
        session.Commit();
        view.Close();
        view.SetSQL(QStringLiteral("SELECT * FROM items"));
        view.Open();
    }
    // A wizard over the table with its own default formats, on screen.
    std::unique_ptr<TfmMyImportWizard> NewWizard()
    {
        auto w = std::make_unique<TfmMyImportWizard>();
        w->SetDataSet(&view);
        w->SetTableName(QStringLiteral("items"));
        w->show();
        return w;
    }
    static void Choose(QRadioButton *Button) { QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2)); }
    static void TypeFile(TfmImportWizard &W, const QString &Path)
    {
        W.edImportFile->clear();
        QTest::keyClicks(W.edImportFile, Path);
    }
    // Next until the last page, then Finish; the progress window is closed with its button when
    // the run has ended, and its status goes to States.
    void NextAndFinish(TfmMyImportWizard &W)
    {
        for (int guard = 0; guard < 5 && W.buNext->isEnabled(); ++guard)
            QTest::mouseClick(W.buNext, Qt::LeftButton);
        ASSERT_EQ(W.pcWizard->currentWidget(), W.tsImportOptions) << Errors.join('\n').toStdString();
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [this, &W] {
            TfmZorbin2ProgressDlg *progress = W.ProgressDlg();
            if (progress && progress->bCancel->text() == QLatin1String("OK") &&
                (progress->State() == zpsFinished || progress->State() == zpsAborted)) {
                States << progress->laStatusValue->text();
                QTest::mouseClick(progress->bCancel, Qt::LeftButton);
            }
        });
        close.start(20);
        QTest::mouseClick(W.buFinish, Qt::LeftButton);
    }
    static QString RowErrors(TfmImportWizard &W)
    {
        return W.impASCII->Errors().Text() + W.impDBF->Errors().Text() + W.impXML->Errors().Text() +
               W.impXLS->Errors().Text();
    }

    DbSession session{&connection};
    DbQueryDataSet view{&session};
    QStringList Errors;
    QStringList States;
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
};

// Each file by keys and mouse with Auto Fill and the wizard's default formats, into a table with a
// primary key and into one without any key: every row in, and the table equal to the source cell
// by cell (texts in their character set with quotes, line breaks and tabs; decimals; dates,
// date-times and times from typed cells and ISO 8601 texts; quoted blanks kept; empty cells as
// NULL where the column or the source says no value).
TEST_F(OtherSoftwareImport, EachFileComesInExactly)
{
    const ShopSources &s = Sources();
    const struct Case {
        const char *Name;
        QRadioButton *TfmImportWizard::*Radio;
        QString File;
        QString Encoding; // empty: the default
        QString Delimiter;
        Reading How;
    } cases[] = {
        {"CSV in UTF-8", &TfmImportWizard::raCSV, s.Path("shop.csv"), {}, QStringLiteral(","), {false, false}},
        {"CSV in UTF-8 with a byte-order mark, all quoted", &TfmImportWizard::raCSV, s.Path("shop-bom.csv"), {},
         QStringLiteral(";"), {true, false}},
        {"CSV in windows-1251, tab-delimited", &TfmImportWizard::raCSV, s.Path("shop-1251.csv"),
         QStringLiteral("windows-1251"), QStringLiteral("TAB"), {true, false}},
        {"typed XML packet", &TfmImportWizard::raXML, s.Path("shop.xml"), {}, {}, {true, false}},
        {"workbook by ssconvert", &TfmImportWizard::raXLS, s.Path("shop.xls"), {}, {}, {false, true}},
        {"dBASE by LibreOffice in UTF-8", &TfmImportWizard::raDBF, Committed("shop.dbf"), {}, {}, {false, false}},
        {"dBASE by LibreOffice in windows-1251", &TfmImportWizard::raDBF, Committed("shop-1251.dbf"),
         QStringLiteral("windows-1251"), {}, {false, false}},
    };
    for (const bool keyed : {true, false})
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (keyed ? " into a keyed table" : " into a table without a key"));
        CreateItems(keyed);
        States.clear();
        auto w = NewWizard();
        Choose((*w).*(c.Radio));
        if (!c.Delimiter.isEmpty()) {
            // As the pick list leaves it (the delimiter is not what this test is about).
            w->cbCSVDelimiter->setEditText(c.Delimiter);
            w->cbCSVDelimiterExit(w->cbCSVDelimiter);
        }
        if (!c.Encoding.isEmpty())
            w->cbTextEncoding->setCurrentText(c.Encoding);
        EXPECT_EQ(w->TextEncoding(), c.Encoding.isEmpty() ? QStringLiteral("UTF-8") : c.Encoding);
        TypeFile(*w, c.File);
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        ASSERT_EQ(w->Step(), 1) << Errors.join('\n').toStdString();
        if (c.Radio == &TfmImportWizard::raCSV) {
            QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
            EXPECT_EQ(w->edCSVSkip->value(), 1) << "the header is passed over";
        } else if (c.Radio == &TfmImportWizard::raXML) {
            QTest::mouseClick(w->XMLPage.buAutoFill, Qt::LeftButton);
        } else if (c.Radio == &TfmImportWizard::raDBF) {
            QTest::mouseClick(w->DBFPage.buAutoFill, Qt::LeftButton);
        } else {
            QTest::mouseClick(w->buXLSAutoFillCols, Qt::LeftButton);
            EXPECT_EQ(w->edXLSSkipRows->value(), 1) << "the header is passed over";
        }
        NextAndFinish(*w);

        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_EQ(RowErrors(*w), QString());
        EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
        EXPECT_EQ(TableRows(), Expected(s.Rows, c.How));
    }
}

// Fixed-width text as a user maps it: separators by double clicks at the columns' edges, then for
// each field a click on its column, the last one after the last separator running to the end of
// the line; into a table with a key and into one without: every row in, value for value.
TEST_F(OtherSoftwareImport, FixedWidthTextComesInExactly)
{
    const ShopSources &s = Sources();
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "into a keyed table" : "into a table without a key");
        CreateItems(keyed);
        States.clear();
        auto w = NewWizard();
        Choose(w->raTXT);
        TypeFile(*w, s.Path("shop.txt"));
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        ASSERT_EQ(w->pcWizard->currentWidget(), w->tsTXTOptions) << Errors.join('\n').toStdString();
        TZorbin2TXTViewer *viewer = w->TXTViewer;
        QWidget *port = viewer->viewport();
        const int y = port->height() / 2;
        std::vector<int> starts = {0};
        for (const QJsonValue &width : s.FixedWidths) {
            starts.push_back(starts.back() + width.toInt());
            QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(viewer->XOfColumn(starts.back()), y));
        }
        for (int i = 0; i < w->lstTXTFields->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = w->lstTXTFields->topLevelItem(i);
            QTest::mouseClick(w->lstTXTFields->viewport(), Qt::LeftButton, {},
                              w->lstTXTFields->visualItemRect(item).center());
            ASSERT_EQ(w->lstTXTFields->currentItem(), item);
            // Inside the column, clear of the separators that a press would take hold of.
            QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(viewer->XOfColumn(starts[size_t(i)] + 1) + viewer->CharWidth() / 2, y));
            EXPECT_EQ(item->text(1), QString::number(starts[size_t(i)])) << item->text(0).toStdString();
        }
        EXPECT_EQ(w->lstTXTFields->topLevelItem(6)->text(2), QString::number(TXTColumnToLineEnd)) << "note runs to the end";
        w->edTXTSkip->setValue(1); // the header line
        NextAndFinish(*w);

        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_EQ(RowErrors(*w), QString());
        EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
        EXPECT_EQ(TableRows(), Expected(s.FixedRows, {false, false}));
    }
}

// A run saved as a template, loaded on the first page with another file of the same shape: every
// field keeps its column (the first one too), and every row of the new file goes in.
TEST_F(OtherSoftwareImport, ATemplateMapsEveryFieldOfAnotherFile)
{
    const ShopSources &s = Sources();
    QTemporaryDir dir;
    const QString imp = dir.filePath(QStringLiteral("shop.imp"));
    {
        auto w = NewWizard();
        Choose(w->raCSV);
        TypeFile(*w, s.Path("shop.csv"));
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
        NextAndFinish(*w);
        EXPECT_EQ(TableRows(), Expected(s.Rows, {false, false}));
        w->SaveTemplate(imp);
    }
    EmptyTable();
    States.clear();
    auto w = NewWizard();
    w->LoadTemplate(imp);
    // The template's file first, then back on the first page another one: each time every field
    // keeps its column.
    for (const char *file : {"shop.csv", "shop-more.csv"}) {
        SCOPED_TRACE(file);
        if (w->Step() > 0)
            QTest::mouseClick(w->buBack, Qt::LeftButton);
        TypeFile(*w, s.Path(file));
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        ASSERT_EQ(w->pcWizard->currentWidget(), w->tsCSVOptions) << Errors.join('\n').toStdString();
        QStringList columns;
        for (int i = 0; i < w->lstCSVFields->topLevelItemCount(); ++i)
            columns << w->lstCSVFields->topLevelItem(i)->text(1);
        EXPECT_EQ(columns, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    }
    NextAndFinish(*w);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(RowErrors(*w), QString());
    EXPECT_EQ(TableRows(), Expected(s.MoreRows, {false, false}));
}

// Auto Fill on a CSV file whose header names the columns in another order and letter case maps
// each field to its named column and passes the header over; without such a header it maps by
// position.
TEST_F(OtherSoftwareImport, AutoFillMapsByTheHeadersNames)
{
    const ShopSources &s = Sources();
    auto w = NewWizard();
    Choose(w->raCSV);
    TypeFile(*w, s.Path("shop-reordered.csv"));
    QTest::mouseClick(w->buNext, Qt::LeftButton);
    QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
    QStringList columns;
    for (int i = 0; i < w->lstCSVFields->topLevelItemCount(); ++i)
        columns << w->lstCSVFields->topLevelItem(i)->text(0) + QLatin1Char('=') + w->lstCSVFields->topLevelItem(i)->text(1);
    // The header: NOTE,Price,id,at_time,Name,ordered_AT,ordered_on
    EXPECT_EQ(columns, (QStringList{"id=3", "name=5", "price=2", "ordered_on=7", "ordered_at=6", "at_time=4", "note=1"}));
    EXPECT_EQ(w->edCSVSkip->value(), 1);
    NextAndFinish(*w);
    EXPECT_EQ(RowErrors(*w), QString());
    EXPECT_EQ(TableRows(), Expected(s.Rows, {false, false}));

    // No header: the columns in order, nothing passed over.
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.csv"));
    QFile f(bare);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("9,x,1,2024-01-01,,,\n");
    f.close();
    auto again = NewWizard();
    Choose(again->raCSV);
    TypeFile(*again, bare);
    QTest::mouseClick(again->buNext, Qt::LeftButton);
    QTest::mouseClick(again->buCSVAutoFill, Qt::LeftButton);
    EXPECT_EQ(again->lstCSVFields->topLevelItem(2)->text(1), QStringLiteral("3"));
    EXPECT_EQ(again->edCSVSkip->value(), 0);
}

// Excel's Auto Fill Cols follows the same rule as the CSV page's Auto Fill: on a sheet whose first
// row names the fields in another order and letter case, each field takes its named column and the
// header row is passed over; on a sheet without such a row the fields take the columns in order.
TEST_F(OtherSoftwareImport, AutoFillColsMapsByTheHeadersNames)
{
    const ShopSources &s = Sources();
    const auto ranges = [](TfmImportWizard &W) {
        QStringList all;
        for (int i = 0; i < W.lstXLSFields->topLevelItemCount(); ++i)
            all << W.lstXLSFields->topLevelItem(i)->text(0) + QLatin1Char('=') + W.XLSFieldRanges(i)->AsString();
        return all;
    };
    auto w = NewWizard();
    Choose(w->raXLS);
    TypeFile(*w, s.Path("shop-reordered.xls"));
    QTest::mouseClick(w->buNext, Qt::LeftButton);
    ASSERT_EQ(w->Step(), 1) << Errors.join('\n').toStdString();
    QTest::mouseClick(w->buXLSAutoFillCols, Qt::LeftButton);
    // The header: NOTE,Price,id,at_time,Name,ordered_AT,ordered_on; the ranges as the map writes
    // them, each whole column to the sheet's last row.
    const QString sheet = w->pcXLSFile->tabText(0);
    QStringList expected;
    for (const auto &[field, column] : std::initializer_list<std::pair<const char *, const char *>>{
             {"id", "C"}, {"name", "E"}, {"price", "B"}, {"ordered_on", "G"}, {"ordered_at", "F"}, {"at_time", "D"}, {"note", "A"}})
        expected << QStringLiteral("%1=[%2]%3%4-%3%5;").arg(QLatin1String(field), sheet, QLatin1String(column)).arg(1).arg(6);
    EXPECT_EQ(ranges(*w), expected);
    EXPECT_EQ(w->edXLSSkipRows->value(), 1);
    NextAndFinish(*w);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(RowErrors(*w), QString());
    EXPECT_EQ(TableRows(), Expected(s.Rows, {false, true}));

    // The rows without their header: the columns in order, nothing passed over.
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.csv"));
    QFile csv(s.Path("shop.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    csv.readLine();
    tidewell::test::WriteFile(bare, csv.readAll());
    QProcess convert;
    convert.start(QStringLiteral("ssconvert"), {bare, dir.filePath(QStringLiteral("bare.xls"))});
    ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0);
    auto again = NewWizard();
    Choose(again->raXLS);
    TypeFile(*again, dir.filePath(QStringLiteral("bare.xls")));
    QTest::mouseClick(again->buNext, Qt::LeftButton);
    ASSERT_EQ(again->Step(), 1) << Errors.join('\n').toStdString();
    QTest::mouseClick(again->buXLSAutoFillCols, Qt::LeftButton);
    const QString bareSheet = again->pcXLSFile->tabText(0);
    expected.clear();
    for (const auto &[field, column] : std::initializer_list<std::pair<const char *, const char *>>{
             {"id", "A"}, {"name", "B"}, {"price", "C"}, {"ordered_on", "D"}, {"ordered_at", "E"}, {"at_time", "F"}, {"note", "G"}})
        expected << QStringLiteral("%1=[%2]%3%4-%3%5;").arg(QLatin1String(field), bareSheet, QLatin1String(column)).arg(1).arg(5);
    EXPECT_EQ(ranges(*again), expected);
    EXPECT_EQ(again->edXLSSkipRows->value(), 0);
}

// Files that are not of the chosen kind are refused at Next, each with a message that says what
// the file is and what was expected; the wizard stays on its first page and the table as it was.
TEST_F(OtherSoftwareImport, WrongFilesAreRefusedAtNext)
{
    const ShopSources &s = Sources();
    const QString packet = QStringLiteral(
        " Only data packets can be imported: a root element <DATAPACKET> holding <METADATA> with the <FIELDS> of the "
        "columns, and <ROWDATA> with a <ROW> element for each record, its values in attributes.");
    QTemporaryDir dir;
    const auto write = [&dir](const char *Name, const QByteArray &Bytes) {
        return tidewell::test::WriteFile(dir.filePath(QLatin1String(Name)), Bytes);
    };
    // A picture as a program writes it: PNG's signature, then its chunks with their zero bytes.
    const QString picture = dir.filePath(QStringLiteral("logo.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const struct Case {
        const char *Name;
        QRadioButton *TfmImportWizard::*Radio;
        QString File;
        QString Message;
    } cases[] = {
        {"a CSV file named .dbf", &TfmImportWizard::raDBF, write("shop.dbf", ReadAll(s.Path("shop.csv"))),
         QStringLiteral("Table file is invalid! (version byte 0x69 is none of a dBASE III to V or FoxPro table)")},
        {"a picture chosen as CSV", &TfmImportWizard::raCSV, picture,
         QStringLiteral("logo.png is not a text file in UTF-8: line 3 holds the control character #0. Choose the "
                        "file's type, or its encoding, on the first page.")},
        {"a picture chosen as fixed-width text", &TfmImportWizard::raTXT, picture,
         QStringLiteral("logo.png is not a text file in UTF-8: line 3 holds the control character #0. Choose the "
                        "file's type, or its encoding, on the first page.")},
        {"an ordinary XML document by xml.etree", &TfmImportWizard::raXML, s.Path("shop-plain.xml"),
         QStringLiteral("shop-plain.xml is not an XML data packet: its root element <items> holds <item> elements.") + packet},
        {"an XML document of attributes only", &TfmImportWizard::raXML,
         write("attributes.xml", "<?xml version=\"1.0\"?>\n<catalog>\n<book id=\"1\"/>\n<cd id=\"2\"/>\n</catalog>\n"),
         QStringLiteral("attributes.xml is not an XML data packet: its root element <catalog> holds <book> and <cd> "
                        "elements.") +
             packet},
    };
    db.exec(QStringLiteral("INSERT INTO items (id, name) VALUES (99, 'kept')"));
    const std::vector<QStringList> before = TableRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        auto w = NewWizard();
        Choose((*w).*(c.Radio));
        // The file's name as it stands: a type's extension is not put in its place.
        TypeFile(*w, c.File);
        ASSERT_EQ(w->FileName(), c.File);
        QTest::mouseClick(w->buNext, Qt::LeftButton);
        EXPECT_EQ(w->Step(), 0);
        EXPECT_EQ(w->pcWizard->currentWidget(), w->tsImportType);
        EXPECT_EQ(Errors, QStringList{c.Message});
    }
    EXPECT_EQ(TableRows(), before);
}

} // namespace
