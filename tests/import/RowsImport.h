#pragma once

#include "import/Zorbin2.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringList>
#include <vector>

namespace tidewell::test {

// A reader over rows given in code (Map source parts are 1-based positions in a row) that leaves
// every destination operation to the component, and notes each row's LastAction as OnAfterPost
// sees it (Actions) and the order of the run's events (Events: "row <n>" after a row, "error <n>"
// after a failed one, "commit" for each commit request).
class RowsImport : public TZorbin2
{
public:
    RowsImport()
    {
        static const QString source = [] {
            const QString path = ScratchDir() + QStringLiteral("/rows-import.src");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            return path;
        }();
        SetFileName(source);
        OnAfterPost = [this](TZorbin2 *, TZorbinRow &) { Actions.push_back(LastAction()); };
        OnImportRecord = [this](TZorbin2 *) { Events << QStringLiteral("row %1").arg(RowText()); };
        OnImportError = [this](TZorbin2 *) { Events << QStringLiteral("error %1").arg(RowText()); };
    }

    std::vector<QStringList> Rows;
    std::vector<TImportAction> Actions;
    QStringList Events;

    // Map lines "name=position" for the columns in order.
    void MapColumns(const QStringList &names)
    {
        Map().Clear();
        for (int i = 0; i < names.size(); ++i)
            Map().Add(QStringLiteral("%1=%2").arg(names[i]).arg(i + 1));
    }
    // Chains a handler after the one that notes the event.
    void OnCommit(std::function<void()> Handler)
    {
        OnNeedCommit = [this, Handler](TZorbin2 *) {
            Events << QStringLiteral("commit");
            if (Handler)
                Handler();
        };
    }

    using TZorbin2::CheckProperties;

protected:
    void OpenSource() override { m_current = 0; }
    bool HasMoreRows() override { return m_current < int(Rows.size()); }
    bool SkipRow() override { return false; }
    void FillRow() override
    {
        Row().ClearValues();
        const QStringList &source = Rows[size_t(m_current)];
        for (int i = 0; i < Row().Count(); ++i)
            if (IsMapped(Row()[i]))
                Row().SetValue(i, source.value(Row()[i].Source.toInt() - 1));
        for (int i = 0; i < Row().Count(); ++i)
            ApplyFieldFormat(Row()[i]);
    }
    void NextRow() override { ++m_current; }
    void CloseSource() override { CommitAtEnd(); }

private:
    // The first column's value of the row the event is about.
    QString RowText() const { return Row().Count() ? Row()[0].Value : QString(); }

    int m_current = 0;
};

} // namespace tidewell::test
