/*
 * Holds the single shared set of dialog openers, created on first use.
 */
#include "editors/TableEditorOpeners.h"

TTableEditorOpeners &TableEditorOpeners()
{
    static TTableEditorOpeners openers;
    return openers;
}
