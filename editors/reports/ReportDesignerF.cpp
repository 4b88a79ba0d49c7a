/*
 * Lets the user edit a report layout as plain text, preview it and save it. The designer window
 * holds the text and its modified mark, while the tool behind it holds the report object, the two
 * file dialogs and the memory of where the layout was saved. For opening, the tool only picks the
 * file and the window reads it; for saving, the tool picks the file and also writes it. The window
 * keeps a plain pointer to the tool, so the tool has to outlive it. Closing the window and opening
 * another file over changed text ask the same question.
 */
#include "editors/reports/ReportDesignerF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/report/ReportPrint.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

namespace {

using localized::msg;

// The help page of the layout format.
constexpr int kLayoutHelp = 405;

} // namespace

// ---- the designer -----------------------------------------------------------------------------

TfmReportDesigner::TfmReportDesigner(TdmReportTool *Module, QWidget *Owner) : TfmDialog(Owner), m_module(Module)
{
    setObjectName(QStringLiteral("fmReportDesigner"));
    KeepOwnCaption();
    resize(760, 560);

    edLayout = new QsciScintilla(this);
    edLayout->setObjectName(QStringLiteral("edLayout"));
    // The lexer is a child of the editor and is freed with it. setFont without a style number
    // covers the lexer's own styles, so the whole layout appears in the fixed font.
    auto *lexer = new QsciLexerProperties(edLayout);
    lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edLayout->setLexer(lexer);
    edLayout->setUtf8(true);
    edLayout->setMarginType(0, QsciScintilla::NumberMargin);
    edLayout->setMarginWidth(0, QStringLiteral("00000"));
    // Typed lines end in a bare LF, the character buPreviewClick splits the text on.
    edLayout->setEolMode(QsciScintilla::EolUnix);

    const auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        // Qt makes push buttons in a dialog auto-default, which would let Enter press one of them.
        b->setAutoDefault(false);
        b->setMinimumWidth(75);
        return b;
    };
    buOpen = button("buOpen", QStringLiteral("&Open..."));
    buSave = button("buSave", QStringLiteral("&Save"));
    buSaveAs = button("buSaveAs", QStringLiteral("Save &As..."));
    buPreview = button("buPreview", QStringLiteral("Pre&view"));
    buClose = button("buClose", QStringLiteral("&Close"));
    SetButtonResult(buClose, mrCancel);
    SetCancelButton(buClose);

    // The link target is only a token: linkActivated is handled below and nothing is opened by
    // address.
    laLayoutHelp = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(msg("sLayoutKeys", "Sections and keys of a layout")),
                              this);
    laLayoutHelp->setObjectName(QStringLiteral("laLayoutHelp"));
    laLayoutHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(laLayoutHelp, &QLabel::linkActivated, this, [] { ApplicationHelpContext(kLayoutHelp); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {buOpen, buSave, buSaveAs, buPreview})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(laLayoutHelp);
    buttons->addStretch();
    buttons->addWidget(buClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edLayout);
    layout->addLayout(buttons);

    connect(buOpen, &QPushButton::clicked, this, [this] { buOpenClick(); });
    // The lambdas drop the checked flag that clicked sends; connected directly, Save would take it
    // for SaveAs.
    connect(buSave, &QPushButton::clicked, this, [this] { Save(false); });
    connect(buSaveAs, &QPushButton::clicked, this, [this] { Save(true); });
    connect(buPreview, &QPushButton::clicked, this, [this] { buPreviewClick(); });
    // The signal comes only when the modified state flips, so the star in the caption follows
    // without work on each keystroke.
    connect(edLayout, &QsciScintilla::modificationChanged, this, [this] { UpdateCaption(); });
    UpdateCaption();
}

void TfmReportDesigner::InitHelpContext()
{
    TfmDialog::InitHelpContext();
    SetHelpContext(this, kLayoutHelp);
}

void TfmReportDesigner::SetLayoutText(const QString &Text, const QString &ReportName)
{
    edLayout->setText(Text);
    // The text just loaded is the new unmodified state, so closing right after it asks nothing.
    edLayout->setModified(false);
    m_reportName = ReportName;
    // Called directly because the name can change while the modified state stays the same, and
    // then no signal would refresh the caption.
    UpdateCaption();
}

QString TfmReportDesigner::LayoutText() const
{
    return edLayout->text();
}

bool TfmReportDesigner::Modified() const
{
    return edLayout->isModified();
}

void TfmReportDesigner::UpdateCaption()
{
    QString caption = msg("sReportDesigner", "Report Designer");
    // Only the file name is shown, not its folder: a changed layout from /tmp/sales.frf gives
    // "Report Designer - [sales.frf]*".
    if (!m_reportName.isEmpty())
        caption += QStringLiteral(" - [%1]").arg(QFileInfo(m_reportName).fileName());
    if (edLayout && edLayout->isModified())
        caption += QLatin1Char('*');
    setWindowTitle(caption);
}

void TfmReportDesigner::buOpenClick()
{
    // Borrows the closing question without closing: Yes saves first, No goes on and drops the
    // changes, Cancel keeps the current text.
    if (Modified()) {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose)
            return;
    }
    const QString file = m_module->ChooseReportFile(this);
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowErrorBox(FormatMessage(msg("sCannotOpenFile", "Cannot open file \"%s\": %s"), {file, in.errorString()}));
        return;
    }
    SetLayoutText(QString::fromUtf8(in.readAll()), file);
}

bool TfmReportDesigner::Save(bool SaveAs)
{
    QString name = m_reportName;
    // A cancelled dialog returns here and a failed write throws, so in both cases the name and the
    // modified mark stay as they were.
    if (!m_module->frDesignerSaveReport(LayoutText(), name, SaveAs))
        return false;
    m_reportName = name;
    edLayout->setModified(false);
    UpdateCaption();
    return true;
}

