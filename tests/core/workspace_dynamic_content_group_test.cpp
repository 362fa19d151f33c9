#include "runtime/core/workspace/DynamicContentSettings.h"
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailingRandomSource;
using Testing::FailsWith;
using Testing::Succeeds;
using Op = DynamicContentGroupOperation;

constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);
constexpr std::uint32_t kDynamicText = static_cast<std::uint32_t>(SourceType::DynamicText);
constexpr std::uint32_t kVideo = static_cast<std::uint32_t>(SourceType::Video);

constexpr wchar_t kFolderSelection[] = L"normal.content.folder.error.selection.WorkspaceSession1";
constexpr wchar_t kGroupSelection[] = L"dynamic.group.mutation.selection";
constexpr wchar_t kFolderName[] = L"normal.content.folder.error.name";
constexpr wchar_t kGroupName[] = L"dynamic.group.error.name";

class ContentGroups : public Testing::SessionTest
{
protected:
    ContentGroups()
    {
        AddSource(L"src_media", kDynamicMedia);
        AddSource(L"src_text", kDynamicText);
        AddSource(L"src_video", kVideo);
        AddItem(L"itm_media", L"src_media");
        AddItem(L"itm_text", L"src_text", L"scn_main", 1);
    }

    CoreResult Mutate(Op op, std::wstring_view owner, std::wstring_view group = {}, std::wstring_view name = {},
                      const std::vector<std::wstring>& ids = {})
    {
        return session_.MutateDynamicContentGroup(op, owner, group, name, ids);
    }

    DynamicContentGroupRecord& AddGroup(const wchar_t* id, const wchar_t* owner, const wchar_t* name,
                                        std::int64_t order)
    {
        snapshot_.dynamic_content_groups.push_back({id, owner, name, order});
        return snapshot_.dynamic_content_groups.back();
    }

    DynamicContentItemRecord& AddContent(const wchar_t* id, const wchar_t* source, std::int64_t order,
                                         const wchar_t* group = L"")
    {
        DynamicContentItemRecord item;
        item.id = id;
        item.source_id = source;
        item.text_content = std::wstring(L"text ") + id;
        item.display_order = order;
        item.group_id = group;
        snapshot_.dynamic_content_items.push_back(item);
        return snapshot_.dynamic_content_items.back();
    }

    // "name@order" of the owner's groups in model order.
    std::vector<std::wstring> GroupsOf(std::wstring_view owner) const
    {
        std::vector<std::wstring> shown;
        for (const DynamicContentGroupRecord& group : State().dynamic_content_groups)
        {
            if (group.source_id == owner)
            {
                shown.push_back(group.name + L"@" + std::to_wstring(group.display_order));
            }
        }
        return shown;
    }

    std::wstring GroupIdOf(std::wstring_view owner, std::wstring_view name) const
    {
        for (const DynamicContentGroupRecord& group : State().dynamic_content_groups)
        {
            if (group.source_id == owner && group.name == name)
            {
                return group.id;
            }
        }
        return {};
    }
};

TEST_F(ContentGroups, BlankNamesTakeTheFirstFreeDefaultOfTheOwnerKind)
{
    AddGroup(L"dcg_a", L"src_media", L"Group", 0);
    AddGroup(L"dcg_b", L"src_media", L"group 2", 1);
    LoadValid();
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"src_media", {}, L" \t")));
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"scn_main")));
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"scn_main")));
    EXPECT_EQ(GroupsOf(L"src_media"), (std::vector<std::wstring>{L"Group@0", L"group 2@1", L"Group 3@2"}));
    EXPECT_EQ(GroupsOf(L"scn_main"), (std::vector<std::wstring>{L"Folder@0", L"Folder 2@1"}));
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(ContentGroups, CreatedNamesFollowTheNameRules)
{
    struct Case
    {
        const wchar_t* owner;
        std::wstring name;
        const wchar_t* refusal; // null: accepted
        std::wstring stored;
    };
    const std::wstring longest(200, L'n');
    const Case cases[] = {
        {L"scn_main", L"default", kFolderName, {}},
        {L"scn_main", L" DEFAULT ", kFolderName, {}},
        {L"src_media", L"Default", nullptr, L"Default"},
        {L"src_text", longest, nullptr, longest},
        {L"src_text", longest + L"n", kGroupName, {}},
        {L"src_text", L"a\tb", kGroupName, {}},
        {L"scn_main", L"a\x1f", kFolderName, {}},
        {L"scn_main", L"  News  ", nullptr, L"News"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name.size());
        Load();
        const CoreResult result = Mutate(Op::Create, c.owner, {}, c.name);
        if (c.refusal == nullptr)
        {
            ASSERT_TRUE(Succeeds(result));
            EXPECT_EQ(GroupsOf(c.owner), std::vector<std::wstring>{c.stored + L"@0"});
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, c.refusal));
            EXPECT_TRUE(Unchanged());
        }
    }
}

