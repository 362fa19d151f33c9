/*
 * Checks how AppendDynamicMediaTemplateRenderProjection turns the templates of a dynamic media
 * source into motion template sources, scene items and layout states for rendering. The fixture
 * holds one DomainSnapshot; its tests add rows, run the projection, which appends to that same
 * snapshot, and find the results by synthetic ids rebuilt with SourceId and ItemId. Once rows have
 * been appended, a further run in the same test starts from a stored copy or from trimmed rows, so
 * that earlier results don't mix in. The lookup helpers return pointers into the snapshot's
 * vectors, which hold only until those vectors change or the snapshot is replaced.
 */
#include "runtime/session/RenderStateDynamicMediaTemplates.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::DomainSnapshot;
using Core::SettingValue;
using Core::SourceDefinitionRecord;
using Core::SourceSettingRecord;
using Core::SourceType;

constexpr std::wstring_view kPrefix = L"__orvex_dynamic_template__";

// The pair is the media source and its template record, without the box, so all boxes that show
// the media source share one synthetic source per template. For "dm" and "ta" the id ends in
// source|2:dm|2:ta.
std::wstring SourceId(std::wstring_view source, std::wstring_view record)
{
    return DynamicMediaTemplateSyntheticIdentity(L"source", {source, record});
}

// The pair is the box's scene item and the template record, so each box gets an item of its own
// for each template.
std::wstring ItemId(std::wstring_view item, std::wstring_view record)
{
    return DynamicMediaTemplateSyntheticIdentity(L"item", {item, record});
}

// Returns the first entry with the key, the same one that counts for the projection when a key
// occurs twice, or null if there is none. The tests also use null to check that a row was not
// written at all.
const SourceSettingRecord* Setting(const SourceDefinitionRecord& source, std::wstring_view key)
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

// Returns null when the projection made no source with this id.
const SourceDefinitionRecord* FindSource(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == id)
        {
            return &source;
        }
    }
    return nullptr;
}

const Core::SceneItemRecord* FindItem(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// Collects the states of one item over all layouts in stored order. An empty result means that the
// item has no state, which is a valid outcome for a box without states.
std::vector<const Core::SceneItemLayoutStateRecord*> StatesOf(const DomainSnapshot& snapshot, std::wstring_view itemId)
{
    std::vector<const Core::SceneItemLayoutStateRecord*> states;
    for (const Core::SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.scene_item_id == itemId)
        {
            states.push_back(&state);
        }
    }
    return states;
}

// One dynamic media source "dm" with its box items in scene "scn" of collection "c"
// and the layout "L1".
class MotionRenderDynamicTemplateProjection : public ::testing::Test
{
protected:
    // The media source has to stay at index 0, since SetMediaSetting and several tests reach it
    // there. The scene and the layout share collection "c"; that link is what makes the layout
    // count for the scene's items.
    MotionRenderDynamicTemplateProjection()
    {
        SourceDefinitionRecord media;
        media.id = L"dm";
        media.source_type_value = static_cast<std::uint32_t>(SourceType::DynamicMedia);
        snapshot.source_definitions.push_back(media);

        Core::SceneRecord scene;
        scene.id = L"scn";
        scene.collection_id = L"c";
        snapshot.scenes.push_back(scene);
        Core::LayoutRecord layout;
        layout.id = L"L1";
        layout.collection_id = L"c";
        snapshot.layouts.push_back(layout);
    }

    // An empty name is allowed: the projected source is then called by its template id, as "lower"
    // is in the test with two templates. The order decides the sequence of the templates and equal
    // orders fall back to the record id.
    void AddTemplate(std::wstring id, std::wstring templateId, std::int64_t order = 0, std::wstring name = L"")
    {
        Core::DynamicMediaTemplateRecord record;
        record.id = std::move(id);
        record.source_id = L"dm";
        record.template_id = std::move(templateId);
        record.name = std::move(name);
        record.display_order = order;
        snapshot.dynamic_media_templates.push_back(record);
    }

