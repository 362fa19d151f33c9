#ifndef ORVEX_RUNTIME_AUDIO_H
#define ORVEX_RUNTIME_AUDIO_H

/* The runtime's audio control surface for the host: the VST3 plug-ins installed on
 * the machine and the editor windows of the plug-ins that VST3 audio filters run. */

#include "orvex/runtime/types.h"

/* One installed plug-in bundle. Every text view points into the catalog's owner; an
 * empty text is a view with null data and length 0. */
typedef struct OrvexRuntimeAudioVst3PluginView
{
    uint32_t size; /* 160 */
    uint32_t reserved0;
    OrvexRuntimeTextView name;       /* the bundle's file name without its extension */
    OrvexRuntimeTextView vendor;     /* "Unknown" */
    OrvexRuntimeTextView format;     /* "VST3" */
    OrvexRuntimeTextView status;     /* "Available" */
    OrvexRuntimeTextView path;       /* the full path of the bundle */
    OrvexRuntimeTextView searchRoot; /* the plug-in folder it was found under */
    uint64_t reserved;
} OrvexRuntimeAudioVst3PluginView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3PluginView) == 160, "OrvexRuntimeAudioVst3PluginView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, name) == 8,
                            "OrvexRuntimeAudioVst3PluginView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, vendor) == 32,
                            "OrvexRuntimeAudioVst3PluginView.vendor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, format) == 56,
                            "OrvexRuntimeAudioVst3PluginView.format");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, status) == 80,
                            "OrvexRuntimeAudioVst3PluginView.status");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, path) == 104,
                            "OrvexRuntimeAudioVst3PluginView.path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, searchRoot) == 128,
                            "OrvexRuntimeAudioVst3PluginView.searchRoot");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, reserved) == 152,
                            "OrvexRuntimeAudioVst3PluginView.reserved");

/* The host sets size to 40; the runtime writes the rest. The entries are sorted by
 * name, then path (both without regard to case), and live until the dispose. */
typedef struct OrvexRuntimeAudioVst3PluginCatalogSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeAudioVst3PluginView* plugins; /* null when there are none */
    uint64_t pluginCount;
    uint64_t reserved;
    void* owner;
} OrvexRuntimeAudioVst3PluginCatalogSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3PluginCatalogSnapshot) == 40,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, plugins) == 8,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.plugins");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, pluginCount) == 16,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.pluginCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, reserved) == 24,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, owner) == 32,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.owner");

/* Opens (or raises) the editor of the plug-in instance a VST3 filter runs. */
typedef struct OrvexRuntimeAudioVst3EditorArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* pluginPath;  /* zero-terminated, required */
    const OrvexRuntimeChar16* instanceKey; /* zero-terminated, required */
    void* ownerWindow;                     /* the host window to own the editor; may be null */
    uint32_t flags;                        /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioVst3EditorArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3EditorArgs) == 40, "OrvexRuntimeAudioVst3EditorArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, pluginPath) == 8,
                            "OrvexRuntimeAudioVst3EditorArgs.pluginPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, instanceKey) == 16,
                            "OrvexRuntimeAudioVst3EditorArgs.instanceKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, ownerWindow) == 24,
                            "OrvexRuntimeAudioVst3EditorArgs.ownerWindow");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, flags) == 32,
                            "OrvexRuntimeAudioVst3EditorArgs.flags");

/* Scans $HOME/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3 afresh on the caller's
 * thread (nothing is cached). Code 1 for a null snapshot or a size other than 40 (the
 * record is left as it is). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_discover_vst3_plugins(
    OrvexRuntimeHandle runtime, OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot);
/* Null is ignored; the record is zeroed with size 40, so disposing twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_audio_vst3_plugin_catalog_dispose(OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot);
/* Code 1 for a record out of contract (checked before the handle) and for arguments
 * the bridge refused; code 8 when the bridge is missing or failed (a plug-in without
 * an editor, a window that could not be shown). May block for up to 12 seconds. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_show_vst3_editor(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeAudioVst3EditorArgs* args);

#endif
