#pragma once

// The start of the program after its settings are loaded.

// The program's title.
inline constexpr char APPLICATION_TITLE[] = "Korvane Tidewell";
// The name of the single-instance socket.
inline constexpr char SINGLE_INSTANCE_NAME[] = "Tidewell";

// Makes the program's long-lived objects, in this order: the first-run dialog while no language was
// chosen (the list of "*.lng" files refreshed first, the settings saved after), the splash when it
// is on, the global data module, the image module and the main window (shown).
void CreateApplicationForms();
// Frees what CreateApplicationForms made that is still there, the main window first.
void FreeApplicationForms();
