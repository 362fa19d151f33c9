/*
 * Exercises the scene zoom code at three levels: reading a source's settings into clamped values,
 * resolving a zoom frame by frame, and turning display pointer input into commands. A Registry
 * holds the state between frames: Queue stores a command under its source id, and the next Resolve
 * of that source applies it, moves the animation to the given time and returns scale, centre,
 * screen point and marker. BuildDisplayCommands and CanApplyPreviewCommand work from a
 * SceneRenderState and need no Registry. Within a test the order and the times of the calls decide
 * the result, because an instance measures a frame from the Resolve before it.
 */
#include "runtime/graphics/composition/SceneZoomSources.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::SceneZoomSources;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;

// Type 77 is what makes this a zoom source, not its id. The default id equals the one in
// MakeCommand, so a queued command reaches this source without either side naming it.
SceneRenderSource ZoomSource(std::vector<SceneRenderSourceSetting> settings, std::wstring id = L"zoom")
{
    SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = 77;
    source.settings = std::move(settings);
    return source;
}

// Type 12 is no zoom type: stack entries for this source have no zoomSource, and a command aimed
// at it is refused.
SceneRenderSource PlainSource(std::wstring id)
{
    SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = 12;
    return source;
}

// The parent group and the spotlight flag keep their defaults, so an item starts at top level;
// tests that need a child or a spotlit item set these afterwards.
SceneRenderItem Item(std::wstring id, std::wstring sourceId, std::int64_t order, bool visible = true)
{
    SceneRenderItem item;
    item.id = std::move(id);
    item.sourceId = std::move(sourceId);
    item.displayOrder = order;
    item.visible = visible;
    return item;
}

// The source id is the last parameter here but the first member of Command, and the braces fill
// the members in their declared order. Reordering that struct would silently change what these
// values mean.
Command MakeCommand(std::uint32_t kind, double value = 0.0, double x = 0.0, double y = 0.0,
                    std::wstring sourceId = L"zoom")
{
    return Command{std::move(sourceId), kind, value, x, y};
}

// The preview scene "scene" on layout "layout", 1920 x 1080: a camera below an enabled
// zoom source, with display pointer input on.
SceneRenderState PreviewState(std::vector<SceneRenderSourceSetting> zoomSettings = {Flag(L"zoomEnabled", true)})
{
    // Commands are admitted only while this switch is on, previewSceneId names the scene and the
    // layout ids match. Tests break one of these at a time to see a command refused.
    SceneRenderState state;
    state.displayPointerInputEnabled = true;
    state.layoutId = L"layout";
    state.previewSceneId = L"scene";
    state.sources.push_back(PlainSource(L"camera"));
    state.sources.push_back(ZoomSource(std::move(zoomSettings)));
    SceneRenderScene scene;
    scene.id = L"scene";
    scene.layoutId = L"layout";
    scene.width = 1920;
    scene.height = 1080;
    // The zoom item sits at index 1, and later tests edit items[1] on that assumption.
    scene.items = {Item(L"i-camera", L"camera", 0), Item(L"i-zoom", L"zoom", 1)};
    state.scenes.push_back(std::move(scene));
    return state;
}

// A display 2000 x 1080 showing the preview: the canvas sits at x 40..1960.
DisplayInput PreviewDisplay(std::uint32_t eventKind, double x, double y, std::int32_t wheel = 0)
{
    // The canvas fits at scale 1 and leaves (2000 - 1920) / 2 = 40 pixels on each side, so display
    // x 520 is canvas x 480. Both displayKind 1 and feed.kind 1 are needed: with either at 2 no
    // commands are built. The feed's scene id stays at its default, which still leads to the
    // preview scene.
    DisplayInput input;
    input.displayKind = 1;
    input.feed.kind = 1;
    input.width = 2000;
    input.height = 1080;
    input.eventKind = eventKind;
    input.x = x;
    input.y = y;
    input.wheelDelta = wheel;
    return input;
}

// Other tests rely on these numbers without setting them, such as the zoom of 2.0, the wheel step
// of 0.2 and the 180 and 320 ms animations. A changed default moves their expected values too.
TEST(SceneZoomSources, ASourceWithoutSettingsHasTheDefaults)
{
    const Settings settings = BuildSettings(ZoomSource({}));
    EXPECT_FALSE(settings.zoomEnabled);
    EXPECT_EQ(settings.anchor, Anchor::CursorFollow);
    EXPECT_EQ(settings.zoomFactor, 2.0);
    EXPECT_EQ(settings.wheelZoomInStep, 0.2);
    EXPECT_EQ(settings.wheelZoomOutStep, 0.2);
    EXPECT_EQ(settings.wheelZoomMinimum, 1.0);
    EXPECT_EQ(settings.wheelZoomMaximum, 5.0);
    EXPECT_EQ(settings.animationInMilliseconds, 180u);
    EXPECT_EQ(settings.animationOutMilliseconds, 320u);
    EXPECT_EQ(settings.followSpeed, 8.0);
    EXPECT_TRUE(settings.centerCursorUntilEdge);
    EXPECT_EQ(settings.mouseIdleTimeoutMilliseconds, 0u);
    EXPECT_FALSE(settings.showCursorMarker);
    EXPECT_FALSE(settings.showMarkerWhenNotZoomed);
    EXPECT_EQ(settings.markerColor, 0xff0000ffu);
    EXPECT_EQ(settings.markerSize, 26u);
    EXPECT_EQ(settings.markerThickness, 4u);

    // With zoom off the scale stays at 1.0, yet the marker's colour, size and thickness are filled
    // in, so they can be read from an inactive result as well.
    const ResolvedZoom resolved = Registry{}.Resolve(ZoomSource({}), L"key", 0.0, 1920, 1080);
    EXPECT_FALSE(resolved.active);
    EXPECT_EQ(resolved.scale, 1.0);
    EXPECT_EQ(resolved.markerColor, 0xff0000ffu);
    EXPECT_EQ(resolved.markerSize, 26u);
    EXPECT_EQ(resolved.markerThickness, 4u);
}

