/*
 * The interface between Tidewell and its plugin libraries.
 *
 * A plugin is a Linux shared library that Tidewell loads by the absolute path the user registered.
 * It exports, with C linkage and default visibility, the functions declared at the end of this
 * header: three required ones, three optional ones for plugins that place controls on a page of
 * an object window, and an optional image. Nothing but the records below crosses the boundary:
 * no C++ object is passed by value and no exception may leave an exported function.
 *
 * Texts are zero-terminated UTF-8. Records are plain C structs laid out for LP64; the offsets
 * are pinned below so that a plugin built apart from the host sees the same layout.
 *
 * A plugin links nothing of Tidewell. One that shows windows uses the same Qt 6 libraries as the
 * host: word 0 of the callback table is the host's main window (a QWidget *), which the plugin
 * makes the parent of its windows, and the page handed to the control exports is a QWidget * too.
 */
#ifndef TIDEWELL_PLUGIN_H
#define TIDEWELL_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version. get_plugin_info must store it in TPluginInfo.AbiVersion; a library that
 * does not is not taken for a plugin. */
#define TIDEWELL_PLUGIN_ABI_VERSION 1u

/* The object windows a plugin can be offered in (TPluginInfo.PluginObjectEditors holds bit k for
 * member k). The main window counts as oeNone. */
typedef enum TMyObjectEditor {
    oeNone = 0,
    oeTable = 1,
    oeFunction = 2,
    oeColumn = 3,
    oeIndex = 4,
    oeForeignKey = 5
} TMyObjectEditor;

#define TIDEWELL_OBJECT_EDITOR_BIT(Editor) ((uint8_t)(1u << (unsigned)(Editor)))

/* The column types as the host reports them, by ordinal. */
typedef enum TPluginFieldType {
    pftTinyInt = 0,
    pftSmallInt = 1,
    pftMediumInt = 2,
    pftInteger = 3,
    pftBigInt = 4,
    pftFloat = 5,
    pftDouble = 6,
    pftDecimal = 7,
    pftDate = 8,
    pftDateTime = 9,
    pftTimestamp = 10,
    pftTime = 11,
    pftYear = 12,
    pftChar = 13,
    pftVarChar = 14,
    pftTinyBlob = 15,
    pftBlob = 16,
    pftMediumBlob = 17,
    pftLongBlob = 18,
    pftTinyText = 19,
    pftText = 20,
    pftMediumText = 21,
    pftLongText = 22,
    pftEnum = 23,
    pftSet = 24,
    pftGeometry = 25,
    pftUnknown = 26
} TPluginFieldType;

/* Plugin kinds (TPluginInfo.PluginKind). */
#define TIDEWELL_PLUGIN_KIND_TOOL 0u     /* run from menu items and toolbar buttons */
#define TIDEWELL_PLUGIN_KIND_CONTROLS 1u /* places controls on a page of object windows */

/* What a plugin tells about itself: a buffer of the host that get_plugin_info fills. The host
 * sets every field to the default noted beside it before the call and copies the texts as soon
 * as the call returns, so they need to live only that long. A null text is an empty one.
 * Shortcuts are 16-bit codes: the virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl,
 * 0x8000 Alt. */
typedef struct TPluginInfo {
    uint32_t AbiVersion;             /* 0: TIDEWELL_PLUGIN_ABI_VERSION (host presets 0) */
    uint32_t Reserved0;
    const char *PluginName;          /* 8: its name (caption of its menu node); null */
    const char *Description;         /* 16: shown in the plugins dialog; null */
    uint8_t IsCommonTool;            /* 24: 1 an entry of the main Plugins menu, 0 object tool; 1 */
    uint8_t PluginObjectEditors;     /* 25: the windows it is offered in, a set of bits; 0 */
    uint8_t Reserved1[6];
    const char *MenuCaption;         /* 32: menu caption, button hint, page caption; null */
    uint16_t MenuShortCut;           /* 40: shortcut of its menu item; 0 */
    uint8_t Reserved2[6];
    const char *OptionsMenuCaption;  /* 48: caption of its item in the Options menu; null */
    uint16_t OptionsMenuShortCut;    /* 56: its shortcut; 0 */
    uint16_t PluginKind;             /* 58: TIDEWELL_PLUGIN_KIND_*; 0 */
    uint8_t HasOptions;              /* 60: it has an options entry; 0 */
    uint8_t PlaceOnToolbar;          /* 61: it wants a toolbar button; 1 */
    uint8_t UnloadAfterExecute;      /* 62: free the library after each run; 1 */
    uint8_t Reserved3;
} TPluginInfo;

