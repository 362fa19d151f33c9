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

/* Which picture an output takes. */
typedef struct OrvexRuntimeOutputFeedBinding
{
    uint32_t struct_size; /* 56 */
    uint32_t feed_kind;   /* 1 program, 2 preview, 3 scene, 4 source, 5 multiview, 6-7 replay channels */
    const OrvexRuntimeChar16* layout_id;
    const OrvexRuntimeChar16* scene_id;  /* feed kind 3 */
    const OrvexRuntimeChar16* source_id; /* feed kinds 4, 6, 7 */
    const OrvexRuntimeChar16* view_id;   /* feed kind 5 */
    const OrvexRuntimeChar16* extra_id;
    uint32_t reserved; /* 0 */
    uint32_t padding;
} OrvexRuntimeOutputFeedBinding;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFeedBinding) == 56, "OrvexRuntimeOutputFeedBinding size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFeedBinding, layout_id) == 8,
                            "OrvexRuntimeOutputFeedBinding.layout_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFeedBinding, extra_id) == 40,
                            "OrvexRuntimeOutputFeedBinding.extra_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFeedBinding, reserved) == 48,
                            "OrvexRuntimeOutputFeedBinding.reserved");

/* One output session as the coordinator holds it. Text views are empty (null data)
 * for empty texts; the feed's texts are null pointers when empty. */
