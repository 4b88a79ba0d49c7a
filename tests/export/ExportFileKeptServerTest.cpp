// An export that does not end well never touches the user's file: for every file target, a run
// aborted by the user or failed by the server going away mid-run leaves the file that was there
// byte for byte (with its permissions), leaves no temporary file beside it, and says that the file
// was not written; where there was no file, none is left.
#include "editors/FieldsAddFr.h"
#include "export/ExportAsInsertF.h"
#include "export/ExportF.h"
#include "export/ExportFPages.h"
#include "export/ZorbexDialogProgress.h"
#include "kit/MyDualList.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/RegControls.h"
#include "sql/DataViews.h"
#include "platform/db/DbMonitor.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ReadBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &Path, const QByteArray &Bytes, QFileDevice::Permissions Permissions)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    f.close();
    ASSERT_TRUE(f.setPermissions(Permissions));
}

// The owner's, group's and others' bits (Qt's "user" bits repeat the owner's).
constexpr QFileDevice::Permissions kPermissionBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QStringList Entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ExportFileKept : public dataviewfixtures::DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        InstallExportOpeners();
        ASSERT_TRUE(dir.isValid());
        // Rows long enough that the connection's buffers cannot hold the rest of the table when
        // the server goes away.
        db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40), note TEXT, score DOUBLE) "
                               "ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('row ', seq), REPEAT(CHAR(97 + seq MOD 26), 400), "
                               "seq / 4 FROM seq_1_to_40000"));
    }
    void TearDown() override
    {
        SetApplicationExceptionHandler(nullptr);
        DataViewOpeners().ExportData = nullptr;
        DataViewOpeners().CopyAllToClipboard = nullptr;
        DropView();
        DataViewTest::TearDown();
    }

    // Frees the view and disconnects; a connection the server dropped refuses the view's last
    // rollback, which is no concern here.
    void DropView()
    {
        if (frame) {
            try {
                FreeDataFrame(frame);
            } catch (const std::exception &) {
            }
            frame = nullptr;
        }
        try {
            database->Disconnect();
        } catch (const std::exception &) {
        }
    }

    // Stops the view's connections to the test database from the test's own connection: KILL
    // CONNECTION, as a DBA's KILL or a server going down does, or KILL QUERY, which ends only the
    // statement they run (the rows being read) and leaves the connections.
    void KillViewConnections(const QString &What = QStringLiteral("CONNECTION"))
    {
        for (const QString &thread : db.column(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                                             "AND ID <> CONNECTION_ID()")
                                                  .arg(db.name())))
            db.exec(QStringLiteral("KILL %1 %2").arg(What, thread));
    }

    struct Outcome {
        QString log;
        QString error;
        QString status;
    };

    // How a run ends: aborted (Cancel, then Yes), its server connection killed once it is under
    // way, only its statement killed then, or at its end.
    enum class TEnd { Abort, Fail, FailStatement, Finish };

    // Start Export pressed once in an open wizard, the run ending as End says; the replace and
    // abort questions are answered Yes, a message (the connection made again) OK; Told the
    // messages.
    Outcome Start(TfmExport *Wizard, TEnd End, QStringList *Told = nullptr)
    {
        Outcome out;
        SetApplicationExceptionHandler([&out](const std::exception &E) { out.error = QString::fromUtf8(E.what()); });
        modaldriver::ModalAnswerer<TMessageForm> yes([Told](TMessageForm *Box) {
            auto *button = Box->findChild<QPushButton *>(QStringLiteral("Yes"));
            if (!button) {
                button = Box->findChild<QPushButton *>(QStringLiteral("OK"));
                if (const auto *label = Box->findChild<QLabel *>(QStringLiteral("Message")); label && Told)
                    *Told << label->text();
            }
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const bool fail = End == TEnd::Fail || End == TEnd::FailStatement;
        const auto kill = [&] { KillViewConnections(End == TEnd::Fail ? QStringLiteral("CONNECTION") : QStringLiteral("QUERY")); };
        TZorbex *exporter = Wizard->ExporterOf(Wizard->Settings().ExportType);
        bool done = false;
        const auto before = exporter->OnBeginExport;
        exporter->OnBeginExport = [&, before](QObject *Sender) {
            before(Sender);
            if (fail && !done) {
                done = true;
                kill();
            }
        };
        const auto exported = exporter->OnExportedRecord;
        exporter->OnExportedRecord = [&, exported](QObject *Sender, int RecNo) {
            exported(Sender, RecNo);
            if (done || End == TEnd::Finish)
                return;
            if (fail) {
                done = true;
                kill();
            } else if (RecNo >= 10) {
                done = true;
                Wizard->ProgressDialog()->bButton->click();
            }
        };
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            TZorbexDialogProgressF *d = Wizard->ProgressDialog();
            if (d && d->isVisible()
                && (d->Status() == TZorbexDialogProgressF::psAborted || d->Status() == TZorbexDialogProgressF::psFinished)) {
                out.status = d->laStatusValue->text();
                out.log = d->mmLog->toPlainText();
                d->bButton->click();
            }
        });
        ok.start(10);
        Wizard->aStartExport->trigger();
        exporter->OnBeginExport = before;
        exporter->OnExportedRecord = exported;
        SetApplicationExceptionHandler(nullptr);
        return out;
    }

    // Export Data from a fresh view on a fresh connection (the run before may have lost its
    // server): of the table big, or of the result of Sql; the wizard set to Target and Path with
    // the fields included (all of them when Fields is empty), then Setup; Work runs in it before it
    // is closed.
    void InWizard(int Target, const QString &Path, const std::function<void(TfmExport *)> &Work,
                  const std::function<void(TfmExport *)> &Setup = {}, const QString &Sql = {},
                  const QStringList &Fields = {})
    {
        DropView();
        EXPECT_TRUE(database->Connect());
        TDataFrame *f = MakeFrame();
        if (Sql.isEmpty())
            f->SetTableName(QStringLiteral("big"));
        else
            f->SetSQLText(Sql);
        f->OpenData();
        auto *views = static_cast<TDataFrameViews *>(f->Views());
        views->UpdateActions();
        modaldriver::WhileModal<TfmExport>(
            [&](TfmExport *Wizard) {
                Wizard->SetExportType(Target);
                Wizard->ExportPages()->Write(Wizard->Settings().FileName, Path);
                for (const QString &field : Fields.isEmpty() ? Wizard->AvailableFields() : Fields)
                    Wizard->frFields->dlFieldsList->AddItemByText(field);
                if (Setup)
                    Setup(Wizard);
                Work(Wizard);
                Wizard->buCancel->click();
            },
            [&] { views->aExportData->trigger(); });
    }

    Outcome Run(int Target, const QString &Path, TEnd End, const std::function<void(TfmExport *)> &Setup = {})
    {
        Outcome out;
        InWizard(Target, Path, [&](TfmExport *Wizard) { out = Start(Wizard, End); }, Setup);
        return out;
    }

    QTemporaryDir dir;
};

