// The core session's side of the scene editing surface: the selection and its asset and
// normal scene editing modes, moves and transform drags prepared on a projected copy of
// the workspace and committed as one edit each, the source size overlay and the reads
// the surface needs.
//
// Pointer updates, cancels and the edit state never take the session mutex: they rely on
// the scene edit session's own lock and read the open flag atomically, so a pointer
// stream never waits for a commit.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

// Connects the scene edit session, which holds the selection and any running gesture, with the
// workspace, which holds the stored scenes. A gesture begins on a projected copy of the domain,
// its pointer updates change only the scene edit session, and its commit projects again, writes
// the result to the workspace and saves it. The projected copy serves for lookups and preparation
// and is not written back. Selection calls also switch normal scene editing on and off and open,
// apply or end an asset edit, and switching or closing first cancels a running gesture.
constexpr NotOpenRefusal kSelectionChanged{EditSubject::SceneEditSelection, EditVerb::Change};
constexpr NotOpenRefusal kMoveBegin{EditSubject::SceneItemMove, EditVerb::Begin};
constexpr NotOpenRefusal kMoveUpdate{EditSubject::SceneItemMove, EditVerb::Update};
constexpr NotOpenRefusal kMoveCommit{EditSubject::SceneItemMove, EditVerb::Commit};
constexpr NotOpenRefusal kMoveCancel{EditSubject::SceneItemMove, EditVerb::Cancel};
constexpr NotOpenRefusal kDragBegin{EditSubject::SceneItemTransformDrag, EditVerb::Begin};
constexpr NotOpenRefusal kDragUpdate{EditSubject::SceneItemTransformDrag, EditVerb::Update};
constexpr NotOpenRefusal kDragCommit{EditSubject::SceneItemTransformDrag, EditVerb::Commit};
constexpr NotOpenRefusal kDragCancel{EditSubject::SceneItemTransformDrag, EditVerb::Cancel};
constexpr NotOpenRefusal kSourceSizeToggled = NotOpenRefusal::Key(L"source.properties.unavailable.CoreSession1");

// The only flag a move update knows: no snapping for this update.
constexpr std::uint32_t kMoveUpdateNoSnap = 4;

// Items that stand for one instance of a dynamic media template on a dynamic source.
constexpr std::wstring_view kTemplateItemPrefix = L"__orvex_dynamic_template__item|";
// Settings on the source behind a template item. Together they name the template instance, and
// both must be filled for a commit to accept the item.
constexpr wchar_t kTemplateOriginSourceKey[] = L"__orvexDynamicOriginSourceId";
constexpr wchar_t kTemplateInstanceKey[] = L"__orvexDynamicTemplateInstanceId";

constexpr wchar_t kSnapEnabledKey[] = L"workspace.snapping.enabled";
constexpr wchar_t kSnapScreenEdgesKey[] = L"workspace.snapping.screenEdges";
constexpr wchar_t kSnapOtherSourcesKey[] = L"workspace.snapping.otherSources";
constexpr wchar_t kSnapCenterLinesKey[] = L"workspace.snapping.centerLines";
constexpr wchar_t kSnapSensitivityKey[] = L"workspace.snapping.sensitivity";