typedef struct OrvexRuntimeOutputSessionView
{
    uint32_t struct_size; /* 952 */
    uint32_t padding_0;
    OrvexRuntimeTextView session_id;
    uint32_t kind;     /* 1 recording, 2 streaming, 3 SRT, 4 external monitor, 5 NDI, 6 DeckLink,
                          8 OMT, 9 RIST, 10-12 MPEG-TS over UDP, TCP, RTP */
    uint32_t state;    /* 1 configured, 2 starting, 3 running, 4 stopping, 5 stopped, 6 failed,
                          7 reconnecting, 8 paused */
    uint32_t health;   /* 0 idle, 1 starting, 2 good, 3 fair, 4 poor, 5 critical */
    uint32_t priority; /* 0..100 */
    OrvexRuntimeTextView output_path;
    OrvexRuntimeTextView destination_url; /* never with its stream key, passphrase or secret */
    OrvexRuntimeTextView muxer_format;
    OrvexRuntimeTextView monitor_id;
    OrvexRuntimeTextView monitor_name;
    OrvexRuntimeTextView deck_link_device_name;
    OrvexRuntimeTextView deck_link_format_code;
    OrvexRuntimeTextView deck_link_duplex_mode;
    OrvexRuntimeTextView deck_link_sdi_link_mode;
    OrvexRuntimeTextView deck_link_square_division_mode;
    OrvexRuntimeTextView deck_link_level_a_mode;
    uint32_t deck_link_has_timing_offset;
    uint32_t deck_link_timing_offset_pixels;
    int32_t monitor_origin_x;
    int32_t monitor_origin_y;
    uint32_t monitor_width;
    uint32_t monitor_height;
    OrvexRuntimeOutputFeedBinding feed;
    uint32_t width;
    uint32_t height;
    uint32_t frame_rate_numerator;
    uint32_t frame_rate_denominator;
    uint32_t include_audio;
    uint32_t reserved_1;
    uint64_t video_frames_submitted;
    uint64_t audio_blocks_submitted;
    uint64_t live_counter_1;            /* video bytes submitted */
    uint64_t video_capture_counters[6]; /* shared textures, render-thread readbacks and their bytes,
                                           worker readbacks, their bytes and time-outs */
    uint64_t video_capture_total;       /* audio bytes submitted */
    uint64_t reconnect_attempts;
    uint32_t reconnect_maximum_retries;
    uint32_t reconnect_retry_delay_ms;
    uint32_t reconnect_maximum_delay_ms;
    uint32_t next_reconnect_delay_ms;
    uint8_t reserved_text[24];
    uint64_t external_monitor_counter; /* the display the monitor shows on */
    OrvexRuntimeTextView ndi_sender_name;
    OrvexRuntimeTextView ndi_groups;
    uint32_t ndi_sender_value; /* NDI connections */
    uint32_t padding_1;
    uint64_t ndi_sender_counter; /* NDI metadata frames sent */
    OrvexRuntimeTextView omt_sender_name;
    OrvexRuntimeTextView sender_text; /* the OMT sender's address */
    uint32_t omt_sender_value;        /* OMT connections */
    uint32_t padding_2;
    uint64_t omt_sender_counter; /* OMT metadata frames sent */
    OrvexRuntimeTextView last_error;
    uint32_t stream_delay_enabled;
    uint32_t stream_delay_live;
    uint32_t stream_delay_ms;
    uint32_t padding_3;
    uint64_t live_value_1;    /* bytes the delay buffer may hold */
    uint32_t stall_flag_1;    /* the delay buffer overflowed */
    uint32_t stall_flag_2;    /* the live queue overflowed */
    uint64_t stall_counter_1; /* delay buffer overflows */
    uint64_t stall_counter_2; /* live queue overflows */
    uint32_t backup_recording_requested;
    uint32_t backup_recording_active;
    uint32_t backup_recording_degraded;
    uint32_t reserved_2;
    uint64_t backup_live_value; /* backup queue overflows */
    OrvexRuntimeTextView backup_recording_format;
    OrvexRuntimeTextView status_detail;
    uint64_t live_value_0; /* media duration in nanoseconds */
    uint32_t video_bitrate_kbps;
    uint32_t padding_4;
    uint64_t dropped_video_frames;
    uint64_t live_counter_2; /* frames the network dropped */
    uint32_t delivery_degraded;
    uint32_t delivery_critical;      /* the primary destination was lost */
    uint64_t live_counter_3;         /* peak encoder queue */
    uint64_t live_counter_4;         /* peak queue items */
    uint64_t live_counter_5;         /* peak queue bytes */
    uint64_t live_counter_6;         /* reconnects */
    OrvexRuntimeTextView layout_id;  /* of a profile output's id, else empty */
    OrvexRuntimeTextView profile_id; /* of a profile output's id, else empty */
    uint32_t control_flags;          /* 2 startable; else 1, plus 4 unless stopping */
    uint32_t reserved_3;
} OrvexRuntimeOutputSessionView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputSessionView) == 952, "OrvexRuntimeOutputSessionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, kind) == 32, "OrvexRuntimeOutputSessionView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, output_path) == 48,
                            "OrvexRuntimeOutputSessionView.output_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, destination_url) == 72,
                            "OrvexRuntimeOutputSessionView.destination_url");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, deck_link_level_a_mode) == 288,
                            "OrvexRuntimeOutputSessionView.deck_link_level_a_mode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, monitor_origin_x) == 320,
                            "OrvexRuntimeOutputSessionView.monitor_origin_x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, feed) == 336, "OrvexRuntimeOutputSessionView.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, width) == 392,
                            "OrvexRuntimeOutputSessionView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, video_frames_submitted) == 416,
                            "OrvexRuntimeOutputSessionView.video_frames_submitted");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, video_capture_counters) == 440,
                            "OrvexRuntimeOutputSessionView.video_capture_counters");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, reconnect_attempts) == 496,
                            "OrvexRuntimeOutputSessionView.reconnect_attempts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, reserved_text) == 520,
                            "OrvexRuntimeOutputSessionView.reserved_text");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, external_monitor_counter) == 544,
                            "OrvexRuntimeOutputSessionView.external_monitor_counter");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, ndi_sender_value) == 600,
                            "OrvexRuntimeOutputSessionView.ndi_sender_value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, omt_sender_name) == 616,
                            "OrvexRuntimeOutputSessionView.omt_sender_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, omt_sender_counter) == 672,
                            "OrvexRuntimeOutputSessionView.omt_sender_counter");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, last_error) == 680,
                            "OrvexRuntimeOutputSessionView.last_error");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, stream_delay_enabled) == 704,
                            "OrvexRuntimeOutputSessionView.stream_delay_enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, live_value_1) == 720,
                            "OrvexRuntimeOutputSessionView.live_value_1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, stall_counter_1) == 736,
                            "OrvexRuntimeOutputSessionView.stall_counter_1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, backup_recording_requested) == 752,
                            "OrvexRuntimeOutputSessionView.backup_recording_requested");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, backup_live_value) == 768,
                            "OrvexRuntimeOutputSessionView.backup_live_value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, status_detail) == 800,
                            "OrvexRuntimeOutputSessionView.status_detail");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, live_value_0) == 824,
                            "OrvexRuntimeOutputSessionView.live_value_0");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, video_bitrate_kbps) == 832,
                            "OrvexRuntimeOutputSessionView.video_bitrate_kbps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, live_counter_2) == 848,
                            "OrvexRuntimeOutputSessionView.live_counter_2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, delivery_degraded) == 856,
                            "OrvexRuntimeOutputSessionView.delivery_degraded");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, live_counter_3) == 864,
                            "OrvexRuntimeOutputSessionView.live_counter_3");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, live_counter_6) == 888,
                            "OrvexRuntimeOutputSessionView.live_counter_6");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, layout_id) == 896,
                            "OrvexRuntimeOutputSessionView.layout_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, profile_id) == 920,
                            "OrvexRuntimeOutputSessionView.profile_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionView, control_flags) == 944,
                            "OrvexRuntimeOutputSessionView.control_flags");

