#pragma once

#include "plugins/TidewellPlugin.h"

#include <QDialog>
#include <memory>

// The generator window that plugin_execute shows modally. The window's unit registers its
// factory; until one is registered the plugin has no window to show.
using TPluginFormFactory = std::unique_ptr<QDialog> (*)(QWidget *Parent, const TPluginProcs &Procs);

void SetPluginFormFactory(TPluginFormFactory Factory);
TPluginFormFactory PluginFormFactory();
