#ifndef ORVEX_AUTOMATION_AUTOMATION_H
#define ORVEX_AUTOMATION_AUTOMATION_H

/* Orvex.Native.Automation: the command registry of a live runtime, its command
 * catalog and the synchronous execution of commands.
 *
 * Every record begins with its own size in bytes, which the library compares with
 * the exact size below. Texts are UTF-16. Every export that returns a status
 * returns it by value; the caller frees it with orvex_automation_status_dispose.
 * Output records are written whole on success and left untouched on failure. No
 * exception leaves the library: a failure caught at an export writes one line to
 * standard error and answers status 7. */

#include "orvex/runtime/platform.h"
#include "orvex/runtime/types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVEX_AUTOMATION_STATIC_ASSERT(condition, message) static_assert(condition, message)
#define ORVEX_AUTOMATION_EXTERN_C extern "C"
typedef char16_t OrvexAutomationChar16;
#else
#define ORVEX_AUTOMATION_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ORVEX_AUTOMATION_EXTERN_C
typedef uint_least16_t OrvexAutomationChar16;
#endif

#ifndef ORVEX_AUTOMATION_API
#define ORVEX_AUTOMATION_API ORVEX_AUTOMATION_EXTERN_C __attribute__((visibility("default")))
#endif

#define ORVEX_AUTOMATION_ABI_VERSION 0x00020080u

/* OrvexAutomationStatusCode */
#define ORVEX_AUTOMATION_STATUS_SUCCESS 0u
#define ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT 1u
#define ORVEX_AUTOMATION_STATUS_RUNTIME_NESTED_RECORD 2u
#define ORVEX_AUTOMATION_STATUS_ALREADY_EXISTS 3u
#define ORVEX_AUTOMATION_STATUS_NOT_FOUND 4u
#define ORVEX_AUTOMATION_STATUS_STALE 5u
#define ORVEX_AUTOMATION_STATUS_SHUTTING_DOWN 6u
#define ORVEX_AUTOMATION_STATUS_FAILED 7u

/* OrvexAutomationResultCode */
#define ORVEX_AUTOMATION_RESULT_SUCCEEDED 0u
#define ORVEX_AUTOMATION_RESULT_REJECTED 1u
#define ORVEX_AUTOMATION_RESULT_UNAVAILABLE 2u
#define ORVEX_AUTOMATION_RESULT_CANCELED 3u
#define ORVEX_AUTOMATION_RESULT_FAILED 4u
#define ORVEX_AUTOMATION_RESULT_QUEUED 5u

/* OrvexAutomationLifecycleInstruction: what the host shell does after a command. */
#define ORVEX_AUTOMATION_LIFECYCLE_NONE 0u
#define ORVEX_AUTOMATION_LIFECYCLE_CLOSE_SHELL 2u
#define ORVEX_AUTOMATION_LIFECYCLE_KEEP_RUNNING 3u

/* OrvexAutomationAvailabilityCode */
#define ORVEX_AUTOMATION_AVAILABILITY_AVAILABLE 0u
#define ORVEX_AUTOMATION_AVAILABILITY_NOT_AVAILABLE 1u
#define ORVEX_AUTOMATION_AVAILABILITY_NOT_ALLOWED 2u
#define ORVEX_AUTOMATION_AVAILABILITY_BUSY 3u
#define ORVEX_AUTOMATION_AVAILABILITY_SHUTTING_DOWN 4u

/* OrvexAutomationPermission: the origin of a request. 4 is the desktop host and
 * passes every check; any other origin must reach the command's minimum. */
#define ORVEX_AUTOMATION_ORIGIN_VIEWER 1u
#define ORVEX_AUTOMATION_ORIGIN_OPERATOR 2u
#define ORVEX_AUTOMATION_ORIGIN_DESKTOP 4u

/* Descriptor flag bits. */
#define ORVEX_AUTOMATION_COMMAND_SHORTCUT 0x001u
#define ORVEX_AUTOMATION_COMMAND_WEBSOCKET 0x002u
#define ORVEX_AUTOMATION_COMMAND_WEB_CONTROLLER 0x004u
#define ORVEX_AUTOMATION_COMMAND_SCRIPT 0x008u
#define ORVEX_AUTOMATION_COMMAND_NON_CONCURRENT 0x020u
#define ORVEX_AUTOMATION_COMMAND_LIFECYCLE 0x040u
#define ORVEX_AUTOMATION_COMMAND_MANIFEST 0x080u
#define ORVEX_AUTOMATION_COMMAND_TRIGGER 0x100u
#define ORVEX_AUTOMATION_COMMAND_RETURNS_DATA 0x400u

