// The core session's direct geometry edits of one scene item in one layout: transform,
// crop, alignment and bounds, one patched value, one-step actions and the transform
// clipboard. Each first ends a running move or transform drag, so a direct edit never
// lands in the middle of a gesture.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{

namespace
{

constexpr NotOpenRefusal kTransform{EditSubject::SceneItemTransform, EditVerb::BeChanged};
constexpr NotOpenRefusal kTransformAndCrop{EditSubject::SceneItemTransformAndCrop, EditVerb::BeChanged};
constexpr NotOpenRefusal kBounds{EditSubject::SceneItemBounds, EditVerb::BeChanged};
constexpr NotOpenRefusal kCrop{EditSubject::SceneItemCrop, EditVerb::BeChanged};
constexpr NotOpenRefusal kTransformAction{EditSubject::SceneItemTransformAction, EditVerb::Apply};
constexpr NotOpenRefusal kTransformCopied{EditSubject::SceneItemTransform, EditVerb::BeCopied};
constexpr NotOpenRefusal kTransformPasted{EditSubject::SceneItemTransform, EditVerb::BePasted};
constexpr NotOpenRefusal kPatchUnavailable = NotOpenRefusal::Key(L"source.properties.unavailable");

constexpr std::uint32_t kPatchSet = 0;
constexpr std::uint32_t kPatchAdd = 1;
constexpr std::uint32_t kPatchMultiply = 2;

CoreResult InvalidGeometryValue()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"assistant.geometry.invalidValue");
}

bool IsWholeNumberProperty(SceneItemGeometryProperty property) noexcept
{
    return property == SceneItemGeometryProperty::Alignment || property == SceneItemGeometryProperty::BoundsType ||
           property == SceneItemGeometryProperty::BoundsAlignment;
}

bool IsScaleProperty(SceneItemGeometryProperty property) noexcept
{
    return property == SceneItemGeometryProperty::ScaleX || property == SceneItemGeometryProperty::ScaleY;
}

// The stored field a property patches.
double* PatchedField(SceneItemLayoutStateRecord& state, SceneItemGeometryProperty property) noexcept
{
    switch (property)
    {
    case SceneItemGeometryProperty::X: return &state.x;
    case SceneItemGeometryProperty::Y: return &state.y;
    case SceneItemGeometryProperty::ScaleX: return &state.scale_x;
    case SceneItemGeometryProperty::ScaleY: return &state.scale_y;
    case SceneItemGeometryProperty::RotationDegrees: return &state.rotation_degrees;
    case SceneItemGeometryProperty::CropLeft: return &state.crop.left;
    case SceneItemGeometryProperty::CropTop: return &state.crop.top;
    case SceneItemGeometryProperty::CropRight: return &state.crop.right;
    case SceneItemGeometryProperty::CropBottom: return &state.crop.bottom;
    case SceneItemGeometryProperty::BoundsWidth: return &state.bounds.width;
    case SceneItemGeometryProperty::BoundsHeight: return &state.bounds.height;
    default: return nullptr;
    }
}

// The value a relative patch starts from. A scale of magnitude at most 1 is a factor, so
// the item's cropped natural size (with the scale's sign) stands in for it.
CoreResult RelativeBase(const SceneItemLayoutStateRecord& state, SceneItemGeometryProperty property,
                        const std::optional<SceneEditItemExtent>& extent, double stored, double& base)
{
    base = stored;
    if (!IsScaleProperty(property))
    {
        return CoreOk();
    }
    if (!extent.has_value() || extent->itemId != state.scene_item_id || state.bounds.type != 0)
    {
        return InvalidGeometryValue();
    }
    if (std::abs(stored) <= 1.0)
    {
        const double natural = property == SceneItemGeometryProperty::ScaleX
                                   ? extent->width - state.crop.left - state.crop.right
                                   : extent->height - state.crop.top - state.crop.bottom;
        base = std::copysign(std::max(natural, 1.0), stored);
    }
    return CoreOk();
}

