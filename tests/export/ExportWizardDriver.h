#pragma once

#include "export/ExportF.h"
#include "export/ZorbexDialogProgress.h"

#include <QPushButton>
#include <QTimer>

// Start Export in the wizard, and the progress box's OK once it shows the run finished.
inline void StartAndConfirm(TfmExport *Wizard)
{
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [Wizard] {
        TZorbexDialogProgressF *d = Wizard->ProgressDialog();
        if (d && d->Status() == TZorbexDialogProgressF::psFinished)
            d->bButton->click();
    });
    ok.start(10);
    Wizard->aStartExport->trigger();
}
