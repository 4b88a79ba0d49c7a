/*
 * Builds printable pages for three kinds of report: highlighted editor text, the rows of a data
 * grid, and table or UDF metadata. The constructor loads the built-in layouts and wires callbacks;
 * preparing a report then pulls values through them, so they work on shared state such as the
 * current column, field, index records and flags. Callers set the database, lines, data set or
 * objects first, then prepare, and hand the resulting pages to the print or preview functions. The
 * free functions at the end do this for one object with a module of their own.
 */
#include "editors/FastRep.h"

#include "editors/ReportLayoutF.h"
#include "editors/ReportResources.h"
#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/Paths.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTableModel.h"
#include "platform/report/ReportPrint.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QLocal.h"
#include "shell/QLocalSource.h"
#include "sql/DataGrid.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The editor-text report's page number: one counter for the whole program.
int g_editorPageNumber = 0;

// A resource that cannot be opened gives an empty list rather than an error.
QStringList ResourceLines(const QString &Name)
{
    QFile file(QStringLiteral(":/reports/") + Name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QString Yes()
{
    return GetLocalizedMessage(QStringLiteral("sYes"), QStringLiteral("Yes"));
}

QString NowText()
{
    return FormatDateTime(TFormatSettings::Current().ShortDateFormat + QLatin1Char(' ') + TFormatSettings::Current().LongTimeFormat,
                          ::Now());
}

// The hour-glass cursor for one job.
struct BusyCursor {
    BusyCursor() { SetScreenCursor(Qt::WaitCursor); }
    // Runs on an exception too, so a failed job does not leave the hour-glass on.
    ~BusyCursor() { SetScreenCursor(crDefault); }
};

} // namespace

TdmFastRep::TdmFastRep(QObject *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("dmFastRep"));
    InitReportResources();
    // These built-in layouts stay in use for tables and UDFs unless LoadReportTemplate finds a
    // file to replace them.
    frEditor.LoadFromLines(ResourceLines(QStringLiteral("EditorText.ini")));
    frData.LoadFromLines(ResourceLines(QStringLiteral("GridData.ini")));
    TableRep.LoadFromLines(ResourceLines(QStringLiteral("TableRep.ini")));
    UDFRep.LoadFromLines(ResourceLines(QStringLiteral("UDFRep.ini")));
    ReportsDir = QDir(UserDataFolder()).filePath(QStringLiteral("Reports"));

    // One hidden memo serves StyledDocument as its highlighter; it has no parent widget, so the
    // unique_ptr alone owns it.
    m_ddlMemo = std::make_unique<TMySQLMemo>();
    m_ddlMemo->setObjectName(QStringLiteral("DDLMemo"));
    m_ddlMemo->hide();
    if (dmGlobal && dmGlobal->SQLPars)
        m_ddlMemo->UseHighlighterSettings(dmGlobal->SQLPars);
    m_ddlMemo->setFont(EditorFont(AppSettings()));

    // The editor-text report.
    frEditor.OnGetValue = [this](const QString &Name, QString &Value) { Value = EditorValue(Name); };
    // PageIndex counts from 0, so index 0 prints as page 1.
    frEditor.OnBeginPage = [](int PageIndex) { g_editorPageNumber = PageIndex + 1; };
    // The text is styled only when its object is about to print, so lines given through
    // SetEditorLines after construction are the ones used.
    frEditor.OnBeforePrint = [this](TReportObject &Object, const TReportBand &) {
        Object.Charset = ReportCharset();
        if (Object.Name == QLatin1String("EDITOR_TEXT"))
            Object.Document = StyledDocument(m_editorLines.join(QLatin1Char('\n')));
    };

    // The grid report.
    fdsTest.OnFirst = [this] {
        if (m_dataSet && m_dataSet->Active())
            m_dataSet->First();
    };
    fdsTest.OnNext = [this] {
        if (m_dataSet && m_dataSet->Active())
            m_dataSet->Next();
    };
    // Without an open data set the report is at its end at once and prints no data rows; First and
    // Next then do nothing.
    fdsTest.OnCheckEof = [this] { return !m_dataSet || !m_dataSet->Active() || m_dataSet->Eof(); };
    fruHeader.RangeEnd = 0;
    fruCell.RangeEnd = 0;
    frData.AddDataSet(&fdsTest);
    frData.AddDataSet(&fruHeader);
    frData.AddDataSet(&fruCell);
    // Both values come from the column that GridColumnWidth last made current; other names leave
    // Value as it was.
    frData.OnGetValue = [this](const QString &Name, QString &Value) {
        if (Name == QLatin1String("Header"))
            Value = ColumnField() ? ColumnField()->FieldName() : QString();
        else if (Name == QLatin1String("Cell"))
            Value = GridCellText();
    };
    // Asking for a width also selects the column: GridColumnWidth sets CurrentColumnField and
    // ColumnWidth, which the value and print callbacks read.
    frData.OnColumnWidth = [this](int Column, double &Width) { Width = GridColumnWidth(Column); };
    frData.OnBeforePrint = [this](TReportObject &Object, const TReportBand &) {
        Object.Charset = ReportCharset();
        const DbField *field = ColumnField();
        if (!field)
            return;
        if (Object.Name == QLatin1String("Cell")) {
            Object.Rect.setWidth(ColumnWidth);
            const Qt::Alignment horizontal = DbIsNumericFieldType(field->DataType()) ? Qt::AlignRight : Qt::AlignLeft;
            // Only the horizontal part changes: numbers go right, other types left, and the
            // layout's vertical alignment bits survive the mask.
            Object.Align = (Object.Align & Qt::AlignVertical_Mask) | horizontal;
        } else if (Object.Name == QLatin1String("Header")) {
            // The heading shows the display label, which can differ from the field name that
            // OnGetValue supplies.
            Object.Text = field->DisplayLabel();
            Object.Rect.setWidth(ColumnWidth);
        }
    };

    // The metadata reports.
    frdTables.OnFirst = [this] { PrepareTableRecord(); };
    frdTables.OnNext = [this] { PrepareTableRecord(); };
    frdTables.OnCheckEof = [this] { return frdTables.RecNo() >= Tables.size(); };
    frdFields.OnFirst = [this] { FieldIndex = 0; };
    frdFields.OnNext = [this] { ++FieldIndex; };
    // The position is FieldIndex rather than RecNo, because CommonValue uses it to find the field
    // being printed.
    frdFields.OnCheckEof = [this] { return !CurrentFields || CurrentFields->Count() == 0 || FieldIndex >= CurrentFields->Count(); };
    frdFieldAdd.OnFirst = [this] { FieldAddIndex = 0; };
    // At its end from the start, so this set adds no rows.
    frdFieldAdd.OnCheckEof = [] { return true; };
    // No OnFirst or OnNext is needed: PrepareTableRecord fills IndexRecords, and RecNo alone
    // selects the entry.
    frdIndices.OnCheckEof = [this] { return frdIndices.RecNo() >= IndexRecords.size(); };
    // Copies the flags of the current UDF so that the PRINT_ values answer for it; past the last
    // entry the old flags stay.
    const auto takeUDFFlags = [this] {
        if (frdUDFs.RecNo() < UDFs.size())
            CurrentFlags = UDFs[frdUDFs.RecNo()].Flags;
    };
    frdUDFs.OnFirst = takeUDFFlags;
    frdUDFs.OnNext = takeUDFFlags;
    frdUDFs.OnCheckEof = [this] { return frdUDFs.RecNo() >= UDFs.size(); };
    for (TReportDataSet *ds : {&frdTables, &frdFields, &frdFieldAdd, &frdIndices})
        TableRep.AddDataSet(ds);
    UDFRep.AddDataSet(&frdUDFs);
    TableRep.OnGetValue = [this](const QString &Name, QString &Value) { Value = TableValue(Name); };
    UDFRep.OnGetValue = [this](const QString &Name, QString &Value) { Value = UDFValue(Name); };
    // Goes to the first table as the document begins, so its name and flags are in place before
    // the data bands run.
    TableRep.OnBeginDoc = [this] { frdTables.First(); };
    UDFRep.OnBeginDoc = [this] { frdUDFs.First(); };
    // Both metadata reports advance the same counter, so in a combined report the page numbers run
    // on from tables into UDFs.
    TableRep.OnBeginPage = [this](int) { ++PageCounter; };
    UDFRep.OnBeginPage = [this](int) { ++PageCounter; };
    TableRep.OnBeforePrint = [this](TReportObject &Object, const TReportBand &) { BeforePrintMetadata(Object); };
    UDFRep.OnBeforePrint = [this](TReportObject &Object, const TReportBand &) { BeforePrintMetadata(Object); };
}

