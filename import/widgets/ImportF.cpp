/*
 * Runs the import wizard: the user picks a kind of source and a file, maps source columns to the
 * fields of a data set, sets formats and options, and starts the run. Setters such as SetFileName
 * store a choice, show it in its control and mark the source for reloading; the source is read
 * when SetStep enters a page through EnterPage. SetStep keeps m_step, the visible page and the
 * step tree together and goes back when a page fails to load. UpdateButtons derives from this
 * state which buttons can be used.
 */
#include "import/widgets/ImportF.h"

#include "import/ADO_Zorbin2Access.h"
#include "import/XLSFile.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Consts.h"
#include "import/Zorbin2DBF.h"
#include "import/Zorbin2Formats.h"
#include "import/Zorbin2XLS.h"
#include "import/Zorbin2XML.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/InfoPanel.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "import/widgets/Zorbin2WidgetTargets.h"
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "platform/Paths.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "shell/CommonFuncs.h"
#include "shell/QLocal.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The values are indexes into kExtensions, kFilters, the radio buttons in SetImportType and the
// pages in PageOfStep. A new or moved type has to be changed in all of these together, and
// SetImportType takes itXLS and itXML as the ends of the range.
enum : int { itXLS = 0, itDBF = 1, itTXT = 2, itCSV = 3, itAccess = 4, itXML = 5 };

const char *const kExtensions[] = {".xls", ".dbf", ".txt", ".csv", ".mdb", ".xml"};
const char *const kFilters[] = {
    "Microsoft Excel files (*.xls)|*.xls|All files (*.*)|*.*",
    "DBF files (*.dbf)|*.dbf|All files (*.*)|*.*",
    "Text files (*.txt)|*.txt|All files (*.*)|*.*",
    "CSV files (*.csv)|*.csv|All files (*.*)|*.*",
    "Microsoft Access files (*.mdb)|*.mdb|All files (*.*)|*.*",
    "XML files (*.xml)|*.xml|All files (*.*)|*.*",
};
const char *const kSQLFilter = "SQL files (*.sql)|*.sql|All files|*.*";

// The radio buttons' tags in the group's order give these import types.
const int kTypeOfTag[] = {itXLS, itAccess, itDBF, itXML, itTXT, itCSV};

// The name with its extension replaced (or added): folders with either slash are kept.
QString ChangeFileExt(const QString &Name, const QString &Ext)
{
    // A dot counts as the start of the extension just when it stands after the last slash.
    // "a.b/list" has its dot at 1 and its slash at 3, so ".csv" is added and gives "a.b/list.csv";
    // "a.b/list.xls" has its last dot at 8 and becomes "a.b/list.csv" too.
    const qsizetype slash = qMax(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? Name.left(dot) : Name) + Ext;
}


// The delimiter as its pick list shows it.
QString DelimiterText(QChar C)
{
    // Tab and space would be invisible in the pick list, so they are shown as words;
    // DelimiterFromText turns these words back. No delimiter is shown as an empty text.
    if (C == QLatin1Char('\t'))
        return QStringLiteral("TAB");
    if (C == QLatin1Char(' '))
        return QStringLiteral("SPACE");
    return C.isNull() ? QString() : CharToText(C);
}

