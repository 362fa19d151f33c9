#ifndef ORVEX_RUNTIME_TRIGGERS_H
#define ORVEX_RUNTIME_TRIGGERS_H

/* Trigger rules of the active collection.
 *
 * Every export takes the runtime handle first and returns a status. Argument records
 * are size-first and checked before the handle is resolved. A rule edit rebuilds the
 * whole rule list of the rule's scope and saves it as one change, announced with
 * event 3 (state changed). */

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/types.h"

/* What a rule is attached to. */
#define ORVEX_RUNTIME_TRIGGER_SCOPE_SCENE 0
#define ORVEX_RUNTIME_TRIGGER_SCOPE_SOURCE 1
#define ORVEX_RUNTIME_TRIGGER_SCOPE_APPLICATION 2
typedef uint32_t OrvexRuntimeCoreTriggerScopeKind;

/* What makes a rule fire: scene events 0-7, source events 100-112, the application
 * event 200. */
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_ACTIVATED 0
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_DEACTIVATED 1
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_PREVIEW_ACTIVATED 2
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_PREVIEW_DEACTIVATED 3
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_OVERLAY_ACTIVATED 4
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_OVERLAY_DEACTIVATED 5
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_UNDERLAY_ACTIVATED 6
#define ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_UNDERLAY_DEACTIVATED 7
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_SELECTED 100
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_SHOWN 101
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_HIDDEN 102
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_LOCKED 103
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_UNLOCKED 104
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_MUTED 105
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_UNMUTED 106
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_STARTED 107
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_PAUSED 108
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_STOPPED 109
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_COMPLETED 110
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_TIME 111
#define ORVEX_RUNTIME_TRIGGER_EVENT_SOURCE_PLAYBACK_REMAINING 112
#define ORVEX_RUNTIME_TRIGGER_EVENT_APPLICATION 200
typedef uint32_t OrvexRuntimeCoreTriggerEventKind;

/* What a rule's action does. */
#define ORVEX_RUNTIME_TRIGGER_ACTION_SWITCH_SCENE 0
#define ORVEX_RUNTIME_TRIGGER_ACTION_SET_PREVIEW_SCENE 1
#define ORVEX_RUNTIME_TRIGGER_ACTION_SHOW_SOURCE 100
#define ORVEX_RUNTIME_TRIGGER_ACTION_HIDE_SOURCE 101
#define ORVEX_RUNTIME_TRIGGER_ACTION_LOCK_SOURCE 102
#define ORVEX_RUNTIME_TRIGGER_ACTION_UNLOCK_SOURCE 103
#define ORVEX_RUNTIME_TRIGGER_ACTION_MUTE_SOURCE 104
#define ORVEX_RUNTIME_TRIGGER_ACTION_UNMUTE_SOURCE 105
#define ORVEX_RUNTIME_TRIGGER_ACTION_START_AUTO_SWITCHER 200
#define ORVEX_RUNTIME_TRIGGER_ACTION_STOP_AUTO_SWITCHER 201
#define ORVEX_RUNTIME_TRIGGER_ACTION_CUT_TRANSITION 300
#define ORVEX_RUNTIME_TRIGGER_ACTION_FADE_TRANSITION 301
#define ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND 900
typedef uint32_t OrvexRuntimeCoreTriggerActionKind;

/* Rule edit operations. */
#define ORVEX_RUNTIME_TRIGGER_RULE_CREATE 0
#define ORVEX_RUNTIME_TRIGGER_RULE_UPDATE 1
#define ORVEX_RUNTIME_TRIGGER_RULE_DELETE 2
#define ORVEX_RUNTIME_TRIGGER_RULE_MOVE 3
#define ORVEX_RUNTIME_TRIGGER_RULE_DUPLICATE 4

