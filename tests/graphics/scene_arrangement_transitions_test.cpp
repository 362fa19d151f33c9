/*
 * Checks how reordered scene items glide to their new places and how item show and hide effects
 * are laid over a committed state. The arrangement tests go through Arranger, which compares the
 * old committed and presented states with the next one, keeps the result as transitions, then
 * rebuilds the presented state for a given frame. The visibility tests build a transition map by
 * hand and apply it to a copy of a state. Time is a frame number chosen by the test in both
 * halves, and applying a frame also erases the transitions that end on it.
 */
#include "runtime/graphics/SceneArrangementTransitions.h"
#include "tests/graphics/support/SceneItemBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::PlacedItem;

// Sixty frames over one second: a duration of 100 ms becomes 6 frames, which the frame numbers in
// the arrangement tests rely on.
constexpr TransitionFrameRate kSixty{60, 1};

// The autoArranged flag makes the item count in the reorder comparison. The item "a" shows a
// source called "src-a", so items with different ids have different sources too.
SceneRenderItem Arranged(std::wstring id, double x, double y = 0.0, double width = 100.0, double height = 100.0)
{
    SceneRenderItem item = PlacedItem(id, L"src-" + id, 0, x, y, width, height);
    item.autoArranged = true;
    return item;
}

// A state with one scene "s" on layout "L" that animates its arrangement for
// `durationMs` with linear easing.
SceneRenderState Arrangement(std::vector<SceneRenderItem> items, std::int32_t durationMs = 100)
{
    SceneRenderScene scene;
    scene.id = L"s";
    scene.layoutId = L"L";
    scene.width = 1920;
    scene.height = 1080;
    scene.arrangeDurationMs = durationMs;
    scene.arrangeEasing = 1;
    scene.items = std::move(items);
    SceneRenderState state;
    state.scenes.push_back(std::move(scene));
    return state;
}

// Looks in the first scene only. The returned reference points into `state`, so one taken from
// Arranger::presented must not be used after the next Commit or Present, which assign that state
// anew.
const SceneRenderItem& ItemOf(const SceneRenderState& state, const std::wstring& id)
{
    for (const SceneRenderItem& item : state.scenes[0].items)
    {
        if (item.id == id)
        {
            return item;
        }
    }
    throw std::runtime_error("no such item");
}

// The session's two steps around one commit and one presentation rebuild: retarget
// against the old committed and presented states, commit, rebuild at `frame`.
struct Arranger
{
    // Carried from one commit to the next, whereas `presented` is rebuilt from `committed` for
    // each frame.
    ArrangementTransitionMap transitions;
    SceneRenderState committed;
    SceneRenderState presented;

    void Commit(SceneRenderState next, std::uint64_t frame)
    {
        // Must run before `committed` is overwritten: the old committed state tells whether the
        // order changed, and the old presented state gives the places a new glide starts from.
        RetargetSceneArrangementTransitions(transitions, committed, presented, next, frame, kSixty);
        committed = std::move(next);
        Present(frame);
    }
    void Present(std::uint64_t frame)
    {
        // Starting from the committed state each time keeps the offsets of one frame from adding
        // up in the next. It also brings back the committed places once a transition has ended.
        presented = committed;
        ApplySceneArrangementTransitions(transitions, committed, presented, frame);
    }
};

