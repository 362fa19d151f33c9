/*
 * Checks which items are drawn, in what order, and with what position, size, crop and opacity
 * while one scene changes into another. A test fills the fixture's sources and two scenes, sets
 * move options and calls Plan, which stores the progress and builds a new plan from all of these.
 * Items are paired across the scenes, and the settings then decide how paired, arriving and
 * leaving items behave. Camera grids and PDF pages also depend on frames in a cache, which a test
 * publishes before it calls Plan. Entries point back to the fixture's scenes, which must outlive
 * the plan.
 */
#include "runtime/graphics/SourceFrameCacheState.h"
#include "runtime/graphics/composition/MoveTransitionPlan.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Orvex::Native::Runtime::Av::CameraGridFrameSlot;
using Orvex::Native::Runtime::Av::VideoFrameLayout;
namespace Settings = Orvex::Tests::Graphics;
using Orvex::Tests::Graphics::PlacedItem;

constexpr std::int32_t kImage = 1;
constexpr std::int32_t kGroup = 15;
constexpr std::int32_t kCameraGrid = 25;
constexpr std::int32_t kPdf = 89;

// Two scenes of one 1920 x 1080 layout and the sources their items show.
class MovePlanTest : public ::testing::Test
{
protected:
    MovePlanTest()
    {
        from.id = L"from";
        to.id = L"to";
        for (SceneRenderScene* scene : {&from, &to})
        {
            // Layout and size are equal in both scenes, so positions can be compared without any
            // scaling between them.
            scene->layoutId = L"L";
            scene->width = 1920;
            scene->height = 1080;
        }
        snapshot.kind = 5;
        snapshot.active = true;
    }

    SceneRenderSource& AddSource(std::wstring id, std::int32_t type = kImage, std::wstring name = {},
                                 std::vector<SceneRenderSourceSetting> settings = {})
    {
        SceneRenderSource source;
        source.id = std::move(id);
        source.sourceType = type;
        source.name = std::move(name);
        source.settings = std::move(settings);
        state.sources.push_back(source);
        // Sources keep the order in which they are added, so tests that change the second one
        // later reach it with Edit(1).
        return state.sources.Edit(state.sources.size() - 1);
    }

    MoveTransitionRenderPlan Plan(double progress)
    {
        snapshot.progress = progress;
        // The cache pointer is null unless a test creates a cache, so the builder has to work
        // without one. The progress stays in the snapshot until the next call overwrites it.
        return BuildMoveTransitionRenderPlan(state, from, to, snapshot, frameCache.get());
    }

    GraphicsMoveTransitionSettings& Move() { return snapshot.effect.moveSettings; }

    SceneRenderState state;
    SceneRenderScene from;
    SceneRenderScene to;
    GraphicsTransitionSnapshot snapshot;
    std::unique_ptr<SourceFrameCache> frameCache;
};

// The entries come in drawing order, so comparing the whole list checks which items are there and
// also what covers what.
std::vector<std::wstring> Ids(const MoveTransitionRenderPlan& plan)
{
    std::vector<std::wstring> ids;
    for (const MoveTransitionRenderEntry& entry : plan.Entries)
    {
        ids.push_back(entry.Item.id);
    }
    return ids;
}

TEST_F(MovePlanTest, EmptyScenesGiveAnEmptyPlan)
{
    EXPECT_TRUE(Plan(0.5).Entries.empty());
}

TEST_F(MovePlanTest, IdenticalScenesKeepEveryItemInPlace)
{
    AddSource(L"s1");
    AddSource(L"s2");
    from.items = {PlacedItem(L"a", L"s1", 0, 10, 20), PlacedItem(L"b", L"s2", 1, 300, 400, 50, 60)};
    to.items = from.items;
    // The same item in both scenes is one pair, so two entries are expected and not four. Blending
    // two equal values must give that value back exactly at each progress.
    for (const double progress : {0.0, 0.3, 0.7, 1.0})
    {
        const MoveTransitionRenderPlan plan = Plan(progress);
        ASSERT_EQ(plan.Entries.size(), 2u) << progress;
        EXPECT_EQ(plan.Entries[1].Item.x, 300.0);
        EXPECT_EQ(plan.Entries[1].Item.y, 400.0);
        EXPECT_EQ(plan.Entries[1].Item.horizontalScale, 50.0);
        EXPECT_EQ(plan.Entries[1].Item.verticalScale, 60.0);
        EXPECT_EQ(plan.Entries[1].OpacityScale, 1.0);
        // The outgoing scene draws paired items up to the half, the incoming one after it.
        EXPECT_EQ(plan.Entries[0].Scene, progress <= 0.5 ? &from : &to);
    }
}

