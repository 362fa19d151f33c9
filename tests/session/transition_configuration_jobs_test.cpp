// The workspace jobs that edit transitions (studio options, saved transition default
// and duration, the Transition Board, saved transition properties, the arrangement
// preview) and the Auto Switcher edits against a running switcher, on a real session.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "runtime/session/transitions/TransitionJobs.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using namespace std::chrono_literals;

// Each test gets its own database in a temporary folder, with one collection, two scenes and a
// saved transition "Soft". Jobs go through Run and their effects are read back through Domain, so
// a test checks stored state as well as the answer.
class TransitionConfigurationJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collection_, &layout_);
        ASSERT_TRUE(session_->CreateCoreScene(collection_, L"Two").Succeeded());
        // The scene named "Two" goes to two_ and any other to first_. This relies on the new
        // collection having a single scene of its own; with more, the last one would win.
        for (const Core::SceneRecord& scene : Domain().scenes)
        {
            (scene.name == L"Two" ? two_ : first_) = scene.id;
        }
        Core::SavedSceneTransitionRecord fade;
        fade.collection_id = collection_;
        fade.name = L"Soft";
        ASSERT_TRUE(session_->CreateCoreSavedSceneTransition(fade, false).Succeeded());
        // The id is found by name, because the create call above does not hand it back here.
        fade_ = Saved(L"Soft").id;
    }
    // GoogleTest runs this even after a fatal failure in SetUp, which is why session_ is assigned
    // before the first ASSERT there.
    void TearDown() override { session_->BeginDestroy(); }

    // Returns a fresh copy on every call. A copy kept in a variable does not see later jobs, so
    // call this again after each change.
    Core::DomainSnapshot Domain() const { return session_->CoreSession()->DomainState(); }

    // On a miss it records a failure and returns a blank record, so the test goes on to its own
    // checks and is still reported as failed.
    Core::SavedSceneTransitionRecord Saved(const std::wstring& name) const
    {
        for (const Core::SavedSceneTransitionRecord& row : Domain().saved_scene_transitions)
        {
            if (row.name == name)
            {
                return row;
            }
        }
        ADD_FAILURE() << "no saved transition";
        return {};
    }

    // Executes the job directly on the calling thread's path without putting it in a queue, so its
    // effects can be checked when this returns. resultId is written whether or not the job
    // succeeded; look at the returned code before using it.
    Outcome Run(Jobs::WorkspaceJobRequest request, std::wstring* resultId = nullptr)
    {
        Jobs::WorkspaceJobRecord record;
        record.request = std::move(request);
        Jobs::WorkspaceJobOutcome outcome;
        const Outcome result = Take(session_->ExecuteWorkspaceJob(record, outcome));
        if (resultId != nullptr)
        {
            *resultId = outcome.resultId;
        }
        return result;
    }

    // kind selects the job, while the meaning of subKind depends on it: kind 52 reads option bits,
    // 55 a duration in milliseconds, and 73 the number of an operation. The other request fields
    // keep their defaults until a test sets them.
    static Jobs::WorkspaceJobRequest Job(std::uint32_t kind, std::uint32_t subKind)
    {
        Jobs::WorkspaceJobRequest request;
        request.kind = kind;
        request.subKind = subKind;
        return request;
    }

    // Creates a switcher with a single item that shows the scene "Two". A failed creation is
    // reported but does not stop the test, and the returned id is then likely empty.
    std::wstring CreateSwitcher(std::int32_t holdMilliseconds)
    {
        Core::AutoSwitcherRecord switcher;
        switcher.collection_id = collection_;
        switcher.name = L"Show";
        Core::AutoSwitcherItemRecord item;
        item.scene_id = two_;
        item.duration_ms = holdMilliseconds;
        switcher.items.push_back(item);
        std::wstring id;
        EXPECT_TRUE(session_->CreateCoreAutoSwitcher(switcher, false, &id).Succeeded());
        return id;
    }

    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collection_;
    std::wstring layout_;
    std::wstring first_;
    std::wstring two_;
    std::wstring fade_;
};

