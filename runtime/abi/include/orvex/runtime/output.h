#ifndef ORVEX_RUNTIME_OUTPUT_H
#define ORVEX_RUNTIME_OUTPUT_H

/* What the outputs can use: the availability of the output runtimes (FFmpeg, NDI,
 * OMT, DeckLink), their status texts and the DeckLink output devices. The record
 * starts with its size; "flag" fields are 0 or 1. Its texts and arrays stay valid
 * until it is disposed. */

#include "orvex/runtime/types.h"

/* The host hands in a zeroed record with only size set (608) and frees it with
 * orvex_runtime_output_dependency_snapshot_dispose. Reserved bytes are zero. */
typedef struct OrvexRuntimeOutputDependencySnapshot
{
    uint32_t size;                /* 608 */
    uint32_t dependency_flag_1;   /* flag: FFmpeg can be used */
    uint32_t dependency_flag_2;   /* flag: its "srt" protocol */
    uint32_t dependency_flag_3;   /* flag: its "rist" protocol */
    uint32_t dependency_flag_4;   /* flag: NDI */
    uint32_t dependency_flag_5;   /* flag: OMT */
    uint32_t deck_link_available; /* flag: DeckLink output can be used */
    uint32_t reserved_0;
    uint8_t reserved_1[264];
    OrvexRuntimeTextView status_text_1; /* FFmpeg; every status text is sanitized */
    uint8_t reserved_2[32];
    OrvexRuntimeTextView status_text_2; /* NDI */
    uint8_t reserved_3[32];
    OrvexRuntimeTextView status_text_3; /* OMT */
    uint8_t reserved_4[32];
    OrvexRuntimeTextView status_text_4; /* DeckLink */
    uint8_t reserved_5[96];
    const OrvexRuntimeTextView* deck_link_devices; /* null when there are none */
    uint64_t deck_link_device_count;
    void* owner; /* null when handed in */
} OrvexRuntimeOutputDependencySnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputDependencySnapshot) == 608,
                            "OrvexRuntimeOutputDependencySnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, dependency_flag_1) == 4,
                            "OrvexRuntimeOutputDependencySnapshot.dependency_flag_1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, dependency_flag_5) == 20,
                            "OrvexRuntimeOutputDependencySnapshot.dependency_flag_5");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, deck_link_available) == 24,
                            "OrvexRuntimeOutputDependencySnapshot.deck_link_available");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, status_text_1) == 296,
                            "OrvexRuntimeOutputDependencySnapshot.status_text_1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, status_text_2) == 352,
                            "OrvexRuntimeOutputDependencySnapshot.status_text_2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, status_text_3) == 408,
                            "OrvexRuntimeOutputDependencySnapshot.status_text_3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, status_text_4) == 464,
                            "OrvexRuntimeOutputDependencySnapshot.status_text_4");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, deck_link_devices) == 584,
                            "OrvexRuntimeOutputDependencySnapshot.deck_link_devices");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, deck_link_device_count) == 592,
                            "OrvexRuntimeOutputDependencySnapshot.deck_link_device_count");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputDependencySnapshot, owner) == 600,
                            "OrvexRuntimeOutputDependencySnapshot.owner");

/* Copies the dependency state the outputs last found; starts no new check. Code 1
 * "Output dependency snapshot output did not match the O0 ABI contract." for a null
 * record, a size other than 608 or a record that still holds an owner (the record is
 * left as it is); a stale handle answers the handle's status. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_get_dependencies(OrvexRuntimeHandle runtime, OrvexRuntimeOutputDependencySnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets size back to 608. Null is ignored;
 * a record the runtime refused to fill is safe to dispose. */
ORVEX_RUNTIME_API void orvex_runtime_output_dependency_snapshot_dispose(OrvexRuntimeOutputDependencySnapshot* snapshot);

/* One output session and, for a stop, how long the coordinator gives it. */
typedef struct OrvexRuntimeOutputSessionArgs
{
    uint32_t struct_size; /* 24 */
    uint32_t padding;     /* not read */
    /* The output session id; for a profile output "<layout id>|<output profile id>". */
    const OrvexRuntimeChar16* session_id;
    /* Stop only: how long the session may take to stop, in milliseconds, passed on
     * unchanged (0 included). Ignored by the other commands; must be 0 for the backup
     * command. */
    uint32_t stop_timeout_ms;
    uint32_t reserved; /* 0 */
} OrvexRuntimeOutputSessionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputSessionArgs) == 24, "OrvexRuntimeOutputSessionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionArgs, session_id) == 8,
                            "OrvexRuntimeOutputSessionArgs.session_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionArgs, stop_timeout_ms) == 16,
                            "OrvexRuntimeOutputSessionArgs.stop_timeout_ms");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionArgs, reserved) == 20,
                            "OrvexRuntimeOutputSessionArgs.reserved");

/* The commands of one output session. Each refuses with code 1 a null record, a size
 * other than 24, a null session_id or a non-zero reserved field, and then resolves the
 * handle. Starts refuse with code 7 "Orvex is restarting. Start the output after the
 * application reopens." while the application closes or prepares its restart. The
 * recording and external monitor starts, and the session start of a profile output,
 * first rebuild the session from its output profile; a broadcast whose platform
 * prepares its stream target per broadcast starts only with its family (code 1 here).
 * Coordinator refusals keep their code mapping: not found is 4, canceled 6. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_start_recording(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeOutputSessionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_start_external_monitor(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_start_session(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeOutputSessionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_pause_recording(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeOutputSessionArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_resume_recording(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeOutputSessionArgs* args);
/* Switches a connected broadcast's backup recording on (1) or off (0). Also refuses
 * with code 1 "The backup recording command could not be completed." an empty
 * session_id, a non-zero stop_timeout_ms or another `enabled`. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_set_broadcast_backup(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args, uint32_t enabled);
/* Begins the stop and returns; the session reads Stopping until it ended. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_stop_session(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeOutputSessionArgs* args);
/* Forgets the session at once, or once it left the active states. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_remove_session(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeOutputSessionArgs* args);

/* Splits an SRT address the user pasted (a host name, or an "srt://" URL with its
 * options) into the fields of the SRT output editor, as one compact JSON object in
 * `out`: "Host" always, then "Port", "Mode" (1 caller, 2 listener, 3 rendezvous),
 * "StreamId" and "Passphrase" when the address gives them, "EncryptionKeyLength"
 * always (the address's own; else 16 for a passphrase while `current_key_length` is
 * 0; else `current_key_length`), then "LatencyMilliseconds",
 * "PeerLatencyMilliseconds" and "ExtraArguments" when given. `out` is zeroed first
 * and holds a string only on success; free it with orvex_runtime_owned_string_dispose.
 * A null `address` or `out` is code 1; an address that does not parse is code 1 with
 * the reason. Needs no runtime. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_parse_srt_address(const OrvexRuntimeChar16* address,
                                                                           uint32_t current_key_length,
                                                                           OrvexRuntimeOwnedString* out);

#endif
