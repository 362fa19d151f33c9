// The core session's edits around the scenes of a collection: multiviews with their
// scene lists and source tiles, overlay and underlay channels with their layers, and the
// overlay and underlay panels of a layout.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>
#include <iterator>

namespace Orvex::Native::Core
{

namespace
{

// What each edit answers when the session is not open. Overlay and underlay have separate
// constants so that the message names the side being edited; a new edit should pick the one for
// its own subject.
constexpr NotOpenRefusal kMultiviews{EditSubject::Multiviews, EditVerb::BeChanged};
constexpr NotOpenRefusal kMultiviewSources{NotOpenSentence::MultiviewSources};
constexpr NotOpenRefusal kOverlayChannels{EditSubject::OverlayChannels, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayChannelLayers{EditSubject::OverlayChannelLayers, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayChannels{EditSubject::UnderlayChannels, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayChannelLayers{EditSubject::UnderlayChannelLayers, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayPanel{EditSubject::OverlayPanel, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayPanel{EditSubject::UnderlayPanel, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayExclusions{EditSubject::OverlayExclusions, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayExclusions{EditSubject::UnderlayExclusions, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayAssignment{EditSubject::OverlayChannelAssignment, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayAssignment{EditSubject::UnderlayChannelAssignment, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayTransition{EditSubject::OverlayChannelTransition, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayTransition{EditSubject::UnderlayChannelTransition, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlayPanelSettings{EditSubject::OverlayPanelSettings, EditVerb::BeChanged};
constexpr NotOpenRefusal kUnderlayPanelSettings{EditSubject::UnderlayPanelSettings, EditVerb::BeChanged};
constexpr NotOpenRefusal kOverlaySourceScene{EditSubject::OverlaySourceScene, EditVerb::BeCreated};
// The general sentence, for the edits below that have no subject of their own here.
constexpr NotOpenRefusal kCoreNotOpen{NotOpenSentence::CoreNotOpen};
// This one and the next are built from a catalog key instead of a subject and verb.
constexpr NotOpenRefusal kSceneChannels = NotOpenRefusal::Key(L"native.71a6d5d15877ed29");
constexpr NotOpenRefusal kSceneTabs = NotOpenRefusal::Key(L"sceneTabs.error.unavailable.CoreSession.MutateSceneTabs");

// A custom scene list: the multiview shows its scenes and chooses them itself.
constexpr std::int32_t kCustomSceneSelection = 3;

// One answer for every reason a one-scene edit does not apply, so callers cannot tell a wrong mode
// from a scene that is not listed.
CoreResult SceneEditUnavailable()
{
    return Localization::Failure(CoreErrorCode::InvalidState, L"automation.smartView.sceneEditUnavailable");
}

// The pointer leads into the given snapshot and is good only while that snapshot lives and stays
// unchanged. An unknown id gives null.
const MultiviewRecord* FindMultiview(const DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.multiviews.begin(), snapshot.multiviews.end(),
                                    [&](const MultiviewRecord& multiview) { return multiview.id == id; });
    return found == snapshot.multiviews.end() ? nullptr : &*found;
}

// The multiview's scene ids in list order.
std::vector<std::wstring> ListedScenes(const MultiviewRecord& multiview)
{
    // Sorts a copy, as the snapshot is read only. The stable sort keeps the stored sequence for
    // equal positions: B at 1, A at 0 and C at 1 come out as A, B, C.
    std::vector<MultiviewSceneRecord> scenes = multiview.scenes;
    std::stable_sort(scenes.begin(), scenes.end(), [](const MultiviewSceneRecord& left, const MultiviewSceneRecord& right) {
        return left.display_order < right.display_order;
    });
    std::vector<std::wstring> ids;
    ids.reserve(scenes.size());
    std::transform(scenes.begin(), scenes.end(), std::back_inserter(ids),
                   [](const MultiviewSceneRecord& scene) { return scene.scene_id; });
    return ids;
}

// The list a one-scene edit stores; false with `unchanged` when it changes nothing that
// needs a commit; a failure when the edit does not apply.
CoreResult EditedSceneList(const DomainSnapshot& previous, std::wstring_view multiviewId,
                           const std::vector<std::wstring>& given, MultiviewSceneEdit edit,
                           std::vector<std::wstring>& list, bool& unchanged)
{
    // Needs exactly one scene id and a multiview that shows scenes from a custom list. The last
    // comparison turns away values past MoveToBottom, so that enumerator has to stay the highest.
    const MultiviewRecord* multiview = FindMultiview(previous, multiviewId);
    if (given.size() != 1 || multiview == nullptr || !multiview->show_scenes ||
        multiview->scene_selection_mode != kCustomSceneSelection || edit > MultiviewSceneEdit::MoveToBottom)
    {
        return SceneEditUnavailable();
    }
    // The edit works on ids in shown order, so neighbours in this list are neighbours on screen
    // order too, whatever the gaps in their stored positions.
    list = ListedScenes(*multiview);
    const std::wstring& scene = given.front();
    const auto found = std::find(list.begin(), list.end(), scene);
    // Handled before the refusal below, because for an addition a scene that is not listed is the
    // normal case. One already listed is left where it is and reported as unchanged; a new one
    // goes to the end.
    if (edit == MultiviewSceneEdit::Add)
    {
        unchanged = found != list.end();
        if (!unchanged)
        {
            list.push_back(scene);
        }
        return CoreOk();
    }
    // Removing or moving needs a listed scene. Past this test found can be dereferenced, and the
    // steps below rely on that.
    if (found == list.end())
    {
        return SceneEditUnavailable();
    }
    // Only the two single-step moves write unchanged. The other cases leave it as it came in, so
    // the caller must pass it in as false.
    switch (edit)
    {
    case MultiviewSceneEdit::Remove:
        list.erase(found);
        break;
    // The first scene has nothing before it, and std::prev on the beginning is not allowed, so the
    // test must come before the swap. In A, B, C moving C up gives A, C, B.
    case MultiviewSceneEdit::MoveUp:
        unchanged = found == list.begin();
        if (!unchanged)
        {
            std::iter_swap(found, std::prev(found));
        }
        break;
    // The mirror case: the last scene stays put, since its next position is the end and cannot be
    // swapped with.
    case MultiviewSceneEdit::MoveDown:
        unchanged = std::next(found) == list.end();
        if (!unchanged)
        {
            std::iter_swap(found, std::next(found));
        }
        break;
    // Rotating shifts the scenes in between by one and keeps their order: in A, B, C, D moving C
    // to the top gives C, A, B, D. A swap with the first would put A in C's place.
    case MultiviewSceneEdit::MoveToTop:
        std::rotate(list.begin(), found, std::next(found));
        break;
    // The same in the other direction: moving B to the bottom of A, B, C, D gives A, C, D, B.
    case MultiviewSceneEdit::MoveToBottom:
        std::rotate(found, std::next(found), list.end());
        break;
    // Add has returned above, and Replace is dealt with in SetMultiviewScenes before this function
    // is called. Naming them keeps the switch complete over the edits.
    case MultiviewSceneEdit::Replace:
    case MultiviewSceneEdit::Add:
        break;
    }
    return CoreOk();
}

} // namespace

// ---- Scene tabs ------------------------------------------------------------------------

CoreResult CoreSession::MutateSceneTabs(const SceneTabCommand& command)
{
    // Unlike the edits below, the command is applied to a copy of the snapshot by a free function,
    // not through a method of the workspace.
    return RunDomainEditOnCopy(kSceneTabs, [&](DomainSnapshot& copy) { return ApplySceneTabCommand(copy, command); });
}

// ---- Multiviews -------------------------------------------------------------------------

CoreResult CoreSession::CreateMultiview(std::wstring_view collectionId, std::wstring_view name, bool showPreview,
                                        bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                                        std::int32_t gridMode, MultiviewRecord& created)
{
    // The pattern for most edits here: the runner gets the refusal for a closed session and a
    // callable that makes one workspace call. The callable captures by reference, so arguments and
    // outputs such as created are those of the caller and must live until the runner returns.
    return RunDomainEdit(kMultiviews, [&](WorkspaceSession& workspace) {
        return workspace.CreateMultiview(collectionId, name, showPreview, showProgram, showScenes, sceneSelectionMode,
                                         gridMode, created);
    });
}

// Takes the full set of values, not a change to some of them: a caller that wants to alter the
// name alone must pass the current flags and modes along.
CoreResult CoreSession::UpdateMultiview(std::wstring_view multiviewId, std::wstring_view name, bool showPreview,
                                        bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                                        std::int32_t gridMode)
{
    return RunDomainEdit(kMultiviews, [&](WorkspaceSession& workspace) {
        return workspace.UpdateMultiview(multiviewId, name, showPreview, showProgram, showScenes, sceneSelectionMode,
                                         gridMode);
    });
}

CoreResult CoreSession::DeleteMultiview(std::wstring_view multiviewId)
{
    return RunDomainEdit(kMultiviews,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteMultiview(multiviewId); });
}

// Replace stores the given ids as the new list. Each other edit takes exactly one id, is worked
// out against the stored list and becomes a full list, so the workspace only ever receives whole
// lists from here.
CoreResult CoreSession::SetMultiviewScenes(std::wstring_view multiviewId, const std::vector<std::wstring>& sceneIds,
                                           MultiviewSceneEdit edit)
{
    // This runner also hands over the state before the edit and a flag through which the callable
    // can report that there is nothing to commit.
    return RunDomainEditUnlessUnchanged(
        kMultiviews, [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool& unchanged) {
            // Goes straight to the workspace with as many ids as given; the rules for one-scene
            // edits, such as the custom list mode, are not applied here.
            if (edit == MultiviewSceneEdit::Replace)
            {
                return workspace.SetMultiviewScenes(multiviewId, sceneIds);
            }
            std::vector<std::wstring> list;
            CoreResult result = EditedSceneList(previous, multiviewId, sceneIds, edit, list, unchanged);
            // An unchanged list comes with a successful result, so adding a listed scene or moving
            // the first one up succeeds without touching the workspace.
            if (result.Failed() || unchanged)
            {
                return result;
            }
            return workspace.SetMultiviewScenes(multiviewId, list);
        });
}

// Source tiles are edited apart from the scene list: a source is named by its own id, and the
// scene selection mode plays no part at this level.
CoreResult CoreSession::AddMultiviewSource(std::wstring_view multiviewId, std::wstring_view sourceId)
{
    return RunDomainEdit(kMultiviewSources, [&](WorkspaceSession& workspace) {
        return workspace.AddMultiviewSource(multiviewId, sourceId);
    });
}

CoreResult CoreSession::RemoveMultiviewSource(std::wstring_view multiviewId, std::wstring_view sourceId)
{
    return RunDomainEdit(kMultiviewSources, [&](WorkspaceSession& workspace) {
        return workspace.RemoveMultiviewSource(multiviewId, sourceId);
    });
}

// ---- Channels and their layers ------------------------------------------------------------

CoreResult CoreSession::CreateOverlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                             std::wstring_view channelId, std::int32_t overlayType,
                                             OverlayChannelRecord& created)
{
    // The collection id says where the channel is created. Later edits name the channel by its own
    // id and need no collection.
    return RunDomainEdit(kOverlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.CreateOverlayChannel(collectionId, name, channelId, overlayType, created);
    });
}

// The name, channel id and type are passed together, so unchanged ones must be sent again.
CoreResult CoreSession::UpdateOverlayChannel(std::wstring_view overlayChannelId, std::wstring_view name,
                                             std::wstring_view channelId, std::int32_t overlayType)
{
    return RunDomainEdit(kOverlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.UpdateOverlayChannel(overlayChannelId, name, channelId, overlayType);
    });
}

CoreResult CoreSession::DeleteOverlayChannel(std::wstring_view overlayChannelId)
{
    return RunDomainEdit(kOverlayChannels,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteOverlayChannel(overlayChannelId); });
}

// The move is a kind of step, not a target position; the workspace works out the new order.
CoreResult CoreSession::MoveOverlayChannel(std::wstring_view overlayChannelId, DomainMoveKind move)
{
    return RunDomainEdit(kOverlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.MoveOverlayChannel(overlayChannelId, move);
    });
}

// Position, size and rotation travel as one edit, so a drag that changes several of them needs a
// single call. The numbers are passed on as they are, with no range check at this level.
CoreResult CoreSession::SetOverlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                                     double height, double rotation)
{
    return RunDomainEdit(kOverlayChannelLayers, [&](WorkspaceSession& workspace) {
        return workspace.SetOverlayChannelLayerBounds(layerId, x, y, width, height, rotation);
    });
}

// Layers are addressed by their own id, without the channel they belong to. The settings go as one
// update object that is passed on unread.
CoreResult CoreSession::SetOverlayChannelLayerSettings(std::wstring_view layerId,
                                                       const ChannelLayerSettingsUpdate& update)
{
    return RunDomainEdit(kOverlayChannelLayers, [&](WorkspaceSession& workspace) {
        return workspace.SetOverlayChannelLayerSettings(layerId, update);
    });
}

// Where an overlay channel has a type, an underlay channel has the willOwnOverlay flag. Otherwise
// the underlay channel methods run parallel to the overlay ones, each with its own workspace call
// and refusal.
CoreResult CoreSession::CreateUnderlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                              std::wstring_view channelId, bool willOwnOverlay,
                                              UnderlayChannelRecord& created)
{
    return RunDomainEdit(kUnderlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.CreateUnderlayChannel(collectionId, name, channelId, willOwnOverlay, created);
    });
}

// As with overlay channels, all values are set at once, the flag included.
CoreResult CoreSession::UpdateUnderlayChannel(std::wstring_view underlayChannelId, std::wstring_view name,
                                              std::wstring_view channelId, bool willOwnOverlay)
{
    return RunDomainEdit(kUnderlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.UpdateUnderlayChannel(underlayChannelId, name, channelId, willOwnOverlay);
    });
}

CoreResult CoreSession::DeleteUnderlayChannel(std::wstring_view underlayChannelId)
{
    return RunDomainEdit(kUnderlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.DeleteUnderlayChannel(underlayChannelId);
    });
}

CoreResult CoreSession::MoveUnderlayChannel(std::wstring_view underlayChannelId, DomainMoveKind move)
{
    return RunDomainEdit(kUnderlayChannels, [&](WorkspaceSession& workspace) {
        return workspace.MoveUnderlayChannel(underlayChannelId, move);
    });
}

// Kept apart from the overlay version because the layer id alone does not say which side is meant;
// the caller chooses the side by the method.
CoreResult CoreSession::SetUnderlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                                      double height, double rotation)
{
    return RunDomainEdit(kUnderlayChannelLayers, [&](WorkspaceSession& workspace) {
        return workspace.SetUnderlayChannelLayerBounds(layerId, x, y, width, height, rotation);
    });
}

