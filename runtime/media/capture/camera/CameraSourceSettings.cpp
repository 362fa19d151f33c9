#include "runtime/media/capture/camera/CameraSourceSettings.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace Orvex::Native::Media::Capture::Camera
{
namespace
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr std::int32_t MaximumResolutionSide = 8192;

const SourceProviderSetting* First(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

std::wstring TextValue(const SourceProviderSettings& settings, std::wstring_view key, std::wstring_view fallback)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting != nullptr &&
        (setting->kind == SourceProviderSettingKind::Text || setting->kind == SourceProviderSettingKind::Path))
    {
        return setting->textValue;
    }
    return std::wstring(fallback);
}

std::int32_t IntValue(const SourceProviderSettings& settings, std::wstring_view key, std::int32_t fallback)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    if (setting->kind == SourceProviderSettingKind::Int64)
    {
        return setting->intValue >= low && setting->intValue <= high ? static_cast<std::int32_t>(setting->intValue)
                                                                     : fallback;
    }
    if (setting->kind == SourceProviderSettingKind::Double)
    {
        // std::round rounds halves away from zero; a value outside 32 bits is not one.
        const double rounded = std::round(setting->doubleValue);
        if (!std::isfinite(rounded) || rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        {
            return fallback;
        }
        return static_cast<std::int32_t>(rounded);
    }
    return fallback;
}

// No entry gives `absent`; an entry of another kind gives `otherKind`.
bool BoolValue(const SourceProviderSettings& settings, std::wstring_view key, bool absent, bool otherKind)
{
    const SourceProviderSetting* setting = First(settings, key);
    if (setting == nullptr)
    {
        return absent;
    }
    return setting->kind == SourceProviderSettingKind::Boolean ? setting->boolValue : otherKind;
}

bool IsAny(std::wstring_view text, std::initializer_list<std::wstring_view> words)
{
    for (std::wstring_view word : words)
    {
        if (EqualsIgnoreCase(text, word))
        {
            return true;
        }
    }
    return false;
}

CameraResolutionFpsMode ParseMode(std::wstring_view text)
{
    if (IsAny(text, {L"Custom", L"Manual"}))
    {
        return CameraResolutionFpsMode::Custom;
    }
    if (IsAny(text, {L"MatchLayout", L"MatchOutput", L"MatchOutputFps", L"Output", L"Layout"}))
    {
        return CameraResolutionFpsMode::MatchLayout;
    }
    return CameraResolutionFpsMode::DeviceDefault;
}

std::int32_t ParseVideoFormat(std::wstring_view text)
{
    const std::pair<std::wstring_view, std::int32_t> formats[] = {
        {L"BGRA", 1}, {L"RGB32", 2}, {L"RGB24", 3}, {L"NV12", 4}, {L"YUY2", 5}, {L"MJPEG", 6}, {L"MJPG", 6},
    };
    for (const auto& [name, value] : formats)
    {
        if (EqualsIgnoreCase(text, name))
        {
            return value;
        }
    }
    return 0;
}

std::int32_t ParseBuffering(std::wstring_view text)
{
    if (IsAny(text, {L"Enabled", L"Enable", L"true"}))
    {
        return 1;
    }
    if (IsAny(text, {L"Disabled", L"Disable", L"false"}))
    {
        return 2;
    }
    return 0;
}

// A base-10 integer from the start of `text`: leading white space and a sign allowed.
// False when no digit was read; a value too large for 64 bits saturates.
bool ParseLeadingInteger(std::wstring_view text, std::int64_t& value)
{
    std::size_t position = 0;
    while (position < text.size() && Core::Text::IsWideSpace(text[position]))
    {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == L'+' || text[position] == L'-'))
    {
        negative = text[position] == L'-';
        ++position;
    }
    const std::size_t digitsStart = position;
    std::int64_t magnitude = 0;
    while (position < text.size() && text[position] >= L'0' && text[position] <= L'9')
    {
        if (magnitude < std::numeric_limits<std::int64_t>::max() / 10)
        {
            magnitude = magnitude * 10 + (text[position] - L'0');
        }
        ++position;
    }
    if (position == digitsStart)
    {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

void ReadResolution(std::wstring_view text, CameraSourceSettings& settings)
{
    const std::size_t separator = text.find_first_of(L"*Xx\u00D7");
    if (separator == std::wstring_view::npos)
    {
        return;
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!ParseLeadingInteger(text.substr(0, separator), width) ||
        !ParseLeadingInteger(text.substr(separator + 1), height))
    {
        return;
    }
    if (width < 1 || width > MaximumResolutionSide || height < 1 || height > MaximumResolutionSide)
    {
        return;
    }
    settings.width = static_cast<std::int32_t>(width);
    settings.height = static_cast<std::int32_t>(height);
}

bool Usable(const Runtime::Providers::SourceProviderLayoutRenderContext& context)
{
    return context.hasLayout && context.canvasWidth != 0 && context.canvasHeight != 0 &&
           context.frameRateNumerator != 0 && context.frameRateDenominator != 0;
}

} // namespace

