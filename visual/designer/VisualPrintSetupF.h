#pragma once

// The dialog in which the user sets how a diagram is printed: the printer, scale or fit to pages,
// the page range, printing only the selection, the page bounds on the diagram, the margins and the
// page header and footer with their alignment. It writes the options back only on OK.

#include "shell/BaseF.h"
#include "visual/designer/VQDPrint.h"

class QGroupBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QWidget;

// Shows the dialog on Options; True (and Options written back) when the user chose OK.
bool ShowPrintSetupDialog(TvQDPrintOptions &Options);

class TfmVisualPrintSetup : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmVisualPrintSetup(QWidget *Owner = nullptr);

    void FormCreate() override;
    // OK is refused while the margins leave no room on the current printer's page.
    void FormCloseQuery(bool &CanClose) override;

    void LoadOptions(const TvQDPrintOptions &Options);
    void SaveOptions(TvQDPrintOptions &Options) const;
    // The printer panels from Printer's name, make and model, and location.
    void FillPrinterPanels(QPrinter &Printer);

    void buChooseClick();
    void raZoomClick();
    void raAllClick();
    void raLeftAl_HeaderClick();
    void raLeftAl_FooterClick();

    QTabWidget *Pages = nullptr;
    QWidget *tsPrinter = nullptr;
    QGroupBox *gbPrinter = nullptr;
    QLabel *paPrinterName = nullptr;
    QLabel *paDriver = nullptr;
    QLabel *paPort = nullptr;
    QPushButton *buChoose = nullptr;
    QCheckBox *chShowBounds = nullptr;
    QGroupBox *gbLayout = nullptr;
    QRadioButton *raZoom = nullptr;
    QSpinBox *edZoom = nullptr;
    QLabel *laPercent = nullptr;
    QRadioButton *raArrange = nullptr;
    QSpinBox *edPagesHorz = nullptr;
    QLabel *laPagesHorz = nullptr;
    QSpinBox *edPagesVert = nullptr;
    QLabel *laPagesVert = nullptr;
    QGroupBox *gbOptions = nullptr;
    QCheckBox *chSelOnly = nullptr;
    QRadioButton *raAll = nullptr;
    QRadioButton *raPages = nullptr;
    QSpinBox *edPageFrom = nullptr;
    QLabel *laTo = nullptr;
    QSpinBox *edPageTo = nullptr;
    QWidget *tsPageOptions = nullptr;
    QSpinBox *edTopMargin = nullptr;
    QSpinBox *edBottomMargin = nullptr;
    QSpinBox *edLeftMargin = nullptr;
    QSpinBox *edRightMargin = nullptr;
    QGroupBox *gbHeader = nullptr;
    QTextEdit *mmPageHeader = nullptr;
    QRadioButton *raLeftAl_Header = nullptr;
    QRadioButton *raCenterAl_Header = nullptr;
    QRadioButton *raRightAl_Header = nullptr;
    QGroupBox *gbFooter = nullptr;
    QTextEdit *mmPageFooter = nullptr;
    QRadioButton *raLeftAl_Footer = nullptr;
    QRadioButton *raCenterAl_Footer = nullptr;
    QRadioButton *raRightAl_Footer = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;

private:
    // The sheet of the printer last shown in the panels, for the margins' check.
    TvQDPrinterPage m_page;
};