TdmFastRep::~TdmFastRep() = default;

// ---- properties ----

void TdmFastRep::SetDatabase(TMyDatabase *Database)
{
    if (Database == m_database)
        return;
    m_database = Database;
    const int charset = ReportCharset();
    // Only the grid and editor layouts are updated here; the table and UDF layouts get their
    // character set in LoadReportTemplate.
    SetReportCharset(frData, charset);
    SetReportCharset(frEditor, charset);
}

void TdmFastRep::SetEditorLines(const QStringList &Lines)
{
    // Skips the copy when handed the module's own list.
    if (&Lines != &m_editorLines)
        m_editorLines = Lines;
}

// Giving the same data set again leaves the column ranges alone, so a caller whose query now has a
// different number of fields must set them itself.
void TdmFastRep::SetDataSet(DbDataSet *DataSet)
{
    if (DataSet == m_dataSet)
        return;
    m_dataSet = DataSet;
    const int count = m_dataSet ? m_dataSet->FieldCount() : 0;
    fruHeader.RangeEnd = count;
    fruCell.RangeEnd = count;
}

// Kind 2 is a table and 3 a UDF, here and in the other methods that take a Kind; other values are
// ignored. Entries keep the order in which they were added, and duplicates stay.
void TdmFastRep::AddObject(const QString &Name, int Kind, quint8 Flags)
{
    if (Kind == 2)
        Tables.append({Name, Flags});
    else if (Kind == 3)
        UDFs.append({Name, Flags});
}

