/*
 * Keeps two separate clipboards in the edit session, one for an item's transform and one for a
 * whole captured item, and prepares their contents for pasting. The entry points first validate
 * against the snapshot, then take mutex_, refuse to run during a gesture and only then touch the
 * clipboard. The copy calls store the data, set the matching flag in state_ and bump the revision.
 * The paste calls are const: they fill the caller's output records and leave both the snapshot and
 * the clipboard as they were, so one copy can be pasted repeatedly.
 */
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SceneEditSessionDetail.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

using namespace SceneEdit;
using namespace SceneEdit::Detail;

// Pasted layout states sit this far right of and below the copied ones.
constexpr double kPasteOffset = 16.0;

// The keys of one side of the transform clipboard: copy or paste.
struct TransformClipboardKeys
{
    // Reported when the extent belongs to another item or its size is not finite and positive.
    const wchar_t* extent;
    const wchar_t* emptyItem;
    const wchar_t* scene;
    const wchar_t* layout;
    const wchar_t* item;
    // Reported when the item is found but IsDrawSourceItem holds for it, which rules it out on
    // both the copy and the paste side.
    const wchar_t* draw;
    const wchar_t* layoutState;
};

// The initializers are positional and share one type, so they must follow the field order of the
// struct; two swapped keys would still compile and report the wrong message.
constexpr TransformClipboardKeys kCopyKeys{
    L"native.SceneEditSession.b7ab6ba19f4c", L"native.b7f2099344056342", L"native.f7262e5c0696fb83",
    L"native.e31392d850475537",              L"native.fcef382cb0eb295b", L"native.SceneEditSession.d083c9def017",
    L"native.39201065cc5ab19c"};
constexpr TransformClipboardKeys kPasteKeys{
    L"native.SceneEditSession.efa799245c45", L"native.4bbd17504576dee0", L"native.cf120c921409553f",
    L"native.19a2798217bdf379",              L"native.52d5c1e120bb5692", L"native.SceneEditSession.1b152edd02d6",
    L"native.dc4bcb8297d085e3"};

// The checks the transform copy and paste share; `layoutState` receives the item's
// layout state on success.
CoreResult FindTransformTarget(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                               std::wstring_view layoutId, std::wstring_view itemId,
                               const SceneEditItemExtent& extent, const TransformClipboardKeys& keys,
                               const SceneItemLayoutStateRecord*& layoutState)
{
    // The extent must have been measured for this very item, because the scale conversions divide
    // or multiply by it. An empty item id with an equally empty extent id gets past this test and
    // is caught by the later empty check.
    if (extent.itemId != itemId || !std::isfinite(extent.width) || !std::isfinite(extent.height) ||
        !(extent.width > 0.0) || !(extent.height > 0.0))
    {
        return Fail(CoreErrorCode::InvalidArgument, keys.extent);
    }
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    if (itemId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, keys.emptyItem);
    }
    const SceneRecord* scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, keys.scene, sceneNameOrId);
    }
    // The layout is looked up without regard to the scene, so the collection comparison is what
    // rejects a layout that exists but belongs to another collection.
    const LayoutRecord* layout = FindLayout(snapshot, layoutId);
    if (layout == nullptr || layout->collection_id != scene->collection_id)
    {
        return Fail(CoreErrorCode::NotFound, keys.layout, layoutId);
    }
    const SceneItemRecord* item = FindSceneItem(snapshot, scene->id, itemId);
    if (item == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, keys.item, itemId);
    }
    if (IsDrawSourceItem(snapshot, *item))
    {
        return Fail(CoreErrorCode::InvalidState, keys.draw, itemId);
    }
    // The output is assigned before it is checked, so after a failure here it is null; callers use
    // it only once the result is known to be good.
    layoutState = FindSceneItemLayoutState(snapshot, layout->id, itemId);
    if (layoutState == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, keys.layoutState, itemId);
    }
    return CoreOk();
}

// A scale as a multiple of the cropped natural size (1 with the sign for a natural size).
double RelativeScale(double scale, double croppedNatural) noexcept
{
    // Magnitudes above 1 are sizes, smaller ones mean the natural size. With a cropped width of
    // 1800, a scale of 900 gives 0.5 and -900 gives -0.5, while -1 gives -1. Callers pass a
    // divisor of at least 1.
    return std::abs(scale) > 1.0 ? scale / croppedNatural : std::copysign(1.0, scale);
}

