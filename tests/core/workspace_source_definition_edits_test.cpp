/*
 * Tests edits to existing source definitions: renaming, group settings, metadata flags, replacing
 * the settings, and changing settings together with an item's transform. Records are arranged in
 * snapshot_, loaded, edited through session_ and read back with Stored, which also refreshes the
 * shared state_. The first fixture supplies lookups, and the derived one adds a sized layout with
 * an image item and a text box item. Where an accepted edit comes before a refused one, snapshot_
 * is usually renewed first, because Unchanged compares against it.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// These numbers are stored as the source type and select the rules that apply, so they have to
// agree with the values the session uses.
constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kDynamicText = 9;
constexpr std::uint32_t kGroup = 15;
constexpr std::uint32_t kCameraGrid = 25;
constexpr std::uint32_t kDraw = 76;

using Settings = std::vector<SourceSettingRecord>;

// Builds the exact record an edit should store, so one helper serves both as input and as the
// expected value in a full comparison.
SourceSettingRecord Flag(const wchar_t* key, bool value)
{
    return {key, SettingValue::Boolean(value)};
}
SourceSettingRecord Text(const wchar_t* key, const wchar_t* value)
{
    return {key, SettingValue::Text(value)};
}

class SourceDefinitionEdits : public Testing::SessionTest
{
protected:
    // Replaces state_ with a fresh copy and returns a reference into it. A reference or setting
    // pointer from an earlier call is stale after the next one, and the id must exist because the
    // lookup result is dereferenced.
    const SourceDefinitionRecord& Stored(std::wstring_view id)
    {
        state_ = State();
        return *Find(state_.source_definitions, id);
    }

    // Returns null for a missing key, which lets tests tell an absent setting from one stored as
    // false. The pointer lives only as long as the settings list it came from.
    static const SourceSettingRecord* Setting(const SourceDefinitionRecord& source, std::wstring_view key)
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

    // A source of another collection.
    void AddForeignSource()
    {
        // The other collection has to exist before a source can be assigned to it.
        AddLeadingCollection();
        AddSource(L"src_foreign", kImage, L"col_other");
    }

    // Holds the copy that Stored hands out references to. Tests also read scene items and layout
    // rows from it, but only after a Stored call has filled it.
    DomainSnapshot state_;
};

TEST_F(SourceDefinitionEdits, RenameStoresTheNameAsGivenAndRefusesManagedOrForeignSources)
{
    AddSource(L"src_a", kImage);
    AddSource(L"src_b", kImage);
    AddForeignSource();
    LoadValid();
    // The new name equals another source's id apart from the spaces around it. It is accepted and
    // stored with those spaces, so names are neither trimmed nor checked against ids.
    ASSERT_TRUE(Succeeds(session_.RenameSourceDefinition(L"src_a", L" src_b ")));
    EXPECT_EQ(Stored(L"src_a").name, L" src_b ");
    // The rename succeeded, so the baseline for the refusals below must include it.
    snapshot_ = State();
    // The blank name contains a space and a tab, so whitespace alone does not count as a name. The
    // foreign source does exist and is therefore refused as InvalidState, while a missing id gives
    // NotFound.
    const struct
    {
        const wchar_t* id;
        const wchar_t* name;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"src_a", L" \t", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"src_gone", L"X", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"src_foreign", L"X", CoreErrorCode::InvalidState, L"This source is not available in this collection."},
        {L"src_replay_a", L"X", CoreErrorCode::InvalidState, L"Replay Channel names are managed by Darara Didir."},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.RenameSourceDefinition(c.id, c.name), c.code, c.text)) << c.id;
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(SourceDefinitionEdits, GroupSettingsRenameTheGroupAndApplyItsVisibilityRule)
{
    // The rule starts switched off, so the two members are not limited by it until the call under
    // test turns it on.
    AddSource(L"src_group", kGroup).settings = {Flag(L"singleActiveSource", false)};
    AddSource(L"src_a", kImage);
    AddItem(L"itm_group", L"src_group", L"scn_main", 0);
    AddItem(L"itm_m1", L"src_a", L"scn_main", 1).parent_group_item_id = L"itm_group";
    AddItem(L"itm_m2", L"src_a", L"scn_main", 2).parent_group_item_id = L"itm_group";
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.SetSourceGroupSettings(L"src_group", L"  ", true), CoreErrorCode::InvalidArgument,
                          L"native.505437fd81937516"));
    // src_a exists but is not a group, and this operation reports that as NotFound.
    EXPECT_TRUE(FailsWith(session_.SetSourceGroupSettings(L"src_a", L"G", true), CoreErrorCode::NotFound,
                          L"native.2ab1db51a3382256"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.SetSourceGroupSettings(L"src_group", L"Cameras", true)));
    // Stored also fills state_, which the check of the two members below reads.
    const SourceDefinitionRecord& group = Stored(L"src_group");
    EXPECT_EQ(group.name, L"Cameras");
    EXPECT_EQ(*Setting(group, L"singleActiveSource"), Flag(L"singleActiveSource", true));
    // Unequal flags mean that exactly one of the two members is enabled, without fixing which one
    // is chosen.
    EXPECT_NE(Find(state_.scene_items, L"itm_m1")->is_enabled, Find(state_.scene_items, L"itm_m2")->is_enabled);
}

TEST_F(SourceDefinitionEdits, MetadataFlagsAreTheHeroMarkAndTheSpotlight)
{
    AddSource(L"src_a", kImage);
    AddSource(L"src_b", kImage).created_order = 5;
    // Looked up again by id, since adding src_b could have moved the record of src_a.
    Find(snapshot_.source_definitions, L"src_a")->settings = {Flag(L"behavior.spotlight", true)};
    // Puts a mark on the grid that the operation itself refuses to set, to show that it can still
    // be cleared.
    AddSource(L"src_grid", kCameraGrid).settings = {Flag(L"behavior.gerro", true)};
    AddItem(L"itm_a", L"src_a");
    AddItem(L"itm_b", L"src_b");
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.SetSourceMetadataFlag(L"src_a", L"behavior.flexy", true),
                          CoreErrorCode::InvalidArgument, L"Unknown source metadata flag."));
    EXPECT_TRUE(FailsWith(session_.SetSourceMetadataFlag(L"src_grid", L"behavior.gerro", true),
                          CoreErrorCode::InvalidState, L"source.hero.dynamicCameraGridUnavailable"));
    EXPECT_TRUE(Unchanged());
    // Only switching the mark on is refused for this type. Switching it off succeeds and removes
    // the setting.
    ASSERT_TRUE(Succeeds(session_.SetSourceMetadataFlag(L"src_grid", L"behavior.gerro", false)));
    EXPECT_EQ(Setting(Stored(L"src_grid"), L"behavior.gerro"), nullptr);

    // B takes the spotlight from A, which shares its scene, though A came first.
    ASSERT_TRUE(Succeeds(session_.SetSourceMetadataFlag(L"src_b", L"behavior.spotlight", true)));
    // The mark is removed from src_a and not stored as false, hence the check for null.
    EXPECT_EQ(Setting(Stored(L"src_a"), L"behavior.spotlight"), nullptr);
    EXPECT_EQ(*Setting(Stored(L"src_b"), L"behavior.spotlight"), Flag(L"behavior.spotlight", true));
    // Clearing the mark on its holder also removes the key.
    ASSERT_TRUE(Succeeds(session_.SetSourceMetadataFlag(L"src_b", L"behavior.spotlight", false)));
    EXPECT_EQ(Setting(Stored(L"src_b"), L"behavior.spotlight"), nullptr);
    ASSERT_TRUE(Succeeds(session_.SetSourceMetadataFlag(L"src_a", L"behavior.gerro", true)));
    EXPECT_EQ(*Setting(Stored(L"src_a"), L"behavior.gerro"), Flag(L"behavior.gerro", true));
}

TEST_F(SourceDefinitionEdits, ASettingsReplacementKeepsWhatOtherOperationsOwn)
{
    // The reference is used up before src_b is added, because a growing container could move the
    // record.
    SourceDefinitionRecord& stored = AddSource(L"src_a", kImage);
    stored.settings = {Flag(L"behavior.flexy", true),          Flag(L"behavior.gerro", true),
                       Flag(L"filters.visual.sync", true),     Text(L"filters.visual.edgeReference", L"original"),
                       Text(L"normal.assetRole", L"banner"),   Text(L"geometry.videoWidth", L"1280"),
                       Text(L"geometry.videoHeight", L"720"),  Text(L"file", L"/a.png")};
    AddSource(L"src_b", kImage).settings = {Flag(L"behavior.flexy", true)};
    LoadValid();
    // The caller tries to change or add values that belong to other operations: a spotlight, sync
    // set to false, another asset role and a width of 1. It also leaves out the flexy and gerro
    // flags and the height. Of all this, only the new file may take effect.
    ASSERT_TRUE(Succeeds(session_.SetSourceDefinitionSettings(
        L"src_a",
        {Text(L"file", L"/b.png"), Flag(L"behavior.spotlight", true), Flag(L"filters.visual.sync", false),
         Text(L"normal.assetRole", L"chat"), Text(L"geometry.videoWidth", L"1")},
        false)));
    const SourceDefinitionRecord& a = Stored(L"src_a");
    const struct
    {
        const wchar_t* key;
        // An empty optional means the key must be absent, which is a different demand from being
        // stored as false.
        std::optional<SettingValue> value;
    } expected[] = {
        {L"file", SettingValue::Text(L"/b.png")},
        {L"behavior.flexy", SettingValue::Boolean(true)},
        {L"behavior.gerro", SettingValue::Boolean(true)},
        {L"behavior.spotlight", std::nullopt},
        {L"filters.visual.sync", SettingValue::Boolean(true)},
        {L"filters.visual.edgeReference", SettingValue::Text(L"original")},
        {L"normal.assetRole", SettingValue::Text(L"banner")},
        {L"geometry.videoWidth", SettingValue::Text(L"1280")},
        {L"geometry.videoHeight", SettingValue::Text(L"720")},
    };
    for (const auto& e : expected)
    {
        const SourceSettingRecord* setting = Setting(a, e.key);
        // The absent case is settled first, so the assertion and the dereference below apply only
        // to keys that must exist.
        if (!e.value)
        {
            EXPECT_EQ(setting, nullptr) << std::string(e.key, e.key + wcslen(e.key));
            continue;
        }
        ASSERT_NE(setting, nullptr) << std::string(e.key, e.key + wcslen(e.key));
        EXPECT_TRUE(setting->value.Equals(*e.value)) << std::string(e.key, e.key + wcslen(e.key));
    }

    // The caller's own values win for the flexy behaviour, and sync stays absent where
    // the stored source has none.
    ASSERT_TRUE(Succeeds(session_.SetSourceDefinitionSettings(
        L"src_b", {Flag(L"behavior.flexy", false), Flag(L"filters.visual.sync", true)}, false)));
    // Comparing the whole list also proves that no other setting was added along the way.
    EXPECT_EQ(Stored(L"src_b").settings, (Settings{Flag(L"behavior.flexy", false)}));
}

TEST_F(SourceDefinitionEdits, ReplaySourcesTakeOnlyTheirFlexyBehaviour)
{
    LoadValid();
    // Copied by value, because the next Stored call would replace the record behind a reference.
    const Settings current = Stored(L"src_replay_a").settings;
    Settings flexy = current;
    // The rest of the list is passed back as it was, so the added flexy flag is the only
    // difference in this accepted edit.
    flexy.push_back(Flag(L"behavior.flexy", true));
    ASSERT_TRUE(Succeeds(session_.SetSourceDefinitionSettings(L"src_replay_a", flexy, false)));
    // The flexy edit was accepted, so the refusals below are measured against the state that
    // includes it.
    snapshot_ = State();
    Settings changed = current;
    changed.push_back(Text(L"extra", L"x"));
    EXPECT_TRUE(FailsWith(session_.SetSourceDefinitionSettings(L"src_replay_a", changed, false),
                          CoreErrorCode::InvalidState, L"native.b60684cd8e32c38f"));
    // Leaving out settings counts as changing them, so an empty list is refused as well.
    EXPECT_TRUE(FailsWith(session_.SetSourceDefinitionSettings(L"src_replay_a", {}, false), CoreErrorCode::InvalidState,
                          L"native.b60684cd8e32c38f"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourceDefinitionEdits, GroupsAlwaysHoldABooleanVisibilitySetting)
{
    AddSource(L"src_group", kGroup).settings = {Flag(L"singleActiveSource", true)};
    AddForeignSource();
    LoadValid();
    // A value of the wrong kind is refused and not replaced by a default.
    EXPECT_TRUE(FailsWith(session_.SetSourceDefinitionSettings(L"src_group", {Text(L"singleActiveSource", L"yes")}, false),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.6ec827ad94c4"));
    EXPECT_TRUE(FailsWith(session_.SetSourceDefinitionSettings(L"src_foreign", {}, false), CoreErrorCode::InvalidState,
                          L"This source is not available in this collection."));
    EXPECT_TRUE(FailsWith(session_.SetSourceDefinitionSettings(L"src_gone", {}, false), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
    // The stored value was true, but leaving the key out gives false: the old value is not carried
    // over, unlike the flags that other operations own.
    ASSERT_TRUE(Succeeds(session_.SetSourceDefinitionSettings(L"src_group", {}, false)));
    EXPECT_EQ(*Setting(Stored(L"src_group"), L"singleActiveSource"), Flag(L"singleActiveSource", false));
}

TEST_F(SourceDefinitionEdits, TheActiveDynamicContentIsAppliedAgain)
{
    AddSource(L"src_text", kDynamicText);
    // Captures the fixture by reference and adds to snapshot_, so it has to be called before
    // LoadValid.
    const auto content = [&](const wchar_t* id, const wchar_t* text, const wchar_t* updated, bool active)
    {
        DynamicContentItemRecord item;
        item.id = id;
        item.source_id = L"src_text";
        item.text_content = text;
        item.is_active_for_source = active;
        item.dynamic_content_updated_utc = updated;
        snapshot_.dynamic_content_items.push_back(item);
    };
    content(L"dci_active", L"New", L"2026-01-02T00:00:00Z", true);
    // The later date belongs to the inactive item, so a choice made by date alone would pick the
    // wrong text.
    content(L"dci_newer_inactive", L"Inactive", L"2026-01-03T00:00:00Z", false);
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.SetSourceDefinitionSettings(L"src_text", {Text(L"text", L"typed")}, false)));
    // The caller's text typed does not last: the text of the active content item, New, is written
    // over it.
    EXPECT_EQ(*Setting(Stored(L"src_text"), L"text"), Text(L"text", L"New"));
}

// Adds items and a sized layout to the definition tests, because these edits touch a source and
// one of its scene items in a single call.
class SourceSettingsAndTransform : public SourceDefinitionEdits
{
protected:
    SourceSettingsAndTransform()
    {
        // The size matters to the text box tests: a width of 1920 and a height of 1080 are the
        // largest values accepted.
        snapshot_.layouts.front().width = 1920;
        snapshot_.layouts.front().height = 1080;
        AddSource(L"src_a", kImage);
        AddItem(L"itm_a", L"src_a");
        AddSource(L"src_box", kDynamicText);
        AddItem(L"itm_box", L"src_box");
    }

    // Fixes the scene and takes the rest from the test. Omitted settings mean an empty list, so a
    // refusal in the table below does not depend on settings.
    CoreResult Edit(const wchar_t* source, const wchar_t* item, const DomainTransform& transform,
                    const wchar_t* layout = L"lay_main", const Settings& settings = {})
    {
        return session_.SetSourceDefinitionSettingsAndSceneItemTransform(source, layout, L"Scene", item, settings,
                                                                          transform);
    }

    // Five different values, so that a field that is swapped or not written shows up in the
    // comparison.
    static constexpr DomainTransform kMove{10, 20, 2, 3, 45};
};

TEST_F(SourceSettingsAndTransform, WritesTheSettingsAndTheTransformTogether)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(Edit(L"src_a", L"itm_a", kMove, L"lay_main", {Text(L"file", L"/b.png")})));
    // This Stored call also refreshes state_, from which the layout row is taken next.
    EXPECT_EQ(*Setting(Stored(L"src_a"), L"file"), Text(L"file", L"/b.png"));
    // The search result is dereferenced at once, so the item must already have a row. The first
    // match is used.
    const SceneItemLayoutStateRecord& row = *std::find_if(
        state_.scene_item_layout_states.begin(), state_.scene_item_layout_states.end(),
        [](const SceneItemLayoutStateRecord& state) { return state.scene_item_id == L"itm_a"; });
    EXPECT_EQ((DomainTransform{row.x, row.y, row.scale_x, row.scale_y, row.rotation_degrees}), kMove);
    // A box may be as large as the layout.
    EXPECT_TRUE(Succeeds(Edit(L"src_box", L"itm_box", {0, 0, 1920, -1080, 0})));
}

TEST_F(SourceSettingsAndTransform, RefusalsChangeNothing)
{
    // A copy of the existing layout keeps its size and other fields valid, so only the id, the
    // collection and the active flag set it apart.
    LayoutRecord foreign = snapshot_.layouts.front();
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    foreign.is_active = false;
    snapshot_.layouts.push_back(foreign);
    // Refused before anything is checked as a whole, so the layout may stay incomplete.
    AddSource(L"src_draw", kDraw);
    AddItem(L"itm_draw", L"src_draw");
    Load();
    // A layout or item that does not exist gives NotFound. One that exists but does not fit gives
    // InvalidState: a layout of another collection, or itm_box, which shows src_box and not src_a.
    // The last two rows go over the box limit by one, with a width of 1921 and a height of -1081.
    const struct
    {
        const wchar_t* source;
        const wchar_t* item;
        DomainTransform transform;
        const wchar_t* layout;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"src_gone", L"itm_a", kMove, L"lay_main", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"src_replay_a", L"itm_src_replay_a", kMove, L"lay_main", CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.9cae75f0fcfe"},
        {L"src_a", L"itm_a", kMove, L"lay_gone", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"src_a", L"itm_a", kMove, L"lay_foreign", CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"src_a", L"itm_gone", kMove, L"lay_main", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"src_a", L"itm_box", kMove, L"lay_main", CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"src_draw", L"itm_draw", kMove, L"lay_main", CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.1aa42d3f7ea5"},
        {L"src_a", L"itm_a", {0, 0, 0, 1, 0}, L"lay_main", CoreErrorCode::InvalidState,
         Generic(CoreErrorCode::InvalidState)},
        {L"src_box", L"itm_box", {0, 0, 1921, 100, 0}, L"lay_main", CoreErrorCode::InvalidState,
         L"native.751eecb69c1e12b4"},
        {L"src_box", L"itm_box", {0, 0, 100, -1081, 0}, L"lay_main", CoreErrorCode::InvalidState,
         L"native.751eecb69c1e12b4"},
    };
    for (const auto& c : cases)
    {
        // The settings are left at their default, so the cases differ only in source, item,
        // transform and layout.
        EXPECT_TRUE(FailsWith(Edit(c.source, c.item, c.transform, c.layout), c.code, c.text))
            << std::string(c.item, c.item + wcslen(c.item));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(SourceSettingsAndTransform, ATransformSyncedItemTakesSettingsButKeepsItsTransform)
{
    Find(snapshot_.scene_items, L"itm_a")->transform_sync_locked = true;
    LoadValid();
    // Read from snapshot_ after loading, so a row for the item must be present there by now.
    const SceneItemLayoutStateRecord& own = *std::find_if(
        snapshot_.scene_item_layout_states.begin(), snapshot_.scene_item_layout_states.end(),
        [](const SceneItemLayoutStateRecord& state) { return state.scene_item_id == L"itm_a"; });
    // The current placement is copied field by field, so that it can be passed back as a transform
    // that asks for no movement.
    const DomainTransform unchanged{own.x, own.y, own.scale_x, own.scale_y, own.rotation_degrees};
    // The same item with a different transform is refused as a whole.
    EXPECT_TRUE(FailsWith(Edit(L"src_a", L"itm_a", kMove), CoreErrorCode::InvalidState, L"scene.transformSync.locked"));
    EXPECT_TRUE(Unchanged());
    // The lock compares values: a transform equal to the stored one passes, and the settings are
    // written.
    ASSERT_TRUE(Succeeds(Edit(L"src_a", L"itm_a", unchanged, L"lay_main", {Text(L"file", L"/c.png")})));
    EXPECT_EQ(*Setting(Stored(L"src_a"), L"file"), Text(L"file", L"/c.png"));
}

TEST_F(SourceSettingsAndTransform, ALayoutStateMadeForARefusedEditDoesNotStay)
{
    // The item has no state on a second layout of its collection yet.
    LayoutRecord second = snapshot_.layouts.front();
    // The copy needs an id of its own and must not be active, so that lay_main remains the layout
    // in use.
    second.id = L"lay_second";
    second.is_active = false;
    snapshot_.layouts.push_back(second);
    Find(snapshot_.scene_items, L"itm_a")->transform_sync_locked = true;
    // Load is used here and not LoadValid, since the missing state on lay_second is the very
    // condition under test.
    Load();
    EXPECT_TRUE(FailsWith(Edit(L"src_a", L"itm_a", kMove, L"lay_second"), CoreErrorCode::InvalidState,
                          L"scene.transformSync.locked"));
    // The comparison covers the layout states too, so a row added for lay_second before the lock
    // was checked would show up here.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
