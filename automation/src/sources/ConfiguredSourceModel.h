#pragma once

// What the configured source commands share: the source kinds and the command-to-kind
// table, the capture and file-backed kinds, the prepared settings write the checks
// fill for the core command handlers, and the small vocabulary helpers over the
// runtime's domain view (settings by key, sources by id and type, provider keys, the
// field that names a capture target, option lists of text and media settings).

#include "orvex/runtime/core_domain.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Orvex::Native::Automation
{

// The runtime's source type values that configured source commands name.
enum class SourceType : std::uint32_t
{
    Video = 0,
    Image = 1,
    Camera = 2,
    DisplayCapture = 3,
    WindowCapture = 4,
    Browser = 5,
    AudioInput = 6,
    AudioOutput = 7,
    TextGdi = 8,
    DynamicText = 9,
    Solid = 12,
    MotionTemplate = 20,
    GameCapture = 22,
    ImageSlideShow = 23,
    ImageSequence = 24,
    DynamicCameraGrid = 25,
    PlatformChat = 26,
    NdiInput = 31,
    SrtInput = 32,
    InstantReplay = 33,
    Subtitle = 34,
    Audio = 35,
    RemoteCamera = 37,
    RemoteAudio = 38,
    RemoteScreen = 39,
    Gradient = 40,
    Ptz = 41,
    OmtInput = 42,
    RistInput = 45,
    HttpInput = 46,
    SrtpInput = 57,
    DashInput = 74,
    Noise = 75,
    Draw = 76,
    SceneZoom = 77,
    ApplicationAudioCapture = 78,
    AppleDeviceScreen = 79,
    Presentation = 80,
    DynamicMedia = 81,
    LiveChatSource = 82,
    OBrowserCapture = 83,
    DynamicGuestScreen = 84,
    Widget = 87,
};

constexpr std::uint32_t Value(SourceType type) noexcept
{
    return static_cast<std::uint32_t>(type);
}

constexpr bool IsNetworkInput(SourceType type) noexcept
{
    return Value(type) >= 46 && Value(type) <= 74;
}

// The kind of a "source.<word>.create", ".settings.get" or ".settings.set" command;
// none for every other command, the network input ones included.
std::optional<SourceType> ConfiguredSourceType(std::uint32_t commandId) noexcept;
// The command word of a kind ("displayCapture"); empty for the network inputs.
std::wstring_view ConfiguredSourceWord(SourceType type) noexcept;

bool IsCaptureSource(SourceType type) noexcept;

// A kind whose source plays a file, and the source whose file a command may reuse.
struct ConfiguredSourceAsset
{
    SourceType type;
    std::wstring_view fileSetting;
    const char* referenceField;
    std::wstring_view savedMessageKey;
    std::wstring_view failureMessageKey;
};
const ConfiguredSourceAsset* ConfiguredSourceAssetFor(SourceType type) noexcept;

struct ConfiguredRemoteLinkWrite
{
    std::uint32_t sourceType = 0;
    bool useFourK = false;
    std::wstring name;
};

struct ConfiguredSlideShowWrite
{
    std::optional<std::vector<std::wstring>> items;
    std::wstring transition;
};

// The settings a check prepares for the core command handler to add to a create or an
// update. The keys point at static texts of this library.
struct ConfiguredSourceWrite
{
    std::optional<ConfiguredRemoteLinkWrite> remoteLink;
    ConfiguredSlideShowWrite slideShow;
    std::wstring assetPath;
    std::wstring group;
    std::wstring contentTransition;
    std::vector<std::pair<std::wstring_view, std::wstring>> textSettings;
    // size 48, then x, y, width, height and rotation.
    std::uint8_t placement[48]{};
    bool placementSet = false;
    std::optional<std::int64_t> nativeTargetValue;
    std::vector<std::pair<std::wstring_view, std::variant<std::int64_t, bool>>> typedSettings;
    bool resetProcessId = false;
    std::optional<bool> useCustomAudioDevice;
    std::optional<bool> preferHighestFrameRate;
    bool resetCustomFrameRate = false;
    bool resetTemplateOverrides = false;
    std::wstring_view assetKey;
    const wchar_t* failureMessageKey = nullptr;
};

using SourceSettings = std::span<const OrvexRuntimeCoreSourceSettingView>;

inline SourceSettings SettingsOf(const OrvexRuntimeCoreSourceView& source) noexcept
{
    return source.settings == nullptr ? SourceSettings{} : SourceSettings(source.settings, source.settingCount);
}

// The first setting of the key (case-sensitive); a null key reads as empty.
const OrvexRuntimeCoreSourceSettingView* FindSourceField(SourceSettings settings, std::wstring_view key) noexcept;
// The text of the first Text setting of the key; empty when there is none.
std::wstring ConfiguredSourceAssetPath(SourceSettings settings, std::wstring_view key);
// The text of the key when it is a Text setting; empty otherwise.
std::wstring SettingText(SourceSettings settings, std::wstring_view key);
// The key exists as a Text setting with a non-empty text.
bool SettingTextSet(SourceSettings settings, std::wstring_view key) noexcept;

// The first source of the id and type available in the active collection.
const OrvexRuntimeCoreSourceView* FindConfiguredSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                       std::wstring_view id, SourceType type) noexcept;
// The registry name of the kind, for network inputs their playback provider key;
// empty for a value that is no configured kind.
std::wstring_view ConfiguredSourceProvider(SourceType type) noexcept;
// The type of the available network input of the id whose provider key is its type's.
std::optional<SourceType> FindNetworkInputSourceType(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                     std::wstring_view id);

bool CaptureSettingEquals(std::wstring_view left, std::wstring_view right) noexcept;
// "MatchOutput", "MatchingOutput" or "Matching" in any letter case.
bool CameraFpsMatchesLayout(std::wstring_view text) noexcept;

// The fixed options of a text or dynamic text source setting; empty for other keys.
std::span<const std::wstring_view> TextSourceChoices(std::string_view key) noexcept;

struct PlaybackOption
{
    std::wstring_view value;
    std::wstring_view labelKey;
};
struct PlaybackFileChoice
{
    const char* key;
    std::wstring_view labelKey;
    std::span<const PlaybackOption> options;
};
// The media sources' lists: "useAs", "yuvColorRange", "stretch", "fixedPoint",
// "aspectRatio"; null for another key.
const PlaybackFileChoice* FindPlaybackFileChoice(std::string_view key) noexcept;
// The option matching the value ("fixedPoint" ignores blanks, dashes and case), or
// the end of the list.
const PlaybackOption* FindPlaybackOption(const PlaybackFileChoice& choice, std::wstring_view value) noexcept;

// "#AARRGGBB" of a 0xRRGGBBAA colour.
std::string FormatSourceArgb(std::uint32_t color);

// The command field a stored setting is shown as.
std::string_view ConfiguredSourceScalarField(SourceType type, std::string_view key) noexcept;
// The field naming the source whose capture target is reused; empty for other kinds.
std::string_view CaptureTargetSourceField(SourceType type) noexcept;

} // namespace Orvex::Native::Automation