CoreResult CoreSession::SetUnderlayChannelLayerSettings(std::wstring_view layerId,
                                                        const ChannelLayerSettingsUpdate& update)
{
    return RunDomainEdit(kUnderlayChannelLayers, [&](WorkspaceSession& workspace) {
        return workspace.SetUnderlayChannelLayerSettings(layerId, update);
    });
}

// ---- Overlay panel ------------------------------------------------------------------------

CoreResult CoreSession::AddOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    // Panel edits name a layout and a scene rather than a panel id, so the same scene can be
    // addressed separately in each layout.
    return RunDomainEdit(kOverlayPanel,
                         [&](WorkspaceSession& workspace) { return workspace.AddOverlayPanelScene(layoutId, sceneId); });
}

CoreResult CoreSession::RemoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunDomainEdit(kOverlayPanel, [&](WorkspaceSession& workspace) {
        return workspace.RemoveOverlayPanelScene(layoutId, sceneId);
    });
}

// Moves the scene within the panel of the given layout only; the scene itself is named, not its
// present position.
CoreResult CoreSession::MoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                              DomainMoveKind move)
{
    return RunDomainEdit(kOverlayPanel, [&](WorkspaceSession& workspace) {
        return workspace.MoveOverlayPanelScene(layoutId, sceneId, move);
    });
}