    // The returned reference points into the vector, so it has to be used up before the next
    // AddItem, which may move the items elsewhere.
    Core::SceneItemRecord& AddItem(std::wstring id, std::wstring source, std::int64_t order)
    {
        Core::SceneItemRecord item;
        item.id = std::move(id);
        item.scene_id = L"scn";
        item.source_id = std::move(source);
        item.display_order = order;
        snapshot.scene_items.push_back(item);
        return snapshot.scene_items.back();
    }

    // Marks the item active for "dm". Whether the projection then treats it as active content also
    // depends on the kind: the tests expect it for images and videos, but not for text.
    void AddActiveContent(std::int32_t kind = Core::kDynamicContentImage)
    {
        Core::DynamicContentItemRecord content;
        content.id = L"content";
        content.source_id = L"dm";
        content.content_kind = kind;
        content.is_active_for_source = true;
        snapshot.dynamic_content_items.push_back(content);
    }

    // Appends without looking for an existing key. As the first entry wins, a second call with the
    // same key would not change the projected size.
    void SetMediaSetting(std::wstring key, SettingValue value)
    {
        snapshot.source_definitions[0].settings.push_back({std::move(key), std::move(value)});
    }

    // Runs the projection on the fixture's own snapshot and returns the source found in it, so
    // calling it twice without putting the snapshot back would project on top of earlier results.
    // It passes no motion session, so sizes come from the box settings. The reference ends with
    // the next assignment to the snapshot.
    const SourceDefinitionRecord& Projected(std::wstring_view record,
                                            const std::vector<std::wstring>* selection = nullptr)
    {
        EXPECT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, selection).Succeeded());
        const SourceDefinitionRecord* source = FindSource(snapshot, SourceId(L"dm", record));
        EXPECT_NE(source, nullptr);
        // Static, so that the returned reference stays valid after the call when no source was
        // found.
        static const SourceDefinitionRecord empty;
        return source != nullptr ? *source : empty;
    }

    DomainSnapshot snapshot;
};

// Each part is preceded by its length, which keeps ids apart even when a part contains the
// separators themselves.
TEST(MotionRenderDynamicTemplateIdentity, PartsCarryTheirLengths)
{
    EXPECT_EQ(DynamicMediaTemplateSyntheticIdentity(L"item", {L"box", L"t1"}),
              L"__orvex_dynamic_template__item|3:box|2:t1");
    // The two ids end in 5:a|1:b|1:c and 1:a|5:b|1:c: only the stated lengths tell them apart.
    EXPECT_NE(DynamicMediaTemplateSyntheticIdentity(L"item", {L"a|1:b", L"c"}),
              DynamicMediaTemplateSyntheticIdentity(L"item", {L"a", L"b|1:c"}));
    EXPECT_NE(DynamicMediaTemplateSyntheticIdentity(L"source", {L"a:", L"b"}),
              DynamicMediaTemplateSyntheticIdentity(L"source", {L"a", L":b"}));
}

// Covers two ways to have nothing to project: a box whose media source has no templates, and a
// template whose source is of another type.
TEST_F(MotionRenderDynamicTemplateProjection, SnapshotsWithoutProjectableTemplatesStayUnchanged)
{
    AddItem(L"box", L"dm", 1);
    DomainSnapshot before = snapshot;
    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    EXPECT_EQ(snapshot.source_definitions, before.source_definitions);
    EXPECT_EQ(snapshot.scene_items, before.scene_items);

    // A template of a source that is no dynamic media source.
    snapshot.source_definitions[0].source_type_value = static_cast<std::uint32_t>(SourceType::MotionTemplate);
    AddTemplate(L"t1", L"lower");
    // Copied again after the type change and the new template, so the comparison covers only what
    // the projection does.
    before = snapshot;
    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    EXPECT_EQ(snapshot.source_definitions, before.source_definitions);
    EXPECT_EQ(snapshot.scene_items, before.scene_items);
    EXPECT_EQ(snapshot.scene_item_layout_states, before.scene_item_layout_states);
}

