/*
 * Checks the rules that pick a transition and duration for a change from one scene to another, and
 * the switch that turns them on per collection. The constructor loads a board with one rule in
 * each of two collections; the tests then upsert, delete or import rules through session_ and read
 * the outcome back from a copy of its state. Within a collection a pair of scenes belongs to at
 * most one rule, and the list stays sorted after changes. Refused calls must leave both rules and
 * switch as they were.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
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

// The main collection with scenes "scn_main", "scn_two" and "scn_three", the default
// Fade "trn_fade", a Cut "trn_cut" and a deleted Fade "trn_old"; the leading collection
// "col_other" with its scene "scn_other" and Fade "trn_fade_other". The board holds
// rule "tbr_main" (scn_main to scn_two, Fade, 500 ms) and "tbr_other" in col_other.
class TransitionBoard : public Testing::SessionTest
{
protected:
    // Everything is put into snapshot_ before LoadValid, so the session starts with the complete
    // board. The second collection is there to show that calls for col_main neither use nor touch
    // what belongs to another collection.
    TransitionBoard()
    {
        AddLeadingCollection();
        AddScene(L"scn_two", L"Two", 1);
        AddScene(L"scn_three", L"Three", 2);
        AddTransition(L"trn_cut", L"Cut", 1, true);
        AddTransition(L"trn_old", L"Old", 2, false);
        snapshot_.transition_board_rules = {
            Rule(L"tbr_main", L"col_main", L"scn_main", L"scn_two", L"trn_fade", 500),
            Rule(L"tbr_other", L"col_other", L"", L"", L"trn_fade_other", 800),
        };
        LoadValid();
    }

    void AddTransition(const wchar_t* id, const wchar_t* name, std::int32_t kind, bool active)
    {
        SavedSceneTransitionRecord transition;
        transition.id = id;
        transition.collection_id = L"col_main";
        transition.name = name;
        transition.transition_kind = kind;
        // Kind 1 is the Cut, which has no length, so it is stored with 0.
        transition.duration_ms = kind == 1 ? 0 : 300;
        transition.is_active = active;
        snapshot_.saved_scene_transitions.push_back(transition);
    }

    static TransitionBoardRuleRecord Rule(const wchar_t* id, const wchar_t* collection, const wchar_t* from,
                                          const wchar_t* to, const wchar_t* transition, std::int32_t duration)
    {
        // Fields are copied as given, without trimming, so the tests can pass padded or blank ids
        // and see what the session makes of them.
        TransitionBoardRuleRecord rule;
        rule.id = id;
        rule.collection_id = collection;
        rule.from_scene_id = from;
        rule.to_scene_id = to;
        rule.transition_id = transition;
        rule.duration_ms = duration;
        return rule;
    }

    // A request of the main collection without an id.
    static TransitionBoardRuleRecord Request(const wchar_t* from, const wchar_t* to,
                                             const wchar_t* transition = L"trn_fade", std::int32_t duration = 1000)
    {
        // With an empty id the session looks for a rule with the same scene pair and updates it;
        // if there is none, it adds a rule under a new id.
        return Rule(L"", L"col_main", from, to, transition, duration);
    }

    std::vector<TransitionBoardRuleRecord> Rules() const { return State().transition_board_rules; }

    bool BoardEnabled(const wchar_t* collection = L"col_main") const
    {
        // The copy is kept in a local variable because Find returns a pointer into the list it is
        // given.
        const DomainSnapshot state = State();
        return Find(state.collections, collection)->transition_board_enabled;
    }

    static bool Sorted(const std::vector<TransitionBoardRuleRecord>& rules)
    {
        // The order is by collection, then from scene, then to scene, then id. An empty scene id,
        // which stands for any scene, sorts before a named one, so general rules come first within
        // their collection.
        return std::is_sorted(rules.begin(), rules.end(),
                              [](const auto& left, const auto& right)
                              {
                                  return std::tie(left.collection_id, left.from_scene_id, left.to_scene_id, left.id) <
                                         std::tie(right.collection_id, right.from_scene_id, right.to_scene_id,
                                                  right.id);
                              });
    }
};

// ---- The switch ------------------------------------------------------------------------

TEST_F(TransitionBoard, TheSwitchIsSetPerCollection)
{
    // The padded id shows that the collection id is trimmed before it is looked up.
    ASSERT_TRUE(Succeeds(session_.SetTransitionBoardEnabled(L" col_main ", false)));
    EXPECT_FALSE(BoardEnabled());
    EXPECT_TRUE(BoardEnabled(L"col_other"));
    ASSERT_TRUE(Succeeds(session_.SetTransitionBoardEnabled(L"col_main", true)));
    EXPECT_TRUE(BoardEnabled());
    EXPECT_TRUE(FailsWith(session_.SetTransitionBoardEnabled(L"col_gone", false), kNotFound, Generic(kNotFound)));
}

// ---- Upsert ----------------------------------------------------------------------------

TEST_F(TransitionBoard, UpsertAddsARuleWithANewIdInSortedPlace)
{
    TransitionBoardRuleRecord stored;
    // Spaces and tabs around the ids are removed before the lookup, and the stored rule holds the
    // trimmed forms. The pair is not on the board yet, so the empty id leads to a new rule.
    ASSERT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(
        Rule(L"", L" col_main ", L" scn_three ", L"\tscn_main", L" trn_fade ", 1500), stored)));
    // rfind with start 0 can match at the very beginning and nowhere else, so this tests the
    // prefix of the generated id.
    EXPECT_EQ(stored.id.rfind(L"tbr_", 0), 0u);
    EXPECT_EQ(stored.collection_id, L"col_main");
    EXPECT_EQ(stored.from_scene_id, L"scn_three");
    EXPECT_EQ(stored.to_scene_id, L"scn_main");
    EXPECT_EQ(stored.transition_id, L"trn_fade");
    EXPECT_EQ(stored.duration_ms, 1500);
    const std::vector<TransitionBoardRuleRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_TRUE(Sorted(rules));
    // The record handed back must equal the one on the board, including the new id.
    EXPECT_EQ(*Find(rules, stored.id), stored);
}

TEST_F(TransitionBoard, RulesForAnyScenePassTheSceneCheck)
{
    TransitionBoardRuleRecord stored;
    // An empty scene id skips the lookup of that scene. The rule tbr_other already covers any
    // scene to any scene, but in col_other, so the pair is still free in col_main.
    EXPECT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"", L""), stored)));
    EXPECT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"scn_two", L""), stored)));
    EXPECT_EQ(Rules().size(), 4u);
}

TEST_F(TransitionBoard, UpsertDurationsFollowTheTransitionKind)
{
    // A Cut takes whatever duration is sent, even -1, and stores 0. A Fade accepts 50 to 20000
    // with both ends included; values outside are refused, not moved to the nearest limit.
    const struct
    {
        const wchar_t* transition;
        std::int32_t duration;
        bool accepted;
        std::int32_t stored;
    } cases[] = {
        {L"trn_cut", 5, true, 0},     {L"trn_cut", -1, true, 0},         {L"trn_fade", 49, false, 0},
        {L"trn_fade", 50, true, 50},  {L"trn_fade", 20000, true, 20000}, {L"trn_fade", 20001, false, 0},
        {L"trn_fade", -50, false, 0},
    };
    for (const auto& c : cases)
    {
        // Reloading gives each case the original two rules. Without it an accepted case would
        // leave its pair on the board, and the next refusal could not be compared with the loaded
        // state.
        Load();
        TransitionBoardRuleRecord stored;
        const CoreResult result =
            session_.UpsertTransitionBoardRule(Request(L"scn_two", L"scn_three", c.transition, c.duration), stored);
        if (c.accepted)
        {
            ASSERT_TRUE(Succeeds(result)) << c.duration;
            EXPECT_EQ(stored.duration_ms, c.stored);
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, Generic(kInvalidState))) << c.duration;
            EXPECT_TRUE(Unchanged());
        }
    }
}

TEST_F(TransitionBoard, UpsertRefusesWhatTheCollectionDoesNotHold)
{
    // A blank collection or transition is an invalid state, while an id that is filled in but not
    // held by this collection is not found; a deleted transition counts as not held. The last case
    // sends an unknown rule id with the pair of tbr_main: the id decides, so the call neither
    // falls back to updating that rule nor creates one under the given id.
    const struct
    {
        const char* name;
        TransitionBoardRuleRecord request;
        CoreErrorCode code;
    } cases[] = {
        {"no collection", Rule(L"", L" ", L"", L"", L"trn_fade", 500), kInvalidState},
        {"no transition", Request(L"", L"", L"\t"), kInvalidState},
        {"unknown collection", Rule(L"", L"col_gone", L"", L"", L"trn_fade", 500), kNotFound},
        {"unknown scene", Request(L"scn_gone", L""), kNotFound},
        {"scene of another collection", Request(L"", L"scn_other"), kNotFound},
        {"deleted transition", Request(L"", L"", L"trn_old"), kNotFound},
        {"transition of another collection", Request(L"", L"", L"trn_fade_other"), kNotFound},
        {"unknown rule id", Rule(L"tbr_gone", L"col_main", L"", L"", L"trn_fade", 500), kNotFound},
        {"rule id of another collection", Rule(L"tbr_other", L"col_main", L"", L"", L"trn_fade", 500), kNotFound},
        {"pair of another rule", Rule(L"tbr_new", L"col_main", L"scn_main", L"scn_two", L"trn_fade", 500), kNotFound},
    };
    for (const auto& c : cases)
    {
        TransitionBoardRuleRecord stored;
        // The output record starts with a leftover value to prove that a refused call clears it,
        // so a caller cannot mistake old content for a result.
        stored.id = L"stale";
        EXPECT_TRUE(FailsWith(session_.UpsertTransitionBoardRule(c.request, stored), c.code, Generic(c.code)))
            << c.name;
        EXPECT_EQ(stored, TransitionBoardRuleRecord{}) << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
}

TEST_F(TransitionBoard, UpsertWithoutIdUpdatesTheRuleOfThePair)
{
    TransitionBoardRuleRecord stored;
    // The pair scn_main to scn_two is held by tbr_main, so the empty id ends in an update: the id
    // stays, the count stays 2, and the 700 ms become 0 because the new transition is a Cut.
    ASSERT_TRUE(
        Succeeds(session_.UpsertTransitionBoardRule(Request(L"scn_main", L"scn_two", L"trn_cut", 700), stored)));
    EXPECT_EQ(stored.id, L"tbr_main");
    const std::vector<TransitionBoardRuleRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(*Find(rules, L"tbr_main"), Rule(L"tbr_main", L"col_main", L"scn_main", L"scn_two", L"trn_cut", 0));
}

TEST_F(TransitionBoard, UpsertWithAnIdMayMoveTheRuleToAFreePairButNotToATakenOne)
{
    TransitionBoardRuleRecord stored;
    // Takes the pair scn_two to scn_three, which the last step of this test tries to claim for
    // tbr_main.
    ASSERT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"scn_two", L"scn_three"), stored)));
    const std::wstring second = stored.id;

    // Given an id, the session changes that rule even though its scene pair is different, and the
    // list has to be sorted again because the from scene moves from scn_main to scn_three.
    TransitionBoardRuleRecord moved = Rule(L" tbr_main ", L"col_main", L"scn_three", L"", L"trn_fade", 600);
    ASSERT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(moved, stored)));
    EXPECT_EQ(stored.id, L"tbr_main");
    EXPECT_EQ(*Find(Rules(), L"tbr_main"), Rule(L"tbr_main", L"col_main", L"scn_three", L"", L"trn_fade", 600));
    EXPECT_TRUE(Sorted(Rules()));

    // The board has changed since it was loaded, so the refusal is compared with this copy and not
    // with the loaded state.
    const DomainSnapshot before = State();
    // The target pair belongs to the second rule. Moving there would give one pair two rules, so
    // it is refused, and the holder of the pair must survive.
    moved = Rule(L"tbr_main", L"col_main", L"scn_two", L"scn_three", L"trn_fade", 600);
    EXPECT_TRUE(FailsWith(session_.UpsertTransitionBoardRule(moved, stored), kInvalidState, Generic(kInvalidState)));
    EXPECT_EQ(State(), before);
    EXPECT_NE(Find(Rules(), second), nullptr);
}

TEST_F(TransitionBoard, UpsertWithoutRandomIdsFailsAsInternal)
{
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    TransitionBoardRuleRecord stored;
    // No rule covers scn_three to any scene, so a new id is needed, and without random data the
    // call has to fail before anything is stored.
    EXPECT_TRUE(FailsWith(session_.UpsertTransitionBoardRule(Request(L"scn_three", L""), stored),
                          CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());
    // An update needs no new id.
    EXPECT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"scn_main", L"scn_two"), stored)));
}

// ---- Delete ----------------------------------------------------------------------------

TEST_F(TransitionBoard, DeleteRemovesTheNamedRulesOfTheCollection)
{
    TransitionBoardRuleRecord stored;
    ASSERT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"scn_three", L""), stored)));
    ASSERT_TRUE(Succeeds(session_.UpsertTransitionBoardRule(Request(L"", L""), stored)));
    // The output record was overwritten by the second upsert, so this is the id of the rule for
    // any scene to any scene.
    const std::wstring kept = stored.id;
    ASSERT_TRUE(Succeeds(session_.DeleteTransitionBoardRules(L" col_main ", {L" tbr_main"})));
    std::vector<std::wstring> ids;
    for (const TransitionBoardRuleRecord& rule : Rules())
    {
        ids.push_back(rule.id);
    }
    ASSERT_EQ(ids.size(), 3u);
    // After tbr_main is gone three rules remain: the one with two empty scene ids sorts first, the
    // scn_three rule follows, and tbr_other is last because col_other comes after col_main.
    EXPECT_EQ(ids[0], kept);
    EXPECT_EQ(ids[2], L"tbr_other");
}

TEST_F(TransitionBoard, DeleteRefusalsChangeNothing)
{
    // Several lists start with the valid tbr_main, so a session that deleted ids one by one would
    // lose that rule before meeting the bad entry. The ids are compared after trimming, which is
    // why the padded copy counts as the same id twice.
    const struct
    {
        const char* name;
        const wchar_t* collection;
        std::vector<std::wstring> ids;
        CoreErrorCode code;
    } cases[] = {
        {"no collection", L" ", {L"tbr_main"}, kInvalidState},
        {"no ids", L"col_main", {}, kInvalidState},
        {"blank id", L"col_main", {L"tbr_main", L" "}, kInvalidState},
        {"same id twice", L"col_main", {L"tbr_main", L" tbr_main"}, kInvalidState},
        {"unknown id", L"col_main", {L"tbr_main", L"tbr_gone"}, kNotFound},
        {"id of another collection", L"col_main", {L"tbr_other"}, kNotFound},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.DeleteTransitionBoardRules(c.collection, c.ids), c.code, Generic(c.code)))
            << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
}

// ---- Import ----------------------------------------------------------------------------

TEST_F(TransitionBoard, ImportMergesByScenePairUnderNewIds)
{
    // The id and collection inside an imported rule are not used: the first one names tbr_main and
    // col_other but is matched by its scene pair within col_main. The other two share the pair
    // scn_three to any scene, so they end as one rule and the later one wins.
    const std::vector<TransitionBoardRuleRecord> imported = {
        Rule(L"tbr_main", L"col_other", L" scn_main", L"scn_two ", L" trn_cut", 900),
        Rule(L"tbr_file_a", L"", L"scn_three", L"", L"trn_fade", 400),
        Rule(L"tbr_file_b", L"", L"scn_three", L"", L"trn_fade", 2500),
    };
    ASSERT_TRUE(Succeeds(session_.ImportTransitionBoardRules(L" col_main ", false, imported)));
    EXPECT_FALSE(BoardEnabled());
    const std::vector<TransitionBoardRuleRecord> rules = Rules();
    // Three imported rules add just one to the board: the first updates tbr_main and the last two
    // merge, so 2 + 1 = 3.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_TRUE(Sorted(rules));
    // The pair already on the board keeps its rule, with the imported transition.
    EXPECT_EQ(*Find(rules, L"tbr_main"), Rule(L"tbr_main", L"col_main", L"scn_main", L"scn_two", L"trn_cut", 0));
    EXPECT_EQ(Find(rules, L"tbr_file_a"), nullptr);
    EXPECT_EQ(Find(rules, L"tbr_file_b"), nullptr);
    // Sorted by from scene, the new rule stands after scn_main and before the rule of col_other.
    // Its 2500 ms come from the later of the two entries, not from the 400 ms one.
    const TransitionBoardRuleRecord& added = rules[1];
    EXPECT_EQ(added.id.rfind(L"tbr_", 0), 0u);
    EXPECT_EQ(added.from_scene_id, L"scn_three");
    EXPECT_EQ(added.duration_ms, 2500);
    EXPECT_EQ(*Find(rules, L"tbr_other"), Rule(L"tbr_other", L"col_other", L"", L"", L"trn_fade_other", 800));
}

TEST_F(TransitionBoard, ImportOfNoRulesStillSetsTheSwitch)
{
    // An empty list is valid for an import, unlike for a delete, and leaves both existing rules in
    // place.
    ASSERT_TRUE(Succeeds(session_.ImportTransitionBoardRules(L"col_main", false, {})));
    EXPECT_FALSE(BoardEnabled());
    EXPECT_EQ(Rules().size(), 2u);
}

TEST_F(TransitionBoard, AFailedImportChangesNeitherRulesNorSwitch)
{
    // The same bad references that an upsert reports as not found make an import an invalid state;
    // not found is left for the target collection itself.
    const struct
    {
        const char* name;
        TransitionBoardRuleRecord bad;
        CoreErrorCode code;
    } cases[] = {
        {"deleted transition", Request(L"", L"", L"trn_old"), kInvalidState},
        {"transition of another collection", Request(L"", L"", L"trn_fade_other"), kInvalidState},
        {"scene of another collection", Request(L"scn_other", L""), kInvalidState},
        {"duration too short", Request(L"", L"", L"trn_fade", 10), kInvalidState},
    };
    for (const auto& c : cases)
    {
        // The good rule comes first, so the test would catch an import that stored rules as it
        // went and stopped at the bad one.
        const std::vector<TransitionBoardRuleRecord> imported = {Request(L"scn_three", L""), c.bad};
        EXPECT_TRUE(
            FailsWith(session_.ImportTransitionBoardRules(L"col_main", false, imported), c.code, Generic(c.code)))
            << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
    EXPECT_TRUE(FailsWith(session_.ImportTransitionBoardRules(L"col_gone", false, {}), kNotFound, Generic(kNotFound)));
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    // The rule itself is valid but needs a new id. The switch was to be turned off as well, so the
    // check below covers both halves of the import.
    EXPECT_TRUE(FailsWith(session_.ImportTransitionBoardRules(L"col_main", false, {Request(L"scn_three", L"")}),
                          CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
