// The export wizard's run: the chosen target's component set up from the settings record and the
// pages, the export with its progress dialog, and the end of the run.
#include "export/ExportF.h"

#include "editors/FieldsAddFr.h"
#include "export/ExportXLSPage.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexClipboard.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexDialogProgress.h"
#include "platform/files/StagedFiles.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexLaTeX.h"
#include "export/ZorbexPDF.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "export/ZorbexXML.h"
#include "kit/MyDualList.h"
#include "kit/SoGrids.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/RadioGroup.h"
#include "shell/RegControls.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbField.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/OptGroups.h"
#include "sql/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Progress of single records is shown at this pace: posting is cheap, a pass of the event loop per
// record is not.
constexpr qint64 kPumpIntervalMs = 50;

using localized::msg;

QStringList Lines(const QPlainTextEdit *Memo)
{
    QStringList lines = Memo->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines.constFirst().isEmpty())
        lines.clear();
    return lines;
}

void SetLines(TStringList &List, const QStringList &Lines)
{
    List.Clear();
    for (const QString &line : Lines)
        List.Add(line);
}
} // namespace

bool AskYesNoDefaultNo(const QString &Caption, const QString &Text)
{
    std::unique_ptr<TMessageForm> dialog(BuildMessageDialog(Text, mtConfirmation, {mbYes, mbNo}));
    dialog->setWindowTitle(Caption);
    if (auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("Yes")))
        yes->setDefault(false);
    if (auto *no = dialog->findChild<QPushButton *>(QStringLiteral("No"))) {
        no->setDefault(true);
        no->setFocus();
    }
    QApplication::beep();
    return dialog->exec() == mrYes;
}

bool ConfirmReplaceFile(const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo::exists(FileName))
        return true;
    return AskYesNoDefaultNo(
        msg("sConfirmation", "Confirmation"),
        msg("sFileExistsReplace", "The file \"%s\" already exists.\nDo you want to replace it?")
            .replace(QLatin1String("%s"), QDir::toNativeSeparators(FileName)));
}

TZorbex *TfmExport::ExporterOf(int Target) const
{
    switch (Target) {
    case tgExcel:
        return XLSExp;
    case tgWord:
    case tgRTF:
        return RTFExp;
    case tgHTML:
        return HTMLExp;
    case tgPDF:
        return PDFExp;
    case tgText:
    case tgCSV:
    case tgDIF:
    case tgSYLK:
        return ASCIIExp;
    case tgLaTeX:
        return LaTeXExp;
    case tgXML:
        return XMLExp;
    case tgDBF:
        return DBFExp;
    case tgClipboard:
        return ClipboardExp;
    default:
        return nullptr;
    }
}

void TfmExport::bindProgressEvents()
{
    for (TZorbex *e : std::initializer_list<TZorbex *>{XLSExp, RTFExp, HTMLExp, PDFExp, ASCIIExp, LaTeXExp, XMLExp,
                                                      DBFExp, ClipboardExp}) {
        e->OnBeginExport = [this](QObject *Sender) { ExpBeginExport(Sender); };
        e->OnFetchedRecord = [this](QObject *Sender, int RecNo) { ExpFetchedRecord(Sender, RecNo); };
        e->OnSkippedRecord = [this](QObject *Sender, int RecNo) { ExpSkippedRecord(Sender, RecNo); };
        e->OnExportedRecord = [this](QObject *Sender, int RecNo) { ExpExportedRecord(Sender, RecNo); };
        e->OnStopExport = [this](QObject *Sender, bool &CanContinue) { ExpStopExport(Sender, CanContinue); };
        e->OnEndExport = [this](QObject *Sender) { ExpEndExport(Sender); };
    }
}

// ---- progress -----------------------------------------------------------------------------------

void TfmExport::postProgress(int Kind, bool Pump)
{
    if (!m_progress)
        return;
    // Records are counted at once (posting each would wake the event loop every time); the other
    // kinds are posted and shown by the pass of the event loop that follows them.
    if (Pump)
        PostZorbexProgress(m_progress, Kind);
    else
        SendZorbexProgress(m_progress, Kind);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (Pump || now - m_lastPump >= kPumpIntervalMs) {
        m_lastPump = now;
        QApplication::processEvents();
    }
}

void TfmExport::ExpBeginExport(QObject *)
{
    postProgress(1, true);
}

void TfmExport::ExpFetchedRecord(QObject *, int)
{
    postProgress(2, false);
}

