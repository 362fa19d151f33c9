// What lies under the pointer on the scene editing surface and on a multiview display.
// The scene edit test builds one box per hit-testable item from the workspace as the
// preview shows it (asset edits, source-size previews, automatic arrangement, layered
// sources and the drag in progress applied) and lets the graphics session test them;
// the workspace-only facts are added afterwards.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/AutoArrangement.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateSceneEditProjections.h"
#include "runtime/session/SceneItemNaturalExtent.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

using Core::SourceType;

// Setting on a motion template source that holds the id of another source. Drops are judged by
// that source, and hits report its id.
constexpr wchar_t kDynamicOriginKey[] = L"__orvexDynamicOriginSourceId";

// Refusal with a localized message, looked up by key through UiMessage.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Source types that get no box in the hit test, as there is no picture to point at.
bool IsAudioOnly(std::uint32_t type)
{
    switch (static_cast<SourceType>(type))
    {
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::Audio:
    case SourceType::RemoteAudio:
    case SourceType::ApplicationAudioCapture:
        return true;
    default:
        return false;
    }
}

using SourceIndex = SourceDefinitionIndex;

// Finds a source by id in the index, or returns nullptr. The record belongs to the snapshot the
// index was built from.
const Core::SourceDefinitionRecord* Lookup(const SourceIndex& sources, std::wstring_view id)
{
    const auto found = sources.find(id);
    return found == sources.end() ? nullptr : found->second;
}

// An empty id gives nullptr without a lookup, so a source with no scene set is treated like one
// whose scene is gone.
const Core::SceneRecord* FindScene(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    return id.empty() ? nullptr : Core::FindSceneById(domain, id);
}

// The nested scene named by a Scene source, when it would receive dropped media.
const Core::SceneRecord* DropReceivingScene(const Core::DomainSnapshot& domain, const Core::SceneRecord& edited,
                                            const Core::SourceDefinitionRecord& source)
{
    const Core::SceneRecord* nested = FindScene(domain, Core::SourceSettingText(source.settings, L"sceneId"));
    // The nested scene must exist, accept drops and share the edited scene's collection. Scenes
    // with a normal background, a fixed source or the managed channel type are ruled out.
    if (nested == nullptr || nested->normal_background || !nested->accept_drop ||
        nested->collection_id != edited.collection_id || !nested->fixed_source.empty() ||
        nested->scene_type == Core::kSceneTypeManagedChannel)
    {
        return nullptr;
    }
    return nested;
}

// What is being dropped, handed to AcceptsDrop for each candidate item. The list is borrowed and
// must outlive this struct; AcceptsDrop reads it without a null test, so it has to be set first.
struct DropContext
{
    const std::vector<std::uint32_t>* droppedTypes = nullptr;
    bool allowDynamicMedia = false;
};

// Tells whether a source under the pointer can take the dropped media: a Scene source passes them
// to its nested scene, a DynamicMedia source takes them itself, and other types refuse.
bool AcceptsDrop(const Core::DomainSnapshot& domain, const SourceIndex& sources, const Core::SceneRecord& edited,
                 const Core::SourceDefinitionRecord& source, const DropContext& drop)
{
    const Core::SourceDefinitionRecord* typed = &source;
    // A motion template that names an origin is judged as that source. If the origin no longer
    // exists the drop is refused; without an origin the template keeps its own type, which the
    // switch below refuses.
    if (static_cast<SourceType>(source.source_type_value) == SourceType::MotionTemplate)
    {
        const std::wstring origin = Core::SourceSettingText(source.settings, kDynamicOriginKey);
        if (!origin.empty())
        {
            typed = Lookup(sources, origin);
            if (typed == nullptr)
            {
                return false;
            }
        }
    }
    switch (static_cast<SourceType>(typed->source_type_value))
    {
    case SourceType::Scene:
    {
        const Core::SceneRecord* nested = DropReceivingScene(domain, edited, *typed);
        if (nested == nullptr)
        {
            return false;
        }
        // A single-source scene shows one of the dropped files, the first.
        const std::size_t judged = nested->scene_type == Core::kSceneTypeSingleSource
                                       ? std::min<std::size_t>(drop.droppedTypes->size(), 1)
                                       : drop.droppedTypes->size();
        // Each judged type must be acceptable to the nested scene. An empty list passes, because
        // all_of is true when there is nothing to test.
        return std::all_of(drop.droppedTypes->begin(), drop.droppedTypes->begin() + judged,
                           [&](std::uint32_t type) { return SceneAcceptsDroppedSourceType(*nested, type); });
    }
    case SourceType::DynamicMedia:
        // Needs the caller's permission, an edited scene that accepts drops, and a list made up of
        // nothing but videos and images; a single other type refuses the whole drop.
        return drop.allowDynamicMedia && edited.accept_drop &&
               std::all_of(drop.droppedTypes->begin(), drop.droppedTypes->end(),
                           [](std::uint32_t type)
                           {
                               return type == static_cast<std::uint32_t>(SourceType::Video) ||
                                      type == static_cast<std::uint32_t>(SourceType::Image);
                           });
    default:
        return false;
    }
}