struct TargetCase {
    int target;
    const char *file;
    // The files the target writes beside its own.
    QStringList companions;
    std::function<void(TfmExport *)> setup;
};

// HTML in pages of 1,000 rows with an index and an external style sheet.
void SplitHtml(TfmExport *Wizard)
{
    TExportPages &p = *Wizard->ExportPages();
    TExportHTMLSettings &h = Wizard->Settings().HTML;
    p.Write(h.UseMultiFile, true);
    p.Write(h.FileRecCount, 1000);
    p.Write(h.GenerateIndex, true);
    p.Write(h.CSS, 1);
    p.Write(h.CSSFile, QFileInfo(Wizard->Settings().FileName).absolutePath() + QStringLiteral("/pages.css"));
    p.Write(h.OverwriteCSSFile, true);
}

const TargetCase kTargets[] = {
    {tgExcel, "out.xls", {}, {}},
    {tgWord, "out.doc", {}, {}},
    {tgRTF, "out.rtf", {}, {}},
    {tgHTML, "out.htm", {}, {}},
    {tgHTML, "pages.htm", {"pages01.htm", "pages02.htm", "pages.css"}, SplitHtml},
    {tgPDF, "out.pdf", {}, {}},
    {tgText, "out.txt", {}, {}},
    {tgCSV, "out.csv", {}, {}},
    {tgDIF, "out.dif", {}, {}},
    {tgSYLK, "out.slk", {}, {}},
    {tgLaTeX, "out.tex", {}, {}},
    {tgXML, "out.xml", {}, {}},
    {tgDBF, "out.dbf", {"out.dbt"}, {}},
};

} // namespace

