/*
 * Judges from a source's saved settings whether it names a capture target and whether another
 * source may take that target over, then copies it into a prepared write. ResolveCaptureTarget
 * finds the source by id and type, runs both checks on its settings, and appends to the write only
 * after they pass. ResolveCameraSettingsRequest works separately, checking a camera's audio and
 * frame rate arguments against each other and the existing camera. It can append the audio device
 * before a frame rate check fails, so the write holds a complete result only when true is
 * returned.
 */
#include "automation/src/sources/CaptureTargets.h"

#include "automation/src/commands/CommandFields.h"

#include <array>
#include <cstring>

namespace Orvex::Native::Automation
{

namespace
{

// A PTZ source counts as configured only if its "deviceType" equals one of these texts exactly,
// case included.
constexpr std::array<std::wstring_view, 4> kPtzDeviceTypes{L"PtzOpticsViscaUdp", L"SonyViscaOverIp",
                                                           L"ISmartViscaUdp", L"PtzOpticsZCam"};
// Shared by WindowTarget, where one set key is enough, and ResolveCaptureTarget, which copies all
// four, so a key added here changes both.
constexpr std::array<std::wstring_view, 4> kWindowTargetKeys{L"windowNativeId", L"windowTitle", L"windowClassName",
                                                             L"windowExecutableName"};

// A secret reference counts as present by its length, whatever its kind.
bool SecretReferenced(SourceSettings settings, std::wstring_view key) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->textValue.data != nullptr && setting->textValue.length != 0;
}

// Kind 2 is the integer kind. A setting stored as another kind gives the fallback and is not
// converted.
std::int64_t IntegerOr(SourceSettings settings, std::wstring_view key, std::int64_t fallback) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 2 ? setting->int64Value : fallback;
}

// Kind 1 is the boolean kind, and any stored value other than 0 reads as true.
bool BooleanOr(SourceSettings settings, std::wstring_view key, bool fallback) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 1 ? setting->booleanValue != 0 : fallback;
}

// One text key is enough. The native value counts only above zero, so 0 or -1 without any text key
// means no window is chosen.
bool WindowTarget(SourceSettings settings) noexcept
{
    for (const std::wstring_view key : kWindowTargetKeys)
    {
        if (SettingTextSet(settings, key))
        {
            return true;
        }
    }
    return IntegerOr(settings, L"nativeTargetValue", 0) > 0;
}

// Appends the pair even when the text is empty, and does not look for an earlier entry with the
// same key.
void Copy(SourceSettings settings, std::wstring_view key, ConfiguredSourceWrite& write)
{
    write.textSettings.emplace_back(key, SettingText(settings, key));
}

// The camera request's setting argument of the key, or null.
const OrvexRuntimeCoreSourceSettingArg* Argument(const OrvexAutomationCoreDomainMutationPayload& payload,
                                                 std::u16string_view key) noexcept
{
    // The payload holds its settings as an untyped pointer. The null test in the loop condition
    // makes a payload without settings return null even if its count is not zero.
    const auto* settings = static_cast<const OrvexRuntimeCoreSourceSettingArg*>(payload.settings);
    for (std::uint64_t index = 0; settings != nullptr && index < payload.settingCount; ++index)
    {
        // The first argument with the key wins. The result points into the payload and is valid
        // only as long as the payload's array.
        if (settings[index].key != nullptr && std::u16string_view(settings[index].key) == key)
        {
            return &settings[index];
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::wstring_view> ReadGameCaptureMode(SourceSettings settings)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, L"mode");
    // Only a text setting (kind 4) is read. A mode stored as another kind is treated as absent and
    // gives the default, while an unknown text falls through to no mode.
    const std::wstring mode =
        setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue) : L"AnyFullscreenApplication";
    for (const std::wstring_view known : {std::wstring_view(L"AnyFullscreenApplication"),
                                          std::wstring_view(L"SpecificWindow"), std::wstring_view(L"Hotkey")})
    {
        if (mode == known)
        {
            // Returns the view of the literal, not of the local string, so the result stays valid
            // after this method ends.
            return known;
        }
    }
    return std::nullopt;
}

std::wstring ReadCaptureEndpointId(SourceSettings settings)
{
    return SettingTextSet(settings, L"endpointId") ? SettingText(settings, L"endpointId") : L"default";
}

