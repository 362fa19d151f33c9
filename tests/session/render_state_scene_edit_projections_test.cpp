/*
 * Tests three functions that rewrite a workspace snapshot or a scene edit snapshot in place.
 * ProjectSceneAutoArrangement turns item order, scene mode, margin and padding into a position and
 * bounds per layout state; ApplySourceSizePreview copies a size proposed during a drag into the
 * source's settings; RestrictLockedPreviewSelection empties selections that a locked preview may
 * not hold. Each test builds its records in memory, calls the function and reads the same records
 * back. Records refer to one another by id, so an item needs a matching scene, source, layout and
 * layout state before it can be arranged.
 */
#include "runtime/session/RenderStateSceneEditProjections.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::DomainSnapshot;
using Core::SceneEditSnapshot;
using Core::SceneItemLayoutStateRecord;
using Core::SceneItemRecord;
using Core::SceneRecord;
using Core::SourceDefinitionRecord;
using Core::SourceSettingRecord;
using Core::SourceType;

// Builds a source with just an id and a type, stored as the enum's number. Settings stay empty, so
// tests that need a stored size fill them in afterwards.
SourceDefinitionRecord Source(const wchar_t* id, SourceType type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = static_cast<std::uint32_t>(type);
    return source;
}

// Returns a pointer into the source's own settings, or null when the key is absent. Adding or
// removing settings can leave the pointer dangling, so read it before changing them.
const SourceSettingRecord* Setting(const SourceDefinitionRecord& source, const wchar_t* key)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// ---- automatic arrangement ----

struct Arranged
{
    // x and y are the centre of the item's box, not its top left corner, because arranged states
    // are expected to have alignment 0. A box filling a 1920 x 1080 layout is therefore {960, 540,
    // 1920, 1080}.
    double x;
    double y;
    double width;
    double height;
};

// Holds one 1920 x 1080 layout, one browser source and one scene in mode 3, the grid. The tests
// below show mode 1 as a single row and mode 2 as a single column. Tests add items, adjust the
// scene, project, then compare the layout states with the values AddItem planted.
class SceneAutoArrangement : public ::testing::Test
{
protected:
    SceneAutoArrangement()
    {
        SceneRecord scene;
        scene.id = L"scn";
        scene.auto_arrange = 3;
        workspace.scenes.push_back(scene);
        Core::LayoutRecord layout;
        layout.id = L"lay";
        layout.width = 1920;
        layout.height = 1080;
        workspace.layouts.push_back(layout);
        workspace.source_definitions.push_back(Source(L"src_video", SourceType::Browser));
    }

    // Refers to the first scene in the vector. Adding another scene may move the storage, so call
    // this again instead of keeping the reference.
    SceneRecord& Scene() { return workspace.scenes.front(); }

