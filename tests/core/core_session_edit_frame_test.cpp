// The edit frame every core session edit runs in: the refusals before the core opens,
// the reinstalled snapshot of a failed edit, and the variants (extra check, no-change
// check, work on a copy, the cancellable batch, the self-committing save) against a
// real session and its database.

#include "tests/core/core_session_fixture.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSessionRefusals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Builds each refusal either from a subject and verb pair or from one of the fixed sentences, then
// checks both faces of it: Text() gives the full English sentence, while Result() gives code
// NotOpen with an empty detail and a zero native code. A pair such as Scenes with BeGrouped has to
// come out as "Core scenes cannot be grouped before Core opens."
TEST(NotOpenRefusalTest, TheFamilySentencesAreMadeFromTheTable)
{
    const struct
    {
        // Converts implicitly from a braced subject and verb, which is why the family rows need no
        // constructor name; the fixed sentences spell out NotOpenRefusal to pick the other
        // constructor.
        NotOpenRefusal refusal;
        const wchar_t* text;
    } cases[] = {
        {{EditSubject::Multiviews, EditVerb::BeChanged}, L"Core multiviews cannot be changed before Core opens."},
        {{EditSubject::PreviewProgramScenes, EditVerb::BeChanged},
         L"Core preview/program scenes cannot be changed before Core opens."},
        {{EditSubject::ScenePanelOrder, EditVerb::BeChanged},
         L"Core scene-panel order cannot be changed before Core opens."},
        {{EditSubject::AutoSwitchers, EditVerb::BeChanged}, L"Core Auto Switchers cannot be changed before Core opens."},
        {{EditSubject::SceneItemSource, EditVerb::BeDuplicatePasted},
         L"Core scene item source cannot be duplicate-pasted before Core opens."},
        {{EditSubject::OverlaySourceScene, EditVerb::BeCreated},
         L"Core overlay source scene cannot be created before Core opens."},
        {{EditSubject::SourceDefinitions, EditVerb::BeCounted},
         L"Core source definitions cannot be counted before Core opens."},
        {{EditSubject::Scenes, EditVerb::BeGrouped}, L"Core scenes cannot be grouped before Core opens."},
        {{EditSubject::StudioModeTBar, EditVerb::Release}, L"Core Studio Mode T-bar cannot release before Core opens."},
        {{EditSubject::StudioModeTransition, EditVerb::BeConfigured},
         L"Core Studio Mode transition cannot be configured before Core opens."},
        {{EditSubject::SceneItemTransformDrag, EditVerb::Commit},
         L"Core scene item transform drag cannot commit before Core opens."},
        {{EditSubject::MissingSourceFileDirectoryMatch, EditVerb::Run},
         L"Core missing-source-file directory match cannot run before Core opens."},
        {NotOpenRefusal(NotOpenSentence::CoreNotOpen), L"Core is not open."},
        {NotOpenRefusal(NotOpenSentence::MultiviewSources), L"Vizir Ivuv sources cannot be changed before Core opens."},
        {NotOpenRefusal(NotOpenSentence::NotesChange), L"Scene and source notes cannot be changed before Core opens."},
        {NotOpenRefusal(NotOpenSentence::NotesRead), L"Scene and source notes are unavailable before Core opens."},
    };
    for (const auto& entry : cases)
    {
        // Narrows the wide sentence character by character for the trace. That holds because these
        // sentences are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(entry.text, entry.text + std::wcslen(entry.text)));
        EXPECT_EQ(entry.refusal.Text(), entry.text);
        const CoreResult result = entry.refusal.Result();
        EXPECT_EQ(result.code, CoreErrorCode::NotOpen);
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.nativeCode, 0u);
        // Sentences naming the core reach the caller as the generic sentence of code 3.
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
        // The expectation above takes its value from Generic as well, so a changed key would agree
        // with itself there. This literal pins the key that callers receive.
        EXPECT_EQ(Generic(CoreErrorCode::NotOpen), L"native.824316d6da10e30b");
    }
}

