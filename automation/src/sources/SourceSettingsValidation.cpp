/*
 * Decides whether a request to create or edit a source carries an acceptable set of settings.
 * There is one check for the simple kinds, one for gradients and one for remote sources; the last
 * also fills in the link data to be written. All three follow the same path: they test the options
 * word and the argument count, refuse repeated keys, match each key to a known setting with a
 * valid value, and refuse what is left over. What is accepted depends on the kind, on create or
 * edit, and on whether the request comes from the desktop, which may send extra keys.
 */
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/text/CodePointCase.h"

#include <cmath>
#include <map>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// An empty result means that the kind has no path key in this sense. TextGdi is such a case: its
// filePath is handled in TextKey and counted in DesktopAdditions.
std::wstring_view PathKey(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Video:
    case SourceType::Image:
    case SourceType::Audio:
    case SourceType::Presentation:
        return L"filePath";
    case SourceType::ImageSequence:
        return L"firstFramePath";
    default:
        return {};
    }
}

// The keys a kind takes from any origin, and those only the desktop adds.
std::uint64_t AnyOriginLimit(SourceType type) noexcept
{
    // Zero also means that the kind is not handled by the simple check, which then refuses it
    // outright. These numbers must move together with the vocabulary, because a full replacement
    // has to match the resulting limit exactly.
    switch (type)
    {
    case SourceType::Video:
        return 14;
    case SourceType::Audio:
        return 6;
    case SourceType::DynamicMedia:
        return 17;
    case SourceType::Image:
        return 2;
    case SourceType::TextGdi:
        return 42;
    case SourceType::DynamicText:
        return 36;
    case SourceType::Solid:
        return 3;
    case SourceType::ImageSequence:
        return 5;
    case SourceType::Noise:
        return 31;
    case SourceType::Draw:
        return 16;
    case SourceType::SceneZoom:
        return 17;
    case SourceType::Presentation:
        return 1;
    default:
        return 0;
    }
}

// The key from PathKey is not counted here but added by the caller. The additions match the
// desktop branches elsewhere: ffmpegOptions for Video, group and ffmpegOptions for DynamicMedia,
// filePath and readFromFile for the two text kinds, and two image paths for Draw.
std::uint64_t DesktopAdditions(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Video:
        return 1;
    case SourceType::DynamicMedia:
    case SourceType::TextGdi:
    case SourceType::DynamicText:
    case SourceType::Draw:
        return 2;
    default:
        return 0;
    }
}

bool IsAnchor(std::wstring_view text)
{
    const std::wstring normalised = Core::Text::TrimLowerCodePoints(text);
    return normalised == L"canvas center" || normalised == L"cursor static" || normalised == L"cursor follow" ||
           normalised == L"center";
}

// Both sides are lowered before the comparison, so the names in the list may be written with
// capitals.
bool IsGradientKind(std::wstring_view text)
{
    const std::wstring normalised = Core::Text::TrimLowerCodePoints(text);
    for (const std::wstring_view kind : GradientKindNames())
    {
        if (normalised == Core::Text::LowerCodePoints(kind))
        {
            return true;
        }
    }
    return false;
}

