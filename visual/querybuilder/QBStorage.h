#pragma once

#include "platform/classes/Classes.h"
#include "platform/registry/Registry.h"

#include <QObject>

namespace QBStorageEnums {
Q_NAMESPACE
// Where the builder keeps its diagram by itself between sessions.
enum TQBStorageType { qstNone, qstIniFile, qstRegistry };
Q_ENUM_NS(TQBStorageType)
} // namespace QBStorageEnums
using QBStorageEnums::TQBStorageType;
using enum QBStorageEnums::TQBStorageType;

// Where a query builder's diagram is stored: a registry key or an INI file, with or without the
// SQL text.
class TQBStorage : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(int RegistryRoot READ StoredRoot WRITE SetStoredRoot)
    Q_PROPERTY(QString RegistryPath MEMBER RegistryPath)
    Q_PROPERTY(QString IniFileName MEMBER IniFileName)
    Q_PROPERTY(bool IncludeSQL MEMBER IncludeSQL)
    Q_PROPERTY(QBStorageEnums::TQBStorageType StorageType MEMBER StorageType)
public:
    ::RegistryRoot RegistryRoot = HKEY_CURRENT_USER;
    QString RegistryPath;
    QString IniFileName;
    bool IncludeSQL = true;
    TQBStorageType StorageType = qstNone;

    // From another storage; anything else raises.
    void Assign(const TPersistent *Source) override;

private:
    int StoredRoot() const { return int(RegistryRoot); }
    void SetStoredRoot(int Value) { RegistryRoot = ::RegistryRoot(Value); }
};