// The reverse of DelimiterText. The two words are matched without regard to case; other texts go
// to TextToChar together with the delimiter in force.
QChar DelimiterFromText(const QString &Text, QChar Previous)
{
    if (Text.compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    if (Text.compare(QLatin1String("SPACE"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(' ');
    return TextToChar(Text, Previous);
}

// A column or position text: its number, or Missing when it is empty or none.
int NumberOr(const QString &Text, int Missing)
{
    // A number too large for an int fails the conversion as well and gives Missing.
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : Missing;
}


bool HasSelection(const QTreeWidget *List)
{
    return !List->selectedItems().isEmpty();
}

} // namespace

namespace importf {

// Both kinds of slash end a folder name. Without a slash the index is -1, so the cut starts at 0
// and the whole name is returned.
QString FileNameOnly(const QString &Name)
{
    const qsizetype slash = qMax(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    return Name.mid(slash + 1);
}

// Makes the first row both current and selected: some of the wizard's code asks for the current
// item, while HasSelection looks at the selection. An empty list is left alone.
void FocusFirst(QTreeWidget *List)
{
    if (List->topLevelItemCount() == 0)
        return;
    List->setCurrentItem(List->topLevelItem(0));
    List->topLevelItem(0)->setSelected(true);
}

// Gives for each field the number of the column to fill it from, 0 for none, so Columns must not
// hold 0 itself. Fields are matched with the header by name first, and by position when not a
// single name fits. With fields ID and NAME, columns 1 and 2 and the header "name", "id" the
// result is 2, 1 and Named is true; with the header "x", "y" it is 1, 2 and Named is false.
std::vector<int> AutoFillColumns(const QStringList &Fields, const std::vector<int> &Columns, const QStringList &Header,
                                 bool &Named)
{
    std::vector<int> taken(size_t(Fields.size()), 0);
    Named = false;
    // The inner loop ends as soon as the field has a column, so of two columns with the same
    // header the first wins. Header.value gives an empty text for a column beyond the end of the
    // header.
    for (qsizetype f = 0; f < Fields.size(); ++f)
        for (size_t c = 0; c < Columns.size() && !taken[size_t(f)]; ++c)
            if (Fields[f].compare(ZorbinTrim(Header.value(qsizetype(c))), Qt::CaseInsensitive) == 0) {
                taken[size_t(f)] = Columns[c];
                Named = true;
            }
    // One match by name is enough to switch this off. Filling the other fields by position then
    // could give them a column that a name has already claimed.
    if (!Named)
        for (size_t f = 0; f < taken.size() && f < Columns.size(); ++f)
            taken[f] = Columns[f];
    return taken;
}

} // namespace importf

using importf::FileNameOnly;
using importf::FocusFirst;

QString TImportFileDialog::Execute(QWidget *Parent, bool Save) const
{
    // A Choose function takes the place of the dialog altogether; its result is returned as it is.
    if (Choose)
        return Choose(*this, Save);
    // The class library's filter "Text (*.txt)|*.txt|All|*.*" as Qt's "Text (*.txt);;All (*.*)".
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // The parts go in pairs, a text and its masks, and a last part without a partner is dropped.
    // Qt separates masks by blanks, so "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i) + QStringLiteral(" (") + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    QFileDialog dialog(Parent, QString(), QString(), filters.join(QStringLiteral(";;")));
    FileDialogStartIn(&dialog, InitialDir);
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving has to accept a name that does not exist yet, opening must not.
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);
    // An empty result means that the dialog was cancelled; the callers then leave everything as it
    // was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// ---- construction ----------------------------------------------------------------------

TfmImportWizard::TfmImportWizard(QWidget *Owner) : TfmExpert(Owner)
{
    InstallZorbinWidgetTargets();
    setObjectName(QStringLiteral("fmImportWizard"));
    resize(735, 470);
    // Sized from its fonts and by the user, who may make it larger (wide sheets, long lines);
    // only the size is kept, the window opens where a dialog does.
    SetBorderStyle(TFormBorderStyle::Sizeable);
    SetMaximizeButton(false);
    m_storage = new TFormStorage(this);
    m_storage->SetIniFileName(QLatin1String(FORMS_KEY));
    m_storage->SetIniSection(QStringLiteral("Import"));
    m_storage->KeepSizeOnly();

    // Gives the components the same start: one text each for true, false and null, the name of the
    // error log, and inserting as the way to add records.
    auto setUp = [this](TZorbin2 *Component, const char *Name) {
        Component->setObjectName(QLatin1String(Name));
        TStringList yes, no, null;
        yes.Add(QStringLiteral("True"));
        no.Add(QStringLiteral("False"));
        null.Add(QStringLiteral("Null"));
        Component->Formats().SetBooleanTrue(yes);
        Component->Formats().SetBooleanFalse(no);
        Component->Formats().SetNullValues(null);
        Component->SetErrorLogFileName(QStringLiteral("error.log"));
        Component->SetAddType(zatInsert);
    };
    impXLS = new TZorbin2XLS(this);
    setUp(impXLS, "impXLS");
    impDBF = new TZorbin2DBF(this);
    setUp(impDBF, "impDBF");
    impASCII = new TZorbin2ASCII(this);
    setUp(impASCII, "impASCII");
    impASCII->SetComma(QLatin1Char(','));
    impASCII->SetQuote(QLatin1Char('"'));
    impAccess = new TADO_Zorbin2Access(this);
    setUp(impAccess, "impAccess");
    impXML = new TZorbin2XML(this);
    setUp(impXML, "impXML");

    m_fieldFormats = std::make_unique<TZorbinFieldFormats>();
    m_previewWorkbook = std::make_unique<XLSFile::TxlsFile>();
    m_xlsSelection = std::make_unique<XLSFile::TMapRow>();
    // The selection and the ranges of the fields refer to the preview workbook by a plain pointer,
    // so the workbook has to be there before them and outlive them.
    m_xlsSelection->SetXLSFile(m_previewWorkbook.get());

    // Four steps, as for the types other than Access; SetImportType inserts the fifth and takes it
    // out again.
    ExpertTree->SetItemList({QStringLiteral("Source Preferences"), QStringLiteral("Import Data"),
                             QStringLiteral("Formats"), QStringLiteral("Import Options")});
    ExpertTree->SetItemIndex(0);
    CreatePages();

    TipPanel = new TInfoPanel(tsImportType);
    TipPanel->setObjectName(QStringLiteral("TipPanel"));
    TipPanel->SetAutoSize(false);
    TipPanel->SetWordWrap(true);
    TipPanel->hide();

    odSourceFileName.InitialDir = QDir::homePath();
    odAccessQuery.Filter = sdAccessQuery.Filter = sdSQLLog.Filter = QString::fromLatin1(kSQLFilter);
    odAccessQuery.DefaultExt = sdAccessQuery.DefaultExt = sdSQLLog.DefaultExt = QStringLiteral("sql");

    raXLS->setChecked(true);
    SetImportType(itXLS);
    // The members get the separators and formats of the system first, because ShowDefaults below
    // copies the members into the controls.
    const TFormatSettings locale = TFormatSettings::Current();
    DecimalSeparator = locale.DecimalSeparator;
    ThousandSeparator = locale.ThousandSeparator;
    DateSeparator = locale.DateSeparator;
    TimeSeparator = locale.TimeSeparator;
    ShortDateFormat = locale.ShortDateFormat;
    LongDateFormat = locale.LongDateFormat;
    ShortTimeFormat = locale.ShortTimeFormat;
    LongTimeFormat = locale.LongTimeFormat;
    // The program folder is read-only here: the log goes to the user's data folder.
    SQLLogFileName = QDir(UserDataFolder()).filePath(QStringLiteral("importlog.sql"));
    ShowDefaults();
    ConnectHandlers();

    for (TZorbin2 *component : std::initializer_list<TZorbin2 *>{impXLS, impDBF, impASCII, impAccess, impXML})
        BindComponentEvents(component);
    odTemplate.Filter = sdTemplate.Filter =
        QStringLiteral("Import template files (*.imp)|*.imp|All files (*.*)|*.*");
    odTemplate.DefaultExt = sdTemplate.DefaultExt = QStringLiteral("imp");
    // These are the default actions and can be replaced. UpdateButtons looks at whether they are
    // set: without OnRun, for example, the Finish button stays disabled.
    OnRun = [](TfmImportWizard *W) { W->buFinishClick(W->buFinish); };
    OnLoadTemplate = [](TfmImportWizard *W) { W->buLoadTemplateClick(W->buLoadTemplate); };
    OnSaveTemplate = [](TfmImportWizard *W) { W->buSaveTemplateClick(W->buSaveTemplate); };

    ExpertTree->OnChange = [this](QObject *Sender) { ExpertTreeChange(Sender); };
    // What leaves these handlers is shown in the error box; the wizard stays as it was.
    const auto guarded = [this](const std::function<void(TfmImportWizard *)> &Handler) {
        if (!Handler)
            return;
        try {
            Handler(this);
        } catch (const std::exception &e) {
            ApplicationShowException(e);
        }
    };
    // The member is read at the click, not now, so a handler assigned later is the one that runs.
    connect(buFinish, &QPushButton::clicked, this, [this, guarded] { guarded(OnRun); });
    connect(buLoadTemplate, &QPushButton::clicked, this, [this, guarded] { guarded(OnLoadTemplate); });
    connect(buSaveTemplate, &QPushButton::clicked, this, [this, guarded] { guarded(OnSaveTemplate); });

    SetStep(0);
    // Both sources count as not yet read, so the first visit to a page that needs one loads it.
    NeedReloadSource = true;
    NeedReloadAccess = true;
    UpdateCaption();
}

// The body of a destructor runs before the members are destroyed, while Qt deletes child widgets
// after them, in the base class. Left to Qt, the grids would outlive the workbook they read.
TfmImportWizard::~TfmImportWizard()
{
    // The sheet grids read the preview workbook while they exist.
    ClearXLSSheets();
}

// Copies the members into the controls, one way. Controls that depend on a switch are enabled to
// match it, so a new dependent control needs its line here too.
void TfmImportWizard::ShowDefaults()
{
    edXLSSkipCols->setValue(m_xlsSkipCols);
    edXLSSkipRows->setValue(m_xlsSkipRows);
    edCSVSkip->setValue(m_csvSkipLines);
    edTXTSkip->setValue(m_txtSkipLines);
    chDBFSkipDeleted->setChecked(SkipDeleted);
    edDecimalSeparator->setText(CharToText(DecimalSeparator));
    edThousandSeparator->setText(CharToText(ThousandSeparator));
    edDateSeparator->setText(CharToText(DateSeparator));
    edTimeSeparator->setText(CharToText(TimeSeparator));
    edShortDateFmt->setText(ShortDateFormat);
    edLongDateFmt->setText(LongDateFormat);
    edShortTimeFmt->setText(ShortTimeFormat);
    edLongTimeFmt->setText(LongTimeFormat);
    memBoolTrue->setPlainText(QStringLiteral("true"));
    memBoolFalse->setPlainText(QStringLiteral("false"));
    // The import components' own default: the text Null stands for no value.
    memNullValues->setPlainText(QStringLiteral("Null"));
    chCommitAfterDone->setChecked(CommitAfterDone);
    edCommitRecCount->setValue(CommitRecCount);
    edImportRecCount->setValue(ImportRecCount);
    // A count of 0 stands for all records: the box is then checked and the count with its labels
    // disabled. A count of 50 leaves the box unchecked and the three controls enabled.
    chImportAllRecords->setChecked(ImportRecCount == 0);
    edImportRecCount->setEnabled(ImportRecCount != 0);
    laImportFirst->setEnabled(ImportRecCount != 0);
    laImportRecords->setEnabled(ImportRecCount != 0);
    chEnableErrorLog->setChecked(EnableErrorLog);
    chShowErrorLog->setChecked(ShowErrorLog);
    chShowErrorLog->setEnabled(EnableErrorLog);
    chEnableSQLLog->setChecked(EnableSQLLog);
    edSQLLogFileName->setText(SQLLogFileName);
    edSQLLogFileName->setEnabled(EnableSQLLog);
    laSQLLogFileName->setEnabled(EnableSQLLog);
    rgImportMode->SetItemIndex(ImportMode);
    rgAddType->SetItemIndex(AddType);
}

// ---- texts -----------------------------------------------------------------------------

QString TfmImportWizard::GetText(const QString &Key, const QString &Default) const
{
    // Without a language source the wizard speaks with the default texts given in the code.
    TQCustomLanguageSource *source = GetLanguageSource();
    if (!source)
        return Default;
    // The section is set again before each read, as the source keeps one current section and
    // others may have moved it.
    source->SetSection(QStringLiteral("Message Strings"));
    return source->ReadString(Key, Default);
}

void TfmImportWizard::UpdateCaption()
{
    QString caption = GetText(QStringLiteral("sImportWizard"), QStringLiteral("Import Data Wizard"));
    // For "/data/list.csv" and the default texts the title becomes "Import Data Wizard - Import
    // from list.csv". The inner brackets matter: arg has to work on the joined text that holds the
    // %1.
    if (!m_fileName.isEmpty())
        caption += QStringLiteral(" - ") +
                   (GetText(QStringLiteral("sImportFrom"), QStringLiteral("Import from")) + QStringLiteral(" %1"))
                       .arg(FileNameOnly(m_fileName));
    setWindowTitle(caption);
}

// ---- settings --------------------------------------------------------------------------

void TfmImportWizard::SetImportType(int Value)
{
    // Values outside the list are ignored, which keeps the array accesses below within their
    // bounds. The test for the same value also ends calls that come back from the radio buttons
    // being set.
    if (Value == m_importType || Value < itXLS || Value > itXML)
        return;
    // The first page's choices are no work of the mapping and options pages; what they
    // change there (defaults of a kind of source, assignments dropped) is not the user's either.
    const TProgramFill fill(*this);
    m_importType = Value;
    QRadioButton *radios[] = {raXLS, raDBF, raTXT, raCSV, raAccess, raXML};
    for (int i = 0; i < 6; ++i)
        radios[i]->setChecked(i == Value);
    odSourceFileName.Filter = QString::fromLatin1(kFilters[Value]);
    // The table holds the extension with its dot, the dialog's default is set without it: ".csv"
    // gives "csv".
    odSourceFileName.DefaultExt = QString::fromLatin1(kExtensions[Value]).mid(1);
    edImportFile->Filter = odSourceFileName.Filter;
    edImportFile->DefaultExt = odSourceFileName.DefaultExt;
    // The name follows the type: "/data/list.xls" becomes "/data/list.csv" when CSV is chosen.
    // m_importType is already the new one here, so SetFileName clears the sheet selections just
    // when the new type is Excel.
    if (!m_fileName.trimmed().isEmpty())
        SetFileName(ChangeFileExt(m_fileName, QString::fromLatin1(kExtensions[Value])));

    const bool csv = Value == itCSV;
    for (QWidget *w : std::initializer_list<QWidget *>{laCSVDelimiter, cbCSVDelimiter, laCSVQuote, cbCSVQuote})
        w->setEnabled(csv);
    for (QWidget *w : std::initializer_list<QWidget *>{laTextEncoding, cbTextEncoding})
        w->setEnabled(csv || Value == itTXT || Value == itDBF);
    if (csv) {
        // Defaults go into pick lists that are still empty, so a choice made earlier survives a
        // change of type and back. ReadCSVPickLists then takes over what the lists show.
        if (cbCSVDelimiter->currentText().isEmpty())
            SetCSVDelimiter(GetListSeparator());
        if (cbCSVQuote->currentText().isEmpty())
            SetCSVQuote(QLatin1Char('"'));
        ReadCSVPickLists();
    }
    // The Access source step stands between the type and the mapping.
    TStrings *items = ExpertTree->Items();
    // The number of items tells whether the extra step is in the tree: 5 with it, 4 without.
    // Testing it keeps the step from being inserted or deleted twice when the type changes among
    // the others.
    if (Value != itAccess && items->Count() == 5)
        items->Delete(1);
    else if (Value == itAccess && items->Count() == 4)
        items->Insert(1, GetText(QStringLiteral("sSelectSource"), QStringLiteral("Select Source")));
    ExpertTree->update();
    UpdateButtons();
}

// The tags follow the order of the buttons on the page, not the type numbers: tag 1 is itAccess,
// which is 4. Tags outside the table are ignored.
void TfmImportWizard::RBtClick(QObject *Sender)
{
    const int tag = Sender->property("Tag").toInt();
    if (tag < 0 || tag > 5)
        return;
    SetImportType(kTypeOfTag[tag]);
}

// Brings the members in line with the texts in the lists. A text that means the value in force
// changes nothing, as the setters return early.
void TfmImportWizard::ReadCSVPickLists()
{
    SetCSVDelimiter(DelimiterFromText(cbCSVDelimiter->currentText(), m_csvDelimiter));
    SetCSVQuote(TextToChar(cbCSVQuote->currentText(), m_csvQuote));
}

// Another delimiter cuts the lines elsewhere, so the column numbers assigned so far lose their
// meaning and are emptied. In "a,b;c" column 2 is "b;c" with a comma and "c" with a semicolon.
void TfmImportWizard::SetCSVDelimiter(QChar Value)
{
    if (Value == m_csvDelimiter)
        return;
    // A choice of the first page (SetImportType).
    const TProgramFill fill(*this);
    // Stored before the text is set, so that a call coming back from the pick list finds the same
    // value and returns.
    m_csvDelimiter = Value;
    cbCSVDelimiter->setEditText(DelimiterText(Value));
    for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
        lstCSVFields->topLevelItem(i)->setText(1, QString());
    FocusFirst(lstCSVFields);
    NeedReloadSource = true;
    // On the first page a CSV import can go on just with a delimiter, so Next may change here.
    UpdateButtons();
}

// Works as SetCSVDelimiter does and empties the columns for the same reason: a delimiter inside
// quotes does not split a field, so the quote decides where columns begin. A null character means
// no quote and is shown as an empty text.
void TfmImportWizard::SetCSVQuote(QChar Value)
{
    if (Value == m_csvQuote)
        return;
    // A choice of the first page (SetImportType).
    const TProgramFill fill(*this);
    m_csvQuote = Value;
    cbCSVQuote->setEditText(Value.isNull() ? QString() : CharToText(Value));
    for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
        lstCSVFields->topLevelItem(i)->setText(1, QString());
    FocusFirst(lstCSVFields);
    NeedReloadSource = true;
}

// A name that is not in the list is ignored without an error. The spelling of the list is what is
// stored, so "utf-8" and "UTF-8" count as the same choice.
void TfmImportWizard::SetTextEncoding(const QString &Value)
{
    QString name;
    if (!IsZorbinTextEncoding(Value, &name) || name == m_textEncoding)
        return;
    // A choice of the first page (SetImportType).
    const TProgramFill fill(*this);
    m_textEncoding = name;
    if (cbTextEncoding->currentText() != name) {
        // The signals are held back so that correcting the shown text does not come back as a new
        // choice.
        const QSignalBlocker block(cbTextEncoding);
        cbTextEncoding->setCurrentText(name);
    }
    // The columns stay: the same file in another character set splits the same way.
    NeedReloadSource = true;
}

// The text is written back even if the delimiter did not change, which also brings "tab" to the
// spelling "TAB".
void TfmImportWizard::cbCSVDelimiterExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetCSVDelimiter(DelimiterFromText(cbCSVDelimiter->currentText(), m_csvDelimiter));
    // A text that was not read (two letters) gives way to the delimiter in force.
    cbCSVDelimiter->setEditText(DelimiterText(m_csvDelimiter));
}

void TfmImportWizard::cbCSVQuoteExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetCSVQuote(TextToChar(cbCSVQuote->currentText(), m_csvQuote));
    cbCSVQuote->setEditText(m_csvQuote.isNull() ? QString() : CharToText(m_csvQuote));
}

// Handles the controls that need more than their signals: the CSV pick lists and the separators as
// they lose the focus, keys in the separators, and the events of the sheet grids. What is not used
// up here goes on to TfmExpert.
bool TfmImportWizard::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusOut) {
        if (Watched == cbCSVDelimiter)
            cbCSVDelimiterExit(cbCSVDelimiter);
        else if (Watched == cbCSVQuote)
            cbCSVQuoteExit(cbCSVQuote);
    }
    // The separators are read when they lose the focus and on a plain Enter.
    const struct {
        // Each row ties an edit box to its two handlers, so another separator needs just a new
        // row.
        QLineEdit *Edit;
        void (TfmImportWizard::*Exit)(QObject *);
        void (TfmImportWizard::*KeyDown)(QObject *, int &, Qt::KeyboardModifiers);
    } separators[] = {
        {edDecimalSeparator, &TfmImportWizard::edDecimalSeparatorExit, &TfmImportWizard::edDecimalSeparatorKeyDown},
        {edThousandSeparator, &TfmImportWizard::edThousandSeparatorExit, &TfmImportWizard::edThousandSeparatorKeyDown},
        {edDateSeparator, &TfmImportWizard::edDateSeparatorExit, &TfmImportWizard::edDateSeparatorKeyDown},
        {edTimeSeparator, &TfmImportWizard::edTimeSeparatorExit, &TfmImportWizard::edTimeSeparatorKeyDown},
    };
    for (const auto &sep : separators) {
        if (Watched != sep.Edit)
            continue;
        if (Event->type() == QEvent::FocusOut) {
            (this->*sep.Exit)(sep.Edit);
        } else if (Event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            // The handler gets the key by reference and sets it to 0 when it has used it; the
            // event then stops here. Losing the focus is not stopped, as the edit box has to see
            // it too.
            int code = key->key();
            (this->*sep.KeyDown)(sep.Edit, code, key->modifiers());
            if (code == 0)
                return true;
        }
    }
    if (auto *widget = qobject_cast<QWidget *>(Watched)) {
        auto *grid = qobject_cast<TXLSPreviewGrid *>(widget);
        // Mouse events of a scrolling view arrive at its viewport, a child of the grid, so the
        // parent is tried as well.
        if (!grid && widget->parentWidget())
            grid = qobject_cast<TXLSPreviewGrid *>(widget->parentWidget());
        if (grid && XLSGridEvent(grid, Watched, Event))
            return true;
    }
    return TfmExpert::eventFilter(Watched, Event);
}