/* One call's (or one menu item's) context, made and freed by the host; the plugin only reads it. */
typedef struct TPluginContext {
    int32_t DBIndex;                 /* 0: position of the registered database, -1 for none */
    int32_t Reserved0;
    const char *ObjectName;          /* 8: object shown in the calling window; empty for the main
                                        window; lives as long as the record */
    void *Window;                    /* 16: the host window of the item or page (opaque); null for
                                        options entries */
    void *Registration;              /* 24: the host's registration (opaque) */
} TPluginContext;

/* The host callback table: 36 pointer-sized words. Word 0 is the host's main window
 * (QWidget *); words 1 to 35 are host routines or null. The table lives in the host and is
 * handed by address to every call that takes it; a plugin that keeps it copies it. */
#define TIDEWELL_PLUGIN_PROCS_WORDS 36
typedef struct TPluginProcs {
    void *Words[TIDEWELL_PLUGIN_PROCS_WORDS];
} TPluginProcs;

#define TIDEWELL_PLUGIN_APPLICATION_WORD 0

/* ---- the host routines ----
 *
 * Words 1 to 35 of the callback table hold these routines (7, 29, 30 and 31 stay null). A
 * database index is the position of a registered database (from 0). Booleans are int32 0 or 1.
 * Handles are opaque: the host checks every handle it gets back, so a stale, freed or wrong-kind
 * handle (or null) gets the routine's failure answer and changes nothing. No routine lets an
 * error escape: a failure is shown in the host's error box and answered with the failure value
 * noted beside it.
 *
 * Texts from words 2, 3 and 5 live in one shared host buffer, valid until the next call of any
 * of them; texts in the info records live until the same list is asked for again (word 8 for
 * tables, word 11 for that table's fields); the text of a value read (words 25, 26) lives until
 * the next read on that query. Texts the plugin hands over are copied at once. */
enum TPluginProcWord {
    tpwGetDatabaseCount = 1,
    tpwGetDatabaseAlias = 2,
    tpwGetDatabaseName = 3,
    tpwIsDatabaseConnected = 4,
    tpwQuoteName = 5,
    tpwConnectDatabase = 6,
    tpwGetTables = 8,
    tpwGetTableInfo = 9,
    tpwFreeTables = 10,
    tpwGetFields = 11,
    tpwGetFieldInfo = 12,
    tpwFreeFields = 13,
    tpwCreateTransaction = 14,
    tpwStartTransaction = 15,
    tpwCommitTransaction = 16,
    tpwRollbackTransaction = 17,
    tpwFreeTransaction = 18,
    tpwCreateQuery = 19,
    tpwSetQuerySQL = 20,
    tpwExecQuery = 21,
    tpwSetQueryParamCheck = 22,
    tpwSetParamValue = 23,
    tpwSetParamByType = 24,
    tpwGetFieldValueByName = 25,
    tpwGetFieldValue = 26,
    tpwQueryEof = 27,
    tpwQueryNext = 28,
    tpwFreeQuery = 32,
    tpwResetQuery = 33,
    tpwShowError = 34,
    tpwShowInfo = 35
};

/* A value passed to or read from a query. */
#define TIDEWELL_VALUE_EMPTY 0u      /* taken as Null */
#define TIDEWELL_VALUE_NULL 1u
#define TIDEWELL_VALUE_INT32 3u      /* in Int */
#define TIDEWELL_VALUE_DOUBLE 5u     /* in Double */
#define TIDEWELL_VALUE_DATE 7u       /* in Double: days since 30 December 1899, the fraction the time */
#define TIDEWELL_VALUE_INT64 20u     /* in Int (read back for integers outside 32 bits) */
#define TIDEWELL_VALUE_STRING 0x0100u /* Length bytes of UTF-8 text (or raw bytes) at Text */

