#pragma once

#include "shell/BaseF.h"

#include <memory>

class TMyDatabase;

// A service wizard made as its entry makes it, handed the database and shown (not modally).
template <class TWizard>
std::unique_ptr<TWizard> OpenServiceWizard(TMyDatabase *Database)
{
    std::unique_ptr<TWizard> form(CreateForm<TWizard>());
    form->SetDatabase(Database);
    form->show();
    return form;
}
