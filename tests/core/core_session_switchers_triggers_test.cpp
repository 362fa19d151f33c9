/*
 * Tests the edits of auto switchers and triggers through the core session, above all the
 * conditions under which they are refused. The seeded workspace has an active and an inactive
 * collection with one switcher each, so a table row can aim an edit at the right or the wrong one.
 * Results are read from the published snapshot, and refusals are checked by comparing lists,
 * snapshots or undo depth with their earlier values. Trigger replacements add another condition:
 * the caller may hand in the state it worked from, and the edit goes through only if that very
 * object is still the published one.
 */
#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

constexpr CoreErrorCode kNotOpen = CoreErrorCode::NotOpen;
constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;
constexpr wchar_t kSettingsUnavailable[] = L"automation.autoSwitcher.settingsUnavailable";
constexpr wchar_t kItemScopeUnavailable[] = L"automation.autoSwitcher.itemScopeUnavailable";
constexpr wchar_t kConcurrentEdit[] = L"automation.triggers.rule.concurrentEdit";
constexpr std::int32_t kCutTransitionAction = 300;

// Sets both duration fields to 0, the one on the item and the one inside its transition, so the
// two do not disagree.
AutoSwitcherItemRecord Step(const wchar_t* id, const wchar_t* switcher, const wchar_t* scene, std::int64_t order)
{
    AutoSwitcherItemRecord item;
    item.id = id;
    item.auto_switcher_id = switcher;
    item.scene_id = scene;
    item.display_order = order;
    item.transition_duration_ms = 0;
    item.transition.transition_settings_duration_ms = 0;
    return item;
}

// Leaves the items empty. Creation requests also pass an empty id and read the assigned one from
// the created record.
AutoSwitcherRecord Switcher(const wchar_t* id, const wchar_t* collection, const wchar_t* name)
{
    AutoSwitcherRecord switcher;
    switcher.id = id;
    switcher.collection_id = collection;
    switcher.name = name;
    return switcher;
}

// Derives the action id from the trigger id, "trg_a" giving "trg_a_act", so triggers with
// different ids also have different action ids.
TriggerRecord Trigger(const wchar_t* id, const wchar_t* name)
{
    TriggerRecord trigger;
    trigger.id = id;
    trigger.name = name;
    TriggerActionRecord action;
    action.id = std::wstring(id) + L"_act";
    action.action_kind = kCutTransitionAction;
    trigger.actions.push_back(action);
    return trigger;
}

// "col_main" (active) with scenes "scn_main", "scn_two" and "scn_three" and the switcher "asw_main"
// (Show: start from selected, clear underlay, run trigger 2, scn_main then scn_two); "col_other"
// (inactive) with the switcher "asw_other" playing "scn_other".
DomainSnapshot SwitcherWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    SceneRecord two;
    two.id = L"scn_two";
    two.collection_id = L"col_main";
    two.name = L"Two";
    two.display_order = 1;
    snapshot.scenes.push_back(two);
    SceneRecord three = two;
    three.id = L"scn_three";
    three.name = L"Three";
    three.display_order = 2;
    snapshot.scenes.push_back(three);

    AutoSwitcherRecord main = Switcher(L"asw_main", L"col_main", L"Show");
    // The patch test relies on these three values: it first expects them to survive an unrelated
    // patch and later turns each of them off.
    main.start_from_selected = true;
    main.clear_underlay = true;
    main.run_trigger = 2;
    main.items = {Step(L"aswi_main_1", L"asw_main", L"scn_main", 0), Step(L"aswi_main_2", L"asw_main", L"scn_two", 1)};
    AutoSwitcherRecord other = Switcher(L"asw_other", L"col_other", L"Elsewhere");
    other.items = {Step(L"aswi_other_1", L"asw_other", L"scn_other", 0)};
    // The order matters, as the patch test reads "asw_other" back from index 1 of a fresh
    // workspace.
    snapshot.auto_switchers = {main, other};
    return snapshot;
}

class CoreSwitchersTriggersTest : public CoreSessionTest
{
protected:
    void OpenSwitchers() { OpenSeeded(SwitcherWorkspace()); }

    // Returns a copy, so a snapshot taken before an edit stays as it was. The core must be open,
    // because the pointer read here is null before that.
    DomainSnapshot Published() const { return core_->ReadPublishedDomain()->snapshot; }

    std::optional<AutoSwitcherRecord> Stored(const wchar_t* id) const
    {
        // The loop runs over a member of a temporary snapshot. Binding that member keeps the whole
        // snapshot alive until the loop ends; the record is returned as a copy.
        for (const AutoSwitcherRecord& switcher : Published().auto_switchers)
        {
            if (switcher.id == id)
            {
                return switcher;
            }
        }
        return std::nullopt;
    }