// The entry point for a new file name. It drops what belonged to the old file, but the columns
// assigned for text and CSV files stay, so files of the same layout can follow one another.
void TfmImportWizard::SetFileName(const QString &Value)
{
    // Trimming comes before the comparison so that a blank can be typed: with "my" in force, "my "
    // is the same name, the call returns and the edit box keeps its blank; "my f" is then a new
    // name.
    const QString name = Value.trimmed();
    // Exact comparison: names that differ only in case are two files here.
    if (name == m_fileName)
        return;
    // A choice of the first page (SetImportType).
    const TProgramFill fill(*this);
    m_fileName = name;
    if (edImportFile->text() != name) {
        // Without the blocker, setting the text would report a change and lead back here.
        const QSignalBlocker block(edImportFile);
        edImportFile->setText(name);
    }
    if (m_importType == itXLS) {
        // Ranges, sheets and skip counts describe one particular workbook and would point at the
        // wrong cells in another.
        DropXLSSelection();
        lstXLSRanges->clear();
        for (auto &ranges : m_xlsFieldRanges)
            ranges->Clear();
        ClearXLSSheets();
        // The spin boxes and the members are both reset. EnterPage reads the spin boxes again, so
        // old values left there would come back.
        edXLSSkipCols->setValue(0);
        edXLSSkipRows->setValue(0);
        SetXLSSkipCols(0);
        SetXLSSkipRows(0);
    }
    UpdateButtons();
    UpdateCaption();
    NeedReloadSource = true;
}

