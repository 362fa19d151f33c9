/*
 * Turns the stored choice settings of capture and playback sources into the option in force and
 * writes that option's own spelling. AppendCaptureChoiceFields drives the capture kinds: it offers
 * the settings to the LAN visitor, which ignores other kinds, and then runs the branches that fit
 * the type. The options come from the source vocabulary, and missing or unknown text falls back to
 * a set option instead of being passed on. Members go through PutDocumentText, which keeps the
 * first value, except for the camera frame rate members, which deliberately overwrite what is
 * there.
 */
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/CaptureTargets.h"
#include "automation/src/sources/SettingsDocument.h"
#include "automation/src/sources/SourceVocabulary.h"

#include <initializer_list>

namespace Orvex::Native::Automation
{

namespace
{

// Null when the kind has no vocabulary or no such key. Callers in this file dereference the result
// at once, so a key they name must stay in that kind's vocabulary.
const ChoiceSetting* CaptureChoice(SourceType type, std::string_view key) noexcept
{
    const SourceVocabulary* vocabulary = CaptureSourceVocabulary(type);
    for (const ChoiceSetting& choice : vocabulary != nullptr ? vocabulary->choices : std::span<const ChoiceSetting>{})
    {
        if (key == choice.key)
        {
            return &choice;
        }
    }
    return nullptr;
}

bool EqualsAny(std::wstring_view text, std::initializer_list<std::wstring_view> words) noexcept
{
    for (const std::wstring_view word : words)
    {
        if (CaptureSettingEquals(text, word))
        {
            return true;
        }
    }
    return false;
}

// The option equal to the stored text in any letter case; the first option otherwise.
std::wstring_view OptionInForce(const ChoiceSetting& choice, std::wstring_view stored) noexcept
{
    for (const ChoiceOption& option : choice.options)
    {
        if (CaptureSettingEquals(stored, option.value))
        {
            return option.value;
        }
    }
    // Relies on each choice having at least one option; the order of the list decides the default.
    return choice.options.front().value;
}

// A stored spelling the camera's own settings dialog writes for one of the options.
std::wstring_view CameraOptionInForce(const ChoiceSetting& choice, std::wstring_view stored, std::wstring_view fps)
{
    const std::string_view key = choice.key;
    if (key == "resolutionFpsType")
    {
        // This test comes before "Manual", so a frame rate that follows the layout gives
        // "MatchLayout" even when the stored type is "Manual".
        if (CameraFpsMatchesLayout(fps) || CameraFpsMatchesLayout(stored) ||
            EqualsAny(stored, {L"MatchOutputFps", L"Output", L"Layout"}))
        {
            return L"MatchLayout";
        }
        if (CaptureSettingEquals(stored, L"Manual"))
        {
            return L"Custom";
        }
    }
    else if (key == "videoFormat" && CaptureSettingEquals(stored, L"MJPG"))
    {
        // Maps the short spelling to the listed one; without this, the lookup below could fall
        // back to the first option.
        return L"MJPEG";
    }
    else if (key == "buffering")
    {
        // The on and off words are accepted beside the option names, so a stored "true" is written
        // as "Enable" and "false" as "Disable".
        if (EqualsAny(stored, {L"Enabled", L"true"}))
        {
            return L"Enable";
        }
        if (EqualsAny(stored, {L"Disabled", L"false"}))
        {
            return L"Disable";
        }
    }
    else if (key == "audioOutputMode" && EqualsAny(stored, {L"NoAudio", L"No Audio Output"}))
    {
        return L"None";
    }
    // Reached when no alias applied; the option names themselves are matched here.
    return OptionInForce(choice, stored);
}

} // namespace

void VisitLanInputChoices(SourceType type, SourceSettings settings, SettingsObject& object)
{
    const SourceVocabulary* vocabulary = CaptureSourceVocabulary(type);
    // Makes the call harmless for any kind, which lets AppendCaptureChoiceFields call it without a
    // check.
    if (vocabulary == nullptr || (type != SourceType::NdiInput && type != SourceType::OmtInput))
    {
        return;
    }
    for (const ChoiceSetting& choice : vocabulary->choices)
    {
        // The choice's key serves both as the name of the stored setting and as the name of the
        // document's member.
        PutDocumentText(object, choice.key, OptionInForce(choice, SettingText(settings, Wide(choice.key))));
    }
}

void VisitCameraSettingChoices(SourceType type, SourceSettings settings, SettingsObject& object)
{
    if (type != SourceType::Camera && type != SourceType::AppleDeviceScreen)
    {
        return;
    }
    // Read once ahead of the loop because the frame rate text also decides the "resolutionFpsType"
    // choice.
    const std::wstring fps = SettingText(settings, L"fps");
    // The vocabulary is used without a null check, so both kinds admitted above must have one.
    for (const ChoiceSetting& choice : CaptureSourceVocabulary(type)->choices)
    {
        PutDocumentText(object, choice.key,
                        CameraOptionInForce(choice, SettingText(settings, Wide(choice.key)), fps));
    }
}

void VisitPlaybackFileChoices(SourceType type, SourceSettings settings, SettingsObject& object)
{
    static constexpr std::string_view kDynamicMedia[] = {"yuvColorRange", "stretch", "fixedPoint", "aspectRatio"};
    static constexpr std::string_view kAudio[] = {"useAs"};
    static constexpr std::string_view kVideo[] = {"useAs", "yuvColorRange"};
    // Any type other than dynamic media and audio gets the video keys, so the caller must pass
    // playback kinds only.
    const std::span<const std::string_view> keys = type == SourceType::DynamicMedia
                                                       ? std::span<const std::string_view>(kDynamicMedia)
                                                   : type == SourceType::Audio ? std::span<const std::string_view>(kAudio)
                                                                               : std::span<const std::string_view>(kVideo);
    for (const std::string_view key : keys)
    {
        // Dereferenced unchecked: each key in the lists above must be a known playback choice.
        const PlaybackFileChoice& choice = *FindPlaybackFileChoice(key);
        const PlaybackOption* found = FindPlaybackOption(choice, SettingText(settings, Wide(key)));
        const PlaybackOption* end = choice.options.data() + choice.options.size();
        // The lookup returns the end of the options when nothing matches, and the first option
        // then stands in.
        PutDocumentText(object, key, (found != end ? found : choice.options.data())->value);
    }
}

void AppendCaptureChoiceFields(SourceType type, SourceSettings settings, SettingsObject& object)
{
    VisitLanInputChoices(type, settings, object);
    if (type == SourceType::GameCapture)
    {
        // Has no fallback here: the member is left out when no mode can be read from the settings.
        if (const std::optional<std::wstring_view> mode = ReadGameCaptureMode(settings))
        {
            PutDocumentText(object, "mode", *mode);
        }
        // Game capture borrows the option list of application audio capture but has its own
        // default, which matches by executable where the branch further down matches by window
        // class.
        const ChoiceSetting& priorities = *CaptureChoice(SourceType::ApplicationAudioCapture, "matchPriority");
        const ChoiceOption* priority = FindChoiceOption(priorities, SettingText(settings, L"matchPriority"));
        PutDocumentText(object, "matchPriority",
                        priority != nullptr ? priority->value : std::wstring_view(L"MatchTitleOtherwiseExecutable"));
        // Only two results are possible, so anything but "rec2100pq" in any letter case is written
        // as "SRgb".
        const bool tenBit = CaptureSettingEquals(SettingText(settings, L"rgb10A2ColorSpace"), L"rec2100pq");
        PutDocumentText(object, "rgb10A2ColorSpace", tenBit ? L"Rec2100Pq" : L"SRgb");
    }
    if (type == SourceType::DisplayCapture || type == SourceType::WindowCapture)
    {
        const ChoiceOption* method = FindChoiceOption(*CaptureChoice(type, "method"), SettingText(settings, L"method"));
        PutDocumentText(object, "method", method != nullptr ? method->value : std::wstring_view(L"Automatic"));
    }
    // A window capture passes through this branch and the one above, giving it both a method and a
    // match priority.
    if (type == SourceType::ApplicationAudioCapture || type == SourceType::WindowCapture)
    {
        const ChoiceOption* priority =
            FindChoiceOption(*CaptureChoice(type, "matchPriority"), SettingText(settings, L"matchPriority"));
        PutDocumentText(object, "matchPriority",
                        priority != nullptr ? priority->value : std::wstring_view(L"MatchTitleOtherwiseWindowClass"));
    }
    if (type == SourceType::Camera || type == SourceType::AppleDeviceScreen)
    {
        const std::wstring fps = SettingText(settings, L"fps");
        VisitCameraSettingChoices(type, settings, object);
        if (type == SourceType::Camera)
        {
            // Frame rate words have no numbers of their own. "Max" gives 0/1 and prefers the
            // highest rate, "Default" gives 0/1 only, and a text matching none of the words leaves
            // the numbers as they are.
            const bool highest = EqualsAny(fps, {L"Highest", L"Max"});
            if (highest || CameraFpsMatchesLayout(fps) || EqualsAny(fps, {L"Default", L"DeviceDefault"}))
            {
                // Overwrites instead of using emplace, because a numerator and denominator written
                // earlier would otherwise contradict the word in force.
                object.insert_or_assign("fpsNumerator", Core::Security::JsonValue(std::int64_t{0}));
                object.insert_or_assign("fpsDenominator", Core::Security::JsonValue(std::int64_t{1}));
            }
            if (highest)
            {
                object.insert_or_assign("preferHighestFrameRate", Core::Security::JsonValue(true));
            }
        }
        // Tells only whether an audio device is set; its id stays out of the document.
        object.emplace("customAudioTargetConfigured",
                       Core::Security::JsonValue(!SettingText(settings, L"audioDeviceId").empty()));
    }
}

} // namespace Orvex::Native::Automation
