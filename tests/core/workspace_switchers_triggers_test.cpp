/*
 * Checks the rules that bring auto switchers and triggers into their stored form.
 * NormalizeAutoSwitcher and NormalizeTrigger turn one input record into an output record, looking
 * up collections, scenes, items and rivals in the snapshot. EnsureAutoSwitchers and EnsureTriggers
 * apply the rules to the lists inside a snapshot and also sort them. Both passes must be
 * repeatable without further change, and a refused pass must leave the snapshot as it was. The
 * last tests cover the application trigger table, the match of events to scopes and the comparison
 * of names.
 */
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/rules/TriggerRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// The records store the transition kind as a plain integer, so the enum values are converted once
// here.
constexpr std::int32_t kCut = TransitionKindValue(SceneTransitionKind::Cut);
constexpr std::int32_t kFade = TransitionKindValue(SceneTransitionKind::Fade);
constexpr std::int32_t kBrowser = TransitionKindValue(SceneTransitionKind::Browser);

// Collections col_a (Pro), col_b (Pro) and col_n (Normal); scenes scn_a1 and scn_a2 of
// col_a, scn_b of col_b, scn_n of col_n; item itm_a on scn_a1 placing src_a.
class SwitcherTriggerRules : public testing::Test
{
protected:
    // Builds just enough records for the lookups to succeed. Tests add their switchers and
    // triggers to snapshot_ themselves.
    SwitcherTriggerRules()
    {
        for (const wchar_t* id : {L"col_a", L"col_b", L"col_n"})
        {
            CollectionRecord collection;
            collection.id = id;
            collection.name = id;
            snapshot_.collections.push_back(collection);
        }
        // Index 2 is col_n, by the order of the list above; reordering that list would make
        // another collection Normal. The other two keep the default level.
        snapshot_.collections[2].functionality_level = kNormalFunctionalityLevel;
        const auto scene = [](const wchar_t* id, const wchar_t* collection)
        {
            SceneRecord record;
            record.id = id;
            record.collection_id = collection;
            return record;
        };
        snapshot_.scenes = {scene(L"scn_a1", L"col_a"), scene(L"scn_a2", L"col_a"), scene(L"scn_b", L"col_b"),
                            scene(L"scn_n", L"col_n")};
        SceneItemRecord item;
        item.id = L"itm_a";
        item.scene_id = L"scn_a1";
        item.source_id = L"src_a";
        snapshot_.scene_items = {item};
        SourceDefinitionRecord source;
        source.id = L"src_a";
        source.collection_id = L"col_a";
        snapshot_.source_definitions = {source};
    }

    static AutoSwitcherItemRecord Item(const wchar_t* id, const wchar_t* scene, std::int64_t order = 0)
    {
        AutoSwitcherItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.display_order = order;
        // Set explicitly, so a duration appears only in tests that ask for one.
        item.transition_duration_ms = 0;
        return item;
    }

    // The items are taken by value and moved in, so one call can build a switcher with its list.
    // Their auto_switcher_id stays unset, because filling it in is part of what the pass must do.
    static AutoSwitcherRecord Switcher(const wchar_t* id, const wchar_t* collection, const wchar_t* name,
                                       std::vector<AutoSwitcherItemRecord> items = {})
    {
        AutoSwitcherRecord switcher;
        switcher.id = id;
        switcher.collection_id = collection;
        switcher.name = name;
        switcher.items = std::move(items);
        return switcher;
    }

    // With the defaults this is a valid scene trigger on scn_a1 in col_a. A test therefore changes
    // only the part it is about.
    static TriggerRecord Trigger(const wchar_t* id, const wchar_t* name, TriggerScopeKind kind = TriggerScopeKind::Scene,
                                 const wchar_t* scope = L"scn_a1", std::int32_t event = 0)
    {
        TriggerRecord trigger;
        trigger.id = id;
        trigger.collection_id = L"col_a";
        trigger.name = name;
        trigger.scope_kind = static_cast<std::int32_t>(kind);
        trigger.scope_id = scope;
        trigger.event_kind = event;
        return trigger;
    }

    static TriggerActionRecord Action(const wchar_t* id, std::int32_t kind, std::int64_t order = 0)
    {
        TriggerActionRecord action;
        action.id = id;
        action.action_kind = kind;
        action.display_order = order;
        return action;
    }

    // The kind is a raw number so that a test can also build one that must be refused, such as 6.
    // It is set after Text(), which leaves the text in place whatever the kind says; a list
    // parameter of kind 5 is made this way.
    static TriggerCommandParameterRecord Parameter(const wchar_t* key, std::uint32_t kind, const wchar_t* text = L"")
    {
        TriggerCommandParameterRecord parameter;
        parameter.parameter_key = key;
        parameter.value = SettingValue::Text(text);
        parameter.value.kind = static_cast<SettingValueKind>(kind);
        return parameter;
    }

    // The record's own id is passed as the last argument too. A record that is already stored can
    // thus be normalised again without clashing with itself.
    CoreResult NormalizeSwitcher(const AutoSwitcherRecord& input, AutoSwitcherRecord& output)
    {
        return NormalizeAutoSwitcher(snapshot_, input, output, input.id);
    }

