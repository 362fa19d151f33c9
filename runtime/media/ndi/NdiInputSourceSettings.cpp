/*
 * Turns the loose key and value list of a source into typed NDI settings and maps them onto the
 * values the receiver works with. ParseNdiInputSettings never fails and falls back to defaults;
 * ValidateNdiInputSourceSettings then refuses what is out of range or unknown. The mapping
 * functions read the checked settings and give unknown texts a fallback of their own. Option texts
 * stay as written and are normalized at each comparison. The factory methods at the end offer the
 * same defaults and checks to the source provider catalog.
 */
#include "runtime/media/ndi/NdiInputSourceSettings.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace Orvex::Native::Media::Sources::Ndi
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

namespace
{

// A frame time with this value means that no time is known; ResolveNdiInputTimestamp swaps it for
// the fallback instead of passing it on.
constexpr std::int64_t kUndefinedNdiTime = std::numeric_limits<std::int64_t>::max();

const SourceProviderSetting* First(const SourceProviderSettings& settings, std::wstring_view key)
{
    return FindProviderSetting(settings, key);
}

// A missing key or another kind leaves the field untouched, which keeps the default it was built
// with. An empty text does overwrite it, so an empty "bandwidth" is later refused by validation.
void ReadText(const SourceProviderSettings& settings, std::wstring_view key, std::wstring& field)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting != nullptr &&
        (setting->kind == SourceProviderSettingKind::Text || setting->kind == SourceProviderSettingKind::Path))
    {
        field = setting->textValue;
    }
}

void ReadBool(const SourceProviderSettings& settings, std::wstring_view key, bool& field)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting != nullptr && setting->kind == SourceProviderSettingKind::Boolean)
    {
        field = setting->boolValue;
    }
}

void ReadInt(const SourceProviderSettings& settings, std::wstring_view key, std::int32_t& field)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting == nullptr)
    {
        return;
    }
    if (setting->kind == SourceProviderSettingKind::Int64)
    {
        // A whole number outside 32 bits is ignored rather than cut: 5000000000 for "width" keeps
        // 1280.
        if (setting->intValue >= std::numeric_limits<std::int32_t>::min() &&
            setting->intValue <= std::numeric_limits<std::int32_t>::max())
        {
            field = static_cast<std::int32_t>(setting->intValue);
        }
    }
    else if (setting->kind == SourceProviderSettingKind::Double && std::isfinite(setting->doubleValue))
    {
        // Halves away from zero; a value beyond 64 bits saturates before its low 32
        // bits are taken.
        const double rounded = std::round(setting->doubleValue);
        std::int64_t whole = 0;
        // As a double this literal is exactly 2 to the power of 63, the first value that no longer
        // fits. Converting such a double directly would be undefined behaviour, hence the two
        // limits.
        if (rounded >= 9223372036854775807.0)
        {
            whole = std::numeric_limits<std::int64_t>::max();
        }
        else if (rounded <= -9223372036854775808.0)
        {
            whole = std::numeric_limits<std::int64_t>::min();
        }
        else
        {
            whole = static_cast<std::int64_t>(rounded);
        }
        // A saturated 1e30 has its low 32 bits all set and ends as -1, which validation refuses
        // for the size, the frame rate and the discovery time-out.
        field = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
    }
}

// "Audio Only", "audio-only" and "AUDIO_ONLY" all become "audioonly". With keepDot false "BT.709"
// becomes "bt709", with keepDot true "bt.709".
std::wstring Normalize(std::wstring_view text, bool keepDot)
{
    std::wstring normalized;
    normalized.reserve(text.size());
    for (const wchar_t c : text)
    {
        const wchar_t lower = Core::Text::LowerCodePoint(c);
        if (Core::Text::IsWideSpace(lower) || lower == L'-' || lower == L'_' || (!keepDot && lower == L'.'))
        {
            continue;
        }
        normalized.push_back(lower);
    }
    return normalized;
}

// Only the value is normalized. The literals must already be lower case and free of spaces,
// dashes, dots and underscores, or they can never match.
bool IsOneOf(const std::wstring& value, std::initializer_list<std::wstring_view> literals)
{
    const std::wstring normalized = LowerInvariant(value);
    for (const std::wstring_view literal : literals)
    {
        if (normalized == literal)
        {
            return true;
        }
    }
    return false;
}

// The refused text travels as the detail, so the report names what the user wrote.
MediaResult Refused(std::wstring_view key, std::wstring detail = {})
{
    MediaResult result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
    result.detail = std::move(detail);
    return result;
}

// A time of value 0 and no flags, counted in ticks of one second divided by the denominator: 48000
// gives one tick per sample at 48 kHz.
OrvexRuntimeMediaTime ZeroTime(std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = denominator;
    return time;
}

} // namespace