TEST_F(TransitionConfigurationJobs, TheStudioOptionsJobSplitsItsSubKindIntoTheFourOptions)
{
    // 15 is 1 + 2 + 4 + 8, so all four option bits are set.
    ASSERT_EQ(Run(Job(52, 15)).code, 0u);
    Core::StudioTransitionSnapshot studio = session_->CoreSession()->StudioTransitionState();
    EXPECT_TRUE(studio.autoTransitionEnabled && studio.duplicateScene && studio.duplicateSources &&
                studio.swapPreviewProgramScenesAfterTransition);
    // The value 2 sets one bit, which belongs to duplicateScene. The other three options must go
    // off, so the job replaces the whole set and does not add to it.
    ASSERT_EQ(Run(Job(52, 2)).code, 0u);
    studio = session_->CoreSession()->StudioTransitionState();
    EXPECT_FALSE(studio.autoTransitionEnabled);
    EXPECT_TRUE(studio.duplicateScene);
    EXPECT_FALSE(studio.duplicateSources);
    EXPECT_FALSE(studio.swapPreviewProgramScenesAfterTransition);
    // 16 is the first value with a bit beyond the four options. It is refused as a whole, and the
    // state from the job with 2 stays in place.
    EXPECT_EQ(Run(Job(52, 16)).message, L"The requested operation is not available.");
    EXPECT_TRUE(session_->CoreSession()->StudioTransitionState().duplicateScene) << "a refused job changes nothing";
}

TEST_F(TransitionConfigurationJobs, SavedTransitionDefaultAndDurationJobsCheckTheirCollection)
{
    Jobs::WorkspaceJobRequest makeDefault = Job(54, 0);
    // In jobs 54 and 55, text8 names the saved transition and text24 the collection it must belong
    // to.
    makeDefault.text8 = fade_;
    makeDefault.text24 = collection_;
    ASSERT_EQ(Run(std::move(makeDefault)).code, 0u);
    EXPECT_TRUE(Saved(L"Soft").is_default);

    // The duration travels in subKind, here 1500 ms. The transition exists, so the foreign
    // collection is what makes this request fail.
    Jobs::WorkspaceJobRequest elsewhere = Job(55, 1500);
    elsewhere.text8 = fade_;
    elsewhere.text24 = L"another-collection";
    const Outcome refused = Run(std::move(elsewhere));
    EXPECT_EQ(refused.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    EXPECT_EQ(refused.message, L"Choose an available transition in this collection.");
    // SetUp gave no duration, so 300 is the value the transition was stored with by default.
    EXPECT_EQ(Saved(L"Soft").duration_ms, 300);

    // An empty collection is accepted as well as the right one. The two passes use different
    // durations, 1500 and then 2100, so the second check cannot pass on the value left by the
    // first.
    for (const std::wstring& scope : {collection_, std::wstring{}})
    {
        Jobs::WorkspaceJobRequest duration = Job(55, scope.empty() ? 2100 : 1500);
        duration.text8 = fade_;
        duration.text24 = scope;
        ASSERT_EQ(Run(std::move(duration)).code, 0u);
        EXPECT_EQ(Saved(L"Soft").duration_ms, scope.empty() ? 2100 : 1500);
    }
}

// Goes from refused requests to a full round: switch the board on, add a rule, find it by the
// returned id and remove it again.
TEST_F(TransitionConfigurationJobs, BoardJobsRefuseTheirLimitsAndTheUpsertReturnsTheRuleId)
{
    struct Case
    {
        std::uint32_t subKind;
        std::int64_t number64;
        std::uint64_t number72;
        const wchar_t* message;
    };
    const wchar_t* invalid =
        L"Choose an available rule, scene pair and transition. Rules other than Cut need a duration from 50 to "
        L"20,000 ms.";
    // Operation 30 switches the board, 31 adds or changes a rule and 32 removes rules. number64 is
    // a switch value for 30 and a duration for 31, so its limits depend on the operation. The last
    // row sets number72 to 2 and gets a different sentence from the others.
    const Case cases[] = {
        {30, 2, 0, invalid},
        {31, 20001, 0, invalid},
        {31, -1, 0, invalid},
        {32, 0, 2, L"The Transition Board or the selected rule is unavailable in the active collection."},
    };
    for (const Case& c : cases)
    {
        Jobs::WorkspaceJobRequest request = Job(73, c.subKind);
        request.text8 = collection_;
        request.number64 = c.number64;
        request.number72 = c.number72;
        const Outcome outcome = Run(std::move(request));
        // All four requests share one code, so the message is what tells a bad rule from an
        // unavailable one.
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument)) << c.subKind;
        EXPECT_EQ(outcome.message, c.message) << c.subKind << " " << c.number64;
    }

    Jobs::WorkspaceJobRequest enable = Job(73, 30);
    enable.text8 = collection_;
    // 1 switches the board on, while the 2 in the first case above is refused.
    enable.number64 = 1;
    ASSERT_EQ(Run(std::move(enable)).code, 0u);

    Jobs::WorkspaceJobRequest upsert = Job(73, 31);
    upsert.text8 = collection_;
    // text24 and text40 carry the scene pair and text48 the saved transition to use between them.
    upsert.text24 = first_;
    upsert.text40 = two_;
    upsert.text48 = fade_;
    // The upper limit itself is accepted, whereas 20001 was refused above.
    upsert.number64 = 20000;
    std::wstring ruleId;
    const Outcome saved = Run(std::move(upsert), &ruleId);
    ASSERT_EQ(saved.code, 0u) << std::string(saved.message.begin(), saved.message.end());
    const Core::DomainSnapshot domain = Domain();
    // Fatal, because the checks below index the first rule and would read past the end of an empty
    // list.
    ASSERT_EQ(domain.transition_board_rules.size(), 1u);
    EXPECT_EQ(domain.transition_board_rules[0].id, ruleId);
    EXPECT_EQ(domain.transition_board_rules[0].duration_ms, 20000);

    Jobs::WorkspaceJobRequest remove = Job(73, 32);
    remove.text8 = collection_;
    // Removal takes its rules from the ids list, unlike the upsert, which describes its rule in
    // the text fields.
    remove.ids = {ruleId};
    ASSERT_EQ(Run(std::move(remove)).code, 0u);
    EXPECT_TRUE(Domain().transition_board_rules.empty());
}

