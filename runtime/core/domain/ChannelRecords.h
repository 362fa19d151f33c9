#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Overlay channel kinds: a full-screen layer covers the whole designer canvas.
inline constexpr std::int32_t kOverlayChannelTypeFullScreen = 1;
inline constexpr std::int32_t kOverlayChannelTypePositioned = 2;

// Selects the overlay or the underlay vectors of a panel operation.
enum class SceneChannelPanelKind : std::int32_t
{
    Overlay = 1,
    Underlay = 2,
};

struct OverlayChannelRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    // Normalized short id, unique in the collection without regard to case.
    std::wstring channel_id;
    std::int32_t overlay_type = kOverlayChannelTypeFullScreen;
    std::int64_t display_order = 0;

    bool operator==(const OverlayChannelRecord&) const = default;
};

struct UnderlayChannelRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::wstring channel_id;
    std::int64_t display_order = 0;
    bool will_own_overlay = true;

    bool operator==(const UnderlayChannelRecord&) const = default;
};

// The designer layer of one overlay channel in its collection; a full-screen
// channel's box covers the whole canvas.
struct OverlayChannelLayerRecord
{
    std::wstring id;
    std::wstring channel_entity_id;
    std::wstring collection_id;
    std::wstring name;
    // The designer canvas in pixels.
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::wstring effect = L"Cut";
    std::int32_t effect_duration = 2000;
    std::int32_t duration = 3000;
    std::int32_t duration_unit = 1; // 1 or 2
    std::wstring stinger_input = L"None";
    std::int32_t stinger_cut_point = 0;
    std::int32_t stinger_cut_point_unit = 1; // 1 or 2
    std::uint32_t alpha = 255;
    // Placement box of the channel picture on the layer, in layer pixels.
    double overlay_x = 0.0;
    double overlay_y = 0.0;
    double overlay_width = 1920.0;
    double overlay_height = 1080.0;
    double overlay_rotation = 0.0;
    std::wstring transition_id;
    // Kept in the metadata table under "channel_transition_duration." and the layer id.
    std::uint32_t transition_duration_ms = 300;

    bool operator==(const OverlayChannelLayerRecord&) const = default;
};

// The designer layer of one underlay channel; its box starts as the centred half of
// the canvas.
struct UnderlayChannelLayerRecord
{
    std::wstring id;
    std::wstring channel_entity_id;
    std::wstring collection_id;
    std::wstring name;
    // The designer canvas in pixels.
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::wstring effect = L"Cut";
    std::int32_t effect_duration = 2000;
    std::int32_t duration = 3000;
    std::int32_t duration_unit = 1; // 1 or 2
    std::wstring stinger_input = L"None";
    std::int32_t stinger_cut_point = 0;
    std::int32_t stinger_cut_point_unit = 1; // 1 or 2
    std::uint32_t alpha = 255;
    // Placement box of the channel picture on the layer, in layer pixels.
    double underlay_x = 480.0;
    double underlay_y = 270.0;
    double underlay_width = 960.0;
    double underlay_height = 540.0;
    double underlay_rotation = 0.0;
    std::wstring transition_id;
    // Kept in the metadata table under "channel_transition_duration." and the layer id.
    std::uint32_t transition_duration_ms = 300;

    bool operator==(const UnderlayChannelLayerRecord&) const = default;
};

// The value a channel layer settings edit hands over.
struct ChannelLayerSettingsUpdate
{
    std::wstring effect;
    std::int32_t effect_duration = 0;
    std::int32_t duration = 0;
    std::int32_t duration_unit = 0;
    std::wstring stinger_input;
    std::int32_t stinger_cut_point = 0;
    std::int32_t stinger_cut_point_unit = 0;
    std::int32_t alpha = 0;
    std::wstring transition_id;

    bool operator==(const ChannelLayerSettingsUpdate&) const = default;
};

// A scene listed in the overlay or underlay panel of a collection.
struct SceneChannelPanelSceneRecord
{
    std::wstring collection_id;
    std::wstring scene_id;
    std::int64_t display_order = 0;
    std::wstring in_transition_id;
    std::wstring out_transition_id;
    std::uint32_t in_duration_ms = 300;  // metadata "overlay_item_in_duration." / "underlay_item_in_duration."
    std::uint32_t out_duration_ms = 300; // metadata "overlay_item_out_duration." / "underlay_item_out_duration."

    bool operator==(const SceneChannelPanelSceneRecord&) const = default;
};

// Pairs a scene of the collection with a panel item it excludes.
struct SceneChannelExcludedSceneRecord
{
    std::wstring collection_id;
    std::wstring scene_id;
    std::int64_t display_order = 0;
    std::wstring item_scene_id;

    bool operator==(const SceneChannelExcludedSceneRecord&) const = default;
};

struct SceneChannelAssignmentRecord
{
    std::wstring collection_id;
    std::wstring scene_id;
    std::wstring channel_id;
    // Not stored: overlay assignments load active, underlay assignments inactive.
    bool is_active = true;

    bool operator==(const SceneChannelAssignmentRecord&) const = default;
};

struct SceneChannelPanelSettingsRecord
{
    std::wstring collection_id;
    bool also_add_source_to_multiview = true;
    bool confirm_add_source_to_multiview = true;

    bool operator==(const SceneChannelPanelSettingsRecord&) const = default;
};

inline constexpr wchar_t kDefaultMultiviewName[] = L"Default Vizir Ivuv";

struct MultiviewSceneRecord
{
    std::wstring scene_id;
    std::int64_t display_order = 0;

    bool operator==(const MultiviewSceneRecord&) const = default;
};

struct MultiviewSourceRecord
{
    std::wstring source_id;
    std::int64_t display_order = 0;

    bool operator==(const MultiviewSourceRecord&) const = default;
};

struct MultiviewRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    bool show_preview = true;
    bool show_program = true;
    bool show_scenes = true;
    std::int32_t scene_selection_mode = 1; // 1 to 3
    std::int32_t grid_mode = 1;            // 1 to 6
    std::int64_t display_order = 0;
    std::vector<MultiviewSceneRecord> scenes;
    std::vector<MultiviewSourceRecord> sources;

    bool operator==(const MultiviewRecord&) const = default;
};

} // namespace Orvex::Native::Core
