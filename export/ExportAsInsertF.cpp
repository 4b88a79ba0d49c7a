#include "export/ExportAsInsertF.h"

#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "model/MySQLTables.h"
#include "platform/classes/Application.h"
#include "platform/db/DbQueryDataSet.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLIndices.h"
#include "model/MySQLMetaData.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbField.h"
#include "platform/db/DbScanner.h"
#include "platform/help/TW_Help.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using exportf::Named;

namespace {
const QString kSqlModeStart = QStringLiteral("SET @OLD_SQL_MODE = @@SESSION.sql_mode;\r\n"
                                             "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\r\n\r\n");
const QString kSqlModeEnd = QStringLiteral("\r\nSET SESSION sql_mode = @OLD_SQL_MODE;\r\n");
constexpr int kHelpContext = 630;
constexpr int kFieldImage = 4;
// The counter repaints at this pace; the rows in between are counted, not painted.
constexpr qint64 kRepaintIntervalMs = 50;
const QString kCRLF = QStringLiteral("\r\n");

// Removes the first occurrence of the word sequence Words (any case, blanks between) from the
// definition, with the blanks before it.
QString RemoveWords(const QString &Text, const QStringList &Words, bool OptionalLast)
{
    DbSqlLexer lexer(Text);
    DbToken t;
    QList<DbToken> tokens;
    while (lexer.Next(t))
        tokens << t;
    const auto word = [&](const DbToken &Token) {
        return Token.Kind == DbTokenKind::Word ? Text.mid(Token.Start, Token.Length) : QString();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (word(tokens.at(i)).compare(Words.constFirst(), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = i;
        bool matched = true;
        for (qsizetype w = 1; w < Words.size(); ++w) {
            qsizetype j = end + 1;
            while (j < tokens.size() && tokens.at(j).Kind == DbTokenKind::Blank)
                ++j;
            if (j < tokens.size() && word(tokens.at(j)).compare(Words.at(w), Qt::CaseInsensitive) == 0) {
                end = j;
            } else {
                matched = OptionalLast && w == Words.size() - 1;
                break;
            }
        }
        if (!matched)
            continue;
        qsizetype start = tokens.at(i).Start;
        if (i > 0 && tokens.at(i - 1).Kind == DbTokenKind::Blank)
            start = tokens.at(i - 1).Start;
        const qsizetype stop = tokens.at(end).Start + tokens.at(end).Length;
        return Text.left(start) + Text.mid(stop);
    }
    return Text;
}

using localized::msg;
} // namespace

QString StripKeyOptions(const QString &Definition)
{
    // As words, not as text: a quoted name "my unique code" or a comment "is unique" stays whole;
    // UNIQUE KEY goes as one option, for a bare KEY would make the column a primary key.
    QString text = RemoveWords(Definition, {QStringLiteral("PRIMARY"), QStringLiteral("KEY")}, false);
    return RemoveWords(text, {QStringLiteral("UNIQUE"), QStringLiteral("KEY")}, true);
}

QString QueryFieldTypeText(const DbField *Field)
{
    const DbColumn &c = Field->Column();
    switch (Field->DataType()) {
    case DbFieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(std::max<qint64>(Field->Size(), 1));
    case DbFieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case DbFieldType::Largeint:
        // INTEGER would refuse the upper half of BIGINT and of INT UNSIGNED.
        return c.IsUnsigned() ? QStringLiteral("BIGINT UNSIGNED") : QStringLiteral("BIGINT");
    case DbFieldType::Float:
        return QStringLiteral("DOUBLE");
    case DbFieldType::BCD: {
        // DOUBLE would round exact decimals; the display length counts the point and the sign.
        const int scale = int(c.Decimals);
        int precision = int(c.Length) - (scale > 0 ? 1 : 0) - (c.IsUnsigned() ? 0 : 1);
        precision = std::clamp(precision, std::max(scale, 1), 65);
        return QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(std::min(scale, 30));
    }
    case DbFieldType::Date:
        return QStringLiteral("DATE");
    case DbFieldType::Time:
        return QStringLiteral("TIME");
    case DbFieldType::DateTime:
        return QStringLiteral("DATETIME");
    case DbFieldType::Memo:
    case DbFieldType::Blob:
        return QStringLiteral("BLOB");
    case DbFieldType::Bytes:
        return QStringLiteral("VARBINARY(%1)").arg(std::max<qint64>(Field->Size(), 1));
    default:
        return QStringLiteral("INTEGER");
    }
}

TExportAsInsertHooks &ExportAsInsertHooks()
{
    static TExportAsInsertHooks hooks;
    return hooks;
}

// ---- the window ---------------------------------------------------------------------------------

TfmExportAsInsert::TfmExportAsInsert(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmExportAsInsert"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    SetMaximizeButton(false);
    resize(440, 400);
    KeepOwnCaption();
    setWindowTitle(tr("Export Data As INSERT statement"));
    buildWindow();
}

TfmExportAsInsert::~TfmExportAsInsert() = default;

void TfmExportAsInsert::buildWindow()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);

