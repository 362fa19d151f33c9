/*
 * Finds which existing layer item fills each slot of a draft, and whether that item can stay as it
 * is. The link is the draft stored with the item's source: its slots are paired with the layer
 * items, and then with the slots of the new draft by key. The public matching functions differ in
 * what the caller already has at hand, and all end in MatchDecoded. PreservedLayerItems keeps just
 * the unchanged matches. A separate function lists the import sources that placements use but the
 * scene does not yet hold.
 */
#include "runtime/core/virtualsets/SavedLayerMatching.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <variant>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::size_t kUnbounded = 2147483647;
// An absolute tolerance for each pose component. It absorbs the rounding of a pose computed back
// from a layout state, such as 0.1 + 0.2 against 0.3.
constexpr double kPoseTolerance = 1e-9;

// Walks the list from the front, so the first of several records with one id wins. The result
// points into `records` and is null when the id is not there.
template <typename Record> const Record* FindById(const std::vector<Record>& records, std::wstring_view id)
{
    for (const Record& record : records)
    {
        if (record.id == id)
        {
            return &record;
        }
    }
    return nullptr;
}

// A slot of a multilayer draft, or a free slot, is known by its layer id; any other
// by its template index.
using SlotKey = std::variant<std::wstring, std::int32_t>;

// For a virtual set, template index 2 gives the number 2, while -1 marks a free slot and gives the
// layer id. The two kinds of key never compare equal, so a layer id "2" cannot be taken for
// template place 2.
SlotKey KeyOf(const Slot& slot, Kind kind)
{
    if (kind == Kind::Multilayer || slot.TemplateIndex < 0)
    {
        return slot.LayerId;
    }
    return slot.TemplateIndex;
}

// Exact, unlike the other pose values: the crops of two drafts are compared, not one computed back
// from a layout.
bool SameCrop(const Pose& left, const Pose& right)
{
    return left.Crop == right.Crop;
}

// A NaN on either side is near nothing, so such a pose counts as changed.
bool Near(double left, double right)
{
    return std::fabs(left - right) < kPoseTolerance;
}

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Reads unsigned decimal numbers separated by white space; stops at the end or at
// anything else.
class NumberList
{
public:
    // Keeps a view, so the text must outlive the list.
    explicit NumberList(std::wstring_view text) : text_(text) {}

    // "3 0" gives 3, then 0, then nothing. "12a" gives nothing at all, since a number must end at
    // white space or at the end of the text. Failure and end look the same to the caller, which
    // therefore has to check how many numbers it got.
    std::optional<std::uint64_t> Next()
    {
        while (position_ < text_.size() && IsSpace(text_[position_]))
        {
            ++position_;
        }
        std::size_t end = position_;
        while (end < text_.size() && text_[end] >= L'0' && text_[end] <= L'9')
        {
            ++end;
        }
        if (end == position_ || (end < text_.size() && !IsSpace(text_[end])))
        {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t index = position_; index < end; ++index)
        {
            const auto digit = static_cast<std::uint64_t>(text_[index] - L'0');
            // Tests before multiplying, as unsigned arithmetic would wrap silently. After
            // 1844674407370955161 a digit 5 still fits and gives the largest 64-bit value, while a
            // digit 6 is refused.
            if (value > (UINT64_MAX - digit) / 10)
            {
                return std::nullopt;
            }
            value = value * 10 + digit;
        }
        position_ = end;
        return value;
    }

private:
    std::wstring_view text_;
    std::size_t position_ = 0;
};

// Gives the source of the item only if it has the draft's kind and the given set id; otherwise its
// stored draft describes other slots and matching would be meaningless. Null also for an empty
// item id, a draft without slots, or an item or source that is not found.
const SourceDefinitionRecord* MatchableSource(const DomainSnapshot& snapshot, std::wstring_view itemId,
                                              std::wstring_view setId, const Draft& draft)
{
    if (itemId.empty() || draft.Slots.empty())
    {
        return nullptr;
    }
    const SceneItemRecord* item = FindById(snapshot.scene_items, itemId);
    const SourceDefinitionRecord* source =
        item != nullptr ? FindById(snapshot.source_definitions, item->source_id) : nullptr;
    if (source == nullptr || !MatchesKind(*source, draft.Kind) || SourceSettingText(source->settings, kSetId) != setId)
    {
        return nullptr;
    }
    return source;
}