// The text and choice keys of the kind a text argument may carry; false when the key
// is none of them or its value is refused.
std::optional<bool> TextKey(SourceType type, std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& argument,
                            bool fromDesktop)
{
    // The result has three states: true for an accepted value, false for a known key with a
    // refused value, and no value for a key that is not a text key of this kind.
    const std::wstring value = PayloadText(argument.textValue);
    const std::size_t length = CodePoints(argument.textValue);
    for (const TextMember& member : TextSourceMembers(type))
    {
        if (Wide(member.key) != key)
        {
            continue;
        }
        // For the desktop a matching key is enough. The length and choice limits below apply to
        // the other origins.
        if (fromDesktop)
        {
            return true;
        }
        // An empty list of choices marks a free text, for which only the length counts.
        const std::span<const std::wstring_view> choices = TextSourceChoices(member.key);
        return length <= member.maxLength &&
               (choices.empty() || std::find(choices.begin(), choices.end(), value) != choices.end());
    }
    if ((type == SourceType::TextGdi || type == SourceType::DynamicText) && fromDesktop && key == L"filePath")
    {
        // TextGdi may name a file or leave the path empty. DynamicText may send the key only with
        // an empty value, in line with its readFromFile, which may only be false.
        return type == SourceType::TextGdi ? length <= 32768 : length == 0;
    }
    if (type == SourceType::Draw && fromDesktop && (key == L"toolImagePath" || key == L"cursorImagePath"))
    {
        return length <= 32768;
    }
    if (type == SourceType::SceneZoom && key == L"anchor")
    {
        return IsAnchor(value);
    }
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    std::span<const ChoiceSetting> choices = vocabulary != nullptr ? vocabulary->choices : std::span<const ChoiceSetting>{};
    if (type == SourceType::DynamicMedia)
    {
        // DynamicMedia takes its choices from a list of its own, which replaces the one in the
        // vocabulary.
        choices = DynamicMediaChoices();
    }
    for (const ChoiceSetting& choice : choices)
    {
        if (Wide(choice.key) == key)
        {
            const PlaybackFileChoice* list = FindPlaybackFileChoice(choice.key);
            // A miss is the end of the option list, not null. A choice without a playback list has
            // nothing to match against, so its value is refused.
            return list != nullptr && FindPlaybackOption(*list, value) != list->options.data() + list->options.size();
        }
    }
    if (type == SourceType::DynamicMedia)
    {
        if (key == L"contentTransition")
        {
            // A transition needs a name, whereas the sound below may be empty.
            return length >= 1 && length <= 512;
        }
        if (key == L"contentTransitionSound")
        {
            return length <= 512;
        }
        if (fromDesktop && key == L"group")
        {
            return length >= 1 && length <= 512;
        }
    }
    if ((type == SourceType::Video || type == SourceType::DynamicMedia) && fromDesktop && key == L"ffmpegOptions")
    {
        return length <= 32768;
    }
    // No value leaves the key unrecognised in the caller, which then refuses the whole request.
    return std::nullopt;
}

} // namespace