TEST_F(MovePlanTest, SharedItemIdsPairPerSceneSoNoItemVanishes)
{
    // A scene and its edited self: the two items swapped their sources.
    AddSource(L"A");
    AddSource(L"B");
    // Pairing by item id would turn source A into source B on the way. Pairing by source takes A
    // from i1 to i2 and B from i2 to i1, each moving down from y 0 to 600.
    from.items = {PlacedItem(L"i1", L"A", 0, 0, 0), PlacedItem(L"i2", L"B", 1, 500, 0)};
    to.items = {PlacedItem(L"i2", L"A", 0, 0, 600), PlacedItem(L"i1", L"B", 1, 500, 600)};
    const MoveTransitionRenderPlan plan = Plan(1.0);
    ASSERT_EQ(plan.Entries.size(), 2u);
    EXPECT_EQ(plan.Entries[0].Item.sourceId, L"A");
    EXPECT_EQ(plan.Entries[0].Item.y, 600.0);
    EXPECT_EQ(plan.Entries[1].Item.sourceId, L"B");
    EXPECT_EQ(plan.Entries[1].Item.x, 500.0);
    EXPECT_EQ(plan.Entries[1].Item.y, 600.0);
    const MoveTransitionRenderPlan start = Plan(0.0);
    ASSERT_EQ(start.Entries.size(), 2u);
    EXPECT_EQ(start.Entries[0].Item.y, 0.0);
    EXPECT_EQ(start.Entries[1].Item.y, 0.0);
}

TEST_F(MovePlanTest, ItemsOfOneSourcePairInDrawOrder)
{
    AddSource(L"s");
    // a3 stands first in the list but has draw order 2. Sorted by order, a1 and a2 pair with b1
    // and b2 and a3 is left over; pairing by list position would send a3 to b1.
    from.items = {PlacedItem(L"a3", L"s", 2, 0, 0), PlacedItem(L"a1", L"s", 0, 100, 0), PlacedItem(L"a2", L"s", 1, 200, 0)};
    to.items = {PlacedItem(L"b1", L"s", 0, 100, 500), PlacedItem(L"b2", L"s", 1, 200, 500)};
    Move().matchedTransitionType = 0;    // paired items jump to their new place
    Move().disappearingTransitionType = 1; // a leaving item stays until the switch point
    // 0.3 lies before the switch point, so a3 is still drawn at its old place while the paired
    // items have already jumped to y 500.
    const MoveTransitionRenderPlan plan = Plan(0.3);
    ASSERT_EQ(Ids(plan), (std::vector<std::wstring>{L"a1", L"a2", L"a3"}));
    EXPECT_EQ(plan.Entries[0].Item.y, 500.0); // a1 went to b1
    EXPECT_EQ(plan.Entries[0].Item.x, 100.0);
    EXPECT_EQ(plan.Entries[1].Item.x, 200.0); // a2 to b2
    EXPECT_EQ(plan.Entries[1].Item.y, 500.0);
    EXPECT_EQ(plan.Entries[2].Item.y, 0.0);   // a3 leaves
    EXPECT_EQ(plan.Entries[2].Scene, &from);
}

TEST_F(MovePlanTest, LayerKeysPairOnlyWithTheirOwnKey)
{
    AddSource(L"s");
    from.items = {PlacedItem(L"a", L"s", 0, 0, 0), PlacedItem(L"b", L"s", 1, 100, 0)};
    // itemText acts as the layer key. "left" has no counterpart in the incoming scene, so a is
    // free for the item without a key.
    from.items[0].itemText = L"left";
    from.items[1].itemText = L"right";
    to.items = {PlacedItem(L"x", L"s", 0, 50, 50), PlacedItem(L"y", L"s", 1, 70, 70)};
    to.items[0].itemText = L"right";
    Move().appearingTransitionType = 0;
    Move().disappearingTransitionType = 0;
    // x pairs with b (its key), y (no key) with a by the source; nothing arrives or leaves.
    const MoveTransitionRenderPlan plan = Plan(0.0);
    ASSERT_EQ(plan.Entries.size(), 2u);
    EXPECT_EQ(plan.Entries[0].Item.x, 0.0);  // a, paired with y
    EXPECT_EQ(plan.Entries[1].Item.x, 100.0); // b, paired with x
    const MoveTransitionRenderPlan end = Plan(1.0);
    ASSERT_EQ(end.Entries.size(), 2u);
    EXPECT_EQ(end.Entries[0].Item.x, 50.0); // x, now first by the incoming order
    EXPECT_EQ(end.Entries[1].Item.x, 70.0);
}

