/*
 * Holds the fixed tables of source kinds and the lookups that translate between command names,
 * kinds, stored settings and form field names. A command id becomes a kind through its catalogue
 * name, and the kind then selects its word, provider, file setting or capture field. Other
 * functions search a source's setting records or the snapshot, and return pointers into them
 * rather than copies. A failed lookup gives an empty or null result instead of throwing, except
 * that FindPlaybackOption returns the end of the options.
 */
#include "automation/src/sources/ConfiguredSourceModel.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/commands/CommandFields.h"

#include "foundation/text/CodePointCase.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

// Ties a kind to the word used in command names and to its provider key.
struct KindRow
{
    SourceType type;
    std::wstring_view word;
    std::wstring_view provider;
};

// The word must match the middle part of the command name exactly. It is not always the name of
// the kind: TextGdi is text, DynamicCameraGrid is cameraGrid and LiveChatSource is liveChat. The
// array size is written out, so a new kind needs a higher count as well as a row.
constexpr std::array<KindRow, 40> kKinds{{
    {SourceType::Video, L"video", L"Video"},
    {SourceType::Image, L"image", L"Image"},
    {SourceType::Camera, L"camera", L"Camera"},
    {SourceType::DisplayCapture, L"displayCapture", L"DisplayCapture"},
    {SourceType::WindowCapture, L"windowCapture", L"WindowCapture"},
    {SourceType::Browser, L"browser", L"Browser"},
    {SourceType::AudioInput, L"audioInput", L"AudioInput"},
    {SourceType::AudioOutput, L"audioOutput", L"AudioOutput"},
    {SourceType::TextGdi, L"text", L"TextGdi"},
    {SourceType::DynamicText, L"dynamicText", L"DynamicText"},
    {SourceType::Solid, L"solid", L"Solid"},
    {SourceType::MotionTemplate, L"motionTemplate", L"MotionTemplate"},
    {SourceType::GameCapture, L"gameCapture", L"GameCapture"},
    {SourceType::ImageSlideShow, L"imageSlideShow", L"ImageSlideShow"},
    {SourceType::ImageSequence, L"imageSequence", L"ImageSequence"},
    {SourceType::DynamicCameraGrid, L"cameraGrid", L"DynamicCameraGrid"},
    {SourceType::PlatformChat, L"platformChat", L"PlatformChat"},
    {SourceType::NdiInput, L"ndiInput", L"NdiInput"},
    {SourceType::SrtInput, L"srtInput", L"SrtInput"},
    {SourceType::InstantReplay, L"instantReplay", L"InstantReplay"},
    {SourceType::Subtitle, L"subtitle", L"Subtitle"},
    {SourceType::Audio, L"audio", L"Audio"},
    {SourceType::RemoteCamera, L"remoteCamera", L"RemoteCamera"},
    {SourceType::RemoteAudio, L"remoteAudio", L"RemoteAudio"},
    {SourceType::RemoteScreen, L"remoteScreen", L"RemoteScreen"},
    {SourceType::Gradient, L"gradient", L"Gradient"},
    {SourceType::Ptz, L"ptz", L"Ptz"},
    {SourceType::OmtInput, L"omtInput", L"OmtInput"},
    {SourceType::RistInput, L"ristInput", L"RistInput"},
    {SourceType::Noise, L"noise", L"Noise"},
    {SourceType::Draw, L"draw", L"Draw"},
    {SourceType::SceneZoom, L"sceneZoom", L"SceneZoom"},
    {SourceType::ApplicationAudioCapture, L"applicationAudioCapture", L"ApplicationAudioCapture"},
    {SourceType::AppleDeviceScreen, L"appleDeviceScreen", L"AppleDeviceScreen"},
    {SourceType::Presentation, L"presentation", L"Presentation"},
    {SourceType::DynamicMedia, L"dynamicMedia", L"DynamicMedia"},
    {SourceType::LiveChatSource, L"liveChat", L"LiveChatSource"},
    {SourceType::OBrowserCapture, L"obrowserCapture", L"OBrowserCapture"},
    {SourceType::DynamicGuestScreen, L"dynamicGuestScreen", L"DynamicGuestScreen"},
    {SourceType::Widget, L"widget", L"Widget"},
}};

