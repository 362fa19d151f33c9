/*
 * Decides whether what a trigger points at still exists in its collection, and drops what does
 * not. RemoveUnavailableTriggerReferences first tests each trigger's scope, then each action of
 * the triggers that stay, and an action in turn tests its target fields and its command
 * parameters. A parameter's key picks the kind of row to look for, through key tables or a direct
 * comparison. The checks share one read-only view of the snapshot and a collection id; only the
 * clean-up changes anything.
 */
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/CollectionPackageSources.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/TriggerRules.h"
#include "runtime/core/workspace/rules/TriggerParameterKeys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Ties one parameter key to the single source type number it accepts.
struct DonorKey
{
    std::wstring_view key;
    std::uint32_t sourceType;
};

// The keys must stay distinct, because the search takes the first match. The array size must equal
// the number of rows: a spare entry would hold an empty key and type 0, so an empty lookup key
// would match it.
constexpr std::array<DonorKey, 20> kDonorKeys = {{
    {L"videoSourceId", 0},
    {L"imageSourceId", 1},
    {L"cameraSourceId", 2},
    {L"displayCaptureSourceId", 3},
    {L"windowCaptureSourceId", 4},
    {L"browserSourceId", 5},
    {L"audioInputSourceId", 6},
    {L"audioOutputSourceId", 7},
    {L"gameCaptureSourceId", 22},
    {L"imageSlideShowSourceId", 23},
    {L"imageSequenceSourceId", 24},
    {L"ndiInputSourceId", 31},
    {L"srtInputSourceId", 32},
    {L"audioSourceId", 35},
    {L"ptzSourceId", 41},
    {L"omtInputSourceId", 42},
    {L"ristInputSourceId", 45},
    {L"applicationAudioCaptureSourceId", 78},
    {L"appleDeviceScreenSourceId", 79},
    {L"presentationSourceId", 80},
}};

// Kept out of the table because a table row can state only one source type, while this key accepts
// several.
constexpr std::wstring_view kNetworkInputDonorKey = L"networkInputSourceId";

// False for an empty range, so a lookup in a snapshot without such rows finds nothing.
template <typename Records, typename Match> bool AnyOf(const Records& records, Match match)
{
    return std::any_of(records.begin(), records.end(), match);
}

// Whether the things a trigger of one collection may name still exist there.
class CollectionTargets
{
public:
    // Keeps a reference and a view, not copies: the snapshot and the collection id text must
    // outlive the object.
    CollectionTargets(const DomainSnapshot& snapshot, std::wstring_view collectionId)
        : snapshot_(snapshot), collectionId_(collectionId)
    {
    }

    bool Scene(std::wstring_view id) const { return SceneBelongsToCollection(snapshot_, id, collectionId_); }

    // Membership goes through the item's scene, so an item whose scene is gone or belongs to
    // another collection fails even though its own row is still there.
    bool SceneItem(std::wstring_view id) const
    {
        const SceneItemRecord* item = FindSceneItemById(snapshot_, id);
        return item != nullptr && Scene(item->scene_id);
    }

    // Some item of a scene of the collection places the source.
    bool PlacedSource(std::wstring_view id) const
    {
        return AnyOf(snapshot_.scene_items,
                     [&](const SceneItemRecord& item) { return item.source_id == id && Scene(item.scene_id); });
    }

    bool AutoSwitcher(std::wstring_view id) const
    {
        return AutoSwitcherExistsInCollection(snapshot_, id, collectionId_);
    }

    // Items are searched only inside switchers of this collection; the same item id under another
    // collection's switcher does not count.
    bool AutoSwitcherItem(std::wstring_view id) const
    {
        return AnyOf(snapshot_.auto_switchers,
                     [&](const AutoSwitcherRecord& switcher)
                     {
                         return switcher.collection_id == collectionId_ &&
                                AnyOf(switcher.items, [&](const AutoSwitcherItemRecord& item) { return item.id == id; });
                     });
    }

