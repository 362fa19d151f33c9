// The tab bar commands on a reconciled workspace: every kind's effect, its refusals, and
// that a refused command leaves the snapshot as it was.

#include "runtime/core/scenes/SceneTabs.h"
#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;
using Kind = SceneTabCommandKind;

// Every refusal in these tests carries this one code, so the message key is what tells the causes
// apart.
constexpr CoreErrorCode kRule = CoreErrorCode::InvalidState;

// The active Pro collection "a" with scenes s1 to s3 in tab "stab_one", an empty shown
// tab "stab_two" and a hidden tab "stab_off"; reconciled (so "All" exists).
class SceneTabCommands : public testing::Test
{
protected:
    // Tabs get orders 0, 1 and 2 here, and no memberships are written; reconciling has to supply
    // those.
    SceneTabCommands()
    {
        CollectionRecord collection;
        collection.id = L"a";
        collection.is_active = true;
        collection.functionality_level = kProFunctionalityLevel;
        s_.collections.push_back(collection);
        for (const wchar_t* id : {L"s1", L"s2", L"s3"})
        {
            SceneRecord scene;
            scene.id = id;
            scene.collection_id = L"a";
            s_.scenes.push_back(scene);
        }
        std::int64_t order = 0;
        for (const auto& [id, visible] : {std::pair{L"stab_one", true}, {L"stab_two", true}, {L"stab_off", false}})
        {
            SceneTabRecord tab;
            tab.id = id;
            tab.collection_id = L"a";
            tab.name = id;
            tab.display_order = order++;
            tab.is_visible = visible;
            s_.scene_tabs.push_back(tab);
        }
        // The row holds collection, placement and active tab. It has to be in place before
        // reconciling, because the active tab decides where scenes without a tab land.
        s_.scene_tab_settings.push_back({L"a", 0, L"stab_one"});
        // Homes s1 to s3 in the active "stab_one" as originals. Two ordinary tabs are shown, so
        // the All tab appears at order 0 and the others shift from 0, 1, 2 to 1, 2, 3.
        ReconcileSceneTabs(s_);
    }

    // Addresses collection "a" in every command. An empty id stands for an argument that was not
    // given, which some kinds accept and others refuse.
    SceneTabCommand Command(Kind kind, const wchar_t* tab = L"", const wchar_t* target = L"",
                            const wchar_t* scene = L"")
    {
        SceneTabCommand command;
        command.kind = kind;
        command.collectionId = L"a";
        command.tabId = tab;
        command.targetTabId = target;
        command.sceneId = scene;
        return command;
    }

    // Returns null for an unknown id. The pointer leads into the snapshot's vector, so look the
    // tab up again after each command that may add or remove tabs.
    const SceneTabRecord* Tab(const std::wstring& id) const
    {
        const auto found = std::find_if(s_.scene_tabs.begin(), s_.scene_tabs.end(),
                                        [&](const SceneTabRecord& tab) { return tab.id == id; });
        return found == s_.scene_tabs.end() ? nullptr : &*found;
    }

    // The scenes of a tab in order, an original marked with "*".
    std::vector<std::wstring> Members(const wchar_t* tab) const
    {
        // Sorts copies of the rows, because a reorder may change only the numbers and leave the
        // rows where they are; the snapshot itself stays untouched.
        std::vector<SceneTabMembershipRecord> rows;
        std::copy_if(s_.scene_tab_memberships.begin(), s_.scene_tab_memberships.end(), std::back_inserter(rows),
                     [&](const SceneTabMembershipRecord& row) { return row.tab_id == tab; });
        std::sort(rows.begin(), rows.end(),
                  [](const auto& left, const auto& right) { return left.display_order < right.display_order; });
        std::vector<std::wstring> members;
        for (const SceneTabMembershipRecord& row : rows)
        {
            members.push_back(row.scene_id + (row.is_original ? L"*" : L""));
        }
        return members;
    }

    // Commands change this snapshot in place. Each test gets a new fixture, so no state passes
    // from one test to the next.
    DomainSnapshot s_;
};