CoreResult CoreSession::ClearOverlayPanelScenes(std::wstring_view layoutId)
{
    // One edit for the whole panel, rather than one removal per scene.
    return RunDomainEdit(kOverlayPanel,
                         [&](WorkspaceSession& workspace) { return workspace.ClearOverlayPanelScenes(layoutId); });
}

namespace
{

// The exclusion edits' extra check: with the flag, the layout must belong to the
// published state's active collection.
template <typename Session>
auto ActiveLayoutCheck(const Session& session, std::wstring_view layoutId, bool requireActiveLayout,
                       const wchar_t* key)
{
    // Builds the check but does not run it. The result keeps a reference to the session and a view
    // of the layout id, so it must be used before either ends; the callers below pass it on within
    // the same expression.
    return [&session, layoutId, requireActiveLayout, key](const DomainSnapshot&) {
        // Without the flag the layout is not examined here, and judging it is left to the edit
        // itself.
        if (!requireActiveLayout)
        {
            return CoreOk();
        }
        // No answer counts the same as a no: an empty optional becomes false and gives NotFound.
        // The snapshot parameter is not used, as the session itself is asked.
        const std::optional<bool> belongs = session.LayoutBelongsToActiveCollection(layoutId);
        return belongs.value_or(false) ? CoreOk() : Localization::Failure(CoreErrorCode::NotFound, key);
    };
}

} // namespace

