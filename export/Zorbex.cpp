/*
 * Drives one export from a data source to a file or the clipboard, and keeps its options in ini
 * settings. Execute opens a target and passes it to ExportToStream, which creates the writer and
 * calls RunExport; that checks the source, has BeginExport rebuild the columns and the row, then
 * fills and writes records through virtual hooks that formats override. These steps share the
 * source references, the record counter and the abort flag, which the run tests between stages and
 * at the top of each pass. The file target commits its staged files only after a run that neither
 * aborted nor failed.
 */
#include "export/Zorbex.h"

#include "platform/files/StagedFiles.h"
#include "kit/SoClass.h"
#include "platform/ini/IniFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QUrl>

// ---- component ------------------------------------------------------------------------------

TZorbex::TZorbex(QObject *Owner)
    : TComponent(Owner), m_exportedFields(std::make_unique<TStringList>()), m_header(std::make_unique<TStringList>()),
      m_captions(std::make_unique<TStringList>()), m_footer(std::make_unique<TStringList>()),
      m_userFormats(std::make_unique<TStringList>()), m_columnsWidth(std::make_unique<TStringList>()),
      m_columnsAlign(std::make_unique<TStringList>()), m_columnsLength(std::make_unique<TStringList>()),
      m_formats(std::make_unique<TZorbexFormats>())
{
    // The callbacks given to the columns and the row call virtual methods when they are used, so a
    // derived format's ConvertText and GetColData apply although both objects are built in this
    // base constructor.
    m_columns = std::make_unique<TZorbexColumns>(this, [this](const QString &Text, QString &Result) {
        ConvertText(Text, Result);
    });
    // The row keeps working with these same column and format objects, so they have to exist
    // before it and must not be replaced while it lives.
    m_row = std::make_unique<TZorbexRow>(m_columns.get(), m_formats.get(),
                                          [this](TZorbexCol &Cell, QString &Text) { GetColData(Cell, Text); });
}

TZorbex::~TZorbex()
{
    // The listener captures this component; left registered, a data set that outlives it would
    // call into a destroyed object.
    WatchDataSet(nullptr);
}

void TZorbex::WatchDataSet(DbDataSet *DataSet)
{
    // The old listener has to go before m_run.DataSet is overwritten, because the pointer is
    // needed to reach the data set that holds it.
    if (m_run.DataSet && m_dataSetListener)
        m_run.DataSet->RemoveListener(m_dataSetListener);
    // 0 stands for no listener. With a null DataSet the method ends in this state and only
    // detaches.
    m_dataSetListener = 0;
    m_run.DataSet = DataSet;
    if (DataSet)
        m_dataSetListener = DataSet->AddListener([this](const DbDataNotice &Notice) {
            // A data set being destroyed is only forgotten, with no RemoveListener call. The next
            // WatchDataSet then finds a null pointer and does not touch the dead object.
            if (Notice.Event == DbDataEvent::Destroyed) {
                m_run.DataSet = nullptr;
                m_dataSetListener = 0;
            }
        });
}

void TZorbex::SetDataSet(DbDataSet *Value)
{
    // Setting the same data set again keeps the existing listener.
    if (Value != m_run.DataSet)
        WatchDataSet(Value);
}

void TZorbex::SetFormats(TZorbexFormats *Value)
{
    // The values are copied into the existing object because the row was built with a pointer to
    // it. A null Value leaves the formats as they are, unlike AssignList, where null empties the
    // list.
    if (Value)
        m_formats->Assign(Value);
}

void TZorbex::AssignList(TStringList &Target, const TStrings *Source)
{
    if (Source)
        Target.Assign(Source);
    else
        Target.Clear();
}

// ---- the run --------------------------------------------------------------------------------

void TZorbex::Execute() {}

void TZorbex::Abort()
{
    // Only raises the flag; the run stops when it next tests it, so the row in progress is still
    // completed.
    m_aborted = true;
}

void TZorbex::ExportToStream(QIODevice *Stream)
{
    // GetWriterClass returns a callable that builds the writer for this component and stream. The
    // writer is a member so that the hooks can reach it through Writer() during the run.
    m_writer = GetWriterClass()(this, Stream);
    try {
        RunExport();
    } catch (...) {
        m_writer.reset();
        throw;
    }
    m_writer.reset();
}

bool TZorbex::CanContinue()
{
    // The handler is given the default answer and may change it. Aborted gives flag = false; a
    // handler that sets it to true turns m_aborted back to false and the run goes on. Without a
    // handler an aborted run stays aborted.
    bool flag = !m_aborted;
    if (OnStopExport)
        OnStopExport(this, flag);
    m_aborted = !flag;
    return flag;
}