typedef struct TPluginValue {
    uint32_t Type;                   /* 0: TIDEWELL_VALUE_* */
    uint32_t Reserved0;
    int64_t Int;                     /* 8 */
    double Double;                   /* 16 */
    const char *Text;                /* 24: need not be zero-terminated */
    size_t Length;                   /* 32 */
} TPluginValue;

/* A table as word 9 reports it; the plugin owns the record, the host fills it. */
typedef struct TPluginTableInfo {
    const char *Name;                /* 0 */
    uint16_t TableType;              /* 8: 0 MyISAM, 1 ISAM, 2 HEAP, 3 MERGE, 4 InnoDB, 5 BDB, 6 Gemini */
    uint8_t Reserved0[6];
    const char *Comment;             /* 16 */
    int64_t AutoIncrement;           /* 24 */
    uint32_t AvgRowLength;           /* 32 */
    uint8_t CheckSum;                /* 36 */
    uint8_t DelayKeyWrite;           /* 37 */
    uint8_t Reserved1[2];
    int64_t MaxRows;                 /* 40 */
    int64_t MinRows;                 /* 48 */
    uint8_t PackKeys;                /* 56 */
    uint8_t Reserved2;
    uint16_t RowFormat;              /* 58: 0 default, 1 fixed, 2 dynamic, 3 compressed */
    uint8_t Reserved3[4];
    const char *Union;               /* 64: the MERGE union list */
    const char *TypeName;            /* 72: the engine as the server names it */
} TPluginTableInfo;

/* A column as word 12 reports it; the plugin owns the record, the host fills it. */
typedef struct TPluginFieldInfo {
    const char *Name;                /* 0 */
    int32_t Index;                   /* 8: the index asked for */
    uint16_t FieldType;              /* 12: TPluginFieldType */
    uint8_t Reserved0[2];
    int32_t Size;                    /* 16 */
    int32_t Precision;               /* 20 */
    const char *DefaultValue;        /* 24 */
    uint8_t NotNull;                 /* 32 */
    uint8_t AutoIncrement;           /* 33 */
    uint8_t Binary;                  /* 34 */
    uint8_t Unsigned;                /* 35 */
    uint8_t ZeroFill;                /* 36 */
    uint8_t PriKey;                  /* 37 */
    uint8_t Unique;                  /* 38 */
    uint8_t Reserved1;
    const char *NativeType;          /* 40: the column type as the server reported it */
} TPluginFieldInfo;

/* Word 1: the number of registered databases. */
typedef int32_t (*TPluginGetDatabaseCountProc)(void);
/* Words 2, 3: the alias or database name in the shared buffer; null for a bad index (the buffer
 * stays as it was). */
typedef const char *(*TPluginGetDatabaseTextProc)(int32_t Index);
/* Word 4: 1 when connected; 0, also for a bad index. */
typedef int32_t (*TPluginIsDatabaseConnectedProc)(int32_t Index);
/* Word 5: the name quoted for the database's SQL in the shared buffer; null for a null name or a
 * bad index. */
typedef const char *(*TPluginQuoteNameProc)(const char *Name, int32_t DBIndex);
/* Word 6: connects as the explorer does (tunnel, login, tree): 1 connected now, 0 not (refused,
 * cancelled, bad index), -1 connected already. */
typedef int32_t (*TPluginConnectDatabaseProc)(int32_t Index);
/* Word 8: the tables, read again from the server; *Count their number. Null and 0 for a bad
 * index or a database not connected. */
typedef void *(*TPluginGetTablesProc)(int32_t DBIndex, int32_t *Count);
/* Word 9: fills Info from table Index of the list; 0, or -1 (Info untouched) for a bad list or
 * index. */
typedef int32_t (*TPluginGetTableInfoProc)(void *Tables, int32_t Index, TPluginTableInfo *Info);
/* Words 10, 13: nothing; the lists belong to the host. */
typedef void (*TPluginFreeListProc)(void *List);
/* Word 11: the table's columns, read again from the server; null and 0 for a null name, a bad
 * index, a database not connected or an unknown table. */