TEST_F(ContentGroups, RenameKeepsNamesUniqueButAllowsACaseChangeOfItsOwn)
{
    AddGroup(L"dcg_a", L"src_media", L"Alpha", 0);
    AddGroup(L"dcg_b", L"src_media", L"Beta", 1);
    AddGroup(L"dcg_c", L"src_text", L"Gamma", 0);
    LoadValid();
    EXPECT_TRUE(FailsWith(Mutate(Op::Rename, L"src_media", L"dcg_a", L"BETA"), CoreErrorCode::InvalidState, kGroupName));
    EXPECT_TRUE(FailsWith(Mutate(Op::Rename, L"src_media", L"dcg_a", L"  "), CoreErrorCode::InvalidState, kGroupName));
    // A group of another owner is not found through this owner.
    EXPECT_TRUE(FailsWith(Mutate(Op::Rename, L"src_media", L"dcg_c", L"Delta"), CoreErrorCode::InvalidArgument,
                          kGroupSelection));
    EXPECT_TRUE(FailsWith(Mutate(Op::Rename, L"src_media", L"dcg_a", L"X", {L"itm"}), CoreErrorCode::InvalidArgument,
                          kGroupSelection));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::Rename, L"src_media", L"dcg_a", L" ALPHA ")));
    ASSERT_TRUE(Succeeds(Mutate(Op::Rename, L"src_text", L"dcg_c", L"Beta")));
    EXPECT_EQ(GroupsOf(L"src_media"), (std::vector<std::wstring>{L"ALPHA@0", L"Beta@1"}));
    EXPECT_EQ(GroupsOf(L"src_text"), std::vector<std::wstring>{L"Beta@0"});
}