    CoreResult Normalize(const TriggerRecord& input, TriggerRecord& output)
    {
        return NormalizeTrigger(snapshot_, input, output, input.id);
    }

    DomainSnapshot snapshot_;
};

// Five switchers go in and three come out. The blank name becomes "Auto Switcher", SHOW is dropped
// as a repeat of Show in col_a, and the second asw_2 is dropped although it sits in another
// collection. The name show survives in col_b, since names only clash within a collection.
TEST_F(SwitcherTriggerRules, SwitchersAreNormalisedDedupedAndSorted)
{
    snapshot_.auto_switchers = {
        Switcher(L"asw_2", L"col_a", L"Show", {Item(L"i_late", L"scn_a1", 7), Item(L"i_early", L"scn_a2", 3)}),
        Switcher(L"asw_1", L"col_a", L"  "),
        Switcher(L"asw_case", L"col_a", L"SHOW"),
        Switcher(L"asw_b", L"col_b", L"show"),
        Switcher(L"asw_2", L"col_b", L"Same Id"),
    };
    ASSERT_TRUE(EnsureAutoSwitchers(snapshot_).Succeeded());
    std::vector<std::wstring> order;
    for (const AutoSwitcherRecord& switcher : snapshot_.auto_switchers)
    {
        order.push_back(switcher.id + L":" + switcher.name);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"asw_1:Auto Switcher", L"asw_2:Show", L"asw_b:show"}));
    // Index 1 is asw_2 after sorting by collection and then by name.
    const AutoSwitcherRecord& show = snapshot_.auto_switchers[1];
    ASSERT_EQ(show.items.size(), 2u);
    // The item orders 3 and 7 decide the sequence and are then replaced by the positions 0 and 1.
    EXPECT_EQ(show.items[0].id, L"i_early");
    EXPECT_EQ(show.items[0].display_order, 0);
    EXPECT_EQ(show.items[1].id, L"i_late");
    EXPECT_EQ(show.items[1].display_order, 1);
    EXPECT_EQ(show.items[1].auto_switcher_id, L"asw_2");

    // The second pass must find nothing left to do. Otherwise the stored data would drift each
    // time the pass ran.
    const DomainSnapshot once = snapshot_;
    ASSERT_TRUE(EnsureAutoSwitchers(snapshot_).Succeeded());
    EXPECT_EQ(snapshot_, once);
}

TEST_F(SwitcherTriggerRules, ARefusedSwitcherFailsThePassAndChangesNothing)
{
    // A switcher with run trigger 1 may not loop. The valid one before it has a padded name, so
    // the comparison with before would notice if its trimmed form had been written ahead of the
    // refusal.
    AutoSwitcherRecord looping = Switcher(L"asw_loop", L"col_a", L"Loop");
    looping.run_trigger = 1;
    looping.loop = true;
    snapshot_.auto_switchers = {Switcher(L"asw_ok", L"col_a", L" Fine "), looping};
    const DomainSnapshot before = snapshot_;
    const CoreResult result = EnsureAutoSwitchers(snapshot_);
    EXPECT_EQ(result.messageKey, L"native.c23716207dabdab5");
    EXPECT_EQ(snapshot_, before);

    // Index 1 is still the looping switcher only because the refused pass changed nothing. With
    // loop off it is valid, and its twin with a new id and name then breaks the next rule.
    snapshot_.auto_switchers[1].loop = false;
    AutoSwitcherRecord second = snapshot_.auto_switchers[1];
    second.id = L"asw_second";
    second.name = L"Second";
    snapshot_.auto_switchers.push_back(second);
    EXPECT_EQ(EnsureAutoSwitchers(snapshot_).messageKey, L"native.10cd49799dc2630e");
    // Only one switcher with run trigger 1 is accepted per collection, so moving the twin to col_b
    // resolves the clash.
    snapshot_.auto_switchers.back().collection_id = L"col_b";
    EXPECT_TRUE(EnsureAutoSwitchers(snapshot_).Succeeded());
}

