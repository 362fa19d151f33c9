/*
 * Checks how drawing settings, overlays and pointer input are turned into the values a drawing
 * canvas works with. Settings go from a scene source through BuildSettings, which clamps or falls
 * back to a default, and IsValid then judges the result. Overlay commands pass through
 * OverlayRegistry::Queue, whose result tells whether the registry consumed the command, not
 * whether it stored anything. DescribeOverlay turns a stored overlay back into a scene source that
 * BuildSettings can read. The DisplayPointer tests share a fixture whose scene state and input are
 * changed by one test step after another, so the order of the steps within a test matters.
 */
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::DrawSources;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;

// The default id is the one the fixture's item refers to, so a source built without an id is the
// canvas behind that item. Type 76 is also what DescribeOverlay gives its sources.
SceneRenderSource DrawSource(std::vector<SceneRenderSourceSetting> settings, std::wstring id = L"canvas")
{
    SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = 76;
    source.settings = std::move(settings);
    return source;
}

// Passing no settings leaves the member defaults in place, and those are valid, so such a command
// can only be refused for its ids or for lack of room.
Command OverlayCommand(std::wstring id, std::vector<std::wstring> targets, Settings settings = {})
{
    Command command;
    command.Kind = QueueOverlay;
    command.SourceId = std::move(id);
    command.Settings = settings;
    command.TargetSourceIds = std::move(targets);
    return command;
}

Command RemoveCommand(std::wstring id)
{
    Command command;
    command.Kind = RemoveOverlay;
    command.SourceId = std::move(id);
    return command;
}

TEST(DrawingSources, SettingsAreReadWithTheirDefaultsAndClamps)
{
    // An empty settings list shows the reader's own defaults. They differ from the member defaults
    // of Settings: the width is 1920 here but 200 in a plain Settings{}, and the tool is 1 instead
    // of 0.
    const Settings defaults = BuildSettings(DrawSource({}));
    EXPECT_EQ(defaults.Width, 1920u);
    EXPECT_EQ(defaults.Height, 1080u);
    EXPECT_FALSE(defaults.DrawingEnabled);
    EXPECT_EQ(defaults.Tool, 1u);
    EXPECT_EQ(defaults.ToolColor, 0xFF0000FFu);
    EXPECT_EQ(defaults.ToolAlpha, 100.0);
    EXPECT_EQ(defaults.ToolSize, 10.0);
    EXPECT_TRUE(defaults.ShowCursor);
    EXPECT_EQ(defaults.CursorColor, 0xFFFF00FFu);
    EXPECT_TRUE(defaults.CursorCustomSize);
    EXPECT_EQ(defaults.CursorHideSeconds, 0.5);
    EXPECT_EQ(defaults.MaximumUndoSteps, 10u);
    EXPECT_TRUE(IsValid(defaults));
    EXPECT_TRUE(IsValid(Settings{})) << "the member defaults are valid too";
    EXPECT_EQ(Settings{}.Width, 200u);
    EXPECT_EQ(Settings{}.Tool, 0u);

    const struct
    {
        std::int64_t setting;
        std::uint32_t tool;
    } tools[] = {{0, 0}, {-4, 0}, {1, 1}, {11, 11}, {15, 11}};
    // Tool numbers are clamped to 0..11 and not rejected: -4 becomes 0 and 15 becomes 11.
    for (const auto& t : tools)
    {
        EXPECT_EQ(BuildSettings(DrawSource({Int(L"tool", t.setting)})).Tool, t.tool) << t.setting;
    }
    const struct
    {
        std::int64_t setting;
        std::uint32_t steps;
    } steps[] = {{0, 1}, {1, 1}, {2, 2}, {10000, 10000}, {50000, 10000}};
    // The lower bound is 1, so a setting of 0 still leaves one undo step; 50000 comes down to
    // 10000.
    for (const auto& s : steps)
    {
        EXPECT_EQ(BuildSettings(DrawSource({Int(L"maximumUndoSteps", s.setting)})).MaximumUndoSteps, s.steps);
    }
    // Numbers out of range move to the nearest bound, while text that is no colour falls back to
    // the default colour. One bad key therefore doesn't spoil the others, and the result passes
    // IsValid.
    const Settings clamped = BuildSettings(DrawSource({
        Int(L"width", 9000), Int(L"height", 0), Real(L"toolAlpha", -150.0), Real(L"toolSize", 400.0),
        Real(L"cursorSize", -1.0), Real(L"cursorHideSeconds", 1000.0), Text(L"toolColor", L"#80102030"),
        Text(L"cursorColor", L"not a colour"), Flag(L"drawingEnabled", true), Flag(L"temporaryDrawing", true),
        Text(L"toolImagePath", L"/brushes/star.png"), Flag(L"clearOnSceneTransition", true),
    }));
    EXPECT_EQ(clamped.Width, 8192u);
    EXPECT_EQ(clamped.Height, 1u);
    EXPECT_EQ(clamped.ToolAlpha, -100.0);
    EXPECT_EQ(clamped.ToolSize, 100.0);
    EXPECT_EQ(clamped.CursorSize, 0.0);
    EXPECT_EQ(clamped.CursorHideSeconds, 100.0);
    // The alpha byte 80 moves from the front to the end: 80 10 20 30 is stored as 10 20 30 80.
    EXPECT_EQ(clamped.ToolColor, 0x10203080u) << "AARRGGBB text becomes RRGGBBAA";
    EXPECT_EQ(clamped.CursorColor, 0xFFFF00FFu);
    EXPECT_TRUE(clamped.DrawingEnabled);
    EXPECT_TRUE(clamped.TemporaryDrawing);
    EXPECT_EQ(clamped.ToolImagePath, L"/brushes/star.png");
    EXPECT_TRUE(clamped.ClearOnSceneTransition);
    EXPECT_TRUE(IsValid(clamped));
}