// The clipboard item placed in the target scene, outside any group.
void PlaceCopiedItem(const SceneItemCopyRecord& copy, const SceneRecord& scene, SceneItemRecord& item,
                     std::vector<SceneItemLayoutStateRecord>& layoutStates,
                     std::vector<FilterNodeRecord>& itemFilters, std::vector<SceneItemCopyRecord>& children)
{
    // The record is copied whole and only the scene and the group are replaced. The item id, and
    // the ids inside the layout states, filters and children, are still those of the copied item.
    item = copy.item;
    item.scene_id = scene.id;
    item.parent_group_item_id.clear();
    layoutStates = copy.layout_states;
    for (SceneItemLayoutStateRecord& state : layoutStates)
    {
        // A state at (100, 40) comes out at (116, 56). The clipboard itself is not shifted, so a
        // second paste lands on the same spot, and the children's own states are passed on without
        // the offset.
        state.x += kPasteOffset;
        state.y += kPasteOffset;
    }
    itemFilters = copy.item_filters;
    children = copy.children;
}

// The scene lookup shared by both source pastes; they differ only in the key for a scene that is
// not found. `scene` may be dereferenced only after success.
CoreResult FindPasteScene(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                          std::wstring_view notFoundKey, const SceneRecord*& scene)
{
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, notFoundKey, sceneNameOrId);
    }
    return CoreOk();
}

} // namespace

// The caller must already hold mutex_ and keep holding it while it reads the clipboard, since
// success is what permits dereferencing copiedSource_. A running gesture is reported ahead of an
// empty clipboard.
CoreResult SceneEditSession::CheckSourcePasteLocked(std::wstring_view activeKey, std::wstring_view emptyKey) const
{
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, activeKey);
    }
    if (!copiedSource_)
    {
        return Fail(CoreErrorCode::InvalidState, emptyKey);
    }
    return CoreOk();
}

// Stores the item's placement with its scale turned into a ratio, so that PrepareTransformPaste
// can apply it to an item of a different size. A failure at any check leaves the previously copied
// transform in place.
CoreResult SceneEditSession::CopyTransform(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                           std::wstring_view layoutId, std::wstring_view itemId,
                                           const SceneEditItemExtent& extent)
{
    const SceneItemLayoutStateRecord* state = nullptr;
    if (CoreResult result = FindTransformTarget(snapshot, sceneNameOrId, layoutId, itemId, extent, kCopyKeys, state);
        result.Failed())
    {
        return result;
    }
    std::lock_guard lock(mutex_);
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.031e1fb936b19da3");
    }
    // The crop is taken off the measured size, so 1920 wide with 100 and 20 cropped leaves 1800.
    // The floor of 1 keeps the divisor positive when the crop covers the whole item.
    const double croppedWidth = std::max(extent.width - state->crop.left - state->crop.right, 1.0);
    const double croppedHeight = std::max(extent.height - state->crop.top - state->crop.bottom, 1.0);
    SceneEditCopiedTransform copied;
    copied.x = state->x;
    copied.y = state->y;
    copied.scale_x = RelativeScale(state->scale_x, croppedWidth);
    copied.scale_y = RelativeScale(state->scale_y, croppedHeight);
    copied.rotation_degrees = state->rotation_degrees;
    copied.crop = state->crop;
    copied.alignment = static_cast<std::uint32_t>(state->alignment);
    copied.bounds = state->bounds;
    copiedTransform_ = copied;
    // The flag in state_ has to be set together with copiedTransform_, as it is the snapshot's
    // view of whether there is something to paste.
    state_.hasCopiedTransform = true;
    BumpRevisionLocked();
    return CoreOk();
}

// Works out the values to store on the target item without storing them. The outputs are written
// after the last check, so they are untouched on failure.
CoreResult SceneEditSession::PrepareTransformPaste(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                                   std::wstring_view layoutId, std::wstring_view itemId,
                                                   const SceneEditItemExtent& extent, DomainTransform& transform,
                                                   DomainCrop& crop, std::uint32_t& alignment,
                                                   DomainBounds& bounds) const
{
    const SceneItemLayoutStateRecord* state = nullptr;
    if (CoreResult result = FindTransformTarget(snapshot, sceneNameOrId, layoutId, itemId, extent, kPasteKeys, state);
        result.Failed())
    {
        return result;
    }
    // Only the paste asks about locking: a locked item can be copied from but not pasted onto.
    if (SourceGroups::IsEffectivelyLocked(snapshot, *state))
    {
        return Fail(CoreErrorCode::InvalidState, L"native.6c3a2acddc39cd4a", itemId);
    }
    std::lock_guard lock(mutex_);
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.de858e53cddcfeef");
    }
    if (!copiedTransform_)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.3465238a2c972e82");
    }
    const SceneEditCopiedTransform& copied = *copiedTransform_;
    transform.x = copied.x;
    transform.y = copied.y;
    // The target's size is reduced by the copied crop, not by its own, because that crop is pasted
    // along with the scale. A ratio of 0.5 on an 800 wide target with 100 and 20 cropped gives 0.5
    // * 680 = 340. A ratio of 1 copied from a natural size gives 680, an explicit size.
    transform.scale_x = copied.scale_x * std::max(extent.width - copied.crop.left - copied.crop.right, 1.0);
    transform.scale_y = copied.scale_y * std::max(extent.height - copied.crop.top - copied.crop.bottom, 1.0);
    transform.rotation_degrees = copied.rotation_degrees;
    crop = copied.crop;
    alignment = copied.alignment;
    bounds = copied.bounds;
    return CoreOk();
}