TEST_F(SwitcherTriggerRules, SwitcherRefusalsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        // Makes one change to a switcher that is otherwise accepted, so the refusal can be put
        // down to that change.
        void (*change)(AutoSwitcherRecord&);
        CoreErrorCode code;
        // An empty key means that only the error code is checked.
        const wchar_t* key;
    };
    // The numeric cases sit one step outside the limits: 99 and 3600001 for the hold, 60001 for
    // the transition. In the two cases of repeats only one thing repeats: i_2 reuses the scene but
    // not the id, and the second i_1 reuses the id but not the scene.
    const std::vector<Case> cases = {
        {"run trigger 3", [](AutoSwitcherRecord& s) { s.run_trigger = 3; }, CoreErrorCode::InvalidState,
         L"native.9aa459bc8395f2e4"},
        {"negative run trigger reads as huge", [](AutoSwitcherRecord& s) { s.run_trigger = -1; },
         CoreErrorCode::InvalidState, L"native.9aa459bc8395f2e4"},
        {"no collection", [](AutoSwitcherRecord& s) { s.collection_id = L" "; }, CoreErrorCode::InvalidState, L""},
        {"unknown collection", [](AutoSwitcherRecord& s) { s.collection_id = L"col_gone"; }, CoreErrorCode::NotFound,
         L""},
        {"name taken ignoring case", [](AutoSwitcherRecord& s) { s.name = L"TAKEN"; }, CoreErrorCode::InvalidState,
         L""},
        {"scene of another collection", [](AutoSwitcherRecord& s) { s.items[0].scene_id = L"scn_b"; },
         CoreErrorCode::NotFound, L""},
        {"display type 4", [](AutoSwitcherRecord& s) { s.items[0].display_type = 4; }, CoreErrorCode::InvalidState,
         L""},
        {"hold 99 ms", [](AutoSwitcherRecord& s) { s.items[0].duration_ms = 99; }, CoreErrorCode::InvalidState,
         L"native.97ff136f23386556"},
        {"hold 3600001 ms", [](AutoSwitcherRecord& s) { s.items[0].duration_ms = 3600001; },
         CoreErrorCode::InvalidState, L"native.97ff136f23386556"},
        {"start 3600001 ms while on",
         [](AutoSwitcherRecord& s)
         {
             // The start position is judged only while it is enabled, so the flag has to be set as
             // well. Without it a value out of range is reset to 0 rather than refused.
             s.items[0].starting_position_enabled = true;
             s.items[0].starting_position_ms = 3600001;
         },
         CoreErrorCode::InvalidState, L"native.b55579a39a0c40be"},
        {"transition 60001 ms", [](AutoSwitcherRecord& s) { s.items[0].transition_duration_ms = 60001; },
         CoreErrorCode::InvalidState, L"native.2e031f658cbbbf2d"},
        {"scene twice", [](AutoSwitcherRecord& s) { s.items.push_back(Item(L"i_2", L"scn_a1")); },
         CoreErrorCode::InvalidState, L""},
        {"item id twice", [](AutoSwitcherRecord& s) { s.items.push_back(Item(L"i_1", L"scn_a2")); },
         CoreErrorCode::InvalidState, L""},
        {"bad transition", [](AutoSwitcherRecord& s) { s.items[0].transition.transition_easing = 9; },
         CoreErrorCode::InvalidState, L""},
    };
    // Gives the name case something to clash with, since TAKEN must match Taken.
    snapshot_.auto_switchers = {Switcher(L"asw_taken", L"col_a", L"Taken")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AutoSwitcherRecord switcher = Switcher(L"asw_new", L"col_a", L"New", {Item(L"i_1", L"scn_a1")});
        AutoSwitcherRecord output;
        // The unchanged switcher has to pass first. If the base record itself were refused, the
        // cases below could succeed for the wrong reason.
        ASSERT_TRUE(NormalizeSwitcher(switcher, output).Succeeded());
        c.change(switcher);
        const CoreResult result = NormalizeSwitcher(switcher, output);
        EXPECT_EQ(result.code, c.code);
        if (*c.key != L'\0')
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
}

