/*
 * Edits a report layout file as plain text and previews it through the report module. The
 * constructor loads the file into the editor; Save writes the editor's text back to the same path,
 * while Preview loads that text into the module's report object without touching the file. The
 * kind given at construction decides which report object receives the text, and the module is used
 * but not owned, so it must outlive the dialog.
 */
#include "editors/ReportLayoutF.h"

#include "editors/FastRep.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/report/ReportPrint.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

TfmReportLayout::TfmReportLayout(TdmFastRep *Module, int Kind, const QString &FileName, QWidget *Owner)
    : TfmDialog(Owner), m_module(Module), m_kind(Kind), m_fileName(FileName)
{
    setObjectName(QStringLiteral("fmReportLayout"));
    setWindowTitle(QStringLiteral("Report Layout - %1").arg(FileName));
    KeepOwnCaption();
    resize(720, 520);

    edLayout = new QPlainTextEdit(this);
    edLayout->setObjectName(QStringLiteral("edLayout"));
    edLayout->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edLayout->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile file(FileName);
    if (file.open(QIODevice::ReadOnly))
        edLayout->setPlainText(QString::fromUtf8(file.readAll()));
    edLayout->document()->setModified(false);

    buSave = new QPushButton(QStringLiteral("&Save"), this);
    buSave->setObjectName(QStringLiteral("buSave"));
    buPreview = new QPushButton(QStringLiteral("Pre&view"), this);
    buPreview->setObjectName(QStringLiteral("buPreview"));
    buClose = new QPushButton(QStringLiteral("&Close"), this);
    buClose->setObjectName(QStringLiteral("buClose"));
    SetButtonResult(buClose, mrCancel);
    SetCancelButton(buClose);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {buSave, buPreview, buClose}) {
        // Qt makes push buttons in a QDialog auto-default, which lets Enter press one; these opt
        // out.
        b->setAutoDefault(false);
        b->setMinimumWidth(75);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edLayout);
    layout->addLayout(buttons);

    connect(buSave, &QPushButton::clicked, this, &TfmReportLayout::buSaveClick);
    connect(buPreview, &QPushButton::clicked, this, &TfmReportLayout::buPreviewClick);
}

void TfmReportLayout::buSaveClick()
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old layout intact. The text then also keeps its modified mark.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(edLayout->toPlainText().toUtf8()) < 0 || !file.commit()) {
        ShowErrorBox(QStringLiteral("Cannot write file \"%1\": %2").arg(m_fileName, file.errorString()));
        return;
    }
    edLayout->document()->setModified(false);
}

void TfmReportLayout::buPreviewClick()
{
    // Kind 2 previews with TableRep and kind 3 with UDFRep; for other kinds the button does
    // nothing.
    TBandReport *report = m_kind == 2 ? &m_module->TableRep : m_kind == 3 ? &m_module->UDFRep : nullptr;
    if (!report)
        return;
    try {
        // The text must load before the report is prepared. A layout that raises EReportError is
        // reported and no preview opens.
        report->LoadFromLines(edLayout->toPlainText().split(QLatin1Char('\n')));
    } catch (const EReportError &e) {
        ShowErrorBox(e.Message());
        return;
    }
    PreviewReport(m_module->PrepareObjectReport(m_kind), windowTitle(), this);
}