// Pairs the layer items of `itemId` with the slots of `draft` through `saved`, the draft
// its source was last applied with.
std::vector<const SceneItemRecord*> ChildrenOf(const DomainSnapshot& snapshot, std::wstring_view itemId)
{
    std::vector<const SceneItemRecord*> children;
    for (const SceneItemRecord& child : snapshot.scene_items)
    {
        if (child.parent_group_item_id == itemId)
        {
            children.push_back(&child);
        }
    }
    return children;
}

// `givenStates`, when not null, holds for each child the first layout state of its id in
// the layout `layoutId` (null for none), found by the caller.
std::unordered_map<std::size_t, SavedLayerItem>
MatchDecoded(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source, const Draft& saved,
             const Draft& draft, std::wstring_view layoutId, std::vector<const SceneItemRecord*> children,
             const std::vector<const SceneItemLayoutStateRecord*>* givenStates = nullptr)
{
    std::unordered_map<std::size_t, SavedLayerItem> matches;
    // Slots of the new draft by key. When two share a key, emplace keeps the first and the later
    // one is never matched.
    std::map<SlotKey, std::size_t> slotIndex;
    for (std::size_t index = 0; index < draft.Slots.size(); ++index)
    {
        slotIndex.emplace(KeyOf(draft.Slots[index], draft.Kind), index);
    }
    // Without a layout no pose can be captured, and the match falls back to comparing the two
    // drafts.
    const LayoutRecord* layout = layoutId.empty() ? nullptr : FindById(snapshot.layouts, layoutId);
    // Each child's first layout state in that layout, found in one pass over the states
    // instead of one per child.
    std::unordered_map<std::wstring_view, const SceneItemLayoutStateRecord*, WorkspaceKeyHash> childStates;
    // The given states line up with `children` by position, so they have to be tied to ids here,
    // before the sort below changes that order.
    if (layout != nullptr && givenStates != nullptr)
    {
        for (std::size_t index = 0; index < children.size(); ++index)
        {
            childStates.try_emplace(children[index]->id, (*givenStates)[index]);
        }
    }
    else if (layout != nullptr && !children.empty())
    {
        KeySieve childIds;
        for (const SceneItemRecord* child : children)
        {
            // Every child gets an entry, null until a state is found. The match below depends on
            // this, as it looks the child up without a check.
            childStates.try_emplace(child->id, nullptr);
            childIds.Add(child->id);
        }
        for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
        {
            if (!childIds.MayHold(state.scene_item_id) || state.layout_id != layout->id)
            {
                continue;
            }
            // Only a null entry is filled, so the first state in workspace order wins.
            if (const auto found = childStates.find(state.scene_item_id);
                found != childStates.end() && found->second == nullptr)
            {
                found->second = &state;
            }
        }
    }

    // Highest display order first, ties broken by descending id, so the result does not depend on
    // the order the children came in. The placed slots text and the pairing by source both count
    // positions in this order.
    std::sort(children.begin(), children.end(),
              [](const SceneItemRecord* left, const SceneItemRecord* right)
              {
                  return left->display_order != right->display_order ? left->display_order > right->display_order
                                                                     : left->id > right->id;
              });

    // Poses in two drafts are comparable directly only under the same zoom index and base pose.
    // This is used when no pose could be captured.
    const bool sameCamera = saved.ZoomIndex == draft.ZoomIndex && saved.BasePose == draft.BasePose;
    // Takes one pair of saved slot and layer item over to the new draft. Nothing is recorded when
    // the new draft has no slot with that key.
    const auto match = [&](std::size_t savedIndex, const SceneItemRecord& child)
    {
        const Slot& before = saved.Slots[savedIndex];
        const auto found = slotIndex.find(KeyOf(before, draft.Kind));
        if (found == slotIndex.end())
        {
            return;
        }
        const Slot& now = draft.Slots[found->second];
        // Slots known by layer id can keep the id while changing their template place; the item
        // then no longer stands for the same slot.
        if (now.TemplateIndex != before.TemplateIndex)
        {
            return;
        }
        const bool sameSource = before.SourceId == now.SourceId;
        const bool sameCrop = SameCrop(before.Pose, now.Pose);
        std::optional<Pose> captured;
        // A changed source or crop already rules out an unchanged layer, so the work of capturing
        // a pose is skipped.
        if (sameSource && sameCrop && layout != nullptr)
        {
            const SceneItemLayoutStateRecord* state = childStates.find(child.id)->second;
            const SourceDefinitionRecord* childSource = FindById(snapshot.source_definitions, child.source_id);
            if (state != nullptr && childSource != nullptr)
            {
                captured = CaptureLayerPose(*layout, *state, *childSource);
            }
        }
        bool matched = false;
        if (captured)
        {
            // Compares where the layer stands now with where the new draft would put it. An item
            // moved since the draft was stored thus counts as changed even if both drafts agree,
            // and a changed camera is accounted for through the resolved pose.
            const Pose resolved = ResolveLayerPose(now.Pose, draft);
            matched = Near(captured->X, resolved.X) && Near(captured->Y, resolved.Y) &&
                      Near(captured->ZoomX, resolved.ZoomX) && Near(captured->ZoomY, resolved.ZoomY) &&
                      Near(captured->Rotation, resolved.Rotation);
        }
        else
        {
            matched = sameCamera && before.Pose == now.Pose;
        }
        // The item is recorded even when it has changed, with the flag telling which, so callers
        // can still find the item behind a slot. A second match for the same slot is ignored.
        matches.emplace(found->second, SavedLayerItem{child.id, matched && sameCrop && sameSource, captured});
    };

    const std::wstring placedSlots = SourceSettingText(source.settings, kPlacedSlots);
    // The n-th number is the saved slot filled by the n-th child in sorted order: "2 0" puts the
    // first child in saved slot 2 and the second in slot 0.
    if (!placedSlots.empty())
    {
        NumberList numbers(placedSlots);
        std::size_t read = 0;
        while (const std::optional<std::uint64_t> number = numbers.Next())
        {
            // One number out of range, or more numbers than children, discards the matches made so
            // far too, since the text then no longer describes these items. There is no fallback
            // to pairing by source.
            if (*number >= saved.Slots.size() || read >= children.size())
            {
                return {};
            }
            match(static_cast<std::size_t>(*number), *children[read]);
            ++read;
        }
        // Too few numbers, whether the text ended early or stopped being readable, also means no
        // match at all.
        if (read != children.size())
        {
            return {};
        }
        return matches;
    }

    // With no placed slots text, items are paired by source in sorted order. Saved slots with
    // sources cam, logo, cam and children cam1, logo1, cam2 pair as slot 0 with cam1, 1 with logo1
    // and 2 with cam2.
    std::unordered_map<std::wstring_view, std::vector<const SceneItemRecord*>> groups;
    for (const SceneItemRecord* child : children)
    {
        groups[child->source_id].push_back(child);
    }
    std::unordered_map<std::wstring_view, std::size_t> used;
    for (std::size_t index = 0; index < saved.Slots.size(); ++index)
    {
        const std::wstring& sourceId = saved.Slots[index].SourceId;
        if (sourceId.empty())
        {
            continue;
        }
        const auto group = groups.find(sourceId);
        if (group == groups.end())
        {
            continue;
        }
        // Starts at 0 for a source seen for the first time. It advances even when the match
        // records nothing, because the item still belongs to that saved slot and must not be
        // offered to a later one. Slots beyond the last item stay unmatched.
        std::size_t& next = used[group->first];
        if (next < group->second.size())
        {
            match(index, *group->second[next]);
            ++next;
        }
    }
    return matches;
}

