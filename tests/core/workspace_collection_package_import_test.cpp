/*
 * Checks the import of collection and layout packages by running it on a session and comparing
 * snapshots from before and after. The round trip exports a SeededWorkspace, imports the package
 * into another session, and has MapBack turn the new ids into package ids so that ExpectSameRows
 * can compare whole rows. The tests on PackageImportTest edit a small package in memory, load the
 * fixture's workspace, import, and look at one rule at a time: renaming, id mapping, reuse or
 * refusal. Refused imports are compared with the state before them, since an import has to apply
 * whole or change nothing. Two tests swap the session's random source to make id creation fail and
 * put it back right after the import.
 */
#include "runtime/core/DomainArchive.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include "tests/core/support/N_FirstRunWorkspace.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

using IdMap = std::map<std::wstring, std::wstring>;

// A workspace after its first-run setup, with a second collection made the way a user
// makes one (seeded scenes, transitions, channels, multiview, tabs) at the given level
// and filled with a source placed in a scene, a filter and a trigger.
class SeededWorkspace
{
public:
    // Each step uses EXPECT because the fatal ASSERT macros cannot be used in a constructor. A
    // failed step is reported and the steps after it still run. The order matters: the layout, the
    // source and the active collection must exist before the source can be placed.
    explicit SeededWorkspace(std::int32_t level)
    {
        EXPECT_TRUE(Succeeds(Testing::InitializeMainCollection(session)));
        CollectionProfileRecord profile;
        // The level is the one profile field that varies between runs; the others keep their
        // defaults.
        profile.functionality_level = level;
        EXPECT_TRUE(Succeeds(session.CreateCollection(L"Show", L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF",
                                                      collection, profile, true, 0)));
        LayoutRecord layout;
        EXPECT_TRUE(Succeeds(session.CreateLayout(collection.id, L"Full HD", layout)));
        EXPECT_TRUE(Succeeds(session.SetActiveCollection(collection.id)));
        SourceDefinitionRecord camera;
        EXPECT_TRUE(Succeeds(session.CreateSourceDefinition(L"Image", L"Logo", camera)));
        // The scene pointer below points into this local snapshot, so the snapshot has to stay
        // alive until scene->id has been read.
        const DomainSnapshot state = session.Snapshot();
        const SceneRecord* scene = nullptr;
        for (const SceneRecord& candidate : state.scenes)
        {
            // The snapshot also holds the scenes of the main collection from the first-run setup,
            // so the collection is compared first. Hidden and non-ordinary scenes are passed over,
            // and the first match wins.
            if (candidate.collection_id == collection.id && candidate.scene_type == kSceneTypeOrdinary &&
                !candidate.is_hidden)
            {
                scene = &candidate;
                break;
            }
        }
        EXPECT_NE(scene, nullptr);
        SceneItemRecord item;
        EXPECT_TRUE(Succeeds(session.AddSourceToScene(scene->id, layout.id, camera.id, true, DomainTransform{}, item)));
        FilterNodeRecord node;
        // The filter belongs to the source, not to the scene item. Its owner_id is therefore a
        // reference that the import has to point at the new source, and MapBack checks that.
        EXPECT_TRUE(
            Succeeds(session.CreateFilterNode(FilterNodeOwnerKinds::Source, camera.id, L"orvex_composite_blur", node)));
    }

    // Tests use both members directly: the session to export from, and the collection's id to say
    // what to export. The record is the one CreateCollection filled in, and the constructor does
    // not refresh it after the later calls.
    WorkspaceSession session;
    CollectionRecord collection;
};

// New id to package id, taken by position: the import appends each kind's rows in
// package order.
template <typename Rows> void PairByPosition(const Rows& packageRows, const Rows& imported, IdMap& back)
{
    // Guards the indexing of packageRows below. ASSERT leaves only this helper, so MapBack carries
    // on and this kind's ids stay unmapped, which then shows up in the row comparison too.
    ASSERT_EQ(packageRows.size(), imported.size());
    for (std::size_t i = 0; i < imported.size(); ++i)
    {
        // The key is the new id and the value the package id, because the comparison rewrites the
        // imported rows and leaves the package as it is.
        back[imported[i].id] = packageRows[i].id;
    }
}

// Copies the rows added since a snapshot that held the given number of rows: with 3 rows before
// and 5 after, it returns rows 3 and 4. The std::min turns a count beyond the end into an empty
// list instead of an invalid iterator, and the size checks then report the missing rows.
template <typename Rows> Rows Suffix(const Rows& rows, std::size_t from)
{
    return Rows(rows.begin() + static_cast<std::ptrdiff_t>(std::min(from, rows.size())), rows.end());
}

// Rewrites the id in place. An id without an entry stays as it is, which is what empty references
// and ordinary text need, so callers can pass a field without testing it first.
void Back(const IdMap& back, std::wstring& id)
{
    if (const auto found = back.find(id); found != back.end())
    {
        id = found->second;
    }
}

// The imported collection written in the package's ids, next to the package itself.
struct MappedBack
{
    // The package less its Replay sources, for which the import adds no rows.
    DomainSnapshot expected;
    // Only the rows that the import appended, with their ids and references rewritten to the
    // package's.
    DomainSnapshot actual;
};