TEST_F(SwitcherTriggerRules, SwitcherItemsKeepTheirBoundsAndMirrorTheirTransitionDuration)
{
    // Ids and names are padded to show that they are trimmed before they are looked up: " scn_a1 "
    // still finds its scene. The second item has no id and must receive one.
    AutoSwitcherRecord switcher = Switcher(L" asw_x ", L" col_a ", L" X ", {Item(L" i_1 ", L" scn_a1 "), Item(L"", L"scn_a2", 1)});
    switcher.items[0].duration_ms = 100;
    // Beyond the limit of 3600000, but the start position of this item is not enabled. It is
    // therefore accepted and stored as 0.
    switcher.items[0].starting_position_ms = 5000000;
    switcher.items[1].duration_ms = 3600000;
    switcher.items[1].starting_position_enabled = true;
    switcher.items[1].starting_position_ms = 3600000;
    // The highest accepted run trigger, as 3 is refused.
    switcher.run_trigger = 2;
    AutoSwitcherRecord output;
    ASSERT_TRUE(NormalizeAutoSwitcher(snapshot_, switcher, output, L"").Succeeded());
    EXPECT_EQ(output.id, L"asw_x");
    EXPECT_EQ(output.collection_id, L"col_a");
    EXPECT_EQ(output.name, L"X");
    EXPECT_EQ(output.items[0].id, L"i_1");
    EXPECT_EQ(output.items[0].scene_id, L"scn_a1");
    EXPECT_EQ(output.items[0].starting_position_ms, 0);
    EXPECT_EQ(output.items[1].starting_position_ms, 3600000);
    // rfind with position 0 can match only at the start, so a result of 0 means the new id begins
    // with the prefix.
    EXPECT_EQ(output.items[1].id.rfind(L"aswi_", 0), 0u);

    struct Case
    {
        std::int32_t kind;
        std::int32_t itemMs;
        std::int32_t expectedSettingsMs;
    };
    // The same item duration of 45000 ms ends up differently in the transition settings: Browser
    // is capped at 30000, Fade keeps 45000 and Cut gets 0.
    for (const Case& c : {Case{kBrowser, 45000, 30000}, Case{kFade, 45000, 45000}, Case{kCut, 45000, 0}})
    {
        AutoSwitcherRecord timed = Switcher(L"asw_t", L"col_a", L"Timed", {Item(L"i_t", L"scn_a1")});
        timed.items[0].transition.transition_kind = c.kind;
        timed.items[0].transition.transition_name = L"Named";
        timed.items[0].transition.browser.url = L"https://example.org/stinger";
        timed.items[0].transition_duration_ms = c.itemMs;
        ASSERT_TRUE(NormalizeSwitcher(timed, output).Succeeded()) << c.kind;
        EXPECT_EQ(output.items[0].transition.transition_settings_duration_ms, c.expectedSettingsMs) << c.kind;
    }

    // A second run-trigger switcher of the collection is refused; manual ones are not.
    AutoSwitcherRecord first = Switcher(L"asw_first", L"col_a", L"First");
    first.run_trigger = 1;
    snapshot_.auto_switchers = {first};
    AutoSwitcherRecord other = Switcher(L"asw_other", L"col_a", L"Other");
    // Still manual here, so the run-trigger switcher already stored does not stand in its way. The
    // refusal comes only once run_trigger is 1.
    EXPECT_TRUE(NormalizeSwitcher(other, output).Succeeded());
    other.run_trigger = 1;
    EXPECT_EQ(NormalizeSwitcher(other, output).messageKey, L"native.10cd49799dc2630e");
    // The stored switcher passes its own check, because a record with the same id is not counted
    // as a rival.
    EXPECT_TRUE(NormalizeSwitcher(first, output).Succeeded());
    // The id alone is not enough; the switcher must also belong to the collection asked about.
    EXPECT_TRUE(AutoSwitcherExistsInCollection(snapshot_, L"asw_first", L"col_a"));
    EXPECT_FALSE(AutoSwitcherExistsInCollection(snapshot_, L"asw_first", L"col_b"));
}

TEST_F(SwitcherTriggerRules, AUserSwitcherOfANormalCollectionGivesIntroAndOutroToTheSystemOnes)
{
    // In a Normal collection, Intro and Outro are reserved for the switchers whose ids are
    // asw_intro_ or asw_outro_ followed by the collection id. A user switcher with such a name is
    // renamed with a number, not removed as a repeat.
    snapshot_.auto_switchers = {
        Switcher(L"asw_user_intro", L"col_n", L"intro"),
        Switcher(L"asw_user_intro_2", L"col_n", L"intro 2"),
        Switcher(L"asw_intro_col_n", L"col_n", L"Intro"),
        Switcher(L"asw_user_outro", L"col_n", L" OUTRO "),
        Switcher(L"asw_pro_intro", L"col_a", L"Intro"),
    };
    ASSERT_TRUE(EnsureAutoSwitchers(snapshot_).Succeeded());
    std::vector<std::wstring> names;
    for (const AutoSwitcherRecord& switcher : snapshot_.auto_switchers)
    {
        names.push_back(switcher.id + L":" + switcher.name);
    }
    // Nothing is lost; only the system switcher keeps "Intro" in the Normal collection.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"asw_pro_intro:Intro", L"asw_intro_col_n:Intro",
                                                L"asw_user_outro:OUTRO 2", L"asw_user_intro_2:intro 2",
                                                L"asw_user_intro:intro 3"}));
    // The reservation ignores case. It does not apply to the system id itself, nor in a Pro
    // collection.
    EXPECT_TRUE(IsReservedAutoSwitcherName(snapshot_, L"col_n", L"asw_any", L"OUTRO"));
    EXPECT_FALSE(IsReservedAutoSwitcherName(snapshot_, L"col_n", L"asw_outro_col_n", L"Outro"));
    EXPECT_FALSE(IsReservedAutoSwitcherName(snapshot_, L"col_a", L"asw_any", L"Outro"));

    // A further pass must not count the names up again, so "intro 3" has to stay as it is.
    const DomainSnapshot once = snapshot_;
    ASSERT_TRUE(EnsureAutoSwitchers(snapshot_).Succeeded());
    EXPECT_EQ(snapshot_, once);
}