// The first commit brings in a scene that had no earlier state, so it starts nothing, and the
// count after the second commit comes from that commit alone.
TEST(ArrangementTransitions, OnlyAReorderOfTheArrangedItemsAnimates)
{
    struct Case
    {
        const char* name;
        std::vector<SceneRenderItem> next;
        bool animates;
    };
    const std::vector<SceneRenderItem> start{Arranged(L"a", 0), Arranged(L"b", 500)};
    // Both variants of "b" stand in front of "a", which would read as a swap if they still
    // counted. Taking away one flag at a time shows that either one removes the item from the
    // comparison and leaves too few to reorder.
    SceneRenderItem hiddenB = Arranged(L"b", 0);
    hiddenB.visible = false;
    SceneRenderItem plainB = Arranged(L"b", 0);
    plainB.autoArranged = false;
    for (const Case& c : {
             // The cases after the swap change places, sizes, the number of items or their ids.
             // The unknown id keeps the count at two, so comparing counts alone would not be
             // enough to tell it from a reorder.
             Case{"swapped", {Arranged(L"b", 0), Arranged(L"a", 500)}, true},
             Case{"same order, moved and resized", {Arranged(L"a", 40, 10, 50), Arranged(L"b", 700)}, false},
             Case{"one more item", {Arranged(L"b", 0), Arranged(L"a", 500), Arranged(L"c", 900)}, false},
             Case{"an unknown id", {Arranged(L"c", 0), Arranged(L"a", 500)}, false},
             Case{"one arranged item left", {hiddenB, Arranged(L"a", 500)}, false},
             Case{"the other no longer arranged", {plainB, Arranged(L"a", 500)}, false},
         })
    {
        Arranger arranger;
        arranger.Commit(Arrangement(start), 1);
        arranger.Commit(Arrangement(c.next), 10);
        EXPECT_EQ(arranger.transitions.size(), c.animates ? 1u : 0u) << c.name;
    }
}

TEST(ArrangementTransitions, ItemsGlideFromWhereTheyWereDrawnToTheirNewPlaces)
{
    Arranger arranger;
    arranger.Commit(Arrangement({Arranged(L"a", 0), Arranged(L"b", 600, 0, 300, 200)}), 1);
    // 100 ms at 60/1: 6 frames.
    arranger.Commit(Arrangement({Arranged(L"b", 0, 0, 300, 200), Arranged(L"a", 600)}), 10);
    // An assertion that stops the test, because the next line dereferences the first entry. The
    // reference taken there is last used before frame 16, when the entry is erased.
    ASSERT_EQ(arranger.transitions.size(), 1u);
    const ArrangementTransition& running = arranger.transitions.begin()->second;
    EXPECT_EQ(running.startFrame, 10u);
    EXPECT_EQ(running.durationFrames, 6u);

    // The commit frame draws the old places.
    EXPECT_EQ(ItemOf(arranger.presented, L"a").x, 0.0);
    EXPECT_EQ(ItemOf(arranger.presented, L"b").x, 600.0);
    // (13 - 10) / 6 = 0.5, so "a" is halfway from 0 to 600 and "b" halfway from 600 to 0.
    arranger.Present(13); // halfway
    EXPECT_DOUBLE_EQ(ItemOf(arranger.presented, L"a").x, 300.0);
    EXPECT_DOUBLE_EQ(ItemOf(arranger.presented, L"b").x, 300.0);
    // The committed state is never animated.
    EXPECT_EQ(ItemOf(arranger.committed, L"a").x, 600.0);
    // Five of the six frames have passed: 600 * 5 / 6 = 500.
    arranger.Present(15);
    EXPECT_DOUBLE_EQ(ItemOf(arranger.presented, L"a").x, 500.0);
    arranger.Present(16); // the duration is reached: the committed places show
    EXPECT_TRUE(arranger.transitions.empty());
    EXPECT_EQ(ItemOf(arranger.presented, L"a").x, 600.0);
    EXPECT_EQ(ItemOf(arranger.presented, L"b").x, 0.0);
}

TEST(ArrangementTransitions, OnlyTheAnimatedSceneIsCopied)
{
    Arranger arranger;
    SceneRenderState first = Arrangement({Arranged(L"a", 0), Arranged(L"b", 500)});
    SceneRenderScene other;
    other.id = L"other";
    other.layoutId = L"L";
    first.scenes.push_back(other);
    SceneRenderState second = first;
    // Edits the first scene alone, so the second one remains a shared element through both commits
    // and the rebuild.
    second.scenes.Edit(0).items = {Arranged(L"b", 0), Arranged(L"a", 500)};
    arranger.Commit(first, 1);
    arranger.Commit(second, 2);
    // One frame into a six-frame glide, so the first scene really has interpolated places to write
    // and needs its own copy.
    arranger.Present(3);
    EXPECT_FALSE(arranger.presented.scenes.SharesElementWith(arranger.committed.scenes, 0));
    EXPECT_TRUE(arranger.presented.scenes.SharesElementWith(arranger.committed.scenes, 1));
}