/* Result data kinds. */
#define ORVEX_AUTOMATION_DATA_NONE 0u
#define ORVEX_AUTOMATION_DATA_JSON 4u
#define ORVEX_AUTOMATION_DATA_EDITOR_DOCUMENT 5u

/* Payload kinds read by the commands of this library. */
#define ORVEX_AUTOMATION_PAYLOAD_NONE 0u
#define ORVEX_AUTOMATION_PAYLOAD_RUNTIME_SHUTDOWN 1u
#define ORVEX_AUTOMATION_PAYLOAD_STARTUP_CANCEL 2u
#define ORVEX_AUTOMATION_PAYLOAD_CORE_DOMAIN_MUTATION 6u
#define ORVEX_AUTOMATION_PAYLOAD_GUEST_COMMAND 32u
#define ORVEX_AUTOMATION_PAYLOAD_TOOLS_COMMAND 59u
#define ORVEX_AUTOMATION_PAYLOAD_PLATFORM_PERMISSION 62u
#define ORVEX_AUTOMATION_PAYLOAD_TRANSITION_TRIGGER 64u

/* The one command registry of the process. An id is never reused. */
typedef struct OrvexAutomationHandle
{
    uint64_t id;
    uint64_t generation; /* 1 for a live handle */
    uint32_t kind;       /* 1, a command registry */
    uint32_t reserved;
} OrvexAutomationHandle;

typedef struct OrvexAutomationCreateArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    OrvexRuntimeHandle runtime; /* a live runtime handle */
    uint32_t flags;             /* 0 */
    uint32_t reserved1;
} OrvexAutomationCreateArgs;

/* A text the library allocated; freed with orvex_automation_owned_string_dispose
 * or the dispose of the record that holds it. The empty text has no data. */
typedef struct OrvexAutomationOwnedString
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexAutomationChar16* data; /* zero-terminated */
    uint64_t length;                   /* code units, terminator not counted */
    void* owner;
} OrvexAutomationOwnedString;

typedef struct OrvexAutomationStatus
{
    uint32_t size; /* 80 */
    uint32_t code;
    uint32_t reserved;
    uint32_t padding;
    OrvexAutomationOwnedString message;
    OrvexAutomationOwnedString key; /* always empty */
} OrvexAutomationStatus;

typedef struct OrvexAutomationCommandResult
{
    uint32_t size; /* 144 */
    uint32_t code;
    uint32_t lifecycle;
    uint32_t reserved;
    uint64_t reserved0;
    uint64_t reserved1;
    uint64_t reserved2;
    OrvexAutomationOwnedString message;
    OrvexAutomationOwnedString key; /* always empty */
    uint32_t dataKind;
    uint32_t reserved3;
    OrvexAutomationOwnedString data;
} OrvexAutomationCommandResult;

typedef struct OrvexAutomationCommandAvailability
{
    uint32_t size; /* 80 */
    uint32_t code;
    uint32_t available;
    uint32_t reserved;
    OrvexAutomationOwnedString message;
    OrvexAutomationOwnedString key; /* always empty */
} OrvexAutomationCommandAvailability;

/* One catalog row; the texts are constants of the library, never freed. */
typedef struct OrvexAutomationCommandDescriptor
{
    uint32_t size; /* 64 */
    uint32_t id;
    uint32_t flags;
    uint32_t minimumOrigin;
    const OrvexAutomationChar16* name;
    const OrvexAutomationChar16* title;
    const OrvexAutomationChar16* category;
    const OrvexAutomationChar16* group;
    const OrvexAutomationChar16* lane;
    const OrvexAutomationChar16* domain;
} OrvexAutomationCommandDescriptor;

/* Who asks. */
typedef struct OrvexAutomationCommandContext
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    uint64_t requestId;
    uint32_t threadId;
    uint32_t contextFlags;
    uint32_t origin; /* 1 to 4 */
    uint32_t reserved1;
} OrvexAutomationCommandContext;

/* The typed payload of an invocation: kind 0 carries none; every other kind's record
 * begins with its own size. */
typedef struct OrvexAutomationCommandPayload
{
    uint32_t size; /* 1272 */
    uint32_t kind;
    union
    {
        uint8_t bytes[1264];
        uint64_t words[158];
    } record;
} OrvexAutomationCommandPayload;

typedef struct OrvexAutomationCommandInvocation
{
    uint32_t size; /* 1320 */
    uint32_t commandId;
    OrvexAutomationCommandPayload payload;
    OrvexAutomationCommandContext context;
    uint32_t option; /* non-zero cancels the invocation before its handler runs */
    uint32_t reserved;
} OrvexAutomationCommandInvocation;

/* Payload kind 1 of "runtime.shutdown.request". */
typedef struct OrvexAutomationRuntimeShutdownPayload
{
    uint32_t size;   /* 12 */
    uint32_t reason; /* 1 to 4 */
    uint32_t reserved;
} OrvexAutomationRuntimeShutdownPayload;