TEST_F(MotionRenderDynamicTemplateProjection, TwoTemplatesOverThreeBoxesGiveTwoSourcesAndSixItems)
{
    // "L2" belongs to the scene's collection and "other" does not, which separates the layouts
    // that get states from the one that must not.
    Core::LayoutRecord second;
    second.id = L"L2";
    second.collection_id = L"c";
    snapshot.layouts.push_back(second);
    Core::LayoutRecord foreign;
    foreign.id = L"other";
    foreign.collection_id = L"elsewhere";
    snapshot.layouts.push_back(foreign);

    // Added in the reverse of the expected sequence and with equal orders, so only the comparison
    // by id can put "ta" first. Only this one has a name, which tests both the given name and the
    // fallback.
    AddTemplate(L"tb", L"banner", 5, L"Banner");
    AddTemplate(L"ta", L"lower", 5);
    // An item of an ordinary source with the scene's highest order. It gets no template items, but
    // the new orders have to start above it.
    AddItem(L"other", L"plain", 7);
    // The reference is finished with before box2 is added, because that call may move the items.
    Core::SceneItemRecord& first = AddItem(L"box1", L"dm", 3);
    first.show_transition.enabled = true;
    first.show_transition.transition_id = L"fade";
    first.show_transition.duration_ms = 300;
    first.is_locked = true;
    AddItem(L"box2", L"dm", 4);
    AddItem(L"box3", L"dm", 2);
    // The box has a state in all three layouts, so the expected two show that the foreign layout
    // is left out and not merely empty.
    for (const wchar_t* layout : {L"L1", L"L2", L"other"})
    {
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = layout;
        state.scene_item_id = L"box1";
        snapshot.scene_item_layout_states.push_back(state);
    }
    // The projection appends, so these counts are also the indexes of the first new rows.
    const std::size_t sourcesBefore = snapshot.source_definitions.size();
    const std::size_t itemsBefore = snapshot.scene_items.size();

    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    // One source per template gives 2, and three boxes times two templates give 6 items; the plain
    // item adds none.
    ASSERT_EQ(snapshot.source_definitions.size(), sourcesBefore + 2);
    ASSERT_EQ(snapshot.scene_items.size(), itemsBefore + 6);

    // Equal display orders go by id: "ta" before "tb".
    EXPECT_EQ(snapshot.source_definitions[sourcesBefore].id, SourceId(L"dm", L"ta"));
    EXPECT_EQ(snapshot.source_definitions[sourcesBefore].name, L"lower");
    EXPECT_EQ(snapshot.source_definitions[sourcesBefore + 1].name, L"Banner");
    for (std::size_t i = itemsBefore; i < snapshot.scene_items.size(); ++i)
    {
        EXPECT_TRUE(snapshot.scene_items[i].id.starts_with(kPrefix));
        EXPECT_TRUE(snapshot.scene_items[i].hide_in_mixer);
    }
    const SourceDefinitionRecord& synthetic = *FindSource(snapshot, SourceId(L"dm", L"ta"));
    EXPECT_TRUE(synthetic.hidden_in_mixer);
    EXPECT_EQ(synthetic.provider_key, L"MotionTemplate");
    EXPECT_EQ(synthetic.source_type_value, static_cast<std::uint32_t>(SourceType::MotionTemplate));
    EXPECT_EQ(Setting(synthetic, L"templateId")->value.textValue, L"lower");
    // The synthetic source keeps the ids of its media source and its template record as settings,
    // so it can be traced back to both.
    EXPECT_EQ(Setting(synthetic, L"__orvexDynamicOriginSourceId")->value.textValue, L"dm");
    EXPECT_EQ(Setting(synthetic, L"__orvexDynamicTemplateInstanceId")->value.textValue, L"ta");
    EXPECT_EQ(Setting(synthetic, L"dataSource.mode")->value.textValue, L"manual");

    const Core::SceneItemRecord& item = *FindItem(snapshot, ItemId(L"box1", L"ta"));
    EXPECT_EQ(item.source_id, SourceId(L"dm", L"ta"));
    EXPECT_TRUE(item.is_locked);
    // The lock is taken over from the box, but its 300 ms fade is not: the template's item starts
    // with a default transition.
    EXPECT_EQ(item.show_transition, Core::SceneItemTransitionRecord{});

    // Orders above the scene's highest (7): per box the templates in order, each box's
    // items above the ones appended before.
    EXPECT_EQ(FindItem(snapshot, ItemId(L"box1", L"ta"))->display_order, 8);
    EXPECT_EQ(FindItem(snapshot, ItemId(L"box2", L"ta"))->display_order, 9);
    // box1's item for "tb" lies above box2's item for "ta", so a later template is above an
    // earlier one even across boxes.
    EXPECT_EQ(FindItem(snapshot, ItemId(L"box1", L"tb"))->display_order, 12);

    // Only box1 has layout states, and only the collection's two layouts count.
    EXPECT_EQ(StatesOf(snapshot, ItemId(L"box1", L"ta")).size(), 2u);
    EXPECT_EQ(StatesOf(snapshot, ItemId(L"box1", L"tb")).size(), 2u);
    EXPECT_TRUE(StatesOf(snapshot, ItemId(L"box2", L"ta")).empty());
}

