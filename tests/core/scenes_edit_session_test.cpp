/*
 * Checks the scene edit session outside a running drag: choosing items, switching source size mode
 * and setting the asset edit markers, together with the geometry and source size functions around
 * it. The selection and source size tests edit the fixture's snapshot, pass it to the session and
 * read the outcome through State() and Revision(), so an edit counts from the next call that
 * receives the snapshot. Order matters there, because an item has to be selected before its source
 * size can be toggled. The geometry, settings and text tests call free functions and compare the
 * results with literal values.
 */
#include "runtime/core/scenes/SceneEditSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "tests/core/scenes_edit_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{
namespace
{

using namespace SceneEdit;
using Ids = std::vector<std::wstring>;
using Mode = SceneEditSelectionMode;

// Adds three boxes with equal geometry and a second layout. The ids alone tell the boxes apart, so
// a test here can depend on selection order without position playing a part.
class SceneEditSelection : public SceneEditFixture
{
protected:
    void SetUp() override
    {
        for (const wchar_t* id : {L"a", L"b", L"c"})
        {
            AddBox(id, 0, 0, 100, 50);
        }
        // Copied by value, so the id and flag changes below leave the first layout as it was and
        // the push_back cannot invalidate what is being copied.
        LayoutRecord second = snapshot.layouts.front();
        second.id = L"lay_second";
        // The second layout is inactive, and selections in it still succeed below: SetSelection
        // works on the layout it is given, not on the active one.
        second.is_active = false;
        snapshot.layouts.push_back(second);
    }