    auto *top = new QGridLayout;
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, this), "edFileName");
    edFileName->DefaultExt = QStringLiteral("SQL");
    edFileName->Filter = QStringLiteral("SQL files(*.sql)|*.sql");
    laFileName = Named(new QLabel(tr("File &Name"), this), "laFileName");
    laFileName->setBuddy(edFileName);
    edTableName = Named(new QLineEdit(this), "edTableName");
    laTableName = Named(new QLabel(tr("&Table Name"), this), "laTableName");
    laTableName->setBuddy(edTableName);
    chAddCreateTable = Named(new QCheckBox(tr("Add CREATE TABLE statement"), this), "chAddCreateTable");
    top->addWidget(laFileName, 0, 0);
    top->addWidget(edFileName, 0, 1);
    top->addWidget(laTableName, 1, 0);
    top->addWidget(edTableName, 1, 1);
    top->addWidget(chAddCreateTable, 2, 1);
    v->addLayout(top);

    pcMain = Named(new QTabWidget(this), "pcMain");
    tsFields = Named(new QWidget, "tsFields");
    frFields = new TfrmFieldsAdd(tsFields);
    (new QVBoxLayout(tsFields))->addWidget(frFields);

    tsOptions = Named(new QWidget, "tsOptions");
    auto *o = new QVBoxLayout(tsOptions);
    chReplaceNonPrint =
        Named(new QCheckBox(tr("&Replace non-print characters in strings with spaces"), tsOptions), "chReplaceNonPrint");
    chReplaceNonPrint->setChecked(true);
    chLoadScript = Named(new QCheckBox(tr("&Load script into Script Editor after export"), tsOptions), "chLoadScript");
    chLoadScript->setChecked(true);
    gbDataOptions = Named(new QGroupBox(tr(" Data options "), tsOptions), "gbDataOptions");
    auto *g = new QGridLayout(gbDataOptions);
    edRecordsInBlock = Named(new QSpinBox(gbDataOptions), "edRecordsInBlock");
    edRecordsInBlock->setRange(1, 2147483647);
    edRecordsInBlock->setSingleStep(50);
    edRecordsInBlock->setValue(500);
    auto *laRecords = Named(new QLabel(tr("Records in a block"), gbDataOptions), "laRecordsInBlock");
    laRecords->setBuddy(edRecordsInBlock);
    chInsertCommit = Named(new QCheckBox(tr("Insert COMMIT after each block"), gbDataOptions), "chInsertCommit");
    chInsertCommit->setChecked(true);
    g->addWidget(laRecords, 0, 0);
    g->addWidget(edRecordsInBlock, 0, 1);
    g->addWidget(chInsertCommit, 1, 0, 1, 2);
    o->addWidget(chReplaceNonPrint);
    o->addWidget(chLoadScript);
    o->addWidget(gbDataOptions);
    o->addStretch();

    tsCreateTable = Named(new QWidget, "tsCreateTable");
    frCreateTable = new TEditFrame(tsCreateTable);
    frCreateTable->setObjectName(QStringLiteral("frCreateTable"));
    (new QVBoxLayout(tsCreateTable))->addWidget(frCreateTable);

    pcMain->addTab(tsFields, tr("&Fields"));
    pcMain->addTab(tsOptions, tr("&Options"));
    pcMain->addTab(tsCreateTable, tr("&Create Table"));
    pcMain->setTabVisible(pcMain->indexOf(tsCreateTable), false);
    v->addWidget(pcMain, 1);

    alMain = new TActionList(this, QStringLiteral("alMain"));
    aExport = alMain->AddAction(QStringLiteral("aExport"), tr("&Export"));
    aExport->OnUpdate = [this](TAction *) { UpdateControls(); };
    aExport->OnExecute = [this](TAction *) { aExportExecute(); };

    auto *bottom = new QHBoxLayout;
    paCounter = Named(new QLabel(this), "paCounter");
    paCounter->setFrameShape(QFrame::StyledPanel);
    paCounter->setMinimumWidth(120);
    paCounter->hide();
    buExport = Named(new QPushButton(aExport->text(), this), "buExport");
    connect(buExport, &QPushButton::clicked, aExport, [this] { aExport->trigger(); });
    connect(aExport, &QAction::changed, buExport, [this] { buExport->setEnabled(aExport->isEnabled()); });
    buClose = Named(new QPushButton(tr("&Close"), this), "buClose");
    connect(buClose, &QPushButton::clicked, this, [this] { reject(); });
    buHelp = Named(new QPushButton(tr("&Help"), this), "buHelp");
    connect(buHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpContext); });
    bottom->addWidget(paCounter);
    bottom->addStretch();
    bottom->addWidget(buExport);
    bottom->addWidget(buClose);
    bottom->addWidget(buHelp);
    v->addLayout(bottom);
    for (QPushButton *b : {buExport, buClose, buHelp})
        b->setAutoDefault(false);

    connect(chAddCreateTable, &QCheckBox::toggled, this, [this](bool On) {
        showCreateTablePage();
        if (On)
            BuildCreateTable();
    });
    connect(edTableName, &QLineEdit::textChanged, this, [this] { BuildCreateTable(); });
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (pcMain->currentWidget() == tsCreateTable)
            BuildCreateTable();
    });
    UpdateControls();
}

