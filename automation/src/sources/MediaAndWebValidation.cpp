/*
 * Checks the settings of chat, browser, browser capture, slide show and dynamic media sources
 * against a workspace snapshot, and reads back the settings of saved sources. The validators share
 * one pattern: first the options word and the argument counts, then a map of unique keys, then a
 * check per key in which an unknown key refuses the whole command. Lookups of layouts, output
 * profiles, groups and transitions are tied to the collection of the command. Where a command
 * names a saved source instead of sending its content, the content is copied from the snapshot
 * into the write, which the handler adds to the payload. A write counts only when the check
 * returned true, since some fields are filled before the last test.
 */
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/MediaAndWebValidation.h"
#include "automation/src/sources/SourceVocabulary.h"
#include "automation/src/sources/TransitionSoundChoices.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// Override keys come from the desktop alone. The prefix is all that is matched, so the rest of the
// key is free within 96 characters, and the value must be an integer (kind 2) or a text (kind 4).
bool TemplateOverride(std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& argument, bool fromDesktop)
{
    return fromDesktop && (key.starts_with(L"templateOverride.element.") || key.starts_with(L"templateOverride.effect.")) &&
           key.size() <= 96 && (argument.kind == 2 || argument.kind == 4);
}

// The result tells whether the key belongs to this group, and valid tells whether its value
// passes. The caller must hand in an empty valid, because an unknown key leaves it untouched and a
// preset value would make that key look known.
bool BrowserNumber(std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& argument, std::optional<bool>& valid)
{
    if (key == L"width" || key == L"height")
    {
        valid = IntegerIn(argument, 1, 8192);
    }
    else if (key == L"useCustomFrameRate" || key == L"shutdownWhenNotVisible" ||
             key == L"refreshWhenSceneBecomesActive" || key == L"controlAudioViaMixer")
    {
        valid = ValidBoolean(argument);
    }
    else if (key == L"fps")
    {
        valid = IntegerIn(argument, 1, 120);
    }
    else if (key == L"pagePermissionLevel")
    {
        valid = IntegerIn(argument, 0, 5);
    }
    return valid.has_value();
}

// Takes the first group of the collection that the predicate accepts. The name is copied out on
// success only, and a caller that needs just the yes or no passes null.
bool GroupOfCollection(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                       const std::function<bool(const OrvexRuntimeCoreDynamicSourceGroupView&)>& match,
                       std::wstring* name)
{
    for (std::uint64_t index = 0; index < snapshot.dynamicSourceGroupCount; ++index)
    {
        const OrvexRuntimeCoreDynamicSourceGroupView& group = snapshot.dynamicSourceGroups[index];
        if (ViewEquals(group.collectionId, collectionId) && match(group))
        {
            if (name != nullptr)
            {
                *name = ViewText(group.name);
            }
            return true;
        }
    }
    return false;
}

} // namespace

bool ContentTransitionUsable(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                             std::wstring_view id)
{
    for (std::uint64_t index = 0; index < snapshot.savedSceneTransitionCount; ++index)
    {
        // Both tests must hold for the same row: a transition with the right id that is not
        // available to this collection does not count.
        if (ViewEquals(snapshot.savedSceneTransitions[index].id, id) &&
            ContentTransitionAvailable(snapshot.savedSceneTransitions[index], collectionId))
        {
            return true;
        }
    }
    return false;
}

// Reads integers and reals alike, so a stored real of 2.5 gives 3 and -2.5 gives -3. A missing
// setting or another kind gives no value, which callers must keep apart from zero.
std::optional<std::int64_t> ReadSourceNumber(SourceSettings settings, std::wstring_view key)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    if (setting == nullptr)
    {
        return std::nullopt;
    }
    if (setting->kind == 2)
    {
        return setting->int64Value;
    }
    // Rounded half away from zero; a real no 64-bit integer holds is no number here.
    if (setting->kind == 3 && std::isfinite(setting->doubleValue) && std::fabs(setting->doubleValue) < 9.2e18)
    {
        return static_cast<std::int64_t>(std::round(setting->doubleValue));
    }
    return std::nullopt;
}