CoreResult CoreSession::AddOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                std::wstring_view panelItemSceneId, bool requireActiveLayout)
{
    // The check is handed over separately from the edit, so a layout outside the active collection
    // can be refused with a key that names this method. Each of the four exclusion edits brings
    // its own key.
    return RunCheckedDomainEdit(
        kOverlayExclusions,
        ActiveLayoutCheck(*this, layoutId, requireActiveLayout,
                          L"exclusion.command.invalid.CoreSession.AddOverlayExcludedScene"),
        [&](WorkspaceSession& workspace) {
            return workspace.AddOverlayExcludedScene(layoutId, sceneId, panelItemSceneId);
        });
}

// Takes the same three ids as the addition, so an exclusion is removed by naming what it was added
// with.
CoreResult CoreSession::RemoveOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                   std::wstring_view panelItemSceneId, bool requireActiveLayout)
{
    return RunCheckedDomainEdit(
        kOverlayExclusions,
        ActiveLayoutCheck(*this, layoutId, requireActiveLayout,
                          L"exclusion.command.invalid.CoreSession.RemoveOverlayExcludedScene"),
        [&](WorkspaceSession& workspace) {
            return workspace.RemoveOverlayExcludedScene(layoutId, sceneId, panelItemSceneId);
        });
}

CoreResult CoreSession::ToggleOverlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                  std::wstring_view channelId)
{
    // A toggle depends on the present state: a repeated call is not harmless, as it would be for
    // setting a value. Callers should not retry it blindly.
    return RunDomainEdit(kOverlayAssignment, [&](WorkspaceSession& workspace) {
        return workspace.ToggleOverlaySceneChannel(layoutId, sceneId, channelId);
    });
}

