#pragma once

#include "plugins/TidewellPlugin.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Date-time values as the plugin interface carries them: days since 30 December 1899, the
// fraction being the time of day.
double DateToDays(const QDate &Date);
QDate DaysToDate(double Days);
double TimeToDays(const QTime &Time);

// The integer range a column of the type starts with: the type's own range, 0 to the unsigned
// maximum for UNSIGNED columns; at most the 32-bit signed range; 0 to 0 for other types.
int32_t GetIntTypeMin(int FieldType, bool Unsigned = false);
int32_t GetIntTypeMax(int FieldType, bool Unsigned = false);

// The members of an ENUM (or SET) column from its type as the server reports it,
// e.g. enum('a','it''s','back\\slash').
QStringList EnumMembers(const QString &NativeType);

// How values are made for one column of the table shown.
struct TTestField {
    enum TGenType : int32_t { gtRandom = 0, gtFromList = 1 };

    QString Name;
    int32_t FieldType = pftUnknown;
    // The column type as the server reports it.
    QString NativeType;
    // Shown and stored only.
    int32_t Precision = 0;
    bool Fixed = true;
    int32_t MinInt = 0;
    int32_t MaxInt = 0;
    int32_t MinLength = 0;
    int32_t MaxLength = 0;
    // Decimal digits before the point of random floats.
    int32_t Digits = 0;
    double MinDate = 0;
    double MaxDate = 0;
    double MinTime = 0;
    double MaxTime = 0;
    bool IncludeTime = false;
    int32_t StartChar = 32;
    int32_t EndChar = 127;
    int32_t GenType = gtRandom;
    // None until first needed; an ENUM column's list then starts with the column's members.
    std::optional<QStringList> ValueList;

    // The record of a column as the host reports it, with today's date ranges.
    static TTestField FromFieldInfo(const TPluginFieldInfo &Info, const QDate &Today = QDate::currentDate());
    // The value list, made when the column has none yet.
    QStringList &EnsureValueList();
};
