#pragma once

#include "shell/DlgForm.h"
#include "shell/OptSchemes.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TBarManager;
class TOkCancelFrame;

// The "Visual Options" dialog: the named visual schemes of the settings, edited on five pages
// whose every change shows at once on the sample controls. OK makes the chosen scheme (or the
// unnamed one holding values saved under no name) active, applies it to the open forms and the
// global style controllers and saves the settings; deletions wait for OK.
class TfmVisualOptions : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmVisualOptions(QWidget *Owner = nullptr);
    ~TfmVisualOptions() override;

    QLabel *laScheme = nullptr;
    QComboBox *cbScheme = nullptr;
    QPushButton *buSave = nullptr;
    QPushButton *buDelete = nullptr;
    TActionList *alMain = nullptr;
    TAction *aSave = nullptr;
    TAction *aDelete = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;
    QTabWidget *pcOptions = nullptr;

    // Bars and Menus
    QComboBox *cbBarStyle = nullptr, *cbMenuAnimation = nullptr;
    QCheckBox *chUseF10 = nullptr, *chSunkenBorder = nullptr, *chShowFullMenus = nullptr, *chFlatCloseButton = nullptr;
    // Trees and Lists
    QComboBox *cbLookAndFeel = nullptr, *cbTreeBorderStyle = nullptr;
    QCheckBox *chHideSelection = nullptr, *chHideFocusRect = nullptr;
    // Edit Controls and Check Boxes: the same six controls each.
    struct TEditPage {
        QComboBox *cbBorderStyle = nullptr, *cbButtonStyle = nullptr, *cbButtonTransparence = nullptr;
        QCheckBox *chLeft = nullptr, *chTop = nullptr, *chRight = nullptr, *chBottom = nullptr;
        QCheckBox *chHotTrack = nullptr, *chShadow = nullptr;
    };
    TEditPage EditPage, CheckPage;
    // Page Controls & Buttons
    QComboBox *cbTabStyle = nullptr, *cbButtonKind = nullptr;
    QCheckBox *chMultiline = nullptr, *chTabHotTrack = nullptr;

    // The samples.
    QWidget *paSamples = nullptr;
    TBarManager *bmSample = nullptr;
    QComboBox *cbSample = nullptr;
    QTabWidget *pcSample = nullptr;
    QLineEdit *edSample = nullptr, *edSampleButton = nullptr;
    QSpinBox *seSample = nullptr;
    QComboBox *cbSamplePick = nullptr;
    QCheckBox *chSample1 = nullptr, *chSample2 = nullptr, *chSample3 = nullptr, *chSample4 = nullptr;
    QTreeWidget *tlSampleList = nullptr, *tlSampleTree = nullptr;
    QPushButton *buSample1 = nullptr, *buSample2 = nullptr;
    // The samples' own copies of the global edit and check-box style controllers.
    TVisualEditCtrlOptions escSample;
    TVisualCheckBoxOptions cscSample;

    // Set while the controls are filled from a scheme.
    bool Loading = false;

    void InitHelpContext() override;
    void FormCreate() override;

    // Lists the named schemes not marked deleted, keeping the selected name when it is listed.
    void FillSchemeCombo();
    void LoadSchemeToControls(TVisualScheme *Scheme);
    // A choice list without a valid choice leaves its field as it is.
    void StoreControlsToScheme(TVisualScheme *Scheme);
    // Names Scheme (nullptr: a new one) after asking for the name; a name in use is refused.
    bool SaveSchemeAs(TVisualScheme *Scheme, QString &Name);
    void cbSchemeChange();
    void aSaveExecute();
    void aDeleteExecute();
    // Every option control's change: the samples follow; an edit outside loading makes the
    // values unnamed.
    void OptionChanged();
    // The closing rules: OK stores, applies and saves; anything else undoes the deletions.
    void CloseDialog(bool Ok);

    bool IsDeleted(const TVisualScheme *Scheme) const { return m_deleted.contains(Scheme); }
    // The scheme listed under Name (not deleted), or nullptr.
    TVisualScheme *SchemeByName(const QString &Name) const;
    // The first scheme without a name that is not deleted, or nullptr.
    TVisualScheme *UnnamedScheme() const;
    // The first "New Scheme %d" no scheme bears.
    QString NewSchemeName() const;

private:
    void buildOptionPages();
    void buildSamples();
    void updateSamples();
    void updateActions();
    void setSchemeText(const QString &Text);
    void removeScheme(TVisualScheme *Scheme);

    QSet<const TVisualScheme *> m_deleted;
    // The values the samples show.
    TVisualSchemes m_sampleSchemes;
    TVisualScheme *m_sample = nullptr;
};

// Runs the dialog; True when it was closed with OK.
bool ShowVisualOptions();