// The playback providers of the network protocols, by type from 46.
constexpr std::array<std::wstring_view, 29> kNetworkProviders{{
    L"HttpInput",   L"HttpsInput",   L"HlsInput",    L"RtspInput",    L"RtmpInput",   L"RtmpsInput",
    L"RtmptInput",  L"RtmptsInput",  L"RtmpeInput",  L"RtmpteInput",  L"RtpInput",    L"SrtpInput",
    L"UdpInput",    L"UdpLiteInput", L"TcpInput",    L"TlsInput",     L"DtlsInput",   L"MmshInput",
    L"MmstInput",   L"FtpInput",     L"SftpInput",   L"GopherInput",  L"GophersInput", L"IpfsInput",
    L"IpnsInput",   L"SapInput",     L"SdpInput",    L"ZmqInput",     L"DashInput",
}};

// Each row names the kind, the stored setting that holds its path, the form field that refers to a
// saved source, and two message keys. An image sequence keeps its path under firstFramePath; the
// others use filePath.
constexpr std::array<ConfiguredSourceAsset, 5> kAssets{{
    {SourceType::Video, L"filePath", "videoSourceId", L"automation.sourcePlaybackFile.savedVideo",
     L"automation.sourcePlaybackFile.saveFailed"},
    {SourceType::Image, L"filePath", "imageSourceId", L"automation.sourceImage.savedImage",
     L"automation.sourceImage.saveFailed"},
    {SourceType::ImageSequence, L"firstFramePath", "imageSequenceSourceId",
     L"automation.sourceImageSequence.savedSequence", L"automation.sourceImageSequence.saveFailed"},
    {SourceType::Audio, L"filePath", "audioSourceId", L"automation.sourcePlaybackFile.savedAudio",
     L"automation.sourcePlaybackFile.saveFailed.WorkspaceCommandModel.ConfiguredSourceAssetFor"},
    {SourceType::Presentation, L"filePath", "presentationSourceId", L"automation.sourcePresentation.savedDeck",
     L"presentation.load.failed"},
}};

// Returns null for a kind without a row, such as HttpInput, so callers have to test the result.
const KindRow* FindKind(SourceType type) noexcept
{
    for (const KindRow& row : kKinds)
    {
        if (row.type == type)
        {
            return &row;
        }
    }
    return nullptr;
}

// The returned view points into holder, so the caller's string must stay alive and unchanged for
// as long as the view is used.
std::wstring_view KeyOf(const OrvexRuntimeTextView& view, std::wstring& holder)
{
    holder = ViewText(view);
    return holder;
}

// These lists serve the text sources. AppendVocabulary shows the values as they stand, as both
// value and label, so the spelling here is also what the user sees.
constexpr std::array<std::wstring_view, 4> kStretch{L"None", L"Uniform", L"UniformToFill", L"Fill"};
constexpr std::array<std::wstring_view, 5> kTextType{L"Text", L"Countdown", L"Count-Up", L"Date Time", L"Stopwatch"};
// The corners are written without a space here, while kMediaFixedPoint writes them with one. The
// two lists are not interchangeable.
constexpr std::array<std::wstring_view, 9> kFixedPoint{L"Top",     L"Left",       L"Right",
                                                       L"Bottom",  L"TopLeft",    L"TopRight",
                                                       L"BottomLeft", L"BottomRight", L"Center"};
constexpr std::array<std::wstring_view, 5> kAspectRatio{L"16:9", L"Square", L"9:16", L"FreeSize", L"4:3"};
constexpr std::array<std::wstring_view, 4> kTextTransform{L"None", L"Uppercase", L"Lowercase", L"Startcase"};
constexpr std::array<std::wstring_view, 3> kVertical{L"Top", L"Center", L"Bottom"};
constexpr std::array<std::wstring_view, 3> kHorizontal{L"Left", L"Center", L"Right"};

