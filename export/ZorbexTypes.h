#pragma once

// The export suite's enumerations and event types.

#include "export/ZorbexCommon.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>

class TZorbexRow;

namespace ZorbexTypes {
Q_NAMESPACE

// The value type of an export column. The order matters: the types before ctString are numbers or
// dates, the first four numbers.
enum TZorbexColType { ctInteger, ctLargeInt, ctFloat, ctCurrency, ctDate, ctTime, ctDateTime, ctString, ctBoolean, ctUnknown };
Q_ENUM_NS(TZorbexColType)

enum TZorbexColAlign { caLeft, caCenter, caRight };
Q_ENUM_NS(TZorbexColAlign)

// Which of the four source references an export reads.
enum TZorbexSource { esDataSet, esListView, esDBGrid, esStringGrid };
Q_ENUM_NS(TZorbexSource)
} // namespace ZorbexTypes

using ZorbexTypes::TZorbexColAlign;
using ZorbexTypes::TZorbexColType;
using ZorbexTypes::TZorbexSource;
using enum ZorbexTypes::TZorbexColType;
using enum ZorbexTypes::TZorbexColAlign;
using enum ZorbexTypes::TZorbexSource;

// Events of the export components. Sender is the component (or, for OnFetchedRecord, the holder of
// the columns: the component or an Excel sheet).
using TZorbexNotifyEvent = std::function<void(QObject *Sender)>;
// RecNo: see the component's events.
using TExportedRecordEvent = std::function<void(QObject *Sender, int RecNo)>;
// CanContinue comes in False; True resumes an aborted export.
using TZorbexStopEvent = std::function<void(QObject *Sender, bool &CanContinue)>;
using TGetExportTextEvent = std::function<void(QObject *Sender, int ColNo, QString &Text)>;
using TGetCellParamsEvent = std::function<void(QObject *Sender, int RecNo, int ColNo, const QString &Value,
                                               TZorbexColAlign &Align, TFont &AFont, TColor &Background)>;
// Accept comes in True; False leaves the row out.
using TBeforeExportRowEvent = std::function<void(QObject *Sender, TZorbexRow &Row, bool &Accept)>;

Q_DECLARE_METATYPE(TZorbexNotifyEvent)
Q_DECLARE_METATYPE(TExportedRecordEvent)
Q_DECLARE_METATYPE(TZorbexStopEvent)
Q_DECLARE_METATYPE(TGetExportTextEvent)
Q_DECLARE_METATYPE(TGetCellParamsEvent)
Q_DECLARE_METATYPE(TBeforeExportRowEvent)
