/*
 * Decides whether a recording's configuration can be stored, by running a fixed series of tests
 * and returning the first failure. The tests depend on earlier ones: the lowered extension and the
 * raw flag are worked out once the path is known to be rooted, and later container, audio and
 * alpha tests reuse them. Refusals made here are localized by key, while the shared validators
 * build their own results and get a label for them. Nothing in the configuration is changed.
 */
#include "runtime/output/RecordingConfigChecks.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/output/MuxSessionRules.h"
#include "runtime/output/OutputDestinationRules.h"
#include "runtime/output/OutputSessionChecks.h"
#include "runtime/output/RecordingFileNames.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::wstring_view Label = L"Recording";

// `withId` says whether the result carries the session id; without it the id stays empty.
OutputResult Refuse(OutputErrorCode code, std::wstring_view key, const RecordingSessionConfig& config, bool withId)
{
    return MakeLocalizedOutputResult(code, key, withId ? config.sessionId : std::wstring{});
}

// An exact comparison, dot included, so the caller has to lower the extension first: ".MKV" would
// not be found.
bool IsRecordingExtension(std::wstring_view extension)
{
    static constexpr std::array<std::wstring_view, 10> Extensions{L".mkv", L".mp4", L".mov", L".mxf", L".ts",
                                                                  L".mpg", L".avi", L".raw", L".yuv", L".wav"};
    return std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end();
}

bool IsChunkDuration(std::uint32_t minutes)
{
    static constexpr std::array<std::uint32_t, 8> Durations{1, 2, 3, 4, 5, 10, 15, 30};
    return std::find(Durations.begin(), Durations.end(), minutes) != Durations.end();
}

} // namespace

OutputResult ValidateRecordingConfig(const RecordingSessionConfig& config)
{
    const auto mode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    if (OutputResult routes = ValidateOutputAudioRoutes(config.includeAudio, mode, config.audioRoutes, Label);
        routes.Failed())
    {
        return routes;
    }
    // Interleaved tracks are refused for recordings even when the audio routes themselves have
    // passed.
    if (mode == OutputAudioDeliveryMode::InterleavedTracks)
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.0f5de862c70170bf", config, false);
    }
    if (config.segmentationMode > 1)
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.731b0f49c9097a99", config, false);
    }
    // Mode 0 is one file and mode 1 is chunks; the chunk duration is looked at in mode 1 only, so
    // any value passes for an unchunked recording.
    const bool chunked = config.segmentationMode == 1;
    if (chunked && !IsChunkDuration(config.chunkDurationMinutes))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.933cb741c914fed0", config, false);
    }
    if (config.outputPath.empty())
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.121b3d507b8e54b9", config, false);
    }
    // A relative path such as "clip.mkv" stops here, because it would depend on the working
    // directory; "/rec/clip.mkv" goes on.
    if (!config.outputPath.has_root_directory())
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.323a369c22a1", config, true);
    }
    const std::wstring extension = Core::Text::AsciiLowered(Core::Paths::ToWideText(config.outputPath.extension()));
    if (!IsRecordingExtension(extension))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.ffc9639af67a683a", config, true);
    }
    const bool raw = IsRawVideoRecordingPath(config.outputPath);
    // The muxers take these pairs at configuration and then fail every write or leave
    // a file no player reads, so such a recording is refused before it starts.
    if (config.recordVideo && !raw)
    {
        // An encoder name that maps to no codec skips the container test. Raw files are left out
        // because they have their own encoder rule below.
        const auto codec = CodecForEncoder(config.renderProfile.videoEncoder);
        if (codec && !RecordingContainerHoldsVideoCodec(config.outputPath, *codec))
        {
            return Refuse(OutputErrorCode::InvalidArgument, L"native.ffc9639af67a683a", config, true);
        }
    }
    if (!config.recordVideo && !config.includeAudio)
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.97a7425a753bf318", config, false);
    }
    // A raw file holds bare frames with no container, so it needs video, the "rawvideo" encoder,
    // mixed audio and a single file. Its sound can only go beside it, in the file
    // ComposeRecordingSidecarAudioPath names.
    if (raw)
    {
        if (!config.recordVideo)
        {
            return Refuse(OutputErrorCode::InvalidArgument, L"native.3f7572078501b96a", config, false);
        }
        if (Core::Text::AsciiLowered(config.renderProfile.videoEncoder) != L"rawvideo")
        {
            return Refuse(OutputErrorCode::Unsupported, L"native.edbb0e038a726710", config, true);
        }
        if (mode != OutputAudioDeliveryMode::Mixed)
        {
            return Refuse(OutputErrorCode::Unsupported, L"native.c911aadafcb36e61", config, true);
        }
        if (chunked)
        {
            return Refuse(OutputErrorCode::Unsupported, L"native.e1535049b82d951d", config, true);
        }
    }
    // A wave file takes the mixed delivery only; raw files have already met the same rule above.
    if (extension == L".wav" && mode != OutputAudioDeliveryMode::Mixed)
    {
        return Refuse(OutputErrorCode::Unsupported, L"native.b3486dfe51abe2aa", config, true);
    }
    // The three words are compared exactly, so "none" is refused while "None" passes.
    const std::wstring& alpha = config.alphaChannelMode;
    if (alpha != L"None" && alpha != L"Premultiplied" && alpha != L"Straight")
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.2f3c1715ecddc9f3", config, false);
    }
    if (alpha != L"None")
    {
        if (!config.recordVideo)
        {
            return Refuse(OutputErrorCode::InvalidArgument, L"native.9b1e79d937dbbeba", config, false);
        }
        // Both the pixel format and the encoder have to carry alpha; either one without it would
        // lose the channel.
        if (!IsAlphaCapableRecordingPixelFormat(config.renderProfile.pixelFormat) ||
            !IsAlphaCapableRecordingEncoder(config.renderProfile.videoEncoder))
        {
            return Refuse(OutputErrorCode::Unsupported, L"native.6a7c402684e75dac", config, true);
        }
    }
    // An audio-only recording has no feed to check, but its render profile is still validated
    // below.
    if (config.recordVideo)
    {
        if (OutputResult feed = ValidateVideoFeedConfig(config.sessionId, config.feed, config.width, config.height,
                                                        config.frameRateNumerator, config.frameRateDenominator, Label);
            feed.Failed())
        {
            return feed;
        }
    }
    return ValidateOutputRenderProfileConfig(config.renderProfile, config.width, config.height,
                                             config.frameRateNumerator, config.frameRateDenominator,
                                             config.includeAudio, true, Label);
}

} // namespace Orvex::Native::Output