// A number out of range moves to the nearest limit, while a value that cannot be used falls back
// to the default: a zoomFactor of 20 becomes 8, but NaN becomes 2.
TEST(SceneZoomSources, SettingsAreClampedIntoTheirRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Settings low = BuildSettings(ZoomSource({Real(L"zoomFactor", 0.5), Real(L"wheelZoomInStep", 0.0),
                                                   Real(L"wheelZoomOutStep", -1.0), Real(L"wheelZoomMinimum", 1.0),
                                                   Real(L"wheelZoomMaximum", 1.0), Int(L"animationInMilliseconds", -5),
                                                   Int(L"animationOutMilliseconds", 0), Real(L"followSpeed", 0.0),
                                                   Int(L"mouseIdleTimeoutMilliseconds", -1), Int(L"markerSize", 3),
                                                   Int(L"markerThickness", 0)}));
    EXPECT_EQ(low.zoomFactor, 1.0);
    EXPECT_EQ(low.wheelZoomInStep, 0.01);
    EXPECT_EQ(low.wheelZoomOutStep, 0.01);
    // The maximum is kept at least 0.1 above the minimum, so 1.0 and 1.0 become 1.0 and 1.1 and
    // the wheel keeps some room to move.
    EXPECT_DOUBLE_EQ(low.wheelZoomMaximum, 1.1);
    EXPECT_EQ(low.animationInMilliseconds, 0u);
    EXPECT_EQ(low.animationOutMilliseconds, 0u);
    EXPECT_EQ(low.followSpeed, 0.1);
    EXPECT_EQ(low.mouseIdleTimeoutMilliseconds, 0u);
    EXPECT_EQ(low.markerSize, 6u);
    EXPECT_EQ(low.markerThickness, 1u);

    const Settings high = BuildSettings(ZoomSource(
        {Real(L"zoomFactor", 20.0), Real(L"wheelZoomInStep", 5.0), Real(L"wheelZoomMinimum", 30.0),
         Real(L"wheelZoomMaximum", 50.0), Int(L"animationInMilliseconds", 9000), Real(L"animationOutMilliseconds", 6000.0),
         Real(L"followSpeed", 100.0), Int(L"mouseIdleTimeoutMilliseconds", 100000), Int(L"markerSize", 12),
         Int(L"markerThickness", 10), Text(L"markerColor", L"#00FF00")}));
    EXPECT_EQ(high.zoomFactor, 8.0);
    EXPECT_EQ(high.wheelZoomInStep, 2.0);
    // The minimum stops at 19, not at 20, which leaves room for a maximum above it.
    EXPECT_EQ(high.wheelZoomMinimum, 19.0);
    EXPECT_EQ(high.wheelZoomMaximum, 20.0);
    EXPECT_EQ(high.animationInMilliseconds, 5000u);
    EXPECT_EQ(high.animationOutMilliseconds, 5000u); // a whole double reads as an integer
    EXPECT_EQ(high.followSpeed, 40.0);
    EXPECT_EQ(high.mouseIdleTimeoutMilliseconds, 60000u);
    EXPECT_EQ(high.markerSize, 12u);
    EXPECT_EQ(high.markerThickness, 5u);
    // The text gives red, green and blue; alpha is the lowest byte and becomes FF when the text
    // leaves it out.
    EXPECT_EQ(high.markerColor, 0x00FF00FFu);

    // Unusable values take their defaults.
    const Settings unusable = BuildSettings(ZoomSource({Real(L"zoomFactor", nan), Real(L"markerSize", 7.5)}));
    EXPECT_EQ(unusable.zoomFactor, 2.0);
    // 7.5 has a fraction and cannot stand for an integer setting, so the result is the default 26
    // and not a rounded 7 or 8. The whole 6000.0 above was read and then clamped.
    EXPECT_EQ(unusable.markerSize, 26u);
}

// Matching trims outer white space and ignores case, but the inner space counts, so "cursorstatic"
// is an unknown text. Unknown and empty texts give the same anchor as a missing setting.
TEST(SceneZoomSources, AnchorTextsSelectTheirAnchor)
{
    const struct
    {
        const wchar_t* text;
        Anchor anchor;
    } cases[] = {
        {L"  Canvas CENTER \t", Anchor::CanvasCenter}, {L"center", Anchor::CanvasCenter},
        {L"CURSOR STATIC", Anchor::CursorStatic},      {L"cursor follow", Anchor::CursorFollow},
        {L"cursorstatic", Anchor::CursorFollow},       {L"", Anchor::CursorFollow},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuildSettings(ZoomSource({Text(L"anchor", c.text)})).anchor, c.anchor) << c.text;
    }
}