// A refusal made from a key fills both parts of the result: the key that identifies the sentence,
// and the English text in `message`. It keeps the NotOpen code, so a caller that looks at codes
// treats it like the refusals built from the table.
TEST(NotOpenRefusalTest, AKeyedRefusalCarriesTheKeyAndItsEnglishText)
{
    const NotOpenRefusal refusal = NotOpenRefusal::Key(L"native.71a6d5d15877ed29");
    const CoreResult result = refusal.Result();
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotOpen, L"native.71a6d5d15877ed29"));
    EXPECT_EQ(result.message, L"The scene channels are not available.");
}

TEST(NotOpenRefusalTest, EveryTableRowNamesAKnownVerbAndSubject)
{
    // The verb and subject values serve as indexes into kVerbs and kSubjects, so a value equal to
    // the array size is already one too far. ASSERT ends the test at the first such row, before
    // the second loop relies on the table.
    for (const NotOpenTable::Family& family : NotOpenTable::kFamilies)
    {
        ASSERT_LT(static_cast<std::size_t>(family.verb), NotOpenTable::kVerbs.size());
        ASSERT_LT(static_cast<std::size_t>(family.subject), NotOpenTable::kSubjects.size());
    }
    // Every subject is used by at least one verb.
    for (std::size_t subject = 0; subject < NotOpenTable::kSubjects.size(); ++subject)
    {
        // Looks from the other side: a subject needs at least one family row naming it. A subject
        // added to kSubjects without a row leaves this false, and the failure prints its index.
        bool used = false;
        for (const NotOpenTable::Family& family : NotOpenTable::kFamilies)
        {
            used = used || static_cast<std::size_t>(family.subject) == subject;
        }
        EXPECT_TRUE(used) << "subject " << subject;
    }
}

// Returns a reference into the passed snapshot, so a write through it edits the caller's copy. The
// reference lasts until `scenes` is resized or the snapshot goes away. A missing scene throws,
// because the tests below would otherwise write to nothing.
SceneRecord& MainScene(DomainSnapshot& snapshot)
{
    for (SceneRecord& scene : snapshot.scenes)
    {
        if (scene.id == L"scn_main")
        {
            return scene;
        }
    }
    throw std::logic_error("no main scene");
}

TEST(NotOpenRefusalTest, EveryKeyOfTheEditsResolvesToItsText)
{
    // Keys are written out in full, so dropping or rewording an entry in the en-US catalog fails
    // here. Several keys share one sentence: the add and remove commands for overlay and underlay
    // scenes are four keys with the same text, and the three dynamic source group commands share
    // another.
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
    } keys[] = {
        {L"sceneTabs.error.unavailable.CoreSession.MutateSceneTabs", L"This scene tab is unavailable."},
        {L"native.71a6d5d15877ed29", L"The scene channels are not available."},
        {L"automation.smartView.sceneEditUnavailable", L"Choose a scene in a Vizir Ivuv with a custom scene list."},
        {L"exclusion.command.invalid.CoreSession.AddOverlayExcludedScene", L"Choose a layout, channel item and scene."},
        {L"exclusion.command.invalid.CoreSession.RemoveOverlayExcludedScene", L"Choose a layout, channel item and scene."},
        {L"exclusion.command.invalid.CoreSession.AddUnderlayExcludedScene", L"Choose a layout, channel item and scene."},
        {L"exclusion.command.invalid.CoreSession.RemoveUnderlayExcludedScene", L"Choose a layout, channel item and scene."},
        {L"automation.dynamicSourceGroup.unavailable.CoreSession.CreateDynamicSourceGroup", L"Choose a group and valid options in the active collection."},
        {L"automation.dynamicSourceGroup.unavailable.CoreSession.RenameDynamicSourceGroup", L"Choose a group and valid options in the active collection."},
        {L"automation.dynamicSourceGroup.unavailable.CoreSession.DeleteDynamicSourceGroup", L"Choose a group and valid options in the active collection."},
        {L"automation.renderProfile.unavailable.CoreSession.UpsertRenderProfile", L"The selected render profile is unavailable."},
        {L"automation.componentPreset.unavailable.CoreSession.UpsertLayoutPresetOption", L"The selected component preset is unavailable."},
        {L"native.2a32128be8d62cb4", L"This preset is selected in Designer settings. Choose another preset before deleting it."},
    };
    for (const auto& entry : keys)
    {
        EXPECT_EQ(Localization::Text(L"en-US", entry.key), entry.text);
    }
}

