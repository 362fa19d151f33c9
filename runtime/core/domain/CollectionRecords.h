#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

inline constexpr wchar_t kDefaultCollectionBrandPrimaryColor[] = L"#FF0000";
inline constexpr wchar_t kDefaultCollectionBrandSecondaryColor[] = L"#0000FF";
inline constexpr wchar_t kDefaultCollectionBrandPrimaryTextColor[] = L"#FFFFFF";
inline constexpr wchar_t kDefaultCollectionBrandSecondaryTextColor[] = L"#FFFFFF";
inline constexpr wchar_t kDefaultDynamicSourceGroupName[] = L"Default";

// Workspace levels of a collection: the simplified Normal workspace and the Pro workspace.
inline constexpr std::int32_t kNormalFunctionalityLevel = 0;
inline constexpr std::int32_t kProFunctionalityLevel = 2;

// The settings a collection profile edit replaces as one unit; the leading part of
// every collection. Fields without a column of their own are kept in the metadata
// table under the key prefixes noted, followed by the collection id.
struct CollectionProfileRecord
{
    std::wstring brand_font = L"Arial";
    std::wstring default_camera_id;
    std::wstring default_audio_input_id;
    std::wstring host_name = L"Host";
    std::wstring host_headline;
    std::int32_t functionality_level = kProFunctionalityLevel;
    bool show_simplified_scene_preview = false; // "simplified_scene_preview."
    bool auto_assign_monitoring_channel = true; // "collection_audio_monitoring." flag 1
    bool monitor_new_inputs = false;            // "collection_audio_monitoring." flag 2
    bool scene_preview_card_only = false;       // "collection_panel_previews." flag 1
    bool source_preview_card_only = false;      // "collection_panel_previews." flag 2
    bool show_scene_preview = true;             // "collection_preview_settings." flags 1 to 8
    bool show_source_preview = true;
    bool show_scene_hover_preview = false;
    bool show_source_hover_preview = false;
    bool show_overlay_preview = false;
    bool show_underlay_preview = false;
    bool show_overlay_hover_preview = false;
    bool show_underlay_hover_preview = false;
    std::wstring assets_directory; // "collection_assets_directory."; empty or absolute
    bool use_floating_ui = false;  // "collection_workspace_appearance." flag 1
    bool use_glass_blur = false;   // "collection_workspace_appearance." flag 2

    bool operator==(const CollectionProfileRecord&) const = default;
};

struct CollectionRecord : CollectionProfileRecord
{
    std::wstring quick_access_source_types;
    // Seeding progress of the Normal workspace's user scenes; one metadata value under
    // "normal_user_scenes_initialized.". A stage is never set without the lower ones.
    bool normal_user_scenes_stage1 = false;
    bool normal_user_scenes_stage2 = false;
    bool normal_user_scenes_stage3 = false;
    bool normal_content_screen_initialized = false; // "normal_content_screen_initialized."
    std::wstring id;
    std::wstring name;
    std::wstring brand_primary_color = kDefaultCollectionBrandPrimaryColor;
    std::wstring brand_secondary_color = kDefaultCollectionBrandSecondaryColor;
    std::wstring brand_primary_text_color = kDefaultCollectionBrandPrimaryTextColor;
    std::wstring brand_secondary_text_color = kDefaultCollectionBrandSecondaryTextColor;
    bool is_active = false;
    std::wstring preview_scene_id;
    std::wstring program_scene_id;
    bool transition_board_enabled = true;
    bool replay_suite_enabled = false;
    bool instant_replay_enabled = false;
    std::wstring instant_replay_output_folder;
    std::int64_t instant_replay_maximum_seconds = 15;
    std::uint32_t transition_duration_seed_ms = 300; // "collection_transition_duration_seed."

    bool operator==(const CollectionRecord&) const = default;
};

// The stored form of the three stage flags: "3", "2", "1" or "0" for the highest stage set.
inline std::wstring NormalUserScenesStageText(const CollectionRecord& collection)
{
    if (collection.normal_user_scenes_stage3)
    {
        return L"3";
    }
    if (collection.normal_user_scenes_stage2)
    {
        return L"2";
    }
    return collection.normal_user_scenes_stage1 ? L"1" : L"0";
}

// Sets the three stage flags from their stored form; any other text clears them.
inline void ApplyNormalUserScenesStageText(std::wstring_view text, CollectionRecord& collection) noexcept
{
    const bool stage3 = text == L"3";
    const bool stage2 = stage3 || text == L"2";
    collection.normal_user_scenes_stage1 = stage2 || text == L"1";
    collection.normal_user_scenes_stage2 = stage2;
    collection.normal_user_scenes_stage3 = stage3;
}

// Behaviours of a dynamic source group.
inline constexpr std::int32_t kDynamicSourceGroupBehaviorDefault = 0;
inline constexpr std::int32_t kDynamicSourceGroupBehaviorShowOne = 1;
inline constexpr std::int32_t kDynamicSourceGroupBehaviorShowAll = 2;

struct DynamicSourceGroupRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name = kDefaultDynamicSourceGroupName;
    std::int64_t display_order = 0;
    std::int32_t behavior = kDynamicSourceGroupBehaviorDefault;

    bool operator==(const DynamicSourceGroupRecord&) const = default;
};

// A user's own layout preset option (kinds 2 to 6 of the layout preset catalog).
struct CustomLayoutPresetRecord
{
    std::int32_t kind = 2;
    std::wstring id;
    std::wstring name;
    std::wstring details;
    std::int32_t layout_type = 5;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frame_rate = 0;

    bool operator==(const CustomLayoutPresetRecord&) const = default;
};

} // namespace Orvex::Native::Core
