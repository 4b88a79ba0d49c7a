/* The interface header compiles as plain C, with its layout checks, for plugins written in C. */
#include "plugins/TidewellPlugin.h"

TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginProcs) == TIDEWELL_PLUGIN_PROCS_WORDS * sizeof(void *), "C sees the same table");