void TfmExport::ExpSkippedRecord(QObject *, int)
{
    postProgress(3, false);
}

void TfmExport::ExpExportedRecord(QObject *, int)
{
    postProgress(4, false);
}

void TfmExport::ExpStopExport(QObject *Sender, bool &CanContinue)
{
    if (!m_progress)
        return;
    postProgress(5, true);
    CanContinue = !AskYesNoDefaultNo(QStringLiteral("Are you sure?"), QStringLiteral("Do you want to abort export?"));
    // "Aborted" turns the button into OK, which closes the dialog: the log is filled first, with
    // what the stop means for the file.
    if (!CanContinue && m_progress) {
        QStringList notes = runNotes(qobject_cast<TZorbex *>(Sender));
        if (const auto *exporter = qobject_cast<TZorbex *>(Sender); exporter && !exporter->AbortNote().isEmpty())
            notes << exporter->AbortNote();
        m_progress->ShowNotes(notes);
    }
    postProgress(CanContinue ? 6 : 7, true);
}

void TfmExport::ExpEndExport(QObject *Sender)
{
    if (!m_progress)
        return;
    // "Finished" turns the button into OK, and the events processed here can press it: a log
    // filled only after the run had returned was closed unread (with the file opened, nothing
    // showed the fields left out).
    showRunNotes(Sender);
    // A run that an error ends did not finish: its error box says what happened.
    const auto *exporter = qobject_cast<TZorbex *>(Sender);
    if (!exporter || (!exporter->Aborted() && !exporter->Failing()))
        PostZorbexProgress(m_progress, 8);
    QApplication::processEvents();
}

QStringList TfmExport::runNotes(const TZorbex *Exporter) const
{
    QStringList notes = Exporter ? Exporter->Notes() : QStringList();
    if (!m_leftOut.isEmpty())
        notes.prepend(FormatMessage(msg("sExportLeftOut", "Not exported: %s (TEXT and BLOB fields are exported "
                                                          "only when included on the Fields page)."),
                                    {m_leftOut.join(QStringLiteral(", "))}));
    return notes;
}

void TfmExport::showRunNotes(QObject *Sender)
{
    if (m_progress)
        m_progress->ShowNotes(runNotes(qobject_cast<TZorbex *>(Sender)));
}

// ---- the run ------------------------------------------------------------------------------------

void TfmExport::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    if (m_running)
        CanClose = false;
}

void TfmExport::reject()
{
    if (!m_running)
        TBaseForm::reject();
}

void TfmExport::setRunning(bool Value)
{
    m_running = Value;
    // Qt disables a window's children with it, the progress dialog included: the window stays
    // enabled and its pages, buttons and commands are disabled instead.
    for (QWidget *w : std::initializer_list<QWidget *>{Pages, bTools, buStart, buCancel, buHelp})
        w->setEnabled(!Value);
    UpdateControls();
}

bool TfmExport::confirmExtension(TZorbex *Exporter)
{
    const auto *text = qobject_cast<TZorbexText *>(Exporter);
    if (!text)
        return true;
    const int chosen = Settings().ExportType;
    const int named = ExportTargetOfFileName(text->FileName());
    // Word's file is the RTF file under another extension: either name holds what it is.
    const auto format = [](int Target) { return Target == tgWord ? tgRTF : Target; };
    if (named < 0 || format(named) == format(chosen))
        return true;
    const QStringList targets = m_pages->rgExportType->Items();
    return AskYesNoDefaultNo(
        msg("sConfirmation", "Confirmation"),
        FormatMessage(msg("sExportOtherExtension", "The file name \"%s\" ends in \".%s\", the extension of the target "
                                                   "\"%s\", but the target chosen is \"%s\".\nWrite the file under "
                                                   "this name anyway?"),
                      {QDir::toNativeSeparators(text->FileName()), QFileInfo(text->FileName()).suffix(),
                       targets.value(named), targets.value(chosen)}));
}

bool TfmExport::formatsReadable()
{
    TExportPages &p = *m_pages;
    // A target without the page writes none of its formats.
    if (!ExportPageVisible(TExportPage::Formats, Settings().ExportType))
        return true;
    QLineEdit *edit = nullptr;
    int row = -1;
    const QString why = p.UnreadableFormat(edit, row);
    if (why.isEmpty())
        return true;
    Pages->setCurrentWidget(p.tsFormats);
    if (edit) {
        p.pcFormats->setCurrentWidget(p.tsStdFormats);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    } else {
        p.pcFormats->setCurrentWidget(p.tsUserFormats);
        p.sgUserFormats->SetRow(row);
        p.sgUserFormats->SetCol(2);
        p.sgUserFormats->setFocus(Qt::OtherFocusReason);
    }
    p.ShowFormatRefusal();
    ShowErrorBox(why);
    return false;
}

