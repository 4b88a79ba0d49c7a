#include "editors/EditorReportHooks.h"

#include "editors/FastRep.h"
#include "sql/EditFm.h"

#include <QApplication>

void InstallEditorReportHooks()
{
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