/* Payload kind 2 of "runtime.startup.cancel". */
typedef struct OrvexAutomationStartupCancelPayload
{
    uint32_t size; /* 12 */
    uint32_t reserved0;
    uint32_t reserved1;
} OrvexAutomationStartupCancelPayload;

/* Payload kind 62 of the permission request commands. */
typedef struct OrvexAutomationPlatformPermissionPayload
{
    uint32_t size;           /* 24 */
    uint32_t permissionKind; /* 1 screen recording, 2 camera, 3 microphone, 4 accessibility */
    OrvexRuntimePlatformPermissionCallback callback;
    void* context;
} OrvexAutomationPlatformPermissionPayload;

/* What orvex_automation_read_tally_operation reports of an asynchronous operation.
 * The host sets size before reading. The five texts point into the holder at owner
 * (their own owner fields are 0): dispose the snapshot, never the texts. Before the
 * operation has finished, completed is 0, progress is set and all else is 0. */
typedef struct OrvexAutomationTallyOperationSnapshot
{
    uint32_t size; /* 208 */
    uint32_t completed;
    uint32_t status; /* OrvexAutomationStatusCode of the operation itself */
    uint32_t instruction;
    OrvexAutomationOwnedString message;
    OrvexAutomationOwnedString data;
    OrvexAutomationOwnedString text;
    OrvexAutomationOwnedString detail;
    uint32_t resultCode; /* the command's own result code (queued commands) */
    uint32_t resultDataKind;
    OrvexAutomationOwnedString resultData;
    uint32_t progress;
    uint32_t operationWord;
    uint64_t operationData;
    void* owner;
} OrvexAutomationTallyOperationSnapshot;

/* The route of an audio control request (operation 17 only). */
typedef struct OrvexAutomationAudioControlRoute
{
    uint32_t size; /* 88 */
    uint32_t reserved;
    const OrvexAutomationChar16* text; /* at most 4095 code units */
    uint8_t reserved0[32];
    const void* routeSends;    /* OrvexRuntimeAudioRouteSendSnapshot, 36 bytes each */
    uint64_t routeSendCount;   /* at most 9 */
    const void* monitorSends;  /* OrvexRuntimeAudioMonitorSendSnapshot, 36 bytes each */
    uint64_t monitorSendCount; /* at most 8 */
    uint64_t value;
} OrvexAutomationAudioControlRoute;

/* Payload kind 27: one audio control request. Every text is at most 4095 code units. */
typedef struct OrvexAutomationAudioControlPayload
{
    uint32_t size;      /* 136 */
    uint32_t operation; /* 12 and 13 select named commands; 17 carries a route */
    const OrvexAutomationChar16* targetId;
    uint32_t firstIndex;
    uint32_t reserved0;
    double gain;
    uint8_t reserved1[8];
    uint32_t muted;
    uint32_t enabled;
    uint32_t reserved2;
    uint32_t secondIndex;
    uint8_t reserved3[32];
    const OrvexAutomationChar16* texts[4];
    uint32_t targetSelector; /* 0x100, 0x1000 or 0x4000 pick the monitor and bus commands */
    uint32_t reserved4;
    const OrvexAutomationAudioControlRoute* route; /* required for operation 17, else null */
} OrvexAutomationAudioControlPayload;

/* Payload kind 6: one core domain mutation. The positional fields mean what each
 * operation says; every array pointer is non-null when its count is above zero. */
typedef struct OrvexAutomationCoreDomainMutationPayload
{
    uint32_t size; /* 1264 */
    uint32_t operation;
    const OrvexAutomationChar16* text1;
    const OrvexAutomationChar16* text2;
    const OrvexAutomationChar16* text3;
    const OrvexAutomationChar16* text4;
    const OrvexAutomationChar16* text5;
    const OrvexAutomationChar16* text6;
    const OrvexAutomationChar16* text7;
    const OrvexAutomationChar16* text8;
    const OrvexAutomationChar16* text9;
    const OrvexAutomationChar16* const* textList;
    uint64_t textCount;         /* at most 4096 */
    const void* settings;       /* 56-byte records: size 56, texts at 8 and 40 */
    uint64_t settingCount;      /* at most 4105 */
    const void* switcherItems;  /* 592-byte records: size 592, texts at 8 and 16, a transition override at 56 */
    uint64_t switcherItemCount; /* at most 4096 */
    uint8_t transform[48];      /* size 48, then x, y, horizontal and vertical scale, rotation */
    uint8_t crop[40];           /* size 40, then the left, top, right and bottom edges */
    uint8_t transitionExtras[168];
    uint8_t savedTransition[200];    /* texts at its offsets 40, 48, 104, 112 and 120 */
    uint8_t transitionOverride[312]; /* the runtime's scene transition override arguments */
    uint8_t reserved0[216];
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
    uint32_t value6;
    uint32_t value7;
    uint32_t value8;
    uint32_t value9;
    uint32_t reserved1;
    double number1;
    double number2;
    double number3;
    double number4;
    double number5;
    double number6;
    uint32_t flags;
    uint32_t reserved2;
    double number7;
    double number8;
    const OrvexAutomationChar16* text10;
    const OrvexAutomationChar16* text11;
    const OrvexAutomationChar16* text12;
    const OrvexAutomationChar16* text13;
    const OrvexAutomationChar16* text14;
} OrvexAutomationCoreDomainMutationPayload;