TEST_F(SceneTabCommands, ANewTabComesLastWithItsColourNormalised)
{
    SceneTabCommand create = Command(Kind::CreateTab);
    create.name = L"  Guests \t";
    create.colorMode = 1;
    create.color = L"#1a2b3c";
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, create)));
    // Read this reference before the next command, since a growing vector would leave it dangling.
    const SceneTabRecord& added = s_.scene_tabs.back();
    EXPECT_EQ(added.id.rfind(L"stab_", 0), 0u);
    // The id is the five characters of "stab_" followed by 32 more, 37 in all.
    EXPECT_EQ(added.id.size(), 5u + 32u);
    EXPECT_EQ(added.name, L"Guests");
    // Six digits gain an opaque FF alpha in front and become upper case, so "#1a2b3c" turns into
    // "#FF1A2B3C".
    EXPECT_EQ(added.color, L"#FF1A2B3C");
    // The All tab and the three fixture tabs hold orders 0 to 3, so the new tab gets 4.
    EXPECT_EQ(added.display_order, 4);

    const DomainSnapshot before = s_;
    create.color = L"#12345";
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, create), kRule, L"sceneTabs.error.invalidColor"));
    Testing::FailingRandomSource noRandom;
    // A valid colour again, so that the refusal comes from the random source and not from the
    // colour check.
    create.color = L"#123456";
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, create, noRandom), kRule,
                          L"sceneTabs.error.createFailed.SceneTabs.ApplySceneTabCommand"));
    EXPECT_EQ(s_, before);
}

TEST_F(SceneTabCommands, CommandsNeedTheActiveProCollectionAndAKnownKind)
{
    const DomainSnapshot before = s_;
    DomainSnapshot inactive = s_;
    inactive.collections[0].is_active = false;
    DomainSnapshot reduced = s_;
    reduced.collections[0].functionality_level = 1;
    // Each copy breaks one precondition: the first collection is inactive but Pro, the second
    // active but at level 1. Both give the same key.
    for (DomainSnapshot* snapshot : {&inactive, &reduced})
    {
        EXPECT_TRUE(FailsWith(ApplySceneTabCommand(*snapshot, Command(Kind::CreateTab)), kRule,
                              L"sceneTabs.error.collectionChanged"));
    }
    // Has to stay a value that no command kind uses; if a new kind takes it, this check needs
    // another number.
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(static_cast<Kind>(10), L"stab_one")), kRule,
                          L"sceneTabs.error.invalidRequest.SceneTabs.ApplySceneTabCommand"));
    // The All tab can be activated and scenes taken out of it, nothing else.
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::UpdateTab, L"stab_all_a")), kRule,
                          L"sceneTabs.error.invalidRequest"));
    EXPECT_EQ(s_, before);
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::ActivateTab, L"stab_all_a"))));
    EXPECT_EQ(s_.scene_tab_settings[0].active_tab_id, L"stab_all_a");
}

TEST_F(SceneTabCommands, DeletingATabMovesItsOriginalsOrIsRefused)
{
    const DomainSnapshot before = s_;
    // The tab holds the originals of s1 to s3, so deleting it needs a target tab to take them.
    // Naming the tab itself as the target counts as naming none.
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_one")), kRule,
                          L"sceneTabs.error.destinationRequired"));
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_one", L"stab_one")), kRule,
                          L"sceneTabs.error.destinationRequired"));
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_gone")), kRule,
                          L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand"));
    EXPECT_EQ(s_, before);

    // The originals arrive in their old order and stay originals, so every scene still has exactly
    // one home.
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_one", L"stab_two"))));
    EXPECT_EQ(Tab(L"stab_one"), nullptr);
    EXPECT_EQ(Members(L"stab_two"), (std::vector<std::wstring>{L"s1*", L"s2*", L"s3*"}));
    // The deleted tab was active; one shown tab is left, so the All tab went too.
    EXPECT_EQ(s_.scene_tab_settings[0].active_tab_id, L"stab_two");
    EXPECT_EQ(Tab(L"stab_all_a"), nullptr);

    // A hidden tab without originals needs no destination. After this "stab_two" is the only
    // ordinary tab, and the last one cannot be deleted.
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_off"))));
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::DeleteTab, L"stab_two")), kRule,
                          L"sceneTabs.error.lastTab"));
}

