// Destruction of the application session: the ordered shutdown rows around the
// drain, idempotence, what a closing session refuses, the activity counts and
// quiescence, and the host callbacks' session side.

#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

constexpr auto Patience = std::chrono::seconds(30);

struct Journal
{
    std::mutex mutex;
    std::vector<std::wstring> entries;
    void Add(std::wstring entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::wstring> Entries()
    {
        std::lock_guard lock(mutex);
        return entries;
    }
};

ShutdownStep Step(std::uint32_t order, ShutdownPhase phase, std::wstring name, Journal& journal)
{
    ShutdownStep step;
    step.order = order;
    step.phase = phase;
    step.name = name;
    step.run = [&journal, name](ApplicationSession&) { journal.Add(name); };
    return step;
}

ApplicationSessionTables ShutdownTable(Journal& journal)
{
    ApplicationSessionTables tables;
    tables.shutdown = {
        Step(30, ShutdownPhase::AfterDrain, L"close core", journal),
        Step(2, ShutdownPhase::BeforeDrain, L"close observer", journal),
        Step(1, ShutdownPhase::Release, L"camera callback", journal),
        Step(11, ShutdownPhase::AfterDrain, L"complete broadcasts", journal),
        Step(8, ShutdownPhase::BeforeDrain, L"stop output family", journal),
    };
    return tables;
}

HostDispatcher Dispatcher(HostEventCallback callback, void* context)
{
    return HostDispatcher{callback, context};
}

void CountEvents(void* context, std::uint32_t, const void*, std::uint32_t)
{
    ++*static_cast<std::atomic<int>*>(context);
}

// A one-shot latch with a bounded wait.
class Latch
{
public:
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

} // namespace

TEST(SessionShutdown, RunsEachPhaseInOrderAroundTheDrainAndOnlyOnce)
{
    Journal journal;
    {
        ApplicationSession session({}, ShutdownTable(journal));
        session.BeginDestroy();
        EXPECT_THAT(journal.Entries(), testing::ElementsAre(L"close observer", L"stop output family",
                                                            L"complete broadcasts", L"close core"));
        session.BeginDestroy();
        EXPECT_EQ(journal.Entries().size(), 4u);
        EXPECT_TRUE(session.IsDestroying());
    }
    // The destructor only gives up the registrations.
    EXPECT_THAT(journal.Entries(), testing::ElementsAre(L"close observer", L"stop output family",
                                                        L"complete broadcasts", L"close core", L"camera callback"));
}

TEST(SessionShutdown, TheDestructorRunsTheWholeShutdownWhenNothingElseDid)
{
    Journal journal;
    {
        ApplicationSession session({}, ShutdownTable(journal));
    }
    EXPECT_THAT(journal.Entries(), testing::ElementsAre(L"close observer", L"stop output family",
                                                        L"complete broadcasts", L"close core", L"camera callback"));
}

// A failing step does not keep the later ones from running; the failure is
// reported once everything has run.
TEST(SessionShutdown, AFailingStepIsReportedAfterTheRemainingStepsRan)
{
    Journal journal;
    ApplicationSessionTables tables = ShutdownTable(journal);
    ShutdownStep failing;
    failing.order = 12;
    failing.phase = ShutdownPhase::AfterDrain;
    failing.run = [](ApplicationSession&) { throw std::runtime_error("marks not saved"); };
    tables.shutdown.push_back(failing);
    ApplicationSession session({}, std::move(tables));
    EXPECT_THROW(session.BeginDestroy(), std::runtime_error);
    EXPECT_THAT(journal.Entries(),
                testing::ElementsAre(L"close observer", L"stop output family", L"complete broadcasts", L"close core"));
    EXPECT_NO_THROW(session.BeginDestroy());
}

TEST(SessionShutdown, AClosingSessionRefusesNewWorkAndRaisesNothing)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    std::atomic<int> events{0};
    ASSERT_EQ(Take(session.RegisterDispatcher(Dispatcher(CountEvents, &events))).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(events.load(), 1);
    session.BeginDestroy();

    EXPECT_FALSE(session.TryBeginRuntimeCall());
    EXPECT_FALSE(session.TryBeginOperation());
    session.RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    EXPECT_EQ(events.load(), 1);

    const Outcome dispatcher = Take(session.RegisterDispatcher(Dispatcher(CountEvents, &events)));
    EXPECT_EQ(dispatcher.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(dispatcher.message, L"Request could not be completed.");
    EXPECT_EQ(Take(session.CancelStartup()).code, ORVEX_RUNTIME_STATUS_CLOSING);
    const Outcome executorOutcome = Take(session.RegisterExternalCommandExecutor({}));
    EXPECT_EQ(executorOutcome.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(executorOutcome.message, L"The application is closing.");
    const Outcome restart = Take(session.PrepareApplicationRestart());
    EXPECT_EQ(restart.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(restart.message, L"Orvex is already closing.");
    EXPECT_TRUE(session.IsApplicationRestartPrepared());
    EXPECT_EQ(events.load(), 1);
}

// The drain waits for each kind of activity: the rows after it run only once the
// last runtime call, operation or callback has ended.
TEST(SessionShutdown, TheDrainWaitsForRuntimeCallsAndOperations)
{
    enum class Activity
    {
        RuntimeCall,
        Operation,
    };
    for (const Activity activity : {Activity::RuntimeCall, Activity::Operation})
    {
        Journal journal;
        Latch beforeDrainRan;
        ApplicationSessionTables tables = ShutdownTable(journal);
        ShutdownStep signal;
        signal.order = 9;
        signal.phase = ShutdownPhase::BeforeDrain;
        signal.run = [&beforeDrainRan](ApplicationSession&) { beforeDrainRan.Open(); };
        tables.shutdown.push_back(signal);

        ApplicationSession session({}, std::move(tables));
        ASSERT_TRUE(activity == Activity::RuntimeCall ? session.TryBeginRuntimeCall() : session.TryBeginOperation());
        std::thread destroyer([&session] { session.BeginDestroy(); });
        ASSERT_TRUE(beforeDrainRan.Wait());
        // The activity is still open, so the drain cannot have passed.
        EXPECT_THAT(journal.Entries(), testing::ElementsAre(L"close observer", L"stop output family"));
        if (activity == Activity::RuntimeCall)
        {
            session.CompleteRuntimeCall();
        }
        else
        {
            session.CompleteOperation();
        }
        destroyer.join();
        EXPECT_THAT(journal.Entries(), testing::ElementsAre(L"close observer", L"stop output family",
                                                            L"complete broadcasts", L"close core"));
    }
}

namespace
{

struct BlockingCallback
{
    Latch entered;
    Latch release;
    std::atomic<int> calls{0};
};

void BlockInCallback(void* context, std::uint32_t event, const void*, std::uint32_t)
{
    auto* state = static_cast<BlockingCallback*>(context);
    ++state->calls;
    if (event == HostEvents::CommittedStateChanged)
    {
        state->entered.Open();
        state->release.Wait();
    }
}

} // namespace

TEST(SessionShutdown, ACallbackInFlightHoldsTheDrainAndNoLaterEventIsRaised)
{
    Journal journal;
    ApplicationSession session({}, ShutdownTable(journal));
    BlockingCallback state;
    ASSERT_EQ(Take(session.RegisterDispatcher(Dispatcher(BlockInCallback, &state))).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    std::thread raiser([&session] { session.RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0); });
    ASSERT_TRUE(state.entered.Wait());
    EXPECT_EQ(session.QueryQuiescence().callbacksInFlight, 1u);

    std::thread destroyer([&session] { session.BeginDestroy(); });
    // Once closing, nothing more is raised, even while the callback still runs.
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!session.IsDestroying() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(session.IsDestroying());
    session.RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    EXPECT_EQ(state.calls.load(), 2);
    EXPECT_TRUE(journal.Entries().size() <= 2u);

    state.release.Open();
    raiser.join();
    destroyer.join();
    EXPECT_EQ(journal.Entries().size(), 4u);
    EXPECT_EQ(session.QueryQuiescence().callbacksInFlight, 0u);
}

TEST(SessionActivity, CountsNeverFallBelowZeroAndTheSwitcherCountsAgainstQuiescence)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    session.CompleteOperation();
    session.CompleteRuntimeCall();
    QuiescenceState record = session.QueryQuiescence();
    EXPECT_EQ(record.openOperations, 0u);
    EXPECT_TRUE(record.quiescent);

    // Runtime calls in flight do not count.
    ASSERT_TRUE(session.TryBeginRuntimeCall());
    EXPECT_TRUE(session.QueryQuiescence().quiescent);
    session.CompleteRuntimeCall();

    session.SetAutoSwitcherRunning(true);
    record = session.QueryQuiescence();
    EXPECT_FALSE(record.quiescent);
    EXPECT_EQ(record.openOperations, 0u);
    EXPECT_EQ(record.callbacksInFlight, 0u);
    EXPECT_FALSE(session.WaitForQuiescence(0));

    std::thread stopper([&session] { session.SetAutoSwitcherRunning(false); });
    EXPECT_TRUE(session.WaitForQuiescence(30000));
    stopper.join();

    ASSERT_TRUE(session.TryBeginOperation());
    ASSERT_TRUE(session.TryBeginOperation());
    session.CompleteOperation();
    EXPECT_EQ(session.QueryQuiescence().openOperations, 1u);
    EXPECT_FALSE(session.WaitForQuiescence(0));
    session.CompleteOperation();
    EXPECT_TRUE(session.WaitForQuiescence(0));
}

TEST(SessionCallbacks, TheExecutorRegistrationStoresTheContextOnlyWithACallback)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    int context = 0;
    ApplicationSession::ExternalCommandExecutor registration;
    registration.callback = [](void*, const OrvexRuntimeExternalCommandExecuteArgs*,
                               OrvexRuntimeExternalCommandExecuteResult*) {};
    registration.context = &context;
    ASSERT_EQ(Take(session.RegisterExternalCommandExecutor(registration)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(session.CopyExternalCommandExecutor().callback, registration.callback);
    EXPECT_EQ(session.CopyExternalCommandExecutor().context, &context);

    ApplicationSession::ExternalCommandExecutor removal;
    removal.context = &context;
    ASSERT_EQ(Take(session.RegisterExternalCommandExecutor(removal)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(session.CopyExternalCommandExecutor().callback, nullptr);
    EXPECT_EQ(session.CopyExternalCommandExecutor().context, nullptr);
}

TEST(SessionCallbacks, AThrowingHostCallbackIsContained)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    std::atomic<int> calls{0};
    struct Thrower
    {
        static void Callback(void* context, std::uint32_t, const void*, std::uint32_t)
        {
            ++*static_cast<std::atomic<int>*>(context);
            throw std::runtime_error("host failure");
        }
    };
    ASSERT_EQ(Take(session.RegisterDispatcher(Dispatcher(Thrower::Callback, &calls))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Take(session.CancelStartup()).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(session.QueryQuiescence().callbacksInFlight, 0u);
    EXPECT_FALSE(IsInsideHostCallback());
}

TEST(SessionRestart, TheParentWaitAcceptsOnlyTimeOutsFromOneMillisecondToFiveMinutes)
{
    struct Case
    {
        std::uint32_t timeout;
        std::uint32_t code;
    };
    for (const Case item : {Case{0, 1}, Case{300001, 1}, Case{1, 0}, Case{300000, 0}})
    {
        const Outcome outcome = Take(ApplicationSession::WaitForRestartParent({L"--other"}, item.timeout));
        EXPECT_EQ(outcome.code, item.code) << item.timeout;
        if (item.code != 0)
        {
            EXPECT_EQ(outcome.message, L"Orvex restart wait settings are invalid.");
        }
    }
}

namespace
{

std::filesystem::path HelperProgram(const char* name)
{
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR) / name;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// Run as the application, a prepared restart starts a new copy with the same
// arguments plus the parent switch; the copy waits for this process to end. A
// second preparation is refused as already in progress.
TEST(SessionRestart, APreparedRestartStartsACopyThatWaitsForItsParent)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-restart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder(pattern);
    const std::filesystem::path application = folder / "Orvex";
    std::filesystem::copy_file(HelperProgram("restart_main"), application);
    const std::filesystem::path out = folder / "result.txt";

    const std::string outArgument = "--out=" + out.string();
    const std::string databaseArgument = "--orvex-core-db=" + (folder / "core.db").string();
    std::vector<std::string> arguments{application.string(), outArgument, databaseArgument};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, application.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(out), "0 1 3\n");

    const std::filesystem::path restarted = folder / "result.txt.restarted";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(restarted) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string copy = ReadAll(restarted);
    EXPECT_THAT(copy, testing::StartsWith("waited 0\n"));
    EXPECT_THAT(copy, testing::HasSubstr(outArgument + "\n"));
    EXPECT_THAT(copy, testing::HasSubstr(databaseArgument + "\n"));
    EXPECT_THAT(copy, testing::HasSubstr("--orvex-restart-parent-pid=" + std::to_string(child) + "\n"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
