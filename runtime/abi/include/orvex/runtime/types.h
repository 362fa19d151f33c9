#ifndef ORVEX_RUNTIME_TYPES_H
#define ORVEX_RUNTIME_TYPES_H

/* Records shared by every export of Orvex.Native.Runtime: the status record, the
 * owned strings, buffers, lists and values the runtime hands out and takes back
 * through their dispose exports, the borrowed text view and the runtime handle.
 *
 * All records are size-first, little-endian and naturally aligned with 64-bit
 * pointers; their offsets are part of the interface and are checked below. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVEX_RUNTIME_STATIC_ASSERT(condition, message) static_assert(condition, message)
#define ORVEX_RUNTIME_EXTERN_C extern "C"
#else
#define ORVEX_RUNTIME_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ORVEX_RUNTIME_EXTERN_C
#endif

#ifndef ORVEX_RUNTIME_API
#define ORVEX_RUNTIME_API ORVEX_RUNTIME_EXTERN_C __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
typedef char16_t OrvexRuntimeChar16;
#else
typedef uint_least16_t OrvexRuntimeChar16;
#endif

/* Status codes. */
typedef uint32_t OrvexRuntimeStatusCode;
#define ORVEX_RUNTIME_STATUS_SUCCESS 0u
#define ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT 1u
#define ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE 2u
#define ORVEX_RUNTIME_STATUS_CONFLICT 3u
#define ORVEX_RUNTIME_STATUS_NOT_FOUND 4u
#define ORVEX_RUNTIME_STATUS_STALE_HANDLE 5u
#define ORVEX_RUNTIME_STATUS_TIMED_OUT 6u
#define ORVEX_RUNTIME_STATUS_CLOSING 7u
#define ORVEX_RUNTIME_STATUS_FAILED 8u
#define ORVEX_RUNTIME_STATUS_UNAVAILABLE 9u

/* Error categories; 255 asks the status builder to derive the category from the
 * code, and is also the "unclassified" category. */
typedef uint32_t OrvexRuntimeErrorCategory;
#define ORVEX_RUNTIME_CATEGORY_NONE 0u
#define ORVEX_RUNTIME_CATEGORY_INVALID_REQUEST 1u
#define ORVEX_RUNTIME_CATEGORY_CONTRACT 2u
#define ORVEX_RUNTIME_CATEGORY_LIFECYCLE 3u
#define ORVEX_RUNTIME_CATEGORY_PLATFORM_PERMISSION 14u
#define ORVEX_RUNTIME_CATEGORY_UNCLASSIFIED 255u

typedef uint32_t OrvexRuntimeErrorSeverity;
#define ORVEX_RUNTIME_SEVERITY_INFORMATION 1u
#define ORVEX_RUNTIME_SEVERITY_WARNING 2u
#define ORVEX_RUNTIME_SEVERITY_ERROR 3u
#define ORVEX_RUNTIME_SEVERITY_FATAL 4u

typedef uint32_t OrvexRuntimeErrorRecoverability;
#define ORVEX_RUNTIME_RECOVERABILITY_NONE 0u
#define ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER 1u
#define ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION 2u
#define ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE 3u
#define ORVEX_RUNTIME_RECOVERABILITY_RESTART_REQUIRED 4u
#define ORVEX_RUNTIME_RECOVERABILITY_FATAL 5u

/* A UTF-16 text owned by the runtime; the text is followed by a zero code unit.
 * An empty owned string has size 32 and every other field zero. */
typedef struct OrvexRuntimeOwnedString
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexRuntimeChar16* data;
    uint64_t length; /* code units, terminator not counted */
    void* owner;
} OrvexRuntimeOwnedString;

/* Bytes owned by the runtime. */
typedef struct OrvexRuntimeOwnedBuffer
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const uint8_t* data;
    uint64_t length;
    void* owner;
} OrvexRuntimeOwnedBuffer;

/* A list owned by the runtime; this library only disposes such records. */
typedef struct OrvexRuntimeOwnedList
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    uint64_t field0;
    uint64_t field1;
    uint64_t field2;
    void* owner;
} OrvexRuntimeOwnedList;

/* Value kinds whose storage the value owns. */
#define ORVEX_RUNTIME_VALUE_KIND_TEXT 5u
#define ORVEX_RUNTIME_VALUE_KIND_ARRAY 6u
#define ORVEX_RUNTIME_VALUE_KIND_RECORD 7u

/* A typed value owned by the runtime; this library only disposes such records.
 * Kind 5 owns a UTF-16 string through the pointer at 40, kind 6 a record whose
 * first field is an array through the pointer at 40, kind 7 the same through the
 * pointer at 48. */
typedef struct OrvexRuntimeValue
{
    uint32_t size; /* 56 */
    uint32_t kind;
    uint64_t field8;
    uint64_t field16;
    uint64_t field24;
    uint64_t field32;
    void* pointer40;
    void* pointer48;
} OrvexRuntimeValue;