TEST(ArrangementTransitions, AOneFrameArrangementShowsTheNewPlacesOnTheNextFrame)
{
    Arranger arranger;
    // 1 ms is far less than a frame at 60/1, yet the glide still lasts one frame: frame 5 draws
    // the old places and frame 6 the new ones.
    arranger.Commit(Arrangement({Arranged(L"a", 0), Arranged(L"b", 500)}, 1), 1);
    arranger.Commit(Arrangement({Arranged(L"b", 0), Arranged(L"a", 500)}, 1), 5);
    EXPECT_EQ(ItemOf(arranger.presented, L"a").x, 0.0);
    arranger.Present(6);
    EXPECT_EQ(ItemOf(arranger.presented, L"a").x, 500.0);
    EXPECT_TRUE(arranger.transitions.empty());
}

TEST(ArrangementTransitions, AnUnchangedCommitKeepsTheTransitionAndAnotherReorderRestartsMidway)
{
    Arranger arranger;
    arranger.Commit(Arrangement({Arranged(L"a", 0), Arranged(L"b", 600)}), 1);
    const SceneRenderState swapped = Arrangement({Arranged(L"b", 0), Arranged(L"a", 600)});
    arranger.Commit(swapped, 10);
    arranger.Present(13);
    // Committing the same order again on a later frame is no reorder. Had it restarted the glide,
    // startFrame would be 13 and the items would take longer to arrive.
    arranger.Commit(swapped, 13);
    ASSERT_EQ(arranger.transitions.size(), 1u);
    EXPECT_EQ(arranger.transitions.begin()->second.startFrame, 10u);

    // Swapping back starts again from the in-between places drawn now.
    arranger.Commit(Arrangement({Arranged(L"a", 0), Arranged(L"b", 600)}), 13);
    ASSERT_EQ(arranger.transitions.size(), 1u);
    const ArrangementTransition& restarted = arranger.transitions.begin()->second;
    EXPECT_EQ(restarted.startFrame, 13u);
    // Halfway between 0 and 600. Starting from the committed place of "a", 600, would make the
    // item jump at the moment of the second swap.
    EXPECT_DOUBLE_EQ(restarted.placements.at(L"a").x, 300.0);
    EXPECT_DOUBLE_EQ(restarted.placements.at(L"b").x, 300.0);
}

TEST(ArrangementTransitions, ASceneThatStopsAnimatingOrDisappearsDropsItsTransition)
{
    // Both rounds keep the swapped order in the last commit, so the transition can go only because
    // of the new scene id or the zero duration.
    for (const bool remove : {false, true})
    {
        Arranger arranger;
        arranger.Commit(Arrangement({Arranged(L"a", 0), Arranged(L"b", 600)}), 1);
        const SceneRenderState swapped = Arrangement({Arranged(L"b", 0), Arranged(L"a", 600)});
        arranger.Commit(swapped, 10);
        ASSERT_EQ(arranger.transitions.size(), 1u);
        SceneRenderState next = swapped;
        if (remove)
        {
            // The transition belongs to a scene id, so a rename looks like the old scene going
            // away and a new one arriving.
            next.scenes.Edit(0).id = L"renamed";
        }
        else
        {
            next.scenes.Edit(0).arrangeDurationMs = 0;
        }
        arranger.Commit(next, 11);
        EXPECT_TRUE(arranger.transitions.empty()) << remove;
    }
}

// The items come in swapped order from the start, but there is no earlier scene with this id to
// compare them with.
TEST(ArrangementTransitions, ANewSceneNeverAnimates)
{
    Arranger arranger;
    arranger.Commit(Arrangement({Arranged(L"b", 0), Arranged(L"a", 600)}), 1);
    EXPECT_TRUE(arranger.transitions.empty());
}

