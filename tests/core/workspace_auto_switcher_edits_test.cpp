/*
 * Checks how a session creates, updates and deletes auto switchers and edits their single items.
 * The fixture builds one snapshot with a stored switcher of two items and a trigger that starts
 * it, then loads it before each test. Tests act through session_ and read the outcome from the
 * output argument or from State(), while snapshot_ keeps what was loaded and serves as the
 * reference for refused calls. A test that changes snapshot_ later has to load it again before the
 * session sees the change.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/workspace/rules/AutoSwitcherRules.h"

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
constexpr std::int32_t kCutKind = TransitionKindValue(SceneTransitionKind::Cut);
constexpr std::int32_t kFadeKind = TransitionKindValue(SceneTransitionKind::Fade);
constexpr std::int32_t kBrowserKind = TransitionKindValue(SceneTransitionKind::Browser);
constexpr std::int32_t kStartAutoSwitcherAction = 200;

// Scenes "scn_main", "scn_two" and "scn_three"; "asw_show" plays scn_main then scn_two
// and a scene trigger "trg_start" starts it. Saved transitions: the active Fade
// "trn_fade" and the deleted "trn_gone".
class AutoSwitcherEdits : public Testing::SessionTest
{
protected:
    AutoSwitcherEdits()
    {
        AddLeadingCollection();
        AddScene(L"scn_two", L"Two", 1);
        AddScene(L"scn_three", L"Three", 2);
        SavedSceneTransitionRecord gone;
        gone.id = L"trn_gone";
        gone.collection_id = L"col_main";
        gone.name = L"Gone";
        gone.is_active = false;
        snapshot_.saved_scene_transitions.push_back(gone);

        AutoSwitcherRecord show = Switcher(L"asw_show", L"Show");
        show.items = {Item(L"aswi_1", L"scn_main", 0), Item(L"aswi_2", L"scn_two", 1)};
        // Item() leaves the owner id unset, so it is filled in by hand for a switcher that goes
        // straight into the snapshot. A create request may leave it out, because the session then
        // writes the new switcher's id into the items.
        for (AutoSwitcherItemRecord& item : show.items)
        {
            item.auto_switcher_id = show.id;
        }
        snapshot_.auto_switchers.push_back(show);

        TriggerRecord start;
        start.id = L"trg_start";
        start.collection_id = L"col_main";
        start.name = L"Start";
        start.scope_id = L"scn_main";
        start.scope_scene_id = L"scn_main";
        TriggerActionRecord action;
        action.id = L"trga_start";
        action.trigger_id = start.id;
        action.action_kind = kStartAutoSwitcherAction;
        action.target_auto_switcher_id = L"asw_show";
        start.actions.push_back(action);
        snapshot_.triggers.push_back(start);
        LoadValid();
    }

    static AutoSwitcherRecord Switcher(const wchar_t* id, const wchar_t* name)
    {
        AutoSwitcherRecord switcher;
        switcher.id = id;
        switcher.collection_id = L"col_main";
        switcher.name = name;
        return switcher;
    }

    static AutoSwitcherItemRecord Item(const wchar_t* id, const wchar_t* scene, std::int64_t order)
    {
        AutoSwitcherItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.display_order = order;
        item.transition_duration_ms = 0;
        item.transition.transition_settings_duration_ms = 0;
        return item;
    }

    // The lookup result is dereferenced unchecked, so the id must be stored. The record is
    // returned by value and stays as it was when later edits change the session.
    AutoSwitcherRecord Stored(const wchar_t* id = L"asw_show") const { return *Find(State().auto_switchers, id); }

    static AutoSwitcherItemEdit Edit(std::uint32_t operation, const wchar_t* item = L"")
    {
        AutoSwitcherItemEdit edit;
        edit.operation = operation;
        edit.collection_id = L"col_main";
        edit.auto_switcher_id = L"asw_show";
        edit.item_id = item;
        return edit;
    }

    std::vector<std::wstring> ItemScenes() const
    {
        std::vector<std::wstring> scenes;
        for (const AutoSwitcherItemRecord& item : Stored().items)
        {
            scenes.push_back(item.scene_id);
        }
        return scenes;
    }
};

// The items arrive with orders 7 and 3. They are sorted by that order and renumbered, so scn_three
// (3) comes first with order 0 and scn_two (7) follows it.
TEST_F(AutoSwitcherEdits, CreateStoresTheNormalisedSwitcher)
{
    AutoSwitcherRecord request = Switcher(L"", L"   ");
    request.items = {Item(L"", L"scn_two", 7), Item(L"", L"scn_three", 3)};
    AutoSwitcherRecord created;
    ASSERT_TRUE(Succeeds(session_.CreateAutoSwitcher(request, created)));
    EXPECT_EQ(created.name, L"Auto Switcher");
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    EXPECT_EQ(created.id.rfind(L"asw", 0), 0u);
    ASSERT_EQ(created.items.size(), 2u);
    EXPECT_EQ(created.items[0].scene_id, L"scn_three");
    EXPECT_EQ(created.items[0].display_order, 0);
    EXPECT_EQ(created.items[1].scene_id, L"scn_two");
    EXPECT_EQ(created.items[1].auto_switcher_id, created.id);
    EXPECT_EQ(Stored(created.id.c_str()), created);

    // The same default name again in this collection is taken.
    AutoSwitcherRecord again;
    EXPECT_TRUE(FailsWith(session_.CreateAutoSwitcher(Switcher(L"", L""), again), kInvalidState,
                          Generic(kInvalidState)));
    EXPECT_EQ(again, AutoSwitcherRecord{});
}

// All three cases ask for 45000 ms and differ only in the transition kind: the browser is cut down
// to 30000, the fade passes through as 45000 and the cut ends at 0.
TEST_F(AutoSwitcherEdits, TheOverrideDurationFollowsTheTransitionKind)
{
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::int32_t stored;
    } const cases[] = {
        {"browser is capped at 30 s", kBrowserKind, 30000},
        {"fade keeps 45 s", kFadeKind, 45000},
        {"cut plays no time", kCutKind, 0},
    };
    int k = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Switchers of earlier cases stay in the session, and a name may be used once per
        // collection, so the counter gives Timed 0, Timed 1 and Timed 2.
        AutoSwitcherRecord request = Switcher(L"", (L"Timed " + std::to_wstring(k++)).c_str());
        AutoSwitcherItemRecord item = Item(L"", L"scn_main", 0);
        item.transition.transition_kind = c.kind;
        item.transition.transition_name = L"Any";
        // The request carries the time in the item's own field, while the check below reads the
        // transition's settings field, which Item() set to 0. A stored 45000 therefore shows that
        // creation carried the time across.
        item.transition_duration_ms = 45000;
        request.items = {item};
        AutoSwitcherRecord created;
        ASSERT_TRUE(Succeeds(session_.CreateAutoSwitcher(request, created)));
        EXPECT_EQ(created.items[0].transition.transition_settings_duration_ms, c.stored);
    }
}

// The blanks around the given id show that it is trimmed before it is compared with the stored
// ids; untrimmed, it would match nothing and pass as new.
TEST_F(AutoSwitcherEdits, CreateRefusesAStoredIdAndAReservedName)
{
    AutoSwitcherRecord created;
    // The stored switcher would have been handed back as if it were new.
    EXPECT_TRUE(FailsWith(session_.CreateAutoSwitcher(Switcher(L" asw_show ", L"Another"), created), kInvalidState,
                          Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());

    // Only a Normal collection keeps the intro and outro names for itself.
    ASSERT_TRUE(Succeeds(session_.CreateAutoSwitcher(Switcher(L"", L"Intro"), created)));
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    // Loading again also drops the Intro switcher created above, so the refusals that follow come
    // from the reserved names and not from a name already in use.
    Load();
    for (const wchar_t* name : {L"Intro", L"OUTRO"})
    {
        EXPECT_TRUE(FailsWith(session_.CreateAutoSwitcher(Switcher(L"", name), created), kInvalidState,
                              Generic(kInvalidState)));
    }
    // The update path applies the same rule, and the three spellings together show that case does
    // not matter: Intro, OUTRO and intro are all refused.
    EXPECT_TRUE(FailsWith(session_.UpdateAutoSwitcher(L"asw_show", Switcher(L"", L"intro"), kAutoSwitcherUpdateSettings),
                          kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
}

// The scope decides which part of the request is read. Settings take the name and the loop flag
// and leave the items, items take only the list, and the full scope takes both, so a request
// without items then empties the stored list.
TEST_F(AutoSwitcherEdits, UpdateScopesPickTheHalvesOfTheRequest)
{
    AutoSwitcherRecord request = Switcher(L"", L"Renamed");
    request.collection_id = L" ";
    request.loop = true;
    ASSERT_TRUE(Succeeds(session_.UpdateAutoSwitcher(L" asw_show ", request, kAutoSwitcherUpdateSettings)));
    AutoSwitcherRecord stored = Stored();
    EXPECT_EQ(stored.name, L"Renamed");
    EXPECT_TRUE(stored.loop);
    EXPECT_EQ(stored.collection_id, L"col_main");
    EXPECT_EQ(ItemScenes(), (std::vector<std::wstring>{L"scn_main", L"scn_two"}));

    AutoSwitcherRecord items = Switcher(L"", L"Ignored");
    items.items = {Item(L"aswi_3", L"scn_three", 0)};
    ASSERT_TRUE(Succeeds(session_.UpdateAutoSwitcher(L"asw_show", items, kAutoSwitcherUpdateItems)));
    EXPECT_EQ(Stored().name, L"Renamed");
    EXPECT_EQ(ItemScenes(), std::vector<std::wstring>{L"scn_three"});

    ASSERT_TRUE(Succeeds(session_.UpdateAutoSwitcher(L"asw_show", Switcher(L"", L"Bare"), kAutoSwitcherUpdateAll)));
    EXPECT_EQ(Stored().name, L"Bare");
    EXPECT_TRUE(Stored().items.empty());
}

TEST_F(AutoSwitcherEdits, UpdateRefusals)
{
    // A null key means that the generic text of the error code is expected. A blank id is an
    // invalid request, whereas a well-formed id that is not stored is reported as not found.
    struct Case
    {
        const char* name;
        const wchar_t* id;
        AutoSwitcherUpdateScope scope;
        CoreErrorCode code;
        const wchar_t* key;
    } const cases[] = {
        {"blank id", L"  ", 0, kInvalidState, nullptr},
        {"unknown id", L"asw_none", 0, kNotFound, nullptr},
        {"scope 3", L"asw_show", 3, kInvalidState, L"native.2adca34607032946"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.UpdateAutoSwitcher(c.id, Switcher(L"", L"X"), c.scope), c.code,
                              c.key ? std::wstring(c.key) : Generic(c.code)));
    }
    AutoSwitcherRecord looping = Switcher(L"", L"Loop");
    looping.run_trigger = 1;
    looping.loop = true;
    EXPECT_TRUE(FailsWith(session_.UpdateAutoSwitcher(L"asw_show", looping, 1), kInvalidState,
                          L"native.c23716207dabdab5"));
    EXPECT_TRUE(Unchanged());
}

// The steps build on each other. The scenes go from main, two to main, two, three after the add,
// to three, main, two after the move, and to three, two after the removal, so a changed step
// shifts the indexes used further down.
TEST_F(AutoSwitcherEdits, ItemEditsAddUpdateMoveAndRemove)
{
    // A value that no edit would produce, so that an output left unwritten shows up. The add
    // writes the new item's id here, while the move leaves the string empty.
    std::wstring itemId = L"stale";
    AutoSwitcherItemEdit add = Edit(kAutoSwitcherItemAdd);
    add.scene_id = L"scn_three";
    add.duration_ms = 100;
    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(add, itemId)));
    EXPECT_EQ(itemId.rfind(L"aswi", 0), 0u);
    const AutoSwitcherItemRecord added = Stored().items.back();
    EXPECT_EQ(added.id, itemId);
    EXPECT_EQ(added.duration_ms, 100);
    EXPECT_EQ(added.transition.transition_kind, kCutKind);
    EXPECT_EQ(added.transition_duration_ms, 0);

    AutoSwitcherItemEdit move = Edit(kAutoSwitcherItemMove, itemId.c_str());
    move.position = 0;
    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(move, itemId)));
    EXPECT_TRUE(itemId.empty());
    EXPECT_EQ(ItemScenes(), (std::vector<std::wstring>{L"scn_three", L"scn_main", L"scn_two"}));
    EXPECT_EQ(Stored().items[2].display_order, 2);

    move.item_id = L"aswi_1";
    // With three items the positions run from 0 to 2. Position 3 is refused instead of being moved
    // to the end.
    move.position = 3;
    EXPECT_TRUE(FailsWith(session_.EditAutoSwitcherItem(move, itemId), kInvalidState,
                          L"automation.autoSwitcher.itemInvalid"));

    AutoSwitcherItemEdit fade = Edit(kAutoSwitcherItemUpdate, L"aswi_2");
    fade.transition_id = L"trn_fade";
    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(fade, itemId)));
    AutoSwitcherItemRecord faded = Stored().items[2];
    EXPECT_EQ(faded.transition.transition_name, L"Fade");
    EXPECT_EQ(faded.transition_duration_ms, 300);

    // With the id unset the edit changes the duration alone. This works because the item already
    // plays a fade; the same edit on a cut is refused, as the refusal table shows.
    fade.transition_id.reset();
    fade.transition_duration_ms = 1200;
    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(fade, itemId)));
    EXPECT_EQ(Stored().items[2].transition_duration_ms, 1200);

    // Another display than normal plays a cut again.
    AutoSwitcherItemEdit overlay = Edit(kAutoSwitcherItemUpdate, L"aswi_2");
    overlay.display_type = 2;
    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(overlay, itemId)));
    const AutoSwitcherItemRecord shown = Stored().items[2];
    EXPECT_EQ(shown.display_type, 2);
    EXPECT_EQ(shown.transition.transition_kind, kCutKind);
    EXPECT_EQ(shown.transition_duration_ms, 0);

    ASSERT_TRUE(Succeeds(session_.EditAutoSwitcherItem(Edit(kAutoSwitcherItemRemove, L"aswi_1"), itemId)));
    EXPECT_EQ(ItemScenes(), (std::vector<std::wstring>{L"scn_three", L"scn_two"}));
    EXPECT_EQ(Stored().items[1].display_order, 1);
}

TEST_F(AutoSwitcherEdits, ItemEditRefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        AutoSwitcherItemEdit edit;
        CoreErrorCode code;
        const wchar_t* key;
    };
    const auto with = [](AutoSwitcherItemEdit edit, auto change)
    {
        change(edit);
        return edit;
    };
    const wchar_t* invalid = L"automation.autoSwitcher.itemInvalid";
    const wchar_t* unavailable = L"automation.autoSwitcher.itemUnavailable";
    // A hold of 99 ms is just below the 100 ms that the add test stores. Moving aswi_1 to scn_two
    // would give the switcher that scene twice, since aswi_2 plays it. An item with another
    // display type than normal may not take a saved transition, even the active one. A null key
    // stands for the generic text.
    const Case cases[] = {
        {"switcher of another collection", with(Edit(2, L"aswi_1"), [](auto& e) { e.collection_id = L"col_other"; }),
         kNotFound, unavailable},
        {"unknown item", Edit(2, L"aswi_none"), kNotFound, unavailable},
        {"add without scene", Edit(1), kInvalidState, invalid},
        {"operation 5", Edit(5, L"aswi_1"), kInvalidState, invalid},
        {"inactive transition", with(Edit(2, L"aswi_1"), [](auto& e) { e.transition_id = L"trn_gone"; }), kNotFound,
         unavailable},
        {"transition on an overlay item",
         with(Edit(2, L"aswi_1"), [](auto& e) { e.display_type = 2, e.transition_id = L"trn_fade"; }), kInvalidState,
         invalid},
        {"duration on a cut", with(Edit(2, L"aswi_1"), [](auto& e) { e.transition_duration_ms = 500; }),
         kInvalidState, invalid},
        {"start position while off", with(Edit(2, L"aswi_1"), [](auto& e) { e.starting_position_ms = 10; }),
         kInvalidState, invalid},
        {"hold of 99 ms", with(Edit(2, L"aswi_1"), [](auto& e) { e.duration_ms = 99; }), kInvalidState,
         L"native.97ff136f23386556"},
        {"scene twice", with(Edit(2, L"aswi_1"), [](auto& e) { e.scene_id = L"scn_two"; }), kInvalidState, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wstring itemId = L"stale";
        EXPECT_TRUE(FailsWith(session_.EditAutoSwitcherItem(c.edit, itemId), c.code,
                              c.key ? std::wstring(c.key) : Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
}

// Deletion reaches into other records: it removes the action that targets asw_show but keeps
// trg_start itself, now without actions.
TEST_F(AutoSwitcherEdits, DroppingItemsOrSwitchersCleansTheTriggers)
{
    // A trigger that switches to a scene of a dropped item keeps working; a trigger that
    // starts a deleted switcher loses that action.
    ASSERT_TRUE(Succeeds(session_.DeleteAutoSwitcher(L" asw_show ")));
    EXPECT_TRUE(State().auto_switchers.empty());
    // Held in a local because Find returns a pointer into the collection it searches; the copy has
    // to live as long as start is used.
    const DomainSnapshot state = State();
    const TriggerRecord* start = Find(state.triggers, L"trg_start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->actions.empty());

    EXPECT_TRUE(FailsWith(session_.DeleteAutoSwitcher(L"asw_show"), kNotFound, Generic(kNotFound)));
    EXPECT_TRUE(FailsWith(session_.DeleteAutoSwitcher(L" "), kInvalidState, Generic(kInvalidState)));
}

} // namespace
} // namespace Orvex::Native::Core
