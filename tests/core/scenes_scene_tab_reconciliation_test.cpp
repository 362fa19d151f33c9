/*
 * Checks how reconciling repairs the tab rows of a snapshot and how one collection's tabs are
 * copied to another. The reconciliation tests write rows directly, often stale or inconsistent
 * ones, run the repair and compare ids, orders and original marks; many then ask validation to
 * accept the result. The copy tests start from a reconciled source and a separate target without
 * tab rows for "b", so each test can prepare either side alone. Row position and display order are
 * compared separately, because repairing changes the numbers without moving the rows.
 */
#include "runtime/core/scenes/SceneTabs.h"
#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Collections "a" and "b" with scenes; no tab rows until a test adds them.
class SceneTabs : public testing::Test
{
protected:
    SceneTabs() { Reset(); }

    // Also called inside tests that loop over cases, so that each case starts with the two empty
    // collections and no leftover rows.
    void Reset()
    {
        s_ = {};
        for (const wchar_t* id : {L"a", L"b"})
        {
            CollectionRecord collection;
            collection.id = id;
            collection.name = id;
            s_.collections.push_back(collection);
        }
    }

    // The returned reference lasts only until the next scene is added, as the vector may then
    // reallocate.
    SceneRecord& Scene(const wchar_t* id, const wchar_t* collection = L"a", bool hidden = false)
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = collection;
        scene.name = id;
        scene.is_hidden = hidden;
        s_.scenes.push_back(scene);
        return s_.scenes.back();
    }

    // Checks nothing, so a test can add duplicate orders, an All tab or a tab of a missing
    // collection. Use the returned reference before adding another tab.
    SceneTabRecord& Tab(const wchar_t* id, std::int64_t order, bool visible = true, const wchar_t* collection = L"a")
    {
        SceneTabRecord tab;
        tab.id = id;
        tab.collection_id = collection;
        tab.name = id;
        tab.display_order = order;
        tab.is_visible = visible;
        s_.scene_tabs.push_back(tab);
        return s_.scene_tabs.back();
    }

    // Writes the row as given, even if its tab or scene does not exist; the cleanup tests depend
    // on that.
    void Member(const wchar_t* tab, const wchar_t* scene, std::int64_t order, bool original = true)
    {
        s_.scene_tab_memberships.push_back({tab, scene, order, original});
    }

    void Settings(const wchar_t* active, const wchar_t* collection = L"a", std::int32_t placement = 0)
    {
        s_.scene_tab_settings.push_back({collection, placement, active});
    }

    // Returns null when no tab has the id. The pointer is good only until the tab vector changes,
    // so tests look the tab up after reconciling.
    static const SceneTabRecord* FindTab(const DomainSnapshot& s, std::wstring_view id)
    {
        const auto found =
            std::find_if(s.scene_tabs.begin(), s.scene_tabs.end(), [&](const SceneTabRecord& t) { return t.id == id; });
        return found == s.scene_tabs.end() ? nullptr : &*found;
    }
    const SceneTabRecord* FindTab(std::wstring_view id) const { return FindTab(s_, id); }

    const SceneTabSettingsRecord* SettingsOf(std::wstring_view collection) const
    {
        for (const SceneTabSettingsRecord& row : s_.scene_tab_settings)
        {
            if (row.collection_id == collection)
            {
                return &row;
            }
        }
        return nullptr;
    }

    // The tab's scenes as "scene:order" (a '*' after an original), in row order.
    std::vector<std::wstring> MembersOf(std::wstring_view tab) const
    {
        // Deliberately unsorted: "s3:2*" listed first means that the row stayed in front while its
        // order became 2.
        std::vector<std::wstring> members;
        for (const SceneTabMembershipRecord& m : s_.scene_tab_memberships)
        {
            if (m.tab_id == tab)
            {
                members.push_back(m.scene_id + L":" + std::to_wstring(m.display_order) + (m.is_original ? L"*" : L""));
            }
        }
        return members;
    }

    // Every tab of the collection as "id:order", in row order.
    std::vector<std::wstring> TabsOf(std::wstring_view collection) const
    {
        std::vector<std::wstring> tabs;
        for (const SceneTabRecord& t : s_.scene_tabs)
        {
            if (t.collection_id == collection)
            {
                tabs.push_back(t.id + L":" + std::to_wstring(t.display_order));
            }
        }
        return tabs;
    }

    using Texts = std::vector<std::wstring>;
    DomainSnapshot s_;
};

