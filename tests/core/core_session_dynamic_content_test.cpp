// Dynamic content groups, items and media templates through an opened core session over
// a real database in a temporary data root, with real files for the media items.

#include "tests/core/core_session_fixture.h"

#include "foundation/text/Paths.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "tests/core/support/N_UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;
using Op = DynamicContentGroupOperation;

namespace fs = std::filesystem;

// Casts each wchar_t to a single char, so only ASCII text comes through intact. The callers in
// these tests pass source and record ids that are spliced into SQL text for Value.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The id doubles as the name, which lets the tests refer to a source by one string. The type must
// be registered in SourceTypeRegistry, because the lookup result is dereferenced at once to fill
// provider_key.
void AddSource(DomainSnapshot& workspace, const wchar_t* id, SourceType type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col_main";
    source.name = id;
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.provider_key = std::wstring(SourceTypeRegistry::FindByValue(source.source_type_value)->name);
    workspace.source_definitions.push_back(source);
}

// Appends to the end of col_main's scenes: the display order is the number of scenes already in
// the snapshot, so the order of the AddScene calls is the order of the scenes.
void AddScene(DomainSnapshot& workspace, const wchar_t* id, const wchar_t* name, std::int32_t type = kSceneTypeOrdinary)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col_main";
    scene.name = name;
    scene.scene_type = type;
    scene.display_order = static_cast<std::int64_t>(workspace.scenes.size());
    workspace.scenes.push_back(scene);
}

// Adds an item together with its layout state for lay_main, keyed by the item id. The display
// order is passed in and not taken from the position in the vector, so a test can store items in
// one sequence and order them in another. An empty folder leaves the item loose, outside the
// scene's folders.
void AddItem(DomainSnapshot& workspace, const wchar_t* id, const wchar_t* scene, const wchar_t* source,
             std::int64_t order, const wchar_t* folder = L"")
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.display_order = order;
    item.gallery_group_id = folder;
    workspace.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = id;
    workspace.scene_item_layout_states.push_back(state);
}

// The owner goes into the record's source_id, whether it is a scene or a dynamic source. FoldersOf
// compares that same field with a scene id.
void AddFolder(DomainSnapshot& workspace, const wchar_t* id, const wchar_t* owner, const wchar_t* name,
               std::int64_t order)
{
    workspace.dynamic_content_groups.push_back({id, owner, name, order});
}

// ---- Groups and folders ----

class CoreContentGroups : public CoreSessionTest
{
protected:
    // "From" holds the folders News (two items) and Sport (one item); the main scene
    // already has a folder "news"; "Single" is an empty single-source scene.
    static DomainSnapshot Workspace()
    {
        // Each scene's folders take orders from 0 up, and dcg_main_news differs from dcg_news only
        // in letter case and owner, which sets up the name match on import. Sources must exist
        // before the items that name them only in the sense of one finished snapshot; nothing is
        // opened until a test passes it to OpenSeeded.
        DomainSnapshot workspace = MinimalValidWorkspace();
        AddSource(workspace, L"src_red", SourceType::Solid);
        AddSource(workspace, L"src_blue", SourceType::Solid);
        AddSource(workspace, L"src_text", SourceType::DynamicText);
        AddScene(workspace, L"scn_from", L"From");
        AddScene(workspace, L"scn_single", L"Single", kSceneTypeSingleSource);
        AddFolder(workspace, L"dcg_news", L"scn_from", L"News", 0);
        AddFolder(workspace, L"dcg_sport", L"scn_from", L"Sport", 1);
        AddFolder(workspace, L"dcg_empty", L"scn_from", L"Empty", 2);
        AddFolder(workspace, L"dcg_main_news", L"scn_main", L"news", 0);
        // The item with order 2 is added before the one with order 1 on purpose. A copy that
        // followed vector order would show "src_blue src_red", while the tests expect "src_red
        // src_blue".
        AddItem(workspace, L"itm_b", L"scn_from", L"src_blue", 2, L"dcg_news");
        AddItem(workspace, L"itm_a", L"scn_from", L"src_red", 1, L"dcg_news");
        AddItem(workspace, L"itm_s", L"scn_from", L"src_red", 3, L"dcg_sport");
        AddItem(workspace, L"itm_loose", L"scn_from", L"src_blue", 4);
        return workspace;
    }

    // Shortens the session call by giving the arguments most cases leave out a default. The
    // meaning of group and ids follows the operation: a rename, delete or assign takes a folder id
    // as group, while an import takes the scene to copy from as group and the folders to copy as
    // ids, with an empty list standing for them all.
    CoreResult Mutate(Op op, const std::wstring& container, const std::wstring& group, const std::wstring& name = L"",
                      const std::vector<std::wstring>& ids = {}, const std::wstring& anchor = L"", bool after = false)
    {
        return core_->MutateDynamicContentGroup(op, container, group, name, ids, anchor, after);
    }

    // "folder name: source ids in item order" of the scene's folders.
    std::vector<std::wstring> FoldersOf(const wchar_t* scene) const
    {
        const DomainSnapshot state = core_->DomainState();
        std::vector<std::wstring> shown;
        for (const DynamicContentGroupRecord& folder : state.dynamic_content_groups)
        {
            if (folder.source_id != scene)
            {
                continue;
            }
            // The pointers refer into the local copy named state, which outlives them. They are
            // collected first and sorted afterwards because the snapshot does not promise that
            // items are stored by display order.
            std::vector<const SceneItemRecord*> members;
            for (const SceneItemRecord& item : state.scene_items)
            {
                if (item.scene_id == scene && item.gallery_group_id == folder.id)
                {
                    members.push_back(&item);
                }
            }
            std::sort(members.begin(), members.end(),
                      [](const auto* left, const auto* right) { return left->display_order < right->display_order; });
            std::wstring line = folder.name + L":";
            for (const SceneItemRecord* member : members)
            {
                line += L" " + member->source_id;
            }
            shown.push_back(line);
        }
        return shown;
    }

    // Counts loose items as well as those in folders, so an item pasted outside a folder shows up
    // here even though FoldersOf would not list it.
    std::size_t ItemsIn(const wchar_t* scene) const
    {
        const DomainSnapshot state = core_->DomainState();
        return static_cast<std::size_t>(std::count_if(state.scene_items.begin(), state.scene_items.end(),
                                                      [&](const SceneItemRecord& item)
                                                      { return item.scene_id == scene; }));
    }
};

