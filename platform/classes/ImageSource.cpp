/*
 * Forwards icon requests to one process-wide function, answering a null icon until it is set.
 */
#include "platform/classes/ImageSource.h"

namespace {
TCommandIconLookup gLookup = nullptr;
}

void SetCommandIconLookup(TCommandIconLookup Lookup)
{
    gLookup = Lookup;
}

QIcon CommandIcon(const QString &Name)
{
    return gLookup && !Name.isEmpty() ? gLookup(Name) : QIcon();
}