/* Which optional fields of a rule edit are given. */
#define ORVEX_RUNTIME_TRIGGER_RULE_NAME 0x01u
#define ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND 0x02u
#define ORVEX_RUNTIME_TRIGGER_RULE_ENABLED 0x04u
#define ORVEX_RUNTIME_TRIGGER_RULE_DELAY 0x08u
#define ORVEX_RUNTIME_TRIGGER_RULE_COOLDOWN 0x10u
#define ORVEX_RUNTIME_TRIGGER_RULE_EVENT_TIME 0x20u
#define ORVEX_RUNTIME_TRIGGER_RULE_STOP_WHEN_SCOPE_INACTIVE 0x40u

/* One operation on one rule. A create names its scope and needs a name and an event
 * kind; the other operations name the rule and no scope; an update gives at least one
 * field, delete, move and duplicate give none. The numeric words are range-checked
 * whether or not their flag is set, so absent ones are 0. */
typedef struct OrvexRuntimeCoreTriggerRuleEditArgs
{
    uint32_t size;                              /* 80 */
    uint32_t operation;                         /* ORVEX_RUNTIME_TRIGGER_RULE_* */
    const OrvexRuntimeChar16* collectionId;     /* required; the active collection */
    const OrvexRuntimeChar16* ruleId;           /* empty on create, required otherwise */
    const OrvexRuntimeChar16* scopeId;          /* required on create, empty otherwise */
    OrvexRuntimeCoreTriggerScopeKind scopeKind; /* create: 0 to 2 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* name;             /* with the name flag: not empty */
    OrvexRuntimeCoreTriggerEventKind eventKind; /* with the event kind flag: a known kind */
    uint32_t flags;                             /* ORVEX_RUNTIME_TRIGGER_RULE_* bits, at most 127 */
    uint32_t isEnabled;                         /* 0 or 1 */
    uint32_t delayMs;                           /* at most 30000 */
    uint32_t cooldownMs;                        /* at most 30000 */
    uint32_t eventTimeMs;                       /* at most 86,400,000 */
    uint32_t stopWhenScopeInactive;             /* 0 or 1 */
    uint32_t position;                          /* move: the index the rule ends at, below 256 */
} OrvexRuntimeCoreTriggerRuleEditArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerRuleEditArgs) == 80,
                            "OrvexRuntimeCoreTriggerRuleEditArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, collectionId) == 8,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.collectionId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, scopeKind) == 32,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.scopeKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, name) == 40,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, eventKind) == 48,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.eventKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, flags) == 52,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerRuleEditArgs, position) == 76,
                            "OrvexRuntimeCoreTriggerRuleEditArgs.position");

/* A refused record is code 1 "Invalid trigger rule edit.". `out` is required for create
 * and duplicate, which hand back the new rule's id in it; when given it is emptied
 * first and stays empty for the other operations. Free it with
 * orvex_runtime_owned_string_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_edit_trigger_rule(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerRuleEditArgs* args, OrvexRuntimeOwnedString* out);

/* Action edit operations. */
#define ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE 0
#define ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_UPDATE 1
#define ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_DELETE 2
#define ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_MOVE 3

/* Which optional fields of an action edit are given. */
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND 0x01u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_ENABLED 0x02u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_DELAY 0x04u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_DURATION 0x08u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_TRANSITION 0x10u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_SOUND 0x20u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND 0x40u
#define ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS 0x80u

/* One operation on one action of a rule. A create gives the kind; a non-empty target
 * goes to the field the kind keeps it in (delete and move take none); an update gives
 * a field or a target. The parameters are a flat JSON object of texts, lists of texts,
 * Booleans, numbers and nulls. */
