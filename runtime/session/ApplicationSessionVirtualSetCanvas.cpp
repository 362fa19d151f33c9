// The canvas editor of virtual set previews: the selected layer offered to the graphics
// canvas, and the edit job that answers with the layer's (or its asset's) new pose,
// with an undo and redo history per edited target and a copied pose per preview. The
// workspace is never written; the host folds the pose into its draft.

#include "runtime/session/VirtualSetCanvas.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvex::Native::Runtime
{

using Core::VirtualSets::Pose;
using Core::VirtualSets::ScenePreview;

namespace
{

// Canvas actions on a preview's selected layer become a new pose, which goes back as draft text.
// ConfigureVirtualSetCanvasEdits places the selected layer on the preview's source canvas.
// EditVirtualSetCanvas parses a request, reads the placed item back from the graphics session, and
// either computes a pose at once or steers a drag through a scene editing session. A drag needs
// "begin" first, then "update" as often as wanted, then "commit" or "cancel". Previews, histories
// and gestures are shared under virtualSetPreviewMutex, which is released while the set, the
// canvas or the drag is worked on and retaken before a history changes.
constexpr std::size_t kMaxRequestLength = 1024;
// Bounds X and Y of a request in either direction. A drag sends them as fractions of the canvas, a
// nudge as canvas pixels, so one nudge moves at most 100 pixels along an axis.
constexpr double kMaxPointer = 100.0;
// Flags fit in the four low bits, 0 to 15.
constexpr std::int64_t kMaxFlags = 15;
// Kept above zero because the asset edits divide the item's bounds by the pose's zoom.
constexpr double kMinZoom = 1e-6;
constexpr double kMaxZoom = 1000.0;
// Measured in pose units, where the canvas spans -1 to 1 before the camera and layer mapping.
constexpr double kMaxOffset = 1000.0;
constexpr double kMaxView = 32768.0;

RuntimeResult DraftRefused()
{
    return MakeResult(RuntimeCode::InvalidArgument,
                      UiMessage(L"virtualSet.error.draft.VirtualSetPreviews.EditVirtualSetCanvas"));
}

// Accepts a JSON integer as well as a fraction. A missing member and one of another type both read
// as 0.0, so "begin" refuses a request whose Width is absent or a string.
double ReadNumber(const Core::Security::JsonValue& object, std::string_view name)
{
    const Core::Security::JsonValue* member = object.Find(name);
    if (member == nullptr)
    {
        return 0.0;
    }
    if (const double* number = member->Number())
    {
        return *number;
    }
    if (const std::int64_t* integer = member->Integer())
    {
        return static_cast<double>(*integer);
    }
    return 0.0;
}

// Names the undo history an edit belongs to. A slot without a layer id falls back to its template
// index, so asset edits of template 2 in set "s" of preview "p" use "p:s:2:asset". The set id and
// the last part keep the histories of different sets, and of a layer and its asset, apart.
std::wstring TargetKey(const ScenePreview& preview, const Core::VirtualSets::Slot& slot)
{
    std::wstring key = preview.Id + L":" + preview.SetId + L":";
    key += slot.LayerId.empty() ? std::to_wstring(slot.TemplateIndex) : slot.LayerId;
    key += preview.EditAsset ? L":asset" : L":layer";
    return key;
}

// The pose point under a canvas pixel: the inverse of the pose chain the canvas target
// is placed by.
Pose CanvasToPose(double px, double py, double width, double height, const ScenePreview& preview,
                  const std::pair<Pose, Pose>& camera)
{
    // Pixels become coordinates from -1 to 1 with Y pointing up: on a 1920 by 1080 canvas, pixel
    // (960, 270) gives (0, 0.5). The later steps undo ConfigureVirtualSetCanvasEdits in reverse
    // order, so the two chains must change together. Width and height must not be zero.
    Pose point;
    point.X = 2.0 * px / width - 1.0;
    point.Y = 1.0 - 2.0 * py / height;
    point = Core::VirtualSets::RemoveZoom(point, camera.second);
    point = Core::VirtualSets::ApplyZoom(point, camera.first);
    return Core::VirtualSets::RecoverLayerPose(point, preview.Draft);
}

double Clamp(double value, double low, double high)
{
    return std::clamp(value, low, high);
}

// The item's box as the canvas hit test reads it.
Graphics::SceneEditItemBox BoxOf(const Graphics::SceneRenderItem& item)
{
    Graphics::SceneEditItemBox box;
    box.ItemId = item.id;
    box.SourceId = item.sourceId;
    box.X = item.x;
    box.Y = item.y;
    box.ScaleX = item.horizontalScale;
    box.ScaleY = item.verticalScale;
    box.SourceWidth = item.naturalWidth;
    box.SourceHeight = item.naturalHeight;
    box.Rotation = item.rotationDegrees;
    box.Alignment = static_cast<std::uint32_t>(item.alignment);
    // Whichever nonzero bounds type the item has, the hit test is just told that bounds exist.
    box.HasBounds = item.boundsType != 0;
    box.BoundsWidth = item.boundsWidth;
    box.BoundsHeight = item.boundsHeight;
    return box;
}

// The canvas as a workspace of its own: one layout, one scene and one item per drawn
// item, each stretched to its box, so the scene editing session can drag the layer.
void BuildCanvasWorkspace(const Graphics::SceneRenderScene& canvas, const std::wstring& editedId, const Pose& current,
                          Core::DomainSnapshot& workspace, std::vector<Core::SceneEditItemExtent>& extents)
{
    // Collection, layout and scene share this id, and "begin" passes the same text to the editing
    // session, so the two places must agree.
    static constexpr wchar_t kCanvas[] = L"canvas";
    Core::CollectionRecord collection;
    collection.id = kCanvas;
    collection.is_active = true;
    workspace.collections.push_back(collection);
    Core::LayoutRecord layout;
    layout.id = kCanvas;
    layout.collection_id = kCanvas;
    layout.width = canvas.width;
    layout.height = canvas.height;
    layout.is_active = true;
    workspace.layouts.push_back(layout);
    Core::SceneRecord scene;
    scene.id = kCanvas;
    scene.collection_id = kCanvas;
    workspace.scenes.push_back(scene);
    for (const Graphics::SceneRenderItem& drawn : canvas.items)
    {
        Core::SceneItemRecord item;
        item.id = drawn.id;
        item.scene_id = kCanvas;
        workspace.scene_items.push_back(item);
        // Bounds win when they are set; otherwise the size is the natural size times the scale,
        // made positive for mirrored items. A natural width of 200 at scale -0.5 gives 100. The
        // small minimum keeps the box from having zero width.
        const double width = std::max(drawn.boundsWidth > 0.0 ? drawn.boundsWidth
                                                                : std::fabs(drawn.naturalWidth * drawn.horizontalScale),
                                      1e-4);
        const double height = std::max(drawn.boundsHeight > 0.0
                                           ? drawn.boundsHeight
                                           : std::fabs(drawn.naturalHeight * drawn.verticalScale),
                                       1e-4);
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = kCanvas;
        state.scene_item_id = drawn.id;
        state.alignment = drawn.alignment;
        state.x = drawn.x;
        state.y = drawn.y;
        state.scale_x = drawn.horizontalScale;
        state.scale_y = drawn.verticalScale;
        state.rotation_degrees = drawn.rotationDegrees;
        state.bounds.type = 1;
        state.bounds.width = width;
        state.bounds.height = height;
        // The source extent is at least 2 pixels even where the box is thinner: a box 0.5 wide
        // still gets an extent of 2.
        const double extentWidth = std::max(width, 2.0);
        const double extentHeight = std::max(height, 2.0);
        // The edited item alone carries a crop, since the other items serve as surroundings of the
        // drag.
        if (drawn.id == editedId)
        {
            // The pose stores crop edges as fractions from the left and top, while the editing
            // session wants margins in pixels. With an extent 400 wide, a left edge of 0.1 becomes
            // a margin of 40 and a right edge of 0.75 becomes a margin of 100.
            const Core::VirtualSets::CropRect crop = current.Crop.value_or(Core::VirtualSets::kFullCrop);
            state.crop.left = crop[0] * extentWidth;
            state.crop.top = crop[1] * extentHeight;
            state.crop.right = (1.0 - crop[2]) * extentWidth;
            state.crop.bottom = (1.0 - crop[3]) * extentHeight;
        }
        workspace.scene_item_layout_states.push_back(state);
        extents.push_back({drawn.id, extentWidth, extentHeight});
    }
}

} // namespace

// Works out the pose from the start pose plus the whole change since the drag began, read from the
// session's transaction. Nothing is added up from one update to the next, so calling it again
// without a new update gives the same pose.
Pose ApplicationSession::VirtualSetCanvasGesture::UpdatedPose() const
{
    const Core::SceneEditSnapshot snapshot = session->Snapshot();
    const auto item = std::find_if(snapshot.transactionItems.begin(), snapshot.transactionItems.end(),
                                   [&](const Core::SceneEditTransactionItem& entry) { return entry.itemId == itemId; });
    // Without a transaction entry for the item there is no change to apply, and the start pose
    // stands.
    if (item == snapshot.transactionItems.end())
    {
        return start;
    }
    const Core::DomainTransform& before = item->startTransform;
    const Core::DomainTransform& after = item->currentTransform;
    Pose reached = start;
    if (preview->EditAsset)
    {
        const double dx = after.x - before.x;
        const double dy = after.y - before.y;
        // The canvas movement is turned back by the layer's rotation, because an asset moves in
        // the layer's own frame. With assetRotation 90, a movement of (10, 0) becomes (0, -10),
        // and with assetScaleY 200 that raises Y by 0.1.
        const double angle = -assetRotation * std::acos(-1.0) / 180.0;
        const double turnedX = dx * std::cos(angle) - dy * std::sin(angle);
        const double turnedY = dx * std::sin(angle) + dy * std::cos(angle);
        // Half of assetScaleX equals one pose unit, hence the factor 2: 100 pixels against a scale
        // of 400 move the asset by 0.5.
        reached.X = Clamp(start.X + 2.0 * turnedX / assetScaleX, -kMaxOffset, kMaxOffset);
        reached.Y = Clamp(start.Y - 2.0 * turnedY / assetScaleY, -kMaxOffset, kMaxOffset);
    }
    else
    {
        // Start and end positions both go through the inverse mapping and just their difference is
        // used. An unmoved item therefore adds exactly zero and keeps its start position, free of
        // rounding from the round trip.
        const std::pair<Pose, Pose> camera{baseline, zoom};
        const Pose a = CanvasToPose(before.x, before.y, width, height, *preview, camera);
        const Pose b = CanvasToPose(after.x, after.y, width, height, *preview, camera);
        reached.X = Clamp(start.X + (b.X - a.X), -kMaxOffset, kMaxOffset);
        reached.Y = Clamp(start.Y + (b.Y - a.Y), -kMaxOffset, kMaxOffset);
    }
    // The canvas turns clockwise where the pose turns counter-clockwise.
    reached.Rotation = Clamp(start.Rotation - (after.rotation_degrees - before.rotation_degrees), -3600.0, 3600.0);
    const double widthBefore = item->startBounds.width;
    const double heightBefore = item->startBounds.height;
    const double widthAfter = item->currentBounds.width;
    const double heightAfter = item->currentBounds.height;
    // Zoom follows the ratio of the bounds: growing from 300 to 450 pixels turns a zoom of 0.8
    // into 1.2. Empty starting bounds leave the zoom alone, as the ratio would divide by zero.
    if (widthBefore > 0.0 && heightBefore > 0.0)
    {
        reached.ZoomX = Clamp(start.ZoomX * (widthAfter / widthBefore), kMinZoom, kMaxZoom);
        reached.ZoomY = Clamp(start.ZoomY * (heightAfter / heightBefore), kMinZoom, kMaxZoom);
    }
    // The crop is written only when the drag changed it, so a pose that had none does not gain one
    // from a move or a resize.
    if (!(item->currentCrop == item->startCrop) && widthAfter > 0.0 && heightAfter > 0.0)
    {
        // Pixel margins go back to edge fractions, the reverse of BuildCanvasWorkspace: a right
        // margin of 100 on a width of 400 gives a right edge of 0.75.
        reached.Crop = Core::VirtualSets::CropRect{item->currentCrop.left / widthAfter,
                                                   item->currentCrop.top / heightAfter,
                                                   1.0 - item->currentCrop.right / widthAfter,
                                                   1.0 - item->currentCrop.bottom / heightAfter};
    }
    return reached;
}

// Returns the zoom baseline first and the active preset's zoom second; callers rely on that order.
// Two default poses come back for another kind of draft, a missing item or source, or when no
// preset has the resolved id.
std::pair<Pose, Pose> PreviewCamera(const Core::DomainSnapshot& snapshot, const ScenePreview& preview)
{
    const std::pair<Pose, Pose> identity{Pose{}, Pose{}};
    if (preview.Draft.Kind != Core::VirtualSets::Kind::VirtualSet)
    {
        return identity;
    }
    const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                   [&](const Core::SceneItemRecord& record) { return record.id == preview.SceneItemId; });
    if (item == snapshot.scene_items.end())
    {
        return identity;
    }
    const auto source =
        std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                     [&](const Core::SourceDefinitionRecord& record) { return record.id == item->source_id; });
    // A preview may show a different set from the one its source uses. The source's presets then
    // don't apply to the previewed set, so the camera stays at the default.
    if (source == snapshot.source_definitions.end() ||
        Core::VirtualSets::ReadPresetSetting(*source, Core::VirtualSets::kSetId) != preview.SetId)
    {
        return identity;
    }
    const std::vector<Core::VirtualSets::ZoomPreset> presets = Core::VirtualSets::ReadZoomPresets(*source);
    const std::wstring selected = Core::VirtualSets::ResolveZoomPresetSelection(*source, item->id, presets).ActiveId;
    for (const Core::VirtualSets::ZoomPreset& preset : presets)
    {
        if (preset.Id == selected)
        {
            return {Core::VirtualSets::ReadZoomBaseline(*source), preset.Zoom};
        }
    }
    return identity;
}

