/*
 * Tests three passes that rewrite the stored geometry of scene items: one stretches draw sources
 * over their layout, one shrinks oversized dynamic boxes, and one lays out the items of scenes set
 * to center and fit. Each test fills a GeometryFixture with items whose states start as Moved(),
 * runs one pass over the whole snapshot and reads the states back by the index that Item()
 * returned. A state the pass must skip still has to equal Moved(), while one it lays out has to
 * match Placed().
 */
#include "runtime/core/workspace/GeometryNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kImage = 1;    // placed at its natural size
constexpr std::uint32_t kDynamicText = 9;
constexpr std::uint32_t kBrowser = 75; // placed by scale
constexpr std::uint32_t kDraw = 76;
constexpr std::uint32_t kDynamicMedia = 81;

// A state as the user left it: every field away from what any pass writes.
SceneItemLayoutStateRecord Moved(std::wstring layout, std::wstring item)
{
    SceneItemLayoutStateRecord state;
    state.layout_id = std::move(layout);
    state.scene_item_id = std::move(item);
    state.alignment = 0;
    state.x = 33;
    state.y = 44;
    state.scale_x = 2;
    state.scale_y = 3;
    state.rotation_degrees = 45;
    state.crop = DomainCrop{1, 2, 3, 4};
    state.bounds = DomainBounds{1, 3, 10, 20};
    return state;
}

// A state as a pass leaves it: top-left at the origin, unrotated and uncropped.
SceneItemLayoutStateRecord Placed(std::wstring layout, std::wstring item, double scaleX, double scaleY,
                                  DomainBounds bounds = {})
{
    // The crop keeps its default here, so comparing with this record also checks that a pass
    // cleared the 1, 2, 3, 4 set by Moved().
    SceneItemLayoutStateRecord state;
    state.layout_id = std::move(layout);
    state.scene_item_id = std::move(item);
    state.alignment = 5;
    state.x = 0;
    state.y = 0;
    state.scale_x = scaleX;
    state.scale_y = scaleY;
    state.rotation_degrees = 0;
    state.bounds = bounds;
    return state;
}

// Two layouts (one of width 0) and a source of each kind the passes tell apart; items
// and their states are added by each test.
struct GeometryFixture
{
    DomainSnapshot snapshot;

    GeometryFixture()
    {
        // The size is left at the record's defaults, which the expected values below take to be
        // 1920 by 1080.
        LayoutRecord hd;
        hd.id = L"lay_hd";
        snapshot.layouts.push_back(hd);
        LayoutRecord narrow;
        narrow.id = L"lay_zero";
        narrow.width = 0;
        narrow.height = 720;
        snapshot.layouts.push_back(narrow);
        for (const auto& [id, type] : {std::pair{L"src_image", kImage}, std::pair{L"src_text", kDynamicText},
                                       std::pair{L"src_browser", kBrowser}, std::pair{L"src_draw", kDraw},
                                       std::pair{L"src_media", kDynamicMedia}})
        {
            SourceDefinitionRecord source;
            source.id = id;
            source.source_type_value = type;
            snapshot.source_definitions.push_back(source);
        }
        for (const auto& [id, fit, arrange] :
             {std::tuple{L"scn_fit", true, 0}, std::tuple{L"scn_plain", false, 0}, std::tuple{L"scn_arranged", true, 2}})
        {
            SceneRecord scene;
            scene.id = id;
            scene.center_and_fit = fit;
            scene.auto_arrange = arrange;
            snapshot.scenes.push_back(scene);
        }
    }

