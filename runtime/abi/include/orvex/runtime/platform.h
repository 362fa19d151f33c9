#ifndef ORVEX_RUNTIME_PLATFORM_H
#define ORVEX_RUNTIME_PLATFORM_H

/* Exports for the host's application shell that need no runtime: the permission
 * screen and platform capability flags, the single-instance handshake, the default
 * recording folder and file browser thumbnails. Any thread may call them, before a
 * runtime is created or after it is destroyed. */

#include "orvex/runtime/types.h"

/* Permission kinds and states. */
#define ORVEX_RUNTIME_PERMISSION_SCREEN_RECORDING 1u
#define ORVEX_RUNTIME_PERMISSION_CAMERA 2u
#define ORVEX_RUNTIME_PERMISSION_MICROPHONE 3u
#define ORVEX_RUNTIME_PERMISSION_ACCESSIBILITY 4u

#define ORVEX_RUNTIME_PERMISSION_STATE_UNKNOWN 0u
#define ORVEX_RUNTIME_PERMISSION_STATE_NOT_APPLICABLE 1u
#define ORVEX_RUNTIME_PERMISSION_STATE_NOT_DETERMINED 2u
#define ORVEX_RUNTIME_PERMISSION_STATE_DENIED 3u
#define ORVEX_RUNTIME_PERMISSION_STATE_RESTRICTED 4u
#define ORVEX_RUNTIME_PERMISSION_STATE_GRANTED 5u

/* One permission of the permission screen. The host sets size to 96; the runtime
 * fills the rest, writing over whatever it held without freeing it. Dispose it
 * before handing it to the get export again; dispose leaves all 96 bytes zero, size
 * included. */
typedef struct OrvexRuntimePlatformPermissionDescriptor
{
    uint32_t size; /* 96 */
    uint32_t kind;
    uint32_t state;
    uint32_t requiredBeforeStartup; /* 0 or 1 */
    uint32_t canRequest;            /* 0 or 1 */
    uint32_t canOpenSettings;       /* 0 or 1 */
    uint32_t reserved0;             /* 0 */
    uint32_t reserved1;
    OrvexRuntimeOwnedString displayName;
    OrvexRuntimeOwnedString instruction;
} OrvexRuntimePlatformPermissionDescriptor;

/* The platform's capability flags, each 0 or 1. */
typedef struct OrvexRuntimePlatformFeatureCatalog
{
    uint32_t size; /* 32 */
    uint32_t windowCaptureExclusion;
    uint32_t systemAudioDucking;
    uint32_t flag3;
    uint32_t flag4;
    uint32_t flag5;
    uint64_t reserved; /* 0 */
} OrvexRuntimePlatformFeatureCatalog;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformPermissionDescriptor) == 96,
                            "OrvexRuntimePlatformPermissionDescriptor size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, kind) == 4,
                            "OrvexRuntimePlatformPermissionDescriptor.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, state) == 8,
                            "OrvexRuntimePlatformPermissionDescriptor.state");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, requiredBeforeStartup) == 12,
                            "OrvexRuntimePlatformPermissionDescriptor.requiredBeforeStartup");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, canRequest) == 16,
                            "OrvexRuntimePlatformPermissionDescriptor.canRequest");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, canOpenSettings) == 20,
                            "OrvexRuntimePlatformPermissionDescriptor.canOpenSettings");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, reserved0) == 24,
                            "OrvexRuntimePlatformPermissionDescriptor.reserved0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, displayName) == 32,
                            "OrvexRuntimePlatformPermissionDescriptor.displayName");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformPermissionDescriptor, instruction) == 64,
                            "OrvexRuntimePlatformPermissionDescriptor.instruction");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformFeatureCatalog) == 32,
                            "OrvexRuntimePlatformFeatureCatalog size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, windowCaptureExclusion) == 4,
                            "OrvexRuntimePlatformFeatureCatalog.windowCaptureExclusion");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, systemAudioDucking) == 8,
                            "OrvexRuntimePlatformFeatureCatalog.systemAudioDucking");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, flag3) == 12,
                            "OrvexRuntimePlatformFeatureCatalog.flag3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, flag4) == 16,
                            "OrvexRuntimePlatformFeatureCatalog.flag4");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, flag5) == 20,
                            "OrvexRuntimePlatformFeatureCatalog.flag5");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformFeatureCatalog, reserved) == 24,
                            "OrvexRuntimePlatformFeatureCatalog.reserved");

/* The release-update panel's state: three truth values (0 or 1) and eight texts,
 * in the order the operations service defines. */
typedef struct OrvexRuntimeReleaseUpdateSnapshot
{
    uint32_t size; /* 272 */
    uint32_t flag1;
    uint32_t flag2;
    uint32_t flag3;
    OrvexRuntimeOwnedString texts[8];
} OrvexRuntimeReleaseUpdateSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReleaseUpdateSnapshot) == 272, "OrvexRuntimeReleaseUpdateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReleaseUpdateSnapshot, flag1) == 4,
                            "OrvexRuntimeReleaseUpdateSnapshot.flag1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReleaseUpdateSnapshot, flag2) == 8,
                            "OrvexRuntimeReleaseUpdateSnapshot.flag2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReleaseUpdateSnapshot, flag3) == 12,
                            "OrvexRuntimeReleaseUpdateSnapshot.flag3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReleaseUpdateSnapshot, texts) == 16,
                            "OrvexRuntimeReleaseUpdateSnapshot.texts");

