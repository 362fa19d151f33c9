#ifndef ORVEX_RUNTIME_LIFECYCLE_H
#define ORVEX_RUNTIME_LIFECYCLE_H

/* The life of the one runtime of a process: the interface version, create, the
 * host's callbacks, operations and quiescence, start-up cancellation and restart,
 * destroy and the drain of its destruction.
 *
 * Every record begins with its size, which must equal the record's size; a record
 * of another size is refused with code 1 before anything else happens. Every
 * export that returns an OrvexRuntimeStatus hands it to the caller, who frees it
 * with orvex_runtime_status_dispose. */

#include "orvex/runtime/types.h"

/* The interface version: 2 in the upper half, 0x0102 in the lower half. */
#define ORVEX_RUNTIME_ABI_VERSION 0x00020102u

/* Events raised through the dispatcher; every payload is null with size 0. */
#define ORVEX_RUNTIME_EVENT_DISPATCHER_REGISTERED 1u
#define ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED 2u
#define ORVEX_RUNTIME_EVENT_COMMITTED_STATE_CHANGED 3u

/* Drain time-out that waits without limit. */
#define ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT 0xFFFFFFFFu

/* Longest wait for a restarted process's parent, in milliseconds. */
#define ORVEX_RUNTIME_RESTART_WAIT_MAXIMUM_MILLISECONDS 300000u

typedef struct OrvexRuntimeAbiVersion
{
    uint32_t size;  /* 12 */
    uint16_t major; /* 2 */
    uint16_t minor; /* 0x0102 */
    uint32_t reserved;
} OrvexRuntimeAbiVersion;

/* The host's command line, as UTF-16 texts each ending in a zero code unit. A null
 * entry counts as an empty argument. "--orvex-core-db=<path>" names the workspace
 * database. */
typedef struct OrvexRuntimeCreateArgs
{
    uint32_t size; /* 24 */
    uint32_t argumentCount;
    const OrvexRuntimeChar16* const* arguments;
    uint64_t reserved;
} OrvexRuntimeCreateArgs;

/* Called on whatever engine thread raised the event, never under a runtime lock,
 * possibly on several threads at once; the host may call the runtime from inside
 * it. */
typedef void (*OrvexRuntimeDispatcherCallback)(void* context, uint32_t event, const void* payload,
                                               uint32_t payloadSize);

typedef struct OrvexRuntimeDispatcher
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    OrvexRuntimeDispatcherCallback callback; /* must not be null */
    void* context;                           /* handed back unchanged */
    uint64_t reserved1;
} OrvexRuntimeDispatcher;

/* The records an external command executor receives belong to the trigger
 * interface. */
typedef struct OrvexRuntimeExternalCommandExecuteArgs OrvexRuntimeExternalCommandExecuteArgs;
typedef struct OrvexRuntimeExternalCommandExecuteResult OrvexRuntimeExternalCommandExecuteResult;

typedef void (*OrvexRuntimeExternalCommandExecutorCallback)(void* context,
                                                            const OrvexRuntimeExternalCommandExecuteArgs* request,
                                                            OrvexRuntimeExternalCommandExecuteResult* result);

typedef struct OrvexRuntimeExternalCommandExecutorRegistration
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    OrvexRuntimeExternalCommandExecutorCallback callback; /* null removes the executor */
    void* context;
    uint64_t reserved1;
} OrvexRuntimeExternalCommandExecutorRegistration;

typedef struct OrvexRuntimeOperationBeginArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    uint64_t reserved1;
    uint64_t reserved2;
} OrvexRuntimeOperationBeginArgs;

/* Quiescent: no dispatcher callback in flight, no open operation and no automatic
 * switcher run. Runtime calls in flight do not count. */