typedef void *(*TPluginGetFieldsProc)(int32_t DBIndex, const char *TableName, int32_t *Count);
/* Word 12: fills Info from column Index of the list; 0, or -1 (Info untouched) for a bad list or
 * index. */
typedef int32_t (*TPluginGetFieldInfoProc)(void *Fields, int32_t Index, TPluginFieldInfo *Info);
/* Word 14: a new transaction on the database's connection, without auto-commit; for a bad index
 * one bound to nothing. The plugin frees it (word 18); one freed with work open is rolled back. */
typedef void *(*TPluginCreateTransactionProc)(int32_t DBIndex);
/* Words 15 to 18: start (connecting first; nothing when one is open already), commit, roll back,
 * free. */
typedef void (*TPluginTransactionProc)(void *Transaction);
/* Word 19: a new query on the transaction (the database's, for a valid index). The plugin frees
 * it (word 32). Parameters are ":name" markers, numbered in the order of the text. */
typedef void *(*TPluginCreateQueryProc)(int32_t DBIndex, void *Transaction);
/* Word 20: the query's SQL text. */
typedef void (*TPluginSetQuerySQLProc)(void *Query, const char *SQL);
/* Word 21: runs the statement (no result), starting the transaction when none is open: 1 when it
 * ran. On the server's refusal asks the user whether to continue: 2 yes (the row was not written),
 * 0 no. A lost connection is shown, not asked about, and gives 0 (the transaction is gone). 0 for a
 * bad handle. Non-zero always means "go on". */
enum { kPluginExecStopped = 0, kPluginExecDone = 1, kPluginExecRefused = 2 };
typedef int32_t (*TPluginExecQueryProc)(void *Query);
/* Word 22: whether the SQL text's parameter markers are parameters; 1, or 0 for a bad handle. */
typedef int32_t (*TPluginSetQueryParamCheckProc)(void *Query, int32_t Value);
/* Word 23: parameter Index takes the value as it is. */
typedef void (*TPluginSetParamValueProc)(void *Query, int32_t Index, const TPluginValue *Value);
/* Word 24: parameter Index takes the value converted for a column of FieldType: 0-4 and 12
 * integer, 5-7 float, 8 date, 9 and 10 date and time, 11 time, 13, 14 and 16-22 text, 15 and
 * 23 on the value as it is. */
typedef void (*TPluginSetParamByTypeProc)(void *Query, int32_t Index, int32_t FieldType, const TPluginValue *Value);
/* Words 25, 26: the current record's field; Null for a bad handle, name or index. */
typedef void (*TPluginGetFieldValueByNameProc)(void *Query, const char *FieldName, TPluginValue *Value);
typedef void (*TPluginGetFieldValueProc)(void *Query, int32_t Index, TPluginValue *Value);
/* Word 27: 1 at the end of the result (and without one, and for a bad handle). */
typedef int32_t (*TPluginQueryEofProc)(void *Query);
/* Words 28, 32, 33: next record; free; close and set every parameter to Null. */
typedef void (*TPluginQueryProc)(void *Query);
/* Words 34, 35: the host's error or information box. */
typedef void (*TPluginShowMessageProc)(const char *Msg);

/* ---- exports ---- */

/* Required. */
typedef void (*TGetPluginInfoProc)(TPluginInfo *Info);
typedef void (*TPluginExecuteProc)(const TPluginContext *Context, const TPluginProcs *Procs);
typedef void (*TPluginOptionsExecuteProc)(const TPluginProcs *Procs);
/* Optional, for controls plugins: Page is the QWidget * of a tab page the host made; the plugin
 * removes its controls from it in plugin_destroy_controls, then the host frees the page. */
typedef void (*TPluginControlsProc)(const TPluginContext *Context, const TPluginProcs *Procs, void *Page);
/* Optional: the bytes of an image file (PNG or BMP) for its menu items and buttons, living as
 * long as the library; *Size receives their number. An image without alpha is transparent where
 * it has the colour of its bottom-left pixel. */
typedef const unsigned char *(*TGetPluginImageProc)(size_t *Size);