// The zoom level has one owner at a time: the setting until the first wheel step, then the wheel,
// and the setting again after Remove.
TEST(SceneZoomSources, WheelStepsStopAtTheRangeAndOverrideTheZoomFactor)
{
    Registry registry;
    SceneRenderSource source = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.0, 1, 1).scale, 2.0);
    // Twenty steps of 0.2 from 2.0 would reach 6.0, but the default maximum holds the zoom at 5.0.
    // The next Resolve applies all of them, and the scale changes at once, without an animation.
    for (int i = 0; i < 20; ++i)
    {
        registry.Queue(MakeCommand(ZoomStep, 1.0));
    }
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.1, 1, 1).scale, 5.0);

    // The sign of the value gives the direction and its size is ignored: -3.0 is a single step of
    // 0.2, from 5.0 to 4.8.
    registry.Queue(MakeCommand(ZoomStep, -3.0));
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.2, 1, 1).scale, 4.8);
    // The wheel owns the zoom from now on: the zoom factor setting no longer resets it.
    source.settings.push_back(Real(L"zoomFactor", 3.0));
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.3, 1, 1).scale, 4.8);
    // Thirty steps of 0.2 down from 4.8 would end below zero, so it is the minimum of 1.0 that
    // stops the zoom.
    for (int i = 0; i < 30; ++i)
    {
        registry.Queue(MakeCommand(ZoomStep, -1.0));
    }
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.4, 1, 1).scale, 1.0);

    // Removing the source forgets the wheel zoom.
    registry.Remove(L"zoom");
    // The zoomFactor of 3.0 added above takes effect here, now that no wheel zoom stands before
    // it.
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.5, 1, 1).scale, 3.0);
}

TEST(SceneZoomSources, TheZoomFactorFollowsItsSettingUntilTheWheelIsUsed)
{
    Registry registry;
    EXPECT_DOUBLE_EQ(registry.Resolve(ZoomSource({Flag(L"zoomEnabled", true)}), L"k", 0.0, 1, 1).scale, 2.0);
    // Each call passes new settings to the same instance, so a changed factor has to reach a zoom
    // that is already running. The scale jumps there within one 0.1 s frame: the in and out
    // animations belong to switching zoom on and off.
    const auto scaleWith = [&registry](double factor, double minimum, double maximum, double time) {
        return registry
            .Resolve(ZoomSource({Flag(L"zoomEnabled", true), Real(L"zoomFactor", factor),
                                 Real(L"wheelZoomMinimum", minimum), Real(L"wheelZoomMaximum", maximum)}),
                     L"k", time, 1, 1)
            .scale;
    };
    EXPECT_DOUBLE_EQ(scaleWith(6.0, 1.0, 8.0, 0.1), 6.0);
    // Kept within the wheel range.
    EXPECT_DOUBLE_EQ(scaleWith(6.0, 1.0, 5.0, 0.2), 5.0);
    // A factor below the wheel minimum is raised to it. The limit leaves no trace in the instance,
    // as the next call gets its 4.0 unchanged.
    EXPECT_DOUBLE_EQ(scaleWith(2.0, 3.0, 5.0, 0.3), 3.0);
    EXPECT_DOUBLE_EQ(scaleWith(4.0, 1.0, 5.0, 0.4), 4.0);
}

TEST(SceneZoomSources, EnablingZoomAnimatesInAndDisablingAnimatesOut)
{
    Registry registry;
    const SceneRenderSource off = ZoomSource({Text(L"anchor", L"center")});
    const SceneRenderSource on = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    // This frame with zoom off is needed. An instance first seen with zoom on starts at full zoom
    // and would show no animation.
    EXPECT_FALSE(registry.Resolve(off, L"k", 1.0, 1, 1).active);

    // Half of 180 ms: smoothstep(0.5) is 0.5 of the way from 1 to 2.
    ResolvedZoom half = registry.Resolve(on, L"k", 1.09, 1, 1);
    EXPECT_TRUE(half.active);
    EXPECT_NEAR(half.scale, 1.5, 1e-9);
    EXPECT_NEAR(registry.Resolve(on, L"k", 1.18, 1, 1).scale, 2.0, 1e-9);

    // Out over 320 ms; a long pause between frames counts as 0.25 s.
    const ResolvedZoom out = registry.Resolve(off, L"k", 60.0, 1, 1);
    // 250 of the 320 ms are used up, which leaves p = 0.21875. Smoothstep turns that into about
    // 0.123, so the scale is near 1.123. The remaining 70 ms fit into the next frame of 0.1 s,
    // which ends the zoom.
    const double p = 1.0 - 0.25 / 0.32;
    EXPECT_TRUE(out.active);
    EXPECT_NEAR(out.scale, 1.0 + (3.0 - 2.0 * p) * p * p, 1e-9);
    EXPECT_FALSE(registry.Resolve(off, L"k", 60.1, 1, 1).active);
}

