// The application settings exports as a host meets them: the settings view and its
// ownership rules, batch sets and the settings dialog's save with its dispositions
// and events, the public settings page, protected settings and API keys, and the
// shortcut exports.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/localization.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;
using OrvexAbiTest::Text;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

// The kind tells which value field carries the setting: 1 goes with booleanValue here, 2 with
// int64Value in IntegerSetting. The key is a borrowed pointer, so the text must outlive the
// record; the tests pass literals.
OrvexRuntimeCoreSettingMutationArg BooleanSetting(const char16_t* key, bool value)
{
    // Zeroing first keeps the value fields of the other kinds at zero.
    OrvexRuntimeCoreSettingMutationArg arg{};
    arg.size = sizeof(arg);
    arg.key = key;
    arg.kind = 1;
    arg.booleanValue = value ? 1 : 0;
    return arg;
}

// Takes the value as given, without a range check, so a test can send -1 or 1025 and leave the
// refusal to the export.
OrvexRuntimeCoreSettingMutationArg IntegerSetting(const char16_t* key, std::int64_t value)
{
    OrvexRuntimeCoreSettingMutationArg arg{};
    arg.size = sizeof(arg);
    arg.key = key;
    arg.kind = 2;
    arg.int64Value = value;
    return arg;
}

// The record points into the vector instead of copying it, so the vector must stay alive and
// unresized until the export has returned. A temporary may be passed when it is empty, as in
// Batch({}), because the record then holds no pointer.
OrvexRuntimeCoreSettingsMutationArgs Batch(const std::vector<OrvexRuntimeCoreSettingMutationArg>& settings)
{
    OrvexRuntimeCoreSettingsMutationArgs args{};
    args.size = sizeof(args);
    // data() of an empty vector may or may not be null, so the empty batch is pinned to one form:
    // a null array with count 0.
    args.settings = settings.empty() ? nullptr : settings.data();
    args.settingCount = settings.size();
    return args;
}

// A runtime over a fresh database with one collection set up, counting the
// "committed state changed" events.
class SettingsExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // The working value of one setting as the view shows it.
    std::optional<OrvexRuntimeCoreSettingView> Setting(const std::u16string& key, bool* pending = nullptr)
    {
        // Each call takes a new snapshot and disposes of it before returning, so two calls around
        // an export show the state before and after it.
        OrvexRuntimeCoreSettingsSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::optional<OrvexRuntimeCoreSettingView> found;
        for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
        {
            // The loop runs on after a match. That makes no difference, because the keys are
            // strictly ascending and so cannot repeat.
            if (ViewText(snapshot.settings[index].key) == key)
            {
                found = snapshot.settings[index];
                // The copied view would keep pointing at text owned by the snapshot, which is
                // disposed of below. Emptying both text views leaves just the plain values usable;
                // SettingText is the way to read a text.
                found->key = {};
                found->textValue = {};
            }
        }
        // Has to be read before the disposal, which zeroes the record apart from its size.
        if (pending != nullptr)
        {
            *pending = snapshot.hasPendingRestart != 0;
        }
        orvex_runtime_core_settings_snapshot_dispose(&snapshot);
        // An unknown key gives an empty optional, so callers that write Setting(key)->... rely on
        // the key being in the catalog.
        return found;
    }

    // Copies the text into a string of its own, which stays valid after the snapshot is gone. An
    // unknown key and a setting with empty text both come back as an empty string.
    std::u16string SettingText(const std::u16string& key)
    {
        OrvexRuntimeCoreSettingsSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string text;
        for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
        {
            if (ViewText(snapshot.settings[index].key) == key)
            {
                text = ViewText(snapshot.settings[index].textValue);
            }
        }
        orvex_runtime_core_settings_snapshot_dispose(&snapshot);
        return text;
    }

    // The record borrows from the caller's vector. A braced list at the call site lives to the end
    // of that full expression, which covers the export call.
    Outcome Set(const std::vector<OrvexRuntimeCoreSettingMutationArg>& settings)
    {
        const OrvexRuntimeCoreSettingsMutationArgs args = Batch(settings);
        return Take(orvex_runtime_core_set_settings(runtime, &args));
    }

    // Runs the dialog's save with one of three actions. 0 writes immediate changes and holds
    // restart-bound ones back, 1 is save and restart, and 2 stores restart-bound changes and
    // leaves the restart pending. Success and disposition have to be read together, since a
    // held-back change also returns code 0.
    Outcome Save(const std::vector<OrvexRuntimeCoreSettingMutationArg>& settings, std::uint32_t action,
                 std::uint32_t& disposition)
    {
        const OrvexRuntimeCoreSettingsMutationArgs args = Batch(settings);
        // A nonzero mark: when a test reads 0 after a refusal, the export itself must have written
        // it.
        disposition = 77;
        return Take(orvex_runtime_core_save_settings(runtime, &args, action, &disposition));
    }

    std::u16string Page(const char16_t* query, std::uint32_t offset, std::uint32_t* code = nullptr)
    {
        // Must start out empty, because the export refuses a string record that still owns a text.
        OrvexRuntimeOwnedString page{};
        const std::uint32_t result = Code(orvex_runtime_core_describe_public_settings(runtime, query, offset, &page));
        if (code != nullptr)
        {
            *code = result;
        }
        // Copied before the disposal. When no code pointer is given the status is dropped, so a
        // refusal then shows up merely as missing text in the result.
        const std::u16string text = Text(page);
        orvex_runtime_owned_string_dispose(&page);
        return text;
    }
};

// Takes one record through its whole life: filled, refused while it still owns its settings,
// disposed of, disposed of again, and filled anew. The checks on order and on single elements run
// while the first snapshot is held.
TEST_F(SettingsExports, TheViewListsEverySettingInCodeUnitOrderAndRefusesARecordThatStillOwnsOne)
{
    OrvexRuntimeCoreSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A lower bound instead of the exact count, so adding a setting to the catalog does not break
    // the test.
    ASSERT_GT(snapshot.settingCount, 100u);
    // Starts at 1 to compare each key with the one before it. The comparison is strict, so it
    // rules out duplicate keys as well as wrong order.
    for (std::uint64_t index = 1; index < snapshot.settingCount; ++index)
    {
        // Code unit order puts an upper-case letter before its lower-case twin.
        EXPECT_LT(ViewText(snapshot.settings[index - 1].key), ViewText(snapshot.settings[index].key));
    }
    for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
    {
        const OrvexRuntimeCoreSettingView& view = snapshot.settings[index];
        EXPECT_EQ(view.size, sizeof(OrvexRuntimeCoreSettingView));
        // The valid kinds run from 1 to 5. The neighbours 0 and 6 are the ones the batch test
        // sends to be refused.
        EXPECT_GE(view.kind, 1u);
        EXPECT_LE(view.kind, 5u);
        if (view.textValue.length == 0)
        {
            // An empty text is a null pointer with length 0, so a host must check the length
            // before it reads the data.
            EXPECT_EQ(view.textValue.data, nullptr);
        }
    }

    // A record still owning its settings is refused and keeps them.
    const OrvexRuntimeCoreSettingsSnapshot before = snapshot;
    const Outcome refused = Take(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The byte comparison shows that the refused call did not touch the record, and the read below
    // shows that the memory behind it is still there. Overwriting it would leave the host no
    // pointer to dispose of the first snapshot.
    EXPECT_TRUE(OrvexAbiTest::SameBytes(before, snapshot));
    EXPECT_FALSE(ViewText(snapshot.settings[0].key).empty());

    orvex_runtime_core_settings_snapshot_dispose(&snapshot);
    // Disposal zeroes the record but keeps its size, which is why it can be disposed of a second
    // time without effect and then filled again with no new setup.
    EXPECT_TRUE(IsClearedWithSize(snapshot, 32));
    orvex_runtime_core_settings_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 32));
    orvex_runtime_core_settings_snapshot_dispose(nullptr);
    EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_core_settings_snapshot_dispose(&snapshot);

    // One byte short of the 32 the record needs. The record was disposed of just above, so
    // ownership cannot be the reason for this refusal.
    snapshot.size = 31;
    EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Each case damages the second of two elements and leaves the first one valid. Code that wrote
