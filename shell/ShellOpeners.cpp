/*
 * Holds the program's single openers table, made on the first call, and picks a tool window's
 * entry by kind.
 */
#include "shell/ShellOpeners.h"

TShellOpeners &ShellOpeners()
{
    static TShellOpeners openers;
    return openers;
}

const TDBToolClass &TShellOpeners::Tool(TDBTool Kind) const
{
    switch (Kind) {
    case TDBTool::SQLBuilder:
        return SQLBuilder;
    case TDBTool::VisualDD:
        return VisualDD;
    case TDBTool::SQLEditor:
    default:
        return SQLEditor;
    }
}