TEST_F(SwitcherTriggerRules, TriggerNamesScopesAndTimesTakeTheirStoredForm)
{
    TriggerRecord output;
    // A blank name is replaced by one that depends on the event; 101 gives "On Source Shown". The
    // scope names only the item, and the scene and source ids are filled in from that item's
    // record.
    TriggerRecord shown = Trigger(L"trg_shown", L"  ", TriggerScopeKind::SourceCard, L" itm_a ", 101);
    ASSERT_TRUE(Normalize(shown, output).Succeeded());
    EXPECT_EQ(output.name, L"On Source Shown");
    EXPECT_EQ(output.scope_id, L"itm_a");
    EXPECT_EQ(output.scope_scene_id, L"scn_a1");
    EXPECT_EQ(output.scope_source_definition_id, L"src_a");
    EXPECT_TRUE(output.stop_when_scope_inactive);

    TriggerRecord preview = Trigger(L"trg_preview", L"", TriggerScopeKind::Scene, L"scn_a1", 2);
    // These two values do not fit a scene trigger with event 2. The source id must be emptied and
    // the time reset to 0, while the blank name falls back to plain "Trigger".
    preview.scope_source_definition_id = L"src_a";
    preview.event_time_ms = 5000;
    ASSERT_TRUE(Normalize(preview, output).Succeeded());
    EXPECT_EQ(output.name, L"Trigger");
    EXPECT_EQ(output.scope_scene_id, L"scn_a1");
    EXPECT_TRUE(output.scope_source_definition_id.empty());
    EXPECT_EQ(output.event_time_ms, 0);

    TriggerRecord timed = Trigger(L"trg_time", L"At", TriggerScopeKind::SourceCard, L"itm_a", 111);
    // Event 111 keeps its time. The value is the upper limit, a full day: 24 * 60 * 60 * 1000 ms.
    timed.event_time_ms = 86400000;
    ASSERT_TRUE(Normalize(timed, output).Succeeded());
    EXPECT_EQ(output.event_time_ms, 86400000);

    TriggerRecord app = Trigger(L"trg_app", L"Go", TriggerScopeKind::Application, L"recording.started", 200);
    // An application trigger has no scene, so this leftover must be cleared.
    app.scope_scene_id = L"scn_a1";
    ASSERT_TRUE(Normalize(app, output).Succeeded());
    EXPECT_FALSE(output.stop_when_scope_inactive);
    EXPECT_TRUE(output.scope_scene_id.empty());

    // Without an id in the record, the last argument decides: when it is empty a new id is
    // generated, otherwise that id is used.
    TriggerRecord fresh = Trigger(L"", L"Fresh");
    ASSERT_TRUE(NormalizeTrigger(snapshot_, fresh, output, L"").Succeeded());
    EXPECT_EQ(output.id.rfind(L"trg_", 0), 0u);
    ASSERT_TRUE(NormalizeTrigger(snapshot_, fresh, output, L"trg_kept").Succeeded());
    EXPECT_EQ(output.id, L"trg_kept");
}

