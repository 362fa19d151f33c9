/*
 * Checks that the triggers of one scope, which is a scene, a source card or an application event,
 * are replaced as a whole by a submitted list. The constructor loads stored triggers for two
 * scenes; tests send short request records, and the session fills in ids, order and scope fields
 * before storing them. Triggers of other scopes keep their content and place. When one rule of a
 * list is refused, nothing of the list is stored.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kNotFound = CoreErrorCode::NotFound;
// ReplaceTriggersForScope takes the scope kind as a plain number, which also lets a test send a
// kind that is not accepted.
constexpr std::int32_t kScene = static_cast<std::int32_t>(TriggerScopeKind::Scene);
constexpr std::int32_t kSource = static_cast<std::int32_t>(TriggerScopeKind::SourceCard);
constexpr std::int32_t kApplication = static_cast<std::int32_t>(TriggerScopeKind::Application);
constexpr std::int32_t kCutTransitionAction = 300;

// Scenes "scn_main" and "scn_two" with the item "itm_card"; stored triggers: "trg_a" and
// "trg_b" on scn_main, "trg_two" on scn_two, "trg_multi" (three actions) on scn_main.
class TriggerScopes : public Testing::SessionTest
{
protected:
    TriggerScopes()
    {
        AddLeadingCollection();
        AddScene(L"scn_two", L"Two", 1);
        AddSource(L"src_card", 1);
        AddItem(L"itm_card", L"src_card");
        // The positions matter: the test of the action limit replaces trg_multi through index 2.
        // Display orders start at 0 again for scn_two, as they count within a scope.
        snapshot_.triggers = {
            Stored(L"trg_a", L"scn_main", 0, 1),
            Stored(L"trg_b", L"scn_main", 1, 1),
            Stored(L"trg_multi", L"scn_main", 2, 3),
            Stored(L"trg_two", L"scn_two", 0, 1),
        };
        LoadValid();
    }

    static TriggerActionRecord Action(const std::wstring& id)
    {
        TriggerActionRecord action;
        action.id = id;
        action.action_kind = kCutTransitionAction;
        return action;
    }

    // Builds what a caller would send: no collection, scope or order. Action ids are derived from
    // the trigger id, so trg_a gets trg_a_act0, while requests with an empty id all share _act0.
    static TriggerRecord Request(const wchar_t* id, const std::wstring& name, std::size_t actions = 1)
    {
        TriggerRecord trigger;
        trigger.id = id;
        trigger.name = name;
        for (std::size_t k = 0; k < actions; ++k)
        {
            trigger.actions.push_back(Action(std::wstring(id) + L"_act" + std::to_wstring(k)));
        }
        return trigger;
    }

    // Builds the complete form the session keeps, with scope fields, orders and the owner id on
    // each action. Its name equals its id, so a stored trigger can be compared as a whole record.
    static TriggerRecord Stored(const wchar_t* id, const wchar_t* scene, std::int64_t order, std::size_t actions)
    {
        TriggerRecord trigger = Request(id, id, actions);
        trigger.collection_id = L"col_main";
        trigger.scope_id = scene;
        trigger.scope_scene_id = scene;
        trigger.display_order = order;
        for (std::size_t k = 0; k < trigger.actions.size(); ++k)
        {
            trigger.actions[k].trigger_id = id;
            trigger.actions[k].display_order = static_cast<std::int64_t>(k);
        }
        return trigger;
    }

    // A null pointer for saved means that no id is asked for, which makes a difference when the
    // list is empty.
    CoreResult Replace(const std::vector<TriggerRecord>& triggers, const wchar_t* scope = L"scn_main",
                       std::wstring* saved = nullptr)
    {
        return session_.ReplaceTriggersForScope(L"col_main", kScene, scope, triggers, saved);
    }

    std::vector<std::wstring> Ids() const
    {
        std::vector<std::wstring> ids;
        for (const TriggerRecord& trigger : State().triggers)
        {
            ids.push_back(trigger.id);
        }
        return ids;
    }
};

TEST_F(TriggerScopes, ReplacementSwapsExactlyTheScopeAndKeepsTheOthersInOrder)
{
    std::wstring saved;
    ASSERT_TRUE(Succeeds(Replace({Request(L"trg_b", L"B"), Request(L"trg_new", L"New")}, L"scn_main", &saved)));
    // The id handed back is that of the last rule in the list.
    EXPECT_EQ(saved, L"trg_new");
    const DomainSnapshot state = State();
    // Of the three triggers of scn_main only trg_b was sent again, so trg_a and trg_multi are
    // gone: two submitted rules and trg_two remain.
    ASSERT_EQ(state.triggers.size(), 3u);
    EXPECT_EQ(state.triggers[0].id, L"trg_b");
    EXPECT_EQ(state.triggers[0].display_order, 0);
    EXPECT_EQ(state.triggers[1].id, L"trg_new");
    EXPECT_EQ(state.triggers[1].display_order, 1);
    EXPECT_EQ(state.triggers[1].scope_scene_id, L"scn_main");
    EXPECT_EQ(state.triggers[2], Stored(L"trg_two", L"scn_two", 0, 1));
}

TEST_F(TriggerScopes, SubmittedOrdersAndScopeFieldsAreReplaced)
{
    TriggerRecord late = Request(L"trg_late", L"Late");
    // Order 90 comes before order 3 in the list. The position in the list decides, so they are
    // stored as 0 and 1, and the foreign collection and scope give way to the arguments of the
    // call.
    late.display_order = 90;
    late.collection_id = L"col_other";
    late.scope_id = L"scn_other";
    TriggerRecord early = Request(L"trg_early", L"Early");
    early.display_order = 3;
    ASSERT_TRUE(Succeeds(Replace({late, early})));
    const DomainSnapshot state = State();
    EXPECT_EQ(Ids(), (std::vector<std::wstring>{L"trg_late", L"trg_early", L"trg_two"}));
    EXPECT_EQ(state.triggers[0].display_order, 0);
    EXPECT_EQ(state.triggers[0].collection_id, L"col_main");
    EXPECT_EQ(state.triggers[0].scope_id, L"scn_main");
    EXPECT_EQ(state.triggers[1].display_order, 1);
}

TEST_F(TriggerScopes, AnEmptyListDeletesTheScopeUnlessASavedIdIsAsked)
{
    std::wstring saved;
    // With no rule in the list there is no last id to hand back, so asking for one is refused
    // instead of deleting the scope. The same list without the pointer does delete it.
    EXPECT_TRUE(FailsWith(Replace({}, L"scn_main", &saved), kInvalidState,
                          L"A saved Trigger id requires an appended rule."));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Replace({})));
    EXPECT_EQ(Ids(), std::vector<std::wstring>{L"trg_two"});
}

TEST_F(TriggerScopes, AScopeHoldsAtMost256Triggers)
{
    std::vector<TriggerRecord> triggers;
    for (int k = 0; k < 256; ++k)
    {
        // The names have to differ, as two equal names in a list are refused; the empty ids are
        // filled with new ones.
        triggers.push_back(Request(L"", L"Rule " + std::to_wstring(k)));
    }
    ASSERT_TRUE(Succeeds(Replace(triggers)));
    // 256 new triggers and trg_two, which belongs to the other scene and does not count towards
    // the limit.
    EXPECT_EQ(State().triggers.size(), 257u);

    triggers.push_back(Request(L"", L"One too many"));
    // Brings back the original triggers, since the successful replacement above would otherwise
    // make the check for no change fail.
    Load();
    const CoreResult result = Replace(triggers);
    EXPECT_EQ(result.code, kInvalidState);
    EXPECT_EQ(result.message, L"A scene or source can have at most 256 triggers.");
    EXPECT_TRUE(Unchanged());
}

TEST_F(TriggerScopes, ATriggerHoldsAtMost64Actions)
{
    TriggerRecord full = Stored(L"trg_multi", L"scn_main", 0, 64);
    // The 64 actions must be stored first, because a rule may not come back with more actions than
    // it already has unless it has just one.
    snapshot_.triggers[2] = full;
    LoadValid();
    ASSERT_TRUE(Succeeds(Replace({Request(L"trg_multi", L"trg_multi", 64)})));
    EXPECT_EQ(Find(State().triggers, L"trg_multi")->actions.size(), 64u);

    // Storing 65 actions as well rules out the check on the action count of a stored rule, so the
    // refusal can come only from the limit of 64.
    snapshot_.triggers[2] = Stored(L"trg_multi", L"scn_main", 0, 65);
    Load();
    const CoreResult result = Replace({Request(L"trg_multi", L"trg_multi", 65)});
    EXPECT_EQ(result.code, kInvalidState);
    EXPECT_EQ(result.message, L"A trigger can have at most 64 actions.");
}

TEST_F(TriggerScopes, OnlyAStoredRuleMayComeBackWithSeveralActions)
{
    // One action is accepted for a new id. More than one needs a rule stored in this scope with at
    // least as many: trg_multi has three, so three or two pass and four do not.
    struct Case
    {
        const char* name;
        const wchar_t* id;
        std::size_t actions;
        bool passes;
    } const cases[] = {
        {"stored id, same count", L"trg_multi", 3, true},
        {"stored id, fewer", L"trg_multi", 2, true},
        {"stored id, more", L"trg_multi", 4, false},
        {"new id, two", L"trg_fresh", 2, false},
        {"new id, one", L"trg_fresh", 1, true},
        {"id of another scope", L"trg_two", 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A passing case replaces trg_multi, so the stored rule with three actions has to be
        // restored for the next one.
        Load();
        const CoreResult result = Replace({Request(c.id, L"Rule", c.actions)});
        if (c.passes)
        {
            EXPECT_TRUE(Succeeds(result));
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, L"automation.triggers.rule.singleAction"));
            EXPECT_TRUE(Unchanged());
        }
    }
}

TEST_F(TriggerScopes, IdsAndNamesMustStayApart)
{
    EXPECT_TRUE(FailsWith(Replace({Request(L"trg_x", L"One"), Request(L"trg_x", L"Two")}), kInvalidState,
                          Generic(kInvalidState)));
    // Names that differ only in upper and lower case count as the same name.
    EXPECT_TRUE(FailsWith(Replace({Request(L"trg_x", L"Rule"), Request(L"trg_y", L"RULE")}), kInvalidState,
                          Generic(kInvalidState)));
    // An id another scope holds passes the list checks and is refused by the whole pass.
    EXPECT_TRUE(FailsWith(Replace({Request(L"trg_two", L"Taken")}), kInvalidState, L"native.7d862ca69d89d5ef"));
    EXPECT_TRUE(Unchanged());

    // An empty id and one made of spaces both ask for a new id, and the two results must differ.
    ASSERT_TRUE(Succeeds(Replace({Request(L"", L"One"), Request(L"  ", L"Two")})));
    const DomainSnapshot state = State();
    EXPECT_NE(state.triggers[0].id, state.triggers[1].id);
    EXPECT_EQ(state.triggers[0].id.rfind(L"trg", 0), 0u);
}

TEST_F(TriggerScopes, TheScopeMustExist)
{
    // A scope is looked up within the given collection, so a scene or card that exists elsewhere
    // is not found. Event keys are compared with their case: recording.started is accepted in the
    // test below, Recording.Started is not. A null text stands for the general message of the
    // code.
    struct Case
    {
        const char* name;
        const wchar_t* collection;
        std::int32_t kind;
        const wchar_t* scope;
        CoreErrorCode code;
        const wchar_t* text;
    } const cases[] = {
        {"blank collection", L"  ", kScene, L"scn_main", kInvalidState, nullptr},
        {"blank scope", L"col_main", kScene, L" ", kInvalidState, nullptr},
        {"kind 3", L"col_main", 3, L"scn_main", kInvalidState, nullptr},
        {"missing collection", L"col_none", kScene, L"scn_main", kNotFound, nullptr},
        {"scene of another collection", L"col_main", kScene, L"scn_other", kNotFound, nullptr},
        {"missing card", L"col_main", kSource, L"itm_none", kNotFound, nullptr},
        {"card of another collection", L"col_other", kSource, L"itm_card", kNotFound, nullptr},
        {"event key in another case", L"col_main", kApplication, L"Recording.Started", kInvalidState,
         L"native.WorkspaceSession.b1275ab5ce4c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty list without a saved id is valid and would delete the scope, so the refusal can
        // come only from the scope arguments.
        const CoreResult result = session_.ReplaceTriggersForScope(c.collection, c.kind, c.scope, {}, nullptr);
        EXPECT_TRUE(FailsWith(result, c.code, c.text ? std::wstring(c.text) : Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(TriggerScopes, SourceAndApplicationScopesTakeTheirEvents)
{
    // The blank name is replaced by one made from the event, and 101 gives "On Source Shown".
    TriggerRecord shown = Request(L"trg_card", L" ");
    shown.event_kind = 101;
    // A card scope is named by its scene item. The session finds the scene and source of that item
    // and stores both with the trigger, as checked below.
    ASSERT_TRUE(Succeeds(session_.ReplaceTriggersForScope(L" col_main ", kSource, L"itm_card ", {shown}, nullptr)));
    const DomainSnapshot state = State();
    const TriggerRecord* stored = Find(state.triggers, L"trg_card");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, L"On Source Shown");
    EXPECT_EQ(stored->scope_scene_id, L"scn_main");
    EXPECT_EQ(stored->scope_source_definition_id, L"src_card");

    TriggerRecord started = Request(L"trg_app", L"Started");
    started.event_kind = 200;
    ASSERT_TRUE(Succeeds(
        session_.ReplaceTriggersForScope(L"col_main", kApplication, L"recording.started", {started}, nullptr)));
    EXPECT_FALSE(Find(State().triggers, L"trg_app")->stop_when_scope_inactive);
}

TEST_F(TriggerScopes, ANormalisationFailureKeepsThePreviousTriggers)
{
    TriggerRecord late = Request(L"trg_late", L"Late");
    // The first rule is valid and the delay of 30001 is refused in the second, so the check also
    // shows that the first was not stored ahead of it.
    late.delay_ms = 30001;
    EXPECT_TRUE(FailsWith(Replace({Request(L"trg_ok", L"Ok"), late}), kInvalidState, L"native.e62c5b93db9aef01"));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