// Opens a seeded session and counts observer calls. The tests combine that count with the undo
// depth, the published state and the stored rows to tell a committed edit from one that was
// refused, failed or changed nothing.
class CoreEditFrameTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        // Installed after OpenSeeded, so a notification raised while opening would not be counted
        // and the tests start from zero. The callback captures `this` and counts calls whatever
        // the two snapshots hold.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    // Its sentence names the core, so the closed frames answer with the generic NotOpen sentence
    // instead of this text.
    const NotOpenRefusal refusal_{EditSubject::Scenes, EditVerb::BeChanged};
    int observed_ = 0;
};

// Runs all five frames against a closed session. Each has to return the refusal it was handed, and
// none may call its edit, since there is no open workspace to edit.
TEST_F(CoreEditFrameTest, ClosedFramesRefuseWithoutCallingTheEdit)
{
    ASSERT_TRUE(Succeeds(core_->Close()));
    bool called = false;
    // The plain and the checked frame share this edit; the other callbacks have different
    // signatures and set the same flag themselves. One flag is enough because the expected number
    // of calls is zero.
    const auto edit = [&](WorkspaceSession&) {
        called = true;
        return CoreOk();
    };
    // Starts at 7 so that the later zero proves the batch frame writes the count even when it
    // refuses. A start of 0 would pass without any write.
    std::uint64_t processed = 7;
    // A braced list is evaluated from left to right, so the frames run in the order written. The
    // batch gets a null cancel pointer, which stands for a batch nobody can cancel.
    const CoreResult results[] = {
        core_->RunDomainEdit(refusal_, edit),
        core_->RunCheckedDomainEdit(
            refusal_,
            [&](const DomainSnapshot&) {
                called = true;
                return CoreOk();
            },
            edit),
        core_->RunDomainEditUnlessUnchanged(refusal_,
                                            [&](WorkspaceSession&, const DomainSnapshot&, bool&) {
                                                called = true;
                                                return CoreOk();
                                            }),
        core_->RunDomainEditOnCopy(refusal_,
                                   [&](DomainSnapshot&) {
                                       called = true;
                                       return CoreOk();
                                   }),
        core_->RunCancellableDomainBatch(
            refusal_, 2, nullptr, [](const DomainSnapshot&) { return CoreOk(); },
            [&](WorkspaceSession&, const DomainSnapshot&, std::size_t) {
                called = true;
                return CoreOk();
            },
            processed),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(processed, 0u);
    EXPECT_EQ(observed_, 0);
    // Closing also withdraws the published state: readers get null, not the last snapshot of the
    // closed session.
    EXPECT_EQ(core_->AcquireDomainState(), nullptr);
}

TEST_F(CoreEditFrameTest, AFailedEditIsReturnedWholeAndItsChangeTakenBack)
{
    const DomainSnapshot before = core_->Workspace().Snapshot();
    const auto published = core_->ReadPublishedDomain();
    // Each field gets a value different from the others and from its default, so a frame that
    // rebuilt the failure from its code alone, or swapped two texts, would be caught below.
    CoreResult failure;
    failure.code = CoreErrorCode::InvalidState;
    failure.nativeCode = 42;
    failure.message = L"message";
    failure.detail = L"detail";
    failure.messageKey = L"key";

    const CoreResult result = core_->RunDomainEdit(refusal_, [&](WorkspaceSession& workspace) {
        // The rename has to succeed before the edit fails. Without a real change in the workspace,
        // the comparison with `before` would hold even if the frame restored nothing.
        EXPECT_TRUE(Succeeds(workspace.RenameScene(L"scn_main", L"Half done")));
        return failure;
    });
    EXPECT_EQ(result.code, failure.code);
    EXPECT_EQ(result.nativeCode, failure.nativeCode);
    EXPECT_EQ(result.message, failure.message);
    EXPECT_EQ(result.detail, failure.detail);
    EXPECT_EQ(result.messageKey, failure.messageKey);
    // After the failure four things must agree: the workspace equals its earlier snapshot, the
    // published state is the earlier one, no observer ran and there is no undo step.
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreEditFrameTest, AFailedCheckStopsTheEditBeforeItRuns)
{
    bool edited = false;
    const CoreResult result = core_->RunCheckedDomainEdit(
        refusal_,
        [this](const DomainSnapshot& previous) {
            // The check sees the state before the edit, here the seeded name "Scene". Its failure
            // then becomes the result of the whole frame.
            EXPECT_EQ(SceneName(previous, L"scn_main"), L"Scene");
            return CoreFailure(CoreErrorCode::NotFound, L"Choose another layout.");
        },
        [&](WorkspaceSession&) {
            edited = true;
            return CoreOk();
        });
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotFound, L"Choose another layout."));
    EXPECT_FALSE(edited);
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreEditFrameTest, AnUnchangedEditIsNeitherPublishedNorRecorded)
{
    const auto published = core_->ReadPublishedDomain();
    // Two passes share the counters. The first reports no change and must add nothing; the second
    // renames and must add one. The totals of one observer call and one undo step after the loop
    // therefore cover both passes.
    for (const bool unchanged : {true, false})
    {
        SCOPED_TRACE(unchanged ? "unchanged" : "changed");
        const CoreResult result = core_->RunDomainEditUnlessUnchanged(
            refusal_, [&](WorkspaceSession& workspace, const DomainSnapshot&, bool& same) {
                // The edit reports through this out parameter whether it changed anything. A
                // successful result alone does not tell the frame to skip publishing.
                same = unchanged;
                return unchanged ? CoreOk() : workspace.RenameScene(L"scn_main", L"Renamed");
            });
        EXPECT_TRUE(Succeeds(result));
    }
    EXPECT_NE(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 1);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreEditFrameTest, ACopyEqualToTheWorkspaceIsNotCommitted)
{
    const auto published = core_->ReadPublishedDomain();
    // The callback succeeds without touching the copy. The frame finds the copy equal to the
    // workspace and skips the commit, so no flag from the edit is needed here.
    ASSERT_TRUE(Succeeds(core_->RunDomainEditOnCopy(refusal_, [](DomainSnapshot&) { return CoreOk(); })));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);

    ASSERT_TRUE(Succeeds(core_->RunDomainEditOnCopy(refusal_, [](DomainSnapshot& copy) {
        // Writes to the copy alone; the workspace takes the new name when the frame installs the
        // copy. The checks below find it in the published state and in the database row once the
        // call returns.
        MainScene(copy).name = L"On a copy";
        return CoreOk();
    })));
    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"On a copy");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "On a copy");
    EXPECT_EQ(observed_, 1);

    // A failing copy edit installs nothing.
    const CoreResult failed = core_->RunDomainEditOnCopy(refusal_, [](DomainSnapshot& copy) {
        // Changes the copy before failing, so the test can show that a failed copy is thrown away.
        // The workspace keeps "On a copy", and the undo depth stays at the one step of the
        // successful edit.
        MainScene(copy).name = L"Never";
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Choose a tab.");
    });
    EXPECT_TRUE(FailsWith(failed, CoreErrorCode::InvalidArgument, L"Choose a tab."));
    EXPECT_EQ(SceneName(core_->Workspace().Snapshot(), L"scn_main"), L"On a copy");
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreEditFrameTest, ABatchCommitsOnceOrLeavesNothing)
{
    // Each batch renames the scene once per entry; `cancelAt` raises the flag while that
    // entry runs (3 is past the last of three entries: never).
    const auto runBatch = [&](std::size_t cancelAt, std::size_t failAt, std::uint64_t& processed) {
        // Local to one run, so a flag raised by one case cannot cancel the next.
        std::atomic<bool> cancel{false};
        return core_->RunCancellableDomainBatch(
            refusal_, 3, &cancel, [](const DomainSnapshot&) { return CoreOk(); },
            [&](WorkspaceSession& workspace, const DomainSnapshot&, std::size_t index) {
                // Fails before renaming. With `failAt` 1, entry 0 has already renamed the scene to
                // "Entry 0", and that finished entry must be taken back as well.
                if (index == failAt)
                {
                    return CoreFailure(CoreErrorCode::InvalidArgument, L"Unsupported media import provider.");
                }
                CoreResult result = workspace.RenameScene(L"scn_main", L"Entry " + std::to_wstring(index));
                // Raises the flag after the rename, and the entry still returns success. The batch
                // must therefore notice the cancellation itself, not learn of it from the entry's
                // result.
                if (index == cancelAt)
                {
                    cancel.store(true);
                }
                return result;
            },
            processed);
    };
    // Entries are numbered 0 to 2, so 9 switches off a cancellation or failure. Cancelling at 2
    // leaves no later entry to stop, which means the flag has to be looked at once more before the
    // commit. A cancelled batch still counts as a success, with nothing processed and nothing
    // kept.
    const struct
    {
        const char* name;
        std::size_t cancelAt;
        std::size_t failAt;
        bool succeeds;
    } cases[] = {
        {"cancelled between entries", 0, 9, true},
        {"cancelled during the last entry", 2, 9, true},
        {"a failing entry", 9, 1, false},
    };
    const auto published = core_->ReadPublishedDomain();
    const DomainSnapshot before = core_->Workspace().Snapshot();
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Starts above zero so that the expected 0 shows the count was really written.
        std::uint64_t processed = 5;
        const CoreResult result = runBatch(entry.cancelAt, entry.failAt, processed);
        EXPECT_EQ(result.Succeeded(), entry.succeeds);
        EXPECT_EQ(processed, 0u);
        EXPECT_EQ(core_->Workspace().Snapshot(), before);
        EXPECT_EQ(core_->ReadPublishedDomain(), published);
        EXPECT_EQ(observed_, 0);
    }

    std::uint64_t processed = 0;
    // Neither event happens, so all three entries run. The last rename wins with "Entry 2", and
    // the three changes make one commit: one observer call and one undo step, with a processed
    // count of 3.
    ASSERT_TRUE(Succeeds(runBatch(9, 9, processed)));
    EXPECT_EQ(processed, 3u);
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Entry 2");
    EXPECT_EQ(observed_, 1);
    EXPECT_EQ(UndoDepth(), 1);
}

