/*
 * Checks helpers that work on plain records, with no session running: turning a scene's transition
 * override into a saved-transition record, building the cache key of a stinger clip, and picking
 * the first overlay or underlay channel of a collection. Each test fills records in memory and
 * compares the whole result, so the exact key text and the tie-breaking order are part of what is
 * fixed here. A setting left out of the conversion or the key would show up as a mismatch.
 */
#include "runtime/session/transitions/TransitionRecordHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native;

// Both records are filled by hand and compared as a whole. The id comes from the second argument,
// not from the override. A new transition setting needs a line on both sides here, or its copying
// goes unchecked.
TEST(TransitionOverrideAsTransitionRecord, CarriesEverySettingUnderTheGivenId)
{
    Core::SceneTransitionOverrideRecord override;
    override.transition_name = L"Sting";
    override.transition_kind = 6;
    override.transition_settings_duration_ms = 1800;
    override.transition_easing = 4;
    override.transition_direction = 2;
    override.transition_swipe_in = false;
    override.transition_color = L"#FF00FF00";
    override.transition_switch_point = 0.3;
    override.transition_luma_wipe_name = L"Clock";
    override.transition_luma_custom_image_path = L"/w.png";
    override.transition_luma_invert = true;
    override.transition_luma_softness = 0.2;
    override.shader.shader_preset = 5;
    override.browser.url = L"https://example.org/t";
    override.transition_stinger_path = L"/s.mov";
    // The detected duration, the point in milliseconds, the point frame and the transition
    // duration all have different values, so mixing up two of them makes the comparison fail.
    override.transition_stinger_detected_duration_ms = 2100;
    override.transition_stinger_point_type = 2;
    override.transition_stinger_point_ms = 700;
    override.transition_stinger_point_frame = 21;
    override.transition_stinger_track_matte_enabled = true;
    override.transition_stinger_matte_layout = 1;
    override.transition_stinger_invert_matte_colors = true;
    override.transition_stinger_audio_monitoring = 2;
    override.transition_stinger_fade_audio = true;
    override.move.move_scale_type = 9;

    Core::SavedSceneTransitionRecord expected;
    expected.id = L"item7";
    expected.name = L"Sting";
    expected.transition_kind = 6;
    expected.duration_ms = 1800;
    expected.easing = 4;
    expected.direction = 2;
    expected.swipe_in = false;
    expected.color = L"#FF00FF00";
    expected.switch_point = 0.3;
    expected.luma_wipe_name = L"Clock";
    expected.luma_custom_image_path = L"/w.png";
    expected.luma_invert = true;
    expected.luma_softness = 0.2;
    // The shader, browser and move groups are expected to carry over as whole structures, so
    // setting one member of each above is enough to show that the group was copied.
    expected.shader = override.shader;
    expected.browser = override.browser;
    expected.stinger_path = L"/s.mov";
    expected.stinger_detected_duration_ms = 2100;
    expected.stinger_point_type = 2;
    expected.stinger_point_ms = 700;
    expected.stinger_point_frame = 21;
    expected.stinger_track_matte_enabled = true;
    expected.stinger_matte_layout = 1;
    expected.stinger_invert_matte_colors = true;
    expected.stinger_audio_monitoring = 2;
    expected.stinger_fade_audio = true;
    expected.move = override.move;
    EXPECT_EQ(Runtime::TransitionOverrideAsTransitionRecord(override, L"item7"), expected);
}