/* One shortcut binding as the local control binding store takes it. Texts are null
 * when not given. */
typedef struct OrvexAutomationLocalControlBindingUpsertArgs
{
    uint32_t size; /* 112 */
    uint32_t reserved0;
    const OrvexAutomationChar16* bindingId;
    uint32_t commandId;
    uint32_t deviceKind; /* 1 keyboard, 2 MIDI, 3 control surface, 4 shuttle, 5 game controller */
    uint32_t actionKind; /* 1 press, 2 release, 4 continuous input */
    uint32_t reserved1;
    const OrvexAutomationChar16* controlId;
    const OrvexAutomationChar16* displayOrSource;
    const OrvexAutomationChar16* reserved2;
    const OrvexAutomationChar16* title;
    const OrvexAutomationChar16* description;
    const OrvexAutomationChar16* durationText;
    uint32_t enabled;
    uint32_t showInWebController;
    uint64_t reserved3;
    const OrvexAutomationChar16* commandParameters; /* a compact JSON object */
    const OrvexAutomationChar16* collectionScope;   /* null: not given; empty: every collection */
} OrvexAutomationLocalControlBindingUpsertArgs;

/* Payload kind 34: a shortcut binding created or changed. */
typedef struct OrvexAutomationShortcutBindingEditPayload
{
    uint32_t size;          /* 128 */
    uint32_t specifiedMask; /* 0x1 enabled given, 0x2 showInWebController given */
    const OrvexAutomationChar16* collectionId;
    OrvexAutomationLocalControlBindingUpsertArgs binding;
} OrvexAutomationShortcutBindingEditPayload;

/* The command arguments of one row of a shortcut template. */
typedef struct OrvexAutomationLocalControlTemplateConfiguration
{
    uint32_t size; /* 16 */
    uint32_t rowIndex;
    const OrvexAutomationChar16* parameters; /* a compact JSON object */
} OrvexAutomationLocalControlTemplateConfiguration;

typedef struct OrvexAutomationLocalControlTemplateApplyArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexAutomationChar16* templateId;
    uint32_t replaceExisting;
    uint32_t reserved1;
    const OrvexAutomationChar16* collectionId;
    const OrvexAutomationLocalControlTemplateConfiguration* configurations;
    uint64_t configurationCount;
} OrvexAutomationLocalControlTemplateApplyArgs;

/* Payload kind 35: a shortcut template listed, read or applied. */
typedef struct OrvexAutomationShortcutTemplatePayload
{
    uint32_t size; /* 64 */
    uint32_t offset;
    const OrvexAutomationChar16* collectionId;
    OrvexAutomationLocalControlTemplateApplyArgs apply;
} OrvexAutomationShortcutTemplatePayload;

/* One request of the automation panels, begun with orvex_automation_begin_panel_operation.
 * Only request kinds 7, 11, 17 and 19 carry a payload record, of 112, 48, 64 and 80
 * bytes. */
typedef struct OrvexAutomationPanelOperationArgs
{
    uint32_t size;        /* 48 */
    uint32_t requestKind; /* 1 to 33 except 24 and 25 */
    const void* payloadData;
    uint64_t payloadSize;
    const OrvexAutomationChar16* primaryText;
    const OrvexAutomationChar16* secondaryText;
    uint32_t primaryValue;
    uint32_t secondaryValue;
} OrvexAutomationPanelOperationArgs;

/* What operationData of a finished panel operation points to (all request kinds but
 * 2 and 23, and only when the request published a result): one command result, or
 * the command descriptors of request kind 5. It lives until the operation is released
 * and every snapshot of it is disposed. */
typedef struct OrvexAutomationPanelResult
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    uint64_t count;
    const void* items;
    uint64_t reserved1;
} OrvexAutomationPanelResult;

/* A command the host carries out itself. The library prepares the result with size
 * 144 and code 4; the host writes its outcome there (texts it keeps owning). */