// Resolve compares the time with the last one seen for the same key. An earlier time drops that
// instance's state, and the result is then the same as for a new key.
TEST(SceneZoomSources, AFirstResolveWithZoomOnStartsAtFullZoomAndTimeRunningBackwardsRestarts)
{
    Registry registry;
    const SceneRenderSource off = ZoomSource({Text(L"anchor", L"center")});
    const SceneRenderSource on = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    EXPECT_DOUBLE_EQ(registry.Resolve(on, L"k", 5.0, 1, 1).scale, 2.0);

    // This second counts as 0.25 s, short of the 320 ms needed, so the zoom is still active; the
    // next frame finishes it.
    EXPECT_TRUE(registry.Resolve(off, L"k", 6.0, 1, 1).active); // zooming out
    EXPECT_FALSE(registry.Resolve(off, L"k", 7.0, 1, 1).active);
    // Back in time: a fresh runtime, so no zoom-in animation.
    EXPECT_DOUBLE_EQ(registry.Resolve(on, L"k", 2.0, 1, 1).scale, 2.0);

    // A negative or non-finite time counts as 0, which is before 2 s: another restart.
    EXPECT_FALSE(registry.Resolve(off, L"k", -3.0, 1, 1).active);
    // The restart left the instance off at time 0, so 0.09 s is half of the 180 ms zoom-in.
    const ResolvedZoom animating = registry.Resolve(on, L"k", 0.09, 1, 1);
    EXPECT_NEAR(animating.scale, 1.5, 1e-9);
    // NaN is time 0 too: no time passed since the last frame, so nothing animates yet.
    registry.Resolve(off, L"other", 0.0, 1, 1);
    EXPECT_FALSE(registry.Resolve(on, L"other", std::numeric_limits<double>::quiet_NaN(), 1, 1).active);
}