/* The host hands in a zeroed record with only size set (32) and frees it with
 * orvex_runtime_output_session_snapshot_dispose. */
typedef struct OrvexRuntimeOutputSessionSnapshot
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexRuntimeOutputSessionView* sessions; /* null when there are none */
    uint64_t session_count;
    void* owner; /* null when handed in; set even when there are no sessions */
} OrvexRuntimeOutputSessionSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputSessionSnapshot) == 32, "OrvexRuntimeOutputSessionSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionSnapshot, sessions) == 8,
                            "OrvexRuntimeOutputSessionSnapshot.sessions");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputSessionSnapshot, owner) == 24,
                            "OrvexRuntimeOutputSessionSnapshot.owner");

/* Copies every output session the coordinator holds, in its order. Code 1 "Output
 * session snapshot output did not match the O0 ABI contract." for a null record, a
 * size other than 32 or a record that still holds an owner (left as it is). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_get_sessions(OrvexRuntimeHandle runtime,
                                                                       OrvexRuntimeOutputSessionSnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets size back to 32. Null is
 * ignored; calling it twice is harmless. */
ORVEX_RUNTIME_API void orvex_runtime_output_session_snapshot_dispose(OrvexRuntimeOutputSessionSnapshot* snapshot);

/* A recording configured without an output profile. Texts may be null (empty) except
 * where noted; flags are 0 or 1; reserved fields are 0. */
typedef struct OrvexRuntimeOutputRecordingConfig
{
    uint32_t struct_size; /* 152 */
    uint32_t padding;
    const OrvexRuntimeChar16* session_id;    /* required */
    const OrvexRuntimeChar16* output_path;   /* used as it is when set */
    const OrvexRuntimeChar16* output_folder; /* required without output_path */
    const OrvexRuntimeChar16* destination_name;
    const OrvexRuntimeChar16* layout_name;
    const OrvexRuntimeChar16* recording_format;
    const OrvexRuntimeChar16* file_name_template;
    uint32_t file_names_without_spaces;
    uint32_t overwrite_existing;
    OrvexRuntimeOutputFeedBinding feed;
    uint32_t width;
    uint32_t height;
    uint32_t frame_rate_numerator;
    uint32_t frame_rate_denominator;
    uint32_t include_audio;
    uint32_t reserved;
} OrvexRuntimeOutputRecordingConfig;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputRecordingConfig) == 152, "OrvexRuntimeOutputRecordingConfig size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputRecordingConfig, file_names_without_spaces) == 64,
                            "OrvexRuntimeOutputRecordingConfig.file_names_without_spaces");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputRecordingConfig, feed) == 72,
                            "OrvexRuntimeOutputRecordingConfig.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputRecordingConfig, width) == 128,
                            "OrvexRuntimeOutputRecordingConfig.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputRecordingConfig, reserved) == 148,
                            "OrvexRuntimeOutputRecordingConfig.reserved");

