// Configuring the outputs that no FFmpeg mux session runs: an external monitor window,
// the NDI and OMT senders and a DeckLink output. Each stores a Configured snapshot;
// the starts read it back.
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/output/CaptureFormatDecisions.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputSessionChecks.h"
#include "runtime/output/OutputText.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>

namespace Orvex::Native::Output
{
namespace
{

// Largest width or height accepted for a monitor output, and the limit itself passes: 16384 is
// fine, 16385 is refused. It applies to full-screen windows too, because the check reads the
// configured size and not the display's.
constexpr std::uint32_t MaximumMonitorDimension = 16384;
// The configuration has no say in these three values: ConfigureDeckLinkSession writes them into
// every DeckLink snapshot it stores. The delays are in milliseconds, so 2 seconds to begin with
// and 30 seconds at most.
constexpr std::uint32_t DeckLinkReconnectAttempts = 20;
constexpr std::uint32_t DeckLinkReconnectDelayMs = 2000;
constexpr std::uint32_t DeckLinkReconnectMaximumDelayMs = 30000;

// Case-insensitive match of whole strings. The four-iterator form of std::equal also compares
// lengths, so "nv12" matches "NV12" but not "nv1", and neither view is read past its end.
bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view word)
{
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// True as soon as one word matches; an empty list gives false. The words are only viewed during
// the call, so nothing here may keep them.
bool IsOneOfIgnoringCase(std::wstring_view text, std::initializer_list<std::wstring_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [text](std::wstring_view word) { return EqualsIgnoringCase(text, word); });
}

// Check shared by both network senders. A blank pixel format passes as "no choice made", while a
// named one must be in the list. An HDR request is refused even when the format is listed, and
// both refusals carry the same key.
OutputResult ValidateSenderOutputProfile(const OutputRenderProfileConfig& profile,
                                         std::initializer_list<std::wstring_view> formats, std::wstring_view key)
{
    if ((!IsBlank(profile.pixelFormat) && !IsOneOfIgnoringCase(profile.pixelFormat, formats)) ||
        IsExternalHdrProfileRequested(profile))
    {
        // Unsupported, where Refusal would give InvalidArgument, so a caller can tell a picture
        // the sender cannot carry from a badly filled configuration.
        return MakeLocalizedOutputResult(OutputErrorCode::Unsupported, key);
    }
    return OkOutputResult();
}

// NDI carries 8-bit pictures only, packed or NV12.
OutputResult ValidateNdiOutputProfile(const OutputRenderProfileConfig& profile)
{
    return ValidateSenderOutputProfile(profile, {L"nv12", L"bgra", L"bgr0", L"bgrx", L"rgba", L"rgbx"},
                                       L"native.5a712151c144ebe2");
}

// The NDI list without its two RGB-ordered formats: "rgba" passes for NDI and is refused here,
// while a blank format passes for both.
OutputResult ValidateOmtOutputProfile(const OutputRenderProfileConfig& profile)
{
    return ValidateSenderOutputProfile(profile, {L"nv12", L"bgra", L"bgr0", L"bgrx"}, L"native.1e89d1eccef3c6b3");
}

// Short form for an InvalidArgument result. The detail is optional; the validators pass the
// session id there once they know it is not blank.
OutputResult Refusal(std::wstring_view key, const std::wstring& detail = {})
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, key, detail);
}

// The fields every one of the four snapshots takes from its configuration.
template <typename Config> OutputSessionSnapshot ConfiguredSnapshot(const Config& config, OutputDestinationKind kind)
{
    // Anything kind-specific is left at its default for the caller to fill in. An out-of-range
    // priority is clamped and not refused, so a bad number never fails the configuration.
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = config.sessionId;
    snapshot.kind = kind;
    snapshot.state = OutputSessionState::Configured;
    CopyOutputSessionMedia(config, snapshot);
    snapshot.priority = ClampOutputPriority(config.priority);
    return snapshot;
}

// A bare cast with no range check. The validators therefore compare the raw number from the
// configuration (1 or 2) when they decide which modes they accept.
OutputAudioDeliveryMode DeliveryOf(std::uint32_t mode) noexcept
{
    return static_cast<OutputAudioDeliveryMode>(mode);
}

// What differs between the NDI and OMT checks. Both callers fill it by position, and the three
// views have the same type, so swapped keys would still compile and report the wrong message. The
// views own nothing; string literals keep them valid.
struct NetworkSenderChecks
{
    std::wstring_view label;
    std::wstring_view blankNameKey;
    std::wstring_view separateStreamsKey;
    OutputResult (*validateProfile)(const OutputRenderProfileConfig&);
};

