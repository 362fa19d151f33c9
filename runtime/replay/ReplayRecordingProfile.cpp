/*
 * Derives the GPU profile a replay input is recorded with, works out from it how long the free
 * disk space lasts, and compares two settings snapshots. The estimate resolves the profile first
 * and takes its video bitrate from there, so a change to the bitrate rule moves the estimate with
 * it. It then turns that into bytes per second, groups the inputs by storage volume and reports
 * the time until the first volume runs out.
 */
#include "runtime/replay/ReplayRecordingProfile.h"

#include "foundation/platform/ApplicationFolders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <tuple>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::uint64_t kOneChannelBytesPerSecond = 192'000; // 4-byte samples at 48 kHz
constexpr std::uint64_t kContainerBytesPerSecond = 384'000;

// With the 2 % headroom, rounded up; the caller has made sure `bytes` × 102 fits.
std::uint64_t WithHeadroom(std::uint64_t bytes) noexcept
{
    // Adding 99 before the division rounds up in whole numbers: 101 bytes give 10,401 / 100 = 104,
    // where plain division would give 103.
    return (bytes * 102 + 99) / 100;
}

ReplayResult Refused(ReplayErrorCode code, std::wstring_view key)
{
    return MakeLocalizedReplayResult(code, key);
}

// The nearest folder at or above `path` that exists; empty when there is none.
std::filesystem::path NearestExistingFolder(const std::filesystem::path& path)
{
    // A relative path is made absolute first, since its own parents run out at an empty path
    // before reaching the current folder; if that fails, the path is climbed as given.
    std::error_code error;
    std::filesystem::path candidate = std::filesystem::absolute(path, error);
    if (error)
    {
        candidate = path;
    }
    while (!candidate.empty())
    {
        if (std::filesystem::is_directory(candidate, error))
        {
            return candidate;
        }
        const std::filesystem::path parent = candidate.parent_path();
        // The root is its own parent, so without this test the loop would never end.
        if (parent == candidate)
        {
            break;
        }
        candidate = parent;
    }
    return {};
}

struct VolumeEstimate
{
    std::uint64_t availableBytes = 0;
    std::uint64_t inputs = 0;
};

} // namespace

Output::OutputRenderProfileConfig
ResolveReplayRecordedGpuProfile(Output::OutputRenderProfileConfig base, std::uint32_t width, std::uint32_t height,
                                std::uint32_t fps_numerator, std::uint32_t fps_denominator,
                                ReplayRecordingQuality quality, bool use_layout_settings, bool pcm_audio)
{
    base.renderProfileId = L"replay-recorded-gpu";
    base.captureWidth = width;
    base.captureHeight = height;
    base.captureFrameRateNumerator = fps_numerator;
    base.captureFrameRateDenominator = fps_denominator;
    base.videoEncoder = L"h264_hardware";
    if (!use_layout_settings)
    {
        // 62,208,000 is 1920 × 1080 × 30.
        const long double factor = quality == 2 ? 36'000.0L : 18'000.0L;
        const long double pixelRate = static_cast<long double>(width) * static_cast<long double>(height) *
                                      static_cast<long double>(fps_numerator) /
                                      static_cast<long double>(std::max<std::uint32_t>(fps_denominator, 1));
        // Example: 1920 × 1080 at 60 fps and quality 2 gives 124,416,000 × 36,000 / 62,208,000 =
        // 72,000 kbit/s; 3840 × 2160 at 60 fps would give 288,000 and is held at 240,000. Clamping
        // before the rounding also keeps the value within 32 bits.
        const long double kbps = std::clamp(pixelRate * factor / 62'208'000.0L, 4'000.0L, 240'000.0L);
        base.videoEncoderPreset.clear();
        base.rateControl = L"abr";
        base.videoBitrateKbps = static_cast<std::uint32_t>(std::llround(kbps));
    }
    base.keyframeIntervalSeconds = 1;
    base.audioEncoder = pcm_audio ? L"pcm_f32le" : L"aac";
    base.audioSampleRate = 48'000;
    base.audioChannels = 2;
    base.audioBitrateKbps = 160;
    return base;
}