TEST(DrawingSources, ValidityChecksEveryRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts from the member defaults, which are valid, so the single change made by the callback
    // is the only possible cause of a refusal.
    const auto invalid = [](auto change) {
        Settings settings;
        change(settings);
        return !IsValid(settings);
    };
    EXPECT_TRUE(invalid([](Settings& s) { s.ToolAlpha = 101.0; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.ToolAlpha = -100.5; }));
    // NaN compares false with both bounds, so a test written only as "below the minimum or above
    // the maximum" would let it through.
    EXPECT_TRUE(invalid([nan](Settings& s) { s.ToolSize = nan; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.ToolSize = -0.5; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.CursorSize = 100.5; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.CursorHideSeconds = std::numeric_limits<double>::infinity(); }));
    EXPECT_TRUE(invalid([](Settings& s) { s.Width = 0; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.Width = 8193; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.Height = 0; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.Height = 8193; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.Tool = 12; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.MaximumUndoSteps = 0; }));
    EXPECT_TRUE(invalid([](Settings& s) { s.MaximumUndoSteps = 10001; }));
    // The bounds themselves are allowed. This also shows that the helper can return false, without
    // which the checks above would prove little.
    EXPECT_FALSE(invalid([](Settings& s) {
        s.Width = 8192;
        s.Height = 1;
        s.Tool = 11;
        s.ToolAlpha = -100.0;
        s.ToolSize = 100.0;
        s.CursorHideSeconds = 0.0;
        s.MaximumUndoSteps = 10000;
    }));
}

TEST(DrawingSources, OverlayRegistryHoldsAtMostSixtyFourOverlays)
{
    OverlayRegistry registry;
    // Queues ink-100 to ink-163, all aimed at the same target; ink-130 and ink-100 are used again
    // below.
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink-" + std::to_wstring(100 + i), {L"page"})));
    }
    EXPECT_EQ(registry.Size(), 64u);
    // Queue still returns true, because the command was meant for the registry even though there
    // was no room for it. Only Size and Find show that it was dropped.
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink-extra", {L"other"})));
    EXPECT_EQ(registry.Size(), 64u) << "the 65th overlay is ignored";
    EXPECT_EQ(registry.Find(L"other"), nullptr);

    Settings settings;
    settings.Tool = 4;
    // The id is already registered, so this replaces an entry and needs no free slot. The new
    // entry has its own target, which is how Find tells it from the others.
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink-130", {L"other"}, settings)));
    ASSERT_NE(registry.Find(L"other"), nullptr) << "replacing one of the 64 still works";
    EXPECT_EQ(registry.Find(L"other")->Settings.Tool, 4u);
    // The 64 accepted overlays took the numbers 1 to 64. The ignored one took none, so the
    // replacement gets 65.
    EXPECT_EQ(registry.Find(L"other")->Sequence, 65u);

    // Removing one overlay frees a slot, and the same command that was ignored above is now
    // stored.
    EXPECT_TRUE(registry.Queue(RemoveCommand(L"ink-100")));
    EXPECT_EQ(registry.Size(), 63u);
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink-extra", {L"other"})));
    EXPECT_EQ(registry.Size(), 64u);
}