// Here the entry itself succeeds and the save behind it fails. The processed count stands for
// stored entries, not for entries that ran, so it stays 0 and the workspace goes back to the name
// "Scene".
TEST_F(CoreEditFrameTest, ABatchThatCannotBeSavedCountsNothing)
{
    RefuseWritesTo("core_scenes");
    std::uint64_t processed = 0;
    const CoreResult result = core_->RunCancellableDomainBatch(
        refusal_, 1, nullptr, [](const DomainSnapshot&) { return CoreOk(); },
        [](WorkspaceSession& workspace, const DomainSnapshot&, std::size_t) {
            return workspace.RenameScene(L"scn_main", L"Refused");
        },
        processed);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(processed, 0u);
    EXPECT_EQ(SceneName(core_->Workspace().Snapshot(), L"scn_main"), L"Scene");
}

// Covers the path without a frame: the caller locks the session, keeps the previous snapshot,
// changes the workspace directly and then asks for the save. Saving stores and publishes the
// change, but does not call the observer.
TEST_F(CoreEditFrameTest, TheSelfCommittingSaveStoresAndPublishesWithoutObservers)
{
    for (const bool record : {false, true})
    {
        SCOPED_TRACE(record ? "with an undo step" : "without an undo step");
        std::lock_guard lock(core_->SessionMutex());
        // Must be taken before the rename. A failed save puts the workspace back to this snapshot,
        // as the last part of the test shows; taken later, it would already hold the new name.
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        const std::wstring name = record ? L"Recorded" : L"Unrecorded";
        ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", name)));
        // The second argument decides whether the change becomes an undo step. Both passes publish
        // and store their name, yet the depth afterwards is 1, from the recorded pass.
        ASSERT_TRUE(Succeeds(core_->SaveAndPublishDomain(previous, record)));
        EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), name);
        EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"),
                  std::string(name.begin(), name.end()));
    }
    EXPECT_EQ(observed_, 0);
    EXPECT_EQ(UndoDepth(), 1);

    RefuseWritesTo("core_scenes");
    const auto published = core_->ReadPublishedDomain();
    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"Refused")));
    // The refused save takes the direct rename back to `previous`, leaves the published state as
    // it was and adds no undo step, although recording was asked for.
    EXPECT_TRUE(core_->SaveAndPublishDomain(previous, true).Failed());
    EXPECT_EQ(core_->Workspace().Snapshot(), previous);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    AllowWritesTo("core_scenes");
    EXPECT_EQ(UndoDepth(), 1);
}

} // namespace
} // namespace Orvex::Native::Core