// A missing or mistyped setting counts as a web address, not as a local file.
bool BrowserSourceUsesLocalFile(SourceSettings settings) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* local = FindSourceField(settings, L"localFile");
    return local != nullptr && local->kind == 1 && local->booleanValue != 0;
}

// A level that is missing, not an integer, negative or beyond 32 bits falls back to 1, while a
// larger valid one is capped: 9 becomes 5, but -1 becomes 1. PrepareBrowserSourceSettings uses the
// result as the ceiling for a requested level.
std::int64_t ConfiguredBrowserSourcePermission(SourceSettings settings) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* level = FindSourceField(settings, L"pagePermissionLevel");
    if (level == nullptr || level->kind != 2 || level->int64Value < 0 || level->int64Value > 4294967295LL)
    {
        return 1;
    }
    return std::min<std::int64_t>(level->int64Value, 5);
}

bool ValidateLiveChatSettings(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                              const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop, bool isCreate,
                              ConfiguredSourceWrite& write)
{
    // The options word is 0 for a create and 1 for an update. A create may come without settings,
    // but an update without any has nothing to change and is refused.
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u) || payload.settingCount > (fromDesktop ? 65536u : 18u) ||
        (!isCreate && payload.settingCount == 0) || (payload.settings == nullptr && payload.settingCount != 0))
    {
        return false;
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*> arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    const SourceVocabulary* vocabulary = WebSourceVocabulary(SourceType::LiveChatSource);
    for (const auto& [key, argument] : arguments)
    {
        bool valid = false;
        bool known = false;
        for (const SettingMember& member : vocabulary->members)
        {
            if (Wide(member.key) == key)
            {
                known = true;
                valid = member.kind == MemberKind::Boolean
                            ? ValidBoolean(*argument)
                            : IntegerIn(*argument, static_cast<std::int64_t>(member.minimum),
                                        static_cast<std::int64_t>(member.maximum));
            }
        }
        // A vocabulary key is settled here, pass or fail. Without the separate known flag, a bad
        // value would go on to the text rules below.
        if (known)
        {
            if (!valid)
            {
                return false;
            }
            continue;
        }
        const std::wstring text = PayloadText(argument->textValue);
        if (key == L"templateId")
        {
            valid = TextUpTo(*argument, 1, 1024);
        }
        else if (key == L"chat.direction" || key == L"chat.searchText")
        {
            valid = TextUpTo(*argument, 0, 1024);
        }
        else if (key == L"chat.layoutId")
        {
            // An empty id passes as no layout chosen; any other must name a layout of this
            // collection. The broadcast below follows the same rule with output profiles.
            bool layout = text.empty();
            for (std::uint64_t index = 0; !layout && index < snapshot.layoutCount; ++index)
            {
                layout = ViewEquals(snapshot.layouts[index].id, text) &&
                         ViewEquals(snapshot.layouts[index].collectionId, collectionId);
            }
            valid = TextUpTo(*argument, 0, 1024) && layout;
        }
        else if (key == L"chat.broadcastId")
        {
            bool profile = text.empty();
            for (std::uint64_t index = 0; !profile && index < snapshot.outputProfileCount; ++index)
            {
                profile = ViewEquals(snapshot.outputProfiles[index].id, text) &&
                          LiveChatBroadcastAvailable(snapshot.outputProfiles[index], collectionId);
            }
            valid = TextUpTo(*argument, 0, 1024) && profile;
        }
        else if (key == L"chat.platformName")
        {
            const std::span<const std::wstring_view> platforms = LiveChatPlatforms();
            valid = argument->kind == 4 &&
                    (text.empty() || std::find(platforms.begin(), platforms.end(), text) != platforms.end());
        }
        else
        {
            valid = TemplateOverride(key, *argument, fromDesktop);
        }
        if (!valid)
        {
            return false;
        }
    }
    // An update that changes the template without sending override counts asks for the old
    // overrides to be reset, as they belong to the elements and effects of the former template.
    // With either count key present, the command brings its own overrides and the flag stays
    // false.
    write.resetTemplateOverrides = !isCreate && arguments.count(L"templateId") != 0 &&
                                   arguments.count(L"templateOverride.element.count") == 0 &&
                                   arguments.count(L"templateOverride.effect.count") == 0;
    return true;
}