DomainTransform TransformOf(const SceneItemLayoutStateRecord& state) noexcept
{
    return {state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
}

} // namespace

CoreResult CoreSession::SetSceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId,
                                              std::wstring_view itemId, const DomainTransform& transform)
{
    return RunCheckedDomainEdit(
        kTransform, [this](const DomainSnapshot&) { return CancelActiveSceneEditTransaction(sceneEdit_); },
        [&](WorkspaceSession& workspace) {
            return workspace.SetSceneItemTransform(sceneId, layoutId, itemId, transform);
        });
}

CoreResult CoreSession::SetSceneItemTransformAndCrop(std::wstring_view sceneId, std::wstring_view layoutId,
                                                     std::wstring_view itemId, const DomainTransform& transform,
                                                     const DomainCrop& crop)
{
    return RunCheckedDomainEdit(
        kTransformAndCrop, [this](const DomainSnapshot&) { return CancelActiveSceneEditTransaction(sceneEdit_); },
        [&](WorkspaceSession& workspace) {
            return workspace.SetSceneItemTransformAndCrop(sceneId, layoutId, itemId, transform, crop);
        });
}

CoreResult CoreSession::SetSceneItemBounds(std::wstring_view sceneId, std::wstring_view layoutId,
                                           std::wstring_view itemId, std::uint32_t alignment,
                                           const DomainBounds& bounds)
{
    return RunCheckedDomainEdit(
        kBounds, [this](const DomainSnapshot&) { return CancelActiveSceneEditTransaction(sceneEdit_); },
        [&](WorkspaceSession& workspace) {
            return workspace.SetSceneItemBounds(sceneId, layoutId, itemId, static_cast<std::int32_t>(alignment),
                                                bounds);
        });
}

CoreResult CoreSession::SetSceneItemCrop(std::wstring_view sceneId, std::wstring_view layoutId,
                                         std::wstring_view itemId, const DomainCrop& crop,
                                         const SceneEditItemExtent& extent)
{
    return RunCheckedDomainEdit(
        kCrop,
        [&](const DomainSnapshot&) {
            // A size measured of another item would crop this one by the wrong pixels.
            if (extent.itemId != itemId)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.02ac3fea7ae4385c");
            }
            return CancelActiveSceneEditTransaction(sceneEdit_);
        },
        [&](WorkspaceSession& workspace) {
            return workspace.SetSceneItemCrop(sceneId, layoutId, itemId, crop, extent.width, extent.height);
        });
}

CoreResult CoreSession::ApplySceneItemTransformAction(std::wstring_view sceneId, std::wstring_view layoutId,
                                                      std::wstring_view itemId, DomainTransformAction action,
                                                      const SceneEditItemExtent& extent)
{
    return RunCheckedDomainEdit(
        kTransformAction, [this](const DomainSnapshot&) { return CancelActiveSceneEditTransaction(sceneEdit_); },
        [&](WorkspaceSession& workspace) {
            return workspace.ApplySceneItemTransformAction(sceneId, layoutId, itemId, action, extent.width,
                                                           extent.height);
        });
}

