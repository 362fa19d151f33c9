/*
 * Exports one layout of a collection as a package and imports it again, both as a snapshot in
 * memory and as a file. The fixture's constructor fills snapshot_, Start adds the channel layers
 * and hands the result to session_, and Package builds an export from that session. The export
 * tests check what a package keeps and which trigger parameters block it. The import tests check
 * the layout that joins a collection or founds a new one. Refused calls must leave the session as
 * it was and hand back a default layout record, so several tests end with Unchanged and a
 * comparison against an empty LayoutRecord.
 */
#include "tests/core/support/N_LayoutFixture.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_TriggerBuilders.h"
#include "tests/support/TemporaryFolder.h"

#include "runtime/core/DomainArchive.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;
constexpr CoreErrorCode kBadData = CoreErrorCode::InvalidData;

// AddSource is given the source type as a number here, so the enumerator is converted once.
constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);

// Keeps the order of the records and does not sort, so an expectation built on it checks the order
// as well as the members. It works for any range whose records carry a wide string id.
template <typename Records> std::vector<std::wstring> Ids(const Records& records)
{
    std::vector<std::wstring> ids;
    for (const auto& record : records)
    {
        ids.push_back(record.id);
    }
    return ids;
}

// The main collection with the active "lay_main" ("HD") and "lay_second" ("Second"), a
// camera item with a filter, a motion template placed on both layouts, filters on a
// replay channel scene and its item, and triggers of the scene and of that replay scene.
class LayoutPackages : public Testing::SessionTest
{
protected:
    LayoutPackages()
    {
        // The camera item exists before lay_second is added, and the export test later expects a
        // state of that item on lay_second.
        AddSource(L"src_camera", 0);
        AddItem(L"itm_camera", L"src_camera").display_order = 1;
        Testing::AddLayoutWithItemStates(snapshot_, L"lay_second", L"col_main", L"Second");

        AddSource(L"src_media", kDynamicMedia);
        DynamicMediaTemplateRecord assignment;
        assignment.id = L"dmt_lower";
        assignment.source_id = L"src_media";
        assignment.template_id = L"tpl_lower_third";
        assignment.name = L"Lower";
        snapshot_.dynamic_media_templates.push_back(assignment);
        // One template instance gets a placement on both layouts. A package of lay_second must
        // therefore drop one of the two rows and keep the other.
        for (const wchar_t* layout : {L"lay_main", L"lay_second"})
        {
            DynamicMediaTemplateLayoutStateRecord placed;
            placed.layout_id = layout;
            placed.source_id = L"src_media";
            placed.template_instance_id = L"dmt_lower";
            snapshot_.dynamic_media_template_layout_states.push_back(placed);
        }

        // Two of these five filters have owners outside the replay channel scenes: flt_camera and
        // flt_main_scene. The other three hang on a replay scene or on an item in one, with a
        // different owner kind each, so an export that overlooked one kind would show it.
        AddFilter(L"flt_camera", FilterNodeOwnerKinds::SceneItem, L"itm_camera");
        AddFilter(L"flt_replay_scene", FilterNodeOwnerKinds::Scene, L"scn_replay_a");
        AddFilter(L"flt_replay_item", FilterNodeOwnerKinds::SceneItem, L"itm_src_replay_a");
        AddFilter(L"flt_replay_item_as_source", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_src_replay_b");
        AddFilter(L"flt_main_scene", FilterNodeOwnerKinds::Scene, L"scn_main");

        AddTrigger(L"trg_main", L"scn_main", {});
        AddTrigger(L"trg_replay", L"scn_replay_a", {});
    }

    // The parameters are the catalog defaults for the node kind. A failed assertion returns from
    // this helper alone, before the node is stored, and the constructor goes on with the next
    // call.
    void AddFilter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = L"orvex_sharpen";
        ASSERT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
    }

    // A scene trigger whose actions are the given scene switch actions.
    void AddTrigger(const wchar_t* id, const wchar_t* scene, std::vector<TriggerActionRecord> actions)
    {
        TriggerRecord input;
        input.id = id;
        input.collection_id = L"col_main";
        input.name = id;
        input.scope_id = scene;
        input.actions = std::move(actions);
        // The snapshot receives the normalized record and not the input. Normalization reads
        // snapshot_ as it is filled so far, so the scene of the trigger has to be there before
        // this call; the constructor adds its triggers last.
        TriggerRecord trigger;
        ASSERT_TRUE(Succeeds(NormalizeTrigger(snapshot_, input, trigger, input.id)));
        snapshot_.triggers.push_back(trigger);
    }

