/*
 * Checks scene tab validation rule by rule: each table entry edits a fresh sample workspace and
 * states the message key that ValidateSceneTabs must then return. Entries with a null key must
 * pass, so the table holds accepted states next to refused ones. The entries pick tabs, settings
 * and memberships by index and so depend on the row order of the sample workspace. Two closing
 * checks cover how the id of an all tab is recognised.
 */
#include "runtime/core/scenes/SceneTabs.h"
#include "tests/core/persistence_workspace_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;

TEST(SceneTabValidationTest, EveryRuleNamesItsKey)
{
    struct Case
    {
        const char* name;
        std::function<void(DomainSnapshot&)> edit;
        const wchar_t* key; // null: valid
    };
    // Dropping membership 0 leaves a visible scene without a tab and fails, while dropping
    // membership 1 concerns a hidden scene and passes. Reordering the sample rows would therefore
    // break these entries.
    const std::vector<Case> cases = {
        {"sample", [](DomainSnapshot&) {}, nullptr},
        {"six digit colour", [](DomainSnapshot& s) { s.scene_tabs[0].color = L"#1a2b3c"; }, nullptr},
        {"colour mode without colour", [](DomainSnapshot& s) { s.scene_tabs[0].color_mode = 1; },
         L"sceneTabs.error.invalidTab"},
        {"short colour", [](DomainSnapshot& s) { s.scene_tabs[0].color = L"#12"; }, L"sceneTabs.error.invalidTab"},
        {"empty id", [](DomainSnapshot& s) { s.scene_tabs[0].id.clear(); }, L"sceneTabs.error.invalidTab"},
        {"line feed in the name", [](DomainSnapshot& s) { s.scene_tabs[0].name = L"a\nb"; },
         L"sceneTabs.error.invalidTab"},
        {"long name", [](DomainSnapshot& s) { s.scene_tabs[0].name.assign(257, L'x'); }, L"sceneTabs.error.invalidTab"},
        {"unknown collection", [](DomainSnapshot& s) { s.scene_tabs[0].collection_id = L"nope"; },
         L"sceneTabs.error.invalidTab"},
        {"hidden active tab", [](DomainSnapshot& s) { s.scene_tabs[0].is_visible = false; },
         L"sceneTabs.error.invalidSelection"},
        {"placement beyond 3", [](DomainSnapshot& s) { s.scene_tab_settings[0].placement = 4; },
         L"sceneTabs.error.invalidSelection"},
        {"active tab of another collection",
         [](DomainSnapshot& s) { s.scene_tab_settings[0].active_tab_id = L"stab_col-b"; },
         L"sceneTabs.error.invalidSelection"},
        {"no settings row", [](DomainSnapshot& s) { s.scene_tab_settings.pop_back(); }, L"sceneTabs.error.lastVisible"},
        {"membership of a scene of another collection",
         [](DomainSnapshot& s) { s.scene_tab_memberships[2].tab_id = L"stab_col-a"; },
         L"sceneTabs.error.invalidMembership"},
        {"membership in the all tab",
         [](DomainSnapshot& s)
         {
             // The all tab is added as a real row, so the membership does not point at an unknown
             // tab; the membership itself is what gets refused.
             SceneTabRecord all = s.scene_tabs[0];
             all.id = L"stab_all_col-a";
             all.display_order = 5;
             s.scene_tabs.push_back(all);
             s.scene_tab_memberships[0].tab_id = all.id;
         },
         L"sceneTabs.error.invalidMembership"},
        {"second original",
         [](DomainSnapshot& s)
         {
             // Own id, name and order keep the new tab from clashing with the first one, which
             // leaves sc-1 marked as original twice.
             SceneTabRecord other = s.scene_tabs[0];
             other.id = L"stab_x";
             other.name = L"Other";
             other.display_order = 1;
             s.scene_tabs.push_back(other);
             s.scene_tab_memberships.push_back({L"stab_x", L"sc-1", 0, true});
         },
         L"sceneTabs.error.invalidMembership.SceneTabs.ValidateSceneTabs"},
        {"visible scene without a tab",
         [](DomainSnapshot& s) { s.scene_tab_memberships.erase(s.scene_tab_memberships.begin()); },
         L"sceneTabs.error.invalidMembership.SceneTabs.ValidateSceneTabs2"},
        {"hidden scene without a tab",
         [](DomainSnapshot& s) { s.scene_tab_memberships.erase(s.scene_tab_memberships.begin() + 1); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so an edit cannot leak into the next one.
        DomainSnapshot s = SampleWorkspace();
        c.edit(s);
        const CoreResult result = ValidateSceneTabs(s);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(result.Succeeded());
        }
        else
        {
            EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
    // The collection id has to match to its end: col-a is a prefix of col-ab, so a mere prefix
    // test would accept the second id.
    EXPECT_TRUE(IsAllSceneTabId(L"stab_all_col-a", L"col-a"));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_all_col-ab", L"col-a"));
}

} // namespace
