/*
 * Tests creating, updating, deleting and marking saved scene transitions through the session. The
 * fixture adds "Soft" to the base workspace; a test adjusts snapshot_, calls Seed to complete and
 * install it, performs an edit and reads the stored rows back. Refused edits are checked twice,
 * for their error and for a state that stayed the same. The edits share rules that run through the
 * tests: ids and names are trimmed, inactive rows keep their id and name, and a transition that
 * something still plays cannot be switched off. The two tests at the end call the rule functions
 * on a bare snapshot without a session.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/rules/SavedSceneTransitions.h"
#include "runtime/core/workspace/rules/SavedTransitionReferences.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
// Values of transition_kind. The kind decides which names clash and which durations are allowed.
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kFade = 2;
constexpr std::int32_t kSwipe = 3;
constexpr std::int32_t kBrowser = 10;

// Cuts each wide character down to one char, which is enough for the plain ASCII ids and names
// printed in failure messages.
std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

// The main collection with every seed transition ("trn_fade" its default Fade, which
// the channel layers play) and one more Fade "trn_soft" ("Soft") with a board rule.
class SavedTransitionEdits : public Testing::SessionTest
{
protected:
    SavedTransitionEdits()
    {
        SavedSceneTransitionRecord soft;
        soft.id = L"trn_soft";
        soft.collection_id = L"col_main";
        soft.name = L"Soft";
        soft.duration_ms = 700;
        // Appended last, so tests can reach "Soft" as back() until Seed runs. Seed reorders the
        // list, and after that it has to be found by id.
        snapshot_.saved_scene_transitions.push_back(soft);
        // The rule lasts 500 ms and the transition 700 ms, since a rule carries a duration of its
        // own.
        AddRule(L"tbr_soft", L"trn_soft", 500);
    }

    // Completes the saved transitions as the upkeep does, then installs the snapshot.
    void Seed()
    {
        // Completes snapshot_ itself and not a copy, so the seed transitions can afterwards be
        // found there, for instance by IdOf.
        ASSERT_TRUE(Succeeds(EnsureSavedSceneTransitions(snapshot_)));
        LoadValid();
    }

    // Leaves from_scene_id unset. Tests that need a second rule pass scn_main as the target, so
    // that the two rules differ in their route.
    void AddRule(const wchar_t* id, const wchar_t* transitionId, std::int32_t durationMs, const wchar_t* toScene = L"")
    {
        TransitionBoardRuleRecord rule;
        rule.id = id;
        rule.collection_id = L"col_main";
        rule.to_scene_id = toScene;
        rule.transition_id = transitionId;
        rule.duration_ms = durationMs;
        snapshot_.transition_board_rules.push_back(rule);
    }

    // A trigger on the main scene with one action naming the transition.
    void AddTriggerNaming(const wchar_t* transitionId)
    {
        TriggerRecord trigger;
        trigger.id = L"trg_main";
        trigger.collection_id = L"col_main";
        trigger.name = L"On air";
        trigger.scope_id = L"scn_main";
        TriggerActionRecord action;
        action.id = L"trga_transition";
        action.trigger_id = trigger.id;
        TriggerCommandParameterRecord parameter;
        parameter.parameter_key = L"transitionId";
        parameter.value = SettingValue::Text(transitionId);
        // SettingValue::Text sets a kind of its own, but trigger parameters mark text with
        // kTriggerParameterText, so the kind is replaced after the value is made.
        parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
        action.command_parameters.push_back(parameter);
        trigger.actions.push_back(action);
        snapshot_.triggers.push_back(trigger);
    }

    // The id of the main collection's transition with that name, in the snapshot.
    std::wstring IdOf(std::wstring_view name) const
    {
        for (const SavedSceneTransitionRecord& transition : snapshot_.saved_scene_transitions)
        {
            if (transition.collection_id == L"col_main" && transition.name == name)
            {
                return transition.id;
            }
        }
        // Records a failure and returns an empty id, so the test goes on and the message names the
        // missing transition.
        ADD_FAILURE() << "no transition " << Narrow(name);
        return {};
    }

    // Returns a copy, because the state it is found in is local to this method. A missing id is
    // recorded as a failure and yields an empty record, so callers need no null check.
    SavedSceneTransitionRecord Transition(std::wstring_view id) const
    {
        const DomainSnapshot state = State();
        const SavedSceneTransitionRecord* found = Find(state.saved_scene_transitions, id);
        EXPECT_NE(found, nullptr) << Narrow(id);
        return found == nullptr ? SavedSceneTransitionRecord{} : *found;
    }

    std::vector<TransitionBoardRuleRecord> Rules() const { return State().transition_board_rules; }

    // The main collection's default transitions in the state.
    std::vector<std::wstring> Defaults() const
    {
        // A list and not a single id, so that a collection with no default or with two of them
        // fails the comparison.
        std::vector<std::wstring> ids;
        for (const SavedSceneTransitionRecord& transition : State().saved_scene_transitions)
        {
            if (transition.collection_id == L"col_main" && transition.is_default)
            {
                ids.push_back(transition.id);
            }
        }
        return ids;
    }

    // Sets just what a valid input needs. The id stays empty, which makes the create call draw
    // one.
    static SavedSceneTransitionRecord Input(const wchar_t* name, std::int32_t kind = kFade)
    {
        SavedSceneTransitionRecord input;
        input.collection_id = L"col_main";
        input.name = name;
        input.transition_kind = kind;
        return input;
    }
};

// ---- Create --------------------------------------------------------------------------

TEST_F(SavedTransitionEdits, CreateStoresANewTransitionThatIsNeverDefaultOrQuick)
{
    Seed();
    SavedSceneTransitionRecord input = Input(L"  Wipe Left  ", kSwipe);
    // Default and quick can be gained only through their own calls, so these flags and the quick
    // duration must be ignored.
    input.is_default = true;
    input.is_quick_transition = true;
    input.quick_duration_ms = 900;
    // Values out of range are corrected and not refused: 90000 ms is stored as 60000, and
    // direction 7 as 1.
    input.duration_ms = 90000;
    input.direction = 7;
    SavedSceneTransitionRecord created;
    ASSERT_TRUE(Succeeds(session_.CreateSavedSceneTransition(input, created)));

    // rfind with position 0 tests for a prefix. The id is "trn_" followed by 32 generated
    // characters, 36 in total.
    EXPECT_EQ(created.id.rfind(L"trn_", 0), 0u);
    EXPECT_EQ(created.id.size(), 4u + 32u);
    // The record handed back must equal the stored row, with the trimming and corrections
    // included.
    EXPECT_EQ(created, Transition(created.id));
    EXPECT_EQ(created.name, L"Wipe Left");
    EXPECT_TRUE(created.is_active);
    EXPECT_FALSE(created.is_default);
    EXPECT_FALSE(created.is_quick_transition);
    EXPECT_EQ(created.quick_duration_ms, 0);
    EXPECT_EQ(created.duration_ms, 60000);
    EXPECT_EQ(created.direction, 1);
    EXPECT_EQ(Defaults(), std::vector<std::wstring>{L"trn_fade"});
}

TEST_F(SavedTransitionEdits, CreateKeepsAGivenIdAndAnInactiveInput)
{
    Seed();
    SavedSceneTransitionRecord input = Input(L"Spare");
    // A given id is kept, but trimmed first, so " trn_spare " is stored as trn_spare.
    input.id = L" trn_spare ";
    input.is_active = false;
    SavedSceneTransitionRecord created;
    ASSERT_TRUE(Succeeds(session_.CreateSavedSceneTransition(input, created)));
    EXPECT_EQ(created.id, L"trn_spare");
    EXPECT_FALSE(Transition(L"trn_spare").is_active);
}

TEST_F(SavedTransitionEdits, CreateAllowsANameThatAnotherKindUses)
{
    Seed();
    SavedSceneTransitionRecord created;
    // Names clash regardless of case, but just within one kind: "Soft" is a Fade and this one a
    // Swipe, so both may exist.
    EXPECT_TRUE(Succeeds(session_.CreateSavedSceneTransition(Input(L"soft", kSwipe), created)));
}

TEST_F(SavedTransitionEdits, CreateRefusalsLeaveTheStateAsItWas)
{
    snapshot_.saved_scene_transitions.back().is_active = false; // "Soft" was deleted
    // Without this the board rule would still name "Soft", which is now inactive.
    snapshot_.transition_board_rules.clear();
    Seed();
    const auto withId = [](const wchar_t* id, const wchar_t* name)
    {
        SavedSceneTransitionRecord input = Input(name);
        input.id = id;
        return input;
    };
    SavedSceneTransitionRecord badEasing = Input(L"Eased");
    badEasing.easing = 5;
    SavedSceneTransitionRecord browser = Input(L"Page", kBrowser);
    // A single space counts as no address, and this case has its own message text instead of the
    // generic one.
    browser.browser.url = L" ";
    // Each input is wrong in one respect. The rows on the deleted "Soft" show that an inactive
    // transition still occupies both its id and its name.
    const struct
    {
        const char* name;
        SavedSceneTransitionRecord input;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"blank name", Input(L" \t\r\n"), kInvalidState, Generic(kInvalidState)},
        {"id of an active transition", withId(L"trn_fade", L"Other"), kInvalidState, Generic(kInvalidState)},
        {"id of a deleted transition", withId(L"trn_soft", L"Other"), kInvalidState, Generic(kInvalidState)},
        {"name of a deleted one of the kind", Input(L"SOFT"), kInvalidState, Generic(kInvalidState)},
        {"name of the kind's seed", Input(L"fade"), kInvalidState, Generic(kInvalidState)},
        {"easing out of range", badEasing, kInvalidState, Generic(kInvalidState)},
        {"browser page without address", browser, kInvalidState, L"Enter a Browser Transition URL."},
    };
    for (const auto& c : cases)
    {
        SavedSceneTransitionRecord created;
        // Filled in beforehand to prove that a refused call resets the output record and does not
        // leave old contents in it.
        created.name = L"stale";
        EXPECT_TRUE(FailsWith(session_.CreateSavedSceneTransition(c.input, created), c.code, c.text)) << c.name;
        EXPECT_EQ(created, SavedSceneTransitionRecord{}) << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
}

TEST_F(SavedTransitionEdits, CreateWithoutRandomIdsFailsAsInternal)
{
    Seed();
    Testing::FailingRandomSource failing;
    // The input has no id, so one must be drawn, and that now fails. Nothing may have been stored
    // by then.
    session_.UseDomainIdRandomSource(failing);
    SavedSceneTransitionRecord created;
    EXPECT_TRUE(FailsWith(session_.CreateSavedSceneTransition(Input(L"New"), created), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, CreateOfAMissingCollectionFailsTheWholeCheck)
{
    Seed();
    SavedSceneTransitionRecord input = Input(L"Lost");
    input.collection_id = L"col_gone";
    SavedSceneTransitionRecord created;
    // Just the failure is asserted and not its code, because the refusal comes from the check of
    // the state as a whole.
    EXPECT_TRUE(session_.CreateSavedSceneTransition(input, created).Failed());
    EXPECT_TRUE(Unchanged());
}

// ---- Update --------------------------------------------------------------------------

TEST_F(SavedTransitionEdits, UpdateTakesTheSettingsButKeepsIdentityDefaultAndQuick)
{
    // Gives "Soft" a quick mark and duration that the input below contradicts, to show which side
    // wins.
    snapshot_.saved_scene_transitions.back().is_quick_transition = true;
    snapshot_.saved_scene_transitions.back().quick_duration_ms = 400;
    Seed();
    SavedSceneTransitionRecord input = Input(L" Softer ");
    // These fields are not the update's to change: the row is chosen by the id argument, and its
    // collection, default and quick marks stay as stored.
    input.id = L"trn_other";
    input.collection_id = L"col_other";
    input.is_default = true;
    input.is_quick_transition = false;
    input.quick_duration_ms = 5000;
    input.duration_ms = 1200;
    input.easing = 3;
    input.color = L"ff8800";
    ASSERT_TRUE(Succeeds(session_.UpdateSavedSceneTransition(L" trn_soft ", input)));

    const SavedSceneTransitionRecord soft = Transition(L"trn_soft");
    EXPECT_EQ(soft.collection_id, L"col_main");
    EXPECT_EQ(soft.name, L"Softer");
    EXPECT_EQ(soft.duration_ms, 1200);
    EXPECT_EQ(soft.easing, 3);
    // Six digits are completed to the stored form: "ff8800" gains a leading # and an opaque FF
    // alpha, in capitals.
    EXPECT_EQ(soft.color, L"#FFFF8800");
    EXPECT_FALSE(soft.is_default);
    EXPECT_TRUE(soft.is_quick_transition);
    EXPECT_EQ(soft.quick_duration_ms, 400);
    // The id in the input must not lead to a second row either.
    EXPECT_EQ(Find(State().saved_scene_transitions, L"trn_other"), nullptr);
    EXPECT_EQ(Defaults(), std::vector<std::wstring>{L"trn_fade"});
}

TEST_F(SavedTransitionEdits, UpdatingAQuickTransitionToACutDropsItsDurations)
{
    snapshot_.saved_scene_transitions.back().is_quick_transition = true;
    snapshot_.saved_scene_transitions.back().quick_duration_ms = 400;
    Seed();
    SavedSceneTransitionRecord input = Input(L"Soft", kCut);
    input.duration_ms = 500;
    ASSERT_TRUE(Succeeds(session_.UpdateSavedSceneTransition(L"trn_soft", input)));
    const SavedSceneTransitionRecord soft = Transition(L"trn_soft");
    // The quick mark survives the change of kind, but a Cut has no length, so both durations drop
    // to 0.
    EXPECT_TRUE(soft.is_quick_transition);
    EXPECT_EQ(soft.duration_ms, 0);
    EXPECT_EQ(soft.quick_duration_ms, 0);
}

TEST_F(SavedTransitionEdits, UpdateFitsTheBoardRulesOfTheTransition)
{
    // A rule's own duration is kept while it is usable: 50 and 20000 stay, whereas 30, 20001 and
    // -5 are replaced by the transition's 800. For a Cut the rule goes to 0 even though 1000 would
    // be usable.
    const struct
    {
        std::int32_t kind;
        std::int32_t duration;
        std::int32_t rule;
        std::int32_t expected;
    } cases[] = {
        {kFade, 800, 30, 800},    {kFade, 800, 1000, 1000}, {kFade, 800, 50, 50}, {kFade, 800, 20000, 20000},
        {kFade, 800, 20001, 800}, {kFade, 800, -5, 800},    {kCut, 800, 1000, 0},
    };
    for (const auto& c : cases)
    {
        // Starts each case from the plain workspace, without the "Soft" and the rule that the
        // constructor or the previous round added.
        snapshot_ = Testing::MinimalValidWorkspace();
        SavedSceneTransitionRecord soft = Input(L"Soft");
        soft.id = L"trn_soft";
        snapshot_.saved_scene_transitions.push_back(soft);
        AddRule(L"tbr_soft", L"trn_soft", c.rule);
        // A rule of another transition, which the update must leave alone.
        AddRule(L"tbr_fade", L"trn_fade", 500, L"scn_main");
        ASSERT_TRUE(Succeeds(EnsureSavedSceneTransitions(snapshot_)));
        Load(); // a rule of 30 ms, 20001 ms or -5 ms is what the update repairs
        SavedSceneTransitionRecord input = Input(L"Soft", c.kind);
        input.duration_ms = c.duration;
        ASSERT_TRUE(Succeeds(session_.UpdateSavedSceneTransition(L"trn_soft", input))) << c.rule;
        const std::vector<TransitionBoardRuleRecord> rules = Rules();
        ASSERT_EQ(rules.size(), 2u);
        const TransitionBoardRuleRecord* rule = Find(rules, L"tbr_soft");
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->duration_ms, c.expected) << c.kind << " " << c.rule;
        // Still 500: just the rules that name the updated transition are fitted.
        EXPECT_EQ(Find(rules, L"tbr_fade")->duration_ms, 500);
    }
}

TEST_F(SavedTransitionEdits, UpdateRefusalsLeaveTheStateAsItWas)
{
    SavedSceneTransitionRecord gone = Input(L"Gone");
    gone.id = L"trn_gone";
    // An inactive Fade. It cannot be updated itself, and its name stays closed to other Fades.
    gone.is_active = false;
    snapshot_.saved_scene_transitions.push_back(gone);
    Seed();
    SavedSceneTransitionRecord badEasing = Input(L"Soft");
    // The create test uses 5 as a bad easing; 0 covers the lower end of the range.
    badEasing.easing = 0;
    // Ids are compared with their case, names without it: TRN_SOFT is unknown, while FADE collides
    // with "Fade". An inactive row answers InvalidState and not NotFound, because it still exists.
    const struct
    {
        const char* name;
        const wchar_t* id;
        SavedSceneTransitionRecord input;
        CoreErrorCode code;
    } cases[] = {
        {"blank id", L" ", Input(L"Soft"), kInvalidState},
        {"blank name", L"trn_soft", Input(L"\t"), kInvalidState},
        {"unknown id", L"trn_unknown", Input(L"Soft"), kNotFound},
        {"id in another case", L"TRN_SOFT", Input(L"Soft"), kNotFound},
        {"deleted transition", L"trn_gone", Input(L"Gone"), kInvalidState},
        {"name of another of the kind", L"trn_soft", Input(L"FADE"), kInvalidState},
        {"name of a deleted one of the kind", L"trn_soft", Input(L"gone"), kInvalidState},
        {"easing out of range", L"trn_soft", badEasing, kInvalidState},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.UpdateSavedSceneTransition(c.id, c.input), c.code, Generic(c.code))) << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
}

TEST_F(SavedTransitionEdits, UpdateToInactiveDeactivatesWithBoardRulesAndTriggerActions)
{
    // The control rule: it plays another transition and has to remain.
    AddRule(L"tbr_fade", L"trn_fade", 500, L"scn_main");
    AddTriggerNaming(L"trn_soft");
    Seed();
    SavedSceneTransitionRecord input = Input(L"Soft");
    input.is_active = false;
    ASSERT_TRUE(Succeeds(session_.UpdateSavedSceneTransition(L"trn_soft", input)));
    EXPECT_FALSE(Transition(L"trn_soft").is_active);
    const std::vector<TransitionBoardRuleRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].id, L"tbr_fade");
    ASSERT_EQ(State().triggers.size(), 1u);
    // The trigger itself stays; just its action that named the transition is taken out.
    EXPECT_TRUE(State().triggers[0].actions.empty());
    // Inactive now: no further update.
    EXPECT_TRUE(FailsWith(session_.UpdateSavedSceneTransition(L"trn_soft", Input(L"Soft")), kInvalidState,
                          Generic(kInvalidState)));
}

TEST_F(SavedTransitionEdits, UpdateKeepsTheDefaultActive)
{
    AddRule(L"tbr_fade", L"trn_fade", 500, L"scn_main");
    Seed();
    SavedSceneTransitionRecord input = Input(L"Fade");
    input.is_active = false;
    // The call succeeds, but the wish to switch off is passed over, because a collection's default
    // has to stay active.
    ASSERT_TRUE(Succeeds(session_.UpdateSavedSceneTransition(L"trn_fade", input)));
    const SavedSceneTransitionRecord fade = Transition(L"trn_fade");
    EXPECT_TRUE(fade.is_active);
    EXPECT_TRUE(fade.is_default);
    // As the transition was not switched off, its board rule is not cleaned up either.
    EXPECT_NE(Find(Rules(), L"tbr_fade"), nullptr);
}

// Switching a transition off through an update must not leave anything playing an
// inactive transition, nor let the upkeep bring the spotlight default back.
TEST_F(SavedTransitionEdits, UpdateToInactiveRunsTheDeletionChecks)
{
    snapshot_.overlay_channel_layers.front().transition_id = L"trn_soft";
    Seed();
    SavedSceneTransitionRecord off = Input(L"Soft");
    off.is_active = false;
    EXPECT_TRUE(
        FailsWith(session_.UpdateSavedSceneTransition(L"trn_soft", off), kInvalidState, L"transition.saved.inUse"));
    EXPECT_TRUE(Unchanged());

    // Frees the layer again so that the source setting below is the single remaining use of
    // trn_soft.
    snapshot_.overlay_channel_layers.front().transition_id = L"trn_fade";
    SourceDefinitionRecord& media = AddSource(L"src_media", static_cast<std::uint32_t>(SourceType::DynamicMedia));
    media.settings.push_back({L"contentTransition", SettingValue::Text(L"trn_soft")});
    Load();
    EXPECT_TRUE(
        FailsWith(session_.UpdateSavedSceneTransition(L"trn_soft", off), kInvalidState, L"transition.saved.inUse"));
    EXPECT_TRUE(Unchanged());
    // AddSource appended the media source, so removing the last element undoes that step.
    snapshot_.source_definitions.pop_back();

    const std::wstring zoomBlur = IdOf(kDefaultSceneSpotlightTransitionName);
    for (SceneRecord& scene : snapshot_.scenes)
    {
        // No scene's spotlight may play the transition any more. Otherwise the in-use refusal
        // would come first and hide the one expected here.
        scene.spotlight_transition = L"trn_fade";
    }
    LoadValid();
    // Starts from the stored record, so is_active is the one thing this update changes.
    SavedSceneTransitionRecord zoomOff = Transition(zoomBlur);
    zoomOff.is_active = false;
    EXPECT_TRUE(FailsWith(session_.UpdateSavedSceneTransition(zoomBlur, zoomOff), kInvalidState,
                          L"transition.saved.spotlightDefaultRequired"));
    EXPECT_TRUE(Unchanged());
}

// ---- Default and quick ---------------------------------------------------------------

TEST_F(SavedTransitionEdits, SetDefaultMovesTheRoleWithinTheCollection)
{
    // Puts a second collection with its own default, trn_fade_other, in front. A change of role
    // that is not limited to one collection would clear that default.
    AddLeadingCollection();
    Seed();
    ASSERT_TRUE(Succeeds(session_.SetSavedSceneTransitionDefault(L" trn_soft ")));
    EXPECT_EQ(Defaults(), std::vector<std::wstring>{L"trn_soft"});
    EXPECT_TRUE(Transition(L"trn_fade_other").is_default);
    // The list keeps the default first in its collection.
    const DomainSnapshot state = State();
    // The list starts with the rows of the leading collection, so front() would be the wrong row
    // to look at.
    const auto first = std::find_if(state.saved_scene_transitions.begin(), state.saved_scene_transitions.end(),
                                    [](const SavedSceneTransitionRecord& t) { return t.collection_id == L"col_main"; });
    EXPECT_EQ(first->id, L"trn_soft");
}

TEST_F(SavedTransitionEdits, SetDefaultAgainChangesNothing)
{
    Seed();
    ASSERT_TRUE(Succeeds(session_.SetSavedSceneTransitionDefault(L"trn_fade")));
    // Naming the present default is a success that alters nothing, not an error.
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, SetDefaultRefusals)
{
    snapshot_.saved_scene_transitions.back().is_active = false;
    snapshot_.transition_board_rules.clear();
    Seed();
    // Three different refusals: a blank id and an inactive transition are InvalidState, an id
    // without a row is NotFound.
    EXPECT_TRUE(FailsWith(session_.SetSavedSceneTransitionDefault(L""), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.SetSavedSceneTransitionDefault(L"trn_none"), kNotFound, Generic(kNotFound)));
    EXPECT_TRUE(FailsWith(session_.SetSavedSceneTransitionDefault(L"trn_soft"), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, SetQuickStoresTheQuickDurationWithinTheKindsLimits)
{
    // A given 0 means the transition's own duration, here 700, and 450 is taken as it is. Larger
    // values are capped at 60000 for a Fade and 30000 for a Browser. A Cut stores 0, and so does
    // clearing the mark. The case 0xFFFFFFFF must be capped before it becomes a signed number,
    // where it would turn into -1.
    const struct
    {
        std::int32_t kind;
        bool quick;
        std::uint32_t given;
        std::int32_t expected;
    } cases[] = {
        {kFade, true, 0, 700},       {kFade, true, 450, 450},
        {kFade, true, 90000, 60000}, {kFade, true, 0xFFFFFFFFu, 60000},
        {kFade, false, 450, 0},      {kBrowser, true, 45000, 30000},
        {kCut, true, 450, 0},
    };
    for (const auto& c : cases)
    {
        snapshot_ = Testing::MinimalValidWorkspace();
        SavedSceneTransitionRecord quick = Input(L"Quick", c.kind);
        quick.id = L"trn_quick";
        quick.duration_ms = 700;
        // Needed by the Browser case, as an active page transition without an address is refused;
        // the other kinds just carry it along.
        quick.browser.url = L"https://example.org/page";
        snapshot_.saved_scene_transitions.push_back(quick);
        Seed();
        ASSERT_TRUE(Succeeds(session_.SetSavedSceneTransitionQuick(L"trn_quick", c.quick, c.given)))
            << c.kind << " " << c.given;
        const SavedSceneTransitionRecord stored = Transition(L"trn_quick");
        EXPECT_EQ(stored.is_quick_transition, c.quick);
        EXPECT_EQ(stored.quick_duration_ms, c.expected) << c.kind << " " << c.given;
    }
}

TEST_F(SavedTransitionEdits, QuickIsRefusedOnADeletedTransitionButMayBeCleared)
{
    snapshot_.saved_scene_transitions.back().is_active = false;
    snapshot_.transition_board_rules.clear();
    Seed();
    EXPECT_TRUE(
        FailsWith(session_.SetSavedSceneTransitionQuick(L"trn_soft", true, 0), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
    // Clearing is allowed on an inactive row, because that cannot make it playable again.
    EXPECT_TRUE(Succeeds(session_.SetSavedSceneTransitionQuick(L"trn_soft", false, 0)));
    EXPECT_TRUE(
        FailsWith(session_.SetSavedSceneTransitionQuick(L"\n", false, 0), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.SetSavedSceneTransitionQuick(L"trn_none", false, 0), kNotFound, Generic(kNotFound)));
}

TEST_F(SavedTransitionEdits, SeveralTransitionsMayBeQuick)
{
    Seed();
    ASSERT_TRUE(Succeeds(session_.SetSavedSceneTransitionQuick(L"trn_soft", true, 0)));
    // Tabs and line ends are trimmed from an id just like spaces.
    ASSERT_TRUE(Succeeds(session_.SetSavedSceneTransitionQuick(L"\ttrn_fade\r\n", true, 0)));
    // Unlike the default, the quick mark is not exclusive: the second call must not take it from
    // the first transition.
    EXPECT_TRUE(Transition(L"trn_soft").is_quick_transition);
    EXPECT_TRUE(Transition(L"trn_fade").is_quick_transition);
}

// ---- Delete --------------------------------------------------------------------------

TEST_F(SavedTransitionEdits, DeleteKeepsTheRowInactiveAndDropsWhatNamedIt)
{
    AddRule(L"tbr_fade", L"trn_fade", 500, L"scn_main");
    AddTriggerNaming(L"trn_soft");
    // Set beforehand so that the delete has a mark to clear.
    snapshot_.saved_scene_transitions.back().is_quick_transition = true;
    Seed();
    ASSERT_TRUE(Succeeds(session_.DeleteSavedSceneTransition(L" trn_soft ")));

    // Deletion is a switch and not a removal: the row can still be found and keeps its name.
    const SavedSceneTransitionRecord soft = Transition(L"trn_soft");
    EXPECT_EQ(soft.name, L"Soft");
    EXPECT_FALSE(soft.is_active);
    EXPECT_FALSE(soft.is_default);
    EXPECT_FALSE(soft.is_quick_transition);
    EXPECT_EQ(soft.quick_duration_ms, 0);
    const std::vector<TransitionBoardRuleRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].id, L"tbr_fade");
    ASSERT_EQ(State().triggers.size(), 1u);
    EXPECT_TRUE(State().triggers[0].actions.empty());
    // The row still exists, so a second delete is InvalidState and not NotFound.
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(L"trn_soft"), kInvalidState, Generic(kInvalidState)));
}

TEST_F(SavedTransitionEdits, DeletingTheDefaultHandsTheRoleToTheFirstActiveOne)
{
    AddLeadingCollection();
    snapshot_.transition_board_rules.clear();
    Seed();
    // The list holds each collection's default first, then the others by name.
    std::wstring heir;
    // Works out the expected heir from the seeded list: the first row of the main collection that
    // is active and not the default.
    for (const SavedSceneTransitionRecord& transition : snapshot_.saved_scene_transitions)
    {
        if (transition.collection_id == L"col_main" && transition.is_active && !transition.is_default)
        {
            heir = transition.id;
            break;
        }
    }
    ASSERT_FALSE(heir.empty());
    for (SavedSceneTransitionRecord& transition : snapshot_.saved_scene_transitions)
    {
        if (transition.id == heir)
        {
            break;
        }
        if (transition.collection_id == L"col_main" && !transition.is_default)
        {
            transition.is_active = false;
        }
    }
    // The layers play trn_fade in the base workspace, which would block its deletion as being in
    // use. They are moved to the heir first.
    snapshot_.overlay_channel_layers.front().transition_id = heir;
    snapshot_.underlay_channel_layers.front().transition_id = heir;
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteSavedSceneTransition(L"trn_fade")));
    EXPECT_EQ(Defaults(), std::vector<std::wstring>{heir});
    EXPECT_FALSE(Transition(L"trn_fade").is_active);
    // The default of the other collection must not be touched when the role is handed on.
    EXPECT_TRUE(Transition(L"trn_fade_other").is_default);
}

TEST_F(SavedTransitionEdits, DeleteRefusesATransitionThatSomethingPlays)
{
    Seed();
    // Each entry plants one use of trn_soft in a copy of the seeded snapshot. The last one uses
    // trn_fade instead, and there the delete goes through although the board rule still names
    // trn_soft: rules are cleaned up and do not count as a use.
    const struct
    {
        const char* name;
        std::function<void(DomainSnapshot&)> use;
        bool refused;
    } cases[] = {
        {"overlay layer", [](DomainSnapshot& s) { s.overlay_channel_layers[0].transition_id = L"trn_soft"; }, true},
        {"underlay layer", [](DomainSnapshot& s) { s.underlay_channel_layers[0].transition_id = L"trn_soft"; }, true},
        {"scene transition", [](DomainSnapshot& s) { s.scenes[0].transition_id = L"trn_soft"; }, true},
        {"scene content transition", [](DomainSnapshot& s) { s.scenes[0].content_transition = L"trn_soft"; }, true},
        {"scene spotlight", [](DomainSnapshot& s) { s.scenes[1].spotlight_transition = L"trn_soft"; }, true},
        {"item show", [](DomainSnapshot& s) { s.scene_items[0].show_transition.transition_id = L"trn_soft"; }, true},
        {"item hide", [](DomainSnapshot& s) { s.scene_items[1].hide_transition.transition_id = L"trn_soft"; }, true},
        {"overlay panel in",
         [](DomainSnapshot& s) {
             // The fourth field is the transition in and the fifth the one out; the underlay case
             // fills the fifth.
             s.overlay_panel_scenes.push_back({L"col_main", L"scn_main", 0, L"trn_soft", L""});
         },
         true},
        {"underlay panel out",
         [](DomainSnapshot& s) {
             s.underlay_panel_scenes.push_back({L"col_main", L"scn_main", 0, L"", L"trn_soft"});
         },
         true},
        {"a Fade elsewhere", [](DomainSnapshot& s) { s.scenes[0].transition_id = L"trn_fade"; }, false},
    };
    for (const auto& c : cases)
    {
        DomainSnapshot used = snapshot_;
        c.use(used);
        // Replaces the whole session state, so no case sees the result of the one before.
        session_.RestoreSnapshot(used);
        const CoreResult result = session_.DeleteSavedSceneTransition(L"trn_soft");
        if (c.refused)
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, L"transition.saved.inUse")) << c.name;
            // The session returns its snapshot in the form it hands out, so the expected value is
            // brought into that form before comparing.
            EXPECT_EQ(session_.Snapshot(), Testing::HandedOut(used)) << c.name;
        }
        else
        {
            EXPECT_TRUE(Succeeds(result)) << c.name;
        }
    }
}

// Sources that play a transition by a setting of theirs hold it as firmly as a scene.
TEST_F(SavedTransitionEdits, DeleteRefusesATransitionThatASourceSettingNames)
{
    // A setting counts as a use only under the key that belongs to the source's type. "transition"
    // holds on a slide show but not on dynamic media, and the reverse goes for
    // "contentTransition". Padding around the id does not hide the use.
    const struct
    {
        const char* name;
        SourceType type;
        const wchar_t* key;
        const wchar_t* value;
        bool refused;
    } cases[] = {
        {"slide show", SourceType::ImageSlideShow, L"transition", L"trn_soft", true},
        {"slide show, padded", SourceType::ImageSlideShow, L"transition", L" trn_soft ", true},
        {"dynamic media", SourceType::DynamicMedia, L"contentTransition", L"trn_soft", true},
        {"virtual set zoom in", SourceType::VirtualSet, L"layeredContentZoomInTransition", L"trn_soft", true},
        {"multilayer zoom out", SourceType::Multilayer, L"layeredContentZoomOutTransition", L"trn_soft", true},
        {"slide show key on dynamic media", SourceType::DynamicMedia, L"transition", L"trn_soft", false},
        {"content key on a slide show", SourceType::ImageSlideShow, L"contentTransition", L"trn_soft", false},
        {"zoom key on a slide show", SourceType::ImageSlideShow, L"layeredContentZoomInTransition", L"trn_soft", false},
        {"another transition", SourceType::ImageSlideShow, L"transition", L"trn_fade", false},
    };
    for (const auto& c : cases)
    {
        // Cuts off the source added in the previous round. This depends on the two Replay sources
        // standing first in the list.
        snapshot_.source_definitions.resize(2); // the two Replay sources
        SourceDefinitionRecord& source = AddSource(L"src_player", static_cast<std::uint32_t>(c.type));
        source.settings.push_back({c.key, SettingValue::Text(c.value)});
        // Asks the rule function directly on snapshot_, so no session state is needed for these
        // cases.
        EXPECT_EQ(SavedSceneTransitionInUse(snapshot_, L"trn_soft"), c.refused) << c.name;
    }
    snapshot_.source_definitions.resize(2);
    // After the table, one case goes the whole way through the session, to show that the delete
    // call really consults this rule.
    SourceDefinitionRecord& slides = AddSource(L"src_slides", static_cast<std::uint32_t>(SourceType::ImageSlideShow));
    slides.settings.push_back({L"transition", SettingValue::Text(L"trn_soft")});
    Seed();
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(L"trn_soft"), kInvalidState, L"transition.saved.inUse"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, TheDefaultSpotlightTransitionCannotBeDeleted)
{
    Seed();
    const std::wstring zoomBlur = IdOf(kDefaultSceneSpotlightTransitionName);
    // Every scene's spotlight plays it after the upkeep.
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(zoomBlur), kInvalidState, L"transition.saved.inUse"));
    for (SceneRecord& scene : snapshot_.scenes)
    {
        // Takes away the first obstacle. The transition is then unused but still refused, now for
        // being the spotlight default.
        scene.spotlight_transition = L"trn_fade";
    }
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(zoomBlur), kInvalidState,
                          L"transition.saved.spotlightDefaultRequired"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, TheLastActiveTransitionCannotBeDeleted)
{
    // The leading collection has no channel layers; its "Soft" copy is deleted, so only
    // its default is active, and it has no spotlight seed.
    AddLeadingCollection();
    Find(snapshot_.saved_scene_transitions, L"trn_soft_other")->is_active = false;
    // Installs the snapshot as it stands, without the completion step that Seed runs first.
    LoadValid();
    EXPECT_TRUE(
        FailsWith(session_.DeleteSavedSceneTransition(L"trn_fade_other"), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SavedTransitionEdits, DeleteOfAnUnknownOrBlankIdIsRefused)
{
    Seed();
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(L" \t"), kInvalidState, Generic(kInvalidState)));
    // A blank id is bad input, while a well-formed id without a row is simply not found.
    EXPECT_TRUE(FailsWith(session_.DeleteSavedSceneTransition(L"trn_none"), kNotFound, Generic(kNotFound)));
    EXPECT_TRUE(Unchanged());
}

// ---- Identity and trigger clean-up -----------------------------------------------------

TEST(SavedTransitionIdentity, ClashesByIdOrByCollectionKindAndNameIgnoringCase)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    // The one "Fade" of the main collection is made inactive, to show that inactive rows take part
    // in the comparison.
    snapshot.saved_scene_transitions.front().is_active = false;
    SavedSceneTransitionRecord candidate;
    candidate.id = L"trn_new";
    candidate.collection_id = L"col_main";
    candidate.name = L"fADE";
    candidate.transition_kind = kFade;
    // The id is new, but collection, kind and name agree, with "fADE" equal to "Fade".
    EXPECT_TRUE(SavedSceneTransitionIdentityExists(snapshot, candidate, L""));
    // The last argument is the id of a row to leave out, so that an updated transition does not
    // clash with itself.
    EXPECT_FALSE(SavedSceneTransitionIdentityExists(snapshot, candidate, L"trn_fade"));
    candidate.transition_kind = kSwipe;
    // One differing part is enough to avoid the clash: here the kind, and below the collection.
    EXPECT_FALSE(SavedSceneTransitionIdentityExists(snapshot, candidate, L""));
    candidate.transition_kind = kFade;
    candidate.collection_id = L"col_other";
    EXPECT_FALSE(SavedSceneTransitionIdentityExists(snapshot, candidate, L""));
    candidate.name = L"Fades";
    // Name and collection are different now, so the id alone causes the clash.
    candidate.id = L"trn_fade";
    EXPECT_TRUE(SavedSceneTransitionIdentityExists(snapshot, candidate, L""));
}

TEST(SavedTransitionTriggerCleanUp, ActionsMustNameAnActiveTransitionOfTheirCollection)
{
    // An action is kept only if the transition it names is active and belongs to the trigger's own
    // collection, here col_main.
    const struct
    {
        const char* name;
        bool active;
        const wchar_t* collection;
        bool kept;
    } cases[] = {
        {"active", true, L"col_main", true},
        {"inactive", false, L"col_main", false},
        {"other collection", true, L"col_other", false},
    };
    for (const auto& c : cases)
    {
        DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
        SavedSceneTransitionRecord named;
        named.id = L"trn_named";
        named.collection_id = c.collection;
        named.name = L"Named";
        named.is_active = c.active;
        snapshot.saved_scene_transitions.push_back(named);
        TriggerRecord trigger;
        trigger.id = L"trg";
        trigger.collection_id = L"col_main";
        trigger.scope_id = L"scn_main";
        TriggerActionRecord action;
        action.id = L"trga";
        TriggerCommandParameterRecord parameter;
        // A different key from the "transitionId" that the fixture's trigger uses, so the clean-up
        // is covered for both.
        parameter.parameter_key = L"contentTransitionId";
        parameter.value = SettingValue::Text(L"trn_named");
        parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
        action.command_parameters.push_back(parameter);
        trigger.actions.push_back(action);
        snapshot.triggers.push_back(trigger);
        RemoveUnavailableTriggerReferences(snapshot);
        // The trigger remains in each case, even when its one action has been removed.
        ASSERT_EQ(snapshot.triggers.size(), 1u);
        EXPECT_EQ(snapshot.triggers[0].actions.size(), c.kept ? 1u : 0u) << c.name;
    }
}

} // namespace
} // namespace Orvex::Native::Core