// Animation progress belongs to the key: "a" was seen off and is halfway in, while "b" is new at
// the same moment and starts at full zoom.
TEST(SceneZoomSources, InstancesAnimateApartAndAnotherSourceUnderAKeyRestartsIt)
{
    Registry registry;
    const SceneRenderSource off = ZoomSource({Text(L"anchor", L"center")});
    const SceneRenderSource on = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    registry.Resolve(off, L"a", 0.0, 1, 1);
    EXPECT_NEAR(registry.Resolve(on, L"a", 0.09, 1, 1).scale, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(registry.Resolve(on, L"b", 0.09, 1, 1).scale, 2.0);

    const SceneRenderSource second = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")}, L"second");
    // Had "a" kept its progress, 0.1 of 0.18 s would give a scale near 1.58. The different source
    // id discards it.
    EXPECT_DOUBLE_EQ(registry.Resolve(second, L"a", 0.1, 1, 1).scale, 2.0);
    // An empty key stands for the source id.
    registry.Resolve(off, L"", 0.0, 1, 1);
    // The key "zoom" finds the state stored under the empty key, so this is a second frame and not
    // a fresh start at 2.0.
    EXPECT_NEAR(registry.Resolve(on, L"zoom", 0.09, 1, 1).scale, 1.5, 1e-9);
}

// At a zoom of 2 the view covers half the source, so with centerCursorUntilEdge on the centre
// stays between 0.25 and 0.75, and (0.1, 0.8) becomes (0.25, 0.75). The screen point has no such
// limit.
TEST(SceneZoomSources, CursorAnchorsPlaceTheCentreAndTheScreenPoint)
{
    struct Case
    {
        const wchar_t* anchor;
        bool edge;
        double centerX, centerY, screenX, screenY;
    };
    // The cursor is known at (0.1, 0.8) when zoom is switched on after 0.2 s, then moves
    // to (0, 0.9) for a 0.1 s frame. A follow moves the focus from the centre towards the
    // cursor by k each frame, at most 0.92 of the way.
    const double k1 = 0.92; // 1 - exp(-0.2 * 12.8) is above the limit
    // The rate is 1.35 * 8.0 + 2.0 = 12.8, with 8.0 the default followSpeed. Over 0.2 s it would
    // give about 0.923, hence the limit in k1; over 0.1 s it gives about 0.722 and applies as it
    // is.
    const double k2 = 1.0 - std::exp(-0.1 * (1.35 * 8.0 + 2.0));
    const double stepX = 0.5 + k1 * (0.1 - 0.5);
    const double stepY = 0.5 + k1 * (0.8 - 0.5);
    // In x the focus goes from 0.5 to 0.132 and then to about 0.037; in y from 0.5 to 0.776 and
    // then to about 0.866.
    const double followX = stepX + k2 * (0.0 - stepX);
    const double followY = stepY + k2 * (0.9 - stepY);
    // The static rows keep the cursor as it was when zoom went on, so the later move leaves them
    // unchanged. The two follow rows differ in the centre alone: without the edge rule it equals
    // the screen point.
    const Case cases[] = {
        {L"canvas center", true, 0.5, 0.5, 0.5, 0.5},
        {L"cursor static", true, 0.25, 0.75, 0.5, 0.5}, // kept half a view inside the source
        {L"cursor static", false, 0.1, 0.8, 0.5, 0.5},
        {L"cursor follow", false, followX, followY, followX, followY},
        {L"cursor follow", true, 0.25, 0.75, followX, followY},
    };
    for (const Case& c : cases)
    {
        Registry registry;
        std::vector<SceneRenderSourceSetting> settings = {Text(L"anchor", c.anchor),
                                                          Flag(L"centerCursorUntilEdge", c.edge)};
        // This frame with zoom off gives the next one its 0.2 s to measure. Without it the next
        // frame would have none before it, and the first follow step would not match k1.
        registry.Resolve(ZoomSource(settings), L"k", 0.0, 1, 1);
        // The cursor has to be queued before the Resolve that switches zoom on, because the anchor
        // is the cursor known at that moment.
        registry.Queue(MakeCommand(SetCursor, 0.0, 0.1, 0.8));
        settings.push_back(Flag(L"zoomEnabled", true));
        registry.Resolve(ZoomSource(settings), L"k", 0.2, 1, 1);
        registry.Queue(MakeCommand(SetCursor, 0.0, -4.0, 0.9)); // clamped to 0
        const ResolvedZoom zoom = registry.Resolve(ZoomSource(settings), L"k", 0.3, 1, 1);
        EXPECT_NEAR(zoom.centerX, c.centerX, 1e-9) << c.anchor << c.edge;
        EXPECT_NEAR(zoom.centerY, c.centerY, 1e-9) << c.anchor << c.edge;
        EXPECT_NEAR(zoom.screenX, c.screenX, 1e-9) << c.anchor << c.edge;
        EXPECT_NEAR(zoom.screenY, c.screenY, 1e-9) << c.anchor << c.edge;
    }
}

// Turning the follow off puts the zoom back at the cursor position where it began, with the screen
// point in the middle.
TEST(SceneZoomSources, ToggleFollowHoldsTheZoomAtItsAnchor)
{
    Registry registry;
    const SceneRenderSource source = ZoomSource({Flag(L"zoomEnabled", true), Flag(L"centerCursorUntilEdge", false)});
    registry.Queue(MakeCommand(SetCursor, 0.0, 0.3, 0.3));
    registry.Resolve(source, L"k", 0.0, 1, 1);
    registry.Queue(MakeCommand(ToggleFollow));
    // The toggle and this move are applied in the same frame. A zoom that still followed would
    // leave 0.3 on its way to 0.9.
    registry.Queue(MakeCommand(SetCursor, 0.0, 0.9, 0.9));
    ResolvedZoom held = registry.Resolve(source, L"k", 0.1, 1, 1);
    EXPECT_NEAR(held.centerX, 0.3, 1e-12);
    EXPECT_EQ(held.screenX, 0.5);
    registry.Queue(MakeCommand(ToggleFollow));
    const ResolvedZoom following = registry.Resolve(source, L"k", 0.2, 1, 1);
    // The follow resumes towards the cursor set while the zoom was held, so moves are recorded
    // during a hold too.
    EXPECT_GT(following.centerX, 0.3);
    EXPECT_EQ(following.centerX, following.screenX);
}

TEST(SceneZoomSources, AnIdlePointerReturnsAFollowingZoomToItsAnchor)
{
    Registry registry;
    const SceneRenderSource source = ZoomSource(
        {Flag(L"zoomEnabled", true), Int(L"mouseIdleTimeoutMilliseconds", 2000), Flag(L"centerCursorUntilEdge", false)});
    registry.Resolve(source, L"k", 0.0, 1, 1); // anchor (0.5, 0.5): no cursor known yet
    registry.Queue(MakeCommand(SetCursor, 0.0, 0.8, 0.3));
    const ResolvedZoom moving = registry.Resolve(source, L"k", 0.1, 1, 1);
    EXPECT_GT(moving.screenX, 0.5);
    EXPECT_EQ(moving.centerX, moving.screenX);

    // A move below the threshold is no activity.
    registry.Queue(MakeCommand(SetCursor, 0.0, 0.8001, 0.3));
    // 1.9 s have passed since the move at 0.1, still within the timeout of 2 s.
    const ResolvedZoom awake = registry.Resolve(source, L"k", 2.0, 1, 1);
    EXPECT_GT(awake.screenX, 0.5);
    // This is 2.1 s after the real move but just 0.2 s after the tiny one, so the zoom would still
    // follow if 0.0001 counted as activity. The idle time is the full time passed: with frames cut
    // to 0.25 s, as in the animation, the timeout would not be reached yet.
    const ResolvedZoom idle = registry.Resolve(source, L"k", 2.2, 1, 1);
    EXPECT_EQ(idle.centerX, 0.5);
    EXPECT_EQ(idle.centerY, 0.5);
    EXPECT_EQ(idle.screenX, 0.5);
    EXPECT_EQ(idle.screenY, 0.5);

    // A move from 0.8 to 0.7 is large enough to count, and the follow resumes in the frame that
    // applies it.
    registry.Queue(MakeCommand(SetCursor, 0.0, 0.7, 0.3));
    EXPECT_GT(registry.Resolve(source, L"k", 2.3, 1, 1).screenX, 0.5);
}

// The intensity rises over 80 ms, holds for 300 ms and falls over 220 ms. At 1.49 half of the fall
// is over, which gives 0.5; at 1.599 there is 0.001 / 0.22 left, and at 1.6 the marker is gone.
TEST(SceneZoomSources, AMarkerPulseFadesInAndOut)
{
    Registry registry;
    const SceneRenderSource source =
        ZoomSource({Flag(L"zoomEnabled", true), Flag(L"showCursorMarker", true), Int(L"markerSize", 40)});
    registry.Resolve(source, L"k", 0.0, 1, 1);
    // The pulse is dated from the Resolve that applies it, so its age is 0 at 1.0 even though the
    // frame before was at 0.0. The y of 1.5 is clamped to 1.0.
    registry.Queue(MakeCommand(PulseMarker, 0.0, 0.25, 1.5));
    const struct
    {
        double time;
        bool visible;
        double intensity;
    } frames[] = {{1.0, true, 0.0},  {1.04, true, 0.5},  {1.08, true, 1.0},  {1.38, true, 1.0},
                  {1.49, true, 0.5}, {1.599, true, 0.1 / 22.0}, {1.6, false, 0.0}, {3.0, false, 0.0}};
    for (const auto& frame : frames)
    {
        // The step from 1.08 to 1.38 is longer than the 0.25 s an animation frame may count, and
        // the pulse still ages by all of it.
        const ResolvedZoom zoom = registry.Resolve(source, L"k", frame.time, 1, 1);
        EXPECT_EQ(zoom.markerVisible, frame.visible) << frame.time;
        EXPECT_NEAR(zoom.markerIntensity, frame.intensity, 1e-9) << frame.time;
        // A marker that is no longer visible reports the middle and not its last position, while
        // its size still comes from the setting.
        EXPECT_EQ(zoom.markerX, frame.visible ? 0.25 : 0.5) << frame.time;
        EXPECT_EQ(zoom.markerY, frame.visible ? 1.0 : 0.5) << frame.time;
        EXPECT_EQ(zoom.markerSize, 40u);
    }
}

// showCursorMarker is required in any case; besides it, either zoom is on or
// showMarkerWhenNotZoomed is set.
TEST(SceneZoomSources, TheMarkerNeedsItsSwitchAndAZoomUnlessShownUnzoomed)
{
    const struct
    {
        std::vector<SceneRenderSourceSetting> settings;
        bool visible;
    } cases[] = {
        {{Flag(L"zoomEnabled", true)}, false},
        {{Flag(L"showCursorMarker", true)}, false},
        {{Flag(L"showCursorMarker", true), Flag(L"showMarkerWhenNotZoomed", true)}, true},
        {{Flag(L"zoomEnabled", true), Flag(L"showCursorMarker", true)}, true},
    };
    for (const auto& c : cases)
    {
        Registry registry;
        registry.Queue(MakeCommand(PulseMarker, 0.0, 0.5, 0.5));
        const ResolvedZoom zoom = registry.Resolve(ZoomSource(c.settings), L"k", 0.04, 1, 1);
        EXPECT_EQ(zoom.markerVisible, c.visible);
        // At 0.04 a pulse dated from time 0 would be at 0.5. A marker can therefore be visible
        // with an intensity of 0, and a hidden one has 0 too.
        EXPECT_NEAR(zoom.markerIntensity, 0.0, 1e-12); // pulsed in the same frame
    }
}

TEST(SceneZoomSources, QueuedCommandsWaitForTheirSourceAndRemoveOrClearDropThem)
{
    Registry registry;
    const SceneRenderSource source = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    // An empty source id is no wildcard, and a command for another id stays with that id, so
    // neither of these moves "zoom".
    registry.Queue(MakeCommand(ZoomStep, 1.0, 0.0, 0.0, L""));
    registry.Queue(MakeCommand(ZoomStep, 1.0, 0.0, 0.0, L"elsewhere"));
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.0, 1, 1).scale, 2.0);

    registry.Queue(MakeCommand(ZoomStep, 1.0));
    // Remove drops the waiting step together with the instance; had the step survived, the scale
    // would be 2.2. Clear does the same for the Registry as a whole.
    registry.Remove(L"zoom");
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.1, 1, 1).scale, 2.0);

    registry.Queue(MakeCommand(ZoomStep, 1.0));
    registry.Clear();
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.2, 1, 1).scale, 2.0);

    // Commands are applied once, in order.
    registry.Queue(MakeCommand(ZoomStep, 1.0));
    registry.Queue(MakeCommand(ZoomStep, -1.0));
    registry.Queue(MakeCommand(ZoomStep, 1.0));
    // The zoom goes from 2.0 to 2.2, back to 2.0 and up to 2.2 again. The next frame stays there,
    // whereas applying the queue a second time would give 2.4.
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.3, 1, 1).scale, 2.2);
    EXPECT_DOUBLE_EQ(registry.Resolve(source, L"k", 0.4, 1, 1).scale, 2.2);
}