void TfmImportWizard::edImportFileChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetFileName(edImportFile->text());
}

void TfmImportWizard::edImportFileButtonClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString chosen = odSourceFileName.Execute(this, false);
    // A cancelled dialog gives an empty name and the old one stays.
    if (!chosen.isEmpty())
        edImportFile->setText(chosen);
}

// Counts below zero are kept as 0, here and for the columns.
void TfmImportWizard::SetXLSSkipRows(int Value) { m_xlsSkipRows = qMax(0, Value); }

void TfmImportWizard::SetXLSSkipCols(int Value) { m_xlsSkipCols = qMax(0, Value); }

// Takes the fields of a destination data set and builds the field lists of all pages anew, which
// drops the assignments and formats made before. A null pointer or the same data set changes
// nothing.
void TfmImportWizard::SetDataSet(DbDataSet *Value)
{
    if (Value == m_dataSet || !Value)
        return;
    const TProgramFill fill(*this);
    m_dataSet = Value;
    QStringList names;
    for (int i = 0; i < Value->FieldCount(); ++i)
        names << Value->Field(i)->FieldName();

    lstXLSFields->clear();
    m_xlsFieldRanges.clear();
    lstTXTFields->clear();
    lstCSVFields->clear();
    lstFormatFields->clear();
    m_fieldFormats->Clear();
    // Clearing the list deleted the item this pointed to.
    CurrentFormatItem = nullptr;
    // The row numbers tie the lists to their data: row i of lstXLSFields belongs to
    // m_xlsFieldRanges[i], and row i of lstFormatFields to item i of m_fieldFormats.
    // XLSFieldRanges and FieldFormatOf rely on it, so these have to be filled together and must
    // not be sorted on their own.
    for (const QString &name : std::as_const(names)) {
        new QTreeWidgetItem(lstXLSFields, {name});
        auto ranges = std::make_unique<XLSFile::TMapRow>();
        ranges->SetXLSFile(m_previewWorkbook.get());
        m_xlsFieldRanges.push_back(std::move(ranges));
        new QTreeWidgetItem(lstTXTFields, {name, QString(), QString()});
        new QTreeWidgetItem(lstCSVFields, {name, QString()});
        new QTreeWidgetItem(lstFormatFields, {name});
        m_fieldFormats->Add()->FieldName = name;
    }
    for (TMapPage *page : {&DBFPage, &XMLPage, &AccessPage}) {
        // The pairs made so far name fields of the old data set, so they go before the new fields
        // are listed.
        page->lstMap->clear();
        FillDestinationList(page->lstDataSet);
    }
    const TStringList &keys = impXLS->KeyColumns();
    QStringList keyNames;
    for (int i = 0; i < keys.Count(); ++i)
        keyNames << keys.Strings(i);
    FillKeyColumns(keyNames);
    UpdateTableKeyNote();
    for (QTreeWidget *list : {lstXLSFields, lstTXTFields, lstCSVFields, lstFormatFields})
        FocusFirst(list);
    // The first field's formats are shown.
    lstFormatFieldsChange(lstFormatFields);
    UpdateButtons();
}