// Serves for more than mixed gestures: SetSceneEditSelection also returns it when a mode switch
// does not fit the scene, layout or collection. The key tells the cases apart.
CoreResult MixedEditingModes(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

bool IsTemplateItem(std::wstring_view itemId) noexcept
{
    return itemId.starts_with(kTemplateItemPrefix);
}

// Either mark alone counts as open, so an edit that has only its item id or only its layout states
// still blocks a second one.
bool HasOpenAssetEdit(const SceneEditSnapshot& edit) noexcept
{
    return !edit.assetEditItemId.empty() || !edit.assetEditLayoutStates.empty();
}

// How many of the updates move template items: none, all or some.
enum class TemplateShare
{
    None,
    All,
    Some,
};

template <typename Update>
TemplateShare ShareOfTemplateItems(const std::vector<Update>& updates)
{
    const auto count = std::count_if(updates.begin(), updates.end(),
                                     [](const Update& update) { return IsTemplateItem(update.itemId); });
    // An empty list ends here too and is treated as an ordinary gesture.
    if (count == 0)
    {
        return TemplateShare::None;
    }
    // Of three updates, three template items give All and one or two give Some.
    return static_cast<std::size_t>(count) == updates.size() ? TemplateShare::All : TemplateShare::Some;
}

// The result points into the given vector and is valid only until that vector grows.
// BuildTemplateLayoutStates is done with its match before it appends to the same list.
const DynamicMediaTemplateLayoutStateRecord* FindTemplateState(
    const std::vector<DynamicMediaTemplateLayoutStateRecord>& states, std::wstring_view layoutId,
    std::wstring_view sourceId, std::wstring_view instanceId)
{
    const auto found = std::find_if(states.begin(), states.end(), [&](const DynamicMediaTemplateLayoutStateRecord& state) {
        return state.layout_id == layoutId && state.source_id == sourceId && state.template_instance_id == instanceId;
    });
    return found != states.end() ? &*found : nullptr;
}

// One layout state per template instance and layout, in the order of the updates. Items
// of one instance must share their transform exactly; a new state keeps the visibility
// the instance had on that layout before.
template <typename Update>
CoreResult BuildTemplateLayoutStates(const DomainSnapshot& projected, const DomainSnapshot& previous,
                                     const std::vector<Update>& updates,
                                     std::vector<DynamicMediaTemplateLayoutStateRecord>& states)
{
    // On a failure the list may hold the states built so far, so the caller must use it only after
    // success.
    states.clear();
    for (const Update& update : updates)
    {
        // Item and source come from the projected copy the gesture was prepared on, while the
        // earlier visibility further down comes from the stored workspace.
        const SceneItemRecord* item = FindSceneItemById(projected, update.itemId);
        const SourceDefinitionRecord* source =
            item != nullptr ? FindSourceDefinition(projected, item->source_id) : nullptr;
        std::wstring origin;
        std::wstring instance;
        // Other source types leave both ids empty and so fail the next test, even if they carry
        // these settings.
        if (source != nullptr && (IsSourceType(source->source_type_value, SourceType::MotionTemplate) ||
                                  IsSourceType(source->source_type_value, SourceType::Widget)))
        {
            origin = SourceSettingText(source->settings, kTemplateOriginSourceKey);
            instance = SourceSettingText(source->settings, kTemplateInstanceKey);
        }
        // A missing item, a missing source, an unsuitable type and an empty setting all end in
        // this one refusal, which names the item.
        if (origin.empty() || instance.empty())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.5430fc253f8b804b", update.itemId);
        }
        const DomainTransform& transform = update.transform;
        if (const DynamicMediaTemplateLayoutStateRecord* built =
                FindTemplateState(states, update.layoutId, origin, instance))
        {
            // The comparison has no tolerance. Two items of one instance at x 100 become one
            // state, while 100 and 100.5 are refused, because a single state cannot hold both
            // positions.
            if (built->x != transform.x || built->y != transform.y || built->scale_x != transform.scale_x ||
                built->scale_y != transform.scale_y || built->rotation_degrees != transform.rotation_degrees)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.1c5ad30dfbbdae1d", instance);
            }
            // The instance already has its state for this layout; a second one would be a
            // duplicate.
            continue;
        }
        // This lookup must stay ahead of the moves below, which give away the contents of origin
        // and instance.
        const DynamicMediaTemplateLayoutStateRecord* before =
            FindTemplateState(previous.dynamic_media_template_layout_states, update.layoutId, origin, instance);
        DynamicMediaTemplateLayoutStateRecord state;
        state.layout_id = update.layoutId;
        state.source_id = std::move(origin);
        state.template_instance_id = std::move(instance);
        state.x = transform.x;
        state.y = transform.y;
        state.scale_x = transform.scale_x;
        state.scale_y = transform.scale_y;
        state.rotation_degrees = transform.rotation_degrees;
        // An instance without an earlier state on this layout starts visible; a hidden one stays
        // hidden after being moved.
        state.is_visible = before == nullptr || before->is_visible;
        states.push_back(std::move(state));
    }
    return CoreOk();
}