void TfmReportDesigner::buPreviewClick()
{
    try {
        // Loads the report from the editor's text, so unsaved edits show in the preview. Saving
        // takes the text too and doesn't depend on this load succeeding.
        m_module->frRep.LoadFromLines(LayoutText().split(QLatin1Char('\n')));
    } catch (const EReportError &e) {
        ShowErrorBox(e.Message());
        return;
    }
    PreviewReport(m_module->frRep.Prepare(), windowTitle(), this);
}

void TfmReportDesigner::FormCloseQuery(bool &CanClose)
{
    TfmDialog::FormCloseQuery(CanClose);
    // With nothing changed, or when the base class has already refused, no question is asked.
    if (!CanClose || !Modified())
        return;
    switch (SohoMessageDlg(msg("sSaveReportChanges", "Save changes to the report?"), mtConfirmation,
                           {mbYes, mbNo, mbCancel}, 0)) {
    case mrYes:
        // Cancelling the save dialog makes Save return false, which keeps the designer open with
        // its text.
        CanClose = Save(false);
        break;
    case mrNo:
        break;
    // Cancel, and any answer other than Yes or No, leaves the window open.
    default:
        CanClose = false;
        break;
    }
}

// ---- the host ---------------------------------------------------------------------------------

TdmReportTool::TdmReportTool(QObject *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("dmReportTool"));
    // The dialogs are made without a parent, since the unique_ptr members own them; RunFileDialog
    // lends them a parent for each run.
    dlgOpen = std::make_unique<QFileDialog>();
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setNameFilter(QStringLiteral("Report (*.frf)"));
    dlgOpen->setDefaultSuffix(QStringLiteral("frf"));
    dlgSave = std::make_unique<QFileDialog>();
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    RunDialog = [](QDialog *Dialog) { return Dialog->exec() == QDialog::Accepted; };
}

TdmReportTool::~TdmReportTool()
{
    // Runs before the members are destroyed, so the designer goes while the tool is still whole.
    // The QPointer is null if the designer is already gone, and deleting null does nothing.
    delete frDesigner.data();
}

bool TdmReportTool::RunFileDialog(QFileDialog *Dialog, QWidget *Parent, QString &Chosen)
{
    // Modal above the designer for this run only.
    Dialog->setParent(Parent, Dialog->windowFlags());
    const bool accepted = RunDialog(Dialog);
    // Taken back before the parent can be destroyed; as its child the dialog would be deleted
    // twice, by the parent and by its unique_ptr. The window flags are passed again because the
    // one-argument setParent would clear them and turn the dialog into an embedded widget.
    Dialog->setParent(nullptr, Dialog->windowFlags());
    const QStringList files = Dialog->selectedFiles();
    if (!accepted || files.isEmpty() || files.first().isEmpty())
        return false;
    Chosen = files.first();
    // Only a name without a suffix is completed: "sales" becomes "sales.frf", while "sales.txt"
    // stays as typed.
    if (Dialog->acceptMode() == QFileDialog::AcceptSave && QFileInfo(Chosen).suffix().isEmpty())
        Chosen += QLatin1Char('.') + Dialog->defaultSuffix();
    return true;
}

QString TdmReportTool::ChooseReportFile(QWidget *Parent)
{
    QString chosen;
    return RunFileDialog(dlgOpen.get(), Parent, chosen) ? chosen : QString();
}

namespace {

void WriteReportFile(const QString &FileName, const QString &Text)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing layout untouched. The first step that fails ends the chain and
    // supplies the error text.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text.toUtf8()) < 0 || !file.commit())
        throw EReportError(FormatMessage(GetLocalizedMessage(QStringLiteral("sCannotCreateFile"),
                                                             QStringLiteral("Cannot create file \"%s\": %s")),
                                         {FileName, file.errorString()}));
}

} // namespace

bool TdmReportTool::frDesignerSaveReport(const QString &Text, QString &ReportName, bool SaveAs)
{
    bool saved = true;
    if (m_savedOnce && !SaveAs) {
        WriteReportFile(m_fileName, Text);
    } else {
        dlgSave->setNameFilter(msg("sReportFiles", "Report Files") + QStringLiteral(" (*.frf)"));
        dlgSave->setDefaultSuffix(QStringLiteral("frf"));
        dlgSave->setWindowTitle(msg("sSaveReportAs", "Save Report As"));
        // Proposes the file saved last; before the first save, the file the layout was opened
        // from.
        if (!m_fileName.isEmpty())
            dlgSave->selectFile(m_fileName);
        else if (!ReportName.isEmpty())
            dlgSave->selectFile(ReportName);
        QString chosen;
        saved = RunFileDialog(dlgSave.get(), frDesigner, chosen);
        if (saved) {
            WriteReportFile(chosen, Text);
            // Remembered only after the write succeeded, since WriteReportFile throws on failure;
            // a later Save then can't reuse a name that was never written.
            m_fileName = chosen;
            m_savedOnce = true;
        }
    }
    if (saved)
        ReportName = m_fileName;
    return saved;
}

void TdmReportTool::DesignReport()
{
    frRep = TBandReport(QStringLiteral("frRep"));
    auto *designer = new TfmReportDesigner(this, QApplication::activeWindow());
    frDesigner = designer;
    designer->Create();
    // The text of an empty report is the starting layout, and the empty name marks it as new, so
    // the caption shows no file.
    designer->SetLayoutText(frRep.SaveToLines().join(QLatin1Char('\n')), QString());
    designer->ShowModal();
}

void ShowReportDesigner()
{
    // The tool lives on the stack for the length of the modal run, so the remembered file name
    // doesn't carry over to the next session.
    TdmReportTool tool;
    tool.DesignReport();
}
