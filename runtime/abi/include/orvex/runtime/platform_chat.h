#ifndef ORVEX_RUNTIME_PLATFORM_CHAT_H
#define ORVEX_RUNTIME_PLATFORM_CHAT_H

/* Platform chat and live broadcast metrics: the chat of the running broadcasts with
 * its on-air routing and automatic chat, the messages put on air by the collection's
 * Platform Chat sources, sending, and the viewer figures of the live broadcasts. Every
 * record starts with its size; "flag" fields are 0 or 1. Texts in argument records are
 * zero-terminated UTF-16. A snapshot's views, arrays and texts belong to the snapshot
 * and stay valid until it is disposed; a snapshot is passed in with its size set and
 * the owner null. */

#include "orvex/runtime/types.h"

/* Message kinds: 0 plain, 1 super chat, 2 super sticker, 3 membership, 4 gift, 5 paid. */

/* Message flags. */
#define ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_REPEATED 1u
#define ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_CAN_DELETE 2u
#define ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_CAN_TIME_OUT_OR_BAN 4u
#define ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_CAN_ADD_MODERATOR 8u
#define ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_FAVORITE 16u

/* Live broadcast metric flags. */
#define ORVEX_RUNTIME_LIVE_METRIC_VIEWERS_KNOWN 1u
#define ORVEX_RUNTIME_LIVE_METRIC_LIKES_KNOWN 2u
#define ORVEX_RUNTIME_LIVE_METRIC_DISLIKES_KNOWN 4u
#define ORVEX_RUNTIME_LIVE_METRIC_ENGAGEMENT 8u

/* One run of a message: text, or a picture with its alternative text. */
typedef struct OrvexRuntimePlatformChatMessagePartView
{
    uint32_t size; /* 88 */
    uint32_t reserved;
    OrvexRuntimeTextView text;
    /* The locally cached picture when there is one, else its address. */
    OrvexRuntimeTextView image;
    OrvexRuntimeTextView alt_text;
    uint32_t is_image;
    uint32_t reserved2;
} OrvexRuntimePlatformChatMessagePartView;

typedef struct OrvexRuntimePlatformChatMessageView
{
    uint32_t size; /* 552 */
    uint32_t reserved;
    /* Unique in the session; the id the toggle export takes. */
    OrvexRuntimeTextView message_id;
    OrvexRuntimeTextView author;
    OrvexRuntimeTextView message_text;
    OrvexRuntimeTextView platform_name;
    OrvexRuntimeTextView source_name;
    OrvexRuntimeTextView source_label;
    OrvexRuntimeTextView type_label;
    OrvexRuntimeTextView payment_label;
    OrvexRuntimeTextView created_label;
    OrvexRuntimeTextView author_profile_image_url;
    /* The author's picture as cached locally; empty until it is. */
    OrvexRuntimeTextView author_image;
    OrvexRuntimeTextView media_url;
    OrvexRuntimeTextView media_alt_text;
    const OrvexRuntimePlatformChatMessagePartView* parts;
    uint64_t part_count;
    uint32_t message_kind;
    uint32_t reserved2;
    uint64_t created_unix_seconds;
    uint32_t is_paid;
    uint32_t is_on_air;
    OrvexRuntimeTextView author_id;
    OrvexRuntimeTextView layout_id;
    OrvexRuntimeTextView layout_name;
    const OrvexRuntimeTextView* related_layout_ids;
    uint64_t related_layout_id_count;
    OrvexRuntimeTextView channel_image;
    OrvexRuntimeTextView channel_name;
    OrvexRuntimeTextView broadcast_id;
    OrvexRuntimeTextView broadcast_title;
    /* ORVEX_RUNTIME_PLATFORM_CHAT_MESSAGE_* bits. */
    uint32_t flags;
    uint32_t reserved3;
} OrvexRuntimePlatformChatMessageView;

/* A Platform Chat source that can show messages on air. */
typedef struct OrvexRuntimePlatformChatBroadcastTargetView
{
    uint32_t size; /* 56 */
    uint32_t reserved;
    OrvexRuntimeTextView source_id;
    OrvexRuntimeTextView label;
} OrvexRuntimePlatformChatBroadcastTargetView;

typedef struct OrvexRuntimePlatformChatLayoutView
{
    OrvexRuntimeTextView layout_id;
    OrvexRuntimeTextView layout_name;
} OrvexRuntimePlatformChatLayoutView;