constexpr std::array<PlaybackOption, 2> kUseAs{{{L"Content", L"automation.sourcePlaybackFile.option.content"},
                                                {L"Asset", L"automation.sourcePlaybackFile.option.asset"}}};
constexpr std::array<PlaybackOption, 3> kColorRange{{{L"Auto", L"automation.sourcePlaybackFile.option.autoRange"},
                                                     {L"Partial", L"automation.sourcePlaybackFile.option.partialRange"},
                                                     {L"Full", L"automation.sourcePlaybackFile.option.fullRange"}}};
constexpr std::array<PlaybackOption, 4> kMediaStretch{
    {{L"Uniform", L"automation.sourceDynamicMedia.option.uniform"},
     {L"None", L"automation.sourceDynamicMedia.option.noStretch"},
     {L"UniformToFill", L"automation.sourceDynamicMedia.option.uniformFill"},
     {L"Fill", L"automation.sourceDynamicMedia.option.fill"}}};
// The options appear in the form in this order. FindPlaybackOption also accepts these names
// without the space, with a hyphen or in another case.
constexpr std::array<PlaybackOption, 9> kMediaFixedPoint{
    {{L"Top Left", L"automation.sourceDynamicMedia.option.topLeft"},
     {L"Top", L"automation.sourceDynamicMedia.option.top"},
     {L"Top Right", L"automation.sourceDynamicMedia.option.topRight"},
     {L"Left", L"automation.sourceDynamicMedia.option.left"},
     {L"Center", L"automation.sourceDynamicMedia.option.center"},
     {L"Right", L"automation.sourceDynamicMedia.option.right"},
     {L"Bottom Left", L"automation.sourceDynamicMedia.option.bottomLeft"},
     {L"Bottom", L"automation.sourceDynamicMedia.option.bottom"},
     {L"Bottom Right", L"automation.sourceDynamicMedia.option.bottomRight"}}};
// Differs from the list for text sources, which says Square and FreeSize where this one says 1:1
// and Free.
constexpr std::array<PlaybackOption, 5> kMediaAspect{{{L"16:9", L"automation.sourceDynamicMedia.option.ratioWide"},
                                                      {L"4:3", L"automation.sourceDynamicMedia.option.ratioClassic"},
                                                      {L"1:1", L"automation.sourceDynamicMedia.option.ratioSquare"},
                                                      {L"9:16", L"automation.sourceDynamicMedia.option.ratioPortrait"},
                                                      {L"Free", L"automation.sourceDynamicMedia.option.ratioFree"}}};

// The key is what FindPlaybackFileChoice searches for. The name fixedPoint is also tested in
// FindPlaybackOption to allow loose spelling, so renaming it here alone would make that match
// strict.
const std::array<PlaybackFileChoice, 5> kPlaybackChoices{{
    {"useAs", L"automation.sourcePlaybackFile.useAs", kUseAs},
    {"yuvColorRange", L"automation.sourcePlaybackFile.colorRange", kColorRange},
    {"stretch", L"automation.sourceDynamicMedia.stretch", kMediaStretch},
    {"fixedPoint", L"automation.sourceDynamicMedia.fixedPoint", kMediaFixedPoint},
    {"aspectRatio", L"automation.sourceDynamicMedia.aspectRatio", kMediaAspect},
}};

// Drops hyphens and white space and lowers the rest, so that Top Left, top-left and TopLeft all
// become topleft.
std::wstring NormalisedFixedPoint(std::wstring_view text)
{
    std::wstring normalised;
    for (const wchar_t character : text)
    {
        // The white space is listed by code point, including the non-breaking and ideographic
        // spaces, so the result does not depend on the locale.
        if (character == L'-' || character == L' ' || (character >= L'\t' && character <= L'\r') ||
            character == 0x85 || character == 0xA0 || character == 0x1680 ||
            (character >= 0x2000 && character <= 0x200A) || character == 0x2028 || character == 0x2029 ||
            character == 0x202F || character == 0x205F || character == 0x3000)
        {
            continue;
        }
        normalised.push_back(Core::Text::LowerCodePoint(character));
    }
    return normalised;
}

} // namespace