typedef struct OrvexRuntimeCoreTriggerActionEditArgs
{
    uint32_t size;                          /* 96 */
    uint32_t operation;                     /* ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_* */
    const OrvexRuntimeChar16* collectionId; /* required; the active collection */
    const OrvexRuntimeChar16* ruleId;       /* required */
    const OrvexRuntimeChar16* actionId;     /* empty on create, required otherwise */
    const OrvexRuntimeChar16* targetId;     /* optional */
    uint32_t flags;                         /* ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_* bits, at most 255 */
    OrvexRuntimeCoreTriggerActionKind actionKind;
    uint32_t isEnabled;                              /* 0 or 1 */
    uint32_t delayMs;                                /* at most 30000 */
    uint32_t position;                               /* move: below 64 */
    uint32_t fadeDurationMs;                         /* with its flag: at most 30000 */
    const OrvexRuntimeChar16* fadeTransitionId;      /* with its flag: non-null; empty removes it */
    const OrvexRuntimeChar16* fadeSoundId;           /* with its flag: non-null; empty removes it */
    const OrvexRuntimeChar16* commandId;             /* with its flag: not empty, at most 512 characters */
    const OrvexRuntimeChar16* commandParametersJson; /* with its flag: not empty, at most 65,536 units */
} OrvexRuntimeCoreTriggerActionEditArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerActionEditArgs) == 96,
                            "OrvexRuntimeCoreTriggerActionEditArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionEditArgs, flags) == 40,
                            "OrvexRuntimeCoreTriggerActionEditArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionEditArgs, fadeDurationMs) == 60,
                            "OrvexRuntimeCoreTriggerActionEditArgs.fadeDurationMs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionEditArgs, commandParametersJson) == 88,
                            "OrvexRuntimeCoreTriggerActionEditArgs.commandParametersJson");

/* A refused record is code 1 "Review the trigger action settings and try again.".
 * `out` is required for a create, which hands back the new action's id in it; when
 * given it is emptied first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_edit_trigger_action(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerActionEditArgs* args, OrvexRuntimeOwnedString* out);

/* One action of a replaced rule list; an empty id asks for a new one. */
typedef struct OrvexRuntimeCoreTriggerActionMutationArgs
{
    uint32_t size; /* 96 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    OrvexRuntimeCoreTriggerActionKind actionKind;
    uint32_t reserved1;
    int64_t displayOrder;
    uint32_t isEnabled;
    uint32_t delayMs;
    const OrvexRuntimeChar16* targetSceneId;
    const OrvexRuntimeChar16* targetSceneItemId;
    const OrvexRuntimeChar16* targetSourceDefinitionId;
    const OrvexRuntimeChar16* targetAutoSwitcherId;
    const OrvexRuntimeChar16* commandId;
    const OrvexRuntimeChar16* commandParametersJson; /* a flat JSON object, or null */
    uint32_t reserved;                               /* 0 */
    uint32_t reserved2;
} OrvexRuntimeCoreTriggerActionMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerActionMutationArgs) == 96,
                            "OrvexRuntimeCoreTriggerActionMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionMutationArgs, actionKind) == 16,
                            "OrvexRuntimeCoreTriggerActionMutationArgs.actionKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionMutationArgs, targetSceneId) == 40,
                            "OrvexRuntimeCoreTriggerActionMutationArgs.targetSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerActionMutationArgs, reserved) == 88,
                            "OrvexRuntimeCoreTriggerActionMutationArgs.reserved");

/* One rule of a replaced list; an empty id asks for a new one. */
typedef struct OrvexRuntimeCoreTriggerMutationArgs
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* name; /* required */
    OrvexRuntimeCoreTriggerEventKind eventKind;
    uint32_t isEnabled;
    uint32_t delayMs;
    uint32_t cooldownMs;
    uint32_t stopWhenScopeInactive;
    uint32_t reserved1;
    const OrvexRuntimeCoreTriggerActionMutationArgs* actions; /* required when actionCount is not 0 */
    uint64_t actionCount;
    uint32_t reserved; /* 0 */
    uint32_t reserved2;
    int64_t displayOrder; /* rewritten to the rule's index */
    uint32_t eventTimeMs;
    uint32_t reserved3;
} OrvexRuntimeCoreTriggerMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerMutationArgs) == 88,
                            "OrvexRuntimeCoreTriggerMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerMutationArgs, eventKind) == 24,
                            "OrvexRuntimeCoreTriggerMutationArgs.eventKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerMutationArgs, actions) == 48,
                            "OrvexRuntimeCoreTriggerMutationArgs.actions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerMutationArgs, reserved) == 64,
                            "OrvexRuntimeCoreTriggerMutationArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerMutationArgs, displayOrder) == 72,
                            "OrvexRuntimeCoreTriggerMutationArgs.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerMutationArgs, eventTimeMs) == 80,
                            "OrvexRuntimeCoreTriggerMutationArgs.eventTimeMs");