// The saved draft of `itemId`'s source decoded and matched with the layer items given.
std::unordered_map<std::size_t, SavedLayerItem>
MatchGiven(const DomainSnapshot& snapshot, std::wstring_view itemId, std::wstring_view setId, const Draft& draft,
           std::wstring_view layoutId, std::vector<const SceneItemRecord*> children,
           const std::vector<const SceneItemLayoutStateRecord*>* givenStates)
{
    // The stored draft is decoded as the kind of the new one, which MatchableSource has just
    // confirmed for the source. A draft that cannot be decoded gives no matches.
    const SourceDefinitionRecord* source = MatchableSource(snapshot, itemId, setId, draft);
    Draft saved;
    if (source == nullptr ||
        !DecodeStoredDraft(source->id, PresetSettingView(*source, kDraft), kUnbounded, kUnbounded, saved,
                           draft.Kind))
    {
        return {};
    }
    return MatchDecoded(snapshot, *source, saved, draft, layoutId, std::move(children), givenStates);
}

} // namespace

std::unordered_map<std::size_t, SavedLayerItem> MatchSavedLayers(const DomainSnapshot& snapshot,
                                                                 std::wstring_view itemId, std::wstring_view setId,
                                                                 const Draft& draft, std::wstring_view layoutId)
{
    // Checked here as well as in MatchGiven, so that the pass over all items for the children is
    // skipped when nothing could match.
    if (MatchableSource(snapshot, itemId, setId, draft) == nullptr)
    {
        return {};
    }
    return MatchSavedLayers(snapshot, itemId, setId, draft, layoutId, ChildrenOf(snapshot, itemId));
}

