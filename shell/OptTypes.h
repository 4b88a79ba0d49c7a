#pragma once

#include "platform/classes/EnumSet.h"

#include <QObject>

// The enumerations and sets of the settings. Enumerations and sets are stored under their
// members' names, so the names below belong to the stored format and never change.
//
// Code uses the ordinal enumerations (member k = k) and TEnumSet sets. The published properties
// of the settings use the bit forms in OptSets, whose members carry the same names.

namespace OptTypes {
Q_NAMESPACE

// Editor switches (set TEditorOptions).
enum TEditorOption {
    myeoAutoIndent, myeoInsertMode, myeoSyntaxHighlight, myeoFindTextAtCursor, myeoShowHyperlinks, myeoShowLineNums
};
Q_ENUM_NS(TEditorOption)

// Letter case of inserted completions.
enum TEditorCodeCase { eccLower, eccUpper, eccFirstUpper };
Q_ENUM_NS(TEditorCodeCase)

// Order of the completion list.
enum TEditorQuickCodeSort { qsByScope, qsByName };
Q_ENUM_NS(TEditorQuickCodeSort)

// Questions the program asks (set TEnvConfirmations).
enum TEnvConfirmation { encSaveObject, encExitEditor, encDropObject, encAppExit, encSuccessCompile };
Q_ENUM_NS(TEnvConfirmation)

// How far a child window is maximized. Of a fixed type: Qt's property system writes any ordinal
// into it, and the options dialog takes one outside the list as the first choice.
enum TEnvZoomOptions : int { zooFullScreen, zooMainForm, zooMainInspector };
Q_ENUM_NS(TEnvZoomOptions)

// What the SQL Assistant shows for a table.
enum TEnvTableDetails { tdFields, tdIndices, tdStatus };
Q_ENUM_NS(TEnvTableDetails)

// What the toolbar's object buttons do.
enum TEnvBtnsAction { bacCreateNew, bacShowLast };
Q_ENUM_NS(TEnvBtnsAction)

// SQL Editor switches (set TEnvSQLEditorOptions).
enum TEnvSQLEditorOption { sqleFetchAll, sqleExplainQuery };
Q_ENUM_NS(TEnvSQLEditorOption)

// SQL Script switches (set TEnvSQLScriptOptions).
enum TEnvSQLScriptOption { sqlsAbortOnError, sqlsRollbackOnAbort };
Q_ENUM_NS(TEnvSQLScriptOption)

// What happens to an open transaction when the user is not asked.
enum TEncTransactConfirm { tcCommit, tcRollback };
Q_ENUM_NS(TEncTransactConfirm)

// Operations the SQL monitor records (set TEnvSQLMonitorOperations).
enum TEnvSQLMonitorOperation { sqlmConnect, sqlmDisconnect, sqlmBegin, sqlmCommit, sqlmRollback, sqlmShow, sqlmExecute };
Q_ENUM_NS(TEnvSQLMonitorOperation)

// Border of the designer's table objects.
enum TBorderKind { edgeBump, edgeEtched, edgeRaised, edgeSunken };
Q_ENUM_NS(TBorderKind)
} // namespace OptTypes

using OptTypes::TBorderKind;
using OptTypes::TEditorCodeCase;
using OptTypes::TEditorOption;
using OptTypes::TEditorQuickCodeSort;
using OptTypes::TEncTransactConfirm;
using OptTypes::TEnvBtnsAction;
using OptTypes::TEnvConfirmation;
using OptTypes::TEnvSQLEditorOption;
using OptTypes::TEnvSQLMonitorOperation;
using OptTypes::TEnvSQLScriptOption;
using OptTypes::TEnvTableDetails;
using OptTypes::TEnvZoomOptions;
using enum OptTypes::TBorderKind;
using enum OptTypes::TEditorCodeCase;
using enum OptTypes::TEditorOption;
using enum OptTypes::TEditorQuickCodeSort;
using enum OptTypes::TEncTransactConfirm;
using enum OptTypes::TEnvBtnsAction;
using enum OptTypes::TEnvConfirmation;
using enum OptTypes::TEnvSQLEditorOption;
using enum OptTypes::TEnvSQLMonitorOperation;
using enum OptTypes::TEnvSQLScriptOption;
using enum OptTypes::TEnvTableDetails;
using enum OptTypes::TEnvZoomOptions;

using TEditorOptions = TEnumSet<TEditorOption>;
using TEnvConfirmations = TEnumSet<TEnvConfirmation>;
using TEnvSQLEditorOptions = TEnumSet<TEnvSQLEditorOption>;
using TEnvSQLScriptOptions = TEnumSet<TEnvSQLScriptOption>;
using TEnvSQLMonitorOperations = TEnumSet<TEnvSQLMonitorOperation>;

