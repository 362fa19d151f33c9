/*
 * Decides, from two committed snapshots or two playback samples, whether one trigger rule's event
 * took place. ObserveScopes first resolves the group chain of each item, then spreads from the
 * program, preview and channel scenes into nested scenes through the items found shown.
 * RuleFiresOnChange takes such an observation of both snapshots but hands scene rules to
 * MatchesScene, which reads the snapshots directly. Firing needs an edge between before and after,
 * so a condition that merely goes on holding does not fire again. Nothing is kept between calls;
 * the caller supplies the earlier side.
 */
#include "runtime/session/triggers/TriggerScopeObservation.h"

#include <unordered_map>
#include <vector>

namespace Orvex::Native::Runtime::Triggers
{
namespace
{

constexpr std::uint32_t kSceneSourceTypeValue = 36;
constexpr std::uint32_t kLegacySceneSourceTypeValue = 14;

// Null for an inactive collection just as for an unknown id, so MatchesScene treats both as no
// match.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.id == id && collection.is_active)
        {
            return &collection;
        }
    }
    return nullptr;
}

const Core::SceneItemRecord* Item(const ScopeObservation& scopes, const std::wstring& id)
{
    const auto found = scopes.items.find(id);
    return found == scopes.items.end() ? nullptr : found->second;
}

// The first "audio.muted" setting of the first source with this id decides. An absent source, an
// absent setting or a value that is not Boolean counts as unmuted.
bool SourceMuted(const Core::DomainSnapshot& domain, const std::wstring& sourceId)
{
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.id != sourceId)
        {
            continue;
        }
        for (const Core::SourceSettingRecord& setting : source.settings)
        {
            if (setting.key == L"audio.muted")
            {
                return setting.value.kind == Core::SettingValueKind::Boolean && setting.value.booleanValue;
            }
        }
        return false;
    }
    return false;
}

bool Playing(const SourceObservation& sample) noexcept
{
    return sample.state == kPlaybackPlaying;
}

} // namespace

// Looks up with find, so asking for an unknown id answers false without adding an entry.
bool ScopeObservation::Shown(const std::wstring& itemId) const
{
    const auto found = shown.find(itemId);
    return found != shown.end() && found->second;
}

ScopeObservation ObserveScopes(const Core::DomainSnapshot& domain)
{
    ScopeObservation scopes;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        scopes.items.try_emplace(item.id, &item);
    }
    // Walks from each item up its group chain until the answer is certain, then stores that answer
    // for the whole path, so a later walk can stop at the first item already resolved.
    for (const auto& [id, first] : scopes.items)
    {
        std::vector<std::wstring> walk;
        std::set<std::wstring> visited;
        std::wstring current = id;
        bool result = true;
        while (true)
        {
            if (const auto known = scopes.shown.find(current); known != scopes.shown.end())
            {
                result = known->second;
                break;
            }
            const Core::SceneItemRecord* item = Item(scopes, current);
            // A missing item or a second visit to one ends the walk as not shown. With A in B and
            // B in A, the walk from A collects both, meets A again and marks both false.
            if (item == nullptr || !visited.insert(current).second)
            {
                result = false;
                break;
            }
            walk.push_back(current);
            if (!item->is_enabled)
            {
                result = false;
                break;
            }
            if (item->parent_group_item_id.empty())
            {
                result = true;
                break;
            }
            current = item->parent_group_item_id;
        }
        // One result fits every step: the walk goes on only past enabled items, so whatever ended
        // it holds for all those below.
        for (const std::wstring& step : walk)
        {
            scopes.shown.try_emplace(step, result);
        }
    }

    std::unordered_map<std::wstring, std::wstring> sceneSources;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.source_type_value != kSceneSourceTypeValue &&
            source.source_type_value != kLegacySceneSourceTypeValue)
        {
            continue;
        }
        for (const Core::SourceSettingRecord& setting : source.settings)
        {
            if (setting.key == L"sceneId")
            {
                sceneSources.try_emplace(source.id, setting.value.textValue);
                break;
            }
        }
    }
    std::unordered_map<std::wstring, std::vector<std::wstring>> nested;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        const auto reference = sceneSources.find(item.source_id);
        // A hidden scene item contributes no edge, so the scene it refers to does not become live
        // through it.
        if (reference != sceneSources.end() && scopes.Shown(item.id))
        {
            nested[item.scene_id].push_back(reference->second);
        }
    }
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (!collection.is_active)
        {
            continue;
        }
        std::vector<std::wstring> work = {collection.program_scene_id, collection.preview_scene_id};
        // Overlay assignments count whatever their is_active flag says, while underlay ones need
        // it set. MatchesScene draws the same distinction.
        for (const Core::SceneChannelAssignmentRecord& assignment : domain.overlay_scene_channel_assignments)
        {
            if (assignment.collection_id == collection.id)
            {
                work.push_back(assignment.scene_id);
            }
        }
        for (const Core::SceneChannelAssignmentRecord& assignment : domain.underlay_scene_channel_assignments)
        {
            if (assignment.collection_id == collection.id && assignment.is_active)
            {
                work.push_back(assignment.scene_id);
            }
        }
        while (!work.empty())
        {
            // The id is moved out before pop_back destroys the element that held it.
            const std::wstring scene = std::move(work.back());
            work.pop_back();
            // The failed insert also ends cycles: scenes that contain each other are expanded once
            // each. Empty ids, as from an unset preview, are dropped here.
            if (scene.empty() || !scopes.liveScenes.insert(scene).second)
            {
                continue;
            }
            if (const auto inner = nested.find(scene); inner != nested.end())
            {
                work.insert(work.end(), inner->second.begin(), inner->second.end());
            }
        }
    }
    return scopes;
}