    // Adds an item together with its state on one layout; a further layout needs its own state
    // pushed by hand. The returned reference lets a caller alter the item at once, but it may
    // dangle after the next AddItem, since the vector can grow.
    SceneItemRecord& AddItem(const std::wstring& id, std::int64_t order, const wchar_t* sourceId = L"src_video",
                             const wchar_t* sceneId = L"scn", const wchar_t* layoutId = L"lay")
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        item.display_order = order;
        workspace.scene_items.push_back(item);
        SceneItemLayoutStateRecord state;
        state.layout_id = layoutId;
        state.scene_item_id = id;
        state.alignment = Core::kAlignmentTopLeft;
        // These values mark a state as not yet arranged. An arranged centre lies inside the
        // layout, so it cannot be negative, and finding -7 and -9 later shows that the projection
        // left the item alone.
        state.x = -7;
        state.y = -9;
        state.scale_x = 0.25;
        state.crop.left = 3;
        workspace.scene_item_layout_states.push_back(state);
        return workspace.scene_items.back();
    }

    // Finds a state by item and layout together, because one item can have a state on several
    // layouts. A missing pair throws, which fails the test instead of comparing against a made-up
    // record.
    const SceneItemLayoutStateRecord& State(const std::wstring& itemId, const wchar_t* layoutId = L"lay") const
    {
        for (const SceneItemLayoutStateRecord& state : workspace.scene_item_layout_states)
        {
            if (state.scene_item_id == itemId && state.layout_id == layoutId)
            {
                return state;
            }
        }
        throw std::out_of_range("no layout state");
    }

    void ExpectArranged(const std::wstring& itemId, const Arranged& expected, const wchar_t* layoutId = L"lay") const
    {
        const SceneItemLayoutStateRecord& state = State(itemId, layoutId);
        // Narrows the id character by character for the failure message, which works because the
        // test ids are plain ASCII.
        const std::string name(itemId.begin(), itemId.end());
        // Positions and sizes come from divisions such as 1920 / 3, so they are compared with a
        // tolerance. The flags and the untouched fields below must match exactly.
        EXPECT_NEAR(state.x, expected.x, 1e-9) << name;
        EXPECT_NEAR(state.y, expected.y, 1e-9) << name;
        EXPECT_NEAR(state.bounds.width, expected.width, 1e-9) << name;
        EXPECT_NEAR(state.bounds.height, expected.height, 1e-9) << name;
        EXPECT_EQ(state.alignment, 0) << name;
        EXPECT_EQ(state.bounds.type, 2) << name;
        EXPECT_EQ(state.bounds.alignment, 0) << name;
        // Scale and crop are the item's own.
        EXPECT_EQ(state.scale_x, 0.25) << name;
        EXPECT_EQ(state.crop.left, 3) << name;
    }

    // Compares with what AddItem planted, including default bounds. It is meaningful only while no
    // earlier projection in the same test has arranged this state.
    void ExpectUntouched(const std::wstring& itemId, const wchar_t* layoutId = L"lay") const
    {
        const SceneItemLayoutStateRecord& state = State(itemId, layoutId);
        const std::string name(itemId.begin(), itemId.end());
        EXPECT_EQ(state.x, -7) << name;
        EXPECT_EQ(state.y, -9) << name;
        EXPECT_EQ(state.alignment, Core::kAlignmentTopLeft) << name;
        EXPECT_EQ(state.bounds, Core::DomainBounds{}) << name;
    }

    DomainSnapshot workspace;
};

TEST_F(SceneAutoArrangement, OneItemFillsTheLayoutInsideMarginAndPaddingInEveryMode)
{
    AddItem(L"itm", 0);
    Scene().auto_arrange_margin = 20;
    Scene().auto_arrange_padding = 10;
    // One item gives a single cell in a row, a column or a grid, so the modes must agree. Margin
    // and padding are both taken off each side: 1920 - 2 * (20 + 10) = 1860 and 1080 - 60 = 1020.
    // The second and third runs start from geometry that is already arranged and must not shrink
    // it further.
    for (const std::uint32_t mode : {1u, 2u, 3u})
    {
        Scene().auto_arrange = mode;
        ProjectSceneAutoArrangement(workspace, {}, {});
        ExpectArranged(L"itm", {960, 540, 1860, 1020});
    }
}

TEST_F(SceneAutoArrangement, FiveItemsInAGridCentreTheShortLastRowWithHalfPaddingBetweenCells)
{
    for (int i = 0; i < 5; ++i)
    {
        // Greater display orders come first, so counting down from 10 puts item i into cell i and
        // lets the expected cells be listed in reading order.
        AddItem(L"itm" + std::to_wstring(i), 10 - i);
    }
    const struct
    {
        std::uint32_t padding;
        Arranged cells[5];
    } cases[] = {
        {0, {{320, 270, 640, 540}, {960, 270, 640, 540}, {1600, 270, 640, 540}, {640, 810, 640, 540},
             {1280, 810, 640, 540}}},
        // Full padding at the grid's outer edges, half of it between cells.
        {8, {{322, 272, 628, 528}, {960, 272, 632, 528}, {1598, 272, 628, 528}, {642, 808, 628, 528},
             {1278, 808, 628, 528}}},
    };
    // With padding 8 the first cell spans 0 to 640, loses 8 on the left and 4 on the right, and so
    // runs from 8 to 636: width 628, centre 322. The middle cell loses 4 on both sides, giving
    // 632. The two items of the last row start half a cell in, at 320, and the padding at that
    // row's own ends is again the full 8: 328 to 956, centre 642.
    for (const auto& c : cases)
    {
        Scene().auto_arrange_padding = c.padding;
        ProjectSceneAutoArrangement(workspace, {}, {});
        for (int i = 0; i < 5; ++i)
        {
            ExpectArranged(L"itm" + std::to_wstring(i), c.cells[i]);
        }
    }
}