typedef struct OrvexRuntimePlatformChatSnapshot
{
    uint32_t size; /* 344 */
    uint32_t reserved;
    const OrvexRuntimePlatformChatMessageView* free_messages;
    uint64_t free_message_count;
    const OrvexRuntimePlatformChatMessageView* paid_messages;
    uint64_t paid_message_count;
    const OrvexRuntimePlatformChatMessageView* member_messages;
    uint64_t member_message_count;
    /* "All", then each chat source's filter label once. */
    const OrvexRuntimeTextView* filter_choices;
    uint64_t filter_choice_count;
    const OrvexRuntimePlatformChatBroadcastTargetView* broadcast_targets;
    uint64_t broadcast_target_count;
    const OrvexRuntimeTextView* on_air_message_ids;
    uint64_t on_air_message_id_count;
    OrvexRuntimeTextView base_target_id;
    OrvexRuntimeTextView paid_target_id;
    OrvexRuntimeTextView member_target_id;
    OrvexRuntimeTextView status_message;
    OrvexRuntimeTextView state_label;
    /* Each chat source's status once, joined by two spaces. */
    OrvexRuntimeTextView status_detail;
    uint32_t use_base_for_paid;
    uint32_t use_base_for_member;
    uint32_t show_member_messages_separately;
    uint32_t automatic;
    uint32_t show_seconds;
    uint32_t message_type;
    const OrvexRuntimeTextView* platform_filters;
    uint64_t platform_filter_count;
    uint32_t base_target_set;
    uint32_t paid_target_set;
    uint32_t member_target_set;
    uint32_t messages_on_air;
    uint32_t connected;
    uint32_t reserved2;
    uint64_t revision;
    const OrvexRuntimePlatformChatLayoutView* layouts;
    uint64_t layout_count;
    void* owner;
} OrvexRuntimePlatformChatSnapshot;

typedef struct OrvexRuntimePlatformChatBroadcastRoutingArgs
{
    uint32_t size; /* 80 */
    uint32_t reserved0;
    /* Not null; empty for none. */
    const OrvexRuntimeChar16* base_target_id;
    const OrvexRuntimeChar16* paid_target_id;
    const OrvexRuntimeChar16* member_target_id;
    uint32_t use_base_for_paid;
    uint32_t use_base_for_member;
    uint32_t show_member_messages_separately;
    uint32_t automatic;
    /* 5 to 600, a multiple of 5. */
    uint32_t show_seconds;
    /* 0 every message, 1 paid only, 2 member only. */
    uint32_t message_type;
    /* At most 1024 chat source filter labels; none means every source. */
    const OrvexRuntimeChar16* const* platform_filters;
    uint64_t platform_filter_count;
    uint32_t reserved;
    uint32_t reserved2;
} OrvexRuntimePlatformChatBroadcastRoutingArgs;

typedef struct OrvexRuntimePlatformChatMessageBroadcastArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* message_id;
    uint32_t reserved;
    uint32_t reserved2;
} OrvexRuntimePlatformChatMessageBroadcastArgs;

typedef struct OrvexRuntimePlatformChatSendMessageArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* text;
    /* Null: not a reply. */
    const OrvexRuntimeChar16* reply_to_message_id;
    /* Null: every connected chat; else one destination label. */
    const OrvexRuntimeChar16* target_key;
} OrvexRuntimePlatformChatSendMessageArgs;

typedef struct OrvexRuntimePlatformChatOpenLayoutsArgs
{
    uint32_t size; /* 8 */
    uint32_t reserved;
} OrvexRuntimePlatformChatOpenLayoutsArgs;

/* One live broadcast of an output; counts are 0 when their flag is clear. */
typedef struct OrvexRuntimeLiveBroadcastMetricView
{
    OrvexRuntimeTextView layout_id;
    OrvexRuntimeTextView output_profile_id;
    OrvexRuntimeTextView broadcast_id;
    OrvexRuntimeTextView title;
    uint64_t viewers;
    uint64_t likes;
    uint64_t dislikes;
    uint64_t updated_unix_seconds;
    /* ORVEX_RUNTIME_LIVE_METRIC_* bits. */
    uint32_t flags;
    uint32_t reserved;
    OrvexRuntimeTextView channel_page_url;
    OrvexRuntimeTextView watch_page_url;
    OrvexRuntimeTextView live_chat_popout_url;
    OrvexRuntimeTextView channel_image;
} OrvexRuntimeLiveBroadcastMetricView;

