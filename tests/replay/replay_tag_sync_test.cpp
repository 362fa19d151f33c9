/*
 * Applies tag texts to an in-memory replay catalog and checks which tags are kept, renamed, added
 * or removed. One sync call handles one scope: it matches names without regard to case, keeps the
 * ids of matching tags and leaves the other scope alone. A sync that fails partway must leave the
 * tags as they were. Two lookup helpers read the catalog back by scope and by exact name.
 */
#include "runtime/replay/ReplayTagSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Keeps the order in which the catalog holds the tags, so the comparisons below check order as
// well as content.
std::vector<std::wstring> NamesIn(const ReplayCatalogSnapshot& catalog, ReplayTagScope scope)
{
    std::vector<std::wstring> names;
    for (const ReplayTagSnapshot& tag : catalog.tags)
    {
        if (tag.scope == scope)
        {
            names.push_back(tag.name);
        }
    }
    return names;
}

// The name must match in case too, which lets a test tell a renamed tag from its old spelling. The
// pointer leads into the catalog's own tags, so use it before the next sync changes them.
const ReplayTagSnapshot* Named(const ReplayCatalogSnapshot& catalog, std::wstring_view name, ReplayTagScope scope)
{
    for (const ReplayTagSnapshot& tag : catalog.tags)
    {
        if (tag.name == name && tag.scope == scope)
        {
            return &tag;
        }
    }
    return nullptr;
}

TEST(ReplayTagSync, ATagTextBecomesTheScopesTagsOncePerNameIgnoringCase)
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/recordings/session", L"buffer-1");
    // Splits into "Goal", "goal", "Save" and blank pieces; the blanks are dropped and the second
    // spelling of "Goal" adds nothing.
    ASSERT_TRUE(SyncReplayCatalogTags(catalog, ReplayTagScope::Event, L"Goal, goal;Save\r\n  \n,").Succeeded());
    EXPECT_EQ(NamesIn(catalog, ReplayTagScope::Event), (std::vector<std::wstring>{L"Goal", L"Save"}));
    EXPECT_TRUE(NamesIn(catalog, ReplayTagScope::Playlist).empty());
}

TEST(ReplayTagSync, NamedTagsKeepTheirIdsOthersGoAndTheOtherScopeStays)
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/recordings/session", L"buffer-1");
    // "goal" differs from the text in case alone, "Save" matches exactly, and "Old" exists in both
    // scopes so that a removal reaching across scopes would show.
    catalog.tags = {{L"t-goal", L"goal", ReplayTagScope::Event},
                    {L"t-old", L"Old", ReplayTagScope::Event},
                    {L"t-save", L"Save", ReplayTagScope::Event},
                    {L"t-list-old", L"Old", ReplayTagScope::Playlist}};
    ASSERT_TRUE(SyncReplayCatalogTags(catalog, ReplayTagScope::Event, L"Goal;New;Save").Succeeded());

    // Kept tags stay in their places and new ones go to the end, so "New" comes last although the
    // text names it second.
    EXPECT_EQ(NamesIn(catalog, ReplayTagScope::Event), (std::vector<std::wstring>{L"Goal", L"Save", L"New"}));
    const ReplayTagSnapshot* goal = Named(catalog, L"Goal", ReplayTagScope::Event);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->tag_id, L"t-goal");
    EXPECT_EQ(Named(catalog, L"Save", ReplayTagScope::Event)->tag_id, L"t-save");
    EXPECT_EQ(Named(catalog, L"Old", ReplayTagScope::Event), nullptr);
    const ReplayTagSnapshot* kept = Named(catalog, L"Old", ReplayTagScope::Playlist);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->tag_id, L"t-list-old");
    const ReplayTagSnapshot* created = Named(catalog, L"New", ReplayTagScope::Event);
    ASSERT_NE(created, nullptr);
    // The new tag's id is generated, so the test asks just that there is one.
    EXPECT_FALSE(created->tag_id.empty());

    // An empty text removes every tag of the scope.
    ASSERT_TRUE(SyncReplayCatalogTags(catalog, ReplayTagScope::Playlist, L"").Succeeded());
    EXPECT_TRUE(NamesIn(catalog, ReplayTagScope::Playlist).empty());
    EXPECT_EQ(NamesIn(catalog, ReplayTagScope::Event).size(), 3u);
}

TEST(ReplayTagSync, AFailedChangeLeavesTheCatalogAsItWas)
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/recordings/session", L"buffer-1");
    // The deletion of Old succeeds first; the rename of a tag without an id then fails.
    catalog.tags = {{L"t-old", L"Old", ReplayTagScope::Event}, {L"", L"goal", ReplayTagScope::Event}};
    // A full copy, taken because the sync works on the catalog in place.
    const ReplayCatalogSnapshot before = catalog;
    // The differing case forces a rename: "goal" has to become "Goal", and that step needs the id
    // that is empty here.
    const ReplayResult result = SyncReplayCatalogTags(catalog, ReplayTagScope::Event, L"Goal");
    EXPECT_EQ(result.code, ReplayErrorCode::InvalidArgument);
    EXPECT_EQ(result.message, L"Replay tag update requires a tag id and name.");
    // "Old" has to be present again as well, so the deletion that had already succeeded must not
    // reach the caller's catalog.
    EXPECT_EQ(catalog.tags, before.tags);
}

} // namespace
} // namespace Orvex::Native::Replay