std::unordered_map<std::size_t, SavedLayerItem> MatchSavedLayers(const DomainSnapshot& snapshot,
                                                                 std::wstring_view itemId, std::wstring_view setId,
                                                                 const Draft& draft, std::wstring_view layoutId,
                                                                 std::vector<const SceneItemRecord*> children)
{
    return MatchGiven(snapshot, itemId, setId, draft, layoutId, std::move(children), nullptr);
}

// `childStates` needs one entry per child, in the same order as `children`; null stands for a
// child without a state.
std::unordered_map<std::size_t, SavedLayerItem>
MatchSavedLayers(const DomainSnapshot& snapshot, std::wstring_view itemId, std::wstring_view setId, const Draft& draft,
                 std::wstring_view layoutId, std::vector<const SceneItemRecord*> children,
                 const std::vector<const SceneItemLayoutStateRecord*>& childStates)
{
    return MatchGiven(snapshot, itemId, setId, draft, layoutId, std::move(children), &childStates);
}

std::unordered_map<std::size_t, SavedLayerItem> MatchOwnLayers(const DomainSnapshot& snapshot,
                                                               const SourceDefinitionRecord& source, const Draft& saved,
                                                               std::vector<const SceneItemRecord*> children)
{
    // Checks neither item nor set id; the caller vouches that `source`, `saved` and `children`
    // belong together.
    if (saved.Slots.empty())
    {
        return {};
    }
    // The same draft stands on both sides and no layout is named, so no layout states are read.
    // What this yields is which item fills which slot, not whether it was moved.
    return MatchDecoded(snapshot, source, saved, saved, {}, std::move(children));
}

std::unordered_map<std::size_t, std::wstring> PreservedLayerItems(const DomainSnapshot& snapshot,
                                                                  std::wstring_view itemId, std::wstring_view setId,
                                                                  const Draft& draft, std::wstring_view layoutId)
{
    std::unordered_map<std::size_t, std::wstring> preserved;
    // The matches are a temporary owned by this loop, so the ids can be moved out of it.
    for (auto& [index, saved] : MatchSavedLayers(snapshot, itemId, setId, draft, layoutId))
    {
        if (saved.Unchanged)
        {
            preserved.emplace(index, std::move(saved.ItemId));
        }
    }
    return preserved;
}

// The result follows the order of `importSources` and holds each id once. With a, b, b, c to
// import, a and b used by placements and a already in the scene, it is just b.
std::vector<std::wstring> MissingLayerInputs(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                             const std::vector<Placement>& placements,
                                             const std::vector<std::wstring>& importSources)
{
    std::vector<std::wstring> missing;
    if (importSources.empty())
    {
        return missing;
    }
    std::unordered_set<std::wstring_view> used;
    for (const Placement& placement : placements)
    {
        if (!placement.SourceId.empty())
        {
            used.insert(placement.SourceId);
        }
    }
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*> sources;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        sources.emplace(source.id, &source);
    }
    // Gathered in a pass of its own, as a layer item may come before its parent in the item list.
    std::unordered_set<std::wstring_view> layeredItems;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        const auto source = sources.find(item.source_id);
        if (item.scene_id == sceneId && source != sources.end() && IsLayeredSource(*source->second))
        {
            layeredItems.insert(item.id);
        }
    }
    std::unordered_set<std::wstring> present;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        // Layer items inside a layered item do not count as present: a source shown just there is
        // still missing from the scene itself.
        if (item.scene_id == sceneId && !layeredItems.contains(item.parent_group_item_id))
        {
            present.insert(item.source_id);
        }
    }
    for (const std::wstring& id : importSources)
    {
        // The insert both tests for presence and marks the id as present, which is what stops a
        // repeated id from being added twice.
        if (used.contains(id) && present.insert(id).second)
        {
            missing.push_back(id);
        }
    }
    return missing;
}

} // namespace Orvex::Native::Core::VirtualSets