TEST_F(SceneAutoArrangement, TheGridHasTheSquareRootOfTheItemCountRoundedUpAsColumns)
{
    const struct
    {
        int items;
        int columns;
        int rows;
    } cases[] = {{2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {9, 3, 3}, {10, 4, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items);
        // Items and states are emptied together, since the ids repeat from case to case and State
        // returns the first match, which would otherwise be a leftover.
        workspace.scene_items.clear();
        workspace.scene_item_layout_states.clear();
        for (int i = 0; i < c.items; ++i)
        {
            AddItem(L"itm" + std::to_wstring(i), 100 - i);
        }
        ProjectSceneAutoArrangement(workspace, {}, {});
        const double cellWidth = 1920.0 / c.columns;
        const double cellHeight = 1080.0 / c.rows;
        // The first cell of the last row.
        const int index = (c.rows - 1) * c.columns;
        // Ten items make 4 columns and 3 rows, so the last row starts at index 8 and holds 2
        // items. Two columns stay empty, which shifts the row by one cell: the centre of item 8 is
        // (1 + 0.5) * 480 = 720 across and 2.5 * 360 = 900 down. A full last row, as with 4 or 9
        // items, has shift 0.
        const int inLastRow = c.items - index;
        const double shift = (c.columns - inLastRow) / 2.0;
        ExpectArranged(L"itm" + std::to_wstring(index),
                       {(shift + 0.5) * cellWidth, (c.rows - 0.5) * cellHeight, cellWidth, cellHeight});
    }
}

TEST_F(SceneAutoArrangement, RowAndColumnModesPutTenItemsInOneLine)
{
    for (int i = 0; i < 10; ++i)
    {
        AddItem(L"itm" + std::to_wstring(i), 10 - i);
    }
    // Row mode splits the width, 1920 / 10 = 192, and keeps the full height. Column mode below
    // splits the height, 1080 / 10 = 108, and keeps the full width. The second run overwrites the
    // result of the first.
    Scene().auto_arrange = 1;
    ProjectSceneAutoArrangement(workspace, {}, {});
    for (int i = 0; i < 10; ++i)
    {
        ExpectArranged(L"itm" + std::to_wstring(i), {(i + 0.5) * 192, 540, 192, 1080});
    }
    Scene().auto_arrange = 2;
    ProjectSceneAutoArrangement(workspace, {}, {});
    for (int i = 0; i < 10; ++i)
    {
        ExpectArranged(L"itm" + std::to_wstring(i), {960, (i + 0.5) * 108, 1920, 108});
    }
}

TEST_F(SceneAutoArrangement, MarginAndPaddingAreLimitedSoThatEveryCellKeepsAPixel)
{
    // The limit is the fraction 539.5, not 539: both sides take 1079, which leaves 1920 - 1079 =
    // 841 by 1080 - 1079 = 1. Rounding down would give 842 x 2.
    AddItem(L"itm", 0);
    Scene().auto_arrange_margin = 2047;
    Scene().auto_arrange_padding = 2047;
    ProjectSceneAutoArrangement(workspace, {}, {});
    // The margin stops at (1080 - 1) / 2, leaving a cell of 841 x 1 and no room for padding.
    ExpectArranged(L"itm", {960, 540, 841, 1});
}

TEST_F(SceneAutoArrangement, ARotatedItemFitsItsTurnedBoxIntoTheCell)
{
    AddItem(L"itm", 0);
    const struct
    {
        double rotation;
        double width;
        double height;
    } cases[] = {
        {0, 1920, 1080},
        {180, 1920, 1080},
        {90, 1080, 1920},
        {-90, 1080, 1920},
        // Turned by a right angle and a bit: still the exchanged box, shrunk to fit.
        {100, 1080 * 0.7730869122267661, 1920 * 0.7730869122267661},
    };
    // Bounds are measured before rotation, so a quarter turn exchanges width and height to make
    // the turned box cover the cell. At 100 degrees a 1080 x 1920 box would span about 2078 x
    // 1397. Height is the tighter limit, and 1080 / 1397 gives the factor of about 0.773 applied
    // to both sides.
    for (const auto& c : cases)
    {
        workspace.scene_item_layout_states.front().rotation_degrees = c.rotation;
        ProjectSceneAutoArrangement(workspace, {}, {});
        const SceneItemLayoutStateRecord& state = State(L"itm");
        EXPECT_NEAR(state.bounds.width, c.width, 1e-6) << c.rotation;
        EXPECT_NEAR(state.bounds.height, c.height, 1e-6) << c.rotation;
        // The projection reads the rotation but must leave it as it was.
        EXPECT_EQ(state.rotation_degrees, c.rotation);
    }
}

TEST_F(SceneAutoArrangement, GreaterDisplayOrderComesFirstAndEqualOrdersGoByIdWithPrefixesFirst)
{
    Scene().auto_arrange = 1;
    // The items are added in the reverse of the expected order, so keeping insertion order would
    // fail. Order 9 beats 5, and the three equal orders fall back to the id, where itm precedes
    // itm_a because it is a prefix of it.
    AddItem(L"itm_b", 5);
    AddItem(L"itm_a", 5);
    AddItem(L"itm", 5);
    AddItem(L"itm_top", 9);
    ProjectSceneAutoArrangement(workspace, {}, {});
    const wchar_t* expectedOrder[] = {L"itm_top", L"itm", L"itm_a", L"itm_b"};
    for (int i = 0; i < 4; ++i)
    {
        ExpectArranged(expectedOrder[i], {(i + 0.5) * 480, 540, 480, 1080});
    }
}

TEST_F(SceneAutoArrangement, ItemsThatAreNotArrangedKeepTheirGeometryAndTakeNoCell)
{
    workspace.source_definitions.push_back(Source(L"src_audio", SourceType::Audio));
    workspace.source_definitions.push_back(Source(L"src_draw", SourceType::Draw));
    // The arranged item has the lowest order on purpose. If even one of the others took a cell,
    // the grid would have two columns and itm would be 960 wide in the second one, not full size.
    AddItem(L"itm", 0);
    AddItem(L"itm_disabled", 1).is_enabled = false;
    // No item with this group id exists in the workspace; naming a parent group is enough to keep
    // the item out.
    AddItem(L"itm_grouped", 2).parent_group_item_id = L"itm_group";
    AddItem(L"itm_audio", 3, L"src_audio");
    AddItem(L"itm_draw", 4, L"src_draw");
    AddItem(L"itm_missing_source", 5, L"src_gone");
    ProjectSceneAutoArrangement(workspace, {}, {});
    ExpectArranged(L"itm", {960, 540, 1920, 1080});
    for (const wchar_t* id :
         {L"itm_disabled", L"itm_grouped", L"itm_audio", L"itm_draw", L"itm_missing_source"})
    {
        ExpectUntouched(id);
    }
}

TEST_F(SceneAutoArrangement, ScenesOutsideArrangementAreNeverLaidOut)
{
    AddItem(L"itm", 0);
    const struct
    {
        const char* name;
        void (*change)(SceneRecord&);
    } cases[] = {
        {"mode 0", [](SceneRecord& scene) { scene.auto_arrange = 0; }},
        {"managed by the system", [](SceneRecord& scene) { scene.managed_by_system = true; }},
        {"normal background", [](SceneRecord& scene) { scene.normal_background = true; }},
        {"fixed source", [](SceneRecord& scene) { scene.fixed_source = L"src_video"; }},
        {"managed channel type", [](SceneRecord& scene) { scene.scene_type = Core::kSceneTypeManagedChannel; }},
    };
    // Kept as a copy so that each case starts from the arrangeable scene and differs from it in
    // one property. Without the reset the changes would pile up, and an earlier one could hide a
    // later one that has no effect.
    const SceneRecord arranged = Scene();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene() = arranged;
        c.change(Scene());
        ProjectSceneAutoArrangement(workspace, {}, {});
        ExpectUntouched(L"itm");
    }
}