void TZorbex::RunExport()
{
    // Cleared ahead of the start checks, so a run that is refused does not show the notes or the
    // failure state of the one before.
    m_notes.clear();
    m_recordCounter = 0;
    m_run.PastLastRow = false;
    m_failing = false;
    // The three checks raise before DisableControls and BeginExport, so a refused run has nothing
    // to undo and fires neither OnBeginExport nor OnEndExport.
    CheckSourceAssigned();
    const QString kind = SourceKindName(m_run.Kind);
    if (!IsSourceActive())
        throw Exception(QStringLiteral("Export source (%1) is closed").arg(kind));
    if (!m_exportEmpty && IsSourceEmpty())
        throw Exception(QStringLiteral("Export source (%1) is empty").arg(kind));

    // Each stage returns early when an abort stops the run; the guards still close it.
    const auto exported = [this] {
        // The captions come from the columns and not from a record, so they can be written before
        // the move to the first record.
        if (m_allowCaptions) {
            WriteCaptionRow();
            if (m_aborted)
                return;
        }
        if (m_goToFirstRecord)
            First();
        BeforeExport();
        if (m_aborted)
            return;
        Skip(m_skipRecCount);
        if (m_aborted)
            return;
        // Skipping has used the same counter. Starting again from 0 makes ExportRecCount count
        // from the first record after the skipped ones: with SkipRecCount 2 and ExportRecCount 3,
        // records 3, 4 and 5 are exported.
        m_recordCounter = 0;
        for (;;) {
            // A limit of 0 never stops the loop. A limit of -1 stops it on the first pass, since 0
            // >= -1.
            if (SourceEof() || (m_exportRecCount != 0 && m_recordCounter >= m_exportRecCount))
                break;
            // OnStopExport is asked only while an abort is pending. Leaving the loop here still
            // runs AfterExport, whereas the early returns above skip it.
            if (m_aborted && !CanContinue())
                break;
            bool accept = true;
            FillRow();
            if (OnBeforeExportRow)
                OnBeforeExportRow(this, *m_row, accept);
            // A refused row is neither written nor reported, but Next still counts it: with
            // ExportRecCount 3 and one refusal, two rows come out.
            if (accept) {
                WriteDataRow();
                if (OnExportedRecord)
                    OnExportedRecord(this, m_recordCounter);
            }
            // Leaving before Next keeps the source on the record just handled, which is the one
            // where First and Skip left it.
            if (m_currentRecordOnly)
                break;
            Next();
        }
        AfterExport();
    };
    const auto controlled = [&] {
        BeginExport();
        if (m_aborted)
            return;
        if (m_autoCalcColWidth) {
            m_columns->AutoCalcColWidth();
            if (m_aborted)
                return;
        }
        try {
            exported();
        } catch (...) {
            // Set before EndExport, so that an override or an OnEndExport handler can tell a
            // failed run from a finished one through Failing().
            m_failing = true;
            EndExport();
            throw;
        }
        EndExport();
    };

    // From here on, both the normal path and the exception path have to reach EnableControls.
    DisableControls();
    try {
        controlled();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

TZorbexWriterClass TZorbex::GetWriterClass() const
{
    return ZorbexWriterClass<TZorbexWriter>();
}

void TZorbex::BeginExport()
{
    // The columns come first because the row gets one cell for each of them. The position i passed
    // to AddCell is the ColumnIndex that FillRow later uses to find the column.
    m_columns->Fill(false);
    m_row->Clear();
    for (int i = 0; i < m_columns->Count(); ++i)
        m_row->AddCell(m_columns->Items(i)->Name, i);
    // Cleared before OnBeginExport fires, so an old abort is dropped while one raised by that
    // handler still stops the run.
    m_aborted = false;
    if (m_run.Kind == esListView && m_run.ListView) {
        const int items = m_run.ListView->topLevelItemCount();
        // The clipped numbers overwrite the options, which are what the source functions receive.
        // With 5 items, a skip of 8 becomes 5 and a limit of 10 becomes 5; a limit of 0 is left
        // alone because it means no limit.
        m_skipRecCount = std::min(m_skipRecCount, items);
        if (m_exportRecCount > 0)
            m_exportRecCount = std::min(m_exportRecCount, items);
    }
    if (OnBeginExport)
        OnBeginExport(this);
}

void TZorbex::BeforeExport() {}

void TZorbex::AfterExport() {}

void TZorbex::EndExport()
{
    if (OnEndExport)
        OnEndExport(this);
}

bool TZorbex::SourceEof()
{
    // The leading :: is needed: the member of the same name hides the free function.
    return ::SourceEof(m_run, m_skipRecCount, m_exportRecCount, m_recordCounter);
}

void TZorbex::GetCaptionRowText(QString &Text)
{
    Text.clear();
    for (int i = 0; i < m_columns->Count(); ++i) {
        QString caption;
        GetColCaption(i, caption);
        Text += caption;
    }
}

void TZorbex::WriteCaptionRow() {}

void TZorbex::FillRow()
{
    // Each cell from its own column, not by name: two columns of one name (a join's two "id")
    // each keep their value.
    for (int i = 0; i < m_row->Count(); ++i) {
        const int column = m_row->Cells(i)->ColumnIndex;
        // A cell whose index matches no column is passed over and keeps the value it has.
        if (column >= 0 && column < m_columns->Count())
            ::SourceReadValue(m_run, *m_columns->Items(column), m_skipRecCount, m_recordCounter, m_row->ValueToSet(i));
    }
}

QString TZorbex::SourceValue(int Index) const
{
    // Index is not checked here; the caller has to pass a valid column position.
    return ::SourceGetValue(m_run, *m_columns->Items(Index), m_skipRecCount, m_recordCounter);
}

void TZorbex::GetDataRowText(bool Formatted, QString &Text)
{
    // Emptied, not freed: a caller that hands the same buffer for every row grows it once.
    Text.resize(0);
    for (int i = 0; i < m_row->Count(); ++i) {
        QString value;
        m_row->Cells(i)->GetValue(Formatted, value);
        Text += value;
    }
}

void TZorbex::WriteDataRow() {}

void TZorbex::GetColCaption(int Index, QString &Text)
{
    ConvertText(m_columns->Items(Index)->Caption, Text);
}

void TZorbex::GetColData(TZorbexCol &Cell, QString &Text)
{
    Text = Cell.Value;
}

void TZorbex::GetSpecialChars(QString &Chars)
{
    Chars.clear();
}

void TZorbex::ConvertText(const QString &Text, QString &Result)
{
    Result = Text;
}

void TZorbex::DoGetCellParams(int RecNo, int ColNo, const QString &Value, TZorbexColAlign &Align, TFont &Font,
                              TColor &Background)
{
    // Without a handler, Align, Font and Background stay as the caller passed them.
    if (OnGetCellParams)
        OnGetCellParams(this, RecNo, ColNo, Value, Align, Font, Background);
}

void TZorbex::First()
{
    m_recordCounter = 0;
    ::SourceFirst(m_run);
}

void TZorbex::Next()
{
    ::SourceNext(m_run, m_recordCounter);
}

void TZorbex::Skip(int Count)
{
    ::SourceSkip(m_run, Count, m_recordCounter, OnSkippedRecord, this);
}

// ---- settings -------------------------------------------------------------------------------

namespace {
// The derived classes put their single settings, such as FileName and AllowCaptions, into this
// section too, so a new key must differ from those of the whole class chain.
const QString kGeneral = QStringLiteral("GENERAL");
} // namespace

void TZorbex::SaveProperties(TMemIniFile &Ini)
{
    // The key and section names are the stored format and have to match LoadProperties. The source
    // kind and the source references are not written.
    Ini.WriteBool(kGeneral, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    Ini.WriteBool(kGeneral, QStringLiteral("ExportEmpty"), m_exportEmpty);
    Ini.WriteBool(kGeneral, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    Ini.WriteInteger(kGeneral, QStringLiteral("ExportRecCount"), m_exportRecCount);
    Ini.WriteInteger(kGeneral, QStringLiteral("SkipRecCount"), m_skipRecCount);
    Ini.WriteBool(kGeneral, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    Ini.WriteBool(kGeneral, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    Ini.WriteInteger(kGeneral, QStringLiteral("CaptionRow"), m_captionRow);
    WriteListSection(Ini, QStringLiteral("FIELDS"), QStringLiteral("field"), *m_exportedFields);
}

void TZorbex::LoadProperties(const TMemIniFile &Ini)
{
    // A missing key leaves its option unchanged, so a partial file is merged over the component's
    // present state and does not bring back the constructor's defaults.
    m_goToFirstRecord = Ini.ReadBool(kGeneral, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    m_exportEmpty = Ini.ReadBool(kGeneral, QStringLiteral("ExportEmpty"), m_exportEmpty);
    m_currentRecordOnly = Ini.ReadBool(kGeneral, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    m_exportRecCount = Ini.ReadInteger(kGeneral, QStringLiteral("ExportRecCount"), m_exportRecCount);
    m_skipRecCount = Ini.ReadInteger(kGeneral, QStringLiteral("SkipRecCount"), m_skipRecCount);
    m_onlyVisibleFields = Ini.ReadBool(kGeneral, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    m_autoCalcStrType = Ini.ReadBool(kGeneral, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    m_captionRow = Ini.ReadInteger(kGeneral, QStringLiteral("CaptionRow"), m_captionRow);
    ReadListSection(Ini, QStringLiteral("FIELDS"), *m_exportedFields);
}

// ---- file target ----------------------------------------------------------------------------

TZorbexText::TZorbexText(QObject *Owner) : TZorbex(Owner)
{
}

void TZorbexText::Execute()
{
    // Recorded before anything is written, since AbortNote words its message by whether an earlier
    // file was there.
    m_targetExisted = QFileInfo::exists(m_fileName);
    // The folder the file is created in: a name without one lands in the current folder.
    const QString folder = QFileInfo(m_fileName).absolutePath();
    // The outcome is judged by looking for the folder again, not by a result of the creating call,
    // so a folder made by someone else in the meantime is accepted too.
    if (!IsExistingDirectory(folder)) {
        CreateDirectoryPath(folder);
        if (!IsExistingDirectory(folder))
            throw Exception(QStringLiteral("Directory '%1' not found and cannot be created").arg(QDir::toNativeSeparators(folder)));
    }
    TStagedFiles files;
    m_files = &files;
    // Declared after files, so it runs first on every way out: m_files is null again before the
    // object it points to is destroyed.
    const auto detach = qScopeGuard([this] { m_files = nullptr; });
    try {
        ExportToFile(files.Open(m_fileName));
        if (Aborted()) {
            files.Discard();
            // Added after the run because RunExport empties the notes when it starts. The return
            // also skips ShowResult.
            AddNote(AbortNote());
            return;
        }
        // Inside the try, so an exception raised while committing discards the staged files as
        // well.
        files.Commit();
    } catch (...) {
        files.Discard();
        throw;
    }
    // Comes after the commit, when the file is in place under its real name, and outside the try,
    // so an error here cannot discard the result.
    ShowResult();
}

void TZorbexText::ExportToFile(QFileDevice *File)
{
    ExportToStream(File);
}

QString TZorbexText::AbortNote() const
{
    return FileNotWrittenText(m_fileName, m_targetExisted, QStringLiteral("The export was aborted"));
}

void TZorbexText::ShowResult()
{
    if (Aborted())
        return;
    if (m_showFile) {
        QString name;
        GetShowFileName(name);
        // Made absolute because fromLocalFile turns a relative path into a relative URL, which
        // does not identify a local file for the desktop.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    }
    if (m_printFile) {
        QString name;
        GetPrintFileName(name);
        // The path is passed as a single argument without a shell, so a name with spaces needs no
        // quoting. The detached process does not hold up the caller.
        QProcess::startDetached(QStringLiteral("lp"), {QFileInfo(name).absoluteFilePath()});
    }
}

void TZorbexText::GetShowFileName(QString &Name)
{
    Name = m_fileName;
}

void TZorbexText::GetPrintFileName(QString &Name)
{
    Name = m_fileName;
}

void TZorbexText::SaveProperties(TMemIniFile &Ini)
{
    TZorbex::SaveProperties(Ini);
    Ini.WriteString(kGeneral, QStringLiteral("FileName"), m_fileName);
    Ini.WriteBool(kGeneral, QStringLiteral("ShowFile"), m_showFile);
    Ini.WriteBool(kGeneral, QStringLiteral("PrintFile"), m_printFile);
}

void TZorbexText::LoadProperties(const TMemIniFile &Ini)
{
    TZorbex::LoadProperties(Ini);
    m_fileName = Ini.ReadString(kGeneral, QStringLiteral("FileName"), m_fileName);
    m_showFile = Ini.ReadBool(kGeneral, QStringLiteral("ShowFile"), m_showFile);
    m_printFile = Ini.ReadBool(kGeneral, QStringLiteral("PrintFile"), m_printFile);
}

void TZorbexAdvancedText::SaveProperties(TMemIniFile &Ini)
{
    TZorbexText::SaveProperties(Ini);
    // Both lists use the item name "line"; their separate sections keep them apart.
    WriteListSection(Ini, QStringLiteral("HEADER"), QStringLiteral("line"), *Header());
    WriteListSection(Ini, QStringLiteral("FOOTER"), QStringLiteral("line"), *Footer());
}

void TZorbexAdvancedText::LoadProperties(const TMemIniFile &Ini)
{
    TZorbexText::LoadProperties(Ini);
    ReadListSection(Ini, QStringLiteral("HEADER"), *Header());
    ReadListSection(Ini, QStringLiteral("FOOTER"), *Footer());
}

void TZorbexFormatText::SaveProperties(TMemIniFile &Ini)
{
    TZorbexAdvancedText::SaveProperties(Ini);
    Ini.WriteBool(kGeneral, QStringLiteral("AllowCaptions"), AllowCaptions());
    WriteListSection(Ini, QStringLiteral("CAPTIONS"), QStringLiteral("line"), *Captions());
    // A reference to the component's own formats, so the values saved are the ones the row works
    // with.
    const TZorbexFormats &f = *Formats();
    const QString section = QStringLiteral("FORMATS");
    Ini.WriteString(section, QStringLiteral("Integer"), f.IntegerFormat());
    Ini.WriteString(section, QStringLiteral("Float"), f.FloatFormat());
    Ini.WriteString(section, QStringLiteral("Date"), f.DateFormat());
    Ini.WriteString(section, QStringLiteral("Time"), f.TimeFormat());
    Ini.WriteString(section, QStringLiteral("DateTime"), f.DateTimeFormat());
    Ini.WriteString(section, QStringLiteral("Currency"), f.CurrencyFormat());
    Ini.WriteString(section, QStringLiteral("BooleanTrue"), f.BooleanTrue());
    Ini.WriteString(section, QStringLiteral("BooleanFalse"), f.BooleanFalse());
    Ini.WriteString(section, QStringLiteral("NullString"), f.NullString());
    WriteListSection(Ini, QStringLiteral("USER_FORMATS"), QStringLiteral("line"), *UserFormats());
}

void TZorbexFormatText::LoadProperties(const TMemIniFile &Ini)
{
    TZorbexAdvancedText::LoadProperties(Ini);
    SetAllowCaptions(Ini.ReadBool(kGeneral, QStringLiteral("AllowCaptions"), AllowCaptions()));
    ReadListSection(Ini, QStringLiteral("CAPTIONS"), *Captions());
    // Edited in place for the same reason as in SetFormats: the row holds a pointer to this
    // object.
    TZorbexFormats &f = *Formats();
    const QString section = QStringLiteral("FORMATS");
    // Through the setters: an empty value restores the default.
    f.SetIntegerFormat(Ini.ReadString(section, QStringLiteral("Integer"), f.IntegerFormat()));
    f.SetFloatFormat(Ini.ReadString(section, QStringLiteral("Float"), f.FloatFormat()));
    f.SetDateFormat(Ini.ReadString(section, QStringLiteral("Date"), f.DateFormat()));
    f.SetTimeFormat(Ini.ReadString(section, QStringLiteral("Time"), f.TimeFormat()));
    f.SetDateTimeFormat(Ini.ReadString(section, QStringLiteral("DateTime"), f.DateTimeFormat()));
    f.SetCurrencyFormat(Ini.ReadString(section, QStringLiteral("Currency"), f.CurrencyFormat()));
    f.SetBooleanTrue(Ini.ReadString(section, QStringLiteral("BooleanTrue"), f.BooleanTrue()));
    f.SetBooleanFalse(Ini.ReadString(section, QStringLiteral("BooleanFalse"), f.BooleanFalse()));
    f.SetNullString(Ini.ReadString(section, QStringLiteral("NullString"), f.NullString()));
    ReadListSection(Ini, QStringLiteral("USER_FORMATS"), *UserFormats());
}

// ---- memory target --------------------------------------------------------------------------

void TZorbexMemory::Execute()
{
    // The whole output is collected in memory first. If the export throws, the clipboard has not
    // been touched and keeps its old contents.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportToStream(&buffer);
    // The bytes have to be decoded with the encoding the writer started with, or characters beyond
    // ASCII could come out wrong.
    QStringDecoder decoder(TextEncoding().constData());
    // The decoder's call returns a lazy result; naming QString as the type is what carries out the
    // conversion.
    const QString text = decoder(buffer.data());
    QGuiApplication::clipboard()->setText(text);
}
