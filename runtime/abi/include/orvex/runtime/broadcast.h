#ifndef ORVEX_RUNTIME_BROADCAST_H
#define ORVEX_RUNTIME_BROADCAST_H

/* The broadcast events of connected platform accounts and the broadcast details of
 * output profiles: list or read an account's events, format details as a platform
 * takes them, read saved details, and create, select, update or clear the event of a
 * broadcast output profile. Views' texts stay valid until their snapshot is disposed. */

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/types.h"

typedef struct OrvexRuntimeBroadcastEventQuery
{
    uint32_t struct_size; /* 32 */
    uint32_t padding_0;
    const OrvexRuntimeChar16* account_id; /* required */
    const OrvexRuntimeChar16* event_id;   /* null or blank: every event of the account */
    uint32_t reserved;                    /* 0 */
    uint32_t padding_1;
} OrvexRuntimeBroadcastEventQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastEventQuery) == 32, "OrvexRuntimeBroadcastEventQuery size");

typedef struct OrvexRuntimeBroadcastEventSelectArgs
{
    uint32_t struct_size; /* 144 */
    uint32_t padding_0;
    OrvexRuntimeOutputFamilyBroadcastDetails details; /* event_mode 1 create, 2 select, 3 update */
    uint32_t reserved;                                /* 0 */
    uint32_t padding_1;
} OrvexRuntimeBroadcastEventSelectArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastEventSelectArgs) == 144,
                            "OrvexRuntimeBroadcastEventSelectArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventSelectArgs, details) == 8,
                            "OrvexRuntimeBroadcastEventSelectArgs.details");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventSelectArgs, reserved) == 136,
                            "OrvexRuntimeBroadcastEventSelectArgs.reserved");

typedef struct OrvexRuntimeBroadcastEventView
{
    uint32_t struct_size; /* 312 */
    uint32_t padding_0;
    OrvexRuntimeTextView event_id;
    OrvexRuntimeTextView title;
    OrvexRuntimeTextView description;
    OrvexRuntimeTextView scheduled_start_utc;
    OrvexRuntimeTextView status;
    OrvexRuntimeTextView privacy_status;
    OrvexRuntimeTextView category_id;
    OrvexRuntimeTextView summary_extra;
    OrvexRuntimeTextView thumbnail_url;
    OrvexRuntimeTextView manage_url; /* empty unless the platform gives one */
    uint32_t made_for_kids;
    uint32_t padding_1;
    OrvexRuntimeTextView latency;
    OrvexRuntimeTextView live_ads;
    uint32_t enable_dvr;
    uint32_t is_360_video;
} OrvexRuntimeBroadcastEventView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastEventView) == 312, "OrvexRuntimeBroadcastEventView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventView, manage_url) == 224,
                            "OrvexRuntimeBroadcastEventView.manage_url");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventView, made_for_kids) == 248,
                            "OrvexRuntimeBroadcastEventView.made_for_kids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventView, latency) == 256,
                            "OrvexRuntimeBroadcastEventView.latency");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastEventView, enable_dvr) == 304,
                            "OrvexRuntimeBroadcastEventView.enable_dvr");

/* The host hands in a zeroed record with only struct_size set (32) and frees it with
 * orvex_runtime_broadcast_event_snapshot_dispose. */
typedef struct OrvexRuntimeBroadcastEventSnapshot
{
    uint32_t struct_size; /* 32 */
    uint32_t padding;
    const OrvexRuntimeBroadcastEventView* events; /* null when there are none */
    uint64_t event_count;
    void* owner; /* null when handed in */
} OrvexRuntimeBroadcastEventSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastEventSnapshot) == 32,
                            "OrvexRuntimeBroadcastEventSnapshot size");

/* The host hands in a zeroed record with only struct_size set (248) and frees it with
 * orvex_runtime_broadcast_create_defaults_snapshot_dispose. */
typedef struct OrvexRuntimeBroadcastCreateDefaultsSnapshot
{
    uint32_t struct_size; /* 248 */
    uint32_t remember_for_next;
    OrvexRuntimeTextView title;
    OrvexRuntimeTextView description;
    OrvexRuntimeTextView tags_or_keywords;
    OrvexRuntimeTextView privacy_status;
    OrvexRuntimeTextView category_id;
    uint32_t made_for_kids;
    uint32_t has_saved_details;
    OrvexRuntimeTextView latency;
    OrvexRuntimeTextView live_ads;
    uint32_t enable_dvr;
    uint32_t is_360_video;
    OrvexRuntimeTextView scheduled_start_utc;
    OrvexRuntimeTextView thumbnail_file_path;
    void* owner; /* null when handed in */
} OrvexRuntimeBroadcastCreateDefaultsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeBroadcastCreateDefaultsSnapshot) == 248,
                            "OrvexRuntimeBroadcastCreateDefaultsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastCreateDefaultsSnapshot, made_for_kids) == 128,
                            "OrvexRuntimeBroadcastCreateDefaultsSnapshot.made_for_kids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastCreateDefaultsSnapshot, latency) == 136,
                            "OrvexRuntimeBroadcastCreateDefaultsSnapshot.latency");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastCreateDefaultsSnapshot, scheduled_start_utc) == 192,
                            "OrvexRuntimeBroadcastCreateDefaultsSnapshot.scheduled_start_utc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeBroadcastCreateDefaultsSnapshot, owner) == 240,
                            "OrvexRuntimeBroadcastCreateDefaultsSnapshot.owner");

/* Code 1 "Broadcast list request is not valid." for a bad query or snapshot. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_broadcast_copy_events(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeBroadcastEventQuery* query,
                                                                         OrvexRuntimeBroadcastEventSnapshot* snapshot);
/* The details as platform 1..8 (1 YouTube, 2 Twitch, 3 Restream, 4 X, 5 Kick, 6 Vimeo,
 * 7 Facebook, 8 LinkedIn) takes its title, description, tags and privacy; nothing is
 * stored. Code 1 "Broadcast defaults request is not valid." otherwise. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_broadcast_format_details(
    OrvexRuntimeHandle runtime, uint32_t platform, const OrvexRuntimeOutputFamilyBroadcastDetails* details,
    OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot);
/* The saved details of the profile `id` names (flags 0) or of the create form (1). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_broadcast_copy_profile_create_defaults(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args,
    OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot);
/* Creates, selects or updates the event of the details' destination profile and hands
 * out that one event; a success may carry the platform's notice as its message. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_broadcast_select_output_profile_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeBroadcastEventSelectArgs* args,
    OrvexRuntimeBroadcastEventSnapshot* snapshot);
/* Clears the selected event of the broadcast profile `id` names; flags must be 0. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_broadcast_clear_output_profile_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args);
/* Free what the records hold, zero them and set struct_size back. Null is ignored. */
ORVEX_RUNTIME_API void orvex_runtime_broadcast_event_snapshot_dispose(OrvexRuntimeBroadcastEventSnapshot* snapshot);
ORVEX_RUNTIME_API void
orvex_runtime_broadcast_create_defaults_snapshot_dispose(OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot);

#endif