bool PtzTargetHasCredentials(SourceSettings settings) noexcept
{
    return SettingTextSet(settings, L"username") || SettingTextSet(settings, L"password");
}

// Looks at the saved settings alone and does not ask whether the device, window or stream exists
// now.
bool HasConfiguredCaptureTarget(SourceType type, SourceSettings settings)
{
    switch (type)
    {
    case SourceType::Camera:
    case SourceType::AppleDeviceScreen:
        return SettingTextSet(settings, L"deviceId");
    case SourceType::DisplayCapture:
        return SettingTextSet(settings, L"displayId");
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
        // Audio sources have a target even with no setting, because ReadCaptureEndpointId turns a
        // missing id into "default".
        return true;
    case SourceType::GameCapture:
    {
        const std::optional<std::wstring_view> mode = ReadGameCaptureMode(settings);
        // Only "SpecificWindow" needs a window key or native value; the other two modes pass
        // without one. An unknown mode text fails.
        return mode.has_value() && (*mode != L"SpecificWindow" || WindowTarget(settings));
    }
    case SourceType::WindowCapture:
    case SourceType::ApplicationAudioCapture:
        return WindowTarget(settings);
    case SourceType::NdiInput:
        return SettingTextSet(settings, L"sourceName") || SettingTextSet(settings, L"sourceUrl");
    case SourceType::SrtInput:
        return SettingTextSet(settings, L"host");
    case SourceType::Ptz:
    {
        // Both parts are needed for PTZ: an address and a known device type.
        if (!SettingTextSet(settings, L"address"))
        {
            return false;
        }
        const std::wstring deviceType = SettingText(settings, L"deviceType");
        for (const std::wstring_view known : kPtzDeviceTypes)
        {
            if (deviceType == known)
            {
                return true;
            }
        }
        return false;
    }
    case SourceType::OmtInput:
        return SettingTextSet(settings, L"sourceAddress");
    case SourceType::RistInput:
        return SettingTextSet(settings, L"url");
    default:
        // Network inputs share one URL key. A type with no case above that is not a network input
        // has no target to offer.
        return IsNetworkInput(type) && SettingTextSet(settings, L"networkInputUrl");
    }
}

// Refuses targets whose settings refer to a secret or ask for authentication. Types without a
// branch here, such as cameras and windows, can be reused whenever they are configured.
bool InputTargetCanBeReused(SourceType type, SourceSettings settings)
{
    if (type == SourceType::SrtInput)
    {
        return !SecretReferenced(settings, L"passphraseSecretId");
    }
    if (type == SourceType::RistInput)
    {
        return !SecretReferenced(settings, L"secretSecretId");
    }
    if (type == SourceType::Ptz)
    {
        std::wstring_view address;
        // The view below points into this string, so the string has to stay alive until the
        // return.
        const std::wstring text = SettingText(settings, L"address");
        address = text;
        if (address.size() >= 8 && address.starts_with(L"https://"))
        {
            address.remove_prefix(8);
        }
        else if (address.starts_with(L"http://"))
        {
            address.remove_prefix(7);
        }
        // What remains must be a bare host with an optional port: "cam:80" passes, while
        // "user@cam" and "cam/path" are refused. An address that was only a scheme is now empty
        // and is refused too.
        return !PtzTargetHasCredentials(settings) && !address.empty() &&
               address.find_first_of(L"\t\n\r #/?@\\") == std::wstring_view::npos;
    }
    if (IsNetworkInput(type))
    {
        // SRTP inputs are refused whatever their settings hold. The other network types are
        // refused if they name an authentication secret or a client key file.
        if (SecretReferenced(settings, L"authenticationSecretId") || type == SourceType::SrtpInput ||
            SecretReferenced(settings, L"clientPrivateKeyFile"))
        {
            return false;
        }
        const OrvexRuntimeCoreSourceSettingView* mode = FindSourceField(settings, L"authenticationMode");
        // A missing or empty mode counts the same as "None"; any other text blocks reuse.
        return mode == nullptr || mode->textValue.data == nullptr || mode->textValue.length == 0 ||
               ViewEquals(mode->textValue, L"None");
    }
    return true;
}