TEST_F(CoreContentGroups, EditsAreRefusedBeforeOpening)
{
    // No OpenSeeded comes first, so the session is still closed. The container would be valid in a
    // seeded workspace, which leaves the closed state as the reason for the refusal.
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"scn_main", L"", L"News"), CoreErrorCode::NotOpen,
                          L"dynamic.group.error.coreUnavailable"));
}

TEST_F(CoreContentGroups, AGroupEditIsSavedAndUndoable)
{
    OpenSeeded(Workspace());
    // The container here is a text source and not a scene, so this also shows that a source can
    // own groups. The row is then read through SQL, which proves the edit reached the database and
    // not just the state in memory.
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"src_text", L"", L"Quotes")));
    EXPECT_EQ(Value("SELECT name FROM core_dynamic_content_groups WHERE source_id = 'src_text';"), "Quotes");
    // Failures of the group rules come back unchanged and commit nothing.
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"src_none", L"", L"Quotes"), CoreErrorCode::NotFound,
                          L"dynamic.group.error.source"));
    // The seeding leaves no undo step and the refused create adds none, so the one step is the
    // successful create. The undo below therefore removes "Quotes".
    EXPECT_EQ(UndoDepth(), 1);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_dynamic_content_groups WHERE source_id = 'src_text';"), "0");
}

