// The per-layout geometry of scene items: the transform read back as the drawn size,
// and the transform, crop and bounding box written through the core.

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsLookups.h"
#include "runtime/session/SceneItemNaturalExtent.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// The answer for a record that cannot be found. The key tells the callers' different misses apart.
RuntimeResult Gone(const wchar_t* key)
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(key));
}

// A stored scale of magnitude 1 or less stands for the natural size: the extent less
// both crops of the axis, at least one pixel, with the stored sign.
double DrawnSize(double scale, double extent, double cropStart, double cropEnd) noexcept
{
    // Exactly 1 still means natural size, while 1.5 is already taken as a size. A stored 320 is
    // returned as 320. A stored 1 on an extent of 1920 with crops of 100 and 20 gives 1800, and -1
    // gives -1800.
    if (std::abs(scale) > 1.0)
    {
        return scale;
    }
    // Crops larger than the extent would turn the size negative and flip the item. With an extent
    // of 100 and crops of 80 and 40 the difference is -20, and 1 is used.
    const double visible = std::max(1.0, extent - cropStart - cropEnd);
    // signbit also sees the sign of a negative zero, which a comparison with 0 would miss.
    return std::signbit(scale) ? -visible : visible;
}

} // namespace

// Walks from layout to scene, item, layout state and source, and writes the transform only once
// all are found. On failure the caller's transform is left as it was.
RuntimeResult ApplicationSession::CopyCoreSceneItemTransform(const std::wstring& sceneId, const std::wstring& layoutId,
                                                             const std::wstring& itemId,
                                                             Core::DomainTransform& transform) const
{
    // A missing core is reported as NotFound here, while the setters below report Failed.
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Gone(L"native.ApplicationSession.05fe5fb28fb6");
    }
    // Holding the shared pointer keeps the snapshot alive while the raw record pointers below lead
    // into it.
    const std::shared_ptr<const Core::DomainSnapshot> published = core->AcquireDomainState();
    // Lets the lookups run without a separate null check when nothing is published. It must be
    // declared outside the conditional, because domain may refer to it until the end.
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& domain = published ? *published : empty;
    const Core::LayoutRecord* layout = Core::FindLayoutById(domain, layoutId);
    // Each lookup runs only if the one before it succeeded, so a miss anywhere travels down as
    // null to the single test on state.
    const Core::SceneRecord* scene = layout ? FindSceneByIdOrNameInLayout(domain, *layout, sceneId) : nullptr;
    const Core::SceneItemRecord* item = scene ? Core::FindSceneItemById(domain, itemId) : nullptr;
    // The item is looked up in the whole domain, so one from another scene could be found. It is
    // compared with the id of the scene that was resolved, not with the argument.
    if (item != nullptr && item->scene_id != scene->id)
    {
        item = nullptr;
    }
    const Core::SceneItemLayoutStateRecord* state =
        item ? Core::FindSceneItemLayoutStateForRenderContext(domain, layoutId, *item) : nullptr;
    if (state == nullptr)
    {
        return Gone(L"native.ApplicationSession.3f107b122985");
    }
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(domain, item->source_id);
    if (source == nullptr)
    {
        return Gone(L"native.ApplicationSession.f3aa54a3f7f4");
    }
    // layout and item can be dereferenced here: a state is only looked up for an item, an item
    // only for a scene, and a scene only for a layout.
    const std::pair<double, double> extent =
        ResolveSceneItemNaturalExtent(domain, *layout, *item, *source, graphicsSession.get());
    transform.x = state->x;
    transform.y = state->y;
    // The horizontal size loses the left and right crops, the vertical one the top and bottom
    // crops. The result is a size and not a factor, even where the stored scale was 1.
    transform.scale_x = DrawnSize(state->scale_x, extent.first, state->crop.left, state->crop.right);
    transform.scale_y = DrawnSize(state->scale_y, extent.second, state->crop.top, state->crop.bottom);
    transform.rotation_degrees = state->rotation_degrees;
    return RuntimeOk();
}

// The values go to the core as given, without the conversion done on reading. The core call is an
// argument, so it has finished before the completion step begins.
RuntimeResult ApplicationSession::SetCoreSceneItemTransform(const std::wstring& sceneId, const std::wstring& layoutId,
                                                            const std::wstring& itemId,
                                                            const Core::DomainTransform& transform)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemTransform(sceneId, layoutId, itemId, transform));
}

RuntimeResult ApplicationSession::SetCoreSceneItemCrop(const std::wstring& sceneId, const std::wstring& layoutId,
                                                       const std::wstring& itemId, const Core::DomainCrop& crop)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The core keeps the item's pixel scale across the crop, which needs its extent.
    const std::shared_ptr<const Core::DomainSnapshot> published = core->AcquireDomainState();
    // Without a published snapshot the list stays empty, and the search below ends in the same
    // NotFound answer as an unknown item.
    const std::vector<Core::SceneEditItemExtent> extents =
        published ? BuildSceneEditItemExtents(*published, sceneId, layoutId, graphicsSession.get(), itemId)
                  : std::vector<Core::SceneEditItemExtent>{};
    const auto found = std::find_if(extents.begin(), extents.end(),
                                    [&](const Core::SceneEditItemExtent& extent) { return extent.itemId == itemId; });
    // Stops before the core is called, so a crop is not stored for an item whose extent is
    // unknown.
    if (found == extents.end())
    {
        return Gone(L"native.ApplicationSession.70d00560d703");
    }
    // The extent is still owned by the local list, which lives until this call has returned.
    return CompleteCoreOperation(core->SetSceneItemCrop(sceneId, layoutId, itemId, crop, *found));
}

// Both values go to the core in one call and are completed once, so no state with only one of them
// applied is completed in between. No extent is looked up here, unlike in SetCoreSceneItemCrop.
RuntimeResult ApplicationSession::SetCoreSceneItemTransformAndCrop(const std::wstring& sceneId,
                                                                   const std::wstring& layoutId,
                                                                   const std::wstring& itemId,
                                                                   const Core::DomainTransform& transform,
                                                                   const Core::DomainCrop& crop)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->SetSceneItemTransformAndCrop(sceneId, layoutId, itemId, transform, crop));
}

// The alignment number and the bounds are passed on unchecked; whether they are accepted is left
// to the core's result.
RuntimeResult ApplicationSession::SetCoreSceneItemBounds(const std::wstring& sceneId, const std::wstring& layoutId,
                                                         const std::wstring& itemId, std::uint32_t alignment,
                                                         const Core::DomainBounds& bounds)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->SetSceneItemBounds(sceneId, layoutId, itemId, alignment, bounds));
}

} // namespace Orvex::Native::Runtime
