#pragma once

#include "foundation/core/SettingValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Scene kinds: an ordinary scene, a single-source scene (exactly one item), a
// single-visible-source scene and the engine-managed channel scenes.
inline constexpr std::int32_t kSceneTypeOrdinary = 0;
inline constexpr std::int32_t kSceneTypeSingleSource = 1;
inline constexpr std::int32_t kSceneTypeSingleVisibleSource = 2;
inline constexpr std::int32_t kSceneTypeManagedChannel = 3;

// Owners of a rich-text note.
inline constexpr std::int32_t kSceneSourceNoteOwnerScene = 1;
inline constexpr std::int32_t kSceneSourceNoteOwnerSourceDefinition = 2;
inline constexpr std::int32_t kSceneSourceNoteOwnerDynamicContentItem = 3;

inline constexpr std::uint32_t kDefaultSceneTransitionDurationMs = 300;

struct SceneSourceNoteRecord
{
    // The RTF text, base64-encoded.
    std::wstring rich_text_rtf_base64;
    std::wstring plain_text;
    std::int64_t cursor_position = 0;
    double vertical_scroll_offset = 0.0;
    bool is_locked = false;

    bool operator==(const SceneSourceNoteRecord&) const = default;
};

// One switchable picture of a collection. The leading fields and the others noted are
// kept in the metadata table under "scene_" key prefixes followed by the scene id.
struct SceneRecord
{
    std::wstring list_color;
    bool user_panel_visible = true;
    bool normal_background = false;
    std::wstring normal_asset_name;
    std::wstring fixed_source;
    bool normal_panel_visible = true;
    bool flexy = false;
    bool center_and_fit = false;
    bool accept_drop = true;
    std::wstring id;
    std::wstring collection_id;
    std::wstring parent_group_id;
    std::wstring name;
    std::int64_t display_order = 0;
    bool is_hidden = false;
    std::int32_t scene_type = kSceneTypeOrdinary;
    bool allow_card_preview = true;
    bool allow_hover_preview = true;
    bool allow_source_card_preview = true;
    bool allow_source_hover_preview = true;
    std::wstring source_reference_scene_id;
    std::wstring source_reference_scene_item_id;
    std::wstring transition_id;
    std::uint32_t transition_duration_ms = kDefaultSceneTransitionDurationMs; // metadata
    SceneSourceNoteRecord note;
    bool managed_by_system = false;
    std::wstring duplicate_source;          // metadata
    bool transform_sync = false;            // metadata
    std::uint32_t auto_arrange = 0;         // metadata: 1 to 3, 0 otherwise
    std::uint32_t auto_arrange_margin = 0;  // metadata: 0 to 2047
    std::uint32_t auto_arrange_padding = 0; // metadata: 0 to 2047
    std::wstring content_transition;        // metadata
    std::uint32_t content_transition_duration_ms = 0;
    std::wstring spotlight_transition; // metadata
    std::uint32_t spotlight_transition_duration_ms = 0;

    bool operator==(const SceneRecord&) const = default;
};

struct SceneGroupRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int64_t display_order = 0;
    bool is_expanded = true;

    bool operator==(const SceneGroupRecord&) const = default;
};

// Settings that exist only while the application runs; loading drops stored rows.
inline constexpr wchar_t kRuntimeOnlySpotlightSettingKey[] = L"behavior.spotlight";
// Runtime-only for dynamic camera grid sources only.
inline constexpr wchar_t kRuntimeOnlyCameraGridSettingKey[] = L"behavior.gerro";

struct SourceSettingRecord
{
    std::wstring key;
    SettingValue value;

    friend bool operator==(const SourceSettingRecord& left, const SourceSettingRecord& right) noexcept
    {
        return left.key == right.key && left.value.Equals(right.value);
    }
};

// A source that scene items place, with its typed settings.
struct SourceDefinitionRecord
{
    // Empty exactly for Replay sources, which belong to no collection.
    std::wstring collection_id;
    std::int64_t created_order = 0;
    std::wstring id;
    std::uint32_t source_type_value = 0; // SourceType
    std::wstring provider_key;
    std::wstring name;
    bool hidden_in_mixer = false;
    std::vector<SourceSettingRecord> settings;
    SceneSourceNoteRecord note;

    bool operator==(const SourceDefinitionRecord&) const = default;
};

} // namespace Orvex::Native::Core