    // An id that no switcher carries, such as the empty one, gives an empty list and no failure,
    // which the creation test uses for its row without a collection.
    std::vector<std::wstring> SwitcherIdsOf(const wchar_t* collection) const
    {
        std::vector<std::wstring> ids;
        for (const AutoSwitcherRecord& switcher : Published().auto_switchers)
        {
            if (switcher.collection_id == collection)
            {
                ids.push_back(switcher.id);
            }
        }
        return ids;
    }

    std::vector<std::wstring> TriggerNames() const
    {
        std::vector<std::wstring> names;
        for (const TriggerRecord& trigger : Published().triggers)
        {
            names.push_back(trigger.name);
        }
        return names;
    }

    // Passes the triggers as the complete list for the scene, so those left out are removed. A
    // null expected state switches the comparison off, and saved is optional.
    CoreResult ReplaceOnMain(const std::vector<TriggerRecord>& triggers, const DomainSnapshot* expected,
                             std::wstring* saved = nullptr)
    {
        return core_->ReplaceTriggersForScope(L"col_main", TriggerScopeKind::Scene, L"scn_main", triggers, expected,
                                              saved);
    }
};

// The item edit checks its collection before it reports a closed core, so it answers InvalidState
// with the item scope text while the others answer NotOpen. Code that waits for NotOpen alone
// would miss it.
TEST_F(CoreSwitchersTriggersTest, EditsBeforeOpeningAreRefusedAndTheItemEditNamesTheCollectionRule)
{
    AutoSwitcherRecord created;
    std::wstring itemId = L"untouched";
    AutoSwitcherItemEdit edit;
    edit.operation = kAutoSwitcherItemAdd;
    edit.collection_id = L"col_main";
    edit.auto_switcher_id = L"asw_main";
    edit.scene_id = L"scn_main";
    const AutoSwitcherSettingsPatch patch;
    const DomainSnapshot empty;
    struct Case
    {
        const char* name;
        std::function<CoreResult(CoreSession&)> call;
        CoreErrorCode code;
        std::wstring text;
    };
    const std::wstring generic = Testing::Generic(kNotOpen);
    const Case cases[] = {
        {"create",
         [&](CoreSession& core) {
             return core.CreateAutoSwitcher(Switcher(L"", L"col_main", L"New"), created, false);
         },
         kNotOpen, generic},
        {"update",
         [&](CoreSession& core) {
             return core.UpdateAutoSwitcher(L"asw_main", Switcher(L"", L"col_main", L"New"), 0, &patch, false);
         },
         kNotOpen, generic},
        {"delete", [](CoreSession& core) { return core.DeleteAutoSwitcher(L"asw_main", L""); }, kNotOpen, generic},
        {"item edit", [&](CoreSession& core) { return core.EditAutoSwitcherItem(edit, itemId); }, kInvalidState,
         kItemScopeUnavailable},
        {"triggers",
         [&](CoreSession& core) {
             return core.ReplaceTriggersForScope(L"col_main", TriggerScopeKind::Scene, L"scn_main", {}, &empty,
                                                 nullptr);
         },
         kNotOpen, generic},
    };
    for (const Case& test : cases)
    {
        EXPECT_TRUE(FailsWith(test.call(*core_), test.code, test.text)) << test.name;
    }
    // The output id must keep its old value on refusal, so a caller cannot mistake it for a new
    // item.
    EXPECT_EQ(itemId, L"untouched");
    EXPECT_EQ(core_->ReadPublishedDomain(), nullptr);
}

