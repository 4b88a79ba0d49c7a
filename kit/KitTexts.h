#pragma once

#include <QString>

// The kit's own texts: one table inside the kit, kept apart from the program's language files.
// Add an id here and its text in KitTexts.cpp; the ids are never stored, so their order may change.
enum class KitText {
    // Shell start errors, by the system's error code (see ShellErrorText).
    ShellNoMemory,
    ShellFileNotFound,
    ShellDirectoryNotFound,
    ShellTooManyOpenFiles,
    ShellProtectionError,
    ShellSeparateDataSegments,
    ShellNoMemoryToRun,
    ShellWrongSystemVersion,
    ShellCorruptedFile,
    ShellNotAProgramFile,
    ShellOldProgramFormat,
    ShellUnknownFileType,
    ShellObsoleteFileType,
    ShellRepeatedRun,
    ShellPackedFile,
    ShellLibraryCorrupted,
    ShellNeed32Bits,
    ShellUnknownError,

    // Folders and lists.
    UnableToCreateDirectory,
    ListIndexOutOfBounds,     // one %1: the index
    PutObjectToUndefinedItem,

    // Captions of the standard button kinds.
    ButtonOK,
    ButtonCancel,
    ButtonHelp,
    ButtonYes,
    ButtonNo,
    ButtonClose,
    ButtonAbort,
    ButtonRetry,
    ButtonIgnore,
    ButtonAll,

    // Sound and pictures.
    ErrorPlayWaveResource,
    SourceNotBitmapGraphic,

    // Hints of the navigator buttons.
    NavFirstRecord,
    NavPriorRecord,
    NavNextRecord,
    NavLastRecord,
    NavInsertRecord,
    NavDeleteRecord,
    NavEditRecord,
    NavPostChanges,
    NavCancelChanges,
    NavRefresh,

    // Captions of the message dialogs by kind, and the dialogs' own button captions (the others
    // are the standard button captions above).
    MsgDlgWarning,
    MsgDlgError,
    MsgDlgInformation,
    MsgDlgConfirm,
    MsgDlgSkip,
    MsgDlgNoToAll,
    MsgDlgYesToAll,

    // The typed edits.
    EditNotInteger,
    EditNotFloat,
    EditValueEmpty,
    EditEnterDate,
    EditEnterTime,
    EditEnterDateTime,
    EditMaskUseError,
    EditCannotSetInteger,
    EditCannotSetFloat,
    EditCannotSetDate,
    EditCannotSetTime,
    EditCannotSetDateTime,

    // The date and time picker; %1 is a date text.
    CalendarNotInRange,
    CalendarBelowMinimum,
    CalendarAboveMaximum,
    CalendarSelectDate,
    CalendarSelectTime,
    CalendarSelectDateTime,
    CalendarTime,
    CalendarToday,

    // The calculator and its clipboard menu.
    CalculatorCaption,
    CalculatorCut,
    CalculatorCopy,
    CalculatorPaste,
    // What the calculator shows in place of a value it could not compute.
    CalculatorDivideByZero,
    CalculatorInvalidResult,

    Count_
};

QString KitString(KitText id);
