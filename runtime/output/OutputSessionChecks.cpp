/*
 * Checks an output's configuration and returns the first problem found, or success. Audio routes,
 * the video feed and the render profile have separate checks that share no state and change
 * nothing. The order of the tests decides which message the user sees: missing values are reported
 * before unsupported ones, so later tests can rely on what earlier ones established. Most messages
 * are the caller's label followed by a fixed text.
 */
#include "runtime/output/OutputSessionChecks.h"

#include "foundation/text/CodePointCase.h"
#include "runtime/output/CaptureFormatDecisions.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputText.h"

#include <unordered_set>

namespace Orvex::Native::Output
{
namespace
{

// Inclusive: 16384 passes, 16385 does not.
constexpr std::uint32_t MaximumDimension = 16'384;

OutputResult Labelled(OutputErrorCode code, std::wstring_view label, std::wstring_view text)
{
    // The texts passed in begin with a space, since nothing is inserted after the label.
    return MakeOutputResult(code, std::wstring(label) + std::wstring(text));
}

} // namespace

OutputResult ValidateOutputAudioRoutes(bool audioEnabled, OutputAudioDeliveryMode mode,
                                       const std::vector<OutputAudioRouteConfig>& routes, std::wstring_view label)
{
    // Routes of a disabled output are not looked at, so leftover invalid ones do not block it.
    if (!audioEnabled)
    {
        return OkOutputResult();
    }
    // This limit applies to every mode. The tighter ones below are 8 routes for interleaved tracks
    // and 6 for separate streams, so Mixed alone can use all 64.
    if (routes.empty() || routes.size() > 64)
    {
        return Labelled(OutputErrorCode::InvalidArgument, label, L" requires a supported audio route selection.");
    }
    if (mode != OutputAudioDeliveryMode::Mixed && mode != OutputAudioDeliveryMode::SeparateStreams &&
        mode != OutputAudioDeliveryMode::InterleavedTracks)
    {
        return Labelled(OutputErrorCode::InvalidArgument, label, L" audio delivery mode is not recognized.");
    }
    if (mode == OutputAudioDeliveryMode::InterleavedTracks && routes.size() > 8)
    {
        return Labelled(OutputErrorCode::Unsupported, label, L" has too many interleaved audio routes.");
    }
    if (mode == OutputAudioDeliveryMode::SeparateStreams && routes.size() > 6)
    {
        return Labelled(OutputErrorCode::Unsupported, label, L" has too many separate audio streams.");
    }
    std::unordered_set<std::wstring> keys;
    for (std::size_t i = 0; i < routes.size(); ++i)
    {
        const OutputAudioRouteConfig& route = routes[i];
        // Track numbers must run 1, 2, 3 in list order: with tracks 1 and 3 the second route
        // fails, because 3 is not 2. A delay of exactly 5000 ms is accepted, and one of the two
        // ids is enough.
        if (route.trackNumber != i + 1 || route.delayMs > 5'000 || (IsBlank(route.busId) && IsBlank(route.inputId)))
        {
            return Labelled(OutputErrorCode::InvalidArgument, label, L" audio route settings are invalid.");
        }
        // The input id takes precedence, so two routes with the same input are duplicates even if
        // their buses differ. The prefix keeps an input and a bus with the same id apart, and
        // lower-casing makes "Mic" and "mic" the same route.
        std::wstring key = !IsBlank(route.inputId) ? L"input:" + Core::Text::LowerCodePoints(route.inputId)
                                                   : L"bus:" + Core::Text::LowerCodePoints(route.busId);
        if (!keys.insert(std::move(key)).second)
        {
            return Labelled(OutputErrorCode::InvalidArgument, label, L" contains a duplicate audio route.");
        }
    }
    return OkOutputResult();
}

OutputResult ValidateVideoFeedConfig(const std::wstring& selection, const OutputFeedBinding& feed, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t frameRateNumerator,
                                     std::uint32_t frameRateDenominator, std::wstring_view label)
{
    using Code = OutputErrorCode;
    if (IsBlank(selection))
    {
        return Labelled(Code::InvalidArgument, label, L" output selection is required.");
    }
    if (width == 0 || height == 0)
    {
        return Labelled(Code::InvalidArgument, label, L" output video dimensions are required.");
    }
    if (width > MaximumDimension || height > MaximumDimension)
    {
        return Labelled(Code::InvalidArgument, label, L" output video dimensions are too large.");
    }
    if (frameRateNumerator == 0 || frameRateDenominator == 0)
    {
        return Labelled(Code::InvalidArgument, label, L" output frame rate is required.");
    }
    // From here on the messages come from the catalog by key and do not carry the label.
    if (feed.kind < 1 || feed.kind > 9)
    {
        return MakeLocalizedOutputResult(Code::InvalidArgument, L"native.1709bd8057f043ec");
    }
    if (feed.kind == 3 && IsBlank(feed.sceneId))
    {
        return MakeLocalizedOutputResult(Code::InvalidArgument, L"native.2849cae907eba169");
    }
    // Kinds 4 and 8 both need a source id. Kinds 1, 2, 6, 7 and 9 need no id and pass without
    // further tests.
    if ((feed.kind == 4 || feed.kind == 8) && IsBlank(feed.sourceId))
    {
        return MakeLocalizedOutputResult(Code::InvalidArgument, L"native.ba41fda88e6205a6");
    }
    if (feed.kind == 5 && IsBlank(feed.multiviewId))
    {
        return MakeLocalizedOutputResult(Code::InvalidArgument, L"native.b333ef13eb004cce");
    }
    return OkOutputResult();
}

OutputResult ValidateOutputRenderProfileConfig(const OutputRenderProfileConfig& profile, std::uint32_t width,
                                               std::uint32_t height, std::uint32_t frameRateNumerator,
                                               std::uint32_t frameRateDenominator, bool audioRequired,
                                               bool encoderRequired, std::wstring_view label)
{
    using Code = OutputErrorCode;
    // Zero is rejected along with values that are too large, so one test covers both ends.
    const auto inRange = [](std::uint32_t value) { return value >= 1 && value <= MaximumDimension; };
    if (IsBlank(profile.renderProfileId) || IsBlank(profile.videoPresetId) || IsBlank(profile.audioPresetId) ||
        IsBlank(profile.codecProfileId) || IsBlank(profile.colorProfileId) || IsBlank(profile.resizePolicyId))
    {
        return Labelled(Code::InvalidArgument, label, L" output render profile is incomplete.");
    }
    if (!inRange(profile.captureWidth) || !inRange(profile.captureHeight))
    {
        return Labelled(Code::InvalidArgument, label, L" output capture dimensions are invalid.");
    }
    if (profile.captureFrameRateNumerator == 0 || profile.captureFrameRateDenominator == 0)
    {
        return Labelled(Code::InvalidArgument, label, L" output capture frame rate is invalid.");
    }
    // The final size and rate arrive as parameters, apart from the profile's capture values, and
    // are checked separately because the two may differ.
    if (!inRange(width) || !inRange(height) || frameRateNumerator == 0 || frameRateDenominator == 0)
    {
        return Labelled(Code::InvalidArgument, label, L" final output render dimensions or frame rate are invalid.");
    }
    // Blank names are caught before the support test, so a missing encoder is reported as
    // InvalidArgument and an unknown one as Unsupported.
    if (encoderRequired && (IsBlank(profile.videoEncoder) || IsBlank(profile.pixelFormat)))
    {
        return Labelled(Code::InvalidArgument, label, L" output encoder profile is incomplete.");
    }
    if (encoderRequired && !IsSupportedOutputVideoEncoder(profile.videoEncoder))
    {
        return Labelled(Code::Unsupported, label, L" output encoder profile is not supported.");
    }
    // Also applies without an encoder: a pixel format may then be left blank, but one that is
    // given must be supported.
    if (!IsBlank(profile.pixelFormat) && !IsSupportedOutputVideoPixelFormat(profile.pixelFormat))
    {
        return Labelled(Code::Unsupported, label, L" output render profile is not supported.");
    }
    // Comes after the general format test, so an unsupported format gets that message and a
    // supported one of too low precision gets the HDR message.
    if (IsHdrOutputProfileRequested(profile) && !IsHighPrecisionOutputVideoPixelFormat(profile.pixelFormat))
    {
        return Labelled(Code::Unsupported, label,
                        L" HDR output render profile requires a high precision video format.");
    }
    // Both flags are needed: an output that sends audio without encoding it may leave the audio
    // encoder blank and the bitrate at 0.
    if (audioRequired && encoderRequired && (IsBlank(profile.audioEncoder) || profile.audioBitrateKbps == 0))
    {
        return Labelled(Code::InvalidArgument, label, L" output audio encoder profile is incomplete.");
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