// With the flag set, the record's collection has to be the active one; an empty collection is
// refused as well. With the flag clear, a switcher can be created in an inactive collection.
TEST_F(CoreSwitchersTriggersTest, CreationInAnotherCollectionNeedsTheActiveCollectionFlagClear)
{
    OpenSwitchers();
    struct Case
    {
        const char* name;
        const wchar_t* collection;
        bool requireActive;
        bool created;
    };
    const Case cases[] = {
        {"other collection, guarded", L"col_other", true, false},
        {"no collection, guarded", L"", true, false},
        {"other collection, unguarded", L"col_other", false, true},
        {"active collection, guarded", L"col_main", true, true},
    };
    for (const Case& test : cases)
    {
        const std::vector<std::wstring> before = SwitcherIdsOf(test.collection);
        // Taken anew for each row, because every accepted creation adds one undo step and one
        // switcher for the rows that follow.
        const int depth = UndoDepth();
        AutoSwitcherRecord created;
        const CoreResult result =
            core_->CreateAutoSwitcher(Switcher(L"", test.collection, L"Fresh"), created, test.requireActive);
        if (!test.created)
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, kSettingsUnavailable)) << test.name;
            EXPECT_EQ(SwitcherIdsOf(test.collection), before) << test.name;
            EXPECT_EQ(UndoDepth(), depth) << test.name;
            continue;
        }
        ASSERT_TRUE(Succeeds(result)) << test.name;
        EXPECT_EQ(created.collection_id, test.collection) << test.name;
        EXPECT_EQ(SwitcherIdsOf(test.collection).size(), before.size() + 1) << test.name;
        // The request had no id, so finding the switcher by created.id shows that the id handed
        // back is the published one.
        EXPECT_TRUE(Stored(created.id.c_str()).has_value()) << test.name;
        EXPECT_EQ(UndoDepth(), depth + 1) << test.name;
    }
}

TEST_F(CoreSwitchersTriggersTest, APatchChangesOnlyItsSettingsWhateverRecordAndScopeTheCallerPasses)
{
    OpenSwitchers();
    const AutoSwitcherRecord before = *Stored(L"asw_main");
    // The record disagrees with the target on purpose: another id, name, item list, loop value and
    // run trigger. The first argument alone selects the switcher, and with a patch present none of
    // these values may be stored.
    AutoSwitcherRecord request = Switcher(L"asw_other", L"col_main", L"Ignored name");
    request.items = {Step(L"aswi_x", L"asw_main", L"scn_two", 0)};
    request.loop = true;
    request.run_trigger = 1;
    AutoSwitcherSettingsPatch patch;
    patch.clearOverlay = true;
    // The scope asks for everything, yet the patch holds one field, so only clear_overlay changes.
    ASSERT_TRUE(Succeeds(core_->UpdateAutoSwitcher(L"asw_main", request, kAutoSwitcherUpdateAll, &patch, false)));

    AutoSwitcherRecord expected = before;
    expected.clear_overlay = true;
    EXPECT_EQ(*Stored(L"asw_main"), expected);
    // The record carried this id, so the other switcher would show it if the update had followed
    // the record.
    EXPECT_EQ(*Stored(L"asw_other"), SwitcherWorkspace().auto_switchers[1]);
    EXPECT_EQ(UndoDepth(), 1);

    AutoSwitcherSettingsPatch every;
    every.name = L"Renamed";
    every.loop = true;
    every.startFromSelected = false;
    every.clearOverlay = false;
    every.clearUnderlay = false;
    every.runTrigger = 0;
    // Now the scope names the items only, and still all six patched settings are stored and the
    // items stay. The patch overrides the scope in both directions.
    ASSERT_TRUE(Succeeds(core_->UpdateAutoSwitcher(L"asw_main", request, kAutoSwitcherUpdateItems, &every, false)));
    expected.name = L"Renamed";
    expected.loop = true;
    expected.start_from_selected = false;
    expected.clear_overlay = false;
    expected.clear_underlay = false;
    expected.run_trigger = 0;
    EXPECT_EQ(*Stored(L"asw_main"), expected);
}

// A patch brings the guard with it even when the flag is clear, as the first two rows show.
// Without a patch and without the flag, an inactive collection's switcher can be updated.
TEST_F(CoreSwitchersTriggersTest, UpdateGuardsAskForAStoredSwitcherOfTheActiveCollection)
{
    OpenSwitchers();
    AutoSwitcherSettingsPatch patch;
    patch.name = L"Patched";
    struct Case
    {
        const char* name;
        const wchar_t* switcherId;
        const wchar_t* recordCollection;
        bool withPatch;
        bool requireActive;
        bool accepted;
    };
    const Case cases[] = {
        {"patch naming the switcher of another collection", L"asw_main", L"col_other", true, false, false},
        {"patch for an inactive collection's own switcher", L"asw_other", L"col_other", true, false, false},
        {"guard with an empty collection", L"asw_main", L"", false, true, false},
        {"guard for a switcher that is missing", L"asw_gone", L"col_main", false, true, false},
        {"guard for an inactive collection", L"asw_other", L"col_other", false, true, false},
        {"no patch, no guard, inactive collection", L"asw_other", L"col_other", false, false, true},
        {"guard in the active collection", L"asw_main", L"col_main", false, true, true},
        {"patch in the active collection", L"asw_main", L"col_main", true, false, true},
    };
    for (const Case& test : cases)
    {
        const DomainSnapshot before = Published();
        // The missing switcher has no record to read, so its row borrows the one of "asw_main".
        // The comparison goes through a wstring because comparing the two pointers would compare
        // addresses and not text.
        AutoSwitcherRecord record = *Stored(test.switcherId == std::wstring(L"asw_gone") ? L"asw_main" : test.switcherId);
        record.collection_id = test.recordCollection;
        // Differs from the name in the patch, so the stored name tells whether the record or the
        // patch was applied.
        record.name = L"Unpatched";
        const CoreResult result = core_->UpdateAutoSwitcher(test.switcherId, record, kAutoSwitcherUpdateSettings,
                                                           test.withPatch ? &patch : nullptr, test.requireActive);
        if (!test.accepted)
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, kSettingsUnavailable)) << test.name;
            EXPECT_EQ(Published(), before) << test.name;
            continue;
        }
        ASSERT_TRUE(Succeeds(result)) << test.name;
        EXPECT_EQ(Stored(test.switcherId)->name, test.withPatch ? L"Patched" : L"Unpatched") << test.name;
    }
}