TEST_F(SceneAutoArrangement, FiltersAndUnusableLayoutsLimitWhatIsLaidOut)
{
    SceneRecord other = Scene();
    other.id = L"scn_other";
    workspace.scenes.push_back(other);
    Core::LayoutRecord second = workspace.layouts.front();
    second.id = L"lay_second";
    workspace.layouts.push_back(second);
    Core::LayoutRecord empty = second;
    empty.id = L"lay_empty";
    empty.height = 0;
    workspace.layouts.push_back(empty);
    Core::LayoutRecord narrow = second;
    narrow.id = L"lay_narrow";
    narrow.width = 0;
    workspace.layouts.push_back(narrow);
    AddItem(L"itm", 0);
    AddItem(L"itm_other", 0, L"src_video", L"scn_other");
    for (const wchar_t* layoutId : {L"lay_second", L"lay_empty", L"lay_narrow", L"lay_gone"})
    {
        // Copies itm's state while it still holds the planted values, so ExpectUntouched works on
        // the extra layouts too. The id lay_gone has no layout record, which covers a state whose
        // layout is missing.
        SceneItemLayoutStateRecord state = workspace.scene_item_layout_states.front();
        state.layout_id = layoutId;
        workspace.scene_item_layout_states.push_back(state);
    }

    // The arguments narrow the run to one scene and one layout, in that order. The empty arguments
    // used further down lift both limits.
    ProjectSceneAutoArrangement(workspace, L"scn", L"lay");
    ExpectArranged(L"itm", {960, 540, 1920, 1080});
    ExpectUntouched(L"itm", L"lay_second");
    ExpectUntouched(L"itm_other");

    ProjectSceneAutoArrangement(workspace, {}, {});
    // Without filters the second layout and the other scene are arranged as well, while layouts
    // with a zero width or height, or with no record, are still passed over.
    ExpectArranged(L"itm", {960, 540, 1920, 1080}, L"lay_second");
    ExpectArranged(L"itm_other", {960, 540, 1920, 1080});
    ExpectUntouched(L"itm", L"lay_empty");
    ExpectUntouched(L"itm", L"lay_narrow");
    ExpectUntouched(L"itm", L"lay_gone");
}

