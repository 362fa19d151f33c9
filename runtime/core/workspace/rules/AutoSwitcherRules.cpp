/*
 * Checks and normalizes Auto Switchers, either a single one or the whole list of a snapshot.
 * NormalizeAgainst holds the rules for a switcher and passes its items to NormalizeItem, which
 * sends each item's transition through the scene override normalization. The single form tests
 * uniqueness against the switchers in the snapshot; EnsureAutoSwitchers tests each switcher
 * against those it has already kept and replaces the stored list only after all have been handled.
 * Collections and scenes are looked up in the same snapshot, so they have to be in place
 * beforehand.
 */
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"

#include <algorithm>
#include <span>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kManualRunTrigger = 0;
constexpr std::uint32_t kHighestRunTrigger = 2;
constexpr std::uint32_t kHighestDisplayType = 3;
// Item times are in milliseconds, from a tenth of a second to one hour.
constexpr std::uint32_t kShortestItemMs = 100;
constexpr std::uint32_t kLongestItemMs = 3600000;
constexpr std::uint32_t kLatestStartMs = 3600000;
constexpr std::uint32_t kLongestTransitionMs = 60000;
constexpr wchar_t kDefaultSwitcherName[] = L"Auto Switcher";

// Stored values are signed; the limits are on their unsigned reading.
std::uint32_t Unsigned(std::int32_t value) noexcept
{
    // A negative value wraps to a huge one, so a single upper limit catches it too: -1 reads as
    // 4294967295.
    return static_cast<std::uint32_t>(value);
}

bool NameTakenAmong(std::span<const AutoSwitcherRecord> switchers, std::wstring_view collectionId,
                    std::wstring_view name, std::wstring_view excludedId) noexcept
{
    // The excluded id lets a switcher keep its own name when it is checked against a list that
    // already holds it. Collection ids must match exactly, while names match without regard to
    // ASCII case.
    return std::any_of(switchers.begin(), switchers.end(), [&](const AutoSwitcherRecord& switcher) {
        return switcher.collection_id == collectionId && switcher.id != excludedId &&
               EqualIgnoreCase(switcher.name, name);
    });
}

// Rewrites the item in place. The switcher must already have its final id and collection id,
// because the item takes over the first and its scene is looked up in the second.
CoreResult NormalizeItem(const DomainSnapshot& snapshot, const AutoSwitcherRecord& switcher,
                         AutoSwitcherItemRecord& item, DomainIdRandomSource& random)
{
    item.id = TrimWhitespace(item.id);
    if (item.id.empty())
    {
        item.id = GenerateDomainId(L"aswi", random);
        if (item.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core could not allocate an Auto Switcher item id.");
        }
    }
    // Whatever owner id the item carried is overwritten, so an item cannot point to another
    // switcher.
    item.auto_switcher_id = switcher.id;
    item.scene_id = TrimWhitespace(item.scene_id);
    if (!SceneBelongsToCollection(snapshot, item.scene_id, switcher.collection_id))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core Auto Switcher item scene does not belong to the switcher collection.");
    }
    if (Unsigned(item.display_type) > kHighestDisplayType)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher item display type is not supported.");
    }
    const std::uint32_t duration = Unsigned(item.duration_ms);
    // Refused, not clamped: 99 and 3600001 fail, 100 and 3600000 pass, and a negative duration
    // fails as a huge unsigned one.
    if (duration < kShortestItemMs || duration > kLongestItemMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.97ff136f23386556");
    }
    // The limit counts only while the starting position is enabled. A disabled one may hold any
    // value, which is reset to 0 below.
    if (item.starting_position_enabled && Unsigned(item.starting_position_ms) > kLatestStartMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.b55579a39a0c40be");
    }
    if (Unsigned(item.transition_duration_ms) > kLongestTransitionMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.2e031f658cbbbf2d");
    }
    if (!item.starting_position_enabled)
    {
        item.starting_position_ms = 0;
    }
    // Normalized into a separate record, so the item's override is replaced only after success.
    // Its settings duration is then derived from the item: an item duration of 500 gives 500, or 0
    // for a Cut.
    SceneTransitionOverrideRecord normalized;
    CoreResult result = NormalizeSceneTransitionOverride(item.transition, normalized);
    if (result.Failed())
    {
        return result;
    }
    // The item's own transition duration is what plays; the override only mirrors it.
    normalized.transition_settings_duration_ms =
        NormalizedSceneTransitionDuration(normalized.transition_kind, item.transition_duration_ms);
    item.transition = std::move(normalized);
    return CoreOk();
}