    // Scene and snapshot are fixed here, so a test varies ids, mode and layout. Tests that need
    // another scene call the session directly.
    CoreResult Select(const Ids& ids, Mode mode, const wchar_t* layout = kLayout)
    {
        return session.SetSelection(snapshot, kScene, layout, ids, mode);
    }
};

TEST_F(SceneEditSelection, ModesApplyInOrderAndAnUnchangedReplaceKeepsTheRevision)
{
    ASSERT_TRUE(Select({L"b", L"c"}, Mode::Replace).Succeeded());
    EXPECT_EQ(State().selectedItemIds, (Ids{L"b", L"c"}));
    EXPECT_EQ(State().sceneId, kScene);
    EXPECT_EQ(State().layoutId, kLayout);
    // Taken after the first Replace, so the comparisons below count the steps of the later calls
    // alone.
    const std::uint64_t revision = Revision();

    ASSERT_TRUE(Select({L"b", L"c"}, Mode::Replace).Succeeded());
    EXPECT_EQ(Revision(), revision);
    // Unlike Replace, Add steps the revision even when it brings nothing new: b and c are already
    // selected and the list stays as it was.
    ASSERT_TRUE(Select({L"b", L"c"}, Mode::Add).Succeeded());
    EXPECT_EQ(Revision(), revision + 1);
    EXPECT_EQ(State().selectedItemIds, (Ids{L"b", L"c"}));

    // Ids are toggled against {b, c}: a is absent and goes to the end, b is present and drops out,
    // which leaves {c, a}. The remaining ids keep their order.
    ASSERT_TRUE(Select({L"a", L"b"}, Mode::Toggle).Succeeded());
    EXPECT_EQ(State().selectedItemIds, (Ids{L"c", L"a"}));
    // Add appends what is missing and leaves existing ids in place. From {c, a}, b goes to the end
    // and a does not move, which gives {c, a, b}.
    ASSERT_TRUE(Select({L"b", L"a"}, Mode::Add).Succeeded());
    EXPECT_EQ(State().selectedItemIds, (Ids{L"c", L"a", L"b"}));

    ASSERT_TRUE(Select({}, Mode::Clear).Succeeded());
    EXPECT_TRUE(State().selectedItemIds.empty());
    // An empty id list is accepted with Clear and refused with Replace, so Replace cannot be used
    // to deselect everything.
    const CoreResult empty = Select({}, Mode::Replace);
    EXPECT_EQ(empty.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(empty.message, L"Scene edit requires at least one scene item id.");
}

TEST_F(SceneEditSelection, AnotherLayoutStartsFromAnEmptySelection)
{
    ASSERT_TRUE(Select({L"a", L"b"}, Mode::Replace).Succeeded());
    // Add extends a selection within one scene and layout. Here the layout differs from that of
    // {a, b}, so the old ids are dropped first and the result is {c}, not {a, b, c}.
    ASSERT_TRUE(Select({L"c"}, Mode::Add, L"lay_second").Succeeded());
    EXPECT_EQ(State().selectedItemIds, (Ids{L"c"}));
    EXPECT_EQ(State().layoutId, L"lay_second");
}

TEST_F(SceneEditSelection, RefusedSelectionsChangeNothing)
{
    ASSERT_TRUE(Select({L"a"}, Mode::Replace).Succeeded());
    // This layout exists under its id but belongs to another collection than the scene. It has to
    // be reported with the same key as an id that does not exist at all.
    LayoutRecord foreign = snapshot.layouts.front();
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    snapshot.layouts.push_back(foreign);
    AddSolid(L"src_elsewhere");
    // The item exists in the workspace but in another scene, so a lookup by id that ignored the
    // scene would wrongly accept it.
    AddItem(L"elsewhere", L"src_elsewhere", L"", L"scn_replay_a");
    // Taken with a selected, so the comparison in the loop also catches a selection that was
    // emptied, not just one that grew.
    const SceneEditSnapshot before = State();
    struct Case
    {
        const wchar_t* scene;
        const wchar_t* layout;
        Ids ids;
        CoreErrorCode code;
        const wchar_t* key;
    };
    // Each row breaks one rule and keeps its other arguments valid, so the key shows which check
    // refused it. An empty id counts as InvalidArgument, a repeated id as InvalidState.
    const Case cases[] = {
        {L"", kLayout, {L"a"}, CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3"},
        {L"missing", kLayout, {L"a"}, CoreErrorCode::NotFound, L"native.b5c262cd283894a5"},
        {kScene, L"lay_missing", {L"a"}, CoreErrorCode::NotFound, L"native.e28a22df38128e83"},
        {kScene, L"lay_foreign", {L"a"}, CoreErrorCode::NotFound, L"native.e28a22df38128e83"},
        {kScene, kLayout, {L"a", L""}, CoreErrorCode::InvalidArgument, L"native.69a900b7c9de3966"},
        {kScene, kLayout, {L"a", L"b", L"a"}, CoreErrorCode::InvalidState, L"native.de28f97484333590"},
        {kScene, kLayout, {L"a", L"elsewhere"}, CoreErrorCode::NotFound,
         L"native.ee2132521940909d.SceneEditSession.context1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.key));
        // Add makes a half-applied list visible: with {a, b, a}, adding ids before looking for
        // duplicates would leave b selected. The whole list has to be checked before the first
        // change.
        const CoreResult result = session.SetSelection(snapshot, c.scene, c.layout, c.ids, Mode::Add);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_EQ(State(), before);
    }
}

TEST_F(SceneEditSelection, AnUnsupportedModeFailsAfterSwitchingSceneAndLayout)
{
    ASSERT_TRUE(Select({L"a"}, Mode::Replace).Succeeded());
    const std::uint64_t revision = Revision();
    // The value 12 is cast in because no supported mode has it. The ids and the layout are valid,
    // so the call gets as far as applying the mode.
    const CoreResult result = Select({L"b"}, static_cast<Mode>(12), L"lay_second");
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.messageKey, L"native.54a232042ccfff04");
    // The refused call has already moved to the new layout and dropped the old selection. This
    // differs from the other refusals, which leave the state equal to what it was.
    EXPECT_EQ(State().layoutId, L"lay_second");
    EXPECT_TRUE(State().selectedItemIds.empty());
    // The revision does not step on this path, so it cannot be used to notice that the layout and
    // the selection changed.
    EXPECT_EQ(Revision(), revision);
}

TEST_F(SceneEditFixture, ScenesAreFoundByIdOrNameInWorkspaceOrder)
{
    SceneRecord named = snapshot.scenes.front();
    named.id = L"scn_named";
    named.name = L"scn_later";
    // Copied from the scene before it, then given its own id and name. Its id equals the other
    // scene's name, which makes the first lookup below ambiguous.
    SceneRecord later = named;
    later.id = L"scn_later";
    later.name = L"Later";
    snapshot.scenes.push_back(named);
    snapshot.scenes.push_back(later);
    // Both added scenes match this text, one by name and one by id. The earlier one wins, so each
    // scene is tested for id or name in turn; a pass over the ids followed by one over the names
    // would return scn_later.
    EXPECT_EQ(FindScene(snapshot, L"scn_later")->id, L"scn_named");
    EXPECT_EQ(FindScene(snapshot, L"Later")->id, L"scn_later");
    EXPECT_EQ(FindScene(snapshot, L"Scene")->id, kScene);
    // Empty text gives null and does not match a scene. The checks above dereference the result
    // directly because their scenes are known to exist.
    EXPECT_EQ(FindScene(snapshot, L""), nullptr);
}

// Provides a browser item whose source has editable dimensions, an image item whose source has
// none, and a box to select beside or instead of them.
class SceneEditSourceSize : public SceneEditFixture
{
protected:
    void SetUp() override
    {
        AddSource(L"src_browser", SourceType::Browser);
        AddItem(L"page", L"src_browser");
        AddState(L"page", 0, 0, 1, 1);
        AddBox(L"box", 0, 0, 100, 50);
        AddSource(L"src_image", SourceType::Image);
        AddItem(L"picture", L"src_image");
        AddState(L"picture", 0, 0, 1, 1);
    }

    CoreResult SelectAndToggle(const Ids& ids, const std::wstring& item)
    {
        // EXPECT is used since the function returns a value; ASSERT returns without one and
        // compiles only in void functions. A failed selection is recorded and the toggle still
        // runs.
        EXPECT_TRUE(session.SetSelection(snapshot, kScene, kLayout, ids, Mode::Replace).Succeeded());
        return session.ToggleSourceSize(snapshot, item);
    }
};

TEST_F(SceneEditSourceSize, TogglesOnlyForTheSingleSelectedEligibleItem)
{
    ASSERT_TRUE(SelectAndToggle({L"page"}, L"page").Succeeded());
    EXPECT_EQ(State().sourceSizeItemId, L"page");
    const std::uint64_t revision = Revision();
    // Toggles directly, without selecting again, so the single revision step below belongs to the
    // toggle. The second toggle of the same item clears the mode.
    ASSERT_TRUE(session.ToggleSourceSize(snapshot, L"page").Succeeded());
    EXPECT_EQ(State().sourceSizeItemId, L"");
    EXPECT_EQ(Revision(), revision + 1);

    // Tests code and key together, so a refusal for a different reason does not pass as the
    // expected one.
    const auto unavailable = [](const CoreResult& result) {
        return result.code == CoreErrorCode::InvalidState &&
               result.messageKey == L"quickSource.size.unavailable.SceneEditSession2";
    };
    // The toggled item is part of the selection, but a second selected item is enough to refuse
    // it.
    EXPECT_TRUE(unavailable(SelectAndToggle({L"page", L"box"}, L"page")));
    // One item is selected here, but not the one being toggled. The selection has to be exactly
    // that item.
    EXPECT_TRUE(unavailable(SelectAndToggle({L"box"}, L"page")));
    EXPECT_TRUE(unavailable(SelectAndToggle({L"picture"}, L"picture"))) << "an image keeps no dimensions";
    // The lock is set in the snapshot after earlier toggles of page succeeded, so eligibility is
    // read anew from the snapshot at each toggle.
    ItemOf(L"page").is_locked = true;
    EXPECT_TRUE(unavailable(SelectAndToggle({L"page"}, L"page")));
    EXPECT_EQ(State().sourceSizeItemId, L"");
}

TEST_F(SceneEditSourceSize, RevalidationLeavesSourceSizeModeWhenTheSourceIsGone)
{
    ASSERT_TRUE(SelectAndToggle({L"page"}, L"page").Succeeded());
    std::uint64_t revision = Revision();
    // With the source still present, revalidation keeps the mode and the revision, so repeating it
    // causes no needless step.
    session.RevalidateSourceSize(snapshot);
    EXPECT_EQ(State().sourceSizeItemId, L"page");
    EXPECT_EQ(Revision(), revision);

    // Removes the source definition and leaves the item and the selection in place. The mode has
    // to end because the size lives in the source, and this step raises the revision by one.
    std::erase_if(snapshot.source_definitions, [](const auto& s) { return s.id == L"src_browser"; });
    session.RevalidateSourceSize(snapshot);
    EXPECT_EQ(State().sourceSizeItemId, L"");
    EXPECT_EQ(Revision(), revision + 1);

    // A selection change leaves source size mode as well.
    AddSource(L"src_browser", SourceType::Browser);
    ASSERT_TRUE(SelectAndToggle({L"page"}, L"page").Succeeded());
    // Add keeps page selected and puts box beside it, and that already ends the mode, which needs
    // a single selected item.
    ASSERT_TRUE(session.SetSelection(snapshot, kScene, kLayout, {L"box"}, Mode::Add).Succeeded());
    EXPECT_EQ(State().sourceSizeItemId, L"");
}

TEST_F(SceneEditFixture, AssetEditMarkersStepTheRevision)
{
    SceneItemLayoutStateRecord state;
    state.scene_item_id = L"asset";
    session.BeginAssetEdit(L"asset", state);
    session.SetNormalSceneEditing(L"scn_normal");
    // A copy of the state at this moment. It does not follow later calls, which is why it is read
    // again after FinishAssetEdit.
    SceneEditSnapshot taken = State();
    EXPECT_EQ(taken.assetEditItemId, L"asset");
    EXPECT_EQ(taken.assetEditLayoutStates, std::vector<SceneItemLayoutStateRecord>{state});
    EXPECT_EQ(taken.normalSceneId, L"scn_normal");
    // One step for BeginAssetEdit and one for SetNormalSceneEditing, counted from a fresh session
    // at 0.
    EXPECT_EQ(taken.revision, 2u);
    session.FinishAssetEdit();
    taken = State();
    EXPECT_EQ(taken.assetEditItemId, L"");
    EXPECT_TRUE(taken.assetEditLayoutStates.empty());
    // Finishing clears the edited item and its stored layout states but keeps the normal scene id,
    // so that id can still be read after the edit ends.
    EXPECT_EQ(taken.normalSceneId, L"scn_normal");
    EXPECT_EQ(taken.revision, 3u);
    EXPECT_EQ(taken.transformDragRole, SceneEditTransformDragRole::None);
}

TEST_F(SceneEditFixture, NaturalExtentRules)
{
    // A reference into the snapshot's layouts. The helper below changes the source definitions and
    // never the layouts, so the reference stays valid throughout the test.
    const LayoutRecord& layout = snapshot.layouts.front();
    // Replaces the source list on each call, so settings of one check cannot leak into the next.
    // The item is passed as an argument and is never put into the snapshot.
    const auto extentOf = [&](std::vector<SourceSettingRecord> settings, SourceType type = SourceType::Image) {
        snapshot.source_definitions.clear();
        AddSource(L"src", type, std::move(settings));
        SceneItemRecord item;
        item.id = L"item";
        item.source_id = L"src";
        return ResolveEditItemNaturalExtent(snapshot, layout, item, {}, {});
    };
    using S = SettingValue;
    EXPECT_EQ(extentOf({{L"width", S::Int64(640)}, {L"height", S::Int64(360)}}), (PointD{640, 360}));
    // Each axis is judged alone: 20000 is too large and falls back to the layout's 1920, while
    // 16384 is still accepted.
    EXPECT_EQ(extentOf({{L"width", S::Int64(20000)}, {L"height", S::Int64(16384)}}), (PointD{1920, 16384}));
    // The width stored as a Double is passed over and templateWidth supplies 800. The height of 0
    // is passed over too and, with no template height, becomes the layout's 1080.
    EXPECT_EQ(extentOf({{L"width", S::Double(640)}, {L"templateWidth", S::Int64(800)}, {L"height", S::Int64(0)}}),
              (PointD{800, 1080}));
    // For a scene source the width setting is not consulted; both axes come from the layout.
    EXPECT_EQ(extentOf({{L"width", S::Int64(640)}}, SourceType::Scene), (PointD{1920, 1080}));

    // A measured extent wins; one that is not finite and positive is passed over.
    SceneItemRecord item;
    item.id = L"item";
    item.source_id = L"src";
    // The first entry has the right id but a NaN width, the second another id. The search has to
    // go on past an unusable match to reach 300 x 200.
    const std::vector<SceneEditItemExtent> extents = {{L"item", std::numeric_limits<double>::quiet_NaN(), 5},
                                                      {L"other", 7, 7},
                                                      {L"item", 300, 200}};
    EXPECT_EQ(ResolveEditItemNaturalExtent(snapshot, layout, item, extents, {}), (PointD{300, 200}));

    // A missing source gives the layout; a layout of size 0 gives 1.
    LayoutRecord empty = layout;
    // A copy is changed, so the fixture's layout keeps its size. The width falls back to 1 so that
    // it never becomes 0, and the height stays 1080.
    empty.width = 0;
    item.source_id = L"missing";
    EXPECT_EQ(ResolveEditItemNaturalExtent(snapshot, empty, item, {}, {}), (PointD{1, 1080}));
}

TEST_F(SceneEditFixture, AGroupsNaturalExtentIsItsContentBounds)
{
    AddSource(L"src_group", SourceType::Group);
    AddItem(L"group", L"src_group");
    AddState(L"group", 0, 0, 1, 1);
    AddSolid(L"src_member");
    // The members name the group as their parent and share one source at scale 1, so what widens
    // the extent beyond a single member is the distance between them.
    AddItem(L"m1", L"src_member", L"group");
    AddState(L"m1", 10, 10, 1, 1);
    AddItem(L"m2", L"src_member", L"group");
    AddState(L"m2", 200, 100, 1, 1);
    const PointD extent = ResolveEditItemNaturalExtent(snapshot, snapshot.layouts.front(), ItemOf(L"group"), {}, {});
    EXPECT_EQ(extent, (PointD{290, 140}));
}

TEST(SceneEditGeometry, ResolvedSizesAndRotatedBounds)
{
    // A scale of magnitude 1 or less stands for the cropped natural size and keeps its sign. Width
    // is 200 - 10 - 30 = 160; height is 100 - 20 - 40 = 40, negative because of -0.5, whose
    // magnitude is not applied as a factor.
    ExpectTransform(ResolveEditTransactionTransform({5, 6, 1, -0.5, 30}, {10, 20, 30, 40}, 200, 100), 5, 6, 160, -40,
                    30);
    // The crops take 250 of 200 pixels. The width stops at 1, so it neither reaches zero nor turns
    // negative and flips the item.
    ExpectTransform(ResolveEditTransactionTransform({0, 0, 1, 1, 0}, {150, 0, 100, 0}, 200, 100), 0, 0, 1, 100);
    // Magnitudes above 1 are already sizes in pixels and pass through unchanged, 1.5 included.
    ExpectTransform(ResolveEditTransactionTransform({0, 0, 1.5, -300, 0}, {}, 200, 100), 0, 0, 1.5, -300);

    // The box turns about its centre (50, 25). Its half sizes 50 and 25 swap axes, which gives x
    // from 25 to 75 and y from -25 to 75.
    const auto rotated = TransformBounds({0, 0, 100, 50}, 90);
    ASSERT_TRUE(rotated);
    EXPECT_NEAR(rotated->minX, 25, 1e-9);
    EXPECT_NEAR(rotated->maxX, 75, 1e-9);
    EXPECT_NEAR(rotated->minY, -25, 1e-9);
    EXPECT_NEAR(rotated->maxY, 75, 1e-9);
    // Such a small angle counts as none, so the edges are exact: x from 1 to 1 + 3 and y from 2 to
    // 2 + 4. Real rotation would shift them slightly and fail the exact comparison.
    EXPECT_EQ(TransformBounds({1, 2, 3, 4}, 0.0009), (SceneEditSnapReferenceBounds{1, 4, 2, 6}));

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // A position or size that is NaN and a size of zero or less give no bounds, so callers have to
    // test the result before using it.
    const ItemRect invalid[] = {{kNaN, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, -1}, {0, 0, kNaN, 1}};
    for (const ItemRect& rect : invalid)
    {
        EXPECT_FALSE(TransformBounds(rect, 0));
    }
    EXPECT_FALSE(TransformBounds({0, 0, 1, 1}, kNaN));
}

TEST(SourceDimensionsRead, KindsDefaultsAndLimits)
{
    struct Case
    {
        SourceType type;
        std::vector<SourceSettingRecord> settings;
        bool present;
        double width;
        double height;
    };
    using S = SettingValue;
    // An unusable value makes the whole result absent; it is neither clamped nor replaced by a
    // default. 8192 and 1 are accepted and 8193 is not, a missing axis takes its default, and of
    // two width entries the last one counts. Text sources need the custom extents switch, and with
    // it they accept fractions such as 300.5.
    const Case cases[] = {
        {SourceType::Browser, {}, true, 1920, 1080},
        {SourceType::Noise, {{L"width", S::Int64(8192)}, {L"height", S::Double(1)}}, true, 8192, 1},
        {SourceType::Solid, {{L"width", S::Int64(8193)}}, false, 0, 0},
        {SourceType::Gradient, {{L"width", S::Double(10.5)}}, false, 0, 0},
        {SourceType::Browser, {{L"height", S::Text(L"720")}}, false, 0, 0},
        {SourceType::Browser, {{L"width", S::Int64(10)}, {L"width", S::Int64(20)}}, true, 20, 1080},
        {SourceType::LiveChatSource, {}, true, 600, 1080},
        {SourceType::Image, {{L"width", S::Int64(640)}, {L"height", S::Int64(480)}}, false, 0, 0},
        {SourceType::TextGdi, {{L"customWidth", S::Double(300.5)}}, false, 0, 0},
        {SourceType::TextGdi,
         {{L"customTextExtentsEnabled", S::Boolean(true)}, {L"customWidth", S::Double(300.5)}},
         true,
         300.5,
         100},
        {SourceType::TextGdi,
         {{L"customTextExtentsEnabled", S::Boolean(true)}, {L"customHeight", S::Int64(31)}},
         false,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SourceDefinitionRecord source;
        source.source_type_value = static_cast<std::uint32_t>(c.type);
        source.settings = c.settings;
        const auto dimensions = SourceDimensions::Read(source);
        SCOPED_TRACE(static_cast<int>(c.type));
        // ASSERT stops the test on a mismatch, since reading an empty optional below would be
        // undefined behaviour.
        ASSERT_EQ(dimensions.has_value(), c.present);
        if (c.present)
        {
            EXPECT_EQ(dimensions->width, c.width);
            EXPECT_EQ(dimensions->height, c.height);
        }
    }

    // Whole pixels are written as truncated Int64 values, text extents as Doubles.
    SourceDefinitionRecord browser;
    browser.source_type_value = static_cast<std::uint32_t>(SourceType::Browser);
    browser.settings = {{L"height", S::Double(720)}};
    // The optional returned by Read is a temporary that lives until the full expression ends, so
    // it outlasts the call to Apply.
    SourceDimensions::Apply(*SourceDimensions::Read(browser), 1280.9, 720, browser.settings);
    // The existing height entry is rewritten in place, from Double to Int64, and the missing width
    // is appended after it. The fraction of 1280.9 is cut off, not rounded up.
    EXPECT_EQ(browser.settings, (std::vector<SourceSettingRecord>{{L"height", S::Int64(720)},
                                                                  {L"width", S::Int64(1280)}}));
    SourceDefinitionRecord text;
    text.source_type_value = static_cast<std::uint32_t>(SourceType::TextGdi);
    text.settings = {{L"customTextExtentsEnabled", S::Boolean(true)}};
    SourceDimensions::Apply(*SourceDimensions::Read(text), 200, 50.5, text.settings);
    // Entry 0 is still the switch. The missing extents are appended, width before height, and
    // these indexes rely on that order.
    EXPECT_EQ(text.settings[1], (SourceSettingRecord{L"customWidth", S::Double(200)}));
    EXPECT_EQ(text.settings[2], (SourceSettingRecord{L"customHeight", S::Double(50.5)}));
}

TEST(SceneEditTexts, EveryKeyHasItsEnglishText)
{
    // Pairs each message key with its full English text. Several keys share one text, such as the
    // ones about a source that fills its layout, so the key and not the text tells which check
    // failed. A changed wording has to be changed here as well.
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
    } texts[] = {
        {L"native.69a900b7c9de3966", L"Scene edit received an empty scene item id."},
        {L"native.de28f97484333590", L"Scene edit received duplicate scene item ids."},
        {L"native.ee2132521940909d.SceneEditSession.context1", L"Scene edit item was not found in the selected scene."},
        {L"native.8b5a05fbd9747ab3", L"Scene edit requires a scene name or id."},
        {L"native.b5c262cd283894a5", L"Scene edit selection scene was not found."},
        {L"native.e28a22df38128e83", L"Scene edit selection layout was not found for the scene."},
        {L"native.54a232042ccfff04", L"Scene edit selection mode is not supported."},
        {L"quickSource.size.unavailable.SceneEditSession2", L"Source dimensions cannot be edited for the current selection."},
        {L"native.7f1e29b0a9ffddb0", L"Scene edit move scene was not found."},
        {L"native.cec84fb82ea94343", L"Scene edit move layout was not found for the scene."},
        {L"native.8512db08e00b74e5", L"Scene edit move origin must be finite."},
        {L"native.17c099af0370bdfb", L"This source always fills its layout."},
        {L"native.041035f541773973", L"Scene edit move item layout state was not found."},
        {L"native.aea5b8263fcdfc75", L"Scene edit cannot move a locked scene item."},
        {L"native.7e3d19ed812bb466", L"Scene edit move is already active."},
        {L"native.55c32a33e58b5689", L"Scene edit move update requires an active move."},
        {L"native.eb78ebf5157eadb1", L"Scene edit move delta must be finite."},
        {L"native.1d1dfeb47752d4e8", L"Scene edit move commit requires an active move."},
        {L"native.9685fbcd638d9ed7", L"Scene edit move commit scene no longer exists."},
        {L"native.048f988b2d06a866", L"Scene edit move commit layout no longer exists."},
        {L"native.662f63c2b8257139", L"Scene edit move commit item no longer exists."},
        {L"native.35758114a8e596f4", L"Scene edit move commit item layout state no longer exists."},
        {L"native.609e06f6d49f44e4", L"Scene edit move commit cannot update a locked item."},
        {L"native.9586f089bf5b07a7", L"Scene edit transform drag requires a scene item id."},
        {L"native.604b98e26bbbba32", L"Scene edit transform drag role is not supported."},
        {L"native.0a22606aa921c490", L"Scene edit transform drag start point must be finite."},
        {L"native.936c0193be14fecd", L"Scene edit transform drag scene was not found."},
        {L"native.71146d006102c21d", L"Scene edit transform drag layout was not found for the scene."},
        {L"native.0deaccc3dece747d", L"Scene edit transform drag item was not found."},
        {L"native.SceneEditSession.e831cf2a3b5e", L"This source always fills its layout."},
        {L"native.5408ff54fc5dafc4", L"Scene edit transform drag item layout state was not found."},
        {L"native.cc35c753be71f466", L"Scene edit transform drag cannot update a locked item."},
        {L"native.8afe5b2b46ac93c5", L"Scene edit transform drag is already active."},
        {L"native.376fe18950353d5b", L"Scene edit transform drag update requires an active drag."},
        {L"native.cdb0292272dc707a", L"Scene edit transform drag update received unsupported flags."},
        {L"native.7fd945b092f2e4fa", L"Scene edit transform drag current point must be finite."},
        {L"native.f2e82a132239cac2", L"Scene edit transform drag has no active item."},
        {L"quickSource.size.unavailable", L"Source dimensions cannot be edited for the current selection."},
        {L"quickSource.size.unavailable.SceneEditSession1", L"Source dimensions cannot be edited for the current selection."},
        {L"quickSource.size.crop", L"The source size must be larger than its crop."},
        {L"native.0107d9d3b33d2d05", L"Scene edit transform drag commit requires an active drag."},
        {L"native.9da6741251bcbf23", L"Scene edit transform drag commit scene no longer exists."},
        {L"native.989c5b5f4726651b", L"Scene edit transform drag commit layout no longer exists."},
        {L"native.8bb42c33bebf77c0", L"Scene edit transform drag commit item no longer exists."},
        {L"native.dc0653fd37779e14", L"Scene edit transform drag commit item layout state no longer exists."},
        {L"native.8d235957e60015eb", L"Scene edit transform drag commit cannot update a locked item."},
        {L"quickSource.size.stale", L"The source changed during resizing. Start the resize again."},
        {L"quickSource.size.unavailable.SceneEditSession3", L"Source dimensions cannot be edited for the current selection."},
        {L"native.SceneEditSession.b7ab6ba19f4c", L"The selected source size is unavailable."},
        {L"native.SceneEditSession.efa799245c45", L"The selected source size is unavailable."},
        {L"native.b7f2099344056342", L"Scene edit transform copy requires a scene item id."},
        {L"native.4bbd17504576dee0", L"Scene edit transform paste requires a scene item id."},
        {L"native.f7262e5c0696fb83", L"Scene edit transform copy scene was not found."},
        {L"native.cf120c921409553f", L"Scene edit transform paste scene was not found."},
        {L"native.e31392d850475537", L"Scene edit transform copy layout was not found for the scene."},
        {L"native.19a2798217bdf379", L"Scene edit transform paste layout was not found for the scene."},
        {L"native.fcef382cb0eb295b", L"Scene edit transform copy item was not found."},
        {L"native.52d5c1e120bb5692", L"Scene edit transform paste item was not found."},
        {L"native.SceneEditSession.d083c9def017", L"This source always fills its layout."},
        {L"native.SceneEditSession.1b152edd02d6", L"This source always fills its layout."},
        {L"native.39201065cc5ab19c", L"Scene edit transform copy item layout state was not found."},
        {L"native.dc4bcb8297d085e3", L"Scene edit transform paste item layout state was not found."},
        {L"native.6c3a2acddc39cd4a", L"Scene edit transform paste cannot update a locked item."},
        {L"native.031e1fb936b19da3", L"Scene edit transform copy cannot run while an edit transaction is active."},
        {L"native.de858e53cddcfeef", L"Scene edit transform paste cannot run while an edit transaction is active."},
        {L"native.3465238a2c972e82", L"Scene edit transform paste requires a copied transform first."},
        {L"native.3521332eeaf27504", L"Scene edit source copy requires a scene item id."},
        {L"native.addf943b43c297ba", L"Scene edit source copy scene was not found."},
        {L"native.fc8a912a58b5fc9e", L"Scene edit source copy item was not found."},
        {L"native.581f1a405fcf0912", L"Scene edit source copy referenced a missing source definition."},
        {L"native.e3dee0b4018235fe", L"Scene edit source copy cannot run while an edit transaction is active."},
        {L"native.514a894d4f73dc4e", L"Scene edit source paste scene was not found."},
        {L"native.8529ec865908c7ab", L"Scene edit source paste cannot run while an edit transaction is active."},
        {L"native.dfa2d253f7559bd4", L"Scene edit source paste requires a copied source first."},
        {L"native.b74427f85958513f", L"Scene edit source paste referenced a missing source definition."},
        {L"native.f41d11d83ab0099e", L"Scene edit source duplicate paste scene was not found."},
        {L"native.2af61cd6bf3a726d", L"Scene edit source duplicate paste cannot run while an edit transaction is active."},
        {L"native.cd5cd44b13b8f396", L"Scene edit source duplicate paste requires a copied source first."},
    };
    for (const auto& entry : texts)
    {
        SCOPED_TRACE(testing::PrintToString(entry.key));
        // The error code is a filler, since the message is looked up by key. A key without an
        // entry in the catalog would not yield the expected text.
        const CoreResult failure = Localization::Failure(CoreErrorCode::InvalidState, entry.key);
        EXPECT_EQ(failure.messageKey, entry.key);
        EXPECT_EQ(failure.message, entry.text);
    }
}

} // namespace
} // namespace Orvex::Native::Core::Testing