TEST_F(SceneTabCommands, ScenesMoveCopyAndReorderBetweenTabs)
{
    // A copy adds a plain reference in the target; the original stays in "stab_one", as the
    // missing "*" on the new row shows.
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::CopyScene, L"stab_one", L"stab_two", L"s2"))));
    EXPECT_EQ(Members(L"stab_one"), (std::vector<std::wstring>{L"s1*", L"s2*", L"s3*"}));
    EXPECT_EQ(Members(L"stab_two"), (std::vector<std::wstring>{L"s2"}));

    // Moved out of the All tab: from its original membership, carrying the original.
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::MoveScene, L"stab_all_a", L"stab_two", L"s3"))));
    EXPECT_EQ(Members(L"stab_one"), (std::vector<std::wstring>{L"s1*", L"s2*"}));
    EXPECT_EQ(Members(L"stab_two"), (std::vector<std::wstring>{L"s2", L"s3*"}));

    SceneTabCommand reorder = Command(Kind::MoveSceneInTab, L"stab_two", L"", L"s3");
    // Names the scene to be placed in front of: s2, s3* becomes s3*, s2. The original mark travels
    // with its scene.
    reorder.beforeSceneId = L"s2";
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, reorder)));
    EXPECT_EQ(Members(L"stab_two"), (std::vector<std::wstring>{L"s3*", L"s2"}));
    // s1 is no member of "stab_two", so it cannot serve as a position there.
    reorder.beforeSceneId = L"s1";
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, reorder), kRule,
                          L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand3"));
    // An empty beforeSceneId means the end of the tab, which brings back s2, s3*.
    reorder.beforeSceneId.clear();
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, reorder)));
    EXPECT_EQ(Members(L"stab_two"), (std::vector<std::wstring>{L"s2", L"s3*"}));

    // s3 left "stab_one" in the earlier move, so there is no membership to take from it. The next
    // command fails because the All tab cannot receive a scene.
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::MoveScene, L"stab_one", L"stab_two", L"s3")), kRule,
                          L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand"));
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::CopyScene, L"stab_one", L"stab_all_a", L"s1")),
                          kRule, L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand"));
}

TEST_F(SceneTabCommands, TabsMoveAndOnlyShownTabsBecomeActive)
{
    // The target is the tab to be placed in front of. Only the relative order is checked, apart
    // from the All tab, which has to keep 0.
    SceneTabCommand move = Command(Kind::MoveTab, L"stab_off", L"stab_one");
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, move)));
    EXPECT_EQ(Tab(L"stab_all_a")->display_order, 0);
    EXPECT_LT(Tab(L"stab_off")->display_order, Tab(L"stab_one")->display_order);
    EXPECT_LT(Tab(L"stab_one")->display_order, Tab(L"stab_two")->display_order);
    // Without a target the tab goes behind all the others.
    move.targetTabId.clear();
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, move)));
    EXPECT_GT(Tab(L"stab_off")->display_order, Tab(L"stab_two")->display_order);

    // "stab_off" is still hidden; moving it did not show it.
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, Command(Kind::ActivateTab, L"stab_off")), kRule,
                          L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand3"));
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, Command(Kind::ActivateTab, L"stab_two"))));
    EXPECT_EQ(s_.scene_tab_settings[0].active_tab_id, L"stab_two");

    // Hiding the active tab hands the selection to the first shown tab.
    SceneTabCommand hide = Command(Kind::UpdateTab, L"stab_two");
    // An update writes the name together with the visibility, so the command carries both and the
    // tab ends up hidden and called "Two".
    hide.name = L"Two";
    hide.isVisible = false;
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, hide)));
    EXPECT_EQ(s_.scene_tab_settings[0].active_tab_id, L"stab_one");
    EXPECT_EQ(Tab(L"stab_two")->name, L"Two");
}

TEST_F(SceneTabCommands, PlacementAndSceneListingAreChecked)
{
    SceneTabCommand placement = Command(Kind::SetPlacement);
    // 3 is the highest placement the test sees accepted, and 4 is refused.
    placement.placement = 3;
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, placement)));
    EXPECT_EQ(s_.scene_tab_settings[0].placement, 3);
    placement.placement = 4;
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, placement), kRule, L"sceneTabs.error.invalidSelection"));

    // Listing is a flag on the scene record and not on a membership, so the command names no tab.
    SceneTabCommand listing = Command(Kind::SetSceneVisibility, L"", L"", L"s1");
    listing.isVisible = false;
    ASSERT_TRUE(Succeeds(ApplySceneTabCommand(s_, listing)));
    EXPECT_FALSE(s_.scenes[0].user_panel_visible);
    listing.sceneId = L"s9";
    EXPECT_TRUE(FailsWith(ApplySceneTabCommand(s_, listing), kRule,
                          L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand4"));
}

} // namespace
} // namespace Orvex::Native::Core