typedef void (*OrvexAutomationNativeHandler)(void* user, const OrvexAutomationCommandInvocation* invocation,
                                             OrvexAutomationCommandResult* result);

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationLocalControlBindingUpsertArgs) == 112,
                               "OrvexAutomationLocalControlBindingUpsertArgs size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, commandId) == 16,
                               "OrvexAutomationLocalControlBindingUpsertArgs.commandId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, controlId) == 32,
                               "OrvexAutomationLocalControlBindingUpsertArgs.controlId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, title) == 56,
                               "OrvexAutomationLocalControlBindingUpsertArgs.title");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, enabled) == 80,
                               "OrvexAutomationLocalControlBindingUpsertArgs.enabled");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, commandParameters) == 96,
                               "OrvexAutomationLocalControlBindingUpsertArgs.commandParameters");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlBindingUpsertArgs, collectionScope) == 104,
                               "OrvexAutomationLocalControlBindingUpsertArgs.collectionScope");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationShortcutBindingEditPayload) == 128,
                               "OrvexAutomationShortcutBindingEditPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationShortcutBindingEditPayload, binding) == 16,
                               "OrvexAutomationShortcutBindingEditPayload.binding");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationLocalControlTemplateConfiguration) == 16,
                               "OrvexAutomationLocalControlTemplateConfiguration size");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationLocalControlTemplateApplyArgs) == 48,
                               "OrvexAutomationLocalControlTemplateApplyArgs size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlTemplateApplyArgs, collectionId) == 24,
                               "OrvexAutomationLocalControlTemplateApplyArgs.collectionId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationLocalControlTemplateApplyArgs, configurationCount) == 40,
                               "OrvexAutomationLocalControlTemplateApplyArgs.configurationCount");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationShortcutTemplatePayload) == 64,
                               "OrvexAutomationShortcutTemplatePayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationShortcutTemplatePayload, apply) == 16,
                               "OrvexAutomationShortcutTemplatePayload.apply");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationHandle) == 24, "OrvexAutomationHandle size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationHandle, generation) == 8, "OrvexAutomationHandle.generation");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationHandle, kind) == 16, "OrvexAutomationHandle.kind");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationHandle, reserved) == 20, "OrvexAutomationHandle.reserved");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCreateArgs) == 40, "OrvexAutomationCreateArgs size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCreateArgs, runtime) == 8, "OrvexAutomationCreateArgs.runtime");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCreateArgs, flags) == 32, "OrvexAutomationCreateArgs.flags");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationOwnedString) == 32, "OrvexAutomationOwnedString size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationOwnedString, data) == 8, "OrvexAutomationOwnedString.data");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationOwnedString, length) == 16, "OrvexAutomationOwnedString.length");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationOwnedString, owner) == 24, "OrvexAutomationOwnedString.owner");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationStatus) == 80, "OrvexAutomationStatus size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationStatus, code) == 4, "OrvexAutomationStatus.code");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationStatus, reserved) == 8, "OrvexAutomationStatus.reserved");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationStatus, message) == 16, "OrvexAutomationStatus.message");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationStatus, key) == 48, "OrvexAutomationStatus.key");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandResult) == 144, "OrvexAutomationCommandResult size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, code) == 4, "OrvexAutomationCommandResult.code");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, lifecycle) == 8,
                               "OrvexAutomationCommandResult.lifecycle");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, reserved0) == 16,
                               "OrvexAutomationCommandResult.reserved0");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, reserved1) == 24,
                               "OrvexAutomationCommandResult.reserved1");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, reserved2) == 32,
                               "OrvexAutomationCommandResult.reserved2");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, message) == 40,
                               "OrvexAutomationCommandResult.message");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, key) == 72, "OrvexAutomationCommandResult.key");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, dataKind) == 104,
                               "OrvexAutomationCommandResult.dataKind");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandResult, data) == 112,
                               "OrvexAutomationCommandResult.data");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandAvailability) == 80,
                               "OrvexAutomationCommandAvailability size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandAvailability, code) == 4,
                               "OrvexAutomationCommandAvailability.code");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandAvailability, available) == 8,
                               "OrvexAutomationCommandAvailability.available");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandAvailability, message) == 16,
                               "OrvexAutomationCommandAvailability.message");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandAvailability, key) == 48,
                               "OrvexAutomationCommandAvailability.key");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandDescriptor) == 64, "OrvexAutomationCommandDescriptor size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, id) == 4,
                               "OrvexAutomationCommandDescriptor.id");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, flags) == 8,
                               "OrvexAutomationCommandDescriptor.flags");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, minimumOrigin) == 12,
                               "OrvexAutomationCommandDescriptor.minimumOrigin");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, name) == 16,
                               "OrvexAutomationCommandDescriptor.name");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, title) == 24,
                               "OrvexAutomationCommandDescriptor.title");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, category) == 32,
                               "OrvexAutomationCommandDescriptor.category");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, group) == 40,
                               "OrvexAutomationCommandDescriptor.group");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, lane) == 48,
                               "OrvexAutomationCommandDescriptor.lane");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandDescriptor, domain) == 56,
                               "OrvexAutomationCommandDescriptor.domain");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandContext) == 32, "OrvexAutomationCommandContext size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandContext, requestId) == 8,
                               "OrvexAutomationCommandContext.requestId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandContext, threadId) == 16,
                               "OrvexAutomationCommandContext.threadId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandContext, contextFlags) == 20,
                               "OrvexAutomationCommandContext.contextFlags");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandContext, origin) == 24,
                               "OrvexAutomationCommandContext.origin");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandPayload) == 1272, "OrvexAutomationCommandPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandPayload, kind) == 4,
                               "OrvexAutomationCommandPayload.kind");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandPayload, record) == 8,
                               "OrvexAutomationCommandPayload.record");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCommandInvocation) == 1320,
                               "OrvexAutomationCommandInvocation size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandInvocation, commandId) == 4,
                               "OrvexAutomationCommandInvocation.commandId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandInvocation, payload) == 8,
                               "OrvexAutomationCommandInvocation.payload");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandInvocation, context) == 1280,
                               "OrvexAutomationCommandInvocation.context");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCommandInvocation, option) == 1312,
                               "OrvexAutomationCommandInvocation.option");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationRuntimeShutdownPayload) == 12,
                               "OrvexAutomationRuntimeShutdownPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationRuntimeShutdownPayload, reason) == 4,
                               "OrvexAutomationRuntimeShutdownPayload.reason");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationStartupCancelPayload) == 12,
                               "OrvexAutomationStartupCancelPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationPlatformPermissionPayload) == 24,
                               "OrvexAutomationPlatformPermissionPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPlatformPermissionPayload, callback) == 8,
                               "OrvexAutomationPlatformPermissionPayload.callback");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPlatformPermissionPayload, context) == 16,
                               "OrvexAutomationPlatformPermissionPayload.context");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationTallyOperationSnapshot) == 208,
                               "OrvexAutomationTallyOperationSnapshot size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, completed) == 4,
                               "OrvexAutomationTallyOperationSnapshot.completed");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, status) == 8,
                               "OrvexAutomationTallyOperationSnapshot.status");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, instruction) == 12,
                               "OrvexAutomationTallyOperationSnapshot.instruction");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, message) == 16,
                               "OrvexAutomationTallyOperationSnapshot.message");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, data) == 48,
                               "OrvexAutomationTallyOperationSnapshot.data");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, text) == 80,
                               "OrvexAutomationTallyOperationSnapshot.text");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, detail) == 112,
                               "OrvexAutomationTallyOperationSnapshot.detail");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, resultCode) == 144,
                               "OrvexAutomationTallyOperationSnapshot.resultCode");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, resultDataKind) == 148,
                               "OrvexAutomationTallyOperationSnapshot.resultDataKind");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, resultData) == 152,
                               "OrvexAutomationTallyOperationSnapshot.resultData");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, progress) == 184,
                               "OrvexAutomationTallyOperationSnapshot.progress");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, operationWord) == 188,
                               "OrvexAutomationTallyOperationSnapshot.operationWord");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, operationData) == 192,
                               "OrvexAutomationTallyOperationSnapshot.operationData");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationTallyOperationSnapshot, owner) == 200,
                               "OrvexAutomationTallyOperationSnapshot.owner");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationAudioControlRoute) == 88, "OrvexAutomationAudioControlRoute size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, text) == 8,
                               "OrvexAutomationAudioControlRoute.text");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, routeSends) == 48,
                               "OrvexAutomationAudioControlRoute.routeSends");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, routeSendCount) == 56,
                               "OrvexAutomationAudioControlRoute.routeSendCount");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, monitorSends) == 64,
                               "OrvexAutomationAudioControlRoute.monitorSends");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, monitorSendCount) == 72,
                               "OrvexAutomationAudioControlRoute.monitorSendCount");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlRoute, value) == 80,
                               "OrvexAutomationAudioControlRoute.value");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationAudioControlPayload) == 136,
                               "OrvexAutomationAudioControlPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, targetId) == 8,
                               "OrvexAutomationAudioControlPayload.targetId");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, firstIndex) == 16,
                               "OrvexAutomationAudioControlPayload.firstIndex");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, gain) == 24,
                               "OrvexAutomationAudioControlPayload.gain");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, muted) == 40,
                               "OrvexAutomationAudioControlPayload.muted");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, enabled) == 44,
                               "OrvexAutomationAudioControlPayload.enabled");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, secondIndex) == 52,
                               "OrvexAutomationAudioControlPayload.secondIndex");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, texts) == 88,
                               "OrvexAutomationAudioControlPayload.texts");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, targetSelector) == 120,
                               "OrvexAutomationAudioControlPayload.targetSelector");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationAudioControlPayload, route) == 128,
                               "OrvexAutomationAudioControlPayload.route");

ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationCoreDomainMutationPayload) == 1264,
                               "OrvexAutomationCoreDomainMutationPayload size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, operation) == 4,
                               "OrvexAutomationCoreDomainMutationPayload.operation");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, text1) == 8,
                               "OrvexAutomationCoreDomainMutationPayload.text1");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, text9) == 72,
                               "OrvexAutomationCoreDomainMutationPayload.text9");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, textList) == 80,
                               "OrvexAutomationCoreDomainMutationPayload.textList");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, textCount) == 88,
                               "OrvexAutomationCoreDomainMutationPayload.textCount");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, settings) == 96,
                               "OrvexAutomationCoreDomainMutationPayload.settings");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, settingCount) == 104,
                               "OrvexAutomationCoreDomainMutationPayload.settingCount");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, switcherItems) == 112,
                               "OrvexAutomationCoreDomainMutationPayload.switcherItems");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, switcherItemCount) == 120,
                               "OrvexAutomationCoreDomainMutationPayload.switcherItemCount");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, transform) == 128,
                               "OrvexAutomationCoreDomainMutationPayload.transform");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, crop) == 176,
                               "OrvexAutomationCoreDomainMutationPayload.crop");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, transitionExtras) == 216,
                               "OrvexAutomationCoreDomainMutationPayload.transitionExtras");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, savedTransition) == 384,
                               "OrvexAutomationCoreDomainMutationPayload.savedTransition");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, transitionOverride) == 584,
                               "OrvexAutomationCoreDomainMutationPayload.transitionOverride");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, value1) == 1112,
                               "OrvexAutomationCoreDomainMutationPayload.value1");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, value2) == 1116,
                               "OrvexAutomationCoreDomainMutationPayload.value2");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, value5) == 1128,
                               "OrvexAutomationCoreDomainMutationPayload.value5");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, value9) == 1144,
                               "OrvexAutomationCoreDomainMutationPayload.value9");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, number1) == 1152,
                               "OrvexAutomationCoreDomainMutationPayload.number1");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, number6) == 1192,
                               "OrvexAutomationCoreDomainMutationPayload.number6");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, flags) == 1200,
                               "OrvexAutomationCoreDomainMutationPayload.flags");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, number7) == 1208,
                               "OrvexAutomationCoreDomainMutationPayload.number7");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, number8) == 1216,
                               "OrvexAutomationCoreDomainMutationPayload.number8");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, text10) == 1224,
                               "OrvexAutomationCoreDomainMutationPayload.text10");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationCoreDomainMutationPayload, text14) == 1256,
                               "OrvexAutomationCoreDomainMutationPayload.text14");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationPanelOperationArgs) == 48,
                               "OrvexAutomationPanelOperationArgs size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, requestKind) == 4,
                               "OrvexAutomationPanelOperationArgs.requestKind");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, payloadData) == 8,
                               "OrvexAutomationPanelOperationArgs.payloadData");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, payloadSize) == 16,
                               "OrvexAutomationPanelOperationArgs.payloadSize");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, primaryText) == 24,
                               "OrvexAutomationPanelOperationArgs.primaryText");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, secondaryText) == 32,
                               "OrvexAutomationPanelOperationArgs.secondaryText");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, primaryValue) == 40,
                               "OrvexAutomationPanelOperationArgs.primaryValue");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelOperationArgs, secondaryValue) == 44,
                               "OrvexAutomationPanelOperationArgs.secondaryValue");
