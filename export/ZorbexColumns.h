#pragma once

// Export columns, the current row and the value formats: how a source becomes a list of typed
// columns and, record by record, a row of cell texts.

#include "export/ZorbexSources.h"
#include "export/ZorbexTypes.h"
#include "platform/classes/Classes.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/FloatFormat.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TStringList;

// The default value formats of an export, published as its Formats. Setting one of the first
// eight to an empty text restores its default; NullString is stored without leading and trailing
// blanks and control characters. The defaults follow the user's locale as it was when the first
// export object was made.
//
// The formats of a data-exchange target (Exact) default to no format at all: numbers, dates and
// times go out as the source's own text (every digit, no grouping, the server's ISO dates), and
// only what the user sets formats them.
class TZorbexFormats : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString IntegerFormat READ IntegerFormat WRITE SetIntegerFormat)
    Q_PROPERTY(QString FloatFormat READ FloatFormat WRITE SetFloatFormat)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(QString TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(QString DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
    Q_PROPERTY(QString CurrencyFormat READ CurrencyFormat WRITE SetCurrencyFormat)
    Q_PROPERTY(QString BooleanTrue READ BooleanTrue WRITE SetBooleanTrue)
    Q_PROPERTY(QString BooleanFalse READ BooleanFalse WRITE SetBooleanFalse)
    Q_PROPERTY(QString NullString READ NullString WRITE SetNullString)
public:
    explicit TZorbexFormats(bool Exact = false);

    const QString &IntegerFormat() const { return m_values[0]; }
    const QString &FloatFormat() const { return m_values[1]; }
    const QString &DateFormat() const { return m_values[2]; }
    const QString &TimeFormat() const { return m_values[3]; }
    const QString &DateTimeFormat() const { return m_values[4]; }
    const QString &CurrencyFormat() const { return m_values[5]; }
    const QString &BooleanTrue() const { return m_values[6]; }
    const QString &BooleanFalse() const { return m_values[7]; }
    const QString &NullString() const { return m_nullString; }
    void SetIntegerFormat(const QString &Value) { Set(0, Value); }
    void SetFloatFormat(const QString &Value) { Set(1, Value); }
    void SetDateFormat(const QString &Value) { Set(2, Value); }
    void SetTimeFormat(const QString &Value) { Set(3, Value); }
    void SetDateTimeFormat(const QString &Value) { Set(4, Value); }
    void SetCurrencyFormat(const QString &Value) { Set(5, Value); }
    void SetBooleanTrue(const QString &Value) { Set(6, Value); }
    void SetBooleanFalse(const QString &Value) { Set(7, Value); }
    void SetNullString(const QString &Value);

    // Copies all nine through the setters.
    void Assign(const TPersistent *Source) override;

    // The display defaults of the first eight, in the order above.
    static QString Default(int Index);
    // Whether the number and date formats default to the source's exact text.
    bool Exact() const { return m_exact; }
    // Makes them so, back at their (empty) defaults: for the components of data-exchange formats.
    void MakeExact();

private:
    void Set(int Index, const QString &Value);
    QString DefaultOf(int Index) const;
    bool m_exact = false;
    QString m_values[8];
    QString m_nullString;
};

// "Integer" for both integer types, "Float", "Currency", "Date", "Time", "DateTime", "String",
// "Boolean", else "Unknown".
QString ColTypeName(TZorbexColType Type);

class TZorbexColumn
{
public:
    // Field index of a data set, column of a grid (among its shown columns, in visual order) or
    // list view, column number of a string grid.
    int ColumnIndex = 0;
    TZorbexColType ColType = ctInteger;
    QString Name;
    QString Caption;
    int Width = 0; // in characters
    TZorbexColAlign Align = caLeft;
    QString Format;
    TNumberDigits Digits;  // how much of a float the source's text holds (a data set's field)
    int Length = 0;        // the longest text of a string column (database formats)
    int FieldFormatNo = 0; // the Excel exporter's; 0 after a rebuild
    bool IsNumeric = false;
    bool IsNumericOrDate = false;
    bool IsString = false;
    bool IsBlob = false; // a BLOB or TEXT field (data set and grid sources)
    bool IsMemo = false; // a TEXT field
    bool IsVisible = true;
};

// The export columns and, for the run, the holder's settings read by name from its published
// properties at every Fill: a property the holder does not publish leaves its setting empty (no
// list, no object, False, 0; CaptionRow -1), so a list a class does not publish is not consulted
// even when code filled it. The holder is the export component or an Excel sheet, which publishes
// the same names: ExportedFields, ExportSource, DataSet, ListView, DBGrid, StringGrid,
// OnlyVisibleFields, Formats, AutoCalcStrType, CaptionRow, UserFormats, ColumnsWidth, Captions,
// ColumnsAlign, SkipRecCount, ExportRecCount, ColumnsLength, OnFetchedRecord.
class TZorbexColumns
{
public:
    using TConvertText = std::function<void(const QString &Text, QString &Result)>;

    TZorbexColumns(QObject *Holder, TConvertText ConvertText);
    ~TZorbexColumns();
    TZorbexColumns(const TZorbexColumns &) = delete;
    TZorbexColumns &operator=(const TZorbexColumns &) = delete;

    QObject *Holder() const { return m_holder; }
    void ConvertText(const QString &Text, QString &Result) const;

    void Clear();
    TZorbexColumn *Add();
    int Count() const { return int(m_items.size()); }
    // Raises EListError outside 0..Count-1.
    TZorbexColumn *Items(int Index) const;
    TZorbexColumn *operator[](int Index) const { return Items(Index); }
    // The first column of that name, compared without regard to case; -1 when none.
    int IndexOfName(const QString &Name) const;
    void ClearFieldFormatNos();
    bool HasBlobs() const;
    // The field of column Index is NULL (data set and grid sources; False for the others).
    bool IsNull(int Index) const;

    // Rebuilds the columns from the source; BLOB and TEXT fields are left out unless IncludeBlobs
    // or named in ExportedFields. An ExportedFields name that the data set lacks raises its
    // field-not-found error.
    void Fill(bool IncludeBlobs);
    // Widens every column to its caption and to the longest raw text in the records the export
    // will write (after SkipRecCount, at most ExportRecCount), firing OnFetchedRecord after each;
    // the source returns to where it stood.
    void AutoCalcColWidth();
    // Calls Visit at each record the export will write (after SkipRecCount, at most
    // ExportRecCount), firing OnFetchedRecord after each; ScannedValue gives a column's raw text
    // there. The source returns to where it stood.
    void ScanRecords(const std::function<void()> &Visit);
    QString ScannedValue(const TZorbexColumn &Column) const;
    // The output text of a non-null Value of Column (FormatValue): a presentation target (formats
    // not Exact) shows its floats as views show them, within the column's width.
    QString FormattedValue(const TZorbexColumn &Column, const QString &Value) const;
    // Per column, the widest word (text between blanks and line breaks) by Measure of the
    // formatted values of the number, date and time columns in the records the export will write
    // (ScanRecords), and with ShortChars > 0 of the other columns' words of at most that many
    // characters (the words a document cannot break); empty for the other columns and without
    // records. Converted: the words as the format's conversion writes them, else as they read.
    QStringList WidestValueWords(const std::function<double(const QString &Word)> &Measure, int ShortChars = 0,
                                 bool Converted = true);

    // The settings the last Fill read.
    const TZorbexSourceRefs &Source() const { return m_source; }
    // Nullptr when the holder publishes no Formats.
    TZorbexFormats *Formats() const { return m_formats; }
    int SkipRecCount() const { return m_skipRecCount; }
    int ExportRecCount() const { return m_exportRecCount; }

private:
    void ReadSettings();
    int SourceColumnCount() const;
    int FindSourceIndex(int I, bool IncludeBlobs) const;
    void SetupColumn(TZorbexColumn &Column) const;

    QObject *m_holder;
    TConvertText m_convertText;
    std::vector<std::unique_ptr<TZorbexColumn>> m_items;

    TZorbexSourceRefs m_source;
    TStringList *m_exportedFields = nullptr;
    bool m_onlyVisibleFields = false;
    TZorbexFormats *m_formats = nullptr;
    bool m_autoCalcStrType = false;
    int m_captionRow = -1;
    TStringList *m_userFormats = nullptr;
    TStringList *m_columnsWidth = nullptr;
    TStringList *m_captions = nullptr;
    TStringList *m_columnsAlign = nullptr;
    int m_skipRecCount = 0;
    int m_exportRecCount = 0;
    TStringList *m_columnsLength = nullptr;
    TExportedRecordEvent m_onFetchedRecord;
    int m_counter = 0;
};

class TZorbexRow;

// One cell of the current row.
class TZorbexCol
{
public:
    QString Name;
    QString Value;
    int ColumnIndex = -1; // the position of its column
    TZorbexRow *Row = nullptr;

    // The output text: the format's conversion of the null text for a NULL field, else (when
    // Formatted) the value by its column's format and type; then the component's GetColData may
    // change it. The converted value is stored in the cell, once per row.
    void GetValue(bool Formatted, QString &Text);
    // The same text before the component's GetColData: for a format whose GetColData adds only
    // what it writes around every cell.
    const QString &ConvertedValue(bool Formatted);

private:
    friend class TZorbexRow;
    bool m_converted = false;
};

// The current row's cells, with a name index (without regard to case; of two cells with one name
// the first is found).
class TZorbexRow
{
public:
    using TGetColData = std::function<void(TZorbexCol &Cell, QString &Text)>;

    TZorbexRow(TZorbexColumns *Columns, TZorbexFormats *Formats, TGetColData GetColData);
    ~TZorbexRow();
    TZorbexRow(const TZorbexRow &) = delete;
    TZorbexRow &operator=(const TZorbexRow &) = delete;

    TZorbexColumns *Columns() const { return m_columns; }
    TZorbexFormats *Formats() const { return m_formats; }

    void Clear();
    // Name is trimmed.
    TZorbexCol *AddCell(const QString &Name, int ColumnIndex);
    void Delete(int Index);
    int Count() const { return int(m_cells.size()); }
    // Raises EListError outside 0..Count-1.
    TZorbexCol *Cells(int Index) const;
    int IndexOfName(const QString &Name) const;
    // The value of the cell of that name, as given (values are not trimmed); an unknown name is
    // ignored.
    void SetValue(const QString &Name, const QString &Value);
    // The value of the cell at Index, as given.
    void SetValueAt(int Index, const QString &Value);
    // The value of the cell at Index, to be set in place (its buffer reused).
    QString &ValueToSet(int Index);

private:
    friend class TZorbexCol;
    void Reindex();

    TZorbexColumns *m_columns;
    TZorbexFormats *m_formats;
    TGetColData m_getColData;
    std::vector<std::unique_ptr<TZorbexCol>> m_cells;
    QHash<QString, int> m_index;
};

// The output text of a non-null value of a column: numbers by Format from their digits (integer
// text that is no number counts as 0; other number text that does not convert raises
// EConvertError), dates and times by Format (a zero date or a time beyond one day in the server's
// form passes as it stands; other text that does not convert raises EConvertError), each then
// through ConvertText; strings through ConvertText; booleans and unknown types unchanged. Blank
// text in a float or date column stays blank. An empty Format leaves a number, date or time as
// the source wrote it (the exact value), through ConvertText. A DisplayWidth of 0 or more formats
// a float or currency value as views show it (FormatDisplayFloat: exponent form where the format
// would hide the number or make it wider than DisplayWidth characters, when above 0, and no digit
// that the text does not hold by Digits); -1 writes the format's text whatever it gives.
QString FormatValue(const QString &Value, const QString &Format, TZorbexColType ColType,
                    const TZorbexColumns::TConvertText &ConvertText, int DisplayWidth = -1,
                    TNumberDigits Digits = {});

// The number a spreadsheet-like file's number cell holds for Text: a data set gives its values in
// the server's form (a point before the decimals), list views and string grids in the user's.
// False for text that is no number, and for a number a double cannot hold exactly (a BIGINT beyond
// 2^53, a DECIMAL of more digits than a double keeps): a reader would round it to 15 digits, so
// such a number goes out as a text cell of its digits.
bool ExactCellNumber(const QString &Text, TZorbexColType Type, TZorbexSource Kind, double &Value);

// The number a spreadsheet's date cell (days from 1 January 1900, the 1900 date system) holds
// for the date of Value and a time of day (a fraction of a day): false for a day before
// 1 March 1900, which readers of that system show as different days; such a date goes out as
// text, as times and zero dates do.
bool SpreadsheetDateSerial(TDateTime Value, double TimeOfDay, double &Serial);

// Whether the cell's text skipped the format's ConvertText: a non-null Boolean or unknown-type
// value goes out as the source gave it, which markup formats still have to escape.
bool CellSkipsConversion(const TZorbexCol &Cell);

// The type a text looks like: ctString for empty text, ctBoolean for TrueText or FalseText (any
// case), ctInteger for a 32-bit integer, ctFloat for a number in the locale's form, ctDate,
// ctTime or ctDateTime for a date and time (the server's form or the locale's), else ctString.
TZorbexColType GuessColType(const QString &Text, const QString &TrueText, const QString &FalseText);

// The digits of the fraction of a second that a date and time text carries ("2024-01-02
// 03:04:05.120000" gives "120000", "10:30:00.5" gives "5"); empty when it carries none. The value
// rule of every target: they follow the seconds of a format that shows seconds and no
// milliseconds of its own (FormatValue; a workbook's date cell shows them, or is text where its
// format cannot).
QString SecondFractionOf(const QString &Text);

// Reads a date and time in the server's form ("2024-05-01 10:30:00.5", "10:30:00") or the locale's
// short date with an optional time, or the locale's time alone; false for anything else.
bool ZorbexTextToDateTime(const QString &Text, TDateTime &Result);

// 0 without a control or text; the width of Text by the font the control publishes as "Canvas"
// (0 when unset); otherwise 8 pixels per character.
int TextWidthOf(const QObject *Control, const QString &Text);
