#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class DbDataSet;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

// One condition of the filter dialog.
struct TFilterCondition {
    QString FieldName;
    // "=", "<>", "<", ">", "<=", ">=", "IS NULL", "IS NOT NULL".
    QString Operator;
    QString Value;
};

// The filter text of the conditions on DataSet's fields, joined by AND (or OR with MatchAny):
// names quoted, values as SQL literals escaped on the data set's session (bare for numbers).
// Conditions without a field are left out; an empty list gives an empty text.
QString BuildFilterText(const DbDataSet *DataSet, const QList<TFilterCondition> &Conditions, bool MatchAny);

// "Set Filter...": rows of field, operator and value over a data set's fields, all to hold or any.
class TfmSetFilter : public QDialog
{
    Q_OBJECT
public:
    TfmSetFilter(const DbDataSet *DataSet, QWidget *Parent = nullptr);

    QRadioButton *rbAll = nullptr;
    QRadioButton *rbAny = nullptr;
    // Adds a row (preset when given); answers its index.
    int AddRow(const TFilterCondition &Preset = {});
    void RemoveRow(int Index);
    int RowCount() const { return int(m_rows.size()); }
    QComboBox *FieldBox(int Row) const { return m_rows[Row].Field; }
    QComboBox *OperatorBox(int Row) const { return m_rows[Row].Operator; }
    QLineEdit *ValueEdit(int Row) const { return m_rows[Row].Value; }

    QList<TFilterCondition> Conditions() const;
    QString FilterText() const;

private:
    struct TRow {
        QWidget *Line;
        QComboBox *Field;
        QComboBox *Operator;
        QLineEdit *Value;
    };
    const DbDataSet *m_dataSet;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<TRow> m_rows;
};

// Runs the dialog on DataSet; True with the new filter text in Filter when the user chose OK.
bool ExecuteSetFilter(const DbDataSet *DataSet, QString &Filter, QWidget *Parent = nullptr);