TEST_F(CoreContentGroups, AnAnchorOutsideAnAssignUndoesTheGroupChange)
{
    OpenSeeded(Workspace());
    const DomainSnapshot before = core_->DomainState();
    // Each case would be a valid edit without an anchor: the names are new and the folder and
    // scene ids exist. Only the anchor itm_a, passed in the loop below, makes them fail, which
    // ties the expected error to the anchor rule.
    const struct
    {
        Op op;
        const wchar_t* container;
        const wchar_t* group;
        const wchar_t* name;
    } cases[] = {
        {Op::Create, L"scn_main", L"", L"Fresh"},
        {Op::Rename, L"scn_main", L"dcg_main_news", L"Renamed"},
        {Op::Delete, L"scn_main", L"dcg_main_news", L""},
        {Op::ImportFolders, L"scn_main", L"scn_from", L""},
        {kImportFoldersWithContent, L"scn_main", L"scn_from", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<unsigned>(c.op));
        EXPECT_TRUE(FailsWith(Mutate(c.op, c.container, c.group, c.name, {}, L"itm_a"), CoreErrorCode::InvalidArgument,
                              L"dynamic.group.reorder.selection"));
        // Both the session's domain state and the snapshot of the workspace session beneath it are
        // compared. If only one of them were rolled back, the next edit would start from a state
        // that the other does not share.
        EXPECT_EQ(core_->DomainState(), before);
        EXPECT_EQ(core_->Workspace().Snapshot(), before);
    }
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreContentGroups, AnAssignWithAnAnchorPlacesTheItemsBesideIt)
{
    DomainSnapshot workspace = Workspace();
    AddItem(workspace, L"itm_m1", L"scn_main", L"src_red", 0);
    AddItem(workspace, L"itm_m2", L"scn_main", L"src_blue", 1);
    AddItem(workspace, L"itm_m3", L"scn_main", L"src_text", 2);
    OpenSeeded(workspace);
    // Writes each main scene item as id@order, for example "itm_m1@0", and sorts by that text. Two
    // results can then be compared without depending on the order in which the snapshot stores its
    // items.
    const auto order = [&]
    {
        std::vector<std::wstring> ids;
        for (const SceneItemRecord& item : core_->DomainState().scene_items)
        {
            if (item.scene_id == L"scn_main")
            {
                ids.push_back(item.id + L"@" + std::to_wstring(item.display_order));
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<std::wstring> before = order();
    // The items start at orders 0, 1 and 2 for itm_m1, itm_m2 and itm_m3. Assigning itm_m3 with
    // itm_m1 as anchor and after set to false must do two things: put it in the news folder and
    // move it ahead of itm_m1.
    ASSERT_TRUE(Succeeds(Mutate(Op::Assign, L"scn_main", L"dcg_main_news", L"", {L"itm_m3"}, L"itm_m1", false)));
    EXPECT_EQ(FoldersOf(L"scn_main"), std::vector<std::wstring>{L"news: src_text"});
    // The dragged item now comes before its anchor.
    const DomainSnapshot state = core_->DomainState();
    std::int64_t m1 = 0;
    std::int64_t m3 = 0;
    // Each variable keeps its value until the loop meets its own id, so one pass fetches both
    // orders. Only their relation is checked below, which leaves the session free to renumber the
    // items as it likes.
    for (const SceneItemRecord& item : state.scene_items)
    {
        m1 = item.id == L"itm_m1" ? item.display_order : m1;
        m3 = item.id == L"itm_m3" ? item.display_order : m3;
    }
    EXPECT_LT(m3, m1) << "before the anchor";
    EXPECT_NE(order(), before);
    // One commit holds both the assignment and the move.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // A single undo has to restore the orders and also empty the folder. Had the two changes been
    // committed separately, one of these two checks would still see the later or earlier half.
    EXPECT_EQ(order(), before);
    EXPECT_EQ(FoldersOf(L"scn_main"), std::vector<std::wstring>{L"news:"});
}

TEST_F(CoreContentGroups, ImportingFoldersWithContentPastesTheTopLevelItemsIntoTheirFolders)
{
    OpenSeeded(Workspace());
    // With no folder ids listed, the import takes News, Sport and Empty. The main scene gets two
    // folders more, not three, because News joins the folder already there, which keeps its own
    // spelling "news".
    ASSERT_TRUE(Succeeds(Mutate(kImportFoldersWithContent, L"scn_main", L"scn_from")));
    // "News" lands in the existing "news" folder (letter case folded); items in their order.
    EXPECT_EQ(FoldersOf(L"scn_main"),
              (std::vector<std::wstring>{L"news: src_red src_blue", L"Sport: src_red", L"Empty:"}));
    // The loose item is no folder's and stays behind; the source scene is unchanged.
    EXPECT_EQ(ItemsIn(L"scn_main"), 3u);
    // Comparing the source scene's folders shows that the items are copied and not moved. The same
    // sources appear in both scenes afterwards, since the pasted items refer to the existing
    // sources.
    EXPECT_EQ(FoldersOf(L"scn_from"),
              (std::vector<std::wstring>{L"News: src_red src_blue", L"Sport: src_red", L"Empty:"}));
    // All three pasted items must carry a folder id in the database: two from News and one from
    // Sport. A paste that lost the folder would still satisfy the item count above but not this
    // query.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_scene_items WHERE scene_id = 'scn_main' AND gallery_group_id <> '';"),
              "3");
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // One undo takes away the two new folders and the three pasted items together, while the
    // seeded "news" folder stays because it was there before the import.
    EXPECT_EQ(FoldersOf(L"scn_main"), std::vector<std::wstring>{L"news:"});
    EXPECT_EQ(ItemsIn(L"scn_main"), 0u);
}

TEST_F(CoreContentGroups, ImportingOnlyListedFoldersCopiesOnlyTheirItems)
{
    OpenSeeded(Workspace());
    ASSERT_TRUE(Succeeds(Mutate(kImportFoldersWithContent, L"scn_main", L"scn_from", L"", {L"dcg_sport"})));
    // The seeded "news" stays empty although the source scene has a News folder with two items,
    // because only dcg_sport was listed. No "Empty" folder appears either.
    EXPECT_EQ(FoldersOf(L"scn_main"), (std::vector<std::wstring>{L"news:", L"Sport: src_red"}));
    // Folders holding no top-level item are created and committed with nothing pasted.
    ASSERT_TRUE(Succeeds(Mutate(kImportFoldersWithContent, L"From", L"scn_main", L"", {L"dcg_main_news"})));
    EXPECT_EQ(FoldersOf(L"scn_from"),
              (std::vector<std::wstring>{L"News: src_red src_blue", L"Sport: src_red", L"Empty:"}));
}

TEST_F(CoreContentGroups, ASingleSourceSceneTakesOneImportedItemOnly)
{
    OpenSeeded(Workspace());
    const DomainSnapshot before = core_->DomainState();
    // Two items for a scene that holds one: refused whole, no folder left behind.
    EXPECT_TRUE(FailsWith(Mutate(kImportFoldersWithContent, L"scn_single", L"scn_from", L"", {L"dcg_news"}),
                          CoreErrorCode::InvalidState, L"normal.content.folder.import.contentUnavailable"));
    EXPECT_EQ(core_->DomainState(), before);
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_dynamic_content_groups WHERE source_id = 'scn_single';"), "0");

    ASSERT_TRUE(Succeeds(Mutate(kImportFoldersWithContent, L"scn_single", L"scn_from", L"", {L"dcg_sport"})));
    EXPECT_EQ(FoldersOf(L"scn_single"), std::vector<std::wstring>{L"Sport: src_red"});
    // Once it holds an item, not even one more fits.
    EXPECT_TRUE(FailsWith(Mutate(kImportFoldersWithContent, L"scn_single", L"scn_from", L"", {L"dcg_sport"}),
                          CoreErrorCode::InvalidState, L"normal.content.folder.import.contentUnavailable"));
    EXPECT_EQ(FoldersOf(L"scn_single"), std::vector<std::wstring>{L"Sport: src_red"});
    // Folders without items still go in.
    ASSERT_TRUE(Succeeds(Mutate(kImportFoldersWithContent, L"scn_single", L"scn_from", L"", {L"dcg_empty"})));
    EXPECT_EQ(FoldersOf(L"scn_single"), (std::vector<std::wstring>{L"Sport: src_red", L"Empty:"}));
}

TEST_F(CoreContentGroups, AFolderImportThatCannotBeSavedLeavesNoFolderOrItem)
{
    OpenSeeded(Workspace());
    const DomainSnapshot before = core_->DomainState();
    // Only writes to the item table are refused, so the folder rows can still be written before
    // the save fails. That makes the test cover the harder case, where part of the commit must be
    // taken back.
    RefuseWritesTo("core_scene_items");
    EXPECT_TRUE(Mutate(kImportFoldersWithContent, L"scn_main", L"scn_from").Failed());
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(core_->DomainState(), before);
    // The one row left is the seeded dcg_main_news. A higher number would mean that new folders
    // stayed in the database after their items failed to save.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_dynamic_content_groups WHERE source_id = 'scn_main';"), "1");
    EXPECT_EQ(UndoDepth(), 0);
}

// ---- Items ----

class CoreContentItems : public CoreSessionTest
{
protected:
    // The folder is made in the constructor because CoreMediaTemplates already creates a file
    // during SetUp. The base class, with root_, is fully built by the time this body runs.
    CoreContentItems() { fs::create_directories(Media()); }

    static DomainSnapshot Workspace()
    {
        DomainSnapshot workspace = MinimalValidWorkspace();
        AddSource(workspace, L"src_media", SourceType::DynamicMedia);
        AddSource(workspace, L"src_text", SourceType::DynamicText);
        return workspace;
    }

    fs::path Media() const { return root_.Path() / "media"; }
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete when the path is returned. Every file gets the same text whatever its
    // extension, so files made here can be told apart by name or identity but not by content.
    fs::path MakeFile(const char* name) const
    {
        const fs::path path = Media() / name;
        std::ofstream(path) << "orvex";
        return path;
    }

    // Text items "a", "b", ... of the text source, one commit each.
    std::vector<std::wstring> AddTexts(std::initializer_list<const wchar_t*> texts)
    {
        std::vector<std::wstring> ids;
        for (const wchar_t* text : texts)
        {
            DynamicContentItemRecord item;
            EXPECT_TRUE(Succeeds(core_->AddDynamicContentItem(L"src_text", kDynamicContentText, {}, text, item)));
            ids.push_back(item.id);
        }
        return ids;
    }

    // The texts (or file names) of the source's items in list order, the active one marked.
    std::vector<std::wstring> Listed(const wchar_t* source)
    {
        std::vector<DynamicContentItemRecord> items;
        EXPECT_TRUE(Succeeds(core_->ReadDynamicContentItems(source, items)));
        std::vector<std::wstring> shown;
        for (const DynamicContentItemRecord& item : items)
        {
            std::wstring label = item.content_path.empty()
                                     ? item.text_content
                                     : Paths::ToWideText(Paths::FromWideText(item.content_path).filename());
            shown.push_back(label + (item.is_active_for_source ? L"*" : L""));
        }
        return shown;
    }

    // Reads the active item straight from the database, as a check on what Listed gets from the
    // session. NULLIF turns an empty text into NULL so that COALESCE moves on to the path.
    // GROUP_CONCAT joins all matches, so a second active row would change the result, and the
    // outer COALESCE gives an empty string when none is active.
    std::string StoredActive(const wchar_t* source) const
    {
        return Value("SELECT COALESCE(GROUP_CONCAT(COALESCE(NULLIF(text_content, ''), content_path)), '') FROM "
                     "core_dynamic_content_items WHERE source_id = '" +
                     Narrow(source) + "' AND is_active_for_source = 1;");
    }
};

TEST_F(CoreContentItems, EveryOperationIsRefusedBeforeOpening)
{
    std::vector<DynamicContentItemRecord> items;
    DynamicContentItemRecord item;
    std::uint64_t duplicates = 0;
    // The calls run while this array is being built, all on a session that was never opened; the
    // loop below only checks the stored results. The single and the list form share one message
    // key both for deleting and for reordering.
    const struct
    {
        const char* operation;
        CoreResult result;
        const wchar_t* key;
    } cases[] = {
        {"read", core_->ReadDynamicContentItems(L"src_text", items), L"native.1f2c63f0e8220a8f"},
        {"add", core_->AddDynamicContentItem(L"src_text", kDynamicContentText, {}, L"a", item),
         L"native.fffd2ae74fcabe64"},
        {"batch", core_->AddDynamicContentItems(L"src_media", 2, {"a.png"}, items, duplicates, nullptr, true),
         L"native.CoreSession.d4dbc1f90201"},
        {"update", core_->UpdateDynamicContentItem(L"dci_a", 1, {}, L"a", item), L"native.CoreSession.96ec4d799bf2"},
        {"range", core_->UpdateDynamicVideoContentRange(L"dci_a", 0, 1, item), L"native.CoreSession.063e56696c6a"},
        {"delete one", core_->DeleteDynamicContentItem(L"dci_a"), L"native.CoreSession.69e6787c03ac"},
        {"delete", core_->DeleteDynamicContentItems({L"dci_a"}), L"native.CoreSession.69e6787c03ac"},
        {"activate", core_->SetDynamicContentItemActive(L"src_text", L"dci_a"), L"native.CoreSession.fd05e5c6a306"},
        {"step", core_->StepDynamicContentItem(L"src_text", true, true), L"native.CoreSession.90069febe2ac"},
        {"reorder one", core_->ReorderDynamicContentItem(L"src_text", L"dci_a", L"dci_b", 1),
         L"native.CoreSession.f5ef77b9d28c"},
        {"reorder", core_->ReorderDynamicContentItems(L"src_text", {L"dci_a"}, L"dci_b", 1),
         L"native.CoreSession.f5ef77b9d28c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        EXPECT_TRUE(FailsWith(c.result, CoreErrorCode::NotOpen, c.key));
    }
}

TEST_F(CoreContentItems, ABatchWhoseFirstFileIsListedAddsTheRestAndActivatesTheListedItem)
{
    const fs::path first = MakeFile("first.png");
    const fs::path second = MakeFile("second.png");
    const fs::path clip = MakeFile("clip.mp4");
    // Another name of the first file: the source knows it under this one.
    const fs::path linked = Media() / "linked.png";
    // A hard link gives the same file a second path, so a comparison of paths would treat
    // first.png as new. The batch must recognise it by the identity of the file.
    fs::create_hard_link(first, linked);
    OpenSeeded(Workspace());
    DynamicContentItemRecord existing;
    ASSERT_TRUE(Succeeds(core_->AddDynamicContentItem(L"src_media", kDynamicContentImage, linked, L"", existing)));

    std::vector<DynamicContentItemRecord> added;
    // The odd starting value shows that the call sets the count instead of adding to it: the
    // expected result is 1, not 100.
    std::uint64_t duplicates = 99;
    ASSERT_TRUE(Succeeds(core_->AddDynamicContentItems(L"src_media", kDynamicContentImageOrVideo, {first, second, clip},
                                                       added, duplicates, nullptr, true)));
    EXPECT_EQ(duplicates, 1u);
    // Only second.png and clip.mp4 are new. They hold the same bytes as first.png, so being
    // counted as added also shows that equal content alone does not make a duplicate.
    ASSERT_EQ(added.size(), 2u);
    // The activation follows the first file of the request even though that file was not added. As
    // first.png is the listed linked.png, the star lands on the old item and not on second.png,
    // the first one really added.
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::wstring>{L"linked.png*", L"second.png", L"clip.mp4"}));
    EXPECT_EQ(StoredActive(L"src_media"), Paths::ToUtf8Text(linked));
    // The batch and the activation are one step.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // The undo removes both added files and the star. linked.png itself stays, as it was added in
    // its own earlier step, and it has no star because adding it did not activate it.
    EXPECT_EQ(Listed(L"src_media"), std::vector<std::wstring>{L"linked.png"});
}

TEST_F(CoreContentItems, ABatchWithoutActivationActivatesNothingAndANewFirstFileIsActivated)
{
    const fs::path one = MakeFile("one.png");
    const fs::path two = MakeFile("two.png");
    OpenSeeded(Workspace());
    std::vector<DynamicContentItemRecord> added;
    std::uint64_t duplicates = 0;
    ASSERT_TRUE(Succeeds(
        core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {one}, added, duplicates, nullptr, false)));
    EXPECT_EQ(Listed(L"src_media"), std::vector<std::wstring>{L"one.png"});
    ASSERT_TRUE(Succeeds(
        core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {two}, added, duplicates, nullptr, true)));
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::wstring>{L"one.png", L"two.png*"}));
    // All files already listed and no activation: nothing to commit.
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {one, two}, added,
                                                       duplicates, nullptr, false)));
    // The added list still held the item from the batch before, so finding it empty shows that the
    // call clears its output. Nothing to add counts as success, with both files reported as
    // duplicates and no undo step made.
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(duplicates, 2u);
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(CoreContentItems, ACancelledBatchAddsAndCommitsNothing)
{
    const fs::path one = MakeFile("one.png");
    OpenSeeded(Workspace());
    // The flag is already set when the batch starts, so cancellation is tested without any timing
    // between threads. A cancelled batch reports success, and the caller can only tell from the
    // empty list that nothing was added.
    const auto cancel = std::make_shared<std::atomic<bool>>(true);
    // Both settings are tried because activation is a change of its own. With a new file and
    // nothing added there is no item to activate, so that path must not commit either.
    for (const bool activate : {false, true})
    {
        std::vector<DynamicContentItemRecord> added;
        std::uint64_t duplicates = 0;
        ASSERT_TRUE(Succeeds(core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {one}, added, duplicates,
                                                           cancel, activate)));
        EXPECT_TRUE(added.empty());
    }
    EXPECT_TRUE(Listed(L"src_media").empty());
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreContentItems, AnUnreadableFileEndsTheBatchWithNothingAdded)
{
    const fs::path good = MakeFile("good.png");
    const fs::path closed = Media() / "closed";
    fs::create_directories(closed);
    std::ofstream(closed / "hidden.png") << "orvex";
    OpenSeeded(Workspace());
    // Leaves the folder open to its owner alone. The permissions are narrowed only after the file
    // inside has been written.
    fs::permissions(closed, fs::perms::owner_all);
    std::vector<DynamicContentItemRecord> added;
    std::uint64_t duplicates = 0;
    CoreResult result;
    {
        // The guard lives only for the batch call, so the checks and the cleanup of the temporary
        // folder run after it is gone. The result is declared outside the block to survive it.
        const Testing::UnprivilegedFileAccess unprivileged;
        result = core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {good, closed / "hidden.png"}, added,
                                               duplicates, nullptr, true);
    }
    // good.png comes first in the request and could be read, so a batch that kept what it had so
    // far would list it. The expected outcome is one storage error and an untouched list.
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::StorageFailed, L"native.63811762411ba4c1"));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(Listed(L"src_media").empty());
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreContentItems, ABatchThatCannotBeSavedHandsBackNoItems)
{
    const fs::path one = MakeFile("one.png");
    const fs::path two = MakeFile("two.png");
    OpenSeeded(Workspace());
    RefuseWritesTo("core_dynamic_content_items");
    for (const bool activate : {false, true})
    {
        SCOPED_TRACE(activate);
        std::vector<DynamicContentItemRecord> added;
        std::uint64_t duplicates = 0;
        EXPECT_TRUE(core_->AddDynamicContentItems(L"src_media", kDynamicContentImage, {one, two}, added, duplicates,
                                                  nullptr, activate)
                        .Failed());
        // Items may have been built before the save failed. Handing them back would give the
        // caller ids that exist nowhere, so the list must be empty, as must the copy held by the
        // workspace session.
        EXPECT_TRUE(added.empty());
        EXPECT_TRUE(core_->Workspace().Snapshot().dynamic_content_items.empty());
    }
    // Lifted so that the closing checks run on a table in its normal state; the empty list then
    // shows that nothing was stored during either attempt.
    AllowWritesTo("core_dynamic_content_items");
    EXPECT_TRUE(Listed(L"src_media").empty());
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreContentItems, StepsMoveTheActiveItemAndWrapOnlyWhenAsked)
{
    OpenSeeded(Workspace());
    EXPECT_TRUE(FailsWith(core_->StepDynamicContentItem(L"src_text", true, true), CoreErrorCode::NotFound,
                          L"native.e00016ca4d68e10b"));
    const std::vector<std::wstring> ids = AddTexts({L"a", L"b", L"c"});
    // Index 0 is a, 1 is b and 2 is c. With nothing active, a forward step picks the first item
    // and a backward step the last, even without wrapping. At either end the step stays put unless
    // wrap is set, in which case it goes to the other end.
    const struct
    {
        int active; // index, -1 for none
        bool forward;
        bool wrap;
        std::vector<std::wstring> listed;
    } cases[] = {
        {-1, true, false, {L"a*", L"b", L"c"}}, {-1, false, false, {L"a", L"b", L"c*"}},
        {0, true, false, {L"a", L"b*", L"c"}},  {1, false, false, {L"a*", L"b", L"c"}},
        {2, true, false, {L"a", L"b", L"c*"}},  {2, true, true, {L"a*", L"b", L"c"}},
        {0, false, false, {L"a*", L"b", L"c"}}, {0, false, true, {L"a", L"b", L"c*"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.active << (c.forward ? " forward" : " backward")
                                        << (c.wrap ? " wrap" : ""));
        // An empty id clears the active item, which is how the two cases with -1 are set up. The
        // depth is read after this call, so the check below counts the step alone.
        ASSERT_TRUE(Succeeds(core_->SetDynamicContentItemActive(L"src_text", c.active < 0 ? L"" : ids[c.active])));
        const int depth = UndoDepth();
        ASSERT_TRUE(Succeeds(core_->StepDynamicContentItem(L"src_text", c.forward, c.wrap)));
        EXPECT_EQ(Listed(L"src_text"), c.listed);
        // True just where a step has nowhere to go: forward from index 2 or backward from index 0,
        // without wrap. Such a step succeeds without a commit. For -1 forward the middle test is
        // false, so one new undo step is expected.
        const bool stays = !c.wrap && c.active >= 0 && c.active == (c.forward ? 2 : 0);
        EXPECT_EQ(UndoDepth(), depth + (stays ? 0 : 1));
    }
    const std::string stored = StoredActive(L"src_text");
    EXPECT_EQ(stored, "c");
}

TEST_F(CoreContentItems, SeveralItemsMovedBesideATargetKeepTheirOrder)
{
    OpenSeeded(Workspace());
    const std::vector<std::wstring> ids = AddTexts({L"a", L"b", L"c", L"d", L"e"});
    // The selections are given out of list order to show that the list order wins. In the first
    // case d, a and b are moved after e: c and e remain, and the moved items follow as a, b, d. In
    // the second, e, b and d go before a and arrive as b, d, e.
    const struct
    {
        std::vector<std::wstring> moved;
        std::wstring target;
        ScenePanelDropPlacement placement;
        std::vector<std::wstring> listed;
    } cases[] = {
        {{ids[3], ids[0], ids[1]}, ids[4], kScenePanelDropAfter, {L"c", L"e", L"a", L"b", L"d"}},
        {{ids[4], ids[1], ids[3]}, ids[0], kScenePanelDropBefore, {L"b", L"d", L"e", L"a", L"c"}},
        {{ids[2]}, ids[0], kScenePanelDropBefore, {L"c", L"a", L"b", L"d", L"e"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.listed.front());
        ASSERT_TRUE(Succeeds(core_->ReorderDynamicContentItems(L"src_text", c.moved, c.target, c.placement)));
        EXPECT_EQ(Listed(L"src_text"), c.listed);
        // Takes the list back to a to e, which the next case relies on. It also shows that moving
        // several items is one step, as a single undo is enough to restore them all.
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
        EXPECT_EQ(Listed(L"src_text"), (std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e"}));
    }
}

TEST_F(CoreContentItems, ABadSelectionMovesNothing)
{
    OpenSeeded(Workspace());
    const std::vector<std::wstring> ids = AddTexts({L"a", L"b", L"c"});
    const std::vector<std::wstring> tooMany(4097, ids[0]);
    // A null shown means that only the error code is checked, for the failures whose message comes
    // from the workspace session. The other cases fail on the selection itself and have their
    // message key checked as well.
    const struct
    {
        const char* name;
        std::vector<std::wstring> moved;
        std::wstring target;
        ScenePanelDropPlacement placement;
        CoreErrorCode code;
        const wchar_t* shown;
    } cases[] = {
        {"empty",
         {},
         ids[2],
         kScenePanelDropAfter,
         CoreErrorCode::InvalidArgument,
         L"native.dynamicContent.reorder.selection.invalid"},
        {"target dragged",
         {ids[0], ids[2]},
         ids[2],
         kScenePanelDropAfter,
         CoreErrorCode::InvalidArgument,
         L"native.dynamicContent.reorder.selection.invalid"},
        {"twice",
         {ids[0], ids[0]},
         ids[2],
         kScenePanelDropAfter,
         CoreErrorCode::InvalidArgument,
         L"native.dynamicContent.reorder.selection.invalid"},
        {"too many", tooMany, ids[2], kScenePanelDropAfter, CoreErrorCode::InvalidArgument,
         L"native.dynamicContent.reorder.selection.invalid"},
        {"unknown item",
         {ids[0], L"dci_none"},
         ids[2],
         kScenePanelDropAfter,
         CoreErrorCode::NotFound,
         L"native.dynamicContent.reorder.selection.missing"},
        {"other source",
         {ids[0]},
         ids[2],
         kScenePanelDropAfter,
         CoreErrorCode::NotFound,
         L"native.dynamicContent.reorder.selection.missing"},
        // The workspace session refuses these on the first move; nothing stays moved.
        {"unknown target", {ids[0], ids[1]}, L"dci_none", kScenePanelDropAfter, CoreErrorCode::NotFound, nullptr},
        {"placement", {ids[0], ids[1]}, ids[2], 3, CoreErrorCode::InvalidArgument, nullptr},
    };
    // Taken once, after the three texts were added, and compared after every case. A case that
    // changed anything would therefore also make the cases after it fail.
    const DomainSnapshot before = core_->DomainState();
    const int depth = UndoDepth();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This one case passes a valid item of src_text under the id of src_media. The item
        // exists, so its refusal as missing shows that the selection is looked up within the given
        // source.
        const wchar_t* source = std::string_view(c.name) == "other source" ? L"src_media" : L"src_text";
        const CoreResult result = core_->ReorderDynamicContentItems(source, c.moved, c.target, c.placement);
        EXPECT_EQ(result.code, c.code);
        if (c.shown != nullptr)
        {
            EXPECT_TRUE(FailsWith(result, c.code, c.shown));
        }
        // This matters most for the unknown target and the bad placement, which are noticed only
        // once the moving has begun. Both states must match, so a move tried in the workspace
        // session has to be taken back there too.
        EXPECT_EQ(core_->DomainState(), before);
        EXPECT_EQ(core_->Workspace().Snapshot(), before);
    }
    EXPECT_EQ(UndoDepth(), depth);
    // One item moved onto itself is the same selection fault.
    EXPECT_TRUE(FailsWith(core_->ReorderDynamicContentItem(L"src_text", ids[0], ids[0], kScenePanelDropBefore),
                          CoreErrorCode::InvalidArgument, L"native.dynamicContent.reorder.selection.invalid"));
}

TEST_F(CoreContentItems, TheFramedEditsCommitAndReportTheirRecords)
{
    const fs::path clip = MakeFile("clip.mp4");
    OpenSeeded(Workspace());
    DynamicContentItemRecord video;
    ASSERT_TRUE(Succeeds(core_->AddDynamicContentItem(L"src_media", kDynamicContentVideo, clip, L"", video)));
    DynamicContentItemRecord ranged;
    ASSERT_TRUE(Succeeds(core_->UpdateDynamicVideoContentRange(video.id, 1000, 5000, ranged)));
    // The record handed back must carry the new range, and the query after it checks the stored
    // columns. The two are separate outputs, so each needs its own check.
    EXPECT_EQ(ranged.video_out_point_nanoseconds, 5000);
    EXPECT_EQ(Value("SELECT video_in_point_nanoseconds || '-' || video_out_point_nanoseconds FROM "
                    "core_dynamic_content_items WHERE id = '" +
                    Narrow(video.id) + "';"),
              "1000-5000");
    const std::vector<std::wstring> texts = AddTexts({L"a"});
    DynamicContentItemRecord updated;
    ASSERT_TRUE(Succeeds(core_->UpdateDynamicContentItem(texts[0], kDynamicContentText, {}, L"z", updated)));
    EXPECT_EQ(Listed(L"src_text"), std::vector<std::wstring>{L"z"});
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicContentItem(texts[0])));
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicContentItems({video.id})));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_dynamic_content_items;"), "0");
    // Refusals of the workspace session come back unchanged and commit nothing.
    EXPECT_EQ(core_->UpdateDynamicContentItem(L"dci_none", kDynamicContentText, {}, L"z", updated).code,
              CoreErrorCode::NotFound);
    // Counts the add of the clip, its range, the add of the text, its update and the two deletes.
    // The refused update on dci_none adds no seventh step.
    EXPECT_EQ(UndoDepth(), 6);
}

