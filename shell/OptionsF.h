#pragma once

#include "shell/DlgForm.h"

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TColorComboBox;
class TColorPaintBox;
class TOkCancelFrame;
class TRadioGroup;
class TfrLocalization;

// The "Environment Options" dialog: every environment setting on one of 18 pages, chosen in the
// option tree at the left. The controls are filled from the settings when the dialog is shown;
// OK first checks the controls whose text can be wrong, then writes every setting back, saves
// the settings and lets the open windows apply them (ShowEnvironmentOptions). Cancel changes
// nothing.
class TfmOptions : public TfmDialog
{
    Q_OBJECT
public:
    // The pages, by index.
    enum TPage {
        tsPreferences, tsConfirmations, tsWindows, tsTools, tsDBExplorer, tsSQLEditor, tsSQLMonitor,
        tsSQLScript, tsQueryBuilder, tsQBColors, tsFonts, tsGrids, tsLocalization, tsVisualDD,
        tsVDDColors, tsReports, tsTable, tsGridAdvanced, PageCount
    };

    explicit TfmOptions(QWidget *Owner = nullptr);
    ~TfmOptions() override;

    QTreeWidget *tlOptions = nullptr;
    QStackedWidget *Pages = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;
    QColorDialog *dlgColors = nullptr;

    // Preferences
    QCheckBox *chSplash = nullptr, *chSaveDesktop = nullptr, *chDisableMultiInsts = nullptr, *chEncPasswords = nullptr;
    // Confirmations
    QCheckBox *chObjectSave = nullptr, *chObjectExit = nullptr, *chObjectDrop = nullptr, *chExit = nullptr,
              *chSuccess = nullptr;
    // Windows
    QCheckBox *chWinRestrict = nullptr;
    QLabel *laOpenNumber = nullptr;
    QSpinBox *edOpenNumber = nullptr;
    TRadioGroup *rgZoom = nullptr;
    TRadioGroup *rgEnvStyle = nullptr;
    // Tools
    TRadioGroup *rgControlTBCreateNew = nullptr;
    QCheckBox *chDisableTransactConfirm = nullptr;
    QLabel *laDefAction = nullptr;
    QComboBox *cbDefAction = nullptr;
    QCheckBox *chShowConnectedDBs = nullptr, *chAllowParams = nullptr;
    // DB Explorer
    TRadioGroup *rgTablesDetails = nullptr;
    QCheckBox *chShowHost = nullptr, *chShowTblSubobjs = nullptr;
    QSpinBox *edRecentCount = nullptr;
    // SQL Editor
    QCheckBox *chFetchAll = nullptr, *chExplainQuery = nullptr, *chShowResult = nullptr;
    // SQL Monitor
    QCheckBox *chSMConnect = nullptr, *chSMDiscnnect = nullptr, *chSMTransStart = nullptr, *chSMCommit = nullptr,
              *chSMRollback = nullptr, *chSMShow = nullptr, *chSMExecute = nullptr, *chSMShowTime = nullptr;
    QCheckBox *chLogSQLEvents = nullptr, *chClearSQLLog = nullptr;
    QLineEdit *edSQLLog = nullptr;
    QToolButton *buSQLLog = nullptr;
    QSpinBox *edSQLLogLimit = nullptr;
    // SQL Script
    QCheckBox *chAbortOnError = nullptr, *chRollbackOnAbort = nullptr;
    // Query Builder
    QCheckBox *chRowSelect = nullptr, *chDragFieldName = nullptr, *chHideSelection = nullptr,
              *chShowFieldTypes = nullptr;
    QComboBox *cbConditionButton = nullptr, *cbObjectBorderKind = nullptr;
    QCheckBox *chFlatObjects = nullptr, *chFlatObjectButtons = nullptr;
    QCheckBox *chCriterions = nullptr, *chSelection = nullptr, *chGroupCriterions = nullptr, *chSorting = nullptr;
    QComboBox *cbKeywordsFormat = nullptr, *cbFunctionsFormat = nullptr;
    // Query Builder: Color Palette
    TColorPaintBox *pxActiveCondition = nullptr, *pxConditionText = nullptr, *pxConditionItemText = nullptr,
                   *pxTableClient = nullptr, *pxActiveCaption = nullptr, *pxInactiveCaption = nullptr,
                   *pxFieldText = nullptr, *pxSelectedFieldText = nullptr;
    // Fonts
    QFontComboBox *cbFonts = nullptr;
    QComboBox *cbFontSize = nullptr;
    QLabel *paFontSample = nullptr;
    // Grid
    QComboBox *cbIntMask = nullptr, *cbFltMask = nullptr, *cbDateTimeMask = nullptr, *cbDateMask = nullptr,
              *cbTimeMask = nullptr;
    TColorComboBox *cbRowColor = nullptr, *cbGridColor = nullptr, *cbStripyColor = nullptr, *cbNullColor = nullptr;
    QLineEdit *edNullText = nullptr;
    QSpinBox *edLimit = nullptr;
    QCheckBox *chSelectAll = nullptr, *chStripy = nullptr, *chFitColumns = nullptr, *chSaveGridView = nullptr,
              *chUseCtrlInc = nullptr, *chImmediateEditor = nullptr, *chAutoSearch = nullptr,
              *chRowMultiSelect = nullptr;
    QSpinBox *edStrFldWidth = nullptr;
    // Localization
    TfrLocalization *frLocalization = nullptr;
    // Visual Database Designer
    QComboBox *cbObjBorder = nullptr;
    QCheckBox *chHideSelect = nullptr, *chFlatBtns = nullptr, *chDragFldName = nullptr, *chShowGrid = nullptr,
              *chFlatObjs = nullptr, *chShowIcons = nullptr;
    // Visual Database Designer: Color Palette
    TColorPaintBox *pxWorkArea = nullptr, *pxDefLink = nullptr, *pxTableCaption = nullptr,
                   *pxSelectedTableCaption = nullptr, *pxFieldArea = nullptr, *pxSelectedFieldArea = nullptr,
                   *pxTableText = nullptr, *pxSelectedTableText = nullptr, *pxField = nullptr,
                   *pxSelectedField = nullptr;
    // Reports
    TRadioGroup *raPaperSize = nullptr;
    // Table
    QCheckBox *chOpenFieldsTab = nullptr, *chShowObjExplorer = nullptr, *chDoNotRecCount = nullptr;
    // Grid: Advanced
    TRadioGroup *rgFetchFunction = nullptr;
    QCheckBox *chSharedConnection = nullptr;