ReplayResult EstimateReplayRecordingStorage(const ReplayRecordingStorageEstimateRequest& request,
                                            ReplayRecordingStorageEstimate& estimate)
{
    // Cleared before the checks, and filled after the last refusal, so a refused request leaves
    // zeros.
    estimate = ReplayRecordingStorageEstimate{};
    if (request.folder.empty() || request.input_count < 1 || request.input_count > 4096 || request.width == 0 ||
        request.height == 0 || request.fps_numerator == 0 || request.fps_denominator == 0 ||
        (request.audio_channels != 2 && request.audio_channels != 4))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.84fdaf07ac25f670");
    }
    if (!request.input_storage_folders.empty() && request.input_storage_folders.size() != request.input_count)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.5ebd3b33ac9a48c2");
    }
    const Output::OutputRenderProfileConfig profile =
        ResolveReplayRecordedGpuProfile(request.render_profile, request.width, request.height, request.fps_numerator,
                                        request.fps_denominator, request.quality, request.use_layout_settings, true);
    // Can happen only with layout settings, as a derived bitrate is at least 4,000.
    if (profile.videoBitrateKbps == 0)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.44f56bddeabb517b");
    }
    // One kbit/s is 125 bytes per second. At 72,000 kbit/s with two channels: 9,000,000 + 384,000
    // + 384,000 = 9,768,000 bytes per second.
    const std::uint64_t perInput = static_cast<std::uint64_t>(profile.videoBitrateKbps) * 125 +
                                   request.audio_channels * kOneChannelBytesPerSecond + kContainerBytesPerSecond;
    const std::uint64_t allInputs = perInput * request.input_count; // at most 2^32 × 2^12: fits
    // WithHeadroom multiplies by 102, so the total must leave room for that; a volume carries at
    // most all the inputs, so this covers the sums per volume below as well.
    if (allInputs == 0 || allInputs > std::numeric_limits<std::uint64_t>::max() / 102)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayStorage.13c6ffc58095");
    }

    std::map<std::wstring, VolumeEstimate> volumes;
    for (std::uint32_t input = 0; input < request.input_count; ++input)
    {
        const std::filesystem::path& chosen =
            request.input_storage_folders.empty() || request.input_storage_folders[input].empty()
                ? request.folder
                : request.input_storage_folders[input];
        const std::filesystem::path existing = NearestExistingFolder(chosen);
        if (existing.empty())
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.4085945043096c80");
        }
        std::wstring volumeId;
        if (!Platform::Foundation::ResolveStorageVolumeIdentity(existing, volumeId).succeeded)
        {
            return Refused(ReplayErrorCode::StorageFailure, L"native.5d064d42d590ef2f");
        }
        std::error_code error;
        // `available` is the space open to this user (statvfs f_bavail).
        const std::filesystem::space_info space = std::filesystem::space(existing, error);
        if (error)
        {
            return Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.abec8e75b7cd");
        }
        VolumeEstimate& volume = volumes[volumeId];
        // Set rather than added: a volume met again through another input replaces its figure, so
        // its free space counts once while its load grows.
        volume.availableBytes = space.available;
        ++volume.inputs;
    }

    std::uint64_t seconds = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [id, volume] : volumes)
    {
        // An unsigned sum that wraps comes out smaller than before, and is then held at the
        // largest value.
        const std::uint64_t sum = estimate.available_bytes + volume.availableBytes;
        estimate.available_bytes = sum < estimate.available_bytes ? std::numeric_limits<std::uint64_t>::max() : sum;
        // Two inputs of 9,768,000 bytes per second on one volume need 19,926,720 with headroom, so
        // 100,000,000,000 free bytes last 5,018 seconds.
        seconds = std::min(seconds, volume.availableBytes / WithHeadroom(volume.inputs * perInput));
    }
    estimate.bytes_per_second = WithHeadroom(allInputs);
    estimate.estimated_seconds = seconds;
    estimate.bitrate_kbps = (estimate.bytes_per_second * 8 + 999) / 1000;
    estimate.input_count = request.input_count;
    return OkReplayResult();
}

bool ReplayRecordingSettingsMatch(const ReplaySessionSettingsSnapshot& a, const ReplaySessionSettingsSnapshot& b)
{
    const auto recorded = [](const ReplaySessionSettingsSnapshot& s)
    {
        // std::tie holds references into the snapshots, so nothing is copied. The folder is
        // compared as text: `/a/b` and `/a//b` count as different, though path comparison would
        // call them equal. A setting left out of this list does not prevent a match.
        return std::tie(s.replaySuiteEnabled, s.recordingFolder.native(), s.width, s.height, s.fpsNumerator,
                        s.fpsDenominator, s.quality, s.useLayoutSettings, s.bufferSeconds, s.lowDiskReserveBytes,
                        s.autoDeleteLowDisk, s.filePrefix, s.fileSuffix, s.masterAudioPrimaryBus,
                        s.masterAudioSecondaryBus, s.inputs);
    };
    return recorded(a) == recorded(b);
}

} // namespace Orvex::Native::Replay