CameraSourceSettings ParseSettings(const SourceProviderSettings& list, std::uint32_t sourceType)
{
    CameraSourceSettings settings;
    settings.isAppleDeviceScreen = sourceType == AppleDeviceScreenSourceTypeValue ? 1 : 0;
    settings.deviceId = TextValue(list, L"deviceId", L"");
    settings.deviceName = TextValue(list, L"deviceName", L"");
    settings.resolutionFpsMode = ParseMode(TextValue(list, L"resolutionFpsType", L"DeviceDefault"));

    settings.width = IntValue(list, L"width", 0);
    settings.height = IntValue(list, L"height", 0);
    if (settings.width < 1 || settings.height < 1)
    {
        ReadResolution(TextValue(list, L"resolution", L""), settings);
    }

    settings.fpsNumerator = IntValue(list, L"fpsNumerator", 0);
    settings.fpsDenominator = IntValue(list, L"fpsDenominator", 1);
    const std::wstring fps = TextValue(list, L"fps", L"");
    if (!fps.empty())
    {
        if (IsAny(fps, {L"Default", L"DeviceDefault"}))
        {
            settings.fpsNumerator = 0;
            settings.fpsDenominator = 1;
        }
        else if (IsAny(fps, {L"Highest", L"Max"}))
        {
            settings.fpsNumerator = 0;
            settings.fpsDenominator = 1;
            settings.preferHighestFrameRate = true;
        }
        else if (IsAny(fps, {L"MatchOutput", L"MatchingOutput", L"Matching"}))
        {
            settings.fpsNumerator = 0;
            settings.fpsDenominator = 1;
            settings.resolutionFpsMode = CameraResolutionFpsMode::MatchLayout;
        }
    }

    settings.videoFormat = ParseVideoFormat(TextValue(list, L"videoFormat", L"Any"));
    settings.buffering = ParseBuffering(TextValue(list, L"buffering", L"Auto"));
    settings.preferHighestFrameRate =
        BoolValue(list, L"preferHighestFrameRate", settings.preferHighestFrameRate, settings.preferHighestFrameRate);
    settings.deactivateWhenNotShowing = BoolValue(list, L"deactivateWhenNotShowing", false, false);
    settings.manuallyDeactivated = BoolValue(list, L"manuallyDeactivated", false, false);
    settings.flipVertically = BoolValue(list, L"flipVertically", false, false);
    settings.autorotation = BoolValue(list, L"autorotation", true, true);
    settings.colourSpace = TextValue(list, L"colourSpace", L"Default");
    settings.colourRange = TextValue(list, L"colourRange", L"Default");
    settings.audioOutputMode = TextValue(list, L"audioOutputMode", L"CaptureAudioOnly");
    settings.useCustomAudioDevice = BoolValue(list, L"useCustomAudioDevice", false, false);
    settings.audioDeviceId = TextValue(list, L"audioDeviceId", L"");
    return settings;
}

MediaResult ValidateCameraSourceSettings(const CameraSourceSettings& settings)
{
    if (settings.isAppleDeviceScreen == 1 &&
        (settings.resolutionFpsMode != CameraResolutionFpsMode::DeviceDefault || settings.useCustomAudioDevice))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.appleDeviceScreen.settings");
    }
    if (settings.deviceId.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.808490084631b605");
    }
    if (settings.resolutionFpsMode == CameraResolutionFpsMode::Custom)
    {
        if (settings.width <= 0 || settings.height <= 0)
        {
            return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.c553d615be43cdb8");
        }
        if (settings.fpsNumerator < 0 || settings.fpsDenominator <= 0)
        {
            return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.1b0e675722ca9b58");
        }
    }
    if (static_cast<std::uint32_t>(settings.videoFormat) > 6u)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.d7453ccd5b7e2e4c");
    }
    if (static_cast<std::uint32_t>(settings.buffering) > 2u)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.3cbf42f0233fb2aa");
    }
    return OkMediaResult();
}

