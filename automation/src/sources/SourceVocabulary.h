#pragma once

// The settings vocabulary of the configured source kinds, as the runtime's settings
// records define it: for every kind the choice settings with their options, the
// scalar settings in the record's member order with label, kind and bounds, and the
// kind's further reference fields. The command forms, payloads, checks and the
// settings document all read these one tables.

#include "automation/src/sources/ConfiguredSourceModel.h"

#include <span>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

enum class MemberKind : std::uint8_t
{
    Boolean,
    Unsigned,
    Signed,
    Real,
};

struct SettingMember
{
    const char* key;
    std::wstring_view labelKey;
    MemberKind kind;
    double minimum;
    double maximum;
    // The value of a new settings record (colours as 0xRRGGBBAA, Booleans 0 or 1).
    double initial = 0;
};

struct ChoiceOption
{
    std::wstring_view value;
    // A localization key, or for plain lists the label itself; empty: the value text.
    std::wstring_view label;
};

struct ChoiceSetting
{
    const char* key;
    std::wstring_view labelKey;
    std::span<const ChoiceOption> options;
    // The labels are texts of their own, not localization keys.
    bool plainLabels;
    // The option in force when a source holds none of the values.
    std::uint8_t defaultIndex = 0;
};

struct SourceVocabulary
{
    SourceType type;
    // Offered before the scalar settings, written after them.
    std::span<const ChoiceSetting> choices;
    std::span<const SettingMember> members;
    // The camera's audio input reference, offered between the choices and the settings.
    bool audioInputReference;
    // The remote sources' share link renewal, offered on a settings edit.
    bool regenerateLink;
    // The choices are offered after the scalar settings (the playback files).
    bool choicesLast = false;
};

// The vocabulary of a capture, device, network or remote kind; null for another one.
const SourceVocabulary* CaptureSourceVocabulary(SourceType type) noexcept;
// The untyped network input form's members and its RTSP transport choice.
std::span<const SettingMember> NetworkInputMembers() noexcept;
const ChoiceSetting& RtspTransportChoice() noexcept;
// A new network input of the kind turns the stream socket's no-delay flag on.
bool NetworkInputNoDelayByDefault(SourceType type) noexcept;

// The vocabulary of the generated kinds (solid, gradient, noise, draw, scene zoom) and
// of the image source; null for another one.
const SourceVocabulary* GeneratedSourceVocabulary(SourceType type) noexcept;
// The gradient kinds, offered and checked by their text.
std::span<const std::wstring_view> GradientKindNames() noexcept;
// The scene zoom anchors with their option labels.
const ChoiceSetting& SceneZoomAnchorChoice() noexcept;

// The vocabulary of the file playback, image sequence, presentation, slide show and
// dynamic media kinds; null for another one.
const SourceVocabulary* MediaSourceVocabulary(SourceType type) noexcept;

// A slide show choice: its command field, the setting it is stored as, its label and
// fixed options (none for the transition and its sound, which the workspace lists).
struct SlideShowChoice
{
    const char* parameter;
    std::wstring_view settingKey;
    std::wstring_view labelKey;
    std::span<const ChoiceOption> options;
    std::wstring_view initial;
};
std::span<const SlideShowChoice> SlideShowChoices() noexcept;
// The dynamic media source's playback choices, in their order.
std::span<const ChoiceSetting> DynamicMediaChoices() noexcept;

// The text and dynamic text sources' scalar members; null for another kind.
const SourceVocabulary* TextSourceVocabulary(SourceType type) noexcept;

// A text member of the text sources: a free text, or a choice when TextSourceChoices
// lists options for its key.
struct TextMember
{
    const char* key;
    // "content" for the text itself, else the key.
    const char* parameter;
    std::wstring_view labelKey;
    std::size_t maxLength;
    // The text of a new settings record.
    std::wstring_view initial;
};
// The text members the kind visits, in order; empty for another kind.
std::vector<TextMember> TextSourceMembers(SourceType type);

// The browser, OBrowser capture and live chat sources; null for another kind.
const SourceVocabulary* WebSourceVocabulary(SourceType type) noexcept;

// The page a browser source shows when it names none.
inline constexpr std::wstring_view kBrowserDefaultUrl = L"https://duckduckgo.com/";
// The command field naming the saved browser source whose page is reused.
inline constexpr const char* kBrowserPageSourceField = "browserSourceId";

// The live chat source's text and choice settings.
struct LiveChatTextField
{
    const char* parameter;
    std::wstring_view settingKey;
    std::wstring_view labelKey;
    std::wstring_view initial;
};
std::span<const LiveChatTextField> LiveChatTextFields() noexcept;
std::span<const std::wstring_view> LiveChatDirections() noexcept;
std::span<const std::wstring_view> LiveChatPlatforms() noexcept;

// The subtitle and camera grid sources' settings; null for another kind.
const SourceVocabulary* MotionSourceVocabulary(SourceType type) noexcept;

// A subtitle choice whose options are a list of the runtime's motion source
// descriptor: the subtitle templates or the audio buses.
struct SubtitleChoice
{
    enum class List : std::uint8_t
    {
        Templates,
        AudioBuses,
    };
    const char* key;
    std::wstring_view labelKey;
    List list;
    // What a settings document reports when the stored value is not listed.
    std::wstring_view unlisted;
};
std::span<const SubtitleChoice> SubtitleSourceChoices() noexcept;

// The vocabulary of any kind this library knows; null for another one.
const SourceVocabulary* FindSourceVocabulary(SourceType type) noexcept;

// The option in force when a source holds none of the choice's values.
const ChoiceOption& DefaultChoiceOption(const ChoiceSetting& choice) noexcept;

// The option of a choice setting with the value (exact), or null.
const ChoiceOption* FindChoiceOption(const ChoiceSetting& choice, std::wstring_view value) noexcept;

} // namespace Orvex::Native::Automation