/* An RTMP or SRT stream configured without an output profile. The stream key and the
 * passphrase are secrets: they go into the configuration only. */
typedef struct OrvexRuntimeOutputNetworkConfig
{
    uint32_t struct_size; /* 200 */
    uint32_t padding_0;
    const OrvexRuntimeChar16* session_id; /* required */
    const OrvexRuntimeChar16* target_url; /* the whole destination; streaming: used when not blank */
    const OrvexRuntimeChar16* server_url; /* streaming: the ingest address the key completes */
    const OrvexRuntimeChar16* stream_key; /* streaming */
    const OrvexRuntimeChar16* srt_host;
    uint32_t srt_port;
    uint32_t srt_mode; /* 1 caller, 2 listener, 3 rendezvous */
    const OrvexRuntimeChar16* srt_stream_id;
    const OrvexRuntimeChar16* srt_passphrase;
    uint32_t srt_encryption_key_length;
    uint32_t srt_latency_ms;
    uint32_t srt_peer_latency_ms;
    uint32_t padding_1;
    const OrvexRuntimeChar16* srt_extra_arguments;
    uint32_t protocol; /* streaming: 0 automatic, 1 RTMP, 2 RTMPS; SRT: 3 */
    uint32_t padding_2;
    OrvexRuntimeOutputFeedBinding feed;
    uint32_t width;
    uint32_t height;
    uint32_t frame_rate_numerator;
    uint32_t frame_rate_denominator;
    uint32_t include_audio;
    uint32_t reconnect_maximum_retries;
    uint32_t reconnect_retry_delay_ms;
    uint32_t reconnect_maximum_delay_ms;
    uint32_t reserved;
    uint32_t padding_3;
} OrvexRuntimeOutputNetworkConfig;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputNetworkConfig) == 200, "OrvexRuntimeOutputNetworkConfig size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, srt_port) == 48,
                            "OrvexRuntimeOutputNetworkConfig.srt_port");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, srt_encryption_key_length) == 72,
                            "OrvexRuntimeOutputNetworkConfig.srt_encryption_key_length");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, srt_extra_arguments) == 88,
                            "OrvexRuntimeOutputNetworkConfig.srt_extra_arguments");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, protocol) == 96,
                            "OrvexRuntimeOutputNetworkConfig.protocol");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, feed) == 104,
                            "OrvexRuntimeOutputNetworkConfig.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, width) == 160,
                            "OrvexRuntimeOutputNetworkConfig.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, reconnect_maximum_retries) == 180,
                            "OrvexRuntimeOutputNetworkConfig.reconnect_maximum_retries");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputNetworkConfig, reserved) == 192,
                            "OrvexRuntimeOutputNetworkConfig.reserved");

/* An external monitor window configured without an output profile. */
typedef struct OrvexRuntimeOutputExternalMonitorConfig
{
    uint32_t struct_size; /* 112 */
    uint32_t padding_0;
    const OrvexRuntimeChar16* session_id; /* required */
    const OrvexRuntimeChar16* monitor_id; /* "display:" and the display number */
    const OrvexRuntimeChar16* monitor_name;
    int32_t origin_x;
    int32_t origin_y;
    uint32_t width;  /* not 0 */
    uint32_t height; /* not 0 */
    OrvexRuntimeOutputFeedBinding feed;
    uint32_t reserved;
    uint32_t padding_1;
} OrvexRuntimeOutputExternalMonitorConfig;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputExternalMonitorConfig) == 112,
                            "OrvexRuntimeOutputExternalMonitorConfig size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputExternalMonitorConfig, origin_x) == 32,
                            "OrvexRuntimeOutputExternalMonitorConfig.origin_x");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputExternalMonitorConfig, feed) == 48,
                            "OrvexRuntimeOutputExternalMonitorConfig.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputExternalMonitorConfig, reserved) == 104,
                            "OrvexRuntimeOutputExternalMonitorConfig.reserved");

