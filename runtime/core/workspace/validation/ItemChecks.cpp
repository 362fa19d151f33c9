/*
 * Checks how scene items are placed in scenes and groups, and how they are laid out in each layout
 * of their collection. CheckSceneItems tests the items themselves, CheckSceneItemLayoutStates
 * tests the stored geometry, and CheckSceneItemLayoutCoverage looks for geometry that is absent.
 * The last two share context.layoutStateKeys: the states check fills it and the coverage check
 * reads it, so they must run in that order on the same context. Lookups go through indexes built
 * at the start of a check, and the first broken rule ends it.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::uint32_t kDrawSourceType = static_cast<std::uint32_t>(SourceType::Draw);

// A null source counts as not being a group, so the result of a lookup can be passed in without a
// test.
bool IsGroupSource(const SourceDefinitionRecord* source) noexcept
{
    return source != nullptr && IsGroupKindSource(source->source_type_value);
}

// Accepts 0 to maximum with a single comparison. A negative value wraps when cast, so -1 becomes
// 4294967295 and fails for the small limits used here.
bool WithinUnsigned(std::int32_t value, std::uint32_t maximum) noexcept
{
    return static_cast<std::uint32_t>(value) <= maximum;
}

// The low two bits may not both be set, which removes 3, 7 and 11 from the range. What remains is
// 0, 1, 2, 4, 5, 6, 8, 9 and 10; the limit of 11 also keeps bits 4 and 8 from being set together,
// since that starts at 12.
bool IsValidAlignment(std::int32_t alignment) noexcept
{
    return WithinUnsigned(alignment, 11) && (alignment & 3) != 3;
}

// Makes a RecordIndex use the scene name as its key in place of the id.
struct SceneNameKey
{
    std::wstring_view operator()(const SceneRecord& scene) const noexcept { return scene.name; }
};

// The first scene whose id or name is the key, as FindSceneByIdOrName answers.
class ScenesByKey
{
public:
    // The vector is held by reference and Find turns positions into pointers to its elements, so
    // it must outlive this object and keep its order meanwhile.
    explicit ScenesByKey(const std::vector<SceneRecord>& scenes) : scenes_(scenes), byId_(scenes), byName_(scenes) {}
    const SceneRecord* Find(std::wstring_view key) const
    {
        // Without this test an empty key could match a scene whose name is empty.
        if (key.empty())
        {
            return nullptr;
        }
        // The smaller position is the earlier scene, whichever index found it: a key that is the
        // id of scene 4 and the name of scene 1 gives scene 1. This relies on npos being larger
        // than any real position, so the minimum is npos only when both lookups miss.
        const std::size_t position = std::min(byId_.PositionOf(key), byName_.PositionOf(key));
        return position == byId_.npos ? nullptr : &scenes_[position];
    }

private:
    const std::vector<SceneRecord>& scenes_;
    RecordIndex<SceneRecord> byId_;
    RecordIndex<SceneRecord, SceneNameKey> byName_;
};

RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// The lookups of the scene item checks, each the first record with the id.
struct ItemCheckIndexes
{
    // Accepts a scene id or a scene name, whereas scenesById below matches ids alone; the two can
    // give different answers for the same item.
    ScenesByKey scenes;
    RecordIndex<SceneRecord> scenesById;
    RecordIndex<SceneItemRecord> items;
    RecordIndex<SourceDefinitionRecord> sources;
};

// Keeps groups one level deep: the parent must be a group without a parent of its own, and the
// child may not be a group. The caller passes only items that have a parent id.
RuleOutcome CheckGroupChild(const ItemCheckIndexes& find, const SceneItemRecord& item,
                            const SourceDefinitionRecord& source)
{
    const SceneItemRecord* parent = find.items.Find(item.parent_group_item_id);
    // The scene_id texts are compared as stored. An item that refers to its scene by id and a
    // parent that refers to the same scene by name are therefore treated as being in different
    // scenes.
    if (parent == nullptr || parent->scene_id != item.scene_id)
    {
        return Keyed(CoreErrorCode::NotFound, L"native.11cd1eb31daf3413", item.parent_group_item_id);
    }
    if (parent->id == item.id)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.1b4c2b43887d17af", item.id);
    }
    if (!IsGroupSource(find.sources.Find(parent->source_id)))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.a7bb0e8cd98416e6", item.parent_group_item_id);
    }
    if (!parent->parent_group_item_id.empty())
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.92852928f97c989a", item.parent_group_item_id);
    }
    if (IsGroupSource(&source))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.d925816e862232b3", item.id);
    }
    return std::nullopt;
}

// Tests one item, and records in placedGroups the group sources met so far. The set must be shared
// by the calls of one run, since that is how a second placement is noticed.
RuleOutcome CheckItem(const DomainSnapshot& snapshot, const SceneItemRecord& item, const ItemCheckIndexes& find,
                      std::unordered_set<std::wstring_view>& placedGroups)
{
    if (find.scenes.Find(item.scene_id) == nullptr)
    {
        return Keyed(CoreErrorCode::NotFound, L"native.3f9dda9193908978", item.scene_id);
    }
    const SourceDefinitionRecord* source = find.sources.Find(item.source_id);
    if (source == nullptr)
    {
        return Keyed(CoreErrorCode::NotFound, L"native.8f219d0e14b2c0ad", item.source_id);
    }
    // A group source may be placed by one item in the whole snapshot, not one per scene. The
    // insertion runs for groups only, so ordinary sources can be placed repeatedly.
    if (IsGroupSource(source) && !placedGroups.insert(source->id).second)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.6bccbd2b58181f91");
    }
    std::wstring colour;
    // The stored colour must already equal its normalized form; one that can be parsed but is
    // written differently is refused too.
    if (!NormalizeOptionalArgbColor(item.list_color, colour) || colour != item.list_color)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.6fa66da5544f9d7e", item.id);
    }
    if (!WithinUnsigned(item.scale_filtering, 5))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.d027dc34f979e9ee", item.id);
    }
    if (!WithinUnsigned(item.blending_mode, 6))
    {
        return Conflict(L"Scene item blending mode is not valid.", item.id);
    }
    if (!WithinUnsigned(item.blending_method, 1))
    {
        return Conflict(L"Scene item blending method is not valid.", item.id);
    }
    if (!WithinUnsigned(item.deinterlacing_mode, 8))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.f517bd3621b0c3e3", item.id);
    }
    if (!WithinUnsigned(item.deinterlacing_field_order, 1))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.02e58ce46c2ed68d", item.id);
    }
    if (!item.parent_group_item_id.empty())
    {
        if (source->source_type_value == kDrawSourceType)
        {
            return Conflict(L"A Draw source must remain at the top level of its scene.", item.id);
        }
        if (RuleOutcome failure = CheckGroupChild(find, item, *source))
        {
            return failure;
        }
    }
    // The scene is looked up by id here, so this argument is null when scene_id matched only a
    // scene name above.
    return Forward(ValidateSceneReferenceSourcePlacement(snapshot, *source, find.scenesById.Find(item.scene_id)));
}

} // namespace

RuleOutcome CheckSceneItems(ValidationContext& context)
{
    std::unordered_set<std::wstring_view> placedGroups;
    const DomainSnapshot& snapshot = context.snapshot;
    const ItemCheckIndexes find{ScenesByKey(snapshot.scenes), RecordIndex<SceneRecord>(snapshot.scenes),
                                RecordIndex<SceneItemRecord>(snapshot.scene_items),
                                RecordIndex<SourceDefinitionRecord>(snapshot.source_definitions)};
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (RuleOutcome failure = CheckItem(snapshot, item, find, placedGroups))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Tests each stored state against its layout, item and scene, then its geometry, and records its
// key for the coverage check. Layout and scene must belong to the same collection.
RuleOutcome CheckSceneItemLayoutStates(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    const RecordIndex<SceneItemRecord> items(snapshot.scene_items);
    const RecordIndex<SceneRecord> scenes(snapshot.scenes);
    const RecordIndex<SourceDefinitionRecord> sources(snapshot.source_definitions);
    const RecordIndex<LayoutRecord> layouts(snapshot.layouts);
    // Holds the pairs of layout and group in which an enabled child has already been met.
    std::set<std::pair<std::wstring_view, std::wstring_view>> visibleChildren;
    // Keys left from an earlier run on the same context would make the states look duplicated and
    // could hide missing ones from the coverage check.
    context.layoutStateKeys.clear();
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        const LayoutRecord* layout = layouts.Find(state.layout_id);
        if (layout == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing layout.",
                         state.layout_id);
        }
        const SceneItemRecord* item = items.Find(state.scene_item_id);
        if (item == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing scene item.",
                         state.scene_item_id);
        }
        const SceneRecord* scene = scenes.Find(item->scene_id);
        if (scene == nullptr || scene->collection_id != layout->collection_id)
        {
            return Conflict(L"Core scene-item layout state belongs to a different collection.", state.scene_item_id);
        }
        if (item->is_enabled && !item->parent_group_item_id.empty())
        {
            const SceneItemRecord* parent = items.Find(item->parent_group_item_id);
            const SourceDefinitionRecord* group = parent == nullptr ? nullptr : sources.Find(parent->source_id);
            // In a group set to one active source, one enabled child may have a state per layout.
            // If children A and B of group G are both enabled, the state of A in layout L inserts
            // (L, G) and the state of B in L fails. The insertion stands last so that other groups
            // add no pair. Two states for the same child in L also fail here, before the duplicate
            // key test.
            if (IsGroupSource(group) && SourceSettingBoolean(group->settings, kGroupSingleActiveSourceSetting, false) &&
                !visibleChildren.emplace(state.layout_id, parent->id).second)
            {
                return Keyed(CoreErrorCode::InvalidState, L"native.ef91f7744d2f80ee", parent->id);
            }
        }
        if (!IsValidTransform(DomainTransform{state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees}))
        {
            return Conflict(L"Core scene-item layout state transform is not valid.", state.scene_item_id);
        }
        if (!IsValidCrop(state.crop))
        {
            return Conflict(L"Core scene-item layout state crop is not valid.", state.scene_item_id);
        }
        if (!IsValidAlignment(state.alignment))
        {
            return Conflict(L"Core scene-item layout state alignment is not valid.", state.scene_item_id);
        }
        if (!IsValidBounds(state.bounds))
        {
            return Conflict(L"Core scene-item layout state bounds are not valid.", state.scene_item_id);
        }
        // Draw items must also meet the full layout geometry rule, which needs the layout as well
        // as the state. A missing source is passed over, as CheckSceneItems reports it.
        const SourceDefinitionRecord* source = sources.Find(item->source_id);
        if (source != nullptr && source->source_type_value == kDrawSourceType &&
            !HasFullLayoutDrawGeometry(state, *layout))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.11946ca7105ae4f0", state.scene_item_id);
        }
        if (!context.layoutStateKeys.emplace(state.layout_id, state.scene_item_id).second)
        {
            return Conflict(L"Core scene-item layout state key is duplicated.", state.scene_item_id);
        }
    }
    return std::nullopt;
}

// Requires a state for each pairing of an item with a layout of its scene's collection: three
// items in a collection with two layouts need six keys. Layouts of other collections are ignored.
RuleOutcome CheckSceneItemLayoutCoverage(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    const ScenesByKey scenes(snapshot.scenes);
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        const SceneRecord* scene = scenes.Find(item.scene_id);
        // An item whose scene cannot be found has no collection to compare with; CheckSceneItems
        // reports that case.
        if (scene == nullptr)
        {
            continue;
        }
        for (const LayoutRecord& layout : snapshot.layouts)
        {
            if (layout.collection_id == scene->collection_id &&
                !context.layoutStateKeys.contains({std::wstring_view(layout.id), std::wstring_view(item.id)}))
            {
                return Conflict(L"Core scene item is missing layout state for a collection layout.", item.id);
            }
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