TEST_F(SwitcherTriggerRules, TriggerRefusalsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        void (*change)(TriggerRecord&);
        CoreErrorCode code;
        const wchar_t* key;
    };
    // Each change is applied to a valid scene trigger with event 0. Cases that need another scope
    // set the kind, the event and the scope id together, since a mismatch among these would be
    // refused before the rule in question was reached.
    const std::vector<Case> cases = {
        {"no collection", [](TriggerRecord& t) { t.collection_id = L""; }, CoreErrorCode::InvalidState, L""},
        {"unknown collection", [](TriggerRecord& t) { t.collection_id = L"col_gone"; }, CoreErrorCode::NotFound, L""},
        {"scope kind 3", [](TriggerRecord& t) { t.scope_kind = 3; }, CoreErrorCode::InvalidState, L""},
        {"event 150", [](TriggerRecord& t) { t.event_kind = 150; }, CoreErrorCode::InvalidState, L""},
        {"source event on a scene", [](TriggerRecord& t) { t.event_kind = 101; }, CoreErrorCode::InvalidState, L""},
        {"scene of another collection", [](TriggerRecord& t) { t.scope_id = L"scn_b"; }, CoreErrorCode::NotFound,
         L""},
        {"unknown card",
         [](TriggerRecord& t)
         {
             t.scope_kind = 1;
             t.event_kind = 100;
             t.scope_id = L"itm_gone";
         },
         CoreErrorCode::NotFound, L""},
        {"application key in another case",
         [](TriggerRecord& t)
         {
             // Application keys are compared exactly, so the capital R is enough for a refusal.
             // Trigger names, by contrast, ignore case.
             t.scope_kind = 2;
             t.event_kind = 200;
             t.scope_id = L"Recording.started";
         },
         CoreErrorCode::InvalidState, L"native.3b554d860c7de60f"},
        {"name of the scope ignoring case", [](TriggerRecord& t) { t.name = L"TAKEN"; }, CoreErrorCode::InvalidState,
         L""},
        {"delay 30001", [](TriggerRecord& t) { t.delay_ms = 30001; }, CoreErrorCode::InvalidState,
         L"native.e62c5b93db9aef01"},
        {"negative cooldown", [](TriggerRecord& t) { t.cooldown_ms = -1; }, CoreErrorCode::InvalidState,
         L"native.e62c5b93db9aef01"},
        {"order -1", [](TriggerRecord& t) { t.display_order = -1; }, CoreErrorCode::InvalidState,
         L"native.37eb1aa84580350e"},
        {"playback time past a day", [](TriggerRecord& t) { t.event_time_ms = 86400001; },
         CoreErrorCode::InvalidState, L"native.37eb1aa84580350e"},
        {"65 actions", [](TriggerRecord& t) { t.actions.assign(65, Action(L"", 300)); }, CoreErrorCode::InvalidState,
         L""},
        {"action delay 30001",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 300)};
             // An action has its own delay with the same limit of 30000, but a different message
             // from that of the trigger.
             t.actions[0].delay_ms = 30001;
         },
         CoreErrorCode::InvalidState, L"native.183c5a75da90f9db"},
        {"unknown action kind", [](TriggerRecord& t) { t.actions = {Action(L"a", 2)}; }, CoreErrorCode::InvalidState,
         L""},
        {"switch to a foreign scene",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 0)};
             // The scene exists but belongs to col_b, while the trigger is in col_a. It is
             // therefore reported as not found.
             t.actions[0].target_scene_id = L"scn_b";
         },
         CoreErrorCode::NotFound, L""},
        {"show a missing card", [](TriggerRecord& t) { t.actions = {Action(L"a", 100)}; }, CoreErrorCode::NotFound,
         L""},
        {"mute a missing source", [](TriggerRecord& t) { t.actions = {Action(L"a", 104)}; }, CoreErrorCode::NotFound,
         L""},
        {"start a missing switcher", [](TriggerRecord& t) { t.actions = {Action(L"a", 200)}; },
         CoreErrorCode::NotFound, L""},
        {"command without id", [](TriggerRecord& t) { t.actions = {Action(L"a", 900)}; }, CoreErrorCode::InvalidState,
         L""},
        {"action id twice", [](TriggerRecord& t) { t.actions = {Action(L"a", 300, 1), Action(L" a", 300, 0)}; },
         CoreErrorCode::InvalidState, L""},
        {"parameter keys colliding once trimmed",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             // The keys differ only by a space and become equal after trimming. Repeats must be
             // looked for in the trimmed form.
             t.actions[0].command_parameters = {Parameter(L" k", 1), Parameter(L"k", 1)};
         },
         CoreErrorCode::InvalidState, L""},
        {"blank parameter key",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             t.actions[0].command_parameters = {Parameter(L" ", 1)};
         },
         CoreErrorCode::InvalidState, L""},
        {"parameter kind 6",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             t.actions[0].command_parameters = {Parameter(L"k", 6)};
         },
         CoreErrorCode::InvalidState, L""},
        {"infinite double",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             t.actions[0].command_parameters = {Parameter(L"k", 4)};
             // The helper fills only the text, so the number is set directly. Infinity is refused
             // for a double parameter.
             t.actions[0].command_parameters[0].value.doubleValue = std::numeric_limits<double>::infinity();
         },
         CoreErrorCode::InvalidState, L""},
        {"list holding a number",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             // A parameter of kind 5 carries its list as JSON text. It must be an array holding
             // strings only, so the number 1 spoils it.
             t.actions[0].command_parameters = {Parameter(L"k", 5, L"[\"a\", 1]")};
         },
         CoreErrorCode::InvalidState, L"automation.parameters.triggerList.invalid"},
        {"list that is no array",
         [](TriggerRecord& t)
         {
             t.actions = {Action(L"a", 301)};
             t.actions[0].command_parameters = {Parameter(L"k", 5, L"{\"a\": \"b\"}")};
         },
         CoreErrorCode::InvalidState, L"automation.parameters.triggerList.invalid"},
    };
    // Sits on scn_a1 like the trigger under test, because names clash only within one scope.
    snapshot_.triggers = {Trigger(L"trg_taken", L"Taken")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriggerRecord trigger = Trigger(L"trg_new", L"New");
        TriggerRecord output;
        // Proves the base trigger valid before the change, so a refusal below comes from the
        // change alone.
        ASSERT_TRUE(Normalize(trigger, output).Succeeded());
        c.change(trigger);
        const CoreResult result = Normalize(trigger, output);
        EXPECT_EQ(result.code, c.code);
        if (*c.key != L'\0')
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
    }

    // The limits themselves pass; the same name in another scope passes.
    TriggerRecord edge = Trigger(L"trg_edge", L"Taken", TriggerScopeKind::Scene, L"scn_a2");
    edge.delay_ms = 30000;
    edge.cooldown_ms = 30000;
    // The empty ids do not count as repeats of each other. All 64 actions come in with order 0 and
    // are renumbered by position, so the last one gets 63.
    edge.actions.assign(64, Action(L"", 300));
    TriggerRecord output;
    ASSERT_TRUE(Normalize(edge, output).Succeeded());
    EXPECT_EQ(output.actions.size(), 64u);
    EXPECT_EQ(output.actions.back().display_order, 63);
}