/* Receives each state the platform reports for a permission asked for use; may run
 * on any thread, also after the request export has returned. */
typedef void (*OrvexRuntimePlatformPermissionCallback)(void* context, uint32_t state);

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_platform_permission_get_count(uint32_t* count);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_platform_permission_get(uint32_t index, OrvexRuntimePlatformPermissionDescriptor* descriptor);
ORVEX_RUNTIME_API void
orvex_runtime_platform_permission_descriptor_dispose(OrvexRuntimePlatformPermissionDescriptor* descriptor);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_platform_permissions_startup_satisfied(uint32_t* satisfied);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_platform_permission_request(uint32_t kind);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_platform_permission_request_for_use(
    uint32_t kind, OrvexRuntimePlatformPermissionCallback callback, void* context);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_platform_permission_open_settings(uint32_t kind);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_platform_feature_catalog_get(OrvexRuntimePlatformFeatureCatalog* catalog);

/* Single instance: acquire writes 1 when this process is the primary instance and
 * 0 when another one runs and has been asked to come forward; consume writes 1 when
 * a second launch asked this instance to come forward since the last call. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_application_instance_acquire(uint32_t* primary);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_application_activation_consume(uint32_t* activated);
ORVEX_RUNTIME_API void orvex_runtime_application_instance_release(void);

/* The user's videos folder. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_recording_default_folder(OrvexRuntimeOwnedString* folder);

/* The thumbnail of a file (zero-terminated UTF-16 path) as encoded image bytes;
 * an empty buffer when there is none. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_file_browser_thumbnail(const OrvexRuntimeChar16* path, uint32_t size,
                                                                          OrvexRuntimeOwnedBuffer* thumbnail);

/* One request of the file browser panel (72 bytes). Texts are zero-terminated UTF-16;
 * null texts and null elements of seenPaths read as empty. */
typedef struct OrvexRuntimeWorkspaceFileBrowserArgs
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* folder; /* null or empty: the last recent folder, else home */
    const OrvexRuntimeChar16* search;
    uint32_t kindFilter; /* 0 all, 1 images, 2 videos, 3 audio, 4 other files */
    uint32_t sortKey;    /* 0 name, 1 size, 2 modification time, 3 kind */
    uint32_t page;       /* pages of 200 entries, from 0 */
    uint32_t options;    /* bit 0 descending order, bit 1 include hidden entries */
    uint32_t operation;  /* 0 list, 1 toggle favourite, 2 record recent, 3 release observer */
    uint32_t reserved1;
    const OrvexRuntimeChar16* observerKey;      /* the host view that watches the folder; null = none */
    const OrvexRuntimeChar16* const* seenPaths; /* paths whose unread marks the host clears */
    uint64_t seenPathCount;                     /* at most 200 */
} OrvexRuntimeWorkspaceFileBrowserArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeWorkspaceFileBrowserArgs) == 72,
                            "OrvexRuntimeWorkspaceFileBrowserArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceFileBrowserArgs, folder) == 8,
                            "OrvexRuntimeWorkspaceFileBrowserArgs.folder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceFileBrowserArgs, kindFilter) == 24,
                            "OrvexRuntimeWorkspaceFileBrowserArgs.kindFilter");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceFileBrowserArgs, operation) == 40,
                            "OrvexRuntimeWorkspaceFileBrowserArgs.operation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceFileBrowserArgs, observerKey) == 48,
                            "OrvexRuntimeWorkspaceFileBrowserArgs.observerKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeWorkspaceFileBrowserArgs, seenPathCount) == 64,
                            "OrvexRuntimeWorkspaceFileBrowserArgs.seenPathCount");

/* Lists a folder for the file browser panel as one JSON text ("{}" for operation 3);
 * a malformed record gives code 1 before the runtime is resolved. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_file_browser_query(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeWorkspaceFileBrowserArgs* args,
                                                                      OrvexRuntimeOwnedString* json);

/* The host's small persistent data. A non-null text saves the assistant history (the
 * output stays zero), a null text loads it into the output. Window sizes come as the
 * stored JSON text; a size is saved under its window identifier. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_assistant_history(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeChar16* text,
                                                                     OrvexRuntimeOwnedString* history);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_desktop_window_sizes(OrvexRuntimeHandle runtime,
                                                                        OrvexRuntimeOwnedString* sizes);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_save_desktop_window_size(OrvexRuntimeHandle runtime,
                                                                            const OrvexRuntimeChar16* identifier,
                                                                            uint32_t width, uint32_t height);

/* The release-update panel (a runtime handle is needed): action 1 to 5 with an
 * optional zero-terminated text, and the panel's snapshot, freed with its dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_release_update_command(OrvexRuntimeHandle runtime, uint32_t action,
                                                                          const OrvexRuntimeChar16* text);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_release_update_snapshot(OrvexRuntimeHandle runtime,
                                                                           OrvexRuntimeReleaseUpdateSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_release_update_snapshot_dispose(OrvexRuntimeReleaseUpdateSnapshot* snapshot);

#endif