// Item edits take no flag that would lift the check, so an inactive collection is refused even
// when it owns the switcher, and so is an empty collection id.
TEST_F(CoreSwitchersTriggersTest, ItemEditsReachOnlySwitchersOfTheActiveCollection)
{
    OpenSwitchers();
    AutoSwitcherItemEdit edit;
    edit.operation = kAutoSwitcherItemAdd;
    edit.auto_switcher_id = L"asw_other";
    edit.scene_id = L"scn_other";
    edit.duration_ms = 100;
    std::wstring itemId = L"untouched";
    for (const wchar_t* collection : {L"col_other", L""})
    {
        edit.collection_id = collection;
        EXPECT_TRUE(FailsWith(core_->EditAutoSwitcherItem(edit, itemId), kInvalidState, kItemScopeUnavailable));
    }
    EXPECT_EQ(Stored(L"asw_other")->items.size(), 1u);
    EXPECT_EQ(itemId, L"untouched");
    EXPECT_EQ(UndoDepth(), 0);

    edit.collection_id = L"col_main";
    edit.auto_switcher_id = L"asw_main";
    edit.scene_id = L"scn_three";
    ASSERT_TRUE(Succeeds(core_->EditAutoSwitcherItem(edit, itemId)));
    const AutoSwitcherRecord stored = *Stored(L"asw_main");
    ASSERT_EQ(stored.items.size(), 3u);
    // The new step goes to the end of the list, and the id handed back is the one stored: two
    // steps become three, with "scn_three" last.
    EXPECT_EQ(stored.items.back().id, itemId);
    EXPECT_EQ(stored.items.back().scene_id, L"scn_three");
    EXPECT_EQ(UndoDepth(), 1);
    // Adding a step is a single undo step, so one undo returns from three items to two.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Stored(L"asw_main")->items.size(), 2u);
}

// An expected collection must be the active one and must own the switcher. An empty string stands
// for no expectation and lets the switcher of an inactive collection be deleted.
TEST_F(CoreSwitchersTriggersTest, DeletionChecksTheExpectedCollectionOnlyWhenOneIsGiven)
{
    OpenSwitchers();
    struct Case
    {
        const char* name;
        const wchar_t* switcherId;
        const wchar_t* expected;
        bool deleted;
    };
    // The order counts: "asw_other" has to survive the first two rows, or their refusals could be
    // explained by a missing switcher.
    const Case cases[] = {
        {"active collection expected, switcher of another", L"asw_other", L"col_main", false},
        {"inactive collection expected", L"asw_other", L"col_other", false},
        {"active collection expected, missing switcher", L"asw_gone", L"col_main", false},
        {"no expectation, inactive collection", L"asw_other", L"", true},
        {"active collection expected and owning it", L"asw_main", L"col_main", true},
    };
    for (const Case& test : cases)
    {
        const DomainSnapshot before = Published();
        const CoreResult result = core_->DeleteAutoSwitcher(test.switcherId, test.expected);
        if (!test.deleted)
        {
            EXPECT_TRUE(FailsWith(result, kInvalidState, kSettingsUnavailable)) << test.name;
            EXPECT_EQ(Published(), before) << test.name;
            continue;
        }
        ASSERT_TRUE(Succeeds(result)) << test.name;
        EXPECT_FALSE(Stored(test.switcherId).has_value()) << test.name;
    }
    // Both switchers were deleted by the last two rows, so the table has to be empty on disk too.
    EXPECT_EQ(Rows("SELECT id FROM core_auto_switchers"), std::vector<std::string>{});
}