std::wstring LowerInvariant(std::wstring_view text)
{
    return Normalize(text, false);
}

std::wstring NormalizeNdiOption(std::wstring_view text)
{
    return Normalize(text, true);
}

// Both sides are normalized, so the literal may be written in mixed case. Dots count here:
// "BT.709" and "BT709" differ, although LowerInvariant makes them equal.
bool NdiOptionEquals(const std::wstring& value, const wchar_t* literal)
{
    return NormalizeNdiOption(value) == NormalizeNdiOption(literal);
}

NdiInputSourceSettings ParseNdiInputSettings(const SourceProviderSettings& settings)
{
    // Starts from the member defaults, and each reader below only overwrites what it finds in a
    // fitting kind. The keys must match those in DescribeProvider, or an offered default would not
    // be read back.
    NdiInputSourceSettings parsed;
    ReadText(settings, L"sourceName", parsed.sourceName);
    ReadText(settings, L"sourceUrl", parsed.sourceUrl);
    ReadText(settings, L"behavior", parsed.behavior);
    ReadText(settings, L"timeoutBehavior", parsed.timeoutBehavior);
    ReadText(settings, L"bandwidth", parsed.bandwidth);
    ReadText(settings, L"syncMode", parsed.syncMode);
    ReadBool(settings, L"allowVideoFields", parsed.allowVideoFields);
    ReadBool(settings, L"fixAlphaBlending", parsed.fixAlphaBlending);
    ReadBool(settings, L"audioEnabled", parsed.audioEnabled);
    ReadText(settings, L"yuvRange", parsed.yuvRange);
    ReadText(settings, L"yuvColorSpace", parsed.yuvColorSpace);
    ReadText(settings, L"latency", parsed.latency);
    ReadBool(settings, L"overrideFrameSize", parsed.overrideFrameSize);
    ReadBool(settings, L"preserveAspectRatio", parsed.preserveAspectRatio);
    ReadInt(settings, L"width", parsed.width);
    ReadInt(settings, L"height", parsed.height);
    ReadBool(settings, L"overrideFrameRate", parsed.overrideFrameRate);
    ReadInt(settings, L"fps", parsed.fps);
    ReadInt(settings, L"discoveryTimeoutMs", parsed.discoveryTimeoutMs);
    return parsed;
}

// Stops at the first failure, so one result names one problem even if several settings are wrong.
// The built-in defaults pass every check except the first, since they name no source.
MediaResult ValidateNdiInputSourceSettings(const NdiInputSourceSettings& settings)
{
    // Either a name or a URL is enough.
    if (settings.sourceName.empty() && settings.sourceUrl.empty())
    {
        return Refused(L"native.e965c148dcc49ba2");
    }
    if (!IsOneOf(settings.bandwidth, {L"highest", L"lowest", L"audioonly", L"metadataonly"}))
    {
        return Refused(L"native.7b54eec85e85fc3c", settings.bandwidth);
    }
    if (!IsOneOf(settings.behavior, {L"stopwhenhidden", L"keepactive", L"pausethrottlewhenhidden"}))
    {
        return Refused(L"native.e83f5908d325ac8f", settings.behavior);
    }
    if (!IsOneOf(settings.timeoutBehavior, {L"keepcontent", L"clearcontent", L"fail", L"wait", L"disconnect"}))
    {
        return Refused(L"native.73260f36da3604a7", settings.timeoutBehavior);
    }
    if (!IsOneOf(settings.syncMode, {L"sourcetiming", L"network", L"systemclock"}))
    {
        return Refused(L"native.4fcce68eca240670", settings.syncMode);
    }
    if (!IsOneOf(settings.yuvRange, {L"auto", L"partial", L"limited", L"full"}))
    {
        return Refused(L"native.2a9112f2d322d94a", settings.yuvRange);
    }
    if (!IsOneOf(settings.yuvColorSpace, {L"auto", L"bt601", L"bt709", L"bt2020", L"bt2100"}))
    {
        return Refused(L"native.2d071ccba6327a8d", settings.yuvColorSpace);
    }
    if (!IsOneOf(settings.latency, {L"lowest", L"low", L"normal", L"high"}))
    {
        return Refused(L"native.2407216e9bca675d", settings.latency);
    }
    // 0 is allowed and does not mean "no wait": NdiInputEmptyCaptureBudget reads it as 5000 ms.
    if (settings.discoveryTimeoutMs < 0 || settings.discoveryTimeoutMs > 30000)
    {
        return Refused(L"native.daf424913442c641");
    }
    // Size and frame rate are checked even when overrideFrameSize and overrideFrameRate are off,
    // so a bad unused value is refused as well.
    if (settings.width < 1 || settings.width > 16384 || settings.height < 1 || settings.height > 16384)
    {
        return Refused(L"native.1b6a8ed9b397d6b5");
    }
    if (settings.fps < 1 || settings.fps > 120)
    {
        return Refused(L"native.acb1bd493a331d16");
    }
    return OkMediaResult();
}

