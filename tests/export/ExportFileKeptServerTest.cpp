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
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QCheckBox>
#include <QDir>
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

    // Drops the view's connections to the test database from the test's own connection, as a
    // DBA's KILL or a server going down does.
    void KillViewConnections()
    {
        for (const QString &thread : db.column(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                                             "AND ID <> CONNECTION_ID()")
                                                  .arg(db.name())))
            db.exec(QStringLiteral("KILL CONNECTION %1").arg(thread));
    }

    struct Outcome {
        QString log;
        QString error;
        QString status;
    };

    // Export Data from a fresh view of the table to Target, every field included; the run is
    // aborted (Cancel, then Yes), or its server connection killed once it is under way, or it
    // goes to its end.
    enum class TEnd { Abort, Fail, Finish };

    Outcome Run(int Target, const QString &Path, TEnd End, const std::function<void(TfmExport *)> &Setup = {})
    {
        // A fresh view on a fresh connection: the run before may have lost its server.
        DropView();
        EXPECT_TRUE(database->Connect());
        TDataFrame *f = MakeFrame();
        f->SetTableName(QStringLiteral("big"));
        f->OpenData();
        auto *views = static_cast<TDataFrameViews *>(f->Views());
        views->UpdateActions();
        Outcome out;
        SetApplicationExceptionHandler([&out](const std::exception &E) { out.error = QString::fromUtf8(E.what()); });
        // The replace question and the abort question are answered Yes.
        modaldriver::ModalAnswerer<TMessageForm> yes([](TMessageForm *Box) {
            Box->findChild<QPushButton *>(QStringLiteral("Yes"))->click();
        });
        modaldriver::WhileModal<TfmExport>(
            [&](TfmExport *Wizard) {
                Wizard->SetExportType(Target);
                Wizard->ExportPages()->Write(Wizard->Settings().FileName, Path);
                for (const QString &field : Wizard->AvailableFields())
                    Wizard->frFields->dlFieldsList->AddItemByText(field);
                if (Setup)
                    Setup(Wizard);
                TZorbex *exporter = Wizard->ExporterOf(Target);
                bool done = false;
                const auto before = exporter->OnBeginExport;
                exporter->OnBeginExport = [&, before](QObject *Sender) {
                    before(Sender);
                    if (End == TEnd::Fail && !done) {
                        done = true;
                        KillViewConnections();
                    }
                };
                const auto exported = exporter->OnExportedRecord;
                exporter->OnExportedRecord = [&, exported](QObject *Sender, int RecNo) {
                    exported(Sender, RecNo);
                    if (done || End == TEnd::Finish)
                        return;
                    if (End == TEnd::Fail) {
                        done = true;
                        KillViewConnections();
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
                Wizard->buCancel->click();
            },
            [&] { views->aExportData->trigger(); });
        SetApplicationExceptionHandler(nullptr);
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
