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

#ifdef __cplusplus
}
#endif

#endif /* TIDEWELL_PLUGIN_H */