TEST(SceneZoomSources, RemoveForgetsEveryInstanceOfTheSource)
{
    Registry registry;
    const SceneRenderSource off = ZoomSource({Text(L"anchor", L"center")});
    const SceneRenderSource on = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")});
    const SceneRenderSource other = ZoomSource({Text(L"anchor", L"center")}, L"other");
    const SceneRenderSource otherOn = ZoomSource({Flag(L"zoomEnabled", true), Text(L"anchor", L"center")}, L"other");
    // Seeing the instances with zoom off first makes the difference visible: one that survives is
    // at 1.5 after 0.09 s, as "c" is, and a forgotten one starts at 2.0.
    registry.Resolve(off, L"a", 0.0, 1, 1);
    registry.Resolve(off, L"b", 0.0, 1, 1);
    registry.Resolve(other, L"c", 0.0, 1, 1);
    registry.Remove(L"zoom");
    // Fresh runtimes start at full zoom; the other source still animates.
    EXPECT_DOUBLE_EQ(registry.Resolve(on, L"a", 0.09, 1, 1).scale, 2.0);
    EXPECT_DOUBLE_EQ(registry.Resolve(on, L"b", 0.09, 1, 1).scale, 2.0);
    EXPECT_NEAR(registry.Resolve(otherOn, L"c", 0.09, 1, 1).scale, 1.5, 1e-9);
}

