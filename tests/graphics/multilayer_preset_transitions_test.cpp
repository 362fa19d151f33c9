/*
 * Checks how a group of layers changes from one preset to the next. GroupState builds whole render
 * states, and the Presets helper plays the part of the renderer: Commit compares the new state
 * with the last one and starts, keeps or ends transitions, and Present writes the picture for a
 * given frame over a copy of the committed state. The tests commit two or more states, present a
 * later frame and read the group's layers from the result. Frame numbers stand for time, and the
 * transition map is shared by both steps.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/MultilayerPresetTransitions.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/SceneItemBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::PlacedItem;
using Orvex::Tests::Graphics::ThrownBy;

// At 60/1 the default 1000 ms last 60 frames, so progress is the number of frames since the commit
// divided by 60.
constexpr TransitionFrameRate kSixty{60, 1};
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kFade = 2;
constexpr std::int32_t kSlide = 4;
constexpr std::int32_t kMove = 5;

// The parent id is what makes the item a layer of group "g"; Members finds layers by it.
SceneRenderItem Layer(std::wstring id, std::wstring source, double x, double width, double height)
{
    SceneRenderItem item = PlacedItem(std::move(id), std::move(source), 0, x, 0, width, height);
    item.alignment = 5; // top left
    item.parentGroupItemId = L"g";
    return item;
}

// Scene "s" holding the multilayer group item "g" (1920 x 1080) with the given layers,
// on each of the given layouts; the group's preset "g" selects `selection`.
SceneRenderState GroupState(std::wstring selection, std::vector<SceneRenderItem> layers,
                            std::vector<std::wstring> layouts = {L"L"}, std::int32_t first = kSlide,
                            std::int32_t second = kCut, std::int32_t durationMs = 1000)
{
    SceneRenderState state;
    state.layoutId = L"L";
    for (const wchar_t* id : {L"cam1", L"cam2", L"cam3"})
    {
        SceneRenderSource source;
        source.id = id;
        source.name = id;
        state.sources.push_back(source);
    }
    SceneRenderSource group;
    group.id = L"grp";
    group.sourceType = 85;
    state.sources.push_back(group);
    // The versions share the scene id "s" and differ only in their layout id, so a lookup needs
    // both.
    for (const std::wstring& layout : layouts)
    {
        SceneRenderScene scene;
        scene.id = L"s";
        scene.layoutId = layout;
        scene.width = 1920;
        scene.height = 1080;
        // The order matters to the tests: the group item is at index 0, "other" at index 1 and the
        // layers follow. Some tests edit or check items by these positions.
        SceneRenderItem groupItem = PlacedItem(L"g", L"grp", 0, 0, 0, 1920, 1080);
        scene.items.push_back(groupItem);
        scene.items.push_back(PlacedItem(L"other", L"cam3", 1, 0, 0));
        for (const SceneRenderItem& layer : layers)
        {
            scene.items.push_back(layer);
        }
        state.scenes.push_back(std::move(scene));
    }
    // The preset is tied to its group by the scene id and the id of the group item, not by the
    // group's source id.
    MultilayerPresetRenderState preset;
    preset.targetId = L"s";
    preset.presetId = L"g";
    preset.selection = std::move(selection);
    preset.durationMs = durationMs;
    preset.firstTransition.kind = first;
    preset.firstTransition.direction = 2; // right
    preset.firstTransitionParameter = 0;  // linear
    preset.secondTransition.kind = second;
    preset.secondTransition.direction = 2;
    preset.secondTransitionParameter = 0;
    state.multilayerPresets.push_back(preset);
    return state;
}

// The old preset shows "a" on a quarter of the canvas, the new one the same content
// on the whole canvas (more prominent, so it changes with the first start) and a new
// layer "c" (also with the first start).
SceneRenderState OldPreset(std::vector<std::wstring> layouts = {L"L"})
{
    return GroupState(L"p1", {Layer(L"a", L"cam1", 0, 960, 540)}, std::move(layouts));
}

// Holds the state as committed and the state as shown apart. A new change starts from what is on
// screen, which during a transition is not what was committed.
struct Presets
{
    MultilayerPresetTransitionMap transitions;
    SceneRenderState committed;
    SceneRenderState presented;

    void Commit(SceneRenderState next, std::uint64_t frame)
    {
        // This must come before the assignment below: it compares the old committed state with the
        // new one and needs the picture last presented as the starting point.
        RetargetMultilayerPresetTransitions(transitions, committed, presented, next, frame, kSixty);
        committed = std::move(next);
        Present(frame);
    }
    void Present(std::uint64_t frame)
    {
        // Each frame starts again from the committed state, so nothing of an earlier frame's
        // animation can pile up. Applying may also remove a finished transition from the map.
        presented = committed;
        ApplyMultilayerPresetTransitions(transitions, presented, frame);
    }
};

// Returns a reference into the given state. It is only good until that state is replaced, which
// for the presented state is the next Commit or Present.
const SceneRenderScene& SceneOn(const SceneRenderState& state, const std::wstring& layout)
{
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == L"s" && scene.layoutId == layout)
        {
            return scene;
        }
    }
    throw std::runtime_error("no scene");
}

// The pointers lead into the scene's own items and share their lifetime. They keep the item order,
// which the tests read as the order of drawing.
std::vector<const SceneRenderItem*> Members(const SceneRenderScene& scene)
{
    std::vector<const SceneRenderItem*> members;
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.parentGroupItemId == L"g")
        {
            members.push_back(&item);
        }
    }
    return members;
}

TEST(MultilayerPresetTransitions, ASlideToTheRightMovesTheOldLayersOutAndTheNewOnesIn)
{
    // The vector is one full canvas in the direction of travel: 1 left, 2 right, 3 up, 4 down.
    // Direction 0 has no movement.
    EXPECT_EQ(PresetSlideVector(1, 1920, 1080), std::make_pair(-1920.0, 0.0));
    EXPECT_EQ(PresetSlideVector(2, 1920, 1080), std::make_pair(1920.0, 0.0));
    EXPECT_EQ(PresetSlideVector(3, 1920, 1080), std::make_pair(0.0, -1080.0));
    EXPECT_EQ(PresetSlideVector(4, 1920, 1080), std::make_pair(0.0, 1080.0));
    EXPECT_EQ(PresetSlideVector(0, 1920, 1080), std::make_pair(0.0, 0.0));

    Presets presets;
    presets.Commit(OldPreset(), 1);
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)}), 100);
    ASSERT_EQ(presets.transitions.size(), 1u);
    EXPECT_EQ(presets.transitions.begin()->second.durationFrames, 60u); // 1000 ms at 60/1

    // Fifteen frames after the commit at frame 100, 15 / 60 = 0.25.
    presets.Present(115); // linear easing: eased progress 0.25
    const std::vector<const SceneRenderItem*> members = Members(SceneOn(presets.presented, L"L"));
    ASSERT_EQ(members.size(), 2u);
    // Each side slides as a picture: one viewport per layer, old first.
    EXPECT_NE(members[0]->id.find(L":from:a"), std::wstring::npos);
    // The old side has moved a quarter of the canvas, 0.25 * 1920 = 480. The new side follows
    // exactly one canvas behind, 480 - 1920 = -1440, so there is no gap between the two.
    EXPECT_DOUBLE_EQ(members[0]->x, 480.0);
    EXPECT_NE(members[1]->id.find(L":to:a"), std::wstring::npos);
    EXPECT_DOUBLE_EQ(members[1]->x, -1440.0);
    // The viewports are drawn through scene sources of their own.
    const SceneRenderSource* viewportSource = nullptr;
    for (const SceneRenderSource& source : presets.presented.sources)
    {
        if (source.id == members[1]->sourceId)
        {
            viewportSource = &source;
        }
    }
    ASSERT_NE(viewportSource, nullptr);
    EXPECT_EQ(viewportSource->sourceType, 15);
    // Source and nested scene share one id, so the viewport item leads to its own scene through
    // its source.
    EXPECT_EQ(viewportSource->displayedSceneId, viewportSource->id);
    EXPECT_EQ(viewportSource->soloSlot, 0xFFFFFFFFu);
    // The rest of the scene is left as committed, and the committed state is untouched.
    EXPECT_EQ(SceneOn(presets.presented, L"L").items[1].id, L"other");
    EXPECT_EQ(Members(SceneOn(presets.committed, L"L")).size(), 1u);

    presets.Present(160); // the duration is reached: the committed layers show
    EXPECT_TRUE(presets.transitions.empty());
    ASSERT_EQ(Members(SceneOn(presets.presented, L"L")).size(), 1u);
    EXPECT_EQ(Members(SceneOn(presets.presented, L"L"))[0]->id, L"a");
    // The nested scenes of the viewports are gone with the transition; left behind, they would add
    // up with every change.
    EXPECT_EQ(presets.presented.scenes.size(), presets.committed.scenes.size());
}

TEST(MultilayerPresetTransitions, AZeroLengthOrAllCutPresetCutsAndCancelsARunningChange)
{
    // There are two ways to ask for no animation: a slide of 0 ms, or cuts on both sides with a
    // duration that is then ignored.
    for (const bool zeroLength : {true, false})
    {
        Presets presets;
        presets.Commit(OldPreset(), 1);
        presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)}), 10);
        ASSERT_EQ(presets.transitions.size(), 1u);
        presets.Commit(GroupState(L"p3", {Layer(L"a", L"cam1", 0, 100, 100)}, {L"L"}, zeroLength ? kSlide : kCut,
                                  kCut, zeroLength ? 0 : 1000),
                       12);
        // The change from frame 10 was still running at frame 12. It has to go too, or it would go
        // on drawing layers of a preset that is no longer selected.
        EXPECT_TRUE(presets.transitions.empty()) << zeroLength;
        ASSERT_EQ(Members(SceneOn(presets.presented, L"L")).size(), 1u);
        EXPECT_EQ(Members(SceneOn(presets.presented, L"L"))[0]->horizontalScale, 100.0);
    }
}

TEST(MultilayerPresetTransitions, OnlyAChangedSelectionOfAKnownGroupAnimates)
{
    Presets presets;
    presets.Commit(GroupState(L"p1", {Layer(L"a", L"cam1", 0, 960, 540)}), 1); // new group: no animation
    EXPECT_TRUE(presets.transitions.empty());
    // The layer's size changes but the selection does not, so this is an ordinary edit and shows
    // at once.
    presets.Commit(GroupState(L"p1", {Layer(L"a", L"cam1", 0, 1920, 1080)}), 2); // same selection
    EXPECT_TRUE(presets.transitions.empty());
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 960, 540)}), 3);
    ASSERT_EQ(presets.transitions.size(), 1u);
    // Keeping the selection keeps the transition running; dropping the group ends it.
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 960, 540)}), 4);
    EXPECT_EQ(presets.transitions.size(), 1u);
    // The scene still has its group item "g"; what goes is the preset entry, and that is enough to
    // end the transition.
    SceneRenderState without = GroupState(L"p2", {});
    without.multilayerPresets.clear();
    presets.Commit(without, 5);
    EXPECT_TRUE(presets.transitions.empty());
}

TEST(MultilayerPresetTransitions, EveryLayoutVersionOfTheSceneGetsItsOwnTransition)
{
    Presets presets;
    presets.Commit(OldPreset({L"L", L"V"}), 1);
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)}, {L"L", L"V"}), 2);
    ASSERT_EQ(presets.transitions.size(), 2u);
    // The map's key is the group item id with the layout id, so both versions can run at the same
    // time without overwriting each other.
    EXPECT_TRUE(presets.transitions.contains({L"g", L"L"}));
    EXPECT_TRUE(presets.transitions.contains({L"g", L"V"}));
    EXPECT_EQ(Members(SceneOn(presets.presented, L"V")).size(), 2u);
}

TEST(MultilayerPresetTransitions, SidesAreIndependent)
{
    // First side cut, second fade: "c" (new) shows at once, "b" (mirrored about the
    // centre, so no more prominent: second group) cross-fades with its old look.
    Presets presets;
    // The centre of "b" is at 600 here and at 1320 in the next state, each 360 from the canvas
    // centre at 960, and its size stays the same.
    presets.Commit(GroupState(L"p1", {Layer(L"b", L"cam2", 500, 200, 200)}, {L"L"}, kCut, kFade), 1);
    presets.Commit(GroupState(L"p2", {Layer(L"b", L"cam2", 1220, 200, 200), Layer(L"c", L"cam3", 0, 400, 400)},
                              {L"L"}, kCut, kFade),
                   10);
    presets.Present(40);
    const std::vector<const SceneRenderItem*> members = Members(SceneOn(presets.presented, L"L"));
    // The first group comes before the second, and within a fade the old look comes before the new
    // one.
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]->id, L"c");
    EXPECT_FALSE(members[0]->visibilityTransition.active);
    EXPECT_EQ(members[1]->id, L"b");
    EXPECT_EQ(members[1]->x, 500.0);
    EXPECT_FALSE(members[1]->visibilityTransition.show);
    // Frame 40 is 30 frames after the commit, 30 / 60 = 0.5. The fade has the full duration to
    // itself although the first side cuts.
    EXPECT_DOUBLE_EQ(members[1]->visibilityTransition.progress, 0.5);
    EXPECT_EQ(members[2]->id, L"b");
    EXPECT_EQ(members[2]->x, 1220.0);
    EXPECT_TRUE(members[2]->visibilityTransition.show);
}

TEST(MultilayerPresetTransitions, AMoveSideDrawsTheMovePlanWithoutHiddenOrWeightlessLayers)
{
    SceneRenderItem hidden = Layer(L"h", L"cam3", 0, 100, 100);
    hidden.visible = false;
    Presets presets;
    presets.Commit(GroupState(L"p1", {Layer(L"a", L"cam1", 0, 960, 540), hidden}, {L"L"}, kMove, kMove), 1);
    SceneRenderState next = GroupState(L"p2", {Layer(L"a", L"cam1", 960, 960, 540), hidden}, {L"L"}, kMove, kMove);
    // Both sides get the same linear easing, so the expected position holds whichever side the
    // layer falls on.
    next.multilayerPresets[0].firstTransition.effect.moveSettings.matchedEasing = 0;
    next.multilayerPresets[0].secondTransition.effect.moveSettings.matchedEasing = 0;
    presets.Commit(next, 10);
    presets.Present(40);
    const std::vector<const SceneRenderItem*> members = Members(SceneOn(presets.presented, L"L"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->id, L"a");
    // Halfway between x 0 and x 960. One matched layer is drawn once at its moving place, not as
    // an old and a new copy.
    EXPECT_NEAR(members[0]->x, 480.0, 1e-6);
}

TEST(MultilayerPresetTransitions, ARemovedGroupItemEndsTheTransition)
{
    Presets presets;
    presets.Commit(OldPreset(), 1);
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)}), 2);
    ASSERT_EQ(presets.transitions.size(), 1u);
    // The committed state loses the group item but keeps the preset state.
    presets.committed.scenes.Edit(0).items.erase(presets.committed.scenes.Edit(0).items.begin());
    presets.Present(3);
    EXPECT_TRUE(presets.transitions.empty());
    EXPECT_TRUE(Members(SceneOn(presets.presented, L"L")).size() == 1u);
}

TEST(MultilayerPresetTransitions, ANewSlidePrefixStepsPastOneStillOnScreen)
{
    Presets presets;
    presets.Commit(OldPreset(), 1);
    presets.Commit(GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)}), 2);
    presets.Present(10);
    // The running transition's viewports are drawn now, so a new change of the same
    // group starts from them and keeps their scenes; its own viewports take the next
    // number.
    presets.Commit(GroupState(L"p3", {Layer(L"a", L"cam1", 0, 960, 540)}), 10);
    ASSERT_EQ(presets.transitions.size(), 1u);
    std::vector<std::wstring> ids;
    for (const SceneRenderScene& scene : presets.transitions.begin()->second.nestedScenes)
    {
        ids.push_back(scene.id);
    }
    // There is no "1::from:a": the old side of the new change is the two viewports already on
    // screen. If the new one took number 0 again, its "to:a" would have the same id as the one
    // still being drawn.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"preset-slide:g:L:0::from:a", L"preset-slide:g:L:0::to:a",
                                              L"preset-slide:g:L:1::to:a"}));
}

TEST(MultilayerPresetTransitions, AGroupTooLargeToComposeRefusesTheCommit)
{
    Presets presets;
    presets.Commit(OldPreset(), 1);
    SceneRenderState next = GroupState(L"p2", {Layer(L"a", L"cam1", 0, 1920, 1080)});
    // The new state is refused while the change is being prepared. In Commit the exception would
    // leave before the assignment, so the last good state would stay committed.
    next.scenes.Edit(0).items[0].referenceWidth = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ThrownBy([&] {
                  RetargetMultilayerPresetTransitions(presets.transitions, presets.committed, presets.presented, next, 2,
                                                      kSixty);
              }).message,
              "The source group exceeds the supported composition extent.");
}

} // namespace
