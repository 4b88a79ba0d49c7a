#pragma once

#include "platform/classes/DateTime.h"
#include "shell/BaseF.h"

#include <QFrame>
#include <functional>

class DbParams;
class QFrame;
class QScrollArea;
class QWidget;
class TOkCancelFrame;
class TsohoEdit;

// A date box beside a time box (187 x 21). Either box's change fires OnChange with the frame.
// The date box starts without a date; date 0 shows as no date.
class TfrmDateTime : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmDateTime(QWidget *Parent = nullptr);

    TsohoEdit *DateEdit = nullptr;
    TsohoEdit *TimeEdit = nullptr;
    std::function<void(QObject *Sender)> OnChange;

    // The date box's date (0 without one).
    TDateTime GetDate() const;
    // The date plus the time box's time.
    TDateTime GetDateTime() const;
    // The whole days into the date box (0: no date), the fraction into the time box.
    void SetDateTime(TDateTime Value);
    // Date 0 and no time, without OnChange.
    void ClearValue();

private:
    void DateEditChange();
    bool m_quiet = false;
};

// The values of a statement's parameters, one row each: the name, a "Null" box and an editor by
// the parameter's type (a number edit with the calculator, a date-time frame, or a plain edit).
// Typing into an editor unchecks its Null box; checking the box empties the editor. OK writes
// every row back: NULL for a checked box, else the editor's value converted to the type the
// parameter holds, or, for a parameter without a typed value yet, to the editor's kind (a number,
// a date, time or date-time, or text). A value that does not convert is reported, the dialog
// stays open and no parameter changes.
class TfmInputParams : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmInputParams(QWidget *Owner = nullptr);

    QFrame *paClient = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QFrame *paButtons = nullptr;
    TOkCancelFrame *frmButtons = nullptr;

    DbParams *Params = nullptr;
    int NextTop = 0;
    int RowHeight = 0;
    int LabelWidth = 0;

    // The widget inside ScrollBox that holds the rows.
    QWidget *Rows() const { return m_rows; }

    void InitHelpContext() override;
    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void EditControlChange(QObject *Sender);
    void CheckBoxChange(QObject *Sender);
    void BuildParamRows();
    // Writes the values back; raises EConvertError (changing nothing) for a value that does not
    // convert.
    void WriteBack();

private:
    void AddParamLabel(int Index);
    void AddNumericEditor(int Index);
    void AddTextEditor(int Index);
    void AddDateTimeEditor(int Index);
    void AddNullBox(int Index, int Left, QWidget *Editor, int Top);
    void AddSeparator();
    int EditorLeft() const;
    void FinishEditor(QWidget *Editor, int Index);

    QWidget *m_rows = nullptr;
};

// Shows the dialog for a list with parameters; True when it was closed with OK (an empty list
// gives True at once).
bool ShowInputParams(DbParams &Params);