// Carries the new source settings along with the ones the gesture expected to find. The overload
// for a layout state leaves both at their defaults, since such a state supplies none.
SceneItemGeometryUpdate GeometryOf(const SceneEditTransformCropUpdate& update)
{
    SceneItemGeometryUpdate geometry;
    geometry.item_id = update.itemId;
    geometry.transform = update.transform;
    geometry.crop = update.crop;
    geometry.alignment = update.alignment;
    geometry.bounds = update.bounds;
    geometry.source_settings = update.sourceSettings;
    geometry.previous_source_settings = update.expectedSourceSettings;
    return geometry;
}

SceneItemGeometryUpdate GeometryOf(const SceneItemLayoutStateRecord& state)
{
    SceneItemGeometryUpdate geometry;
    geometry.item_id = state.scene_item_id;
    // The values are matched by position, so their order must follow the member order of
    // DomainTransform.
    geometry.transform = {state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
    geometry.crop = state.crop;
    geometry.alignment = state.alignment;
    geometry.bounds = state.bounds;
    return geometry;
}

bool ReadBoolean(const SceneEditSettingReader& read, const wchar_t* key, bool fallback)
{
    SettingValue value;
    // A failed read and a value of another kind both give the fallback; a stored false is a real
    // answer and is returned as false.
    return read(key, value).Succeeded() && value.kind == SettingValueKind::Boolean ? value.booleanValue : fallback;
}

// The commit of a finished gesture as one edit. `prepare` hands out the gesture's
// updates from the projected workspace; updates of template items become template layout
// states, the others go to `writeOrdinary` with the layout of the first update; a mix of
// both is refused. `finish` closes the gesture only after the save succeeded, so a failed
// commit leaves it open for a retry or a cancel.
template <typename Update, typename Prepare, typename WriteOrdinary, typename Finish>
CoreResult CommitGesture(CoreSession& core, NotOpenRefusal refusal, const wchar_t* mixedKey, Prepare&& prepare,
                         WriteOrdinary&& writeOrdinary, Finish&& finish)
{
    std::lock_guard lock(core.SessionMutex());
    if (!core.IsOpen())
    {
        return refusal.Result();
    }
    WorkspaceSession& workspace = core.Workspace();
    // The stored state, kept apart from the projection: it serves to undo a failed write and is
    // what the save receives as the state before the edit.
    const DomainSnapshot previous = workspace.Snapshot();
    DomainSnapshot projected;
    if (CoreResult result = core.ProjectSceneEditDomain(projected); result.Failed())
    {
        return result;
    }
    std::wstring sceneId;
    std::vector<Update> updates;
    // The cast gives prepare a read-only view of the projection. It fills in the scene id and the
    // updates, and nothing has been written if it fails.
    if (CoreResult result = prepare(static_cast<const DomainSnapshot&>(projected), sceneId, updates); result.Failed())
    {
        return result;
    }
    CoreResult result;
    switch (ShareOfTemplateItems(updates))
    {
    case TemplateShare::None:
        // One layout id covers the whole write, so ordinary updates of a gesture are expected to
        // share a layout. A gesture without updates still arrives here, with an empty layout id
        // and an empty list.
        result = writeOrdinary(workspace, sceneId, updates.empty() ? std::wstring() : updates.front().layoutId,
                               static_cast<const std::vector<Update>&>(updates));
        break;
    case TemplateShare::All: {
        std::vector<DynamicMediaTemplateLayoutStateRecord> states;
        result = BuildTemplateLayoutStates(projected, previous, updates, states);
        // The workspace is touched only when every update could be turned into a state, so one bad
        // item stops the whole gesture.
        if (result.Succeeded())
        {
            result = workspace.SetDynamicMediaTemplateLayoutStates(states);
        }
        break;
    }
    case TemplateShare::Some:
        // Nothing has been written yet, so this can return without a restore, and the gesture
        // stays open.
        return MixedEditingModes(mixedKey);
    }
    if (result.Failed())
    {
        // The write may have stopped halfway; restoring keeps a failed commit from leaving some
        // items moved.
        workspace.RestoreSnapshot(previous);
        return result;
    }
    result = core.SaveDomainMutation(previous, CoreSession::DomainMutationScope::Edit, {}, {});
    if (result.Succeeded())
    {
        finish();
    }
    return result;
}

} // namespace