// The key joins its parts with bars in a fixed order: id, path, duration, point type, point in
// milliseconds, point frame, matte enabled, matte layout, matte inverted, then frame rate
// numerator and denominator. Two clips that differ in one of these get different keys.
TEST(VisibilityStingerClipCacheKey, NamesEverythingTheClipDependsOn)
{
    Core::SavedSceneTransitionRecord transition;
    transition.id = L"trn_1";
    transition.stinger_path = L"/a.mov";
    transition.duration_ms = 800;
    transition.stinger_point_type = 1;
    transition.stinger_point_ms = 400;
    Graphics::GraphicsSessionSnapshot graphics;
    graphics.frameRateNumerator = 30000;
    graphics.frameRateDenominator = 1001;
    // A duration argument of 0 means that none is given, so the record's own 800 ms goes into the
    // key.
    EXPECT_EQ(Runtime::VisibilityStingerClipCacheKey(transition, 0, graphics),
              L"trn_1|/a.mov|800|1|400|0|0|0|0|30000|1001");
    // A duration argument above 0 replaces the record's: 1200 appears where 800 stood, and the
    // rest of the key is unchanged.
    EXPECT_EQ(Runtime::VisibilityStingerClipCacheKey(transition, 1200, graphics),
              L"trn_1|/a.mov|1200|1|400|0|0|0|0|30000|1001");
    // With no duration in the record and none in the argument, the key falls back to 300.
    transition.duration_ms = 0;
    transition.stinger_track_matte_enabled = true;
    transition.stinger_matte_layout = 2;
    transition.stinger_invert_matte_colors = true;
    // The frame is written as an unsigned 32-bit number, so -1 appears as 4294967295.
    transition.stinger_point_frame = -1;
    graphics.frameRateNumerator = 60;
    graphics.frameRateDenominator = 1;
    EXPECT_EQ(Runtime::VisibilityStingerClipCacheKey(transition, 0, graphics),
              L"trn_1|/a.mov|300|1|400|4294967295|1|2|1|60|1");
}

// The lowest display order wins, and equal orders are settled by channel id. Records are added out
// of order, so returning the first one inserted would fail.
TEST(FirstChannelId, OrdersByDisplayOrderThenChannelIdThenRecordId)
{
    Core::DomainSnapshot domain;
    // Captures the snapshot by reference, so later calls add to the same domain and the next
    // lookup sees the new rows as well.
    const auto overlay = [&](std::wstring id, std::wstring collection, std::wstring channel, std::int64_t order)
    {
        Core::OverlayChannelRecord record;
        record.id = std::move(id);
        record.collection_id = std::move(collection);
        record.channel_id = std::move(channel);
        record.display_order = order;
        domain.overlay_channels.push_back(record);
    };
    overlay(L"r1", L"col", L"B", 0);
    overlay(L"r2", L"col", L"A", 0);
    overlay(L"r3", L"col", L"0", 1);
    overlay(L"r4", L"other", L"0", -5);
    // r1 and r2 tie at order 0, and A sorts before B. r4 has the lowest order, -5, but belongs to
    // another collection and must not count.
    EXPECT_EQ(Runtime::FirstOverlayChannelId(domain, L"col"), L"A");
    overlay(L"r5", L"col", L"AA", -1);
    overlay(L"r6", L"col", L"A", -1);
    // Now r5 and r6 lead with order -1. A sorts before AA because it is its prefix, so the answer
    // is A again, this time from r6.
    EXPECT_EQ(Runtime::FirstOverlayChannelId(domain, L"col"), L"A");
    // A collection without channels gives an empty id, not an error.
    EXPECT_EQ(Runtime::FirstOverlayChannelId(domain, L"none"), L"");

    const auto underlay = [&](std::wstring id, std::wstring channel, std::int64_t order)
    {
        Core::UnderlayChannelRecord record;
        record.id = std::move(id);
        record.collection_id = L"col";
        record.channel_id = std::move(channel);
        record.display_order = order;
        domain.underlay_channels.push_back(record);
    };
    underlay(L"u2", L"U", 3);
    underlay(L"u1", L"U", 3);
    underlay(L"u3", L"V", 2);
    // V wins with display order 2 against 3, although U sorts before it by channel id.
    EXPECT_EQ(Runtime::FirstUnderlayChannelId(domain, L"col"), L"V");
}

} // namespace
