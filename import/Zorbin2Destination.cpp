// The destination operations. A user-defined destination has no columns and never holds a row:
// its rows go to OnUserDefinedImport. The data set, DB grid, list view and string grid kinds are
// refused by CheckDestination until their operations are written here.
#include "import/Zorbin2.h"

#include "import/Zorbin2Consts.h"

using namespace Zorbin2Consts;

void TZorbin2::CheckDestination() const
{
    switch (m_importDestination) {
    case zidDataSet:
        if (!m_dataSet)
            throw EZorbinError(QString::fromUtf8(sDataSetNotDefined));
        break;
    case zidDBGrid:
        if (!m_dbGrid)
            throw EZorbinError(QString::fromUtf8(sDBGridNotDefined));
        break;
    case zidListView:
        if (!m_listView)
            throw EZorbinError(QString::fromUtf8(sListViewNotDefined));
        break;
    case zidStringGrid:
        if (!m_stringGrid)
            throw EZorbinError(QString::fromUtf8(sStringGridNotDefined));
        break;
    case zidUserDefined:
        return;
    }
    throw EZorbinError(QString::fromUtf8(sDestinationNotAvailable));
}

int TZorbin2::GetColumnCount() const
{
    return 0;
}

QString TZorbin2::GetColumnName(int Index) const
{
    Q_UNUSED(Index)
    return QString();
}

int TZorbin2::FindColumnIndex(const QString &Name) const
{
    Q_UNUSED(Name)
    return -1;
}

bool TZorbin2::LocateRow()
{
    return false;
}

void TZorbin2::InsertDestinationRow()
{
    m_lastAction = iaInsert;
}

void TZorbin2::EditDestinationRow()
{
    m_lastAction = iaUpdate;
}

void TZorbin2::DeleteDestinationRow()
{
    m_lastAction = iaDelete;
}
