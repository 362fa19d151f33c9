// The output area of start-up: the coordinator runs once the core, graphics and audio
// areas started, reports the staged FFmpeg, and is stopped when the session closes.

#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

// Starts sessions with core, graphics, audio and output rows and checks which coordinator start-up
// leaves behind. One test runs the rows from OutputRows unchanged; the other replaces the audio
// work before handing the tables over, which has to happen first because the session's constructor
// runs the stages.
ApplicationSessionTables OutputRows()
{
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendAudioSessionRows(tables);
    AppendOutputSessionRows(tables);
    return tables;
}

TEST(SessionOutputStartup, TheCoordinatorRunsWithTheStagedFfmpegAndStopsWhenTheSessionCloses)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, OutputRows());
    ASSERT_FALSE(session.Outcome().outputStartupFailed)
        << std::string(session.Outcome().outputStartupMessage.begin(), session.Outcome().outputStartupMessage.end());
    Orvex::Native::Output::OutputCoordinator* coordinator = session.OutputCoordinator();
    ASSERT_NE(coordinator, nullptr);
    // Shows that work is accepted now, so the refusal after BeginDestroy is a real change of
    // state.
    EXPECT_TRUE(coordinator->TryAcquireOperation().has_value());
    const Orvex::Native::Output::OutputDependencySnapshot dependencies = coordinator->DependencySnapshot();
    EXPECT_TRUE(dependencies.ffmpegAvailable);
    EXPECT_TRUE(dependencies.ffmpegSrtAvailable);
    EXPECT_TRUE(dependencies.ffmpegRistAvailable);
    EXPECT_FALSE(dependencies.deckLinkOutputAvailable);

    session.BeginDestroy();
    // The raw pointer is used after BeginDestroy, so the coordinator object has to outlive that
    // call and merely refuse new work.
    EXPECT_FALSE(coordinator->TryAcquireOperation().has_value());
}

TEST(SessionOutputStartup, AFailedAudioAreaLeavesNoCoordinator)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSessionTables tables = OutputRows();
    for (StartupStage& stage : tables.startup)
    {
        // Only the work of the audio stages is swapped; their order and all other stages stay as
        // they were.
        if (stage.area == StartupArea::Audio)
        {
            // The exception must end up as a failed audio area in the outcome and not leave the
            // session's constructor.
            stage.run = [](StartupContext&) { throw std::runtime_error("audio failed"); };
        }
    }
    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    EXPECT_TRUE(session.Outcome().audioStartupFailed);
    EXPECT_EQ(session.OutputCoordinator(), nullptr);
}

} // namespace