// Addresses the scene alone, with no layout, unlike the panel edits around it.
CoreResult CoreSession::SetSceneListColor(std::wstring_view sceneId, std::wstring_view color)
{
    return RunDomainEdit(kCoreNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.SetSceneListColor(sceneId, color); });
}

// One method for both sides: the underlay flag tells the workspace which kind of channel the id
// belongs to, so the flag and the channel id have to match.
CoreResult CoreSession::ToggleActionCardChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                std::wstring_view sceneItemId, std::wstring_view channelId,
                                                bool underlay)
{
    return RunDomainEdit(kCoreNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.ToggleActionCardChannel(layoutId, sceneId, sceneItemId, channelId, underlay);
    });
}

// Both directions are passed in one edit. An absent duration is not the same as 0: the optional
// reaches the workspace as given, which can then tell the two apart.
CoreResult CoreSession::SetOverlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                                   std::wstring_view inTransitionId, std::wstring_view outTransitionId,
                                                   std::optional<std::uint32_t> inDurationMs,
                                                   std::optional<std::uint32_t> outDurationMs)
{
    return RunDomainEdit(kOverlayTransition, [&](WorkspaceSession& workspace) {
        return workspace.SetOverlaySceneTransitions(layoutId, sceneId, inTransitionId, outTransitionId, inDurationMs,
                                                    outDurationMs);
    });
}