// The scene already uses the largest 64-bit order, so counting up from it would overflow. The
// projection instead steps back by the number of templates: with two of them the items get the
// largest value minus 2 and minus 1. They keep their sequence, but lie below "top".
TEST_F(MotionRenderDynamicTemplateProjection, TheHighestOrderLeavesRoomForEveryTemplate)
{
    AddTemplate(L"t1", L"a", 1);
    AddTemplate(L"t2", L"b", 2);
    AddItem(L"top", L"plain", std::numeric_limits<std::int64_t>::max());
    AddItem(L"box", L"dm", 1);
    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(FindItem(snapshot, ItemId(L"box", L"t1"))->display_order, largest - 2);
    EXPECT_EQ(FindItem(snapshot, ItemId(L"box", L"t2"))->display_order, largest - 1);
}

// Checks the size that a template gets from its media source's settings when no motion session is
// there to give the template's own size. No box item is added, since the source is projected
// without one.
TEST_F(MotionRenderDynamicTemplateProjection, BoxSizesFromSettingsAndAspect)
{
    struct Case
    {
        // Only printed with a failed check, to tell the cases apart.
        const char* name;
        std::vector<SourceSettingRecord> settings;
        std::int64_t width;
        std::int64_t height;
    };
    // Sizes are rounded and limited to 1 to 16384, while a missing, NaN or text value gives the
    // default 320 x 180. A known aspect ratio takes the height from the width and overrides
    // boxHeight: 320 * 9 / 16 = 180, and 1080 * 16 / 9 = 1920. The result is limited again, so
    // 9x16 at 16384 stays at 16384 instead of about 29127. An unknown ratio such as 4:3 leaves the
    // height setting in force.
    const std::vector<Case> cases = {
        {"defaults", {}, 320, 180},
        {"a half rounds away from zero", {{L"boxWidth", SettingValue::Double(1279.5)}}, 1280, 180},
        {"negative", {{L"boxWidth", SettingValue::Double(-5)}}, 1, 180},
        {"zero", {{L"boxWidth", SettingValue::Int64(0)}}, 1, 180},
        {"one", {{L"boxWidth", SettingValue::Int64(1)}}, 1, 180},
        {"too wide", {{L"boxWidth", SettingValue::Double(20000)}}, 16384, 180},
        {"too wide whole", {{L"boxWidth", SettingValue::Int64(std::numeric_limits<std::int64_t>::max())}}, 16384, 180},
        {"huge double", {{L"boxWidth", SettingValue::Double(1e300)}}, 16384, 180},
        {"NaN", {{L"boxWidth", SettingValue::Double(std::nan(""))}}, 320, 180},
        {"text", {{L"boxWidth", SettingValue::Text(L"640")}}, 320, 180},
        {"height", {{L"boxHeight", SettingValue::Int64(500)}}, 320, 500},
        {"16x9 in capitals and blanks",
         {{L"boxHeight", SettingValue::Int64(500)}, {L"aspectRatio", SettingValue::Text(L"  16X9 ")}},
         320,
         180},
        {"9:16", {{L"boxWidth", SettingValue::Int64(1080)}, {L"aspectRatio", SettingValue::Text(L"9:16")}}, 1080, 1920},
        {"9x16 limited",
         {{L"boxWidth", SettingValue::Int64(16384)}, {L"aspectRatio", SettingValue::Text(L"9x16")}},
         16384,
         16384},
        {"square",
         {{L"boxWidth", SettingValue::Int64(400)}, {L"aspectRatio", SettingValue::Text(L"Square")}},
         400,
         400},
        {"another ratio",
         {{L"boxHeight", SettingValue::Int64(77)}, {L"aspectRatio", SettingValue::Text(L"4:3")}},
         320,
         77},
        {"first entry wins",
         {{L"boxWidth", SettingValue::Int64(640)}, {L"boxWidth", SettingValue::Int64(100)}},
         640,
         180},
    };
    for (const Case& entry : cases)
    {
        // Drops the synthetic source of the case before and keeps the media source at index 0.
        // Otherwise the lookup by id could find the old source with the old size.
        MotionRenderDynamicTemplateProjection::snapshot.source_definitions.resize(1);
        snapshot.source_definitions[0].settings = entry.settings;
        // The record id "t" is used again for each case, so the old record has to go first.
        snapshot.dynamic_media_templates.clear();
        AddTemplate(L"t", L"x");
        const SourceDefinitionRecord& source = Projected(L"t");
        ASSERT_NE(Setting(source, L"templateWidth"), nullptr) << entry.name;
        EXPECT_EQ(Setting(source, L"templateWidth")->value.int64Value, entry.width) << entry.name;
        EXPECT_EQ(Setting(source, L"templateHeight")->value.int64Value, entry.height) << entry.name;
    }
}

