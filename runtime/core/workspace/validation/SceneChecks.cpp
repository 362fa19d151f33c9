/*
 * Validates the scenes and scene groups of a snapshot, including their references to collections,
 * transitions, groups and other scenes. The scene step counts the items of each scene, then passes
 * each scene with its count through a fixed series of tests, ending with the extra rules for
 * hidden single-source scenes. One lookup object is shared by the whole pass, and it builds an
 * index only when a scene first needs it. The first failure ends the step.
 */
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <optional>
#include <unordered_map>
#include <utility>

namespace Orvex::Native::Core::Validation
{
namespace
{

// Shortens the common case of an InvalidState failure with a plain message; missing references use
// NotFound through Plain instead.
RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// Key for an index over scene items by scene and source together. The views point into the item,
// so the items must stay in place while the index is used.
struct SceneAndSourceOfItem
{
    std::pair<std::wstring_view, std::wstring_view> operator()(const SceneItemRecord& item) const noexcept
    {
        return {item.scene_id, item.source_id};
    }
};

// The lookups of the scene checks, built on first use: most scenes need none.
class SceneCheckLookups
{
public:
    // Keeps a reference, so the snapshot must outlive this object and stay unchanged: an index is
    // not rebuilt once it exists.
    explicit SceneCheckLookups(const DomainSnapshot& snapshot) : snapshot_(snapshot) {}