TEST_F(ExportFileKept, AnAbortedOrFailedRunLeavesTheOldFileAsItWasAndSaysSo)
{
    const QByteArray old = QByteArrayLiteral("the user's complete export\r\n\x01\x02 kept byte for byte\r\n");
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    for (const TargetCase &c : kTargets) {
        for (const bool abort : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.file), abort ? "aborted" : "failed").toStdString());
            const QString path = dir.filePath(QLatin1String(c.file));
            WriteBytes(path, old, permissions);
            for (const QString &companion : c.companions)
                WriteBytes(dir.filePath(companion), old + companion.toUtf8(), permissions);
            const QStringList before = Entries(dir.path());

            const Outcome out = Run(c.target, path, abort ? TEnd::Abort : TEnd::Fail, c.setup);

            EXPECT_TRUE(ReadBytes(path) == old) << "the old file, byte for byte";
            EXPECT_EQ(QFile(path).permissions() & kPermissionBits, permissions);
            for (const QString &companion : c.companions)
                EXPECT_TRUE(ReadBytes(dir.filePath(companion)) == old + companion.toUtf8()) << companion.toStdString();
            EXPECT_EQ(Entries(dir.path()), before) << "no temporary file is left";
            const QString said = QStringLiteral("the file \"%1\" was not written.").arg(QDir::toNativeSeparators(path));
            const QString kept = QStringLiteral("The file that was there is kept as it was.");
            if (abort) {
                EXPECT_EQ(out.status, QStringLiteral("Aborted"));
                EXPECT_TRUE(out.log.contains(QStringLiteral("The export was aborted: ") + said + QLatin1Char(' ') + kept))
                    << out.log.toStdString();
                EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
            } else {
                EXPECT_FALSE(out.error.isEmpty());
                EXPECT_TRUE(out.error.endsWith(QStringLiteral("\n\nThe file \"%1\" was not written. ").arg(QDir::toNativeSeparators(path)) + kept))
                    << out.error.toStdString();
            }
            for (const QString &name : Entries(dir.path()))
                QFile::remove(dir.filePath(name));
        }
    }
}

TEST_F(ExportFileKept, WithoutAFileBeforeAnAbortedRunLeavesNone)
{
    for (const TargetCase &c : kTargets) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        const Outcome out = Run(c.target, path, TEnd::Abort, c.setup);
        EXPECT_EQ(out.status, QStringLiteral("Aborted"));
        EXPECT_TRUE(out.log.contains(QStringLiteral("The export was aborted: the file \"%1\" was not written.")
                                         .arg(QDir::toNativeSeparators(path))))
            << out.log.toStdString();
        EXPECT_FALSE(out.log.contains(QStringLiteral("kept"))) << out.log.toStdString();
        EXPECT_EQ(Entries(dir.path()), QStringList());
    }
}

// A run that ends well replaces the files with the permissions of the ones it replaces.
TEST_F(ExportFileKept, AFinishedRunReplacesTheFilesKeepingTheirPermissions)
{
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    for (const TargetCase &c : kTargets) {
        if (c.target != tgExcel && c.target != tgDBF && c.target != tgCSV && c.target != tgHTML)
            continue;
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        WriteBytes(path, "old", permissions);
        for (const QString &companion : c.companions)
            WriteBytes(dir.filePath(companion), "old", permissions);
        const Outcome out = Run(c.target, path, TEnd::Finish, c.setup);
        EXPECT_EQ(out.status, QStringLiteral("Finished"));
        EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
        for (const QString &name : QStringList{QLatin1String(c.file)} + c.companions) {
            EXPECT_NE(ReadBytes(dir.filePath(name)), QByteArray("old")) << name.toStdString();
            EXPECT_EQ(QFile(dir.filePath(name)).permissions() & kPermissionBits, permissions) << name.toStdString();
        }
        for (const QString &name : Entries(dir.path()))
            QFile::remove(dir.filePath(name));
    }
}

// Export As Insert's script: the server going away while the rows are read leaves the older script
// as it was, and the message says the file was not written.
TEST_F(ExportFileKept, AnInsertScriptThatFailsLeavesTheOldScript)
{
    const QString path = dir.filePath(QStringLiteral("big.sql"));
    const QByteArray old = QByteArrayLiteral("-- the user's own script\n");
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    WriteBytes(path, old, permissions);
    // The rows come as the export reads them, as a table's whole rows do.
    DbQueryDataSet data(&database->Transaction());
    data.SetStoreResult(false);
    data.SetReadOnly(true);
    data.SetSQL(QStringLiteral("SELECT * FROM big"));
    data.Open();
    auto form = PrepareExportAsInsert(QStringLiteral("big"), database, &data, 0, 0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->chLoadScript->setChecked(false);
    form->edFileName->ChooseFile = [&](TBrowseEdit &) { return path; };
    form->edFileName->Browse();
    QString error;
    SetApplicationExceptionHandler([&error](const std::exception &E) { error = QString::fromUtf8(E.what()); });
    KillViewConnections();
    form->aExport->trigger();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.endsWith(QStringLiteral("\n\nThe file \"%1\" was not written. The file that was there is kept as it was.")
                                   .arg(QDir::toNativeSeparators(path))))
        << error.toStdString();
    EXPECT_TRUE(ReadBytes(path) == old) << "the old script, byte for byte";
    EXPECT_EQ(QFile(path).permissions() & kPermissionBits, permissions);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("big.sql")});
}