// When only the box has a state, the template's state is worked out from it so that the template
// fills the box.
TEST_F(MotionRenderDynamicTemplateProjection, ABoxStateCentresTheTemplateWithoutItsOwnState)
{
    AddTemplate(L"t", L"x");
    SetMediaSetting(L"boxWidth", SettingValue::Int64(640));
    SetMediaSetting(L"boxHeight", SettingValue::Int64(360));
    AddItem(L"box", L"dm", 1);
    Core::SceneItemLayoutStateRecord state;
    state.layout_id = L"L1";
    state.scene_item_id = L"box";
    // With this alignment x and y name the box's top left corner, while the projected state has
    // alignment 0 and names the centre.
    state.alignment = Core::kAlignmentTopLeft;
    state.x = 100;
    state.y = 50;
    state.rotation_degrees = 30;
    snapshot.scene_item_layout_states.push_back(state);

    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    const auto states = StatesOf(snapshot, ItemId(L"box", L"t"));
    ASSERT_EQ(states.size(), 1u);
    // The corner plus half the box size: 100 + 640 / 2 = 420 and 50 + 360 / 2 = 230. The rotation
    // of 30 degrees is copied, but does not enter this sum.
    EXPECT_DOUBLE_EQ(states[0]->x, 420.0);
    EXPECT_DOUBLE_EQ(states[0]->y, 230.0);
    EXPECT_EQ(states[0]->alignment, 0);
    // The scale carries the box size itself, not a factor.
    EXPECT_DOUBLE_EQ(states[0]->scale_x, 640.0);
    EXPECT_DOUBLE_EQ(states[0]->scale_y, 360.0);
    EXPECT_DOUBLE_EQ(states[0]->rotation_degrees, 30.0);
    EXPECT_EQ(states[0]->crop, Core::DomainCrop{});
    EXPECT_EQ(states[0]->bounds, Core::DomainBounds{});
}