// Works in three passes: cut out the appended rows, pair their ids with the package's, then
// rewrite the references. Both snapshots must come from the same session with nothing but the
// import between them, as the row counts of the first are the cut points in the second. Scene
// tabs, shortcuts and panel settings are not handled here; the round trip test compares only their
// counts.
MappedBack MapBack(const DomainSnapshot& package, const DomainSnapshot& before, const DomainSnapshot& after)
{
    MappedBack result;
    DomainSnapshot& actual = result.actual;
    // A collection import appends exactly one collection, and the caller has already checked that
    // there are two in all, so the last one is the import.
    actual.collections = {after.collections.back()};
    actual.layouts = Suffix(after.layouts, before.layouts.size());
    actual.scenes = Suffix(after.scenes, before.scenes.size());
    actual.scene_items = Suffix(after.scene_items, before.scene_items.size());
    actual.scene_item_layout_states = Suffix(after.scene_item_layout_states, before.scene_item_layout_states.size());
    actual.saved_scene_transitions = Suffix(after.saved_scene_transitions, before.saved_scene_transitions.size());
    actual.multiviews = Suffix(after.multiviews, before.multiviews.size());
    actual.overlay_channels = Suffix(after.overlay_channels, before.overlay_channels.size());
    actual.underlay_channels = Suffix(after.underlay_channels, before.underlay_channels.size());
    actual.overlay_channel_layers = Suffix(after.overlay_channel_layers, before.overlay_channel_layers.size());
    actual.dynamic_source_groups = Suffix(after.dynamic_source_groups, before.dynamic_source_groups.size());
    actual.filter_nodes = Suffix(after.filter_nodes, before.filter_nodes.size());
    actual.triggers = Suffix(after.triggers, before.triggers.size());
    actual.auto_switchers = Suffix(after.auto_switchers, before.auto_switchers.size());
    // The package's own sources; its Replay sources stand for the workspace's.
    for (const SourceDefinitionRecord& source : Suffix(after.source_definitions, before.source_definitions.size()))
    {
        actual.source_definitions.push_back(source);
    }
    DomainSnapshot& expected = result.expected;
    expected = package;
    // Without this the positions would not line up. For a package with two Replay sources and a
    // logo, the import appends only the logo, and pairing 3 rows with 1 would fail.
    std::erase_if(expected.source_definitions, [](const SourceDefinitionRecord& source)
                  { return source.source_type_value == static_cast<std::uint32_t>(SourceType::Replay); });

    // One map serves every kind, which works because ids carry a prefix for their kind, such as
    // col_, scn_ or lay_. It has to be complete before the first rewrite, since rows refer across
    // kinds: a scene item names a source, and sources are paired last.
    IdMap back;
    back[actual.collections[0].id] = expected.collections[0].id;
    PairByPosition(expected.layouts, actual.layouts, back);
    PairByPosition(expected.scenes, actual.scenes, back);
    PairByPosition(expected.scene_items, actual.scene_items, back);
    PairByPosition(expected.saved_scene_transitions, actual.saved_scene_transitions, back);
    PairByPosition(expected.multiviews, actual.multiviews, back);
    PairByPosition(expected.overlay_channels, actual.overlay_channels, back);
    PairByPosition(expected.underlay_channels, actual.underlay_channels, back);
    PairByPosition(expected.overlay_channel_layers, actual.overlay_channel_layers, back);
    PairByPosition(expected.dynamic_source_groups, actual.dynamic_source_groups, back);
    PairByPosition(expected.filter_nodes, actual.filter_nodes, back);
    PairByPosition(expected.triggers, actual.triggers, back);
    PairByPosition(expected.auto_switchers, actual.auto_switchers, back);
    PairByPosition(expected.source_definitions, actual.source_definitions, back);
    // Walks the package itself, because the Replay sources have already been taken out of
    // expected.
    for (std::size_t i = 0; i < package.source_definitions.size(); ++i)
    {
        const SourceDefinitionRecord& source = package.source_definitions[i];
        if (source.source_type_value == static_cast<std::uint32_t>(SourceType::Replay))
        {
            // Reused by frame id: the workspace's Replay source of the same name.
            for (const SourceDefinitionRecord& live : after.source_definitions)
            {
                if (live.name == source.name && live.source_type_value == source.source_type_value)
                {
                    // Imported scene items name the workspace's Replay source, while the package's
                    // items name its own. This entry makes the two source_id values equal once the
                    // items are rewritten.
                    back[live.id] = source.id;
                }
            }
        }
    }

    // Every reference of the imported rows, in the package's ids.
    for (CollectionRecord& collection : actual.collections)
    {
        // The loop goes over pointers to the fields, so that Back changes the record itself and
        // not a copy of the strings.
        for (std::wstring* id : {&collection.id, &collection.preview_scene_id, &collection.program_scene_id})
        {
            Back(back, *id);
        }
    }
    for (LayoutRecord& layout : actual.layouts)
    {
        Back(back, layout.id);
        Back(back, layout.collection_id);
    }
    for (SceneRecord& scene : actual.scenes)
    {
        // A scene refers to its collection and group, to other scenes and items, to sources and to
        // several transitions. A new reference field on scenes has to be added here as well, or
        // the comparison would see the new id against the package's id and fail.
        for (std::wstring* id :
             {&scene.id, &scene.collection_id, &scene.parent_group_id, &scene.transition_id, &scene.fixed_source,
              &scene.source_reference_scene_id, &scene.source_reference_scene_item_id, &scene.duplicate_source,
              &scene.content_transition, &scene.spotlight_transition})
        {
            Back(back, *id);
        }
    }
    for (SceneItemRecord& item : actual.scene_items)
    {
        // The show and hide transitions are nested records, but their ids point at saved
        // transitions like any other reference. transform_origin goes through the map too and
        // stays untouched when it matches no id.
        for (std::wstring* id : {&item.id, &item.scene_id, &item.source_id, &item.parent_group_item_id,
                                 &item.show_transition.transition_id, &item.hide_transition.transition_id,
                                 &item.shared_source_id, &item.transform_origin})
        {
            Back(back, *id);
        }
    }
    // These rows are not paired by position above, because nothing refers to them. Mapping the
    // layout and the item they join is enough to compare them in order.
    for (SceneItemLayoutStateRecord& state : actual.scene_item_layout_states)
    {
        Back(back, state.layout_id);
        Back(back, state.scene_item_id);
    }
    for (SavedSceneTransitionRecord& transition : actual.saved_scene_transitions)
    {
        Back(back, transition.id);
        Back(back, transition.collection_id);
    }
    for (MultiviewRecord& multiview : actual.multiviews)
    {
        Back(back, multiview.id);
        Back(back, multiview.collection_id);
        // The entries live inside the multiview row, so equality of the row depends on these
        // nested references too.
        for (MultiviewSceneRecord& entry : multiview.scenes)
        {
            Back(back, entry.scene_id);
        }
        for (MultiviewSourceRecord& entry : multiview.sources)
        {
            Back(back, entry.source_id);
        }
    }
    for (OverlayChannelRecord& channel : actual.overlay_channels)
    {
        Back(back, channel.id);
        Back(back, channel.collection_id);
    }
    for (UnderlayChannelRecord& channel : actual.underlay_channels)
    {
        Back(back, channel.id);
        Back(back, channel.collection_id);
    }
    for (OverlayChannelLayerRecord& layer : actual.overlay_channel_layers)
    {
        // channel_entity_id points at a channel row, whose new id entered the map when the
        // channels were paired.
        for (std::wstring* id : {&layer.id, &layer.collection_id, &layer.channel_entity_id, &layer.transition_id})
        {
            Back(back, *id);
        }
    }
    for (DynamicSourceGroupRecord& group : actual.dynamic_source_groups)
    {
        Back(back, group.id);
        Back(back, group.collection_id);
    }
    for (FilterNodeRecord& node : actual.filter_nodes)
    {
        Back(back, node.id);
        // The seeded filter is owned by a source, so this works only because the source ids are
        // already in the map.
        Back(back, node.owner_id);
    }
    for (SourceDefinitionRecord& source : actual.source_definitions)
    {
        Back(back, source.id);
        Back(back, source.collection_id);
        for (SourceSettingRecord& setting : source.settings)
        {
            // A text setting can hold the id of another row. Only a text that equals a new id as a
            // whole is replaced; names, paths and other texts match nothing and stay.
            if (setting.value.kind == SettingValueKind::Text)
            {
                Back(back, setting.value.textValue);
            }
        }
    }
    // Fresh on import.
    for (std::size_t i = 0; i < actual.source_definitions.size(); ++i)
    {
        // Copying the package's number takes this one field out of the comparison, while every
        // other field of the source still has to match.
        actual.source_definitions[i].created_order = expected.source_definitions[i].created_order;
    }
    for (TriggerRecord& trigger : actual.triggers)
    {
        for (std::wstring* id : {&trigger.id, &trigger.collection_id, &trigger.scope_id, &trigger.scope_scene_id,
                                 &trigger.scope_source_definition_id})
        {
            Back(back, *id);
        }
    }
    for (AutoSwitcherRecord& switcher : actual.auto_switchers)
    {
        Back(back, switcher.id);
        Back(back, switcher.collection_id);
    }
    return result;
}