ORVEX_AUTOMATION_STATIC_ASSERT(sizeof(OrvexAutomationPanelResult) == 32, "OrvexAutomationPanelResult size");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelResult, count) == 8, "OrvexAutomationPanelResult.count");
ORVEX_AUTOMATION_STATIC_ASSERT(offsetof(OrvexAutomationPanelResult, items) == 16, "OrvexAutomationPanelResult.items");

/* 0x00020080. */
ORVEX_AUTOMATION_API uint32_t orvex_automation_abi_version(void);

/* Creates the one command registry of the process for a live runtime: code 3 while
 * another is live, 5 when the runtime refuses its handle. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_create(const OrvexAutomationCreateArgs* args,
                                                                   OrvexAutomationHandle* handle);
/* Zeroes the handle on success; code 5 for a stale or already destroyed handle. The
 * registry goes once the last call in flight returns. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_destroy(OrvexAutomationHandle* handle);

/* The 2 lifecycle commands plus the manifest commands. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_get_command_count(OrvexAutomationHandle handle,
                                                                              uint32_t* count);
/* Index 0 and 1 the lifecycle commands, then the manifest in catalog order; the
 * descriptor's size must be 64. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_get_command_descriptor(
    OrvexAutomationHandle handle, uint32_t index, OrvexAutomationCommandDescriptor* descriptor);
/* The id of the command with exactly this stable name (zero-terminated). */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_command_id_from_name(OrvexAutomationHandle handle,
                                                                                 const OrvexAutomationChar16* name,
                                                                                 uint32_t* id);