bool ResolveCaptureTarget(const OrvexRuntimeCoreDomainSnapshot& snapshot, SourceType type,
                          std::wstring_view targetSourceId, ConfiguredSourceWrite& write)
{
    const OrvexRuntimeCoreSourceView* target = FindConfiguredSource(snapshot, targetSourceId, type);
    if (target == nullptr)
    {
        return false;
    }
    const SourceSettings settings = SettingsOf(*target);
    // Both checks come before the first append, so a refused target leaves the write untouched.
    if (!HasConfiguredCaptureTarget(type, settings) || !InputTargetCanBeReused(type, settings))
    {
        return false;
    }
    switch (type)
    {
    case SourceType::Camera:
    case SourceType::AppleDeviceScreen:
        Copy(settings, L"deviceId", write);
        Copy(settings, L"deviceName", write);
        break;
    case SourceType::DisplayCapture:
        Copy(settings, L"displayId", write);
        break;
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
        // Writes the resolved id, so a source without "endpointId" hands over "default" and not an
        // empty text.
        write.textSettings.emplace_back(L"endpointId", ReadCaptureEndpointId(settings));
        break;
    case SourceType::NdiInput:
        Copy(settings, L"sourceName", write);
        Copy(settings, L"sourceUrl", write);
        break;
    case SourceType::OmtInput:
        Copy(settings, L"sourceName", write);
        Copy(settings, L"sourceAddress", write);
        break;
    case SourceType::SrtInput:
        Copy(settings, L"mode", write);
        // The last entry is the mode appended just above, so this has to run before the next Copy.
        // An empty mode becomes "caller".
        if (write.textSettings.back().second.empty())
        {
            write.textSettings.back().second = L"caller";
        }
        Copy(settings, L"host", write);
        Copy(settings, L"streamId", write);
        Copy(settings, L"extraArgs", write);
        write.typedSettings.emplace_back(L"port", IntegerOr(settings, L"port", 9000));
        break;
    case SourceType::Ptz:
        Copy(settings, L"deviceType", write);
        Copy(settings, L"address", write);
        // Zero stands in for a port or camera number that is missing or not stored as an integer.
        write.typedSettings.emplace_back(L"port", IntegerOr(settings, L"port", 0));
        write.typedSettings.emplace_back(L"cameraNumber", IntegerOr(settings, L"cameraNumber", 0));
        break;
    case SourceType::RistInput:
        Copy(settings, L"url", write);
        break;
    case SourceType::WindowCapture:
    case SourceType::GameCapture:
    case SourceType::ApplicationAudioCapture:
    {
        for (const std::wstring_view key : kWindowTargetKeys)
        {
            Copy(settings, key, write);
        }
        const std::int64_t native = IntegerOr(settings, L"nativeTargetValue", 0);
        // Assigned for all three window types, with a negative or missing value stored as 0.
        write.nativeTargetValue = native > 0 ? native : 0;
        if (type == SourceType::GameCapture)
        {
            const std::optional<std::wstring_view> mode = ReadGameCaptureMode(settings);
            // HasConfiguredCaptureTarget has already refused unknown modes for these same
            // settings, so this keeps the dereference below valid if that check ever changes.
            if (!mode)
            {
                return false;
            }
            write.textSettings.emplace_back(L"mode", std::wstring(*mode));
            const OrvexRuntimeCoreSourceSettingView* priority = FindSourceField(settings, L"matchPriority");
            write.textSettings.emplace_back(L"matchPriority", priority != nullptr && priority->kind == 4
                                                                  ? ViewText(priority->textValue)
                                                                  : L"MatchTitleOtherwiseExecutable");
            write.resetProcessId = true;
        }
        break;
    }
    default:
        if (!IsNetworkInput(type))
        {
            return false;
        }
        // The authentication mode, secret and client key file are left out of this list on purpose
        // of the reuse rule: a source that needs them was refused before the copy began.
        for (const std::wstring_view key : {L"networkInputUrl", L"gatewayUrl", L"localAddress", L"userAgent",
                                            L"requestHeaders", L"certificateAuthorityFile"})
        {
            Copy(settings, key, write);
        }
        write.typedSettings.emplace_back(L"localPort", IntegerOr(settings, L"localPort", 0));
        write.typedSettings.emplace_back(L"listenMode", BooleanOr(settings, L"listenMode", false));
        // Verification stays on unless the saved source explicitly stores a false boolean.
        write.typedSettings.emplace_back(L"verifyPeer", BooleanOr(settings, L"verifyPeer", true));
        break;
    }
    return true;
}

