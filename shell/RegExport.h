#pragma once

#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>

class QIODevice;

// Registry scripts: keys of the registry store written as the text that the registry editor of
// the other platform imports ("REGEDIT4", then one "[root\path]" section per key with a line per
// value). The text is UTF-8 with CR LF line ends: the format has no way to declare an encoding,
// and an 8-bit code page would lose characters.

// The name a script gives a root of the store; empty for any other number.
QString RootKeyName(RegistryRoot RootKey);

// The text after "=" for one value of Reg's current key: a quoted string, "dword:" and eight hex
// digits, "hex:" and bytes, "\"\"" for a kind the script has no form for, nothing when the value
// cannot be read.
QString RegistryValueToText(const Registry &Reg, const QString &Name);

// A string as the script quotes it (value names and string values alike).
QString RegistryScriptString(const QString &Value);

// Writes Key (a path below RootKey, with or without a leading backslash) with its values and,
// when Recursive, its subkeys depth first, both in the store's listing order. The header goes
// first when the stream is empty. A key that does not exist writes nothing; no stream does
// nothing. Values named in SkipValues (any letter case) are left out wherever they stand.
// Raises Exception when the stream refuses a write.
void ExportRegistryKeyToStream(QIODevice *Stream, RegistryRoot RootKey, const QString &Key, bool Recursive,
                               const QStringList &SkipValues = {});

// The same through the caller's registry object, whose current key is the same afterwards.
void ExportRegistryKey(Registry &Reg, QIODevice *Stream, const QString &Key, bool Recursive,
                       const QStringList &SkipValues = {});
