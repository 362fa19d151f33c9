/*
 * Sets up the coordinator for each test and offers short ways to drive and inspect it. A test
 * passes configs to Configure, then calls Sync with snapshots and activities, and reads the stored
 * rows through Artifacts or Only. Configs, snapshots and activities are matched by session id, so
 * the same id must be used in all of them.
 */
#pragma once

// A marking coordinator over a real core session of the minimal workspace, with the
// output session snapshots and configs the mark tests feed it.

#include "runtime/output/OutputMarkingCoordinator.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Output::Testing
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::PersistedOutputMarkArtifactRow;
using Core::PersistedOutputMarkCategory;
using Core::PersistedOutputMarkFamily;
using Core::Testing::FailsWith;
using Core::Testing::Succeeds;

inline constexpr std::uint64_t kSecond = 1'000'000'000;

// Manual and automatic marking are both on, and the buffers keep their defaults. Tests change
// single fields of the returned copy.
inline OutputMarkingSessionConfig Config(const wchar_t* sessionId)
{
    OutputMarkingSessionConfig config;
    config.sessionId = sessionId;
    config.collectionId = L"col_main";
    config.layoutId = L"lay_main";
    config.layoutName = L"HD";
    config.profileId = L"prof_rec";
    config.profileName = L"Rec";
    config.manualEnabled = true;
    config.autoEnabled = true;
    config.onDraw = true;
    config.onZoom = true;
    return config;
}

// The key ends up as the range's sourceOccurrenceId. Two calls with the same key therefore mean
// one continuing activity, not two.
inline OutputMarkingActivity Drawing(const wchar_t* key = L"program/S1/I1")
{
    return {key, PersistedOutputMarkCategory::Draw, L"src_draw", L"Pen", true};
}

class MarkingTest : public Core::Testing::CoreSessionTest
{
protected:
    virtual Core::DomainSnapshot Workspace() const { return Core::Testing::MinimalValidWorkspace(); }

    void SetUp() override
    {
        // The session must be open before Start, which takes a raw pointer to it.
        OpenSeeded(Workspace());
        ASSERT_TRUE(Succeeds(coordinator_.Start(core_.get())));
    }
    // Also runs after a test that has already called Stop, so the result is ignored.
    void TearDown() override { (void)coordinator_.Stop(); }

    OutputSessionSnapshot Recording(const wchar_t* sessionId, std::uint64_t recorded, const char* file = "Show.mp4",
                                    OutputSessionState state = OutputSessionState::Running) const
    {
        OutputSessionSnapshot snapshot;
        snapshot.sessionId = sessionId;
        snapshot.kind = OutputDestinationKind::Recording;
        snapshot.state = state;
        snapshot.outputPath = root_.Path() / "media" / file;
        snapshot.mediaDurationNs = recorded;
        return snapshot;
    }

    // Fills only the backup's own path and duration. The main output path and media duration stay
    // at their defaults, because a broadcast's marks refer to the backup file.
    OutputSessionSnapshot Broadcast(const wchar_t* sessionId, std::uint64_t recorded, const char* file) const
    {
        OutputSessionSnapshot snapshot;
        snapshot.sessionId = sessionId;
        snapshot.kind = OutputDestinationKind::Streaming;
        snapshot.state = OutputSessionState::Running;
        snapshot.broadcastBackupRecording = true;
        snapshot.broadcastBackupOutputPath = root_.Path() / "media" / file;
        snapshot.broadcastBackupDurationNs = recorded;
        return snapshot;
    }

    // Success only means that the call was accepted. A config that breaks a rule is reported by
    // the next Sync.
    void Configure(std::vector<OutputMarkingSessionConfig> configs)
    {
        ASSERT_TRUE(Succeeds(coordinator_.Configure(std::move(configs))));
    }

    // One Synchronize whose failure, if any, is returned once it ran.
    CoreResult Sync(std::vector<OutputSessionSnapshot> snapshots,
                    OutputMarkingCoordinator::ActivitiesBySession activities = {})
    {
        const CoreResult queued = coordinator_.Synchronize(std::move(snapshots), std::move(activities));
        const CoreResult ran = coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true);
        // A failure to queue takes precedence. Otherwise the result is that of the empty Dispatch,
        // which also brings up errors of work queued earlier, such as a refused Configure.
        return queued.Failed() ? queued : ran;
    }

    std::vector<PersistedOutputMarkArtifactRow> Artifacts()
    {
        // Read from the core session rather than from the coordinator, so tests see what was
        // really stored.
        std::vector<PersistedOutputMarkArtifactRow> rows;
        EXPECT_TRUE(Succeeds(core_->GetOutputMarkArtifacts(L"lay_main", rows)));
        return rows;
    }

    // The only artifact stored.
    PersistedOutputMarkArtifactRow Only()
    {
        const std::vector<PersistedOutputMarkArtifactRow> rows = Artifacts();
        EXPECT_EQ(rows.size(), 1u);
        // The size check above does not end the test, so an empty result must not reach front().
        return rows.empty() ? PersistedOutputMarkArtifactRow{} : rows.front();
    }

    OutputMarkingCoordinator coordinator_;
};

} // namespace Orvex::Native::Output::Testing