TEST_F(ContentGroups, AnOwnerHoldsAtMost1024GroupsAndADeleteFreesThehighestOrder)
{
    for (int i = 0; i < 1024; ++i)
    {
        snapshot_.dynamic_content_groups.push_back({L"dcg_" + std::to_wstring(i), L"src_text",
                                                    L"G" + std::to_wstring(i), i});
    }
    LoadValid();
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"src_text", {}, L"More"), CoreErrorCode::InvalidState,
                          L"dynamic.group.error.limit"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::Delete, L"src_text", L"dcg_5")));
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"src_text", {}, L"More")));
    EXPECT_EQ(GroupsOf(L"src_text").back(), L"More@1023");
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(ContentGroups, DeleteUngroupsTheMembersAndClosesUpTheOrders)
{
    AddGroup(L"dcg_0", L"src_text", L"Zero", 0);
    AddGroup(L"dcg_1", L"src_text", L"One", 1);
    AddGroup(L"dcg_2", L"src_text", L"Two", 2);
    AddGroup(L"dcg_f", L"scn_main", L"Folder", 0);
    AddContent(L"dci_a", L"src_text", 0, L"dcg_1");
    AddContent(L"dci_b", L"src_text", 1, L"dcg_2");
    Find(snapshot_.scene_items, L"itm_media")->gallery_group_id = L"dcg_f";
    LoadValid();
    ASSERT_TRUE(Succeeds(Mutate(Op::Delete, L"src_text", L"dcg_1")));
    EXPECT_EQ(GroupsOf(L"src_text"), (std::vector<std::wstring>{L"Zero@0", L"Two@1"}));
    const DomainSnapshot after = State();
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_a")->group_id, L"");
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_b")->group_id, L"dcg_2");
    ASSERT_TRUE(Succeeds(Mutate(Op::Delete, L"Scene", L"dcg_f")));
    EXPECT_EQ(Find(State().scene_items, L"itm_media")->gallery_group_id, L"");
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(ContentGroups, AssignMovesMembersAndRefusesABadSelectionWhole)
{
    AddGroup(L"dcg_a", L"src_text", L"A", 0);
    AddGroup(L"dcg_b", L"src_text", L"B", 1);
    AddGroup(L"dcg_o", L"src_media", L"Other", 0);
    AddContent(L"dci_1", L"src_text", 0, L"dcg_b");
    AddContent(L"dci_2", L"src_text", 1);
    DynamicContentItemRecord& media = AddContent(L"dci_m", L"src_media", 0);
    media.content_kind = kDynamicContentImage;
    media.content_path = L"/media/m.png";
    media.text_content.clear();
    LoadValid();
    const struct
    {
        const wchar_t* group;
        std::vector<std::wstring> ids;
    } refused[] = {
        {L"dcg_a", {}},
        {L"dcg_a", {L"dci_1", L"dci_1"}},
        {L"dcg_a", {L"dci_1", L""}},
        {L"dcg_a", {L"dci_1", L"dci_m"}},
        {L"dcg_o", {L"dci_1"}},
        {L"dcg_none", {L"dci_1"}},
        {L"dcg_a", std::vector<std::wstring>(10001, L"dci_1")},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(Mutate(Op::Assign, L"src_text", c.group, {}, c.ids), CoreErrorCode::InvalidArgument,
                              kGroupSelection))
            << c.ids.size();
    }
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::Assign, L"src_text", L"dcg_a", L"ignored", {L"dci_2", L"dci_1"})));
    DomainSnapshot after = State();
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_1")->group_id, L"dcg_a");
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_2")->group_id, L"dcg_a");
    ASSERT_TRUE(Succeeds(Mutate(Op::Assign, L"src_text", {}, {}, {L"dci_1"})));
    after = State();
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_1")->group_id, L"");
    EXPECT_EQ(Find(after.dynamic_content_items, L"dci_2")->group_id, L"dcg_a");
    EXPECT_TRUE(Testing::Valid(after));
}

TEST_F(ContentGroups, FoldersTakeOnlyTopLevelItemsOfTheirScene)
{
    AddSource(L"src_group", static_cast<std::uint32_t>(SourceType::Group));
    AddItem(L"itm_group", L"src_group", L"scn_main", 2);
    AddItem(L"itm_child", L"src_video", L"scn_main", 0).parent_group_item_id = L"itm_group";
    AddScene(L"scn_two", L"Two", 1);
    AddItem(L"itm_two", L"src_video", L"scn_two");
    AddGroup(L"dcg_f", L"scn_main", L"Folder", 0);
    LoadValid();
    for (const wchar_t* id : {L"itm_child", L"itm_two"})
    {
        EXPECT_TRUE(FailsWith(Mutate(Op::Assign, L"scn_main", L"dcg_f", {}, {L"itm_media", id}),
                              CoreErrorCode::InvalidArgument, kFolderSelection))
            << static_cast<char>(id[4]);
    }
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::Assign, L"Scene", L"dcg_f", {}, {L"itm_media", L"itm_group"})));
    EXPECT_EQ(Find(State().scene_items, L"itm_group")->gallery_group_id, L"dcg_f");
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(ContentGroups, AFolderMadeThroughTheSceneNameIsFiledUnderTheSceneId)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"Scene", {}, L"Props")));
    EXPECT_EQ(GroupsOf(L"scn_main"), std::vector<std::wstring>{L"Props@0"});
    EXPECT_TRUE(GroupsOf(L"Scene").empty());
    // The name of the folder is taken whichever way the scene is named.
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"scn_main", {}, L"props"), CoreErrorCode::InvalidState, kFolderName));
    const std::wstring folder = GroupIdOf(L"scn_main", L"Props");
    ASSERT_TRUE(Succeeds(Mutate(Op::Assign, L"Scene", folder, {}, {L"itm_media"})));
    // After a rename of the scene the folder still belongs to it.
    DomainSnapshot renamed = State();
    Find(renamed.scenes, L"scn_main")->name = L"Renamed";
    EXPECT_TRUE(Testing::Valid(renamed));
    session_.RestoreSnapshot(renamed);
    EXPECT_TRUE(Succeeds(Mutate(Op::Rename, L"Renamed", folder, L"Set")));
}

