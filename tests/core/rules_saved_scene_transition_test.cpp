/*
 * Exercises the rules that bring saved scene transitions, their per-kind settings and scene
 * overrides into stored form. The tests build records in memory and call the rules directly. The
 * normalizers for saved transitions and for shader, browser and move settings edit the record they
 * are given, while the override one reads one record and fills another. Numbers out of range come
 * back clamped or replaced by a fallback, whereas a bad kind, a bad easing, a blank browser
 * address or overlong CSS makes the call fail.
 */
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

// Fields not set here keep their defaults, so a test changes just what it is about. A browser
// transition built this way normalizes without a url being set, so the default url is an accepted
// one.
SavedSceneTransitionRecord Transition(SceneTransitionKind kind)
{
    SavedSceneTransitionRecord transition;
    transition.id = L"trn_a";
    transition.collection_id = L"col_main";
    transition.name = L"A";
    transition.transition_kind = TransitionKindValue(kind);
    return transition;
}

TEST(SavedSceneTransitionRulesTest, RefusesUnusableTransitions)
{
    SavedSceneTransitionRecord transition = Transition(SceneTransitionKind::Fade);
    transition.transition_kind = 11;
    EXPECT_EQ(NormalizeSavedSceneTransition(transition).code, CoreErrorCode::InvalidState);
    // The record is rebuilt before the next bad field because an earlier one left in place would
    // cause the refusal by itself.
    transition = Transition(SceneTransitionKind::Fade);
    transition.easing = 5;
    EXPECT_EQ(NormalizeSavedSceneTransition(transition).code, CoreErrorCode::InvalidState);
    transition = Transition(SceneTransitionKind::Browser);
    transition.browser.url = L"   ";
    EXPECT_EQ(NormalizeSavedSceneTransition(transition).code, CoreErrorCode::InvalidState);
    transition = Transition(SceneTransitionKind::Browser);
    // 1048577 is 1024 * 1024 + 1 characters. The message key is compared here because the code
    // InvalidState is shared by the other refusals and would not tell them apart.
    transition.browser.custom_css.assign(1048577, L'x');
    EXPECT_EQ(NormalizeSavedSceneTransition(transition).messageKey, L"native.3104e5fd263245f4");
}

TEST(SavedSceneTransitionRulesTest, RewritesIntoStoredForm)
{
    SavedSceneTransitionRecord transition = Transition(SceneTransitionKind::Browser);
    transition.name.clear();
    // The quick duration is left unset, yet ends at 30000 like the main one: with the quick flag
    // on it follows the clamped main duration.
    transition.duration_ms = 45000;
    transition.is_quick_transition = true;
    transition.direction = 9;
    // Six digits gain an opaque alpha in front and upper case, giving #FFABCDEF.
    transition.color = L"#abcdef";
    // Comparisons with NaN are false, so a plain clamp could let it through; the rule replaces it
    // with 0.5.
    transition.switch_point = std::nan("");
    transition.luma_wipe_name = L"  ";
    transition.luma_softness = 2.0;
    transition.stinger_track_matte_enabled = true;
    transition.stinger_matte_layout = 3;
    // Being the default wins over being inactive: the record comes out active.
    transition.is_default = true;
    transition.is_active = false;
    transition.move.move_matched_curve = 20.0;
    ASSERT_TRUE(NormalizeSavedSceneTransition(transition).Succeeded());
    // The replacement name is left open; the rule is that a stored transition is never nameless.
    EXPECT_FALSE(transition.name.empty());
    EXPECT_EQ(transition.duration_ms, 30000);
    EXPECT_EQ(transition.quick_duration_ms, 30000);
    EXPECT_EQ(transition.direction, 1);
    EXPECT_EQ(transition.color, L"#FFABCDEF");
    EXPECT_EQ(transition.switch_point, 0.5);
    EXPECT_EQ(transition.luma_wipe_name, L"Linear Horizontal");
    EXPECT_EQ(transition.luma_softness, 1.0);
    EXPECT_FALSE(transition.stinger_track_matte_enabled);
    EXPECT_EQ(transition.stinger_matte_layout, 0);
    EXPECT_TRUE(transition.is_active);
    EXPECT_EQ(transition.move.move_matched_curve, 8.0);
}