// A size mismatch ends only this call, so the kinds that the test compares after it are still
// reported. The kind and the row number in the message show which record differs.
template <typename Rows> void ExpectSameRows(const Rows& expected, const Rows& actual, const char* kind)
{
    ASSERT_EQ(expected.size(), actual.size()) << kind;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(expected[i] == actual[i]) << kind << " row " << i;
    }
}

template <typename Rows> std::vector<std::wstring> IdsOf(const Rows& rows)
{
    std::vector<std::wstring> ids;
    for (const auto& row : rows)
    {
        ids.push_back(row.id);
    }
    return ids;
}

// The parameter is the functionality level given to SeededWorkspace.
class CollectionPackageRoundTrip : public testing::TestWithParam<std::int32_t>
{
};

TEST_P(CollectionPackageRoundTrip, ImportGivesAnEqualCollectionUnderNewIds)
{
    SeededWorkspace source(GetParam());
    DomainSnapshot package;
    ASSERT_TRUE(Succeeds(source.session.BuildCollectionPackageSnapshot(source.collection.id, package)));

    WorkspaceSession target;
    // The target gets its own first-run setup because the import looks up Replay sources in the
    // workspace it imports into, and refuses the package when one is not there.
    ASSERT_TRUE(Succeeds(Testing::InitializeMainCollection(target)));
    // Has to be taken before the import: its row counts tell MapBack and the scene loop where the
    // imported rows begin.
    const DomainSnapshot before = target.Snapshot();
    CollectionRecord imported;
    ASSERT_TRUE(Succeeds(target.ImportCollectionPackageSnapshot(package, imported)));
    const DomainSnapshot after = target.Snapshot();

    // Fresh ids everywhere, and the new collection is the only active one.
    EXPECT_NE(imported.id, source.collection.id);
    EXPECT_TRUE(imported.id.starts_with(L"col_"));
    // The main collection and the imported one. This is fatal because the checks below index both.
    ASSERT_EQ(after.collections.size(), 2U);
    // The record handed back must equal the stored row in every field, including values the import
    // settled late, such as the active mark and the selected scenes.
    EXPECT_EQ(after.collections.back(), imported);
    EXPECT_FALSE(after.collections[0].is_active);
    EXPECT_TRUE(after.collections[1].is_active);
    for (const LayoutRecord& layout : after.layouts)
    {
        // The equality works in both directions: the imported layout must be active, and each
        // layout that was there before must have lost its mark.
        EXPECT_EQ(layout.is_active, layout.collection_id == imported.id) << "only the imported layout is active";
    }
    for (const SceneRecord& scene : Suffix(after.scenes, before.scenes.size()))
    {
        EXPECT_TRUE(scene.id.starts_with(L"scn_"));
        // Looks up the new id in the package. Finding a scene there would mean that the import had
        // kept a package id.
        EXPECT_EQ(FindSceneById(package, scene.id), nullptr);
    }

    const MappedBack mapped = MapBack(package, before, after);
    ExpectSameRows(mapped.expected.collections, mapped.actual.collections, "collection");
    ExpectSameRows(mapped.expected.layouts, mapped.actual.layouts, "layout");
    ExpectSameRows(mapped.expected.scenes, mapped.actual.scenes, "scene");
    ExpectSameRows(mapped.expected.scene_items, mapped.actual.scene_items, "scene item");
    ExpectSameRows(mapped.expected.scene_item_layout_states, mapped.actual.scene_item_layout_states, "item state");
    ExpectSameRows(mapped.expected.saved_scene_transitions, mapped.actual.saved_scene_transitions, "transition");
    ExpectSameRows(mapped.expected.multiviews, mapped.actual.multiviews, "multiview");
    ExpectSameRows(mapped.expected.overlay_channels, mapped.actual.overlay_channels, "overlay channel");
    ExpectSameRows(mapped.expected.underlay_channels, mapped.actual.underlay_channels, "underlay channel");
    ExpectSameRows(mapped.expected.overlay_channel_layers, mapped.actual.overlay_channel_layers, "overlay layer");
    ExpectSameRows(mapped.expected.dynamic_source_groups, mapped.actual.dynamic_source_groups, "source group");
    ExpectSameRows(mapped.expected.source_definitions, mapped.actual.source_definitions, "source");
    ExpectSameRows(mapped.expected.filter_nodes, mapped.actual.filter_nodes, "filter");
    ExpectSameRows(mapped.expected.triggers, mapped.actual.triggers, "trigger");
    ExpectSameRows(mapped.expected.auto_switchers, mapped.actual.auto_switchers, "switcher");

    // The whole package comes back out of the new collection with the same shape.
    DomainSnapshot again;
    // Exporting the copy reaches the kinds that MapBack leaves out. Their ids are new, so only the
    // counts are compared, which still catches rows that were dropped or doubled.
    ASSERT_TRUE(Succeeds(target.BuildCollectionPackageSnapshot(imported.id, again)));
    EXPECT_EQ(again.scene_tabs.size(), package.scene_tabs.size());
    EXPECT_EQ(again.scene_tab_memberships.size(), package.scene_tab_memberships.size());
    EXPECT_EQ(again.shortcut_bindings.size(), package.shortcut_bindings.size());
    EXPECT_EQ(again.overlay_panel_settings.size(), package.overlay_panel_settings.size());
}

// Runs the round trip once for each of the two levels.
INSTANTIATE_TEST_SUITE_P(Levels, CollectionPackageRoundTrip,
                         testing::Values(kProFunctionalityLevel, kNormalFunctionalityLevel));