TEST_F(ContentGroups, OwnersAndOperationsOutsideTheRulesAreRefused)
{
    AddScene(L"scn_channel", L"Channel", 1).scene_type = kSceneTypeManagedChannel;
    AddScene(L"scn_fixed", L"Fixed", 2).fixed_source = L"src_video";
    // A scene named like a dynamic source wins over it.
    AddScene(L"scn_named", L"src_text", 3);
    // A managed channel scene alone breaks the collection's rules, which these refusals
    // never reach.
    Load();
    for (const wchar_t* owner : {L"", L"src_video", L"scn_channel", L"Fixed", L"src_missing"})
    {
        EXPECT_TRUE(FailsWith(Mutate(Op::Create, owner), CoreErrorCode::NotFound,
                              L"dynamic.group.error.source"));
    }
    EXPECT_TRUE(FailsWith(Mutate(static_cast<Op>(6), L"src_media"), CoreErrorCode::InvalidArgument, kGroupSelection));
    EXPECT_TRUE(FailsWith(Mutate(static_cast<Op>(0), L"scn_main"), CoreErrorCode::InvalidArgument, kFolderSelection));
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"src_media", {}, L"A", {L"dci"}), CoreErrorCode::InvalidArgument,
                          kGroupSelection));
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"src_media", L"dcg", L"A"), CoreErrorCode::InvalidArgument,
                          kGroupSelection));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::Create, L"src_text")));
    EXPECT_EQ(GroupsOf(L"scn_named"), std::vector<std::wstring>{L"Folder@0"});
    EXPECT_TRUE(GroupsOf(L"src_text").empty());
}

TEST_F(ContentGroups, ACreateWithoutAnIdSavesNothing)
{
    LoadValid();
    FailingRandomSource random;
    session_.UseDomainIdRandomSource(random);
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"scn_main"), CoreErrorCode::InternalError,
                          L"normal.content.folder.error.save.WorkspaceSession1"));
    EXPECT_TRUE(FailsWith(Mutate(Op::Create, L"src_text"), CoreErrorCode::InternalError,
                          L"dynamic.group.create.failed"));
    EXPECT_TRUE(Unchanged());
}

class FolderImport : public ContentGroups
{
protected:
    FolderImport()
    {
        AddScene(L"scn_from", L"From", 1);
        AddGroup(L"dcg_f2", L"scn_from", L"Second", 1);
        AddGroup(L"dcg_f1", L"scn_from", L"First", 0);
        AddGroup(L"dcg_f3", L"scn_from", L"third", 2);
        AddGroup(L"dcg_own", L"scn_main", L"THIRD", 0);
    }
};

TEST_F(FolderImport, CopiesTheMissingFoldersInOrderAfterTheOwnersOwn)
{
    AddItem(L"itm_from", L"src_video", L"scn_from").gallery_group_id = L"dcg_f1";
    LoadValid();
    ASSERT_TRUE(Succeeds(Mutate(Op::ImportFolders, L"Scene", L"From")));
    EXPECT_EQ(GroupsOf(L"scn_main"), (std::vector<std::wstring>{L"THIRD@0", L"First@1", L"Second@2"}));
    EXPECT_EQ(GroupsOf(L"scn_from").size(), 3u);
    // Items are not copied with their folders.
    EXPECT_EQ(State().scene_items.size(), snapshot_.scene_items.size());
    EXPECT_NE(GroupIdOf(L"scn_main", L"First"), L"dcg_f1");
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(FolderImport, CopiesOnlyTheListedFolders)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(Mutate(Op::ImportFolders, L"scn_main", L"scn_from", {}, {L"dcg_f2"})));
    EXPECT_EQ(GroupsOf(L"scn_main"), (std::vector<std::wstring>{L"THIRD@0", L"Second@1"}));
}