/* The complete new rule list of one scope, in its new order. */
typedef struct OrvexRuntimeCoreTriggerScopeMutationArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required */
    OrvexRuntimeCoreTriggerScopeKind scopeKind;
    uint32_t reserved1;
    const OrvexRuntimeChar16* scopeId;                /* required */
    const OrvexRuntimeCoreTriggerMutationArgs* rules; /* required when ruleCount is not 0 */
    uint64_t ruleCount;
    uint32_t reserved; /* 0 */
    uint32_t reserved2;
} OrvexRuntimeCoreTriggerScopeMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCoreTriggerScopeMutationArgs) == 56,
                            "OrvexRuntimeCoreTriggerScopeMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerScopeMutationArgs, scopeId) == 24,
                            "OrvexRuntimeCoreTriggerScopeMutationArgs.scopeId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCoreTriggerScopeMutationArgs, reserved) == 48,
                            "OrvexRuntimeCoreTriggerScopeMutationArgs.reserved");

/* Replaces every rule of the scope with the list (an empty list deletes them); a
 * refused record is code 1 "Trigger settings could not be saved.". */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_core_replace_triggers_for_scope(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerScopeMutationArgs* args);

/* ---- Committed state -------------------------------------------------------------
 *
 * One host registration receives every committed fact as (kind, key, scope) with its
 * new value text, in batches, synchronously on the thread that made the change and
 * with that thread's trigger context text. A fact about a layout comes once with the
 * scope "Global" and once per layout as "Layout:<layout id>"; Boolean values are
 * "true" and "false". */

#define ORVEX_RUNTIME_STATE_PROGRAM_SCENE 1
#define ORVEX_RUNTIME_STATE_PREVIEW_SCENE 2
#define ORVEX_RUNTIME_STATE_SCENE_ITEM_SHOWN 3
#define ORVEX_RUNTIME_STATE_SCENE_ITEM_LOCKED 4
#define ORVEX_RUNTIME_STATE_OVERLAY_CHANNEL_ON 5
#define ORVEX_RUNTIME_STATE_UNDERLAY_CHANNEL_ON 6
#define ORVEX_RUNTIME_STATE_AUDIO_MUTED 7
#define ORVEX_RUNTIME_STATE_AUDIO_VOLUME 8
#define ORVEX_RUNTIME_STATE_STUDIO_MODE 9
#define ORVEX_RUNTIME_STATE_RECORDING_RUNNING 10
#define ORVEX_RUNTIME_STATE_STREAMING_RUNNING 11
#define ORVEX_RUNTIME_STATE_OTHER_OUTPUT_RUNNING 12
#define ORVEX_RUNTIME_STATE_REPLAY_RECORDING 13
#define ORVEX_RUNTIME_STATE_REPLAY_LIVE 14
#define ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_ON_PROGRAM 15
#define ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_PLAYBACK 16
#define ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_SPEED 17
#define ORVEX_RUNTIME_STATE_SOURCE_PLAYBACK 18
#define ORVEX_RUNTIME_STATE_SOURCE_VIEW_PROGRAM 19
#define ORVEX_RUNTIME_STATE_SOURCE_VIEW_PREVIEW 20
typedef uint32_t OrvexRuntimeStateChangeKind;