// These settings belong to a collection, while the scenes of the panel belong to a layout. Both
// flags are written on each call.
CoreResult CoreSession::SetOverlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                                bool confirmAddSourceToMultiview)
{
    return RunDomainEdit(kOverlayPanelSettings, [&](WorkspaceSession& workspace) {
        return workspace.SetOverlayPanelSettings(collectionId, alsoAddSourceToMultiview, confirmAddSourceToMultiview);
    });
}

CoreResult CoreSession::CreateOverlaySourceScene(std::wstring_view targetLayoutId, std::wstring_view sourceSceneId,
                                                 std::wstring_view sourceSceneItemId,
                                                 std::wstring_view targetMultiviewId, SceneRecord& scene,
                                                 SceneItemRecord& item)
{
    // The new scene and its item come back through the two reference parameters. Creating them
    // within one edit avoids a state in which only one of them has been committed.
    return RunDomainEdit(kOverlaySourceScene, [&](WorkspaceSession& workspace) {
        return workspace.CreateOverlaySourceScene(targetLayoutId, sourceSceneId, sourceSceneItemId, targetMultiviewId,
                                                  scene, item);
    });
}

// ---- Underlay panel -----------------------------------------------------------------------

CoreResult CoreSession::AddUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    // The underlay panel follows the overlay panel edit for edit, but toggling an item active and
    // assigning a channel work differently below.
    return RunDomainEdit(kUnderlayPanel, [&](WorkspaceSession& workspace) {
        return workspace.AddUnderlayPanelScene(layoutId, sceneId);
    });
}

CoreResult CoreSession::RemoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunDomainEdit(kUnderlayPanel, [&](WorkspaceSession& workspace) {
        return workspace.RemoveUnderlayPanelScene(layoutId, sceneId);
    });
}

// The order concerns the underlay panel alone; the overlay panel of the same layout has its own
// move.
CoreResult CoreSession::MoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                               DomainMoveKind move)
{
    return RunDomainEdit(kUnderlayPanel, [&](WorkspaceSession& workspace) {
        return workspace.MoveUnderlayPanelScene(layoutId, sceneId, move);
    });
}

CoreResult CoreSession::ClearUnderlayPanelScenes(std::wstring_view layoutId)
{
    return RunDomainEdit(kUnderlayPanel,
                         [&](WorkspaceSession& workspace) { return workspace.ClearUnderlayPanelScenes(layoutId); });
}

// The exclusion lists of the two sides are edited separately: excluding a scene here calls only
// the underlay method, so a caller that wants both must make both calls.
CoreResult CoreSession::AddUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                 std::wstring_view panelItemSceneId, bool requireActiveLayout)
{
    return RunCheckedDomainEdit(
        kUnderlayExclusions,
        ActiveLayoutCheck(*this, layoutId, requireActiveLayout,
                          L"exclusion.command.invalid.CoreSession.AddUnderlayExcludedScene"),
        [&](WorkspaceSession& workspace) {
            return workspace.AddUnderlayExcludedScene(layoutId, sceneId, panelItemSceneId);
        });
}