TEST(SceneZoomSources, StackEntriesAreTopLevelItemsByDisplayOrderThenId)
{
    SceneRenderState state = PreviewState();
    SceneRenderScene scene = *state.scenes.begin();
    // With its order of -5 the child would come first if group members were listed, but its parent
    // id keeps it out.
    SceneRenderItem child = Item(L"child", L"camera", -5);
    child.parentGroupItemId = L"group";
    scene.items = {Item(L"b", L"camera", 2),         Item(L"zoom-hidden", L"zoom", 0, false),
                   Item(L"hidden", L"camera", -1, false), child,
                   Item(L"a", L"camera", 2),         Item(L"z", L"zoom", 1)};
    const std::vector<StackEntry> entries = BuildStackEntries(state, scene);
    std::vector<std::wstring> ids;
    for (const StackEntry& entry : entries)
    {
        // A plus marks an entry that is stacked, a star one with a zoom source. The hidden camera
        // item is dropped, while the hidden zoom item stays in the list without being stacked.
        ids.push_back(entry.item->id + (entry.stacked ? L"+" : L"") + (entry.zoomSource ? L"*" : L""));
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"zoom-hidden*", L"z+*", L"a+", L"b+"}));
    // Entries point at the items of the scene passed in and hold no copies, so that scene has to
    // outlive them and its items must stay in place.
    EXPECT_EQ(entries[1].item, &scene.items[5]);

    // Under an active spotlight a hidden item stays out unless the spotlight shows it.
    scene.spotlightFramed = 1;
    scene.items[1].spotlighted = true;
    ids.clear();
    for (const StackEntry& entry : BuildStackEntries(state, scene))
    {
        ids.push_back(entry.item->id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"zoom-hidden", L"z", L"a", L"b"}));
    scene.items[1].spotlighted = false;
    // The hidden zoom item is the one that drops out. The visible "z", "a" and "b" stay listed
    // although the spotlight does not show them.
    EXPECT_EQ(BuildStackEntries(state, scene).size(), 3u);
}

TEST(SceneZoomSources, InstanceKeysJoinLayoutSceneAndItem)
{
    SceneRenderScene scene;
    scene.id = L"scene";
    scene.layoutId = L"layout";
    // The separator keeps neighbouring ids apart, so "ab" and "c" give a different key from "a"
    // and "bc". When changing these ids, note that a hex escape takes in all hex digits after it:
    // an id starting with one of a to f would be read as part of the escape.
    EXPECT_EQ(InstanceKey(scene, Item(L"item", L"zoom", 0)), std::wstring(L"layout\x1Fscene\x1Fitem"));
}

TEST(SceneZoomSources, PointerInputInsideThePreviewBecomesCommands)
{
    const SceneRenderState state = PreviewState();
    // The canvas is 1920 x 1080 at x 40 on the 2000-wide display.
    std::vector<Command> commands = BuildDisplayCommands(state, PreviewDisplay(PointerMoved, 40.0 + 480.0, 270.0));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].sourceId, L"zoom");
    EXPECT_EQ(commands[0].kind, SetCursor);
    EXPECT_DOUBLE_EQ(commands[0].x, 0.25);
    EXPECT_DOUBLE_EQ(commands[0].y, 0.25);

    // The right and bottom edges belong to the canvas: (1960 - 40) / 1920 is exactly 1. The wheel
    // delta is passed on whole, and the Registry later uses its sign.
    commands = BuildDisplayCommands(state, PreviewDisplay(WheelTurned, 1960.0, 1080.0, -3));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, SetCursor);
    EXPECT_EQ(commands[1].kind, ZoomStep);
    EXPECT_EQ(commands[1].value, -3.0);
    EXPECT_EQ(commands[1].x, 1.0);
    EXPECT_EQ(commands[1].y, 1.0);

    // A wheel event with a delta of 0 still places the cursor but adds no step.
    commands = BuildDisplayCommands(state, PreviewDisplay(WheelTurned, 1000.0, 500.0, 0));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, SetCursor);

    // The press gives a pulse although this source has showCursorMarker off. That switch is
    // checked in CanApplyPreviewCommand and when the Registry resolves the marker.
    commands = BuildDisplayCommands(state, PreviewDisplay(PointerPressed, 40.0, 0.0));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].kind, PulseMarker);
    EXPECT_EQ(commands[1].x, 0.0);
}

TEST(SceneZoomSources, PointerInputThatDoesNotMeanAZoomGivesNoCommands)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        SceneRenderState state;
        DisplayInput input;
    };
    std::vector<Case> cases;
    // The canvas starts at x 40, so 39 is one pixel outside; in the next row 1080.5 is half a
    // pixel past the bottom edge, which itself still counts as inside.
    cases.push_back({"outside the canvas", PreviewState(), PreviewDisplay(WheelTurned, 39.0, 500.0, 1)});
    cases.push_back({"below the canvas", PreviewState(), PreviewDisplay(PointerMoved, 500.0, 1080.5)});
    // NaN is neither below nor above a limit, so comparisons that look for points outside the
    // canvas would not catch it.
    cases.push_back({"not finite", PreviewState(), PreviewDisplay(PointerMoved, nan, 10.0)});
    cases.push_back({"released", PreviewState(), PreviewDisplay(3, 500.0, 500.0)});
    cases.push_back({"zoom off", PreviewState({}), PreviewDisplay(PointerMoved, 500.0, 500.0)});
    Case disabled{"input off", PreviewState(), PreviewDisplay(PointerMoved, 500.0, 500.0)};
    disabled.state.displayPointerInputEnabled = false;
    cases.push_back(disabled);
    Case projector{"another display kind", PreviewState(), PreviewDisplay(PointerMoved, 500.0, 500.0)};
    projector.input.displayKind = 2;
    cases.push_back(projector);
    Case program{"another feed", PreviewState(), PreviewDisplay(PointerMoved, 500.0, 500.0)};
    program.input.feed.kind = 2;
    cases.push_back(program);
    Case empty{"empty display", PreviewState(), PreviewDisplay(PointerMoved, 0.0, 0.0)};
    // Without a width the canvas has no size by which the pointer position could be divided.
    empty.input.width = 0;
    cases.push_back(empty);
    Case missing{"unknown scene", PreviewState(), PreviewDisplay(PointerMoved, 500.0, 500.0)};
    missing.input.feed.sceneId = L"elsewhere";
    cases.push_back(missing);
    for (const Case& c : cases)
    {
        EXPECT_TRUE(BuildDisplayCommands(c.state, c.input).empty()) << c.name;
    }
}

