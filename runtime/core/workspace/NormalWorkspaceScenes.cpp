/*
 * Picks the collections of the reduced level that need work and builds or repairs their system
 * scenes. EnsureNormalWorkspaceScenes gathers a NormalWorkspaceRun for each collection and hands
 * it to EnsureNormalCollectionScenes, whose steps keep a fixed order because later ones use scenes
 * and ids that earlier ones made. SameRows and CollectionChanged let a run that follows a change
 * pass over collections whose rows are still the same. Functions ending in Locked expect the mutex
 * to be held, while those that create or exclude scenes are called without it. The first failure
 * ends the run and is returned.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The frame of the reduced level's workspace: which collections a run handles, the
// order of its steps, and the steps that only find, create and flag system scenes. Every
// decision reads the copy taken when the run began (or a fresh copy where a step needs
// what the run has made so far); every write goes to the live snapshot. The session
// operations a step calls take the mutex themselves, so the steps hold it only around
// their own reads and writes.
namespace Orvex::Native::Core
{
namespace
{

using IdSet = std::unordered_set<std::wstring_view>;

// Whether the rows that `keepLeft` and `keepRight` select are pairwise equal, in order.
template <typename Record, typename KeepLeft, typename KeepRight>
bool SameRows(const std::vector<Record>& left, KeepLeft keepLeft, const std::vector<Record>& right, KeepRight keepRight)
{
    // Each round moves both sides to their next selected row, so rows of other collections in
    // between make no difference. With a, b on the left and a, b, c on the right, the third round
    // finds only the left at its end and answers false.
    auto l = left.begin();
    auto r = right.begin();
    for (;;)
    {
        l = std::find_if(l, left.end(), keepLeft);
        r = std::find_if(r, right.end(), keepRight);
        if (l == left.end() || r == right.end())
        {
            // Equal only if both sides ran out in the same round; two empty selections are
            // therefore equal.
            return l == left.end() && r == right.end();
        }
        if (!(*l == *r))
        {
            return false;
        }
        ++l;
        ++r;
    }
}

// For a filter that fits both sides, such as a collection id. Items and layout states need the
// other form, because their id sets are built for each snapshot separately.
template <typename Record, typename Keep>
bool SameRows(const std::vector<Record>& left, const std::vector<Record>& right, Keep keep)
{
    return SameRows(left, keep, right, keep);
}

// The set holds views into the records' own strings, so it must not outlive the records or any
// change to them.
template <typename Records> IdSet IdsOfCollection(const Records& records, std::wstring_view collectionId)
{
    IdSet ids;
    for (const auto& record : records)
    {
        if (record.collection_id == collectionId)
        {
            ids.insert(record.id);
        }
    }
    return ids;
}

// Whether anything the reduced level's workspace is built from differs for the collection.
// Underlay scene-channel assignments are left out: the run never reads them.
bool CollectionChanged(const DomainSnapshot& live, const DomainSnapshot& previous, std::wstring_view collectionId)
{
    const auto ofCollection = [&](const auto& record) { return record.collection_id == collectionId; };
    const auto isCollection = [&](const CollectionRecord& record) { return record.id == collectionId; };
    if (!SameRows(live.collections, previous.collections, isCollection) ||
        !SameRows(live.layouts, previous.layouts, ofCollection) ||
        !SameRows(live.scenes, previous.scenes, ofCollection) ||
        !SameRows(live.source_definitions, previous.source_definitions, ofCollection))
    {
        return true;
    }
    // Items are matched through their scene, so each side needs the scene ids of its own snapshot.
    const IdSet liveScenes = IdsOfCollection(live.scenes, collectionId);
    const IdSet previousScenes = IdsOfCollection(previous.scenes, collectionId);
    if (!SameRows(
            live.scene_items, [&](const SceneItemRecord& item) { return liveScenes.contains(item.scene_id); },
            previous.scene_items, [&](const SceneItemRecord& item) { return previousScenes.contains(item.scene_id); }))
    {
        return true;
    }
    // Layout states are matched through their layout in the same way.
    const IdSet liveLayouts = IdsOfCollection(live.layouts, collectionId);
    const IdSet previousLayouts = IdsOfCollection(previous.layouts, collectionId);
    if (!SameRows(
            live.scene_item_layout_states,
            [&](const SceneItemLayoutStateRecord& state) { return liveLayouts.contains(state.layout_id); },
            previous.scene_item_layout_states,
            [&](const SceneItemLayoutStateRecord& state) { return previousLayouts.contains(state.layout_id); }))
    {
        return true;
    }
    // If a step starts to read another kind of row, that kind must be added to these comparisons,
    // or a change in it alone would not bring the collection into a run.
    return !SameRows(live.overlay_channels, previous.overlay_channels, ofCollection) ||
           !SameRows(live.underlay_channels, previous.underlay_channels, ofCollection) ||
           !SameRows(live.overlay_panel_scenes, previous.overlay_panel_scenes, ofCollection) ||
           !SameRows(live.overlay_scene_channel_assignments, previous.overlay_scene_channel_assignments,
                     ofCollection) ||
           !SameRows(live.overlay_excluded_scenes, previous.overlay_excluded_scenes, ofCollection) ||
           !SameRows(live.underlay_panel_scenes, previous.underlay_panel_scenes, ofCollection) ||
           !SameRows(live.underlay_excluded_scenes, previous.underlay_excluded_scenes, ofCollection) ||
           !SameRows(live.auto_switchers, previous.auto_switchers, ofCollection);
}

bool HasPlainUserScene(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(),
                       [&](const SceneRecord& scene)
                       { return scene.collection_id == collectionId && IsPlainUserScene(scene); });
}

// The scene the panel lists first among those `eligible` accepts, or null.
template <typename Eligible> SceneRecord* FirstInPanel(std::vector<SceneRecord>& scenes, Eligible eligible)
{
    // The result points into the vector, so it must not be used after scenes are added or removed.
    SceneRecord* best = nullptr;
    for (SceneRecord& scene : scenes)
    {
        // One pass without sorting: with display orders 2, 0 and 1 the choice moves from the first
        // scene to the second and stays there.
        if (eligible(scene) && (best == nullptr || ComesFirstInPanel(scene, *best)))
        {
            best = &scene;
        }
    }
    return best;
}

} // namespace

// The result points into the given snapshot. Use it, or copy the id, before that snapshot's scenes
// change.
const SceneRecord* FindCollectionSceneByName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                             std::wstring_view name) noexcept
{
    const auto found = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                    [&](const SceneRecord& scene)
                                    { return scene.collection_id == collectionId && scene.name == name; });
    return found == snapshot.scenes.end() ? nullptr : &*found;
}

SceneRecord* FindLiveSceneById(DomainSnapshot& snapshot, std::wstring_view sceneId) noexcept
{
    // Casting const away is allowed because the snapshot came in as non-const; as_const only
    // selects the read-only lookup. For state_, the caller must hold the mutex as long as it uses
    // the pointer.
    return const_cast<SceneRecord*>(FindSceneById(std::as_const(snapshot), sceneId));
}

bool ComesFirstInPanel(const SceneRecord& left, const SceneRecord& right) noexcept
{
    if (left.display_order != right.display_order)
    {
        return left.display_order < right.display_order;
    }
    // Without the id, scenes of equal display order would be ranked by their place in the vector.
    return left.id < right.id;
}

CoreResult WorkspaceSession::EnsureNormalWorkspaceScenes(bool opening, const DomainSnapshot* previous)
{
    // On opening, or with no earlier snapshot to compare with, every collection of the level is a
    // candidate and the set below stays empty and unread.
    const bool onlyChanged = previous != nullptr && !opening;
    // Owns its strings, unlike IdSet, because it is read after the lock is released, when the live
    // records may change.
    std::unordered_set<std::wstring> changed;
    if (onlyChanged)
    {
        // Covers the comparison only. It must be gone before the steps run, as they call
        // operations that take the mutex themselves.
        const StateLock lock(*this);
        for (const CollectionRecord& collection : state_.collections)
        {
            if (collection.functionality_level == kNormalFunctionalityLevel &&
                CollectionChanged(state_, *previous, collection.id))
            {
                changed.insert(collection.id);
            }
        }
        if (changed.empty())
        {
            return CoreOk();
        }
    }
    // One copy serves all collections, and each run holds references into it, so it has to live
    // until the loop is done. Nothing a step writes shows up in it.
    const DomainSnapshot working = Snapshot();
    for (const CollectionRecord& collection : working.collections)
    {
        if (collection.functionality_level != kNormalFunctionalityLevel ||
            (onlyChanged && !changed.contains(collection.id)))
        {
            continue;
        }
        const LayoutRecord* layout = FirstLayoutForCollection(working, collection.id);
        // A collection without a layout is passed over without an error: the exclusions and the
        // starter placements need a layout id.
        if (layout == nullptr)
        {
            continue;
        }
        // The values are matched to the fields by position, so a new field in the struct has to be
        // placed here too. Each collection starts with an empty content scene id and no created
        // background.
        NormalWorkspaceRun run{opening,       previous,       working, collection, layout->id,
                               layout->width, layout->height, {},      false};
        if (CoreResult result = EnsureNormalCollectionScenes(run); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

// Searches the snapshot it is given, not the live one. A scene made or renamed after that copy was
// taken would be missed and created a second time, so the copy must be newer than any step that
// could do so.
CoreResult WorkspaceSession::FindOrCreateNormalScene(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                                     std::wstring_view name, std::wstring& sceneId, bool& created)
{
    if (const SceneRecord* scene = FindCollectionSceneByName(snapshot, collectionId, name))
    {
        sceneId = scene->id;
        created = false;
        return CoreOk();
    }
    SceneRecord scene;
    CoreResult result = CreateScene(collectionId, name, scene);
    // After a failure this id is not to be relied on; the callers return before they use it.
    sceneId = scene.id;
    created = result.Succeeded();
    return result;
}

// Expects the mutex to be held. `change` runs on each call, for found and new scenes alike, so
// whatever is meant for new scenes only must be tested inside it.
template <typename Change>
CoreResult WorkspaceSession::SetNormalSceneTypeLocked(std::wstring_view sceneId, std::int32_t sceneType, Change change)
{
    SceneRecord* scene = FindLiveSceneById(state_, sceneId);
    if (scene == nullptr)
    {
        // A scene that is gone counts as success, and `change` is not called.
        return CoreOk();
    }
    // The flags and the type are stored first, so that the source rules applied in the last line
    // find the scene in its new form.
    change(*scene);
    scene->scene_type = sceneType;
    return ApplySceneTypeSourceRulesLocked(sceneId, L"", false);
}

// Fills the content scene id and the created background flag of the run, which later steps read.
// The background, the masters and the asset scenes are looked up before they are created, so a
// repeated run takes up those it finds.
CoreResult WorkspaceSession::EnsureNormalCollectionScenes(NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    const DomainSnapshot& working = run.working;

    // A workspace opened without any scene of the user's gets one.
    if (run.opening && !HasPlainUserScene(working, collectionId))
    {
        // This scene exists only in the live snapshot; `working` was taken earlier and still shows
        // none.
        SceneRecord scene;
        if (CoreResult result = CreateScene(collectionId, L"Scene", scene); result.Failed())
        {
            return result;
        }
    }

    if (CoreResult result = EnsureNormalAssetScenes(run); result.Failed())
    {
        return result;
    }

    // The background scene is known by its flag, whatever it is called.
    std::wstring backgroundId;
    const auto background = std::find_if(working.scenes.begin(), working.scenes.end(),
                                         [&](const SceneRecord& scene)
                                         { return scene.collection_id == collectionId && scene.normal_background; });
    if (background != working.scenes.end())
    {
        backgroundId = background->id;
    }
    else
    {
        SceneRecord scene;
        if (CoreResult result = CreateScene(collectionId, L"Background", scene); result.Failed())
        {
            return result;
        }
        backgroundId = scene.id;
        run.createdBackground = true;
    }
    {
        const StateLock lock(*this);
        if (CoreResult result = SetNormalSceneTypeLocked(backgroundId, kSceneTypeSingleVisibleSource,
                                                         [&](SceneRecord& scene)
                                                         {
                                                             // The type is applied to a background that was found
                                                             // as well, but these flags only to one made here, so
                                                             // later choices about its visibility and fit are
                                                             // kept.
                                                             if (run.createdBackground)
                                                             {
                                                                 scene.normal_background = true;
                                                                 scene.normal_panel_visible = false;
                                                                 scene.center_and_fit = true;
                                                             }
                                                         });
            result.Failed())
        {
            return result;
        }
    }

    // The content master keeps the flexy choice the user made; a new one starts flexy.
    bool createdContent = false;
    if (CoreResult result = FindOrCreateNormalScene(working, collectionId, kNormalContentMasterName, run.contentSceneId,
                                                    createdContent);
        result.Failed())
    {
        return result;
    }
    {
        const StateLock lock(*this);
        if (CoreResult result = SetNormalSceneTypeLocked(run.contentSceneId, kSceneTypeSingleVisibleSource,
                                                         [&](SceneRecord& scene)
                                                         {
                                                             if (createdContent)
                                                             {
                                                                 scene.flexy = true;
                                                                 scene.center_and_fit = true;
                                                             }
                                                             // Set on every run, outside the test above, so a
                                                             // content master found without the mark gets it too.
                                                             scene.managed_by_system = true;
                                                         });
            result.Failed())
        {
            return result;
        }
    }

    if (CoreResult result = EnsureNormalGuestScreen(run); result.Failed())
    {
        return result;
    }

    // The video master was once called the media master.
    {
        // Has to come before the loop below, which would otherwise find no video master and create
        // one beside the old scene.
        const StateLock lock(*this);
        for (SceneRecord& scene : state_.scenes)
        {
            if (scene.collection_id == collectionId && scene.name == L"media_master")
            {
                scene.name = kNormalVideoMasterName;
            }
        }
    }

    // A fresh copy per master: the rename above must be seen.
    for (const wchar_t* name : {kNormalIntroMasterName, kNormalOutroMasterName, kNormalVideoMasterName})
    {
        const bool video = std::wstring_view(name) == kNormalVideoMasterName;
        const DomainSnapshot fresh = Snapshot();
        std::wstring sceneId;
        bool created = false;
        if (CoreResult result = FindOrCreateNormalScene(fresh, collectionId, name, sceneId, created); result.Failed())
        {
            return result;
        }
        {
            const StateLock lock(*this);
            if (CoreResult result =
                    SetNormalSceneTypeLocked(sceneId, video ? kSceneTypeSingleVisibleSource : kSceneTypeSingleSource,
                                             [&](SceneRecord& scene)
                                             {
                                                 // An existing mark is kept and a new scene gets one,
                                                 // but a found scene without the mark stays unmarked.
                                                 scene.managed_by_system = scene.managed_by_system || created;
                                                 scene.center_and_fit = true;
                                             });
                result.Failed())
            {
                return result;
            }
        }
        // The intro and outro play on their own; the overlay panel never shows them.
        if (!video && !ExcludedSceneExists(fresh, SceneChannelPanelKind::Overlay, collectionId, sceneId, L""))
        {
            // `fresh` is older than a scene created in this round. Such a scene has no exclusion
            // in the copy, so it gets its row here.
            if (CoreResult result = AddOverlayExcludedScene(run.layoutId, sceneId, L""); result.Failed())
            {
                return result;
            }
        }
    }

    {
        // Follows the loop because the switchers look up the intro and outro masters by name and
        // pass over one that is missing.
        const StateLock lock(*this);
        EnsureNormalIntroOutroSwitchersLocked(run);
    }

    // Existing asset scenes are left exactly as they are.
    for (const wchar_t* name :
         {L"overls_assets_a", L"overls_assets_b", L"overls_assets_c", L"overls_assets_d", L"underlay_assets"})
    {
        if (FindCollectionSceneByName(working, collectionId, name) != nullptr)
        {
            continue;
        }
        SceneRecord scene;
        if (CoreResult result = CreateScene(collectionId, name, scene); result.Failed())
        {
            return result;
        }
        // Taken only once CreateScene has returned, and released at the end of the round, before
        // the next call.
        const StateLock lock(*this);
        if (SceneRecord* live = FindLiveSceneById(state_, scene.id))
        {
            // The mark also makes EnsureNormalSystemExclusions below pick the scene up.
            live->managed_by_system = true;
        }
    }

    {
        // Runs after the asset scenes are made, so that new ones can be placed on the panel in the
        // same run.
        const StateLock lock(*this);
        EnsureNormalOverlayAssetsLocked(run);
    }

    if (CoreResult result = CreateNormalStarterScenes(run); result.Failed())
    {
        return result;
    }
    if (CoreResult result = CreateNormalHostCameraScene(run); result.Failed())
    {
        return result;
    }

    // A background made by this run goes behind every user scene, starter scenes included.
    if (run.createdBackground)
    {
        // Taken this late so that the scenes made above are in it. Walking a copy also keeps the
        // loop independent of the live vector, which is not locked here.
        const DomainSnapshot fresh = Snapshot();
        for (const SceneRecord& scene : fresh.scenes)
        {
            if (scene.collection_id != collectionId || !IsPlainUserScene(scene))
            {
                continue;
            }
            if (CoreResult result = AddDefaultNormalBackground(scene.id); result.Failed())
            {
                return result;
            }
        }
    }

    // The sound and music masters, then the references every user scene holds to them.
    SceneRecord masters[2];
    // The position links name and record: masters[0] is the sound master and masters[1] the music
    // master.
    const wchar_t* const masterNames[2] = {kNormalSoundMasterName, kNormalMusicMasterName};
    for (std::size_t index = 0; index < 2; ++index)
    {
        const DomainSnapshot fresh = Snapshot();
        std::wstring sceneId;
        bool created = false;
        if (CoreResult result = FindOrCreateNormalScene(fresh, collectionId, masterNames[index], sceneId, created);
            result.Failed())
        {
            return result;
        }
        const StateLock lock(*this);
        if (CoreResult result = SetNormalSceneTypeLocked(sceneId, kSceneTypeSingleVisibleSource,
                                                         [](SceneRecord& scene) { scene.managed_by_system = true; });
            result.Failed())
        {
            return result;
        }
        // The whole record is copied after the type and the mark are set, because it is used once
        // the lock is gone. If the scene is no longer there, the entry stays a default record.
        if (const SceneRecord* live = FindSceneById(state_, sceneId))
        {
            masters[index] = *live;
        }
    }
    // A loop of its own, so both masters exist before the first reference is made.
    for (const SceneRecord& master : masters)
    {
        if (CoreResult result = EnsureNormalMasterReferences(run, master); result.Failed())
        {
            return result;
        }
    }

    // Placed behind the steps that create scenes, since it works from a copy of what exists at
    // this point.
    if (CoreResult result = EnsureNormalSystemExclusions(run); result.Failed())
    {
        return result;
    }

    // Held until the function returns, so everything below must work on state_ directly or through
    // Locked functions, and call nothing that takes the mutex itself.
    const StateLock lock(*this);
    for (const SceneRecord& master : masters)
    {
        ApplyNormalMasterAudioLocked(run, master);
    }
    if (!run.opening)
    {
        return CoreOk();
    }
    // Opening: the video master starts dark, and the panel's first user scene is on air.
    IdSet videoMasters;
    for (const SceneRecord& scene : state_.scenes)
    {
        if (scene.collection_id == collectionId && scene.name == kNormalVideoMasterName)
        {
            videoMasters.insert(scene.id);
        }
    }
    // Every item of the video master is switched off, whatever state it was saved in.
    for (SceneItemRecord& item : state_.scene_items)
    {
        if (videoMasters.contains(item.scene_id))
        {
            item.is_enabled = false;
        }
    }
    const auto plainUserScene = [&](const SceneRecord& scene)
    { return scene.collection_id == collectionId && IsPlainUserScene(scene); };
    // Scenes shown in the panel have precedence. With a hidden user scene at order 0 and a shown
    // one at order 1, the shown one is chosen; only if none is shown does the search below take
    // the first of them all.
    SceneRecord* chosen = FirstInPanel(state_.scenes, [&](const SceneRecord& scene)
                                       { return plainUserScene(scene) && scene.normal_panel_visible; });
    if (chosen == nullptr)
    {
        chosen = FirstInPanel(state_.scenes, plainUserScene);
    }
    if (chosen != nullptr)
    {
        // Changes something only after the fallback, where the chosen scene was not shown in the
        // panel.
        chosen->normal_panel_visible = true;
        // The live record has to be searched for, as run.collection refers to the constant working
        // copy.
        for (CollectionRecord& collection : state_.collections)
        {
            if (collection.id == collectionId)
            {
                collection.preview_scene_id = chosen->id;
                collection.program_scene_id = chosen->id;
            }
        }
    }
    return CoreOk();
}

// Adds the missing overlay and underlay exclusions for the collection's system, asset and hidden
// scenes. Must be called without the mutex, as the functions that add them take it themselves.
CoreResult WorkspaceSession::EnsureNormalSystemExclusions(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    const DomainSnapshot fresh = Snapshot();
    for (const SceneRecord& scene : fresh.scenes)
    {
        if (scene.collection_id != collectionId || !(scene.managed_by_system || IsAssetScene(scene) || scene.is_hidden))
        {
            continue;
        }
        // The two panels are checked separately because a scene may have one exclusion and lack
        // the other: the intro and outro masters already got theirs for the overlay in an earlier
        // step.
        if (!ExcludedSceneExists(fresh, SceneChannelPanelKind::Overlay, collectionId, scene.id, L""))
        {
            if (CoreResult result = AddOverlayExcludedScene(run.layoutId, scene.id, L""); result.Failed())
            {
                return result;
            }
        }
        if (!ExcludedSceneExists(fresh, SceneChannelPanelKind::Underlay, collectionId, scene.id, L""))
        {
            if (CoreResult result = AddUnderlayExcludedScene(run.layoutId, scene.id, L""); result.Failed())
            {
                return result;
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