TEST(ArrangementTransitions, TinyExtentsAreDrawnAsOnePixelAndPositionsAreNotLimited)
{
    Arranger arranger;
    // Interpolating between 0.4 and 0.4 would stay at 0.4, so the scales of 1.0 expected below
    // come from the lower limit of one pixel. The x of "a" runs from -100 to -200 and is -150
    // halfway, with no limit at zero.
    arranger.Commit(Arrangement({Arranged(L"a", -100, 0, 0.4, 0.4), Arranged(L"b", 600, 0, 0.4, 0.4)}), 1);
    arranger.Commit(Arrangement({Arranged(L"b", -300, 0, 0.4, 0.4), Arranged(L"a", -200, 0, 0.4, 0.4)}), 10);
    arranger.Present(13);
    const SceneRenderItem& a = ItemOf(arranger.presented, L"a");
    EXPECT_DOUBLE_EQ(a.x, -150.0);
    EXPECT_EQ(a.horizontalScale, 1.0);
    EXPECT_EQ(a.verticalScale, 1.0);
}

TEST(ArrangementTransitions, InterpolationIsExactAtBothEndsAndMonotonic)
{
    struct Case
    {
        double a, b, e, expected;
    };
    // The values follow a + (b - a) * e: 10 to 20 at 0.25 gives 12.5, and at 1.5 gives 25. The
    // progress is not clamped here, which lets an easing overshoot.
    for (const Case& c : {Case{0.1, 0.7, 1.0, 0.7}, Case{0.1, 0.7, 0.0, 0.1}, Case{-5, 5, 0.5, 0.0},
                          Case{10, 20, 0.25, 12.5}, Case{20, 10, 0.25, 17.5},
                          // Beyond the end (an overshooting easing) the value goes past b.
                          Case{10, 20, 1.5, 25.0}, Case{20, 10, 1.5, 5.0}, Case{10, 20, -0.5, 5.0}})
    {
        EXPECT_DOUBLE_EQ(InterpolateArrangementValue(c.a, c.b, c.e), c.expected) << c.a << " " << c.b << " " << c.e;
    }
    // An end value is reached exactly where rounding would miss it.
    EXPECT_EQ(InterpolateArrangementValue(0.1, 0.3, 1.0), 0.3);
    // A thousand small steps from 0.1 to 0.3 must neither step back nor pass the end, which
    // rounding could cause near 1.0 if the end were not handled with care.
    double last = 0.1;
    for (int i = 1; i <= 1000; ++i)
    {
        const double v = InterpolateArrangementValue(0.1, 0.3, i / 1000.0);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 0.3);
        last = v;
    }
}

// The scene easing and the move easing number their curves differently: "in" is 2 for the first
// and 1 for the second. useMoveEasing chooses which of the two is read.
TEST(ArrangementTransitions, EasingFollowsTheSceneKindOrItsMoveEasing)
{
    ArrangementTransition content;
    content.easing = 2; // in: t squared
    EXPECT_DOUBLE_EQ(EaseArrangementProgress(content, 0.5), 0.25);
    content.easing = 3; // out
    EXPECT_DOUBLE_EQ(EaseArrangementProgress(content, 0.5), 0.75);

    ArrangementTransition move;
    move.useMoveEasing = true;
    move.moveSettings.matchedEasingFunction = 0; // quadratic
    struct Case
    {
        std::uint32_t mode;
        double t, expected;
    };
    // Mode 3 joins both curves: 2 * 0.25 * 0.25 = 0.125 in the first half and 1 - 2 * 0.25 * 0.25
    // = 0.875 in the second. Modes 0 and 7 leave the progress linear, and a progress of 1.5 comes
    // out as 1.0.
    for (const Case& c : {Case{1, 0.5, 0.25}, Case{2, 0.5, 0.75}, Case{3, 0.25, 0.125}, Case{3, 0.75, 0.875},
                          Case{0, 0.3, 0.3}, Case{7, 0.3, 0.3}, Case{1, 1.5, 1.0}})
    {
        move.moveSettings.matchedEasing = c.mode;
        EXPECT_DOUBLE_EQ(EaseArrangementProgress(move, c.t), c.expected) << c.mode << " " << c.t;
    }
}

