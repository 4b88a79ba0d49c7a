#pragma once

#include "model/MySQLHelpers.h"

// A database's quoting choice and server version, as the quoting routines read them.
struct Traits : IMyDatabaseTraits {
    Traits(bool quotes, int version) : quotes(quotes), version(version) {}
    bool GetUseQuotes() const override { return quotes; }
    int GetServerVersion() const override { return version; }
    bool quotes;
    int version;
};