/* A borrowed UTF-16 text. An empty view has a null data and length 0. */
typedef struct OrvexRuntimeTextView
{
    uint32_t size; /* 24 */
    uint32_t reserved;
    const OrvexRuntimeChar16* data;
    uint64_t length;
} OrvexRuntimeTextView;

/* The status record almost every export returns; free it with
 * orvex_runtime_status_dispose. */
typedef struct OrvexRuntimeStatus
{
    uint32_t size; /* 184 */
    OrvexRuntimeStatusCode code;
    uint32_t nativeError; /* always 0 */
    OrvexRuntimeErrorCategory category;
    OrvexRuntimeErrorSeverity severity;
    OrvexRuntimeErrorRecoverability recoverability;
    uint32_t threadId;
    uint32_t reserved;
    uint64_t unixTimeMilliseconds;
    uint64_t processThreadId; /* process id << 32 | thread id */
    uint64_t correlationId;
    OrvexRuntimeOwnedString component;
    OrvexRuntimeOwnedString operation;
    OrvexRuntimeOwnedString message;
    OrvexRuntimeOwnedString technicalDetails; /* always empty */
} OrvexRuntimeStatus;

/* Handle kinds. */
#define ORVEX_RUNTIME_HANDLE_KIND_RUNTIME 1u
#define ORVEX_RUNTIME_HANDLE_KIND_OPERATION 4u

/* Names an entry of the runtime's process-wide registry; all zero = no handle. */
typedef struct OrvexRuntimeHandle
{
    uint64_t id;
    uint64_t generation;
    uint32_t kind;
    uint32_t reserved;
} OrvexRuntimeHandle;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOwnedString) == 32, "OrvexRuntimeOwnedString size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedString, data) == 8, "OrvexRuntimeOwnedString.data");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedString, length) == 16, "OrvexRuntimeOwnedString.length");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedString, owner) == 24, "OrvexRuntimeOwnedString.owner");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOwnedBuffer) == 32, "OrvexRuntimeOwnedBuffer size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedBuffer, data) == 8, "OrvexRuntimeOwnedBuffer.data");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedBuffer, length) == 16, "OrvexRuntimeOwnedBuffer.length");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedBuffer, owner) == 24, "OrvexRuntimeOwnedBuffer.owner");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOwnedList) == 40, "OrvexRuntimeOwnedList size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedList, field0) == 8, "OrvexRuntimeOwnedList.field0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedList, field1) == 16, "OrvexRuntimeOwnedList.field1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedList, field2) == 24, "OrvexRuntimeOwnedList.field2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOwnedList, owner) == 32, "OrvexRuntimeOwnedList.owner");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeValue) == 56, "OrvexRuntimeValue size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeValue, kind) == 4, "OrvexRuntimeValue.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeValue, pointer40) == 40, "OrvexRuntimeValue.pointer40");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeValue, pointer48) == 48, "OrvexRuntimeValue.pointer48");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeTextView) == 24, "OrvexRuntimeTextView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTextView, data) == 8, "OrvexRuntimeTextView.data");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeTextView, length) == 16, "OrvexRuntimeTextView.length");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeStatus) == 184, "OrvexRuntimeStatus size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, code) == 4, "OrvexRuntimeStatus.code");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, nativeError) == 8, "OrvexRuntimeStatus.nativeError");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, category) == 12, "OrvexRuntimeStatus.category");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, severity) == 16, "OrvexRuntimeStatus.severity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, recoverability) == 20, "OrvexRuntimeStatus.recoverability");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, threadId) == 24, "OrvexRuntimeStatus.threadId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, unixTimeMilliseconds) == 32,
                            "OrvexRuntimeStatus.unixTimeMilliseconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, processThreadId) == 40, "OrvexRuntimeStatus.processThreadId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, correlationId) == 48, "OrvexRuntimeStatus.correlationId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, component) == 56, "OrvexRuntimeStatus.component");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, operation) == 88, "OrvexRuntimeStatus.operation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, message) == 120, "OrvexRuntimeStatus.message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeStatus, technicalDetails) == 152,
                            "OrvexRuntimeStatus.technicalDetails");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeHandle) == 24, "OrvexRuntimeHandle size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeHandle, generation) == 8, "OrvexRuntimeHandle.generation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeHandle, kind) == 16, "OrvexRuntimeHandle.kind");

/* Dispose exports: each ignores a null pointer, frees what the record owns and
 * leaves the record zeroed with its size set again, so disposing twice is
 * harmless. */
ORVEX_RUNTIME_API void orvex_runtime_status_dispose(OrvexRuntimeStatus* status);
ORVEX_RUNTIME_API void orvex_runtime_owned_string_dispose(OrvexRuntimeOwnedString* value);
ORVEX_RUNTIME_API void orvex_runtime_owned_buffer_dispose(OrvexRuntimeOwnedBuffer* value);
ORVEX_RUNTIME_API void orvex_runtime_owned_list_dispose(OrvexRuntimeOwnedList* value);
ORVEX_RUNTIME_API void orvex_runtime_value_dispose(OrvexRuntimeValue* value);

#endif