// A state stored for the template in a layout replaces the one derived from the box, and its
// values are taken as they stand.
TEST_F(MotionRenderDynamicTemplateProjection, TheTemplatesOwnLayoutStateWinsEvenWhenHidden)
{
    AddTemplate(L"t", L"x");
    AddItem(L"box", L"dm", 1);
    // Gives the projection a box state to fall back on, so the test can tell which of the two it
    // used.
    Core::SceneItemLayoutStateRecord boxState;
    boxState.layout_id = L"L1";
    boxState.scene_item_id = L"box";
    snapshot.scene_item_layout_states.push_back(boxState);
    Core::DynamicMediaTemplateLayoutStateRecord own;
    own.layout_id = L"L1";
    own.source_id = L"dm";
    own.template_instance_id = L"t";
    own.x = 11;
    own.y = 22;
    own.scale_x = 0.5;
    own.scale_y = 0.25;
    own.rotation_degrees = 45;
    // Hidden is not the same as absent: the projection must not return to the box's state because
    // of it.
    own.is_visible = false;
    snapshot.dynamic_media_template_layout_states.push_back(own);

    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, nullptr).Succeeded());
    const auto states = StatesOf(snapshot, ItemId(L"box", L"t"));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_DOUBLE_EQ(states[0]->x, 11.0);
    EXPECT_DOUBLE_EQ(states[0]->y, 22.0);
    EXPECT_DOUBLE_EQ(states[0]->scale_x, 0.5);
    EXPECT_DOUBLE_EQ(states[0]->scale_y, 0.25);
    EXPECT_DOUBLE_EQ(states[0]->rotation_degrees, 45.0);
    EXPECT_EQ(states[0]->alignment, 0);
}

// Selecting the box itself does not make its templates visible for editing, but selecting one
// template's item does so for all templates of the same media source.
TEST_F(MotionRenderDynamicTemplateProjection, EditVisibilityFollowsTheSelectionPerSource)
{
    AddTemplate(L"t1", L"a", 1);
    AddTemplate(L"t2", L"b", 2);
    AddItem(L"box", L"dm", 1);
    // Kept because the first run appends to the snapshot and the second has to start without those
    // rows.
    const DomainSnapshot stored = snapshot;
    const std::vector<std::wstring> ordinary = {L"box"};
    EXPECT_FALSE(Setting(Projected(L"t1", &ordinary), L"__orvexDynamicEditVisible")->value.booleanValue);

    snapshot = stored;
    // Selects only the item of "t2", yet "t1" is expected to be visible as well, since both belong
    // to "dm".
    const std::vector<std::wstring> synthetic = {ItemId(L"box", L"t2")};
    ASSERT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, nullptr, &synthetic).Succeeded());
    EXPECT_TRUE(
        Setting(*FindSource(snapshot, SourceId(L"dm", L"t1")), L"__orvexDynamicEditVisible")->value.booleanValue);
    EXPECT_TRUE(
        Setting(*FindSource(snapshot, SourceId(L"dm", L"t2")), L"__orvexDynamicEditVisible")->value.booleanValue);
}