bool ValidatePlatformChatSourceCommand(const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop,
                                       bool isCreate, bool desktopItemEdit)
{
    // A create and a desktop item edit must both carry the complete settings, so they share the
    // options word 0 and the need for a template. Another desktop update may use 0 or 1, and an
    // update from elsewhere must use 1.
    const bool complete = isCreate || desktopItemEdit;
    const std::uint32_t options = SettingsOptionsWord(payload);
    const bool optionsValid = fromDesktop ? (complete ? options == 0 : options <= 1) : options == (isCreate ? 0u : 1u);
    if (!optionsValid || payload.settings == nullptr || payload.settingCount < 1 ||
        payload.settingCount > (fromDesktop ? 65536u : 5u))
    {
        return false;
    }
    SettingArgumentMap arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    for (const auto& [key, argument] : arguments)
    {
        bool valid = false;
        if (key == L"templateId")
        {
            valid = TextUpTo(*argument, 1, 1024);
        }
        else if (key == L"templateWidth" || key == L"templateHeight")
        {
            valid = IntegerIn(*argument, 1, 8192);
        }
        else if (key.starts_with(L"dataBinding.field.") && (key.ends_with(L".property") || key.ends_with(L".format")))
        {
            // The field name between prefix and suffix is not checked against the template here;
            // just the key length, the suffix and the text length are.
            valid = key.size() <= 540 && TextUpTo(*argument, 0, 4096);
        }
        else
        {
            valid = TemplateOverride(key, *argument, fromDesktop);
        }
        if (!valid)
        {
            return false;
        }
    }
    // Whenever the settings are complete or the options word is 0, templateId is required. An
    // update with word 1 may send templateWidth alone; the same update with word 0 is refused.
    return !(complete || options == 0) || arguments.count(L"templateId") != 0;
}

// Three keys are known and none may repeat, hence the limit of three settings. The mode and the
// tab key are checked for being texts, not for their content.
bool ValidateOBrowserCaptureSettings(const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate)
{
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u) || payload.settingCount < 1 || payload.settingCount > 3 ||
        payload.settings == nullptr)
    {
        return false;
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*> arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    for (const auto& [key, argument] : arguments)
    {
        // An unknown key falls into the second branch, matches neither name and is refused.
        const bool valid = key == L"captureAudio" ? ValidBoolean(*argument)
                                                  : (key == L"captureMode" || key == L"tabKey") && argument->kind == 4;
        if (!valid)
        {
            return false;
        }
    }
    return true;
}