bool ResolveCameraSettingsRequest(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                  const OrvexRuntimeCoreSourceView* existing,
                                  const OrvexAutomationCoreDomainMutationPayload& payload,
                                  std::wstring_view audioInputSourceId, ConfiguredSourceWrite& write)
{
    // On create there is no camera to compare with, so the lookups below run on an empty set of
    // settings.
    const SourceSettings current = existing == nullptr ? SourceSettings{} : SettingsOf(*existing);
    const OrvexRuntimeCoreSourceSettingArg* useCustom = Argument(payload, u"useCustomAudioDevice");
    const OrvexRuntimeCoreSourceSettingArg* numerator = Argument(payload, u"fpsNumerator");
    const OrvexRuntimeCoreSourceSettingArg* denominator = Argument(payload, u"fpsDenominator");
    const OrvexRuntimeCoreSourceSettingArg* width = Argument(payload, u"width");
    const OrvexRuntimeCoreSourceSettingArg* height = Argument(payload, u"height");
    const OrvexRuntimeCoreSourceSettingArg* highest = Argument(payload, u"preferHighestFrameRate");
    const OrvexRuntimeCoreSourceSettingArg* mode = Argument(payload, u"resolutionFpsType");

    if (!audioInputSourceId.empty())
    {
        const OrvexRuntimeCoreSourceView* input =
            FindConfiguredSource(snapshot, audioInputSourceId, SourceType::AudioInput);
        // Choosing an audio input contradicts an explicit false for the custom audio device, so
        // the pair is refused along with an unknown input.
        if (input == nullptr || (useCustom != nullptr && useCustom->booleanValue == 0))
        {
            return false;
        }
        write.textSettings.emplace_back(L"audioDeviceId", ReadCaptureEndpointId(SettingsOf(*input)));
        // The name is written empty beside the new id, since the audio input's own device name is
        // not looked up here.
        write.textSettings.emplace_back(L"audioDeviceName", std::wstring{});
        // Naming an input implies the custom device. If the argument was given it is already true
        // here, so nothing needs adding.
        if (useCustom == nullptr)
        {
            write.useCustomAudioDevice = true;
        }
    }
    else if (useCustom != nullptr && useCustom->booleanValue != 0 && !SettingTextSet(current, L"audioDeviceId"))
    {
        // Turning custom audio on without naming an input works only if the camera already has a
        // device id, so a create that asks for this is refused.
        return false;
    }
    // Each pair must be given whole or not at all: a numerator without a denominator, or a width
    // without a height, is refused.
    if ((numerator == nullptr) != (denominator == nullptr) || (width == nullptr) != (height == nullptr))
    {
        return false;
    }
    const bool highestGivenTrue = highest != nullptr && highest->booleanValue != 0;
    // A fixed rate and the highest rate exclude each other. A numerator of 60 with the flag true
    // is refused, but a numerator of 0 with it passes.
    if (numerator != nullptr && numerator->int64Value != 0 && highestGivenTrue)
    {
        return false;
    }
    // Giving a frame rate without the flag turns the preference off, even if the numerator is 0.
    if (numerator != nullptr && highest == nullptr)
    {
        write.preferHighestFrameRate = false;
    }
    if (numerator == nullptr && highestGivenTrue)
    {
        write.resetCustomFrameRate = true;
    }
    const OrvexRuntimeCoreSourceSettingView* fps = FindSourceField(current, L"fps");
    const bool followsLayout = fps != nullptr && fps->kind == 4 && CameraFpsMatchesLayout(ViewText(fps->textValue));
    // Any frame rate argument clears the saved "fps" text. A resolution mode alone clears it only
    // if that text matched the layout.
    if (numerator != nullptr || highest != nullptr || (followsLayout && mode != nullptr))
    {
        write.textSettings.emplace_back(L"fps", std::wstring{});
        // Whether the camera follows the layout was read from the "fps" text just cleared, so it
        // is now stated through "resolutionFpsType". For example, sending 30/1 to such a camera
        // without a mode writes an empty "fps" and "MatchLayout".
        if (mode == nullptr && followsLayout)
        {
            write.textSettings.emplace_back(L"resolutionFpsType", L"MatchLayout");
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation
