/*
 * Tests creating, renaming and deleting the groups of dynamic sources. A source belongs to a group
 * through the text of its "group" setting, so renames and deletions have to rewrite the settings
 * of the members as well as the group list. SetUp loads the same snapshot before each test;
 * GroupOf and Groups then read both sides back from State(). The refusal tests also pin which
 * check comes first.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// The seeded groups Default 0, Show All 1, Show One 2, and dynamic text sources in them.
class DynamicSourceGroupEdits : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        // Default is not added here, as the base snapshot is expected to hold it at order 0. The
        // tuple fields are id, name, behavior and display order.
        for (const auto& [id, name, behavior, order] :
             {std::tuple{L"dsg_all", L"Show All", 2, 1}, std::tuple{L"dsg_one", L"Show One", 1, 2}})
        {
            DynamicSourceGroupRecord group;
            group.id = id;
            group.collection_id = L"col_main";
            group.name = name;
            group.behavior = behavior;
            group.display_order = order;
            snapshot_.dynamic_source_groups.push_back(group);
        }
        // The padded " Show One " and the lower-case "show all" below still count as membership,
        // so group names are matched trimmed and without case. src_video names its group exactly
        // but has a type that takes no part in these groups.
        AddSource(L"src_text", 9).settings.push_back({L"group", SettingValue::Text(L" Show One ")});
        AddSource(L"src_media", 81).settings.push_back({L"group", SettingValue::Text(L"show all")});
        AddSource(L"src_video", 0).settings.push_back({L"group", SettingValue::Text(L"Show All")});
        Load();
    }

    std::wstring GroupOf(const wchar_t* sourceId) const
    {
        // The result of Find is dereferenced at once, so the id must be one of the loaded sources.
        return SourceSettingText(Find(State().source_definitions, sourceId)->settings, L"group");
    }

    std::vector<std::pair<std::wstring, std::int64_t>> Groups() const
    {
        std::vector<std::pair<std::wstring, std::int64_t>> groups;
        for (const DynamicSourceGroupRecord& group : State().dynamic_source_groups)
        {
            groups.emplace_back(group.name, group.display_order);
        }
        return groups;
    }
};

TEST_F(DynamicSourceGroupEdits, ANewGroupIsTrimmedAndComesLastAndADeletedOneClosesTheGap)
{
    DynamicSourceGroupRecord group;
    ASSERT_TRUE(Testing::Succeeds(session_.CreateDynamicSourceGroup(L"col_main", L"  Guests ", 1, group)));
    EXPECT_EQ(group.name, L"Guests");
    EXPECT_EQ(group.display_order, 3);
    EXPECT_TRUE(group.id.starts_with(L"dsg_"));
    // The group is given by name here, not by id. Removing order 1 moves Show One from 2 to 1 and
    // Guests from 3 to 2.
    ASSERT_TRUE(session_.DeleteDynamicSourceGroup(L"Show All").Succeeded());
    EXPECT_EQ(Groups(), (std::vector<std::pair<std::wstring, std::int64_t>>{
                            {L"Default", 0}, {L"Show One", 1}, {L"Guests", 2}}));
    // Members of the deleted group move to Default; other kinds keep their setting.
    EXPECT_EQ(GroupOf(L"src_media"), L"Default");
    EXPECT_EQ(GroupOf(L"src_video"), L"Show All");
    // The members are moved to another group, not deleted with their own.
    EXPECT_EQ(State().source_definitions.size(), snapshot_.source_definitions.size());
}

TEST_F(DynamicSourceGroupEdits, CreationRefusals)
{
    // The first row has both a missing collection and the behavior 3, and InvalidArgument is
    // expected, so the behavior is checked before the collection is looked up.
    const struct
    {
        const wchar_t* collection;
        const wchar_t* name;
        std::uint32_t behavior;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"col_gone", L"New", 3, CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.5154fe312a63"},
        {L"col_gone", L"New", 0, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"col_main", L"show all", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"col_main", L"  ", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
    };
    for (const auto& c : cases)
    {
        DynamicSourceGroupRecord group;
        EXPECT_TRUE(FailsWith(session_.CreateDynamicSourceGroup(c.collection, c.name, c.behavior, group), c.code,
                              c.text))
            << c.name;
        EXPECT_TRUE(Unchanged());
    }
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    DynamicSourceGroupRecord group;
    EXPECT_EQ(session_.CreateDynamicSourceGroup(L"col_main", L"New", 0, group).code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
}

TEST_F(DynamicSourceGroupEdits, RenamingCarriesTheMembersAlong)
{
    // The group is given by id here. Its member's setting was " Show One " with blanks and becomes
    // exactly "Solo".
    ASSERT_TRUE(Testing::Succeeds(session_.RenameDynamicSourceGroup(L"dsg_one", L"Solo", 2)));
    EXPECT_EQ(GroupOf(L"src_text"), L"Solo");
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.dynamic_source_groups, L"dsg_one")->behavior, 2);
    // Default may be respelled in another case; the refusals below show that neither "Main" nor "
    // Default" is accepted for it.
    ASSERT_TRUE(session_.RenameDynamicSourceGroup(L"Default", L"DEFAULT", 1).Succeeded());
    EXPECT_EQ(Find(State().dynamic_source_groups, L"dsg_default")->name, L"DEFAULT");
}

TEST_F(DynamicSourceGroupEdits, RenameRefusals)
{
    const struct
    {
        const wchar_t* group;
        const wchar_t* name;
        std::uint32_t behavior;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"dsg_one", L"X", 3, CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.8ed74c47aaa5"},
        {L"dsg_gone", L"X", 0, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Default", L"Main", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"Default", L" Default", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"Show One", L"", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"Show One", L"SHOW ALL", 0, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.RenameDynamicSourceGroup(c.group, c.name, c.behavior), c.code, c.text))
            << c.group << " " << c.name;
        EXPECT_TRUE(Unchanged());
    }
    // Looking a group up by name respects case, so "dEfAuLt" is not found. The exact name is found
    // and then refused, because Default cannot be deleted.
    EXPECT_EQ(session_.DeleteDynamicSourceGroup(L"dEfAuLt").code, CoreErrorCode::NotFound);
    EXPECT_EQ(session_.DeleteDynamicSourceGroup(L"Default").code, CoreErrorCode::InvalidState);
    EXPECT_TRUE(Unchanged());
}

TEST(DynamicSourceGroupName, IsTrimmedAndDefaultsToDefault)
{
    EXPECT_EQ(NormalizeDynamicSourceGroupName(L"\t Band \n"), L"Band");
    // A text of blanks alone is empty after trimming and becomes the name of the default group.
    EXPECT_EQ(NormalizeDynamicSourceGroupName(L"   "), L"Default");
}

} // namespace
} // namespace Orvex::Native::Core