void TfmExportAsInsert::FormCreate()
{
    TBaseForm::FormCreate();
    edFileName->InitialDir = m_database ? m_database->ExportDir : QString();
}

void TfmExportAsInsert::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmExportAsInsert::FormShow()
{
    TBaseForm::FormShow();
    ApplyFonts();
    showCreateTablePage();
}

void TfmExportAsInsert::showCreateTablePage()
{
    pcMain->setTabVisible(pcMain->indexOf(tsCreateTable), chAddCreateTable->isChecked());
}

QString TfmExportAsInsert::ExportFolder() const
{
    return edFileName->InitialDir;
}

void TfmExportAsInsert::SetDatabase(TMyDatabase *Value)
{
    m_database = Value;
    QString folder = Value ? Value->ExportDir.trimmed() : QString();
    if (folder.isEmpty())
        folder = DefaultExportFolder();
    edFileName->InitialDir = folder;
    if (!edFileName->text().isEmpty())
        edFileName->setText(QDir(folder).filePath(edFileName->text()));
    const bool transactions = Value && Value->SupportsTransactions();
    chInsertCommit->setChecked(transactions);
    chInsertCommit->setEnabled(transactions);
    frCreateTable->SetDatabase(Value);
    UpdateControls();
}

void TfmExportAsInsert::SetDataSet(DbDataSet *Value)
{
    m_dataSet = Value;
    TMyDualList *list = frFields->dlFieldsList;
    list->BeginUpdate();
    list->Clear();
    if (Value)
        for (int i = 0; i < Value->FieldCount(); ++i)
            list->AddRightItem(Value->Field(i)->FieldName(), kFieldImage);
    list->EndUpdate();
    UpdateControls();
}