#define TIDEWELL_PLUGIN_EXPORT __attribute__((visibility("default")))

TIDEWELL_PLUGIN_EXPORT void get_plugin_info(TPluginInfo *Info);
TIDEWELL_PLUGIN_EXPORT void plugin_execute(const TPluginContext *Context, const TPluginProcs *Procs);
TIDEWELL_PLUGIN_EXPORT void plugin_options_execute(const TPluginProcs *Procs);

/* ---- the layout every side relies on ---- */
#ifdef __cplusplus
#define TIDEWELL_PLUGIN_ASSERT(Cond, Text) static_assert(Cond, Text)
#else
#define TIDEWELL_PLUGIN_ASSERT(Cond, Text) _Static_assert(Cond, Text)
#endif

TIDEWELL_PLUGIN_ASSERT(sizeof(void *) == 8, "the plugin interface is laid out for LP64");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginInfo) == 64, "TPluginInfo size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, PluginName) == 8, "TPluginInfo.PluginName");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, Description) == 16, "TPluginInfo.Description");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, IsCommonTool) == 24, "TPluginInfo.IsCommonTool");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, PluginObjectEditors) == 25, "TPluginInfo.PluginObjectEditors");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, MenuCaption) == 32, "TPluginInfo.MenuCaption");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, MenuShortCut) == 40, "TPluginInfo.MenuShortCut");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, OptionsMenuCaption) == 48, "TPluginInfo.OptionsMenuCaption");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, OptionsMenuShortCut) == 56, "TPluginInfo.OptionsMenuShortCut");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, PluginKind) == 58, "TPluginInfo.PluginKind");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, HasOptions) == 60, "TPluginInfo.HasOptions");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, PlaceOnToolbar) == 61, "TPluginInfo.PlaceOnToolbar");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginInfo, UnloadAfterExecute) == 62, "TPluginInfo.UnloadAfterExecute");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginContext) == 32, "TPluginContext size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginContext, ObjectName) == 8, "TPluginContext.ObjectName");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginContext, Window) == 16, "TPluginContext.Window");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginContext, Registration) == 24, "TPluginContext.Registration");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginProcs) == 36 * 8, "TPluginProcs size");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginValue) == 40, "TPluginValue size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginValue, Int) == 8, "TPluginValue.Int");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginValue, Double) == 16, "TPluginValue.Double");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginValue, Text) == 24, "TPluginValue.Text");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginValue, Length) == 32, "TPluginValue.Length");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginTableInfo) == 80, "TPluginTableInfo size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, Comment) == 16, "TPluginTableInfo.Comment");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, AutoIncrement) == 24, "TPluginTableInfo.AutoIncrement");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, AvgRowLength) == 32, "TPluginTableInfo.AvgRowLength");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, CheckSum) == 36, "TPluginTableInfo.CheckSum");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, MaxRows) == 40, "TPluginTableInfo.MaxRows");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, MinRows) == 48, "TPluginTableInfo.MinRows");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, PackKeys) == 56, "TPluginTableInfo.PackKeys");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, RowFormat) == 58, "TPluginTableInfo.RowFormat");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, Union) == 64, "TPluginTableInfo.Union");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginTableInfo, TypeName) == 72, "TPluginTableInfo.TypeName");
TIDEWELL_PLUGIN_ASSERT(sizeof(TPluginFieldInfo) == 48, "TPluginFieldInfo size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, Index) == 8, "TPluginFieldInfo.Index");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, FieldType) == 12, "TPluginFieldInfo.FieldType");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, Size) == 16, "TPluginFieldInfo.Size");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, Precision) == 20, "TPluginFieldInfo.Precision");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, DefaultValue) == 24, "TPluginFieldInfo.DefaultValue");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, NotNull) == 32, "TPluginFieldInfo.NotNull");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, Unique) == 38, "TPluginFieldInfo.Unique");
TIDEWELL_PLUGIN_ASSERT(offsetof(TPluginFieldInfo, NativeType) == 40, "TPluginFieldInfo.NativeType");

#ifdef __cplusplus
}
#endif

#endif /* TIDEWELL_PLUGIN_H */