    // Adds an item and returns the index of its first state; one state per layout given.
    std::size_t Item(const std::wstring& id, const std::wstring& scene, const std::wstring& source,
                     std::initializer_list<const wchar_t*> layouts, const std::wstring& parent = L"")
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.source_id = source;
        item.parent_group_item_id = parent;
        snapshot.scene_items.push_back(item);
        // States are appended in the order of the layouts given, so first + 1 belongs to the
        // second layout. The tests rely on this when they read draw + 1 or image + 2.
        const std::size_t first = snapshot.scene_item_layout_states.size();
        for (const wchar_t* layout : layouts)
        {
            snapshot.scene_item_layout_states.push_back(Moved(layout, id));
        }
        return first;
    }

    const SceneItemLayoutStateRecord& State(std::size_t index) const
    {
        // The reference points into a vector that Item() grows, so it must not be held across
        // another Item() call. at() throws on a bad index.
        return snapshot.scene_item_layout_states.at(index);
    }
};

TEST(GeometryNormalizationOnLoad, DrawItemsFillEveryKnownLayoutWhereverTheyStand)
{
    GeometryFixture fixture;
    // lay_gone has no layout record, so there is no size to fill and its state must stay as it
    // was.
    const std::size_t draw = fixture.Item(L"itm_draw", L"scn_plain", L"src_draw", {L"lay_hd", L"lay_zero", L"lay_gone"});
    // Being in a group does not exempt a draw item, and neither does its scene's center and fit
    // setting. The parent is just an id here; no such item is added.
    const std::size_t member = fixture.Item(L"itm_member", L"scn_fit", L"src_draw", {L"lay_hd"}, L"itm_group");
    const std::size_t browser = fixture.Item(L"itm_browser", L"scn_plain", L"src_browser", {L"lay_hd"});
    NormalizeDrawSourceLayoutGeometries(fixture.snapshot);

    EXPECT_EQ(fixture.State(draw), Placed(L"lay_hd", L"itm_draw", 1920, 1080));
    // Width 0 counts as 1.
    EXPECT_EQ(fixture.State(draw + 1), Placed(L"lay_zero", L"itm_draw", 1, 720));

    EXPECT_EQ(fixture.State(draw + 2), Moved(L"lay_gone", L"itm_draw"));
    EXPECT_EQ(fixture.State(member).scale_x, 1920);
    EXPECT_EQ(fixture.State(browser), Moved(L"lay_hd", L"itm_browser"));
}

TEST(GeometryNormalizationOnLoad, DynamicBoxesOnlyShrinkTheirScale)
{
    GeometryFixture fixture;
    // Both scales shrink by one common factor, measured on absolute values, so proportion and sign
    // survive. For 3840 by -1080 in 1920 by 1080 the factor is the smaller of 0.5 and 1, giving
    // 1920 by -540. For 4 by 2 in a layout counted as 1 by 720 it is 0.25, giving 1 by 0.5. An
    // infinite or nearly zero scale on one axis leaves both axes alone, even when the other is
    // 5000.
    const struct
    {
        const wchar_t* source;
        const wchar_t* layout;
        double sx, sy, ex, ey;
    } cases[] = {
        {L"src_text", L"lay_hd", 3840, -1080, 1920, -540}, // text boxes too
        {L"src_media", L"lay_hd", 1920, 1080, 1920, 1080}, // fits exactly
        {L"src_media", L"lay_zero", 4, 2, 1, 0.5},          // width 0 counts as 1
        {L"src_browser", L"lay_hd", 5000, 5000, 5000, 5000},
        {L"src_media", L"lay_gone", 5000, 5000, 5000, 5000},
        {L"src_media", L"lay_hd", std::numeric_limits<double>::infinity(), 5000,
         std::numeric_limits<double>::infinity(), 5000},
        {L"src_text", L"lay_hd", 5000, -0.00009, 5000, -0.00009},
    };
    for (const auto& c : cases)
    {
        const std::size_t index =
            fixture.Item(L"itm_" + std::to_wstring(fixture.snapshot.scene_items.size()), L"scn_plain", c.source, {c.layout});
        fixture.snapshot.scene_item_layout_states[index].scale_x = c.sx;
        fixture.snapshot.scene_item_layout_states[index].scale_y = c.sy;
    }
    // Kept out of the table because NaN is not equal to itself, so the comparisons in the loop
    // would fail on it. It is added after the table's items, which keeps their state indices equal
    // to their row numbers.
    const std::size_t nan = fixture.Item(L"itm_nan", L"scn_plain", L"src_media", {L"lay_hd"});
    fixture.snapshot.scene_item_layout_states[nan].scale_x = std::numeric_limits<double>::quiet_NaN();
    fixture.snapshot.scene_item_layout_states[nan].scale_y = 5000;

    NormalizeDynamicMediaBoxLayoutGeometries(fixture.snapshot);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const SceneItemLayoutStateRecord& state = fixture.State(i);
        EXPECT_DOUBLE_EQ(state.scale_x, cases[i].ex) << i;
        EXPECT_DOUBLE_EQ(state.scale_y, cases[i].ey) << i;
        // Nothing but the scale moves.
        SceneItemLayoutStateRecord rest = state;
        // Puts back the scales that Moved() sets, so the whole record can be compared and a change
        // to another field shows up.
        rest.scale_x = 2;
        rest.scale_y = 3;
        EXPECT_EQ(rest, Moved(cases[i].layout, state.scene_item_id)) << i;
    }
    EXPECT_TRUE(std::isnan(fixture.State(nan).scale_x));
    EXPECT_EQ(fixture.State(nan).scale_y, 5000);
}

