#pragma once

#include "plugins/seedmill/RowGenerator.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

// The plugin's window: pick a connected database and a table, tick the columns to fill, set per
// column how values are made, and insert that many rows.
class TPluginForm : public QDialog
{
    Q_OBJECT
public:
    TPluginForm(QWidget *Parent, const TPluginProcs &Procs);
    ~TPluginForm() override;

    // Everything but the window's frame; disabled during a run.
    QWidget *paClient = nullptr;
    QComboBox *cbDatabases = nullptr;
    QComboBox *cb = nullptr;
    QLabel *lFields = nullptr;
    QTableWidget *lv = nullptr;
    QLabel *Label4 = nullptr;
    QGroupBox *rgGenType = nullptr;
    QRadioButton *rbRandom = nullptr;
    QRadioButton *rbFromList = nullptr;
    QButtonGroup *rgGenTypeButtons = nullptr;
    QGroupBox *gbDatCon = nullptr;
    QDateTimeEdit *deMinDate = nullptr;
    QDateTimeEdit *deMaxDate = nullptr;
    QCheckBox *deIncludeTime = nullptr;
    QGroupBox *gbList = nullptr;
    QPlainTextEdit *lvList = nullptr;
    QGroupBox *gbFltCon = nullptr;
    QCheckBox *fltFixed = nullptr;
    QSpinBox *fltDigits = nullptr;
    QSpinBox *fltPrecision = nullptr;
    QGroupBox *gbIntCon = nullptr;
    QSpinBox *seMinInt = nullptr;
    QSpinBox *seMaxInt = nullptr;
    QGroupBox *gbTimeCon = nullptr;
    QTimeEdit *tmMinTime = nullptr;
    QTimeEdit *tmMaxTime = nullptr;
    QGroupBox *gbStrCon = nullptr;
    QSpinBox *seLen1 = nullptr;
    QSpinBox *seLen2 = nullptr;
    QComboBox *cbStartChar = nullptr;
    QComboBox *cbEndChar = nullptr;
    QSpinBox *seNumGen = nullptr;
    QPushButton *buGenerate = nullptr;
    QPushButton *buClose = nullptr;

    int32_t DatabaseIndex() const { return m_databaseIndex; }
    const QString &TableName() const { return m_tableName; }
    // The record of the column in list row Row, nullptr for none.
    TTestField *Field(int Row) const;
    // The record of the selected column, nullptr when none is selected.
    TTestField *SelectedField() const;
    // The ticked columns in list order.
    std::vector<TTestField *> CollectCheckedFields() const;
    // How the last run ended.
    std::optional<TGenerationResult> LastResult;
    TRowGenerator &Generator() { return m_generator; }

    // ---- loading from the host ----
    void LoadDatabases();
    void SetDatabaseIndex(int32_t Index);
    void LoadTables();
    void SetTableName(const QString &Name);
    void LoadFields();
    void ClearFields();

    // Shows a column's settings in the editors without storing anything.
    void ShowFieldSettings(const TTestField &Field);

    // ---- handlers ----
    void cbDatabasesChange();
    void cbChange();
    void lvChange();
    void rgGenTypeClick();
    void seMinIntExit();
    void stringExit();
    void cbStartCharChange();
    void cbEndCharChange();
    void DateExit();
    void deIncludeTimeClick();
    void TimeExit();
    void FloatExit();
    void fltFixedClick();
    void lvListExit();
    void buGenerateClick();
    void buCloseClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildControls();
    void updateGenerateEnabled();
    void watchExit(QWidget *Editor, void (TPluginForm::*Handler)());

    TRowGenerator m_generator;
    int32_t m_databaseIndex = -1;
    QString m_tableName;
    // One record per row of lv, in row order.
    std::vector<std::unique_ptr<TTestField>> m_fields;
    std::vector<std::pair<QWidget *, void (TPluginForm::*)()>> m_exitHandlers;
    bool m_shown = false;
    bool m_running = false;
};

// The factory the library's exports show the window with.
std::unique_ptr<QDialog> NewPluginForm(QWidget *Parent, const TPluginProcs &Procs);