/* The texts are valid during the callback only. */
typedef struct OrvexRuntimeStateChange
{
    uint32_t size; /* 40 */
    OrvexRuntimeStateChangeKind kind;
    const OrvexRuntimeChar16* key;
    const OrvexRuntimeChar16* value;
    const OrvexRuntimeChar16* scope;
    uint32_t initial; /* 1 in the publication that follows a registration */
    uint32_t reserved;
} OrvexRuntimeStateChange;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeStateChange) == 40, "OrvexRuntimeStateChange size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateChange, key) == 8, "OrvexRuntimeStateChange.key");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateChange, value) == 16, "OrvexRuntimeStateChange.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateChange, scope) == 24, "OrvexRuntimeStateChange.scope");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateChange, initial) == 32, "OrvexRuntimeStateChange.initial");

/* Called with the runtime's observer lock held: it must copy what it needs and return
 * (changes it makes from inside on the same thread arrive after it returns). Returns
 * non-zero when it accepted the batch. */
typedef int32_t (*OrvexRuntimeStateObserverCallback)(void* user, const OrvexRuntimeStateChange* changes,
                                                     uint64_t count, const OrvexRuntimeChar16* context);

typedef struct OrvexRuntimeStateObserverRegistration
{
    uint32_t size; /* 24 */
    uint32_t reserved;
    OrvexRuntimeStateObserverCallback callback; /* null frees the registration */
    void* user;                                 /* identifies the registration; not null */
} OrvexRuntimeStateObserverRegistration;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeStateObserverRegistration) == 24,
                            "OrvexRuntimeStateObserverRegistration size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateObserverRegistration, callback) == 8,
                            "OrvexRuntimeStateObserverRegistration.callback");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStateObserverRegistration, user) == 16,
                            "OrvexRuntimeStateObserverRegistration.user");

/* Registers the host's observer; with a callback, every fact of the workspace and the
 * current live states follow at once with initial 1. Code 1 for a missing record, a
 * size other than 24 or a null user; code 3 while another user holds a callback; code
 * 7 once the runtime is closing. The same user with a null callback detaches. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_register_state_observer(
    OrvexRuntimeHandle runtime, const OrvexRuntimeStateObserverRegistration* registration);

/* ---- Trigger actions through the external command executor ------------------------
 *
 * Every trigger action reaches the executor registered with
 * orvex_runtime_register_external_command_executor as a command id and a payload; the
 * executor runs the command on the calling thread and fills the result. */

#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_NONE 0
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_SCENE 1
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_SOURCE_STATE 2
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_TRANSITION_CHECK 3
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_AUTO_SWITCHER 4
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_AUDIO 5
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_COMMAND 6
#define ORVEX_RUNTIME_TRIGGER_PAYLOAD_TRANSITION 7

/* 144 bytes. `dataSize` counts the kind's data from offset 16; kind 6 keeps the
 * parameters' JSON text pointer at offset 16 instead. Texts are NUL-terminated UTF-16
 * valid during the call. Kind 1: scene id at 24. Kind 2: scene id at 24, layout id (or
 * null) at 32, scene item id at 40, state at 48 (1 show or lock, 0 hide or unlock).
 * Kind 4: auto switcher id at 24. Kind 5: 2 at 20, source id at 24, 1 or 0 at 56 and 60
 * (mute, unmute), 1 at 64. Kind 7: transition kind at 20, duration ms at 24, position
 * (double) at 32, transition id (or null) at 40, collection id at 56, action id at 64,
 * transition sound id (or null) at 72. */
typedef struct OrvexRuntimeExternalCommandPayload
{
    uint32_t size; /* 144 */
    uint32_t kind;
    uint32_t validateOnly;
    uint32_t reserved;
    uint8_t data[128];
} OrvexRuntimeExternalCommandPayload;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalCommandPayload) == 144, "OrvexRuntimeExternalCommandPayload size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandPayload, data) == 16,
                            "OrvexRuntimeExternalCommandPayload.data");