TEST_F(SceneAutoArrangement, ItemsOfEachSceneAndLayoutShareOnlyTheirOwnGrid)
{
    SceneRecord other = Scene();
    other.id = L"scn_other";
    // The other scene uses row mode, so a mode leaking from one scene to the next would show.
    other.auto_arrange = 1;
    workspace.scenes.push_back(other);
    Core::LayoutRecord small = workspace.layouts.front();
    small.id = L"lay_small";
    small.width = 100;
    small.height = 50;
    workspace.layouts.push_back(small);
    AddItem(L"itm_a", 0);
    AddItem(L"itm_b", 0, L"src_video", L"scn_other");
    AddItem(L"itm_c", 0, L"src_video", L"scn_other");
    SceneItemLayoutStateRecord onSmall = workspace.scene_item_layout_states.front();
    onSmall.layout_id = L"lay_small";
    workspace.scene_item_layout_states.push_back(onSmall);

    ProjectSceneAutoArrangement(workspace, {}, {});
    // The three items belong to two scenes: itm_a fills its own grid on both layouts, while the
    // other two split 1920 into halves of 960 with centres 480 and 1440. Their orders are equal,
    // so the id puts itm_b on the left.
    ExpectArranged(L"itm_a", {960, 540, 1920, 1080});
    ExpectArranged(L"itm_a", {50, 25, 100, 50}, L"lay_small");
    ExpectArranged(L"itm_b", {480, 540, 960, 1080});
    ExpectArranged(L"itm_c", {1440, 540, 960, 1080});
}