// Reads the kind out of a command name of the form source, word, action. For
// source.cameraGrid.settings.get the word is cameraGrid and the action .settings.get, which gives
// DynamicCameraGrid. An unknown id, another prefix, another action or a word without a row gives
// no type.
std::optional<SourceType> ConfiguredSourceType(std::uint32_t commandId) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return std::nullopt;
    }
    const std::u16string_view name = DescriptorName(*descriptor);
    constexpr std::u16string_view prefix = u"source.";
    if (!name.starts_with(prefix))
    {
        return std::nullopt;
    }
    const std::u16string_view rest = name.substr(prefix.size());
    // The split is at the first dot, so the action keeps its leading dot and may contain more of
    // them, as .settings.set does.
    const auto dot = rest.find(u'.');
    if (dot == std::u16string_view::npos)
    {
        return std::nullopt;
    }
    const std::u16string_view word = rest.substr(0, dot);
    const std::u16string_view action = rest.substr(dot);
    const bool create = action == u".create";
    if (!create && action != u".settings.get" && action != u".settings.set")
    {
        return std::nullopt;
    }
    for (const KindRow& row : kKinds)
    {
        // Command names are UTF-16 and the table is wide text, so the units are compared one by
        // one. Passing both ends makes the lengths count too: text does not match a longer word
        // that begins with it.
        if (std::equal(word.begin(), word.end(), row.word.begin(), row.word.end(),
                       [](char16_t unit, wchar_t character) { return static_cast<wchar_t>(unit) == character; }))
        {
            // The guest screen can be created through these commands, but its settings can be
            // neither read nor edited, so the other two actions give no type.
            if (row.type == SourceType::DynamicGuestScreen && !create)
            {
                return std::nullopt;
            }
            return row.type;
        }
    }
    return std::nullopt;
}

// The word from the command name, or an empty view for a kind that has no row.
std::wstring_view ConfiguredSourceWord(SourceType type) noexcept
{
    const KindRow* row = FindKind(type);
    return row == nullptr ? std::wstring_view{} : row->word;
}

// The kinds listed here must also have a name in CaptureTargetSourceField. The form uses both, and
// a kind missing there would get a field with an empty name.
bool IsCaptureSource(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Camera:
    case SourceType::DisplayCapture:
    case SourceType::WindowCapture:
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::GameCapture:
    case SourceType::NdiInput:
    case SourceType::SrtInput:
    case SourceType::Ptz:
    case SourceType::OmtInput:
    case SourceType::RistInput:
    case SourceType::ApplicationAudioCapture:
    case SourceType::AppleDeviceScreen:
        return true;
    default:
        return IsNetworkInput(type);
    }
}

// Null means that the kind does not take its content from a saved file, and the form then leaves
// out the saved source field.
const ConfiguredSourceAsset* ConfiguredSourceAssetFor(SourceType type) noexcept
{
    for (const ConfiguredSourceAsset& row : kAssets)
    {
        if (row.type == type)
        {
            return &row;
        }
    }
    return nullptr;
}

// Returns the first record with the key, whatever its kind, so callers check the kind before they
// read a value. The pointer leads into the caller's settings and is good only while they live.
const OrvexRuntimeCoreSourceSettingView* FindSourceField(SourceSettings settings, std::wstring_view key) noexcept
{
    for (const OrvexRuntimeCoreSourceSettingView& setting : settings)
    {
        if (ViewEquals(setting.key, key))
        {
            return &setting;
        }
    }
    return nullptr;
}

// Passes over records that have the key but are not text and goes on searching. SettingText, by
// contrast, looks only at the first record with the key.
std::wstring ConfiguredSourceAssetPath(SourceSettings settings, std::wstring_view key)
{
    for (const OrvexRuntimeCoreSourceSettingView& setting : settings)
    {
        if (setting.kind == 4 && ViewEquals(setting.key, key))
        {
            return ViewText(setting.textValue);
        }
    }
    return {};
}