    void InitHelpContext() override;
    void FormCreate() override;
    void FormShow() override;
    // OK is refused while a control holds a value no setting can take.
    void FormCloseQuery(bool &CanClose) override;

    // The tree node of Page, or nullptr.
    QTreeWidgetItem *PageNode(int Page) const;
    // Focuses the tree node of Page, which shows the page.
    void FocusPage(int Page);

    // Fills every control from the settings.
    void LoadControls();
    // Checks the controls whose text can be wrong. On the first bad one: an error box, its page
    // shown, the control focused, False.
    bool ValidateControls();
    // Writes every control to the settings in the dialog's order and saves them. Run only after
    // ValidateControls passed.
    void ApplyOptions();

    // The dependent controls' handlers.
    void chWinRestrictClick();
    void rgEnvStyleClick();
    void chDisableTransactConfirmChange();
    void chLogSQLEventsChange();
    void chAbortOnErrorClick();
    void chSelectAllChange();
    void chFitColumnsChange();
    void cbFontsChange();
    void cbFontSizeChange();

private:
    void buildTree();
    void buildPages();
    void browseSQLLog();
    QWidget *addPage(TPage Page, const QString &Title);
};

// Shows the options dialog on StartPage (0: Preferences; 6: SQL Monitor); on OK the options are
// applied, saved and the open windows told. A changed window style is kept for the next start
// and the running one stays. True when OK was pressed.
bool ShowEnvironmentOptions(int StartPage);

// Tells every open form that the options changed: its own options (the windows that keep a copy
// of the builder's or designer's options), the environment fonts and editor settings, and the
// display formats of the data views it holds.
void NotifyOptionsChanged();

// What other parts of the program do for a form when the options change. A form's own options
// come before its fonts, the frames it holds after them.
struct TOptionsChangedHooks {
    std::vector<std::function<void(QWidget *Form)>> WindowOptions;
    std::vector<std::function<void(QWidget *Form)>> FrameOptions;
};
TOptionsChangedHooks &OptionsChangedHooks();

// The size a font size box holds when its text is a positive whole number; otherwise the error
// "'<text>' is not a valid font size." is shown and there is none.
std::optional<int> CheckedFontSize(const QComboBox *SizeBox);

// Makes the dialog the program's options opener.
void InstallOptionsOpeners();