// ---- source size preview ----

class SourceSizePreview : public ::testing::Test
{
protected:
    // The tests reach sources by position: 0 is the browser with a stored 800 x 600, 1 is the text
    // source, which has its extents switched on but no size stored, and 2 is the image.
    SourceSizePreview()
    {
        SourceDefinitionRecord browser = Source(L"src_browser", SourceType::Browser);
        browser.settings = {{L"url", Core::SettingValue::Text(L"https://example.invalid/")},
                            {L"width", Core::SettingValue::Int64(800)},
                            {L"height", Core::SettingValue::Int64(600)}};
        workspace.source_definitions.push_back(browser);
        SourceDefinitionRecord text = Source(L"src_text", SourceType::TextGdi);
        text.settings = {{L"customTextExtentsEnabled", Core::SettingValue::Boolean(true)}};
        workspace.source_definitions.push_back(text);
        workspace.source_definitions.push_back(Source(L"src_image", SourceType::Image));
        edit.transformDragActive = true;
    }

    // Queues one transaction item carrying a proposed size. Its source definition is typed as
    // Browser even for src_text, yet the text result is expected as fractional custom extents, so
    // the kind must come from the workspace source with that id.
    void Resize(const wchar_t* sourceId, std::vector<SourceSettingRecord> preview)
    {
        Core::SceneEditTransactionItem item;
        item.itemId = L"itm";
        item.sourceDefinition = Source(sourceId, SourceType::Browser);
        item.sourceSettingsPreview = std::move(preview);
        edit.transactionItems.push_back(std::move(item));
    }

    DomainSnapshot workspace;
    SceneEditSnapshot edit;
};

TEST_F(SourceSizePreview, TheProposedSizeIsWrittenInTheKindOfTheSourceAndReconciled)
{
    // The width arrives as a double although the browser stores whole numbers, so the expected 640
    // as Int64 checks the conversion to the stored kind.
    Resize(L"src_browser", {{L"width", Core::SettingValue::Double(640.0)},
                            {L"height", Core::SettingValue::Int64(360)}});
    Resize(L"src_text", {{L"customTextExtentsEnabled", Core::SettingValue::Boolean(true)},
                         {L"customWidth", Core::SettingValue::Double(240.5)}});
    ApplySourceSizePreview(workspace, edit);

    const SourceDefinitionRecord& browser = workspace.source_definitions[0];
    // The three original settings plus the two saved video sizes: width and height are replaced in
    // place, not added a second time.
    EXPECT_EQ(browser.settings.size(), 5u);
    EXPECT_EQ(*Setting(browser, L"width"), (SourceSettingRecord{L"width", Core::SettingValue::Int64(640)}));
    EXPECT_EQ(*Setting(browser, L"height"), (SourceSettingRecord{L"height", Core::SettingValue::Int64(360)}));
    EXPECT_EQ(Setting(browser, L"url")->value.textValue, L"https://example.invalid/");
    // The reconciliation of the new size ran: the source's saved video size follows it.
    ASSERT_NE(Setting(browser, L"geometry.videoWidth"), nullptr);
    EXPECT_EQ(Setting(browser, L"geometry.videoWidth")->value.int64Value, 640);
    EXPECT_EQ(Setting(browser, L"geometry.videoHeight")->value.int64Value, 360);

    // Text extents are fractional; a size the source did not store yet is appended.
    const SourceDefinitionRecord& text = workspace.source_definitions[1];
    EXPECT_EQ(*Setting(text, L"customWidth"),
              (SourceSettingRecord{L"customWidth", Core::SettingValue::Double(240.5)}));
    // The preview proposes no height and the source has none stored, so 100.0 is filled in to
    // complete the pair.
    EXPECT_EQ(*Setting(text, L"customHeight"),
              (SourceSettingRecord{L"customHeight", Core::SettingValue::Double(100.0)}));
}