// NormalizeAutoSwitcher with the uniqueness rules tested against `others` only.
CoreResult NormalizeAgainst(const DomainSnapshot& snapshot, std::span<const AutoSwitcherRecord> others,
                            const AutoSwitcherRecord& input, AutoSwitcherRecord& output,
                            std::wstring_view fallbackId, DomainIdRandomSource& random)
{
    // The input stays untouched, but a failure further down leaves `output` partly normalized, so
    // callers may use it only after success.
    output = input;
    output.id = TrimWhitespace(output.id);
    output.collection_id = TrimWhitespace(output.collection_id);
    output.name = TrimWhitespace(output.name);
    if (output.name.empty())
    {
        output.name = kDefaultSwitcherName;
    }
    const std::uint32_t runTrigger = Unsigned(output.run_trigger);
    if (runTrigger > kHighestRunTrigger)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.9aa459bc8395f2e4");
    }
    // Looping goes with the manual trigger only; any other trigger with loop set is refused.
    if (runTrigger != kManualRunTrigger && output.loop)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.c23716207dabdab5");
    }
    // Within a collection, each trigger other than manual may belong to one switcher only. The id
    // may still be empty at this point, so fallbackId is excluded as well; otherwise an update
    // without an id would collide with its own stored record.
    if (runTrigger != kManualRunTrigger &&
        std::any_of(others.begin(), others.end(), [&](const AutoSwitcherRecord& other) {
            return other.id != fallbackId && other.id != output.id && other.collection_id == output.collection_id &&
                   other.run_trigger == output.run_trigger;
        }))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.10cd49799dc2630e");
    }
    if (output.id.empty())
    {
        // The caller's fallback id comes first, and a new id is generated only when that is empty
        // too.
        output.id = !fallbackId.empty() ? std::wstring(fallbackId) : GenerateDomainId(L"asw", random);
        if (output.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core could not allocate an Auto Switcher id.");
        }
    }
    if (output.collection_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher collection id cannot be empty.");
    }
    if (!CollectionExists(snapshot, output.collection_id))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Auto Switcher references a missing collection.");
    }
    // Only fallbackId is excluded here, not the switcher's own id. A caller updating a switcher
    // that is in the list has to pass its id as fallbackId, or its unchanged name counts as taken.
    if (NameTakenAmong(others, output.collection_id, output.name, fallbackId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher name already exists in this collection.");
    }
    for (AutoSwitcherItemRecord& item : output.items)
    {
        CoreResult result = NormalizeItem(snapshot, output, item, random);
        if (result.Failed())
        {
            return result;
        }
    }
    std::stable_sort(output.items.begin(), output.items.end(),
                     [](const AutoSwitcherItemRecord& left, const AutoSwitcherItemRecord& right) {
                         // The id breaks ties, so items with equal orders do not depend on their
                         // stored sequence. Ids c, b, a with orders 5, 9, 9 come out as c, a, b
                         // and are renumbered 0, 1, 2 below.
                         return left.display_order != right.display_order ? left.display_order < right.display_order
                                                                          : left.id < right.id;
                     });
    for (std::size_t i = 0; i < output.items.size(); ++i)
    {
        output.items[i].display_order = static_cast<std::int64_t>(i);
        // Looking only at earlier items compares each pair once. A repeated item id or scene
        // refuses the whole switcher, whereas EnsureAutoSwitchers simply drops repeated switchers.
        for (std::size_t j = 0; j < i; ++j)
        {
            if (output.items[j].id == output.items[i].id)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher item id is duplicated.");
            }
            if (output.items[j].scene_id == output.items[i].scene_id)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher scene is duplicated.");
            }
        }
    }
    return CoreOk();
}

// A name for a user switcher that took a reserved name: "<name> 2", "<name> 3", ... the
// first that no switcher of the collection, stored or kept, bears and that is not
// reserved itself.
std::wstring FreeSwitcherName(const DomainSnapshot& snapshot, std::span<const AutoSwitcherRecord> kept,
                              std::wstring_view collectionId, std::wstring_view switcherId, const std::wstring& name)
{
    const auto taken = [&](const std::wstring& candidate) {
        // Both lists are needed during EnsureAutoSwitchers: a stored switcher still to come is not
        // in `kept`, and a kept one may bear a new name that the snapshot lacks. Stored texts may
        // be untrimmed, so they are trimmed for the comparison.
        const bool stored = std::any_of(snapshot.auto_switchers.begin(), snapshot.auto_switchers.end(),
                                        [&](const AutoSwitcherRecord& switcher) {
                                            return TrimWhitespaceView(switcher.collection_id) == collectionId &&
                                                   EqualIgnoreCase(TrimWhitespaceView(switcher.name), candidate);
                                        });
        return stored || NameTakenAmong(kept, collectionId, candidate, {}) ||
               IsReservedAutoSwitcherName(snapshot, collectionId, switcherId, candidate);
    };
    std::wstring candidate;
    // The loop ends because the two lists and the reserved names can block only a limited number
    // of candidates.
    for (std::uint64_t counter = 2;; ++counter)
    {
        candidate = name + L" " + std::to_wstring(counter);
        if (!taken(candidate))
        {
            return candidate;
        }
    }
}

} // namespace