/* Configure one session without an output profile; nothing starts. Code 1 with "...
 * configuration arguments did not match the O0 ABI contract." for a record that does
 * not hold to its comments (a feed of another size, a feed kind outside 1..7, a flag
 * other than 0 or 1, a non-zero reserved field; a recording needs output_path or
 * output_folder, a stream target_url or server_url, an SRT caller or rendezvous a
 * target_url or srt_host, a monitor a size). The session renders at the given size
 * and rate with the active layout's settings: code 1 "Output direct configuration
 * requires dimensions and frame rate." for a zero among them, code 4 without an active
 * layout (a monitor takes the active layout's frame rate). */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_configure_recording(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputRecordingConfig* config);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_configure_streaming(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputNetworkConfig* config);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_configure_srt(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeOutputNetworkConfig* config);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_configure_external_monitor(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputExternalMonitorConfig* config);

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

/* Layouts of the active collection opened in output docks beside the one open in the
 * editor; their outputs start with the families. `id` is the layout id and `flags`
 * must be 0; otherwise code 1 (the host sees "Request could not be completed.").
 * A blank id is code 1 "Select a layout output."; opening the active layout is
 * code 1 "The current layout is already open in the editor."; opening an id that
 * names no layout of the active collection is code 4. Closing needs no layout, and
 * closing an id that is not open changes nothing. */
struct OrvexRuntimeCoreEntityIdArgs;
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_open_layout_dock(OrvexRuntimeHandle runtime, const struct OrvexRuntimeCoreEntityIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_close_layout_dock(OrvexRuntimeHandle runtime, const struct OrvexRuntimeCoreEntityIdArgs* args);

/* The host hands in a zeroed record with only size set (32) and frees it with
 * orvex_runtime_open_layout_outputs_snapshot_dispose. */
typedef struct OrvexRuntimeOpenLayoutOutputsSnapshot
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexRuntimeTextView* layout_ids; /* null when there are none */
    uint64_t layout_id_count;
    void* owner; /* null when handed in */
} OrvexRuntimeOpenLayoutOutputsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpenLayoutOutputsSnapshot) == 32,
                            "OrvexRuntimeOpenLayoutOutputsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpenLayoutOutputsSnapshot, layout_ids) == 8,
                            "OrvexRuntimeOpenLayoutOutputsSnapshot.layout_ids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpenLayoutOutputsSnapshot, layout_id_count) == 16,
                            "OrvexRuntimeOpenLayoutOutputsSnapshot.layout_id_count");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpenLayoutOutputsSnapshot, owner) == 24,
                            "OrvexRuntimeOpenLayoutOutputsSnapshot.owner");

