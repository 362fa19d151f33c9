/*
 * Checks DuplicateCollection, which copies a collection with its rows, gives the copies new ids
 * and turns references among them to the copies. A test edits snapshot_, loads it into the
 * session, calls Duplicate and reads the outcome from State, from created_ (the new collection)
 * and from ids_ (original id to copy id). Later edits to snapshot_ need another load. Replay
 * sources stay shared, and a trigger parameter may keep a scene from outside the collection, but
 * other references that cannot be followed fail the whole copy. A failed copy must leave the
 * workspace unchanged and ids_ empty.
 */
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_TriggerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Source records store their type as a plain number, so the enum values are converted once here.
constexpr std::uint32_t kVideo = static_cast<std::uint32_t>(SourceType::Video);
constexpr std::uint32_t kSceneSource = static_cast<std::uint32_t>(SourceType::Scene);

// The result is a container of copied rows in their original order. Owning the rows matters
// because callers pass members of temporary snapshots, which are gone after the full expression.
template <typename Rows> auto RowsOf(const Rows& rows, std::wstring_view collectionId)
{
    std::remove_cvref_t<Rows> owned;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(owned),
                 [&](const auto& row) { return row.collection_id == collectionId; });
    return owned;
}

template <typename Rows> std::vector<std::wstring> Ids(const Rows& rows)
{
    std::vector<std::wstring> ids;
    for (const auto& row : rows)
    {
        ids.push_back(row.id);
    }
    return ids;
}

// created_ and ids_ are filled by Duplicate and hold the result of the latest call only. Tests
// that copy twice therefore read the second copy from them.
class CollectionDuplication : public Testing::SessionTest
{
protected:
    CoreResult Duplicate(const std::wstring& collectionId = L"col_main")
    {
        // The map starts with a pair that belongs to nothing. A refused copy has to clear it, and
        // a successful one must not carry it along, so the tests can tell an emptied or rebuilt
        // map from one that was never touched.
        ids_ = {{L"stale", L"pair"}};
        return session_.DuplicateCollection(collectionId, created_, &ids_);
    }

    // The returned reference points into the snapshot's vector and is good only until the next
    // filter is added.
    FilterNodeRecord& AddFilter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = L"orvex_sharpen";
        // The parameters are derived from the kind, so the kind has to be set first. This is a
        // non-fatal check because a fatal one cannot be used in a function that returns a value.
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
        return snapshot_.filter_nodes.back();
    }

    // The collection "Show": a camera placed in the first scene inside the scene's folder,
    // a second scene that shows the first through a scene source, filters on a source, an
    // item, a scene and the shared Replay source, a Transition Board rule, a drawing tool
    // preset and a trigger; a leading collection "col_other" comes first.
    void BuildShow()
    {
        AddLeadingCollection();
        // The collection to be copied, col_main, is at the front of the vector even after the
        // other one has been added. The naming tests use the same positions: index 0 is the
        // original and index 1 the other collection.
        snapshot_.collections.front().name = L"Show";
        AddSource(L"src_cam", kVideo).name = L"Camera";
        // The item names its folder by id here and the folder row follows on the next line; the
        // copy has to renew both sides together.
        AddItem(L"itm_cam", L"src_cam").gallery_group_id = L"dcg_folder";
        snapshot_.dynamic_content_groups.push_back({L"dcg_folder", L"scn_main", L"Folder", 0});
        AddScene(L"scn_two", L"Two", 1).transition_id = L"trn_fade";
        // This reference to a scene sits in the source's settings and not in a field of its own,
        // so copying has to look into the settings to turn it to the copied scene.
        AddSource(L"src_ref", kSceneSource).settings = {{L"sceneId", SettingValue::Text(L"scn_main")}};
        AddItem(L"itm_ref", L"src_ref", L"scn_two");
        AddFilter(L"flt_cam", FilterNodeOwnerKinds::Source, L"src_cam");
        AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_cam");
        AddFilter(L"flt_scene", FilterNodeOwnerKinds::Scene, L"scn_two");
        // This filter hangs on a source that copies share with the original. Copying it along with
        // the others would add a second filter to the same source.
        AddFilter(L"flt_replay", FilterNodeOwnerKinds::Source, L"src_replay_a");

        TransitionBoardRuleRecord rule;
        rule.id = L"tbr_show";
        rule.collection_id = L"col_main";
        rule.from_scene_id = L"scn_main";
        rule.to_scene_id = L"scn_two";
        rule.transition_id = L"trn_fade";
        snapshot_.transition_board_rules.push_back(rule);

        DrawToolPresetRecord preset;
        preset.id = L"dtp_show";
        preset.collection_id = L"col_main";
        preset.name = L"Pen";
        snapshot_.draw_tool_presets.push_back(preset);

        TriggerRecord trigger;
        trigger.id = L"trg_show";
        trigger.collection_id = L"col_main";
        trigger.name = L"Go";
        trigger.scope_id = L"scn_two";
        trigger.actions.push_back(Testing::SceneSwitchAction(L"trga_show", 0, L"sceneId", L"scn_main"));
        // An action carries the id of its trigger, which the helper was not given, so it is filled
        // in before the trigger is stored.
        trigger.actions.back().trigger_id = trigger.id;
        snapshot_.triggers.push_back(trigger);
    }

    CollectionRecord created_;
    std::map<std::wstring, std::wstring> ids_;
};

TEST_F(CollectionDuplication, ACollectionWithoutLayoutsOrScenesOrUnknownIsRefused)
{
    AddLeadingCollection();
    // A layout but no scene.
    CollectionRecord empty = snapshot_.collections.front();
    empty.id = L"col_empty";
    empty.is_active = false;
    snapshot_.collections.push_back(empty);
    LayoutRecord layout = snapshot_.layouts.front();
    layout.id = L"lay_empty";
    layout.collection_id = empty.id;
    layout.is_active = false;
    snapshot_.layouts.push_back(layout);
    Load();
    const struct
    {
        const wchar_t* collection;
        CoreErrorCode code;
    } cases[] = {
        {L"col_missing", CoreErrorCode::NotFound},
        {L"COL_MAIN", CoreErrorCode::NotFound},
        // col_other has a scene but no layout; col_empty a layout but no scene.
        {L"col_other", CoreErrorCode::InvalidState},
        {L"col_empty", CoreErrorCode::InvalidState},
    };
    // The upper-case id is refused as not found: ids are matched exactly, unlike names, which are
    // compared without regard to case. A collection that exists but lacks layouts or scenes gives
    // InvalidState instead.
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(Duplicate(c.collection), c.code, Generic(c.code))) << c.collection;
        EXPECT_TRUE(Unchanged()) << c.collection;
        EXPECT_TRUE(ids_.empty()) << c.collection;
    }
}

TEST_F(CollectionDuplication, TheCopyIsNamedAfterTheOriginalIgnoringCaseAndBecomesActive)
{
    AddLeadingCollection();
    // The copy's name is the trimmed original plus " Copy", then a number from 2 while the name is
    // taken in any letter case. For "Show" next to "show copy", "Show Copy" is taken and "Show
    // Copy 2" is free. An existing " Copy" is not stripped, so "Show Copy" leads to "Show Copy
    // Copy". A name of only white space is replaced by "Collection".
    const struct
    {
        const wchar_t* name;
        const wchar_t* other;
        const wchar_t* expected;
    } cases[] = {
        {L"Show", L"show copy", L"Show Copy 2"},
        {L"  Show\t", L"Other", L"Show Copy"},
        {L"Show", L"SHOW COPY", L"Show Copy 2"},
        {L"Show Copy", L"show copy copy", L"Show Copy Copy 2"},
        {L" \r\n", L"Other", L"Collection Copy"},
    };
    for (const auto& c : cases)
    {
        snapshot_.collections[0].name = c.name;
        snapshot_.collections[1].name = c.other;
        // With its only active layout switched off, the original offers no active layout to carry
        // over, and the copy has to fall back on its first one.
        snapshot_.layouts.front().is_active = false;
        Load();
        ASSERT_TRUE(Succeeds(Duplicate())) << c.name;
        const DomainSnapshot state = State();
        EXPECT_TRUE(Testing::Valid(state));
        EXPECT_EQ(created_.name, c.expected) << c.name;
        // Each round loads snapshot_ afresh, so there are the two collections plus one copy and
        // earlier copies do not pile up.
        ASSERT_EQ(state.collections.size(), 3u);
        EXPECT_EQ(state.collections.back(), created_);
        for (const CollectionRecord& collection : state.collections)
        {
            // Exactly one collection may be active, so the copy being active also means that the
            // original has lost its flag.
            EXPECT_EQ(collection.is_active, collection.id == created_.id) << collection.name;
        }
        // No layout of the original was active: the copy's first layout is.
        for (const LayoutRecord& layout : state.layouts)
        {
            EXPECT_EQ(layout.is_active, layout.collection_id == created_.id) << layout.id;
        }
    }
}

TEST_F(CollectionDuplication, CopiesAreNumberedUpTo999ThenDatedByTheClock)
{
    AddLeadingCollection();
    snapshot_.collections[0].name = L"Show";
    snapshot_.collections[1].name = L"Other";
    // Adds a complete further collection under the given name. Having only the name would not do,
    // because the result goes through LoadValid: it also needs a scene, which preview and program
    // point at, and the rows that go with a collection.
    const auto addTaken = [&](const std::wstring& name)
    {
        CollectionRecord taken = snapshot_.collections[1];
        // The number is the collection count before adding, so it differs on each call: the first
        // gives col_taken_2, the next col_taken_3. The other ids are built from this one and are
        // unique for the same reason.
        taken.id = L"col_taken_" + std::to_wstring(snapshot_.collections.size());
        taken.name = name;
        SceneRecord scene = *Find(snapshot_.scenes, L"scn_other");
        scene.id = L"scn_" + taken.id;
        scene.collection_id = taken.id;
        taken.preview_scene_id = scene.id;
        taken.program_scene_id = scene.id;
        snapshot_.collections.push_back(taken);
        snapshot_.scenes.push_back(scene);
        // The rows every collection has, as the leading collection holds them.
        const auto copyRows = [&](auto& rows)
        {
            // The count is fixed before the loop because the loop appends to the same vector. Rows
            // are reached by index and copied before the append, since growing the vector may move
            // its elements.
            const std::size_t count = rows.size();
            for (std::size_t i = 0; i < count; ++i)
            {
                if (rows[i].collection_id == L"col_other")
                {
                    auto copy = rows[i];
                    copy.collection_id = taken.id;
                    // Not all of these row types need have an id of their own. Those without one
                    // are told apart by the new collection_id alone, and this branch is then not
                    // compiled for them.
                    if constexpr (requires { copy.id; })
                    {
                        copy.id += L"_" + taken.id;
                    }
                    rows.push_back(copy);
                }
            }
        };
        copyRows(snapshot_.dynamic_source_groups);
        copyRows(snapshot_.multiviews);
        copyRows(snapshot_.overlay_channels);
        copyRows(snapshot_.underlay_channels);
        copyRows(snapshot_.overlay_panel_settings);
        copyRows(snapshot_.underlay_panel_settings);
        copyRows(snapshot_.saved_scene_transitions);
    };
    // "Show Copy" and the numbers 2 to 998 are now taken, so 999 is the last numbered name left.
    // The numbered ones are in lower case, so they count as taken only if letter case is ignored.
    addTaken(L"Show Copy");
    for (int number = 2; number <= 998; ++number)
    {
        addTaken(L"show copy " + std::to_wstring(number));
    }
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    EXPECT_EQ(created_.name, L"Show Copy 999");

    // With 999 taken too, numbering is exhausted and the name ends in a UTC timestamp. That
    // depends on the clock, so only the stem and the format are checked.
    addTaken(L"Show Copy 999");
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const std::wstring stem = L"Show Copy ";
    // Has to be fatal: the remainder after the stem is cut off below, and substr throws if the
    // start lies beyond the end of the string.
    ASSERT_GT(created_.name.size(), stem.size());
    EXPECT_EQ(created_.name.substr(0, stem.size()), stem);
    std::int64_t seconds = 0;
    const std::wstring stamp = created_.name.substr(stem.size());
    EXPECT_TRUE(Security::TryParseUtcTimestamp(std::string(stamp.begin(), stamp.end()), seconds)) << created_.name;
}

// A valid collection holds exactly one group named Default in some letter case; its
// copy must be recognised as that group, or the copy gains a second one.
TEST_F(CollectionDuplication, TheCopiedDefaultGroupIsMatchedInAnyLetterCase)
{
    for (const wchar_t* name : {L"Default", L"dEFAULT", L"DEFAULT"})
    {
        ASSERT_EQ(snapshot_.dynamic_source_groups.size(), 1u);
        snapshot_.dynamic_source_groups.front().name = name;
        Load();
        ASSERT_TRUE(Succeeds(Duplicate())) << name;
        // A count of 1 shows that no second default group was added beside the copied one, and the
        // check after it that the original's spelling is kept.
        const auto groups = RowsOf(State().dynamic_source_groups, created_.id);
        ASSERT_EQ(groups.size(), 1u) << name;
        EXPECT_EQ(groups.front().name, name);
    }
}

