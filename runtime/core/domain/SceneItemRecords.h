#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

struct SceneItemTransitionRecord
{
    bool enabled = false;
    // A saved scene transition.
    std::wstring transition_id;
    std::int32_t duration_ms = 0;

    bool operator==(const SceneItemTransitionRecord&) const = default;
};

// Filled only on the copies the spotlight projection prepares for the views and the
// render state; never persisted and never set by the workspace model.
struct SceneItemSpotlightState
{
    // The item is hidden by its scene's spotlight.
    bool spotlightHidden = false;
    // The item was enabled before the spotlight hid it.
    bool spotlightHidEnabled = false;
    // The frame key of the spotlight entry that applies to the item.
    std::uint64_t spotlightZoomFrame = 0;
    // The item shows a guest card that stays visible under the spotlight.
    bool duzedazuzUziv = false;
    // The item exists only in the projected copy.
    bool spotlightTemporaryItem = false;
    // An extra lock of the item while it is projected.
    bool renderLocked = false;

    bool operator==(const SceneItemSpotlightState&) const = default;
};

// One source placed in one scene; its geometry lives in one layout state per layout.
struct SceneItemRecord
{
    std::wstring id;
    std::wstring scene_id;
    std::wstring source_id;
    std::wstring parent_group_item_id;
    std::int64_t display_order = 0;
    bool is_enabled = true;
    bool is_locked = false;
    bool hide_in_mixer = false;
    bool is_group_expanded = true;
    std::wstring list_color;
    std::int32_t scale_filtering = 0;           // 0 to 5
    std::int32_t blending_mode = 0;             // 0 to 6
    std::int32_t blending_method = 0;           // 0 or 1
    std::int32_t deinterlacing_mode = 0;        // 0 to 8
    std::int32_t deinterlacing_field_order = 0; // 0 or 1
    SceneItemTransitionRecord show_transition;
    SceneItemTransitionRecord hide_transition;
    std::wstring gallery_group_id;
    bool visual_filter_solo = false;
    bool solo_original_filter_edges = false;
    // Kept in the metadata table under "scene_item_transform_origin." and the item id.
    std::wstring transform_origin;
    // Not stored: set on every item that follows its origin scene's geometry, and on the
    // groups that hold such an item, each time the transforms are synchronised.
    bool transform_sync_locked = false;
    SceneItemSpotlightState spotlight_state;
    std::wstring shared_source_id;

    bool operator==(const SceneItemRecord&) const = default;
};

// Anchor bits of an alignment: 0 is the centre.
inline constexpr std::int32_t kAlignmentLeft = 1;
inline constexpr std::int32_t kAlignmentRight = 2;
inline constexpr std::int32_t kAlignmentTop = 4;
inline constexpr std::int32_t kAlignmentBottom = 8;
inline constexpr std::int32_t kAlignmentTopLeft = kAlignmentTop | kAlignmentLeft;

struct DomainCrop
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    bool operator==(const DomainCrop&) const = default;
};

struct DomainBounds
{
    std::int32_t type = 0; // 0 to 7
    std::int32_t alignment = 0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const DomainBounds&) const = default;
};

// The geometry an edit sets in one step.
struct DomainTransform
{
    double x = 0.0;
    double y = 0.0;
    double scale_x = 0.0;
    double scale_y = 0.0;
    double rotation_degrees = 0.0;

    bool operator==(const DomainTransform&) const = default;
};

// The geometry of one scene item on one layout.
struct SceneItemLayoutStateRecord
{
    std::wstring layout_id;
    std::wstring scene_item_id;
    std::int32_t alignment = kAlignmentTopLeft;
    double x = 0.0;
    double y = 0.0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    double rotation_degrees = 0.0;
    DomainCrop crop;
    DomainBounds bounds;

    bool operator==(const SceneItemLayoutStateRecord&) const = default;
};

} // namespace Orvex::Native::Core
