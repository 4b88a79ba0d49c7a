#pragma once

#include "shell/DlgForm.h"
#include "shell/OptTypes.h"

#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TColorPaintBox;
class TEditorColorAttribute;
class TEditorColors;
class TMySQLMemo;
class TMySQLSyn;
class TOkCancelFrame;

// The "Editor Options" dialog: the SQL editors' switches, display, syntax colours and quick-code
// features on four pages. Colours are edited on a working copy shown in a preview editor with a
// highlighter of its own, so nothing outside the dialog changes before OK. OK writes every
// control into the settings, saves them and lets the open windows apply them; Cancel changes
// nothing.
class TfmEditorOptions : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmEditorOptions(QWidget *Owner = nullptr);
    ~TfmEditorOptions() override;

    // The element list's entries, in order.
    enum TElement {
        elDefault, elComment, elString, elKeyword, elNumber, elLink, elWrong, elIdentifier, elSymbol, elSelected,
        ElementCount
    };

    QTabWidget *pcProps = nullptr;
    QWidget *tsGeneral = nullptr, *tsDisplay = nullptr, *tsColor = nullptr, *tsQuickCode = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;
    QColorDialog *dlgColor = nullptr;

    // General
    QGroupBox *gbEditorOptions = nullptr;
    QCheckBox *chAutoIndent = nullptr, *chInsertMode = nullptr, *chSyntaxHighlight = nullptr,
              *chFindTextAtCursor = nullptr, *chShowHyperlinks = nullptr, *chShowLineNums = nullptr,
              *chSmartTabs = nullptr;
    QLabel *laTabStops = nullptr, *laUndoLimit = nullptr;
    QSpinBox *edTabStops = nullptr, *edUndoLimit = nullptr;
    // Display
    QGroupBox *gbMargin = nullptr;
    QCheckBox *chRightMarginVisible = nullptr, *chGutterVisible = nullptr;
    QSpinBox *edRightMargin = nullptr, *edGutterWidth = nullptr;
    QFontComboBox *cbEditFont = nullptr;
    QComboBox *cbEditFontSize = nullptr;
    QLabel *paSample = nullptr;
    // Color
    QListWidget *lbElement = nullptr;
    TColorPaintBox *pxForeColor = nullptr, *pxBackColor = nullptr;
    QGroupBox *gbTextAttrs = nullptr, *gbUseDefs = nullptr;
    QCheckBox *chBold = nullptr, *chItalic = nullptr, *chUnderline = nullptr, *chFor = nullptr, *chBack = nullptr;
    TMySQLMemo *smmSample = nullptr;
    TMySQLSyn *TempPars = nullptr;
    // Quick Code
    QGroupBox *gbAutoFeatures = nullptr, *gbKeyTempl = nullptr, *gbListOptions = nullptr;
    QCheckBox *chCodeCompl = nullptr, *chCodeParams = nullptr, *chKeyTemplate = nullptr, *chTypeWriting = nullptr,
              *chColorScopes = nullptr;
    QDoubleSpinBox *edCodeDelay = nullptr;
    QComboBox *cbCodeCase = nullptr;
    QSpinBox *edTypeDelay = nullptr;
    QRadioButton *raSortByScope = nullptr, *raSortByName = nullptr;

    // The working copy of the colours and the attribute being edited (one of its attributes).
    TEditorColors *Colors() const { return m_colors.get(); }
    TEditorColorAttribute *CurrentAttri() const { return m_current; }

    void InitHelpContext() override;
    void FormCreate() override;
    void FormShow() override;
    // OK is refused, with nothing written, while the font size is no positive whole number;
    // otherwise the controls go into the settings, which are saved.
    void FormCloseQuery(bool &CanClose) override;

    // Fills every control from the settings.
    void LoadControls();
    // Writes every control into the settings, saves them and sets the completion timer.
    void ApplyOptions();

    // Shows the element at Index of the element list.
    void lbElementClick();
    // Opens the colour dialog of a swatch; on OK the colour goes into the current attribute.
    void SwatchClick(TColorPaintBox *Box);
    // Draws the preview with the working copy.
    void RefreshPreview();

private:
    void buildGeneral();
    void buildDisplay();
    void buildColor();
    void buildQuickCode();
    void fontChanged();
    void styleBoxChanged(QCheckBox *Box, int Style);
    void useDefaultChanged(bool Foreground);
    TEditorColorAttribute *attributeOf(int Element) const;
    // The six editor switches and the option each shows.
    std::vector<std::pair<QCheckBox *, TEditorOption>> switchBoxes() const;

    std::unique_ptr<TEditorColors> m_colors;
    TEditorColorAttribute *m_current = nullptr;
    // Set while controls are filled, so their change handlers leave the working copy alone.
    bool m_loading = false;
};

// Runs the editor options dialog; on OK the open windows take the new options. True when OK was
// pressed.
bool ShowEditorOptions();