TEST(DrawingSources, OverlayCommandsAreChecked)
{
    OverlayRegistry registry;
    std::vector<std::wstring> targets;
    for (int i = 0; i < 130; ++i)
    {
        targets.push_back(L"frame-" + std::to_wstring(i));
    }
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink", targets)));
    EXPECT_EQ(registry.Size(), 0u) << "130 target ids are too many";
    // Without frame-129 the list has 129 ids, frame-0 to frame-128, and is accepted. The refusal
    // above is thus about the count and not about the ids.
    targets.pop_back();
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"ink", targets)));
    ASSERT_EQ(registry.Size(), 1u);
    EXPECT_NE(registry.Find(L"frame-128"), nullptr);

    // An alpha of 500 lies outside -100..100. Such a command is consumed but not stored, and the
    // same goes for an empty source id; the overlay registered before stays as it was.
    Settings broken;
    broken.ToolAlpha = 500.0;
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"bad", {L"page"}, broken)));
    EXPECT_TRUE(registry.Queue(OverlayCommand(L"", {L"page"})));
    EXPECT_EQ(registry.Size(), 1u);
    EXPECT_EQ(registry.Find(L"page"), nullptr);
    EXPECT_EQ(registry.Find(L""), nullptr);
}

TEST(DrawingSources, OverlaysAreFoundByTargetAndStampedByTheirCanvasCommands)
{
    OverlayRegistry registry;
    // ink-b is queued before ink-a, yet ink-a is found for the shared target, so the choice
    // depends on the ids and not on the order of arrival.
    registry.Queue(OverlayCommand(L"ink-b", {L"page", L"capture-1"}));
    registry.Queue(OverlayCommand(L"ink-a", {L"capture-2", L"page"}));
    ASSERT_NE(registry.Find(L"page"), nullptr);
    EXPECT_EQ(registry.Find(L"page")->SourceId, L"ink-a") << "the smaller canvas id wins";
    EXPECT_EQ(registry.Find(L"capture-1")->SourceId, L"ink-b");
    EXPECT_EQ(registry.Find(L"Page"), nullptr) << "ids are compared exactly";
    EXPECT_EQ(registry.Find(L"ink-a"), nullptr) << "an overlay does not target itself";

    // A clear is not consumed, but it does give a registered overlay of that id a new sequence
    // number: after the two queued overlays it is 3. A clear for an unregistered id leaves this
    // overlay's number alone.
    Command clear;
    clear.Kind = Clear;
    clear.SourceId = L"ink-b";
    EXPECT_FALSE(registry.Queue(clear)) << "a canvas command goes on to the canvas";
    EXPECT_EQ(registry.Find(L"capture-1")->Sequence, 3u);
    clear.SourceId = L"draw-source";
    EXPECT_FALSE(registry.Queue(clear));
    EXPECT_EQ(registry.Find(L"capture-1")->Sequence, 3u);

    // The result joins the ids passed in with the ids of the registered overlays, so source-1 is
    // kept although the registry doesn't know it.
    const std::set<std::wstring> kept = registry.Retained({L"source-1"});
    EXPECT_EQ(kept, (std::set<std::wstring>{L"ink-a", L"ink-b", L"source-1"}));

    // With ink-a gone the next overlay that lists the same target takes over, so a removal can
    // change what Find returns without any new overlay.
    EXPECT_TRUE(registry.Queue(RemoveCommand(L"ink-a")));
    EXPECT_EQ(registry.Find(L"page")->SourceId, L"ink-b");
    // Removing an unknown id is consumed as well and changes nothing that is checked here.
    EXPECT_TRUE(registry.Queue(RemoveCommand(L"ink-none")));

    // Copies the overlay out first, so the move below empties the copy and not the registry's
    // entry.
    Overlay moved = *registry.Find(L"page");
    Overlay target;
    target = std::move(moved);
    EXPECT_EQ(target.SourceId, L"ink-b");
    EXPECT_EQ(target.TargetSourceIds.size(), 2u);
}

TEST(DrawingSources, DescribedOverlaysReadBackAsTheirCanvasSettings)
{
    Overlay overlay;
    overlay.SourceId = L"obrowser-draw:page-1";
    // Values such as width 1280 and tool 10 differ from both sets of defaults, so a key lost on
    // the way would show up as 1920 or 1 after reading back.
    overlay.Settings.Width = 1280;
    overlay.Settings.Height = 720;
    overlay.Settings.Tool = 10;
    overlay.Settings.MaximumUndoSteps = 30;
    overlay.Settings.DrawingEnabled = true;
    overlay.Settings.TemporaryDrawing = true;
    overlay.Settings.ToolSize = 12.5;
    overlay.Settings.ToolAlpha = -40.0;
    overlay.Settings.ToolImagePath = L"/brushes/dot.png";
    overlay.Settings.ToolColor = 0x1A2B3C80u;
    // This colour and the scene transition flag below are set on purpose although DescribeOverlay
    // writes no key for them; the checks at the end expect the reader's defaults instead.
    overlay.Settings.CursorColor = 0x11111111u;
    overlay.Settings.ClearOnSceneTransition = true;

    const SceneRenderSource source = DescribeOverlay(overlay);
    EXPECT_EQ(source.id, L"obrowser-draw:page-1");
    EXPECT_EQ(source.sourceType, 76);
    // The checks look settings up by position, so the order of the keys is fixed as well as their
    // number. Adding or moving a key means changing these indices.
    ASSERT_EQ(source.settings.size(), 11u);
    EXPECT_EQ(source.settings[0].key, L"width");
    EXPECT_EQ(source.settings[0].kind, SceneRenderValueInt64);
    EXPECT_EQ(source.settings[4].key, L"drawingEnabled");
    EXPECT_EQ(source.settings[4].kind, SceneRenderValueBoolean);
    EXPECT_EQ(source.settings[7].key, L"toolSize");
    EXPECT_EQ(source.settings[7].kind, SceneRenderValueDouble);
    EXPECT_EQ(source.settings[10].key, L"toolColor");
    EXPECT_EQ(source.settings[10].textValue, L"#801A2B3C") << "alpha first, upper case";

    const Settings back = BuildSettings(source);
    EXPECT_EQ(back.Width, 1280u);
    EXPECT_EQ(back.Height, 720u);
    EXPECT_EQ(back.Tool, 10u);
    EXPECT_EQ(back.MaximumUndoSteps, 30u);
    EXPECT_TRUE(back.DrawingEnabled);
    EXPECT_TRUE(back.TemporaryDrawing);
    EXPECT_FALSE(back.ShowCursor) << "ink overlays never show a cursor";
    EXPECT_EQ(back.ToolSize, 12.5);
    EXPECT_EQ(back.ToolAlpha, -40.0);
    EXPECT_EQ(back.ToolImagePath, L"/brushes/dot.png");
    EXPECT_EQ(back.ToolColor, 0x1A2B3C80u);
    EXPECT_EQ(back.CursorColor, 0xFFFF00FFu) << "keys not described take the reader's defaults";
    EXPECT_FALSE(back.ClearOnSceneTransition);
    // Opaque red is FF 00 00 FF when stored with alpha last and becomes FF FF 00 00 with alpha
    // first.
    overlay.Settings.ToolColor = 0xFF0000FFu;
    EXPECT_EQ(DescribeOverlay(overlay).settings[10].textValue, L"#FFFF0000");
}