typedef struct OrvexRuntimeLiveBroadcastMetricSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexRuntimeLiveBroadcastMetricView* metrics;
    uint32_t metric_count;
    uint32_t reserved2;
    void* owner;
} OrvexRuntimeLiveBroadcastMetricSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatSnapshot) == 344, "OrvexRuntimePlatformChatSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, filter_choices) == 56,
                            "OrvexRuntimePlatformChatSnapshot.filter_choices");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, base_target_id) == 104,
                            "OrvexRuntimePlatformChatSnapshot.base_target_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, use_base_for_paid) == 248,
                            "OrvexRuntimePlatformChatSnapshot.use_base_for_paid");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, platform_filters) == 272,
                            "OrvexRuntimePlatformChatSnapshot.platform_filters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, revision) == 312,
                            "OrvexRuntimePlatformChatSnapshot.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatSnapshot, owner) == 336,
                            "OrvexRuntimePlatformChatSnapshot.owner");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatMessageView) == 552,
                            "OrvexRuntimePlatformChatMessageView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, parts) == 320,
                            "OrvexRuntimePlatformChatMessageView.parts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, created_unix_seconds) == 344,
                            "OrvexRuntimePlatformChatMessageView.created_unix_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, author_id) == 360,
                            "OrvexRuntimePlatformChatMessageView.author_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, related_layout_ids) == 432,
                            "OrvexRuntimePlatformChatMessageView.related_layout_ids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, channel_image) == 448,
                            "OrvexRuntimePlatformChatMessageView.channel_image");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessageView, flags) == 544,
                            "OrvexRuntimePlatformChatMessageView.flags");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatMessagePartView) == 88,
                            "OrvexRuntimePlatformChatMessagePartView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatMessagePartView, is_image) == 80,
                            "OrvexRuntimePlatformChatMessagePartView.is_image");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatBroadcastTargetView) == 56,
                            "OrvexRuntimePlatformChatBroadcastTargetView size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatLayoutView) == 48, "OrvexRuntimePlatformChatLayoutView size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatBroadcastRoutingArgs) == 80,
                            "OrvexRuntimePlatformChatBroadcastRoutingArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatBroadcastRoutingArgs, use_base_for_paid) == 32,
                            "OrvexRuntimePlatformChatBroadcastRoutingArgs.use_base_for_paid");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatBroadcastRoutingArgs, platform_filters) == 56,
                            "OrvexRuntimePlatformChatBroadcastRoutingArgs.platform_filters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimePlatformChatBroadcastRoutingArgs, reserved) == 72,
                            "OrvexRuntimePlatformChatBroadcastRoutingArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeLiveBroadcastMetricSnapshot) == 32,
                            "OrvexRuntimeLiveBroadcastMetricSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeLiveBroadcastMetricView, viewers) == 96,
                            "OrvexRuntimeLiveBroadcastMetricView.viewers");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeLiveBroadcastMetricView, channel_page_url) == 136,
                            "OrvexRuntimeLiveBroadcastMetricView.channel_page_url");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatMessageBroadcastArgs) == 24,
                            "OrvexRuntimePlatformChatMessageBroadcastArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatSendMessageArgs) == 32,
                            "OrvexRuntimePlatformChatSendMessageArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimePlatformChatOpenLayoutsArgs) == 8,
                            "OrvexRuntimePlatformChatOpenLayoutsArgs size");

/* The whole chat state; dispose with orvex_runtime_platform_chat_snapshot_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_get_platform_chat_snapshot(
    OrvexRuntimeHandle runtime, OrvexRuntimePlatformChatSnapshot* snapshot);
/* Null is ignored; a disposed snapshot (size 344, the rest zero) may be disposed again. */
ORVEX_RUNTIME_API void orvex_runtime_platform_chat_snapshot_dispose(OrvexRuntimePlatformChatSnapshot* snapshot);
/* Which Platform Chat sources show ordinary, paid and member messages, and the automatic
 * chat; kept in the active collection's settings. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_set_platform_chat_broadcast_routing(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatBroadcastRoutingArgs* args);
/* Puts the message on air, or takes it off when it is. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_toggle_platform_chat_message_broadcast(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatMessageBroadcastArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_remove_platform_chat_messages_from_broadcast(
    OrvexRuntimeHandle runtime);
/* Sends to the connected chats; the status text tells which received it. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_send_platform_chat_message(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatSendMessageArgs* args);
/* Connects the chats of the running broadcast outputs of the open layouts, in place of
 * the chats connected before. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_configure_platform_chat_open_layouts(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatOpenLayoutsArgs* args);
/* The figures of the live broadcasts; dispose with
 * orvex_runtime_integrations_live_broadcast_metrics_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_get_live_broadcast_metrics(
    OrvexRuntimeHandle runtime, OrvexRuntimeLiveBroadcastMetricSnapshot* snapshot);
/* Null is ignored; a disposed snapshot (size 32, the rest zero) may be disposed again. */
ORVEX_RUNTIME_API void orvex_runtime_integrations_live_broadcast_metrics_dispose(
    OrvexRuntimeLiveBroadcastMetricSnapshot* snapshot);

#endif