/* The host carries out this command itself; flags must be 0. */
ORVEX_AUTOMATION_API OrvexAutomationStatus
orvex_automation_register_native_handler(OrvexAutomationHandle handle, uint32_t commandId,
                                         OrvexAutomationNativeHandler callback, void* user, uint32_t flags);
ORVEX_AUTOMATION_API OrvexAutomationStatus
orvex_automation_query_availability(OrvexAutomationHandle handle, const OrvexAutomationCommandContext* context,
                                    uint32_t commandId, OrvexAutomationCommandAvailability* availability);
/* Runs the command on the calling thread. Status 0 means it was dispatched; the
 * result's code says how it ended. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_execute(OrvexAutomationHandle handle,
                                                                    const OrvexAutomationCommandInvocation* invocation,
                                                                    OrvexAutomationCommandResult* result);
/* Runs one of the five platform permission commands; needs no registry. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_execute_platform_permission(
    const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result);

/* Deep-copies an admitted invocation and runs it on the operation worker; the
 * caller's memory is not read after the call returns. Poll the id with
 * orvex_automation_read_tally_operation, then release it. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_begin_queued_command(
    OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation* invocation, uint64_t* operationId);
/* Hands a desktop "scene.activate" request (a core domain mutation with its scene,
 * collection and layout) to the runtime as a scene activation workspace job; the job
 * id is the runtime's, followed with its workspace job exports. completion, when
 * given, is the runtime's to call with completionContext. Status 4 while the command
 * is unavailable. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_begin_scene_activation(
    OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation* invocation, uint64_t* jobId,
    void (*completion)(void*), void* completionContext);
/* Copies the request (its route and texts included) and runs its audio command on
 * the operation worker; poll the id as for a queued command. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_begin_audio_control(
    OrvexAutomationHandle handle, const OrvexAutomationAudioControlPayload* payload, uint64_t* operationId);
/* Runs the panel request on lane 0; the snapshot's operationWord is the request kind
 * and its operationData the published OrvexAutomationPanelResult, or 0. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_begin_panel_operation(
    OrvexAutomationHandle handle, const OrvexAutomationPanelOperationArgs* args, uint64_t* operationId);
/* Status 4 for an unknown or released id (the snapshot is left as it is). A filled
 * snapshot keeps its texts until orvex_automation_tally_operation_snapshot_dispose. */
