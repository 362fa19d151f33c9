// The host's callbacks, operations and quiescence, start-up cancellation and the
// restart exports, through the exported interface.

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace OrvexLifecycleTest;

namespace
{

constexpr char16_t Refused[] = u"Request could not be completed.";

struct ReceivedEvent
{
    std::uint32_t event;
    bool nullPayload;
    std::uint32_t payloadSize;
    std::thread::id thread;
};

struct EventLog
{
    std::mutex mutex;
    std::vector<ReceivedEvent> events;

    std::vector<std::uint32_t> Ids()
    {
        std::lock_guard lock(mutex);
        std::vector<std::uint32_t> ids;
        for (const ReceivedEvent& event : events)
        {
            ids.push_back(event.event);
        }
        return ids;
    }
};

void RecordEvent(void* context, std::uint32_t event, const void* payload, std::uint32_t payloadSize)
{
    auto* log = static_cast<EventLog*>(context);
    std::lock_guard lock(log->mutex);
    log->events.push_back({event, payload == nullptr, payloadSize, std::this_thread::get_id()});
}

OrvexRuntimeDispatcher DispatcherFor(EventLog& log)
{
    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = RecordEvent;
    dispatcher.context = &log;
    return dispatcher;
}

OrvexRuntimeQuiescence Quiescence(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeQuiescence record{};
    record.size = sizeof(record);
    record.reserved = 0xEEEE;
    EXPECT_EQ(Code(orvex_runtime_get_quiescence(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return record;
}

OrvexRuntimeHandle BeginOperation(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOperationBeginArgs args{};
    args.size = sizeof(args);
    OrvexRuntimeHandle operation{};
    EXPECT_EQ(Code(orvex_runtime_begin_operation(runtime, &args, &operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return operation;
}

std::uint32_t WaitQuiescent(OrvexRuntimeHandle runtime, std::uint32_t timeout)
{
    std::uint32_t quiescent = 0xEE;
    EXPECT_EQ(Code(orvex_runtime_wait_for_quiescence(runtime, timeout, &quiescent)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return quiescent;
}

} // namespace

TEST_F(LifecycleRuntime, DispatcherReceivesEventOneBeforeRegistrationReturns)
{
    EventLog log;
    const OrvexRuntimeDispatcher dispatcher = DispatcherFor(log);
    ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].event, ORVEX_RUNTIME_EVENT_DISPATCHER_REGISTERED);
    EXPECT_TRUE(log.events[0].nullPayload);
    EXPECT_EQ(log.events[0].payloadSize, 0u);
    EXPECT_EQ(log.events[0].thread, std::this_thread::get_id());

    // A second registration replaces the first: only the new one hears what follows.
    EventLog second;
    const OrvexRuntimeDispatcher replacement = DispatcherFor(second);
    ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &replacement)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(log.Ids(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(second.Ids(), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(LifecycleRuntime, RefusesDispatcherRecordsThatBreakTheContract)
{
    EventLog log;
    OrvexRuntimeDispatcher shortRecord = DispatcherFor(log);
    shortRecord.size = 24;
    OrvexRuntimeDispatcher nullCallback = DispatcherFor(log);
    nullCallback.callback = nullptr;
    for (const OrvexRuntimeDispatcher* record :
         {static_cast<const OrvexRuntimeDispatcher*>(nullptr), static_cast<const OrvexRuntimeDispatcher*>(&shortRecord),
          static_cast<const OrvexRuntimeDispatcher*>(&nullCallback)})
    {
        const Outcome outcome = Take(orvex_runtime_register_dispatcher(runtime, record));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, Refused);
    }
    // Nothing was stored: cancelling start-up raises nothing.
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(log.Ids().empty());
}

TEST_F(LifecycleRuntime, CancellingStartUpRaisesEventTwoEachTimeAndStaysCancelled)
{
    EXPECT_EQ(Quiescence(runtime).startupCancelled, 0u);
    EventLog log;
    const OrvexRuntimeDispatcher dispatcher = DispatcherFor(log);
    ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(log.Ids(), (std::vector<std::uint32_t>{1, 2, 2}));
    for (const ReceivedEvent& event : log.events)
    {
        EXPECT_TRUE(event.nullPayload);
        EXPECT_EQ(event.payloadSize, 0u);
    }
    EXPECT_EQ(Quiescence(runtime).startupCancelled, 1u);
}

TEST_F(LifecycleRuntime, AnOpenOperationKeepsTheRuntimeFromQuiescence)
{
    EXPECT_EQ(WaitQuiescent(runtime, 0), 1u);
    OrvexRuntimeHandle operation = BeginOperation(runtime);
    EXPECT_GT(operation.id, runtime.id);
    EXPECT_EQ(operation.generation, 1u);
    EXPECT_EQ(operation.kind, ORVEX_RUNTIME_HANDLE_KIND_OPERATION);

    const OrvexRuntimeQuiescence busy = Quiescence(runtime);
    EXPECT_EQ(busy.size, sizeof(OrvexRuntimeQuiescence));
    EXPECT_EQ(busy.quiescent, 0u);
    EXPECT_EQ(busy.callbacksInFlight, 0u);
    EXPECT_EQ(busy.openOperations, 1u);
    EXPECT_EQ(busy.reserved, 0u);
    EXPECT_EQ(WaitQuiescent(runtime, 0), 0u);
    EXPECT_EQ(WaitQuiescent(runtime, 20), 0u);

    // The wait wakes when another thread completes the operation.
    std::thread completer(
        [operation]() mutable
        {
            EXPECT_EQ(Code(orvex_runtime_complete_operation(&operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
            EXPECT_TRUE(IsZero(operation));
        });
    EXPECT_EQ(WaitQuiescent(runtime, 60000), 1u);
    completer.join();

    const OrvexRuntimeQuiescence idle = Quiescence(runtime);
    EXPECT_EQ(idle.quiescent, 1u);
    EXPECT_EQ(idle.openOperations, 0u);

    OrvexRuntimeHandle again = operation;
    EXPECT_EQ(Take(orvex_runtime_complete_operation(&again)).message,
              u"Operation handle is stale or already complete.");
}

TEST_F(LifecycleRuntime, CompletingAnOperationTwiceOrAForeignHandleAnswersStale)
{
    OrvexRuntimeHandle operation = BeginOperation(runtime);
    const OrvexRuntimeHandle copy = operation;
    ASSERT_EQ(Code(orvex_runtime_complete_operation(&operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeHandle second = copy;
    EXPECT_EQ(Code(orvex_runtime_complete_operation(&second)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);

    // The runtime's own handle names no operation.
    OrvexRuntimeHandle runtimeCopy = runtime;
    EXPECT_EQ(Code(orvex_runtime_complete_operation(&runtimeCopy)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(orvex_runtime_complete_operation(nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Quiescence(runtime).quiescent, 1u);
}

TEST_F(LifecycleRuntime, RefusesOperationAndQuiescenceRecordsBeforeResolvingTheHandle)
{
    // A stale handle shows that the records are checked first.
    const OrvexRuntimeHandle stale{runtime.id + 1000, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
    OrvexRuntimeOperationBeginArgs args{};
    args.size = sizeof(args);
    OrvexRuntimeOperationBeginArgs wrongSize = args;
    wrongSize.size = 16;
    OrvexRuntimeHandle operation{};
    EXPECT_EQ(Code(orvex_runtime_begin_operation(stale, nullptr, &operation)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_begin_operation(stale, &args, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_begin_operation(stale, &wrongSize, &operation)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_begin_operation(runtime, &wrongSize, &operation)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(IsZero(operation));

    OrvexRuntimeQuiescence wrong{};
    wrong.size = 20;
    EXPECT_EQ(Code(orvex_runtime_get_quiescence(stale, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_get_quiescence(stale, &wrong)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(wrong.quiescent, 0u);
    EXPECT_EQ(Code(orvex_runtime_wait_for_quiescence(stale, 0, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_get_quiescence(stale, &wrong)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeExternalCommandExecutorRegistration executor{};
    executor.size = 24;
    EXPECT_EQ(Code(orvex_runtime_register_external_command_executor(stale, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_register_external_command_executor(stale, &executor)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_register_dispatcher(stale, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(LifecycleRuntime, RegistersAndRemovesTheExternalCommandExecutor)
{
    OrvexRuntimeExternalCommandExecutorRegistration executor{};
    executor.size = sizeof(executor);
    executor.callback = [](void*, const OrvexRuntimeExternalCommandExecuteArgs*,
                           OrvexRuntimeExternalCommandExecuteResult*) {};
    int context = 0;
    executor.context = &context;
    EXPECT_EQ(Code(orvex_runtime_register_external_command_executor(runtime, &executor)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeExternalCommandExecutorRegistration removal{};
    removal.size = sizeof(removal);
    removal.context = &context;
    EXPECT_EQ(Code(orvex_runtime_register_external_command_executor(runtime, &removal)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

namespace
{

// What a dispatcher that calls back into the runtime sees from inside its callback.
struct Reentry
{
    OrvexRuntimeHandle runtime{};
    std::atomic<bool> armed{false};
    OrvexRuntimeQuiescence seen{};
    std::uint32_t destroyCode = 0;
    bool destroyClearedHandle = false;
    std::uint32_t drainCode = 0;
};

void QueryFromCallback(void* context, std::uint32_t event, const void*, std::uint32_t)
{
    auto* reentry = static_cast<Reentry*>(context);
    if (event == ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED)
    {
        reentry->seen.size = sizeof(reentry->seen);
        Code(orvex_runtime_get_quiescence(reentry->runtime, &reentry->seen));
    }
}

void DestroyAndDrainFromCallback(void* context, std::uint32_t event, const void*, std::uint32_t)
{
    auto* reentry = static_cast<Reentry*>(context);
    if (event != ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED || !reentry->armed.exchange(false))
    {
        return;
    }
    reentry->destroyCode = Code(orvex_runtime_destroy(&reentry->runtime));
    reentry->destroyClearedHandle = IsZero(reentry->runtime);
    // Destruction waits for this very callback: the drain must not wait for it.
    reentry->drainCode = Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT));
}

} // namespace

TEST_F(LifecycleRuntime, ACallbackInFlightCountsAgainstQuiescence)
{
    Reentry reentry;
    reentry.runtime = runtime;
    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = QueryFromCallback;
    dispatcher.context = &reentry;
    ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(reentry.seen.callbacksInFlight, 1u);
    EXPECT_EQ(reentry.seen.quiescent, 0u);
    EXPECT_EQ(reentry.seen.startupCancelled, 1u);
    EXPECT_EQ(Quiescence(runtime).callbacksInFlight, 0u);
    EXPECT_EQ(WaitQuiescent(runtime, 0), 1u);
}

TEST_F(LifecycleRuntime, ADrainFromInsideADispatcherCallbackAnswersClosingInsteadOfWaiting)
{
    Reentry reentry;
    reentry.runtime = runtime;
    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = DestroyAndDrainFromCallback;
    dispatcher.context = &reentry;
    ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    reentry.armed = true;
    ASSERT_EQ(Code(orvex_runtime_cancel_startup(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);

    EXPECT_EQ(reentry.destroyCode, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_TRUE(reentry.destroyClearedHandle);
    EXPECT_EQ(reentry.drainCode, ORVEX_RUNTIME_STATUS_CLOSING);
    runtime = reentry.runtime;
    // Once the callback has returned the same drain finishes; TearDown checks it.
}

// Destruction waits for open operations; an operation can still be completed while
// the runtime is being destroyed, and then the drain finishes.
TEST_F(LifecycleRuntime, DestructionWaitsForOpenOperations)
{
    OrvexRuntimeHandle operation = BeginOperation(runtime);
    const OrvexRuntimeHandle old = runtime;
    ASSERT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(0)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(20)), ORVEX_RUNTIME_STATUS_CLOSING);
    OrvexRuntimeQuiescence quiescence{};
    quiescence.size = sizeof(quiescence);
    EXPECT_EQ(Code(orvex_runtime_get_quiescence(old, &quiescence)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);

    EXPECT_EQ(Code(orvex_runtime_complete_operation(&operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::vector<std::thread> drainers;
    std::atomic<int> succeeded{0};
    for (int index = 0; index < 3; ++index)
    {
        drainers.emplace_back(
            [&succeeded]
            {
                if (Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)) ==
                    ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    ++succeeded;
                }
            });
    }
    for (std::thread& drainer : drainers)
    {
        drainer.join();
    }
    EXPECT_EQ(succeeded.load(), 3);
}

TEST(LifecycleRestart, RefusesWaitRequestsOutsideTheContract)
{
    HostArguments none({});
    const OrvexRuntimeCreateArgs valid = none.Record();
    OrvexRuntimeCreateArgs wrongSize = valid;
    wrongSize.size = 32;
    OrvexRuntimeCreateArgs countWithoutVector = valid;
    countWithoutVector.argumentCount = 1;

    struct Case
    {
        const char* name;
        const OrvexRuntimeCreateArgs* args;
        std::uint32_t timeout;
    };
    const Case cases[] = {
        {"null record", nullptr, 1000},
        {"wrong size", &wrongSize, 1000},
        {"count without vector", &countWithoutVector, 1000},
        {"time-out 0", &valid, 0},
        {"time-out 300001", &valid, 300001},
    };
    for (const Case& item : cases)
    {
        const Outcome outcome = Take(orvex_runtime_wait_for_restart_parent(item.args, item.timeout));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << item.name;
        EXPECT_EQ(outcome.message, u"Orvex restart wait request is invalid.") << item.name;
    }
}

TEST(LifecycleRestart, WaitsForNothingWithoutARestartSwitch)
{
    HostArguments arguments({"--orvex-core-db=/nonexistent/core.db", "plain"});
    const OrvexRuntimeCreateArgs args = arguments.Record();
    EXPECT_EQ(Code(orvex_runtime_wait_for_restart_parent(&args, 300000)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Code(orvex_runtime_wait_for_restart_parent(&args, 1)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST(LifecycleRestart, RefusesUnusableRestartSwitches)
{
    const std::string self = "--orvex-restart-parent-pid=" + std::to_string(::getpid());
    for (const std::string& value :
         {std::string("--orvex-restart-parent-pid=abc"), std::string("--orvex-restart-parent-pid="), self})
    {
        HostArguments arguments({value});
        const OrvexRuntimeCreateArgs args = arguments.Record();
        const Outcome outcome = Take(orvex_runtime_wait_for_restart_parent(&args, 1000));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << value;
        EXPECT_EQ(outcome.message, u"Orvex restart information is invalid.") << value;
    }
}

// This test program is not the application, so the launch is refused; a refused
// preparation leaves nothing prepared, and the next attempt runs again.
TEST_F(LifecycleRuntime, RestartPreparationOutsideTheApplicationIsRefusedAndCanBeRetried)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const Outcome outcome = Take(orvex_runtime_prepare_application_restart(runtime));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << attempt;
        EXPECT_EQ(outcome.message, u"Orvex could not restart with the current startup options.") << attempt;
        EXPECT_EQ(outcome.category, ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
    }
}