// Captures the item by value, so later pastes use the state it had at this moment even if the
// workspace has changed since.
CoreResult SceneEditSession::CopySource(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                        std::wstring_view itemId)
{
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    if (itemId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.3521332eeaf27504");
    }
    const SceneRecord* scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.addf943b43c297ba", sceneNameOrId);
    }
    const SceneItemRecord* item = FindSceneItem(snapshot, scene->id, itemId);
    if (item == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.fc8a912a58b5fc9e", itemId);
    }
    // Checked ahead of the capture, which would also fail on a missing source but with its own,
    // different key.
    if (FindSourceDefinition(snapshot, item->source_id) == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.581f1a405fcf0912", item->source_id);
    }
    // The capture is built in a local before the lock is taken. The walk over the snapshot then
    // does not hold up other users of the session, and a failed capture keeps the earlier
    // clipboard.
    SceneItemCopyRecord copy;
    if (CoreResult result = CaptureSceneItemCopy(snapshot, *item, copy); result.Failed())
    {
        return result;
    }
    std::lock_guard lock(mutex_);
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.e3dee0b4018235fe");
    }
    copiedSource_ = std::move(copy);
    state_.hasCopiedSource = true;
    BumpRevisionLocked();
    return CoreOk();
}

// Prepares a paste that points at the existing source instead of bringing a new one, which is why
// neither a source nor source filters are handed out.
CoreResult SceneEditSession::PrepareSourceReferencePaste(const DomainSnapshot& snapshot,
                                                         std::wstring_view sceneNameOrId, SceneItemRecord& item,
                                                         std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                                         std::vector<FilterNodeRecord>& itemFilters,
                                                         std::vector<SceneItemCopyRecord>& children) const
{
    const SceneRecord* scene = nullptr;
    if (CoreResult result = FindPasteScene(snapshot, sceneNameOrId, L"native.514a894d4f73dc4e", scene);
        result.Failed())
    {
        return result;
    }
    std::lock_guard lock(mutex_);
    if (CoreResult result = CheckSourcePasteLocked(L"native.8529ec865908c7ab", L"native.dfa2d253f7559bd4");
        result.Failed())
    {
        return result;
    }
    const SceneItemRecord& copied = copiedSource_->item;
    // A shared source id takes precedence over the item's own. The source may have been removed
    // since the copy, and the pasted item would then refer to nothing.
    const std::wstring& referenced = copied.shared_source_id.empty() ? copied.source_id : copied.shared_source_id;
    if (FindSourceDefinition(snapshot, referenced) == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.b74427f85958513f", referenced);
    }
    PlaceCopiedItem(*copiedSource_, *scene, item, layoutStates, itemFilters, children);
    return CoreOk();
}

// Prepares a paste that carries its own source. It does not need the original to exist any more,
// so there is no lookup of it as in the reference paste.
CoreResult SceneEditSession::PrepareSourceDuplicatePaste(const DomainSnapshot& snapshot,
                                                         std::wstring_view sceneNameOrId,
                                                         SourceDefinitionRecord& source, SceneItemRecord& item,
                                                         std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                                         std::vector<FilterNodeRecord>& sourceFilters,
                                                         std::vector<FilterNodeRecord>& itemFilters,
                                                         std::vector<SceneItemCopyRecord>& children) const
{
    const SceneRecord* scene = nullptr;
    if (CoreResult result = FindPasteScene(snapshot, sceneNameOrId, L"native.f41d11d83ab0099e", scene);
        result.Failed())
    {
        return result;
    }
    std::lock_guard lock(mutex_);
    if (CoreResult result = CheckSourcePasteLocked(L"native.2af61cd6bf3a726d", L"native.cd5cd44b13b8f396");
        result.Failed())
    {
        return result;
    }
    // The source and its filters are handed out as captured, with their original ids.
    source = copiedSource_->source;
    sourceFilters = copiedSource_->source_filters;
    PlaceCopiedItem(*copiedSource_, *scene, item, layoutStates, itemFilters, children);
    return CoreOk();
}

} // namespace Orvex::Native::Core