TEST(CollectionPackageImport, ImportingTwiceGivesTwoDistinctCollections)
{
    // The package goes back into the workspace it came from, so its collection name is already
    // taken at the first import, and at the second so is the name given to the first copy.
    SeededWorkspace workspace(kProFunctionalityLevel);
    DomainSnapshot package;
    ASSERT_TRUE(Succeeds(workspace.session.BuildCollectionPackageSnapshot(workspace.collection.id, package)));
    CollectionRecord first;
    CollectionRecord second;
    ASSERT_TRUE(Succeeds(workspace.session.ImportCollectionPackageSnapshot(package, first)));
    ASSERT_TRUE(Succeeds(workspace.session.ImportCollectionPackageSnapshot(package, second)));
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.name, second.name);
    EXPECT_NE(first.name, workspace.collection.name);
    const DomainSnapshot state = workspace.session.Snapshot();
    std::size_t active = 0;
    for (const CollectionRecord& collection : state.collections)
    {
        // Counts over the whole workspace, so a mark left on the original or on the first copy
        // would make the sum 2 or more.
        active += collection.is_active ? 1 : 0;
    }
    EXPECT_EQ(active, 1U);
    // Each import takes the active mark over from the collection that had it, so the last import
    // holds it.
    EXPECT_TRUE(FindCollectionById(state, second.id)->is_active);
    // Every item of each copy places a source of that copy and sits in a scene of it.
    for (const CollectionRecord* copy : {&first, &second})
    {
        for (const SceneItemRecord& item : state.scene_items)
        {
            const SceneRecord* scene = FindSceneById(state, item.scene_id);
            if (scene == nullptr || scene->collection_id != copy->id)
            {
                // Items of the original, of the main collection and of the other copy are not this
                // copy's concern.
                continue;
            }
            const SourceDefinitionRecord* placed = FindSourceDefinition(state, item.source_id);
            ASSERT_NE(placed, nullptr);
            // Asks for availability instead of comparing collection_id, because an imported item
            // can place a source that the import reused from the workspace, as it does with Replay
            // sources.
            EXPECT_TRUE(SourceAvailableInCollection(*placed, copy->id));
        }
        // The copy's selected scene must be one of its own; an id carried over unchanged would
        // lead to a scene of the original collection.
        EXPECT_EQ(FindSceneById(state, copy->preview_scene_id)->collection_id, copy->id);
    }
}

// Fails the import at each of its new ids in turn: every failure, whichever phase it
// strikes, leaves the workspace exactly as it was and hands back a default record.
TEST(CollectionPackageImport, AFailureAtAnyNewIdLeavesTheWorkspaceAsItWas)
{
    SeededWorkspace workspace(kProFunctionalityLevel);
    DomainSnapshot package;
    ASSERT_TRUE(Succeeds(workspace.session.BuildCollectionPackageSnapshot(workspace.collection.id, package)));
    const DomainSnapshot before = workspace.session.Snapshot();
    bool succeeded = false;
    int failures = 0;
    // served is the number of ids that can be made before creation fails: 0 fails the first id, 1
    // the second, and so on until the import has enough. The limit of 2000 ends the loop if the
    // import never succeeds, and the check after it then reports that.
    for (int served = 0; !succeeded && served < 2000; ++served)
    {
        Testing::RandomThatRunsOut random(served);
        workspace.session.UseDomainIdRandomSource(random);
        CollectionRecord out;
        // Filled in on purpose, so that comparing with a default record proves the import cleared
        // it and did not merely leave it alone.
        out.name = L"left over";
        const CoreResult result = workspace.session.ImportCollectionPackageSnapshot(package, out);
        // Put back before the result is examined, as random is local to this round and no other
        // call should run out of ids.
        workspace.session.UseDomainIdRandomSource(SecureDomainIdRandomSource());
        if (result.Succeeded())
        {
            succeeded = true;
            break;
        }
        ++failures;
        EXPECT_EQ(result.code, CoreErrorCode::InternalError) << "at id " << served;
        // Fatal, because after a partial import the next round would start from a different
        // workspace and its result would mean nothing. As long as this holds, one snapshot taken
        // before the loop serves every round.
        ASSERT_TRUE(workspace.session.Snapshot() == before) << "at id " << served;
        EXPECT_EQ(out, CollectionRecord{}) << "at id " << served;
    }
    EXPECT_TRUE(succeeded);
    // Ids of every phase were failed: collection, content, placements, links, shortcuts.
    EXPECT_GT(failures, 40);
}

// Base for tests that change package_, and snapshot_ where the workspace matters, and then import.
// The changes have to come before Import, since it loads the session itself.
class PackageImportTest : public Testing::SessionTest
{
protected:
    // The package and the loaded workspace both have a collection col_main, so an imported row is
    // told apart by its new collection id and not by the id it had in the package.
    PackageImportTest() { package_ = Testing::MinimalValidWorkspace(); }

    CoreResult Import(CollectionRecord& out)
    {
        // Loading first gives each import the same starting workspace, so a test can import
        // several times without one result leaking into the next.
        Load();
        return session_.ImportCollectionPackageSnapshot(package_, out);
    }

    CoreResult Import()
    {
        CollectionRecord out;
        return Import(out);
    }

    // The state after a successful import, with the new collection's id.
    DomainSnapshot Imported(std::wstring& collectionId)
    {
        CollectionRecord out;
        const CoreResult result = Import(out);
        // Not fatal, since a function that returns a value cannot use ASSERT. After a failed
        // import the caller gets the default record's id and the current state.
        EXPECT_TRUE(Succeeds(result));
        collectionId = out.id;
        return State();
    }

    // Copies the matching rows in their stored order, which lets tests index the result. Works for
    // any row type with a collection_id.
    template <typename Rows> static auto OfCollection(const Rows& rows, std::wstring_view collectionId)
    {
        Rows found;
        for (const auto& row : rows)
        {
            if (row.collection_id == collectionId)
            {
                found.push_back(row);
            }
        }
        return found;
    }

    DomainSnapshot package_;
};