// Checks in order the kind, the options word, the argument count, each argument and last the
// placement of a new source. One bad or unknown argument refuses the whole request, and nothing is
// changed here.
bool ValidSimpleSourceSettingsMutation(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload,
                                       bool isCreate, bool fromDesktop, bool assetGiven)
{
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    const std::uint64_t base = AnyOriginLimit(type);
    if (vocabulary == nullptr || base == 0)
    {
        return false;
    }
    const std::uint32_t options = SettingsOptionsWord(payload);
    const bool mediaTarget = type == SourceType::DynamicMedia && payload.text7 != nullptr && *payload.text7 != 0;
    // A full replacement is a desktop edit with an options word of 0 and no asset or media target.
    // Draw has no such form, so a Draw edit with 0 falls through to the next test and is refused
    // there.
    const bool fullReplacement =
        !isCreate && fromDesktop && options == 0 && !assetGiven && !mediaTarget && type != SourceType::Draw;
    if (!fullReplacement)
    {
        // A create needs the options word 0. A partial edit needs 1 and something to change: an
        // asset, a media target or at least one setting.
        if (isCreate ? options != 0 : (options != 1 || !(assetGiven || mediaTarget || payload.settingCount > 0)))
        {
            return false;
        }
    }
    const std::wstring_view pathKey = PathKey(type);
    // An asset stands in for the path, so the path key is accepted only when no asset is given.
    const bool desktopPath = fromDesktop && !assetGiven && !pathKey.empty();
    // A desktop Video without an asset may have 14 + 1 + 1 = 16 settings, and with an asset 15.
    // From another origin the limit is 14.
    const std::uint64_t limit = base + (fromDesktop ? DesktopAdditions(type) : 0) + (desktopPath ? 1 : 0);
    if (payload.settingCount > limit || (payload.settings == nullptr && payload.settingCount != 0))
    {
        return false;
    }
    // As repeated keys are refused below, an exact count means that many different keys. A new
    // Solid must bring exactly three settings, so it has no room for defaults.
    if ((fullReplacement && payload.settingCount != limit) ||
        (type == SourceType::Solid && isCreate && payload.settingCount != 3))
    {
        return false;
    }
    std::set<std::wstring> seen;
    // These sizes stand for a width or height that the request leaves out, and are compared with
    // the placement at the end.
    double width = type == SourceType::SceneZoom ? 1 : 1920;
    double height = type == SourceType::SceneZoom ? 1 : 1080;
    bool pathGiven = false;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        const std::wstring key = PayloadText(argument.key);
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || !seen.insert(key).second)
        {
            return false;
        }
        bool recognised = false;
        for (const SettingMember& member : vocabulary->members)
        {
            if (Wide(member.key) != key)
            {
                continue;
            }
            if (!MemberValid(member, argument))
            {
                return false;
            }
            recognised = true;
            // The number is read only after MemberValid has accepted the argument.
            if (key == L"width")
            {
                width = static_cast<double>(argument.int64Value);
            }
            else if (key == L"height")
            {
                height = static_cast<double>(argument.int64Value);
            }
        }
        // This key is a Boolean and so cannot go through TextKey, which sees only arguments of
        // kind 4.
        if (!recognised && (type == SourceType::TextGdi || type == SourceType::DynamicText) && fromDesktop &&
            key == L"readFromFile")
        {
            if (!ValidBoolean(argument) || (type == SourceType::DynamicText && argument.booleanValue != 0))
            {
                return false;
            }
            recognised = true;
        }
        if (!recognised && argument.kind == 4)
        {
            // The path is tested before TextKey and, unlike the TextGdi path there, must not be
            // empty.
            if (desktopPath && key == pathKey)
            {
                const std::size_t length = CodePoints(argument.textValue);
                if (length < 1 || length > 32768)
                {
                    return false;
                }
                pathGiven = true;
                recognised = true;
            }
            else if (std::optional<bool> text = TextKey(type, key, argument, fromDesktop))
            {
                if (!*text)
                {
                    return false;
                }
                recognised = true;
            }
        }
        if (!recognised)
        {
            return false;
        }
    }
    // For other origins desktopPath is false and pathGiven stays false, so a create of a kind with
    // a path key needs an asset there.
    if (isCreate && !pathKey.empty() && !assetGiven && !pathGiven)
    {
        return false;
    }
    const bool scenePlaced = type == SourceType::Solid || type == SourceType::Noise || type == SourceType::Draw ||
                             type == SourceType::SceneZoom;
    // Operation 35 skips the placement test; the other creates of these four kinds must sit at the
    // origin without rotation.
    if (isCreate && scenePlaced && payload.operation != 35)
    {
        const Placement placement = PlacementOf(payload);
        if (placement.size != 48 || placement.x != 0 || placement.y != 0 || placement.rotation != 0)
        {
            return false;
        }
        // A Solid is accepted only from the desktop and only with a placement size of 0 by 0.
        if (type == SourceType::Solid)
        {
            return fromDesktop && placement.width == 0 && placement.height == 0;
        }
        // The placement must repeat the size in the settings: with a width of 800 and no height, a
        // Noise source must be placed at 800 by 1080. A SceneZoom without either must be 1 by 1.
        return placement.width == width && placement.height == height;
    }
    return true;
}

