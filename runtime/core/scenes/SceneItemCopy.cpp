/*
 * Turns scene items into self-contained copies holding their source, layout states, filters and,
 * for groups, their members. The batch capture first resolves each item's source and registers the
 * groups, then attaches members in one pass over the scene items. After that it lists all
 * surviving items and members as pending captures, and a helper distributes the layout states and
 * filters to them through keyed indexes. The pending list holds raw pointers into the output, so
 * the records may not be moved until that distribution is finished; sorting the members therefore
 * comes last.
 */
#include "runtime/core/scenes/SceneItemCopy.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// One item being captured: its own record and where its capture goes.
struct PendingCapture
{
    // Points at a record of the caller's snapshot, which must outlive the capture.
    const SceneItemRecord* item;
    // Points into the output vector or one of its `children` vectors, so neither may grow or be
    // reordered while this entry is in use.
    SceneItemCopyRecord* out;
};

// The source whose filters a capture takes as its source filters.
std::wstring_view FilterSourceOf(const SceneItemRecord& item)
{
    // An item with source A and shared source B takes the filters owned by B.
    return item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
}

// The pending captures by one of their keys: the first capture of each key through an
// index over the captures themselves, the others through a chain in capture order, so
// a lookup finds every capture with the key without a node or a list per key.
template <typename KeyOf> class CapturesBy
{
public:
    // first_ is handed to the index, which records there, for each capture, the position of the
    // first one with the same key. The constructor then links the repeats.
    CapturesBy(const std::vector<PendingCapture>& captures, KeyOf keyOf) : index_(captures, first_, keyOf)
    {
        next_.assign(captures.size(), kNone);
        std::vector<std::size_t> last(captures.size(), kNone);
        for (std::size_t position = 0; position < captures.size(); ++position)
        {
            const std::size_t first = first_[position];
            if (first != position)
            {
                // For the keys A, B, A, A the first positions are 0, 1, 0, 0, and the links become
                // 0 to 2 and 2 to 3, with 1 standing alone. `last` tracks the tail of each chain,
                // stored under its first position.
                next_[last[first]] = position;
            }
            last[first] = position;
        }
    }

    // Calls `visit` with the position of every capture with that key, in capture order.
    template <typename Visit> void ForEach(std::wstring_view key, Visit&& visit) const
    {
        // A key that is not in the index gives kNone at once, so nothing is visited.
        for (std::size_t position = index_.PositionOf(key); position != kNone; position = next_[position])
        {
            visit(position);
        }
    }

private:
    // Must equal the index's own "not found" value, since one loop condition ends both a failed
    // lookup and a finished chain.
    static constexpr std::size_t kNone = RecordIndex<PendingCapture, KeyOf>::npos;
    // Declared ahead of index_ because members are constructed in declaration order and the
    // index's constructor receives this vector.
    std::vector<std::size_t> first_;
    RecordIndex<PendingCapture, KeyOf> index_;
    std::vector<std::size_t> next_;
};

// The layout states and filters of every pending capture, each list in workspace order,
// in one pass over the states and one over the filter nodes however many members a
// group has.
void CollectStatesAndFilters(const DomainSnapshot& snapshot, const std::vector<PendingCapture>& captures)
{
    const auto itemIdOf = [](const PendingCapture& capture) { return std::wstring_view(capture.item->id); };
    const auto filterSourceOf = [](const PendingCapture& capture) { return FilterSourceOf(*capture.item); };
    const auto sourceOf = [](const PendingCapture& capture) { return std::wstring_view(capture.item->source_id); };
    const CapturesBy byItem(captures, itemIdOf);
    // One sieve holds item ids and both kinds of source id. It only screens out records that match
    // none of them; a key that passes is still looked up in the right index and may find nothing
    // there.
    KeySieve keys;
    for (const PendingCapture& capture : captures)
    {
        keys.Add(capture.item->id);
        keys.Add(FilterSourceOf(*capture.item));
        keys.Add(capture.item->source_id);
    }
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (keys.MayHold(state.scene_item_id))
        {
            // If an item was requested twice, both captures get their own copy of the state.
            byItem.ForEach(state.scene_item_id,
                           [&](std::size_t index) { captures[index].out->layout_states.push_back(state); });
        }
    }
    // Without filter nodes the two source indexes would be built for nothing.
    if (snapshot.filter_nodes.empty())
    {
        return;
    }
    const CapturesBy byFilterSource(captures, filterSourceOf);
    const CapturesBy bySource(captures, sourceOf);
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (!keys.MayHold(node.owner_id))
        {
            continue;
        }
        switch (node.owner_kind)
        {
        // Matched by the shared source id when there is one.
        case FilterNodeOwnerKinds::Source:
            byFilterSource.ForEach(node.owner_id,
                                   [&](std::size_t index) { captures[index].out->source_filters.push_back(node); });
            break;
        // Matched by the item's own source id even when it has a shared one, unlike the Source
        // kind, hence the second index.
        case FilterNodeOwnerKinds::AudioInput:
            bySource.ForEach(node.owner_id,
                             [&](std::size_t index) { captures[index].out->source_filters.push_back(node); });
            break;
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            byItem.ForEach(node.owner_id,
                           [&](std::size_t index) { captures[index].out->item_filters.push_back(node); });
            break;
        default:
            break;
        }
    }
}

} // namespace

