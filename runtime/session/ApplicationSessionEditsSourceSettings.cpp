// Updating the settings of one source: merged with or replacing the stored list,
// pruned of what the update makes stale, credentials kept out, judged by the provider
// and committed in one core change under the settings commit mutex.

#include "runtime/session/ApplicationSessionEditsSourceSettings.h"
#include "runtime/session/SpeechLiveCaptionDemand.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/SourceCredentials.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include "foundation/security/SecureErase.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Values of source_type_value that get special handling below: the text type for content-only
// updates, the other three for pruning settings an update makes stale.
constexpr std::uint32_t TextSourceType = 8;
constexpr std::uint32_t ImageSlideShowType = 23;
constexpr std::uint32_t PlatformChatType = 26;
constexpr std::uint32_t WidgetType = 87;

// Returns the first setting with exactly this key, or null. The pointer leads into the given list,
// so it must not be used after that list grows, shrinks or is destroyed.
const Core::SourceSettingRecord* FindSetting(const std::vector<Core::SourceSettingRecord>& settings,
                                             std::wstring_view key) noexcept
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// A missing setting, or one of another kind, counts as false; a text value "true" does not pass.
bool HasTrueBoolean(const std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key) noexcept
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Boolean && setting->value.booleanValue;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    // substr cuts the count down to the text's length, so a text shorter than the prefix compares
    // unequal and does not throw.
    return text.substr(0, prefix.size()) == prefix;
}

// The number of "item<digits>Path", saturated at the largest value; none otherwise.
bool TrySlideShowItemNumber(std::wstring_view key, std::uint64_t& number) noexcept
{
    constexpr std::wstring_view prefix = L"item";
    constexpr std::wstring_view suffix = L"Path";
    // The size test demands at least one character between prefix and suffix, so "itemPath" is
    // refused. It also guarantees that the lengths subtracted below cannot wrap around.
    if (key.size() <= prefix.size() + suffix.size() || !StartsWith(key, prefix) ||
        key.substr(key.size() - suffix.size()) != suffix)
    {
        return false;
    }
    const std::wstring_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    number = 0;
    for (const wchar_t digit : digits)
    {
        if (digit < L'0' || digit > L'9')
        {
            return false;
        }
        const std::uint64_t value = static_cast<std::uint64_t>(digit - L'0');
        // The limit is tested before multiplying, so the number cannot wrap to a small one and
        // make a huge item look like an early one. With 1844674407370955161 so far, a next digit
        // of 5 still gives the exact maximum, while 6 saturates. Once saturated, further digits
        // leave it at the maximum.
        number = number > (std::numeric_limits<std::uint64_t>::max() - value) / 10
                     ? std::numeric_limits<std::uint64_t>::max()
                     : number * 10 + value;
    }
    return true;
}

// Compares the update with the stored definition, not with the merged list, which already holds
// the new value. A source without a stored templateId counts as replaced.
bool TemplateReplaced(const Core::SourceDefinitionRecord& stored, const Core::SourceSettingRecord& update) noexcept
{
    const Core::SourceSettingRecord* current = FindSetting(stored.settings, L"templateId");
    return current == nullptr || !current->value.Equals(update.value);
}

// Overwrites the characters in place and leaves the length as it was. The size is multiplied by
// the width of wchar_t because the erase counts bytes.
void WipeText(std::wstring& text) noexcept
{
    ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size() * sizeof(wchar_t));
}

} // namespace

// Lays the updates over the existing list: a known key is replaced where it stands, a new one is
// appended. Existing a=1, b=2 with updates b=3, c=4 gives a=1, b=3, c=4. On a duplicate key it
// fails with `merged` partly updated, so the caller must discard that list and wipe any credential
// in it.
Core::CoreResult MergeSourceSettingUpdates(const std::vector<Core::SourceSettingRecord>& existing,
                                           const std::vector<Core::SourceSettingRecord>& updates,
                                           std::vector<Core::SourceSettingRecord>& merged)
{
    merged = existing;
    for (std::size_t index = 0; index < updates.size(); ++index)
    {
        const Core::SourceSettingRecord& update = updates[index];
        // Searches only the updates before this one. Looking in `merged` would not do, since a key
        // found there may simply be a stored setting that is being replaced.
        const auto seen =
            std::find_if(updates.begin(), updates.begin() + static_cast<std::ptrdiff_t>(index),
                         [&](const Core::SourceSettingRecord& earlier) { return earlier.key == update.key; });
        if (seen != updates.begin() + static_cast<std::ptrdiff_t>(index))
        {
            return Core::CoreFailure(Core::CoreErrorCode::InvalidArgument,
                                     L"A source setting update contains duplicate keys.", update.key);
        }
        const auto stored =
            std::find_if(merged.begin(), merged.end(),
                         [&](const Core::SourceSettingRecord& setting) { return setting.key == update.key; });
        if (stored != merged.end())
        {
            *stored = update;
        }
        else
        {
            merged.push_back(update);
        }
    }
    return Core::CoreOk();
}