TEST_F(TransitionConfigurationJobs, TheArrangementPreviewRefusesBadSettingsAndMissingTargets)
{
    // Varies the four inputs under test and keeps the scene and the display fixed. The mode goes
    // in number64, the margin in number72 and the padding in value224.
    const auto preview = [&](std::int64_t mode, std::uint64_t margin, double padding, const std::wstring& layout)
    {
        Jobs::WorkspaceJobRequest request = Job(73, 40);
        request.text8 = first_;
        request.text16 = L"display-1";
        request.text24 = layout;
        request.number64 = mode;
        request.number72 = margin;
        request.value224 = padding;
        return Run(std::move(request));
    };
    const std::wstring invalid = L"The Auto arrange preview settings are invalid.";
    // Each refused call breaks one limit and keeps the other values acceptable: mode 4, margin
    // 2048, a fractional padding, a negative padding, and an empty layout.
    EXPECT_EQ(preview(4, 0, 0, layout_).message, invalid);
    EXPECT_EQ(preview(1, 2048, 0, layout_).message, invalid);
    EXPECT_EQ(preview(1, 0, 2.5, layout_).message, invalid);
    EXPECT_EQ(preview(1, 0, -1, layout_).message, invalid);
    EXPECT_EQ(preview(1, 0, 0, L"").message, invalid);
    // The settings are valid here and just the layout is unknown, so the answer changes from
    // invalid settings to NotFound.
    const Outcome missing = preview(1, 0, 0, L"no-such-layout");
    EXPECT_EQ(missing.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    EXPECT_EQ(missing.message, L"The scene is unavailable in this layout.");

    EXPECT_EQ(preview(0, 0, 0, layout_).code, 0u) << "no arrangement before or after: an empty preview";
    // 2047 is the highest value accepted for both margin and padding, one below the refused 2048.
    EXPECT_EQ(preview(2, 2047, 2047, layout_).code, 0u);
    // The empty layout that mode 1 refuses is accepted here, since clearing needs no target.
    EXPECT_EQ(preview(-1, 0, 0, {}).code, 0u) << "the all-ones mode clears the preview";
    EXPECT_EQ(Domain().scenes[0].auto_arrange, 0u) << "a preview stores nothing";
}

TEST_F(TransitionConfigurationJobs, SavedTransitionPropertiesRefuseUnknownEditorsAndUnusableSources)
{
    // The count is compared at the end, so a refused request that still stored a transition would
    // be noticed.
    const std::size_t before = Domain().saved_scene_transitions.size();
    Jobs::WorkspaceJobRequest unknownKind = Job(73, 44);
    unknownKind.text8 = collection_;
    // 7 is not a known editor, while the 6 used below is accepted as an editor and lets the check
    // reach the source setting.
    unknownKind.number64 = 7;
    const std::wstring invalid = L"Choose an available transition and enter properties supported by its type.";
    EXPECT_EQ(Run(std::move(unknownKind)).message, invalid);

    // Two ways for sourceId to be unusable: a number where text is expected, and text that names
    // no source. Both get the same sentence as the unknown editor.
    Core::SourceSettingRecord number;
    number.key = L"sourceId";
    number.value = Core::SettingValue::Double(3);
    Core::SourceSettingRecord missing;
    missing.key = L"sourceId";
    missing.value = Core::SettingValue::Text(L"no-such-source");
    for (const Core::SourceSettingRecord& row : {number, missing})
    {
        Jobs::WorkspaceJobRequest stinger = Job(73, 44);
        stinger.text8 = collection_;
        stinger.number64 = 6;
        stinger.sourceSettings = {row};
        EXPECT_EQ(Run(std::move(stinger)).message, invalid);
    }
    EXPECT_EQ(Domain().saved_scene_transitions.size(), before);
}

// Checks three rules: a running switcher refuses edits, a delete aimed at the wrong collection
// leaves it running, and a valid delete stops it before the row goes.
TEST_F(TransitionConfigurationJobs, TheRunningSwitcherIsNotEditedAndDeletingItStopsItFirst)
{
    const std::wstring id = CreateSwitcher(60000);
    ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    // Fatal, because the refusals below mean nothing unless the switcher is really running.
    ASSERT_TRUE(session_->CopyAutoSwitcherState().running);

    Core::AutoSwitcherItemEdit edit;
    // Operation 2 changes an existing item; the last check of this test shows it setting the
    // duration.
    edit.operation = 2;
    edit.collection_id = collection_;
    edit.auto_switcher_id = id;
    edit.item_id = Domain().auto_switchers[0].items[0].id;
    edit.duration_ms = 1000;
    std::wstring itemId;
    const Outcome refused = Take(session_->EditCoreAutoSwitcherItem(edit, itemId));
    EXPECT_EQ(refused.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(refused.message, L"Stop this Auto Switcher before editing it.");
    // A copy of the stored record with one change, so the rename is the only difference the update
    // brings.
    Core::AutoSwitcherRecord renamed = Domain().auto_switchers[0];
    renamed.name = L"Renamed";
    EXPECT_EQ(Take(session_->UpdateCoreAutoSwitcher(id, renamed, 0, nullptr, false)).message,
              L"Stop this Auto Switcher before editing it.");
    // Read from the stored rows again: neither the new name nor the 1000 ms may have arrived.
    EXPECT_EQ(Domain().auto_switchers[0].name, L"Show");
    EXPECT_EQ(Domain().auto_switchers[0].items[0].duration_ms, 60000);

    const Outcome wrongCollection = Take(session_->DeleteCoreAutoSwitcher(id, L"another-collection"));
    EXPECT_EQ(wrongCollection.message, L"The selected Auto Switcher could not be deleted from the active collection.");
    // The collection has to be checked before the switcher is stopped; the other way round, a
    // refused delete would end a running show.
    EXPECT_TRUE(session_->CopyAutoSwitcherState().running);

    ASSERT_TRUE(session_->DeleteCoreAutoSwitcher(id, collection_).Succeeded());
    EXPECT_FALSE(session_->CopyAutoSwitcherState().running);
    EXPECT_TRUE(Domain().auto_switchers.empty());

    // A switcher that does not run is edited at once.
    const std::wstring idle = CreateSwitcher(5000);
    // The edit is used again with its collection, operation and duration unchanged. Both ids must
    // be replaced, because the first switcher and its item are gone.
    edit.auto_switcher_id = idle;
    // Index 0 is the new switcher, as the list was empty before it was created.
    edit.item_id = Domain().auto_switchers[0].items[0].id;
    ASSERT_TRUE(session_->EditCoreAutoSwitcherItem(edit, itemId).Succeeded());
    EXPECT_EQ(Domain().auto_switchers[0].items[0].duration_ms, 1000);
}

} // namespace