TEST_F(CollectionDuplication, ACopySharesNoIdWithTheOriginalButTheReplaySources)
{
    BuildShow();
    LoadValid();
    const DomainSnapshot before = State();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    ASSERT_TRUE(Testing::Valid(state));
    const std::wstring& copy = created_.id;
    EXPECT_TRUE(copy.starts_with(L"col_"));

    // Every id the original collection owns or names.
    std::set<std::wstring> original = {L"col_main"};
    const auto remember = [&](const auto& rows)
    {
        for (const auto& row : rows)
        {
            original.insert(row.id);
        }
    };
    remember(RowsOf(before.layouts, L"col_main"));
    remember(RowsOf(before.scenes, L"col_main"));
    remember(RowsOf(before.source_definitions, L"col_main"));
    remember(RowsOf(before.saved_scene_transitions, L"col_main"));
    remember(RowsOf(before.multiviews, L"col_main"));
    remember(RowsOf(before.overlay_channels, L"col_main"));
    remember(RowsOf(before.underlay_channels, L"col_main"));
    remember(RowsOf(before.dynamic_source_groups, L"col_main"));
    remember(before.scene_items);
    remember(before.dynamic_content_groups);
    remember(before.filter_nodes);
    const std::set<std::wstring> shared = {L"src_replay_a", L"src_replay_b"};
    // An id passes if it is absent, is one of the two shared sources or was not seen before
    // copying. Absent ids have to pass because references such as a scene's transition or an
    // item's folder may be unset.
    const auto fresh = [&](const std::wstring& id)
    { return id.empty() || shared.contains(id) || !original.contains(id); };

    const std::vector<SceneRecord> scenes = RowsOf(state.scenes, copy);
    // BuildShow adds one scene to this collection, and the other three belong to the fixture's
    // starting workspace.
    ASSERT_EQ(scenes.size(), 4u);
    std::vector<std::wstring> sceneIds = Ids(scenes);
    for (const SceneRecord& scene : scenes)
    {
        EXPECT_TRUE(fresh(scene.id));
        EXPECT_TRUE(fresh(scene.transition_id));
    }
    EXPECT_TRUE(fresh(created_.preview_scene_id));
    EXPECT_TRUE(fresh(created_.program_scene_id));
    std::vector<SceneItemRecord> items;
    // Items are picked through their scene, so one that still pointed at an original scene would
    // be missing from the count below. The four are the camera, the scene source and the two
    // placements of the Replay sources.
    std::copy_if(state.scene_items.begin(), state.scene_items.end(), std::back_inserter(items),
                 [&](const SceneItemRecord& item)
                 { return std::find(sceneIds.begin(), sceneIds.end(), item.scene_id) != sceneIds.end(); });
    ASSERT_EQ(items.size(), 4u);
    std::set<std::wstring> itemIds;
    for (const SceneItemRecord& item : items)
    {
        EXPECT_TRUE(fresh(item.id));
        EXPECT_TRUE(fresh(item.source_id));
        EXPECT_TRUE(fresh(item.gallery_group_id));
        itemIds.insert(item.id);
    }
    for (const SourceDefinitionRecord& source : RowsOf(state.source_definitions, copy))
    {
        EXPECT_TRUE(fresh(source.id));
        EXPECT_TRUE(fresh(std::wstring(SourceSettingText(source.settings, L"sceneId"))));
    }
    for (const LayoutRecord& layout : RowsOf(state.layouts, copy))
    {
        EXPECT_TRUE(fresh(layout.id));
    }
    for (const auto& layer : RowsOf(state.overlay_channel_layers, copy))
    {
        EXPECT_TRUE(fresh(layer.id));
        EXPECT_TRUE(fresh(layer.channel_entity_id));
        EXPECT_TRUE(fresh(layer.transition_id));
    }
    const std::vector<TransitionBoardRuleRecord> rules = RowsOf(state.transition_board_rules, copy);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_TRUE(fresh(rules[0].from_scene_id) && fresh(rules[0].to_scene_id) && fresh(rules[0].transition_id));
    const std::vector<TriggerRecord> triggers = RowsOf(state.triggers, copy);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_TRUE(fresh(triggers[0].scope_id));
    EXPECT_TRUE(fresh(triggers[0].actions.at(0).id));
    EXPECT_TRUE(fresh(triggers[0].actions[0].command_parameters.at(0).value.textValue));
    // New filters are recognised by an id not seen before. Such a filter must hang on a new owner
    // or on the shared Replay source, not on an original source, item or scene.
    for (const FilterNodeRecord& node : state.filter_nodes)
    {
        if (!original.contains(node.id))
        {
            EXPECT_TRUE(fresh(node.owner_id)) << node.id;
            EXPECT_TRUE(node.owner_id == L"src_replay_a" || !original.contains(node.owner_id));
        }
    }
    // The items of the copy that place the Replay sources still place the shared ones.
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [&](const SceneItemRecord& item) { return shared.contains(item.source_id); }),
              2);
    // Only src_cam and src_ref are copied; the Replay sources add nothing.
    EXPECT_EQ(state.source_definitions.size(), before.source_definitions.size() + 2);

    // The original keeps every row it had, apart from its active flags.
    for (const SceneItemRecord& item : before.scene_items)
    {
        // Whole rows are compared, so an original item that was redirected to a copied scene or
        // source would not be found.
        EXPECT_NE(std::find(state.scene_items.begin(), state.scene_items.end(), item), state.scene_items.end());
    }
    EXPECT_EQ(RowsOf(state.scenes, L"col_main"), RowsOf(before.scenes, L"col_main"));
}

