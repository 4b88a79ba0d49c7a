#pragma once

// Gives the SQL editor frames their Print and Preview commands: the frames live in sql/, which
// cannot reach the report module, so the program installs the module's editor report here, and
// the grid report of the data views' print page.
void InstallEditorReportHooks();
