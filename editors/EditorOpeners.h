#pragma once

// Hands the shell the object tools that the explorer and the main window open.
void InstallEditorOpeners();