TEST_F(CollectionDuplication, CopiedRowsReferToTheirCopies)
{
    BuildShow();
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    // An id without a copy gives a marker text and no exception, so a missing entry shows as a
    // readable mismatch. The end of this test uses the same marker to show which ids must not be
    // in the map.
    const auto mapped = [&](const wchar_t* id)
    {
        const auto found = ids_.find(id);
        return found == ids_.end() ? std::wstring(L"<unmapped>") : found->second;
    };
    const SceneRecord* two = Find(state.scenes, mapped(L"scn_two"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->collection_id, created_.id);
    EXPECT_EQ(two->name, L"Two");
    EXPECT_EQ(two->transition_id, mapped(L"trn_fade"));
    EXPECT_EQ(created_.preview_scene_id, mapped(L"scn_main"));

    const SourceDefinitionRecord* camera = Find(state.source_definitions, mapped(L"src_cam"));
    ASSERT_NE(camera, nullptr);
    // A copied source gets a new name because source names are kept apart across the whole
    // workspace; scenes keep theirs, as "Two" above shows.
    EXPECT_EQ(camera->name, L"Camera Copy");
    EXPECT_EQ(camera->collection_id, created_.id);
    const SourceDefinitionRecord* reference = Find(state.source_definitions, mapped(L"src_ref"));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(SourceSettingText(reference->settings, L"sceneId"), mapped(L"scn_main"));

    const SceneItemRecord* item = Find(state.scene_items, mapped(L"itm_cam"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->scene_id, mapped(L"scn_main"));
    EXPECT_EQ(item->source_id, camera->id);
    // A layout state belongs to a pair of item and layout, so both halves have to be turned to the
    // copies in the same row.
    EXPECT_TRUE(std::any_of(state.scene_item_layout_states.begin(), state.scene_item_layout_states.end(),
                            [&](const SceneItemLayoutStateRecord& row)
                            { return row.scene_item_id == item->id && row.layout_id == mapped(L"lay_main"); }));

    // The trigger is taken by value, because RowsOf returns a temporary vector that is gone after
    // this statement.
    const TriggerRecord trigger = RowsOf(state.triggers, created_.id).at(0);
    EXPECT_EQ(trigger.scope_id, two->id);
    EXPECT_EQ(trigger.actions.at(0).trigger_id, trigger.id);
    EXPECT_EQ(trigger.actions[0].command_parameters.at(0).value.textValue, mapped(L"scn_main"));

    const TransitionBoardRuleRecord rule = RowsOf(state.transition_board_rules, created_.id).at(0);
    EXPECT_EQ(rule.from_scene_id, mapped(L"scn_main"));
    EXPECT_EQ(rule.to_scene_id, two->id);
    EXPECT_EQ(rule.transition_id, mapped(L"trn_fade"));

    // Copied filters are not in the map, so they are found through their owner. Each of the three
    // owner kinds, source, item and scene, should have exactly one.
    const auto ownedFilters = [&](const std::wstring& owner)
    {
        return std::count_if(state.filter_nodes.begin(), state.filter_nodes.end(),
                             [&](const FilterNodeRecord& node) { return node.owner_id == owner; });
    };
    EXPECT_EQ(ownedFilters(camera->id), 1);
    EXPECT_EQ(ownedFilters(item->id), 1);
    EXPECT_EQ(ownedFilters(two->id), 1);

    // The map holds scene tabs and drawing tool presets, never the collection, its
    // channels, layers or filters.
    EXPECT_NE(mapped(L"dtp_show"), L"<unmapped>");
    EXPECT_TRUE(std::any_of(ids_.begin(), ids_.end(), [](const auto& pair) { return pair.first.starts_with(L"stab"); }));
    for (const wchar_t* absent : {L"col_main", L"och_a", L"uch_a", L"ocl_a", L"ucl_a", L"flt_cam", L"stale"})
    {
        EXPECT_EQ(mapped(absent), L"<unmapped>") << absent;
    }
}

// The workspace's Replay sources map to themselves: their filter chain must stay one chain,
// however often the collection is copied.
TEST_F(CollectionDuplication, TheSharedReplaySourcesKeepTheirOneFilterChain)
{
    BuildShow();
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    // The second round copies the copy and not the original, so a filter or source added in either
    // round would show in the totals below.
    ASSERT_TRUE(Succeeds(Duplicate(created_.id)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    EXPECT_EQ(std::count_if(state.filter_nodes.begin(), state.filter_nodes.end(),
                            [](const FilterNodeRecord& node) { return node.owner_id == L"src_replay_a"; }),
              1);
    // The total covers the whole workspace after two rounds, so neither round added a source of
    // this type.
    EXPECT_EQ(std::count_if(state.source_definitions.begin(), state.source_definitions.end(),
                            [](const SourceDefinitionRecord& source) { return source.source_type_value == 21; }),
              2);
}

// A scene's folders travel with the scene, so the copied items stay in their folders.
TEST_F(CollectionDuplication, SceneFoldersAreCopiedWithTheirScenes)
{
    BuildShow();
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    const std::wstring scene = ids_.at(L"scn_main");
    const SceneItemRecord* item = Find(state.scene_items, ids_.at(L"itm_cam"));
    ASSERT_NE(item, nullptr);
    // The folder is looked up through the item's own reference and not through the map, which
    // proves the link itself; the map is compared with it further down.
    const DynamicContentGroupRecord* folder = Find(state.dynamic_content_groups, item->gallery_group_id);
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(folder->id, L"dcg_folder");
    EXPECT_EQ(folder->source_id, scene);
    EXPECT_EQ(folder->name, L"Folder");
    EXPECT_EQ(ids_.at(L"dcg_folder"), folder->id);
    EXPECT_EQ(Find(state.dynamic_content_groups, L"dcg_folder")->source_id, L"scn_main");
}

TEST_F(CollectionDuplication, SourceCopiesAreNamedAcrossTheWholeWorkspace)
{
    AddLeadingCollection();
    AddSource(L"src_cam", kVideo).name = L"Camera";
    AddSource(L"src_cam_two", kVideo).name = L" camera ";
    AddSource(L"src_taken", kVideo, L"col_other").name = L"CAMERA COPY";
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    // "Camera Copy" is taken by "CAMERA COPY" in the other collection, so the first copy gets
    // number 2. " camera " is trimmed, and both "camera Copy" and "camera Copy 2" are then taken
    // in another letter case, the latter by the copy just made, so the second gets number 3.
    EXPECT_EQ(Find(state.source_definitions, ids_.at(L"src_cam"))->name, L"Camera Copy 2");
    EXPECT_EQ(Find(state.source_definitions, ids_.at(L"src_cam_two"))->name, L"camera Copy 3");
    // The other collection's source is not the collection's: it is not copied.
    EXPECT_EQ(ids_.count(L"src_taken"), 0u);
}

TEST_F(CollectionDuplication, TriggerParametersFollowTheCopyOrKeepTheirOutsideValue)
{
    BuildShow();
    // This refers to BuildShow's action inside the snapshot, so no further triggers or actions may
    // be added while it is in use. Its first parameter is the sceneId that BuildShow set.
    TriggerActionRecord& action = snapshot_.triggers.back().actions.back();
    const auto parameter = [&](const wchar_t* key, const wchar_t* value)
    {
        // Borrows the scene switch builder for a well-formed parameter row and keeps only that;
        // the action around it is dropped.
        TriggerCommandParameterRecord added = Testing::SceneSwitchAction(L"", 0, key, value).command_parameters.front();
        action.command_parameters.push_back(added);
    };
    // This scene belongs to the other collection and is not copied, so the copied trigger goes on
    // pointing at it.
    parameter(L"targetSceneId", L"scn_other");
    parameter(L"dynamicSourceGroupId", L"dsg_default_other");
    parameter(L"dynamicSourceGroupId", L"dsg_default");
    parameter(L"ruleId", L"tbr_show");
    parameter(L"layoutId", L"lay_main");
    parameter(L"multiviewId", L"mvw_main");
    parameter(L"transitionId", L"trn_fade");
    parameter(L"sceneItemId", L"itm_cam");
    parameter(L"drawToolPresetId", L"dtp_show");
    // The key differs from sceneId only in its capital letter. Keys are matched exactly, so this
    // one does not count as a scene reference and its value stays scn_main although that scene has
    // a copy.
    parameter(L"SceneId", L"scn_main");
    TriggerCommandParameterRecord list;
    // This parameter holds several ids as a JSON array inside one text. Each id has to be replaced
    // where it stands, with the order of the list kept.
    list.parameter_key = L"referencedSceneIds";
    list.value.kind = static_cast<SettingValueKind>(kTriggerParameterTextList);
    list.value.textValue = L"[\"scn_two\",\"scn_main\"]";
    action.command_parameters.push_back(list);
    Load();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    std::vector<std::wstring> values;
    const TriggerRecord trigger = RowsOf(state.triggers, created_.id).at(0);
    for (const TriggerCommandParameterRecord& row : trigger.actions.at(0).command_parameters)
    {
        values.push_back(row.value.textValue);
    }
    // The values are listed in the order the parameters were added, beginning with the one from
    // BuildShow, so a new parameter above needs its entry at the same place here.
    const std::vector<std::wstring> expected = {
        ids_.at(L"scn_main"),
        L"scn_other",
        L"",
        ids_.at(L"dsg_default"),
        ids_.at(L"tbr_show"),
        ids_.at(L"lay_main"),
        ids_.at(L"mvw_main"),
        ids_.at(L"trn_fade"),
        ids_.at(L"itm_cam"),
        ids_.at(L"dtp_show"),
        L"scn_main",
        L"[\"" + ids_.at(L"scn_two") + L"\",\"" + ids_.at(L"scn_main") + L"\"]",
    };
    EXPECT_EQ(values, expected);
}

TEST_F(CollectionDuplication, BrokenReferencesFailTheWholeCopy)
{
    const struct
    {
        const char* name;
        void (*edit)(DomainSnapshot&);
        CoreErrorCode code;
        const wchar_t* text;
    } cases[] = {
        {"board rule without transition",
         [](DomainSnapshot& s)
         {
             TransitionBoardRuleRecord rule;
             rule.id = L"tbr_x";
             rule.collection_id = L"col_main";
             s.transition_board_rules.push_back(rule);
         },
         CoreErrorCode::NotFound, nullptr},
        {"item of a missing source",
         [](DomainSnapshot& s)
         {
             SceneItemRecord item;
             item.id = L"itm_x";
             item.scene_id = L"scn_main";
             item.source_id = L"src_gone";
             s.scene_items.push_back(item);
         },
         CoreErrorCode::NotFound, nullptr},
        {"private placement of another collection's source",
         [](DomainSnapshot& s)
         {
             // The source exists in the workspace but belongs to another collection, so it gets no
             // copy to point at. That is enough to fail the copy, with a message of its own.
             SourceDefinitionRecord source;
             source.id = L"src_elsewhere";
             source.collection_id = L"col_other";
             source.name = L"Elsewhere";
             source.source_type_value = kVideo;
             source.provider_key = L"Video";
             s.source_definitions.push_back(source);
             s.scene_items.front().shared_source_id = L"src_elsewhere";
         },
         CoreErrorCode::InvalidData, L"native.source.propertiesSolo.duplicateMissingShared"},
        {"scene feed of another collection",
         [](DomainSnapshot& s)
         {
             OutputProfileRecord profile;
             profile.id = L"outp_x";
             profile.collection_id = L"col_main";
             profile.name = L"Out";
             profile.feed_kind = static_cast<std::int32_t>(OutputFeedKind::Scene);
             // The target scene exists, but in the other collection. A trigger parameter would
             // keep such an id, while an output feed makes the whole copy fail.
             profile.feed_target_id = L"scn_other";
             s.output_profiles.push_back(profile);
         },
         CoreErrorCode::NotFound, nullptr},
        {"scene transition of another collection",
         [](DomainSnapshot& s) { s.scenes.back().content_transition = L"trn_fade_other"; }, CoreErrorCode::NotFound,
         nullptr},
    };
    for (const auto& c : cases)
    {
        // The snapshot is rebuilt for each case, so a broken reference from one case cannot cause
        // the failure in the next.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddLeadingCollection();
        c.edit(snapshot_);
        Load();
        EXPECT_TRUE(FailsWith(Duplicate(), c.code, c.text != nullptr ? std::wstring(c.text) : Generic(c.code)))
            << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
        EXPECT_TRUE(ids_.empty()) << c.name;
    }
}

TEST_F(CollectionDuplication, OutputsMultiviewsAndSwitchersFollowTheCopy)
{
    BuildShow();
    snapshot_.multiviews.front().scenes = {{L"scn_main", 0}, {L"scn_two", 1}};
    snapshot_.multiviews.front().sources = {{L"src_cam", 0}};
    OutputProfileRecord feed;
    feed.id = L"outp_feed";
    feed.collection_id = L"col_main";
    feed.name = L"Camera Feed";
    feed.kind = static_cast<std::int32_t>(OutputProfileKind::Srt);
    feed.srt_host = L"192.0.2.10";
    feed.srt_port = 9000;
    // The feed kind says what the target id refers to. With Source it is a source id, so the copy
    // has to look it up among the copied sources.
    feed.feed_kind = static_cast<std::int32_t>(OutputFeedKind::Source);
    feed.feed_target_id = L"src_cam";
    OutputProfileRecord stored;
    // Normalising works against the snapshot, and the feed names src_cam, so BuildShow has to come
    // first. What is stored is the normalised form and not the record filled in above.
    ASSERT_TRUE(Succeeds(NormalizeOutputProfile(snapshot_, feed, feed.id, stored)));
    snapshot_.output_profiles.push_back(stored);
    AutoSwitcherRecord intro;
    // The id ends in the collection's id. In the copy that part is replaced by the new
    // collection's id, so asw_intro_col_main becomes asw_intro_ plus the new id, and the switcher
    // can still be found by that pattern.
    intro.id = L"asw_intro_col_main";
    intro.collection_id = L"col_main";
    intro.name = L"Intro";
    AutoSwitcherItemRecord first;
    first.id = L"asw_intro_col_main_item";
    first.scene_id = L"scn_main";
    AutoSwitcherItemRecord next = first;
    next.id = L"asw_intro_col_main_next";
    next.scene_id = L"scn_two";
    AutoSwitcherItemRecord other = first;
    // Unlike the two items above, this id does not begin with the switcher's id. Those keep their
    // endings "_item" and "_next" behind the new switcher id, while this one gets an unrelated new
    // id with the prefix aswi_.
    other.id = L"aswi_plain";
    next.display_order = 1;
    other.display_order = 2;
    // The scene has to be in the snapshot before the switcher is normalised, because one of its
    // items refers to it.
    AddScene(L"scn_three", L"Three", 2);
    other.scene_id = L"scn_three";
    // The loop goes over pointers so that the three local records themselves are changed. They are
    // copied into the switcher below, so this has to happen first.
    for (AutoSwitcherItemRecord* item : {&first, &next, &other})
    {
        item->auto_switcher_id = intro.id;
    }
    intro.items = {first, next, other};
    AutoSwitcherRecord normalized;
    ASSERT_TRUE(Succeeds(NormalizeAutoSwitcher(snapshot_, intro, normalized, intro.id)));
    snapshot_.auto_switchers.push_back(normalized);
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    const std::wstring& copy = created_.id;

    const MultiviewRecord multiview = RowsOf(state.multiviews, copy).at(0);
    ASSERT_EQ(multiview.scenes.size(), 2u);
    EXPECT_EQ(multiview.scenes[0].scene_id, ids_.at(L"scn_main"));
    EXPECT_EQ(multiview.scenes[1].scene_id, ids_.at(L"scn_two"));
    EXPECT_EQ(multiview.scenes[1].display_order, 1);
    ASSERT_EQ(multiview.sources.size(), 1u);
    EXPECT_EQ(multiview.sources[0].source_id, ids_.at(L"src_cam"));

    const OutputProfileRecord output = RowsOf(state.output_profiles, copy).at(0);
    // An output keeps its name in the copy, whereas a source is renamed.
    EXPECT_EQ(output.name, L"Camera Feed");
    EXPECT_EQ(output.feed_kind, static_cast<std::int32_t>(OutputFeedKind::Source));
    EXPECT_EQ(output.feed_target_id, ids_.at(L"src_cam"));
    EXPECT_EQ(output.srt_host, L"192.0.2.10");

    const AutoSwitcherRecord switcher = RowsOf(state.auto_switchers, copy).at(0);
    EXPECT_EQ(switcher.id, L"asw_intro_" + copy);
    ASSERT_EQ(switcher.items.size(), 3u);
    EXPECT_EQ(switcher.items[0].id, switcher.id + L"_item");
    EXPECT_EQ(switcher.items[1].id, switcher.id + L"_next");
    EXPECT_TRUE(switcher.items[2].id.starts_with(L"aswi_"));
    EXPECT_NE(switcher.items[2].id, L"aswi_plain");
    for (const AutoSwitcherItemRecord& item : switcher.items)
    {
        EXPECT_EQ(item.auto_switcher_id, switcher.id);
    }
    EXPECT_EQ(switcher.items[1].scene_id, ids_.at(L"scn_two"));
}

TEST_F(CollectionDuplication, ShortcutsAndPanelRowsComeAlong)
{
    BuildShow();
    ShortcutBindingRecord binding;
    binding.bindingId = L"shortcut_show";
    binding.commandId = L"scene.switch";
    binding.controlId = L"Ctrl+1";
    // The scene id sits inside JSON text. The copy must have the new id in the same place with the
    // rest of the text unchanged, which the comparison of the whole string checks.
    binding.commandParameters = L"{\"sceneId\":\"scn_two\"}";
    binding.collectionId = L"col_main";
    snapshot_.shortcut_bindings.push_back(binding);
    SceneChannelPanelSceneRecord panel;
    panel.collection_id = L"col_main";
    panel.scene_id = L"scn_two";
    panel.in_transition_id = L"trn_fade";
    snapshot_.overlay_panel_scenes.push_back(panel);
    LoadValid();
    ASSERT_TRUE(Succeeds(Duplicate()));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));

    std::vector<ShortcutBindingRecord> copies;
    // Shortcut rows spell their field collectionId, so RowsOf, which reads collection_id, cannot
    // be used for them.
    std::copy_if(state.shortcut_bindings.begin(), state.shortcut_bindings.end(), std::back_inserter(copies),
                 [&](const ShortcutBindingRecord& row) { return row.collectionId == created_.id; });
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].bindingId.starts_with(L"shortcut_"));
    EXPECT_NE(copies[0].bindingId, L"shortcut_show");
    // The copy keeps the same key although the original still has it. The workspace counts as
    // valid all the same, so one key may be bound once in each of the two collections.
    EXPECT_EQ(copies[0].controlId, L"Ctrl+1");
    EXPECT_EQ(copies[0].commandParameters, L"{\"sceneId\":\"" + ids_.at(L"scn_two") + L"\"}");

    const std::vector<SceneChannelPanelSceneRecord> panels = RowsOf(state.overlay_panel_scenes, created_.id);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].scene_id, ids_.at(L"scn_two"));
    EXPECT_EQ(panels[0].in_transition_id, ids_.at(L"trn_fade"));
    EXPECT_EQ(RowsOf(state.overlay_panel_settings, created_.id).size(), 1u);
    EXPECT_EQ(RowsOf(state.underlay_panel_settings, created_.id).size(), 1u);
    // Each overlay and underlay channel of the copy has its one designer layer.
    EXPECT_EQ(RowsOf(state.overlay_channel_layers, created_.id).size(), 1u);
    EXPECT_EQ(RowsOf(state.underlay_channel_layers, created_.id).size(), 1u);
}