// A value of 1 from the database counts as no choice: the lookup goes on to the language source,
// and ends at 1 when there is none.
int TdmFastRep::ReportCharset() const
{
    if (m_database && m_database->GetFontCharset() != 1)
        return m_database->GetFontCharset();
    if (dmGlobal && dmGlobal->LangSource)
        return dmGlobal->LangSource->ActiveSettings()->FontCharSet();
    return 1;
}

void TdmFastRep::SetReportCharset(TBandReport &Report, int Charset)
{
    Report.ForEachObject([Charset](TReportObject &o) { o.Charset = Charset; });
}

// ---- templates ----

namespace {
// The empty name for other kinds is what TemplateFile tests to give up early.
QString TemplateName(int Kind, bool Us)
{
    if (Kind == 2)
        return Us ? QStringLiteral("TablesUS.frf") : QStringLiteral("Tables.frf");
    if (Kind == 3)
        return Us ? QStringLiteral("UDFsUS.frf") : QStringLiteral("UDFs.frf");
    return QString();
}
} // namespace

// Folder beats paper size: the user's folder is searched before the program's, and within each the
// US file is preferred when the paper setting is not 0. With US paper, a Tables.frf in the user's
// folder thus wins over a TablesUS.frf beside the program. The result is empty when neither folder
// has a file.
QString TdmFastRep::TemplateFile(int Kind) const
{
    if (TemplateName(Kind, false).isEmpty())
        return QString();
    const bool us = AppSettings().GetReportPaperSize() != 0;
    const QStringList folders{ReportsDir, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Reports"))};
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QString file = us && QFileInfo(dir.filePath(TemplateName(Kind, true))).isFile() ? dir.filePath(TemplateName(Kind, true))
                                                                                             : dir.filePath(TemplateName(Kind, false));
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

// Where the user's own layout belongs, whether or not it exists; unlike TemplateFile, this does
// not fall back to the plain name.
QString TdmFastRep::UserTemplateFile(int Kind) const
{
    return QDir(ReportsDir).filePath(TemplateName(Kind, AppSettings().GetReportPaperSize() != 0));
}

// With no file the built-in layout stays. A file that raises EReportError is reported in a message
// box and the error ends here, so callers go on to prepare.
void TdmFastRep::LoadReportTemplate(int Kind)
{
    TBandReport *report = Kind == 2 ? &TableRep : Kind == 3 ? &UDFRep : nullptr;
    if (!report)
        return;
    const QString file = TemplateFile(Kind);
    if (!file.isEmpty()) {
        try {
            report->LoadFromFile(file);
        } catch (const EReportError &) {
            ShowErrorBox(GetLocalizedMessage(QStringLiteral("sUnableToLoadReport"), QStringLiteral("Unable to load report from file!")));
        }
    }
    // Done after the load, since the character set must reach the objects that the load brought
    // in.
    if (m_database)
        SetReportCharset(*report, m_database->GetFontCharset());
}

// ---- variables ----

QString TdmFastRep::EditorValue(const QString &Name) const
{
    if (Name == QLatin1String("DATE_TIME"))
        return NowText();
    if (Name == QLatin1String("DATABASE_NAME"))
        return m_database ? m_database->Alias() : QString();
    if (Name == QLatin1String("PAGE_NUMBER"))
        return QString::number(g_editorPageNumber);
    return QString();
}

// The names compared here are case-sensitive, those handed on to CommonValue are not. A record
// number past the end of its list gives an empty string.
QString TdmFastRep::TableValue(const QString &Name) const
{
    const int table = frdTables.RecNo();
    if (Name == QLatin1String("OBJECT_NAME") || Name == QLatin1String("TABLE_NAME"))
        return table < Tables.size() ? Tables[table].Name : QString();
    if (Name == QLatin1String("TABLE_DESCRIPTION"))
        return TableDescription;
    const int index = frdIndices.RecNo();
    const TIndexRecord *record = index < IndexRecords.size() ? &IndexRecords[index] : nullptr;
    if (Name == QLatin1String("INDEX_NAME"))
        return record ? record->Name : QString();
    if (Name == QLatin1String("INDEX_ON_FIELD"))
        return record ? record->OnField : QString();
    if (Name == QLatin1String("INDEX_UNIQUE"))
        return record ? record->Unique : QString();
    if (Name == QLatin1String("INDEX_FULLTEXT"))
        return record ? record->FullText : QString();
    if (Name == QLatin1String("INDEX_SORTING"))
        return record ? record->Sorting : QString();
    if (Name == QLatin1String("INDEX_LENGTH"))
        return QStringLiteral(" ");
    return CommonValue(Name);
}

QString TdmFastRep::UDFValue(const QString &Name) const
{
    if (Name == QLatin1String("UDF_NAME") || Name == QLatin1String("OBJECT_NAME"))
        return frdUDFs.RecNo() < UDFs.size() ? UDFs[frdUDFs.RecNo()].Name : QString();
    return CommonValue(Name);
}

QString TdmFastRep::CommonValue(const QString &Name) const
{
    const QString n = Name.toUpper();
    if (n == QLatin1String("DATABASE_NAME"))
        return m_database ? m_database->GetName() : QString();
    if (n == QLatin1String("USER_NAME"))
        return m_database ? m_database->GetLogin() : QString();
    if (n == QLatin1String("DATE_TIME"))
        return NowText();
    // Field names are answered only once a table's fields are loaded; before that they fall
    // through to the empty string at the end.
    if (CurrentFields) {
        const TMyField *field = FieldIndex < CurrentFields->Count() ? CurrentFields->GetItem(FieldIndex) : nullptr;
        // An unset mark is a single blank, not an empty string.
        const auto mark = [&](bool on) { return on ? Yes() : QStringLiteral(" "); };
        if (n == QLatin1String("FIELD_NAME"))
            return field ? field->GetName() : QString();
        if (n == QLatin1String("FIELD_TYPE"))
            return field ? field->GetNativeType() : QString();
        if (n == QLatin1String("NOT_NULL"))
            return field && field->Flags().contains(myffNotNull) ? GetLocalizedMessage(QStringLiteral("sNotNull"), QStringLiteral("Not Null"))
                                                                 : QStringLiteral(" ");
        if (n == QLatin1String("UNIQUE"))
            return mark(field && field->Flags().contains(myffUnique));
        if (n == QLatin1String("AI"))
            return mark(field && field->Flags().contains(myffAutoIncrement));
        if (n == QLatin1String("PK"))
            return mark(field && field->Flags().contains(myffPriKey));
        if (n == QLatin1String("BINARY"))
            return mark(field && field->Flags().contains(myffBinary));
    }
    if (n == QLatin1String("PAGE_NUMBER"))
        return QString::number(PageCounter);
    // The layout gets its print conditions as words. With psfFields and psfDDL set in
    // CurrentFlags, PRINT_FIELDS and PRINT_DDL give True, PRINT_INDICES and PRINT_DESCRIPTION give
    // False.
    const auto flag = [this](quint8 bit) { return CurrentFlags & bit ? QStringLiteral("True") : QStringLiteral("False"); };
    if (n == QLatin1String("PRINT_FIELDS"))
        return flag(psfFields);
    if (n == QLatin1String("PRINT_INDICES"))
        return flag(psfIndices);
    if (n == QLatin1String("PRINT_DESCRIPTION"))
        return flag(psfDescription);
    if (n == QLatin1String("PRINT_DDL"))
        return flag(psfDDL);
    return QString();
}

// ---- metadata ----

void TdmFastRep::PrepareTableRecord()
{
    // Loads just the parts whose flag bits are set for this table, so unwanted parts cost no
    // lookup. Past the last table nothing changes.
    const int record = frdTables.RecNo();
    if (record >= Tables.size())
        return;
    const TObjectEntry &entry = Tables[record];
    // Taken before the database check, so the PRINT_ values belong to this table even when no
    // database is set.
    CurrentFlags = entry.Flags;
    if (!m_database)
        return;
    if (CurrentFlags & psfDescription) {
        const TMyTable *table = m_database->FindTable(entry.Name, true);
        const QString comment = table ? table->Comment() : QString();
        // A comment made of blanks alone counts as none.
        TableDescription = comment.trimmed().isEmpty() ? QStringLiteral("(None)") : comment;
    }
    if (CurrentFlags & psfFields)
        CurrentFields = m_database->GetTableFields(entry.Name, true);
    if (CurrentFlags & psfIndices) {
        // Rows are appended below, so without the clear the preceding table's indexes would print
        // again.
        IndexRecords.clear();
        if (const TMyIndices *indices = m_database->GetTableIndices(entry.Name, true))
            for (int i = 0; i < indices->Count(); ++i) {
                const TMyIndex *index = indices->GetItem(i);
                // Stored as finished text: a unique, ascending index without full text becomes its
                // name, its field list, the word for Yes, an empty string and Ascending.
                IndexRecords.append({index->GetName(), index->GetFieldList(), index->Unique() ? Yes() : QString(),
                                     index->FullText() ? Yes() : QString(),
                                     index->Collation() == icAscending ? QStringLiteral("Ascending") : QStringLiteral("Not Sorted")});
            }
    }
}

// Supplies the CREATE script of the current table or UDF as a highlighted document; objects with
// other names pass through untouched.
void TdmFastRep::BeforePrintMetadata(TReportObject &Object)
{
    if (Object.Name == QLatin1String("TABLEDDL") || Object.Name == QLatin1String("UDF_DDL")) {
        QString text;
        if (m_database) {
            if (Object.Name == QLatin1String("TABLEDDL") && frdTables.RecNo() < Tables.size()) {
                if (const TMyTable *table = m_database->FindTable(Tables[frdTables.RecNo()].Name, true))
                    text = table->GetCreateSQL();
            } else if (Object.Name == QLatin1String("UDF_DDL") && frdUDFs.RecNo() < UDFs.size()) {
                if (const TMyUDF *udf = m_database->FindUDF(UDFs[frdUDFs.RecNo()].Name, true))
                    text = udf->GetCreateSQL();
            }
        }
        // The added line keeps the document from being empty when no object was found or no
        // database is set.
        Object.Document = StyledDocument(text + QStringLiteral("\n "));
    }
}

TPreparedReport TdmFastRep::PrepareObjectReport(int Kind)
{
    // Starts at 0 because OnBeginPage adds one, which makes the first page 1.
    PageCounter = 0;
    if (Kind == 2)
        return TableRep.Prepare();
    if (Kind == 3)
        return UDFRep.Prepare();
    return TPreparedReport();
}

TPreparedReport TdmFastRep::PrepareMetadataReport()
{
    PageCounter = 0;
    // The list still holds the pointers of the last run; without the clear a second run would
    // print the same reports twice. Since the page counter is reset once for both, UDF pages after
    // three table pages start at 4.
    CompositeRep.Reports.clear();
    if (!Tables.isEmpty())
        CompositeRep.Reports.push_back(&TableRep);
    if (!UDFs.isEmpty())
        CompositeRep.Reports.push_back(&UDFRep);
    return CompositeRep.Prepare();
}

// Expects the objects to have been added with AddObject. The database is set first because
// LoadReportTemplate takes the character set from it.
void TdmFastRep::ShowMetadataReport(TMyDatabase *Database, QWidget *Parent)
{
    SetDatabase(Database);
    if (!Tables.isEmpty())
        LoadReportTemplate(2);
    if (!UDFs.isEmpty())
        LoadReportTemplate(3);
    PreviewReport(PrepareMetadataReport(), QStringLiteral("Metadata Report"), Parent);
}

// ---- editor text ----

std::shared_ptr<QTextDocument> TdmFastRep::StyledDocument(const QString &Text)
{
    // The memo's lexer styles the text, which is then copied run by run into a document of its
    // own, so the next call can reuse the memo.
    auto doc = std::make_shared<QTextDocument>();
    const QFont base = EditorFont(AppSettings());
    doc->setDefaultFont(base);
    TMySQLMemo &memo = *m_ddlMemo;
    memo.setText(Text);
    // Scintilla styles text lazily, so the whole range, 0 to -1, is styled now, before the styles
    // are read back.
    memo.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
    // Scintilla counts positions in bytes, so runs are cut from the UTF-8 bytes and not from the
    // QString, where a letter outside ASCII would shift the offsets.
    const QByteArray bytes = memo.text().toUtf8();
    const SynLexers::TSQLLexer *lexer = memo.Highlighter();
    QTextCursor cursor(doc.get());
    const auto flush = [&](qsizetype from, qsizetype to, int style) {
        if (to <= from)
            return;
        QString run = QString::fromUtf8(bytes.mid(from, to - from));
        run.remove(QLatin1Char('\r'));
        QTextCharFormat format;
        QFont font = base;
        if (lexer) {
            // Only bold, italic, underline and the colour come from the lexer; family and size
            // stay those of the editor font.
            const QFont styled = lexer->font(style);
            font.setBold(styled.bold());
            font.setItalic(styled.italic());
            font.setUnderline(styled.underline());
            format.setForeground(lexer->color(style));
        }
        format.setFont(font);
        cursor.insertText(run, format);
    };
    qsizetype start = 0;
    int style = bytes.isEmpty() ? 0 : int(memo.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0ul));
    // Goes one step past the last byte: the -1 there differs from the style before it and so
    // flushes the last run. For styles 5 5 5 0 0, i = 3 flushes bytes 0 to 2 and i = 5 flushes
    // bytes 3 and 4. Empty text skips the loop and gives an empty document.
    for (qsizetype i = 1; i <= bytes.size(); ++i) {
        const int s = i < bytes.size() ? int(memo.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(i))) : -1;
        if (s != style) {
            flush(start, i, style);
            start = i;
            style = s;
        }
    }
    return doc;
}

