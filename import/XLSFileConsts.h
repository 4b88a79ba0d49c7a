#pragma once

// The workbook reader's messages, each with its placeholders in QString::arg form.
namespace XLSFileConsts {

inline constexpr const char *sFileNameNotDefined = "File name is not defined";
inline constexpr const char *sFileNotExists = "File %1 does not exist";
inline constexpr const char *sNotAWorkbook = "File %1 is not an Excel Workbook";
inline constexpr const char *sCannotReadFile = "Cannot read %1: %2";
inline constexpr const char *sFileInvalid = "Error reading Excel records. File invalid";
// The same failure of a file read by its name.
inline constexpr const char *sFileInvalidNamed = "Error reading Excel records. File invalid: %1";
inline constexpr const char *sInvalidVersion = "File is saved with an invalid Excel version";
// The identifier in upper-case hexadecimal.
inline constexpr const char *sRecordInvalid = "Record with ID 0x%1 is invalid";
inline constexpr const char *sTwoContinues = "Trying to add more than one CONTINUE record to the same record";
inline constexpr const char *sErrorReadingRecord = "Error reading record";
inline constexpr const char *sSharedFormulaNotFound = "Shared Formula not found";
// Row and column counted from 1, the token in two hexadecimal digits.
inline constexpr const char *sFormulaNotSupported = "Formula at Row %1, column %2 is not supported. Token Id: 0x%3";
inline constexpr const char *sTokenNotSupported = "Error reading formula, Token Id: 0x%1 is not supported";
inline constexpr const char *sInvalidRow = "Invalid Row (%1)";
inline constexpr const char *sInvalidColumn = "Invalid Column (%1)";
inline constexpr const char *sInvalidErrorCode = "Invalid cell error code: '%1'";
inline constexpr const char *sCannotAccessCell = "Cannot access cell '%1' as type %2";
inline constexpr const char *sInvalidCellValue = "Invalid cell value: '%1'";

// The formula evaluator. Row and column counted from 1; the token in two hexadecimal digits.
inline constexpr const char *sFormulaInvalid = "Formula at Row %1, column %2 is invalid";
inline constexpr const char *sInvalidReference = "Invalid Reference(Area) argument";
inline constexpr const char *sInvalidArraySize = "Invalid variant array size";
inline constexpr const char *sUnknownPtg = "Unknown ptg[%1]";
inline constexpr const char *sUnknownFunction = "[Unknown func %1]";
inline constexpr const char *sUnknownFunctionNumber = "?<%1>?";
inline constexpr const char *sSharedFormula = "<Shared>";

} // namespace XLSFileConsts