// The look options of the visual schemes: bars and menus, trees and lists, edit controls and
// check boxes, page controls and buttons. They stay in their namespace (SchemeTypes::bmsFlat):
// several of their names would clash with the controls' own.
namespace SchemeTypes {
Q_NAMESPACE

enum TBarManagerStyle { bmsStandard, bmsEnhanced, bmsFlat, bmsThemed, bmsGradient, bmsUseLookAndFeel };
Q_ENUM_NS(TBarManagerStyle)

enum TMenuAnimations { maNone, maRandom, maUnfold, maSlide, maFade };
Q_ENUM_NS(TMenuAnimations)

// The two look-and-feel kinds share member names in different orders, hence scoped.
enum class TTreeLookAndFeel { lfStandard, lfFlat, lfUltraFlat };
Q_ENUM_NS(TTreeLookAndFeel)

enum class TButtonKind { lfFlat, lfStandard, lfUltraFlat };
Q_ENUM_NS(TButtonKind)

enum TEditBorderStyle { xbsNone, xbsSingle, xbsThick, xbsFlat, xbs3D };
Q_ENUM_NS(TEditBorderStyle)

enum TEditButtonStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat };
Q_ENUM_NS(TEditButtonStyle)

enum TEditButtonTransparence { ebtNone, ebtInactive, ebtAlways, ebtHideInactive };
Q_ENUM_NS(TEditButtonTransparence)

// The edges of an edit control that are drawn (set TEditEdges).
enum TEditEdge { edgLeft, edgTop, edgRight, edgBottom };
Q_ENUM_NS(TEditEdge)

enum TPageTabStyle { ctsTabs, ctsButtons, ctsFlatButtons, ctsFlat };
Q_ENUM_NS(TPageTabStyle)
} // namespace SchemeTypes

using TEditEdges = TEnumSet<SchemeTypes::TEditEdge>;
inline constexpr TEditEdges AllEdges{SchemeTypes::edgLeft, SchemeTypes::edgTop, SchemeTypes::edgRight,
                                     SchemeTypes::edgBottom};

// The stored forms of the sets: member k is bit k, under the member's name.
namespace OptSets {
Q_NAMESPACE

enum TEditorOption {
    myeoAutoIndent = 1 << OptTypes::myeoAutoIndent,
    myeoInsertMode = 1 << OptTypes::myeoInsertMode,
    myeoSyntaxHighlight = 1 << OptTypes::myeoSyntaxHighlight,
    myeoFindTextAtCursor = 1 << OptTypes::myeoFindTextAtCursor,
    myeoShowHyperlinks = 1 << OptTypes::myeoShowHyperlinks,
    myeoShowLineNums = 1 << OptTypes::myeoShowLineNums,
};
Q_DECLARE_FLAGS(TEditorOptions, TEditorOption)
Q_FLAG_NS(TEditorOptions)

enum TEnvConfirmation {
    encSaveObject = 1 << OptTypes::encSaveObject,
    encExitEditor = 1 << OptTypes::encExitEditor,
    encDropObject = 1 << OptTypes::encDropObject,
    encAppExit = 1 << OptTypes::encAppExit,
    encSuccessCompile = 1 << OptTypes::encSuccessCompile,
};
Q_DECLARE_FLAGS(TEnvConfirmations, TEnvConfirmation)
Q_FLAG_NS(TEnvConfirmations)

enum TEnvSQLEditorOption {
    sqleFetchAll = 1 << OptTypes::sqleFetchAll,
    sqleExplainQuery = 1 << OptTypes::sqleExplainQuery,
};
Q_DECLARE_FLAGS(TEnvSQLEditorOptions, TEnvSQLEditorOption)
Q_FLAG_NS(TEnvSQLEditorOptions)

enum TEnvSQLScriptOption {
    sqlsAbortOnError = 1 << OptTypes::sqlsAbortOnError,
    sqlsRollbackOnAbort = 1 << OptTypes::sqlsRollbackOnAbort,
};
Q_DECLARE_FLAGS(TEnvSQLScriptOptions, TEnvSQLScriptOption)
Q_FLAG_NS(TEnvSQLScriptOptions)

enum TEnvSQLMonitorOperation {
    sqlmConnect = 1 << OptTypes::sqlmConnect,
    sqlmDisconnect = 1 << OptTypes::sqlmDisconnect,
    sqlmBegin = 1 << OptTypes::sqlmBegin,
    sqlmCommit = 1 << OptTypes::sqlmCommit,
    sqlmRollback = 1 << OptTypes::sqlmRollback,
    sqlmShow = 1 << OptTypes::sqlmShow,
    sqlmExecute = 1 << OptTypes::sqlmExecute,
};
Q_DECLARE_FLAGS(TEnvSQLMonitorOperations, TEnvSQLMonitorOperation)
Q_FLAG_NS(TEnvSQLMonitorOperations)

enum TEditEdge {
    edgLeft = 1 << SchemeTypes::edgLeft,
    edgTop = 1 << SchemeTypes::edgTop,
    edgRight = 1 << SchemeTypes::edgRight,
    edgBottom = 1 << SchemeTypes::edgBottom,
};
Q_DECLARE_FLAGS(TEditEdges, TEditEdge)
Q_FLAG_NS(TEditEdges)
} // namespace OptSets
