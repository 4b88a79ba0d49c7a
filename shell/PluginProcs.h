#pragma once

#include "plugins/TidewellPlugin.h"

#include <QVariant>

// The host routines of the plugin callback table (words 1 to 35) and the objects they hand out.
// A plugin is outside input: every handle it passes back is looked up among the live objects
// of its kind, every index and pointer checked, and no exception leaves a routine (the error box
// shows it and the routine answers its failure value).

// Fills words 1 to 35 (7 and 29 to 31 null); word 0 is left as it is.
void FillPluginProcs(TPluginProcs &Procs);
// Frees every transaction (rolling back open work), query and list the routines handed out, and
// the shared text buffer's contents.
void FreePluginObjects();
// How many transactions and queries plugins have not freed yet.
int PluginObjectCount();

// The conversions of a value record (exposed for the dialogs and tests that build values).
// As it stands: Null, an integer, a double, a date-time, text, or bytes that are not UTF-8.
QVariant PluginValueToVariant(const TPluginValue &Value);
// As a parameter for a column of the given type ordinal; raises EConvertError when the value
// does not convert.
QVariant PluginValueForFieldType(const TPluginValue &Value, int FieldType);