bool MatchesScene(const Core::DomainSnapshot& domain, const Core::TriggerRecord& rule)
{
    const Core::CollectionRecord* collection = ActiveCollection(domain, rule.collection_id);
    if (collection == nullptr)
    {
        return false;
    }
    const auto assigned = [&](const std::vector<Core::SceneChannelAssignmentRecord>& assignments, bool activeOnly)
    {
        for (const Core::SceneChannelAssignmentRecord& assignment : assignments)
        {
            if (assignment.collection_id == rule.collection_id && assignment.scene_id == rule.scope_id &&
                (!activeOnly || assignment.is_active))
            {
                return true;
            }
        }
        return false;
    };
    // Both kinds of a pair test the same condition; which direction fires is decided in
    // RuleFiresOnChange.
    switch (rule.event_kind)
    {
    case 0:
    case 1:
        return collection->program_scene_id == rule.scope_id;
    case 2:
    case 3:
        return collection->preview_scene_id == rule.scope_id;
    case 4:
    case 5:
        return assigned(domain.overlay_scene_channel_assignments, false);
    case 6:
    case 7:
        return assigned(domain.underlay_scene_channel_assignments, true);
    default:
        return false;
    }
}

bool RuleFiresOnChange(const Core::DomainSnapshot& previous, const ScopeObservation& previousScopes,
                       const Core::DomainSnapshot& current, const ScopeObservation& currentScopes,
                       const Core::TriggerRecord& rule)
{
    if (rule.scope_kind == static_cast<std::int32_t>(Core::TriggerScopeKind::Scene))
    {
        const bool before = MatchesScene(previous, rule);
        const bool after = MatchesScene(current, rule);
        // Even kinds fire when the condition becomes true, odd ones when it becomes false. For
        // kind 1, true before and false after gives false == false, so it fires.
        return before != after && after == (rule.event_kind % 2 == 0);
    }
    const Core::SceneItemRecord* before = Item(previousScopes, rule.scope_id);
    const Core::SceneItemRecord* after = Item(currentScopes, rule.scope_id);
    // An item must exist on both sides, so adding or deleting it does not count as showing or
    // hiding it.
    if (before == nullptr || after == nullptr)
    {
        return false;
    }
    const bool shownBefore = previousScopes.Shown(rule.scope_id);
    const bool shownAfter = currentScopes.Shown(rule.scope_id);
    switch (rule.event_kind)
    {
    // Compares effective visibility, so enabling a group can fire this for a child whose own flag
    // did not change.
    case 101:
        return !shownBefore && shownAfter;
    case 102:
        return shownBefore && !shownAfter;
    case 103:
        return !before->is_locked && after->is_locked;
    case 104:
        return before->is_locked && !after->is_locked;
    case 105:
    case 106:
    {
        const bool mutedBefore = SourceMuted(previous, rule.scope_source_definition_id);
        const bool mutedAfter = SourceMuted(current, rule.scope_source_definition_id);
        return mutedBefore != mutedAfter && mutedAfter == (rule.event_kind == 105);
    }
    default:
        return false;
    }
}

bool PlaybackRuleFires(const Core::TriggerRecord& rule, const SourceObservation& previous,
                       const SourceObservation& current)
{
    if (!current.available)
    {
        return false;
    }
    // Widened before multiplying, because 5000 ms is already 5,000,000,000 ns, more than 32 bits
    // hold.
    const std::int64_t t = static_cast<std::int64_t>(rule.event_time_ms) * 1'000'000;
    switch (rule.event_kind)
    {
    case 107:
        return Playing(current) && !Playing(previous);
    case 108:
        return current.state == kPlaybackPaused && previous.state != kPlaybackPaused;
    case 109:
        return current.state == kPlaybackStopped && previous.state != kPlaybackStopped;
    case 110:
        return !current.looping && current.state == kPlaybackEnded && previous.state != kPlaybackEnded;
    case 111:
        // The interval excludes the previous position and includes the current one, so adjoining
        // samples do not both fire. With t at 5 s, 4.98 to 5.01 fires and 5.01 to 5.04 does not. A
        // time of 0 has no earlier position to cross, hence the separate test for a start at
        // exactly 0.
        return Playing(current) && ((previous.positionNs < t && t <= current.positionNs) ||
                                    (t == 0 && !Playing(previous) && current.positionNs == 0));
    case 112:
        // Fires when the remaining time falls from above t to t or less: with 60 s of media and t
        // at 10 s, moving from 49.9 to 50 takes it from 10.1 to 10. A previous sample without
        // duration and position has 0 remaining and cannot fire. The ended state is accepted so
        // that a crossing first seen at the end still counts.
        return !current.looping && current.durationNs > 0 && (current.state == kPlaybackEnded || Playing(current)) &&
               t < previous.durationNs - previous.positionNs && current.durationNs - current.positionNs <= t;
    default:
        return false;
    }
}

} // namespace Orvex::Native::Runtime::Triggers