TEST(GeometryNormalizationOnLoad, CenterAndFitScalesBySourceKindAndLeavesTheRestAlone)
{
    GeometryFixture fixture;
    // An image keeps scale 1 and gets its size through the bounds. The browser source below gets
    // the layout size as its scale as well as in its bounds.
    const std::size_t image = fixture.Item(L"itm_image", L"scn_fit", L"src_image", {L"lay_hd", L"lay_zero", L"lay_gone"});
    const std::size_t browser = fixture.Item(L"itm_browser", L"scn_fit", L"src_browser", {L"lay_hd"});
    const std::size_t orphan = fixture.Item(L"itm_orphan", L"scn_fit", L"src_missing", {L"lay_hd"});
    // Unlike the draw pass, this one skips items that have a parent group.
    const std::size_t member = fixture.Item(L"itm_member", L"scn_fit", L"src_image", {L"lay_hd"}, L"itm_browser");
    const std::size_t plain = fixture.Item(L"itm_plain", L"scn_plain", L"src_image", {L"lay_hd"});
    // This scene has center and fit turned on too, but its auto_arrange of 2 keeps the pass away
    // from its items.
    const std::size_t arranged = fixture.Item(L"itm_arranged", L"scn_arranged", L"src_image", {L"lay_hd"});
    NormalizeCenterAndFitSceneGeometries(fixture.snapshot);

    EXPECT_EQ(fixture.State(image), Placed(L"lay_hd", L"itm_image", 1, 1, {2, 0, 1920, 1080}));
    // The width of 0 counts as 1 here as well, so the bounds become 1 by 720 and not an empty box.
    EXPECT_EQ(fixture.State(image + 1), Placed(L"lay_zero", L"itm_image", 1, 1, {2, 0, 1, 720}));
    EXPECT_EQ(fixture.State(browser), Placed(L"lay_hd", L"itm_browser", 1920, 1080, {2, 0, 1920, 1080}));

    EXPECT_EQ(fixture.State(image + 2), Moved(L"lay_gone", L"itm_image"));
    EXPECT_EQ(fixture.State(orphan), Moved(L"lay_hd", L"itm_orphan"));
    EXPECT_EQ(fixture.State(member), Moved(L"lay_hd", L"itm_member"));
    EXPECT_EQ(fixture.State(plain), Moved(L"lay_hd", L"itm_plain"));
    EXPECT_EQ(fixture.State(arranged), Moved(L"lay_hd", L"itm_arranged"));
}

} // namespace
} // namespace Orvex::Native::Core