TEST_F(PackageImportTest, PackagesWithoutOneCollectionLayoutAndSceneAreRefused)
{
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this function pointer, so each damage can work only
        // on the snapshot it is given.
        void (*damage)(DomainSnapshot&);
        // A wrong number of collections or a blank id is InvalidData; a collection left without a
        // layout or a scene of its own is InvalidState.
        CoreErrorCode code;
    } cases[] = {
        {"no collection", [](DomainSnapshot& p) { p.collections.clear(); }, CoreErrorCode::InvalidData},
        {"two collections", [](DomainSnapshot& p) { p.collections.push_back(p.collections[0]); },
         CoreErrorCode::InvalidData},
        {"blank id", [](DomainSnapshot& p) { p.collections[0].id = L" \t "; }, CoreErrorCode::InvalidData},
        {"layouts of another collection",
         [](DomainSnapshot& p)
         {
             // All layouts are moved, so the package still has layouts but none that belongs to
             // its collection. Having rows is not enough.
             for (LayoutRecord& layout : p.layouts)
             {
                 layout.collection_id = L"col_else";
             }
         },
         CoreErrorCode::InvalidState},
        {"no scene", [](DomainSnapshot& p) { p.scenes.clear(); }, CoreErrorCode::InvalidState},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case from an intact package, so that the damages do not add up.
        package_ = Testing::MinimalValidWorkspace();
        c.damage(package_);
        CollectionRecord out;
        out.name = L"left over";
        // No new id can be made: the package is refused before the first one, and not by
        // a later phase or the final validation of what it would have added.
        Testing::RandomThatRunsOut noIds(0);
        session_.UseDomainIdRandomSource(noIds);
        const CoreResult result = Import(out);
        session_.UseDomainIdRandomSource(SecureDomainIdRandomSource());
        // If an id were asked for first, the code would be InternalError, as in the test that lets
        // ids run out. Getting the case's own code shows that the check came earlier.
        EXPECT_TRUE(FailsWith(result, c.code, Testing::Generic(c.code)));
        EXPECT_EQ(out, CollectionRecord{});
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(PackageImportTest, LayoutPackagesNeedAnExistingCollectionAndOneLayout)
{
    Load();
    CollectionRecord out;
    // The package is still intact here, so the unknown collection is the only reason to refuse it.
    EXPECT_TRUE(FailsWith(session_.ImportPackageSnapshotLocked(package_, out, L"col_missing"), CoreErrorCode::NotFound,
                          L"native.24cbc77f333a8d65"));
    package_.layouts.push_back(package_.layouts[0]);
    // The copy gets its own id and is not active, which leaves the number of layouts as the only
    // thing wrong with the package.
    package_.layouts.back().id = L"lay_second";
    package_.layouts.back().is_active = false;
    EXPECT_TRUE(FailsWith(session_.ImportPackageSnapshotLocked(package_, out, L"col_main"), CoreErrorCode::InvalidData,
                          L"native.3923816fed8ebcf9"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(PackageImportTest, ReplayChannelSourcesAreTheWorkspacesOwn)
{
    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    // Equal counts mean that each source in the package was matched with one the workspace already
    // had and added no row.
    EXPECT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size());
    // The replay scenes of the copy show the workspace's replay sources.
    for (const SceneItemRecord& item : state.scene_items)
    {
        const SceneRecord* scene = FindSceneById(state, item.scene_id);
        if (scene != nullptr && scene->collection_id == collection)
        {
            EXPECT_TRUE(item.source_id == L"src_replay_a" || item.source_id == L"src_replay_b");
        }
    }

    const struct
    {
        const char* name;
        const wchar_t* frame;
        // When false, the workspace's first Replay source is given another frame id, so the
        // package's frame has no counterpart there.
        bool workspaceHasIt;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {"unknown frame", L"__orvex_replay_channel_c", true, CoreErrorCode::InvalidData, L"native.9a05188c9c7380a2"},
        {"no live source", L"__orvex_replay_channel_a", false, CoreErrorCode::InvalidState, L"native.7ed8bcaf2f882158"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The workspace is rebuilt along with the package because a case may change either one.
        snapshot_ = Testing::MinimalValidWorkspace();
        package_ = Testing::MinimalValidWorkspace();
        package_.source_definitions[0].settings[0].value = SettingValue::Text(c.frame);
        if (!c.workspaceHasIt)
        {
            // The package asks for channel a while this source now says channel x, so the lookup
            // finds nothing and the result is InvalidState. A frame id that is itself unknown,
            // such as channel c in the first case, is InvalidData even though the workspace is
            // intact.
            snapshot_.source_definitions[0].settings[0].value = SettingValue::Text(L"__orvex_replay_channel_x");
        }
        EXPECT_TRUE(FailsWith(Import(), c.code, c.key));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(PackageImportTest, ItemsOfScenesNotImportedGoAndItemsOfMissingSourcesFail)
{
    SceneItemRecord stray;
    stray.id = L"itm_stray";
    // Both the scene and the source of this item are absent. The import succeeds, so the item is
    // dropped because of its scene and its source is never held against it.
    stray.scene_id = L"scn_not_in_package";
    stray.source_id = L"src_missing";
    package_.scene_items.push_back(stray);
    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    // The workspace's own items plus one copy of each; the stray would have made it one more.
    EXPECT_EQ(state.scene_items.size(), 2 * snapshot_.scene_items.size());

    // The same item in a scene that is imported can no longer be dropped, so its missing source
    // now fails the whole import.
    package_.scene_items.back().scene_id = L"scn_main";
    // Returns the session to its starting state; otherwise the rows of the first import would
    // still be there when Unchanged compares.
    Load();
    CollectionRecord out;
    EXPECT_EQ(session_.ImportCollectionPackageSnapshot(package_, out).code, CoreErrorCode::InvalidData);
    EXPECT_TRUE(Unchanged());
}

TEST_F(PackageImportTest, PresetNamesDefaultGroupsAndMultiviewNamesAreMadeUnique)
{
    const auto preset = [&](const wchar_t* id, const wchar_t* name)
    {
        CustomLayoutPresetRecord row;
        row.kind = 2;
        row.id = id;
        row.name = name;
        row.details = L"1280x720";
        row.layout_type = 0;
        row.width = 1280;
        row.height = 720;
        row.frame_rate = 30;
        package_.custom_layout_presets.push_back(row);
    };
    // Three names that differ only in case, then a blank one. Their order matters, because each
    // name is checked against those already given out.
    preset(L"video-custom-a", L"Wide");
    preset(L"video-custom-b", L"WIDE");
    preset(L"video-custom-c", L"wide");
    preset(L"video-custom-d", L"   ");
    package_.dynamic_source_groups[0].name = L"Guests";
    package_.multiviews.push_back(package_.multiviews[0]);
    package_.multiviews.back().id = L"mvw_second";
    // Meant to clash with the name of the first multiview, which differs from it only in case.
    package_.multiviews.back().name = L"default vizir ivuv";

    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    std::vector<std::wstring> names;
    for (const CustomLayoutPresetRecord& row : state.custom_layout_presets)
    {
        names.push_back(row.name);
        EXPECT_TRUE(row.id.starts_with(L"preset_"));
    }
    // Names are compared without case. "Wide" is free; "WIDE" clashes and becomes "WIDE Imported";
    // "wide" clashes too, and as "wide Imported" is then also taken it gets the number 2. The
    // blank name is replaced by a fixed one. The spelling of each name is kept.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Wide", L"WIDE Imported", L"wide Imported 2", L"Imported Preset"}));
    // Without a "Default" group the copy gains one, first in order.
    const auto groups = OfCollection(state.dynamic_source_groups, collection);
    ASSERT_EQ(groups.size(), 2U);
    // The added group is the later row of the two, behind the imported "Guests".
    EXPECT_EQ(groups[1].name, L"Default");
    const auto multiviews = OfCollection(state.multiviews, collection);
    ASSERT_EQ(multiviews.size(), 2U);
    EXPECT_EQ(multiviews[0].name, kDefaultMultiviewName);
    // Multiview names are numbered from the first clash on, whereas presets try the plain
    // "Imported" ending first.
    EXPECT_EQ(multiviews[1].name, L"default vizir ivuv Imported 1");
}

TEST_F(PackageImportTest, AGroupNamedDefaultInAnyCaseIsEnough)
{
    package_.dynamic_source_groups[0].name = L"DEFAULT";
    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    const auto groups = OfCollection(state.dynamic_source_groups, collection);
    ASSERT_EQ(groups.size(), 1U);
    // The comparison ignores case, so no second group is added, and the imported name keeps its
    // spelling.
    EXPECT_EQ(groups[0].name, L"DEFAULT");
}

// Builds a recording profile in the package's collection. The render settings are left to the
// caller, as they are what most tests vary.
OutputProfileRecord RecordingProfile(const wchar_t* id, const wchar_t* name)
{
    OutputProfileRecord profile;
    profile.id = id;
    profile.collection_id = L"col_main";
    profile.name = name;
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Recording);
    profile.output_folder = L"/tmp/recordings";
    return profile;
}

TEST_F(PackageImportTest, OutputProfilesFollowTheirRenderSettings)
{
    // A built-in profile for recordings, and a custom copy of it.
    RenderProfileRecord builtIn;
    for (const RenderProfileRecord& seed : BuildSeedRenderProfileCatalog())
    {
        if (seed.scope == static_cast<std::int32_t>(PresetScopeKind::Recording))
        {
            // Copied out of the catalog, because the list that the loop walks is a temporary and
            // ends with it.
            builtIn = seed;
            break;
        }
    }
    ASSERT_FALSE(builtIn.id.empty());
    package_.render_profiles.push_back(builtIn);
    // The workspace holds the full catalog, so the built-in profile exists on both sides and
    // should be reused instead of copied.
    snapshot_.render_profiles = BuildSeedRenderProfileCatalog();
    RenderProfileRecord custom = builtIn;
    custom.id = L"render-custom";
    custom.is_built_in = false;
    // Set so that the test can see the copy lose it: an import must not replace the workspace's
    // default.
    custom.is_default = true;
    custom.scope = static_cast<std::int32_t>(PresetScopeKind::Any);
    custom.target_output_kind = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    custom.target_subtype.clear();
    custom.quality_tier = 0;
    package_.render_profiles.push_back(custom);
    // No output profile names this one, so the import has to leave it behind.
    RenderProfileRecord unused = custom;
    unused.id = L"render-unused";
    unused.name = L"Unused";
    package_.render_profiles.push_back(unused);

    OutputProfileRecord byCustom = RecordingProfile(L"outp_custom", L"Record");
    byCustom.render_settings_mode = kOutputRenderSavedProfile;
    byCustom.render_profile_id = L"render-custom";
    // Differs from "Record" only in case, which makes it clash with the other profile of the same
    // package.
    OutputProfileRecord byBuiltIn = RecordingProfile(L"outp_builtin", L"record");
    byBuiltIn.render_settings_mode = kOutputRenderSavedProfile;
    byBuiltIn.render_profile_id = builtIn.id;
    package_.output_profiles = {byCustom, byBuiltIn};

    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    const auto outputs = OfCollection(state.output_profiles, collection);
    ASSERT_EQ(outputs.size(), 2U);
    // Named against each other as they are staged.
    EXPECT_EQ(outputs[0].name, L"Record");
    EXPECT_NE(outputs[1].name, L"record");
    const RenderProfileRecord& copied = state.render_profiles.back();
    // The package carries three render profiles but adds one: the built-in is already there, the
    // custom one is copied, and the unused one is skipped.
    EXPECT_EQ(state.render_profiles.size(), snapshot_.render_profiles.size() + 1);
    EXPECT_EQ(outputs[0].render_profile_id, copied.id);
    EXPECT_TRUE(copied.id.starts_with(L"render_"));
    // The custom profile kept the built-in's name, which is taken in the workspace, so the copy
    // has to be renamed.
    EXPECT_EQ(copied.name, custom.name + L" Imported");
    EXPECT_FALSE(copied.is_default);
    // The workspace has the same built-in profile.
    EXPECT_EQ(outputs[1].render_profile_id, builtIn.id);
}

TEST_F(PackageImportTest, OutputProfilesWithRenderSettingsThatNameNothingFail)
{
    const struct
    {
        const char* name;
        std::int32_t mode;
        const wchar_t* renderProfile;
        const wchar_t* videoPreset;
        // All cases give InvalidState, so the key is what tells which check refused the profile.
        const wchar_t* key;
    } cases[] = {
        {"unknown mode", 3, L"", kDefaultLayoutVideoPresetId, L"native.860652ae081c98da"},
        {"missing render profile", kOutputRenderSavedProfile, L"render-nowhere", kDefaultLayoutVideoPresetId,
         L"native.3e935ee6d1f44e23"},
        {"missing preset", kOutputRenderDirectSettings, L"", L"video-custom-nowhere", L"native.dba8eb1013181cb8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OutputProfileRecord profile = RecordingProfile(L"outp_record", L"Record");
        profile.render_settings_mode = c.mode;
        profile.render_profile_id = c.renderProfile;
        profile.video_preset_id = c.videoPreset;
        // Replaces the profile of the case before, so each import sees a single faulty one.
        package_.output_profiles = {profile};
        EXPECT_TRUE(FailsWith(Import(), CoreErrorCode::InvalidState, c.key));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(PackageImportTest, ABroadcastWithoutBackupRecordingLosesItsMarks)
{
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(L"outp_live");
    // Both marks are switched on first, so that finding them off shows a change made by the
    // import. The profile is corrected and imported, not refused.
    profile.manual_marking_enabled = true;
    profile.auto_marking_enabled = true;
    package_.output_profiles = {profile};
    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    const auto outputs = OfCollection(state.output_profiles, collection);
    ASSERT_EQ(outputs.size(), 1U);
    EXPECT_FALSE(outputs[0].manual_marking_enabled);
    EXPECT_FALSE(outputs[0].auto_marking_enabled);
}

TEST_F(PackageImportTest, ASecretIdKeepsOnlyWhenTheWorkspaceHoldsTheSecret)
{
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(L"outp_live");
    profile.secret_id = L"sec_0123456789abcdef0123456789abcdef";
    package_.output_profiles = {profile};

    // No secret store known: the key never travelled, so the profile asks for it again.
    std::wstring collection;
    DomainSnapshot state = Imported(collection);
    EXPECT_TRUE(OfCollection(state.output_profiles, collection)[0].secret_id.empty());

    // A lookup that knows some other secret is not enough; the answer has to be about this very
    // id.
    session_.UseProtectedSecretLookup([](std::wstring_view id) { return id == L"sec_other"; });
    state = Imported(collection);
    EXPECT_TRUE(OfCollection(state.output_profiles, collection)[0].secret_id.empty());

    // Once the lookup confirms the id, it comes through unchanged, unlike row ids, which are
    // renewed. The lambda refers to profile, which lives until the end of the test.
    session_.UseProtectedSecretLookup([&](std::wstring_view id) { return id == profile.secret_id; });
    state = Imported(collection);
    EXPECT_EQ(OfCollection(state.output_profiles, collection)[0].secret_id, profile.secret_id);
}

TEST_F(PackageImportTest, AudioTracksFollowTheirSourcesOrAWorkspaceSource)
{
    SourceDefinitionRecord microphone;
    microphone.id = L"src_mic";
    microphone.collection_id = L"col_main";
    microphone.source_type_value = 6;
    microphone.provider_key = L"AudioInput";
    // The spaces around the name are there to show that the track gets the trimmed name.
    microphone.name = L"  Desk Mic ";
    package_.source_definitions.push_back(microphone);
    OutputProfileRecord profile = RecordingProfile(L"outp_record", L"Record");
    AudioTrackRouteRecord track;
    track.track_number = 2;
    track.name = L"Track 2";
    track.assignment_kind = kAudioTrackAssignmentInput;
    track.assignment_id = L"src_mic";
    // An outdated label. The import should take the name from the source and not carry this text
    // over.
    track.assignment_display_name = L"Old";
    profile.audio_tracks.push_back(track);
    package_.output_profiles = {profile};

    Load();
    CollectionRecord out;
    ASSERT_TRUE(Succeeds(session_.ImportPackageSnapshotLocked(package_, out, L"")));
    DomainSnapshot state = State();
    const auto outputs = OfCollection(state.output_profiles, out.id);
    ASSERT_EQ(outputs.size(), 1U);
    // The test's track was added last, so this finds it whatever tracks a profile starts with.
    const AudioTrackRouteRecord& routed = outputs[0].audio_tracks.back();
    // The track must follow the source to its new id, and the next check makes sure that this id
    // leads to a source in the workspace.
    EXPECT_NE(routed.assignment_id, L"src_mic");
    ASSERT_NE(FindSourceDefinition(state, routed.assignment_id), nullptr);
    EXPECT_EQ(routed.assignment_display_name, L"Desk Mic");

    // A track naming a source neither in the package nor in the workspace fails.
    package_.source_definitions.pop_back();
    EXPECT_TRUE(FailsWith(Import(), CoreErrorCode::InvalidState, L"native.eec32ac52de1274c"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(PackageImportTest, TriggerParametersFollowTheirTargets)
{
    TriggerRecord trigger;
    trigger.id = L"trg_main";
    trigger.collection_id = L"col_main";
    trigger.name = L"On switch";
    trigger.scope_id = L"scn_main";
    trigger.scope_scene_id = L"scn_main";
    // The reference points into trigger.actions, so the action is filled in completely before the
    // trigger is copied into the package.
    TriggerActionRecord& action = trigger.actions.emplace_back();
    action.id = L"trga_one";
    action.trigger_id = trigger.id;
    action.command_id = L"scene.switch";
    action.target_scene_id = L"scn_main";
    const auto text = [](const wchar_t* key, const wchar_t* value)
    {
        TriggerCommandParameterRecord parameter;
        parameter.parameter_key = key;
        parameter.value = SettingValue::Text(value);
        // Trigger parameters mark text with their own constant, so the kind that
        // SettingValue::Text set is overwritten after the value is in place.
        parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
        return parameter;
    };
    // Covers a scene inside the package, a scene outside it, a layout inside, a source outside,
    // and a parameter that holds a scene id under a key that is not a reference.
    action.command_parameters = {text(L"sceneId", L"scn_main"), text(L"fromSceneId", L"scn_outside"),
                                 text(L"layoutId", L"lay_main"), text(L"imageSourceId", L"src_outside"),
                                 text(L"unrelated", L"scn_main")};
    package_.triggers = {trigger};
    // The references to rows outside the package pass validation, so what happens to them below is
    // decided by the import itself.
    EXPECT_TRUE(Testing::Valid(package_));

    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    const auto triggers = OfCollection(state.triggers, collection);
    ASSERT_EQ(triggers.size(), 1U);
    const TriggerRecord& copy = triggers[0];
    EXPECT_TRUE(copy.id.starts_with(L"trg_"));
    const SceneRecord* scene = FindSceneById(state, copy.scope_id);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->collection_id, collection);
    // Both fields named scn_main, so both must end at the same new scene.
    EXPECT_EQ(copy.scope_scene_id, copy.scope_id);
    ASSERT_EQ(copy.actions.size(), 1U);
    // The link from the action back to its trigger has to be renewed together with the trigger's
    // id.
    EXPECT_EQ(copy.actions[0].trigger_id, copy.id);
    EXPECT_EQ(copy.actions[0].target_scene_id, copy.scope_id);
    const auto& parameters = copy.actions[0].command_parameters;
    EXPECT_EQ(parameters[0].value.textValue, copy.scope_id);
    // Outside the package: a scene reference stays, an asset source ends empty.
    EXPECT_EQ(parameters[1].value.textValue, L"scn_outside");
    EXPECT_EQ(FindLayoutById(state, parameters[2].value.textValue)->collection_id, collection);
    EXPECT_EQ(parameters[3].value.textValue, L"");
    // The text equals a package scene id, yet it stays: the parameter's key decides whether a
    // value is a reference, not what the value looks like.
    EXPECT_EQ(parameters[4].value.textValue, L"scn_main");
}

TEST_F(PackageImportTest, PanelSettingsAreSeededOnlyForANewCollection)
{
    // With no row in the package, the one found below must have been created by the import, with
    // both options on.
    package_.overlay_panel_settings.clear();
    std::wstring collection;
    const DomainSnapshot state = Imported(collection);
    const auto settings = OfCollection(state.overlay_panel_settings, collection);
    ASSERT_EQ(settings.size(), 1U);
    EXPECT_TRUE(settings[0].also_add_source_to_multiview);
    EXPECT_TRUE(settings[0].confirm_add_source_to_multiview);
    // Exactly one row, so the import neither omits the underlay settings nor adds a second set.
    EXPECT_EQ(OfCollection(state.underlay_panel_settings, collection).size(), 1U);
}

TEST_F(PackageImportTest, ADrawingPresetOfAnotherCollectionFails)
{
    DrawToolPresetRecord preset;
    preset.id = L"dtp_far";
    // A preset of a foreign collection fails the import, unlike a scene item of a foreign scene,
    // which is dropped without an error.
    preset.collection_id = L"col_else";
    preset.name = L"Pen";
    package_.draw_tool_presets = {preset};
    EXPECT_TRUE(FailsWith(Import(), CoreErrorCode::InvalidData, L"native.27b130ffdaeff825"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(PackageImportTest, TheSelectedScenesFallBackToTheFirstImportedScene)
{
    // Neither selected scene is in the package, so there is no new id to map them to.
    package_.collections[0].preview_scene_id = L"scn_elsewhere";
    package_.collections[0].program_scene_id = L"scn_elsewhere";
    CollectionRecord out;
    ASSERT_TRUE(Succeeds(Import(out)));
    const DomainSnapshot state = State();
    const SceneRecord* preview = FindSceneById(state, out.preview_scene_id);
    ASSERT_NE(preview, nullptr);
    // The scene is recognised by its name, as its id is new.
    EXPECT_EQ(preview->name, L"Scene");
    EXPECT_EQ(out.program_scene_id, out.preview_scene_id);
}

TEST_F(PackageImportTest, ALayoutPackageAddsItsLayoutToTheCollectionWithoutChangingIt)
{
    SourceDefinitionRecord& logo = AddSource(L"src_logo", 1);
    // Set before LoadValid, so that the session is loaded with the name in place.
    logo.name = L"Logo";
    AddItem(L"itm_logo", L"src_logo");
    LoadValid();
    DomainSnapshot package;
    // The package comes from the very collection it will be added to, so its layout, group and
    // transition names all meet their originals.
    ASSERT_TRUE(Succeeds(session_.BuildLayoutPackageSnapshot(L"lay_main", package)));
    const DomainSnapshot before = State();

    CollectionRecord out;
    ASSERT_TRUE(Succeeds(session_.ImportPackageSnapshotLocked(package, out, L"col_main")));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.collections, before.collections) << "the collection itself does not change";
    EXPECT_EQ(out.id, L"col_main");
    ASSERT_EQ(state.layouts.size(), 2U);
    const LayoutRecord& added = state.layouts[1];
    EXPECT_TRUE(added.id.starts_with(L"lay_"));
    EXPECT_EQ(added.collection_id, L"col_main");
    // Unlike a collection import, adding a layout does not switch the workspace over to it.
    EXPECT_FALSE(added.is_active);
    EXPECT_TRUE(state.layouts[0].is_active);
    EXPECT_NE(added.name, state.layouts[0].name);
    // Groups of the same name and the managed channel scenes are the collection's own.
    EXPECT_EQ(state.dynamic_source_groups.size(), before.dynamic_source_groups.size());
    std::size_t managed = 0;
    for (const SceneRecord& scene : state.scenes)
    {
        // Counted over the whole workspace, so a copied managed scene would push the number above
        // 2.
        managed += scene.scene_type == kSceneTypeManagedChannel ? 1 : 0;
    }
    EXPECT_EQ(managed, 2U);
    // Imported transitions never take over the collection's default or quick ones.
    for (const SavedSceneTransitionRecord& transition :
         Suffix(state.saved_scene_transitions, before.saved_scene_transitions.size()))
    {
        EXPECT_FALSE(transition.is_default);
        EXPECT_FALSE(transition.is_quick_transition);
        // Compares with the names from before the import, without case, and only within col_main,
        // as other collections may use the same names.
        EXPECT_TRUE(std::none_of(before.saved_scene_transitions.begin(), before.saved_scene_transitions.end(),
                                 [&](const SavedSceneTransitionRecord& own) {
                                     return own.collection_id == L"col_main" &&
                                            EqualIgnoreCase(own.name, transition.name);
                                 }))
            << "names stay unique in the collection";
    }
    // No panel settings of its own: the collection has them.
    EXPECT_EQ(state.overlay_panel_settings.size(), before.overlay_panel_settings.size());
    // Every item of the collection has a state on the new layout.
    for (const SceneItemRecord& item : state.scene_items)
    {
        // Looks at the items that were there before as well as the imported ones: the older items
        // need a state on the new layout, and the imported ones came with it.
        if (SceneBelongsToCollection(state, item.scene_id, L"col_main"))
        {
            EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, added.id, item.id), nullptr) << item.id.size();
        }
    }
}

class PackageImportFile : public PackageImportTest
{
protected:
    // Only builds the path. Each write in a test goes to this same file and replaces what was
    // there.
    std::filesystem::path File() const { return folder.Path() / "collection.oxpackage"; }

    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(PackageImportFile, AnExportedFileImportsIntoAnotherWorkspace)
{
    SeededWorkspace source(kProFunctionalityLevel);
    ASSERT_TRUE(Succeeds(source.session.ExportCollectionPackage(source.collection.id, File())));
    Load();
    CollectionRecord out;
    ASSERT_TRUE(Succeeds(session_.ImportCollectionPackage(File(), out)));
    // The name is free in this workspace, so it comes through without an ending.
    EXPECT_EQ(out.name, L"Show");
    EXPECT_TRUE(FindCollectionById(State(), out.id)->is_active);
}

TEST_F(PackageImportFile, FilesThatDoNotReadOrDoNotValidateChangeNothing)
{
    Load();
    CollectionRecord out;
    EXPECT_EQ(session_.ImportCollectionPackage(folder.Path() / "missing", out).code, CoreErrorCode::StorageFailed);
    // A workspace archive is not a collection package.
    ASSERT_TRUE(Succeeds(DomainArchive::Save(package_, File())));
    EXPECT_TRUE(session_.ImportCollectionPackage(File(), out).Failed());
    // Content the whole-workspace check refuses.
    package_.scenes.push_back(package_.scenes[0]);
    // The copied scene gets its own id, so it is not refused as a duplicate. The transition it
    // names exists nowhere, which leaves a file that can be written but content that does not hold
    // together.
    package_.scenes.back().id = L"scn_twin";
    package_.scenes.back().transition_id = L"sct_nowhere_to_be_found";
    ASSERT_TRUE(Succeeds(DomainArchive::SaveCollectionPackage(package_, File())));
    out.name = L"left over";
    EXPECT_TRUE(session_.ImportCollectionPackage(File(), out).Failed());
    EXPECT_EQ(out, CollectionRecord{});
    // The session was loaded once at the start, so this one check covers all three failed imports.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
