#pragma once

#include "platform/Exception.h"

// The silent abort: the user cancelled the operation; nothing is shown.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