TEST(MoveNames, NormaliseAndStrip)
{
    // Normalising trims both ends, turns each run of white space into one space and lowers the
    // case, so a name of white space alone becomes empty.
    EXPECT_EQ(NormalizeMoveName(L"  Camera\t  1 "), L"camera 1");
    EXPECT_EQ(NormalizeMoveName(L"\u00C9CRAN"), L"\u00E9cran");
    EXPECT_EQ(NormalizeMoveName(L" \n "), L"");
    // The digits go together with the spaces around them, and the case is kept. A name of digits
    // alone ends up empty.
    EXPECT_EQ(StripMoveTrailingDigits(L"Camera 12 "), L"Camera");
    EXPECT_EQ(StripMoveTrailingDigits(L"12"), L"");
    EXPECT_EQ(StripMoveTrailingDigits(L"Cam\u0663"), L"Cam\u0663"); // only ASCII digits
    // This function normalises first, hence the lower case and the single space. A name of one
    // word is kept, as it would otherwise become empty.
    EXPECT_EQ(StripMoveLastWord(L"Lower  third Left"), L"lower third");
    EXPECT_EQ(StripMoveLastWord(L"Logo"), L"logo");
}

TEST_F(MovePlanTest, SourcesPairByTheirNames)
{
    struct Case
    {
        const wchar_t* fromName;
        const wchar_t* toName;
        // Each switch loosens the comparison in its own way. "Camera 1" and "Camera 2" differ as
        // written, but both become "Camera" without the number and "camera" without the last word.
        bool contains;
        bool trailingNumbers;
        bool lastWord;
        bool pairs;
    };
    // "Lower third left" and "Lower third right" end in no number, so dropping numbers does not
    // help them, while dropping the last word does. Two empty names must stay apart with all
    // switches on, although an empty text is contained in any other.
    for (const Case& c : {
             Case{L"Camera  1 ", L"camera 1", false, false, false, true},
             Case{L"Camera 1", L"Camera 2", false, false, false, false},
             Case{L"Camera 1", L"Camera 2", false, true, false, true},
             Case{L"Camera 1", L"Camera 2", false, false, true, true},
             Case{L"Lower third left", L"Lower third right", false, true, false, false},
             Case{L"Lower third left", L"Lower third right", false, false, true, true},
             Case{L"Logo", L"Logo big", true, false, false, true},
             Case{L"Logo", L"Logo big", false, false, false, false},
             Case{L"", L"", true, true, true, false},
         })
    {
        state = {};
        AddSource(L"p", kImage, c.fromName);
        AddSource(L"q", kImage, c.toName);
        from.items = {PlacedItem(L"a", L"p", 0, 0, 0)};
        to.items = {PlacedItem(L"b", L"q", 0, 400, 0)};
        Move().matchByNameContains = c.contains;
        Move().matchByNameWithoutTrailingNumbers = c.trailingNumbers;
        Move().matchByNameWithoutLastWord = c.lastWord;
        Move().matchedTransitionType = 0; // paired items jump: the plan shows the pairing
        const MoveTransitionRenderPlan plan = Plan(0.2);
        // A pair is one entry, already at its new place. Without a pair the leaving and the
        // arriving item are both drawn at 0.2, which gives two.
        EXPECT_EQ(plan.Entries.size(), c.pairs ? 1u : 2u) << c.fromName << " / " << c.toName;
    }
    // Sources of different types never pair by name.
    state = {};
    // The items of the last round still refer to p and q, and all three name switches are still
    // on, so it is the differing type that keeps the equal names apart.
    AddSource(L"p", kImage, L"Camera");
    AddSource(L"q", 2, L"Camera");
    EXPECT_EQ(Plan(0.2).Entries.size(), 2u);
}