// ---- Media templates ----

class CoreMediaTemplates : public CoreContentItems
{
protected:
    // Every test of this class starts with an open session, one image item and one template
    // assigned to src_media. These are two commits, so tests compare UndoDepth with a value read
    // earlier and not with a fixed number.
    void SetUp() override
    {
        OpenSeeded(Workspace());
        ASSERT_TRUE(Succeeds(
            core_->AddDynamicContentItem(L"src_media", kDynamicContentImage, MakeFile("one.png"), L"", item_)));
        ASSERT_TRUE(Succeeds(core_->AddDynamicMediaTemplate(L"src_media", L"tpl_scores", L"Scores", assignment_)));
    }

    // Limits the count to the rows of the template assigned in SetUp. It needs assignment_.id to
    // be filled, and it works only for tables with a template_instance_id column.
    std::string Count(const char* table) const
    {
        return Value(std::string("SELECT COUNT(*) FROM ") + table + " WHERE template_instance_id = '" +
                     Narrow(assignment_.id) + "';");
    }

    // Both are filled by the session in SetUp, ids included. The tests use those ids to address
    // the item and the assignment, since tpl_scores names the template and not the assignment.
    DynamicContentItemRecord item_;
    DynamicMediaTemplateRecord assignment_;
};

TEST_F(CoreMediaTemplates, EveryOperationIsRefusedBeforeOpening)
{
    // SetUp has opened the session, so it is closed again here. This covers a session that was
    // open once, whereas the item test covers one that was never opened.
    ASSERT_TRUE(Succeeds(core_->Close()));
    std::vector<DynamicMediaTemplateRecord> assignments;
    std::vector<DynamicMediaTemplateFieldValueRecord> values;
    std::vector<DynamicMediaTemplateLayoutStateRecord> states;
    DynamicMediaTemplateRecord record;
    DynamicMediaTemplateLayoutStateRecord state;
    bool visible = false;
    const DomainTransform transform{0, 0, 1, 1, 0};
    // As with the item operations, building the array runs the calls. Ids such as "dci" and "dmt"
    // match no record, so getting NotOpen and not NotFound shows that the open check comes before
    // any lookup.
    const struct
    {
        const char* operation;
        CoreResult result;
        const wchar_t* key;
    } cases[] = {
        {"read", core_->ReadDynamicMediaTemplates(L"src_media", assignments), L"native.d879712e6915c43b"},
        {"add", core_->AddDynamicMediaTemplate(L"src_media", L"t", L"n", record), L"native.8c9c33f0f1b53044"},
        {"update", core_->UpdateDynamicMediaTemplate(L"dmt", L"t", L"n", record), L"native.CoreSession.25a26f6c0693"},
        {"delete", core_->DeleteDynamicMediaTemplate(L"dmt"), L"native.CoreSession.08ac5e975e30"},
        {"read values", core_->ReadDynamicMediaTemplateFieldValues(L"dci", L"dmt", values), L"native.5c46579bbedd3a7c"},
        {"set values", core_->SetDynamicMediaTemplateFieldValues(L"dci", L"dmt", {}, true), L"native.485ad55cd8270ef5"},
        {"read visibility", core_->ReadDynamicMediaTemplateContentState(L"dci", L"dmt", visible),
         L"native.7d2258a126db0e1f"},
        {"set visibility", core_->SetDynamicMediaTemplateContentState(L"dci", L"dmt", true),
         L"native.f721b7bf257b2d2e"},
        {"read layout", core_->ReadDynamicMediaTemplateLayoutStates(L"lay_main", L"src_media", states),
         L"native.4580292906ef0328"},
        {"upsert layout",
         core_->UpsertDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", L"dmt", transform, true, state),
         L"native.22905712a1ec05b9"},
        {"set layouts", core_->SetDynamicMediaTemplateLayoutStates({state}), L"native.CoreSession.9cb639491aca"},
        {"delete layout", core_->DeleteDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", L"dmt"),
         L"native.CoreSession.4807624a1414"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        EXPECT_TRUE(FailsWith(c.result, CoreErrorCode::NotOpen, c.key));
    }
}

TEST_F(CoreMediaTemplates, NamesAreUniquePerSourceIgnoringCase)
{
    DynamicMediaTemplateRecord second;
    // Once the outer spaces and the letter case are ignored, "  sCORES " equals "Scores". The
    // template id is a different one, so only the name can cause the refusal.
    const CoreResult refused = core_->AddDynamicMediaTemplate(L"src_media", L"tpl_other", L"  sCORES ", second);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_dynamic_media_templates;"), "1");
    ASSERT_TRUE(Succeeds(core_->AddDynamicMediaTemplate(L"src_media", L"tpl_other", L"Names", second)));
    std::vector<DynamicMediaTemplateRecord> listed;
    ASSERT_TRUE(Succeeds(core_->ReadDynamicMediaTemplates(L"src_media", listed)));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].name, L"Names");
    DynamicMediaTemplateRecord renamed;
    // Renaming follows the same rule as adding: the new name belongs to the other assignment. The
    // rename to "Names 2" afterwards shows that the refusal left the record usable.
    EXPECT_EQ(core_->UpdateDynamicMediaTemplate(second.id, L"tpl_other", L"SCORES", renamed).code,
              CoreErrorCode::InvalidState);
    ASSERT_TRUE(Succeeds(core_->UpdateDynamicMediaTemplate(second.id, L"tpl_other", L"Names 2", renamed)));
    EXPECT_EQ(Value("SELECT name FROM core_dynamic_media_templates WHERE id = '" + Narrow(second.id) + "';"),
              "Names 2");
}

