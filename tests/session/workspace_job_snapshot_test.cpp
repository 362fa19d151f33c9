// The job snapshot a read fills from a finished job's outcome: the template choices of a
// missing-file search become views in the snapshot's owner, and a snapshot without
// them hands out no array.

#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;

namespace
{

// Copies exactly length UTF-16 units, so the view needs no terminator and the string stays valid
// after the record is disposed. A view with null data reads as an empty string.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Acts as the read of a finished job: the outcome goes into a new owner, and the owner is moved
// into the call that fills the record. The tests end with the dispose call, which gives back what
// the record holds.
OrvexRuntimeWorkspaceJobSnapshot Populate(std::shared_ptr<Jobs::WorkspaceJobOutcome> outcome)
{
    auto owner = std::make_unique<OwnedWorkspaceJobSnapshot>();
    owner->view.state = Jobs::kJobFinished;
    owner->view.outcome = std::move(outcome);
    OrvexRuntimeWorkspaceJobSnapshot record{};
    record.size = sizeof(record);
    PopulateWorkspaceJobSnapshot(std::move(owner), record);
    return record;
}

TEST(WorkspaceJobSnapshot, TemplateChoicesBecomeViewsThatOutliveTheOutcome)
{
    auto outcome = std::make_shared<Jobs::WorkspaceJobOutcome>();
    outcome->templateOptions = {{L"lower-third", L"Lower Third"}, {L"ticker", L"News \u00e9dition"}};
    OrvexRuntimeWorkspaceJobSnapshot record = Populate(outcome);
    // Drops the test's own reference before the first read, so the texts below have to be kept
    // alive by what the record holds and not by this pointer.
    outcome.reset();
    ASSERT_EQ(record.templateOptionCount, 2u);
    ASSERT_NE(record.templateOptions, nullptr);
    EXPECT_EQ(record.templateOptions[0].size, sizeof(OrvexRuntimeSourceTemplateOptionView));
    EXPECT_EQ(Read(record.templateOptions[0].templateId), u"lower-third");
    EXPECT_EQ(Read(record.templateOptions[0].name), u"Lower Third");
    EXPECT_EQ(Read(record.templateOptions[1].templateId), u"ticker");
    EXPECT_EQ(Read(record.templateOptions[1].name), u"News \u00e9dition");
    EXPECT_EQ(record.faceGallery, nullptr);
    EXPECT_EQ(record.faceGalleryCount, 0u);
    orvex_runtime_workspace_job_snapshot_dispose(&record);
    // The pointer is cleared as well, so a disposed record no longer points at the array it handed
    // out.
    EXPECT_EQ(record.templateOptions, nullptr);
}

TEST(WorkspaceJobSnapshot, ASnapshotWithoutChoicesHandsOutNoArray)
{
    OrvexRuntimeWorkspaceJobSnapshot record = Populate(std::make_shared<Jobs::WorkspaceJobOutcome>());
    EXPECT_EQ(record.templateOptions, nullptr);
    EXPECT_EQ(record.templateOptionCount, 0u);
    orvex_runtime_workspace_job_snapshot_dispose(&record);
}

} // namespace