    // Works for any record list whose rows have id and collection_id. Both must match on the same
    // row, so an id that exists only in another collection is refused.
    template <typename Records> bool OwnRow(const Records& records, std::wstring_view id) const
    {
        return AnyOf(records, [&](const auto& row) { return row.id == id && row.collection_id == collectionId_; });
    }

    // Whether one command parameter still names something of the collection.
    bool Parameter(const TriggerCommandParameterRecord& parameter) const
    {
        const std::wstring_view key = parameter.parameter_key;
        const auto kind = static_cast<std::uint32_t>(parameter.value.kind);
        // Must come before the text test below, which lets every non-text kind pass. One missing
        // scene fails the whole list, and so does an empty or unreadable list.
        if (key == L"referencedSceneIds" && kind == kTriggerParameterTextList)
        {
            const std::vector<std::wstring> ids = ReadReferencedSceneIds(parameter);
            return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](const std::wstring& id) { return Scene(id); });
        }
        // A value that is not text, or is empty, names no row and so cannot dangle. An integer
        // under "sceneId", for example, passes.
        if (kind != kTriggerParameterText || parameter.value.textValue.empty())
        {
            return true;
        }
        const std::wstring_view text = parameter.value.textValue;
        static constexpr std::array<std::wstring_view, 2> kTabKeys = {L"tabId", L"targetTabId"};
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kScene))
        {
            return Scene(text);
        }
        if (TriggerParameterKeys::IsOneOf(key, kTabKeys))
        {
            return OwnRow(snapshot_.scene_tabs, text);
        }
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kSceneItem))
        {
            return SceneItem(text);
        }
        // These keys need the source to be placed in a scene of the collection; the
        // configured-asset keys below need only a source of the right type that is available
        // there.
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kSource))
        {
            return PlacedSource(text);
        }
        if (const std::optional<ConfiguredAssetDonor> donor = ConfiguredAssetDonorType(key))
        {
            return ConfiguredAssetSourceAvailableInCollection(snapshot_.source_definitions, text, collectionId_, *donor);
        }
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kAutoSwitcher))
        {
            return AutoSwitcher(text);
        }
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kAutoSwitcherItem))
        {
            return AutoSwitcherItem(text);
        }
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kLayout))
        {
            return OwnRow(snapshot_.layouts, text);
        }
        if (key == L"outputProfileId")
        {
            return OwnRow(snapshot_.output_profiles, text);
        }
        if (key == L"multiviewId")
        {
            return OwnRow(snapshot_.multiviews, text);
        }
        if (key == L"sceneGroupId")
        {
            return OwnRow(snapshot_.scene_groups, text);
        }
        if (key == L"dynamicSourceGroupId")
        {
            return OwnRow(snapshot_.dynamic_source_groups, text);
        }
        if (key == L"ruleId")
        {
            return OwnRow(snapshot_.transition_board_rules, text);
        }
        if (TriggerParameterKeys::IsOneOf(key, TriggerParameterKeys::kTransition))
        {
            // A deleted transition keeps its row, inactive: it no longer plays.
            return HasCollectionTransition(snapshot_, collectionId_, text);
        }
        // Keys matched by no branch pass with any text. A new key that names a row needs its own
        // branch above, or actions with dangling values will be kept.
        return true;
    }

    // An empty target field means no target and passes. Every filled field and every parameter
    // must hold, so one dangling reference condemns the whole action; an action with neither
    // passes.
    bool Action(const TriggerActionRecord& action) const
    {
        if ((!action.target_scene_id.empty() && !Scene(action.target_scene_id)) ||
            (!action.target_scene_item_id.empty() && !SceneItem(action.target_scene_item_id)) ||
            (!action.target_auto_switcher_id.empty() && !AutoSwitcher(action.target_auto_switcher_id)) ||
            (!action.target_source_definition_id.empty() && !PlacedSource(action.target_source_definition_id)))
        {
            return false;
        }
        return std::all_of(action.command_parameters.begin(), action.command_parameters.end(),
                           [&](const TriggerCommandParameterRecord& parameter) { return Parameter(parameter); });
    }

    // An application scope id is a key of the fixed catalogue rather than a workspace row, so the
    // collection plays no part in it. Any scope number other than the two named is checked as a
    // scene item.
    bool Scope(const TriggerRecord& trigger) const
    {
        switch (static_cast<TriggerScopeKind>(trigger.scope_kind))
        {
        case TriggerScopeKind::Scene:
            return Scene(trigger.scope_id);
        case TriggerScopeKind::Application:
            return FindApplicationTrigger(trigger.scope_id) != nullptr;
        default:
            return SceneItem(trigger.scope_id);
        }
    }