// Appends a pose and drops the oldest entries first, so the stack holds at most kDepth afterwards.
// A stack already at kDepth loses one entry to make room.
void ApplicationSession::VirtualSetCanvasHistory::Remember(std::vector<Pose>& stack, const Pose& pose)
{
    if (stack.size() >= kDepth)
    {
        stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(stack.size() - kDepth + 1));
    }
    stack.push_back(pose);
}

// Fills the request from a JSON object and returns false on the first part it rejects, possibly
// after some fields were set, so the caller must not use the request then. Width and Height are
// read but not checked here; "begin" checks them itself.
bool ParseVirtualSetCanvasRequest(const std::wstring& text, VirtualSetCanvasRequest& request)
{
    std::string utf8;
    // The length limit is tested before the conversion and counts wide characters, not UTF-8
    // bytes.
    if (text.size() > kMaxRequestLength || !Core::Text::TryWideToUtf8(text, utf8))
    {
        return false;
    }
    Core::Security::JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, root, error, Core::Security::kDefaultJsonMaxBytes) ||
        root.ObjectValue() == nullptr)
    {
        return false;
    }
    // Action is the one required member. An unknown name passes here and is refused at the end of
    // EditVirtualSetCanvas.
    const std::string* action = Core::Security::JsonString(root.Find("Action"));
    if (action == nullptr || !Core::Text::TryUtf8ToWide(*action, request.action))
    {
        return false;
    }
    request.x = ReadNumber(root, "X");
    request.y = ReadNumber(root, "Y");
    request.width = ReadNumber(root, "Width");
    request.height = ReadNumber(root, "Height");
    if (!std::isfinite(request.x) || !std::isfinite(request.y) || std::fabs(request.x) > kMaxPointer ||
        std::fabs(request.y) > kMaxPointer)
    {
        return false;
    }
    // Flags may be left out, which means none are set.
    request.flags = 0;
    if (const Core::Security::JsonValue* flags = root.Find("Flags"))
    {
        std::int64_t value = 0;
        if (const std::int64_t* integer = flags->Integer())
        {
            value = *integer;
        }
        else if (const double* number = flags->Number())
        {
            // A whole number written as a fraction is accepted, so 4.0 counts as 4 while 4.5 is
            // rejected.
            if (*number != std::floor(*number))
            {
                return false;
            }
            value = static_cast<std::int64_t>(*number);
        }
        if (value < 0 || value > kMaxFlags)
        {
            return false;
        }
        request.flags = static_cast<std::uint32_t>(value);
    }
    return true;
}

