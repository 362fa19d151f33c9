// Saved scene transitions and the transition board through the exports, on a runtime
// set up with one collection.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/saved_transition_record.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Creates, updates and marks saved transitions through the exports, moves transition board rules
// out to an archive and back, and reads the results from domain snapshots. The fixture builds
// argument records for its one collection; its readers take a fresh snapshot for each question,
// copy what they need and dispose it before returning. Tests therefore compare plain copies like
// this one, which stay valid after later edits. The tests that need a transition's id create it
// first and then look it up by name. Refusals are checked by code, by message or by both.
struct Stored
{
    std::u16string id;
    std::u16string name;
    std::uint32_t kind = 0;
    std::uint32_t durationMs = 0;
    double switchPoint = 0;
    bool isDefault = false;
    bool quick = false;
};

class SavedTransitionExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // The record gets a pointer into the fixture's collectionId, so that string must not change
    // while the record is in use. No transition id is set here: a create can do without one, an
    // update has to add it.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs Record(const char16_t* name, std::uint32_t kind,
                                                            std::uint32_t durationMs)
    {
        return OrvexTransitionTest::SavedTransitionRecord(collectionId.c_str(), name, kind, durationMs);
    }

    std::vector<Stored> Transitions()
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // A fatal assertion works only in a function that returns void, so this helper uses the
        // form that records the failure and goes on.
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::vector<Stored> stored;
        for (std::uint64_t index = 0; index < snapshot.savedSceneTransitionCount; ++index)
        {
            const OrvexRuntimeCoreSavedSceneTransitionView& view = snapshot.savedSceneTransitions[index];
            // The views point into memory that the snapshot owns, so the texts are copied out
            // before the dispose below.
            stored.push_back({ViewText(view.id), ViewText(view.name), view.transitionKind, view.durationMilliseconds,
                              view.switchPoint, view.isDefault != 0, view.isQuickTransition != 0});
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return stored;
    }

    // Names are compared exactly, case included, and the first match is returned.
    Stored Find(const std::u16string& name)
    {
        for (const Stored& transition : Transitions())
        {
            if (transition.name == name)
            {
                return transition;
            }
        }
        // Marks the test as failed without ending it; the caller goes on with an empty record.
        ADD_FAILURE() << "no transition " << OrvexCoreEditTest::Narrow(name);
        return {};
    }

    // Counts the rules in the whole snapshot, without filtering by collection. That is enough
    // here, as the fixture sets up one collection.
    std::uint64_t RuleCount()
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // The count has to be taken before the dispose, which clears the record it is read from.
        const std::uint64_t count = snapshot.transitionBoardRuleCount;
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return count;
    }
};

// Values outside the limits are accepted and moved to the nearest limit instead of being refused,
// so the test compares what was sent with what was stored.
TEST_F(SavedTransitionExports, DurationsAndSwitchPointsAreKeptWithinTheirLimits)
{
    struct Case
    {
        const char16_t* name;
        std::uint32_t kind;
        std::uint32_t durationMs;
        double switchPoint;
        std::uint32_t storedMs;
        double storedPoint;
    };
    // The upper limit depends on the kind: kind 2 turns 90000 ms into 60000, kind 10 turns 45000
    // into 30000, and kind 1 stores 0 whatever was sent. Switch points are kept from 0.01 to 0.99,
    // so 0.0 and 1.0 move inwards while 0.4 and 0.5 stay.
    const Case cases[] = {
        {u"Long fade", 2, 90000, 0.0, 60000, 0.01},
        {u"Long page", 10, 45000, 1.0, 30000, 0.99},
        {u"Quick cut", 1, 700, 0.4, 0, 0.4},
        {u"Plain swipe", 3, 1200, 0.5, 1200, 0.5},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeCoreSavedSceneTransitionMutationArgs args = Record(c.name, c.kind, c.durationMs);
        // The helper takes no switch point, so the row's value is set on the finished record.
        args.switchPoint = c.switchPoint;
        const OrvexLifecycleTest::Outcome created =
            Take(orvex_runtime_core_create_saved_scene_transition(runtime, &args));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(created.message);
        const Stored stored = Find(c.name);
        EXPECT_EQ(stored.durationMs, c.storedMs) << OrvexCoreEditTest::Narrow(c.name);
        EXPECT_DOUBLE_EQ(stored.switchPoint, c.storedPoint) << OrvexCoreEditTest::Narrow(c.name);
    }
}