private:
    const DomainSnapshot& snapshot_;
    std::wstring_view collectionId_;
};

} // namespace

// Keys are compared exactly, case included. "ptzSourceId" gives type 41 with the flag off.
// "videoSourceId" and the network key both give type 0, so callers must look at anyNetworkInput to
// tell them apart.
std::optional<ConfiguredAssetDonor> ConfiguredAssetDonorType(std::wstring_view key) noexcept
{
    if (key == kNetworkInputDonorKey)
    {
        return ConfiguredAssetDonor{0, true};
    }
    for (const DonorKey& donor : kDonorKeys)
    {
        if (donor.key == key)
        {
            return ConfiguredAssetDonor{donor.sourceType, false};
        }
    }
    return std::nullopt;
}

// All the conditions must hold for the same source row. The id is compared first, so the other
// checks run only for rows with that id.
bool ConfiguredAssetSourceAvailableInCollection(const std::vector<SourceDefinitionRecord>& sources,
                                                std::wstring_view sourceId, std::wstring_view collectionId,
                                                const ConfiguredAssetDonor& donor)
{
    return AnyOf(sources,
                 [&](const SourceDefinitionRecord& source)
                 {
                     return source.id == sourceId && DonorTypeMatches(donor, source.source_type_value) &&
                            !VirtualSets::IsPrivateLayerSource(source) &&
                            SourceAvailableInCollection(source, collectionId);
                 });
}

// All or nothing: ["a","b"] gives two ids, but ["a",""] or ["a",3] gives none. An empty array also
// gives none, so a caller cannot tell it from malformed text.
std::vector<std::wstring> ReadReferencedSceneIds(const TriggerCommandParameterRecord& parameter)
{
    std::string utf8;
    // The parameter holds wide text while the parser reads UTF-8; text that cannot be converted
    // counts as malformed.
    if (!Text::TryWideToUtf8(parameter.value.textValue, utf8))
    {
        return {};
    }
    Security::JsonValue document;
    std::wstring error;
    if (!Security::ParseJson(utf8, document, error, Security::kDefaultJsonMaxBytes))
    {
        return {};
    }
    const Security::JsonValue::Array* elements = document.ArrayValue();
    if (elements == nullptr)
    {
        return {};
    }
    std::vector<std::wstring> ids;
    ids.reserve(elements->size());
    for (const Security::JsonValue& element : *elements)
    {
        const std::string* text = element.String();
        std::wstring id;
        if (text == nullptr || !Text::TryUtf8ToWide(*text, id) || id.empty())
        {
            return {};
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

// A trigger that loses all its actions stays, with an empty list; only a failed scope removes the
// trigger itself.
void RemoveUnavailableTriggerReferences(DomainSnapshot& snapshot)
{
    // Goes first so that the loop below spends no work on the actions of triggers that are
    // leaving.
    std::erase_if(snapshot.triggers, [&](const TriggerRecord& trigger)
                  { return !CollectionTargets(snapshot, trigger.collection_id).Scope(trigger); });
    for (TriggerRecord& trigger : snapshot.triggers)
    {
        // Views this trigger's collection_id, which the loop body leaves unchanged.
        const CollectionTargets targets(snapshot, trigger.collection_id);
        std::erase_if(trigger.actions, [&](const TriggerActionRecord& action) { return !targets.Action(action); });
        std::int64_t order = 0;
        for (TriggerActionRecord& action : trigger.actions)
        {
            // Numbers follow list position and the old values are not read: if the second of
            // actions 0, 1, 2 goes, the others become 0 and 1.
            action.display_order = order++;
        }
    }
}

} // namespace Orvex::Native::Core