TEST(SavedSceneTransitionRulesTest, DurationsByKind)
{
    EXPECT_EQ(NormalizedSceneTransitionDuration(TransitionKindValue(SceneTransitionKind::Cut), 300), 0);
    EXPECT_EQ(NormalizedSceneTransitionDuration(TransitionKindValue(SceneTransitionKind::Fade), 70000), 60000);
    // A negative duration lands on the maximum of 60000, not on 0.
    EXPECT_EQ(NormalizedSceneTransitionDuration(TransitionKindValue(SceneTransitionKind::Fade), -1), 60000);
    EXPECT_EQ(NormalizedQuickTransitionDuration(TransitionKindValue(SceneTransitionKind::Cut), true, 100, 0), 0);
    // The third argument is the quick duration and the fourth the main one. A quick duration of 0
    // falls back to 250; without the quick flag the result is 0 even though both are set.
    EXPECT_EQ(NormalizedQuickTransitionDuration(TransitionKindValue(SceneTransitionKind::Fade), true, 0, 250), 250);
    EXPECT_EQ(NormalizedQuickTransitionDuration(TransitionKindValue(SceneTransitionKind::Fade), false, 100, 250), 0);
}

TEST(SavedSceneTransitionRulesTest, SettingsClampIntoTheirRanges)
{
    ShaderTransitionSettingsRecord shader;
    // An unknown preset falls back to 1 instead of being clamped to the nearest one, while the
    // sample count 1 is raised to its minimum of 2.
    shader.shader_preset = 18;
    shader.shader_swap_depth = std::nan("");
    shader.shader_diffuse_samples = 1;
    shader.shader_page_color = L"white";
    NormalizeShaderTransitionSettings(shader);
    EXPECT_EQ(shader.shader_preset, 1);
    EXPECT_EQ(shader.shader_swap_depth, 3.0);
    EXPECT_EQ(shader.shader_diffuse_samples, 2);
    EXPECT_EQ(shader.shader_page_color, L"#FFFFFFFF");

    BrowserTransitionSettingsRecord browser;
    browser.frame_rate = 0;
    browser.page_permission_level = 9;
    browser.invert_matte_colors = true;
    browser.audio_volume_percent = 150.0;
    NormalizeBrowserTransitionSettings(browser);
    EXPECT_EQ(browser.frame_rate, 1);
    EXPECT_EQ(browser.page_permission_level, 5);
    EXPECT_FALSE(browser.invert_matte_colors);
    EXPECT_EQ(browser.audio_volume_percent, 100.0);

    MoveTransitionSettingsRecord move;
    // The same bad value 16 becomes 11 for appearing and 13 for disappearing items, so the
    // fallback belongs to the field and must not be shared.
    move.move_appearing_position = 16;
    move.move_disappearing_position = 16;
    move.move_matched_easing_function = 10;
    // The delay stops at 99, so a full 100 percent is not reachable.
    move.move_appearing_delay_percent = 100.0;
    NormalizeMoveTransitionSettings(move);
    EXPECT_EQ(move.move_appearing_position, 11);
    EXPECT_EQ(move.move_disappearing_position, 13);
    EXPECT_EQ(move.move_matched_easing_function, 1);
    EXPECT_EQ(move.move_appearing_delay_percent, 99.0);
}

TEST(SavedSceneTransitionRulesTest, OverrideNormalizesThroughTheSavedRules)
{
    SceneTransitionOverrideRecord stored;
    stored.transition_kind = TransitionKindValue(SceneTransitionKind::Fade);
    stored.transition_color = L"#000000";
    SceneTransitionOverrideRecord out;
    ASSERT_TRUE(NormalizeSceneTransitionOverride(stored, out).Succeeded());
    EXPECT_EQ(out.transition_color, L"#FF000000");
    // Equality compares the text as stored: #000000 and #FF000000 differ although one is the
    // normalized form of the other.
    EXPECT_FALSE(SceneTransitionOverridesEqual(stored, out));
    // Together with the refused 5 above, this shows that easing is rejected on both sides of its
    // range, never clamped.
    stored.transition_easing = 0;
    EXPECT_TRUE(NormalizeSceneTransitionOverride(stored, out).Failed());
}

TEST(SavedSceneTransitionRulesTest, ExistenceLookup)
{
    DomainSnapshot snapshot;
    SavedSceneTransitionRecord transition = Transition(SceneTransitionKind::Fade);
    transition.is_active = false;
    snapshot.saved_scene_transitions.push_back(transition);
    // The last argument asks for active transitions. The inactive record is found without it and
    // missed with it. Ids match case-sensitively.
    EXPECT_TRUE(SavedSceneTransitionExists(snapshot, L"trn_a", false));
    EXPECT_FALSE(SavedSceneTransitionExists(snapshot, L"trn_a", true));
    EXPECT_FALSE(SavedSceneTransitionExists(snapshot, L"TRN_A", false));
}

} // namespace
} // namespace Orvex::Native::Core
