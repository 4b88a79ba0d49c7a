/*
 * Turns a text id into its text through a constant array in which the position of a row is the
 * numeric value of its id. The lookup therefore needs no search, but the rows have to follow the
 * enumeration exactly. A compile-time check compares size and order, so a forgotten or misplaced
 * row stops the build instead of showing a wrong text. Placeholders such as %1 are handed back
 * untouched, for the caller to fill in.
 */
#include "kit/KitTexts.h"

#include <array>

namespace {

// The lookup goes by position and does not read id; it is there for tableInOrder to compare with
// the row's position. The text points to a string literal, which lives as long as the program, so
// a row owns nothing.
struct Entry {
    KitText id;
    const char *text;
};

// In the order of the enumeration; checked at compile time below.
constexpr std::array kTexts{
    Entry{KitText::ShellNoMemory, "No memory"},
    Entry{KitText::ShellFileNotFound, "File is not found"},
    Entry{KitText::ShellDirectoryNotFound, "Directory is not found"},
    Entry{KitText::ShellTooManyOpenFiles, "Too many open files"},
    Entry{KitText::ShellProtectionError, "Protection error"},
    Entry{KitText::ShellSeparateDataSegments, "Library requires separate data segments for each task"},
    Entry{KitText::ShellNoMemoryToRun, "No memory to run"},
    Entry{KitText::ShellWrongSystemVersion, "Wrong system version"},
    Entry{KitText::ShellCorruptedFile, "Corrupted file"},
    Entry{KitText::ShellNotAProgramFile, "Not a program file"},
    Entry{KitText::ShellOldProgramFormat, "Old program file format"},
    Entry{KitText::ShellUnknownFileType, "Unknown file type"},
    Entry{KitText::ShellObsoleteFileType, "Obsolete file type"},
    Entry{KitText::ShellRepeatedRun, "Repeated program running is impossible"},
    Entry{KitText::ShellPackedFile, "Try to run packed file"},
    Entry{KitText::ShellLibraryCorrupted, "One of libraries is corrupted"},
    Entry{KitText::ShellNeed32Bits, "Need 32-bits support"},
    // The text as users of earlier versions know it, spelling included.
    Entry{KitText::ShellUnknownError, "Uknown error!"},

    Entry{KitText::UnableToCreateDirectory, "Unable to create directory"},
    Entry{KitText::ListIndexOutOfBounds, "List index out of bounds (%1)"},
    Entry{KitText::PutObjectToUndefinedItem, "PutObject to undefined item"},

    Entry{KitText::ButtonOK, "OK"},
    Entry{KitText::ButtonCancel, "Cancel"},
    Entry{KitText::ButtonHelp, "&Help"},
    Entry{KitText::ButtonYes, "&Yes"},
    Entry{KitText::ButtonNo, "&No"},
    Entry{KitText::ButtonClose, "&Close"},
    Entry{KitText::ButtonAbort, "A&bort"},
    Entry{KitText::ButtonRetry, "&Repeat"},
    Entry{KitText::ButtonIgnore, "&Ignore"},
    Entry{KitText::ButtonAll, "&All"},

    Entry{KitText::ErrorPlayWaveResource, "Error play of WAV-resource!"},
    Entry{KitText::SourceNotBitmapGraphic, "Source is not TsohoBitmapGraphic!"},

    Entry{KitText::NavFirstRecord, "First record"},
    Entry{KitText::NavPriorRecord, "Previous record"},
    Entry{KitText::NavNextRecord, "Next record"},
    Entry{KitText::NavLastRecord, "Last record"},
    Entry{KitText::NavInsertRecord, "Insert record"},
    Entry{KitText::NavDeleteRecord, "Delete record"},
    Entry{KitText::NavEditRecord, "Edit record"},
    Entry{KitText::NavPostChanges, "Save changes"},
    Entry{KitText::NavCancelChanges, "Cancel changes"},
    Entry{KitText::NavRefresh, "Refresh"},

    Entry{KitText::MsgDlgWarning, "Warning"},
    Entry{KitText::MsgDlgError, "Error"},
    Entry{KitText::MsgDlgInformation, "Information"},
    Entry{KitText::MsgDlgConfirm, "Question"},
    Entry{KitText::MsgDlgSkip, "S&kip"},
    Entry{KitText::MsgDlgNoToAll, "No &for all"},
    Entry{KitText::MsgDlgYesToAll, "Yes for A&ll"},

    Entry{KitText::EditNotInteger, "It is not integer number!"},
    Entry{KitText::EditNotFloat, "It is not float number!"},
    Entry{KitText::EditValueEmpty, "Edit value is empty!"},
    Entry{KitText::EditEnterDate, "Enter date!"},
    Entry{KitText::EditEnterTime, "Enter time!"},
    Entry{KitText::EditEnterDateTime, "Enter date and time!"},
    Entry{KitText::EditMaskUseError, "Error of mask use"},
    Entry{KitText::EditCannotSetInteger, "Can not set integer value! Wrong type of argument!"},
    Entry{KitText::EditCannotSetFloat, "Can not set float value! Wrong type of argument!"},
    Entry{KitText::EditCannotSetDate, "Can not set date value! Wrong type of argument!"},
    Entry{KitText::EditCannotSetTime, "Can not set time value! Wrong type of argument!"},
    Entry{KitText::EditCannotSetDateTime, "Can not set date and time value! Wrong type of argument!"},

    Entry{KitText::CalendarNotInRange, "Selected date is not of permissible range %1"},
    Entry{KitText::CalendarBelowMinimum, "Selected date is less than range minimum %1"},
    Entry{KitText::CalendarAboveMaximum, "Selected date is bigger than range maximum %1"},
    Entry{KitText::CalendarSelectDate, "Select date"},
    Entry{KitText::CalendarSelectTime, "Select time"},
    Entry{KitText::CalendarSelectDateTime, "Select date and time"},
    Entry{KitText::CalendarTime, "Time"},
    Entry{KitText::CalendarToday, "Today: %1"},

    Entry{KitText::CalculatorCaption, "Calculator"},
    Entry{KitText::CalculatorCut, "Cu&t"},
    Entry{KitText::CalculatorCopy, "&Copy"},
    Entry{KitText::CalculatorPaste, "&Paste"},
    Entry{KitText::CalculatorDivideByZero, "Cannot divide by zero"},
    Entry{KitText::CalculatorInvalidResult, "Invalid result"},
};

// Holds because the enumerators have no explicit values: they count up from 0, and Count_, being
// last, equals the number of ids. Giving an id a value of its own, or adding one after Count_,
// would break this.
constexpr bool tableInOrder()
{
    // The loop alone would miss rows lacking at the end: without the one for
    // CalculatorInvalidResult the others would still be in their places, and just the size tells.
    if (kTexts.size() != std::size_t(KitText::Count_))
        return false;
    // With the rows of ButtonYes and ButtonNo swapped the size still fits, but the loop stops at
    // the position of ButtonYes, where it finds the id of ButtonNo.
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (std::size_t(kTexts[i].id) != i)
            return false;
    return true;
}
// Has to stand below the function, whose body the compiler must have seen to evaluate it here.
static_assert(tableInOrder(), "every KitText needs its text, in enumeration order");

} // namespace

QString KitString(KitText id)
{
    // The conversion is to an unsigned type, so a negative value forced into the enumeration
    // becomes a huge index and fails the same bound check as one that is too large.
    const auto i = std::size_t(id);
    // Count_ is no text and gives an empty string. The literals are decoded as UTF-8, so a text
    // with other than ASCII characters must be stored in that encoding.
    return i < kTexts.size() ? QString::fromUtf8(kTexts[i].text) : QString();
}
