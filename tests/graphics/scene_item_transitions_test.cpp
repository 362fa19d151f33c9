/*
 * Checks how one version of a scene turns into the next, either through effects on items that
 * appear and disappear or by moving matched items. MakeVisibilityTransition() turns a start
 * description and a progress into a running effect. ApplySceneItemVisibilityEffects() then
 * compares the target scene with the from scene, marks new items and adds copies of departed ones
 * under a prefix. ApplySceneItemMoveTransition() rewrites the target with the moved items instead.
 * Both change the target in place, so the tests look items up by id after the call.
 */
#include "runtime/graphics/SceneItemTransitions.h"
#include "tests/graphics/support/SceneItemBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::PlacedItem;

// Comparisons with a NaN are false, so a plain std::clamp would hand it back; it needs handling of
// its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The scenes built here share the id "s", so the layout is what tells two of them apart.
SceneRenderScene SceneOf(std::vector<SceneRenderItem> items, std::wstring layoutId = L"L")
{
    SceneRenderScene scene;
    scene.id = L"s";
    scene.layoutId = std::move(layoutId);
    scene.width = 1920;
    scene.height = 1080;
    scene.items = std::move(items);
    return scene;
}

// The pointer leads into scene.items and holds only until that vector changes, so look items up
// after the effects are applied. The result is null for an id that is not there.
const SceneRenderItem* Find(const SceneRenderScene& scene, const std::wstring& id)
{
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

TEST(SceneItemTransitions, ScenesAreFoundByIdAndLayoutTogether)
{
    SceneRenderState state;
    state.scenes.push_back(SceneOf({}, L"A"));
    state.scenes.push_back(SceneOf({}, L"B"));
    state.scenes.push_back(SceneOf({}, L"B"));
    // Indices 1 and 2 match equally well, and the first one wins. An empty layout id is no
    // wildcard, as the lookup with L"" below shows.
    EXPECT_EQ(FindSceneRenderScene(state, L"s", L"B"), &state.scenes[1]);
    EXPECT_EQ(FindSceneRenderSceneIndex(state, L"s", L"A"), std::optional<std::size_t>(0));
    EXPECT_EQ(FindSceneRenderScene(state, L"s", L""), nullptr);
    EXPECT_EQ(FindSceneRenderScene(state, L"t", L"A"), nullptr);
}

TEST(SceneItemTransitions, ARunningEffectClampsItsParametersAndKeepsTheRest)
{
    struct Case
    {
        double progress, switchPoint, softness, cut;
        double expectedProgress, expectedSwitch, expectedSoftness, expectedCut;
    };
    // The switch point is held within 0.01 to 0.99, which leaves time on both sides of the switch,
    // while progress, softness and cut range from 0 to 1. A NaN ends at the lower bound.
    for (const Case& c : {Case{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, Case{-1, 0.0, -1, -1, 0, 0.01, 0, 0},
                          Case{2, 1.0, 3, 4, 1, 0.99, 1, 1}, Case{kNaN, kNaN, kNaN, kNaN, 0, 0.01, 0, 0}})
    {
        SceneRenderVisibilityTransitionStart start;
        start.transitionId = L"t-1";
        start.show = true;
        start.kind = 8;
        start.direction = 3;
        start.swipeIn = false;
        start.color = 0xFF112233u;
        start.lumaWipePattern = 100;
        start.lumaImagePath = L"/wipes/star.png";
        start.switchPoint = c.switchPoint;
        start.effect.lumaSoftness = c.softness;
        start.effect.shaderPreset = 7;
        start.stingerPoint = c.cut;
        // The aliasing constructor of shared_ptr owns an int but reports the address 0x10. This
        // gives a recognisable pointer without a real clip, so nothing may dereference it; the
        // test just compares it for equality.
        start.stingerClip = std::shared_ptr<const GraphicsStingerVideoClip>(
            std::shared_ptr<int>(std::make_shared<int>(1)), reinterpret_cast<const GraphicsStingerVideoClip*>(0x10));
        start.fromItemIds = {L"x"};
        const SceneRenderVisibilityTransition running = MakeVisibilityTransition(start, c.progress);
        EXPECT_TRUE(running.active);
        EXPECT_TRUE(running.show);
        EXPECT_EQ(running.kind, 8);
        EXPECT_EQ(running.direction, 3);
        EXPECT_FALSE(running.swipeIn);
        EXPECT_EQ(running.color, 0xFF112233u);
        EXPECT_EQ(running.lumaWipePattern, 100);
        EXPECT_EQ(running.lumaImagePath, L"/wipes/star.png");
        EXPECT_EQ(running.effect.shaderPreset, 7);
        EXPECT_EQ(running.stingerClip, start.stingerClip);
        EXPECT_DOUBLE_EQ(running.progress, c.expectedProgress);
        EXPECT_DOUBLE_EQ(running.switchPoint, c.expectedSwitch);
        EXPECT_DOUBLE_EQ(running.effect.lumaSoftness, c.expectedSoftness);
        EXPECT_DOUBLE_EQ(running.stingerPoint, c.expectedCut);
        // The from item ids are set in the start but are not passed on to the running effect.
        EXPECT_TRUE(running.fromItemIds.empty());
    }
}

SceneRenderVisibilityTransition Fade(double progress)
{
    SceneRenderVisibilityTransitionStart start;
    start.kind = 2;
    return MakeVisibilityTransition(start, progress);
}

TEST(SceneItemVisibilityEffects, AtProgressZeroTheTargetShowsTheFromScene)
{
    const SceneRenderScene from = SceneOf({PlacedItem(L"old", L"cam", 0, 0, 0)});
    SceneRenderScene target = SceneOf({PlacedItem(L"new", L"logo", 0, 0, 0)});
    ApplySceneItemVisibilityEffects(target, from, Fade(0.0), L"out:");
    ASSERT_EQ(target.items.size(), 1u);
    // The old item appears under its own id and without the prefix, because nothing has started to
    // leave yet.
    EXPECT_EQ(target.items[0].id, L"old");
    // The same scene on both sides is left as it is.
    ApplySceneItemVisibilityEffects(target, target, Fade(0.0), L"out:");
    EXPECT_EQ(target.items.size(), 1u);
}

TEST(SceneItemVisibilityEffects, NewItemsEnterAndRemovedItemsLeaveAsPrefixedCopies)
{
    SceneRenderItem kept = PlacedItem(L"kept", L"cam", 4, 0, 0);
    SceneRenderItem gone = PlacedItem(L"gone", L"logo", 7, 10, 20);
    gone.editSelected = true;
    gone.editSelectionContext = true;
    SceneRenderItem linked = PlacedItem(L"linked-gone", L"logo", 2, 0, 0);
    linked.originItemId = L"origin";
    const SceneRenderScene from = SceneOf({kept, gone, linked});
    // Item "kept" is in both scenes, with order 4 before and 9 now, so its order afterwards shows
    // which scene's stacking won.
    SceneRenderItem keptNow = PlacedItem(L"kept", L"cam", 9, 0, 0);
    SceneRenderScene target = SceneOf({keptNow, PlacedItem(L"added", L"text", 1, 0, 0)});

    SceneRenderVisibilityTransition fade = Fade(0.4);
    // The effect's own show flag does not decide the direction: the added item still gets true and
    // the leaving copies get false.
    fade.show = false;
    ApplySceneItemVisibilityEffects(target, from, fade, L"out:");

    // The target keeps the from scene's stacking when the from scene has no spotlight.
    EXPECT_EQ(Find(target, L"kept")->displayOrder, 4);
    EXPECT_FALSE(Find(target, L"kept")->visibilityTransition.active);
    const SceneRenderItem* added = Find(target, L"added");
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->visibilityTransition.active);
    EXPECT_TRUE(added->visibilityTransition.show);
    EXPECT_DOUBLE_EQ(added->visibilityTransition.progress, 0.4);

    const SceneRenderItem* leaving = Find(target, L"out:gone");
    ASSERT_NE(leaving, nullptr);
    // The prefix keeps the copy's id apart from a live item's, and the origin id leads back to the
    // original. An item that already had an origin keeps it, as "linked-gone" does below.
    EXPECT_EQ(leaving->originItemId, L"gone");
    EXPECT_EQ(leaving->displayOrder, 7);
    EXPECT_EQ(leaving->x, 10.0);
    // The edit marks were set on the original and must not follow it into the copy.
    EXPECT_FALSE(leaving->editSelected);
    EXPECT_FALSE(leaving->editSelectionContext);
    EXPECT_TRUE(leaving->visibilityTransition.active);
    EXPECT_FALSE(leaving->visibilityTransition.show);
    EXPECT_EQ(Find(target, L"out:linked-gone")->originItemId, L"origin");
    EXPECT_EQ(Find(target, L"gone"), nullptr);
    EXPECT_EQ(target.items.size(), 4u);
}

TEST(SceneItemVisibilityEffects, GroupsEnterAndLeaveAsAWhole)
{
    SceneRenderItem group = PlacedItem(L"g", L"grp", 3, 0, 0);
    SceneRenderItem member = PlacedItem(L"m", L"cam", 0, 0, 0);
    member.parentGroupItemId = L"g";
    SceneRenderItem hiddenParent = PlacedItem(L"h", L"grp2", 0, 0, 0);
    hiddenParent.visible = false;
    SceneRenderItem orphan = PlacedItem(L"o", L"cam", 0, 0, 0);
    orphan.parentGroupItemId = L"h"; // never visible: its group is hidden
    const SceneRenderScene from = SceneOf({group, member, hiddenParent, orphan});

    SceneRenderItem newGroup = PlacedItem(L"n", L"grp3", 0, 0, 0);
    SceneRenderItem newMember = PlacedItem(L"nm", L"cam", 0, 0, 0);
    newMember.parentGroupItemId = L"n";
    SceneRenderItem memberOfKept = PlacedItem(L"km", L"cam", 0, 0, 0);
    memberOfKept.parentGroupItemId = L"g";
    // Against the from scene, "km" is new inside the surviving group "g", "n" and "nm" are new
    // together, and "m" is gone.
    SceneRenderScene target = SceneOf({PlacedItem(L"g", L"grp", 3, 0, 0), memberOfKept, newGroup, newMember});
    ApplySceneItemVisibilityEffects(target, from, Fade(0.5), L"out:");

    EXPECT_TRUE(Find(target, L"n")->visibilityTransition.active);
    EXPECT_FALSE(Find(target, L"nm")->visibilityTransition.active); // its new group carries the effect
    EXPECT_TRUE(Find(target, L"km")->visibilityTransition.active);  // new in a group that stays
    // "m" left its group that stays: its copy carries the effect and keeps its parent.
    const SceneRenderItem* leavingMember = Find(target, L"out:m");
    ASSERT_NE(leavingMember, nullptr);
    EXPECT_TRUE(leavingMember->visibilityTransition.active);
    EXPECT_EQ(leavingMember->parentGroupItemId, L"g");
    // What was not visible before does not have to leave, so there is no copy.
    EXPECT_EQ(Find(target, L"out:o"), nullptr);
}

TEST(SceneItemVisibilityEffects, AChildOfALeavingGroupStaysInsideTheGroupsCopy)
{
    SceneRenderItem member = PlacedItem(L"m", L"cam", 0, 0, 0);
    member.parentGroupItemId = L"g";
    const SceneRenderScene from = SceneOf({PlacedItem(L"g", L"grp", 0, 0, 0), member});
    SceneRenderScene target = SceneOf({});
    ApplySceneItemVisibilityEffects(target, from, Fade(0.5), L"out:");
    ASSERT_EQ(target.items.size(), 2u);
    EXPECT_TRUE(Find(target, L"out:g")->visibilityTransition.active);
    const SceneRenderItem* child = Find(target, L"out:m");
    ASSERT_NE(child, nullptr);
    // The target has no item "g", so the copy's parent is changed to the group's copy; with the
    // old id the child would hang on a missing group.
    EXPECT_EQ(child->parentGroupItemId, L"out:g");
    EXPECT_FALSE(child->visibilityTransition.active);
}

TEST(SceneItemVisibilityEffects, ARefacedSpotlightItemLeavesAndEntersAgain)
{
    // The first pass keeps the spotlight item in place and expects no effect. The second shifts it
    // by 600, and only then does the old placement stay on as a leaving copy.
    for (const bool moved : {false, true})
    {
        // The logo's order goes from 1 here to 8 in the target. Without a spotlight in the from
        // scene the 1 would win, as for "kept" above.
        SceneRenderScene from = SceneOf({PlacedItem(L"cam", L"camera", 5, 0, 0), PlacedItem(L"logo", L"logo", 1, 0, 0)});
        from.spotlightItemId = L"cam";
        SceneRenderScene target =
            SceneOf({PlacedItem(L"cam", L"camera", 2, moved ? 600 : 0, 0), PlacedItem(L"logo", L"logo", 8, 0, 0)});
        target.spotlightItemId = L"cam";
        ApplySceneItemVisibilityEffects(target, from, Fade(0.5), L"spotlight-out:3:");
        EXPECT_EQ(Find(target, L"cam")->visibilityTransition.active, moved) << moved;
        const SceneRenderItem* copy = Find(target, L"spotlight-out:3:cam");
        ASSERT_EQ(copy != nullptr, moved);
        if (moved)
        {
            EXPECT_EQ(copy->displayOrder, -1); // both versions have a spotlight: the old one goes below
            EXPECT_FALSE(copy->visibilityTransition.show);
        }
        // Under a spotlight the target keeps its own stacking.
        EXPECT_EQ(Find(target, L"logo")->displayOrder, 8);
        EXPECT_FALSE(Find(target, L"logo")->visibilityTransition.active);
    }
}

// ---- moves between two versions of a scene

TEST(SceneItemMoveTransition, TheMovePlanReplacesTheTargetAndHidesWhatItDoesNotCarry)
{
    SceneRenderState state;
    for (const wchar_t* id : {L"cam", L"logo"})
    {
        SceneRenderSource source;
        source.id = id;
        source.name = id;
        state.sources.push_back(source);
    }
    const SceneRenderScene from = SceneOf({PlacedItem(L"a", L"cam", 0, 0, 0)});
    SceneRenderItem invisible = PlacedItem(L"b", L"logo", 1, 0, 0);
    invisible.visible = false;
    SceneRenderScene target = SceneOf({PlacedItem(L"a", L"cam", 0, 1000, 0), invisible});
    target.items[0].opacity = 0.5;
    // The move takes over from an effect already running on the target item, so this flag has to
    // be off afterwards.
    target.items[0].visibilityTransition.active = true;

    GraphicsMoveTransitionSettings settings;
    settings.matchedEasing = 0; // linear
    settings.matchedTransitionType = 3;
    ApplySceneItemMoveTransition(state, target, from, settings, 0.75);
    const SceneRenderItem* a = Find(target, L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->visible);
    // Linear easing at 0.75 of the way from 0 to 1000.
    EXPECT_NEAR(a->x, 750.0, 1e-9);
    EXPECT_EQ(a->displayOrder, 0);
    EXPECT_DOUBLE_EQ(a->opacity, 0.5);
    EXPECT_FALSE(a->visibilityTransition.active);
    // The item stays in the list with visible off, which is why the count below is still 2.
    EXPECT_FALSE(Find(target, L"b")->visible);
    EXPECT_EQ(target.items.size(), 2u);
}

TEST(SceneItemMoveTransition, AMovedItemBringsItsVisibleMembersFromTheSceneItIsDrawnIn)
{
    SceneRenderState state;
    SceneRenderSource plain;
    plain.id = L"frame";
    plain.name = L"frame";
    state.sources.push_back(plain);
    // "m" hangs on "g" and "m2" on "m", so members have to be collected through more than one
    // level. The hidden one must stay behind.
    SceneRenderItem member = PlacedItem(L"m", L"cam", 0, 5, 5);
    member.parentGroupItemId = L"g";
    SceneRenderItem inner = PlacedItem(L"m2", L"cam", 0, 6, 6);
    inner.parentGroupItemId = L"m";
    SceneRenderItem hidden = PlacedItem(L"hid", L"cam", 0, 7, 7);
    hidden.parentGroupItemId = L"g";
    hidden.visible = false;
    const SceneRenderScene from = SceneOf({PlacedItem(L"g", L"frame", 0, 0, 0), member, inner, hidden});
    SceneRenderScene target = SceneOf({PlacedItem(L"g", L"frame", 0, 400, 0)});

    GraphicsMoveTransitionSettings settings;
    settings.matchedEasing = 0;
    // Before the half the paired item is drawn in the from scene, with its members there.
    ApplySceneItemMoveTransition(state, target, from, settings, 0.25);
    // These are "g", "m" and "m2"; the target held "g" alone, so the members were brought over
    // from the from scene.
    ASSERT_EQ(target.items.size(), 3u);
    // A quarter of the way from 0 to 400. The members keep their own positions, since those are
    // relative to the group.
    EXPECT_NEAR(Find(target, L"g")->x, 100.0, 1e-9);
    ASSERT_NE(Find(target, L"m"), nullptr);
    EXPECT_EQ(Find(target, L"m")->parentGroupItemId, L"g");
    EXPECT_EQ(Find(target, L"m")->x, 5.0);
    ASSERT_NE(Find(target, L"m2"), nullptr);
    EXPECT_EQ(Find(target, L"m2")->parentGroupItemId, L"m");
    EXPECT_EQ(Find(target, L"hid"), nullptr);
}

} // namespace