CoreResult CoreSession::PatchSceneItemGeometry(std::wstring_view sceneId, std::wstring_view layoutId,
                                               std::wstring_view itemId, SceneItemGeometryProperty property,
                                               double value, std::uint32_t mode,
                                               const std::optional<SceneEditItemExtent>& extent)
{
    SceneItemLayoutStateRecord patched;
    const auto prepare = [&](const DomainSnapshot& previous) -> CoreResult {
        const auto number = static_cast<std::uint32_t>(property);
        if (number < 1 || number > 14 || !std::isfinite(value) || mode > kPatchMultiply ||
            (IsWholeNumberProperty(property) && mode != kPatchSet))
        {
            return InvalidGeometryValue();
        }
        CoreResult result = CancelActiveSceneEditTransaction(sceneEdit_);
        if (result.Failed())
        {
            return result;
        }
        const auto state = std::find_if(previous.scene_item_layout_states.begin(),
                                        previous.scene_item_layout_states.end(),
                                        [&](const SceneItemLayoutStateRecord& candidate) {
                                            return candidate.layout_id == layoutId && candidate.scene_item_id == itemId;
                                        });
        if (state == previous.scene_item_layout_states.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"source.properties.unavailable.CoreSession.context1");
        }
        patched = *state;
        if (IsWholeNumberProperty(property))
        {
            if (value < 0.0 || value > 15.0 || value != std::floor(value))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"source.properties.invalid_value.CoreSession.context1");
            }
            const auto whole = static_cast<std::int32_t>(value);
            if (property == SceneItemGeometryProperty::Alignment)
            {
                patched.alignment = whole;
            }
            else if (property == SceneItemGeometryProperty::BoundsAlignment)
            {
                patched.bounds.alignment = whole;
            }
            else
            {
                patched.bounds.type = whole;
                // A box of no size would hide the item: it starts at the item's scale.
                if (whole != 0 && patched.bounds.width == 0.0)
                {
                    patched.bounds.width = std::abs(patched.scale_x);
                }
                if (whole != 0 && patched.bounds.height == 0.0)
                {
                    patched.bounds.height = std::abs(patched.scale_y);
                }
            }
            return CoreOk();
        }
        double* field = PatchedField(patched, property);
        double next = value;
        if (mode != kPatchSet)
        {
            double base = 0.0;
            result = RelativeBase(patched, property, extent, *field, base);
            if (result.Failed())
            {
                return result;
            }
            next = mode == kPatchAdd ? base + value : base * value;
            if (!std::isfinite(next) || (IsScaleProperty(property) && std::abs(next) <= 1.0))
            {
                return InvalidGeometryValue();
            }
        }
        *field = next;
        return CoreOk();
    };
    return RunCheckedDomainEdit(kPatchUnavailable, prepare, [&](WorkspaceSession& workspace) {
        const auto number = static_cast<std::uint32_t>(property);
        if (number <= static_cast<std::uint32_t>(SceneItemGeometryProperty::CropBottom))
        {
            return workspace.SetSceneItemTransformAndCrop(sceneId, layoutId, itemId, TransformOf(patched),
                                                          patched.crop);
        }
        return workspace.SetSceneItemBounds(sceneId, layoutId, itemId, patched.alignment, patched.bounds);
    });
}

CoreResult CoreSession::CopySceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId,
                                               std::wstring_view itemId, const SceneEditItemExtent& extent)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTransformCopied.Result();
    }
    return sceneEdit_.CopyTransform(workspace_.Snapshot(), sceneId, layoutId, itemId, extent);
}

CoreResult CoreSession::PasteSceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId,
                                                std::wstring_view itemId, const SceneEditItemExtent& extent)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTransformPasted.Result();
    }
    SceneItemGeometryUpdate update;
    update.item_id = std::wstring(itemId);
    update.transform = {0.0, 0.0, 1.0, 1.0, 0.0};
    update.alignment = kAlignmentTopLeft;
    CoreResult result = CancelActiveSceneEditTransaction(sceneEdit_);
    if (result.Failed())
    {
        return result;
    }
    std::uint32_t alignment = static_cast<std::uint32_t>(update.alignment);
    result = sceneEdit_.PrepareTransformPaste(workspace_.Snapshot(), sceneId, layoutId, itemId, extent,
                                              update.transform, update.crop, alignment, update.bounds);
    if (result.Failed())
    {
        return result;
    }
    update.alignment = static_cast<std::int32_t>(alignment);
    return RunDomainEdit(kTransformPasted, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemGeometries(sceneId, layoutId, {update});
    });
}

} // namespace Orvex::Native::Core