using StateIndex = std::unordered_map<std::wstring_view, const Core::SceneItemLayoutStateRecord*>;
using ItemIndex = std::unordered_map<std::wstring_view, const Core::SceneItemRecord*>;

// The item and every group above it are enabled and placed on the layout; a missing
// group or a cycle of groups counts as disabled. Constant work per level.
bool EffectivelyEnabled(const ItemIndex& items, const StateIndex& states, const Core::SceneItemRecord& item)
{
    if (!item.is_enabled || !states.contains(item.id))
    {
        return false;
    }
    // Starts with the item itself, so a group chain that leads back to it is recognised as a cycle
    // too.
    std::unordered_set<std::wstring_view> visited{item.id};
    std::wstring_view parentId = item.parent_group_item_id;
    while (!parentId.empty())
    {
        // A failed insert means this group was already passed, so the chain loops; without this
        // test the walk would not end.
        if (!visited.insert(parentId).second)
        {
            return false;
        }
        const auto parent = items.find(parentId);
        if (parent == items.end() || !parent->second->is_enabled || !states.contains(parent->second->id))
        {
            return false;
        }
        parentId = parent->second->parent_group_item_id;
    }
    return true;
}

// Replaces the placement in the box with the live values of a move or drag: position, scale,
// rotation, crop, alignment and bounds. Identity, natural size, order and the enabled and locked
// marks stay as computed from the workspace. A bounds type of 0 means the item has no bounds.
void OverlayTransaction(const Core::SceneEditTransactionItem& moving, Graphics::SceneEditItemBox& box)
{
    box.X = moving.currentTransform.x;
    box.Y = moving.currentTransform.y;
    box.ScaleX = moving.currentTransform.scale_x;
    box.ScaleY = moving.currentTransform.scale_y;
    box.Rotation = moving.currentTransform.rotation_degrees;
    box.CropLeft = moving.currentCrop.left;
    box.CropTop = moving.currentCrop.top;
    box.CropRight = moving.currentCrop.right;
    box.CropBottom = moving.currentCrop.bottom;
    box.Alignment = moving.alignment;
    box.HasBounds = moving.currentBounds.type != 0;
    box.BoundsWidth = moving.currentBounds.width;
    box.BoundsHeight = moving.currentBounds.height;
}

} // namespace