bool TfmExport::confirmReplace(TZorbex *Exporter)
{
    auto *text = qobject_cast<TZorbexText *>(Exporter);
    if (!text)
        return true;
    TExportPages &p = *m_pages;
    // A file picked in the file dialog was agreed to there; any other name (typed, proposed,
    // loaded from a settings file) may name a file the user never meant to lose.
    if (!p.edFileName->ChosenInDialog() && !ConfirmReplaceFile(text->FileName()))
        return false;
    const TExportHTMLSettings &h = p.Settings.HTML;
    if (Exporter == HTMLExp && h.CSS == 1 && h.OverwriteCSSFile && !p.edHTMLCSSFileName->ChosenInDialog()
        && !ConfirmReplaceFile(ExpandFileName(h.CSSFile)))
        return false;
    return true;
}

void TfmExport::prepareExporter(TZorbex *Exporter)
{
    TExportPages &p = *m_pages;
    const TExportSettings &s = p.Settings;
    const int target = s.ExportType;
    DbDataSet *data = SourceDataSet();

    Exporter->SetDataSet(data);
    Exporter->SetGoToFirstRecord(s.GoToFirstRecord);
    Exporter->SetExportEmpty(s.ExportEmpty);
    Exporter->SetCurrentRecordOnly(s.CurrentRecordOnly);
    Exporter->SetSkipRecCount(s.SkipRecCount);
    Exporter->SetExportRecCount(s.RecordLimit());

    // Fields: the included ones in their order; else the available ones but BLOB and TEXT, which
    // the run's end names.
    TStringList *fields = Exporter->ExportedFields();
    fields->Clear();
    for (const QString &name : FieldsToExport(&m_leftOut))
        fields->Add(name);

    // The formats used are offered again in later sessions.
    TAppSettings &app = AppSettings();
    AddStringIfNew(app.GetGridIntFormats(), s.IntegerFormat);
    AddStringIfNew(app.GetGridFloatFormats(), s.FloatFormat);
    AddStringIfNew(app.GetGridFloatFormats(), s.CurrencyFormat);
    AddStringIfNew(app.GetGridDateFormats(), s.DateFormat);
    const TsohoStringGrid *userGrid = p.sgUserFormats;
    for (int row = 1; row < userGrid->RowCount(); ++row) {
        const QString type = userGrid->Cells(1, row);
        const QString format = userGrid->Cells(2, row);
        if (type == QLatin1String("Integer"))
            AddStringIfNew(app.GetGridIntFormats(), format);
        else if (type == QLatin1String("Float") || type == QLatin1String("Currency"))
            AddStringIfNew(app.GetGridFloatFormats(), format);
        else if (type == QLatin1String("Date/Time"))
            AddStringIfNew(app.GetGridDateFormats(), format);
    }

    TZorbexFormats *formats = Exporter->Formats();
    const TExportFormatTexts used = EffectiveFormats(s, app, formats->Exact());
    formats->SetIntegerFormat(used.Integer);
    formats->SetFloatFormat(used.Float);
    formats->SetDateFormat(used.Date);
    formats->SetTimeFormat(used.Time);
    formats->SetDateTimeFormat(used.DateTime);
    formats->SetCurrencyFormat(used.Currency);
    formats->SetBooleanTrue(s.BooleanTrue);
    formats->SetBooleanFalse(s.BooleanFalse);
    formats->SetNullString(used.Null);

    TStringList *userFormats = Exporter->UserFormats();
    userFormats->Clear();
    for (int row = 1; row < userGrid->RowCount(); ++row)
        if (const QString format = userGrid->Cells(2, row); !format.isEmpty() && !userGrid->Cells(0, row).isEmpty())
            userFormats->Add(userGrid->Cells(0, row) + QLatin1Char('=') + format);
    // A target that prints numbers as text shows the ones the user gave no format as the data grid
    // shows them: a DECIMAL or BIGINT with every digit, as the server writes it, a YEAR as a year.
    if (data && !formats->Exact() && !qobject_cast<TZorbexXLS *>(Exporter)) {
        for (int i = 0; i < data->FieldCount(); ++i) {
            const DbField &field = *data->Field(i);
            const DbFieldType type = field.DataType();
            const bool integer = type == DbFieldType::Smallint || type == DbFieldType::Word || type == DbFieldType::Integer ||
                                 type == DbFieldType::AutoInc || type == DbFieldType::Largeint;
            const bool floating = type == DbFieldType::Float || type == DbFieldType::BCD;
            if ((!integer || !s.IntegerFormat.isEmpty()) && (!floating || !s.FloatFormat.isEmpty()))
                continue;
            if (userFormats->IndexOfName(field.FieldName()) < 0)
                userFormats->Add(field.FieldName() + QLatin1Char('=') + GridDisplayFormat(field, app));
        }
    }

    // The clipboard shows the header and footer page too, so its component takes them as well.
    if (qobject_cast<TZorbexAdvancedText *>(Exporter) || Exporter == ClipboardExp) {
        TStringList header, footer;
        SetLines(header, Lines(mmHeader));
        SetLines(footer, Lines(mmFooter));
        Exporter->SetHeader(&header);
        Exporter->SetFooter(&footer);
    }

    TStringList *captions = Exporter->Captions();
    captions->Clear();
    const TsohoStringGrid *grid = p.sgCaptions;
    for (int row = 1; row < grid->RowCount(); ++row) {
        const QString name = grid->Cells(0, row);
        const QString caption = grid->Cells(1, row);
        if (!name.isEmpty() && !caption.isEmpty())
            captions->Add(name + QLatin1Char('=') + caption);
    }
    Q_UNUSED(target)
}