// A missing setting and one that is not text both come back as an empty string, so a caller that
// must tell them apart needs FindSourceField.
std::wstring SettingText(SourceSettings settings, std::wstring_view key)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue) : std::wstring{};
}

// Answers whether SettingText would have any text to return, without building a string. The
// pointer is tested as well as the length.
bool SettingTextSet(SourceSettings settings, std::wstring_view key) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 4 && setting->textValue.data != nullptr &&
           setting->textValue.length != 0;
}

// Finds a source by id only if it also has the expected kind and is available in the active
// collection; a matching id of another kind gives null. The result points into the snapshot and
// must not be kept beyond it.
const OrvexRuntimeCoreSourceView* FindConfiguredSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                       std::wstring_view id, SourceType type) noexcept
{
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
        if (source.availableInActiveCollection != 0 && source.sourceType == Value(type) && ViewEquals(source.id, id))
        {
            return &source;
        }
    }
    return nullptr;
}

// Network protocols take their provider from a table of their own, the other kinds from kKinds. A
// kind in neither gives an empty view.
std::wstring_view ConfiguredSourceProvider(SourceType type) noexcept
{
    if (IsNetworkInput(type))
    {
        // The table starts at type 46, so type 49 reads entry 3, RtspInput. Its 29 entries cover
        // types 46 to 74, and the index is not checked: IsNetworkInput must not accept a type
        // outside that range, and the order must follow the type numbers.
        return kNetworkProviders[Value(type) - 46];
    }
    const KindRow* row = FindKind(type);
    return row == nullptr ? std::wstring_view{} : row->provider;
}