// Projects a private copy of the workspace, turns the scene's items into boxes, lets the graphics
// session pick one, and then translates the hit back to the item that edits should reach. Without
// the drop flag it serves selection and dragging; with it, only items that can take the dropped
// types get a box, and the result names the scene to drop into.
RuntimeResult ApplicationSession::HitTestSceneEdit(const SceneEditHitTestArguments& args,
                                                   Graphics::SceneEditHitTestResult& result,
                                                   const std::vector<std::uint32_t>& droppedSourceTypes,
                                                   bool allowDynamicMediaTarget) const
{
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.3f224fe5021f");
    }
    // The sizes are tested as !(x > 0) because comparisons with NaN are false; x <= 0 would let
    // NaN through.
    if (!args.hasScene || !(args.canvasWidth > 0.0) || !(args.canvasHeight > 0.0) ||
        !std::isfinite(args.displayScale) || !(args.displayScale > 0.0))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.24e2ed670dcd47d6");
    }
    // The measured time covers projection, box building and the test itself. Calls that return
    // early or throw are not recorded.
    const auto start = std::chrono::steady_clock::now();
    const bool dropMode = (args.flags & kSceneEditHitDropTarget) != 0;
    try
    {
        bool allowOnScreenSelection = true;
        if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, L"workspace.preview.allowOnScreenSourceSelection",
                                                        allowOnScreenSelection);
            read.Failed())
        {
            return read;
        }

        // The workspace as the preview shows it; the core projects the asset edits.
        Core::DomainSnapshot projected;
        if (const Core::CoreResult projection = coreSession->ProjectSceneEditDomain(projected); projection.Failed())
        {
            return CoreResultToRuntimeStatus(projection);
        }
        // These steps change just the local copy. They run before the scene and layout are looked
        // up, so everything read below already reflects the previews and the automatic
        // arrangement.
        ApplyCapturePropertyEdits(projected, {});
        ApplySourceSizePreview(projected, coreSession->SceneEditState());
        ProjectSceneAutoArrangement(projected, {}, {});

        const Core::LayoutRecord* foundLayout = Core::FindLayoutById(projected, args.layoutId);
        if (foundLayout == nullptr)
        {
            return Refuse(RuntimeCode::NotFound, L"native.be393296cf33459e");
        }
        const Core::SceneRecord* foundScene = nullptr;
        // The first pass compares ids and the second compares names, so a scene whose id matches
        // wins over another one that merely has that text as its name. Within a pass the first
        // match is kept.
        for (bool byName : {false, true})
        {
            for (const Core::SceneRecord& candidate : projected.scenes)
            {
                if (foundScene == nullptr && (byName ? candidate.name : candidate.id) == args.sceneIdOrName)
                {
                    foundScene = &candidate;
                }
            }
        }
        if (foundScene == nullptr)
        {
            return Refuse(RuntimeCode::NotFound, L"native.2f3c1c17ad2d01f1");
        }
        // Both rows exist, but a scene is not shown on a layout of another collection, so the pair
        // is reported as not found.
        if (foundScene->collection_id != foundLayout->collection_id)
        {
            return Refuse(RuntimeCode::NotFound, L"native.f8ee46d78e8dd9e8");
        }
        // Copies: the layered projection below rewrites the model.
        const Core::SceneRecord scene = *foundScene;
        const Core::LayoutRecord layout = *foundLayout;

        // Resolved before the layered projection, which takes the routes as input. The same routes
        // later decide which layers get a box and where a hit is sent.
        const Core::VirtualSets::AssignmentRoutes routes = Core::VirtualSets::ResolveAssignments(projected);
        const Core::SceneEditSnapshot edit = coreSession->SceneEditState();
        // The edit state counts only when it concerns this very scene and layout. Otherwise its
        // selection and its moving items are ignored.
        const bool editHere = edit.sceneId == scene.id && edit.layoutId == layout.id;

        // The target and the selected items stay testable even when the preview would
        // not offer them on its own.
        std::unordered_set<std::wstring> forced;
        // Not built for drops, where a hidden item has to stay out of reach even if it is
        // selected.
        if (!dropMode)
        {
            for (const Core::SceneItemRecord& item : projected.scene_items)
            {
                const bool selected = editHere && std::find(edit.selectedItemIds.begin(), edit.selectedItemIds.end(),
                                                            item.id) != edit.selectedItemIds.end();
                // The enabled test runs on the model as it is before ProjectLayeredSources
                // rewrites it; the result is kept by id, so it survives that rewrite.
                if (item.scene_id == scene.id && (item.id == args.targetItemId || selected) &&
                    IsSceneItemEffectivelyEnabled(projected, layout.id, item))
                {
                    forced.insert(item.id);
                }
            }
        }

        // Must come before the indexes below, which hold pointers to the rows and would be left
        // dangling if the rows were replaced afterwards.
        Core::VirtualSets::ProjectLayeredSources(projected, routes);
        SourceIndex sources;
        sources.reserve(projected.source_definitions.size());
        for (const Core::SourceDefinitionRecord& source : projected.source_definitions)
        {
            // emplace keeps the first row for an id, in line with a front-to-back search.
            sources.emplace(source.id, &source);
        }
        ItemIndex items;
        items.reserve(projected.scene_items.size());
        for (const Core::SceneItemRecord& item : projected.scene_items)
        {
            items.emplace(item.id, &item);
        }
        StateIndex states;
        states.reserve(projected.scene_items.size());
        for (const Core::SceneItemLayoutStateRecord& state : projected.scene_item_layout_states)
        {
            // Only states of the tested layout are indexed, so finding an item here means it is
            // placed on this layout.
            if (state.layout_id == layout.id)
            {
                states.try_emplace(state.scene_item_id, &state);
            }
        }
        const VisualFilterChainIndex chains = IndexVisualFilterChains(projected);
        // Refers to the projected snapshot and to the indexes built above, all of which live until
        // the boxes are done.
        const SceneItemExtentLookups lookups{projected, sources, chains};

        const DropContext drop{&droppedSourceTypes, allowDynamicMediaTarget};
        // Evaluated once for the scene; each item then needs just the test of its own source.
        const bool arranged = Core::HasSceneAutoArrangement(scene);
        const Core::SourceGroups::FrameSizeCallback frameSize = SourceGroupFrameDimensions(graphicsSession.get());
        std::vector<Graphics::SceneEditItemBox> boxes;
        boxes.reserve(projected.scene_items.size());
        for (const Core::SceneItemRecord& item : projected.scene_items)
        {
            if (item.scene_id != scene.id)
            {
                continue;
            }
            const auto placed = states.find(item.id);
            // An item without a state on this layout has no position there, so it gets no box.
            if (placed == states.end())
            {
                continue;
            }
            const Core::SceneItemLayoutStateRecord* state = placed->second;
            // A layer of a layered source is tested only where edits of it stay on it;
            // it is then tested as a top-level item.
            bool routedTarget = false;
            // Only items inside a group can be layers. A child of an ordinary group passes through
            // here with routedTarget still false and is converted to scene coordinates further
            // down.
            if (!item.parent_group_item_id.empty())
            {
                const auto parent = items.find(item.parent_group_item_id);
                const Core::SourceDefinitionRecord* parentSource =
                    parent != items.end() ? Lookup(sources, parent->second->source_id) : nullptr;
                if (parentSource != nullptr && Core::VirtualSets::IsLayeredSource(*parentSource))
                {
                    const auto asset = routes.LayerAssets.find(item.id);
                    // The layer must be listed in the routes. It is kept if its entry names no
                    // asset, or if the edit target of that asset is this same item; a layer whose
                    // edits would land on another item is skipped.
                    routedTarget = asset != routes.LayerAssets.end() &&
                                   (asset->second.empty() || routes.EditTarget(asset->second) == item.id);
                    if (!routedTarget)
                    {
                        continue;
                    }
                }
            }
            const Core::SourceDefinitionRecord* source = Lookup(sources, item.source_id);
            // Items whose source is gone or has no picture cannot be pointed at.
            if (source == nullptr || IsAudioOnly(source->source_type_value))
            {
                continue;
            }
            // For a drop the item's own enabled mark is tested here as well, and a source that
            // cannot take the media gets no box, so the pointer reaches an item beneath it.
            if (dropMode && (!item.is_enabled || !AcceptsDrop(projected, sources, scene, *source, drop)))
            {
                continue;
            }

            Graphics::SceneEditItemBox box;
            box.ItemId = item.id;
            box.SourceId = item.source_id;
            const bool motionTemplate =
                static_cast<SourceType>(source->source_type_value) == SourceType::MotionTemplate;
            if (motionTemplate)
            {
                const std::wstring origin = Core::SourceSettingText(source->settings, kDynamicOriginKey);
                if (!origin.empty())
                {
                    // The box reports the origin's id in place of the template's. The type and
                    // name below still come from the template.
                    box.SourceId = origin;
                }
            }
            box.SourceType = source->source_type_value;
            box.SourceName = source->name;
            box.DisplayOrder = item.display_order;
            // A forced item counts as enabled without the group walk. It was already found enabled
            // before the layered projection, which may have changed what the walk would see.
            box.Enabled = forced.contains(item.id) || EffectivelyEnabled(items, states, item);
            // Placed after the forced test on purpose, since it overrides it. With the defaults of
            // false and true, a template is hidden only when its content is explicitly marked
            // inactive and it is not marked visible for editing.
            if (motionTemplate && !Core::SourceSettingBoolean(source->settings, L"__orvexDynamicEditVisible", false) &&
                !Core::SourceSettingBoolean(source->settings, L"__orvexDynamicContentActive", true))
            {
                box.Enabled = false;
            }
            // Draw sources count as locked whatever their stored state says.
            box.Locked = Core::SourceGroups::IsEffectivelyLocked(projected, *state) ||
                         static_cast<SourceType>(source->source_type_value) == SourceType::Draw;
            // Needs both an arranged scene and a source that the arrangement controls; other items
            // in such a scene keep the mark off.
            box.AutoArranged = arranged && Core::IsAutoArrangeControlledSource(*source);
            // The base extent is computed first and then adjusted for the item's filters, so the
            // box matches the picture after filtering.
            const auto [naturalWidth, naturalHeight] =
                MeasureSceneItemFilteredExtent(lookups, layout, item, *source, state,
                                               SceneItemBaseExtent(projected, layout, item, *source, frameSize));
            box.SourceWidth = naturalWidth;
            box.SourceHeight = naturalHeight;
            // Starts as a copy of the stored state, which is already right for top-level items and
            // for routed layers.
            Core::SceneItemLayoutStateRecord geometry = *state;
            // A group child is stored relative to its group, so it is converted to scene
            // coordinates. A routed layer is left alone because it is tested as a top-level item.
            if (!item.parent_group_item_id.empty() && !routedTarget)
            {
                geometry =
                    Core::SourceGroups::ToSceneGeometry(projected, *state, naturalWidth, naturalHeight, frameSize);
            }
            box.X = geometry.x;
            box.Y = geometry.y;
            box.ScaleX = geometry.scale_x;
            box.ScaleY = geometry.scale_y;
            box.Rotation = geometry.rotation_degrees;
            // Crop, alignment and the presence of bounds are taken from the stored state;
            // position, scale, rotation and bounds size come from the converted geometry.
            box.CropLeft = state->crop.left;
            box.CropTop = state->crop.top;
            box.CropRight = state->crop.right;
            box.CropBottom = state->crop.bottom;
            box.Alignment = static_cast<std::uint32_t>(state->alignment);
            box.HasBounds = state->bounds.type != 0;
            box.BoundsWidth = geometry.bounds.width;
            box.BoundsHeight = geometry.bounds.height;
            boxes.push_back(std::move(box));
        }

        Graphics::SceneEditHitTestRequest request;
        if (editHere)
        {
            // During a move or drag the boxes follow the pointer, not the stored geometry.
            for (const Core::SceneEditTransactionItem& moving : edit.transactionItems)
            {
                const auto box =
                    std::find_if(boxes.begin(), boxes.end(),
                                 [&](const Graphics::SceneEditItemBox& row) { return row.ItemId == moving.itemId; });
                // A moving item may have no box, for example when its source is audio only; it is
                // then passed over.
                if (box != boxes.end())
                {
                    OverlayTransaction(moving, *box);
                }
            }
            request.SelectedItemIds = edit.selectedItemIds;
            // The selection goes through the same routes as the target item below, so ids of
            // layered items refer to the items that edits reach.
            routes.RouteSelection(request.SelectedItemIds);
        }
        request.SceneId = scene.id;
        request.TargetItemId = routes.EditTarget(args.targetItemId);
        // A drop may land on an item that is not selected, so it does not depend on the on-screen
        // selection setting.
        request.AllowUnselectedItems = dropMode || allowOnScreenSelection;
        request.X = args.x;
        request.Y = args.y;
        request.CanvasWidth = args.canvasWidth;
        request.CanvasHeight = args.canvasHeight;
        request.Scale = args.displayScale;
        double sensitivity = 0.0;
        // The five reads all run, in this order, while the list is built; the loop then returns
        // the first failure among them.
        for (RuntimeResult read :
             {ReadCoreBooleanSetting(*coreSession, L"workspace.snapping.enabled", request.SnapEnabled),
              ReadCoreDoubleSetting(*coreSession, L"workspace.snapping.sensitivity", sensitivity),
              ReadCoreBooleanSetting(*coreSession, L"workspace.snapping.screenEdges", request.SnapScreenEdges),
              ReadCoreBooleanSetting(*coreSession, L"workspace.snapping.otherSources", request.SnapOtherSources),
              ReadCoreBooleanSetting(*coreSession, L"workspace.snapping.centerLines", request.SnapCenterLines)})
        {
            if (read.Failed())
            {
                return read;
            }
        }
        // Clamped after the loop, so a failed read does not pass for a sensitivity of 0.
        request.SnapSensitivity = ClampSnapSensitivity(sensitivity);
        // Keeps the low three bits and drops the rest: flags 0xD become 5.
        request.Flags = args.flags & 7u;

        Graphics::SceneEditHitTestResult tested = graphicsSession->HitTestSceneEdit(request, boxes);
        if (tested.Hit)
        {
            // Looks up the id the box carried, so for a template with an origin the dimensions are
            // those of the origin source.
            const Core::SourceDefinitionRecord* hitSource = Lookup(sources, tested.SourceId);
            tested.HasSourceDimensions = hitSource != nullptr && Core::SourceDimensions::Read(*hitSource).has_value();
            // Compared with the tested item's id, so it has to happen before the routing below may
            // replace that id.
            tested.IsEditTarget = tested.HasSourceDimensions && edit.sourceSizeItemId == tested.ItemId;
            const std::wstring& target = routes.EditTarget(tested.ItemId);
            if (!target.empty() && target != tested.ItemId)
            {
                // The hit is reported as the item that receives the edits. The two dimension marks
                // described the item that was tested, so they are cleared instead of being carried
                // over to another item.
                tested.ItemId = target;
                tested.HasSourceDimensions = false;
                tested.IsEditTarget = false;
            }
        }
        if (dropMode)
        {
            // Drops go to the edited scene by default; if it does not accept them the id stays
            // empty, and the refusal below applies unless a nested scene takes over.
            tested.EditContextId = scene.accept_drop ? scene.id : std::wstring();
            if (tested.Hit)
            {
                // Uses the item id after routing, so the nested scene is read from the item
                // reported to the caller.
                const auto hitItem = items.find(tested.ItemId);
                const Core::SourceDefinitionRecord* hitSource =
                    hitItem != items.end() ? Lookup(sources, hitItem->second->source_id) : nullptr;
                const Core::SceneRecord* nested =
                    hitSource != nullptr
                        ? FindScene(projected, Core::SourceSettingText(hitSource->settings, L"sceneId"))
                        : nullptr;
                // A hit on a nested scene that accepts drops redirects them there, even when the
                // edited scene itself accepts them. Boxes in this mode have already passed
                // AcceptsDrop, so the stricter conditions are not repeated.
                if (nested != nullptr && nested->accept_drop && nested->collection_id == scene.collection_id)
                {
                    tested.EditContextId = nested->id;
                }
            }
        }
        // From here on the caller's result is filled in; refusals and graphics errors before this
        // point leave it untouched.
        result = std::move(tested);
        Displays().sceneEditHitTests.Record(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()));
        // No scene would take the drop. The result has been handed over by now, so it is filled in
        // even though the call is refused.
        if (dropMode && result.EditContextId.empty())
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.9ec933eb9fa5b75f.ApplicationSession.context1");
        }
        return RuntimeOk();
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        // The exception text goes to the diagnostics, while the caller gets a general localized
        // message.
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"SceneEdit", L"Scene edit hit test",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return Refuse(RuntimeCode::Failed, L"native.db85789b31a64828");
    }
}