// NDI and OMT alike; `alphaChannelMode` is checked where the sender has one.
template <typename Config>
OutputResult ValidateNetworkSenderConfig(const Config& config, const std::wstring& senderName,
                                         const std::wstring* alphaChannelMode, const NetworkSenderChecks& checks)
{
    // The checks run in a fixed order and the first failure is returned, so this order decides
    // which message a user sees when several fields are wrong.
    if (IsBlank(senderName))
    {
        return Refusal(checks.blankNameKey);
    }
    if (OutputResult routes = ValidateOutputAudioRoutes(config.includeAudio, DeliveryOf(config.audioDeliveryMode),
                                                        config.audioRoutes, checks.label);
        routes.Failed())
    {
        return routes;
    }
    // Mode 2 is refused for network senders whether or not audio is included. The monitor and
    // DeckLink checks are stricter and accept mode 1 alone.
    if (config.audioDeliveryMode == 2)
    {
        return Refusal(checks.separateStreamsKey);
    }
    // The session sends the names as they stand: no other spelling is recognised.
    constexpr std::array<std::wstring_view, 3> alphaModes{L"None", L"Premultiplied", L"Straight"};
    // A null pointer means the sender has no alpha setting, and the check is skipped. Otherwise
    // the match is exact, unlike the pixel format's: "Straight" passes, "straight" is refused.
    if (alphaChannelMode != nullptr &&
        std::find(alphaModes.begin(), alphaModes.end(), *alphaChannelMode) == alphaModes.end())
    {
        return Refusal(L"native.bf3c7ab86e7f0293");
    }
    if (OutputResult picture = ValidateOutputPictureConfig(config, false, checks.label); picture.Failed())
    {
        return picture;
    }
    // The sender's own format list comes last, after the general picture check, so a general fault
    // is reported first.
    return checks.validateProfile(config.renderProfile);
}

} // namespace

// Called with mutex_ held, before anything is stored, so a refusal leaves an earlier configuration
// of the same session as it was.
OutputResult OutputCoordinator::ValidateExternalMonitorConfigLocked(const ExternalMonitorSessionConfig& config) const
{
    constexpr std::wstring_view label = L"External monitor";
    if (OutputResult routes =
            ValidateOutputAudioRoutes(config.includeAudio, DeliveryOf(config.audioDeliveryMode), config.audioRoutes, label);
        routes.Failed())
    {
        return routes;
    }
    // Holds even when includeAudio is false: a silent monitor output must still be configured with
    // mode 1.
    if (config.audioDeliveryMode != 1)
    {
        return Refusal(L"native.302d7bd6a6f37022");
    }
    if (IsBlank(config.sessionId))
    {
        return Refusal(L"native.d4af3101e5a62105");
    }
    // Zero gets its own message, ahead of the upper limit: 0 x 1080 stops here, 20000 x 1080 at
    // the next check.
    if (config.width == 0 || config.height == 0)
    {
        return Refusal(L"native.f92b506d8809ae0f");
    }
    if (config.width > MaximumMonitorDimension || config.height > MaximumMonitorDimension)
    {
        return Refusal(L"native.0264a276f76d9a92");
    }
    // A playback device is required only when the output carries sound; a silent window may leave
    // it blank.
    if (config.includeAudio && IsBlank(config.audioOutputDeviceId))
    {
        return Refusal(L"native.47225c86f8e614e2");
    }
    return ValidateOutputPictureConfig(config, false, label);
}

OutputResult OutputCoordinator::ValidateDeckLinkConfigLocked(const DeckLinkSessionConfig& config) const
{
    constexpr std::wstring_view label = L"DeckLink";
    if (OutputResult routes =
            ValidateOutputAudioRoutes(config.includeAudio, DeliveryOf(config.audioDeliveryMode), config.audioRoutes, label);
        routes.Failed())
    {
        return routes;
    }
    if (config.audioDeliveryMode != 1)
    {
        return Refusal(L"native.95f00022ceaa78ce");
    }
    // The id is checked before the device and format, because their refusals put it in the message
    // as the detail.
    if (IsBlank(config.sessionId))
    {
        return Refusal(L"native.8446f8563f45498d");
    }
    if (IsBlank(config.deckLinkDeviceName))
    {
        return Refusal(L"native.68260804b51dace9", config.sessionId);
    }
    if (IsBlank(config.deckLinkFormatCode))
    {
        return Refusal(L"native.958a683080aeda0b", config.sessionId);
    }
    return ValidateOutputPictureConfig(config, false, label);
}