// Without a data set the list is left empty.
void TfmImportWizard::FillDestinationList(QTreeWidget *List)
{
    List->clear();
    if (!m_dataSet)
        return;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        new QTreeWidgetItem(List, {m_dataSet->Field(i)->FieldName()});
    FocusFirst(List);
}

// The ranges stay owned by the wizard, and SetDataSet destroys them. An index outside the list,
// such as -1 for no row, gives null.
XLSFile::TMapRow *TfmImportWizard::XLSFieldRanges(int Index) const
{
    return Index >= 0 && Index < int(m_xlsFieldRanges.size()) ? m_xlsFieldRanges[size_t(Index)].get() : nullptr;
}

// Finds the format through the row of the item. No item, or one from another list, has the index
// -1 and gives null. The cast is there because Qt asks for a non-const pointer; the item is not
// changed.
TZorbinFieldFormat *TfmImportWizard::FieldFormatOf(const QTreeWidgetItem *Item) const
{
    const int index = Item ? lstFormatFields->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(Item)) : -1;
    return index >= 0 && index < m_fieldFormats->Count() ? m_fieldFormats->Items(index) : nullptr;
}

// Switches between a table (0) and a query (1); other values count as 0. Just the controls of the
// chosen kind are enabled, and the fields are marked for reading again even if the value is the
// same.
void TfmImportWizard::SetAccessSourceType(int Value)
{
    m_accessSourceType = Value == 1 ? 1 : 0;
    raAccessTable->setChecked(m_accessSourceType == 0);
    raAccessSQL->setChecked(m_accessSourceType == 1);
    lstAccessTables->setEnabled(m_accessSourceType == 0);
    memAccessSQL->setEnabled(m_accessSourceType == 1);
    buAccessSQLLoad->setEnabled(m_accessSourceType == 1);
    buAccessSQLSave->setEnabled(m_accessSourceType == 1);
    NeedReloadAccess = true;
    impAccess->SetSourceType(m_accessSourceType == 0 ? isTable : isSQL);
    UpdateButtons();
}