/* The open layouts: the active layout of the active collection first, then the docked
 * layouts that still belong to it, in id order. Code 1 "Open layout outputs snapshot
 * is not valid." for a null record, another size or a record that holds an owner;
 * code 4 without an active collection or layout (the record is left as it is). */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_get_open_layouts(OrvexRuntimeHandle runtime, OrvexRuntimeOpenLayoutOutputsSnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets size back to 32. Null is ignored;
 * calling it twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_open_layout_outputs_snapshot_dispose(OrvexRuntimeOpenLayoutOutputsSnapshot* snapshot);

/* Output families: 1 broadcasts, 2 recordings, 3 other outputs. */
typedef enum OrvexRuntimeOutputFamily
{
    ORVEX_RUNTIME_OUTPUT_FAMILY_BROADCAST = 1,
    ORVEX_RUNTIME_OUTPUT_FAMILY_RECORDING = 2,
    ORVEX_RUNTIME_OUTPUT_FAMILY_EXTERNAL = 3
} OrvexRuntimeOutputFamily;

/* One family's control. The counts cover the outputs of the open layouts only. */
typedef struct OrvexRuntimeOutputFamilyControlView
{
    uint32_t struct_size;                 /* 96 */
    uint32_t family;                      /* OrvexRuntimeOutputFamily */
    uint32_t phase;                       /* 1 idle, 2 starting, 3 live, 4 stopping */
    uint32_t countdown_remaining_seconds; /* of a scheduled start, rounded up; else 0 */
    uint64_t live_seconds;                /* since the family went live; 0 when idle or starting */
    uint64_t start_generation;            /* changes whenever the control changed */
    uint32_t control_flag;                /* the outcome of the family's last control action (0 or 1) */
    uint32_t padding;
    OrvexRuntimeTextView status_text;
    uint32_t startup_phase;             /* 0 none, 1 starting, 2 and 3 confirming, 4 running, 5 ended */
    uint32_t confirmation_remaining_ms; /* while startup_phase is 2 */
    uint32_t confirming;                /* 0 or 1 */
    uint32_t healthy_count;
    uint32_t connecting_count;
    uint32_t attention_count; /* outputs with issues or degraded */
    uint32_t failed_count;    /* failed outputs and failed starts without a session */
    uint32_t worst_health;    /* 2 to 5; 0 when nothing was counted */
} OrvexRuntimeOutputFamilyControlView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyControlView) == 96,
                            "OrvexRuntimeOutputFamilyControlView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlView, live_seconds) == 16,
                            "OrvexRuntimeOutputFamilyControlView.live_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlView, control_flag) == 32,
                            "OrvexRuntimeOutputFamilyControlView.control_flag");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlView, status_text) == 40,
                            "OrvexRuntimeOutputFamilyControlView.status_text");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlView, startup_phase) == 64,
                            "OrvexRuntimeOutputFamilyControlView.startup_phase");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlView, worst_health) == 92,
                            "OrvexRuntimeOutputFamilyControlView.worst_health");

/* The host hands in a zeroed record with only size set (32) and frees it with
 * orvex_runtime_output_family_control_snapshot_dispose. */
typedef struct OrvexRuntimeOutputFamilyControlSnapshot
{
    uint32_t size; /* 32 */
    uint32_t padding;
    const OrvexRuntimeOutputFamilyControlView* items; /* null when there are none */
    uint64_t item_count;
    void* owner; /* null when handed in */
} OrvexRuntimeOutputFamilyControlSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyControlSnapshot) == 32,
                            "OrvexRuntimeOutputFamilyControlSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlSnapshot, items) == 8,
                            "OrvexRuntimeOutputFamilyControlSnapshot.items");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlSnapshot, owner) == 24,
                            "OrvexRuntimeOutputFamilyControlSnapshot.owner");

/* One control per family, in family order. Code 1 "Output control snapshot request is
 * not valid." for a null record, another size or a record that holds an owner. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_get_family_controls(OrvexRuntimeHandle runtime, OrvexRuntimeOutputFamilyControlSnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets size back to 32. Null is ignored;
 * calling it twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_output_family_control_snapshot_dispose(OrvexRuntimeOutputFamilyControlSnapshot* snapshot);

/* ---- Family start, cancel, stop and start-up progress ------------------------------ */

/* Destinations of one layout by output profile id; all three fields zero (or null)
 * means every output of the family on the open layouts. */
typedef struct OrvexRuntimeOutputDestinationSelection
{
    const OrvexRuntimeChar16* layout_id;
    const OrvexRuntimeChar16* const* profile_ids; /* profile_id_count texts */
    uint64_t profile_id_count;                    /* 0..128 */
} OrvexRuntimeOutputDestinationSelection;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputDestinationSelection) == 24,
                            "OrvexRuntimeOutputDestinationSelection size");

/* The details of one broadcast destination. Every text but live_ads must be set (an
 * empty text is allowed); a null live_ads reads as "none". */