TEST_F(CoreMediaTemplates, LayoutTransformsMustBeFiniteWithScalesInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The third and fourth numbers are the scales. The limits apply to the size without the sign:
    // -1 is accepted as a mirror image, while -0.00005 is refused like 0.00005. The value 0.0001
    // itself is still allowed, and the tiny case is tried on each axis once.
    const struct
    {
        const char* name;
        DomainTransform transform;
        bool accepted;
    } cases[] = {
        {"tiny scale", {0, 0, 0.00005, 1, 0}, false},
        {"smallest scale", {0, 0, 0.0001, 1, 0}, true},
        {"mirrored", {0, 0, -1, 1, 0}, true},
        {"mirrored tiny", {0, 0, 1, -0.00005, 0}, false},
        {"huge scale", {0, 0, 1000001, 1, 0}, false},
        {"not a number", {nan, 0, 1, 1, 0}, false},
        {"infinite rotation", {0, 0, 1, 1, std::numeric_limits<double>::infinity()}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicMediaTemplateLayoutStateRecord stored;
        const CoreResult result = core_->UpsertDynamicMediaTemplateLayoutState(
            L"lay_main", L"src_media", assignment_.id, c.transform, true, stored);
        if (c.accepted)
        {
            ASSERT_TRUE(Succeeds(result));
            EXPECT_EQ(stored.scale_x, c.transform.scale_x);
            // The accepted cases write to the same layout, source and assignment, so the query
            // needs no filter. There are only two of them, and the scale tells them apart: -1 is
            // read back as "-1.0" and the other as "0.0001".
            EXPECT_EQ(Value("SELECT scale_x FROM core_dynamic_media_template_layout_states;"),
                      c.transform.scale_x == -1 ? "-1.0" : "0.0001");
        }
        else
        {
            EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
        }
    }
}

TEST_F(CoreMediaTemplates, DeletingAnAssignmentRemovesItsRowsInOneCommit)
{
    // This one call fills two tables: the title goes into the field values and the final false
    // into the content states as the visibility. That is why the count of content states below is
    // already 1.
    ASSERT_TRUE(Succeeds(core_->SetDynamicMediaTemplateFieldValues(
        item_.id, assignment_.id, {{item_.id, assignment_.id, L"title", L"Final", L""}}, false)));
    DynamicMediaTemplateLayoutStateRecord stored;
    ASSERT_TRUE(Succeeds(core_->UpsertDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", assignment_.id,
                                                                      {1, 2, 1, 1, 0}, true, stored)));
    EXPECT_EQ(Count("core_dynamic_media_template_field_values"), "1");
    EXPECT_EQ(Count("core_dynamic_media_template_content_states"), "1");
    EXPECT_EQ(Count("core_dynamic_media_template_layout_states"), "1");
    const int depth = UndoDepth();

    ASSERT_TRUE(Succeeds(core_->DeleteDynamicMediaTemplate(assignment_.id)));
    for (const char* table : {"core_dynamic_media_template_field_values", "core_dynamic_media_template_content_states",
                              "core_dynamic_media_template_layout_states"})
    {
        EXPECT_EQ(Count(table), "0") << table;
    }
    // Three kinds of dependent rows and the assignment itself go in a single step. With a step for
    // each table, one undo would bring back only part of them.
    EXPECT_EQ(UndoDepth(), depth + 1);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Count("core_dynamic_media_template_layout_states"), "1");
}