namespace {
// The component's alignment letter of an align cell ("Left", "Center", "Right" as localized).
QString AlignLetter(const QString &Cell)
{
    if (Cell.compare(msg("sCenter", "Center"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("C");
    if (Cell.compare(msg("sRight", "Right"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("R");
    if (Cell.compare(msg("sLeft", "Left"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("L");
    return QString();
}

// Entries name=value per captions-grid row from one column; Rebuild clears the list first.
void PerRow(const TsohoStringGrid *Grid, int Col, TStringList *List, bool Rebuild, bool Align)
{
    if (Rebuild)
        List->Clear();
    if (Col < 0 || Col >= Grid->ColCount())
        return;
    for (int row = 1; row < Grid->RowCount(); ++row) {
        const QString name = Grid->Cells(0, row);
        if (name.isEmpty())
            continue;
        const QString value = Align ? AlignLetter(Grid->Cells(Col, row)) : Grid->Cells(Col, row).trimmed();
        if (!value.isEmpty())
            List->SetValues(name, value);
    }
}
} // namespace

void TfmExport::setUpTarget(TZorbex *Exporter)
{
    TExportPages &p = *m_pages;
    const TExportSettings &s = p.Settings;
    const int target = s.ExportType;
    const TsohoStringGrid *grid = p.sgCaptions;
    constexpr int alignCol = 2, widthCol = 3;

    switch (target) {
    case tgExcel: {
        TXLSOptions *o = XLSExp->Options();
        o->PageHeader = s.XLSPageHeader;
        o->PageFooter = s.XLSPageFooter;
        o->SetSheetTitle(s.XLSSheetTitle);
        TExportXLSPage *page = p.tsXLSOptions;
        XLSExp->SetStripType(TxlsStripType(std::clamp(page->rgXLSStripStyle->ItemIndex(), 0, 2)));
        for (int i = 0; i < page->lstXLSOptions->topLevelItemCount(); ++i) {
            const TZorbexListItem *item = TExportXLSPage::Item(page->lstXLSOptions, i);
            if (!item || !item->Format())
                continue;
            const QString caption = item->Caption();
            TxlsFormat *to = caption == QLatin1String("HEADER")      ? o->HeaderFormat()
                             : caption == QLatin1String("CAPTION")   ? o->CaptionsFormat()
                             : caption == QLatin1String("AGGREGATE") ? o->AggregateFormat()
                             : caption == QLatin1String("FOOTER")    ? o->FooterFormat()
                                                                     : nullptr;
            if (to)
                to->Assign(item->Format());
        }
        TxlsFieldFormats *fieldFormats = XLSExp->FieldFormats();
        fieldFormats->Clear();
        QStringList order = IncludedFields();
        if (order.isEmpty())
            order = AvailableFields();
        for (const QString &name : order)
            for (int i = 0; i < page->lstXLSFields->topLevelItemCount(); ++i) {
                const TZorbexListItem *item = TExportXLSPage::Item(page->lstXLSFields, i);
                if (!item || !item->Format() || item->Caption().compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                TxlsFieldFormat *f = fieldFormats->Add();
                f->Assign(item->Format());
                f->FieldName = name;
            }
        TxlsFormats *styles = XLSExp->StripStyles();
        styles->Clear();
        for (int i = 0; i < page->lstXLSStyles->topLevelItemCount(); ++i)
            if (const TZorbexListItem *item = TExportXLSPage::Item(page->lstXLSStyles, i); item && item->Format())
                styles->Add()->Assign(item->Format());
        XLSExp->SetAllowCaptions(s.AllowCaptions);
        PerRow(grid, 2, XLSExp->ColumnsWidth(), false, false);
        break;
    }
    case tgWord:
    case tgRTF:
        PerRow(grid, alignCol, RTFExp->ColumnsAlign(), true, true);
        PerRow(grid, widthCol, RTFExp->ColumnsWidth(), true, false);
        RTFExp->Options()->SetPageOrientation(TZorbexPageOrientation(s.RTFPageOrientation));
        RTFExp->SetAllowCaptions(s.AllowCaptions);
        break;
    case tgHTML: {
        const TExportHTMLSettings &h = s.HTML;
        TZorbexHTML *e = HTMLExp;
        e->SetTitle(h.Title);
        e->SetBoolAsCheckBox(p.chHTMLBoolAsCheckBox->isChecked());
        e->SetUsingCSS(h.CSS == 1 ? usExternal : usInternal);
        e->SetCSSFileName(h.CSS == 1 ? ExpandFileName(h.CSSFile) : QString());
        e->SetOverwriteCSSFile(h.OverwriteCSSFile);
        e->SetMaxRecords(h.UseMultiFile ? h.FileRecCount : 0);
        e->SetGenerateIndex(h.GenerateIndex && h.UseMultiFile);
        TZorbexHTMLNavigation &nav = *e->Navigation();
        nav.IndexLinkTemplate = h.IndexLinkTemplate;
        nav.OnTop = h.NavigationOnTop;
        nav.OnBottom = h.NavigationOnBottom;
        nav.IndexLinkTitle = h.IndexLinkTitle;
        nav.FirstLinkTitle = h.FirstLinkTitle;
        nav.PriorLinkTitle = h.PriorLinkTitle;
        nav.NextLinkTitle = h.NextLinkTitle;
        nav.LastLinkTitle = h.LastLinkTitle;
        THTMLOptions &ho = *e->HTMLOptions();
        ho.BackgroundFileName = h.BackgroundFile;
        ho.AdvancedAttributes()->SetText(h.BodyAdvanced);
        TTableOptions &t = *e->TableOptions();
        t.CellPadding = h.CellPadding;
        t.CellSpacing = h.CellSpacing;
        t.Border = h.BorderWidth;
        t.BackgroundFileName = h.TableBackground;
        t.AdvancedAttributes()->SetText(h.TableAdvanced);
        // The text font's name and the ten colours, as the page's colour samples set them.
        m_htmlAdapter->SetFontAndColors(h.FontName, h.Colors);
        PerRow(grid, alignCol, e->ColumnsAlign(), false, true);
        e->SetAllowCaptions(s.AllowCaptions);
        break;
    }
    case tgPDF: {
        PerRow(grid, alignCol, PDFExp->ColumnsAlign(), true, true);
        PerRow(grid, widthCol, PDFExp->ColumnsWidth(), true, false);
        PDFExp->SetOptions(m_pdfOptions.get());
        TPDFOptions &o = *PDFExp->Options();
        const TExportPDFSettings &d = s.PDF;
        o.ColSpacing = d.ColSpacing;
        o.RowSpacing = d.RowSpacing;
        o.GridLineWidth = d.GridLineWidth;
        TZorbexPDFPageOptions &page = o.PageOptions;
        page.SetFormat(TZorbexPageFormat(d.PageFormat));
        if (d.PageFormat == pfUser) {
            page.SetWidthPoints(d.PageWidth);
            page.SetHeightPoints(d.PageHeight);
        }
        page.SetOrientation(TZorbexPageOrientation(d.PageOrientation));
        page.MarginLeft = d.MarginLeft;
        page.MarginRight = d.MarginRight;
        page.MarginTop = d.MarginTop;
        page.MarginBottom = d.MarginBottom;
        PDFExp->SetAllowCaptions(s.AllowCaptions);
        break;
    }
    case tgText:
    case tgCSV:
    case tgDIF:
    case tgSYLK:
        PerRow(grid, alignCol, ASCIIExp->ColumnsAlign(), false, true);
        PerRow(grid, widthCol, ASCIIExp->ColumnsWidth(), false, false);
        if (target == tgText) {
            ASCIIExp->SetAutoCalcColWidth(s.TXTAutoCalcColWidth);
            ASCIIExp->SetTXTSpacing(s.TXTSpacing);
        } else if (target == tgCSV) {
            ASCIIExp->SetCSVQuoteStrings(s.CSVQuoteStrings);
            ASCIIExp->SetCSVQuote(s.CSVQuote);
            ASCIIExp->SetCSVComma(s.CSVComma);
        } else {
            ASCIIExp->SetCodePage(s.CodePage);
        }
        ASCIIExp->SetAllowCaptions(s.AllowCaptions);
        break;
    case tgDBF:
        DBFExp->SetCodePage(s.CodePage);
        break;
    case tgLaTeX:
    case tgClipboard:
        // Their pages show "Allow captions" too, so the box is given to them as well.
        Exporter->SetAllowCaptions(s.AllowCaptions);
        break;
    case tgXML:
        XMLExp->Options()->StandAlone = s.XMLStandalone;
        XMLExp->Options()->Encoding = s.XMLEncoding;
        break;
    default:
        break;
    }
}

void TfmExport::aStartExportExecute()
{
    if (m_running)
        return;
    const TExportSettings &s = Settings();
    const int target = s.ExportType;
    TZorbex *exporter = ExporterOf(target);
    if (!exporter || !formatsReadable())
        return;
    if (target >= tgText && target <= tgSYLK)
        ASCIIExp->SetExportType(TZorbexASCIIType(etTXT + (target - tgText)));
    if (auto *text = qobject_cast<TZorbexText *>(exporter)) {
        text->SetFileName(ExpandFileName(s.FileName));
        text->SetShowFile(s.ShowFile);
        text->SetPrintFile(s.PrintFile);
    }
    if (!confirmExtension(exporter) || !confirmReplace(exporter))
        return;
    prepareExporter(exporter);

    auto *file = qobject_cast<TZorbexText *>(exporter);
    const bool existed = file && QFileInfo::exists(file->FileName());
    auto dialog = std::make_unique<TZorbexDialogProgressF>(this, exporter);
    m_progress = dialog.get();
    m_lastPump = 0;
    setRunning(true);
    const auto finish = [&] {
        m_progress = nullptr;
        dialog.reset();
        setRunning(false);
    };
    try {
        dialog->show();
        // The run owns its rows from its start: a source that can be read anew is, one whose
        // reading failed is refused (the rows a failed read left are not the whole source).
        if (m_sourceReader)
            m_sourceReader();
        else
            RequireWholeSource(SourceDataSet());
        setUpTarget(exporter);
        // The source stays on its record: the next run's "Current record only" writes the record
        // the view shows, not the one this run ended on.
        KeepingRecord(SourceDataSet(), [exporter] { exporter->Execute(); });
        // The end of the run showed them; a note written after it (the file's last steps) joins.
        const QStringList notes = runNotes(exporter);
        dialog->ShowNotes(notes);
        // A run stopped before its end event (Cancel pressed while it began) left the dialog
        // running, its button a Cancel that could never close it: the dialog learns the end here.
        if (dialog->Running()) {
            PostZorbexProgress(dialog.get(), exporter->Aborted() ? 7 : 8);
            QApplication::processEvents();
        }
        // With something in the run's log the dialog stays until its OK, whatever opens the file.
        const bool showFile = s.ShowFile && qobject_cast<TZorbexText *>(exporter) && notes.isEmpty();
        if (showFile) {
            if (!exporter->Aborted()) {
                PostZorbexProgress(dialog.get(), 9);
                QApplication::processEvents();
            }
        } else if (dialog->isVisible()) {
            // The dialog's OK ends the run once it shows "Finished" or "Aborted".
            QEventLoop loop;
            connect(dialog.get(), &QDialog::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
    } catch (Exception &E) {
        // The error box says what the failure did to the file: nothing.
        if (file)
            E.SetMessage(E.Message() + QStringLiteral("\n\n") + FileNotWrittenText(file->FileName(), existed));
        finish();
        throw;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