TEST(ArrangementTransitions, TheSceneMoveSettingsSelectMoveEasing)
{
    Arranger arranger;
    SceneRenderState first = Arrangement({Arranged(L"a", 0), Arranged(L"b", 600)});
    SceneRenderState second = Arrangement({Arranged(L"b", 0), Arranged(L"a", 600)});
    GraphicsMoveTransitionSettings settings;
    settings.matchedEasing = 1;
    settings.matchedEasingFunction = 0;
    // Set on the next state only, so the settings come from the scene being committed. Its linear
    // arrangeEasing is still there and would put "a" at 300 instead of 150.
    second.scenes.Edit(0).arrangeMove = settings;
    arranger.Commit(first, 1);
    arranger.Commit(second, 10);
    arranger.Present(13); // t = 0.5, eased 0.25
    EXPECT_DOUBLE_EQ(ItemOf(arranger.presented, L"a").x, 150.0);
}

// ---- item show and hide effects

SceneRenderVisibilityTransitionStart Effect(bool show, std::int32_t kind = 2)
{
    SceneRenderVisibilityTransitionStart start;
    start.show = show;
    start.kind = kind;
    return start;
}

// Sets no arrangement duration, since these tests call the visibility step directly and no glide
// is involved.
SceneRenderState ItemsState(std::vector<SceneRenderItem> items)
{
    SceneRenderScene scene;
    scene.id = L"s";
    scene.layoutId = L"L";
    scene.items = std::move(items);
    SceneRenderState state;
    state.scenes.push_back(std::move(scene));
    return state;
}

TEST(ItemVisibilityTransitions, AHidingItemStaysShownUntilItsLastFrame)
{
    SceneRenderItem hidden = PlacedItem(L"a", L"cam", 0, 0, 0);
    hidden.visible = false;
    const SceneRenderState committed = ItemsState({hidden});
    // The entry holds the start frame, the length in frames and the effect: it starts at 10 and
    // reaches its end at 14.
    SourceItemVisibilityTransitionMap transitions{{L"a", {10, 4, Effect(false)}}};
    for (std::uint64_t frame = 10; frame <= 14; ++frame)
    {
        // The call writes into the state it is given, so each frame gets a fresh copy and the
        // committed item can be checked as untouched afterwards.
        SceneRenderState presented = committed;
        ApplySourceItemVisibilityTransitions(transitions, presented, frame);
        const SceneRenderItem& item = presented.scenes[0].items[0];
        // The item is already hidden in the committed state. The effect keeps it visible for
        // frames 10 to 13; at 14 the progress is 1.0 and the item is hidden, though the effect is
        // still marked active.
        EXPECT_EQ(item.visible, frame < 14) << frame;
        EXPECT_TRUE(item.visibilityTransition.active);
        EXPECT_FALSE(item.visibilityTransition.show);
        EXPECT_DOUBLE_EQ(item.visibilityTransition.progress, (frame - 10) / 4.0);
        EXPECT_TRUE(presented.identifierSet.empty());
    }
    EXPECT_TRUE(transitions.empty());
    EXPECT_FALSE(committed.scenes[0].items[0].visibilityTransition.active);
}

TEST(ItemVisibilityTransitions, AShowingItemIsShownThroughoutAndRevealsItsSource)
{
    SceneRenderItem hidden = PlacedItem(L"a", L"cam", 0, 0, 0);
    hidden.visible = false;
    const SceneRenderState committed = ItemsState({hidden});
    SourceItemVisibilityTransitionMap transitions{{L"a", {10, 2, Effect(true)}}};
    // The last frame, 12, still shows the item although it is hidden in the committed state,
    // unlike a hiding effect on its final frame.
    for (std::uint64_t frame : {10u, 11u, 12u})
    {
        SceneRenderState presented = committed;
        ApplySourceItemVisibilityTransitions(transitions, presented, frame);
        EXPECT_TRUE(presented.scenes[0].items[0].visible) << frame;
        EXPECT_TRUE(presented.identifierSet.contains(L"cam")) << frame;
    }
    EXPECT_TRUE(transitions.empty());
    // The next rebuild has nothing left to reveal.
    SceneRenderState presented = committed;
    // The set is rebuilt by each call, even with no transitions left, so an id from an earlier
    // frame does not keep its source revealed.
    presented.identifierSet.insert(L"cam");
    ApplySourceItemVisibilityTransitions(transitions, presented, 13);
    EXPECT_TRUE(presented.identifierSet.empty());
}