OutputResult OutputCoordinator::ConfigureExternalMonitorSession(ExternalMonitorSessionConfig config)
{
    // Runs before mutex_ is taken, as in the other configure and start methods; only helpers named
    // Locked are called under the lock.
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    // The lock taken above is held from this test until the snapshot is stored, so validation and
    // storing form one step for other users of mutex_.
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.dae22a20a4de");
    }
    if (OutputResult valid = ValidateExternalMonitorConfigLocked(config); valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot = ConfiguredSnapshot(config, OutputDestinationKind::ExternalMonitor);
    snapshot.monitorId = config.monitorId;
    snapshot.monitorName = config.monitorName;
    snapshot.monitorFullscreen = config.fullscreen;
    snapshot.audioOutputDeviceId = config.audioOutputDeviceId;
    // For example, a 1280 x 720 picture sent full screen to a 1920 x 1080 display at x = 1920 gets
    // monitorX 1920 and a 1920 x 1080 window; the configured origin is ignored.
    if (config.fullscreen)
    {
        // A full-screen window covers its display, whatever size the picture has.
        const auto display = Media::Capture::CaptureCatalog::FindDisplayById(config.monitorId);
        // An unknown display is refused here, at configuration time. The sizes must be tested
        // before the casts below: a width of -1 would turn into 4294967295.
        if (!display || display->width <= 0 || display->height <= 0)
        {
            return Refusal(L"native.b04256dc6355de89", config.sessionId);
        }
        snapshot.monitorX = display->x;
        snapshot.monitorY = display->y;
        snapshot.monitorWidth = static_cast<std::uint32_t>(display->width);
        snapshot.monitorHeight = static_cast<std::uint32_t>(display->height);
    }
    else
    {
        // A window takes its origin and size straight from the configuration. The size has already
        // passed the validator; the origin is not compared with any display.
        snapshot.monitorX = config.monitorOriginX;
        snapshot.monitorY = config.monitorOriginY;
        snapshot.monitorWidth = config.width;
        snapshot.monitorHeight = config.height;
    }
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

OutputResult OutputCoordinator::ConfigureNdiSession(NdiSessionConfig config)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.8faca577e9c7");
    }
    if (OutputResult valid = ValidateNetworkSenderConfig(
            config, config.ndiSenderName, &config.alphaChannelMode,
            {L"NDI", L"native.4a39a4a6c6119ba7", L"native.62e35418d704d636", ValidateNdiOutputProfile});
        valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot = ConfiguredSnapshot(config, OutputDestinationKind::Ndi);
    snapshot.ndiSenderName = config.ndiSenderName;
    snapshot.ndiGroups = config.ndiGroups;
    snapshot.alphaChannelMode = config.alphaChannelMode;
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

OutputResult OutputCoordinator::ConfigureOmtSession(OmtSessionConfig config)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.dda86da79922");
    }
    // OMT has no alpha setting, hence the null pointer, which makes the shared validator skip that
    // check.
    if (OutputResult valid = ValidateNetworkSenderConfig(
            config, config.omtSenderName, nullptr,
            {L"OMT", L"native.338c4f6dfd6d930a", L"native.fe7d7ec92dbc7176", ValidateOmtOutputProfile});
        valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot = ConfiguredSnapshot(config, OutputDestinationKind::Omt);
    snapshot.omtSenderName = config.omtSenderName;
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

OutputResult OutputCoordinator::ConfigureDeckLinkSession(DeckLinkSessionConfig config)
{
    ReapTerminalSessions();
    // Splitting needs no coordinator state, so it happens before the lock. As a result, arguments
    // that cannot be split are reported even when the coordinator is not started.
    std::vector<std::wstring> extraArguments;
    if (OutputResult split = SplitExtraFfmpegArguments(config.extraArgumentsText, extraArguments); split.Failed())
    {
        return split;
    }
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.0ec08b8fc0bb");
    }
    if (OutputResult valid = ValidateDeckLinkConfigLocked(config); valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot = ConfiguredSnapshot(config, OutputDestinationKind::DeckLink);
    snapshot.deckLinkDeviceName = config.deckLinkDeviceName;
    snapshot.deckLinkFormatCode = config.deckLinkFormatCode;
    snapshot.deckLinkDuplexMode = config.deckLinkDuplexMode;
    snapshot.deckLinkSdiLinkMode = config.deckLinkSdiLinkMode;
    snapshot.deckLinkSquareDivisionMode = config.deckLinkSquareDivisionMode;
    snapshot.deckLinkLevelAMode = config.deckLinkLevelAMode;
    snapshot.deckLinkHasTimingOffsetPixels = config.deckLinkHasTimingOffsetPixels;
    snapshot.deckLinkTimingOffsetPixels = config.deckLinkTimingOffsetPixels;
    snapshot.reconnectMaximumAttempts = DeckLinkReconnectAttempts;
    snapshot.reconnectRetryDelayMs = DeckLinkReconnectDelayMs;
    snapshot.reconnectMaximumDelayMs = DeckLinkReconnectMaximumDelayMs;
    // The split arguments are kept beside the session table, under the session id, and
    // StartNetworkSender looks them up there. They are replaced only after validation has passed,
    // and an empty list replaces an earlier one, so old arguments do not linger.
    deckLinkExtraArguments_[config.sessionId] = std::move(extraArguments);
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
