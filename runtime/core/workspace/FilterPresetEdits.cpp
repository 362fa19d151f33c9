/*
 * Saves filter nodes as presets in state_.filter_presets and builds nodes from them again. Saving
 * takes nodes of a single owner, sorts them in chain order and stores kind, name, enabled state
 * and parameters as items. Applying appends one new node for each item to the end of the target's
 * chain, with fresh ids and consecutive orders. Both run inside RunEdit and hand their record to
 * the caller only after ValidateState has passed. A preset keeps the owner kind it was taken from,
 * which decides where it can be applied.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <set>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumFilterPresetNameLength = 128;

// Source and independent-effect chains share presets, as do audio inputs and buses;
// scene item and scene presets stay with their own kind.
bool CompatibleOwnerKinds(FilterNodeOwnerKind preset, FilterNodeOwnerKind target) noexcept
{
    const auto sourceLike = [](FilterNodeOwnerKind kind) {
        return kind == FilterNodeOwnerKinds::Source || kind == FilterNodeOwnerKinds::SceneItemAsSource;
    };
    const auto audio = [](FilterNodeOwnerKind kind) {
        return kind == FilterNodeOwnerKinds::AudioInput || kind == FilterNodeOwnerKinds::AudioMix;
    };
    // The test works the same in both directions. A Source preset fits SceneItemAsSource and the
    // reverse, while SceneItem against SceneItemAsSource fails: the kinds differ and SceneItem
    // belongs to neither group.
    return preset == target || (sourceLike(preset) && sourceLike(target)) || (audio(preset) && audio(target));
}

// Copies by value, so later edits of the node do not reach the preset. Id, owner and display order
// are left out; the position within the preset's items carries the order instead.
FilterPresetItemRecord PresetItemFromNode(const FilterNodeRecord& node)
{
    FilterPresetItemRecord item;
    item.node_kind = node.node_kind;
    item.enabled = node.is_enabled;
    item.parameters = node.parameters;
    item.name = node.name;
    // A preset never carries the face analysis or the selection of a selected-face blur.
    if (item.node_kind == SelectedFaceBlurFilterKind)
    {
        for (FilterParameterValueRecord& value : item.parameters)
        {
            if (value.parameter_id == FaceAnalysisAssetParameterId || value.parameter_id == SelectedFacesParameterId)
            {
                // Only the value is blanked. The entry stays in the list, so the item still has
                // the same parameter ids as the node.
                value.value = SettingValue::Text(L"");
            }
        }
    }
    return item;
}

} // namespace

// The order of nodeIds has no effect, since the nodes are sorted by chain order before they are
// stored. The output is left as passed in by the early failures and is cleared once the selection
// and the name have been accepted.
CoreResult WorkspaceSession::CreateFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds,
                                                         std::wstring_view name, FilterPresetRecord& created)
{
    // Trimming comes before the length test, so 130 characters with four outer blanks count as 126
    // and fit the limit of 128.
    const std::wstring trimmed = TrimWhitespace(name);
    if (trimmed.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core filter preset name cannot be empty.");
    }
    if (trimmed.size() > kMaximumFilterPresetNameLength)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.4f6e4195fc6a");
    }
    return RunEdit([&] {
        // Refusing an empty list here is also what allows nodes.front() to be used further down.
        if (nodeIds.empty() || nodeIds.size() > MaxFilterPresetItems)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1cfb9a270a8744f9");
        }
        // The views point into nodeIds, which outlives the set, so no id is copied. A repeated id
        // is refused rather than stored twice.
        std::set<std::wstring_view> seen;
        std::vector<const FilterNodeRecord*> nodes;
        nodes.reserve(nodeIds.size());
        for (const std::wstring& id : nodeIds)
        {
            if (!seen.insert(id).second)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f29348c277d7c24e");
            }
            const FilterNodeRecord* node = FindFilterNode(id);
            if (node == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.9bf38c07c15576e4");
            }
            // Comparing each node with the first one is enough to ensure that they all share one
            // owner.
            if (!nodes.empty() && (node->owner_kind != nodes.front()->owner_kind ||
                                   node->owner_id != nodes.front()->owner_id))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.7c603c7c81666b75");
            }
            nodes.push_back(node);
        }
        SortByChainOrder(nodes);
        const FilterNodeOwnerKind ownerKind = nodes.front()->owner_kind;
        // Names are compared without regard to case and only within the same owner kind: "Warm"
        // blocks "warm" for another Source preset, but not for a SceneItemAsSource one, although
        // the two kinds can share presets.
        const bool taken = std::any_of(state_.filter_presets.begin(), state_.filter_presets.end(),
                                       [&](const FilterPresetRecord& preset) {
                                           return preset.owner_kind == ownerKind &&
                                                  EqualIgnoreCase(preset.name, trimmed);
                                       });
        if (taken)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.9d92d7e62c595bee");
        }
        created = FilterPresetRecord{};
        FilterPresetRecord preset;
        preset.id = NewDomainId(L"fpr");
        if (preset.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.c67e1e35e4fd88c0");
        }
        preset.name = trimmed;
        preset.owner_kind = ownerKind;
        preset.items.reserve(nodes.size());
        for (const FilterNodeRecord* node : nodes)
        {
            preset.items.push_back(PresetItemFromNode(*node));
        }
        // Stored as a copy, because the local record is still needed for the output once
        // validation has passed.
        state_.filter_presets.push_back(preset);
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        created = std::move(preset);
        return CoreOk();
    });
}

// Every item is tested before the first node is added. The output is cleared up front, so a failed
// call leaves a blank record instead of the caller's old one, and a preset without items has no
// first node to report.
CoreResult WorkspaceSession::CreateFilterNodeFromPreset(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                                        std::wstring_view presetId, FilterNodeRecord& firstCreated)
{
    firstCreated = FilterNodeRecord{};
    return RunEdit([&] {
        if (ownerKind < FilterNodeOwnerKinds::Source || ownerKind > FilterNodeOwnerKinds::SceneItemAsSource)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core filter owner kind is not recognized.");
        }
        if (CoreResult result = RequireNonEmpty(ownerId, L"filter.ownerId"); result.Failed())
        {
            return result;
        }
        if (CoreResult result = RequireNonEmpty(presetId, L"filter.presetId"); result.Failed())
        {
            return result;
        }
        const auto found = std::find_if(state_.filter_presets.begin(), state_.filter_presets.end(),
                                        [&](const FilterPresetRecord& preset) { return preset.id == presetId; });
        if (found == state_.filter_presets.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter preset was not found.");
        }
        // The preset is copied: appending nodes must not move what the loop reads.
        const FilterPresetRecord preset = *found;
        if (!CompatibleOwnerKinds(preset.owner_kind, ownerKind))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.6a8b66deda5e6c3e");
        }
        for (const FilterPresetItemRecord& item : preset.items)
        {
            // Admission is tested against the target's owner kind, which may differ from the kind
            // stored in the preset.
            if (CoreResult result = ValidateFilterNodeAdmission(ownerKind, item.node_kind); result.Failed())
            {
                return result;
            }
            if (CoreResult result = ValidateFilterParameterValues(item.node_kind, item.parameters); result.Failed())
            {
                return result;
            }
        }
        if (!FilterOwnerExistsLocked(state_, ownerKind, ownerId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter owner was not found.");
        }
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        // Becomes one past the highest order in the target's chain. With orders 0 and 1 present it
        // is 2, so a preset of three items gets 2, 3 and 4.
        std::int64_t next = 0;
        for (const FilterNodeRecord& node : state_.filter_nodes)
        {
            if (node.owner_kind == ownerKind && node.owner_id == ownerId)
            {
                next = std::max(next, node.display_order + 1);
            }
        }
        std::wstring firstId;
        for (const FilterPresetItemRecord& item : preset.items)
        {
            FilterNodeRecord node;
            node.id = NewDomainId(L"flt");
            if (node.id.empty())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"native.b7c456084194e6fc");
            }
            node.owner_kind = ownerKind;
            node.owner_id = std::wstring(ownerId);
            node.node_kind = item.node_kind;
            node.name = item.name;
            node.is_enabled = item.enabled;
            node.display_order = next++;
            node.parameters = item.parameters;
            // Only the first item sets this, since ids were tested for being empty above. An id is
            // kept rather than a pointer because later push_back calls may move the records.
            if (firstId.empty())
            {
                firstId = node.id;
            }
            state_.filter_nodes.push_back(std::move(node));
        }
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        // Read back from the state rather than copied in the loop, so the caller sees the record
        // as it stands after normalizing and validation.
        if (const FilterNodeRecord* first = FindFilterNode(firstId); first != nullptr)
        {
            firstCreated = *first;
        }
        return CoreOk();
    });
}

// Nodes built from the preset stay as they are: they hold their own copies of its items.
CoreResult WorkspaceSession::RemoveFilterPreset(std::wstring_view presetId)
{
    return RunEdit([&] {
        const auto found = std::find_if(state_.filter_presets.begin(), state_.filter_presets.end(),
                                        [&](const FilterPresetRecord& preset) { return preset.id == presetId; });
        if (found == state_.filter_presets.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter preset was not found for remove.");
        }
        state_.filter_presets.erase(found);
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
