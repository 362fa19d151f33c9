// The NDI runtime types the bridge passes, pinned to the vendor's x86-64 layout, so
// that the vendor's library can replace the stand-in.

#include "ndi-bridge/NdiRuntimeDeclarations.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{

// Compares the size and field offsets of the NDI record types with fixed byte counts. The bridge
// and the runtime hand these records to each other as raw memory, so a field that is moved, added
// or resized would still compile while one side read the wrong bytes. EXPECT is used throughout,
// so a single run reports every mismatch.
TEST(NdiRuntimeLayout, RecordsMatchTheVendorLayout)
{
    EXPECT_EQ(sizeof(NDIlib_source_t), 16u);
    EXPECT_EQ(offsetof(NDIlib_source_t, p_url_address), 8u);
    EXPECT_EQ(sizeof(NDIlib_find_create_t), 24u);
    EXPECT_EQ(offsetof(NDIlib_find_create_t, p_groups), 8u);
    EXPECT_EQ(offsetof(NDIlib_find_create_t, p_extra_ips), 16u);
    EXPECT_EQ(sizeof(NDIlib_recv_create_v3_t), 40u);
    EXPECT_EQ(offsetof(NDIlib_recv_create_v3_t, color_format), 16u);
    EXPECT_EQ(offsetof(NDIlib_recv_create_v3_t, bandwidth), 20u);
    EXPECT_EQ(offsetof(NDIlib_recv_create_v3_t, allow_video_fields), 24u);
    // A pointer needs an 8-byte boundary, so bytes 25 to 31 after the one-byte flag at 24 are
    // padding.
    EXPECT_EQ(offsetof(NDIlib_recv_create_v3_t, p_ndi_recv_name), 32u);
    EXPECT_EQ(sizeof(NDIlib_video_frame_v2_t), 72u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, FourCC), 8u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, picture_aspect_ratio), 20u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, frame_format_type), 24u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, timecode), 32u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, p_data), 40u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, line_stride_in_bytes), 48u);
    // The 4-byte stride at 48 ends at 52, and the pointer after it moves up to 56.
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, p_metadata), 56u);
    EXPECT_EQ(offsetof(NDIlib_video_frame_v2_t, timestamp), 64u);
    EXPECT_EQ(sizeof(NDIlib_audio_frame_v3_t), 64u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, timecode), 16u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, FourCC), 24u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, p_data), 32u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, channel_stride_in_bytes), 40u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, p_metadata), 48u);
    EXPECT_EQ(offsetof(NDIlib_audio_frame_v3_t, timestamp), 56u);
    EXPECT_EQ(sizeof(NDIlib_metadata_frame_t), 24u);
    EXPECT_EQ(offsetof(NDIlib_metadata_frame_t, timecode), 8u);
    EXPECT_EQ(offsetof(NDIlib_metadata_frame_t, p_data), 16u);
    EXPECT_EQ(sizeof(NDIlib_tally_t), 2u);
    EXPECT_EQ(sizeof(NDIlib_recv_performance_t), 24u);
    // Three 4-byte counts, where the performance record above has three 8-byte ones.
    EXPECT_EQ(sizeof(NDIlib_recv_queue_t), 12u);
    EXPECT_EQ(sizeof(NDIlib_send_create_t), 24u);
    // The two flags are single bytes next to each other; padding after byte 17 brings the record
    // to 24, a multiple of 8.
    EXPECT_EQ(offsetof(NDIlib_send_create_t, clock_video), 16u);
    EXPECT_EQ(offsetof(NDIlib_send_create_t, clock_audio), 17u);
}

} // namespace
