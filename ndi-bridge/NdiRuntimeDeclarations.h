/*
 * Describes the binary interface between the bridge and the NDI runtime: the structs passed by
 * pointer and the function pointer types through which the runtime is called. Finder, receiver and
 * sender instances are opaque pointers, made by a create function and handed back to the matching
 * destroy function. A captured frame is a small record that points into runtime memory, so it goes
 * back through the free function of its own kind with the same receiver instance. A changed field
 * order or width would make the two sides read different bytes for the same field.
 */
#pragma once

// The types and functions of the NDI runtime library (libndi.so.6) that the bridge
// calls, declared here in the field order of the vendor's public headers so that the
// vendor's library can be dropped in for the stand-in the tests build.

#include <cstdint>

extern "C"
{

    using NDIlib_find_instance_t = void*;
    using NDIlib_recv_instance_t = void*;
    using NDIlib_send_instance_t = void*;

    // The vendor's enumerations are plain C enums, four bytes wide.
    using NDIlib_frame_type_e = std::int32_t;
    using NDIlib_FourCC_video_type_e = std::int32_t;
    using NDIlib_FourCC_audio_type_e = std::int32_t;
    using NDIlib_frame_format_type_e = std::int32_t;
    using NDIlib_recv_color_format_e = std::int32_t;
    using NDIlib_recv_bandwidth_e = std::int32_t;

    // Result of a capture call. The values 1 to 3 say which of the three records passed to the
    // call was filled; the others come without a frame to free.
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_none = 0;
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_video = 1;
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_audio = 2;
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_metadata = 3;
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_error = 4;
    // OrvexNdi_Capture answers this value and the next with status 2, neither a frame nor a
    // failure.
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_status_change = 100;
    inline constexpr NDIlib_frame_type_e NDIlib_frame_type_source_change = 101;

    // Texts that come from a finder belong to the runtime, so FindSources copies them. For a new
    // receiver they belong to the caller, and one of the two may be null.
    struct NDIlib_source_t
    {
        const char* p_ndi_name;
        const char* p_url_address;
    };

    struct NDIlib_find_create_t
    {
        bool show_local_sources;
        const char* p_groups;
        const char* p_extra_ips;
    };

    // Holds a whole NDIlib_source_t by value, so two pointers lie before the colour format: on a
    // 64-bit platform color_format is at byte 16 and p_ndi_recv_name at byte 32.
    struct NDIlib_recv_create_v3_t
    {
        NDIlib_source_t source_to_connect_to;
        NDIlib_recv_color_format_e color_format;
        NDIlib_recv_bandwidth_e bandwidth;
        bool allow_video_fields;
        const char* p_ndi_recv_name;
    };

    struct NDIlib_video_frame_v2_t
    {
        int xres;
        int yres;
        NDIlib_FourCC_video_type_e FourCC;
        int frame_rate_N;
        int frame_rate_D;
        float picture_aspect_ratio;
        NDIlib_frame_format_type_e frame_format_type;
        std::int64_t timecode;
        std::uint8_t* p_data;
        // Both names share the same four bytes. FillVideoInfo reads them as the stride and works
        // the total size out itself.
        union
        {
            int line_stride_in_bytes;
            int data_size_in_bytes;
        };
        const char* p_metadata;
        std::int64_t timestamp;
    };

    struct NDIlib_audio_frame_v3_t
    {
        int sample_rate;
        int no_channels;
        int no_samples;
        std::int64_t timecode;
        NDIlib_FourCC_audio_type_e FourCC;
        std::uint8_t* p_data;
        // Shared in the same way as in the video record. The stride is the distance in bytes from
        // one channel to the next: 1024 tightly packed samples of four bytes give 4096.
        union
        {
            int channel_stride_in_bytes;
            int data_size_in_bytes;
        };
        const char* p_metadata;
        std::int64_t timestamp;
    };

    struct NDIlib_metadata_frame_t
    {
        // FillMetadataInfo takes a length of 0 or less as not given and measures the text instead.
        int length;
        std::int64_t timecode;
        char* p_data;
    };

    struct NDIlib_tally_t
    {
        bool on_program;
        bool on_preview;
    };

    // One stats call fills two of these, one with the total and one with the dropped frames.
    struct NDIlib_recv_performance_t
    {
        std::int64_t video_frames;
        std::int64_t audio_frames;
        std::int64_t metadata_frames;
    };

    struct NDIlib_recv_queue_t
    {
        int video_frames;
        int audio_frames;
        int metadata_frames;
    };

    struct NDIlib_send_create_t
    {
        const char* p_ndi_name;
        const char* p_groups;
        bool clock_video;
        bool clock_audio;
    };

    using NDIlib_initialize_fn = bool (*)();
    using NDIlib_destroy_fn = void (*)();
    using NDIlib_version_fn = const char* (*)();
    using NDIlib_find_create_v2_fn = NDIlib_find_instance_t (*)(const NDIlib_find_create_t*);
    using NDIlib_find_destroy_fn = void (*)(NDIlib_find_instance_t);
    using NDIlib_find_wait_for_sources_fn = bool (*)(NDIlib_find_instance_t, std::uint32_t);
    using NDIlib_find_get_current_sources_fn = const NDIlib_source_t* (*)(NDIlib_find_instance_t, std::uint32_t*);
    using NDIlib_recv_create_v3_fn = NDIlib_recv_instance_t (*)(const NDIlib_recv_create_v3_t*);
    using NDIlib_recv_destroy_fn = void (*)(NDIlib_recv_instance_t);
    using NDIlib_recv_capture_v3_fn = NDIlib_frame_type_e (*)(NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*,
                                                              NDIlib_audio_frame_v3_t*, NDIlib_metadata_frame_t*,
                                                              std::uint32_t);
    using NDIlib_recv_free_video_v2_fn = void (*)(NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*);
    using NDIlib_recv_free_audio_v3_fn = void (*)(NDIlib_recv_instance_t, const NDIlib_audio_frame_v3_t*);
    using NDIlib_recv_free_metadata_fn = void (*)(NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*);
    using NDIlib_recv_get_performance_fn = void (*)(NDIlib_recv_instance_t, NDIlib_recv_performance_t*,
                                                    NDIlib_recv_performance_t*);
    using NDIlib_recv_get_queue_fn = void (*)(NDIlib_recv_instance_t, NDIlib_recv_queue_t*);
    using NDIlib_recv_get_no_connections_fn = int (*)(NDIlib_recv_instance_t);
    using NDIlib_recv_set_tally_fn = bool (*)(NDIlib_recv_instance_t, const NDIlib_tally_t*);
    using NDIlib_send_create_fn = NDIlib_send_instance_t (*)(const NDIlib_send_create_t*);
    using NDIlib_send_destroy_fn = void (*)(NDIlib_send_instance_t);
    using NDIlib_send_send_video_async_v2_fn = void (*)(NDIlib_send_instance_t, const NDIlib_video_frame_v2_t*);
    using NDIlib_send_send_audio_v3_fn = void (*)(NDIlib_send_instance_t, const NDIlib_audio_frame_v3_t*);
    using NDIlib_send_send_metadata_fn = void (*)(NDIlib_send_instance_t, const NDIlib_metadata_frame_t*);
    using NDIlib_send_get_no_connections_fn = int (*)(NDIlib_send_instance_t, std::uint32_t);

} // extern "C"
