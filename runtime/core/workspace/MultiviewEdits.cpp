/*
 * Creates, changes and deletes the multiviews of a collection and edits their scene and source
 * lists. Each edit passes a lambda to RunEdit; the lambda makes its own checks on state_ before
 * its first write and, if they pass, ends with the result of ValidateState. The pointer that
 * FindMultiview gives is used only inside the same lambda. Sources can be added only to a custom
 * wall, and only from the list that ResolveMultiviewSourceCandidates works out, which reads a
 * snapshot and changes nothing.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <set>

// The multiviews of a collection: monitoring walls that show preview, program and a set
// of scenes, and on a custom wall chosen sources.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kCustomSceneSelection = 3;

// The pointer leads into snapshot.multiviews, so it is to be used only until that vector gains or
// loses an element. An unknown id gives nullptr.
MultiviewRecord* FindMultiview(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.multiviews.begin(), snapshot.multiviews.end(),
                                    [&](const MultiviewRecord& multiview) { return multiview.id == id; });
    return found == snapshot.multiviews.end() ? nullptr : &*found;
}

// Both parts count: a wall in selection mode 3 whose scenes are hidden is not custom, so it has no
// source candidates and takes no new sources.
bool IsCustomMultiview(const MultiviewRecord& multiview) noexcept
{
    return multiview.scene_selection_mode == kCustomSceneSelection && multiview.show_scenes;
}

// The name and settings checks of create and update; `excludedId` is the multiview
// itself on update.
CoreResult CheckMultiviewSettings(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view excludedId, std::wstring_view name, bool showPreview,
                                  bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                                  std::int32_t gridMode)
{
    // Callers pass a trimmed name, so one made only of blanks arrives empty and is refused here.
    if (CoreResult result = WorkspaceSession::RequireNonEmpty(name, L"multiview.name"); result.Failed())
    {
        return result;
    }
    // On update the record's own id is left out of the search; otherwise saving a multiview under
    // its present name would clash with itself.
    if (MultiviewNameExists(snapshot, collectionId, name, excludedId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core multiview name is already used in this collection.");
    }
    if (!showPreview && !showProgram && !showScenes)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core multiview must contain at least one output group.");
    }
    // Both ranges include their ends: 3 is the last selection mode and 6 the last grid mode, while
    // 0 fails for either.
    if (sceneSelectionMode < 1 || sceneSelectionMode > 3 || gridMode < 1 || gridMode > 6)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core multiview settings are not recognized.");
    }
    return CoreOk();
}

// Puts display_order back in step with the list positions. AddMultiviewSource takes the list size
// as the next number: if the first of three sources were removed and the others kept 1 and 2, the
// next source would become a second 2.
void RenumberSources(MultiviewRecord& multiview)
{
    for (std::size_t k = 0; k < multiview.sources.size(); ++k)
    {
        multiview.sources[k].display_order = static_cast<std::int64_t>(k);
    }
}

} // namespace

// Gives the sources that could still be added to this wall, in the order of their first usable
// scene item. If scene items use A, B and A again and B is already on the wall, the result is just
// A. A wall that is not custom gives an empty list.
std::vector<std::wstring> ResolveMultiviewSourceCandidates(const DomainSnapshot& snapshot,
                                                           const MultiviewRecord& multiview)
{
    std::vector<std::wstring> candidates;
    if (!IsCustomMultiview(multiview))
    {
        return candidates;
    }
    // Every user scene of the collection counts, whether or not it is in multiview.scenes. The
    // views point into the snapshot's own strings, which must stay unchanged during the call.
    std::set<std::wstring_view> eligibleScenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == multiview.collection_id && IsUserScene(scene))
        {
            eligibleScenes.insert(scene.id);
        }
    }
    // Starting with the sources already on the wall lets one set both exclude those and drop
    // repeats among the scene items.
    std::set<std::wstring_view> seen;
    for (const MultiviewSourceRecord& entry : multiview.sources)
    {
        seen.insert(entry.source_id);
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (!eligibleScenes.contains(item.scene_id) || seen.contains(item.source_id))
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
        if (source == nullptr || VirtualSets::IsPrivateLayerSource(*source))
        {
            continue;
        }
        seen.insert(item.source_id);
        candidates.push_back(item.source_id);
    }
    return candidates;
}

// Adds the new multiview at the end of its collection. out is emptied at once and filled only if
// ValidateState succeeds, so a refused request leaves a blank record there and not an older one.
CoreResult WorkspaceSession::CreateMultiview(std::wstring_view collectionId, std::wstring_view nameInput,
                                             bool showPreview, bool showProgram, bool showScenes,
                                             std::int32_t sceneSelectionMode, std::int32_t gridMode,
                                             MultiviewRecord& out)
{
    out = MultiviewRecord{};
    return RunEdit(
        [&]
        {
            if (!CollectionExists(state_, collectionId))
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core multiview collection was not found.");
            }
            const std::wstring name = TrimWhitespace(nameInput);
            if (CoreResult result = CheckMultiviewSettings(state_, collectionId, L"", name, showPreview, showProgram,
                                                           showScenes, sceneSelectionMode, gridMode);
                result.Failed())
            {
                return result;
            }
            MultiviewRecord multiview;
            multiview.id = NewDomainId(L"mvw");
            // An empty id means that none could be generated. The other edits find a multiview by
            // its id alone, so nothing is stored without one.
            if (multiview.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a multiview id.");
            }
            multiview.collection_id = std::wstring(collectionId);
            multiview.name = name;
            multiview.show_preview = showPreview;
            multiview.show_program = showProgram;
            multiview.show_scenes = showScenes;
            multiview.scene_selection_mode = sceneSelectionMode;
            multiview.grid_mode = gridMode;
            // Orders count from 0 within one collection, so with three multiviews there the new
            // one gets 3. The count comes before push_back, or the record would count itself.
            multiview.display_order = static_cast<std::int64_t>(
                std::count_if(state_.multiviews.begin(), state_.multiviews.end(),
                              [&](const MultiviewRecord& other) { return other.collection_id == collectionId; }));
            state_.multiviews.push_back(multiview);
            CoreResult result = ValidateState();
            if (result.Succeeded())
            {
                out = std::move(multiview);
            }
            return result;
        });
}

// Replaces the name and all settings together. The scene and source lists are not written here, so
// a wall that stops being custom is not stripped of its entries by this step.
CoreResult WorkspaceSession::UpdateMultiview(std::wstring_view id, std::wstring_view nameInput, bool showPreview,
                                             bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                                             std::int32_t gridMode)
{
    return RunEdit(
        [&]
        {
            MultiviewRecord* multiview = FindMultiview(state_, id);
            if (multiview == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core multiview was not found for update.");
            }
            const std::wstring name = TrimWhitespace(nameInput);
            if (CoreResult result = CheckMultiviewSettings(state_, multiview->collection_id, multiview->id, name,
                                                           showPreview, showProgram, showScenes, sceneSelectionMode,
                                                           gridMode);
                result.Failed())
            {
                return result;
            }
            multiview->name = name;
            multiview->show_preview = showPreview;
            multiview->show_program = showProgram;
            multiview->show_scenes = showScenes;
            multiview->scene_selection_mode = sceneSelectionMode;
            multiview->grid_mode = gridMode;
            return ValidateState();
        });
}

CoreResult WorkspaceSession::DeleteMultiview(std::wstring_view id)
{
    return RunEdit(
        [&]
        {
            const MultiviewRecord* multiview = FindMultiview(state_, id);
            if (multiview == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core multiview was not found for delete.");
            }
            // Copied because the erase below destroys or overwrites the record that the pointer
            // leads to, and the collection id is still needed afterwards.
            const std::wstring collectionId = multiview->collection_id;
            const auto count =
                std::count_if(state_.multiviews.begin(), state_.multiviews.end(),
                              [&](const MultiviewRecord& other) { return other.collection_id == collectionId; });
            // The count includes the multiview to be deleted, so 1 means that no other would
            // remain.
            if (count <= 1)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"Core cannot delete the last multiview in a collection.");
            }
            // FindMultiview returned an address inside this vector, so its distance from data() is
            // the index to erase.
            state_.multiviews.erase(state_.multiviews.begin() + (multiview - state_.multiviews.data()));
            NormalizeMultiviewOrder(collectionId);
            // Runs after the erase, when the multiview is already gone from the state, and before
            // ValidateState judges the result.
            RemoveUnavailableTriggerReferences(state_);
            return ValidateState();
        });
}

// Replaces the whole scene list. The order of sceneIds becomes the display order, and an empty
// vector clears the list. The selection mode is not checked, so the list can be set on a wall that
// is not custom.
CoreResult WorkspaceSession::SetMultiviewScenes(std::wstring_view id, const std::vector<std::wstring>& sceneIds)
{
    return RunEdit(
        [&]
        {
            MultiviewRecord* multiview = FindMultiview(state_, id);
            if (multiview == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core multiview was not found for scene assignment.");
            }
            // The new list is built aside and assigned only when every id has passed, so one bad
            // id leaves the old list in place.
            std::vector<MultiviewSceneRecord> scenes;
            scenes.reserve(sceneIds.size());
            std::set<std::wstring_view> listed;
            for (const std::wstring& sceneId : sceneIds)
            {
                if (IsBlank(sceneId))
                {
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core multiview scene assignment cannot include an empty scene id.");
                }
                if (!listed.insert(sceneId).second)
                {
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core multiview scene assignment cannot include duplicates.");
                }
                if (!SceneBelongsToCollection(state_, sceneId, multiview->collection_id))
                {
                    return CoreFailure(
                        CoreErrorCode::NotFound,
                        L"Core multiview scene assignment references a scene outside the multiview collection.");
                }
                scenes.push_back({sceneId, static_cast<std::int64_t>(scenes.size())});
            }
            multiview->scenes = std::move(scenes);
            return ValidateState();
        });
}

CoreResult WorkspaceSession::AddMultiviewSource(std::wstring_view id, std::wstring_view sourceId)
{
    return RunEdit(
        [&]
        {
            MultiviewRecord* multiview = FindMultiview(state_, id);
            if (multiview == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.015e22cda6e3ab92");
            }
            if (!IsCustomMultiview(*multiview))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.761c87f4d342b0f4");
            }
            // Must come before the candidate test: candidates leave out sources already on the
            // wall, so a repeat would otherwise end in the failure meant for sources that do not
            // qualify.
            if (std::any_of(multiview->sources.begin(), multiview->sources.end(),
                            [&](const MultiviewSourceRecord& entry) { return entry.source_id == sourceId; }))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.6476eca8e25a4dc3");
            }
            // Worked out afresh on each call, so a source qualifies only if a user scene of the
            // collection uses it at this moment.
            const std::vector<std::wstring> candidates = ResolveMultiviewSourceCandidates(state_, *multiview);
            if (std::find(candidates.begin(), candidates.end(), sourceId) == candidates.end())
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.c61aa7d4b1c5fb4d");
            }
            multiview->sources.push_back(
                {std::wstring(sourceId), static_cast<std::int64_t>(multiview->sources.size())});
            return ValidateState();
        });
}

// Unlike adding, this does not ask for a custom wall, so entries can still be removed after the
// wall's settings have changed.
CoreResult WorkspaceSession::RemoveMultiviewSource(std::wstring_view id, std::wstring_view sourceId)
{
    return RunEdit(
        [&]
        {
            MultiviewRecord* multiview = FindMultiview(state_, id);
            if (multiview == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.80d70cf8bcf6");
            }
            // erase_if returns how many entries went; 0 means the source was not on the wall and
            // nothing changed.
            if (std::erase_if(multiview->sources,
                              [&](const MultiviewSourceRecord& entry) { return entry.source_id == sourceId; }) == 0)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.b370dfcd30f993c4");
            }
            RenumberSources(*multiview);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