TEST(ItemVisibilityTransitions, KeysMatchLinkedItemsAndKeyedItemsOnlyByTheirKey)
{
    // A key matches an item through its originItemId, so both linked copies take part in one
    // effect even though their own ids differ.
    SceneRenderItem linked1 = PlacedItem(L"copy-1", L"cam", 0, 0, 0);
    linked1.originItemId = L"a";
    SceneRenderItem linked2 = PlacedItem(L"copy-2", L"cam", 0, 0, 0);
    linked2.originItemId = L"a";
    SceneRenderItem keyedById = PlacedItem(L"a", L"cam", 0, 0, 0);
    keyedById.mappedText = L"other-key"; // a key hides its id
    SceneRenderItem keyed = PlacedItem(L"z", L"logo", 0, 0, 0);
    keyed.mappedText = L"a";
    keyed.visible = false;
    SceneRenderState presented = ItemsState({linked1, linked2, keyedById, keyed});
    SourceItemVisibilityTransitionMap transitions{{L"a", {0, 10, Effect(true)}}};
    ApplySourceItemVisibilityTransitions(transitions, presented, 5);
    const auto& items = presented.scenes[0].items;
    EXPECT_TRUE(items[0].visibilityTransition.active);
    EXPECT_TRUE(items[1].visibilityTransition.active);
    EXPECT_FALSE(items[2].visibilityTransition.active);
    EXPECT_TRUE(items[3].visibilityTransition.active);
    EXPECT_TRUE(items[3].visible);

    // On its last frame a keyed item falls back to its committed visibility.
    SceneRenderState last = ItemsState({keyed});
    // Frame 10 ends the ten-frame effect. A show effect on an item matched through mappedText lets
    // go of the visibility here, while the item matched by its id in the test above stays visible
    // on its last frame.
    ApplySourceItemVisibilityTransitions(transitions, last, 10);
    EXPECT_FALSE(last.scenes[0].items[0].visible);
    EXPECT_TRUE(last.scenes[0].items[0].visibilityTransition.active);
}

TEST(ItemVisibilityTransitions, ATransitionWithoutItsItemEndsAtOnce)
{
    SceneRenderState presented = ItemsState({PlacedItem(L"b", L"cam", 0, 0, 0)});
    const SceneRenderState before = presented;
    SourceItemVisibilityTransitionMap transitions{{L"gone", {0, 100, Effect(true)}}};
    // Only one of the 100 frames has passed, so the entry goes because no item matches it, and the
    // scene stays shared because nothing had to be written.
    ApplySourceItemVisibilityTransitions(transitions, presented, 1);
    EXPECT_TRUE(transitions.empty());
    EXPECT_TRUE(presented.scenes.SharesElementWith(before.scenes, 0));
}

TEST(ItemVisibilityTransitions, AZeroLengthEffectIsDrawnOnceAtItsEnd)
{
    SceneRenderState presented = ItemsState({PlacedItem(L"a", L"cam", 0, 0, 0)});
    SourceItemVisibilityTransitionMap transitions{{L"a", {7, 0, Effect(false)}}};
    // Frame 3 lies before the start frame 7 and the length is zero, yet the progress is exactly
    // 1.0: a zero length is finished whatever the frame and is not used as a divisor.
    ApplySourceItemVisibilityTransitions(transitions, presented, 3);
    EXPECT_DOUBLE_EQ(presented.scenes[0].items[0].visibilityTransition.progress, 1.0);
    EXPECT_TRUE(transitions.empty());
}

} // namespace
