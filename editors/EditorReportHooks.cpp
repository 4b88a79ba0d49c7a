/*
 * Connects the report module to two hook tables of the SQL layer: EditFrameHooks() for printing or
 * previewing editor text, DataViewOpeners() for the grid report of a data view. Editor text gets a
 * fresh TdmFastRep on each call. A grid report keeps its module for as long as it lives, so paper
 * and orientation set through SetPageLayout apply to the next Prepare.
 */
#include "editors/EditorReportHooks.h"

#include "editors/FastRep.h"
#include "platform/db/DbQueryDataSet.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"

#include <QApplication>
#include <QTableView>

void InstallDataViewReportHook();

void InstallEditorReportHooks()
{
    InstallDataViewReportHook();
    EditFrameHooks().PrintEditorText = [](TMyDatabase *Database, const QStringList &Lines, bool Preview) {
        TdmFastRep module;
        module.SetDatabase(Database);
        module.SetEditorLines(Lines);
        if (Preview)
            module.PreviewEditorText(QApplication::activeWindow());
        else
            module.PrintEditorText(QApplication::activeWindow());
    };
}

namespace {

// The data view's print page: the module's grid report over the frame's data set, counting its
// fields anew on every visit (a re-run query may have fewer).
class TModuleGridReport : public IGridReport
{
public:
    explicit TModuleGridReport(TDataFrame *Frame) : m_frame(Frame)
    {
        m_module.SetDatabase(Frame->Database());
        m_module.SetEditorLines({});
        m_module.SetDataSet(Frame->Query());
        m_module.Grid = Frame->dgData;
    }
    TPreparedReport Prepare() override
    {
        // SetDataSet does nothing when given the same data set again, so the ranges are set here;
        // a closed query gives 0 columns.
        const int count = m_frame->Query()->Active() ? m_frame->Query()->FieldCount() : 0;
        m_module.fruHeader.RangeEnd = count;
        m_module.fruCell.RangeEnd = count;
        return m_module.PrepareGridReport();
    }
    QPageLayout PageLayout() const override
    {
        return QPageLayout(QPageSize(m_module.frData.PaperSize), m_module.frData.Orientation, QMarginsF());
    }
    void SetPageLayout(const QPageLayout &Layout) override
    {
        // Only the size id and the orientation are kept; margins in Layout are dropped, and
        // PageLayout gives them as zero.
        m_module.frData.PaperSize = Layout.pageSize().id();
        m_module.frData.Orientation = Layout.orientation();
    }

private:
    TDataFrame *m_frame;
    TdmFastRep m_module;
};

} // namespace

void InstallDataViewReportHook()
{
    DataViewOpeners().MakeGridReport = [](TDataFrame *Frame) -> std::unique_ptr<IGridReport> {
        return std::make_unique<TModuleGridReport>(Frame);
    };
}
