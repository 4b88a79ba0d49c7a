// Hands the exports their window when the library is loaded.
#include "plugins/seedmill/PluginF.h"
#include "plugins/seedmill/PluginForm.h"

namespace {

const bool kRegistered = (SetPluginFormFactory(&NewPluginForm), true);

} // namespace