// Uses the same layout check as the addition, so a layout that has left the active collection is
// refused when the flag asks for it.
CoreResult CoreSession::RemoveUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                                    std::wstring_view panelItemSceneId, bool requireActiveLayout)
{
    return RunCheckedDomainEdit(
        kUnderlayExclusions,
        ActiveLayoutCheck(*this, layoutId, requireActiveLayout,
                          L"exclusion.command.invalid.CoreSession.RemoveUnderlayExcludedScene"),
        [&](WorkspaceSession& workspace) {
            return workspace.RemoveUnderlayExcludedScene(layoutId, sceneId, panelItemSceneId);
        });
}

// Does by hand what the other edits leave to a runner: lock, open check, change, publish. No save
// is requested here; the change is made in the workspace and then published.
CoreResult CoreSession::ToggleUnderlayPanelItemActive(std::wstring_view layoutId, std::wstring_view sceneId)
{
    std::lock_guard lock(sessionMutex_);
    // Tested under the lock, so the session cannot be closed between this test and the change by a
    // call that takes the same lock.
    if (!IsOpen())
    {
        return kCoreNotOpen.Result();
    }
    CoreResult result = workspace_.ToggleUnderlayPanelItemActive(layoutId, sceneId);
    // Published only after success, and still under the lock, so what others see matches the
    // change just made.
    if (result.Succeeded())
    {
        PublishDomainState();
    }
    return result;
}

// Assigns where the overlay side toggles, so the caller states the channel it wants instead of
// flipping the present one.
CoreResult CoreSession::AssignUnderlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                   std::wstring_view channelId)
{
    return RunDomainEdit(kUnderlayAssignment, [&](WorkspaceSession& workspace) {
        return workspace.AssignUnderlaySceneChannel(layoutId, sceneId, channelId);
    });
}

// Takes the same arguments as the overlay version, including durations that may be absent, but
// reports a closed session in terms of the underlay.
CoreResult CoreSession::SetUnderlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                                    std::wstring_view inTransitionId,
                                                    std::wstring_view outTransitionId,
                                                    std::optional<std::uint32_t> inDurationMs,
                                                    std::optional<std::uint32_t> outDurationMs)
{
    return RunDomainEdit(kUnderlayTransition, [&](WorkspaceSession& workspace) {
        return workspace.SetUnderlaySceneTransitions(layoutId, sceneId, inTransitionId, outTransitionId, inDurationMs,
                                                     outDurationMs);
    });
}

// Independent of the overlay panel's settings, even though the two flags have the same names.
CoreResult CoreSession::SetUnderlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                                 bool confirmAddSourceToMultiview)
{
    return RunDomainEdit(kUnderlayPanelSettings, [&](WorkspaceSession& workspace) {
        return workspace.SetUnderlayPanelSettings(collectionId, alsoAddSourceToMultiview, confirmAddSourceToMultiview);
    });
}

// Clears either side or both in one edit, as the flags say, and skips the commit when nothing was
// assigned in the first place.
CoreResult CoreSession::ClearActiveSceneChannels(std::wstring_view layoutId, bool clearOverlay, bool clearUnderlay)
{
    return RunDomainEditUnlessUnchanged(
        kSceneChannels, [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool& unchanged) {
            // Here the edit runs first and is judged afterwards, the reverse of
            // SetMultiviewScenes, which knows beforehand whether its list changes.
            CoreResult result = workspace.ClearActiveSceneChannels(layoutId, clearOverlay, clearUnderlay);
            // A failure returns before the comparison, so it is reported as a failure and not as
            // an edit without effect.
            if (result.Failed())
            {
                return result;
            }
            const DomainSnapshot current = workspace.Snapshot();
            // Both assignment lists are compared whole with those from before the edit. If neither
            // differs, as when the layout had no assignments to clear, unchanged becomes true; a
            // difference in one of them is enough for a commit.
            unchanged = current.overlay_scene_channel_assignments == previous.overlay_scene_channel_assignments &&
                        current.underlay_scene_channel_assignments == previous.underlay_scene_channel_assignments;
            return result;
        });
}

} // namespace Orvex::Native::Core