bool IsReservedAutoSwitcherName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                std::wstring_view switcherId, std::wstring_view name)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    // Names are reserved only in a collection of the normal functionality level; a missing
    // collection reserves none.
    if (collection == nullptr || collection->functionality_level != kNormalFunctionalityLevel)
    {
        return false;
    }
    const auto reservedFor = [&](const wchar_t* reserved, const wchar_t* idPrefix) {
        // A reserved name is open to just one switcher, the one whose id is the prefix followed by
        // the collection id. With a prefix "p-" and collection "c1", only the id "p-c1" may bear
        // it.
        return EqualIgnoreCase(name, reserved) && switcherId != std::wstring(idPrefix) + std::wstring(collectionId);
    };
    return reservedFor(kIntroAutoSwitcherName, kIntroAutoSwitcherIdPrefix) ||
           reservedFor(kOutroAutoSwitcherName, kOutroAutoSwitcherIdPrefix);
}

std::wstring FreeAutoSwitcherName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view switcherId, const std::wstring& name)
{
    // With no kept list, only stored and reserved names block a candidate. Stored names count even
    // when they belong to switcherId itself.
    return FreeSwitcherName(snapshot, {}, collectionId, switcherId, name);
}

bool AutoSwitcherExistsInCollection(const DomainSnapshot& snapshot, std::wstring_view switcherId,
                                    std::wstring_view collectionId) noexcept
{
    return std::any_of(snapshot.auto_switchers.begin(), snapshot.auto_switchers.end(),
                       [&](const AutoSwitcherRecord& switcher)
                       { return switcher.id == switcherId && switcher.collection_id == collectionId; });
}

bool AutoSwitcherNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                            std::wstring_view excludedId) noexcept
{
    return NameTakenAmong(snapshot.auto_switchers, collectionId, name, excludedId);
}

CoreResult NormalizeAutoSwitcher(const DomainSnapshot& snapshot, const AutoSwitcherRecord& input,
                                 AutoSwitcherRecord& output, std::wstring_view fallbackId,
                                 DomainIdRandomSource& random)
{
    return NormalizeAgainst(snapshot, snapshot.auto_switchers, input, output, fallbackId, random);
}

// The new list grows beside the stored one, so a failure leaves the snapshot's switchers as they
// were. The stored list must also stay whole during the loop, because FreeSwitcherName reads it.
CoreResult EnsureAutoSwitchers(DomainSnapshot& snapshot, DomainIdRandomSource& random)
{
    std::vector<AutoSwitcherRecord> kept;
    kept.reserve(snapshot.auto_switchers.size());
    for (const AutoSwitcherRecord& stored : snapshot.auto_switchers)
    {
        AutoSwitcherRecord candidate = stored;
        const std::wstring id = TrimWhitespace(stored.id);
        const std::wstring collectionId = TrimWhitespace(stored.collection_id);
        candidate.name = TrimWhitespace(stored.name);
        if (candidate.name.empty())
        {
            candidate.name = kDefaultSwitcherName;
        }
        // Renaming has to come before the repeat test. Otherwise a user switcher with a reserved
        // name would count as a repeat of the rightful bearer kept earlier and be dropped.
        if (IsReservedAutoSwitcherName(snapshot, collectionId, id, candidate.name))
        {
            candidate.name = FreeSwitcherName(snapshot, kept, collectionId, id, candidate.name);
        }
        // Repeats go before their checks: a dropped copy never blocks the others. Each
        // switcher's uniqueness rules see the switchers kept before it.
        const bool repeat = std::any_of(kept.begin(), kept.end(), [&](const AutoSwitcherRecord& retained) {
            // The first of several repeats wins. Empty ids are not compared, since such switchers
            // get ids of their own later, but a shared name in one collection still makes them
            // repeats.
            return (!id.empty() && retained.id == id) ||
                   (retained.collection_id == collectionId && EqualIgnoreCase(retained.name, candidate.name));
        });
        if (repeat)
        {
            continue;
        }
        AutoSwitcherRecord normalized;
        // One switcher that breaks a rule fails the whole call; unlike a repeat, it is not
        // skipped.
        CoreResult result = NormalizeAgainst(snapshot, kept, candidate, normalized, id, random);
        if (result.Failed())
        {
            return result;
        }
        kept.push_back(std::move(normalized));
    }
    // Sorted only after the loop, so that stored order decides which repeat survives. Kept names
    // are unique within a collection, so no two entries tie.
    std::stable_sort(kept.begin(), kept.end(), [](const AutoSwitcherRecord& left, const AutoSwitcherRecord& right) {
        return left.collection_id != right.collection_id ? left.collection_id < right.collection_id
                                                         : left.name < right.name;
    });
    snapshot.auto_switchers = std::move(kept);
    return CoreOk();
}

} // namespace Orvex::Native::Core