typedef struct OrvexRuntimeOutputFamilyBroadcastDetails
{
    uint32_t struct_size; /* 128 */
    uint32_t padding_0;
    const OrvexRuntimeChar16* destination_profile_id; /* trimmed before use */
    uint32_t event_mode;                              /* 1 create an event, 2 use event_id */
    uint32_t padding_1;
    const OrvexRuntimeChar16* event_id;
    const OrvexRuntimeChar16* title;
    const OrvexRuntimeChar16* description;
    const OrvexRuntimeChar16* tags_or_keywords;
    const OrvexRuntimeChar16* privacy_status;
    const OrvexRuntimeChar16* category_id;
    uint32_t made_for_kids; /* non-zero is true */
    uint32_t padding_2;
    const OrvexRuntimeChar16* latency;
    const OrvexRuntimeChar16* live_ads; /* may be null */
    uint32_t enable_dvr;                /* non-zero is true */
    uint32_t is_360_video;              /* non-zero is true */
    const OrvexRuntimeChar16* scheduled_start_utc;
    const OrvexRuntimeChar16* thumbnail_file_path;
    uint32_t remember_for_next; /* 0 or 1 */
    uint32_t is_form_entry;     /* 0 or 1; 1 only with flag 2 and an empty destination */
} OrvexRuntimeOutputFamilyBroadcastDetails;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyBroadcastDetails) == 128,
                            "OrvexRuntimeOutputFamilyBroadcastDetails size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, event_mode) == 16,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.event_mode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, made_for_kids) == 72,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.made_for_kids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, latency) == 80,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.latency");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, enable_dvr) == 96,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.enable_dvr");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, scheduled_start_utc) == 104,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.scheduled_start_utc");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyBroadcastDetails, remember_for_next) == 120,
                            "OrvexRuntimeOutputFamilyBroadcastDetails.remember_for_next");

/* flags: 0 start, 1 review (check and report, start nothing); for family 1 also 2 save
 * broadcast details, 10 the details of scheduled broadcasts, and without details 5 and
 * 13 (review with the saved details checked, also for scheduled broadcasts). */
typedef struct OrvexRuntimeOutputFamilyStartArgs
{
    uint32_t struct_size; /* 56 */
    uint32_t family;      /* 1 broadcasts, 2 recordings, 3 other outputs */
    const OrvexRuntimeOutputFamilyBroadcastDetails* details;
    uint64_t details_count;   /* 0..129 */
    uint32_t stop_timeout_ms; /* 1..300000: for an output this start has to stop again */
    uint32_t flags;
    OrvexRuntimeOutputDestinationSelection selection;
} OrvexRuntimeOutputFamilyStartArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyStartArgs) == 56, "OrvexRuntimeOutputFamilyStartArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartArgs, details_count) == 16,
                            "OrvexRuntimeOutputFamilyStartArgs.details_count");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartArgs, stop_timeout_ms) == 24,
                            "OrvexRuntimeOutputFamilyStartArgs.stop_timeout_ms");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartArgs, selection) == 32,
                            "OrvexRuntimeOutputFamilyStartArgs.selection");

/* One output of a start. flags: 1 needs broadcast details, 2 ready, 4 running, 8
 * stopped again because the platform did not confirm it live, 16 details saved, 32 the
 * stream target's notice is the message. */
typedef struct OrvexRuntimeOutputFamilyStartItemView
{
    uint32_t struct_size; /* 224 */
    uint32_t padding_0;
    OrvexRuntimeTextView layout_id;
    OrvexRuntimeTextView layout_name;
    OrvexRuntimeTextView profile_id;
    OrvexRuntimeTextView profile_name;
    OrvexRuntimeTextView session_id;
    OrvexRuntimeTextView account_label;
    OrvexRuntimeTextView account_id;
    uint32_t platform;    /* 0 none, 1 YouTube, 2 Twitch, 3 Restream, 4 X, 5 Kick, 6 Vimeo, 7 Facebook, 8 LinkedIn */
    uint32_t output_type; /* the output session kind */
    uint32_t status_code; /* 0 fine, 6 canceled, else why it did not start */
    uint32_t padding_1;
    OrvexRuntimeTextView message;
    uint32_t flags;
    uint32_t reserved;
} OrvexRuntimeOutputFamilyStartItemView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyStartItemView) == 224,
                            "OrvexRuntimeOutputFamilyStartItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartItemView, account_id) == 152,
                            "OrvexRuntimeOutputFamilyStartItemView.account_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartItemView, platform) == 176,
                            "OrvexRuntimeOutputFamilyStartItemView.platform");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartItemView, message) == 192,
                            "OrvexRuntimeOutputFamilyStartItemView.message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartItemView, flags) == 216,
                            "OrvexRuntimeOutputFamilyStartItemView.flags");

