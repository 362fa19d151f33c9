// The output coordinator's session states as facts of the committed-state observer, on a
// running session: a recording that starts and stops is heard as running and then not,
// in order, and a host callback that reads the outputs on another thread returns.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFacts.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace std::chrono_literals;

// Drives a real recording through a running session and checks the values that a registered
// observer hears for it. The fixture stores a recording profile, ties it to a layout and joins
// both ids into the session id shared by the start, pause and stop calls and by the fact filter.
// The callback appends matching values to a list under a mutex and wakes the waiters, while the
// test thread waits for a count and compares the whole list. Registration comes before the start
// call so that the change itself is heard.
constexpr std::uint32_t kRecordingRunning = 10;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class OutputStateFacts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        // The record is copied out of the domain state, so it stays valid after the temporary
        // snapshot handle is gone. front() relies on the setup just asserted having left at least
        // one layout.
        const Core::LayoutRecord layout = core.AcquireDomainState()->layouts.front();
        Core::OutputProfileRecord record;
        record.collection_id = layout.collection_id;
        record.name = L"Program recording";
        record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
        record.output_folder = (folder.Path() / "recordings").wstring();
        Core::OutputProfileRecord saved;
        ASSERT_TRUE(core.UpsertOutputProfile(record, L"", saved, false, true).Succeeded());
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());
        // With layout id A and profile id B this gives A|B. The profile id is taken from `saved`,
        // because `record` was sent without one.
        sessionId = layout.id + L"|" + saved.id;
        const RuntimeResult refreshed = session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        ASSERT_TRUE(refreshed.Succeeded()) << Narrow(refreshed.message);
    }
    void TearDown() override
    {
        if (session)
        {
            // The callback holds a raw pointer to this fixture, and `mutex`, `changed` and `seen`
            // are declared after `session`, so they would be destroyed before it. Ending the
            // session here keeps them alive for as long as it can deliver.
            session->BeginDestroy();
            session.reset();
        }
    }

    // Records the recording's running facts; `onRunning` runs inside the callback.
    void Register(std::function<void()> onRunning = {})
    {
        StateObserverRegistration registration;
        registration.user = &user;
        registration.deliver = [this, onRunning](std::span<const StateFact> batch, const std::wstring&)
        {
            bool running = false;
            {
                // The lock ends with this block, so neither the woken waiters nor `onRunning` meet
                // a mutex still held by the delivery.
                std::lock_guard lock(mutex);
                for (const StateFact& fact : batch)
                {
                    if (fact.kind == kRecordingRunning && fact.key == sessionId && fact.scope == L"Global")
                    {
                        running = running || fact.value == L"true";
                        // A fact flagged as initial is stored as, say, true|initial, so the exact
                        // lists in the tests fail if one slips in.
                        seen.push_back(fact.value + (fact.initial ? L"|initial" : L""));
                    }
                }
            }
            changed.notify_all();
            if (running && onRunning)
            {
                onRunning();
            }
            return true;
        };
        ASSERT_TRUE(session->RegisterStateObserver(std::move(registration)).Succeeded());
    }

    // Generous: encoders start slowly on a loaded machine.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // `count` is the total since registration, not the number of new values, so callers ask
        // for 1, then 2, then 3. A value that came before the wait still counts; after 60 seconds
        // without enough values the result is false.
        return changed.wait_for(lock, 60s, [&] { return seen.size() >= count; });
    }

    std::vector<std::wstring> Seen()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    void StartAndStop()
    {
        const RuntimeResult started = session->StartOutputRecording(sessionId);
        ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
        ASSERT_TRUE(WaitFor(1)) << "the recording is heard running";
        const RuntimeResult stopped = session->StopOutputSession(sessionId, 10000, true, 0);
        ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
        ASSERT_TRUE(WaitFor(2)) << "and stopped";
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    std::wstring sessionId;
    int user = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> seen;
};

TEST_F(OutputStateFacts, ARecordingIsHeardRunningAndThenStoppedInOrder)
{
    Register();
    StartAndStop();
    // Starting and stopping are not facts of their own.
    EXPECT_EQ(Seen(), (std::vector<std::wstring>{L"true", L"false"}));
}

TEST_F(OutputStateFacts, ACallbackThatReadsTheOutputsOnAnotherThreadReturns)
{
    // A recording reports some states under its own lock (a pause among them); a
    // callback that waits for another thread reading the outputs would never return if
    // the report came from under that lock.
    Register(
        [&]
        {
            // The delivering thread stands still in join until Snapshot has returned on the other
            // one. The value is already in `seen` by then, so WaitFor(1) can succeed before this
            // callback has finished.
            std::thread reader([&] { (void)session->OutputCoordinator()->Snapshot(); });
            reader.join();
        });
    const RuntimeResult started = session->StartOutputRecording(sessionId);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_TRUE(WaitFor(1)) << "the recording is heard running";
    // The pause delivers true a second time, so the stop is the third value and the list reads
    // true, true, false.
    ASSERT_TRUE(session->PauseOutputRecording(sessionId).Succeeded());
    ASSERT_TRUE(WaitFor(2)) << "a paused recording is still running";
    const RuntimeResult stopped = session->StopOutputSession(sessionId, 10000, true, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    ASSERT_TRUE(WaitFor(3)) << "and stopped";
    EXPECT_EQ(Seen(), (std::vector<std::wstring>{L"true", L"true", L"false"}));
}

} // namespace