void TfmImportWizard::raAccessTableClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetAccessSourceType(0);
}

void TfmImportWizard::raAccessSQLClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetAccessSourceType(1);
}

void TfmImportWizard::lstAccessTablesClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    NeedReloadAccess = true;
    UpdateButtons();
}

// Each change of the query may change its columns, so the fields have to be read again before they
// are mapped.
void TfmImportWizard::memAccessSQLChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    NeedReloadAccess = true;
    UpdateButtons();
}

void TfmImportWizard::buAccessSQLLoadClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString name = odAccessQuery.Execute(this, false);
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(name, file.errorString()));
    // The query is kept in UTF-8, as buAccessSQLSaveClick writes it.
    memAccessSQL->setPlainText(QString::fromUtf8(file.readAll()));
}

void TfmImportWizard::buAccessSQLSaveClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString name = sdAccessQuery.Execute(this, true);
    if (name.isEmpty())
        return;
    // Written whole or not at all: a temporary file takes the place of the old one.
    QSaveFile file(name);
    // The tests run in this order and stop at the first failure, so commit is reached just after a
    // write that succeeded. A QSaveFile that is not committed throws its temporary file away.
    if (!file.open(QIODevice::WriteOnly) || file.write(memAccessSQL->toPlainText().toUtf8()) < 0 || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(name, file.errorString()));
}

void TfmImportWizard::edXLSCellsPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    UpdateButtons();
}

// ---- steps -----------------------------------------------------------------------------

