/*
 * Edits the rows that tie scenes to overlay and underlay channels, the panel rows with their
 * transitions, and the scenes' list colour. Public methods run their work inside RunEdit, while
 * the Locked methods hold shared steps, so that ToggleActionCardChannel can create a source scene,
 * add its panel row and assign a channel in a single edit. The layout leads to the collection, and
 * rows are matched by collection, scene and, for assignments, channel. Panel membership and the
 * channel are checked before an assignment changes.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <string>

// Scene channel assignments of the panel scenes, the action card that puts a scene or one
// of its items on a channel in one step, the channel source scenes behind such items, and
// the panel scenes' transitions.
//
// An overlay assignment is active while it exists. An underlay assignment is a standing
// choice of one channel per collection whose active flag is switched on and off and is not
// saved; the two paths that only switch that flag need no whole-state check.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kMaximumPanelTransitionMs = 60000;

// A template so that it serves constant and changeable rows alike. All three ids must match. The
// pointer goes into the vector and becomes invalid once rows are added or erased.
template <typename Rows>
auto* FindAssignment(Rows& rows, std::wstring_view collectionId, std::wstring_view sceneId, std::wstring_view channelId)
{
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const SceneChannelAssignmentRecord& row) {
                                        return row.collection_id == collectionId && row.scene_id == sceneId &&
                                               row.channel_id == channelId;
                                    });
    return found == rows.end() ? nullptr : &*found;
}

// Does not look for an existing row; callers do that first, or clear the scene's rows, so that no
// duplicate arises.
void AppendAssignment(std::vector<SceneChannelAssignmentRecord>& rows, const std::wstring& collectionId,
                      std::wstring_view sceneId, const std::wstring& channelId, bool active)
{
    SceneChannelAssignmentRecord row;
    row.collection_id = collectionId;
    row.scene_id = std::wstring(sceneId);
    row.channel_id = channelId;
    row.is_active = active;
    rows.push_back(std::move(row));
}

// A visible scene that is not a Darara Didir channel scene.
bool IsVisibleUserScene(const SceneRecord& scene) noexcept
{
    return !scene.is_hidden && scene.scene_type != kSceneTypeManagedChannel;
}

// The hidden scene that stands for the item of the scene on a channel.
bool IsChannelSourceSceneFor(const SceneRecord& scene, std::wstring_view collectionId, std::wstring_view sceneId,
                             std::wstring_view itemId) noexcept
{
    return scene.collection_id == collectionId && scene.scene_type == kSceneTypeSingleSource &&
           scene.source_reference_scene_id == sceneId && scene.source_reference_scene_item_id == itemId;
}

// The wording that differs between the two panels. The first member is a catalogue key for
// Localization::Failure, while the other two are finished messages for CoreFailure, so they cannot
// be swapped.
struct TransitionTexts
{
    const wchar_t* durationInvalidKey;
    const wchar_t* notPanelScene;
    const wchar_t* transitionMissing;
};

constexpr TransitionTexts kOverlayTransitionTexts{
    L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetOverlaySceneTransitions",
    L"Core overlay channel transition requires a panel scene.",
    L"Core overlay item transition was not found.",
};

constexpr TransitionTexts kUnderlayTransitionTexts{
    L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetUnderlaySceneTransitions",
    L"Core underlay channel transition requires a panel scene.",
    L"Core underlay item transition was not found.",
};

} // namespace

// Adds the assignment when it is missing and removes it when it is there. Other channels of the
// same scene are not touched, so a scene can be on overlay channels A and B at once, unlike on the
// underlay side. Runs inside an edit frame opened by the caller.
CoreResult WorkspaceSession::ToggleOverlaySceneChannelLocked(std::wstring_view layoutId, std::wstring_view sceneId,
                                                             std::wstring_view channelId)
{
    if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
    {
        return result;
    }
    // Comparisons and new rows use the normalized id, not the caller's spelling, so the same
    // channel is found again on the next toggle.
    std::wstring letter;
    if (CoreResult result = NormalizeSceneChannelId(channelId, letter); result.Failed())
    {
        return result;
    }
    // The lookup is used without a null check because ValidatePanelMutationScene has already
    // accepted this layout.
    const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
    if (!PanelSceneExists(state_, SceneChannelPanelKind::Overlay, collectionId, sceneId))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core overlay channel assignment requires a panel scene.",
                           std::wstring(sceneId));
    }
    if (!OverlayChannelExists(state_, collectionId, letter, L""))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core overlay channel was not found for assignment.", letter);
    }
    std::vector<SceneChannelAssignmentRecord>& rows = state_.overlay_scene_channel_assignments;
    if (FindAssignment(rows, collectionId, sceneId, letter) != nullptr)
    {
        // Erases by the same three ids as the lookup rather than through the pointer, so a
        // repeated row would go as well.
        std::erase_if(
            rows, [&](const SceneChannelAssignmentRecord& row)
            { return row.collection_id == collectionId && row.scene_id == sceneId && row.channel_id == letter; });
    }
    else
    {
        AppendAssignment(rows, collectionId, sceneId, letter, true);
    }
    return ValidateState();
}

CoreResult WorkspaceSession::ToggleOverlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                       std::wstring_view channelId)
{
    return RunEdit([&] { return ToggleOverlaySceneChannelLocked(layoutId, sceneId, channelId); });
}

// Gives a scene its one underlay channel. With `activate`, a new channel starts active, an
// inactive one is switched on, and the active one is removed. Without it, a new channel starts
// inactive, the present one is left as it is, and an empty channel id takes the scene off its
// channel.
CoreResult WorkspaceSession::AssignUnderlaySceneChannelLocked(std::wstring_view layoutId, std::wstring_view sceneId,
                                                              std::wstring_view channelId, bool activate)
{
    if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
    {
        return result;
    }
    // An empty id means "no channel" only when not activating; with `activate` it goes through
    // NormalizeSceneChannelId like other ids.
    const bool clearMode = !activate && channelId.empty();
    std::wstring letter;
    if (!clearMode)
    {
        if (CoreResult result = NormalizeSceneChannelId(channelId, letter); result.Failed())
        {
            return result;
        }
    }
    const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
    if (!PanelSceneExists(state_, SceneChannelPanelKind::Underlay, collectionId, sceneId))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core underlay channel assignment requires a panel scene.",
                           std::wstring(sceneId));
    }
    if (!clearMode && !UnderlayChannelExists(state_, collectionId, letter, L""))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core underlay channel was not found for assignment.", letter);
    }
    // The reference and the filter work on all rows of the scene, whichever channel they name,
    // since the scene may hold just one.
    std::vector<SceneChannelAssignmentRecord>& rows = state_.underlay_scene_channel_assignments;
    const auto ofScene = [&](const SceneChannelAssignmentRecord& row)
    { return row.collection_id == collectionId && row.scene_id == sceneId; };
    if (SceneChannelAssignmentRecord* found = FindAssignment(rows, collectionId, sceneId, letter))
    {
        // The scene already has this channel, so its active flag keeps its value, on or off.
        if (!activate)
        {
            return CoreOk();
        }
        // Only the flag changes here, so the whole-state check is skipped.
        if (!found->is_active)
        {
            found->is_active = true;
            return CoreOk();
        }
        // Assigning the active channel again takes the scene off it.
        std::erase_if(rows, ofScene);
        return ValidateState();
    }
    // Clears the old choice before the new one is added. A scene on A that is assigned B loses the
    // A row and gets a B row; in clear mode nothing is added.
    std::erase_if(rows, ofScene);
    if (!clearMode)
    {
        AppendAssignment(rows, collectionId, sceneId, letter, activate);
    }
    return ValidateState();
}

CoreResult WorkspaceSession::AssignUnderlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                        std::wstring_view channelId)
{
    return RunEdit([&] { return AssignUnderlaySceneChannelLocked(layoutId, sceneId, channelId, true); });
}

// Flips the flag of the scene's existing underlay row and keeps its channel. It never creates a
// row: a scene without a channel gets a NotFound failure.
CoreResult WorkspaceSession::ToggleUnderlayPanelItemActive(std::wstring_view layoutId, std::wstring_view sceneId)
{
    return RunEdit(
        [&]
        {
            if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
            {
                return result;
            }
            const std::wstring& collectionId = FindLayoutById(state_, layoutId)->collection_id;
            for (SceneChannelAssignmentRecord& row : state_.underlay_scene_channel_assignments)
            {
                if (row.collection_id == collectionId && row.scene_id == sceneId)
                {
                    row.is_active = !row.is_active;
                    // Stopping at the first match is enough because
                    // AssignUnderlaySceneChannelLocked keeps one row per scene.
                    return CoreOk();
                }
            }
            return Localization::Failure(
                CoreErrorCode::NotFound,
                L"exclusion.underlay.itemUnavailable.WorkspaceSession.ToggleUnderlayPanelItemActive");
        });
}

// Treats the two sides differently: overlay rows are deleted, since they are active by existing,
// while underlay rows are only switched off, so the chosen channels remain for later use. Other
// collections are not affected.
CoreResult WorkspaceSession::ClearActiveSceneChannels(std::wstring_view layoutId, bool clearOverlay, bool clearUnderlay)
{
    return RunEdit(
        [&]
        {
            const LayoutRecord* layout = FindLayoutById(state_, layoutId);
            // This method takes no scene and does not call ValidatePanelMutationScene, so it has
            // to check the layout itself.
            if (layout == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.04e8c517e93a9313");
            }
            const std::wstring collectionId = layout->collection_id;
            if (clearOverlay)
            {
                std::erase_if(state_.overlay_scene_channel_assignments, [&](const SceneChannelAssignmentRecord& row)
                              { return row.collection_id == collectionId; });
            }
            if (clearUnderlay)
            {
                for (SceneChannelAssignmentRecord& row : state_.underlay_scene_channel_assignments)
                {
                    if (row.collection_id == collectionId)
                    {
                        row.is_active = false;
                    }
                }
            }
            return ValidateState();
        });
}

// Works in three steps: find or create the scene that stands for the card, make sure it has a
// panel row, then change its channel. An overlay channel is toggled; an underlay channel is set
// without activating it, and an empty underlay channel id clears the choice.
CoreResult WorkspaceSession::ToggleActionCardChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                                     std::wstring_view sceneItemId, std::wstring_view channelId,
                                                     bool underlay)
{
    const SceneChannelPanelKind kind = underlay ? SceneChannelPanelKind::Underlay : SceneChannelPanelKind::Overlay;
    // The edit frame's copy of the state puts everything back when a later step fails.
    return RunEdit(
        [&]
        {
            if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
            {
                return result;
            }
            // Clearing exists for the underlay only. An empty overlay channel id is passed on to
            // NormalizeSceneChannelId.
            const bool clearMode = underlay && channelId.empty();
            std::wstring letter;
            if (!clearMode)
            {
                if (CoreResult result = NormalizeSceneChannelId(channelId, letter); result.Failed())
                {
                    return result;
                }
            }
            const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
            if (!clearMode)
            {
                // Checked ahead of the scene creation below, so an unknown channel fails before
                // any record is added.
                const bool channelExists = underlay ? UnderlayChannelExists(state_, collectionId, letter, L"")
                                                    : OverlayChannelExists(state_, collectionId, letter, L"");
                if (!channelExists)
                {
                    return CoreFailure(CoreErrorCode::NotFound, L"The channel was not found.", letter);
                }
            }

            // Ends up as the given scene when no item is named, or as the hidden source scene of
            // that item.
            std::wstring targetId;
            if (!sceneItemId.empty())
            {
                // Prefers a source scene that is already on this panel over one that merely
                // matches. If s1 matches without a panel row and s2 matches with one, s2 is used;
                // if neither has a row, the first match s1 is.
                const SceneRecord* onPanel = nullptr;
                const SceneRecord* anyMatch = nullptr;
                for (const SceneRecord& scene : state_.scenes)
                {
                    if (!IsChannelSourceSceneFor(scene, collectionId, sceneId, sceneItemId))
                    {
                        continue;
                    }
                    if (anyMatch == nullptr)
                    {
                        anyMatch = &scene;
                    }
                    if (PanelSceneExists(state_, kind, collectionId, scene.id))
                    {
                        onPanel = &scene;
                        break;
                    }
                }
                if (onPanel != nullptr || anyMatch != nullptr)
                {
                    targetId = (onPanel != nullptr ? onPanel : anyMatch)->id;
                }
                else if (clearMode)
                {
                    // Without a source scene the item cannot have a channel, so there is nothing
                    // to clear and no scene is created for it.
                    return CoreOk();
                }
                else
                {
                    SceneRecord created;
                    SceneItemRecord item;
                    // Uses the Locked variant because the edit frame is already open. It also adds
                    // the panel row, so the check after this block finds the new scene on the
                    // panel.
                    if (CoreResult result =
                            CreateChannelSourceSceneLocked(kind, layoutId, sceneId, sceneItemId, L"", created, item);
                        result.Failed())
                    {
                        return result;
                    }
                    targetId = created.id;
                }
            }
            else
            {
                const SceneRecord* scene = FindSceneById(state_, sceneId);
                // A hidden or managed channel scene is accepted only when it already has a row on
                // this panel; it cannot be brought onto the panel from here.
                if (!IsVisibleUserScene(*scene) && !PanelSceneExists(state_, kind, collectionId, sceneId))
                {
                    return CoreFailure(CoreErrorCode::InvalidState, L"This scene cannot be used in this channel.",
                                       std::wstring(sceneId));
                }
                targetId = std::wstring(sceneId);
            }

            // Both assignment methods refuse a scene that has no panel row, so the row is added
            // first. When clearing, a missing row means there is nothing to take off.
            if (!PanelSceneExists(state_, kind, collectionId, targetId))
            {
                if (clearMode)
                {
                    return CoreOk();
                }
                PanelSceneRows(state_, kind).push_back(NewPanelSceneRow(state_, kind, collectionId, targetId));
            }
            if (underlay)
            {
                // Passing false keeps the new channel inactive until it is switched on separately.
                // When clearing, `letter` is empty, which the callee reads as removing the scene's
                // choice.
                return AssignUnderlaySceneChannelLocked(layoutId, targetId, letter, false);
            }
            return ToggleOverlaySceneChannelLocked(layoutId, targetId, letter);
        });
}

// Builds a hidden scene that refers to one item of a visible scene, and adds it to the scenes, the
// panel and the multiview. The lookups come first and the appends last. `scene` and `item` are
// filled before the final steps, so they count only when the call succeeds. Needs an edit frame
// around it, because it does not undo its own appends.
CoreResult WorkspaceSession::CreateChannelSourceSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                            std::wstring_view sourceSceneIdOrName,
                                                            std::wstring_view sceneItemId,
                                                            std::wstring_view multiviewId, SceneRecord& scene,
                                                            SceneItemRecord& item)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core overlay source target layout was not found.",
                           std::wstring(layoutId));
    }
    const std::wstring collectionId = layout->collection_id;
    // Only the outcome matters here: an unusable multiview id fails before anything is added.
    // AppendSceneToMultiview later takes the id again instead of this pointer.
    MultiviewRecord* multiview = nullptr;
    if (CoreResult result = FindMultiviewTarget(state_, collectionId, multiviewId, multiview); result.Failed())
    {
        return result;
    }
    // Accepts an id or a name, so the steps below use the id of the scene that was found, not the
    // caller's text.
    const SceneRecord* sourceScene = FindSceneByIdOrName(state_, sourceSceneIdOrName);
    if (sourceScene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source scene was not found for overlay source add.",
                           std::wstring(sourceSceneIdOrName));
    }
    if (!SceneBelongsToLayout(state_, sourceScene->id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core overlay source scene must belong to the target layout collection.", sourceScene->id);
    }
    // Source scenes made here are hidden, so this also prevents building one on top of another.
    if (!IsVisibleUserScene(*sourceScene))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core overlay source add requires a visible source scene.",
                           sourceScene->id);
    }
    const SceneItemRecord* sourceItem = FindSceneItem(sourceScene->id, sceneItemId);
    if (sourceItem == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source scene item was not found for overlay source add.",
                           std::wstring(sceneItemId));
    }
    // The definition supplies the second half of the new scene's name.
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceItem->source_id);
    if (source == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source definition was not found for overlay source add.",
                           sourceItem->source_id);
    }
    // An empty string is how a failed id generation shows itself; going on would store a scene
    // without an id.
    std::wstring id = NewDomainId(L"scn");
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate an overlay source scene id.");
    }

    // The same seed feeds the transition duration and the spotlight defaults.
    const std::uint32_t seed = CollectionDurationSeed(state_, collectionId);
    SceneRecord created;
    created.id = std::move(id);
    created.collection_id = collectionId;
    created.transition_duration_ms = seed;
    ApplySceneSpotlightDefaults(state_, created, seed);
    // A scene named Stage with a source named Camera gives "Stage / Camera". The name is fixed at
    // this point and does not follow later renames.
    created.name = sourceScene->name + L" / " + source->name;
    // Counts the collection's scenes before the new one is added: with three scenes present, it
    // gets 3.
    created.display_order =
        std::count_if(state_.scenes.begin(), state_.scenes.end(),
                      [&](const SceneRecord& other) { return other.collection_id == collectionId; });
    created.is_hidden = true;
    // The type and the two references are what IsChannelSourceSceneFor matches, so
    // ToggleActionCardChannel finds this scene next time instead of creating a second one.
    created.scene_type = kSceneTypeSingleSource;
    created.source_reference_scene_id = sourceScene->id;
    created.source_reference_scene_item_id = sourceItem->id;

    SceneChannelPanelSceneRecord row = NewPanelSceneRow(state_, kind, collectionId, created.id);
    // Copies both results while `sourceItem` is still valid and before `created` is moved into the
    // state; the new id is read from `scene` afterwards.
    scene = created;
    item = *sourceItem;
    // The appends below may move the records the pointers above point into.
    sourceScene = nullptr;
    sourceItem = nullptr;
    source = nullptr;
    state_.scenes.push_back(std::move(created));
    PanelSceneRows(state_, kind).push_back(std::move(row));
    if (CoreResult result = AppendSceneToMultiview(state_, collectionId, multiviewId, scene.id); result.Failed())
    {
        return result;
    }
    return ValidateState();
}

CoreResult WorkspaceSession::CreateOverlaySourceScene(std::wstring_view layoutId, std::wstring_view sourceSceneIdOrName,
                                                      std::wstring_view sceneItemId, std::wstring_view multiviewId,
                                                      SceneRecord& scene, SceneItemRecord& item)
{
    return RunEdit(
        [&]
        {
            return CreateChannelSourceSceneLocked(SceneChannelPanelKind::Overlay, layoutId, sourceSceneIdOrName,
                                                  sceneItemId, multiviewId, scene, item);
        });
}

// Sets the transitions a panel scene uses to come in and go out. Both durations, the row and both
// transition ids are checked before a field is written, so a bad request does not leave the row
// half changed.
CoreResult WorkspaceSession::SetPanelSceneTransitionsLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                                            std::wstring_view sceneId, std::wstring_view inTransitionId,
                                                            std::wstring_view outTransitionId,
                                                            std::optional<std::uint32_t> inDurationMs,
                                                            std::optional<std::uint32_t> outDurationMs)
{
    const TransitionTexts& texts =
        kind == SceneChannelPanelKind::Overlay ? kOverlayTransitionTexts : kUnderlayTransitionTexts;
    for (const std::optional<std::uint32_t>& duration : {inDurationMs, outDurationMs})
    {
        // An absent duration is fine, but a given one must lie between 1 and 60,000 ms: 0 and
        // 60,001 are both refused.
        if (duration && (*duration == 0 || *duration > kMaximumPanelTransitionMs))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, texts.durationInvalidKey);
        }
    }
    if (CoreResult result = ValidatePanelMutationScene(state_, layoutId, sceneId); result.Failed())
    {
        return result;
    }
    const std::wstring collectionId = FindLayoutById(state_, layoutId)->collection_id;
    std::vector<SceneChannelPanelSceneRecord>& rows = PanelSceneRows(state_, kind);
    // The iterator is used for the writes further down, so no row may be added or erased in
    // between.
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const SceneChannelPanelSceneRecord& candidate)
                                  { return candidate.collection_id == collectionId && candidate.scene_id == sceneId; });
    if (row == rows.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.notPanelScene, std::wstring(sceneId));
    }
    const std::wstring inId(TrimWhitespaceView(inTransitionId));
    const std::wstring outId(TrimWhitespaceView(outTransitionId));
    for (const std::wstring* transitionId : {&inId, &outId})
    {
        // Both ids must pass HasCollectionTransition for this collection; the first one that does
        // not is named in the failure.
        if (!HasCollectionTransition(state_, collectionId, *transitionId))
        {
            return CoreFailure(CoreErrorCode::NotFound, texts.transitionMissing, *transitionId);
        }
    }
    // The ids are replaced in all cases, the durations only when given. With 300 for the way in
    // and none for the way out, the row's out duration stays as it was.
    row->in_transition_id = inId;
    row->out_transition_id = outId;
    if (inDurationMs)
    {
        row->in_duration_ms = *inDurationMs;
    }
    if (outDurationMs)
    {
        row->out_duration_ms = *outDurationMs;
    }
    return ValidateState();
}

// Runs the shared method against the overlay panel's rows; SetUnderlaySceneTransitions does the
// same for the underlay.
CoreResult WorkspaceSession::SetOverlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                                        std::wstring_view inTransitionId,
                                                        std::wstring_view outTransitionId,
                                                        std::optional<std::uint32_t> inDurationMs,
                                                        std::optional<std::uint32_t> outDurationMs)
{
    return RunEdit(
        [&]
        {
            return SetPanelSceneTransitionsLocked(SceneChannelPanelKind::Overlay, layoutId, sceneId, inTransitionId,
                                                  outTransitionId, inDurationMs, outDurationMs);
        });
}

CoreResult WorkspaceSession::SetUnderlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                                         std::wstring_view inTransitionId,
                                                         std::wstring_view outTransitionId,
                                                         std::optional<std::uint32_t> inDurationMs,
                                                         std::optional<std::uint32_t> outDurationMs)
{
    return RunEdit(
        [&]
        {
            return SetPanelSceneTransitionsLocked(SceneChannelPanelKind::Underlay, layoutId, sceneId, inTransitionId,
                                                  outTransitionId, inDurationMs, outDurationMs);
        });
}

// Changes the colour of a visible user scene, found by id or name. Hidden and managed channel
// scenes give the same NotFound failure as an unknown one.
CoreResult WorkspaceSession::SetSceneListColor(std::wstring_view sceneIdOrName, std::wstring_view color)
{
    return RunEdit(
        [&]
        {
            SceneRecord* scene = FindScene(sceneIdOrName);
            if (scene == nullptr || !IsVisibleUserScene(*scene))
            {
                return CoreFailure(CoreErrorCode::NotFound, L"The scene was not found.", std::wstring(sceneIdOrName));
            }
            // Normalizes into a local string first, so an invalid colour leaves the scene's
            // present one in place.
            std::wstring normalized;
            if (!NormalizeOptionalArgbColor(color, normalized))
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"The scene colour is invalid.");
            }
            scene->list_color = std::move(normalized);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