void TfmExportAsInsert::SetTableName(const QString &Value)
{
    if (edTableName->text() == m_tableName)
        edTableName->setText(Value);
    m_tableName = Value;
    setWindowTitle(msg("sExportDataFrom", "Export Data as INSERT from [%s]").replace(QLatin1String("%s"), Value));
    if (edFileName->text().isEmpty())
        edFileName->setText(QDir(ExportFolder()).filePath(Value + QStringLiteral(".sql")));
    UpdateControls();
}

QStringList TfmExportAsInsert::ExportedColumns() const
{
    QStringList names;
    const QTreeWidget *list = frFields->dlFieldsList->RightList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

void TfmExportAsInsert::UpdateControls()
{
    const bool named = !edFileName->text().trimmed().isEmpty();
    aExport->setEnabled(named && !edTableName->text().trimmed().isEmpty() && !ExportedColumns().isEmpty());
    chAddCreateTable->setEnabled(!edFileName->text().isEmpty());
}

void TfmExportAsInsert::BuildCreateTable()
{
    if (!m_database || !m_dataSet || !chAddCreateTable->isChecked())
        return;
    const QStringList columns = ExportedColumns();
    QString text = kCRLF;
    TMyTable *table = m_database->FindTable(m_tableName, false);
    if (!table && m_database->GetConnected()) {
        // A table made since the list was read (or a list never read) is looked up on the server.
        m_database->Tables()->LoadNames();
        table = m_database->FindTable(m_tableName, false);
    }
    if (table) {
        table->LoadFields();
        for (const QString &name : columns)
            if (const TMyField *field = table->Fields()->FindByName(name))
                text += QStringLiteral("  ") + StripKeyOptions(field->GetCreateSQL()) + QLatin1Char(',') + kCRLF;
        table->LoadIndices();
        TMyIndices *indices = table->Indices();
        for (int i = 0; i < indices->Count(); ++i) {
            const auto *index = static_cast<const TMyIndex *>(indices->GetItem(i));
            const TMyIndexParts *parts = index->Parts();
            bool all = parts->Count() > 0;
            for (int k = 0; all && k < parts->Count(); ++k)
                all = columns.contains(parts->GetItem(k)->FieldName(), Qt::CaseInsensitive);
            if (all)
                text += QStringLiteral("  ") + index->GetCreateSQL() + QLatin1Char(',') + kCRLF;
        }
    } else {
        for (const QString &name : columns)
            if (const DbField *field = m_dataSet->FindField(name))
                text += QStringLiteral("  ") + QuoteName(name, m_database) + QLatin1Char(' ') + QueryFieldTypeText(field)
                        + QLatin1Char(',') + kCRLF;
    }
    if (const qsizetype comma = text.lastIndexOf(QLatin1Char(',')); comma >= 0)
        text.remove(comma, 1);
    frCreateTable->SetEditorText(QStringLiteral("CREATE TABLE %1 (%2)%3;").arg(QuoteName(edTableName->text(), m_database), text, QString())
                                 + kCRLF + kCRLF + QStringLiteral("COMMIT;") + kCRLF);
}

namespace {
// The hourglass for the length of a scope.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void TfmExportAsInsert::aExportExecute()
{
    const QString fileName = edFileName->text().trimmed();
    // A name the user did not pick in the file dialog (proposed, typed) may name a file they
    // never meant to lose.
    if (!edFileName->ChosenInDialog() && !ConfirmReplaceFile(fileName))
        return;
    QString scriptFile;
    {
        TWaitCursor wait;
        paCounter->show();
        const QFileInfo info(fileName);
        const QDir folder = info.absoluteDir();
        if (!folder.exists() && !QDir().mkdir(folder.absolutePath()))
            throw Exception(QStringLiteral("Cannot create the folder \"%1\"").arg(QDir::toNativeSeparators(folder.absolutePath())));
        // The script replaces the file only when it was written whole.
        QSaveFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Cannot create the file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        // The rows go back as they were whatever the server's mode: a strict mode would refuse an
        // ENUM's '' or a zero date, NO_AUTO_VALUE_ON_ZERO keeps an AUTO_INCREMENT 0. The
        // session's own mode comes back at the end.
        if (file.write(kSqlModeStart.toUtf8()) < 0)
            throw Exception(file.errorString());
        if (chAddCreateTable->isChecked()) {
            QStringList lines = frCreateTable->GetEditorText().split(QLatin1Char('\n'));
            for (QString &line : lines)
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
            QString text;
            for (const QString &line : lines)
                text += line + kCRLF;
            if (file.write(text.toUtf8()) < 0)
                throw Exception(file.errorString());
        }
        TMyMetaData extractor;
        extractor.Database = m_database;
        extractor.Comments = false;
        extractor.BlockSize = edRecordsInBlock->value();
        extractor.AddCommit = chInsertCommit->isChecked();
        extractor.ReplaceNonPrintChars = chReplaceNonPrint->isChecked();
        qint64 lastPaint = 0;
        extractor.OnDataProgress = [this, &lastPaint](TMyMetaData *, const QString &, qint64 RowNo, bool &) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now - lastPaint < kRepaintIntervalMs)
                return;
            lastPaint = now;
            paCounter->setText(QString::number(RowNo + 1));
            paCounter->repaint();
        };
        TStringList names;
        for (const QString &name : ExportedColumns())
            names.Add(name);
        extractor.ExportDataSet(&file, m_dataSet, edTableName->text().trimmed(), &names);
        if (file.write(kSqlModeEnd.toUtf8()) < 0)
            throw Exception(file.errorString());
        if (!file.commit())
            throw Exception(QStringLiteral("Cannot write the file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        paCounter->setText(QString::number(m_dataSet->RecordCount()));
        scriptFile = info.absoluteFilePath();
    }
    SetModalResult(mrOk);
    if (!isModal())
        hide();
    if (chLoadScript->isChecked()) {
        QApplication::processEvents();
        if (ExportAsInsertHooks().OpenScript)
            ExportAsInsertHooks().OpenScript(scriptFile);
        else
            ShowSQLScriptFile(scriptFile, false);
    }
}

// ---- entry points -------------------------------------------------------------------------------

std::unique_ptr<TfmExportAsInsert> PrepareExportAsInsert(const QString &TableName, TMyDatabase *Database,
                                                         DbDataSet *DataSet, int RowWindowEnd, int RowWindowStart)
{
    auto form = std::make_unique<TfmExportAsInsert>();
    form->Create();
    form->SetDatabase(Database);
    form->SetDataSet(DataSet);
    form->SetTableName(TableName);
    form->RowWindowEnd = RowWindowEnd;
    form->RowWindowStart = RowWindowStart;
    return form;
}

void ExportAsInsert(const QString &TableName, TMyDatabase *Database, DbDataSet *DataSet, int RowWindowEnd,
                    int RowWindowStart)
{
    PrepareExportAsInsert(TableName, Database, DataSet, RowWindowEnd, RowWindowStart)->ShowModal();
}

void InstallExportAsInsertOpener()
{
    DataViewOpeners().ExportDataAsInsert = [](TDataFrame *Frame, const QString &Title) {
        DbDataSet *view = Frame->Query();
        if (!view)
            return;
        // A table's view holds one page of the table: the script takes the rows of every page that
        // pass the view's filter, in the view's order, as Export Data does.
        const std::unique_ptr<DbQueryDataSet> table = WholeTableDataSet(Frame);
        DbDataSet *data = table ? table.get() : view;
        KeepingRecord(view, [&] {
            ExportAsInsert(Title, Frame->Database(), data, Frame->PageOffset() + Frame->PageLimit(), Frame->PageOffset());
        });
    };
}
