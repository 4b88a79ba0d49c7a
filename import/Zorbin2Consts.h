#pragma once

// The import components' own texts (checks, error log, conversion failures). Each holds its
// placeholders in QString::arg form.
namespace Zorbin2Consts {

// Checks before a run.
inline constexpr const char *sDataSetNotDefined = "DataSet is not defined";
inline constexpr const char *sDBGridNotDefined = "DBGrid is not defined";
inline constexpr const char *sListViewNotDefined = "ListView is not defined";
// Spelled as the stored settings and users of earlier versions know it.
inline constexpr const char *sStringGridNotDefined = "StrinGrid is not defined";
inline constexpr const char *sDestinationNotAvailable = "Import into this kind of destination is not available";
inline constexpr const char *sFileNameNotSpecified = "File name is not specified";
inline constexpr const char *sFileNotExists = "File %1 does not exist";
inline constexpr const char *sMapIsEmpty = "Map is empty";
inline constexpr const char *sColumnNotFound = "Column %1 is defined in the MAP is not found in the import destination";
inline constexpr const char *sKeyColumnsNotDefined = "Key columns are not defined";
inline constexpr const char *sKeyColumnNotFound = "Key column %1 is not found in the import destination";
inline constexpr const char *sKeyColumnNotMapped = "Key column %1 is not mapped";
inline constexpr const char *sDestinationReadOnly = "The import destination cannot be modified";
inline constexpr const char *sModeNeedsKey =
    "Table %1 has no primary key, nor a unique key of NOT NULL columns, which the import mode \"%2\" needs to name "
    "each row it updates or deletes. Insert All needs no key. Insert New needs no key of the table, but finds the rows "
    "already there by the key columns chosen for the import (Import Options, Advanced: Key Columns).";
inline constexpr const char *sDBGridWithoutDataSet = "DBGrid has no data set";
inline constexpr const char *sListIndexOutOfBounds = "List index out of bounds (%1)";

// The import modes by TZorbinMode, as the wizard offers them.
inline constexpr const char *sImportModeNames[] = {"Insert All", "Insert New",          "Update",
                                                   "Update or Insert", "Delete", "Delete or Insert"};

// The error log.
inline constexpr const char *sLogStarted = "%1 - Import process started";
inline constexpr const char *sLogFinished = "%1 - Import process finished";
inline constexpr const char *sLogError = "%1 - %2";
inline constexpr const char *sLogErrorsFound = "%1 error(s) found";
inline constexpr const char *sLogNoErrors = "No error found";
inline constexpr const char *sLogWarningsFound = "%1 warning(s) found";
inline constexpr const char *sNotAnImportLog = "File %1 exists and is not an import log; choose another error log file";
inline constexpr const char *sCannotOpenLog = "Cannot open the error log %1: %2";
inline constexpr const char *sCannotCreateFolder = "Cannot create the folder %1";

// A column text that does not convert to its field's type (column, text).
inline constexpr const char *sNotANumber = "Column %1: '%2' is not a valid number";
inline constexpr const char *sNotADateTime = "Column %1: '%2' is not a valid date and time";
inline constexpr const char *sUnknownError = "Unknown error";

// The import wizard's steps and previews.
inline constexpr const char *sClosedDestination = "Cannot perform this operation on a closed Import Destination";
inline constexpr const char *sXMLFieldListEmpty = "XML field list is empty";
inline constexpr const char *sXMLReadWithErrors = "XML read with errors";

// The import windows: the loading window and the replacement editor.
inline constexpr const char *sLoading = "Loading...";
inline constexpr const char *sReplacement = "Replacement";
inline constexpr const char *sTextToFind = "Text to find";
inline constexpr const char *sReplaceWith = "Replace with";
inline constexpr const char *sIgnoreCase = "Ignore case";
inline constexpr const char *sTextToFindNotDefined = "Text to find must be defined";

} // namespace Zorbin2Consts