TEST_F(SceneTabs, ACollectionWithoutTabsGetsItsDefaultTabHoldingEveryShownScene)
{
    Scene(L"s1");
    Scene(L"s2", L"a", true);
    Scene(L"s3");
    Scene(L"t1", L"b");
    // Neither collection has tabs or settings, so each gets a tab named after its own id, a
    // settings row that makes it active, and its own scenes only.
    ReconcileSceneTabs(s_);

    const SceneTabRecord* tab = FindTab(L"stab_default_a");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->name, L"Default");
    EXPECT_EQ(tab->color_mode, 0);
    EXPECT_TRUE(tab->color.empty());
    EXPECT_TRUE(tab->is_visible);
    EXPECT_EQ(tab->display_order, 0);
    ASSERT_NE(SettingsOf(L"a"), nullptr);
    EXPECT_EQ(SettingsOf(L"a")->placement, 0);
    EXPECT_EQ(SettingsOf(L"a")->active_tab_id, L"stab_default_a");
    // The hidden scene needs no tab; the others join in scene order.
    EXPECT_EQ(MembersOf(L"stab_default_a"), (Texts{L"s1:0*", L"s3:1*"}));
    EXPECT_EQ(MembersOf(L"stab_default_b"), (Texts{L"t1:0*"}));
    EXPECT_EQ(TabsOf(L"a"), (Texts{L"stab_default_a:0"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));

    // A second pass changes nothing.
    const DomainSnapshot once = s_;
    ReconcileSceneTabs(s_);
    EXPECT_EQ(s_, once);
}