/* The host hands in a zeroed record with only struct_size set (72) and frees it with
 * orvex_runtime_output_family_start_snapshot_dispose. */
typedef struct OrvexRuntimeOutputFamilyStartSnapshot
{
    uint32_t struct_size; /* 72 */
    uint32_t padding;
    const OrvexRuntimeOutputFamilyStartItemView* items; /* null when there are none */
    uint64_t item_count;
    uint32_t accepted;            /* review: an output is ready; start: outputs run and none failed */
    uint32_t countdown_scheduled; /* the start waits for the family's wait time */
    uint32_t started_count;
    uint32_t countdown_seconds;
    OrvexRuntimeTextView summary;
    void* owner; /* null when handed in */
} OrvexRuntimeOutputFamilyStartSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyStartSnapshot) == 72,
                            "OrvexRuntimeOutputFamilyStartSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartSnapshot, accepted) == 24,
                            "OrvexRuntimeOutputFamilyStartSnapshot.accepted");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartSnapshot, summary) == 40,
                            "OrvexRuntimeOutputFamilyStartSnapshot.summary");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyStartSnapshot, owner) == 64,
                            "OrvexRuntimeOutputFamilyStartSnapshot.owner");

/* Cancel: stop_timeout_ms 0 and an empty selection. Stop: stop_timeout_ms 1..300000. */
typedef struct OrvexRuntimeOutputFamilyControlArgs
{
    uint32_t struct_size; /* 40 */
    uint32_t family;      /* 1..3 */
    uint32_t stop_timeout_ms;
    uint32_t reserved; /* 0 */
    OrvexRuntimeOutputDestinationSelection selection;
} OrvexRuntimeOutputFamilyControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOutputFamilyControlArgs) == 40,
                            "OrvexRuntimeOutputFamilyControlArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOutputFamilyControlArgs, selection) == 16,
                            "OrvexRuntimeOutputFamilyControlArgs.selection");

/* Starts, reviews or counts down to the start of a family. Code 1 "Output group
 * startup request is not valid." for a bad snapshot or request, "Broadcast details are
 * not valid." for a bad details record; a refused start answers its status and leaves
 * the snapshot without an owner. A success may start nothing: summary and items say
 * why. Blocks while outputs start and are confirmed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_start_family(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeOutputFamilyStartArgs* args,
                                                                      OrvexRuntimeOutputFamilyStartSnapshot* snapshot);
/* Frees what the record holds, zeroes it and sets struct_size back to 72. Null is
 * ignored; calling it twice is harmless. */
ORVEX_RUNTIME_API void orvex_runtime_output_family_start_snapshot_dispose(OrvexRuntimeOutputFamilyStartSnapshot* snapshot);
/* Cancels a countdown that has not handed over to the start yet. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_cancel_family_start(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeOutputFamilyControlArgs* args);
/* Stops the family's outputs (or the selected ones); a whole-family stop also cancels
 * a countdown or a running start. Code 4 "This output is not active." when nothing of
 * the family runs or starts. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_output_stop_family(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeOutputFamilyControlArgs* args);
/* The families' start-up rows from their control records alone; freed with
 * orvex_runtime_output_family_control_snapshot_dispose. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_output_get_startup_progress(OrvexRuntimeHandle runtime, OrvexRuntimeOutputFamilyControlSnapshot* snapshot);

#endif
