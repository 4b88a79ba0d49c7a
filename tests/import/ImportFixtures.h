#pragma once

#include "import/Zorbin2.h"
#include "platform/db/DbMemDataSet.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace tidewell::test {

// A reader over rows given in code (Map source parts are 1-based positions in a row) that writes
// into a recording destination: its columns are Columns, its rows Existing, and every destination
// operation is noted in Journal. With Target set, rows also go into that memory data set through
// SetFieldValue, so that a conversion failure fails the row as it would in a data set.
class ListImport : public TZorbin2
{
public:
    ListImport()
    {
        // CheckProperties wants an existing source file; the rows come from Rows.
        static const QString source = [] {
            const QString path = ScratchDir() + QStringLiteral("/list-import.src");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            return path;
        }();
        SetFileName(source);
    }

    std::vector<QStringList> Rows;
    QStringList Columns;
    std::vector<QStringList> Existing;
    QStringList Journal;
    bool KnowsCount = true;
    // A row whose value is this text fails when it is written.
    QString FailText = QStringLiteral("FAIL");
    DbMemDataSet *Target = nullptr;
    int Current = 0;
    int Located = -1;
    int FileNameChanges = 0;

    // Convenience: Map lines "name=position" for the columns in order.
    void MapColumns(const QStringList &names)
    {
        Map().Clear();
        for (int i = 0; i < names.size(); ++i)
            Map().Add(QStringLiteral("%1=%2").arg(names[i]).arg(i + 1));
    }

    using TZorbin2::Canceled;
    using TZorbin2::CheckProperties;

protected:
    void StartImport() override
    {
        if (KnowsCount)
            SetTotalCount(int(Rows.size()));
        TZorbin2::StartImport();
    }
    void OpenSource() override
    {
        Current = 0;
        Journal << QStringLiteral("open");
    }
    bool HasMoreRows() override { return Current < int(Rows.size()); }
    bool SkipRow() override { return Current < SkipFirstRows(); }
    void FillRow() override
    {
        Row().ClearValues();
        const QStringList &source = Rows[size_t(Current)];
        for (int i = 0; i < Row().Count(); ++i) {
            const TZorbinCol &col = Row()[i];
            if (IsMapped(col))
                Row().SetValue(i, source.value(col.Source.toInt() - 1));
        }
        for (int i = 0; i < Row().Count(); ++i)
            ApplyFieldFormat(Row()[i]);
    }
    void NextRow() override { ++Current; }
    void CloseSource() override
    {
        CommitAtEnd();
        Journal << QStringLiteral("close");
    }
    void FileNameChanged() override { ++FileNameChanges; }

    void CheckDestination() const override
    {
        if (ImportDestination() == zidUserDefined)
            TZorbin2::CheckDestination();
    }
    int GetColumnCount() const override
    {
        return ImportDestination() == zidUserDefined ? 0 : int(Columns.size());
    }
    QString GetColumnName(int Index) const override
    {
        return ImportDestination() == zidUserDefined ? QString() : Columns.value(Index);
    }
    int FindColumnIndex(const QString &Name) const override
    {
        if (ImportDestination() == zidUserDefined)
            return -1;
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].compare(Name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool LocateRow() override
    {
        Journal << QStringLiteral("locate");
        Located = -1;
        for (int r = 0; r < int(Existing.size()) && Located < 0; ++r) {
            bool all = true;
            for (int k = 0; k < KeyColumns().Count(); ++k) {
                const TZorbinCol *col = Row().ColByName(KeyColumns()[k]);
                if (!col || col->Value.compare(Existing[size_t(r)].value(col->ColumnIndex), Qt::CaseInsensitive) != 0)
                    all = false;
            }
            if (all)
                Located = r;
        }
        return Located >= 0;
    }
    void InsertDestinationRow() override
    {
        TZorbin2::InsertDestinationRow();
        Journal << QStringLiteral("insert");
        if (Target)
            Target->Append();
    }
    void EditDestinationRow() override
    {
        TZorbin2::EditDestinationRow();
        Journal << QStringLiteral("edit %1").arg(Located);
    }
    void DeleteDestinationRow() override
    {
        TZorbin2::DeleteDestinationRow();
        Journal << QStringLiteral("delete %1").arg(Located);
    }
    void WriteRowToDestination() override
    {
        QStringList values;
        for (const auto &col : Row())
            values << col->Name + QLatin1Char('=') + col->Value;
        Journal << QStringLiteral("write ") + values.join(QLatin1Char(','));
        for (const auto &col : Row())
            if (col->Value == FailText)
                throw std::runtime_error("refused " + col->Name.toStdString());
        if (Target)
            for (const auto &col : Row())
                SetFieldValue(Target->Field(col->ColumnIndex), col->Value, col->AsIs);
    }
    void PostDestinationRow() override
    {
        Journal << QStringLiteral("post");
        if (Target)
            Target->Post();
    }
    void CancelDestinationRow() override
    {
        Journal << QStringLiteral("cancel");
        if (Target && Target->IsEditing())
            Target->Cancel();
    }
    void DisableDestination() override { Journal << QStringLiteral("disable"); }
    void EnableDestination() override { Journal << QStringLiteral("enable"); }
};

// Rows of one column "id" holding 1..count.
inline std::vector<QStringList> NumberedRows(int count)
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QString::number(i)});
    return rows;
}

} // namespace tidewell::test