TPreparedReport TdmFastRep::PrepareEditorText()
{
    return frEditor.Prepare();
}

bool TdmFastRep::PrintEditorText(QWidget *Parent)
{
    return PrintReport(PrepareEditorText(), Parent);
}

void TdmFastRep::PreviewEditorText(QWidget *Parent)
{
    PreviewReport(PrepareEditorText(), QStringLiteral("Content of SQL Editor"), Parent);
}

// ---- grid ----

DbField *TdmFastRep::ColumnField() const
{
    // Null without a data set or for a column out of range, so callers test the result.
    return m_dataSet && CurrentColumnField >= 0 && CurrentColumnField < m_dataSet->FieldCount() ? m_dataSet->Field(CurrentColumnField)
                                                                                                  : nullptr;
}

QString TdmFastRep::GridHeaderText() const
{
    const DbField *field = ColumnField();
    return field ? field->DisplayLabel() : QString();
}

QString TdmFastRep::GridCellText() const
{
    // What the data view's grid shows for the value, whatever the field's type.
    const DbField *field = ColumnField();
    // The :: picks the free function, which this member's own name would otherwise hide.
    return field ? ::GridCellText(*field) : QString();
}

// Works out a column's printed width and makes that column the current one. Column counts from 1,
// so column 1 is field 0; a number with no field gives width 0.
int TdmFastRep::GridColumnWidth(int Column)
{
    CurrentColumnField = Column - 1;
    const DbField *field = ColumnField();
    int width = 0;
    int gridColumn = -1;
    // The grid's widths count only while its model shows this same data set; otherwise the width
    // is estimated from the field.
    if (field && Grid)
        if (const auto *model = qobject_cast<const DbTableModel *>(Grid->model()))
            if (model->DataSet() == m_dataSet)
                gridColumn = model->ColumnOf(field->Index());
    if (field && gridColumn >= 0) {
        // Converts screen pixels to 8 units a letter: 100 pixels at 7 a letter is 14 whole
        // letters, so 112. The minimum of 1 prevents a division by zero.
        const int letter = std::max(1, QFontMetrics(Grid->font()).horizontalAdvance(QLatin1Char('A')));
        width = (Grid->columnWidth(gridColumn) / letter) * 8;
    } else if (field) {
        TAppSettings &settings = AppSettings();
        int count = 0;
        switch (field->DataType()) {
        case DbFieldType::DateTime:
        case DbFieldType::Time:
            count = int(settings.GetGridDateTimeFormat().size()) - 2;
            break;
        case DbFieldType::Date:
            count = int(settings.GetGridDateFormat().size()) - 2;
            break;
        case DbFieldType::Blob:
        case DbFieldType::Memo:
            count = 6;
            break;
        default:
            count = field->DisplayWidth();
            break;
        }
        // The heading must fit as well: a field 10 wide with a 14-letter label gets 14 * 8 + 4 =
        // 116.
        count = std::max(count, int(field->DisplayLabel().size()));
        width = count * 8 + 4;
    }
    // An estimate for 100 letters, 804 units, is cut to 684.
    width = std::min(width, 684);
    ColumnWidth = width;
    return width;
}