// Finds the protocol of a saved network input when only its id is known.
std::optional<SourceType> FindNetworkInputSourceType(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                     std::wstring_view id)
{
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
        const auto type = static_cast<SourceType>(source.sourceType);
        if (source.availableInActiveCollection == 0 || !IsNetworkInput(type) || !ViewEquals(source.id, id))
        {
            continue;
        }
        std::wstring holder;
        // The stored provider key has to agree with the type, in exact spelling. If it does not,
        // the search ends without a result instead of trying later sources with the same id.
        if (KeyOf(source.providerKey, holder) == ConfiguredSourceProvider(type))
        {
            return type;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Compares without regard to case, one character at a time. Texts of different length are refused
// at once, which also keeps the index inside both.
bool CaptureSettingEquals(std::wstring_view left, std::wstring_view right) noexcept
{
    if (left.size() != right.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index)
    {
        if (Core::Text::LowerCodePoint(left[index]) != Core::Text::LowerCodePoint(right[index]))
        {
            return false;
        }
    }
    return true;
}

// Accepts three spellings of the same choice, in upper or lower case. Spaces are not removed, so a
// spelling with a space in it does not match.
bool CameraFpsMatchesLayout(std::wstring_view text) noexcept
{
    return CaptureSettingEquals(text, L"MatchOutput") || CaptureSettingEquals(text, L"MatchingOutput") ||
           CaptureSettingEquals(text, L"Matching");
}

// Gives the fixed values of a text source setting. An empty span tells AppendVocabulary to make a
// free text field, so a new list has no effect until its key is added here.
std::span<const std::wstring_view> TextSourceChoices(std::string_view key) noexcept
{
    if (key == "stretch")
    {
        return kStretch;
    }
    if (key == "textType")
    {
        return kTextType;
    }
    if (key == "fixedPoint")
    {
        return kFixedPoint;
    }
    if (key == "aspectRatio")
    {
        return kAspectRatio;
    }
    if (key == "textTransform")
    {
        return kTextTransform;
    }
    if (key == "verticalAlignment")
    {
        return kVertical;
    }
    if (key == "horizontalAlignment")
    {
        return kHorizontal;
    }
    return {};
}

// The key must match exactly; null means that the setting has no fixed list of options.
const PlaybackFileChoice* FindPlaybackFileChoice(std::string_view key) noexcept
{
    for (const PlaybackFileChoice& choice : kPlaybackChoices)
    {
        if (key == choice.key)
        {
            return &choice;
        }
    }
    return nullptr;
}

// Only the fixed point is compared loosely: bottom-right becomes bottomright, as does Bottom
// Right, so the two match. Elsewhere the spelling must be exact, and uniform does not find
// Uniform.
const PlaybackOption* FindPlaybackOption(const PlaybackFileChoice& choice, std::wstring_view value) noexcept
{
    const bool normalise = std::string_view(choice.key) == "fixedPoint";
    const std::wstring wanted = normalise ? NormalisedFixedPoint(value) : std::wstring(value);
    for (const PlaybackOption& option : choice.options)
    {
        if ((normalise ? NormalisedFixedPoint(option.value) : std::wstring(option.value)) == wanted)
        {
            return &option;
        }
    }
    // No match gives the address one past the last option, not null. Callers have to compare with
    // that end before they read through the pointer.
    return choice.options.data() + choice.options.size();
}

// Writes a colour stored with alpha in the lowest byte as # and eight upper case hex digits, alpha
// first.
std::string FormatSourceArgb(std::uint32_t color)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Rotates alpha from the bottom to the top: 0x112233FF becomes 0x00112233 and 0xFF000000,
    // together 0xFF112233, which is written as #FF112233.
    const std::uint32_t argb = (color >> 8) | (color << 24);
    std::string text = "#";
    // Goes from the highest four bits to the lowest, so leading zeros are kept and the text is
    // always nine characters long.
    for (int shift = 28; shift >= 0; shift -= 4)
    {
        text.push_back(digits[(argb >> shift) & 0xF]);
    }
    return text;
}

// Translates a stored setting key into the name of its form field. Keys without a rule come back
// unchanged. The result may be a view into the key passed in, so it must not outlive that text.
std::string_view ConfiguredSourceScalarField(SourceType type, std::string_view key) noexcept
{
    // Cuts the five characters of the prefix, so chat.direction becomes direction. Other kinds
    // keep such a key whole.
    if (type == SourceType::LiveChatSource && key.size() > 4 && key.starts_with("chat."))
    {
        return key.substr(5);
    }
    if (type == SourceType::ImageSlideShow)
    {
        if (key == "hide")
        {
            return "hideWhenDone";
        }
        if (key == "slide_time")
        {
            return "slideTimeMilliseconds";
        }
        if (key == "transition_speed")
        {
            return "transitionDurationMilliseconds";
        }
    }
    return key;
}

// Names the form field through which a capture kind refers to a saved source with its target. The
// cases mirror IsCaptureSource, and the two must be changed together.
std::string_view CaptureTargetSourceField(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Camera:
        return "cameraSourceId";
    case SourceType::DisplayCapture:
        return "displayCaptureSourceId";
    case SourceType::WindowCapture:
        return "windowCaptureSourceId";
    case SourceType::AudioInput:
        return "audioInputSourceId";
    case SourceType::AudioOutput:
        return "audioOutputSourceId";
    case SourceType::GameCapture:
        return "gameCaptureSourceId";
    case SourceType::NdiInput:
        return "ndiInputSourceId";
    case SourceType::SrtInput:
        return "srtInputSourceId";
    case SourceType::Ptz:
        return "ptzSourceId";
    case SourceType::OmtInput:
        return "omtInputSourceId";
    case SourceType::RistInput:
        return "ristInputSourceId";
    case SourceType::ApplicationAudioCapture:
        return "applicationAudioCaptureSourceId";
    case SourceType::AppleDeviceScreen:
        return "appleDeviceScreenSourceId";
    default:
        // All network protocols share one field name, the same one that the untyped network form
        // uses. An empty name means that the kind has no capture target.
        return IsNetworkInput(type) ? "networkInputSourceId" : "";
    }
}

} // namespace Orvex::Native::Automation