// element by element would leave horizontalLayout set, so reading it back as 0 shows that the
// whole batch is checked before the first write.
TEST_F(SettingsExports, MalformedBatchesAreRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* name;
        // Overwrites the size that BooleanSetting filled in. 48 is the full element size, used by
        // the rows whose fault lies elsewhere; 40 is too short.
        std::uint32_t elementSize;
        std::uint32_t kind;
        bool nullKey;
    };
    // The contract sentences reach the host masked, so only the codes are compared.
    const Case cases[] = {
        {"element of size 40", 40, 1, false},
        {"null key", 48, 1, true},
        {"kind 6", 48, 6, false},
        {"kind 0", 48, 0, false},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        std::vector<OrvexRuntimeCoreSettingMutationArg> settings = {
            BooleanSetting(u"audio.mixer.horizontalLayout", true),
            BooleanSetting(u"audio.mixer.showHiddenSources", true)};
        settings[1].size = testCase.elementSize;
        settings[1].kind = testCase.kind;
        if (testCase.nullKey)
        {
            settings[1].key = nullptr;
        }
        const Outcome set = Set(settings);
        EXPECT_EQ(set.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // Refused at the boundary: a stale handle is never looked at.
        OrvexRuntimeHandle stale = runtime;
        stale.generation += 1;
        const OrvexRuntimeCoreSettingsMutationArgs staleArgs = Batch(settings);
        EXPECT_EQ(Code(orvex_runtime_core_set_settings(stale, &staleArgs)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // The start value is irrelevant, since Save replaces it with 77 before the call. The 0
        // expected below therefore comes from the export.
        std::uint32_t disposition = 0;
        EXPECT_EQ(Save(settings, 0, disposition).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(disposition, 0u);
        EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 0u);
    }

    // The record itself: a null array with a count, a reserved word, a null record.
    OrvexRuntimeCoreSettingsMutationArgs args = Batch({});
    // Batch({}) holds a null array, so raising the count alone gives the contradictory pair of no
    // array and one element.
    args.settingCount = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Built anew so that the count from the case above cannot be what causes the next refusal.
    args = Batch({});
    args.reserved1 = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_core_set_settings(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // An empty batch reaches the session and succeeds.
    EXPECT_EQ(Set({}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Covers the whole test: neither the refusals nor the successful empty batch raised an event.
    EXPECT_EQ(stateChanges.load(), 0);
}

// A set carries no action, so it cannot say what should happen about a restart. A batch that would
// change a restart-bound setting is therefore refused as a whole, while sending such a setting
// with its present value is fine.
TEST_F(SettingsExports, ASetCommitsAtOnceButRefusesAChangedRestartBoundSetting)
{
    EXPECT_EQ(Set({BooleanSetting(u"audio.mixer.horizontalLayout", true)}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 1u);

    // Read from the runtime instead of assumed, so that !trayDefault is a real change whichever
    // way the default stands.
    const bool trayDefault = Setting(u"shell.systemTray.enabled")->booleanValue != 0;
    EXPECT_EQ(Setting(u"shell.systemTray.enabled")->requiresRestart, 1u);
    // Unchanged, a restart-bound setting passes with the rest of the batch.
    EXPECT_EQ(Set({BooleanSetting(u"shell.systemTray.enabled", trayDefault),
                   BooleanSetting(u"audio.mixer.showHiddenSources", true)})
                  .code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Setting(u"audio.mixer.showHiddenSources")->booleanValue, 1u);

    // The immediate change comes first and the restart-bound one second. horizontalLayout was set
    // to 1 above, so finding it still 1 afterwards shows that the first element was not applied
    // before the second was refused.
    const Outcome changed = Set({BooleanSetting(u"audio.mixer.horizontalLayout", false),
                                 BooleanSetting(u"shell.systemTray.enabled", !trayDefault)});
    EXPECT_EQ(changed.code, 6u);
    EXPECT_EQ(changed.message, u"Save this change from Settings and confirm the restart to apply it.");
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 1u);
    EXPECT_EQ(Setting(u"shell.systemTray.enabled")->booleanValue != 0, trayDefault);
    // Two batches above were committed, yet the counter is still 0: a set does not raise the
    // event. The dialog's save does when it writes something.
    EXPECT_EQ(stateChanges.load(), 0);
}

// Covers both edges of the fixed limit, 0 and 1024, and the first value beyond each of them.
TEST_F(SettingsExports, TheMemoryLimitIsCheckedAgainstItsBoundsBeforeTheCommit)
{
    struct Case
    {
        std::int64_t gigabytes;
        bool accepted;
    };
    // The order matters, because each case starts from what the one before it left. 1024 is
    // stored, then 1025 and -1 must leave 1024 in place, then 0 is stored. That closing 0 also
    // prepares the check after the loop, where a share of 0 leaves no limit only because the fixed
    // limit is 0 too.
    for (const Case& testCase : {Case{1024, true}, Case{1025, false}, Case{-1, false}, Case{0, true}})
    {
        SCOPED_TRACE(testCase.gigabytes);
        const std::int64_t before = Setting(u"memory.fixedLimitGigabytes")->int64Value;
        const Outcome set = Set({IntegerSetting(u"memory.fixedLimitGigabytes", testCase.gigabytes)});
        EXPECT_EQ(set.code == ORVEX_RUNTIME_STATUS_SUCCESS, testCase.accepted);
        EXPECT_EQ(Setting(u"memory.fixedLimitGigabytes")->int64Value, testCase.accepted ? testCase.gigabytes : before);
    }
    // Neither a fixed limit nor a share of the memory leaves no limit at all.
    EXPECT_EQ(Set({IntegerSetting(u"memory.percentOfSystemMemory", 0)}).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // A share is a percentage, so 101 asks for more than the whole memory.
    EXPECT_EQ(Set({IntegerSetting(u"memory.percentOfSystemMemory", 101)}).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Set({IntegerSetting(u"memory.useDefaultPolicy", 1)}).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// The steps build on one another: settings written early stay written, and the event counter runs
// through the whole test. Action 0 comes first because it leaves the tray setting at its start-up
// value, which the later steps with action 2 need as their starting point.
TEST_F(SettingsExports, TheSaveActionsDecideWhatBecomesOfRestartBoundChanges)
{
    const bool trayDefault = Setting(u"shell.systemTray.enabled")->booleanValue != 0;
    std::uint32_t disposition = 0;

    // An action beyond the three is refused at the boundary with disposition 0.
    const Outcome refused = Save({}, 3, disposition);
    // An empty batch is valid by itself, so the action 3 must be what is refused here.
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Settings could not be saved. Try again.");
    EXPECT_EQ(disposition, 0u);

    // Nothing changed: saved, no event.
    EXPECT_EQ(Save({BooleanSetting(u"shell.systemTray.enabled", trayDefault)}, 0, disposition).code, 0u);
    // Sending a restart-bound setting with its present value does not count as a change, so no
    // restart is asked for.
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_SAVED);
    EXPECT_EQ(stateChanges.load(), 0);

    // Save now with no output running holds the restart-bound change back.
    EXPECT_EQ(Save({BooleanSetting(u"shell.systemTray.enabled", !trayDefault)}, 0, disposition).code, 0u);
    // The call succeeded, but the tray setting was not written, as the next line shows. A host
    // that looks at the code alone would take this for a completed save; the disposition is what
    // tells it to ask the user.
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_RESTART_REQUIRED);
    EXPECT_EQ(Setting(u"shell.systemTray.enabled")->booleanValue != 0, trayDefault);
    EXPECT_EQ(stateChanges.load(), 0);

    // With an immediate change beside it, that one is written and the event raised.
    EXPECT_EQ(Save({BooleanSetting(u"shell.systemTray.enabled", !trayDefault),
                    BooleanSetting(u"audio.mixer.horizontalLayout", true)},
                   0, disposition)
                  .code,
              0u);
    // The batch is split: horizontalLayout is stored and the tray change held back. The
    // disposition still reports the held-back part, so it does not mean that nothing was written.
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_RESTART_REQUIRED);
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 1u);
    EXPECT_EQ(Setting(u"shell.systemTray.enabled")->booleanValue != 0, trayDefault);
    // This is the first event of the test, raised for the immediate change. The save before it,
    // which wrote nothing, left the counter at 0.
    EXPECT_EQ(stateChanges.load(), 1);

    // A repeated key or a key the catalog does not know refuses the whole save.
    const Outcome repeated = Save({BooleanSetting(u"audio.mixer.showHiddenSources", true),
                                   BooleanSetting(u"audio.mixer.showHiddenSources", false)},
                                  0, disposition);
    // Both elements are valid one by one. The save does not let the last one win but refuses the
    // pair, and the setting stays 0 below.
    EXPECT_EQ(repeated.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(repeated.message, u"Settings could not be saved. Review your changes.");
    EXPECT_EQ(Save({BooleanSetting(u"no.such.setting", true)}, 0, disposition).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Setting(u"audio.mixer.showHiddenSources")->booleanValue, 0u);

    // Save without restart stores it; the restart waits, and a view taken before the
    // save keeps the state it was made in.
    bool pendingBefore = true;
    // pendingBefore starts as true and pendingAfter as false, each the opposite of what is
    // expected, so both checks depend on the value having been read from the snapshot.
    ASSERT_TRUE(Setting(u"shell.systemTray.enabled", &pendingBefore));
    EXPECT_FALSE(pendingBefore);
    OrvexRuntimeCoreSettingsSnapshot earlier{};
    earlier.size = sizeof(earlier);
    // Held open across the save on purpose. If a snapshot were a live view, its hasPendingRestart
    // would have turned to 1 by the time it is checked below.
    ASSERT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &earlier)), 0u);
    EXPECT_EQ(Save({BooleanSetting(u"shell.systemTray.enabled", !trayDefault)}, 2, disposition).code, 0u);
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_SAVED_RESTART_PENDING);
    bool pendingAfter = false;
    // With action 2 the view shows the new value at once, before any restart. The pending flag is
    // what tells a host that the running application does not follow it yet.
    EXPECT_EQ(Setting(u"shell.systemTray.enabled", &pendingAfter)->booleanValue != 0, !trayDefault);
    EXPECT_TRUE(pendingAfter);
    EXPECT_EQ(earlier.hasPendingRestart, 0u);
    orvex_runtime_core_settings_snapshot_dispose(&earlier);

    // Putting the start-up value back leaves nothing pending.
    EXPECT_EQ(Save({BooleanSetting(u"shell.systemTray.enabled", trayDefault)}, 2, disposition).code, 0u);
    // Pending is measured against the value at start-up, not against the last save. Going from
    // trayDefault to its opposite and back therefore ends at SAVED, although this save did change
    // the stored value.
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_SAVED);
}