TPreparedReport TdmFastRep::PrepareGridReport()
{
    // Without an open data set there is no position to keep; the report still runs, but has no
    // data rows.
    if (!m_dataSet || !m_dataSet->Active())
        return frData.Prepare();
    // The report walks the very data set that the grid may be showing, so the row is remembered
    // and linked controls are held still meanwhile.
    const DbBookmark mark = m_dataSet->GetBookmark();
    m_dataSet->DisableControls();
    TPreparedReport pages;
    try {
        pages = frData.Prepare();
    } catch (...) {
        // The same restoring as on success before the error goes on; without it the controls would
        // stay disabled.
        if (m_dataSet->BookmarkValid(mark))
            m_dataSet->GotoBookmark(mark);
        m_dataSet->EnableControls();
        throw;
    }
    // Back to the row first and controls after, so the grid refreshes at the old place. If the
    // bookmark is no longer valid, the position stays where the report left it.
    if (m_dataSet->BookmarkValid(mark))
        m_dataSet->GotoBookmark(mark);
    m_dataSet->EnableControls();
    return pages;
}

bool TdmFastRep::PrintGridReport(QWidget *Parent)
{
    return PrintReport(PrepareGridReport(), Parent);
}

void TdmFastRep::PreviewGridReport(QWidget *Parent)
{
    PreviewReport(PrepareGridReport(), QStringLiteral("Data"), Parent);
}