    const SceneRecord* Scene(std::wstring_view id)
    {
        if (!scenes_)
        {
            scenes_.emplace(snapshot_.scenes);
        }
        return scenes_->Find(id);
    }
    const SceneItemRecord* Item(std::wstring_view id)
    {
        if (!items_)
        {
            items_.emplace(snapshot_.scene_items);
        }
        return items_->Find(id);
    }
    // Answers only whether the pair occurs, so it does not matter how often the source is placed
    // in the scene.
    bool SceneHoldsSource(std::wstring_view sceneId, std::wstring_view sourceId)
    {
        if (!placements_)
        {
            placements_.emplace(snapshot_.scene_items);
        }
        return placements_->Find({sceneId, sourceId}) != nullptr;
    }

private:
    const DomainSnapshot& snapshot_;
    std::optional<RecordIndex<SceneRecord>> scenes_;
    std::optional<RecordIndex<SceneItemRecord>> items_;
    std::optional<RecordIndex<SceneItemRecord, SceneAndSourceOfItem>> placements_;
};

// Checks the chain from the hidden scene to its original: both reference ids are set, the scene
// exists, is visible and shares the collection, and the item lies in that very scene. ownItems is
// the number of items placed in the hidden scene itself.
RuleOutcome CheckHiddenSingleSourceScene(SceneCheckLookups& find, const SceneRecord& scene, std::size_t ownItems)
{
    if (scene.source_reference_scene_id.empty() || scene.source_reference_scene_item_id.empty())
    {
        return Conflict(L"Core hidden single-source scene requires an original scene-item reference.", scene.id);
    }
    const SceneRecord* source = find.Scene(scene.source_reference_scene_id);
    if (source == nullptr)
    {
        return Plain(CoreErrorCode::NotFound, L"Core hidden single-source scene references a missing source scene.",
                     scene.source_reference_scene_id);
    }
    // Requiring a visible original also stops a hidden scene from referencing itself or another
    // hidden scene.
    if (source->collection_id != scene.collection_id || source->is_hidden)
    {
        return Conflict(L"Core hidden single-source scene must reference a visible scene in the same collection.",
                        scene.source_reference_scene_id);
    }
    const SceneItemRecord* item = find.Item(scene.source_reference_scene_item_id);
    // An item that exists but belongs to another scene is reported as missing, since the two
    // references must agree.
    if (item == nullptr || item->scene_id != source->id)
    {
        return Plain(CoreErrorCode::NotFound,
                     L"Core hidden single-source scene references a missing source scene item.",
                     scene.source_reference_scene_item_id);
    }
    // The hidden scene shows its content through the reference, so a single item of its own is
    // already a conflict.
    if (ownItems != 0)
    {
        return Conflict(L"Core hidden single-source scene must not own copied scene items.", scene.id);
    }
    return std::nullopt;
}

// The order of the tests fixes which error a scene with several faults reports. ownItems must be
// the count for this scene over the whole snapshot.
RuleOutcome CheckScene(const DomainSnapshot& snapshot, SceneCheckLookups& find, const SceneRecord& scene,
                       std::size_t ownItems)
{
    if (!scene.fixed_source.empty())
    {
        const bool holdsFixedSource = find.SceneHoldsSource(scene.id, scene.fixed_source);
        // One item in total and the fixed source among the scene's items together mean that the
        // fixed source is the only content.
        if (scene.scene_type != kSceneTypeSingleSource || ownItems != 1 || !holdsFixedSource)
        {
            return Conflict(L"This asset scene must keep its predefined source.", scene.id);
        }
    }
    std::wstring colour;
    // A colour must parse and also be stored in its normalized spelling, so a valid colour written
    // another way fails.
    if (!NormalizeOptionalArgbColor(scene.list_color, colour) || colour != scene.list_color)
    {
        return Conflict(L"The scene colour is invalid.", scene.id);
    }
    if (!CollectionExists(snapshot, scene.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core scene references a missing collection.", scene.collection_id);
    }
    if (scene.scene_type < 0 || scene.scene_type > 3)
    {
        return Conflict(L"Core scene type is not valid.", scene.id);
    }
    if (RuleOutcome failure = Forward(ValidateSceneSourceNote(scene.note)))
    {
        // The note validator is given only the note, so the scene id is put in as the detail here.
        // This relies on Forward filling forwarded whenever it returns a failure.
        failure->forwarded->detail = scene.id;
        return failure;
    }
    // Pointers let one loop test the three fields without copying the strings.
    for (const std::wstring* transition :
         {&scene.transition_id, &scene.content_transition, &scene.spotlight_transition})
    {
        if (!HasSceneTransition(snapshot, scene, *transition))
        {
            return Conflict(L"Core scene transition must reference an active saved transition.", *transition);
        }
    }
    // The main duration must be at least 1 ms, while the other two may be 0. All three share the
    // upper limit: 60000 passes, 60001 fails.
    if (scene.transition_duration_ms < 1 || scene.transition_duration_ms > 60000 ||
        scene.spotlight_transition_duration_ms > 60000 || scene.content_transition_duration_ms > 60000)
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"automation.sceneTransition.durationRange");
    }
    // A managed channel scene must be visible, outside any scene group and named as a managed
    // replay scene.
    if (scene.scene_type == kSceneTypeManagedChannel &&
        (scene.is_hidden || !scene.parent_group_id.empty() || !IsManagedReplaySceneName(scene.name)))
    {
        return Conflict(L"Managed Replay channel scenes must retain their managed identity and placement.", scene.id);
    }
    if (!scene.parent_group_id.empty())
    {
        const SceneGroupRecord* group = FindSceneGroupById(snapshot, scene.parent_group_id);
        if (group == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene references a missing scene group.",
                         scene.parent_group_id);
        }
        if (group->collection_id != scene.collection_id)
        {
            return Conflict(L"Core scene group belongs to a different collection.", scene.parent_group_id);
        }
    }
    // Both conditions are needed: a visible single-source scene, or a hidden scene of another
    // type, must leave both reference fields empty.
    const bool hiddenSingleSource = scene.is_hidden && scene.scene_type == kSceneTypeSingleSource;
    if (!hiddenSingleSource)
    {
        if (!scene.source_reference_scene_id.empty() || !scene.source_reference_scene_item_id.empty())
        {
            return Conflict(L"Core scene source reference is reserved for hidden single-source scenes.", scene.id);
        }
        return std::nullopt;
    }
    return CheckHiddenSingleSourceScene(find, scene, ownItems);
}

} // namespace

RuleOutcome CheckScenes(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // Keyed by views into the items' scene ids, which stay valid because the snapshot is not
    // changed during the check.
    std::unordered_map<std::wstring_view, std::size_t> itemsPerScene;
    itemsPerScene.reserve(snapshot.scenes.size());
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        ++itemsPerScene[item.scene_id];
    }
    SceneCheckLookups find(snapshot);
    for (const SceneRecord& scene : snapshot.scenes)
    {
        const auto count = itemsPerScene.find(scene.id);
        // A scene without items has no entry in the map, so its count is passed as 0.
        if (RuleOutcome failure = CheckScene(snapshot, find, scene, count == itemsPerScene.end() ? 0 : count->second))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Tests each group by itself; ids and names are not compared between groups here.
RuleOutcome CheckSceneGroups(ValidationContext& context)
{
    for (const SceneGroupRecord& group : context.snapshot.scene_groups)
    {
        if (IsBlank(group.id))
        {
            return Conflict(L"Core scene group id cannot be empty.", group.name);
        }
        if (IsBlank(group.name))
        {
            return Conflict(L"Core scene group name cannot be empty.", group.id);
        }
        if (!CollectionExists(context.snapshot, group.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene group references a missing collection.",
                         group.collection_id);
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