// Goes through four stages: content of a kind that does not count, active content without values,
// content with values and a visible state, and the same content with the state hidden. Each stage
// starts from a stored copy taken before the projection ran.
TEST_F(MotionRenderDynamicTemplateProjection, ContentStatesAndFieldValuesOfTheActiveItem)
{
    AddTemplate(L"t", L"x");
    AddItem(L"box", L"dm", 1);

    // A text item marked active is no active content.
    AddActiveContent(Core::kDynamicContentText);
    DomainSnapshot stored = snapshot;
    // Refers into the snapshot, so it must not be used after the snapshot is put back below.
    const SourceDefinitionRecord& inactive = Projected(L"t");
    EXPECT_FALSE(Setting(inactive, L"__orvexDynamicContentActive")->value.booleanValue);
    EXPECT_EQ(Setting(inactive, L"manualData.count")->value.int64Value, 0);
    // With no row of data, the field count is left out altogether and not written as 0.
    EXPECT_EQ(Setting(inactive, L"manualData.0.field.count"), nullptr);

    snapshot = stored;
    snapshot.dynamic_content_items.clear();
    AddActiveContent(Core::kDynamicContentVideo);
    // Active, but no values stored for this template: no fields.
    stored = snapshot;
    const SourceDefinitionRecord& withoutValues = Projected(L"t");
    // No content state exists for the template yet, and that counts as visible.
    EXPECT_TRUE(Setting(withoutValues, L"__orvexDynamicContentActive")->value.booleanValue);
    EXPECT_EQ(Setting(withoutValues, L"manualData.count")->value.int64Value, 0);

    snapshot = stored;
    // The keys are stored in an order that differs from the expected one, so the check below shows
    // that the projection sorts them.
    for (const auto& [key, value] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"title", L"Hello"}, {L"Name", L"Ada"}, {L"body", L"text"}})
    {
        snapshot.dynamic_media_template_field_values.push_back({L"content", L"t", key, value, L""});
    }
    // One value belongs to another template and one to another content item. Both have to be left
    // out, or the count would be 5 instead of 3.
    snapshot.dynamic_media_template_field_values.push_back({L"content", L"other", L"a", L"no", L""});
    snapshot.dynamic_media_template_field_values.push_back({L"old", L"t", L"a", L"no", L""});
    Core::DynamicMediaTemplateContentStateRecord visible;
    visible.content_item_id = L"content";
    visible.template_instance_id = L"t";
    visible.is_visible = true;
    snapshot.dynamic_media_template_content_states.push_back(visible);
    stored = snapshot;
    const SourceDefinitionRecord& filled = Projected(L"t");
    EXPECT_TRUE(Setting(filled, L"__orvexDynamicContentActive")->value.booleanValue);
    EXPECT_EQ(Setting(filled, L"manualData.selectedRow")->value.int64Value, 0);
    EXPECT_EQ(Setting(filled, L"manualData.count")->value.int64Value, 1);
    EXPECT_EQ(Setting(filled, L"manualData.0.field.count")->value.int64Value, 3);
    // The sorting goes by character code, so the capital in "Name" puts it before "body"; ignoring
    // case would put "body" first.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Name", L"Ada"}, {L"body", L"text"}, {L"title", L"Hello"}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const std::wstring prefix = L"manualData.0.field." + std::to_wstring(i);
        EXPECT_EQ(Setting(filled, prefix + L".key")->value.textValue, expected[i].first);
        EXPECT_EQ(Setting(filled, prefix + L".value")->value.textValue, expected[i].second);
    }
    // Each key row is followed by its value row.
    const auto keyRow = std::find_if(filled.settings.begin(), filled.settings.end(),
                                     [](const SourceSettingRecord& s) { return s.key == L"manualData.0.field.1.key"; });
    ASSERT_NE(keyRow + 1, filled.settings.end());
    EXPECT_EQ((keyRow + 1)->key, L"manualData.0.field.1.value");

    snapshot = stored;
    // The content item is still active and still has its values; the hidden state alone turns the
    // template off.
    snapshot.dynamic_media_template_content_states[0].is_visible = false;
    EXPECT_FALSE(Setting(Projected(L"t"), L"__orvexDynamicContentActive")->value.booleanValue);
}

