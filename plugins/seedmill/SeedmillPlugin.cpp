// The library's exports. Everything else in the library is local (see seedmill.map).
#include "plugins/TidewellPlugin.h"
#include "plugins/seedmill/HostProcs.h"
#include "plugins/seedmill/PlugImage.h"
#include "plugins/seedmill/PluginForm.h"

#include <QWidget>
#include <exception>

namespace {

TPluginFormFactory gFactory = nullptr;

// Texts the host copies after get_plugin_info returns; static, so they outlive the call anyway.
constexpr char kPluginName[] = "Seedmill";
constexpr char kDescription[] = "Seedmill plugin allows you to generate and insert test data into tables.";
constexpr char kMenuCaption[] = "&Seedmill";

} // namespace

void SetPluginFormFactory(TPluginFormFactory Factory)
{
    gFactory = Factory;
}

TPluginFormFactory PluginFormFactory()
{
    return gFactory;
}

extern "C" {

TIDEWELL_PLUGIN_EXPORT void get_plugin_info(TPluginInfo *Info)
{
    if (!Info)
        return;
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION;
    Info->PluginName = kPluginName;
    Info->Description = kDescription;
    Info->MenuCaption = kMenuCaption;
    // The main window counts as no object window: without it the host gives the plugin's
    // command no toolbar button there, whatever PlaceOnToolbar says.
    Info->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeNone);
    Info->PlaceOnToolbar = 1;
    Info->UnloadAfterExecute = 1;
}

TIDEWELL_PLUGIN_EXPORT const unsigned char *get_plugin_image(size_t *Size)
{
    size_t size = 0;
    const unsigned char *bytes = PlugImageBytes(size);
    if (Size)
        *Size = size;
    return bytes;
}

TIDEWELL_PLUGIN_EXPORT void plugin_execute(const TPluginContext *, const TPluginProcs *Procs)
{
    if (!Procs)
        return;
    // Nothing may leave the library: the host's error box shows what went wrong.
    const THostProcs host(*Procs);
    try {
        if (!gFactory) {
            host.ShowError(QStringLiteral("The generator window is not available in this build of the plugin."));
            return;
        }
        auto *parent = static_cast<QWidget *>(host.ApplicationWindow());
        // The window keeps its own copy of the table; it is freed however the modal loop ends.
        std::unique_ptr<QDialog> window = gFactory(parent, *Procs);
        if (window)
            window->exec();
    } catch (const std::exception &error) {
        try {
            host.ShowError(QString::fromUtf8(error.what()));
        } catch (...) {
        }
    } catch (...) {
    }
}

TIDEWELL_PLUGIN_EXPORT void plugin_options_execute(const TPluginProcs *)
{
}

} // extern "C"
