#ifndef ORVEX_TOOLS_TOOLS_H
#define ORVEX_TOOLS_TOOLS_H

/* Orvex.Native.Tools: the media, subtitle and speech tools of one tools session.
 *
 * Exactly one tools session lives at a time. Every session-bound export takes the
 * session's handle by value, checks its records' sizes first and keeps the session
 * alive until it returns. Texts are UTF-16. Every export except the version and
 * dispose functions returns a status by value; the caller frees it with
 * orvex_tools_status_dispose. No exception leaves the library. */

#include "orvex/runtime/types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVEX_TOOLS_STATIC_ASSERT(condition, message) static_assert(condition, message)
#define ORVEX_TOOLS_EXTERN_C extern "C"
typedef char16_t OrvexToolsChar16;
#else
#define ORVEX_TOOLS_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ORVEX_TOOLS_EXTERN_C
typedef uint_least16_t OrvexToolsChar16;
#endif

#ifndef ORVEX_TOOLS_API
#define ORVEX_TOOLS_API ORVEX_TOOLS_EXTERN_C __attribute__((visibility("default")))
#endif

/* Callers compare orvex_tools_abi_version() with this value for equality. */
#define ORVEX_TOOLS_ABI_VERSION 0x00020011u

/* OrvexToolsStatusCode; the value 2 is never returned. */
typedef uint32_t OrvexToolsStatusCode;
#define OrvexToolsStatusOk 0u
#define OrvexToolsStatusInvalidArgument 1u
#define OrvexToolsStatusConflict 3u
#define OrvexToolsStatusNotFound 4u
#define OrvexToolsStatusBusy 5u
#define OrvexToolsStatusClosing 6u
#define OrvexToolsStatusUnavailable 7u
#define OrvexToolsStatusCanceled 8u
#define OrvexToolsStatusFailed 9u
#define OrvexToolsStatusStaleHandle 10u

/* The handle kind of a tools session. */
#define ORVEX_TOOLS_HANDLE_KIND_SESSION 1u

/* Names the live tools session; id and generation are never 0 for a valid handle. */
typedef struct OrvexToolsHandle
{
    uint64_t id;
    uint32_t generation;
    uint32_t kind; /* 1 */
} OrvexToolsHandle;

typedef struct OrvexToolsCreateArgs
{
    uint32_t size; /* 40 */
    uint32_t padding;
    OrvexRuntimeHandle runtime;
    uint32_t capacity; /* most tool jobs queued and running at once; 0 means 32 */
    uint32_t flags;    /* 0 */
} OrvexToolsCreateArgs;

/* One UTF-16 text the library allocated, also terminated by a zero code unit. An
 * empty text has all fields zero; owner is null when there is nothing to free. */
typedef struct OrvexToolsOwnedString
{
    const OrvexToolsChar16* data;
    uint32_t length; /* code units without the terminator */
    uint32_t padding;
    void* owner;
} OrvexToolsOwnedString;

typedef struct OrvexToolsStatus
{
    uint32_t size; /* 64 */
    OrvexToolsStatusCode code;
    uint64_t reserved;
    OrvexToolsOwnedString message; /* user-facing; empty on success */
    OrvexToolsOwnedString detail;  /* diagnostic; empty unless an export supplies one */
} OrvexToolsStatus;

/* A list of texts an export hands out. The caller sets size to 32 before the call;
 * the items' owner fields are null because the list owns every text. */
typedef struct OrvexToolsStringListDescriptor
{
    uint32_t size; /* 32 */
    uint32_t padding;
    void* owner;
    uint32_t count;
    uint32_t padding2;
    const OrvexToolsOwnedString* items; /* null when count is 0 */
} OrvexToolsStringListDescriptor;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsHandle) == 16, "OrvexToolsHandle size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsHandle, generation) == 8, "OrvexToolsHandle.generation");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsHandle, kind) == 12, "OrvexToolsHandle.kind");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsCreateArgs) == 40, "OrvexToolsCreateArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, runtime) == 8, "OrvexToolsCreateArgs.runtime");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, capacity) == 32, "OrvexToolsCreateArgs.capacity");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsCreateArgs, flags) == 36, "OrvexToolsCreateArgs.flags");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsOwnedString) == 24, "OrvexToolsOwnedString size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsOwnedString, length) == 8, "OrvexToolsOwnedString.length");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsOwnedString, owner) == 16, "OrvexToolsOwnedString.owner");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsStatus) == 64, "OrvexToolsStatus size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, code) == 4, "OrvexToolsStatus.code");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, message) == 16, "OrvexToolsStatus.message");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStatus, detail) == 40, "OrvexToolsStatus.detail");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsStringListDescriptor) == 32, "OrvexToolsStringListDescriptor size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, owner) == 8, "OrvexToolsStringListDescriptor.owner");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, count) == 16,
                          "OrvexToolsStringListDescriptor.count");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsStringListDescriptor, items) == 24,
                          "OrvexToolsStringListDescriptor.items");

/* The interface version, ORVEX_TOOLS_ABI_VERSION. */
ORVEX_TOOLS_API uint32_t orvex_tools_abi_version(void);

/* One tools session may live at a time, for one live runtime. Create fills the handle
 * (code 3 while a session lives, 6 while the last one is still closing). Destroy
 * returns at once and zeroes the handle; the session closes in the background once
 * every export working on it has returned. After a destroy the host calls
 * orvex_tools_drain_shutdown (timeout in milliseconds, 0xFFFFFFFF without limit;
 * code 6 when it passes first) before it creates the next session. */
#define ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT 0xFFFFFFFFu
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_create(const OrvexToolsCreateArgs* args, OrvexToolsHandle* handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_destroy(OrvexToolsHandle* handle);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_drain_shutdown(uint32_t timeout_milliseconds);

/* Dispose exports: each ignores a null pointer and a record that owns nothing, frees
 * what the record owns and zeroes it, so disposing twice is harmless. */
ORVEX_TOOLS_API void orvex_tools_status_dispose(OrvexToolsStatus* status);
ORVEX_TOOLS_API void orvex_tools_owned_string_dispose(OrvexToolsOwnedString* value);
ORVEX_TOOLS_API void orvex_tools_string_list_descriptor_dispose(OrvexToolsStringListDescriptor* list);

#endif