// Takes a reader instead of a settings object, so the rules for missing and unusable values stay
// independent of where the settings live. Each value falls back on its own: one bad entry does not
// reset the others.
SceneEditSnapConfig ReadSceneEditSnapConfig(const SceneEditSettingReader& read)
{
    const SceneEditSnapConfig defaults;
    SceneEditSnapConfig config;
    config.enabled = ReadBoolean(read, kSnapEnabledKey, defaults.enabled);
    config.screenEdges = ReadBoolean(read, kSnapScreenEdgesKey, defaults.screenEdges);
    config.otherSources = ReadBoolean(read, kSnapOtherSourcesKey, defaults.otherSources);
    config.centerLines = ReadBoolean(read, kSnapCenterLinesKey, defaults.centerLines);
    SettingValue value;
    // The finite test matters because a NaN would pass through std::clamp unchanged.
    const bool stored = read(kSnapSensitivityKey, value).Succeeded() && value.kind == SettingValueKind::Double &&
                        std::isfinite(value.doubleValue);
    // A stored 0.2 becomes 1 and 250 becomes 100, while a value of another kind gives the default,
    // which is held to the same range.
    config.sensitivity = std::clamp(stored ? value.doubleValue : defaults.sensitivity, 1.0, 100.0);
    return config;
}

// Builds the domain as the editing surface should see it, starting from the stored state and
// adding what the scene edit session holds. Callers must drop the copy on failure, as it has
// already been partly filled by then.
CoreResult CoreSession::ProjectSceneEditDomain(DomainSnapshot& projected) const
{
    // Several callers already hold this mutex when they get here, so it has to be one that the
    // same thread can lock again.
    std::lock_guard lock(sessionMutex_);
    projected = workspace_.Snapshot();
    const SceneEditSnapshot edit = sceneEdit_.Snapshot();
    NormalAssetEdit::ProjectNormalScene(projected, edit);
    const bool assetScene = NormalAssetEdit::IsAssetScene(projected, edit.sceneId);
    for (SceneItemRecord& item : projected.scene_items)
    {
        // Items being edited are shown as enabled and unlocked in the copy, so that a stored
        // hidden or locked flag does not get in the way. The stored flags are unchanged.
        if (NormalAssetEdit::IsActiveCardEdit(edit, item) || (assetScene && NormalAssetEdit::IsSelected(edit, item)))
        {
            item.is_enabled = true;
            item.is_locked = false;
        }
    }
    // The optional hook runs last and therefore sees all the changes made above. Without a hook
    // the projection simply succeeds.
    return sceneEditDomainProjection_ ? sceneEditDomainProjection_(projected) : CoreOk();
}