int TfmImportWizard::StepCount() const { return m_importType == itAccess ? 5 : 4; }

// Translates a step number into the page to show, null when there is none. The Access source page
// shifts the later steps by one: the formats are step 3 there and step 2 for the other types.
QWidget *TfmImportWizard::PageOfStep(int Step) const
{
    if (Step == 0)
        return tsImportType;
    if (m_importType == itAccess) {
        switch (Step) {
        case 1: return tsAccessSource;
        case 2: return tsAccessOptions;
        case 3: return tsFormats;
        case 4: return tsImportOptions;
        default: return nullptr;
        }
    }
    switch (Step) {
    case 1: {
        // Indexed by the import type. The empty place is that of Access, which has been dealt with
        // above.
        QWidget *pages[] = {tsExcelOptions, tsDBFOptions, tsTXTOptions, tsCSVOptions, nullptr, tsXMLOptions};
        return pages[m_importType];
    }
    case 2: return tsFormats;
    case 3: return tsImportOptions;
    default: return nullptr;
    }
}

// Follows a click in the step tree. m_changingStep marks changes that the wizard makes to the tree
// itself, which must not start another change of step.
void TfmImportWizard::ExpertTreeChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (m_changingStep)
        return;
    try {
        SetStep(ExpertTree->ItemIndex());
    } catch (const std::exception &e) {
        // The tree goes back to the step the wizard stayed on, and the error is shown.
        m_changingStep = true;
        ExpertTree->SetItemIndex(m_step);
        m_changingStep = false;
        UpdateButtons();
        ApplicationShowException(e);
        return;
    }
    UpdateCaption();
    buLoadTemplate->setEnabled(m_step == 0 && OnLoadTemplate != nullptr);
}

// Changes to another step, or throws and leaves the wizard on the old one. The file and the data
// set are checked on each way into step 1, forwards or back, since both may have changed in the
// meantime.
void TfmImportWizard::SetStep(int Value)
{
    if (Value == m_step)
        return;
    if (Value == 1) {
        if (!QFileInfo(m_fileName).isFile())
            throw EZorbinError(QString::fromLatin1(Zorbin2Consts::sFileNotExists).arg(m_fileName));
        // An empty file has nothing to map: said here, not as an empty preview that goes nowhere.
        if (QFileInfo(m_fileName).size() == 0)
            throw EZorbinError(GetText(QStringLiteral("sImportFileEmpty"), QStringLiteral("The file %1 is empty: it holds no rows to import."))
                                   .arg(m_fileName));
        if (!m_dataSet || !m_dataSet->Active())
            throw EZorbinError(QString::fromLatin1(Zorbin2Consts::sClosedDestination));
    }
    QWidget *page = PageOfStep(Value);
    // A step that the current type does not have is ignored.
    if (!page)
        return;
    const int previous = m_step;
    QWidget *previousPage = pcWizard->currentWidget();
    // The step and its page are in place before EnterPage runs, because UpdateButtons goes by
    // m_step and would otherwise judge the page being left.
    m_step = Value;
    pcWizard->setCurrentWidget(page);
    try {
        const TProgramFill fill(*this);
        EnterPage(page);
    } catch (...) {
        // Loading failed: the step and the page go back, and the error goes on to the caller.
        // ExpertTreeChange then sets the tree back and shows it.
        m_step = previous;
        if (previousPage)
            pcWizard->setCurrentWidget(previousPage);
        throw;
    }
    // A click in the tree has moved it already; after a change from elsewhere it has to follow.
    // The flag keeps ExpertTreeChange from taking this for a click.
    if (ExpertTree->ItemIndex() != m_step) {
        m_changingStep = true;
        ExpertTree->SetItemIndex(m_step);
        m_changingStep = false;
    }
    UpdateButtons();
}

// One panel serves the pages in turn. Its top and height are fixed, so a page chooses just the
// left edge, the width and the text.
void TfmImportWizard::ShowTip(QWidget *Page, const QString &Key, const QString &Default, int Left, int Width)
{
    PlaceInfoPanel(Page, Left, 2, Width, 48, GetText(Key, Default));
}

