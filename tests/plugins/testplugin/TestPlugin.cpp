// A plugin library for the plugin host's tests. One source gives several libraries; the
// definition TW_TEST_PLUGIN_<variant> picks what this one reports and exports. Every call is
// reported to the host through word 35 of the callback table when the test puts its probe there.
#include "plugins/TidewellPlugin.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

using TProbe = void (*)(const char *Event, const void *Arg);
constexpr int kProbeWord = 35;

void probe(const TPluginProcs *Procs, const char *Event, const void *Arg)
{
    if (Procs && Procs->Words[kProbeWord])
        reinterpret_cast<TProbe>(Procs->Words[kProbeWord])(Event, Arg);
}

} // namespace

extern "C" {

TIDEWELL_PLUGIN_EXPORT void get_plugin_info(TPluginInfo *Info)
{
#if defined(TW_TEST_PLUGIN_BADABI)
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION + 1;
    Info->PluginName = "Other Interface";
#elif defined(TW_TEST_PLUGIN_UNTOUCHED)
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION;
#elif defined(TW_TEST_PLUGIN_CONTROLS)
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION;
    Info->PluginName = "Controls";
    Info->Description = "A page in table windows";
    Info->IsCommonTool = 1;
    Info->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeTable);
    Info->MenuCaption = "&Controls";
    Info->PluginKind = TIDEWELL_PLUGIN_KIND_CONTROLS;
#else
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION;
    Info->PluginName = "Full Tool";
    Info->Description = "Every export, with an image";
    Info->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeNone) | TIDEWELL_OBJECT_EDITOR_BIT(oeTable);
    Info->MenuCaption = "F&ull &Tool";
    Info->MenuShortCut = 0x4000 | 'U';
    Info->OptionsMenuCaption = "Full Tool &Options";
    Info->OptionsMenuShortCut = 0x2000 | 0x4000 | 'O';
    Info->HasOptions = 1;
#endif
}

TIDEWELL_PLUGIN_EXPORT void plugin_execute(const TPluginContext *Context, const TPluginProcs *Procs)
{
    probe(Procs, "execute", Context);
#if defined(TW_TEST_PLUGIN_FULL)
    // A window of the plugin belongs to the host's main window and is gone before the call ends.
    auto *owner = static_cast<QWidget *>(Procs->Words[TIDEWELL_PLUGIN_APPLICATION_WORD]);
    auto *window = new QDialog(owner);
    window->setObjectName(QStringLiteral("fmFullTool"));
    probe(Procs, "window", window);
    delete window;
#endif
}

#if !defined(TW_TEST_PLUGIN_NOOPTIONS)
TIDEWELL_PLUGIN_EXPORT void plugin_options_execute(const TPluginProcs *Procs)
{
    probe(Procs, "options", Procs);
}
#endif

#if defined(TW_TEST_PLUGIN_FULL) || defined(TW_TEST_PLUGIN_CONTROLS)
TIDEWELL_PLUGIN_EXPORT void plugin_create_controls(const TPluginContext *Context, const TPluginProcs *Procs, void *Page)
{
    auto *label = new QLabel(QString::fromUtf8(Context->ObjectName), static_cast<QWidget *>(Page));
    label->setObjectName(QStringLiteral("laPluginObject"));
    probe(Procs, "create", Page);
}

TIDEWELL_PLUGIN_EXPORT void plugin_refresh_controls(const TPluginContext *, const TPluginProcs *Procs, void *Page)
{
    probe(Procs, "refresh", Page);
}

TIDEWELL_PLUGIN_EXPORT void plugin_destroy_controls(const TPluginContext *, const TPluginProcs *Procs, void *Page)
{
    probe(Procs, "destroy", Page);
    qDeleteAll(static_cast<QWidget *>(Page)->findChildren<QLabel *>(QStringLiteral("laPluginObject")));
}
#endif

#if defined(TW_TEST_PLUGIN_FULL)
// 16 x 16 without alpha: magenta (the bottom-left colour, so transparent) around a blue square.
TIDEWELL_PLUGIN_EXPORT const unsigned char *get_plugin_image(size_t *Size)
{
    static const QByteArray bytes = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        QPainter(&image).fillRect(4, 4, 8, 8, QColor(0, 0, 255));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }();
    *Size = size_t(bytes.size());
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}
#endif

} // extern "C"