namespace {

// The names of the table's rows that a file holds, in order ("row N", or what another client made
// of one), as python3-xlrd, pdftotext or the file's own text gives them.
QStringList WrittenNames(int Target, const QString &Path)
{
    QString text;
    if (Target == tgExcel) {
        const tidewell::test::ToolRun r = tidewell::test::RunTool(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, xlrd\n"
                                                  "for s in xlrd.open_workbook(sys.argv[1]).sheets():\n"
                                                  "    for r in range(s.nrows):\n"
                                                  "        print('|'.join(str(c.value) for c in s.row(r)))\n"),
             Path});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        text = QString::fromUtf8(r.out);
    } else if (Target == tgPDF) {
        const tidewell::test::ToolRun r =
            tidewell::test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), Path, QStringLiteral("-")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        text = QString::fromUtf8(r.out);
    } else {
        text = QString::fromUtf8(ReadBytes(Path));
    }
    static const QRegularExpression name(QStringLiteral("row \\d+|changed by another client"));
    QStringList names;
    for (auto it = name.globalMatch(text); it.hasNext();)
        names << it.next().captured();
    return names;
}

const QStringList kNameFields = {QStringLiteral("id"), QStringLiteral("name")};

} // namespace

// A read of the rows that failed (its statement killed while the rows came) is the run's error,
// never the end of the table: the next run of the same wizard reads the rows again and writes all
// of them, as the server holds them when it starts (a row another client changed meanwhile too).
TEST_F(ExportFileKept, ARunAfterAFailedReadWritesEveryRowAsTheServerHoldsIt)
{
    const QByteArray old = QByteArrayLiteral("the user's complete export\r\n");
    for (const int target : {tgCSV, tgExcel, tgPDF}) {
        const QString path = dir.filePath(QStringLiteral("again.") + ExportTargetExtension(target));
        SCOPED_TRACE(path.toStdString());
        WriteBytes(path, old, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        InWizard(
            target, path,
            [&](TfmExport *Wizard) {
                const Outcome failed = Start(Wizard, TEnd::FailStatement);
                EXPECT_FALSE(failed.error.isEmpty());
                EXPECT_NE(failed.status, QStringLiteral("Finished"));
                EXPECT_TRUE(ReadBytes(path) == old);

                const Outcome again = Start(Wizard, TEnd::Finish);
                EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
                EXPECT_EQ(again.status, QStringLiteral("Finished"));
                QStringList names = WrittenNames(target, path);
                EXPECT_EQ(names.size(), 40000);
                EXPECT_EQ(names.value(39999), QStringLiteral("row 40000"));

                db.exec(QStringLiteral("UPDATE big SET name = 'changed by another client' WHERE id = 7"));
                const Outcome later = Start(Wizard, TEnd::Finish);
                db.exec(QStringLiteral("UPDATE big SET name = 'row 7' WHERE id = 7"));
                EXPECT_TRUE(later.error.isEmpty()) << later.error.toStdString();
                names = WrittenNames(target, path);
                EXPECT_EQ(names.size(), 40000);
                EXPECT_EQ(names.value(6), QStringLiteral("changed by another client"));
            },
            {}, {}, kNameFields);
    }
}

// With the connection gone (the server stopped or the session killed), a second run writes every
// row on a connection made again, or refuses with the reason and leaves the file; it never writes
// the rows the failed read left and says Finished.
TEST_F(ExportFileKept, ARunAfterTheConnectionWentAwayWritesEveryRowOrRefuses)
{
    const QByteArray old = QByteArrayLiteral("the user's complete export\r\n");
    for (const int target : {tgCSV, tgExcel}) {
        const QString path = dir.filePath(QStringLiteral("gone.") + ExportTargetExtension(target));
        SCOPED_TRACE(path.toStdString());
        WriteBytes(path, old, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        InWizard(
            target, path,
            [&](TfmExport *Wizard) {
                const Outcome failed = Start(Wizard, TEnd::Fail);
                EXPECT_FALSE(failed.error.isEmpty());
                QStringList told;
                const Outcome again = Start(Wizard, TEnd::Finish, &told);
                if (again.error.isEmpty()) {
                    EXPECT_EQ(again.status, QStringLiteral("Finished"));
                    EXPECT_EQ(WrittenNames(target, path).size(), 40000);
                    // The run made the connection again and said so once.
                    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
                    EXPECT_TRUE(told[0].contains(QLatin1String("has been made again"))) << told[0].toStdString();
                } else {
                    EXPECT_NE(again.status, QStringLiteral("Finished"));
                    EXPECT_TRUE(ReadBytes(path) == old);
                }
            },
            {}, {}, kNameFields);
    }
}

// A query's result (the SQL Editor's, read as the grid asks for rows) that a failure cut off cannot
// be read again without running the statement: the next run refuses and says why.
TEST_F(ExportFileKept, AResultWhoseReadFailedIsRefusedUntilTheStatementRunsAgain)
{
    settings.s().SetStoreResult(false);
    const QByteArray old = QByteArrayLiteral("the user's complete export\r\n");
    const QString path = dir.filePath(QStringLiteral("result.csv"));
    WriteBytes(path, old, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    InWizard(
        tgCSV, path,
        [&](TfmExport *Wizard) {
            const Outcome failed = Start(Wizard, TEnd::FailStatement);
            EXPECT_FALSE(failed.error.isEmpty());
            for (int run = 0; run < 2; ++run) {
                const Outcome again = Start(Wizard, TEnd::Finish);
                EXPECT_TRUE(again.error.startsWith(QStringLiteral("Reading the rows to export failed: ")))
                    << again.error.toStdString();
                EXPECT_TRUE(again.error.contains(QStringLiteral("Run the statement again"))) << again.error.toStdString();
                EXPECT_NE(again.status, QStringLiteral("Finished"));
                EXPECT_TRUE(ReadBytes(path) == old);
            }
        },
        {}, QStringLiteral("SELECT id, name, note FROM big"), kNameFields);
}

// Export As Insert run again in its window after its read failed takes every row.
TEST_F(ExportFileKept, AnInsertScriptRunAgainAfterAFailedReadTakesEveryRow)
{
    DropView();
    ASSERT_TRUE(database->Connect());
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("big"));
    f->OpenData();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    const QString path = dir.filePath(QStringLiteral("big.sql"));
    QString error;
    SetApplicationExceptionHandler([&error](const std::exception &E) { error = QString::fromUtf8(E.what()); });
    // The statement that reads the table's rows is killed as soon as it runs, the first time.
    bool killed = false;
    const int monitor = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &E) {
        if (!killed && E.Sql.startsWith(QStringLiteral("SELECT * FROM")) && !E.Sql.contains(QStringLiteral("LIMIT"))) {
            killed = true;
            KillViewConnections(QStringLiteral("QUERY"));
        }
    });
    const auto unsubscribe = qScopeGuard([monitor] { DbMonitor::Instance().Unsubscribe(monitor); });
    modaldriver::ModalAnswerer<TMessageForm> yes([](TMessageForm *Box) {
        Box->findChild<QPushButton *>(QStringLiteral("Yes"))->click();
    });
    modaldriver::WhileModal<TfmExportAsInsert>(
        [&](TfmExportAsInsert *Form) {
            Form->chLoadScript->setChecked(false);
            Form->edFileName->ChooseFile = [&](TBrowseEdit &) { return path; };
            Form->edFileName->Browse();
            Form->aExport->trigger();
            EXPECT_TRUE(killed);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path));
            error.clear();
            Form->aExport->trigger();
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            if (Form->isVisible())
                Form->buClose->click();
        },
        [&] { views->aExportAsInsert->trigger(); });
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(QString::fromUtf8(ReadBytes(path)).count(QStringLiteral("'row ")), 40000);
}

// Copy All To Clipboard of a view whose read of its rows failed copies nothing, each time it is
// asked, and says why.
TEST_F(ExportFileKept, CopyingAViewWhoseReadFailedCopiesNothing)
{
    settings.s().SetStoreResult(false);
    DropView();
    ASSERT_TRUE(database->Connect());
    TDataFrame *f = MakeFrame();
    f->SetSQLText(QStringLiteral("SELECT id, name, note FROM big"));
    f->OpenData();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    ASSERT_LT(f->Query()->RecordCount(), 40000) << "the rest of the rows is read as they are asked for";
    KillViewConnections(QStringLiteral("QUERY"));
    QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied before"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        SetApplicationExceptionHandler([&error](const std::exception &E) { error = QString::fromUtf8(E.what()); });
        views->aClipCopy->trigger();
        SetApplicationExceptionHandler(nullptr);
        EXPECT_FALSE(error.isEmpty()) << "attempt " << attempt;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied before"));
    }
}