// A motion session whose library holds "fields", a 1280 x 720 template that lists two
// exposed fields; the projection asks it for sizes and fields.
TEST_F(MotionRenderDynamicTemplateProjection, ATemplateThatListsFieldsOffersThemEmptyWithoutActiveContent)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Has to be set before the library root is asked for below, so that the template is written to
    // the temporary folder and not to the user's own data.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    namespace M = Motion;
    M::MotionTemplateDocumentSnapshot document = Orvex::Tests::LayerDocument();
    document.Width = 1280;
    document.Height = 720;
    // "title" is listed first but has the higher order, so reading the fields back as "Name",
    // "title" shows that the order value decides.
    for (const auto& [id, key, order] : std::vector<std::tuple<std::wstring, std::wstring, std::uint32_t>>{
             {L"f-title", L"title", 1}, {L"f-name", L"Name", 0}})
    {
        M::MotionTemplateDocumentDataFieldRecord field;
        field.Id = id;
        field.Key = key;
        field.Name = key;
        field.Kind = L"text";
        // The default is not empty, so the empty values expected below show that the defaults are
        // not handed over.
        field.DefaultValue = L"default " + key;
        field.Order = order;
        field.Exposed = true;
        document.DataFields.push_back(field);
    }
    const std::filesystem::path directory = *M::MotionTemplateLibraryRoot() / "Motion Graphic";
    std::filesystem::create_directories(directory);
    // The last string, "fields", is the id under which the catalog and the template record below
    // look for the package.
    ASSERT_FALSE(M::Packages::WriteDocumentPackage(directory / "Fields.orvextemplet", document, L"Fields", L"fields",
                                                   Orvex::Tests::FakePreview())
                     .Failed());
    M::MotionSession motion(M::MotionSessionConfig{}, nullptr, nullptr);
    // The catalog has to be read after the package was written. The descriptor check then makes
    // sure that the library knows "fields", so a later failure points to the projection.
    ASSERT_FALSE(motion.RefreshTemplateCatalog().Failed());
    ASSERT_FALSE(motion.SourceDescriptor(static_cast<std::uint32_t>(SourceType::MotionTemplate), L"fields", L"")
                     .Status.Failed());

    // Two templates on the same box: one that the library holds and one that it lacks, so a single
    // run shows both results.
    AddTemplate(L"t", L"fields");
    AddTemplate(L"u", L"missing");
    AddItem(L"box", L"dm", 1);
    // Differs from the template's 1280 x 720, which makes it visible where a projected size came
    // from.
    SetMediaSetting(L"boxWidth", SettingValue::Int64(640));
    SetMediaSetting(L"boxHeight", SettingValue::Int64(360));
    const DomainSnapshot stored = snapshot;
    // Projects the current snapshot and returns the sources for "t" and "u", in that order. The
    // pointers end when the snapshot is assigned again, so each result is checked before that.
    const auto project = [&]
    {
        EXPECT_TRUE(AppendDynamicMediaTemplateRenderProjection(snapshot, &motion, nullptr).Succeeded());
        return std::make_pair(FindSource(snapshot, SourceId(L"dm", L"t")), FindSource(snapshot, SourceId(L"dm", L"u")));
    };

    const auto [listed, unknown] = project();
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(unknown, nullptr);
    // The template's own size, its fields in field order with empty values.
    EXPECT_EQ(Setting(*listed, L"templateWidth")->value.int64Value, 1280);
    EXPECT_EQ(Setting(*listed, L"templateHeight")->value.int64Value, 720);
    EXPECT_EQ(Setting(*listed, L"manualData.count")->value.int64Value, 1);
    // Stops here if no fields were offered, since the next lines read the rows without a check.
    ASSERT_NE(Setting(*listed, L"manualData.0.field.count"), nullptr);
    EXPECT_EQ(Setting(*listed, L"manualData.0.field.count")->value.int64Value, 2);
    EXPECT_EQ(Setting(*listed, L"manualData.0.field.0.key")->value.textValue, L"Name");
    EXPECT_EQ(Setting(*listed, L"manualData.0.field.0.value")->value.textValue, L"");
    EXPECT_EQ(Setting(*listed, L"manualData.0.field.1.key")->value.textValue, L"title");
    EXPECT_EQ(Setting(*listed, L"manualData.0.field.1.value")->value.textValue, L"");
    // A template the library lacks keeps the box size and offers nothing.
    EXPECT_EQ(Setting(*unknown, L"templateWidth")->value.int64Value, 640);
    EXPECT_EQ(Setting(*unknown, L"templateHeight")->value.int64Value, 360);
    EXPECT_EQ(Setting(*unknown, L"manualData.count")->value.int64Value, 0);

    // Active content without stored values for the template hands over no fields, even
    // though the template lists some; its stored values replace the listed fields.
    snapshot = stored;
    AddActiveContent(Core::kDynamicContentImage);
    const DomainSnapshot active = snapshot;
    // Fields are offered empty only while no content is active; here the count goes from 1 to 0.
    EXPECT_EQ(Setting(*project().first, L"manualData.count")->value.int64Value, 0);
    snapshot = active;
    // Stores a value for only one of the two listed fields, so a count of 1 shows that the stored
    // values replace the list and are not merged into it.
    snapshot.dynamic_media_template_field_values.push_back({L"content", L"t", L"title", L"Hello", L""});
    const SourceDefinitionRecord& valued = *project().first;
    EXPECT_EQ(Setting(valued, L"manualData.0.field.count")->value.int64Value, 1);
    EXPECT_EQ(Setting(valued, L"manualData.0.field.0.key")->value.textValue, L"title");
    EXPECT_EQ(Setting(valued, L"manualData.0.field.0.value")->value.textValue, L"Hello");
}

} // namespace
} // namespace Orvex::Native::Runtime