// ---- single objects ----

namespace {
TBandReport *ObjectReport(TdmFastRep &Module, int Kind)
{
    return Kind == 2 ? &Module.TableRep : Kind == 3 ? &Module.UDFRep : nullptr;
}

// The pages of one object's report; none for a kind without a report.
TPreparedReport ObjectPages(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database);

// A fresh module for each call, so no objects, flags or fields of an earlier report carry over.
std::unique_ptr<TdmFastRep> ObjectModule(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database)
{
    auto module = std::make_unique<TdmFastRep>();
    module->SetDatabase(Database);
    module->LoadReportTemplate(Kind);
    module->AddObject(ObjectName, Kind, Flags);
    return module;
}
} // namespace

namespace {
TPreparedReport ObjectPages(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database)
{
    // The hour-glass covers only the preparing and ends on return, before printing or preview
    // starts. The module is destroyed here too, so the returned pages must stand without it.
    BusyCursor busy;
    return ObjectModule(ObjectName, Kind, Flags, Database)->PrepareObjectReport(Kind);
}
} // namespace

void PrintObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database)
{
    const TPreparedReport pages = ObjectPages(ObjectName, Kind, Flags, Database);
    // No pages, as for a kind without a report, means that nothing is printed.
    if (pages.PageCount() > 0)
        PrintReport(pages);
}

void PreviewObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database)
{
    const TPreparedReport pages = ObjectPages(ObjectName, Kind, Flags, Database);
    if (pages.PageCount() > 0)
        PreviewReport(pages, ObjectName);
}

void DesignObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database)
{
    // Declared before the form, which is given its pointer, so the module is destroyed after the
    // form.
    auto module = ObjectModule(ObjectName, Kind, Flags, Database);
    TBandReport *report = ObjectReport(*module, Kind);
    if (!report)
        return;
    // The layout opens as text from the user's Reports folder; the layout in use is written there
    // first when the folder has none.
    const QString file = module->UserTemplateFile(Kind);
    if (!QFileInfo(file).isFile()) {
        // The Reports folder may not exist yet; mkpath makes it together with its parents.
        QDir().mkpath(QFileInfo(file).absolutePath());
        report->SaveToFile(file);
    }
    TfmReportLayout form(module.get(), Kind, file);
    form.ShowModal();
}