// A preview scene of 1920 x 1080 with one selected drawing item of 800 x 600 at (100, 50).
class DisplayPointer : public testing::Test
{
protected:
    // Runs before each test and is also called again by the refusal checks. It appends to the
    // scenes and sources, so it needs a freshly cleared state.
    void SetUp() override
    {
        state.displayPointerInputEnabled = true;
        state.layoutId = L"layout";
        state.previewSceneId = L"preview";
        SceneRenderScene& scene = state.scenes.emplace_back();
        scene.id = L"preview";
        scene.layoutId = L"layout";
        scene.width = 1920;
        scene.height = 1080;
        SceneRenderItem& item = scene.items.emplace_back();
        item.id = L"item";
        item.sourceId = L"canvas";
        item.x = 100;
        item.y = 50;
        item.naturalWidth = 800;
        item.naturalHeight = 600;
        item.editSelected = true;
        state.sources.push_back(DrawSource(
            {Int(L"width", 800), Int(L"height", 600), Flag(L"drawingEnabled", true), Int(L"tool", 1)}));
        // A source of another type, not used by the item at first; a later check points an item at
        // it.
        SceneRenderSource camera;
        camera.id = L"camera";
        camera.sourceType = 2;
        state.sources.push_back(camera);
        input.DisplayKind = 1;
        input.Feed.kind = 1;
        // Exactly half the scene in both directions, so a view position is doubled to get the
        // scene position.
        input.ViewWidth = 960;
        input.ViewHeight = 540;
        input.PointerPhase = PointerPress;
        input.Pressure = 0.7;
        input.Modifier = true;
        input.TimestampNanoseconds = 123;
    }

    // Looks the item up anew on each call, so a test needn't hold a reference while it adds items.
    SceneRenderItem& Item() { return state.scenes.Edit(0).items[0]; }

    // Overwrites only the position and phase; pressure, modifier and timestamp stay as SetUp left
    // them, and changes a test makes to the state or input carry over to later calls.
    std::optional<Command> At(double x, double y, std::uint32_t phase)
    {
        input.PointerX = x;
        input.PointerY = y;
        input.PointerPhase = phase;
        return BuildDisplayPointerCommand(state, input);
    }

    SceneRenderState state;
    DisplayPointerInput input;
};

TEST_F(DisplayPointer, PointerInsideTheDrawingItemReachesItsCanvas)
{
    // The view shows the scene at half size: the item covers 50..450 x 25..325.
    const std::optional<Command> press = At(250, 175, PointerPress);
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->Kind, Pointer);
    EXPECT_EQ(press->SourceId, L"canvas");
    EXPECT_EQ(press->PointerPhase, PointerPress);
    // View (250, 175) is scene (500, 350); less the item's origin (100, 50) that leaves canvas
    // (400, 300).
    EXPECT_NEAR(press->PointerX, 400.0, 1e-3);
    EXPECT_NEAR(press->PointerY, 300.0, 1e-3);
    EXPECT_EQ(press->Pressure, 0.7);
    EXPECT_TRUE(press->Modifier);
    EXPECT_EQ(press->TimestampNanoseconds, 123u);
    EXPECT_EQ(press->Settings.Width, Settings{}.Width) << "a pointer command carries no settings";

    // One view pixel inside the far corner: 449 * 2 - 100 = 798 and 324 * 2 - 50 = 598.
    const std::optional<Command> corner = At(449, 324, PointerMove);
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->PointerPhase, PointerMove);
    EXPECT_NEAR(corner->PointerX, 798.0, 1e-3);
    EXPECT_NEAR(corner->PointerY, 598.0, 1e-3);
}

TEST_F(DisplayPointer, PointerOutsideTheItemPressesNothingLeavesOrEndsOnTheEdge)
{
    // View (10, 10) is scene (20, 20), above and to the left of the item. What happens depends on
    // the phase: a press is dropped so no stroke begins there, while a move becomes a leave.
    EXPECT_FALSE(At(10, 10, PointerPress).has_value());
    const std::optional<Command> leave = At(10, 10, PointerMove);
    ASSERT_TRUE(leave.has_value());
    EXPECT_EQ(leave->PointerPhase, PointerLeave);
    EXPECT_EQ(leave->PointerX, 10.0) << "a leave keeps the view coordinates";
    // A release must still arrive, or a stroke begun inside would never end. View (600, 175) is
    // canvas (1100, 300), and x is cut to the width of 800.
    const std::optional<Command> release = At(600, 175, PointerRelease);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->PointerPhase, PointerRelease);
    EXPECT_NEAR(release->PointerX, 800.0, 1e-3) << "clamped to the item's edge";
    EXPECT_NEAR(release->PointerY, 300.0, 1e-3);
}