// Every new id of a copy in turn fails to come: each failure leaves the workspace as it
// was and the map empty, and enough ids give the copy.
TEST_F(CollectionDuplication, AFailingIdSourceAnywhereLeavesNothingBehind)
{
    BuildShow();
    LoadValid();
    const DomainSnapshot before = State();
    // The session goes on using a source after it has been installed, so the sources are kept
    // until the test ends. Each is allocated separately because a growing vector would otherwise
    // move them while the session still refers to one.
    std::vector<std::unique_ptr<Testing::RandomThatRunsOut>> sources;
    int failures = 0;
    // The number of ids served rises by one per round, so the failure moves through the copy one
    // id at a time until a round has enough. The loop ends only there; the limit of 500 stops it
    // if copying never succeeds.
    for (int served = 0;; ++served)
    {
        ASSERT_LT(served, 500);
        // Puts the workspace back to its starting state, so that a round does not build on what an
        // earlier one may have left.
        session_.RestoreSnapshot(snapshot_);
        sources.push_back(std::make_unique<Testing::RandomThatRunsOut>(served));
        session_.UseDomainIdRandomSource(*sources.back());
        const CoreResult result = Duplicate();
        if (result.Succeeded())
        {
            break;
        }
        ++failures;
        // The tab copy reports its own missing id.
        EXPECT_TRUE(result.code == CoreErrorCode::InternalError ||
                    FailsWith(result, CoreErrorCode::InvalidState, L"sceneTabs.error.createFailed"))
            << served;
        // The snapshots are compared inside a plain truth check, so a failure prints the round's
        // number and not two whole workspaces.
        EXPECT_TRUE(State() == before) << served;
        EXPECT_TRUE(ids_.empty()) << served;
    }
    // One failure per id the copy needs.
    EXPECT_GT(failures, 20);
    EXPECT_TRUE(Testing::Valid(State()));
}

} // namespace
} // namespace Orvex::Native::Core