// An open operation stands for work in progress that a restart would cut off. The save and restart
// is refused as a whole while one exists, so the tray setting is not stored either.
TEST_F(SettingsExports, SaveAndRestartWaitsForOpenOperations)
{
    const bool trayDefault = Setting(u"shell.systemTray.enabled")->booleanValue != 0;
    OrvexRuntimeOperationBeginArgs begin{};
    begin.size = sizeof(begin);
    OrvexRuntimeHandle operation{};
    // The handle has to be completed later in the test; until then the runtime counts as busy.
    ASSERT_EQ(Code(orvex_runtime_begin_operation(runtime, &begin, &operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::uint32_t disposition = 0;
    const Outcome busy = Save({BooleanSetting(u"shell.systemTray.enabled", !trayDefault)}, 1, disposition);
    EXPECT_EQ(busy.code, 6u);
    EXPECT_EQ(busy.message, u"Orvex is busy. Wait a moment and try restarting again.");
    // Replaces the 77 that Save put there: a busy refusal reports no disposition, so the host must
    // not act on one.
    EXPECT_EQ(disposition, 0u);
    EXPECT_EQ(Setting(u"shell.systemTray.enabled")->booleanValue != 0, trayDefault);
    EXPECT_EQ(stateChanges.load(), 0);
    // Closed here so that the next save is judged with no operation open.
    EXPECT_EQ(Code(orvex_runtime_complete_operation(&operation)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // Only restart-bound settings count for this action: an immediate one alone saves
    // nothing.
    EXPECT_EQ(Save({BooleanSetting(u"audio.mixer.horizontalLayout", true)}, 1, disposition).code, 0u);
    // Here SAVED goes with a value that was not stored, as the next line shows. With action 1 a
    // host must not take the disposition as proof that its immediate settings were written; those
    // need action 0 or a set.
    EXPECT_EQ(disposition, ORVEX_RUNTIME_SETTINGS_SAVED);
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 0u);
}

// Works on the JSON as plain text, so it also pins the layout: settings first, then total, then
// nextOffset. The first page supplies the total that the later page is compared with.
TEST_F(SettingsExports, ThePublicPageListsSixteenMatchesAndCountsTheRest)
{
    std::uint32_t code = 99;
    const std::u16string first = Page(nullptr, 0, &code);
    ASSERT_EQ(code, 0u);
    ASSERT_TRUE(first.starts_with(u"{\"settings\":[{\"key\":"));
    // Sixteen entries from offset 0 put the next page at offset 16.
    EXPECT_NE(first.find(u",\"nextOffset\":16}"), std::u16string::npos);
    const std::size_t totalAt = first.find(u"\"total\":");
    ASSERT_NE(totalAt, std::u16string::npos);
    // The label \"total\": with its quotes and colon is 8 units long, so the number starts at
    // totalAt + 8 and ends before the next comma. With the label at 500 and the comma at 511, the
    // length is 511 - 500 - 8 = 3 digits.
    const std::u16string totalText = first.substr(totalAt + 8, first.find(u',', totalAt) - totalAt - 8);
    // The units are ASCII digits, so narrowing them one by one loses nothing.
    const int total = std::stoi(std::string(totalText.begin(), totalText.end()));
    // More matches than one page holds; otherwise the count of 16 below would not show a limit.
    EXPECT_GT(total, 16);
    std::size_t entries = 0;
    // Counts the places where an entry opens. The search goes on from at + 1, so the same place is
    // not found twice.
    for (std::size_t at = first.find(u"{\"key\":"); at != std::u16string::npos; at = first.find(u"{\"key\":", at + 1))
    {
        ++entries;
    }
    EXPECT_EQ(entries, 16u);

    // Offset at the limit: no entries, the full total, the offset carried on.
    const std::u16string last = Page(u"", 1000000, &code);
    EXPECT_EQ(code, 0u);
    // The total is taken from the first page, so the catalog can grow without a change here. It
    // also shows that an empty query matches as much as a null one. With no entries listed,
    // nextOffset stays at the offset that was asked for.
    EXPECT_EQ(last, u"{\"settings\":[],\"total\":" + totalText + u",\"nextOffset\":1000000}");

    // Refusals of the contract.
    Page(u"", 1000001, &code);
    EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    const std::u16string longest(160, u'a');
    // 160 units is the longest query accepted and 161 the first one refused. Just the code is
    // looked at, since it does not matter whether such a query finds anything.
    Page(longest.c_str(), 0, &code);
    EXPECT_EQ(code, 0u);
    const std::u16string tooLong(161, u'a');
    Page(tooLong.c_str(), 0, &code);
    EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The same two refusals once more, called directly because Page passes on neither the message
    // nor the raw record.
    for (const auto& [query, offset] : {std::pair<const char16_t*, std::uint32_t>{u"", 1000001},
                                        std::pair<const char16_t*, std::uint32_t>{tooLong.c_str(), 0}})
    {
        OrvexRuntimeOwnedString refused{};
        const Outcome outcome = Take(orvex_runtime_core_describe_public_settings(runtime, query, offset, &refused));
        EXPECT_EQ(outcome.message, u"Choose a valid settings search.");
        EXPECT_EQ(refused.data, nullptr);
    }
    OrvexRuntimeOwnedString owned{};
    // Filled once and kept, so that the next call meets a record that still owns a text. It must
    // be refused, or the first text could no longer be released.
    ASSERT_EQ(Code(orvex_runtime_core_describe_public_settings(runtime, nullptr, 0, &owned)), 0u);
    EXPECT_EQ(Code(orvex_runtime_core_describe_public_settings(runtime, nullptr, 0, &owned)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_owned_string_dispose(&owned);
}

// Every query here succeeds; what differs is whether the page contains the expected fragment. In
// the rows marked false, expectedKey is a fragment that must be absent.
TEST_F(SettingsExports, ThePublicPageFindsKeysAndLabelsAndNeverSecrets)
{
    struct Case
    {
        const char16_t* query;
        const char16_t* expectedKey;
        bool found;
    };
    // A leading '=' asks for one whole key and ignores letter case, so '=' alone matches nothing.
    // Without it the words need not follow the order of the key: \"horizontal audio mixer\" finds
    // audio.mixer.horizontalLayout. Searches for the Giphy key and for the guides succeed but do
    // not reveal those settings.
    const Case cases[] = {
        {u"=AUDIO.MIXER.HORIZONTALLAYOUT", u"\"key\":\"audio.mixer.horizontalLayout\"", true},
        {u"=", u"\"key\":", false},
        {u"horizontal audio mixer", u"\"key\":\"audio.mixer.horizontalLayout\"", true},
        {u"api.giphy", u"giphy", false},
        {u"GIPHY API key", u"giphy", false},
        {u"preview.guides.", u"preview.guides.", false},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(Narrow(testCase.query));
        std::uint32_t code = 99;
        const std::u16string page = Page(testCase.query, 0, &code);
        ASSERT_EQ(code, 0u);
        EXPECT_EQ(page.find(testCase.expectedKey) != std::u16string::npos, testCase.found)
            << Narrow(std::u16string_view(page).substr(0, 200));
    }
    // An exact match writes the value, bounds and options of its descriptor.
    const std::u16string memory = Page(u"=memory.fixedlimitgigabytes", 0);
    // The value is the one the setting has in a fresh database, since nothing is set before this.
    // The maximum of 1024 is the same bound that the memory limit test runs into.
    EXPECT_NE(memory.find(u"\"kind\":2,\"requiresRestart\":false,\"collectionScoped\":false,\"value\":5,"
                          u"\"minimum\":0,\"maximum\":1024,\"options\":[]}"),
              std::u16string::npos);
    // For a single match nextOffset equals the total, which is how a host can tell that no further
    // page follows.
    EXPECT_NE(memory.find(u"\"total\":1,\"nextOffset\":1}"), std::u16string::npos);
}

// Follows one Giphy key through storing, refused changes and clearing. The setting itself holds an
// id, never the key that was typed, and each refusal must leave the id of the earlier step in
// place.
TEST_F(SettingsExports, ProtectedSettingsAndApiKeysStoreOnlySecretIds)
{
    // The output is cleared with its size even when the record is refused.
    OrvexRuntimeOwnedString secretId;
    // Every byte, the size included, starts as junk. A cleared record with size 32 can then have
    // come from the export alone.
    std::memset(&secretId, 0x5A, sizeof(secretId));
    OrvexRuntimeCoreProtectedSettingMutationArgs args{};
    args.size = sizeof(args);
    args.purpose = u"Orvex.Api.Giphy";
    args.value = u"abc123";
    // args.key is still null from the zeroing, and it is the one thing missing: the same record
    // succeeds below once the key is filled in.
    const Outcome nullKey = Take(orvex_runtime_core_set_protected_setting(runtime, &args, &secretId));
    EXPECT_EQ(nullKey.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(nullKey.message, u"Protected setting request is invalid.");
    EXPECT_TRUE(IsClearedWithSize(secretId, 32));

    args.key = u"api.giphyKeySecretId";
    ASSERT_EQ(Code(orvex_runtime_core_set_protected_setting(runtime, &args, &secretId)), 0u);
    const std::u16string id = Text(secretId);
    orvex_runtime_owned_string_dispose(&secretId);
    ASSERT_FALSE(id.empty());
    // The id goes back to the host and into the settings view, so the plain value must not appear
    // in it.
    EXPECT_EQ(id.find(u"abc123"), std::u16string::npos);
    // Kind 5 marks a setting whose text is a secret id. The settings view shows such a setting,
    // whereas the public page leaves this one out.
    EXPECT_EQ(Setting(u"api.giphyKeySecretId")->kind, 5u);
    EXPECT_EQ(SettingText(u"api.giphyKeySecretId"), id);

    // API keys: null leaves a key, a space or a line break is refused, empty clears.
    OrvexRuntimeApiKeySettingsArgs keys{};
    // All key pointers are null after the zeroing, so the first call asks for no change and must
    // keep the stored id.
    keys.size = sizeof(keys);
    EXPECT_EQ(Code(orvex_runtime_core_set_api_keys(runtime, &keys)), 0u);
    EXPECT_EQ(SettingText(u"api.giphyKeySecretId"), id);
    for (const char16_t* bad : {u"abc 123", u"abc\n123"})
    {
        keys.giphyKey = bad;
        EXPECT_EQ(Code(orvex_runtime_core_set_api_keys(runtime, &keys)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // Checked after each refusal, because a key rejected for its characters must not have
        // replaced or cleared the old one.
        EXPECT_EQ(SettingText(u"api.giphyKeySecretId"), id);
    }
    keys.giphyKey = u"";
    EXPECT_EQ(Code(orvex_runtime_core_set_api_keys(runtime, &keys)), 0u);
    EXPECT_EQ(SettingText(u"api.giphyKeySecretId"), u"");
    // giphyKey is still the empty text that was accepted just above, so the reserved word is what
    // causes this refusal.
    keys.reserved1 = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_api_keys(runtime, &keys)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // Ordinary settings of a refused protected request are not written either.
    const std::vector<OrvexRuntimeCoreSettingMutationArg> ordinary = {
        BooleanSetting(u"audio.mixer.horizontalLayout", true)};
    // This key names an ordinary boolean setting, so it cannot take a protected value. The batch
    // beside it would be valid by itself, which makes horizontalLayout a witness that nothing was
    // written.
    args.key = u"audio.mixer.showHiddenSources";
    args.settings = ordinary.data();
    args.settingCount = ordinary.size();
    EXPECT_NE(Code(orvex_runtime_core_set_protected_setting(runtime, &args, &secretId)), 0u);
    EXPECT_TRUE(IsClearedWithSize(secretId, 32));
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 0u);
}

// Rows of one query against the workspace database, each row's columns joined by '|'.
std::vector<std::string> DatabaseRows(const std::filesystem::path& file, const char* query)
{
    // A database that cannot be opened or a query that cannot be prepared gives an empty list, the
    // same as a table without rows. An empty result therefore says nothing by itself.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK)
    {
        // The runtime has the same file open. Waiting up to 30 seconds for its lock keeps the
        // query from failing at once with a busy error.
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                std::string row;
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                {
                    // SQLite returns null for an SQL NULL, and the pointer is valid only until the
                    // next step, so the text is copied right away. NULL becomes an empty column:
                    // a, NULL and b are joined as \"a||b\".
                    const unsigned char* text = sqlite3_column_text(statement, column);
                    row += (column == 0 ? "" : "|") +
                           std::string(text == nullptr ? "" : reinterpret_cast<const char*>(text));
                }
                rows.push_back(std::move(row));
            }
        }
        // Also right when the prepare failed, because finalizing a null statement does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Uses a connection of its own, not the runtime's. Triggers belong to the database schema, so what
// is created here also affects the runtime's writes. One call may hold several statements
// separated by semicolons; it stops at the first that fails and returns false.
bool ExecuteOn(const std::filesystem::path& file, const char* statement)
{
    sqlite3* db = nullptr;
    bool done = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    if (done)
    {
        sqlite3_busy_timeout(db, 30000);
        done = sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Runs after a failed open too, since SQLite usually hands out a handle even then and it has
    // to be closed.
    sqlite3_close(db);
    return done;
}

// Stores one good secret, makes the settings table refuse writes, and then tries all four ways of
// writing: protected setting, API keys, set and save. Both tables and the runtime's own view must
// end up as they were.
TEST_F(SettingsExports, ASaveTheDatabaseRefusesLeavesSettingsAndSecretsAsTheyWere)
{
    const std::filesystem::path file = std::filesystem::path(database.Folder()) / "core.db";
    OrvexRuntimeOwnedString secretId{};
    OrvexRuntimeCoreProtectedSettingMutationArgs args{};
    args.size = sizeof(args);
    args.key = u"api.giphyKeySecretId";
    args.purpose = u"Orvex.Api.Giphy";
    args.value = u"first-key";
    ASSERT_EQ(Code(orvex_runtime_core_set_protected_setting(runtime, &args, &secretId)), 0u);
    // The id that must still be in force at the end, after two attempts to replace the key have
    // failed.
    const std::u16string firstId = Text(secretId);
    orvex_runtime_owned_string_dispose(&secretId);
    const std::vector<std::string> settingsBefore = DatabaseRows(file, "SELECT * FROM core_settings ORDER BY 1;");
    const std::vector<std::string> secretsBefore = DatabaseRows(file, "SELECT * FROM core_secrets ORDER BY 1;");
    // One known row makes the later comparison meaningful: an extra row or a changed one would
    // both show.
    ASSERT_EQ(secretsBefore.size(), 1u);
    // Inserts and updates are both blocked, so the write fails whichever of them the runtime uses.
    // core_secrets has no trigger: a secret can still be stored there first, and removing it again
    // is what the test looks for.
    ASSERT_TRUE(ExecuteOn(file, "CREATE TRIGGER refuse_settings_insert BEFORE INSERT ON core_settings "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
                                "CREATE TRIGGER refuse_settings_update BEFORE UPDATE ON core_settings "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
    // The setup may already have raised events, so the checks below compare with this count and
    // not with 0.
    const int events = stateChanges.load();

    // A new protected value with an ordinary setting beside it: neither is kept, and
    // the sealed value stored ahead of the commit is taken back.
    const std::vector<OrvexRuntimeCoreSettingMutationArg> ordinary = {
        BooleanSetting(u"audio.mixer.horizontalLayout", true)};
    // The key and the purpose stay as they were, so this replaces the value behind the existing
    // setting.
    args.value = u"second-key";
    args.settings = ordinary.data();
    args.settingCount = ordinary.size();
    EXPECT_NE(Code(orvex_runtime_core_set_protected_setting(runtime, &args, &secretId)), 0u);
    EXPECT_TRUE(IsClearedWithSize(secretId, 32));
    EXPECT_EQ(stateChanges.load(), events) << "protected setting";
    OrvexRuntimeApiKeySettingsArgs keys{};
    keys.size = sizeof(keys);
    keys.giphyKey = u"third-key";
    EXPECT_NE(Code(orvex_runtime_core_set_api_keys(runtime, &keys)), 0u);
    EXPECT_EQ(stateChanges.load(), events) << "API keys";
    std::uint32_t disposition = 0;
    // The plain set must stay silent when its commit fails, unlike the dialog's save below.
    EXPECT_NE(Set({BooleanSetting(u"audio.mixer.horizontalLayout", true)}).code, 0u);
    EXPECT_EQ(stateChanges.load(), events) << "set";
    // The dialog's save applied its list before the commit failed, so it tells the host
    // to read the state again even though the rollback left everything as it was.
    EXPECT_NE(Save({BooleanSetting(u"audio.mixer.horizontalLayout", true)}, 0, disposition).code, 0u);

    // Neither second-key nor third-key may have left a row behind, and the row of first-key must
    // be unchanged.
    EXPECT_EQ(DatabaseRows(file, "SELECT * FROM core_settings ORDER BY 1;"), settingsBefore);
    EXPECT_EQ(DatabaseRows(file, "SELECT * FROM core_secrets ORDER BY 1;"), secretsBefore);
    // The file alone is not enough: the runtime must also have gone back to the old values in what
    // it reports to the host.
    EXPECT_EQ(SettingText(u"api.giphyKeySecretId"), firstId);
    EXPECT_EQ(Setting(u"audio.mixer.horizontalLayout")->booleanValue, 0u);
}

// Device and trigger kind 1 are what the bindings written by BindingLine respond to. Both texts
// are borrowed and must outlive the record. A null scope is allowed and leaves the global bindings
// to match.
OrvexRuntimeShortcutMatchArgs MatchRecord(const char16_t* control, const char16_t* scope)
{
    OrvexRuntimeShortcutMatchArgs args{};
    args.size = sizeof(args);
    args.deviceKind = 1;
    args.triggerKind = 1;
    args.control = control;
    args.scope = scope;
    return args;
}

// Refused input, an accepted input without a match and the ownership rule all use the same
// snapshot record, one after another.
TEST_F(SettingsExports, ShortcutMatchesAreCheckedAtTheBoundary)
{
    OrvexRuntimeShortcutMatchSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    struct Case
    {
        const char* name;
        OrvexRuntimeShortcutMatchArgs args;
        const char16_t* message;
    };
    // Each of these records starts from a valid one and has one field spoiled, so the refusal can
    // be traced to that field.
    OrvexRuntimeShortcutMatchArgs device = MatchRecord(u"Ctrl+K", nullptr);
    device.deviceKind = 7;
    OrvexRuntimeShortcutMatchArgs trigger = MatchRecord(u"Ctrl+K", nullptr);
    trigger.triggerKind = 5;
    OrvexRuntimeShortcutMatchArgs reserved = MatchRecord(u"Ctrl+K", nullptr);
    reserved.reserved0 = 1;
    // 8192 units is the longest control accepted. Both strings are named variables because the
    // match records keep pointers into them.
    const std::u16string longest(8192, u'k');
    const std::u16string tooLong(8193, u'k');
    const Case cases[] = {
        {"device kind 7", device, u"The shortcut input is invalid."},
        {"trigger kind 5", trigger, u"The shortcut input is invalid."},
        {"reserved", reserved, u"The shortcut input is invalid."},
        {"null control", MatchRecord(nullptr, nullptr), u"The shortcut input is invalid."},
        {"empty control", MatchRecord(u"", nullptr), u"The shortcut input is invalid."},
        {"8193 characters", MatchRecord(tooLong.c_str(), nullptr), u"The shortcut input is invalid."},
    };
    OrvexRuntimeHandle stale{};
    stale.id = 999;
    stale.generation = 1;
    stale.kind = 1;
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // Checks come before the handle, so a stale one changes nothing.
        const Outcome refused = Take(orvex_runtime_core_match_shortcut(stale, &testCase.args, &snapshot));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, testCase.message);
        // A refusal gives the record nothing to own, which is why one snapshot serves all the
        // cases without a disposal in between.
        EXPECT_EQ(snapshot.owner, nullptr);
    }
    const OrvexRuntimeShortcutMatchArgs accepted = MatchRecord(longest.c_str(), nullptr);
    ASSERT_EQ(Code(orvex_runtime_core_match_shortcut(runtime, &accepted, &snapshot)), 0u);
    // Finding no binding is a success with result 0, not an error. The record still owns memory in
    // that case, as the refused call below shows, so a host has to dispose of it after a miss as
    // well.
    EXPECT_EQ(snapshot.result, 0u);
    EXPECT_EQ(ViewText(snapshot.argumentsJson), u"{}");
    // A record still owning a match is refused until it is disposed.
    EXPECT_EQ(Code(orvex_runtime_core_match_shortcut(runtime, &accepted, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_shortcut_match_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 120));
    orvex_runtime_shortcut_match_snapshot_dispose(&snapshot);
    orvex_runtime_shortcut_match_snapshot_dispose(nullptr);
}

// One line of the bindings document: an enabled keyboard press binding.
std::u16string BindingLine(const std::u16string& id, const std::u16string& control, const std::u16string& scope,
                           const std::u16string& collectionId)
{
    // Fourteen fields separated by tabs: the control is the seventh, the scope the ninth and the
    // collection the last. The empty fields need their tabs to keep the later ones in place.
    // Nothing is escaped, so a tab or line break in an argument would shift the fields. The
    // closing line break lets lines be appended one after another.
    return id + u"\tworkspace.scene.next\t1\t1\t1\t0\t" + control + u"\t\t" + scope + u"\t\t\t\t{}\t" + collectionId +
           u"\n";
}

// Saving works by comparison: the caller passes the new document together with the one it started
// from, and the save goes through only if that base is still what is stored. The document read
// first serves as the base for the rest of the test.
TEST_F(SettingsExports, ShortcutBindingsRoundTripAndAStaleBaseIsRefused)
{
    OrvexRuntimeOwnedString document{};
    OrvexRuntimeOwnedString collection{};
    std::uint64_t revision = 99;
    ASSERT_EQ(Code(orvex_runtime_core_get_shortcut_bindings(runtime, &document, &collection, &revision)), 0u);
    // Kept as an exact copy, because it has to be handed back later as the base.
    const std::u16string current = Text(document);
    const std::u16string collectionId = Text(collection);
    EXPECT_TRUE(current.starts_with(u"ORVEX_LOCAL_CONTROLS_CURRENT_V2"));
    EXPECT_FALSE(collectionId.empty());
    orvex_runtime_owned_string_dispose(&document);
    orvex_runtime_owned_string_dispose(&collection);

    std::uint64_t read = 0;
    ASSERT_EQ(Code(orvex_runtime_core_get_shortcut_revision(runtime, &read)), 0u);
    // Both exports report the same number, so a host can poll the revision alone and fetch the
    // document when it has moved.
    EXPECT_EQ(read, revision);
    EXPECT_EQ(Code(orvex_runtime_core_get_shortcut_revision(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The document record was disposed of above and can be filled again, so the missing collection
    // output is the fault here.
    EXPECT_EQ(Code(orvex_runtime_core_get_shortcut_bindings(runtime, &document, nullptr, &revision)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A base that is not what is stored is refused and no new revision appears.
    const Outcome stale = Take(orvex_runtime_core_set_shortcut_bindings(
        runtime, current.c_str(), u"ORVEX_LOCAL_CONTROLS_CURRENT_V2\nx", nullptr));
    // The new document equals the stored one, so it is the made-up base that causes the refusal.
    // This is what keeps a host with an outdated copy from overwriting newer assignments.
    EXPECT_NE(stale.code, 0u);
    EXPECT_EQ(stale.message, u"Shortcut assignments changed. Reload and try again.");
    ASSERT_EQ(Code(orvex_runtime_core_get_shortcut_revision(runtime, &read)), 0u);
    EXPECT_EQ(read, revision);
    EXPECT_EQ(Code(orvex_runtime_core_set_shortcut_bindings(runtime, nullptr, nullptr, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A changed document saved against the right base publishes a new revision.
    const std::u16string edited = current + BindingLine(u"user:f6", u"Ctrl+Shift+F6", u"Global", collectionId);
    ASSERT_EQ(Code(orvex_runtime_core_set_shortcut_bindings(runtime, edited.c_str(), current.c_str(), nullptr)), 0u);
    ASSERT_EQ(Code(orvex_runtime_core_get_shortcut_revision(runtime, &read)), 0u);
    // Just a higher number is required, not a step of one.
    EXPECT_GT(read, revision);
    // Shortcut changes do not raise the committed state event; a host learns of them through the
    // revision.
    EXPECT_EQ(stateChanges.load(), 0);
}

// Stores two pairs of bindings in one save. The F9 pair differs in scope and so has a winner,
// while the F8 pair has the same scope twice and has none.
TEST_F(SettingsExports, AScopedBindingOutranksAGlobalOneAndTwoEqualOnesConflict)
{
    OrvexRuntimeOwnedString document{};
    OrvexRuntimeOwnedString collection{};
    std::uint64_t revision = 0;
    ASSERT_EQ(Code(orvex_runtime_core_get_shortcut_bindings(runtime, &document, &collection, &revision)), 0u);
    const std::u16string base = Text(document);
    const std::u16string collectionId = Text(collection);
    orvex_runtime_owned_string_dispose(&document);
    orvex_runtime_owned_string_dispose(&collection);

    const std::u16string edited = base + BindingLine(u"user:global-f9", u"Ctrl+Shift+F9", u"Global", collectionId) +
                                  BindingLine(u"user:scoped-f9", u"Ctrl+Shift+F9", u"Scenes", collectionId) +
                                  BindingLine(u"user:first-f8", u"Ctrl+Shift+F8", u"Global", collectionId) +
                                  BindingLine(u"user:second-f8", u"Ctrl+Shift+F8", u"Global", collectionId);
    // The save succeeds despite the two equal F8 bindings: a conflict is reported when a key is
    // matched, not when the document is stored.
    ASSERT_EQ(
        Code(orvex_runtime_core_set_shortcut_bindings(runtime, edited.c_str(), base.c_str(), collectionId.c_str())),
        0u);

    struct Case
    {
        const char16_t* control;
        const char16_t* scope;
        std::uint32_t result;
        const char16_t* bindingId;
    };
    // Result 1 is a match and names its binding, 2 is a conflict and 0 is no binding; the last two
    // leave the id empty. F9 inside Scenes gives the scoped binding and F9 without a scope the
    // global one. The lower-case first row shows that letter case in the control is ignored.
    const Case cases[] = {
        {u"ctrl+shift+f9", u"Scenes", 1, u"user:scoped-f9"},
        {u"Ctrl+Shift+F9", nullptr, 1, u"user:global-f9"},
        {u"Ctrl+Shift+F8", u"Scenes", 2, u""},
        {u"Ctrl+Shift+F7", nullptr, 0, u""},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(Narrow(testCase.control));
        OrvexRuntimeShortcutMatchSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        const OrvexRuntimeShortcutMatchArgs args = MatchRecord(testCase.control, testCase.scope);
        ASSERT_EQ(Code(orvex_runtime_core_match_shortcut(runtime, &args, &snapshot)), 0u);
        EXPECT_EQ(snapshot.result, testCase.result);
        EXPECT_EQ(ViewText(snapshot.bindingId), testCase.bindingId);
        // The revision was read before the save, so a higher one shows that the match ran against
        // the newly stored bindings.
        EXPECT_GT(snapshot.revision, revision);
        orvex_runtime_shortcut_match_snapshot_dispose(&snapshot);
    }
}

// Texts and catalogs are read without a runtime handle. An unknown key or language is reported as
// a failure, and a missing output pointer as an invalid argument.
TEST_F(SettingsExports, InterfaceTextsAndCatalogsComeFromTheCompiledCatalogs)
{
    OrvexRuntimeOwnedString text{};
    ASSERT_EQ(Code(orvex_runtime_localization_get_text(u"native.c6cc6f474dfe21e5", &text)), 0u);
    // The same sentence the save test receives when its action is refused.
    EXPECT_EQ(Text(text), u"Settings could not be saved. Try again.");
    orvex_runtime_owned_string_dispose(&text);
    EXPECT_EQ(Code(orvex_runtime_localization_get_text(u"native.no.such.key", &text)), ORVEX_RUNTIME_STATUS_FAILED);

    OrvexRuntimeOwnedString catalog{};
    ASSERT_EQ(Code(orvex_runtime_localization_get_catalog(u"en-US", &catalog)), 0u);
    EXPECT_NE(Text(catalog).find(u"native.c6cc6f474dfe21e5"), std::u16string::npos);
    orvex_runtime_owned_string_dispose(&catalog);
    // A null language is accepted and also gives a catalog. The record can be reused because it
    // was disposed of on the line before.
    ASSERT_EQ(Code(orvex_runtime_localization_get_catalog(nullptr, &catalog)), 0u);
    EXPECT_FALSE(Text(catalog).empty());
    orvex_runtime_owned_string_dispose(&catalog);
    const Outcome missing = Take(orvex_runtime_localization_get_catalog(u"xx-NOPE", &catalog));
    // An unknown language is an error and does not fall back to another catalog, so a host has to
    // choose the replacement itself.
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(missing.message, u"Application text is unavailable.");
    EXPECT_EQ(Code(orvex_runtime_localization_get_catalog(u"en-US", nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// The sixteen guides as the host reads them, and the record that writes them back.
struct GuideList
{
    // ids and colors run in parallel, and Record reads a colour for each id, so a change to the
    // length of one must be made to the other. args is the storage the finished record points
    // into.
    std::vector<std::u16string> ids;
    std::vector<std::u16string> colors;
    std::vector<OrvexRuntimePreviewGuideSettingArg> args;

    // Sends every guide as enabled. The record borrows from this object, so it is valid until the
    // list is changed, destroyed or asked for another record. A copied list must build its own.
    OrvexRuntimePreviewGuideSettingsArgs Record()
    {
        // Starts over, so that calling this twice does not list the guides twice.
        args.clear();
        for (std::size_t index = 0; index < ids.size(); ++index)
        {
            OrvexRuntimePreviewGuideSettingArg arg{};
            arg.size = sizeof(arg);
            arg.guideId = ids[index].c_str();
            arg.color = colors[index].c_str();
            arg.enabled = 1;
            args.push_back(arg);
        }
        OrvexRuntimePreviewGuideSettingsArgs record{};
        record.size = sizeof(record);
        record.guides = args.empty() ? nullptr : args.data();
        record.guideCount = args.size();
        return record;
    }
};

// Copies the guides out and also checks the ownership rule on each read. The list is returned in
// the order of the snapshot. An enabled vector passed in is appended to, so it should be empty.
GuideList ReadGuides(OrvexRuntimeHandle runtime, std::vector<std::uint32_t>* enabled = nullptr)
{
    GuideList list;
    OrvexRuntimePreviewGuideSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    EXPECT_EQ(Code(orvex_runtime_core_get_preview_guide_settings(runtime, &snapshot)), 0u);
    for (std::uint64_t index = 0; index < snapshot.count; ++index)
    {
        list.ids.push_back(ViewText(snapshot.items[index].guideId));
        list.colors.push_back(ViewText(snapshot.items[index].color));
        if (enabled != nullptr)
        {
            enabled->push_back(snapshot.items[index].enabled);
        }
    }
    // Called a second time on purpose while the record still owns its guides: the call must be
    // refused, and the disposal after it must still work.
    EXPECT_EQ(Code(orvex_runtime_core_get_preview_guide_settings(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_preview_guide_settings_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 32));
    return list;
}

// The guides are written as one complete set of sixteen. Any fault in the list refuses all of it,
// and the order in which the guides are sent does not matter.
TEST_F(SettingsExports, TheSixteenPreviewGuidesAreReadInTableOrderAndReplacedTogether)
{
    std::vector<std::uint32_t> enabled;
    const GuideList first = ReadGuides(runtime, &enabled);
    ASSERT_EQ(first.ids.size(), 16u);
    EXPECT_EQ(first.ids.front(), u"action-safe");
    EXPECT_EQ(first.colors.front(), u"#99F59E0B");
    EXPECT_EQ(first.ids[10], u"grid-10");
    EXPECT_EQ(first.ids.back(), u"grid-64");
    // All guides start disabled while Record sends them enabled. A refused list that was written
    // after all would therefore show in the flags even where its colours are the same.
    EXPECT_EQ(enabled, std::vector<std::uint32_t>(16, 0));

    struct Case
    {
        const char* name;
        void (*change)(GuideList&);
        std::uint32_t code;
    };
    // Each row puts one fault into a valid list. The repeated guide keeps the count at sixteen, so
    // it tests the ids and not the number; the id in other letter case shows that ids, unlike
    // shortcut controls, are compared exactly.
    const Case cases[] = {
        {"fifteen guides", [](GuideList& list) { list.ids.pop_back(), list.colors.pop_back(); }, 1},
        {"seventeen guides", [](GuideList& list) { list.ids.push_back(u"grid-3"), list.colors.push_back(u"#000000"); },
         1},
        {"a repeated guide", [](GuideList& list) { list.ids[1] = list.ids[0]; }, 1},
        {"a guide in other letter case", [](GuideList& list) { list.ids[0] = u"Action-Safe"; }, 1},
        {"a colour without its sign", [](GuideList& list) { list.colors[0] = u"99F59E0B"; }, 1},
        {"three digits", [](GuideList& list) { list.colors[0] = u"#FFF"; }, 1},
        {"a letter that is no digit", [](GuideList& list) { list.colors[0] = u"#GG0000"; }, 1},
        {"a guide id of 257 units", [](GuideList& list) { list.ids[0] = std::u16string(257, u'a'); }, 1},
        {"65 guides",
         [](GuideList& list)
         {
             // Grows both vectors together, from 16 to 65, because Record needs a colour for each
             // id.
             while (list.ids.size() < 65)
             {
                 list.ids.push_back(u"grid-3"), list.colors.push_back(u"#000000");
             }
         },
         1},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // A fresh copy for each case, so the faults do not add up.
        GuideList list = first;
        testCase.change(list);
        const OrvexRuntimePreviewGuideSettingsArgs record = list.Record();
        EXPECT_EQ(Code(orvex_runtime_core_set_preview_guide_settings(runtime, &record)), testCase.code);
        std::vector<std::uint32_t> after;
        EXPECT_EQ(ReadGuides(runtime, &after).colors, first.colors);
        EXPECT_EQ(after, enabled);
    }

    // In reverse order, with lower-case six- and eight-digit colours: all accepted.
    GuideList reversed = first;
    // Both lists are reversed, so each guide keeps its colour. Index 0 is now grid-64, the last
    // guide of the table, and index 1 is the fifteenth.
    std::reverse(reversed.ids.begin(), reversed.ids.end());
    std::reverse(reversed.colors.begin(), reversed.colors.end());
    reversed.colors[0] = u"#a1b2c3";
    reversed.colors[1] = u"#80a1b2c3";
    const OrvexRuntimePreviewGuideSettingsArgs record = reversed.Record();
    ASSERT_EQ(Code(orvex_runtime_core_set_preview_guide_settings(runtime, &record)), 0u);
    std::vector<std::uint32_t> after;
    const GuideList stored = ReadGuides(runtime, &after);
    // The order is that of the table and not the one sent. What was sent at position 0 is
    // therefore found at index 15 and position 1 at index 14.
    EXPECT_EQ(stored.ids, first.ids);
    // The colour comes back as it was written: the lower-case letters stay, and six digits are not
    // extended to eight.
    EXPECT_EQ(stored.colors.back(), u"#a1b2c3");
    EXPECT_EQ(stored.colors[14], u"#80a1b2c3");
    EXPECT_EQ(after, std::vector<std::uint32_t>(16, 1));
    EXPECT_EQ(stateChanges.load(), 0);
}

} // namespace