TEST_F(SourceSizePreview, NothingChangesWithoutARunningSourceSizeDrag)
{
    const struct
    {
        const char* name;
        // The changes are lambdas without captures, which convert to plain function pointers and
        // receive the edit as an argument.
        void (*change)(SceneEditSnapshot&);
    } cases[] = {
        {"no gesture", [](SceneEditSnapshot& e) { e.transformDragActive = false; }},
        {"not a source size drag", [](SceneEditSnapshot& e) { e.transactionItems.front().sourceDefinition.reset(); }},
        {"no previewed settings", [](SceneEditSnapshot& e) { e.transactionItems.front().sourceSettingsPreview.clear(); }},
        {"source gone", [](SceneEditSnapshot& e) { e.transactionItems.front().sourceDefinition->id = L"src_gone"; }},
        {"source without a size", [](SceneEditSnapshot& e) { e.transactionItems.front().sourceDefinition->id = L"src_image"; }},
        {"proposed size unreadable",
         [](SceneEditSnapshot& e) {
             e.transactionItems.front().sourceSettingsPreview = {{L"width", Core::SettingValue::Text(L"640")}};
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Leaves a single fresh item, so front() inside a change refers to the one queued on the
        // next line.
        edit.transactionItems.clear();
        Resize(L"src_browser", {{L"width", Core::SettingValue::Int64(640)}});
        c.change(edit);
        const DomainSnapshot before = workspace;
        ApplySourceSizePreview(workspace, edit);
        EXPECT_EQ(workspace.source_definitions, before.source_definitions);
    }
    // A move gesture counts as running too.
    edit.transformDragActive = false;
    // moveActive alone is enough here: the drag flag is off, and the stored width still goes from
    // 800 to 640.
    edit.moveActive = true;
    edit.transactionItems.clear();
    Resize(L"src_browser", {{L"width", Core::SettingValue::Int64(640)}});
    ApplySourceSizePreview(workspace, edit);
    EXPECT_EQ(Setting(workspace.source_definitions[0], L"width")->value.int64Value, 640);
}

// ---- locked preview selection ----

TEST(LockedPreviewSelection, OnlyASingleDrawingOrZoomItemStaysSelected)
{
    DomainSnapshot workspace;
    workspace.source_definitions = {Source(L"src_draw", SourceType::Draw), Source(L"src_zoom", SourceType::SceneZoom),
                                    Source(L"src_video", SourceType::Browser)};
    // Leaves out scene and layout ids, because the outcome expected here depends on the selected
    // item and the type of its source.
    const auto addItem = [&](const wchar_t* id, const wchar_t* sourceId) {
        SceneItemRecord item;
        item.id = id;
        item.source_id = sourceId;
        workspace.scene_items.push_back(item);
    };
    addItem(L"itm_draw", L"src_draw");
    addItem(L"itm_draw2", L"src_draw");
    addItem(L"itm_zoom", L"src_zoom");
    addItem(L"itm_video", L"src_video");
    addItem(L"itm_orphan", L"src_gone");
    const struct
    {
        std::vector<std::wstring> selection;
        bool kept;
    } cases[] = {
        {{L"itm_draw"}, true},
        {{L"itm_zoom"}, true},
        {{L"itm_draw", L"itm_draw2"}, false},
        {{L"itm_video"}, false},
        {{L"itm_orphan"}, false},
        {{L"itm_gone"}, false},
        {{}, false},
    };
    // Two drawing items lose the selection even though either one alone would keep it. An item
    // whose source is missing, or an id with no item, has no type to accept and is cleared as
    // well. An empty selection stays empty.
    for (const auto& c : cases)
    {
        SceneEditSnapshot edit;
        edit.selectedItemIds = c.selection;
        RestrictLockedPreviewSelection(workspace, edit);
        // A refused selection is emptied entirely, not reduced to the ids that would have been
        // allowed. The message reads the first id, so it checks for an empty selection beforehand.
        EXPECT_EQ(edit.selectedItemIds, c.kept ? c.selection : std::vector<std::wstring>{})
            << (c.selection.empty() ? std::string() : std::string(c.selection[0].begin(), c.selection[0].end()));
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