typedef struct OrvexRuntimeQuiescence
{
    uint32_t size; /* 24 */
    uint32_t startupCancelled;
    uint32_t quiescent;
    uint32_t callbacksInFlight;
    uint32_t openOperations;
    uint32_t reserved;
} OrvexRuntimeQuiescence;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAbiVersion) == 12, "OrvexRuntimeAbiVersion size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAbiVersion, major) == 4, "OrvexRuntimeAbiVersion.major");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAbiVersion, minor) == 6, "OrvexRuntimeAbiVersion.minor");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeCreateArgs) == 24, "OrvexRuntimeCreateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCreateArgs, argumentCount) == 4,
                            "OrvexRuntimeCreateArgs.argumentCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeCreateArgs, arguments) == 8, "OrvexRuntimeCreateArgs.arguments");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeDispatcher) == 32, "OrvexRuntimeDispatcher size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDispatcher, callback) == 8, "OrvexRuntimeDispatcher.callback");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeDispatcher, context) == 16, "OrvexRuntimeDispatcher.context");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeExternalCommandExecutorRegistration) == 32,
                            "OrvexRuntimeExternalCommandExecutorRegistration size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecutorRegistration, callback) == 8,
                            "OrvexRuntimeExternalCommandExecutorRegistration.callback");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeExternalCommandExecutorRegistration, context) == 16,
                            "OrvexRuntimeExternalCommandExecutorRegistration.context");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOperationBeginArgs) == 24, "OrvexRuntimeOperationBeginArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeQuiescence) == 24, "OrvexRuntimeQuiescence size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQuiescence, quiescent) == 8, "OrvexRuntimeQuiescence.quiescent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQuiescence, openOperations) == 16,
                            "OrvexRuntimeQuiescence.openOperations");

/* The interface version, 0x00020102. Needs no runtime. */
ORVEX_RUNTIME_API uint32_t orvex_runtime_abi_version(void);

/* Fills a 12-byte version record. Needs no runtime. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_get_abi_version(OrvexRuntimeAbiVersion* version);

/* Creates the one runtime of the process and writes its handle. Code 7 while
 * another runtime lives or has not been drained; code 8 when the workspace data
 * could not be opened (the handle stays zero, and create may be tried again). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_create(const OrvexRuntimeCreateArgs* args,
                                                          OrvexRuntimeHandle* runtime);

/* Starts destroying the runtime and clears the handle: code 7 "Orvex is still
 * closing. Please wait a moment." with a cleared handle means destruction has
 * begun; drain it with orvex_runtime_drain_shutdown. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_destroy(OrvexRuntimeHandle* runtime);

/* Waits for the destruction to finish: 0 when nothing is retiring or destruction
 * finished cleanly, 7 when the time-out passed first (also, at once, when called
 * from inside a dispatcher callback), 8 when destruction failed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_drain_shutdown(uint32_t timeoutMilliseconds);

/* Registers (or replaces) the dispatcher; event 1 reaches it on the calling thread
 * before this returns. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_register_dispatcher(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeDispatcher* dispatcher);

/* Registers the executor of trigger actions' host commands; a null callback removes
 * it. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_register_external_command_executor(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalCommandExecutorRegistration* registration);

/* Marks start-up cancelled for good and raises event 2. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_cancel_startup(OrvexRuntimeHandle runtime);

/* Starts a new copy of the application with the current start-up arguments; the new
 * copy waits for this process to end (orvex_runtime_wait_for_restart_parent). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_prepare_application_restart(OrvexRuntimeHandle runtime);

/* For a freshly started process, before create: waits up to the time-out (1 to
 * 300,000 ms) for the process named by "--orvex-restart-parent-pid=" to end; success
 * at once when no such switch is among the arguments. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_wait_for_restart_parent(const OrvexRuntimeCreateArgs* args,
                                                                           uint32_t timeoutMilliseconds);

/* Opens an operation; the runtime is not quiescent until it is completed. The
 * output handle is written only on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_begin_operation(OrvexRuntimeHandle runtime,
                                                                   const OrvexRuntimeOperationBeginArgs* args,
                                                                   OrvexRuntimeHandle* operation);

/* Completes an operation and clears its handle; code 5 when it is stale or already
 * complete. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_complete_operation(OrvexRuntimeHandle* operation);

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_get_quiescence(OrvexRuntimeHandle runtime,
                                                                  OrvexRuntimeQuiescence* quiescence);

/* Waits up to the time-out (0 checks once) and writes 1 when quiescent, else 0;
 * success in both cases. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_wait_for_quiescence(OrvexRuntimeHandle runtime,
                                                                       uint32_t timeoutMilliseconds,
                                                                       uint32_t* quiescent);

#endif
