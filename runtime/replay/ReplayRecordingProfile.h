#pragma once

// What every replay recording shares: the render profile an input is recorded with,
// the estimate of how long the chosen storage can record, and the test whether two
// recording settings may be exchanged while a recording runs.

#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplaySessionSettings.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Orvex::Native::Replay
{

// 1 and 2 are accepted by the settings; 2 doubles the bitrate derived for 1.
using ReplayRecordingQuality = std::uint32_t;

struct ReplayRecordingStorageEstimateRequest
{
    std::filesystem::path folder;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps_numerator = 0;
    std::uint32_t fps_denominator = 0;
    ReplayRecordingQuality quality = 2;
    // Keep the rate control and bitrate of `render_profile` instead of deriving them.
    bool use_layout_settings = true;
    Output::OutputRenderProfileConfig render_profile;
    std::uint32_t input_count = 0;
    // Master-audio channels recorded per input: 2, or 4 with two master buses.
    std::uint32_t audio_channels = 2;
    // Empty, or one folder per input; an empty entry means `folder`.
    std::vector<std::filesystem::path> input_storage_folders;
};

struct ReplayRecordingStorageEstimate
{
    // Free space of every volume involved, each counted once.
    std::uint64_t available_bytes = 0;
    // All inputs together, with 2 % headroom.
    std::uint64_t bytes_per_second = 0;
    // Until the first volume is full.
    std::uint64_t estimated_seconds = 0;
    std::uint64_t bitrate_kbps = 0;
    std::uint32_t input_count = 0;
};

// `base` with the replay id, the given size and rate, "h264_hardware" video, one key
// frame per second and 48 kHz stereo audio (PCM float or AAC). Without
// `use_layout_settings` the preset is cleared and an average bitrate is derived from
// the pixel rate: 18,000 kbit/s (36,000 at quality 2) for 1080p at 30 fps, kept within
// 4,000 to 240,000.
Output::OutputRenderProfileConfig
ResolveReplayRecordedGpuProfile(Output::OutputRenderProfileConfig base, std::uint32_t width, std::uint32_t height,
                                std::uint32_t fps_numerator, std::uint32_t fps_denominator,
                                ReplayRecordingQuality quality, bool use_layout_settings, bool pcm_audio);

// Zeroes `estimate`, then fills it from the request; folders that do not exist yet are
// measured on their nearest existing parent.
ReplayResult EstimateReplayRecordingStorage(const ReplayRecordingStorageEstimateRequest& request,
                                            ReplayRecordingStorageEstimate& estimate);

// True when the two agree on everything a running recording depends on: the switch,
// folder, format, quality, buffer, low-disk rules, file names, master buses and the
// inputs in order. Rolls, playback and interface choices may change freely.
bool ReplayRecordingSettingsMatch(const ReplaySessionSettingsSnapshot& a, const ReplaySessionSettingsSnapshot& b);

} // namespace Orvex::Native::Replay