std::vector<CoreResult> CaptureSceneItemCopies(const DomainSnapshot& snapshot,
                                               const std::vector<const SceneItemRecord*>& items,
                                               std::vector<SceneItemCopyRecord>& out)
{
    // Sized once here and never grown afterwards, so the addresses taken from it further down stay
    // valid. Whatever the caller had in it is discarded.
    out.assign(items.size(), SceneItemCopyRecord{});
    std::vector<CoreResult> results(items.size(), CoreOk());
    // The group-kind captures by the id their members name as their group.
    std::unordered_map<std::wstring_view, std::vector<std::size_t>, WorkspaceKeyHash> groups;
    KeySieve groupIds;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        const SceneItemRecord& item = *items[index];
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
        if (source == nullptr)
        {
            results[index] = Localization::Failure(CoreErrorCode::NotFound, L"native.24b5e66d50afac14", item.source_id);
            continue;
        }
        out[index].source = *source;
        // Works on the copy in the output; the snapshot's source keeps its settings.
        RemoveNonPersistentSourceSettings(out[index].source);
        out[index].item = item;
        if (IsGroupKindSource(source->source_type_value))
        {
            // A list per id, because the same group can be requested more than once and each
            // request needs its own members.
            groups[item.id].push_back(index);
            groupIds.Add(item.id);
        }
    }
    std::vector<std::vector<const SceneItemRecord*>> members(items.size());
    if (!groups.empty())
    {
        for (const SceneItemRecord& child : snapshot.scene_items)
        {
            if (child.parent_group_item_id.empty() || !groupIds.MayHold(child.parent_group_item_id))
            {
                continue;
            }
            const auto group = groups.find(child.parent_group_item_id);
            if (group == groups.end())
            {
                continue;
            }
            // The child's source is looked up only when some capture wants the child, and then
            // reused for the others. The separate flag is needed because null is also the answer
            // for a missing source.
            const SourceDefinitionRecord* childSource = nullptr;
            bool sourceFound = false;
            for (const std::size_t index : group->second)
            {
                // A group that has already failed collects nothing more, and a child counts only
                // if it is in the same scene as the group.
                if (results[index].Failed() || child.scene_id != items[index]->scene_id)
                {
                    continue;
                }
                if (!sourceFound)
                {
                    childSource = FindSourceDefinition(snapshot, child.source_id);
                    sourceFound = true;
                }
                // One member with a missing source, or one that is itself a group, fails the whole
                // group rather than being left out.
                if (childSource == nullptr || IsGroupKindSource(childSource->source_type_value))
                {
                    results[index] = Localization::Failure(CoreErrorCode::InvalidState, L"native.9b0ab9195dff5537", child.id);
                    continue;
                }
                // A member is never a group, so its capture has no members of its own.
                SceneItemCopyRecord member;
                member.source = *childSource;
                RemoveNonPersistentSourceSettings(member.source);
                member.item = child;
                out[index].children.push_back(std::move(member));
                // Runs parallel to `children`: entry n here is the snapshot record of child n. The
                // two must be appended together.
                members[index].push_back(&child);
            }
        }
    }
    // The pointers are collected only now, after all members were added, because appending to
    // `children` could have relocated the records.
    std::vector<PendingCapture> captures;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        if (results[index].Failed())
        {
            // Drops the source, item and members gathered before the failure was found.
            out[index] = SceneItemCopyRecord{};
            continue;
        }
        captures.push_back({items[index], &out[index]});
        for (std::size_t member = 0; member < members[index].size(); ++member)
        {
            captures.push_back({members[index][member], &out[index].children[member]});
        }
    }
    CollectStatesAndFilters(snapshot, captures);
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        // Sorting moves the records, which would break the pending pointers, so it has to follow
        // the distribution. Equal display orders are settled by id, which makes the result
        // independent of workspace order.
        std::sort(out[index].children.begin(), out[index].children.end(),
                  [](const SceneItemCopyRecord& left, const SceneItemCopyRecord& right) {
                      if (left.item.display_order != right.item.display_order)
                      {
                          return left.item.display_order < right.item.display_order;
                      }
                      return left.item.id < right.item.id;
                  });
    }
    return results;
}

// Runs the batch with a single item, so both vectors have one entry and front() is valid.
CoreResult CaptureSceneItemCopy(const DomainSnapshot& snapshot, const SceneItemRecord& item, SceneItemCopyRecord& out)
{
    std::vector<SceneItemCopyRecord> copies;
    const std::vector<CoreResult> results = CaptureSceneItemCopies(snapshot, {&item}, copies);
    if (results.front().Failed())
    {
        return results.front();
    }
    out = std::move(copies.front());
    return CoreOk();
}

} // namespace Orvex::Native::Core