TEST(SceneZoomSources, TwoItemsOfOneZoomSourceGiveOneSetOfCommands)
{
    SceneRenderState state = PreviewState({Flag(L"zoomEnabled", true)});
    state.sources.push_back(ZoomSource({Flag(L"zoomEnabled", true)}, L"second"));
    SceneRenderScene& scene = state.scenes.Edit(0);
    // The same source now has items at orders 1 and 5 with another source between them. Commands
    // go to the source and not to the item, so a second set would apply each wheel step twice.
    scene.items.push_back(Item(L"i-zoom-again", L"zoom", 5));
    scene.items.push_back(Item(L"i-second", L"second", 3));
    const std::vector<Command> commands = BuildDisplayCommands(state, PreviewDisplay(PointerPressed, 500.0, 500.0));
    std::vector<std::wstring> ids;
    for (const Command& command : commands)
    {
        ids.push_back(command.sourceId + L":" + std::to_wstring(command.kind));
    }
    // 2 is SetCursor and 3 is PulseMarker. The commands of one source stay together, and the
    // cursor is placed before the pulse.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"zoom:2", L"zoom:3", L"second:2", L"second:3"}));
}

TEST(SceneZoomSources, PreviewCommandsAreAdmittedOnlyForAShownEnabledZoomSource)
{
    struct Case
    {
        const char* name;
        std::vector<SceneRenderSourceSetting> settings;
        std::uint32_t kind;
        bool admitted;
    };
    // Beyond an enabled zoom, the kinds differ in what they need: a pulse needs showCursorMarker,
    // and a follow toggle is refused for the static anchor, which does not follow the cursor.
    // Steps and cursor moves need nothing more.
    const Case cases[] = {
        {"zoom step", {Flag(L"zoomEnabled", true)}, ZoomStep, true},
        {"set cursor", {Flag(L"zoomEnabled", true)}, SetCursor, true},
        {"zoom off", {}, ZoomStep, false},
        {"marker off", {Flag(L"zoomEnabled", true)}, PulseMarker, false},
        {"marker on", {Flag(L"zoomEnabled", true), Flag(L"showCursorMarker", true)}, PulseMarker, true},
        {"follow", {Flag(L"zoomEnabled", true)}, ToggleFollow, true},
        {"static", {Flag(L"zoomEnabled", true), Text(L"anchor", L"cursor static")}, ToggleFollow, false},
        {"static step", {Flag(L"zoomEnabled", true), Text(L"anchor", L"cursor static")}, ZoomStep, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CanApplyPreviewCommand(PreviewState(c.settings), MakeCommand(c.kind)), c.admitted) << c.name;
    }

    const Command step = MakeCommand(ZoomStep);
    SceneRenderState state = PreviewState();
    EXPECT_FALSE(CanApplyPreviewCommand(state, MakeCommand(ZoomStep, 0.0, 0.0, 0.0, L"camera")));
    EXPECT_FALSE(CanApplyPreviewCommand(state, MakeCommand(ZoomStep, 0.0, 0.0, 0.0, L"")));
    state.displayPointerInputEnabled = false;
    EXPECT_FALSE(CanApplyPreviewCommand(state, step));

    // Starting again from a fresh PreviewState keeps the field broken by one check from deciding
    // the next.
    state = PreviewState();
    state.previewSceneId.clear();
    EXPECT_FALSE(CanApplyPreviewCommand(state, step));
    state = PreviewState();
    state.layoutId = L"another";
    EXPECT_FALSE(CanApplyPreviewCommand(state, step));

    // The item must be top level and, under an active spotlight, shown by it.
    state = PreviewState();
    state.scenes.Edit(0).items[1].parentGroupItemId = L"group";
    EXPECT_FALSE(CanApplyPreviewCommand(state, step));
    state = PreviewState();
    state.scenes.Edit(0).spotlightFramed = 1;
    // The item is visible, but under an active spotlight that is not enough. BuildStackEntries
    // still lists such an item, so being listed does not mean that its commands are admitted.
    EXPECT_FALSE(CanApplyPreviewCommand(state, step));
    state.scenes.Edit(0).items[1].spotlighted = true;
    EXPECT_TRUE(CanApplyPreviewCommand(state, step));
}

// The neighbours 76 and 78 show that the type is matched exactly and not as a range.
TEST(SceneZoomSources, OnlySourceType77IsAZoomSource)
{
    EXPECT_TRUE(IsSceneZoomSource(77));
    EXPECT_FALSE(IsSceneZoomSource(76));
    EXPECT_FALSE(IsSceneZoomSource(78));
}

} // namespace