// Resolves the scene and source under the pointer on a multiview. Success with both ids empty is a
// normal answer, so a caller has to look at the ids and not just at the status.
RuntimeResult ApplicationSession::HitTestMultiviewItem(const std::wstring& multiviewId,
                                                       const std::wstring& referenceSceneId, double x, double y,
                                                       std::uint32_t width, std::uint32_t height, std::uint32_t page,
                                                       bool explicitSelection, std::wstring& sceneId,
                                                       std::wstring& sourceId) const
{
    // Cleared first, so that ids from an earlier call do not survive an early return.
    sceneId.clear();
    sourceId.clear();
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.dc32fd54da40");
    }
    // An explicit selection skips the setting. An ordinary click depends on it, because it would
    // switch scenes.
    if (!explicitSelection)
    {
        bool clickSwitches = true;
        if (RuntimeResult read =
                ReadCoreBooleanSetting(*coreSession, L"workspace.multiview.clickToSwitchBetweenScenes", clickSwitches);
            read.Failed())
        {
            return read;
        }
        // Clicking is switched off, which is no failure: the call succeeds and names nothing.
        if (!clickSwitches)
        {
            return RuntimeOk();
        }
    }
    try
    {
        graphicsSession->HitTestMultiviewItem(multiviewId, referenceSceneId, x, y, width, height, page,
                                              explicitSelection, sceneId, sourceId);
    }
    catch (const Graphics::GraphicsException& exception)
    {
        // The graphics call writes straight into the caller's strings and may have filled one
        // before it threw, so both are cleared again to keep a failed call from naming anything.
        sceneId.clear();
        sourceId.clear();
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