TEST_F(CoreSwitchersTriggersTest, AReplacementFromAStateNoLongerPublishedIsRefused)
{
    OpenSwitchers();
    // Holding the shared pointer keeps this snapshot alive after a newer one is published, so its
    // address cannot be reused and the later comparison stays meaningful.
    const std::shared_ptr<const DomainSnapshot> seen = core_->AcquireDomainState();
    const DomainSnapshot copy = *seen;
    // An equal copy is not the published object.
    EXPECT_TRUE(FailsWith(ReplaceOnMain({Trigger(L"trg_copy", L"Copy")}, &copy), kInvalidState, kConcurrentEdit));
    // The expected state is current here, so the refusal is due to the collection: it is inactive
    // in this call and empty in the next, and both give the same text as a concurrent edit.
    EXPECT_TRUE(FailsWith(core_->ReplaceTriggersForScope(L"col_other", TriggerScopeKind::Scene, L"scn_other",
                                                         {Trigger(L"trg_other", L"Other")}, seen.get(), nullptr),
                          kInvalidState, kConcurrentEdit));
    EXPECT_TRUE(FailsWith(core_->ReplaceTriggersForScope(L"", TriggerScopeKind::Scene, L"scn_main",
                                                         {Trigger(L"trg_none", L"None")}, seen.get(), nullptr),
                          kInvalidState, kConcurrentEdit));
    EXPECT_TRUE(TriggerNames().empty());
    // Compares the pointers: the refusals did not publish even an equal snapshot.
    EXPECT_EQ(core_->AcquireDomainState(), seen);

    ASSERT_TRUE(Succeeds(ReplaceOnMain({Trigger(L"trg_first", L"First")}, seen.get())));
    // The same pointer that was accepted a moment ago is now out of date, because the first
    // replacement published a new object.
    EXPECT_TRUE(FailsWith(ReplaceOnMain({Trigger(L"trg_second", L"Second")}, seen.get()), kInvalidState,
                          kConcurrentEdit));
    EXPECT_EQ(TriggerNames(), std::vector<std::wstring>{L"First"});
    EXPECT_EQ(UndoDepth(), 1);

    // Without an expected state nothing is compared.
    ASSERT_TRUE(Succeeds(ReplaceOnMain({Trigger(L"trg_third", L"Third")}, nullptr)));
    // The list replaces the previous one, so First is gone and not joined by Third.
    EXPECT_EQ(TriggerNames(), std::vector<std::wstring>{L"Third"});
}

TEST_F(CoreSwitchersTriggersTest, TheSavedTriggerIdArrivesOnlyWithASucceededCommit)
{
    OpenSwitchers();
    std::wstring saved = L"untouched";
    RefuseWritesTo("core_triggers");
    // The temporary shared pointer lives until the whole statement ends, so the raw pointer is
    // valid throughout the call.
    EXPECT_TRUE(ReplaceOnMain({Trigger(L"trg_a", L"A")}, core_->AcquireDomainState().get(), &saved).Failed());
    EXPECT_EQ(saved, L"untouched");
    EXPECT_TRUE(TriggerNames().empty());
    // The workspace must be rolled back as well, not just left unpublished, or the failed trigger
    // would be saved with the next edit.
    EXPECT_TRUE(core_->Workspace().Snapshot().triggers.empty());
    EXPECT_EQ(UndoDepth(), 0);

    AllowWritesTo("core_triggers");
    // Nothing was committed in between, so the published state is still the same object.
    ASSERT_TRUE(
        Succeeds(ReplaceOnMain({Trigger(L"trg_a", L"A"), Trigger(L"trg_b", L"B")}, core_->AcquireDomainState().get(),
                               &saved)));
    // With several triggers the id of the last one in the list is reported, here the second of
    // two.
    EXPECT_EQ(saved, L"trg_b");
    EXPECT_EQ(Rows("SELECT id FROM core_triggers ORDER BY display_order"),
              (std::vector<std::string>{"trg_a", "trg_b"}));

    // A list that appends nothing cannot name a saved id: the workspace refuses it.
    saved = L"untouched";
    // The expected state is null, so this refusal cannot come from the comparison of states.
    // Asking for a saved id is what makes the empty list fail, and the stored triggers stay.
    EXPECT_TRUE(ReplaceOnMain({}, nullptr, &saved).Failed());
    EXPECT_EQ(saved, L"untouched");
    EXPECT_EQ(TriggerNames(), (std::vector<std::wstring>{L"A", L"B"}));
}

} // namespace
} // namespace Orvex::Native::Core