// Wraps the pose in a draft with a single slot, so the answer uses the same encoding as a draft.
// An asset's pose also travels in the slot's Pose field, so the receiver has to know which of the
// two was being edited.
std::wstring VirtualSetCanvasPoseText(const Pose& pose)
{
    Core::VirtualSets::Draft draft;
    draft.ZoomIndex = -1;
    Core::VirtualSets::Slot slot;
    slot.Pose = pose;
    draft.Slots.push_back(std::move(slot));
    std::wstring text;
    Core::Text::TryUtf8ToWide(Core::VirtualSets::EncodeDraft(draft), text);
    return text;
}

// Rebuilds the edit target for each preview with a valid selected slot and a layout found in the
// snapshot. The target is computed from the draft's pose, not the stored placement's, so the edit
// box follows the draft.
void ApplicationSession::ConfigureVirtualSetCanvasEdits(Graphics::SceneRenderState& state,
                                                        const Core::DomainSnapshot& snapshot) const
{
    std::lock_guard lock(virtualSetPreviewMutex);
    for (const auto& [id, preview] : virtualSetPreviews)
    {
        if (!preview->SelectedSlot || *preview->SelectedSlot >= preview->Draft.Slots.size())
        {
            continue;
        }
        const std::uint64_t selected = *preview->SelectedSlot;
        const auto& placements = preview->Placements;
        // The numbering runs backwards: with four placements, a match at index 0 gives n = 3 and
        // one at index 3 gives n = 0. A slot without a placement gives n = 4, one past the numbers
        // in use.
        const auto found = std::find_if(placements.begin(), placements.end(),
                                        [&](const Core::VirtualSets::Placement& p) { return p.SlotIndex == selected; });
        // Layers are numbered from the last placement.
        const std::size_t n = found == placements.end()
                                  ? placements.size()
                                  : placements.size() - 1 - static_cast<std::size_t>(found - placements.begin());
        const auto layout = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                         [&](const Core::LayoutRecord& record) { return record.id == preview->LayoutId; });
        if (layout == snapshot.layouts.end())
        {
            continue;
        }
        const Core::VirtualSets::Slot& slot = preview->Draft.Slots[static_cast<std::size_t>(selected)];
        const std::pair<Pose, Pose> camera = PreviewCamera(snapshot, *preview);
        // A layer without a placement gets a default one, so it can still be selected and edited
        // on the canvas.
        Core::VirtualSets::Placement placed = found == placements.end() ? Core::VirtualSets::Placement{} : *found;
        // The order matters: layer pose to resolved pose, then out of the baseline, then into the
        // active preset. CanvasToPose reverses exactly these steps.
        placed.Pose = Core::VirtualSets::ApplyZoom(
            Core::VirtualSets::RemoveZoom(Core::VirtualSets::ResolveLayerPose(slot.Pose, preview->Draft), camera.first),
            camera.second);
        const std::wstring itemId = preview->Id + L":layer:" + std::to_wstring(n);
        const Core::SceneItemLayoutStateRecord geometry = Core::VirtualSets::LayerGeometry(placed, *layout, itemId);

        Graphics::SceneRenderState::SourceCanvasEditTarget target;
        target.item.id = itemId;
        target.item.x = geometry.x;
        target.item.y = geometry.y;
        target.item.rotationDegrees = geometry.rotation_degrees;
        target.item.alignment = geometry.alignment;
        target.item.boundsType = geometry.bounds.type;
        target.item.boundsAlignment = geometry.bounds.alignment;
        target.item.boundsWidth = geometry.bounds.width;
        target.item.boundsHeight = geometry.bounds.height;
        // In asset mode the item still describes the layer, and the asset's pose goes along
        // separately as anchor, bounds scale and rotation.
        if (preview->EditAsset)
        {
            target.anchorX = slot.AssetPose.X;
            target.anchorY = slot.AssetPose.Y;
            target.boundsScaleX = slot.AssetPose.ZoomX;
            target.boundsScaleY = slot.AssetPose.ZoomY;
            target.rotationDelta = slot.AssetPose.Rotation;
            target.active = true;
        }
        // readCanvas looks the target up under this same key, the preview id followed by ":set".
        state.canvasEditTargets.insert_or_assign(preview->Id + L":set", std::move(target));
    }
}