TEST_F(FolderImport, RefusesSourcesOutsideTheRules)
{
    AddLeadingCollection();
    AddScene(L"scn_channel", L"Channel", 2).scene_type = kSceneTypeManagedChannel;
    Load();
    const struct
    {
        const wchar_t* owner;
        const wchar_t* from;
        const wchar_t* name;
        std::vector<std::wstring> ids;
        const wchar_t* message;
    } refused[] = {
        {L"scn_main", L"scn_main", L"", {}, kFolderSelection},
        {L"scn_main", L"Scene", L"", {}, kFolderSelection},
        {L"scn_main", L"scn_other", L"", {}, kFolderSelection},
        {L"scn_main", L"scn_channel", L"", {}, kFolderSelection},
        {L"scn_main", L"scn_missing", L"", {}, kFolderSelection},
        {L"scn_main", L"scn_from", L"x", {}, kFolderSelection},
        {L"scn_main", L"scn_from", L"", {L"dcg_own"}, kFolderSelection},
        {L"scn_main", L"scn_from", L"", {L"dcg_f1", L"dcg_f1"}, kFolderSelection},
        {L"src_media", L"scn_from", L"", {}, kGroupSelection},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(Mutate(Op::ImportFolders, c.owner, c.from, c.name, c.ids),
                              CoreErrorCode::InvalidArgument, c.message))
            << static_cast<char>(c.from[4]) << c.ids.size();
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(FolderImport, StopsWholeAtTheFolderLimit)
{
    for (int i = 1; i < 1023; ++i)
    {
        snapshot_.dynamic_content_groups.push_back({L"dcg_m" + std::to_wstring(i), L"scn_main",
                                                    L"M" + std::to_wstring(i), i});
    }
    LoadValid();
    EXPECT_TRUE(FailsWith(Mutate(Op::ImportFolders, L"scn_main", L"scn_from"), CoreErrorCode::InvalidState,
                          L"normal.content.folder.error.limit"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Mutate(Op::ImportFolders, L"scn_main", L"scn_from", {}, {L"dcg_f1"})));
    EXPECT_EQ(GroupsOf(L"scn_main").back(), L"First@1023");
}

TEST_F(FolderImport, WithoutAnIdAddsNoFolder)
{
    LoadValid();
    Testing::RandomThatRunsOut random(1);
    session_.UseDomainIdRandomSource(random);
    EXPECT_TRUE(FailsWith(Mutate(Op::ImportFolders, L"scn_main", L"scn_from"), CoreErrorCode::InternalError,
                          L"normal.content.folder.error.save"));
    EXPECT_TRUE(Unchanged());
}

class ContentRead : public ContentGroups
{
};

TEST_F(ContentRead, ListsTheSourcesItemsByOrderThenId)
{
    AddContent(L"dci_c", L"src_text", 1);
    AddContent(L"dci_b", L"src_text", 1);
    AddContent(L"dci_a", L"src_text", 2);
    AddContent(L"dci_z", L"src_text", 0);
    AddContent(L"dci_m", L"src_media", 0).content_kind = kDynamicContentImage;
    Find(snapshot_.dynamic_content_items, L"dci_m")->content_path = L"/media/a.png";
    Find(snapshot_.dynamic_content_items, L"dci_m")->text_content.clear();
    LoadValid();
    std::vector<DynamicContentItemRecord> items(3);
    ASSERT_TRUE(Succeeds(session_.ReadDynamicContentItems(L"src_text", items)));
    std::vector<std::wstring> ids;
    for (const DynamicContentItemRecord& item : items)
    {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"dci_z", L"dci_b", L"dci_c", L"dci_a"}));
}

TEST_F(ContentRead, RefusesOtherSourcesAndHandsOutNothing)
{
    LoadValid();
    std::vector<DynamicContentItemRecord> items(2);
    EXPECT_TRUE(FailsWith(session_.ReadDynamicContentItems(L"src_video", items), CoreErrorCode::InvalidState,
                          L"native.571027b8239bc640"));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(FailsWith(session_.ReadDynamicContentItems(L"src_gone", items), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.156b9162e7e4"));
    EXPECT_TRUE(Succeeds(session_.ReadDynamicContentItems(L"src_media", items)));
    EXPECT_TRUE(items.empty());
}

TEST_F(ContentRead, PassesOnTheFirstInvalidItemWithTheListFilled)
{
    // A stored item of the request-only kind breaks the item check.
    AddContent(L"dci_a", L"src_media", 0).content_kind = kDynamicContentImageOrVideo;
    Load();
    std::vector<DynamicContentItemRecord> items;
    EXPECT_TRUE(session_.ReadDynamicContentItems(L"src_media", items).Failed());
    EXPECT_EQ(items.size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Core