/* Runs the mutation as "internal.core.domainMutation" on lane 0; completion, when
 * given, is called with completionContext on the worker once the job has finished. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_begin_core_domain_mutation(
    OrvexAutomationHandle handle, const OrvexAutomationCoreDomainMutationPayload* payload, uint64_t* operationId,
    void (*completion)(void*), void* completionContext);
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_read_tally_operation(
    OrvexAutomationHandle handle, uint64_t operationId, OrvexAutomationTallyOperationSnapshot* snapshot);
/* Both answer 0 whether or not the id is known. A released operation that had not
 * started never runs. */
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_cancel_tally_operation(OrvexAutomationHandle handle,
                                                                                   uint64_t operationId);
ORVEX_AUTOMATION_API OrvexAutomationStatus orvex_automation_release_tally_operation(OrvexAutomationHandle handle,
                                                                                    uint64_t operationId);
/* Null is ignored; zeroes all 208 bytes, the size included. */
ORVEX_AUTOMATION_API void
orvex_automation_tally_operation_snapshot_dispose(OrvexAutomationTallyOperationSnapshot* snapshot);

/* Null is ignored; a disposed record owns nothing and may be disposed again. */
ORVEX_AUTOMATION_API void orvex_automation_status_dispose(OrvexAutomationStatus* status);
ORVEX_AUTOMATION_API void orvex_automation_owned_string_dispose(OrvexAutomationOwnedString* text);
ORVEX_AUTOMATION_API void orvex_automation_availability_dispose(OrvexAutomationCommandAvailability* availability);
ORVEX_AUTOMATION_API void orvex_automation_result_dispose(OrvexAutomationCommandResult* result);

#endif