// The mode decides how the arguments are read. Switching normal scene editing looks only at the
// layout, the asset edit modes have their own conditions, and the remaining modes fall out of the
// switch to the ordinary selection at the end.
CoreResult CoreSession::SetSceneEditSelection(std::wstring_view sceneId, std::wstring_view layoutId,
                                              const std::vector<std::wstring>& itemIds, SceneEditSelectionMode mode)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSelectionChanged.Result();
    }
    switch (mode)
    {
    case SceneEditSelectionMode::EnterNormalSceneEditing:
    case SceneEditSelectionMode::LeaveNormalSceneEditing: {
        const DomainSnapshot current = workspace_.Snapshot();
        const LayoutRecord* layout = FindLayoutById(current, layoutId);
        const CollectionRecord* collection =
            layout != nullptr ? FindCollectionById(current, layout->collection_id) : nullptr;
        // The same conditions apply to entering and leaving: the layout must exist and belong to
        // the active collection, which must be at the normal level.
        if (collection == nullptr || !collection->is_active ||
            collection->functionality_level != kNormalFunctionalityLevel)
        {
            return MixedEditingModes(L"native.929a2c596750b7ba");
        }
        // A gesture started under the old mode must not stay open under the new one. If it cannot
        // be cancelled, the mode stays as it was.
        if (CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_); cancelled.Failed())
        {
            return cancelled;
        }
        // The collection id itself is the switch; an empty id turns normal scene editing off.
        sceneEdit_.SetNormalSceneEditing(mode == SceneEditSelectionMode::EnterNormalSceneEditing ? collection->id
                                                                                                : std::wstring());
        return CoreOk();
    }
    case SceneEditSelectionMode::BeginAssetEdit: {
        // The scene and state pointers below point into this copy, so it must live until
        // BeginAssetEdit has returned.
        const DomainSnapshot copy = workspace_.Snapshot();
        const SceneRecord* scene = SceneEdit::FindScene(copy, sceneId);
        const CollectionRecord* collection =
            scene != nullptr ? FindCollectionById(copy, scene->collection_id) : nullptr;
        // A scene not managed by the system is always editable. A managed one qualifies only as an
        // asset scene in a collection at the normal level.
        const bool editable = scene != nullptr &&
                              (!scene->managed_by_system ||
                               (collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel &&
                                NormalAssetEdit::IsAssetScene(copy, scene->id)));
        // An asset edit covers exactly one item, and a second cannot open on top of the first.
        if (!editable || itemIds.size() != 1 || HasOpenAssetEdit(sceneEdit_.Snapshot()))
        {
            return MixedEditingModes(L"native.929a2c596750b7ba.CoreSession.context1");
        }
        const SceneItemLayoutStateRecord* state = SceneEdit::FindSceneItemLayoutState(copy, layoutId, itemIds.front());
        if (state == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.ee2132521940909d", itemIds.front());
        }
        // The selection is set first, so if it is refused, neither normal scene editing nor the
        // asset edit state changes.
        CoreResult result = sceneEdit_.SetSelection(copy, sceneId, layoutId, itemIds, SceneEditSelectionMode::Replace);
        if (result.Succeeded())
        {
            sceneEdit_.SetNormalSceneEditing(std::wstring());
            // The scene's id is stored as the edit's item id, which is what ending and applying
            // compare against later.
            sceneEdit_.BeginAssetEdit(scene->id, *state);
        }
        return result;
    }
    case SceneEditSelectionMode::EndAssetEdit:
    case SceneEditSelectionMode::ApplyAssetEdit: {
        // Taken before the cancel below, so applying writes the layout state as it stood when this
        // call came in.
        const SceneEditSnapshot edit = sceneEdit_.Snapshot();
        const DomainSnapshot previous = workspace_.Snapshot();
        const SceneRecord* scene = SceneEdit::FindScene(previous, sceneId);
        // The call must name the scene and layout the asset edit was opened with; otherwise it
        // could close or store a different edit.
        if (scene == nullptr || edit.assetEditItemId != scene->id || edit.assetEditLayoutStates.size() != 1 ||
            edit.assetEditLayoutStates.front().layout_id != layoutId)
        {
            return MixedEditingModes(L"native.929a2c596750b7ba.CoreSession.context2");
        }
        if (CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_); cancelled.Failed())
        {
            return cancelled;
        }
        // Applying writes the edited geometry first and then closes like a plain end. Ending alone
        // closes the edit without writing to the workspace.
        if (mode == SceneEditSelectionMode::ApplyAssetEdit)
        {
            CoreResult result =
                workspace_.SetSceneItemGeometries(sceneId, layoutId, {GeometryOf(edit.assetEditLayoutStates.front())});
            if (result.Failed())
            {
                workspace_.RestoreSnapshot(previous);
                return result;
            }
            result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
            if (result.Failed())
            {
                // Returning here skips the closing steps, so a failed save leaves the asset edit
                // open.
                return result;
            }
        }
        sceneEdit_.FinishAssetEdit();
        // Takes a fresh snapshot, because applying may have changed the workspace since the one
        // above.
        return sceneEdit_.SetSelection(workspace_.Snapshot(), sceneId, layoutId, {}, SceneEditSelectionMode::Clear);
    }
    default:
        break;
    }
    // While an asset edit is open, an ordinary selection request is ignored but still reports
    // success, so the edited item stays selected.
    if (HasOpenAssetEdit(sceneEdit_.Snapshot()))
    {
        return CoreOk();
    }
    DomainSnapshot projected;
    if (CoreResult result = ProjectSceneEditDomain(projected); result.Failed())
    {
        return result;
    }
    // Selects against the projection, as the gestures do, so that both see the same items with the
    // same flags.
    return sceneEdit_.SetSelection(projected, sceneId, layoutId, itemIds, mode);
}

