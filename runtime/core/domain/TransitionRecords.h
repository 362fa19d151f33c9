/*
 * Describes how one scene changes to another, as plain value records. A saved transition holds the
 * settings of the different kinds side by side and a kind number picks among them, so changing the
 * kind and back loses nothing. The same shader, browser and move blocks are reused in an override
 * without an id, which each auto switcher step embeds by value. A board rule instead names its
 * transition by id, so it depends on that record existing, while a step carries its settings with
 * it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Records keep these numbers in std::int32_t fields, so renumbering an entry changes the meaning
// of values already held; add new kinds with new numbers.
enum class SceneTransitionKind : std::int32_t
{
    Cut = 1,
    Fade = 2,
    Swipe = 3,
    Slide = 4,
    Move = 5,
    Stinger = 6,
    FadeToColor = 7,
    LumaWipe = 8,
    Shader = 9,
    Browser = 10,
};

// Being constexpr, it can serve in default member initialisers and constants, where a scoped enum
// would need a cast each time: Fade gives 2. There is no check in the other direction, so a number
// read from a record may match no kind.
inline constexpr std::int32_t TransitionKindValue(SceneTransitionKind kind) noexcept
{
    return static_cast<std::int32_t>(kind);
}

inline constexpr wchar_t kDefaultTransitionColor[] = L"#FF000000";
inline constexpr wchar_t kDefaultLumaWipeName[] = L"Linear Horizontal";
// The page a new browser transition opens.
inline constexpr wchar_t kDefaultBrowserTransitionUrl[] = L"https://example.com/";
// One hour: 60 * 60 * 1000. The item record does not apply this limit itself.
inline constexpr std::int32_t kMaximumAutoSwitcherItemDurationMilliseconds = 3600000;

// Embedded in both saved transitions and overrides, so changing a default here changes new records
// of both.
struct ShaderTransitionSettingsRecord
{
    std::int32_t shader_preset = 1;
    double shader_swap_reflection = 0.4;
    double shader_swap_perspective = 0.2;
    double shader_swap_depth = 3.0;
    std::int32_t shader_diffuse_samples = 10;
    std::wstring shader_swap_background_color = L"#FF000000";
    std::wstring shader_page_color = L"#FFFFFFFF";
    double shader_page_transparency = 0.5;
    double shader_pixel_power = 3.0;
    double shader_pixel_center_x = 0.5;
    double shader_pixel_center_y = 0.5;
    double shader_zoom_strength = 0.3;

    // Doubles compare by value, so 0.0 equals -0.0, but a NaN makes a record unequal even to its
    // own copy. Keep NaN out of these fields where equality is used to detect changes.
    bool operator==(const ShaderTransitionSettingsRecord&) const = default;
};

struct BrowserTransitionSettingsRecord
{
    // The url and the local path are separate members, so flipping this flag loses neither.
    bool local_file = false;
    std::wstring url = kDefaultBrowserTransitionUrl;
    std::wstring local_file_path;
    std::wstring custom_css;
    bool use_custom_frame_rate = false;
    std::int32_t frame_rate = 30;
    bool shutdown_when_not_visible = false;
    bool refresh_when_scene_becomes_active = false;
    std::int32_t page_permission_level = 1;
    bool control_audio_via_mixer = false;
    bool track_matte_enabled = false;
    std::int32_t matte_layout = 0;
    bool invert_matte_colors = false;
    std::int32_t transition_point_type = 0; // BrowserTransitionPointType
    // A percentage, while the owning record's switch_point starts at 0.5; do not copy a value from
    // one to the other without scaling.
    double transition_point_percent = 50.0;
    std::int32_t transition_point_ms = 250;
    std::int32_t audio_fade_style = 0;
    double audio_volume_percent = 100.0;
    std::int32_t audio_monitoring = 0;

    bool operator==(const BrowserTransitionSettingsRecord&) const = default;
};

// A new record differs from the stored column defaults for the three easings, the two
// positions and the two zoom percentages; new transitions take these values.
// ---- Record equality ----
// The shader and browser settings of saved transitions and switcher items compare
// member by member (doubles numerically, texts exactly) wherever the workspace rules
// need them apart from their owning record.
inline bool ShaderTransitionSettingsEqual(const ShaderTransitionSettingsRecord& left,
                                          const ShaderTransitionSettingsRecord& right) noexcept
{
    // Forwards to the defaulted operator, so a member added to the struct takes part without an
    // edit here.
    return left == right;
}

inline bool BrowserTransitionSettingsEqual(const BrowserTransitionSettingsRecord& left,
                                           const BrowserTransitionSettingsRecord& right) noexcept
{
    return left == right;
}

// Settings run in parallel sets for matched, appearing and disappearing items. All three have
// easing, easing function, transition type and curve; only appearing and disappearing also have a
// position, a custom point, a zoom and a delay. Code that handles one set usually has to be
// repeated for its counterparts.
struct MoveTransitionSettingsRecord
{
    double move_switch_point_percent = 50.0;
    std::int32_t move_matched_easing = 3;
    std::int32_t move_appearing_easing = 3;
    std::int32_t move_disappearing_easing = 3;
    std::int32_t move_matched_easing_function = 1;
    std::int32_t move_appearing_easing_function = 1;
    std::int32_t move_disappearing_easing_function = 1;
    std::int32_t move_matched_transition_type = 3;
    std::int32_t move_appearing_transition_type = 3;
    std::int32_t move_disappearing_transition_type = 3;
    // The appearing and disappearing positions start with different values, 11 and 13, so one set
    // of defaults cannot be copied over the other.
    std::int32_t move_appearing_position = 11;
    std::int32_t move_disappearing_position = 13;
    double move_appearing_custom_x = 0.0;
    double move_appearing_custom_y = 0.0;
    double move_disappearing_custom_x = 0.0;
    double move_disappearing_custom_y = 0.0;
    std::int32_t move_scale_type = 2;
    bool move_match_by_name_contains = true;
    bool move_match_by_name_without_trailing_numbers = true;
    bool move_match_by_name_without_last_word = false;
    double move_matched_curve = 0.0;
    double move_appearing_curve = 0.0;
    double move_disappearing_curve = 0.0;
    double move_appearing_zoom_percent = 0.0;
    double move_disappearing_zoom_percent = 0.0;
    double move_appearing_delay_percent = 0.0;
    double move_disappearing_delay_percent = 0.0;

    bool operator==(const MoveTransitionSettingsRecord&) const = default;
};

// A named transition of a collection with the settings of every kind.
struct SavedSceneTransitionRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    bool is_active = true;
    // The collection's default transition; it must be active.
    bool is_default = false;
    bool is_quick_transition = false;
    // Separate from duration_ms: a new record holds 0 here and 300 there.
    std::int32_t quick_duration_ms = 0;
    std::int32_t transition_kind = TransitionKindValue(SceneTransitionKind::Fade);
    std::int32_t duration_ms = 300;
    std::int32_t easing = 1;
    std::int32_t direction = 1;
    bool swipe_in = true;
    std::wstring color = kDefaultTransitionColor;
    double switch_point = 0.5;
    std::wstring luma_wipe_name = kDefaultLumaWipeName;
    std::wstring luma_custom_image_path;
    bool luma_invert = false;
    double luma_softness = 0.03;
    ShaderTransitionSettingsRecord shader;
    BrowserTransitionSettingsRecord browser;
    std::wstring stinger_path;
    std::int32_t stinger_detected_duration_ms = 0;
    std::int32_t stinger_point_type = 1; // StingerTransitionPointType: 1 or 2
    // The point in milliseconds and the point in frames are both kept; changing stinger_point_type
    // converts neither of them.
    std::int32_t stinger_point_ms = 0;
    std::int32_t stinger_point_frame = 0;
    bool stinger_track_matte_enabled = false;
    std::int32_t stinger_matte_layout = 0;
    bool stinger_invert_matte_colors = false;
    std::int32_t stinger_audio_monitoring = 0;
    bool stinger_fade_audio = false;
    MoveTransitionSettingsRecord move;

    // Also compares the blocks of kinds that are not selected, so two Fade transitions differ if
    // only their shader settings differ. Identity counts too: a copy under a new id is unequal.
    bool operator==(const SavedSceneTransitionRecord&) const = default;
};

// Picks the transition between a pair of scenes; an empty scene id stands for any scene.
struct TransitionBoardRuleRecord
{
    std::wstring id;
    std::wstring collection_id;
    // With this and to_scene_id both empty the rule stands for any pair of scenes. The record
    // holds no rank, so choosing between such a rule and a more specific one is up to the code
    // that looks rules up.
    std::wstring from_scene_id;
    std::wstring to_scene_id;
    std::wstring transition_id;
    // The rule has a duration of its own, 500 by default, where a saved transition starts at 300.
    std::int32_t duration_ms = 500;

    bool operator==(const TransitionBoardRuleRecord&) const = default;
};

// The settings part of a transition, without identity.
struct SceneTransitionOverrideRecord
{
    std::wstring transition_name;
    // This and the settings below repeat those of SavedSceneTransitionRecord under prefixed names
    // and with the same defaults. The two structs share only the three nested blocks, so a setting
    // added to one must be added to the other, and to code that copies between them, by hand.
    std::int32_t transition_kind = TransitionKindValue(SceneTransitionKind::Fade);
    // Not the transition_duration_ms of the step that embeds this record: by default this is 300
    // and that one 500.
    std::int32_t transition_settings_duration_ms = 300;
    std::int32_t transition_easing = 1;
    std::int32_t transition_direction = 1;
    bool transition_swipe_in = true;
    std::wstring transition_color = kDefaultTransitionColor;
    double transition_switch_point = 0.5;
    std::wstring transition_luma_wipe_name = kDefaultLumaWipeName;
    std::wstring transition_luma_custom_image_path;
    bool transition_luma_invert = false;
    double transition_luma_softness = 0.03;
    ShaderTransitionSettingsRecord shader;
    BrowserTransitionSettingsRecord browser;
    std::wstring transition_stinger_path;
    std::int32_t transition_stinger_detected_duration_ms = 0;
    std::int32_t transition_stinger_point_type = 1;
    std::int32_t transition_stinger_point_ms = 0;
    std::int32_t transition_stinger_point_frame = 0;
    bool transition_stinger_track_matte_enabled = false;
    std::int32_t transition_stinger_matte_layout = 0;
    bool transition_stinger_invert_matte_colors = false;
    std::int32_t transition_stinger_audio_monitoring = 0;
    bool transition_stinger_fade_audio = false;
    MoveTransitionSettingsRecord move;

    bool operator==(const SceneTransitionOverrideRecord&) const = default;
};

// One step of an Auto Switcher; a new step cuts.
struct AutoSwitcherItemRecord
{
    std::wstring id;
    std::wstring auto_switcher_id;
    std::wstring scene_id;
    std::int64_t display_order = 0;
    bool is_enabled = true;
    bool starting_position_enabled = false;
    std::int32_t starting_position_ms = 0;
    std::int32_t duration_ms = 5000;
    std::int32_t transition_duration_ms = 500;
    // Needs the helper because a plain override would start as a Fade. The helper may be declared
    // further down, since default member initialisers are compiled as if the class were complete.
    SceneTransitionOverrideRecord transition = CutOverride();
    std::int32_t display_type = 0;

    bool operator==(const AutoSwitcherItemRecord&) const = default;

private:
    // A static function adds no data, so it plays no part in equality and the struct stays an
    // aggregate that can be brace-initialised.
    static SceneTransitionOverrideRecord CutOverride()
    {
        // Begins with the ordinary defaults and replaces only the name and the kind, which must
        // agree; the rest, such as the 300 ms settings duration, stays as in any new override.
        SceneTransitionOverrideRecord cut;
        cut.transition_name = L"Cut";
        cut.transition_kind = TransitionKindValue(SceneTransitionKind::Cut);
        return cut;
    }
};

// Owns its steps by value, so copying a switcher copies them too. Each step repeats the owner's id
// in auto_switcher_id, so a copy given a new id needs that field rewritten in each step. A step's
// display_order is also separate from its place in the vector: moving an element does not renumber
// it, and equality looks at both.
struct AutoSwitcherRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int32_t run_trigger = 0; // 0 to 2
    bool loop = false;
    bool start_from_selected = false;
    bool clear_overlay = false;
    bool clear_underlay = false;
    std::vector<AutoSwitcherItemRecord> items;

    bool operator==(const AutoSwitcherRecord&) const = default;
};

} // namespace Orvex::Native::Core
