/*
 * Keeps the visual filter chains of sources that show the same scene alike, and edits the
 * independent visual effects of single placements. Public edits run inside RunEdit, and the sync
 * path ends in SyncSourceVisualFiltersLocked, which copies one source's chain over those that
 * SameVisualFilterSource links to it. That method does not look at the sync setting itself:
 * SetSourceVisualFilterSync writes it first, and SyncLinkedVisualFilters tests it for each source.
 * The new filter list is built beside the state and swapped in whole, so a failed check can put
 * the old one back.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kSceneIdSetting[] = L"sceneId";

// A kind the catalog does not know counts as not visual, so a sync neither copies such a node nor
// removes it from a linked source.
bool IsVisualFilter(const FilterNodeRecord& node)
{
    const auto entry = FindCoreFilter(node.node_kind);
    return entry != nullptr && entry->domain == FilterProcessingDomain::Visual;
}

// The source's own visual nodes in chain order (order, then id).
std::vector<const FilterNodeRecord*> VisualChain(const std::vector<FilterNodeRecord>& nodes, std::wstring_view sourceId)
{
    // The entries point into `nodes`, so the chain is valid only until that vector is changed or
    // replaced.
    std::vector<const FilterNodeRecord*> chain;
    for (const FilterNodeRecord& node : nodes)
    {
        if (node.owner_kind == FilterNodeOwnerKinds::Source && node.owner_id == sourceId && IsVisualFilter(node))
        {
            chain.push_back(&node);
        }
    }
    SortByChainOrder(chain);
    return chain;
}

// Placements of these kinds show no picture of their own, so they have no independent
// visual effects.
bool AllowsIndependentVisualEffects(std::uint32_t type)
{
    // Unregistered values are refused before the cast, so the default branch below is reached only
    // by registered types.
    if (SourceTypeRegistry::FindByValue(type) == nullptr)
    {
        return false;
    }
    switch (static_cast<SourceType>(type))
    {
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::Group:
    case SourceType::Audio:
    case SourceType::RemoteAudio:
    case SourceType::Noise:
    case SourceType::ApplicationAudioCapture:
    case SourceType::VirtualSet:
    case SourceType::Multilayer:
        return false;
    // A registered type not listed above is allowed, so a new type without a picture of its own
    // has to be added to the list.
    default:
        return true;
    }
}

} // namespace

// A source always matches itself, whatever its type. Two different sources match only if both are
// Scene sources of one collection with the same scene id in their settings.
bool SameVisualFilterSource(const SourceDefinitionRecord& left, const SourceDefinitionRecord& right)
{
    if (left.id == right.id)
    {
        return true;
    }
    const std::uint32_t scene = SourceTypeValue(SourceType::Scene);
    if (left.collection_id != right.collection_id || left.source_type_value != scene ||
        right.source_type_value != scene)
    {
        return false;
    }
    const std::wstring shown = SourceSettingText(left.settings, kSceneIdSetting);
    // Without the empty test, two Scene sources that have no scene chosen yet would count as
    // showing the same one.
    return !shown.empty() && shown == SourceSettingText(right.settings, kSceneIdSetting);
}

// Makes the source named by `sourceId` the master: its visual nodes replace those of each linked
// source, and its edge choice is copied too. `changedSourceIds` receives the linked ids only when
// a sync was carried out; it stays empty on failure and when nothing is linked. Every failure
// leaves the filter nodes as they were.
CoreResult WorkspaceSession::SyncSourceVisualFiltersLocked(std::wstring_view sourceId,
                                                           std::vector<std::wstring>& changedSourceIds)
{
    changedSourceIds.clear();
    const SourceDefinitionRecord* master = FindSource(sourceId);
    if (master == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"The source to synchronize was not found.");
    }
    // Only Scene sources with a scene id can have linked sources, so for others there is nothing
    // to do, which is a success.
    if (master->source_type_value != SourceTypeValue(SourceType::Scene) ||
        SourceSettingText(master->settings, kSceneIdSetting).empty())
    {
        return CoreOk();
    }
    std::vector<std::wstring> linked;
    for (const SourceDefinitionRecord& other : state_.source_definitions)
    {
        if (other.id != master->id && SameVisualFilterSource(*master, other))
        {
            linked.push_back(other.id);
        }
    }
    if (linked.empty())
    {
        return CoreOk();
    }
    // A master without visual nodes gives an empty chain; the sync then only removes the visual
    // nodes of the linked sources.
    std::vector<FilterNodeRecord> masterChain;
    for (const FilterNodeRecord* node : VisualChain(state_.filter_nodes, sourceId))
    {
        masterChain.push_back(*node);
    }
    // The whole chain is checked before anything is built, so one refused node stops the sync with
    // the state untouched.
    for (const FilterNodeRecord& node : masterChain)
    {
        if (CoreResult result = ValidateFilterNodeAdmission(FilterNodeOwnerKinds::Source, node.node_kind);
            result.Failed())
        {
            return result;
        }
        if (CoreResult result = ValidateFilterParameterValues(node.node_kind, node.parameters); result.Failed())
        {
            return result;
        }
    }

    // A reference to the live list: it shows the old nodes only until the exchange below, so the
    // old chains must be read before that.
    const std::vector<FilterNodeRecord>& before = state_.filter_nodes;
    std::vector<FilterNodeRecord> working;
    working.reserve(before.size() + masterChain.size() * linked.size());
    for (const FilterNodeRecord& node : before)
    {
        // Only visual nodes of linked sources are left out. Their other nodes, the master's nodes
        // and those of other owners pass through in their present order.
        const bool linkedVisual = node.owner_kind == FilterNodeOwnerKinds::Source &&
                                  std::find(linked.begin(), linked.end(), node.owner_id) != linked.end() &&
                                  IsVisualFilter(node);
        if (!linkedVisual)
        {
            working.push_back(node);
        }
    }
    for (const std::wstring& target : linked)
    {
        const std::vector<const FilterNodeRecord*> old = VisualChain(before, target);
        // The copies go behind the nodes the target keeps. If those have display orders 0 and 2,
        // base becomes 3 and three copies get 3, 4 and 5; with none left, base stays 0.
        std::int64_t base = 0;
        for (const FilterNodeRecord& node : working)
        {
            if (node.owner_kind == FilterNodeOwnerKinds::Source && node.owner_id == target)
            {
                base = std::max(base, node.display_order + 1);
            }
        }
        // An id is kept only where place and kind both agree. If the target had kinds A, B, C and
        // the master has A, C, the first copy keeps its id, the second gets a new one because B is
        // not C, and the old third node is gone.
        for (std::size_t i = 0; i < masterChain.size(); ++i)
        {
            FilterNodeRecord copy = masterChain[i];
            // Keeping the id of the node in the same place keeps the linked chain's
            // identity across parameter and name edits.
            copy.id = i < old.size() && old[i]->node_kind == copy.node_kind ? old[i]->id : NewDomainId(L"flt");
            if (copy.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError,
                                   L"A synchronized filter identifier could not be created.");
            }
            // Name, parameters and the other fields stay the master's. The owner kind needs no
            // change, as VisualChain picks only nodes owned by sources.
            copy.owner_id = target;
            copy.display_order = base + static_cast<std::int64_t>(i);
            working.push_back(std::move(copy));
        }
    }

    // The old list is held until validation has passed. Renumbering is given only an owner, not a
    // list, so the new nodes must be in the state first.
    std::vector<FilterNodeRecord> previous = std::exchange(state_.filter_nodes, std::move(working));
    for (const std::wstring& target : linked)
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Source, target);
    }
    if (CoreResult result = ValidateState(); result.Failed())
    {
        state_.filter_nodes = std::move(previous);
        return result;
    }
    // Settings are touched only after validation, so the rollback above needs to restore nothing
    // but the filter nodes.
    std::wstring edges = SourceSettingText(FindSource(sourceId)->settings, kVisualFilterEdgeReferenceSetting);
    if (edges.empty())
    {
        edges = L"current";
    }
    for (const std::wstring& target : linked)
    {
        SetSourceSettingText(FindSource(target)->settings, kVisualFilterEdgeReferenceSetting, edges);
    }
    changedSourceIds = std::move(linked);
    return CoreOk();
}

// The flag is written to the named source and all that match it, so they agree on it. On enabling,
// the named source's chain wins and overwrites the others.
CoreResult WorkspaceSession::SetSourceVisualFilterSync(std::wstring_view sourceId, bool enabled)
{
    return RunEdit([&] {
        const SourceDefinitionRecord* source = FindSource(sourceId);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"The filter source was not found.");
        }
        // The loop edits the settings of the matching records, the named one included, so the
        // comparison uses a copy.
        const SourceDefinitionRecord named = *source;
        for (SourceDefinitionRecord& other : state_.source_definitions)
        {
            if (SameVisualFilterSource(named, other))
            {
                SetSourceSettingBoolean(other.settings, kVisualFilterSyncSetting, enabled);
            }
        }
        // Turning the sync off leaves each chain as it is; the sources keep their copied nodes.
        if (!enabled)
        {
            return ValidateState();
        }
        std::vector<std::wstring> changed;
        return SyncSourceVisualFiltersLocked(sourceId, changed);
    });
}

// With sync on, the choice goes to all matching sources; with sync off, only to the named one.
CoreResult WorkspaceSession::SetSourceVisualFilterEdges(std::wstring_view sourceId, bool useCurrentEdges)
{
    return RunEdit([&] {
        const SourceDefinitionRecord* source = FindSource(sourceId);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"The filter source was not found.");
        }
        const SourceDefinitionRecord named = *source;
        const bool sync = VisualFilterSyncEnabled(named);
        for (SourceDefinitionRecord& other : state_.source_definitions)
        {
            if (other.id == named.id || (sync && SameVisualFilterSource(named, other)))
            {
                SetSourceSettingText(other.settings, kVisualFilterEdgeReferenceSetting, useCurrentEdges ? L"current" : L"original");
            }
        }
        // Only the edge choice changed, which no integrity rule reads.
        return CoreOk();
    });
}

// Syncs each source that has the setting on and whose chain differs from the one in `previous`. If
// two linked sources both changed, the one earlier in the source list becomes the master.
CoreResult WorkspaceSession::SyncLinkedVisualFilters(const DomainSnapshot& previous)
{
    return RunEdit([&] {
        // Holds masters and the sources they overwrote. If A is edited and copied to B, B now
        // differs from `previous` as well; without this list B would become a master in turn and
        // be copied back over A.
        std::vector<std::wstring> handled;
        for (std::size_t i = 0; i < state_.source_definitions.size(); ++i)
        {
            const SourceDefinitionRecord& source = state_.source_definitions[i];
            if (!VisualFilterSyncEnabled(source) || std::find(handled.begin(), handled.end(), source.id) != handled.end() ||
                SourceFilterChainEqual(previous, state_, source.id))
            {
                continue;
            }
            const std::wstring id = source.id;
            std::vector<std::wstring> changed;
            if (CoreResult result = SyncSourceVisualFiltersLocked(id, changed); result.Failed())
            {
                return result;
            }
            handled.push_back(id);
            handled.insert(handled.end(), changed.begin(), changed.end());
        }
        return CoreOk();
    });
}

// Whether solo is available depends on the type of the placed source, so the placement is resolved
// to its source first. The type test applies to switching off as well as on.
CoreResult WorkspaceSession::SetSceneItemVisualFilterSolo(std::wstring_view itemId, bool solo)
{
    return RunEdit([&] {
        const auto item = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                       [&](const SceneItemRecord& candidate) { return candidate.id == itemId; });
        if (item == state_.scene_items.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"The source placement is no longer available.");
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, item->source_id);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"The source is no longer available.");
        }
        if (!AllowsIndependentVisualEffects(source->source_type_value))
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Independent visual effects are unavailable for this source.");
        }
        item->visual_filter_solo = solo;
        return ValidateState();
    });
}

// The edge choice can be changed only while solo is on. Switching solo off does not reset it, so
// it is still there when solo returns.
CoreResult WorkspaceSession::SetSceneItemSoloFilterEdges(std::wstring_view itemId, bool originalEdges)
{
    return RunEdit([&] {
        const auto item = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                       [&](const SceneItemRecord& candidate) { return candidate.id == itemId; });
        if (item == state_.scene_items.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"The source placement is no longer available.");
        }
        if (!item->visual_filter_solo)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Enable Solo before changing independent effect edges.");
        }
        item->solo_original_filter_edges = originalEdges;
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