CoreResult CoreSession::BeginSceneItemMove(std::wstring_view sceneId, std::wstring_view layoutId,
                                           const std::vector<std::wstring>& itemIds, double pointerX, double pointerY,
                                           const std::vector<SceneEditItemExtent>& extents)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kMoveBegin.Result();
    }
    DomainSnapshot projected;
    if (CoreResult result = ProjectSceneEditDomain(projected); result.Failed())
    {
        return result;
    }
    // The routes are worked out before the layered sources are projected into the same copy, and
    // the same routes serve both the items and that projection.
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(projected);
    std::vector<std::wstring> items = itemIds;
    // An empty list means the current selection, but only if that belongs to the same scene and
    // layout. With a selection in scene A, a move in scene B without items keeps its empty list.
    if (items.empty())
    {
        SceneEditSnapshot edit = sceneEdit_.Snapshot();
        if (edit.sceneId == sceneId && edit.layoutId == layoutId)
        {
            items = std::move(edit.selectedItemIds);
        }
    }
    routes.RouteSelection(items);
    VirtualSets::ProjectLayeredSources(projected, routes);
    // The snap settings are read and handed over here; later pointer updates bring only the
    // position and the choice to skip snapping.
    return sceneEdit_.BeginMove(projected, sceneId, layoutId, items, pointerX, pointerY, SceneEditSnapConfiguration(),
                                extents);
}

CoreResult CoreSession::UpdateSceneItemMove(double pointerX, double pointerY, std::uint32_t flags)
{
    if (!IsOpen())
    {
        return kMoveUpdate.Result();
    }
    // Unknown bits are refused instead of ignored: 0 snaps, 4 skips snapping, and 5 fails because
    // bit 1 remains after 4 is masked out.
    if ((flags & ~kMoveUpdateNoSnap) != 0)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f269f02114a9c022");
    }
    return sceneEdit_.UpdateMove(pointerX, pointerY, (flags & kMoveUpdateNoSnap) != 0);
}

CoreResult CoreSession::CommitSceneItemMove()
{
    return CommitGesture<SceneEditTransformUpdate>(
        *this, kMoveCommit, L"native.929a2c596750b7ba.CoreSession.context3",
        [this](const DomainSnapshot& projected, std::wstring& sceneId, std::vector<SceneEditTransformUpdate>& updates) {
            return sceneEdit_.PrepareMoveCommit(projected, sceneId, updates);
        },
        [](WorkspaceSession& workspace, std::wstring_view sceneId, std::wstring_view layoutId,
           const std::vector<SceneEditTransformUpdate>& updates) {
            // A move stores only the transforms; crop, alignment and bounds are not part of what
            // it writes.
            std::vector<std::pair<std::wstring, DomainTransform>> transforms;
            transforms.reserve(updates.size());
            for (const SceneEditTransformUpdate& update : updates)
            {
                transforms.emplace_back(update.itemId, update.transform);
            }
            return workspace.SetSceneItemTransforms(sceneId, layoutId, transforms);
        },
        [this] { sceneEdit_.FinishMoveCommit(); });
}