TEST_F(CoreMediaTemplates, VisibilityReadsVisibleUntilSetAndAnEmptyValueListStillWritesIt)
{
    // Starts as false so that the true read below must come from the call. No visibility has been
    // stored yet for this item and assignment, and that state reads as visible.
    bool visible = false;
    ASSERT_TRUE(Succeeds(core_->ReadDynamicMediaTemplateContentState(item_.id, assignment_.id, visible)));
    EXPECT_TRUE(visible);
    ASSERT_TRUE(Succeeds(core_->SetDynamicMediaTemplateFieldValues(
        item_.id, assignment_.id, {{item_.id, assignment_.id, L"title", L"Final", L""}}, true)));
    // The list replaces the stored values, so an empty one removes the title. The visibility is
    // written all the same: it was true after the call before and must now read as false.
    ASSERT_TRUE(Succeeds(core_->SetDynamicMediaTemplateFieldValues(item_.id, assignment_.id, {}, false)));
    std::vector<DynamicMediaTemplateFieldValueRecord> values;
    ASSERT_TRUE(Succeeds(core_->ReadDynamicMediaTemplateFieldValues(item_.id, assignment_.id, values)));
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(Succeeds(core_->ReadDynamicMediaTemplateContentState(item_.id, assignment_.id, visible)));
    EXPECT_FALSE(visible);
    ASSERT_TRUE(Succeeds(core_->SetDynamicMediaTemplateContentState(item_.id, assignment_.id, true)));
    // The table is read without a filter, since this test has written the state of one item and
    // one assignment only. The direct setter must change the value that the field value call
    // stored before.
    EXPECT_EQ(Value("SELECT is_visible FROM core_dynamic_media_template_content_states;"), "1");
}

