#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/SourceVocabulary.h"

#include <algorithm>
#include <array>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::array<std::wstring_view, 4> kPtzDeviceTypes{L"PtzOpticsViscaUdp", L"SonyViscaOverIp",
                                                           L"ISmartViscaUdp", L"PtzOpticsZCam"};
constexpr std::array<std::wstring_view, 4> kWindowTargetKeys{L"windowNativeId", L"windowTitle", L"windowClassName",
                                                             L"windowExecutableName"};

std::uint64_t CountLimit(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::DisplayCapture:
        return 4;
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
        return 2;
    case SourceType::Camera:
    case SourceType::AppleDeviceScreen:
        return 22;
    case SourceType::GameCapture:
        return 21;
    case SourceType::ApplicationAudioCapture:
        return 6;
    case SourceType::NdiInput:
        return 19;
    case SourceType::OmtInput:
        return 5;
    case SourceType::SrtInput:
    case SourceType::RistInput:
        return 9;
    case SourceType::Ptz:
        return 18;
    default:
        return IsNetworkInput(type) ? 25 : 14;
    }
}

const ChoiceSetting* FindChoice(const SourceVocabulary& vocabulary, std::wstring_view key)
{
    for (const ChoiceSetting& choice : vocabulary.choices)
    {
        if (Wide(choice.key) == key)
        {
            return &choice;
        }
    }
    return nullptr;
}

// Rule of the kind's typed settings: its vocabulary's members, the desktop lowering
// every minimum to 0.
std::optional<bool> TypedArgument(const SourceVocabulary& vocabulary, std::wstring_view key,
                                  const OrvexRuntimeCoreSourceSettingArg& argument, bool fromDesktop)
{
    for (const SettingMember& member : vocabulary.members)
    {
        if (Wide(member.key) != key)
        {
            continue;
        }
        if (member.kind == MemberKind::Boolean)
        {
            return ValidBoolean(argument);
        }
        return IntegerIn(argument, fromDesktop ? 0 : static_cast<std::int64_t>(member.minimum),
                         static_cast<std::int64_t>(member.maximum));
    }
    return std::nullopt;
}

bool TextArgument(SourceType type, const SourceVocabulary& vocabulary, std::wstring_view key,
                  const std::wstring& value, bool fromDesktop, bool targetGiven, bool audioSourceGiven)
{
    const bool bare = fromDesktop && !targetGiven;
    const auto any = [&](std::initializer_list<std::wstring_view> keys)
    { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    const bool windowKey = std::find(kWindowTargetKeys.begin(), kWindowTargetKeys.end(), key) != kWindowTargetKeys.end();
    const ChoiceSetting* choice = FindChoice(vocabulary, key);
    switch (type)
    {
    case SourceType::DisplayCapture:
        if (choice != nullptr)
        {
            return FindChoiceOption(*choice, value) != nullptr;
        }
        return bare && key == L"displayId";
    case SourceType::WindowCapture:
    case SourceType::ApplicationAudioCapture:
        if (choice != nullptr)
        {
            return FindChoiceOption(*choice, value) != nullptr;
        }
        return bare && windowKey;
    case SourceType::NdiInput:
    case SourceType::OmtInput:
        if (choice != nullptr)
        {
            return fromDesktop || FindChoiceOption(*choice, value) != nullptr;
        }
        return bare && (key == L"sourceName" || key == (type == SourceType::NdiInput ? L"sourceUrl" : L"sourceAddress"));
    case SourceType::Ptz:
        if (!bare)
        {
            return false;
        }
        if (key == L"address")
        {
            return !value.empty();
        }
        if (key == L"deviceType")
        {
            return std::find(kPtzDeviceTypes.begin(), kPtzDeviceTypes.end(), value) != kPtzDeviceTypes.end();
        }
        return any({L"deviceId", L"name", L"previewAddress", L"username", L"password"});
    case SourceType::Camera:
    case SourceType::AppleDeviceScreen:
    {
        const SourceVocabulary* camera = CaptureSourceVocabulary(SourceType::Camera);
        const ChoiceSetting* cameraChoice = FindChoice(*camera, key);
        if (cameraChoice != nullptr && (type == SourceType::Camera || choice != nullptr || fromDesktop))
        {
            return fromDesktop || FindChoiceOption(*cameraChoice, value) != nullptr;
        }
        if (bare && any({L"deviceId", L"deviceName"}))
        {
            return true;
        }
        if (fromDesktop && !audioSourceGiven && any({L"audioDeviceId", L"audioDeviceName"}))
        {
            return true;
        }
        return fromDesktop && any({L"resolution", L"fps"});
    }
    case SourceType::GameCapture:
        if (choice != nullptr)
        {
            return fromDesktop || FindChoiceOption(*choice, value) != nullptr;
        }
        return bare && (any({L"mode", L"matchPriority", L"hookRate"}) || windowKey);
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
        return bare && key == L"endpointId";
    case SourceType::SrtInput:
        if (!bare)
        {
            return false;
        }
        if (key == L"passphraseSecretId")
        {
            return value.empty();
        }
        return any({L"mode", L"host", L"streamId", L"passphrase", L"extraArgs"});
    case SourceType::RistInput:
        return bare && any({L"url", L"secret"});
    default:
        return false;
    }
}

bool IntegerArgument(SourceType type, std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& argument,
                     bool bare)
{
    if (!bare || argument.kind != 2)
    {
        return false;
    }
    const std::int64_t value = argument.int64Value;
    switch (type)
    {
    case SourceType::Ptz:
        if (value < 0)
        {
            return false;
        }
        return (key == L"port" && value <= 65535) || (key == L"cameraNumber" && value <= 7) ||
               (key == L"refreshSerial" && value < 2147483648LL);
    case SourceType::SrtInput:
        return (key == L"port" && value >= 1 && value <= 65535) ||
               (key == L"encryptionKeyLength" && (value == 0 || value == 16 || value == 24 || value == 32));
    case SourceType::RistInput:
        return key == L"encryptionBits" && (value == 0 || value == 128 || value == 256);
    case SourceType::WindowCapture:
    case SourceType::GameCapture:
    case SourceType::ApplicationAudioCapture:
        return key == L"nativeTargetValue" && value >= 0;
    default:
        return false;
    }
}

bool DesktopExtra(SourceType type, std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& argument,
                  bool targetGiven)
{
    if (type == SourceType::GameCapture)
    {
        if (key == L"frameIntervalNanoseconds")
        {
            return argument.kind == 2 && argument.int64Value >= 0;
        }
        if (key == L"processId")
        {
            return !targetGiven && IntegerIn(argument, 0, 4294967295LL);
        }
        return (key == L"protectedGameCaptureHook" || key == L"captureThirdPartyOverlays" ||
                key == L"multiAdapterCompatibility") &&
               ValidBoolean(argument);
    }
    if (type == SourceType::AppleDeviceScreen)
    {
        if (key == L"width" || key == L"height" || key == L"fpsNumerator" || key == L"fpsDenominator")
        {
            return IntegerIn(argument, 0, 2147483647LL);
        }
        return (key == L"preferHighestFrameRate" || key == L"flipVertically" || key == L"autorotation" ||
                key == L"useCustomAudioDevice") &&
               ValidBoolean(argument);
    }
    return false;
}

} // namespace