CoreResult CoreSession::CancelSceneItemMove()
{
    if (!IsOpen())
    {
        return kMoveCancel.Result();
    }
    // The workspace needs no restore, since the pointer updates went only to the scene edit
    // session.
    return sceneEdit_.CancelMove();
}

// Works on a single named item and, unlike a move, does not fall back to the selection. The item
// is first routed to its edit target, so the one being dragged can differ from the one passed in.
CoreResult CoreSession::BeginSceneItemTransformDrag(std::wstring_view sceneId, std::wstring_view layoutId,
                                                    std::wstring_view itemId, SceneEditTransformDragRole role,
                                                    double pointerX, double pointerY,
                                                    const std::vector<SceneEditItemExtent>& extents)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kDragBegin.Result();
    }
    DomainSnapshot projected;
    if (CoreResult result = ProjectSceneEditDomain(projected); result.Failed())
    {
        return result;
    }
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(projected);
    VirtualSets::ProjectLayeredSources(projected, routes);
    const std::wstring target = routes.EditTarget(std::wstring(itemId));
    return sceneEdit_.BeginTransformDrag(projected, sceneId, layoutId, target, role, pointerX, pointerY,
                                         SceneEditSnapConfiguration(), extents);
}

CoreResult CoreSession::UpdateSceneItemTransformDrag(double pointerX, double pointerY, std::uint32_t flags)
{
    if (!IsOpen())
    {
        return kDragUpdate.Result();
    }
    // The flags are passed on as they are; unlike for a move, their meaning is left to the scene
    // edit session.
    return sceneEdit_.UpdateTransformDrag(pointerX, pointerY, flags);
}

CoreResult CoreSession::CommitSceneItemTransformDrag()
{
    return CommitGesture<SceneEditTransformCropUpdate>(
        *this, kDragCommit, L"native.CoreSession.e3d57907c29e",
        [this](const DomainSnapshot& projected, std::wstring& sceneId,
               std::vector<SceneEditTransformCropUpdate>& updates) {
            return sceneEdit_.PrepareTransformDragCommit(projected, sceneId, updates);
        },
        [](WorkspaceSession& workspace, std::wstring_view sceneId, std::wstring_view layoutId,
           const std::vector<SceneEditTransformCropUpdate>& updates) {
            // A drag can change more than the position, so the full geometry is written, including
            // crop, bounds and source settings.
            std::vector<SceneItemGeometryUpdate> geometries;
            geometries.reserve(updates.size());
            for (const SceneEditTransformCropUpdate& update : updates)
            {
                geometries.push_back(GeometryOf(update));
            }
            return workspace.SetSceneItemGeometries(sceneId, layoutId, geometries);
        },
        [this] { sceneEdit_.FinishTransformDragCommit(); });
}

CoreResult CoreSession::CancelSceneItemTransformDrag()
{
    if (!IsOpen())
    {
        return kDragCancel.Result();
    }
    return sceneEdit_.CancelTransformDrag();
}

CoreResult CoreSession::ToggleSceneItemSourceSize(std::wstring_view itemId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourceSizeToggled.Result();
    }
    // Uses the stored workspace rather than the projection and saves nothing, so the toggle lives
    // only in the scene edit session.
    return sceneEdit_.ToggleSourceSize(workspace_.Snapshot(), itemId);
}

// Has no open check, so it can be called at any time and returns the session's current state by
// value.
SceneEditSnapshot CoreSession::SceneEditState() const
{
    return sceneEdit_.Snapshot();
}

SceneEditSnapConfig CoreSession::SceneEditSnapConfiguration() const
{
    // The begin methods call this while holding the mutex, so it depends on the same repeated
    // locking as the projection.
    std::lock_guard lock(sessionMutex_);
    return ReadSceneEditSnapConfig(
        [this](std::wstring_view key, SettingValue& value) { return settings_.GetValue(key, value); });
}

} // namespace Orvex::Native::Core