// Runs after the merge, on the merged list. The updates are passed separately because they show
// what this call changed, which the merged list no longer tells. Only slide shows, platform chats
// and widgets are pruned; other types return untouched.
void PruneMergedSourceSettings(const Core::SourceDefinitionRecord& stored,
                               const std::vector<Core::SourceSettingRecord>& updates,
                               std::vector<Core::SourceSettingRecord>& settings)
{
    if (stored.source_type_value == ImageSlideShowType)
    {
        const Core::SourceSettingRecord* count = FindSetting(updates, L"itemCount");
        // A missing count, one of another kind or a negative one prunes nothing. The sign test
        // also has to come before the cast, which would turn -1 into a huge limit.
        if (count != nullptr && count->value.kind == Core::SettingValueKind::Int64 && count->value.int64Value >= 0)
        {
            const auto limit = static_cast<std::uint64_t>(count->value.int64Value);
            // Item numbers start at 0, so a count of 3 keeps item0Path to item2Path and removes
            // item3Path onward, even if the same update sent it. Keys of any other shape stay.
            std::erase_if(settings,
                          [&](const Core::SourceSettingRecord& setting)
                          {
                              std::uint64_t number = 0;
                              return TrySlideShowItemNumber(setting.key, number) && number >= limit;
                          });
        }
        return;
    }
    const Core::SourceSettingRecord* templateId = FindSetting(updates, L"templateId");
    if (stored.source_type_value != PlatformChatType && stored.source_type_value != WidgetType)
    {
        return;
    }
    // The keys this update sends are given to the pruning rules as the ones to keep, so values
    // sent along with a new template are told apart from leftovers of the old one.
    Core::TemplateSettingKeys keep;
    for (const Core::SourceSettingRecord& update : updates)
    {
        keep.insert(update.key);
    }
    if (stored.source_type_value == PlatformChatType)
    {
        // Sending the template that is already stored is no replacement and leaves the chat's
        // settings alone. A templateId that is not a text prunes nothing either.
        if (templateId != nullptr && templateId->value.kind == Core::SettingValueKind::Text &&
            TemplateReplaced(stored, *templateId))
        {
            std::erase_if(settings, [&](const Core::SourceSettingRecord& setting)
                          { return Core::PruneReplacedPlatformChatTemplateSettings(setting, keep); });
        }
        return;
    }
    Core::WidgetTemplatePrune prune;
    if (templateId != nullptr && TemplateReplaced(stored, *templateId))
    {
        // A new template marks all four groups of widget settings for pruning, since each of them
        // may belong to the old template.
        prune = {true, true, true, true};
    }
    else
    {
        // With the template unchanged, a group is pruned only when the update sends that group's
        // count, which means its list is being written anew. An update with customEvents.count
        // alone leaves the element and effect overrides unmarked.
        prune.customEvents = FindSetting(updates, L"customEvents.count") != nullptr;
        prune.elementOverrides = FindSetting(updates, L"templateOverride.element.count") != nullptr;
        prune.effectOverrides = FindSetting(updates, L"templateOverride.effect.count") != nullptr;
    }
    std::erase_if(settings, [&](const Core::SourceSettingRecord& setting)
                  { return Core::PruneWidgetTemplateSettings(setting, keep, prune); });
}

// Settles which credential settings go on to the provider and the core. A new plain value drops
// the id of the old credential; without one, the id is taken from the stored definition alone.
// Providers without a credential family pass through unchanged.
void PrepareCredentialUpdate(const Core::SourceDefinitionRecord& stored,
                             const std::vector<Core::SourceSettingRecord>& updates,
                             std::vector<Core::SourceSettingRecord>& settings)
{
    const Core::SourceCredentialFamily* family = Core::FindSourceCredentialFamily(stored.provider_key);
    if (family == nullptr)
    {
        return;
    }
    const auto named = [&](std::wstring_view key)
    { return [key](const Core::SourceSettingRecord& setting) { return setting.key == key; }; };
    if (FindSetting(updates, family->valueKey) != nullptr)
    {
        // The id belongs to the credential being replaced. The plain value stays in the list for
        // now, which is why SetCoreSourceSettings wipes its copies on the way out.
        std::erase_if(settings, named(family->idKey));
        return;
    }
    // An id sent by the caller is removed too and the stored one put back, so an update cannot
    // point the source at another credential. It also keeps the credential when a full replacement
    // omits the id. If none was stored, the list ends with neither key.
    std::erase_if(settings, [&](const Core::SourceSettingRecord& setting)
                  { return setting.key == family->valueKey || setting.key == family->idKey; });
    if (const Core::SourceSettingRecord* id = FindSetting(stored.settings, family->idKey))
    {
        settings.push_back(*id);
    }
}