struct OrvexRuntimeExternalCommandExecuteArgs
{
    uint32_t size; /* 184 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* commandId;
    uint32_t origin; /* 2: a trigger */
    uint32_t reserved1;
    uint64_t reserved2;
    OrvexRuntimeExternalCommandPayload payload;
    uint32_t reserved3;
    uint32_t reserved4;
};

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalCommandExecuteArgs) == 184,
                            "OrvexRuntimeExternalCommandExecuteArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecuteArgs, commandId) == 8,
                            "OrvexRuntimeExternalCommandExecuteArgs.commandId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecuteArgs, payload) == 32,
                            "OrvexRuntimeExternalCommandExecuteArgs.payload");

/* Prepared with size 2060, code 8 and a message saying no result came; the executor
 * writes its status code, detail number and texts (at most 511 code units, then NUL)
 * and leaves the size alone. */
struct OrvexRuntimeExternalCommandExecuteResult
{
    uint32_t size; /* 2060 */
    uint32_t code;
    uint32_t detailNumber;
    OrvexRuntimeChar16 message[512];
    OrvexRuntimeChar16 detail[512];
};

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalCommandExecuteResult) == 2060,
                            "OrvexRuntimeExternalCommandExecuteResult size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecuteResult, message) == 12,
                            "OrvexRuntimeExternalCommandExecuteResult.message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecuteResult, detail) == 1036,
                            "OrvexRuntimeExternalCommandExecuteResult.detail");

typedef struct OrvexRuntimeTriggerExecuteArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* ruleId;   /* may be null */
    const OrvexRuntimeChar16* ruleName; /* may be null; used when the id is empty */
    uint64_t reserved1;
} OrvexRuntimeTriggerExecuteArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTriggerExecuteArgs) == 32, "OrvexRuntimeTriggerExecuteArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTriggerExecuteArgs, ruleName) == 16,
                            "OrvexRuntimeTriggerExecuteArgs.ruleName");

/* Queues one rule of the active collection by id, or by name (A-Z in any case): code 0
 * "Trigger queued.", code 1 with the reason (disabled, cooling down, no such rule),
 * code 4 "Trigger service is not ready." while no executor runs triggers. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_trigger_execute(OrvexRuntimeHandle runtime,
                                                                   const OrvexRuntimeTriggerExecuteArgs* args);

/* The calling thread's trigger chain as a JSON array of rule ids ("[]" outside trigger
 * work), to carry it over to work done later or elsewhere. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_trigger_context_capture(OrvexRuntimeOwnedString* out);

/* Calls `callback(user)` once on the calling thread with the chain of `context` (a text
 * from the capture: at most 65,536 bytes of UTF-8, at most 64 strings of at most 1,024
 * bytes) made current, and puts the previous chain back. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_trigger_context_invoke(const OrvexRuntimeChar16* context,
                                                                          void (*callback)(void*), void* user);

/* ---- Trigger editor options -------------------------------------------------------- */

typedef struct OrvexRuntimeTriggerEditorArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* collectionId; /* required, may be empty */
    uint32_t scopeKind;                     /* below 3 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* scopeId;             /* required, may be empty */
    const OrvexRuntimeChar16* const* names;        /* the editor's unsaved rule names; null when none */
    uint32_t nameCount;                            /* at most 4,096 */
    uint32_t reserved2;
} OrvexRuntimeTriggerEditorArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTriggerEditorArgs) == 48, "OrvexRuntimeTriggerEditorArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTriggerEditorArgs, scopeId) == 24,
                            "OrvexRuntimeTriggerEditorArgs.scopeId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTriggerEditorArgs, nameCount) == 40,
                            "OrvexRuntimeTriggerEditorArgs.nameCount");

/* What the trigger editor may offer for one scope, as JSON: "suggestedName",
 * "defaultSceneId", "defaultSceneItemId", "defaultSourceDefinitionId", "events",
 * "audioSourceIds", "applicationEvents" and the scheduler's "status" ({} without one).
 * `out` is freed with orvex_runtime_owned_string_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_trigger_editor_options_get(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeTriggerEditorArgs* args,
                                                                              OrvexRuntimeOwnedString* out);

#endif