TEST_F(SwitcherTriggerRules, ActionsKeepOnlyWhatTheirKindUses)
{
    // Action kind 200 must find its switcher in the snapshot, or the whole trigger would be
    // refused.
    snapshot_.auto_switchers = {Switcher(L"asw_a", L"col_a", L"Run")};
    TriggerRecord trigger = Trigger(L"trg", L"Rule");
    // Each action below carries the target its kind uses, and some carry others besides. Kind 101
    // needs only the item, so the scene, command and parameters set here must be cleared.
    TriggerActionRecord hide = Action(L"b", 101, 5);
    hide.target_scene_item_id = L" itm_a ";
    hide.target_scene_id = L"scn_a1";
    hide.command_id = L"scene.switch";
    hide.command_parameters = {Parameter(L"k", 1, L"v")};
    TriggerActionRecord fade = Action(L"a", 301, 5);
    fade.target_auto_switcher_id = L"asw_a";
    // The first list has spaces around its elements, to show that the text is written anew and not
    // kept as typed. K and k are both allowed, since parameter keys differ by case.
    fade.command_parameters = {Parameter(L"list", 5, L" [ \"x y\" , \"z\" ] "), Parameter(L"empty", 5, L"[]"),
                               Parameter(L"K", 1, L"upper"), Parameter(L"k", 2)};
    // Kind 2 uses only the boolean. The text and the integer are leftovers that must be reset.
    fade.command_parameters[3].value.textValue = L"dropped";
    fade.command_parameters[3].value.booleanValue = true;
    fade.command_parameters[3].value.int64Value = 7;
    TriggerActionRecord start = Action(L"c", 200, 1);
    start.target_auto_switcher_id = L"asw_a";
    TriggerActionRecord mute = Action(L"d", 104, 9);
    mute.target_source_definition_id = L"src_a";
    TriggerActionRecord command = Action(L"e", 900, 9);
    command.command_id = L" scene.switch ";
    command.target_scene_id = L"scn_a1";
    trigger.actions = {hide, fade, start, mute, command};
    TriggerRecord output;
    ASSERT_TRUE(Normalize(trigger, output).Succeeded());

    std::vector<std::wstring> ids;
    for (const TriggerActionRecord& action : output.actions)
    {
        ids.push_back(action.id);
        EXPECT_EQ(action.trigger_id, L"trg");
    }
    // By order, ties by id: c (1), a and b (5), d and e (9).
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"c", L"a", L"b", L"d", L"e"}));
    // The positions follow the sorted order, so index 2 is the action with id b and index 1 the
    // one with id a.
    const TriggerActionRecord& storedHide = output.actions[2];
    EXPECT_EQ(storedHide.target_scene_item_id, L"itm_a");
    EXPECT_TRUE(storedHide.target_scene_id.empty());
    EXPECT_TRUE(storedHide.command_id.empty());
    EXPECT_TRUE(storedHide.command_parameters.empty());
    // The given order of 5 is replaced by the position in the sorted list.
    EXPECT_EQ(storedHide.display_order, 2);

    const TriggerActionRecord& storedFade = output.actions[1];
    EXPECT_TRUE(storedFade.target_auto_switcher_id.empty());
    ASSERT_EQ(storedFade.command_parameters.size(), 4u);
    // Spaces between the elements are gone, while the one inside "x y" belongs to the value and
    // stays.
    EXPECT_EQ(storedFade.command_parameters[0].value.textValue, L"[\"x y\",\"z\"]");
    EXPECT_EQ(storedFade.command_parameters[1].value.textValue, L"[]");
    EXPECT_EQ(storedFade.command_parameters[2].value.textValue, L"upper");
    EXPECT_TRUE(storedFade.command_parameters[3].value.booleanValue);
    EXPECT_EQ(storedFade.command_parameters[3].value.int64Value, 0);
    EXPECT_TRUE(storedFade.command_parameters[3].value.textValue.empty());

    EXPECT_EQ(output.actions[0].target_auto_switcher_id, L"asw_a");
    EXPECT_EQ(output.actions[3].target_source_definition_id, L"src_a");
    EXPECT_EQ(output.actions[4].command_id, L"scene.switch");
    EXPECT_TRUE(output.actions[4].target_scene_id.empty());
}