// Erases only the text under the family's value key; the id and all other settings keep their
// contents, and the list keeps its entries.
void WipeCredentialTexts(const std::wstring& providerKey, std::vector<Core::SourceSettingRecord>& settings) noexcept
{
    const Core::SourceCredentialFamily* family = nullptr;
    // The function is noexcept, so an exception escaping from the lookup would end the program; it
    // is caught here instead.
    try
    {
        family = Core::FindSourceCredentialFamily(providerKey);
    }
    catch (...)
    {
        return;
    }
    if (family == nullptr)
    {
        return;
    }
    for (Core::SourceSettingRecord& setting : settings)
    {
        if (setting.key == family->valueKey)
        {
            WipeText(setting.value.textValue);
        }
    }
}

// For a list whose provider is not known to the caller: each family is tried in turn, and a pass
// whose value key is not in the list changes nothing.
void WipeCredentialTexts(std::vector<Core::SourceSettingRecord>& settings) noexcept
{
    // One provider key per family: the SRT input, the RIST input and the first network
    // input type.
    const Core::SourceTypeMetadataRecord* network = Core::SourceTypeRegistry::FindByValue(46);
    WipeCredentialTexts(L"SrtInput", settings);
    WipeCredentialTexts(L"RistInput", settings);
    if (network != nullptr)
    {
        try
        {
            WipeCredentialTexts(std::wstring(network->name), settings);
        }
        catch (...)
        {
        }
    }
}

