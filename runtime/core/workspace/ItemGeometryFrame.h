#pragma once

// What the per-layout geometry edits share: their failure texts and small value rules.
// Included only by the session's own source files.

#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Core
{

// The failures of one geometry operation: plain messages for the scene, layout, item
// and state, keys for the rest.
struct ItemGeometryMessages
{
    const wchar_t* sceneMissing;
    const wchar_t* layoutForeign;
    const wchar_t* itemMissing;
    const wchar_t* stateMissing;
    const wchar_t* layerAssigned;
    const wchar_t* transformSynced;
    const wchar_t* locked;
    const wchar_t* drawSource;
    const wchar_t* sourceMissing = nullptr;
    const wchar_t* boxTooLarge = nullptr;
};

// Dynamic text and media items are boxes no larger than their layout.
constexpr bool IsBoxSource(std::uint32_t type) noexcept
{
    return type == SourceTypeValue(SourceType::DynamicText) || type == SourceTypeValue(SourceType::DynamicMedia);
}

// 0, 1, 2, 4, 5, 6, 8, 9 or 10: at most one horizontal and one vertical anchor flag.
constexpr bool ValidAlignment(std::int32_t alignment) noexcept
{
    return alignment >= 0 && alignment <= 11 && (alignment & 3) != 3;
}

// A layout state taken from a clipboard: it belongs to the copied item and holds a valid
// transform, crop, alignment and bounds box.
inline bool ValidCopiedLayoutState(const SceneItemLayoutStateRecord& state, std::wstring_view itemId) noexcept
{
    const DomainTransform transform{state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
    return state.scene_item_id == itemId && IsValidTransform(transform) && IsValidCrop(state.crop) &&
           ValidAlignment(state.alignment) && IsValidBounds(state.bounds);
}

// A layout side in pixels, 1 for an empty side.
constexpr double LayoutSideAtLeastOne(std::uint32_t size) noexcept
{
    return size == 0 ? 1.0 : static_cast<double>(size);
}

// Writes the position, scale and rotation of the transform into the state.
inline void WriteTransform(SceneItemLayoutStateRecord& state, const DomainTransform& transform) noexcept
{
    state.x = transform.x;
    state.y = transform.y;
    state.scale_x = transform.scale_x;
    state.scale_y = transform.scale_y;
    state.rotation_degrees = transform.rotation_degrees;
}

} // namespace Orvex::Native::Core