// Prepares a page each time it is shown: its tip, its controls and, if the source changed since it
// was last read, its preview or field list. An exception from the loading leaves through SetStep,
// which goes back to the page before.
void TfmImportWizard::EnterPage(QWidget *Page)
{
    // With the left edge at 8 this leaves 4 pixels free on the right: a width of 700 gives 688,
    // from 8 to 696.
    const int wide = pcWizard->width() - 12;
    const QString mapTip = QStringLiteral("Click the \"Add\" button to set the accordance between the imported column "
                                          "and the table field or click the \"Remove\" button to remove one.");
    if (Page == tsExcelOptions) {
        ShowTip(Page, QStringLiteral("sXLSTip"),
                QStringLiteral("Click column or row captions to select columns or rows respectively. Use Shift or "
                               "Ctrl to select individual cells."),
                8, wide);
        // The skip counts are taken from the spin boxes here, before the preview is loaded.
        SetXLSSkipCols(edXLSSkipCols->value());
        SetXLSSkipRows(edXLSSkipRows->value());
        if (!lstXLSFields->currentItem() && lstXLSFields->topLevelItemCount() > 0) {
            FocusFirst(lstXLSFields);
            lstXLSFields->setFocus();
        }
        if (NeedReloadSource)
            LoadXLSPreview();
    } else if (Page == tsDBFOptions) {
        ShowTip(Page, QStringLiteral("sDBFTip"), mapTip, 8, 492);
        if (NeedReloadSource)
            LoadDBFFields();
    } else if (Page == tsXMLOptions) {
        ShowTip(Page, QStringLiteral("sXMLTip"), mapTip, XMLPage.lstMap->x(), XMLPage.lstMap->width());
        if (NeedReloadSource)
            LoadXMLFields();
    } else if (Page == tsTXTOptions) {
        ShowTip(Page, QStringLiteral("sTXTTip"),
                QStringLiteral("Double click to add or remove column separators. Click at the area between "
                               "separators to define the imported column."),
                8, wide);
        if (NeedReloadSource) {
            // The encoding has to be set first, as the viewer decodes the file while loading it.
            // The flag is cleared last: if the loading throws, it stays set and the next visit
            // tries again.
            TXTViewer->SetEncoding(m_textEncoding);
            TXTViewer->LoadFromFile(m_fileName);
            NeedReloadSource = false;
        }
        if (lstTXTFields->selectedItems().isEmpty())
            FocusFirst(lstTXTFields);
        if (QTreeWidgetItem *item = lstTXTFields->currentItem()) {
            // Shows the assignment of the current field in the viewer; a field without one passes
            // -1 for both numbers.
            TXTViewer->SetSelection(NumberOr(item->text(1), -1), NumberOr(item->text(2), -1));
            TXTViewer->viewport()->update();
        }
    } else if (Page == tsCSVOptions) {
        ShowTip(Page, QStringLiteral("sCSVTip"),
                QStringLiteral("Select field name from the list box, then click at the column to import this field to."),
                8, wide);
        if (NeedReloadSource)
            LoadCSVPreview();
        if (lstCSVFields->selectedItems().isEmpty())
            FocusFirst(lstCSVFields);
    } else if (Page == tsAccessSource) {
        if (NeedReloadSource)
            LoadAccessTables();
    } else if (Page == tsAccessOptions) {
        ShowTip(Page, QStringLiteral("sAccessTip"), mapTip, AccessPage.lstMap->x(), AccessPage.lstMap->width());
        // Done on each visit and before the fields are loaded, as they are read from the source
        // that is set here.
        SetAccessComponentSource();
        if (NeedReloadAccess)
            LoadAccessFields();
    } else if (Page == tsFormats) {
        pcFormats->setCurrentIndex(0);
        pcDataFormats->setCurrentIndex(0);
    } else if (Page == tsImportOptions) {
        pcImportOptions->setCurrentIndex(0);
    }
}

// Works out the state of all buttons anew from the step, the page and the lists, so it can be
// called after any change and as often as wanted. Next stays disabled until the page holds at
// least what the following step needs.
void TfmImportWizard::UpdateButtons()
{
    // Setters may call this while the wizard is still being built.
    if (!buNext || !pcWizard)
        return;
    const int last = StepCount() - 1;
    // Adding needs a selected row on both sides, the data set's fields and the source's.
    auto setMapButtons = [](TMapPage &M) {
        M.buAdd->setEnabled(HasSelection(M.lstDataSet) && HasSelection(M.lstFields));
        M.buRemove->setEnabled(HasSelection(M.lstMap));
        M.buClear->setEnabled(M.lstMap->topLevelItemCount() > 0);
    };
    QWidget *page = PageOfStep(m_step);
    // A page without a rule of its own below keeps the state the button has.
    bool next = buNext->isEnabled();
    if (m_step == 0) {
        next = !m_fileName.trimmed().isEmpty() && (m_importType != itCSV || !m_csvDelimiter.isNull());
    } else if (page == tsExcelOptions) {
        // One field with at least one range is enough; fields left without ranges do not hold the
        // user up.
        next = std::any_of(m_xlsFieldRanges.begin(), m_xlsFieldRanges.end(),
                           [](const auto &r) { return r->RangeCount() > 0; });
    } else if (page == tsDBFOptions || page == tsXMLOptions || page == tsAccessOptions) {
        // The three mapping pages have the same controls, so one rule serves them with the
        // TMapPage that belongs to the page.
        TMapPage &M = page == tsDBFOptions ? DBFPage : page == tsXMLOptions ? XMLPage : AccessPage;
        next = M.lstMap->topLevelItemCount() > 0;
        setMapButtons(M);
    } else if (page == tsTXTOptions) {
        next = false;
        // An empty text becomes -1 and does not count; one field whose last column holds a number
        // above 0 is enough.
        for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i)
            next = next || NumberOr(lstTXTFields->topLevelItem(i)->text(2), -1) > 0;
    } else if (page == tsCSVOptions) {
        next = false;
        // Columns count from 1, so 0 can stand for a field without one.
        for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
            next = next || NumberOr(lstCSVFields->topLevelItem(i)->text(1), 0) > 0;
    } else if (page == tsAccessSource) {
        next = m_accessSourceType == 0 ? HasSelection(lstAccessTables) : !memAccessSQL->toPlainText().isEmpty();
    } else if (page == tsFormats) {
        if (m_step != last)
            next = true;
        const bool field = lstFormatFields->currentItem() != nullptr;
        buAddReplacement->setEnabled(field);
        // Editing and deleting need a replacement to work on, adding just the field.
        buEditReplacement->setEnabled(field && lstReplacements->currentItem());
        buDeleteReplacement->setEnabled(field && lstReplacements->currentItem());
    }
    // Overrides the rules above: nothing follows the last step, which is 3 for most types and 4
    // for Access.
    if (m_step == last)
        next = false;
    buNext->setEnabled(next);
    buBack->setEnabled(m_step >= 1 && m_step <= 4);
    // The run can start from the last step alone, so the user has passed the options first.
    buFinish->setEnabled(m_step == last && OnRun != nullptr);
    buLoadTemplate->setEnabled(m_step == 0 && OnLoadTemplate != nullptr);
    buSaveTemplate->setEnabled(OnSaveTemplate != nullptr);
}