TEST_F(MovePlanTest, UnpairedItemsFollowTheSwitchPointInDrawOrder)
{
    AddSource(L"old");
    AddSource(L"new");
    AddSource(L"kept");
    from.items = {PlacedItem(L"leaving", L"old", 3, 0, 0), PlacedItem(L"k1", L"kept", 1, 0, 0)};
    to.items = {PlacedItem(L"arriving", L"new", 3, 0, 0), PlacedItem(L"k2", L"kept", 5, 0, 0)};
    // 50 percent corresponds to progress 0.5, so the two plans below lie on either side of the
    // switch.
    Move().switchPointPercent = 50.0;
    // Before the switch the outgoing orders decide (k1 1, leaving 3, arriving 3 by its own
    // as the fallback: tie broken by id); after it the incoming orders (arriving 3, k2 5,
    // leaving 3 by its own: tie by id).
    EXPECT_EQ(Ids(Plan(0.3)), (std::vector<std::wstring>{L"k1", L"arriving", L"leaving"}));
    EXPECT_EQ(Ids(Plan(0.7)), (std::vector<std::wstring>{L"arriving", L"leaving", L"k2"}));
}

TEST_F(MovePlanTest, MirroredItemsStayAndCollapsedItemsGo)
{
    AddSource(L"s");
    AddSource(L"t");
    // A negative scale mirrors an item and is no reason to drop it. c shrinks from 100 to 0 and
    // has no area left at progress 1.0, so the check has to be for zero; dropping whatever is not
    // above zero would remove a as well.
    from.items = {PlacedItem(L"a", L"s", 0, 0, 0, -100, 100), PlacedItem(L"c", L"t", 1, 0, 0, 100, 100)};
    to.items = {PlacedItem(L"a", L"s", 0, 0, 0, -100, 100), PlacedItem(L"c", L"t", 1, 0, 0, 0, 0)};
    const MoveTransitionRenderPlan plan = Plan(1.0);
    ASSERT_EQ(Ids(plan), (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(plan.Entries[0].Item.horizontalScale, -100.0);
}

TEST_F(MovePlanTest, MatchedTypesShapeGeometryAndOpacity)
{
    AddSource(L"s");
    from.items = {PlacedItem(L"a", L"s", 0, 0, 0)};
    to.items = {PlacedItem(L"a", L"s", 0, 1000, 0)};
    Move().matchedEasing = 0; // linear
    struct Case
    {
        std::uint32_t type;
        double progress;
        double x;
        double opacity;
    };
    // Linear easing gives 1000 × 0.25 = 250 for the types that move. Type 0 is at the target early
    // on, type 1 changes over at 0.5, and type 2 moves while its opacity follows the progress.
    for (const Case& c : {Case{0, 0.2, 1000, 1}, Case{1, 0.49, 0, 0}, Case{1, 0.5, 1000, 1}, Case{2, 0.25, 250, 0.25},
                          Case{3, 0.25, 250, 1}, Case{4, 0.25, 250, 1}})
    {
        Move().matchedTransitionType = c.type;
        const MoveTransitionRenderPlan plan = Plan(c.progress);
        if (c.opacity == 0.0)
        {
            EXPECT_TRUE(plan.Entries.empty()) << c.type << " " << c.progress; // a transparent entry is dropped
            continue;
        }
        ASSERT_EQ(plan.Entries.size(), 1u) << c.type;
        EXPECT_DOUBLE_EQ(plan.Entries[0].Item.x, c.x) << c.type << " " << c.progress;
        EXPECT_DOUBLE_EQ(plan.Entries[0].OpacityScale, c.opacity) << c.type << " " << c.progress;
    }
}

TEST_F(MovePlanTest, PairedGroupsCarryTheirInnerMove)
{
    AddSource(L"grp", kGroup);
    AddSource(L"child");
    from.items = {PlacedItem(L"g", L"grp", 0, 0, 0, 400, 400), PlacedItem(L"c", L"child", 0, 10, 10)};
    // The child names its group by item id in each scene. It is left out of the top level of the
    // plan and travels inside the scene that the group's entry owns.
    from.items[1].parentGroupItemId = L"g";
    from.items[1].opacity = 0.5;
    to.items = {PlacedItem(L"g", L"grp", 0, 100, 100, 400, 400), PlacedItem(L"c", L"child", 0, 210, 10)};
    to.items[1].parentGroupItemId = L"g";
    to.items[1].opacity = 0.5;
    Move().matchedEasing = 0;
    Move().matchedTransitionType = 2; // fade: the inner entry's opacity scale lands in the item
    const MoveTransitionRenderPlan plan = Plan(0.5);
    ASSERT_EQ(plan.Entries.size(), 1u);
    const MoveTransitionRenderEntry& entry = plan.Entries[0];
    // The moving group gets an id of its own. The child's parent id below has to be the same text,
    // or the child would no longer belong to the group.
    EXPECT_EQ(entry.Item.id, L"g\x1Fmove");
    ASSERT_NE(entry.OwnedScene, nullptr);
    EXPECT_EQ(entry.OwnedScene->id, L"from\x1Fmove");
    EXPECT_EQ(entry.OwnedScene->layoutId, L"L");
    EXPECT_EQ(entry.OwnedScene->width, 1920u);
    ASSERT_EQ(entry.OwnedScene->items.size(), 1u);
    const SceneRenderItem& inner = entry.OwnedScene->items[0];
    EXPECT_EQ(inner.id, L"c");
    EXPECT_EQ(inner.parentGroupItemId, L"g\x1Fmove");
    EXPECT_EQ(inner.displayOrder, 0);
    // Half way from 10 to 210 is 110. The inner opacity scale of 0.5 times the item's own 0.5
    // gives the 0.25 below.
    EXPECT_DOUBLE_EQ(inner.x, 110.0);
    EXPECT_DOUBLE_EQ(inner.opacity, 0.25);
}

// --- Moves that take a pair over ---

TEST_F(MovePlanTest, DifferentPicturesLeaveAndArriveAndTheSamePictureMoves)
{
    // Equal type and name would pair the two, but the file paths differ. Moving them as one would
    // pass one picture off as the other, so each is drawn for itself in the middle of the
    // transition.
    AddSource(L"p", kImage, L"Photo", {Settings::Text(L"filePath", L"/media/a.png")});
    AddSource(L"q", kImage, L"Photo", {Settings::Text(L"filePath", L"/media/b.png")});
    from.items = {PlacedItem(L"a", L"p", 0, 0, 0)};
    to.items = {PlacedItem(L"b", L"q", 0, 800, 0)};
    EXPECT_EQ(Ids(Plan(0.5)), (std::vector<std::wstring>{L"a", L"b"}));
    // The ends are left to the ordinary move.
    EXPECT_EQ(Ids(Plan(1.0)), (std::vector<std::wstring>{L"b"}));

    // With the same path in q the pair holds again. The easing is left at its default, so x is
    // checked to lie between the ends and not against an exact value.
    state.sources.Edit(1).settings = {Settings::Text(L"filePath", L"/media/a.png")};
    const MoveTransitionRenderPlan same = Plan(0.5);
    ASSERT_EQ(same.Entries.size(), 1u);
    EXPECT_GT(same.Entries[0].Item.x, 0.0);
    EXPECT_LT(same.Entries[0].Item.x, 800.0);
}

class CameraGridMoveTest : public MovePlanTest
{
protected:
    CameraGridMoveTest()
    {
        frameCache = std::make_unique<SourceFrameCache>();
        AddSource(L"gridA", kCameraGrid, L"Guests");
        AddSource(L"gridB", kCameraGrid, L"Guests");
        // The shared name "Guests" pairs the two grids. The items are as large as the published
        // 1920 x 1080 frames, so slot coordinates carry over to item coordinates one to one.
        from.items = {PlacedItem(L"a", L"gridA", 0, 0, 0, 1920, 1080)};
        to.items = {PlacedItem(L"b", L"gridB", 0, 0, 0, 1920, 1080)};
    }

    static CameraGridFrameSlot Slot(std::wstring key, double x, double y, double w, double h, std::int32_t fit = 0,
                                    std::uint32_t contentWidth = 0, std::uint32_t contentHeight = 0)
    {
        CameraGridFrameSlot slot;
        slot.Key = std::move(key);
        slot.X = x;
        slot.Y = y;
        slot.Width = w;
        slot.Height = h;
        slot.FitMode = fit;
        // Copied from slot.Key, because the parameter has already been moved from.
        slot.ContentId = slot.Key;
        slot.ContentWidth = contentWidth;
        slot.ContentHeight = contentHeight;
        return slot;
    }

    void Publish(const std::wstring& sourceId, std::vector<CameraGridFrameSlot> slots)
    {
        CachedSourceVideoFrame frame;
        frame.kind = kCachedFrameGpu;
        frame.format.width = 1920;
        frame.format.height = 1080;
        auto layout = std::make_shared<VideoFrameLayout>();
        layout->cameraGridSlots = std::move(slots);
        frame.layout = std::move(layout);
        // The frame has to be stored under the key that the source resolves to in layout L, the
        // layout of both scenes; under another key the plan would not find the slots.
        const std::wstring key = ResolveSceneItemFrameSourceId(FindSourceById(sourceId), sourceId, L"L");
        // A failed assertion ends just this helper, so the calling test continues even then.
        ASSERT_EQ(frameCache->SharedState()->Submit(key, 4, 1, std::move(frame)), 0u);
    }

    const SceneRenderSource* FindSourceById(const std::wstring& id) const
    {
        for (const SceneRenderSource& source : state.sources)
        {
            if (source.id == id)
            {
                return &source;
            }
        }
        return nullptr;
    }
};

TEST_F(CameraGridMoveTest, EndsShowTheWholeGrid)
{
    // No slots are published, and none are needed: at either end a single entry with the plain
    // item id stands for the full grid.
    const MoveTransitionRenderPlan start = Plan(0.0);
    ASSERT_EQ(Ids(start), (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(start.Entries[0].Scene, &from);
    const MoveTransitionRenderPlan end = Plan(1.0);
    ASSERT_EQ(Ids(end), (std::vector<std::wstring>{L"b"}));
    EXPECT_EQ(end.Entries[0].Scene, &to);
}

TEST_F(CameraGridMoveTest, UnchangedSlotsMoveTheWholeItem)
{
    // The slot lists are equal, so nothing moves inside the grid. The pair is treated like an
    // ordinary one, with the drawing scene changing after 0.5.
    Publish(L"gridA", {Slot(L"p1", 0, 0, 960, 1080)});
    Publish(L"gridB", {Slot(L"p1", 0, 0, 960, 1080)});
    EXPECT_EQ(Ids(Plan(0.5)), (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(Ids(Plan(0.6)), (std::vector<std::wstring>{L"b"}));
}

TEST_F(CameraGridMoveTest, SlotsMoveOneByOne)
{
    Publish(L"gridA", {Slot(L"p1", 0, 0, 1920, 1080)});
    // p1 shrinks from the full width to the left half, while p2 is new on the right.
    Publish(L"gridB", {Slot(L"p1", 0, 0, 960, 1080), Slot(L"p2", 960, 0, 960, 1080)});
    Move().appearingTransitionType = 0;
    Move().matchedEasing = 0;
    const MoveTransitionRenderPlan plan = Plan(0.5);
    const std::wstring p1 = L"a\x1Fgrid-slot\x1Fp1";
    const std::wstring p1In = L"b\x1Fgrid-slot\x1Fp1";
    const std::wstring p2 = L"b\x1Fgrid-slot\x1Fp2";
    ASSERT_EQ(Ids(plan), (std::vector<std::wstring>{p1, p1In, p2}));
    // The shared slot cross-fades half way between its two places.
    EXPECT_DOUBLE_EQ(plan.Entries[0].Item.horizontalScale, 1440.0);
    // p1 gives two entries: the outgoing picture below and the incoming one above it at opacity
    // 0.5. Their shared width is (1920 + 960) / 2 = 1440.
    EXPECT_EQ(plan.Entries[0].Scene, &from);
    EXPECT_EQ(plan.Entries[1].Scene, &to);
    EXPECT_DOUBLE_EQ(plan.Entries[1].OpacityScale, 0.5);
    EXPECT_DOUBLE_EQ(plan.Entries[1].Item.cropRight, 960.0); // the incoming slot's picture
    // The new slot arrives where it belongs, cut out of the incoming grid.
    EXPECT_EQ(plan.Entries[2].Scene, &to);
    EXPECT_DOUBLE_EQ(plan.Entries[2].Item.x, 960.0);
    // p2 covers columns 960 to 1920 of the incoming frame, so the left 960 are cut away; for p1 it
    // was the right 960.
    EXPECT_DOUBLE_EQ(plan.Entries[2].Item.cropLeft, 960.0);
}

TEST_F(CameraGridMoveTest, SlotChangingFromFittedToFilledIsReframed)
{
    // A 16:9 camera fitted into a square slot, then filling it.
    Publish(L"gridA", {Slot(L"p1", 0, 0, 1080, 1080, 1, 1920, 1080)});
    // Fitted, the 1920 x 1080 picture is scaled by 1080 / 1920 = 0.5625 to 1080 x 607.5. Filling
    // the slot, it keeps its height of 1080 and loses 840 of its 1920 columns.
    Publish(L"gridB", {Slot(L"p1", 0, 0, 1080, 1080, 2, 1920, 1080)});
    const MoveTransitionRenderPlan plan = Plan(0.5);
    const std::wstring slot = L"a\x1Fgrid-slot\x1Fp1";
    // The literal is split because c and a are hex digits and would be read as part of the \x
    // escape. Both entries belong to the outgoing scene, so the same camera is reframed and not
    // cross-faded with itself.
    ASSERT_EQ(Ids(plan), (std::vector<std::wstring>{slot, slot + L"\x1F" L"camera"}));
    EXPECT_EQ(plan.Entries[0].Scene, &from);
    EXPECT_EQ(plan.Entries[1].Scene, &from);
    EXPECT_EQ(plan.Entries[1].OpacityScale, 1.0);
}

TEST_F(MovePlanTest, PdfPageChangingItsFramingIsOnePicture)
{
    frameCache = std::make_unique<SourceFrameCache>();
    // View mode and zoom vary while file and page stay the same, so both sources show the same
    // picture.
    const auto page = [](const wchar_t* mode, std::int64_t zoom) {
        return std::vector<SceneRenderSourceSetting>{Settings::Text(L"filePath", L"/docs/a.pdf"),
                                                     Settings::Int(L"pdfPage", 3),
                                                     Settings::Text(L"pdfViewMode", mode),
                                                     Settings::Int(L"pdfViewZoomPercent", zoom)};
    };
    AddSource(L"fit", kPdf, L"Deck", page(L"Fit", 100));
    AddSource(L"fill", kPdf, L"Deck", page(L"Fill", 100));
    for (const wchar_t* id : {L"fit", L"fill"})
    {
        CachedSourceVideoFrame frame;
        frame.kind = kCachedFrameGpu;
        frame.format.width = 1000; // a portrait page
        frame.format.height = 1400;
        // These frames are stored under the plain source ids, unlike those of the grids, whose
        // keys are resolved for the layout.
        ASSERT_EQ(frameCache->SharedState()->Submit(id, 4, 1, std::move(frame)), 0u);
    }
    from.items = {PlacedItem(L"a", L"fit", 0, 0, 0, 1920, 1080)};
    to.items = {PlacedItem(L"b", L"fill", 0, 0, 0, 1920, 1080)};
    Move().matchedEasing = 0;
    // Fitted, the page is scaled by 1080 / 1400 to about 771 x 1080. Filling, it is scaled by 1.92
    // to 1920 x 2688, of which 1080 rows are seen. Half way, the width has grown and part of the
    // height is already cut.
    const MoveTransitionRenderPlan plan = Plan(0.5);
    ASSERT_EQ(plan.Entries.size(), 1u);
    // Refers to the plan held above, so building further plans below does not disturb it.
    const SceneRenderItem& drawn = plan.Entries[0].Item;
    EXPECT_EQ(drawn.id, L"a"); // the fitted side draws
    EXPECT_GT(drawn.verticalScale, 0.0);
    EXPECT_GT(drawn.cropTop + drawn.cropBottom, 0.0); // part of the page is cut off already
    EXPECT_GT(drawn.horizontalScale, Plan(0.1).Entries[0].Item.horizontalScale); // growing towards the fill

    // With different zooms (or equal framings) the pair leaves and arrives.
    state.sources.Edit(1).settings = page(L"Fill", 150);
    EXPECT_EQ(Ids(Plan(0.5)).size(), 2u);
    state.sources.Edit(1).settings = page(L"Fit", 100);
    EXPECT_EQ(Ids(Plan(0.5)).size(), 1u); // the same view: one picture moving as usual
}

} // namespace
