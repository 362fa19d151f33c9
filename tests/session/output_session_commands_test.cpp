// The commands of one output session on a running session: a recording profile of the
// layout starts, pauses, resumes and stops through them and leaves its file; a running
// output holds off the restart preparation and is never reconfigured by a refresh;
// starts refuse once the application closes.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using State = Output::OutputSessionState;

// Casts each wide character to a char, which suits the ASCII text used here. The result goes only
// into failure messages, so no comparison depends on it.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Each test gets its own session over a temporary folder, with one recording profile attached to
// the first layout. A failed ASSERT in SetUp skips the test body but still runs TearDown.
class OutputSessionCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be set before the session is built, so that any lookup of the user data directory
        // during startup lands in the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->CoreSession(), nullptr);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        // Copied by value, so the record outlives the temporary domain state it is read from.
        // front() needs at least one layout, which is why the show setup is asserted first.
        const Core::LayoutRecord layout = core.AcquireDomainState()->layouts.front();
        Core::OutputProfileRecord record;
        record.collection_id = layout.collection_id;
        record.name = L"Program recording";
        record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
        record.output_folder = recordings.wstring();
        Core::OutputProfileRecord saved;
        // The record goes in without an id; the id used from here on is read from saved.
        ASSERT_TRUE(core.UpsertOutputProfile(record, L"", saved, false, true).Succeeded());
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());
        profileId = saved.id;
        // A session is addressed by layout id and profile id joined with a bar: layout "a" and
        // profile "b" would give "a|b".
        sessionId = layout.id + L"|" + saved.id;
        // The program picture the recording captures.
        const RuntimeResult refreshed = session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        ASSERT_TRUE(refreshed.Succeeded()) << Narrow(refreshed.message);
    }
    void TearDown() override
    {
        // The pointer is still null if SetUp stopped before the session was constructed.
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Returns a copy of the entry for this fixture's session as it stands at the call, or nullopt
    // when the coordinator lists none. Call it again to see a later state.
    std::optional<Output::OutputSessionSnapshot> Find()
    {
        for (Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->Snapshot())
        {
            if (snapshot.sessionId == sessionId)
            {
                return snapshot;
            }
        }
        return std::nullopt;
    }
    // Waits with a generous bound: encoders start slowly on a loaded machine.
    bool WaitFor(State state)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A session that is not listed counts as not there yet, so polling goes on until the
            // deadline. A state that comes and goes between two polls, 20 ms apart, can be missed.
            if (const std::optional<Output::OutputSessionSnapshot> snapshot = Find();
                snapshot && snapshot->state == state)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    // Initialized from folder, so it has to stay declared after it.
    std::filesystem::path recordings = folder.Path() / "recordings";
    std::unique_ptr<ApplicationSession> session;
    std::wstring profileId;
    std::wstring sessionId;
};

TEST_F(OutputSessionCommands, ARecordingStartsPausesResumesAndStopsWithItsFile)
{
    const RuntimeResult started = session->StartOutputRecording(sessionId);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_TRUE(WaitFor(State::Running));
    EXPECT_TRUE(session->HasActiveOrTransitioningOutputs());
    // Checked while the recording runs, because the refusal under test depends on an active
    // output.
    EXPECT_TRUE(session->PrepareApplicationRestart().Failed());

    // A refresh while it runs leaves its configuration as it was.
    Core::CoreSession& core = *session->CoreSession();
    Core::OutputProfileRecord renamed = core.AcquireDomainState()->output_profiles.front();
    renamed.name = L"Renamed recording";
    Core::OutputProfileRecord saved;
    ASSERT_TRUE(core.UpsertOutputProfile(renamed, L"", saved, false, false).Succeeded());
    ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    ASSERT_TRUE(Find().has_value());
    // The stored profile now has the new name, yet the running session still shows the one it
    // started with.
    EXPECT_EQ(Find()->destinationName, L"Program recording");

    ASSERT_TRUE(session->PauseOutputRecording(sessionId).Succeeded());
    EXPECT_TRUE(WaitFor(State::Paused));
    ASSERT_TRUE(session->ResumeOutputRecording(sessionId).Succeeded());
    EXPECT_TRUE(WaitFor(State::Running));
    // Lets the resumed recording run for half a second before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const RuntimeResult stopped = session->StopOutputSession(sessionId, 10000, true, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A successful stop result is not taken as proof that the output has ended, so the test polls
    // for up to 60 seconds. The loop can also end on the deadline; the check after it tells the
    // two apart.
    while (session->HasActiveOrTransitioningOutputs() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(session->HasActiveOrTransitioningOutputs());
    std::uintmax_t bytes = 0;
    // Sums the sizes of all entries, so the test assumes nothing about the file's name or
    // extension. If the folder was never created, the iterator throws and the test fails.
    for (const auto& entry : std::filesystem::directory_iterator(recordings))
    {
        bytes += entry.file_size();
    }
    EXPECT_GT(bytes, 0u);
}

TEST_F(OutputSessionCommands, AStopOfAnUnknownSessionGetsTheCoordinatorsAnswer)
{
    // The id has the usual two-part shape but matches no layout or profile, so the lookup is what
    // fails. NotFound has to come back through the session unchanged.
    const RuntimeResult stopped = session->StopOutputSession(L"no|such", 0, true, 0);
    EXPECT_EQ(stopped.code, RuntimeCode::NotFound) << Narrow(stopped.message);
    EXPECT_EQ(session->StartOutputSession(L"no|such").code, RuntimeCode::NotFound);
}

TEST_F(OutputSessionCommands, StartsRefuseOnceTheApplicationCloses)
{
    // TearDown calls this a second time, so it has to tolerate being repeated.
    session->BeginDestroy();
    // The session id is valid, so a refusal here comes from closing and not from a failed lookup.
    // All four starts run while the list is built, before the first result is checked.
    for (const RuntimeResult& result :
         {session->StartOutputRecording(sessionId), session->StartOutputExternalMonitor(sessionId),
          session->StartOutputSession(sessionId), session->StartOutputWithAutoSwitcher(sessionId, std::nullopt, {})})
    {
        EXPECT_EQ(result.code, RuntimeCode::Closing);
        EXPECT_EQ(result.message, L"Orvex is restarting. Start the output after the application reopens.");
    }
}

TEST_F(OutputSessionCommands, ACanceledStartStartsNothing)
{
    ASSERT_TRUE(session
                    ->SyncOutputSessionsFromProfiles(
                        *session->CoreSession()->AcquireDomainState(),
                        std::make_unique<std::set<std::wstring>>(std::set<std::wstring>{sessionId}).get(), nullptr)
                    .Succeeded());
    // The callback reports cancellation every time it is asked, so the first check already ends
    // the start.
    const RuntimeResult canceled = session->StartOutputWithAutoSwitcher(sessionId, std::nullopt, [] { return true; });
    // Cancellation shares its code with a timeout; the message is what identifies it.
    EXPECT_EQ(canceled.code, RuntimeCode::TimedOut);
    EXPECT_EQ(canceled.message, L"Output startup canceled.");
    ASSERT_TRUE(Find().has_value());
    // The session must still be listed and still be Configured, which shows that the canceled
    // start left it neither removed nor half started.
    EXPECT_EQ(Find()->state, State::Configured);
}

} // namespace