bool ValidateCaptureSettings(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                             bool fromDesktop, bool targetGiven, bool audioSourceGiven)
{
    const std::uint32_t options = SettingsOptionsWord(payload);
    const bool fullReplacement = type != SourceType::DisplayCapture && type != SourceType::WindowCapture &&
                                 fromDesktop && !targetGiven && !audioSourceGiven && !isCreate && options == 0;
    if (!fullReplacement && options != (isCreate ? 0u : 1u))
    {
        return false;
    }
    if (payload.settingCount > CountLimit(type) || (payload.settings == nullptr && payload.settingCount != 0))
    {
        return false;
    }
    if (payload.settingCount == 0 && !targetGiven && !audioSourceGiven)
    {
        return false;
    }
    if (isCreate && !fromDesktop && !targetGiven)
    {
        return false;
    }
    const SourceVocabulary* vocabulary = CaptureSourceVocabulary(type);
    if (vocabulary == nullptr)
    {
        return false;
    }
    const bool bare = fromDesktop && !targetGiven;
    std::set<std::wstring> seen;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        const std::wstring key = PayloadText(argument.key);
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || !seen.insert(key).second)
        {
            return false;
        }
        if (std::optional<bool> typed = TypedArgument(*vocabulary, key, argument, fromDesktop))
        {
            if (*typed)
            {
                continue;
            }
            if (!IsNetworkInput(type))
            {
                return false;
            }
        }
        if (IsNetworkInput(type))
        {
            if (!ValidateNetworkInputField(key, argument, bare))
            {
                return false;
            }
            continue;
        }
        bool accepted = false;
        if (argument.kind == 4)
        {
            if (CodePoints(argument.textValue) > 4096)
            {
                return false;
            }
            accepted = TextArgument(type, *vocabulary, key, PayloadText(argument.textValue), fromDesktop, targetGiven,
                                    audioSourceGiven);
        }
        else if (argument.kind == 2)
        {
            accepted = IntegerArgument(type, key, argument, bare);
        }
        if (!accepted && fromDesktop)
        {
            accepted = DesktopExtra(type, key, argument, targetGiven);
        }
        if (!accepted)
        {
            return false;
        }
    }
    if (type == SourceType::Ptz && isCreate && !targetGiven &&
        (seen.count(L"deviceType") == 0 || seen.count(L"address") == 0))
    {
        return false;
    }
    return true;
}

} // namespace Orvex::Native::Automation