// Works by elimination: all arguments go into a map, each known key is taken out and checked, and
// whatever remains at the end is an unknown key and refuses the request.
bool ValidGradientSettingsMutation(const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                   bool fromDesktop)
{
    const std::uint32_t options = SettingsOptionsWord(payload);
    const bool fullReplacement = !isCreate && fromDesktop && options == 0;
    // As in the simple check, a create needs the options word 0 and a partial edit needs 1 with at
    // least one setting. Only a desktop edit may use 0, and it must then supply the complete set.
    if (!fullReplacement && (isCreate ? options != 0 : (options != 1 || payload.settingCount == 0)))
    {
        return false;
    }
    if (payload.settingCount >= 48 || (payload.settings == nullptr && payload.settingCount != 0))
    {
        return false;
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*> arguments;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        // The emplace fails on a key that is already present, which is how a repeated key is
        // found.
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) ||
            !arguments.emplace(PayloadText(argument.key), &argument).second)
        {
            return false;
        }
    }
    // Removes the key from the map so that it cannot be left over. The returned pointer outlives
    // the erase, because the map holds only pointers to the arguments.
    const auto take = [&](std::wstring_view key) -> const OrvexRuntimeCoreSourceSettingArg*
    {
        const auto found = arguments.find(std::wstring(key));
        if (found == arguments.end())
        {
            return nullptr;
        }
        const OrvexRuntimeCoreSourceSettingArg* argument = found->second;
        arguments.erase(found);
        return argument;
    };
    bool valid = true;
    double width = 1920;
    double height = 1080;
    for (const SettingMember& member : GeneratedSourceVocabulary(SourceType::Gradient)->members)
    {
        const OrvexRuntimeCoreSourceSettingArg* argument = take(Wide(member.key));
        if (argument == nullptr)
        {
            // A missing member is allowed in a create or a partial edit, but not in a full
            // replacement.
            valid = valid && !fullReplacement;
            continue;
        }
        valid = valid && MemberValid(member, *argument);
        if (std::string_view(member.key) == "width")
        {
            width = static_cast<double>(argument->int64Value);
        }
        else if (std::string_view(member.key) == "height")
        {
            height = static_cast<double>(argument->int64Value);
        }
    }
    if (!valid)
    {
        return false;
    }
    if (const OrvexRuntimeCoreSourceSettingArg* kind = take(L"gradientType"))
    {
        if (kind->kind != 4 || !IsGradientKind(PayloadText(kind->textValue)))
        {
            return false;
        }
    }
    else if (fullReplacement)
    {
        return false;
    }
    if (const OrvexRuntimeCoreSourceSettingArg* count = take(L"stopCount"))
    {
        // A count of 0 is valid and asks for no stop keys.
        if (!IntegerIn(*count, 0, 16))
        {
            return false;
        }
        // A stopCount of 2 requires stop0Color, stop0Offset, stop1Color and stop1Offset. A
        // stop2Color would stay in the map and be refused below, as would stop keys sent without a
        // stopCount.
        for (std::int64_t index = 0; index < count->int64Value; ++index)
        {
            const std::wstring stop = L"stop" + std::to_wstring(index);
            const OrvexRuntimeCoreSourceSettingArg* color = take(stop + L"Color");
            const OrvexRuntimeCoreSourceSettingArg* offset = take(stop + L"Offset");
            // Offsets lie strictly between 0 and 1, so both ends are refused. The test for a
            // finite number is needed because NaN would pass both comparisons.
            if (color == nullptr || offset == nullptr || !IntegerIn(*color, 0, 4294967295LL) || offset->kind != 3 ||
                !std::isfinite(offset->doubleValue) || offset->doubleValue <= 0 || offset->doubleValue >= 1)
            {
                return false;
            }
        }
    }
    else if (fullReplacement)
    {
        return false;
    }
    if (!arguments.empty())
    {
        return false;
    }
    if (isCreate)
    {
        const Placement placement = PlacementOf(payload);
        if (placement.size != 48 || placement.x != 0 || placement.y != 0 || placement.rotation != 0)
        {
            return false;
        }
        // A new gradient is placed at the size from its settings, or 1920 by 1080 where they give
        // none. The desktop may also send 0 by 0.
        return (placement.width == width && placement.height == height) ||
               (fromDesktop && placement.width == 0 && placement.height == 0);
    }
    return true;
}

// Returns true without touching write when the request is valid but calls for no new link. When a
// link is needed, write is filled at the very end, so a refusal leaves it as it was.
bool PrepareRemoteSourceSettings(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload,
                                 bool isCreate, bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                                 ConfiguredSourceWrite& write)
{
    const std::uint32_t regenerate = KindInteger(payload);
    // The flag is 0 or 1, and regeneration applies only to an existing source.
    if (regenerate > 1 || (regenerate == 1 && isCreate) || payload.settingCount > 8)
    {
        return false;
    }
    // An edit must either carry a setting or ask for regeneration.
    if ((payload.settings == nullptr && payload.settingCount != 0) ||
        (!isCreate && payload.settingCount == 0 && regenerate == 0))
    {
        return false;
    }
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u))
    {
        return false;
    }
    std::set<std::wstring> seen;
    int linkKeys = 0;
    std::optional<bool> fourK;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        const std::wstring key = PayloadText(argument.key);
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || !seen.insert(key).second)
        {
            return false;
        }
        if (key == L"shareUrl" || key == L"receiverUrl" || key == L"streamKey")
        {
            const std::size_t length = CodePoints(argument.textValue);
            // The link texts come only from the desktop, never together with regeneration, and
            // need 1 to 4096 code points.
            if (!fromDesktop || regenerate != 0 || argument.kind != 4 || argument.textValue == nullptr ||
                length < 1 || length > 4096)
            {
                return false;
            }
            ++linkKeys;
        }
        else if (key == L"useFourK" || key == L"connectionEnabled")
        {
            if (!ValidBoolean(argument))
            {
                return false;
            }
            if (key == L"useFourK")
            {
                // Kinds other than RemoteCamera may send useFourK only from the desktop and only
                // as false.
                if (type != SourceType::RemoteCamera && !(fromDesktop && argument.booleanValue == 0))
                {
                    return false;
                }
                fourK = argument.booleanValue != 0;
            }
        }
        else if (key == L"width" || key == L"height" || key == L"fps")
        {
            // RemoteAudio takes a picture size and frame rate only from the desktop. The upper
            // limit is 60 for fps and 8192 for the sides.
            if ((type == SourceType::RemoteAudio && !fromDesktop) ||
                !IntegerIn(argument, 1, key == L"fps" ? 60 : 8192))
            {
                return false;
            }
        }
        else
        {
            return false;
        }
    }
    // The link keys come as a set. Since repeated keys were refused above, a count of 3 means one
    // of each.
    if (linkKeys != 0 && linkKeys != 3)
    {
        return false;
    }
    bool link = false;
    // A plain edit keeps the present link, so useFourK is refused here even when it would not
    // change anything.
    if (!isCreate && regenerate == 0 && linkKeys == 0)
    {
        if (fourK)
        {
            return false;
        }
    }
    else if (type == SourceType::RemoteCamera && regenerate == 1)
    {
        // Regenerating a camera link must state useFourK outright, whereas a create may leave it
        // out and gets false.
        if (!fourK)
        {
            return false;
        }
        link = true;
    }
    else
    {
        // A create that brings its own three link keys needs no generated link, and neither does
        // an edit that supplies them.
        link = regenerate == 1 || (isCreate && linkKeys == 0);
    }
    if (!link)
    {
        return true;
    }
    std::wstring name;
    if (isCreate)
    {
        name = PayloadText(payload.text3);
    }
    else if (existing != nullptr)
    {
        // An edit takes the name of the existing source. If there is none, the name stays empty
        // and the length test refuses the request.
        name = ViewText(existing->name);
    }
    // This length counts wchar_t units, unlike the link texts above, which are measured in code
    // points.
    const std::size_t length = std::wstring_view(name).size();
    if (length == 0 || length > 512)
    {
        return false;
    }
    write.remoteLink = ConfiguredRemoteLinkWrite{Value(type), fourK.value_or(false), std::move(name)};
    write.failureMessageKey = L"automation.sourceRemote.saveFailed.WorkspaceCommandModel.PrepareRemoteSourceSettings";
    return true;
}

} // namespace Orvex::Native::Automation