TEST_F(SavedTransitionExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandle)
{
    // Same id and kind as the live runtime, but another generation, so this handle does not name
    // the live runtime.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    using Change = std::function<void(OrvexRuntimeCoreSavedSceneTransitionMutationArgs&)>;
    // A row spoils one field of a record that is otherwise accepted. A switch point that is not a
    // number is refused here, although a finite one outside the limits is moved into range.
    const std::pair<const char*, Change> changes[] = {
        {"kind 0", [](auto& a) { a.transitionKind = 0; }},
        {"kind 11", [](auto& a) { a.transitionKind = 11; }},
        {"easing 5", [](auto& a) { a.easing = 5; }},
        {"direction 0", [](auto& a) { a.direction = 0; }},
        {"point type 3", [](auto& a) { a.stingerPointType = 3; }},
        {"matte layout 3", [](auto& a) { a.stingerMatteLayout = 3; }},
        {"matte layout 5", [](auto& a) { a.stingerMatteLayout = 5; }},
        {"monitoring 3", [](auto& a) { a.stingerAudioMonitoring = 3; }},
        {"flags 4", [](auto& a) { a.flags = 4; }},
        {"switch point NaN", [](auto& a) { a.switchPoint = std::nan(""); }},
        {"softness infinite", [](auto& a) { a.lumaSoftness = std::numeric_limits<double>::infinity(); }},
        {"no name", [](auto& a) { a.name = nullptr; }},
        {"size", [](auto& a) { a.size = 527; }},
        {"move size", [](auto& a) { a.move.size = 160; }},
    };
    for (const auto& [name, change] : changes)
    {
        // The record is built anew for each row, so one row's change cannot hide behind the one
        // before it.
        OrvexRuntimeCoreSavedSceneTransitionMutationArgs args = Record(u"Refused", 2, 500);
        change(args);
        // Both handles have to get the same answer. If the handle were looked at first, the stale
        // one would bring its own refusal instead of the message about the record.
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const OrvexLifecycleTest::Outcome outcome =
                Take(orvex_runtime_core_create_saved_scene_transition(handle, &args));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << name;
            EXPECT_EQ(outcome.message, u"Saved transition could not be created.") << name;
        }
    }
    // A create may leave the id out; an update may not.
    const OrvexRuntimeCoreSavedSceneTransitionMutationArgs noId = Record(u"No id", 2, 500);
    // The same record goes to both exports, so the missing id is what the update refuses and the
    // create accepts.
    EXPECT_EQ(Take(orvex_runtime_core_update_saved_scene_transition(runtime, &noId)).message,
              u"Saved transition could not be updated.");
    EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &noId)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Matte layout 4 is accepted although 3 and 5 are refused in the table above, so the accepted
    // values are not one unbroken range.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs mask = Record(u"Mask", 6, 500);
    mask.stingerPath = u"/media/mask.mov";
    mask.stingerTrackMatteEnabled = 1;
    mask.stingerMatteLayout = 4;
    EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &mask)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(SavedTransitionExports, NamesAreUniquePerKindAndTheMarksSurviveAnUpdate)
{
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs soft = Record(u"Soft", 2, 800);
    ASSERT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &soft)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Core refusals reach the host in general words; the codes tell them apart.
    const std::size_t before = Transitions().size();
    // Differs from Soft in case alone and has the same kind, so it counts as a duplicate. The
    // record after it has the same name with kind 3 and is accepted.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs same = Record(u"SOFT", 2, 400);
    EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &same)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs otherKind = Record(u"SOFT", 3, 400);
    EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &otherKind)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // A name made of spaces counts as no name.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs blank = Record(u"  ", 2, 400);
    EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &blank)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Of the three creates since the count was taken, just the one with the other kind may have
    // added a transition.
    EXPECT_EQ(Transitions().size(), before + 1);

    // The three records below point into this string, so it has to stay unchanged until the last
    // of them has been used.
    const std::u16string id = Find(u"Soft").id;
    OrvexRuntimeCoreEntityIdArgs target{};
    target.size = sizeof(target);
    target.id = id.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_set_saved_scene_transition_default(runtime, &target)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeCoreSavedSceneTransitionQuickArgs quick{};
    quick.size = sizeof(quick);
    quick.transitionId = id.c_str();
    quick.quickEnabled = 1;
    quick.quickDurationMs = 250;
    ASSERT_EQ(Code(orvex_runtime_core_set_saved_scene_transition_quick(runtime, &quick)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // Changes the name and the duration of the transition that was marked above. The default and
    // quick marks were set through exports of their own and have to be there afterwards.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs update = Record(u"Softer", 2, 900);
    update.transitionId = id.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_update_saved_scene_transition(runtime, &update)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const Stored updated = Find(u"Softer");
    EXPECT_EQ(updated.durationMs, 900u);
    EXPECT_TRUE(updated.isDefault);
    EXPECT_TRUE(updated.quick);

    // The id record's flags word must be 0.
    target.flags = 1;
    EXPECT_EQ(Code(orvex_runtime_core_delete_saved_scene_transition(runtime, &target)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(SavedTransitionExports, TheControlRecordTakesOnlyTheQuickWordsItsOperationUses)
{
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs soft = Record(u"Soft", 2, 800);
    ASSERT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &soft)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string id = Find(u"Soft").id;
    const char16_t* invalid = u"Choose a valid target and options for this workspace command.";
    // One row holds the words placed in the control record and the code expected for them.
    struct Case
    {
        std::uint32_t operation;
        std::uint32_t quickEnabled;
        std::uint32_t quickDurationMs;
        const char16_t* collection;
        std::uint32_t code;
    };
    // Operation 1 is refused with a quick duration and operation 2 with the quick flag set.
    // Operation 3 uses both words, but the flag may not be 2. Operation 4 is refused even with
    // both words at 0.
    const Case cases[] = {
        {1, 0, 500, collectionId.c_str(), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {2, 1, 0, collectionId.c_str(), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {3, 2, 500, collectionId.c_str(), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {4, 0, 0, collectionId.c_str(), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {3, 1, 500, u"", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {3, 1, 500, collectionId.c_str(), ORVEX_RUNTIME_STATUS_SUCCESS},
    };
    for (const Case& c : cases)
    {
        // Starts from zero for each row, so no word is carried over from the row before.
        OrvexRuntimeCoreSavedSceneTransitionControlArgs control{};
        control.size = sizeof(control);
        control.operation = c.operation;
        control.transitionId = id.c_str();
        control.collectionId = c.collection;
        control.quickEnabled = c.quickEnabled;
        control.quickDurationMs = c.quickDurationMs;
        const OrvexLifecycleTest::Outcome outcome =
            Take(orvex_runtime_core_control_saved_scene_transition(runtime, &control));
        EXPECT_EQ(outcome.code, c.code) << c.operation << " " << c.quickEnabled;
        if (c.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            EXPECT_EQ(outcome.message, invalid);
        }
    }
    // The last row is the one accepted command; its quickEnabled of 1 has to show in a fresh
    // snapshot.
    EXPECT_TRUE(Find(u"Soft").quick);
}

TEST_F(SavedTransitionExports, TheBoardArchiveRoundTripsThroughAFile)
{
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs soft = Record(u"Soft", 2, 800);
    ASSERT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &soft)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string transitionId = Find(u"Soft").id;
    // Fields not set here stay zero, and the rule is still accepted. The 1500 ms lie within the 50
    // to 20,000 ms that the board's refusal text names.
    OrvexRuntimeCoreTransitionBoardRuleMutationArgs rule{};
    rule.size = sizeof(rule);
    rule.collectionId = collectionId.c_str();
    rule.transitionId = transitionId.c_str();
    rule.durationMs = 1500;
    ASSERT_EQ(Code(orvex_runtime_core_upsert_transition_board_rule(runtime, &rule)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(RuleCount(), 1u);

    // No rule ids are listed, which the read accepts; the delete export refuses a list with a
    // count of 0.
    OrvexRuntimeCoreTransitionBoardRuleListArgs list{};
    list.size = sizeof(list);
    list.collectionId = collectionId.c_str();
    OrvexRuntimeOwnedString archive{};
    ASSERT_EQ(Code(orvex_runtime_core_read_transition_board_archive(runtime, &list, &archive)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // Copied by length before the dispose, because the text is needed again at the end, when it is
    // applied to the board.
    const std::u16string json(archive.data, archive.length);
    orvex_runtime_owned_string_dispose(&archive);
    EXPECT_NE(json.find(u"Orvex Transition Board"), std::u16string::npos);

    // The folder has to stay in scope until the import below has read the file back.
    Orvex::Tests::TemporaryFolder folder;
    const std::string file = (folder.Path() / "board.json").string();
    const std::u16string path(file.begin(), file.end());
    OrvexRuntimeCoreTransitionBoardExportArgs exported{};
    exported.size = sizeof(exported);
    exported.collectionId = collectionId.c_str();
    exported.filePath = path.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_export_transition_board(runtime, &exported)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // Removed, the rule comes back from the file and from the archive text.
    const auto removeRule = [&]
    {
        // The rule's id is read again on each call, so the removal does not depend on an import
        // keeping the id the rule had.
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // A fatal assertion inside the lambda leaves the lambda, not the test around it.
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Besides checking the state, this guards the access to the first rule on the next line.
        ASSERT_EQ(snapshot.transitionBoardRuleCount, 1u);
        // The id is copied because the view goes with the snapshot, while the delete call needs
        // the text after that.
        const std::u16string ruleId = ViewText(snapshot.transitionBoardRules[0].id);
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        const OrvexRuntimeChar16* ruleIds[] = {ruleId.c_str()};
        OrvexRuntimeCoreTransitionBoardRuleListArgs remove{};
        remove.size = sizeof(remove);
        remove.collectionId = collectionId.c_str();
        remove.ruleIds = ruleIds;
        remove.ruleIdCount = 1;
        ASSERT_EQ(Code(orvex_runtime_core_delete_transition_board_rules(runtime, &remove)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        ASSERT_EQ(RuleCount(), 0u);
    };
    // The board has to be empty first; otherwise a count of 1 after the import would prove
    // nothing. The same holds for the removal before the archive text is applied.
    removeRule();
    OrvexRuntimeCoreTransitionBoardImportArgs imported{};
    imported.size = sizeof(imported);
    imported.collectionId = collectionId.c_str();
    imported.filePath = path.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_import_transition_board(runtime, &imported)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(RuleCount(), 1u);
    removeRule();
    OrvexRuntimeCoreTransitionBoardArchiveArgs apply{};
    apply.size = sizeof(apply);
    apply.collectionId = collectionId.c_str();
    // The view carries its own size, a zero word, the text and its length in UTF-16 units, without
    // the terminator.
    apply.archiveJson = {sizeof(OrvexRuntimeTextView), 0, json.c_str(), json.size()};
    const OrvexLifecycleTest::Outcome applied =
        Take(orvex_runtime_core_apply_transition_board_archive(runtime, &apply));
    ASSERT_EQ(applied.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(applied.message);
    EXPECT_EQ(RuleCount(), 1u);
}

TEST_F(SavedTransitionExports, BoardRecordsOutsideTheirContractAreRefused)
{
    // The pointers collected below refer to these strings, so the vector must not change while the
    // list is in use. It has as many entries as the count says.
    std::vector<std::u16string> texts(10001, u"rule");
    std::vector<const OrvexRuntimeChar16*> ids;
    for (const std::u16string& text : texts)
    {
        ids.push_back(text.c_str());
    }
    OrvexRuntimeCoreTransitionBoardRuleListArgs list{};
    list.size = sizeof(list);
    list.collectionId = collectionId.c_str();
    list.ruleIds = ids.data();
    list.ruleIdCount = 10001;
    OrvexRuntimeOwnedString archive{};
    const char16_t* invalidBoard = u"Choose an available rule, scene pair and transition. Rules other than Cut need a "
                                   u"duration from 50 to 20,000 ms.";
    EXPECT_EQ(Take(orvex_runtime_core_read_transition_board_archive(runtime, &list, &archive)).message, invalidBoard);
    // The refused read left the output without text, so there is nothing to dispose.
    EXPECT_EQ(archive.data, nullptr);
    // A count of 0 is fine for a read, so what gets refused next is the missing output.
    list.ruleIdCount = 0;
    EXPECT_EQ(Code(orvex_runtime_core_read_transition_board_archive(runtime, &list, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The same list without ids is refused here: a delete has to name what it removes.
    EXPECT_EQ(Take(orvex_runtime_core_delete_transition_board_rules(runtime, &list)).message,
              u"Transition Board rules could not be deleted.");

    OrvexRuntimeCoreTransitionBoardArchiveArgs apply{};
    apply.size = sizeof(apply);
    apply.collectionId = collectionId.c_str();
    const std::u16string text = u"{}";
    // 0xD800 starts a surrogate pair that has no second half, so this text is not valid UTF-16.
    const char16_t lone[] = {0xD800, 0};
    // In order: a wrong view size, a length of 0, a null text with a length, a length of 2 * 1024
    // * 1024 + 1, and the broken surrogate. The fourth view claims far more than the two
    // characters behind it, so it has to be refused on its length before the text is read.
    const OrvexRuntimeTextView views[] = {
        {16, 0, text.c_str(), text.size()},
        {sizeof(OrvexRuntimeTextView), 0, text.c_str(), 0},
        {sizeof(OrvexRuntimeTextView), 0, nullptr, 2},
        {sizeof(OrvexRuntimeTextView), 0, text.c_str(), 2097153},
        {sizeof(OrvexRuntimeTextView), 0, lone, 1},
    };
    for (const OrvexRuntimeTextView& view : views)
    {
        apply.archiveJson = view;
        EXPECT_EQ(Code(orvex_runtime_core_apply_transition_board_archive(runtime, &apply)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << view.size << " " << view.length;
    }
    // None of the refused calls may have told the host that the state changed.
    EXPECT_EQ(stateChanges.load(), 0);
}

} // namespace
