#ifndef ORVEX_RUNTIME_AUDIO_H
#define ORVEX_RUNTIME_AUDIO_H

/* The runtime's audio control surface for the host: output taps that pull the
 * finished mix of one bus block by block, the VST3 plug-ins installed on the machine
 * and the editor windows of the plug-ins that VST3 audio filters run. */

#include "orvex/runtime/media_records.h"
#include "orvex/runtime/types.h"

/* Registers a tap on one bus. Everything is copied; the record and its texts may be
 * freed when the call returns. */
typedef struct OrvexRuntimeAudioOutputTapRegisterArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;                   /* chosen by the caller, required */
    uint32_t busId;                                    /* 0 (master) to 8 */
    uint32_t queueDepth;                               /* blocks held unread; 0 means 64 */
    const OrvexRuntimeChar16* const* excludedInputIds; /* inputs left out of the mix (mix-minus) */
    uint64_t excludedInputCount;                       /* at most 4096 */
    uint32_t flags;                                    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapRegisterArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapRegisterArgs) == 48,
                            "OrvexRuntimeAudioOutputTapRegisterArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, busId) == 16,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.busId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, queueDepth) == 20,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.queueDepth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, excludedInputIds) == 24,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.excludedInputIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, excludedInputCount) == 32,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.excludedInputCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, flags) == 40,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.flags");

/* Takes the tap's oldest unread block. tapId, samples, sampleCapacity and flags are
 * the caller's; the runtime writes the rest. */
typedef struct OrvexRuntimeAudioOutputTapReadArgs
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;
    float* samples;
    uint32_t sampleCapacity; /* in floats */
    uint32_t sampleCount;    /* frames times channels, interleaved */
    uint32_t sampleRate;
    uint32_t channelCount;
    uint64_t blockFrames;
    uint64_t blockSequence; /* from 1; a gap means blocks were dropped; 0 when none was read */
    OrvexRuntimeMediaTime startTime;
    OrvexRuntimeMediaTime duration;
    uint32_t flags; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapReadArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapReadArgs) == 128,
                            "OrvexRuntimeAudioOutputTapReadArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapReadArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, samples) == 16,
                            "OrvexRuntimeAudioOutputTapReadArgs.samples");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleCapacity) == 24,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleCapacity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleCount) == 28,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleRate) == 32,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, channelCount) == 36,
                            "OrvexRuntimeAudioOutputTapReadArgs.channelCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, blockFrames) == 40,
                            "OrvexRuntimeAudioOutputTapReadArgs.blockFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, blockSequence) == 48,
                            "OrvexRuntimeAudioOutputTapReadArgs.blockSequence");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, startTime) == 56,
                            "OrvexRuntimeAudioOutputTapReadArgs.startTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, duration) == 88,
                            "OrvexRuntimeAudioOutputTapReadArgs.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, flags) == 120,
                            "OrvexRuntimeAudioOutputTapReadArgs.flags");

typedef struct OrvexRuntimeAudioOutputTapRemoveArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;
    uint32_t flags; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapRemoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapRemoveArgs) == 24,
                            "OrvexRuntimeAudioOutputTapRemoveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRemoveArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapRemoveArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRemoveArgs, flags) == 16,
                            "OrvexRuntimeAudioOutputTapRemoveArgs.flags");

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

/* Code 1 for a record out of contract (checked before the handle), an unknown bus, or
 * exclusions that are too many or empty; code 8 without an audio graph. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_audio_register_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRegisterArgs* args);
/* At most one block a call. Nothing queued (or an unknown tap): code 0 with every
 * output 0. A buffer too small: code 1 with the outputs filled and no samples copied;
 * that block is gone and the next read returns the following one. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_read_output_tap(OrvexRuntimeHandle runtime,
                                                                         OrvexRuntimeAudioOutputTapReadArgs* args);
/* An unknown tap id is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_audio_remove_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRemoveArgs* args);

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