TEST_F(SwitcherTriggerRules, TriggerPassSortsAndRefusesRepeats)
{
    TriggerRecord late = Trigger(L"trg_z", L"Late", TriggerScopeKind::Scene, L"scn_a1");
    late.display_order = 4;
    TriggerRecord early = Trigger(L"trg_y", L"Early", TriggerScopeKind::Scene, L"scn_a1");
    early.display_order = 1;
    TriggerRecord card = Trigger(L"trg_card", L"Card", TriggerScopeKind::SourceCard, L"itm_a", 100);
    // Uses the name Late a second time. That is allowed because the scope is another scene.
    TriggerRecord otherScene = Trigger(L"trg_a2", L"Late", TriggerScopeKind::Scene, L"scn_a2");
    TriggerRecord app = Trigger(L"trg_app", L"App", TriggerScopeKind::Application, L"collection.activated", 200);
    // Given out of order on purpose. The result puts scene triggers first, then the card and then
    // the application. Among scene triggers scn_a1 comes before scn_a2, and within scn_a1 order 1
    // comes before order 4.
    snapshot_.triggers = {app, card, late, otherScene, early};
    ASSERT_TRUE(EnsureTriggers(snapshot_).Succeeded());
    std::vector<std::wstring> ids;
    for (const TriggerRecord& trigger : snapshot_.triggers)
    {
        ids.push_back(trigger.id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"trg_y", L"trg_z", L"trg_a2", L"trg_card", L"trg_app"}));
    const DomainSnapshot once = snapshot_;
    ASSERT_TRUE(EnsureTriggers(snapshot_).Succeeded());
    EXPECT_EQ(snapshot_, once);

    // Replaces the triggers, runs the pass and expects a refusal with the given key. The
    // comparison with before also shows that the valid triggers in the list were neither sorted
    // nor rewritten.
    const auto failsWith = [&](std::vector<TriggerRecord> triggers, const wchar_t* key)
    {
        snapshot_.triggers = std::move(triggers);
        const DomainSnapshot before = snapshot_;
        const CoreResult result = EnsureTriggers(snapshot_);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
        EXPECT_EQ(result.messageKey, key);
        EXPECT_EQ(snapshot_, before);
    };
    // Only the id repeats, since the name is changed. A repeated trigger id fails the pass,
    // whereas EnsureAutoSwitchers drops a switcher with a repeated id.
    TriggerRecord sameId = late;
    sameId.name = L"Another";
    failsWith({late, sameId}, L"native.7d862ca69d89d5ef");
    TriggerRecord sameName = early;
    // Same scope as the other trigger and the same name apart from case.
    sameName.name = L"LATE";
    failsWith({late, sameName}, L"native.26216b03e45d7661");
    TriggerRecord badDelay = early;
    badDelay.delay_ms = 40000;
    failsWith({late, badDelay}, L"native.e62c5b93db9aef01");
}

TEST(ApplicationTriggerTableTest, HoldsTheTwentySevenEventsInOrder)
{
    const auto catalog = ApplicationTriggerCatalog();
    ASSERT_EQ(catalog.size(), 27u);
    EXPECT_EQ(catalog.front().key, L"recording.started");
    EXPECT_EQ(catalog[10].key, L"audio.volume");
    EXPECT_EQ(catalog[10].event, L"Input Volume Changed");
    EXPECT_EQ(catalog[2].group, L"Broadcast");
    const ApplicationTriggerRow* activated = FindApplicationTrigger(L"collection.activated");
    ASSERT_NE(activated, nullptr);
    // Compares addresses, not contents: the lookup must return the row of the table itself. This
    // works only while the catalog refers to that table and is not a copy of it.
    EXPECT_EQ(activated, &catalog[26]);
    EXPECT_EQ(activated->group, L"Collection");
    EXPECT_EQ(activated->event, L"Activated");
    // Keys are matched exactly, without trimming, so a trailing space is enough to miss.
    EXPECT_EQ(FindApplicationTrigger(L"collection.activated "), nullptr);
    EXPECT_EQ(FindApplicationTrigger(L""), nullptr);
    // If two rows shared a key, the lookup could return only one of them and the other would fail
    // here. The loop therefore also proves the keys unique.
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        EXPECT_EQ(FindApplicationTrigger(catalog[i].key), &catalog[i]);
    }

    // Checks the edges of the event ranges: scope 0 takes 7 but not 8, and scope 1 takes 112.
    // Event 0 belongs to scope 0 and is refused for scope 2.
    EXPECT_TRUE(TriggerEventMatchesScope(0, 7));
    EXPECT_FALSE(TriggerEventMatchesScope(0, 8));
    EXPECT_TRUE(TriggerEventMatchesScope(1, 112));
    EXPECT_FALSE(TriggerEventMatchesScope(2, 0));
    // Event 150 lies between the ranges and fits none of the three scopes.
    for (std::int32_t scope : {0, 1, 2})
    {
        EXPECT_FALSE(TriggerEventMatchesScope(scope, 150));
    }
}

TEST_F(SwitcherTriggerRules, TriggerNamesCompareWithinOneScopeSkippingTheOwnId)
{
    snapshot_.triggers = {Trigger(L"trg_a", L"Cue")};
    // CUE matches Cue because case is ignored. The last argument is the id to skip, so that a
    // trigger being saved again does not clash with its own name.
    EXPECT_TRUE(TriggerNameExists(snapshot_, L"col_a", 0, L"scn_a1", L"CUE", L"trg_other"));
    EXPECT_FALSE(TriggerNameExists(snapshot_, L"col_a", 0, L"scn_a1", L"CUE", L"trg_a"));
    // From here on, one part of the lookup differs at a time: the scene, the scope kind, the
    // collection and finally the name. Any one difference is enough for no match, and "Cue2" shows
    // that names must be equal as a whole.
    EXPECT_FALSE(TriggerNameExists(snapshot_, L"col_a", 0, L"scn_a2", L"Cue", L""));
    EXPECT_FALSE(TriggerNameExists(snapshot_, L"col_a", 1, L"scn_a1", L"Cue", L""));
    EXPECT_FALSE(TriggerNameExists(snapshot_, L"col_b", 0, L"scn_a1", L"Cue", L""));
    EXPECT_FALSE(TriggerNameExists(snapshot_, L"col_a", 0, L"scn_a1", L"Cue2", L""));
}

} // namespace
} // namespace Orvex::Native::Core