TEST_F(SceneTabs, TheAllTabExistsExactlyWhileTwoOrdinaryTabsAreShown)
{
    Scene(L"s1");
    Tab(L"stab_1", 0);
    // With this tab hidden only one ordinary tab is shown, which is too few for an All tab.
    Tab(L"stab_2", 1, false);
    Member(L"stab_1", L"s1", 0);
    Settings(L"stab_1");
    ReconcileSceneTabs(s_);
    EXPECT_EQ(FindTab(L"stab_all_a"), nullptr);

    // Index 1 is still "stab_2", because reconciling adds new rows at the end.
    s_.scene_tabs[1].is_visible = true;
    ReconcileSceneTabs(s_);
    const SceneTabRecord* all = FindTab(L"stab_all_a");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->name, L"All");
    EXPECT_EQ(all->color_mode, 0);
    EXPECT_TRUE(all->color.empty());
    EXPECT_TRUE(all->is_visible);
    // Appended last, ordered first; the ordinary tabs shift behind it.
    EXPECT_EQ(TabsOf(L"a"), (Texts{L"stab_1:1", L"stab_2:2", L"stab_all_a:0"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));

    // A membership in the All tab does not survive.
    Member(L"stab_all_a", L"s1", 3, false);
    ReconcileSceneTabs(s_);
    EXPECT_TRUE(MembersOf(L"stab_all_a").empty());

    // Hides the active tab and leaves one shown, so this pass both drops the All tab and picks a
    // new active tab. The orders close up again from 1, 2 to 0, 1.
    s_.scene_tabs[0].is_visible = false;
    ReconcileSceneTabs(s_);
    EXPECT_EQ(FindTab(L"stab_all_a"), nullptr);
    EXPECT_EQ(TabsOf(L"a"), (Texts{L"stab_1:0", L"stab_2:1"}));
    // The hidden active tab gave way to the shown one, and the scene stays where it was.
    EXPECT_EQ(SettingsOf(L"a")->active_tab_id, L"stab_2");
    EXPECT_EQ(MembersOf(L"stab_1"), (Texts{L"s1:0*"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
}

TEST_F(SceneTabs, RowsOfMissingCollectionsScenesAndTabsGo)
{
    Scene(L"s1");
    Tab(L"stab_1", 0);
    Tab(L"stab_gone", 0, true, L"nowhere");
    Member(L"stab_1", L"s1", 0);
    Member(L"stab_1", L"s_gone", 1);
    Member(L"stab_missing", L"s1", 0, false);
    // This row's tab exists until the pass removes it along with its missing collection, so the
    // membership has to go in the same pass.
    Member(L"stab_gone", L"s1", 0, false);
    Settings(L"stab_1");
    Settings(L"stab_gone", L"nowhere");
    ReconcileSceneTabs(s_);

    EXPECT_EQ(FindTab(L"stab_gone"), nullptr);
    EXPECT_EQ(SettingsOf(L"nowhere"), nullptr);
    // Counts the whole vector, so a leftover row of any tab would show. Collection "b" gets a
    // default tab as well but has no scenes to put in it.
    ASSERT_EQ(s_.scene_tab_memberships.size(), 1u);
    EXPECT_EQ(MembersOf(L"stab_1"), (Texts{L"s1:0*"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
}

TEST_F(SceneTabs, OrdersBecomeDenseByOrderThenIdWithTheAllTabFirst)
{
    for (const wchar_t* id : {L"s1", L"s2", L"s3", L"s4"})
    {
        Scene(id);
    }
    // The All tab goes first despite its 9. Of the two tabs at 5, "stab_b" precedes "stab_c" by
    // id, and "stab_a" at 7 comes last, giving 1, 2 and 3.
    Tab(L"stab_c", 5);
    Tab(L"stab_all_a", 9);
    Tab(L"stab_b", 5);
    Tab(L"stab_a", 7);
    // Sorted by order and then scene id: s4 at -2, s2 and s3 at 4, s1 at 9, which become 0, 1, 2
    // and 3. Negative orders are thus accepted as input.
    Member(L"stab_b", L"s3", 4);
    Member(L"stab_b", L"s2", 4);
    Member(L"stab_b", L"s1", 9);
    Member(L"stab_b", L"s4", -2);
    Settings(L"stab_b");
    ReconcileSceneTabs(s_);

    // The rows keep their places in the vectors; only the numbers change.
    EXPECT_EQ(TabsOf(L"a"), (Texts{L"stab_c:2", L"stab_all_a:0", L"stab_b:1", L"stab_a:3"}));
    EXPECT_EQ(MembersOf(L"stab_b"), (Texts{L"s3:2*", L"s2:1*", L"s1:3*", L"s4:0*"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
}

TEST_F(SceneTabs, ScenesWithoutAHomeJoinTheActiveTabOrTheFirstShownOne)
{
    struct Case
    {
        const char* name;
        const wchar_t* active;   // the settings row's tab before reconciling
        const wchar_t* home;     // where s2 lands
        const wchar_t* activeAfter;
    };
    // A shown ordinary tab takes the scene itself. The All tab can stay active but holds no rows,
    // so the first shown ordinary tab takes it. A hidden or unknown active tab is replaced by that
    // same tab, not by the All tab.
    const Case cases[] = {
        {"active ordinary tab", L"stab_2", L"stab_2", L"stab_2"},
        {"active All tab", L"stab_all_a", L"stab_1", L"stab_all_a"},
        {"active tab hidden", L"stab_3", L"stab_1", L"stab_1"},
        {"active tab unknown", L"stab_x", L"stab_1", L"stab_1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        Scene(L"s1");
        Scene(L"s2");
        Tab(L"stab_all_a", 0);
        Tab(L"stab_1", 1);
        Tab(L"stab_2", 2);
        Tab(L"stab_3", 3, false);
        Member(L"stab_1", L"s1", 0);
        // Gives "stab_2" one row as well, so either possible home has exactly one member before s2
        // arrives.
        Member(L"stab_2", L"s1", 0, false);
        Settings(c.active);
        ReconcileSceneTabs(s_);
        EXPECT_EQ(SettingsOf(L"a")->active_tab_id, c.activeAfter);
        const std::vector<std::wstring> members = MembersOf(c.home);
        // The scene is appended as an original: with two members its order is 1, so the text is
        // "s2:1*".
        EXPECT_EQ(members.back(), L"s2:" + std::to_wstring(members.size() - 1) + L"*");
        EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
    }
}

TEST_F(SceneTabs, AReferenceInTheHomeTabBecomesTheOriginal)
{
    Scene(L"s1");
    Scene(L"s2");
    Tab(L"stab_1", 0);
    Tab(L"stab_2", 1);
    Member(L"stab_1", L"s1", 0);
    Member(L"stab_2", L"s1", 0, false);
    // s2 has no original anywhere, only this reference in the active tab, which is also its home.
    Member(L"stab_2", L"s2", 1, false);
    Settings(L"stab_2");
    ReconcileSceneTabs(s_);
    EXPECT_EQ(MembersOf(L"stab_2"), (Texts{L"s1:0", L"s2:1*"}));
    // The existing row is promoted; adding a second one for the same tab and scene would make
    // four.
    EXPECT_EQ(s_.scene_tab_memberships.size(), 3u);
}

TEST_F(SceneTabs, EveryTabHiddenIsLeftForValidation)
{
    Scene(L"s1");
    Tab(L"stab_1", 0, false);
    Settings(L"stab_1");
    // The collection has a tab, so no default one is made, but none is shown that could become
    // active or take s1. The pass leaves this state and validation reports it.
    ReconcileSceneTabs(s_);
    EXPECT_EQ(SettingsOf(L"a")->active_tab_id, L"stab_1");
    EXPECT_TRUE(MembersOf(L"stab_1").empty());
    EXPECT_TRUE(FailsWith(ValidateSceneTabs(s_), CoreErrorCode::InvalidState, L"sceneTabs.error.invalidSelection"));
}

TEST_F(SceneTabs, AnAllIdOfAnotherCollectionIsAnOrdinaryTab)
{
    Scene(L"s1");
    // The id has the All form, but for "b". An All tab is recognised only by the prefix plus the
    // id of its own collection, so here the tab keeps its membership and counts as the
    // collection's tab.
    Tab(L"stab_all_b", 0);
    Member(L"stab_all_b", L"s1", 0);
    Settings(L"stab_all_b");
    ReconcileSceneTabs(s_);
    EXPECT_EQ(MembersOf(L"stab_all_b"), (Texts{L"s1:0*"}));
    EXPECT_EQ(FindTab(L"stab_default_a"), nullptr);

    // The whole id is compared, not just the prefix: the bare prefix matches an empty collection
    // id and no other.
    EXPECT_TRUE(IsAllSceneTabId(L"stab_all_", L""));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_all_", L"a"));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_all_b", L"a"));
}

// ---- Copies -------------------------------------------------------------------------

class SceneTabCopies : public SceneTabs
{
protected:
    // Collection "a" with two shown tabs and a reference; its scenes map to "b"'s.
    SceneTabCopies() { Build(); }

    void Build()
    {
        Reset();
        Scene(L"s1");
        Scene(L"s2");
        Scene(L"s3", L"a", true);
        Scene(L"t1", L"b");
        Scene(L"t2", L"b");
        // The colour is set through the reference at once, and the next line relies on this tab
        // still being the last row.
        Tab(L"stab_1", 0).color = L"#FF112233";
        s_.scene_tabs.back().color_mode = 1;
        Tab(L"stab_2", 1);
        Member(L"stab_1", L"s1", 0);
        Member(L"stab_2", L"s2", 0);
        Member(L"stab_2", L"s1", 1, false);
        Settings(L"stab_2", L"a", 3);
        s_.collections.push_back({});
        s_.collections.back().id = L"c";
        ReconcileSceneTabs(s_);
        // Taken while "b" still has its default tab. Only the target loses those rows below, so
        // later changes to one snapshot do not reach the other.
        source_ = s_;
        // The target as a new collection "b" has it: no tab rows of its own yet.
        std::erase_if(s_.scene_tabs, [](const SceneTabRecord& t) { return t.collection_id != L"a"; });
        std::erase_if(s_.scene_tab_settings, [](const SceneTabSettingsRecord& r) { return r.collection_id != L"a"; });
        // Removes the homes that reconciling gave t1 and t2; otherwise their rows would point to a
        // tab that was just erased.
        std::erase_if(s_.scene_tab_memberships,
                      [](const SceneTabMembershipRecord& m) { return m.scene_id.starts_with(L"t"); });
    }

    CoreResult Copy(bool append, std::map<std::wstring, std::wstring>& map)
    {
        // s1 is listed twice on purpose. The first pair wins, so its copies belong to t1, and
        // "t9", which is no scene, never appears.
        return CopySceneTabs(source_, s_, L"a", L"b", {{L"s1", L"t1"}, {L"s2", L"t2"}, {L"s1", L"t9"}}, append, map);
    }

    DomainSnapshot source_;
};

TEST_F(SceneTabCopies, ADuplicateCopiesTabsMembershipsAndSettingsUnderNewIds)
{
    std::map<std::wstring, std::wstring> map;
    ASSERT_TRUE(Succeeds(Copy(false, map)));

    ASSERT_EQ(map.size(), 3u);
    // The All id is derived from the target collection, while ordinary tabs get random ids of 32
    // lower-case hex digits.
    EXPECT_EQ(map.at(L"stab_all_a"), L"stab_all_b");
    const std::wregex fresh(L"stab_[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(map.at(L"stab_1"), fresh));
    EXPECT_TRUE(std::regex_match(map.at(L"stab_2"), fresh));
    EXPECT_NE(map.at(L"stab_1"), map.at(L"stab_2"));

    const SceneTabRecord* first = FindTab(map.at(L"stab_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->collection_id, L"b");
    EXPECT_EQ(first->name, L"stab_1");
    EXPECT_EQ(first->color_mode, 1);
    EXPECT_EQ(first->color, L"#FF112233");
    // The copied All tab takes order 0, so the first ordinary copy has 1.
    EXPECT_EQ(first->display_order, 1);
    EXPECT_EQ(MembersOf(map.at(L"stab_1")), (Texts{L"t1:0*"}));
    // Order and original marks carry over through the scene map: s2:0* becomes t2:0* and s1:1
    // becomes t1:1.
    EXPECT_EQ(MembersOf(map.at(L"stab_2")), (Texts{L"t2:0*", L"t1:1"}));
    ASSERT_NE(SettingsOf(L"b"), nullptr);
    EXPECT_EQ(SettingsOf(L"b")->placement, 3);
    // The source's active tab is "stab_2", so the id in the new settings row has to be translated
    // as well.
    EXPECT_EQ(SettingsOf(L"b")->active_tab_id, map.at(L"stab_2"));
    EXPECT_NE(FindTab(L"stab_all_b"), nullptr);
    // The source collection's rows are untouched.
    EXPECT_EQ(TabsOf(L"a"), (Texts{L"stab_1:1", L"stab_2:2", L"stab_all_a:0"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
}

TEST_F(SceneTabCopies, AnAppendGoesAfterTheTargetsTabsAndKeepsItsHomes)
{
    ReconcileSceneTabs(s_); // "b" gets its Default tab holding t1 and t2
    // Copied by value, because appending may change the rows the pointer leads to.
    const SceneTabSettingsRecord settings = *SettingsOf(L"b");
    std::map<std::wstring, std::wstring> map;
    ASSERT_TRUE(Succeeds(Copy(true, map)));

    EXPECT_EQ(*SettingsOf(L"b"), settings);
    // t1 and t2 already have their originals here. A scene has one home, so the memberships copied
    // below become plain references, even where the source had an original.
    EXPECT_EQ(MembersOf(L"stab_default_b"), (Texts{L"t1:0*", L"t2:1*"}));
    EXPECT_EQ(MembersOf(map.at(L"stab_1")), (Texts{L"t1:0"}));
    EXPECT_EQ(MembersOf(map.at(L"stab_2")), (Texts{L"t2:0", L"t1:1"}));
    // Three shown tabs now: All first, then the target's own, then the copies in order.
    EXPECT_EQ(TabsOf(L"b"), (Texts{L"stab_default_b:1", map.at(L"stab_1") + L":2", map.at(L"stab_2") + L":3",
                                   L"stab_all_b:0"}));
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(s_)));
}

TEST_F(SceneTabCopies, AnAllTabTheTargetDoesNotShowLeavesTheMapping)
{
    // One shown tab in the source, with a stale All row that reconciling would remove.
    source_.scene_tabs[1].is_visible = false;
    std::map<std::wstring, std::wstring> map;
    ASSERT_TRUE(Succeeds(Copy(false, map)));
    EXPECT_FALSE(map.contains(L"stab_all_a"));
    // The hidden tab is still copied and mapped; only the All entry is left out, so the mapping
    // names no tab that the target lacks.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(FindTab(L"stab_all_b"), nullptr);
}

TEST_F(SceneTabCopies, FailuresLeaveTheTargetAndTheMappingAlone)
{
    using Map = std::map<std::wstring, std::wstring>;
    // Declared outside the cases because one copy function captures it by reference and runs
    // later, in the loop.
    Testing::FailingRandomSource failing;
    const auto duplicate = [this](Map& map) { return Copy(false, map); };
    struct Case
    {
        const char* name;
        // Runs after Build and before the comparison snapshot is taken, so its own changes do not
        // count as effects of the copy.
        std::function<void()> prepare;
        std::function<CoreResult(Map&)> copy;
        const wchar_t* key;
    };
    const Case cases[] = {
        {"active tab of no mapped tab", [this] { source_.scene_tab_settings[0].active_tab_id = L"stab_elsewhere"; },
         duplicate, L"sceneTabs.error.invalidSelection.SceneTabs.CopySceneTabs"},
        {"no id can be made", [] {},
         [&](Map& map) { return CopySceneTabs(source_, s_, L"a", L"b", {{L"s1", L"t1"}}, false, map, failing); },
         L"sceneTabs.error.createFailed"},
        {"a second settings row", [this] { ReconcileSceneTabs(s_); }, duplicate,
         L"sceneTabs.error.invalidSelection"},
        {"a second home for a scene",
         [this]
         {
             // Gives "b" a default tab with the originals of t1 and t2. Its settings row is then
             // removed, since a second one would be reported first, as in the case above, and hide
             // the membership error.
             ReconcileSceneTabs(s_);
             std::erase_if(s_.scene_tab_settings, [](const SceneTabSettingsRecord& r) { return r.collection_id == L"b"; });
         },
         duplicate, L"sceneTabs.error.invalidMembership.SceneTabs.ValidateSceneTabs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The earlier case may have changed both the source and the target, so both are built
        // anew.
        Build();
        c.prepare();
        const DomainSnapshot before = s_;
        // An entry from before the call shows that a failure neither clears the caller's mapping
        // nor leaves half of the new ids in it.
        Map map = {{L"kept", L"as it was"}};
        EXPECT_TRUE(FailsWith(c.copy(map), CoreErrorCode::InvalidState, c.key));
        EXPECT_EQ(s_, before);
        EXPECT_EQ(map, (Map{{L"kept", L"as it was"}}));
    }
}

} // namespace
} // namespace Orvex::Native::Core