MediaResult ResolveCameraCaptureSettings(const CameraSourceSettings& settings,
                                         const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                         CameraSourceSettings& resolved)
{
    resolved = settings;
    if (settings.resolutionFpsMode != CameraResolutionFpsMode::MatchLayout)
    {
        return OkMediaResult();
    }
    // The context's fields are unsigned, so "none negative" holds by type; values above
    // the signed range would turn negative in the request.
    constexpr std::uint32_t signedLimit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (!Usable(context) || context.canvasWidth > signedLimit || context.canvasHeight > signedLimit ||
        context.frameRateNumerator > signedLimit || context.frameRateDenominator > signedLimit)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.camera.matchLayoutUnavailable");
    }
    for (const Runtime::Providers::SourceProviderLayoutRenderContext& layout : context.layoutContexts)
    {
        const bool sameRate = static_cast<std::uint64_t>(layout.frameRateNumerator) * context.frameRateDenominator ==
                              static_cast<std::uint64_t>(layout.frameRateDenominator) * context.frameRateNumerator;
        if (!Usable(layout) || layout.canvasWidth != context.canvasWidth ||
            layout.canvasHeight != context.canvasHeight || !sameRate)
        {
            return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.camera.matchLayoutConflict");
        }
    }
    resolved.resolutionFpsMode = CameraResolutionFpsMode::Custom;
    resolved.width = static_cast<std::int32_t>(context.canvasWidth);
    resolved.height = static_cast<std::int32_t>(context.canvasHeight);
    resolved.fpsNumerator = static_cast<std::int32_t>(context.frameRateNumerator);
    resolved.fpsDenominator = static_cast<std::int32_t>(context.frameRateDenominator);
    resolved.preferHighestFrameRate = false;
    return OkMediaResult();
}

bool CameraAudioCaptureEnabled(const CameraSourceSettings& settings)
{
    return !IsAny(settings.audioOutputMode, {L"None", L"NoAudio", L"No Audio Output"});
}

CameraAudioEndpointSelection SelectCameraAudioEndpoint(const CameraSourceSettings& settings,
                                                       const Orvex::Native::Audio::AudioCaptureAssociation& association)
{
    if (settings.isAppleDeviceScreen == 1 || !CameraAudioCaptureEnabled(settings))
    {
        return {};
    }
    if (settings.useCustomAudioDevice)
    {
        if (!settings.audioDeviceId.empty())
        {
            return {CameraAudioEndpointKind::CustomDevice, settings.audioDeviceId};
        }
        return {CameraAudioEndpointKind::SelectionRequired, {}};
    }
    if (association.status == Orvex::Native::Audio::AudioCaptureAssociationStatus::Found &&
        !association.endpointId.empty())
    {
        return {CameraAudioEndpointKind::LinkedDevice, association.endpointId};
    }
    return {CameraAudioEndpointKind::SelectionRequired, {}};
}

std::wstring ToSettingText(CameraResolutionFpsMode mode)
{
    switch (mode)
    {
    case CameraResolutionFpsMode::MatchLayout:
        return L"MatchLayout";
    case CameraResolutionFpsMode::Custom:
        return L"Custom";
    default:
        return L"DeviceDefault";
    }
}

std::wstring ToSettingTextForCameraFormat(std::int32_t videoFormat)
{
    constexpr const wchar_t* names[] = {L"BGRA", L"RGB32", L"RGB24", L"NV12", L"YUY2", L"MJPEG"};
    return videoFormat >= 1 && videoFormat <= 6 ? names[videoFormat - 1] : L"Any";
}

std::wstring ToSettingTextForCameraBuffering(std::int32_t buffering)
{
    return buffering == 1 ? L"Enable" : buffering == 2 ? L"Disable" : L"Auto";
}

bool EqualsIgnoreCase(std::wstring_view left, std::wstring_view right)
{
    return left.size() == right.size() && Core::Text::LowerCodePoints(left) == Core::Text::LowerCodePoints(right);
}

bool SettingEquals(std::wstring_view text, std::wstring_view literal)
{
    return EqualsIgnoreCase(text, literal);
}

std::wstring NormalizeMatchText(std::wstring_view text)
{
    return Core::Text::TrimLowerCodePoints(text);
}

Runtime::Providers::SourceProviderResult FromMediaResult(const MediaResult& result)
{
    if (result.Succeeded())
    {
        return Runtime::Providers::OkProviderResult();
    }
    Runtime::Providers::SourceProviderResult converted =
        ProviderFailure(ToRuntimeStatusCode(result.code), result.message, result.detail, result.nativeCode);
    if (converted.message == result.message)
    {
        converted.messageKey = result.messageKey;
    }
    return converted;
}

Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message,
                                                         std::wstring detail, std::uint32_t nativeCode)
{
    return Runtime::Providers::MakeProviderResult(code, std::move(message), std::move(detail), nativeCode);
}

} // namespace Orvex::Native::Media::Capture::Camera