// Reads the stored definition, tests the caller's conditions, builds the new list in a copy, has
// the provider judge it and only then commits. Every return before the commit leaves the stored
// source as it was. With `merge` the settings are laid over the stored ones, otherwise they
// replace them. EditMotionSourceData passes the definition it judged as `expectedDefinition`.
RuntimeResult ApplicationSession::SetCoreSourceSettings(const std::wstring& sourceId,
                                                        const std::vector<Core::SourceSettingRecord>& settings,
                                                        bool merge, bool textContentOnly,
                                                        const Core::SourceDefinitionRecord* expectedDefinition)
{
    // Held until the method returns, so reading, merging and committing form one step for everyone
    // who takes this mutex. Locking only the commit would let two merges start from the same list
    // and lose one of them.
    std::lock_guard commit(settingsCommitMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // The shared pointer must live as long as `stored`, which points into this snapshot.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::SourceDefinitionRecord* stored = domain ? Core::FindSourceDefinition(*domain, sourceId) : nullptr;
    if (stored == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, L"Core source definition was not found for source settings update.");
    }
    if (expectedDefinition != nullptr)
    {
        const bool activeCollection =
            std::any_of(domain->collections.begin(), domain->collections.end(),
                        [&](const Core::CollectionRecord& collection)
                        { return collection.is_active && collection.id == stored->collection_id; });
        // The whole record is compared, not just its settings, so a rename in the meantime also
        // refuses the edit. So does its collection no longer being active.
        if (!(*stored == *expectedDefinition) || !activeCollection)
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"automation.motion.source.data.changed"));
        }
    }
    // A content-only update is for text sources that do not read from a file. The stored settings
    // decide this, so an update cannot switch readFromFile off and change the text in the same
    // call.
    if (textContentOnly &&
        (stored->source_type_value != TextSourceType || HasTrueBoolean(stored->settings, L"readFromFile")))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"automation.sourceText.fileModeProtected"));
    }
    // True only for a merge of exactly one Boolean. In all other cases singleKey is empty, so none
    // of the shortcuts keyed on it applies.
    const bool single = merge && settings.size() == 1 && settings.front().value.kind == Core::SettingValueKind::Boolean;
    const std::wstring_view singleKey = single ? std::wstring_view(settings.front().key) : std::wstring_view();
    // The flags take the core's flag operation. Spotlight effects, zooms and sounds need
    // guest control, which this session does not run.
    if (single && expectedDefinition == nullptr && !textContentOnly &&
        (singleKey == L"behavior.gerro" || singleKey == L"behavior.spotlight"))
    {
        // Leaves before merging, pruning and provider judgement; the core's flag operation is
        // given just the key and its value.
        return CompleteCoreOperation(
            core->SetSourceMetadataFlag(sourceId, settings.front().key, settings.front().value.booleanValue));
    }
    // This one still goes through the merge below, but skips the provider's judgement and is
    // announced to the core as a toggle.
    const bool flexibleToggle = single && singleKey == L"behavior.flexy";
    // Switching a subtitle source's live captions alone: switching them on needs a demand
    // the speech tools can follow; switching them off needs no provider.
    const bool captionSwitch = single && singleKey == L"liveCaptionsEnabled" &&
                               stored->source_type_value == static_cast<std::uint32_t>(Core::SourceType::Subtitle);
    const bool captionsOn = captionSwitch && settings.front().value.booleanValue;

    // The snapshot is shared and const, so the new settings are built in a copy of the whole
    // record, which the provider then judges.
    Core::SourceDefinitionRecord updated = *stored;
    if (merge)
    {
        if (const Core::CoreResult merged = MergeSourceSettingUpdates(stored->settings, settings, updated.settings);
            !merged.Succeeded())
        {
            // The Wipe guard below does not exist yet at this point, so the partly merged list has
            // to be wiped by hand.
            WipeCredentialTexts(stored->provider_key, updated.settings);
            return CoreResultToRuntimeStatus(merged);
        }
        PruneMergedSourceSettings(*stored, settings, updated.settings);
    }
    else
    {
        // Stored keys missing from the new list are dropped, so there is nothing stale to prune.
        updated.settings = settings;
    }
    // Must follow both branches: run before them, its changes would be overwritten by the merge or
    // the replacement.
    PrepareCredentialUpdate(*stored, settings, updated.settings);

    // The copies made here may hold a plain credential: wiped on every way out.
    struct Wipe
    {
        // The guard holds references, so it has to be declared after `updated` and `domain`.
        // Locals are destroyed in reverse order, which makes the wipe run while both still exist.
        const std::wstring& providerKey;
        std::vector<Core::SourceSettingRecord>& settings;
        ~Wipe() { WipeCredentialTexts(providerKey, settings); }
    } wipe{stored->provider_key, updated.settings};

    if (captionsOn)
    {
        // Built from the updated definition, so the caption switch is already on in it. Only
        // whether a demand can be built matters; the demand itself is dropped.
        SpeechLiveCaptionDemandSnapshot demand;
        if (!TryBuildSpeechLiveCaptionDemandFromSubtitleSource(updated, demand))
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.bee6c87e33cd968b"));
        }
    }
    // The flexible toggle and switching captions off go ahead without a catalog. Other updates of
    // a provider-backed type fail if there is none.
    if (!flexibleToggle && !(captionSwitch && !captionsOn) &&
        Core::SourceTypeRegistry::IsProviderBacked(static_cast<Core::SourceType>(stored->source_type_value)))
    {
        Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
        if (catalog == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
        }
        // The first active layout supplies the render context for the judgement. With no active
        // layout the pointer stays null and is passed on as such.
        const Core::LayoutRecord* active = nullptr;
        for (const Core::LayoutRecord& layout : domain->layouts)
        {
            if (layout.is_active)
            {
                active = &layout;
                break;
            }
        }
        // A second copy of the settings in the provider's own form, which the first guard does not
        // reach; hence a guard of its own. It looks up the family once, and a null family makes
        // its loop wipe nothing.
        Providers::SourceProviderSettings judged = Providers::ToProviderSettings(updated.settings);
        struct WipeJudged
        {
            const Core::SourceCredentialFamily* family;
            Providers::SourceProviderSettings& settings;
            ~WipeJudged()
            {
                for (Providers::SourceProviderSetting& setting : settings)
                {
                    if (family != nullptr && setting.key == family->valueKey)
                    {
                        WipeText(setting.textValue);
                    }
                }
            }
        } wipeJudged{Core::FindSourceCredentialFamily(stored->provider_key), judged};
        const RuntimeResult verdict = SourceProviderResultToRuntime(
            catalog->ValidateSettings(updated, judged, SourceProviderRenderContextFromLayout(*domain, active, {}, 0)));
        // A refusal returns before the core is asked to store anything, and both guards still run.
        if (verdict.Failed())
        {
            return verdict;
        }
    }
    // A merged list was worked out from the stored one, so the stored list goes along as the state
    // it rests on. A plain replacement without an expected definition depends on no earlier list
    // and passes null.
    const std::vector<Core::SourceSettingRecord>* previous =
        merge || expectedDefinition != nullptr ? &stored->settings : nullptr;
    const std::wstring expectedCollection = expectedDefinition != nullptr ? stored->collection_id : std::wstring();
    // The commit finishes before the locals are destroyed, so the core still reads the full
    // credential text and the wipes follow.
    return CompleteCoreOperation(
        core->SetSourceDefinitionSettings(sourceId, updated.settings, previous, flexibleToggle, expectedCollection));
}

} // namespace Orvex::Native::Runtime
