/*
 * Turns conditions of field, operator and value into the text of a filter, and offers the dialog
 * in which they are entered. The dialog keeps m_rows in step with the line widgets in its scroll
 * area; FilterText reads them back through Conditions and hands them to BuildFilterText, which
 * quotes and joins them and can be used without the dialog. The data set is only borrowed, so it
 * must outlive the dialog.
 */
#include "sql/SetFilterF.h"

#include "model/MySQLHelpers.h"
#include "platform/db/DbDataSet.h"
#include "shell/OkCancelFr.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Serves both the operator box and the check in BuildFilterText, so an operator added here is
// offered and accepted together. One that takes no value must start with "IS" and no other may, as
// that prefix tells the two kinds apart.
const QStringList &operators()
{
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                    QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("IS NULL"), QStringLiteral("IS NOT NULL")};
    return ops;
}

} // namespace

QString BuildFilterText(const DbDataSet *DataSet, const QList<TFilterCondition> &Conditions, bool MatchAny)
{
    QStringList parts;
    for (const TFilterCondition &c : Conditions) {
        const DbField *f = DataSet ? DataSet->FindField(c.FieldName) : nullptr;
        // The operator goes into the text as it stands, so a condition whose operator is not in
        // the list is dropped. Without a data set no field is found and the text stays empty.
        if (!f || !operators().contains(c.Operator))
            continue;
        const QString name = QuoteName(f->FieldName(), nullptr);
        if (c.Operator.startsWith(QLatin1String("IS")))
            parts << name + QLatin1Char(' ') + c.Operator;
        else
            parts << name + QLatin1Char(' ') + c.Operator + QLatin1Char(' ') +
                         EscapeSQLValue(c.Value, f->DataType(), true, DataSet->Session());
    }
    // A single condition stays bare; two give (a = 1) AND (b IS NULL), with the names quoted.
    if (parts.size() > 1)
        for (QString &p : parts)
            p = QLatin1Char('(') + p + QLatin1Char(')');
    return parts.join(MatchAny ? QLatin1String(" OR ") : QLatin1String(" AND "));
}

TfmSetFilter::TfmSetFilter(const DbDataSet *DataSet, QWidget *Parent) : QDialog(Parent), m_dataSet(DataSet)
{
    setObjectName(QStringLiteral("fmSetFilter"));
    setWindowTitle(QStringLiteral("Set Filter"));
    resize(520, 260);
    auto *layout = new QVBoxLayout(this);
    auto *mode = new QHBoxLayout;
    rbAll = new QRadioButton(QStringLiteral("Rows matching &all conditions"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAny = new QRadioButton(QStringLiteral("Rows matching a&ny condition"), this);
    rbAny->setObjectName(QStringLiteral("rbAny"));
    rbAll->setChecked(true);
    mode->addWidget(rbAll);
    mode->addWidget(rbAny);
    mode->addStretch();
    layout->addLayout(mode);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    // This stretch must stay the last item: AddRow inserts in front of it, which keeps the rows at
    // the top.
    m_rowsLayout->addStretch();
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);

    auto *add = new QPushButton(QStringLiteral("A&dd Condition"), this);
    add->setObjectName(QStringLiteral("buAdd"));
    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    auto *addLine = new QHBoxLayout;
    addLine->addWidget(add);
    addLine->addStretch();
    layout->addLayout(addLine);

    auto *ok = new TOkCancelFrame(this);
    connect(ok->buOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok->buCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ok);
    AddRow();
}

int TfmSetFilter::AddRow(const TFilterCondition &Preset)
{
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto *field = new QComboBox(line);
    for (int i = 0; m_dataSet && i < m_dataSet->FieldCount(); ++i)
        field->addItem(m_dataSet->Field(i)->FieldName());
    auto *op = new QComboBox(line);
    op->addItems(operators());
    auto *value = new QLineEdit(line);
    auto *remove = new QPushButton(QStringLiteral("X"), line);
    remove->setFixedWidth(28);
    remove->setToolTip(QStringLiteral("Remove Condition"));
    h->addWidget(field, 2);
    h->addWidget(op, 1);
    h->addWidget(value, 3);
    h->addWidget(remove);
    // Connected before the preset is applied, so that a preset "IS NULL" disables the value box
    // too.
    connect(op, &QComboBox::currentTextChanged, value,
            [value](const QString &t) { value->setEnabled(!t.startsWith(QLatin1String("IS"))); });
    // Looks the row up by its widget, since indexes shift: once row 0 is removed, row 2 is row 1.
    connect(remove, &QPushButton::clicked, this, [this, line] {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].Line == line) {
                RemoveRow(i);
                return;
            }
    });
    // The box is not editable, so a name that is not among the fields leaves the first field
    // chosen.
    if (!Preset.FieldName.isEmpty())
        field->setCurrentText(Preset.FieldName);
    if (!Preset.Operator.isEmpty())
        op->setCurrentText(Preset.Operator);
    value->setText(Preset.Value);
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, line);
    m_rows.append({line, field, op, value});
    return int(m_rows.size()) - 1;
}

void TfmSetFilter::RemoveRow(int Index)
{
    if (Index < 0 || Index >= m_rows.size())
        return;
    delete m_rows[Index].Line;
    m_rows.removeAt(Index);
}

QList<TFilterCondition> TfmSetFilter::Conditions() const
{
    // A value typed before "IS NULL" was chosen is still handed over; BuildFilterText ignores it.
    QList<TFilterCondition> out;
    for (const TRow &r : m_rows)
        out.append({r.Field->currentText(), r.Operator->currentText(), r.Value->text()});
    return out;
}

QString TfmSetFilter::FilterText() const
{
    return BuildFilterText(m_dataSet, Conditions(), rbAny->isChecked());
}

bool ExecuteSetFilter(const DbDataSet *DataSet, QString &Filter, QWidget *Parent)
{
    TfmSetFilter dialog(DataSet, Parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after OK, so Cancel leaves the caller's text as it was.
    Filter = dialog.FilterText();
    return true;
}