TEST_F(CoreMediaTemplates, BatchLayoutStatesAreSavedTogetherOrNotAtAll)
{
    DynamicMediaTemplateLayoutStateRecord good;
    good.layout_id = L"lay_main";
    good.source_id = L"src_media";
    good.template_instance_id = assignment_.id;
    // Differs from the good record in scale_y alone, which is below the smallest scale allowed.
    // The good record is accepted on its own further down, so the failure of the pair comes from
    // this one.
    DynamicMediaTemplateLayoutStateRecord bad = good;
    bad.scale_y = 0.00005;
    const int depth = UndoDepth();
    // The good record stands first, so a session that saved records one at a time would already
    // have stored it when it reached the bad one. The count of 0 and the unchanged depth rule that
    // out.
    EXPECT_TRUE(core_->SetDynamicMediaTemplateLayoutStates({good, bad}).Failed());
    EXPECT_EQ(Count("core_dynamic_media_template_layout_states"), "0");
    EXPECT_EQ(UndoDepth(), depth);
    ASSERT_TRUE(Succeeds(core_->SetDynamicMediaTemplateLayoutStates({good})));
    std::vector<DynamicMediaTemplateLayoutStateRecord> states;
    ASSERT_TRUE(Succeeds(core_->ReadDynamicMediaTemplateLayoutStates(L"lay_main", L"src_media", states)));
    EXPECT_EQ(states.size(), 1u);
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", assignment_.id)));
    EXPECT_EQ(Count("core_dynamic_media_template_layout_states"), "0");
    // Deleting the same state again is an error and not a silent success, so a caller that may
    // delete twice has to expect NotFound.
    EXPECT_EQ(core_->DeleteDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", assignment_.id).code,
              CoreErrorCode::NotFound);
}

} // namespace
} // namespace Orvex::Native::Core