std::int32_t NdiBandwidthModeValue(const std::wstring& bandwidth)
{
    const std::wstring mode = LowerInvariant(bandwidth);
    if (mode == L"metadataonly")
    {
        return -10;
    }
    if (mode == L"lowest")
    {
        return 0;
    }
    if (mode == L"audioonly")
    {
        return 10;
    }
    // "highest" is not compared by name; after validation it is the only text that can get here.
    return 100;
}

std::uint32_t NdiInputAudioLatencyFrames(const NdiInputSourceSettings& settings, std::uint32_t sampleRate)
{
    const std::wstring latency = LowerInvariant(settings.latency);
    // Serves "normal" as well as any text not matched below.
    std::uint64_t milliseconds = 100;
    if (latency == L"lowest")
    {
        milliseconds = 0;
    }
    else if (latency == L"low")
    {
        milliseconds = 20;
    }
    else if (latency == L"high")
    {
        milliseconds = 200;
    }
    // Adding 999 before the division rounds up: 48000 Hz at 100 ms gives 4800 frames, and 11025 Hz
    // at 20 ms gives 221 instead of 220.5. The product is formed in 64 bits because a high rate
    // times 200 could overflow 32.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(sampleRate) * milliseconds + 999) / 1000);
}

OrvexRuntimeVideoFormatDescriptor DescribeNdiInputVideoFormat(const NdiInputSourceSettings& settings,
                                                              OrvexRuntimePixelFormat pixelFormat, std::uint32_t width,
                                                              std::uint32_t height)
{
    // The colour space and range options apply to UYVY only; other pixel formats get the fixed
    // Rec. 709 full range description.
    if (pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_UYVY)
    {
        return Runtime::Av::DescribeVideoFormat(pixelFormat, width, height, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                                ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                                ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    }
    const std::wstring space = LowerInvariant(settings.yuvColorSpace);
    // Stays in force for "bt709" and for texts not matched below.
    OrvexRuntimeColorSpace colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC709;
    if (space == L"bt601")
    {
        colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC601;
    }
    else if (space == L"bt2020" || space == L"bt2100")
    {
        // BT.2100 shares the BT.2020 primaries. The transfer function passed on below stays the
        // standard one for both.
        colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC2020;
    }
    else if (space == L"auto")
    {
        // One side over a limit is enough for the next class: 720x576 gives Rec. 601, 1280x720 and
        // 1920x1080 give Rec. 709, and 1920x1200 gives Rec. 2020.
        colorSpace = (width > 1920 || height > 1080) ? ORVEX_RUNTIME_COLOR_SPACE_REC2020
                     : (width > 720 || height > 576) ? ORVEX_RUNTIME_COLOR_SPACE_REC709
                                                     : ORVEX_RUNTIME_COLOR_SPACE_REC601;
    }
    // "auto", "partial" and "limited" all end as limited range.
    const OrvexRuntimeColorRange range = LowerInvariant(settings.yuvRange) == L"full"
                                             ? ORVEX_RUNTIME_COLOR_RANGE_FULL
                                             : ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    return Runtime::Av::DescribeVideoFormat(pixelFormat, width, height, colorSpace, range,
                                            ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
}

OrvexRuntimeMediaTime ResolveNdiInputTimestamp(const std::wstring& syncMode, std::int64_t timecode,
                                               std::int64_t timestamp, std::int64_t fallback)
{
    const std::wstring mode = LowerInvariant(syncMode);
    // Only "network" picks the timestamp. If the picked value is undefined, the fallback is used
    // directly; the other of the two is not tried.
    const std::int64_t candidate = mode == L"network" ? timestamp : timecode;
    // Ten million ticks a second match the 100-nanosecond unit of the incoming values, so they are
    // stored without conversion.
    OrvexRuntimeMediaTime time = ZeroTime(10'000'000);
    if (mode == L"systemclock" || candidate == kUndefinedNdiTime)
    {
        time.value = fallback;
        time.flags = 8;
    }
    else
    {
        time.value = candidate;
    }
    return time;
}

bool NdiInputRetainsConnectionWhenHidden(const std::wstring& behavior)
{
    // "stopwhenhidden" gives false, and so does an unknown text.
    return IsOneOf(behavior, {L"keepactive", L"pausethrottlewhenhidden"});
}

std::int32_t NdiInputCaptureTimeoutMs(const NdiInputSourceSettings& settings)
{
    // The worker's own comparison keeps ".".
    if (NdiOptionEquals(settings.latency, L"Lowest"))
    {
        return 16;
    }
    if (NdiOptionEquals(settings.latency, L"Low"))
    {
        return 50;
    }
    return 100;
}

std::int32_t NdiInputEmptyCaptureBudget(const NdiInputSourceSettings& settings)
{
    const std::int32_t window = settings.discoveryTimeoutMs > 0 ? settings.discoveryTimeoutMs : 5000;
    // The division rounds down: the default 5000 ms gives 50 captures of 100 ms, 100 of 50 ms for
    // "Low" and 312 of 16 ms for "Lowest". A window of 50 ms at 100 ms per capture would give 0,
    // so the result is raised to 1.
    return std::max(window / NdiInputCaptureTimeoutMs(settings), 1);
}

// Describes the input before any signal is known. The track formats are fixed starting values; the
// format for an actual size and pixel format comes from DescribeNdiInputVideoFormat.
MediaProviderDescriptor BuildNdiInputSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = kNdiInputSourceProviderKey;
    descriptor.displayName = L"NDI Input";
    descriptor.sourceTypeName = L"NdiInput";
    descriptor.providerKind = MediaProviderKind::NdiInput;
    descriptor.sourceTypeValue = 31;
    descriptor.capabilities = 0x47;
    descriptor.queuePolicy = {8, 128, 134'217'728};
    // Track times use different units: nanoseconds for video, one tick per sample at 48 kHz for
    // audio.
    descriptor.tracks.push_back(MakeVideoTrackDescriptor(
        L"video", MediaCodecKind::Video,
        Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1920, 1080, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                         ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD),
        ZeroTime(1'000'000'000), 8));
    OrvexRuntimeAudioFormatDescriptor audio{};
    audio.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    audio.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    audio.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    audio.sampleRate = 48000;
    audio.channelCount = 2;
    // Planar audio keeps one plane per channel, so this has to equal channelCount; the 4 bytes
    // below are the size of one 32-bit float sample.
    audio.planeCount = 2;
    audio.bytesPerSample = 4;
    descriptor.tracks.push_back(MakeAudioTrackDescriptor(L"audio", MediaCodecKind::Audio, audio, ZeroTime(48000), 128));
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry NdiInputSourceProviderFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildNdiInputSourceDescriptor());
    SourceProviderSettings& list = entry.defaultSettings;
    // A default-built settings object supplies the values, so the catalog and the parser cannot
    // drift apart on them. A new setting needs its key both here and in ParseNdiInputSettings.
    const NdiInputSourceSettings defaults;
    AddTextDefault(list, L"sourceName", defaults.sourceName);
    AddTextDefault(list, L"sourceUrl", defaults.sourceUrl);
    AddTextDefault(list, L"behavior", defaults.behavior);
    AddTextDefault(list, L"timeoutBehavior", defaults.timeoutBehavior);
    AddTextDefault(list, L"bandwidth", defaults.bandwidth);
    AddTextDefault(list, L"syncMode", defaults.syncMode);
    AddBoolDefault(list, L"allowVideoFields", defaults.allowVideoFields);
    AddBoolDefault(list, L"fixAlphaBlending", defaults.fixAlphaBlending);
    AddBoolDefault(list, L"audioEnabled", defaults.audioEnabled);
    AddTextDefault(list, L"yuvRange", defaults.yuvRange);
    AddTextDefault(list, L"yuvColorSpace", defaults.yuvColorSpace);
    AddTextDefault(list, L"latency", defaults.latency);
    AddBoolDefault(list, L"overrideFrameSize", defaults.overrideFrameSize);
    AddBoolDefault(list, L"preserveAspectRatio", defaults.preserveAspectRatio);
    AddIntDefault(list, L"width", defaults.width);
    AddIntDefault(list, L"height", defaults.height);
    AddBoolDefault(list, L"overrideFrameRate", defaults.overrideFrameRate);
    AddIntDefault(list, L"fps", defaults.fps);
    AddIntDefault(list, L"discoveryTimeoutMs", defaults.discoveryTimeoutMs);
    return entry;
}

Runtime::Providers::SourceProviderResult
NdiInputSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    // Checks the settings alone. The bridge paths are not looked up until Show or UpdateSettings,
    // so a pass here does not mean that the input can start.
    return FromMediaResult(ValidateNdiInputSourceSettings(ParseNdiInputSettings(context.settings)));
}

Runtime::Providers::SourceProviderResult
RegisterNdiInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    // One shared factory serves all inputs: it holds no data of its own, and CreateProvider builds
    // a separate instance per call. The catalog's answer is returned unchanged.
    return catalog.RegisterProvider(std::make_shared<NdiInputSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::Ndi