// Runs one canvas action. A success without result text means the draft stays as it is, which is
// how requests that no longer apply are answered; malformed ones are refused. The preview id comes
// in text32, and the layout, scene and scene item it must still match in text24, text8 and text48.
RuntimeResult ApplicationSession::EditVirtualSetCanvas(const Jobs::WorkspaceJobRequest& request,
                                                       Jobs::WorkspaceJobOutcome& outcome)
{
    VirtualSetCanvasRequest edit;
    if (!ParseVirtualSetCanvasRequest(request.text40, edit))
    {
        return DraftRefused();
    }
    std::shared_ptr<const ScenePreview> preview;
    std::shared_ptr<VirtualSetCanvasHistory> history;
    std::shared_ptr<VirtualSetCanvasGesture> gesture;
    {
        std::lock_guard lock(virtualSetPreviewMutex);
        const auto found = virtualSetPreviews.find(request.text32);
        if (found == virtualSetPreviews.end() || found->second->LayoutId != request.text24 ||
            found->second->SceneId != request.text8 || found->second->SceneItemId != request.text48)
        {
            return RuntimeOk();
        }
        // The shared pointers taken under the lock keep the preview, history and gesture alive
        // after it is released, even if their map entries go away.
        preview = found->second;
        std::shared_ptr<VirtualSetCanvasHistory>& kept = virtualSetCanvasHistories[request.text32];
        if (!kept)
        {
            kept = std::make_shared<VirtualSetCanvasHistory>();
        }
        history = kept;
        // Any action but "update" ends the drag in progress.
        if (const auto held = virtualSetCanvasGestures.find(request.text32); held != virtualSetCanvasGestures.end())
        {
            gesture = held->second;
            if (edit.action != L"update")
            {
                virtualSetCanvasGestures.erase(held);
            }
        }
    }
    // Handled before the selection check, so a drag can be called off even when the layer is no
    // longer selected. The start pose goes back to undo updates already sent, and no history is
    // written.
    if (edit.action == L"cancel")
    {
        if (gesture)
        {
            outcome.resultText = VirtualSetCanvasPoseText(gesture->start);
        }
        return RuntimeOk();
    }
    if (!preview->SelectedSlot || *preview->SelectedSlot >= preview->Draft.Slots.size())
    {
        return RuntimeOk();
    }
    const Core::VirtualSets::Slot& slot = preview->Draft.Slots[static_cast<std::size_t>(*preview->SelectedSlot)];
    const Pose current = preview->EditAsset ? slot.AssetPose : slot.Pose;

    // The history is the preview's own; jobs of one preview run one after another, and
    // the lock keeps a concurrent removal of the preview from tearing it.
    std::unique_lock lock(virtualSetPreviewMutex);
    VirtualSetCanvasHistory::Edits& edits = history->edits[TargetKey(*preview, slot)];
    // Answers with a pose and leaves the history alone; undo, redo and the steps of a running drag
    // use it directly.
    const auto emit = [&](const Pose& pose) {
        outcome.resultText = VirtualSetCanvasPoseText(pose);
        return RuntimeOk();
    };
    // Records an edit and answers with it. An equal pose produces neither an answer text nor an
    // undo entry, and a real change empties the redo stack. It writes to the history, so the lock
    // must be held; branches that released it take it again first.
    const auto change = [&](const Pose& from, const Pose& to) {
        if (to == from)
        {
            return RuntimeOk();
        }
        VirtualSetCanvasHistory::Remember(edits.undo, from);
        edits.redo.clear();
        return emit(to);
    };

    // The clipboard belongs to the preview rather than to one target, so a pose copied from a
    // layer can be pasted onto another layer or an asset.
    if (edit.action == L"copy")
    {
        history->clipboard = current;
        return RuntimeOk();
    }
    if (edit.action == L"paste")
    {
        return history->clipboard ? change(current, *history->clipboard) : RuntimeOk();
    }
    // Undo and redo are one operation with the stacks swapped. With undo [A] and current pose B,
    // undo answers A and leaves B in redo; redo then answers B and puts A back. The pose saved is
    // the draft's current one, so the host must have folded in earlier answers.
    if (edit.action == L"undo" || edit.action == L"redo")
    {
        const bool undo = edit.action == L"undo";
        std::vector<Pose>& from = undo ? edits.undo : edits.redo;
        std::vector<Pose>& to = undo ? edits.redo : edits.undo;
        if (from.empty())
        {
            return RuntimeOk();
        }
        const Pose pose = from.back();
        from.pop_back();
        VirtualSetCanvasHistory::Remember(to, current);
        return emit(pose);
    }
    if (edit.action == L"reset")
    {
        // Opening the set needs nothing guarded by the mutex, so it is released to let other
        // previews' work go on.
        lock.unlock();
        Core::VirtualSets::Set set;
        if (Core::VirtualSets::Open(preview->SetId, set, preview->Draft.Kind).Failed())
        {
            return DraftRefused();
        }
        Pose target;
        // A slot whose template index is negative or past the set's layers is reset to a default
        // pose.
        if (slot.TemplateIndex >= 0 && static_cast<std::size_t>(slot.TemplateIndex) < set.Layers.size())
        {
            const Core::VirtualSets::Layer& layer = set.Layers[static_cast<std::size_t>(slot.TemplateIndex)];
            target = preview->EditAsset ? layer.AssetPose : layer.Pose;
        }
        lock.lock();
        return change(current, target);
    }
    // The preview's source canvas as the graphics session shows it, its edited item and
    // the committed workspace; an answer of its own when one of them is missing.
    struct CanvasTarget
    {
        Graphics::SceneRenderScene canvas;
        // Points into canvas.items of the same object, so a CanvasTarget must stay in place while
        // the item is used.
        const Graphics::SceneRenderItem* item = nullptr;
        std::shared_ptr<const Core::DomainSnapshot> domain;
    };
    // Returns nothing when the target is ready, otherwise the answer to give. A missing session or
    // workspace is a refusal, while a canvas or edited item that isn't there ends quietly with
    // success.
    const auto readCanvas = [&](CanvasTarget& target) -> std::optional<RuntimeResult>
    {
        if (!graphicsSession || !coreSession)
        {
            return DraftRefused();
        }
        std::optional<Graphics::SceneRenderScene> canvas =
            graphicsSession->ReadSourceCanvasEditScene(preview->Id + L":set", request.text24);
        if (!canvas)
        {
            return RuntimeOk();
        }
        // The canvas is moved into the target before the search, so the item pointer refers to the
        // stored copy and not to the local one.
        target.canvas = std::move(*canvas);
        const auto item = std::find_if(target.canvas.items.begin(), target.canvas.items.end(),
                                       [&](const Graphics::SceneRenderItem& candidate)
                                       { return candidate.id == target.canvas.editItemId; });
        if (item == target.canvas.items.end())
        {
            return RuntimeOk();
        }
        target.item = &*item;
        target.domain = coreSession->AcquireDomainState();
        if (!target.domain)
        {
            return DraftRefused();
        }
        return std::nullopt;
    };
    // These commands take effect in one step, without an editing session. Fit and stretch also
    // centre the item before they scale it.
    if (edit.action == L"nudge" || edit.action == L"center" || edit.action == L"fit" || edit.action == L"stretch")
    {
        lock.unlock();
        CanvasTarget target;
        if (std::optional<RuntimeResult> early = readCanvas(target))
        {
            return *early;
        }
        const Graphics::SceneRenderScene* canvas = &target.canvas;
        const Graphics::SceneRenderItem* item = target.item;
        const std::shared_ptr<const Core::DomainSnapshot>& domain = target.domain;
        const std::pair<Pose, Pose> camera = PreviewCamera(*domain, *preview);
        const double width = static_cast<double>(canvas->width);
        const double height = static_cast<double>(canvas->height);
        double dx = edit.x;
        double dy = edit.y;
        // Everything but a nudge ignores X and Y and moves the item to the canvas centre: at x =
        // 700 on a canvas 1920 wide, dx is 260.
        if (edit.action != L"nudge")
        {
            dx = width / 2.0 - item->x;
            dy = height / 2.0 - item->y;
        }
        Pose reached = current;
        if (preview->EditAsset)
        {
            // The asset moves in the layer's own frame: turned back by the layer's
            // rotation and measured against the layer's size.
            const double scaleX = item->boundsWidth / current.ZoomX;
            // Dividing out the asset's zoom leaves the size at zoom 1: bounds 300 high at zoom 1.5
            // give 200.
            const double scaleY = item->boundsHeight / current.ZoomY;
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // sizes.
            if (!(scaleX > 0.0) || !(scaleY > 0.0))
            {
                return DraftRefused();
            }
            // The item turns clockwise and the pose counter-clockwise, so adding the asset's
            // rotation leaves the layer's: an item at 30 with an asset rotation of 10 means a
            // layer at 40, and the movement is turned by -40.
            const double angle = -(item->rotationDegrees + current.Rotation) * std::acos(-1.0) / 180.0;
            const double turnedX = dx * std::cos(angle) - dy * std::sin(angle);
            const double turnedY = dx * std::sin(angle) + dy * std::cos(angle);
            reached.X = Clamp(current.X + 2.0 * turnedX / scaleX, -kMaxOffset, kMaxOffset);
            reached.Y = Clamp(current.Y - 2.0 * turnedY / scaleY, -kMaxOffset, kMaxOffset);
        }
        else
        {
            // Uses the difference of two mapped points, as UpdatedPose does, so the layer pose and
            // camera are accounted for.
            const Pose before = CanvasToPose(item->x, item->y, width, height, *preview, camera);
            const Pose after = CanvasToPose(item->x + dx, item->y + dy, width, height, *preview, camera);
            reached.X = Clamp(current.X + (after.X - before.X), -kMaxOffset, kMaxOffset);
            reached.Y = Clamp(current.Y + (after.Y - before.Y), -kMaxOffset, kMaxOffset);
        }
        if (edit.action == L"fit" || edit.action == L"stretch")
        {
            if (!(item->boundsWidth > 0.0) || !(item->boundsHeight > 0.0))
            {
                return DraftRefused();
            }
            // For bounds of 960 by 270 on a 1920 by 1080 canvas the factors are 2 and 4. Stretch
            // applies both and fills the canvas; fit uses 2 for both, which keeps the proportions
            // and stays inside.
            double factorX = width / item->boundsWidth;
            double factorY = height / item->boundsHeight;
            if (edit.action == L"fit")
            {
                factorX = factorY = std::min(factorX, factorY);
            }
            reached.ZoomX = Clamp(reached.ZoomX * factorX, kMinZoom, kMaxZoom);
            reached.ZoomY = Clamp(reached.ZoomY * factorY, kMinZoom, kMaxZoom);
        }
        lock.lock();
        return change(current, reached);
    }
    // The view size is needed for the grab scale in "begin", so the other actions may leave it
    // out. The negated tests also refuse NaN.
    if (edit.action == L"begin" && (!(edit.width > 0.0) || edit.width > kMaxView || !(edit.height > 0.0) ||
                                    edit.height > kMaxView))
    {
        return DraftRefused();
    }
    if (edit.action == L"update" || edit.action == L"commit")
    {
        lock.unlock();
        // Falls back to the current preview so the reference has something to bind to; the next
        // test then ends the job if there is no gesture.
        const ScenePreview& began = gesture ? *gesture->preview : *preview;
        // A drag counts only for the slot, set, item and mode it began with. After a change of
        // selection, for instance, its updates are ignored instead of being applied to another
        // layer.
        if (!gesture || began.SelectedSlot != preview->SelectedSlot || began.SetId != preview->SetId ||
            began.SceneItemId != preview->SceneItemId || began.EditAsset != preview->EditAsset)
        {
            return RuntimeOk();
        }
        // A move takes the distance from the grab point, a handle drag the pointer's position
        // itself. On a canvas 1920 wide, a drag from X 0.25 to 0.5 gives a move of 960 - 480 = 480
        // pixels. Of the flags, a move uses just the no-snap bit.
        const Core::CoreResult updated =
            gesture->moving ? gesture->session->UpdateMove(edit.x * gesture->width - gesture->originX,
                                                           edit.y * gesture->height - gesture->originY,
                                                           (edit.flags & Core::kTransformDragNoSnap) != 0)
                            : gesture->session->UpdateTransformDrag(edit.x * gesture->width,
                                                                    edit.y * gesture->height, edit.flags);
        if (updated.Failed())
        {
            return DraftRefused();
        }
        const Pose reached = gesture->UpdatedPose();
        lock.lock();
        // Steps of a running drag are answered without history, so the whole drag becomes a single
        // undo entry at commit.
        if (edit.action == L"update")
        {
            return emit(reached);
        }
        // The undo entry holds the start pose, because the draft may already carry the last
        // update. If the drag ended where it began but the draft still shows an update, the start
        // pose is sent back without a history entry.
        if (!(reached == gesture->start) || current == gesture->start)
        {
            return change(gesture->start, reached);
        }
        return emit(gesture->start);
    }
    if (edit.action == L"begin")
    {
        lock.unlock();
        CanvasTarget target;
        if (std::optional<RuntimeResult> early = readCanvas(target))
        {
            return *early;
        }
        const Graphics::SceneRenderScene* canvas = &target.canvas;
        const Graphics::SceneRenderItem* item = target.item;
        const std::shared_ptr<const Core::DomainSnapshot>& domain = target.domain;
        // Built up privately and stored after every check has passed, so a "begin" that fails
        // leaves no drag behind.
        auto started = std::make_shared<VirtualSetCanvasGesture>();
        // The drag keeps the preview, start pose and camera it began with, so its mapping stays
        // fixed while the draft changes under it.
        started->preview = preview;
        started->itemId = item->id;
        started->start = current;
        std::tie(started->baseline, started->zoom) = PreviewCamera(*domain, *preview);
        if (preview->EditAsset)
        {
            started->assetScaleX = item->boundsWidth / current.ZoomX;
            started->assetScaleY = item->boundsHeight / current.ZoomY;
            // Rotation and scale are worked out as for the one-step commands and frozen here,
            // since UpdatedPose has to undo the layer's rotation as it was at the grab.
            started->assetRotation = item->rotationDegrees + current.Rotation;
            if (!(started->assetScaleX > 0.0) || !(started->assetScaleY > 0.0))
            {
                return DraftRefused();
            }
        }
        started->width = static_cast<double>(canvas->width);
        started->height = static_cast<double>(canvas->height);
        // Pointer fractions become canvas pixels; later moves are measured from this point.
        started->originX = edit.x * started->width;
        started->originY = edit.y * started->height;

        Graphics::SceneEditHitTestRequest hit;
        hit.TargetItemId = item->id;
        // The edited item is the sole candidate, so a click cannot switch to another layer.
        hit.SelectedItemIds = {item->id};
        hit.AllowUnselectedItems = true;
        hit.X = started->originX;
        hit.Y = started->originY;
        hit.CanvasWidth = started->width;
        hit.CanvasHeight = started->height;
        // View pixels per canvas pixel, taken from the tighter side: a 960 by 600 view of a 1920
        // by 1080 canvas gives 0.5, not 0.56.
        hit.Scale = std::min(edit.width / started->width, edit.height / started->height);
        const Graphics::SceneEditHitTestResult grabbed = graphicsSession->HitTestSceneEdit(hit, {BoxOf(*item)});
        // A press outside the item and its handles succeeds without starting a drag, and the empty
        // detail text tells the caller so.
        if (!grabbed.Hit || grabbed.Role == Graphics::SceneEditInteractionRole::None)
        {
            return RuntimeOk();
        }
        // The number is also cast to the editing session's role type below, so the two
        // enumerations must keep matching values.
        const auto handle = static_cast<std::uint32_t>(grabbed.Role);

        std::vector<Core::SceneEditItemExtent> extents;
        // The workspace lives in the gesture, next to the session that is started on it, and is
        // filled before the session begins.
        BuildCanvasWorkspace(*canvas, item->id, current, started->workspace, extents);
        started->session = std::make_shared<Core::SceneEditSession>();
        started->moving = grabbed.Role == Graphics::SceneEditInteractionRole::Move;
        const Core::SceneEditSnapConfig snap = coreSession->SceneEditSnapConfiguration();
        // Grabbing the body starts a move of the item; any other role starts a drag of that
        // handle, and "update" picks its call by the same flag.
        const Core::CoreResult begun =
            started->moving
                ? started->session->BeginMove(started->workspace, L"canvas", L"canvas", {item->id}, started->originX,
                                              started->originY, snap, extents)
                : started->session->BeginTransformDrag(started->workspace, L"canvas", L"canvas", item->id,
                                                       static_cast<Core::SceneEditTransformDragRole>(handle),
                                                       started->originX, started->originY, snap, extents);
        if (begun.Failed())
        {
            return DraftRefused();
        }
        {
            // The outer lock was released at the start of this branch, so the mutex can be taken
            // here. Storing under the preview id allows one drag per preview.
            std::lock_guard stored(virtualSetPreviewMutex);
            virtualSetCanvasGestures.insert_or_assign(request.text32, std::move(started));
        }
        // Reports the grabbed handle's number to the caller; a started drag sends no pose yet.
        outcome.detailText = std::to_wstring(handle);
        return RuntimeOk();
    }
    // Reached by action names not handled above, for a known preview with a selected layer.
    return DraftRefused();
}

} // namespace Orvex::Native::Runtime
