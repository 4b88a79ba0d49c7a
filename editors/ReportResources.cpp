/*
 * Registers the compiled-in report resources once, however often it is called.
 */
#include "editors/ReportResources.h"

#include <QtGlobal>

void InitReportResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(reports);
        return true;
    }();
    Q_UNUSED(done);
}