    // Changes snapshot_ itself and not a copy, so later lookups in snapshot_ see the same layers
    // the session was given. A failed assertion leaves this helper but not the test that called
    // it.
    void Start()
    {
        ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
        LoadValid();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
    // the caller still gets the snapshot, in whatever state the call left it.
    DomainSnapshot Package(std::wstring_view layoutId) const
    {
        DomainSnapshot package;
        EXPECT_TRUE(Succeeds(session_.BuildLayoutPackageSnapshot(layoutId, package)));
        return package;
    }
};

TEST_F(LayoutPackages, ThePackageIsTheCollectionCutDownToTheLayout)
{
    Start();
    const DomainSnapshot package = Package(L"lay_second");
    // Building a package is a read, so the session must still hold what Start loaded.
    EXPECT_TRUE(Unchanged());

    EXPECT_EQ(Ids(package.collections), std::vector<std::wstring>{L"col_main"});
    EXPECT_EQ(Ids(package.layouts), std::vector<std::wstring>{L"lay_second"});
    // The whole record is compared, so its flags and sizes have to pass into the package as they
    // stand, not just its id.
    EXPECT_EQ(package.layouts.front(), *FindLayoutById(snapshot_, L"lay_second"));
    // Every scene stays, the replay channel scenes without their items.
    EXPECT_EQ(Ids(package.scenes), (std::vector<std::wstring>{L"scn_main", L"scn_replay_a", L"scn_replay_b"}));
    EXPECT_EQ(Ids(package.scene_items), std::vector<std::wstring>{L"itm_camera"});
    // One kept item on one kept layout leaves exactly one state; the row for lay_main is gone.
    ASSERT_EQ(package.scene_item_layout_states.size(), 1u);
    EXPECT_EQ(package.scene_item_layout_states.front().layout_id, L"lay_second");
    EXPECT_EQ(package.scene_item_layout_states.front().scene_item_id, L"itm_camera");
    ASSERT_EQ(package.dynamic_media_template_layout_states.size(), 1u);
    EXPECT_EQ(package.dynamic_media_template_layout_states.front().layout_id, L"lay_second");
    // flt_replay_scene is dropped although its owner scn_replay_a stays in the package, so
    // dropping filters whose owner is gone would not be enough. The same holds for trg_replay,
    // which is scoped to that scene.
    EXPECT_EQ(Ids(package.filter_nodes), (std::vector<std::wstring>{L"flt_camera", L"flt_main_scene"}));
    EXPECT_EQ(Ids(package.triggers), std::vector<std::wstring>{L"trg_main"});
    EXPECT_EQ(Ids(package.dynamic_media_templates), std::vector<std::wstring>{L"dmt_lower"});
    EXPECT_FALSE(package.saved_scene_transitions.empty());
    EXPECT_FALSE(package.source_definitions.empty());

    // What belongs to the collection rather than to one layout stays behind.
    EXPECT_TRUE(package.multiviews.empty());
    EXPECT_TRUE(package.overlay_channels.empty());
    EXPECT_TRUE(package.underlay_channels.empty());
    EXPECT_TRUE(package.overlay_channel_layers.empty());
    EXPECT_TRUE(package.underlay_channel_layers.empty());
    EXPECT_TRUE(package.overlay_panel_settings.empty());
    EXPECT_TRUE(package.underlay_panel_settings.empty());
}

TEST_F(LayoutPackages, ATriggerOnAnotherLayoutKeepsTheLayoutsTogether)
{
    // The last two members say whether the packages of lay_main and lay_second can be built. In
    // the first row the trigger names lay_second, so lay_main is refused and lay_second is
    // exported. An empty value names no layout, otherLayoutId is not treated as a layout
    // reference, and neither is a layoutId whose value is a text list, so those three rows export
    // both ways.
    const struct
    {
        const wchar_t* key;
        std::wstring value;
        bool textKind;
        bool mainExports;
        bool secondExports;
    } cases[] = {
        {L"feedLayoutId", L"lay_second", true, false, true},
        {L"layoutId", L"lay_second", true, false, true},
        {L"feedLayoutId", L"lay_main", true, true, false},
        {L"feedLayoutId", L"", true, true, true},
        {L"otherLayoutId", L"lay_second", true, true, true},
        {L"layoutId", L"lay_second", false, true, true},
    };
    for (const auto& c : cases)
    {
        TriggerActionRecord action = Testing::SceneSwitchAction(L"trga_feed", 0, c.key, c.value);
        // Turns the single text into a list with one entry: lay_second becomes ["lay_second"]. The
        // key and the layout id stay the same, so the kind of the value alone decides the outcome.
        if (!c.textKind)
        {
            action.command_parameters.front().value.kind = static_cast<SettingValueKind>(kTriggerParameterTextList);
            action.command_parameters.front().value.textValue = L"[\"" + c.value + L"\"]";
        }
        TriggerRecord trigger = snapshot_.triggers.front();
        trigger.actions = {action};
        // Starts from a fresh copy of snapshot_ for each row, so the action of one row does not
        // reach the next. Only the first trigger is replaced.
        DomainSnapshot workspace = snapshot_;
        workspace.triggers.front() = trigger;
        session_.RestoreSnapshot(workspace);
        // Gives the zero-based row for the failure message. This works because c is a reference
        // into the array; with a copy the pointer difference would mean nothing.
        const int row = static_cast<int>(&c - cases);
        for (const auto& [layoutId, exports] : {std::pair{L"lay_main", c.mainExports}, std::pair{L"lay_second", c.secondExports}})
        {
            DomainSnapshot package;
            const CoreResult result = session_.BuildLayoutPackageSnapshot(layoutId, package);
            if (exports)
            {
                EXPECT_TRUE(Succeeds(result)) << row;
            }
            else
            {
                EXPECT_TRUE(FailsWith(result, kConflict, L"native.6f459b47d99f967a")) << row;
            }
        }
    }
}

TEST_F(LayoutPackages, TriggersOfTheReplayChannelScenesAndTheirItemsStayBehind)
{
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    // Copied by value, because the list it comes from is cleared before the copy is used.
    TriggerRecord byScene = snapshot_.triggers.front();
    // Sets the scope fields directly and without normalization, which allows pairs such as the
    // scope scn_main with the scope scene scn_replay_a.
    const auto add = [&](const wchar_t* id, const wchar_t* scopeId, const wchar_t* scopeSceneId) {
        TriggerRecord trigger = byScene;
        trigger.id = id;
        trigger.name = id;
        trigger.scope_id = scopeId;
        trigger.scope_scene_id = scopeSceneId;
        snapshot_.triggers.push_back(trigger);
    };
    snapshot_.triggers.clear();
    add(L"trg_kept", L"scn_main", L"scn_main");
    // The next three triggers each reach a replay scene in one way: through the scope scene,
    // through the scope id with an empty scope scene, and through an item of a replay scene while
    // the scope scene says scn_main. One hit is enough to leave a trigger behind.
    add(L"trg_scope_scene", L"scn_main", L"scn_replay_a");
    add(L"trg_scope_id", L"scn_replay_b", L"");
    add(L"trg_scope_item", L"itm_src_replay_a", L"scn_main");
    add(L"trg_kept_item", L"itm_camera", L"scn_main");
    Load();
    EXPECT_EQ(Ids(Package(L"lay_main").triggers), (std::vector<std::wstring>{L"trg_kept", L"trg_kept_item"}));

    // A trigger that names another layout blocks the export even when it would stay behind.
    snapshot_.triggers[2].actions = {Testing::SceneSwitchAction(L"trga_feed", 0, L"feedLayoutId", L"lay_second")};
    // Index 2 is trg_scope_id, which the export above left out. The edit was made in snapshot_ and
    // reaches the session with this second load. So the search for foreign layouts must run over
    // the triggers before the replay ones are filtered away.
    Load();
    DomainSnapshot package;
    EXPECT_TRUE(
        FailsWith(session_.BuildLayoutPackageSnapshot(L"lay_main", package), kConflict, L"native.6f459b47d99f967a"));
}

TEST_F(LayoutPackages, AnUnknownLayoutIsNotExported)
{
    Start();
    DomainSnapshot package;
    package.collections.push_back({});
    EXPECT_TRUE(
        FailsWith(session_.BuildLayoutPackageSnapshot(L"lay_gone", package), kMissing, L"native.3612bc692fef0825"));
    Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "gone.oxlayout";
    EXPECT_TRUE(FailsWith(session_.ExportLayoutPackage(L"lay_gone", file), kMissing, L"native.3612bc692fef0825"));
    // A refused export must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LayoutPackages, TheExportedFileHoldsThePackage)
{
    Start();
    Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "second.oxlayout";
    ASSERT_TRUE(Succeeds(session_.ExportLayoutPackage(L"lay_second", file)));
    EXPECT_TRUE(Unchanged());
    DomainSnapshot read;
    ASSERT_TRUE(Succeeds(DomainArchive::LoadLayoutPackage(file, read)));
    // Package builds the snapshot again from the unchanged session, so full equality means that
    // nothing in it is lost or altered by writing and reading the file.
    EXPECT_EQ(read, Package(L"lay_second"));
    // A layout package is no collection package.
    EXPECT_EQ(DomainArchive::LoadCollectionPackage(file, read).code, kBadData);
}

TEST_F(LayoutPackages, AnImportedLayoutJoinsTheCollectionInactiveUnderAFreeName)
{
    Start();
    const DomainSnapshot before = State();
    const DomainSnapshot package = Package(L"lay_main");
    LayoutRecord layout;
    ASSERT_TRUE(Succeeds(session_.ImportLayoutPackageSnapshot(L"col_main", package, layout)));
    const DomainSnapshot after = State();

    // lay_main already uses the name "HD" in this collection, so the import appends a number and
    // gets "HD 2".
    EXPECT_EQ(layout.name, L"HD 2");
    // The packaged layout was the active one. The import clears the flag, which keeps lay_main as
    // the active layout of the collection.
    EXPECT_FALSE(layout.is_active);
    EXPECT_EQ(layout.collection_id, L"col_main");
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the id begins with "lay".
    EXPECT_EQ(layout.id.rfind(L"lay", 0), 0u);
    EXPECT_EQ(FindLayoutById(before, layout.id), nullptr);
    ASSERT_EQ(after.layouts.size(), before.layouts.size() + 1);
    EXPECT_EQ(after.layouts.back(), layout);
    // The other layouts keep their flags.
    EXPECT_TRUE(FindLayoutById(after, L"lay_main")->is_active);
    EXPECT_EQ(after.collections, before.collections);
    // Every item of the collection has a state on the new layout.
    for (const SceneItemRecord& item : after.scene_items)
    {
        // Items of other collections are skipped, since the new layout belongs to col_main and
        // owes them no state.
        if (SceneBelongsToCollection(after, item.scene_id, L"col_main"))
        {
            EXPECT_NE(FindSceneItemLayoutStateForRenderContext(after, layout.id, item), nullptr)
                << std::string(item.id.begin(), item.id.end());
        }
    }
}

TEST_F(LayoutPackages, WithoutACollectionThePackageBecomesANewActiveCollection)
{
    Start();
    const DomainSnapshot before = State();
    const DomainSnapshot package = Package(L"lay_second");
    LayoutRecord layout;
    // An empty collection id asks for a new collection made from the package instead of a layout
    // added to an existing one.
    const CoreResult result = session_.ImportLayoutPackageSnapshot(L"", package, layout);
    ASSERT_TRUE(Succeeds(result));
    const DomainSnapshot after = State();
    ASSERT_EQ(after.collections.size(), before.collections.size() + 1);
    const CollectionRecord& imported = after.collections.back();
    EXPECT_TRUE(imported.is_active);
    EXPECT_EQ(layout.collection_id, imported.id);
    // The name stays "Second" without a number, although col_main has a layout of that name: names
    // need to be free within the new collection only.
    EXPECT_EQ(layout.name, L"Second");
    EXPECT_FALSE(FindCollectionById(after, L"col_main")->is_active);
    // What the package leaves out, the new collection gets as a created one does: a
    // multiview, its channels, and replay channel scenes that show their channels.
    EXPECT_EQ(std::count_if(after.multiviews.begin(), after.multiviews.end(),
                            [&](const MultiviewRecord& multiview) { return multiview.collection_id == imported.id; }),
              1);
    EXPECT_TRUE(std::any_of(after.overlay_channels.begin(), after.overlay_channels.end(),
                            [&](const OverlayChannelRecord& channel) { return channel.collection_id == imported.id; }));
    EXPECT_TRUE(std::any_of(after.underlay_channels.begin(), after.underlay_channels.end(),
                            [&](const UnderlayChannelRecord& channel) { return channel.collection_id == imported.id; }));
    // The package carries the replay channel scenes without their items, so the items found here
    // must have been made during the import.
    for (const SceneRecord& scene : after.scenes)
    {
        if (scene.collection_id == imported.id && scene.scene_type == kSceneTypeManagedChannel)
        {
            EXPECT_TRUE(std::any_of(after.scene_items.begin(), after.scene_items.end(),
                                    [&](const SceneItemRecord& item) { return item.scene_id == scene.id; }))
                << std::string(scene.name.begin(), scene.name.end());
        }
    }
    EXPECT_TRUE(Succeeds(ValidateWorkspaceState(after)));
}

TEST_F(LayoutPackages, ARefusedImportLeavesTheWorkspaceAndTheLayoutUntouched)
{
    Start();
    // A valid package plus a second layout with its own id and name. The two do not clash, so the
    // refusal comes from a package that holds more than one layout.
    DomainSnapshot twoLayouts = Package(L"lay_main");
    LayoutRecord extra = twoLayouts.layouts.front();
    extra.id = L"lay_extra";
    extra.name = L"Extra";
    twoLayouts.layouts.push_back(extra);
    const struct
    {
        const wchar_t* collection;
        const DomainSnapshot package;
        CoreErrorCode code;
        const wchar_t* key;
    } refused[] = {
        {L"col_main", twoLayouts, kBadData, L"native.3923816fed8ebcf9"},
        {L"col_gone", Package(L"lay_main"), kMissing, L"native.24cbc77f333a8d65"},
    };
    for (const auto& c : refused)
    {
        LayoutRecord layout;
        // Filled beforehand so that the comparison below proves the record is reset on a refusal
        // and not merely left alone.
        layout.id = L"stale";
        EXPECT_TRUE(FailsWith(session_.ImportLayoutPackageSnapshot(c.collection, c.package, layout), c.code, c.key))
            << static_cast<int>(&c - refused);
        EXPECT_EQ(layout, LayoutRecord{});
    }
    EXPECT_TRUE(Unchanged());
}

// The package brings two replay channel scenes and the target workspace has its own. The count at
// the end must be two; four would mean that they were added instead of matched.
TEST_F(LayoutPackages, AWrittenPackageImportsIntoAnotherWorkspace)
{
    Start();
    Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "second.oxlayout";
    ASSERT_TRUE(Succeeds(session_.ExportLayoutPackage(L"lay_second", file)));
    EXPECT_TRUE(Unchanged());

    WorkspaceSession other;
    // This workspace also has a collection called col_main, which is the target of the import. It
    // has no layout called "Second", so the name is kept as it is.
    const DomainSnapshot otherBefore = Testing::MinimalValidWorkspace();
    other.RestoreSnapshot(otherBefore);
    LayoutRecord layout;
    ASSERT_TRUE(Succeeds(other.ImportLayoutPackage(L"col_main", file, layout)));
    const DomainSnapshot after = other.Snapshot();
    EXPECT_EQ(layout.name, L"Second");
    EXPECT_FALSE(layout.is_active);
    EXPECT_EQ(after.layouts.back(), layout);
    // The camera item came along with its state on the new layout, under new ids.
    const auto camera = std::find_if(after.scene_items.begin(), after.scene_items.end(),
                                     [&](const SceneItemRecord& item) {
                                         // The import gives the item and its source new ids, so
                                         // the item is found through the name of its source. The
                                         // null check covers items whose source id finds no
                                         // definition.
                                         const SourceDefinitionRecord* source =
                                             FindSourceDefinition(after, item.source_id);
                                         return source != nullptr && source->name == L"src_camera";
                                     });
    ASSERT_NE(camera, after.scene_items.end());
    EXPECT_NE(camera->id, L"itm_camera");
    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(after, layout.id, *camera), nullptr);
    // The replay channel scenes were matched to the workspace's own.
    EXPECT_EQ(std::count_if(after.scenes.begin(), after.scenes.end(),
                            [](const SceneRecord& scene) { return scene.scene_type == kSceneTypeManagedChannel; }),
              2);
}

TEST_F(LayoutPackages, ACollectionPackageFileIsNoLayoutPackage)
{
    Start();
    Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "collection.oxcollection";
    // The content is a proper layout cut, written by the collection writer. What the import
    // refuses is therefore the kind of file and not the data in it.
    ASSERT_TRUE(Succeeds(DomainArchive::SaveCollectionPackage(Package(L"lay_second"), file)));
    LayoutRecord layout;
    layout.id = L"stale";
    const CoreResult result = session_.ImportLayoutPackage(L"col_main", file, layout);
    EXPECT_EQ(result.code, kBadData);
    EXPECT_EQ(result.message, L"Layout package header does not match the current clean-rebuild format.");
    EXPECT_EQ(layout, LayoutRecord{});
    EXPECT_TRUE(Unchanged());

    // A file that does not exist fails as well. No particular code is expected, just a failure
    // that leaves the layout record and the session alone.
    EXPECT_TRUE(session_.ImportLayoutPackage(L"col_main", folder.Path() / "missing.oxlayout", layout).Failed());
    EXPECT_EQ(layout, LayoutRecord{});
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