TEST_F(DisplayPointer, CroppedAndRotatedItemsMapOntoTheirCanvas)
{
    // Cropping the left half shows canvas 400..800 across the item's 400 displayed pixels.
    Item().cropLeft = 400;
    const std::optional<Command> cropped = At(150, 175, PointerPress);
    ASSERT_TRUE(cropped.has_value());
    // View x 150 is scene 300, which is 200 pixels into the item; the 400 cropped pixels are added
    // to give 600.
    EXPECT_NEAR(cropped->PointerX, 600.0, 1e-3);
    EXPECT_NEAR(cropped->PointerY, 300.0, 1e-3);

    // Rotated 90 degrees about its centre (500, 350) the item's width runs downwards from
    // (800, -50): scene (650, 350) lies half way along it and a quarter along its height.
    Item().cropLeft = 0;
    Item().rotationDegrees = 90;
    const std::optional<Command> rotated = At(325, 175, PointerPress);
    ASSERT_TRUE(rotated.has_value());
    // The point lies (150, 0) from the centre. Turning it back by 90 degrees gives (0, -150), and
    // adding half the size (400, 300) gives (400, 150).
    EXPECT_NEAR(rotated->PointerX, 400.0, 1e-2);
    EXPECT_NEAR(rotated->PointerY, 150.0, 1e-2);
}

TEST_F(DisplayPointer, OnlyOneEnabledDrawingItemOnAPreviewDisplayTakesInput)
{
    EXPECT_TRUE(At(250, 175, PointerPress).has_value());

    // A copy lies at the same place and is selected too, so both items are candidates for the same
    // press.
    SceneRenderItem second = Item();
    second.id = L"item-2";
    second.sourceId = L"canvas-2";
    state.scenes.Edit(0).items.push_back(second);
    state.sources.push_back(DrawSource({Flag(L"drawingEnabled", true)}, L"canvas-2"));
    EXPECT_FALSE(At(250, 175, PointerPress).has_value()) << "two drawing items: which one is meant is unknown";
    state.scenes.Edit(0).items.back().editSelected = false;
    EXPECT_TRUE(At(250, 175, PointerPress).has_value()) << "an unselected item does not count";
    state.scenes.Edit(0).items.back().editSelected = true;
    state.scenes.Edit(0).items.back().sourceId = L"camera";
    EXPECT_TRUE(At(250, 175, PointerPress).has_value()) << "nor does an item of another source type";

    // Rebuilds everything before applying one change, so the checks don't affect each other and
    // each refusal comes from its own change. Without the reset SetUp would add a second scene and
    // more sources.
    const auto refused = [this](auto change) {
        state = SceneRenderState{};
        input = DisplayPointerInput{};
        SetUp();
        change();
        return !At(250, 175, PointerPress).has_value();
    };
    EXPECT_TRUE(refused([this] { state.displayPointerInputEnabled = false; }));
    EXPECT_TRUE(refused([this] { input.DisplayKind = 5; }));
    EXPECT_TRUE(refused([this] { input.Feed.kind = 2; }));
    // A view without height gives no scale from view to scene.
    EXPECT_TRUE(refused([this] { input.ViewHeight = 0; }));
    EXPECT_TRUE(refused([this] { Item().visible = false; }));
    EXPECT_TRUE(refused([this] { Item().editSelected = false; }));
    // Index 2 is the drawingEnabled setting in SetUp's list. With the key gone the reader's
    // default applies, which is off.
    EXPECT_TRUE(refused([this] { state.sources.Edit(0).settings.erase(state.sources.Edit(0).settings.begin() + 2); }))
        << "drawing disabled";
    EXPECT_TRUE(refused([this] { input.Feed.sceneId = L"elsewhere"; }));
    EXPECT_TRUE(refused([this] { input.Feed.layoutId = L"other-layout"; }));
    // Naming the scene and layout that are really shown is accepted, so the two refusals above
    // come from the mismatch and not from the fields being set.
    EXPECT_FALSE(refused([this] {
        input.Feed.sceneId = L"preview";
        input.Feed.layoutId = L"layout";
    }));
}

} // namespace
