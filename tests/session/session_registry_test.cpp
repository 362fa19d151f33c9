// The runtime handle registry's internals: reservations, leases that count as
// runtime calls, operations, the destroy thread and what a drain waits for.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

std::uint32_t Code(const RuntimeResult& result)
{
    return static_cast<std::uint32_t>(result.code);
}

std::shared_ptr<ApplicationSession> NewSession(ApplicationSessionTables tables = {})
{
    return std::make_shared<ApplicationSession>(std::vector<std::wstring>{}, std::move(tables));
}

// Registers a session as the live runtime.
RuntimeHandle Register(const std::shared_ptr<ApplicationSession>& session)
{
    std::uint64_t token = 0;
    EXPECT_EQ(Code(ReserveRuntimeCreation(token)), ORVEX_RUNTIME_STATUS_SUCCESS);
    RuntimeHandle handle{};
    EXPECT_EQ(Code(CreateRuntimeHandle(session, handle, token)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return handle;
}

void DestroyAndDrain(RuntimeHandle& handle)
{
    EXPECT_EQ(Code(DestroyRuntimeHandle(handle)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(DrainRetiringRuntime(DrainWithoutLimit)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace

TEST(SessionRegistry, ReservationsAdmitOneCreationAtATime)
{
    std::uint64_t first = 0;
    ASSERT_EQ(Code(ReserveRuntimeCreation(first)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(first, 0u);
    std::uint64_t second = 99;
    EXPECT_EQ(Code(ReserveRuntimeCreation(second)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(second, 0u);

    // A stale or missing token registers nothing.
    RuntimeHandle handle{};
    EXPECT_EQ(Code(CreateRuntimeHandle(NewSession(), handle, 0)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(CreateRuntimeHandle(nullptr, handle, first)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(CreateRuntimeHandle(NewSession(), handle, first + 1)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(handle.id, 0u);

    CancelRuntimeCreation(first + 1);
    EXPECT_EQ(Code(ReserveRuntimeCreation(second)), ORVEX_RUNTIME_STATUS_CLOSING);
    CancelRuntimeCreation(first);
    ASSERT_EQ(Code(ReserveRuntimeCreation(second)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_GT(second, first);
    CancelRuntimeCreation(second);
}

TEST(SessionRegistry, OperationsDrawIdsFromTheRuntimeSequenceAndNeedTheLiveSession)
{
    auto session = NewSession();
    RuntimeHandle runtime = Register(session);
    RuntimeHandle operation{};
    ASSERT_EQ(Code(CreateOperationHandle(session, operation)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(operation.id, runtime.id + 1);
    EXPECT_EQ(operation.generation, 1u);
    EXPECT_EQ(operation.kind, RuntimeHandleKind::Operation);
    EXPECT_EQ(session->QueryQuiescence().openOperations, 1u);

    RuntimeHandle foreign{};
    EXPECT_EQ(Code(CreateOperationHandle(NewSession(), foreign)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(CreateOperationHandle(nullptr, foreign)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(foreign.id, 0u);

    // The handle's own kind is not what names an operation: its entry is.
    RuntimeHandle relabelled = operation;
    relabelled.kind = RuntimeHandleKind::Runtime;
    ASSERT_EQ(Code(CompleteOperationHandle(relabelled)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(relabelled.id, 0u);
    EXPECT_EQ(Code(CompleteOperationHandle(operation)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(session->QueryQuiescence().openOperations, 0u);
    // The drain waits until the session is gone, so nothing may keep it.
    session.reset();
    DestroyAndDrain(runtime);
}

// A resolved lease is a runtime call in flight: destruction waits for it.
TEST(SessionRegistry, DestructionWaitsForTheLastLease)
{
    auto created = NewSession();
    const std::shared_ptr<SessionDestructionSignal> destroyed = created->DestructionSignal();
    RuntimeHandle runtime = Register(created);
    created.reset();

    std::shared_ptr<ApplicationSession> lease;
    ASSERT_EQ(Code(ResolveRuntime(runtime, lease)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::shared_ptr<ApplicationSession> copy = lease;
    const RuntimeHandle old = runtime;
    ASSERT_EQ(Code(DestroyRuntimeHandle(runtime)), ORVEX_RUNTIME_STATUS_CLOSING);

    std::shared_ptr<ApplicationSession> late;
    EXPECT_EQ(Code(ResolveRuntime(old, late)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(DrainRetiringRuntime(0)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(DrainRetiringRuntime(20)), ORVEX_RUNTIME_STATUS_CLOSING);

    lease.reset();
    EXPECT_EQ(Code(DrainRetiringRuntime(0)), ORVEX_RUNTIME_STATUS_CLOSING);
    copy.reset();
    EXPECT_EQ(Code(DrainRetiringRuntime(DrainWithoutLimit)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(destroyed->Signalled());
}

// Finished means gone: when another owner still holds the session after the drain
// of host calls, the drain waits until that owner has let it go and its destructor
// has run.
TEST(SessionRegistry, ADrainAnswersSuccessOnlyOnceTheSessionIsDestroyed)
{
    bool releaseRan = false;
    ApplicationSessionTables tables;
    ShutdownStep release;
    release.phase = ShutdownPhase::Release;
    release.run = [&releaseRan](ApplicationSession&) { releaseRan = true; };
    tables.shutdown.push_back(release);

    auto kept = NewSession(std::move(tables));
    const std::shared_ptr<SessionDestructionSignal> destroyed = kept->DestructionSignal();
    RuntimeHandle runtime = Register(kept);
    ASSERT_EQ(Code(DestroyRuntimeHandle(runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(DrainRetiringRuntime(20)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_FALSE(destroyed->Signalled());

    std::uint64_t token = 0;
    EXPECT_EQ(Code(ReserveRuntimeCreation(token)), ORVEX_RUNTIME_STATUS_CLOSING);

    kept.reset();
    EXPECT_EQ(Code(DrainRetiringRuntime(DrainWithoutLimit)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(releaseRan);
    EXPECT_TRUE(destroyed->Signalled());
    ASSERT_EQ(Code(ReserveRuntimeCreation(token)), ORVEX_RUNTIME_STATUS_SUCCESS);
    CancelRuntimeCreation(token);
}

// A failed destruction keeps the registry retiring for the rest of the process, so
// it runs in a child process of its own.
TEST(SessionRegistryDeathTest, AFailedDestructionBlocksNewRuntimesForTheRestOfTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ApplicationSessionTables tables;
            ShutdownStep failing;
            failing.phase = ShutdownPhase::AfterDrain;
            failing.run = [](ApplicationSession&) { throw std::runtime_error("marks not saved"); };
            tables.shutdown.push_back(failing);
            RuntimeHandle runtime = Register(NewSession(std::move(tables)));
            int failures = 0;
            failures += Code(DestroyRuntimeHandle(runtime)) != ORVEX_RUNTIME_STATUS_CLOSING;
            const Outcome drained = Take(DrainRetiringRuntime(DrainWithoutLimit));
            failures += drained.code != ORVEX_RUNTIME_STATUS_FAILED;
            failures += drained.message != L"Orvex could not finish closing cleanly.";
            failures += Code(DrainRetiringRuntime(0)) != ORVEX_RUNTIME_STATUS_FAILED;
            std::uint64_t token = 0;
            failures += Code(ReserveRuntimeCreation(token)) != ORVEX_RUNTIME_STATUS_CLOSING;
            std::exit(failures);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SessionRegistry, UsageSignalsForHandlesThatNameNoRuntimeAreDropped)
{
    ScopedCapture sink;
    auto session = NewSession();
    RuntimeHandle runtime = Register(session);
    std::atomic<int> events{0};
    HostDispatcher dispatcher;
    dispatcher.callback = [](void* context, std::uint32_t, const void*, std::uint32_t)
    { ++*static_cast<std::atomic<int>*>(context); };
    dispatcher.context = &events;
    ASSERT_EQ(Code(session->RegisterDispatcher(dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const int registered = events.load();
    const QuiescenceState before = session->QueryQuiescence();

    // No id, a stale generation, an operation's kind, an id no runtime ever had: each
    // signal is dropped without raising anything or touching the session's counts.
    for (const RuntimeHandle handle :
         {RuntimeHandle{}, RuntimeHandle{runtime.id, runtime.generation + 1, RuntimeHandleKind::Runtime},
          RuntimeHandle{runtime.id, runtime.generation, RuntimeHandleKind::Operation},
          RuntimeHandle{runtime.id + 100, runtime.generation, RuntimeHandleKind::Runtime}})
    {
        RecordRuntimeUsageSignal(handle, 1, 2, 3);
    }
    EXPECT_EQ(events.load(), registered);
    EXPECT_TRUE(sink->Events().empty());
    const QuiescenceState after = session->QueryQuiescence();
    EXPECT_EQ(after.quiescent, before.quiescent);
    EXPECT_EQ(after.openOperations, before.openOperations);
    EXPECT_EQ(after.callbacksInFlight, before.callbacksInFlight);
    // The live runtime still answers its own handle.
    std::shared_ptr<ApplicationSession> leased;
    EXPECT_EQ(Code(ResolveRuntime(runtime, leased)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(leased.get(), session.get());
    leased.reset();

    session.reset();
    DestroyAndDrain(runtime);
    // Once the runtime is gone its own handle names nothing either.
    RecordRuntimeUsageSignal(runtime, 1, 2, 3);
    EXPECT_TRUE(sink->Events().empty());
}