// Serves two forms. With a reference in text7, address and style come from that saved browser
// source and the command may add numeric and Boolean settings; without one, the settings stand
// alone. The limit of 13 is the eight keys of BrowserNumber plus the five checked in the loop
// below.
bool PrepareBrowserSourceSettings(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                  const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                  bool fromDesktop, ConfiguredSourceWrite& write)
{
    const std::wstring reference = PayloadText(payload.text7);
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u) || payload.settingCount > 13 ||
        (payload.settings == nullptr && payload.settingCount != 0) || reference.size() > 512)
    {
        return false;
    }
    // Without a reference there must be at least one setting, and a create from outside the
    // desktop is refused because it could not name its page.
    if (reference.empty() && (payload.settingCount == 0 || (isCreate && !fromDesktop)))
    {
        return false;
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*> arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    std::optional<std::int64_t> requested;
    for (const auto& [key, argument] : arguments)
    {
        std::optional<bool> valid;
        if (BrowserNumber(key, *argument, valid))
        {
            if (!*valid)
            {
                return false;
            }
            if (key == L"pagePermissionLevel")
            {
                requested = argument->int64Value;
            }
            continue;
        }
        // Address, file path, style sheet, local file flag and refresh serial are accepted from
        // the desktop alone, and not beside a reference, whose own values are written further
        // down.
        if (!fromDesktop || !reference.empty())
        {
            return false;
        }
        if (key == L"localFile")
        {
            valid = ValidBoolean(*argument);
        }
        else if (key == L"refreshSerial")
        {
            valid = IntegerIn(*argument, 0, 4294967295LL);
        }
        else if (key == L"url")
        {
            valid = TextUpTo(*argument, 0, 4096);
        }
        else if (key == L"localFilePath")
        {
            valid = TextUpTo(*argument, 0, 32768);
        }
        else if (key == L"customCss")
        {
            valid = TextUpTo(*argument, 0, 1048576);
        }
        if (!valid.value_or(false))
        {
            return false;
        }
    }
    if (!fromDesktop)
    {
        write.failureMessageKey = L"automation.source.settings.replace.failed";
    }
    if (reference.empty())
    {
        // With no saved page to take a ceiling from, a caller other than the desktop may only
        // lower the page permission to 0 or leave it out.
        return !requested || fromDesktop || *requested == 0;
    }
    const OrvexRuntimeCoreSourceView* page = FindConfiguredSource(snapshot, reference, SourceType::Browser);
    if (page == nullptr)
    {
        return false;
    }
    const SourceSettings settings = SettingsOf(*page);
    const std::wstring address = ConfiguredBrowserSourceAddress(settings);
    if (address.empty())
    {
        return false;
    }
    const bool local = BrowserSourceUsesLocalFile(settings);
    const std::int64_t level = ConfiguredBrowserSourcePermission(settings);
    // The saved page's level is the ceiling for every origin. If the page has level 3, a request
    // for 2 passes and one for 4 is refused; a page without a level counts as 1.
    if (requested && *requested > level)
    {
        return false;
    }
    write.typedSettings.emplace_back(L"localFile", local);
    // A requested level is already in the payload, so the page's own level is added only when none
    // was sent; adding both would repeat the key.
    if (!requested)
    {
        write.typedSettings.emplace_back(L"pagePermissionLevel", level);
    }
    // Address and file path are both written, the unused one empty, so the two agree with the
    // localFile flag above.
    write.textSettings.emplace_back(L"url", local ? std::wstring() : address);
    write.textSettings.emplace_back(L"localFilePath", local ? address : std::wstring());
    write.textSettings.emplace_back(L"customCss", SettingText(settings, L"customCss"));
    return true;
}

// Turns a one-based position into a zero-based index: "1" gives 0 and "4096" gives 4095, while
// "0", "4097" and an empty text give none. The limit of four characters also keeps the sum from
// overflowing; leading zeros are accepted, so "007" gives 6.
std::optional<std::size_t> SlideShowItemOrdinal(std::wstring_view text) noexcept
{
    if (text.empty() || text.size() > 4)
    {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (const wchar_t digit : text)
    {
        if (digit < L'0' || digit > L'9')
        {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::size_t>(digit - L'0');
    }
    if (value < 1 || value > 4096)
    {
        return std::nullopt;
    }
    return value - 1;
}

// The first available transition marked as default wins, otherwise the first available one, or
// null if there is none. The pointer refers into the snapshot and must not outlive it.
const OrvexRuntimeCoreSavedSceneTransitionView* DefaultContentTransition(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                                       std::wstring_view collectionId) noexcept
{
    const OrvexRuntimeCoreSavedSceneTransitionView* first = nullptr;
    for (std::uint64_t index = 0; index < snapshot.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& transition = snapshot.savedSceneTransitions[index];
        if (!ContentTransitionAvailable(transition, collectionId))
        {
            continue;
        }
        if (transition.isDefault != 0)
        {
            return &transition;
        }
        if (first == nullptr)
        {
            first = &transition;
        }
    }
    return first;
}

// Rebuilds the ordered list of paths from the item settings of a saved show. The map sorts by
// number, so item10Path follows item2Path whatever the order of the settings.
std::vector<std::wstring> ReadSlideShowItems(const OrvexRuntimeCoreSourceView& source)
{
    const SourceSettings settings = SettingsOf(source);
    std::optional<std::int64_t> count = ReadSourceNumber(settings, L"itemCount");
    // A count outside -1 to 4096 is treated like a missing one; -1 stands for an unknown count
    // from here on.
    if (count && (*count < -1 || *count > 4096))
    {
        count = -1;
    }
    const std::int64_t given = count.value_or(-1);
    const std::int64_t limit = given >= 0 ? given : 4096;
    std::map<std::int64_t, std::wstring> items;
    for (const OrvexRuntimeCoreSourceSettingView& setting : settings)
    {
        const std::wstring key = ViewText(setting.key);
        if (key.size() <= 8 || !key.starts_with(L"item") || !key.ends_with(L"Path") || setting.kind != 4)
        {
            continue;
        }
        const std::wstring digits = key.substr(4, key.size() - 8);
        // Nine digits at most keep stoll within range, and the digit test keeps it from throwing.
        if (digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        {
            continue;
        }
        const std::int64_t number = std::stoll(digits);
        // Building the key again from the number rejects other spellings such as item01Path, which
        // would otherwise compete with item1Path.
        if (number < limit && key == L"item" + std::to_wstring(number) + L"Path")
        {
            items.emplace(number, ViewText(setting.textValue));
        }
    }
    std::vector<std::wstring> result;
    // With a known count, gaps and empty paths are skipped; without one, the list ends at the
    // first gap. Items 0 and 2 give two paths under a count of 3, but just the first when the
    // count is missing.
    if (given >= 0)
    {
        for (const auto& [number, path] : items)
        {
            if (!path.empty())
            {
                result.push_back(path);
            }
        }
        return result;
    }
    for (std::int64_t number = 0;; ++number)
    {
        const auto found = items.find(number);
        if (found == items.end() || found->second.empty())
        {
            return result;
        }
        result.push_back(found->second);
    }
}

// An empty id means no sound and passes without asking the runtime. Any other must be among the
// choices the runtime lists for the collection, and a failed read of that list refuses it.
bool ContentTransitionSoundAvailable(CommandRegistry& registry, std::wstring_view collectionId,
                                     std::wstring_view soundId)
{
    if (soundId.empty())
    {
        return true;
    }
    Core::Security::JsonValue choices;
    if (!ReadTransitionSoundChoices(registry.Runtime(), ORVEX_RUNTIME_TRANSITION_SOUND_PROGRAM,
                                    std::wstring(collectionId), choices))
    {
        return false;
    }
    LocalControlCommandField sounds;
    AppendTransitionSoundChoices(sounds, choices, "sounds");
    for (const LocalControlCommandOption& option : sounds.options)
    {
        if (option.value == soundId)
        {
            return true;
        }
    }
    return false;
}

// Accepts three forms: the desktop's complete list of item paths, an item list built from saved
// sources (text7 a show, text8 an image, the text list an order), and an update of plain settings.
// Only the second form fills write.items, because in the first the paths already stand in the
// payload.
bool ValidateSlideShowSettings(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                               std::wstring_view collectionId, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, ConfiguredSlideShowWrite& write)
{
    const std::wstring reference = PayloadText(payload.text7);
    const std::wstring image = PayloadText(payload.text8);
    const std::uint32_t order = KindInteger(payload);
    const std::uint32_t options = SettingsOptionsWord(payload);
    const bool itemsGiven = !reference.empty() || !image.empty() || order == 1;
    // The options word 0 on a desktop update marks a full replacement; word 1 marks a partial
    // change.
    const bool desktopCompleteUpdate = fromDesktop && !isCreate && !itemsGiven && options == 0;
    const bool complete = fromDesktop && !itemsGiven && (isCreate || desktopCompleteUpdate);
    if (reference.size() > 512 || image.size() > 512 || order > 1 || payload.textCount > 4096 ||
        (payload.textCount != 0 && (order != 1 || payload.textList == nullptr)))
    {
        return false;
    }
    // The complete form allows 4096 paths, itemCount and the eight other settings, together 4105.
    if (payload.settingCount > (complete ? 4105u : 8u) || (payload.settings == nullptr && payload.settingCount != 0))
    {
        return false;
    }
    if (isCreate ? options != 0 : (options != 1 && !desktopCompleteUpdate))
    {
        return false;
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*> arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    // Removes each argument as it is handled, so that whatever remains in the map at the end is an
    // unknown or misplaced key and refuses the command.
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
    for (const SettingMember& member : MediaSourceVocabulary(SourceType::ImageSlideShow)->members)
    {
        if (const OrvexRuntimeCoreSourceSettingArg* argument = take(Wide(member.key)))
        {
            // Switches are also accepted as the integers 0 and 1, unlike in the other validators
            // here.
            const bool valid =
                member.kind == MemberKind::Boolean
                    ? ValidBoolean(*argument) || (argument->kind == 2 && argument->int64Value >= 0 && argument->int64Value <= 1)
                    : IntegerIn(*argument, static_cast<std::int64_t>(member.minimum),
                                static_cast<std::int64_t>(member.maximum));
            if (!valid)
            {
                return false;
            }
        }
    }
    // Must run before the loop below takes the transition out of the map; afterwards the key would
    // look missing even when it was sent.
    if (isCreate && arguments.count(L"transition") == 0)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView* fallback = DefaultContentTransition(snapshot, collectionId);
        if (fallback == nullptr)
        {
            return false;
        }
        write.transition = ViewText(fallback->id);
    }
    for (const SlideShowChoice& choice : SlideShowChoices())
    {
        const OrvexRuntimeCoreSourceSettingArg* argument = take(choice.settingKey);
        if (argument == nullptr)
        {
            continue;
        }
        if (!TextUpTo(*argument, 0, 512))
        {
            return false;
        }
        const std::wstring value = PayloadText(argument->textValue);
        bool valid = false;
        if (choice.settingKey == L"transition")
        {
            valid = ContentTransitionUsable(snapshot, collectionId, value);
        }
        else if (choice.settingKey == L"contentTransitionSound")
        {
            // The desktop's sound id is accepted without asking the runtime for its list.
            valid = fromDesktop || ContentTransitionSoundAvailable(registry, collectionId, value);
        }
        else
        {
            for (const ChoiceOption& option : choice.options)
            {
                valid = valid || option.value == value;
            }
        }
        if (!valid)
        {
            return false;
        }
    }
    if (complete)
    {
        const OrvexRuntimeCoreSourceSettingArg* count = take(L"itemCount");
        if (count == nullptr || !IntegerIn(*count, 1, 4096))
        {
            return false;
        }
        // Every index below the count needs a path that is not empty. With itemCount 2, item0Path
        // and item1Path are required, and an extra item2Path stays in the map and is refused
        // below.
        for (std::int64_t index = 0; index < count->int64Value; ++index)
        {
            const OrvexRuntimeCoreSourceSettingArg* path = take(L"item" + std::to_wstring(index) + L"Path");
            if (path == nullptr || !TextUpTo(*path, 1, 32768))
            {
                return false;
            }
        }
        return arguments.empty();
    }
    if (!arguments.empty() || (isCreate && !itemsGiven))
    {
        return false;
    }
    if (!itemsGiven)
    {
        return payload.settingCount > 0;
    }
    std::vector<std::wstring> base;
    // The list to start from is the referenced show, or on an update the show being edited
    // (text1). A create without a reference starts empty and so depends on the image.
    const std::wstring baseId = !reference.empty() ? reference : (isCreate ? std::wstring() : PayloadText(payload.text1));
    if (!baseId.empty())
    {
        const OrvexRuntimeCoreSourceView* show = FindConfiguredSource(snapshot, baseId, SourceType::ImageSlideShow);
        if (show == nullptr)
        {
            return false;
        }
        base = ReadSlideShowItems(*show);
    }
    std::vector<std::wstring> items;
    // The order picks from the base list by one-based position: "3", "1" on a, b, c gives c, a.
    // Positions left out drop their items, repeated ones duplicate them, and one past the end
    // refuses the command.
    if (order == 1)
    {
        for (std::uint64_t index = 0; index < payload.textCount; ++index)
        {
            const std::optional<std::size_t> ordinal = SlideShowItemOrdinal(PayloadText(payload.textList[index]));
            if (!ordinal || *ordinal >= base.size())
            {
                return false;
            }
            items.push_back(base[*ordinal]);
        }
    }
    else
    {
        items = base;
    }
    if (!image.empty())
    {
        const OrvexRuntimeCoreSourceView* picture = FindConfiguredSource(snapshot, image, SourceType::Image);
        // The image is appended after any reordering, so 4095 items are the most that leave room
        // for it under the limit of 4096.
        if (picture == nullptr || items.size() > 4095)
        {
            return false;
        }
        const std::wstring path = ConfiguredSourceAssetPath(SettingsOf(*picture), L"filePath");
        if (path.empty())
        {
            return false;
        }
        items.push_back(path);
    }
    if (items.empty())
    {
        return false;
    }
    write.items = std::move(items);
    return true;
}

// Checks the group, content transition and sound of a dynamic media command, and adds what the
// payload lacks. Keys are not tested for repeats here: the lookup takes the first match.
bool ValidateDynamicMediaScope(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                               std::wstring_view collectionId, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, ConfiguredSourceWrite& write)
{
    const std::wstring groupId = PayloadText(payload.text7);
    const auto argument = [&](std::wstring_view key) -> const OrvexRuntimeCoreSourceSettingArg*
    {
        for (const OrvexRuntimeCoreSourceSettingArg& setting : ArgumentsOf(payload))
        {
            if (PayloadText(setting.key) == key)
            {
                return &setting;
            }
        }
        return nullptr;
    };
    const OrvexRuntimeCoreSourceSettingArg* group = argument(L"group");
    // The group may be given by id in text7 or by name as a setting, but not both, since they
    // could disagree.
    if (groupId.size() > 512 || (!groupId.empty() && group != nullptr))
    {
        return false;
    }
    // The id is resolved to the group's name, which is what the write carries.
    if (!groupId.empty() &&
        !GroupOfCollection(snapshot, collectionId,
                           [&](const OrvexRuntimeCoreDynamicSourceGroupView& row) { return ViewEquals(row.id, groupId); },
                           &write.group))
    {
        return false;
    }
    if (group != nullptr)
    {
        // Names are compared in lower case, so the command's spelling need not match the group's.
        // Nothing is written, because the name is already in the payload.
        const std::wstring wanted = Core::Text::LowerCodePoints(PayloadText(group->textValue));
        if (!GroupOfCollection(snapshot, collectionId,
                               [&](const OrvexRuntimeCoreDynamicSourceGroupView& row)
                               { return Core::Text::LowerCodePoints(ViewText(row.name)) == wanted; },
                               nullptr))
        {
            return false;
        }
    }
    if (const OrvexRuntimeCoreSourceSettingArg* transition = argument(L"contentTransition"))
    {
        if (!ContentTransitionUsable(snapshot, collectionId, PayloadText(transition->textValue)))
        {
            return false;
        }
    }
    else if (isCreate)
    {
        // A create must end up with a transition; without a usable one in the collection it is
        // refused. An update that sends none passes and writes none.
        const OrvexRuntimeCoreSavedSceneTransitionView* fallback = DefaultContentTransition(snapshot, collectionId);
        if (fallback == nullptr)
        {
            return false;
        }
        write.contentTransition = ViewText(fallback->id);
    }
    // The sound is checked against the runtime's list for origins other than the desktop, as in
    // the slide show check.
    if (!fromDesktop)
    {
        write.failureMessageKey = L"automation.sourceDynamicMedia.saveFailed";
        if (const OrvexRuntimeCoreSourceSettingArg* sound = argument(L"contentTransitionSound"))
        {
            if (!ContentTransitionSoundAvailable(registry, collectionId, PayloadText(sound->textValue)))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation
