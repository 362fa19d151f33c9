// The registry's handler table, its dispatch order and its availability answers.

#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/LifecycleHandlers.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace
{

using namespace Orvex::Native::Automation;
using OrvexAutomationTest::Invocation;
using OrvexAutomationTest::ResultText;
using OrvexAutomationTest::Take;

// Throws on an unknown name instead of returning a number, so a renamed command can't pass for an
// id outside the catalog. GoogleTest reports the exception as a failure in a test body, but in
// ~ShutdownProbe it would end the process, because destructors are noexcept by default.
std::uint32_t Id(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* row = FindCommandDescriptorByName(name);
    if (row == nullptr)
    {
        throw std::runtime_error("no such command");
    }
    return row->id;
}

// Zeroes the whole structure first, then stores its own size and the origin, so every field a test
// doesn't mention reaches the registry as zero.
OrvexAutomationCommandContext Context(std::uint32_t origin)
{
    OrvexAutomationCommandContext context{};
    context.size = sizeof(context);
    context.origin = origin;
    return context;
}

// Copies the code and message into an owned pair before the native answer is disposed of, so
// callers can compare the result with make_pair and have nothing to free.
std::pair<std::uint32_t, std::string> Availability(CommandRegistry& registry, std::uint32_t id, std::uint32_t origin)
{
    OrvexAutomationCommandAvailability availability = registry.QueryAvailability(id, Context(origin));
    std::pair<std::uint32_t, std::string> answer{availability.code, OrvexAutomationTest::Ascii(availability.message)};
    // Checked on every query made through this helper: the available flag is 1 exactly when the
    // code is 0.
    EXPECT_EQ(availability.available, availability.code == 0 ? 1u : 0u);
    DisposeAvailability(availability);
    return answer;
}

// The counter is captured as a raw pointer, so it must outlive every run of the handler. With the
// null default the handler still succeeds but counts nothing.
CommandRegistry::Handler Succeeds(int* calls = nullptr)
{
    return [calls](const OrvexAutomationCommandInvocation&)
    {
        if (calls != nullptr)
        {
            ++*calls;
        }
        return MakeCommandResult(0, 0, {});
    };
}

// GoogleTest builds a new fixture for each test, so handlers registered in one test are absent
// from the next.
class CommandRegistryTest : public ::testing::Test
{
protected:
    CommandRegistry registry{OrvexRuntimeHandle{}};
};

TEST_F(CommandRegistryTest, ExecutionChecksTheCatalogTheOriginTheHandlerAndTheOptionInThatOrder)
{
    int calls = 0;
    const std::uint32_t desktopOnly = Id(L"source.pdfDocument.inspect"); // minimum origin 4
    const std::uint32_t operatorCommand = Id(L"scene.clone");            // minimum origin 2
    const std::uint32_t withoutHandler = Id(L"scene.create");
    ASSERT_EQ(Take(registry.RegisterHandler(desktopOnly, Succeeds(&calls))).first, 0u);
    ASSERT_EQ(Take(registry.RegisterHandler(operatorCommand, Succeeds(&calls))).first, 0u);

    // The text in what is printed when a row fails, and calls is the number of handler runs
    // expected from that row alone.
    struct Case
    {
        const char* what;
        std::uint32_t id;
        std::uint32_t origin;
        std::uint32_t option;
        std::uint32_t code;
        const char* message;
        int calls;
    };
    // The order shows where two refusals compete. scene.create has no handler: at origin 4 it
    // answers 2, but at origin 1 it answers 1, so the origin was judged first. The last row passes
    // the catalog, origin and handler checks, so only its option of 1 can stop it, and it does so
    // before the handler runs.
    const Case cases[] = {
        {"an id outside the catalog", 0xDEADBEEFu, 4, 0, 2, "Command is not available.", 0},
        {"a catalog command without a handler", withoutHandler, 4, 0, 2, "Command is not ready.", 0},
        {"origin 3 on a desktop-only command", desktopOnly, 3, 0, 1, "This action is not allowed.", 0},
        {"origin 1 on an operator command", operatorCommand, 1, 0, 1, "This action is not allowed.", 0},
        {"the origin is checked before the handler", withoutHandler, 1, 0, 1, "This action is not allowed.", 0},
        {"the desktop origin on a desktop-only command", desktopOnly, 4, 0, 0, "", 1},
        {"origin 2 on an operator command", operatorCommand, 2, 0, 0, "", 1},
        {"a non-zero option word", operatorCommand, 4, 1, 3, "Command invocation was canceled before execution.", 0},
    };
    for (const Case& entry : cases)
    {
        // Both registered handlers share this counter, so it is cleared for each row; otherwise
        // the second successful row would see 2.
        calls = 0;
        OrvexAutomationCommandInvocation invocation = Invocation(entry.id, entry.origin);
        invocation.option = entry.option;
        const ResultText result = Take(registry.Execute(invocation));
        EXPECT_EQ(result.code, entry.code) << entry.what;
        EXPECT_EQ(result.lifecycle, 0u) << entry.what;
        EXPECT_EQ(result.message, entry.message) << entry.what;
        EXPECT_EQ(calls, entry.calls) << entry.what;
    }
}

// Availability numbers its answers differently from Execute. A refused origin is 2 here and 1
// there, while a missing handler or unknown id is 1 here and 2 there. Only the message texts are
// shared, so the codes must not be swapped between the two calls.
TEST_F(CommandRegistryTest, AvailabilityAnswersWithoutRunningAnything)
{
    int calls = 0;
    const std::uint32_t desktopOnly = Id(L"source.pdfDocument.inspect");
    ASSERT_EQ(Take(registry.RegisterHandler(desktopOnly, Succeeds(&calls))).first, 0u);
    EXPECT_EQ(Availability(registry, 0xDEADBEEFu, 4), std::make_pair(1u, std::string("Command is not available.")));
    EXPECT_EQ(Availability(registry, Id(L"scene.create"), 4), std::make_pair(1u, std::string("Command is not ready.")));
    EXPECT_EQ(Availability(registry, Id(L"scene.create"), 1),
              std::make_pair(2u, std::string("This action is not allowed.")));
    EXPECT_EQ(Availability(registry, desktopOnly, 3), std::make_pair(2u, std::string("This action is not allowed.")));
    EXPECT_EQ(Availability(registry, desktopOnly, 4), std::make_pair(0u, std::string()));
    // The handler was registered and reported as available just above, so a count of zero shows
    // that asking never invokes it.
    EXPECT_EQ(calls, 0);
}

TEST_F(CommandRegistryTest, TheLifecycleCommandsHaveHandlersOnceConstructed)
{
    // No test code registers these ids; the registry's constructor has to have done it.
    std::vector<std::uint32_t> ids = {RuntimeShutdownRequestId, RuntimeStartupCancelId};
    for (const std::uint32_t id : PlatformPermissionCommandIds())
    {
        ids.push_back(id);
    }
    for (const std::uint32_t id : ReleaseUpdateCommandIds())
    {
        ids.push_back(id);
    }
    // Two fixed ids plus the two lists must make 13, so the lists supply 11 between them. Adding
    // or removing a command in either list means changing this number.
    ASSERT_EQ(ids.size(), 13u);
    for (const std::uint32_t id : ids)
    {
        EXPECT_NE(FindCommandDescriptor(id), nullptr) << std::hex << id;
        EXPECT_EQ(Availability(registry, id, 4).first, 0u) << std::hex << id;
        EXPECT_TRUE(registry.CanExecuteWithoutPresentation(id)) << std::hex << id;
    }
    // Code 3 is the answer for an id that already has a handler, so the built-in shutdown handler
    // can't be replaced from outside.
    EXPECT_EQ(Take(registry.RegisterHandler(RuntimeShutdownRequestId, Succeeds())).first, 3u);
}

// Each refusal has its own code: 4 for an id outside the catalog, 1 for an empty handler of any of
// the three kinds, and 3 for an id already taken.
TEST_F(CommandRegistryTest, RegistrationRefusesUnknownIdsEmptyHandlersAndASecondHandler)
{
    const std::uint32_t id = Id(L"scene.clone");
    int first = 0;
    int second = 0;
    EXPECT_EQ(Take(registry.RegisterHandler(0xDEADBEEFu, Succeeds())),
              std::make_pair(4u, std::string("Command is not available.")));
    EXPECT_EQ(Take(registry.RegisterHandler(id, CommandRegistry::Handler())),
              std::make_pair(1u, std::string("Request could not be completed.")));
    EXPECT_EQ(Take(registry.RegisterProjectedHandler(id, CommandRegistry::ProjectedHandler())).first, 1u);
    EXPECT_EQ(Take(registry.RegisterNativeHandler(id, nullptr, nullptr)),
              std::make_pair(1u, std::string("Command callback cannot be empty.")));
    // Succeeds on the same id that was just refused three times, which shows that a rejected empty
    // handler doesn't occupy the slot.
    EXPECT_EQ(Take(registry.RegisterHandler(id, Succeeds(&first))).first, 0u);
    EXPECT_EQ(Take(registry.RegisterHandler(id, Succeeds(&second))),
              std::make_pair(3u, std::string("Command is already registered.")));
    // Running the command tells which handler was kept: the first counter moves to 1 and the
    // second stays at 0.
    EXPECT_EQ(Take(registry.Execute(Invocation(id))).code, 0u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

// Three situations give two answers: a plain handler yields true, while a native callback and a
// command with no handler both yield false.
TEST_F(CommandRegistryTest, APresentationFreeCommandHasAHandlerThatIsNotTheHosts)
{
    const std::uint32_t plain = Id(L"scene.clone");
    const std::uint32_t native = Id(L"settings.window.open");
    ASSERT_EQ(Take(registry.RegisterHandler(plain, Succeeds())).first, 0u);
    ASSERT_EQ(
        Take(registry.RegisterNativeHandler(
                 native, [](void*, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult*) {}, nullptr))
            .first,
        0u);
    EXPECT_TRUE(registry.CanExecuteWithoutPresentation(plain));
    EXPECT_FALSE(registry.CanExecuteWithoutPresentation(native));
    EXPECT_FALSE(registry.CanExecuteWithoutPresentation(Id(L"scene.create")));
}

TEST_F(CommandRegistryTest, TheProjectionReachesProjectedHandlersAndPlainExecutionPassesTheDefault)
{
    const std::uint32_t id = Id(L"scene.clone");
    // Starts empty so that a handler that never ran can be told from one that received a default
    // projection.
    std::optional<CommandResponseProjection> seen;
    ASSERT_EQ(Take(registry.RegisterProjectedHandler(
                       id,
                       [&](const OrvexAutomationCommandInvocation&, const CommandResponseProjection& projection)
                       {
                           seen = projection;
                           return MakeCommandResult(0, 0, {});
                       }))
                  .first,
              0u);
    CommandResponseProjection paged;
    paged.paged = true;
    paged.offset = 5;
    paged.limit = 7;
    Take(registry.ExecuteWithProjection(Invocation(id), paged));
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->paged);
    EXPECT_EQ(seen->offset, 5u);
    EXPECT_EQ(seen->limit, 7u);
    // The handler overwrites seen on each run, so the earlier paged flag and limit of 7 must be
    // replaced by false and 0 when no projection is given.
    Take(registry.Execute(Invocation(id)));
    EXPECT_FALSE(seen->paged);
    EXPECT_EQ(seen->limit, 0u);
}

// A gate a handler waits at until the test opens it.
class Gate
{
public:
    // Announces the arrival, then blocks until Open. The wait releases the mutex, which lets the
    // test thread read arrived_ and later set open_. The 60 second limit keeps a failed test from
    // leaving the handler blocked for good.
    void Arrive()
    {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        signal_.notify_all();
        signal_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
    }
    bool WaitForArrival()
    {
        std::unique_lock lock(mutex_);
        // Returns the state of arrived_, so it is true at once if the handler got here first and
        // false if 60 seconds pass without it.
        return signal_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_; });
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        // Both waits share one condition variable, and each tests its own flag, so waking everyone
        // is harmless and no waiter is missed.
        signal_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool arrived_ = false;
    bool open_ = false;
};

// One thread is parked inside the handler while the test thread calls the registry again. This
// makes the overlap certain without relying on sleeps.
TEST_F(CommandRegistryTest, ASecondExecutionOfARunningNonConcurrentCommandIsRefusedAtOnce)
{
    const std::uint32_t id = Id(L"recording.start");
    // The test means nothing unless the catalog marks this command as non-concurrent, so that is
    // confirmed first.
    ASSERT_NE(FindCommandDescriptor(id)->flags & ORVEX_AUTOMATION_COMMAND_NON_CONCURRENT, 0u);
    Gate gate;
    bool gated = true;
    ASSERT_EQ(Take(registry.RegisterHandler(id,
                                            [&](const OrvexAutomationCommandInvocation&)
                                            {
                                                if (gated)
                                                {
                                                    // Cleared before waiting, so only the first run
                                                    // stops at the gate and the later run at the end of
                                                    // the test passes straight through.
                                                    gated = false;
                                                    gate.Arrive();
                                                }
                                                return MakeCommandResult(0, 0, {});
                                            }))
                  .first,
              0u);
    std::optional<ResultText> first;
    std::thread running([&] { first = Take(registry.Execute(Invocation(id))); });
    // Without this wait the second call could reach the registry before the first one had started,
    // and would then be accepted.
    ASSERT_TRUE(gate.WaitForArrival());
    const ResultText refused = Take(registry.Execute(Invocation(id)));
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, "A non-concurrent command execution is already active.");
    EXPECT_EQ(Availability(registry, id, 4),
              std::make_pair(3u, std::string("A non-concurrent command execution is already active.")));
    gate.Open();
    // The other thread writes first, so it may be read only after the join.
    running.join();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->code, 0u);
    // Success here shows that the finished run gave up its claim on the command.
    EXPECT_EQ(Take(registry.Execute(Invocation(id))).code, 0u);
    EXPECT_EQ(Availability(registry, id, 4).first, 0u);
}

TEST_F(CommandRegistryTest, AThrowingHandlerFailsItsExecutionAndLeavesTheCountBalanced)
{
    const std::uint32_t id = Id(L"stream.start");
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which doesn't match a handler returning a result.
    ASSERT_EQ(Take(registry.RegisterHandler(id,
                                            [](const OrvexAutomationCommandInvocation&) -> OrvexAutomationCommandResult
                                            { throw std::runtime_error("boom"); }))
                  .first,
              0u);
    // Two rounds are needed: if the exception left a non-concurrent command counted as running,
    // the second round would answer 1 instead of 4. The fixed message also shows that the text
    // "boom" isn't passed to the caller.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const ResultText result = Take(registry.Execute(Invocation(id)));
        EXPECT_EQ(result.code, 4u);
        EXPECT_EQ(result.message, "Command could not be completed.");
    }
    EXPECT_EQ(Availability(registry, id, 4).first, 0u);
}

// A non-zero option ends the call with code 3 before the handler runs. The availability answer of
// 0 and the normal run afterwards show that this early exit leaves nothing counted as active.
TEST_F(CommandRegistryTest, ACanceledNonConcurrentInvocationLeavesTheCountBalanced)
{
    const std::uint32_t id = Id(L"stream.start");
    ASSERT_EQ(Take(registry.RegisterHandler(id, Succeeds())).first, 0u);
    OrvexAutomationCommandInvocation canceled = Invocation(id);
    canceled.option = 1;
    EXPECT_EQ(Take(registry.Execute(canceled)).code, 3u);
    EXPECT_EQ(Availability(registry, id, 4).first, 0u);
    EXPECT_EQ(Take(registry.Execute(Invocation(id))).code, 0u);
}

// What a handler's captured state sees of the registry while the registry goes.
struct ShutdownObservation
{
    ResultText desktop;
    ResultText lowOrigin;
    std::pair<std::uint32_t, std::string> availability;
    std::pair<std::uint32_t, std::string> lowOriginAvailability;
    std::pair<std::uint32_t, std::string> registration;
    // Starts at true, the opposite of the expected answer, so the final check can't pass on an
    // untouched default.
    bool presentationFree = true;
    bool observed = false;
};

// Does its work in the destructor. Captured by a handler, it is destroyed when the registry
// releases that handler, and so calls back into a registry that is itself being destroyed.
class ShutdownProbe
{
public:
    ShutdownProbe(CommandRegistry& registry, ShutdownObservation& observation)
        : registry_(registry), observation_(observation)
    {
    }
    ~ShutdownProbe()
    {
        const std::uint32_t desktopOnly = Id(L"source.pdfDocument.inspect");
        observation_.desktop = Take(registry_.Execute(Invocation(desktopOnly, 4)));
        observation_.lowOrigin = Take(registry_.Execute(Invocation(desktopOnly, 3)));
        observation_.availability = Availability(registry_, desktopOnly, 4);
        observation_.lowOriginAvailability = Availability(registry_, desktopOnly, 3);
        // Uses a command that has no handler, so the refusal can't be the one for an id already
        // registered.
        observation_.registration = Take(registry_.RegisterHandler(Id(L"scene.create"), Succeeds()));
        observation_.presentationFree = registry_.CanExecuteWithoutPresentation(desktopOnly);
        observation_.observed = true;
    }

private:
    CommandRegistry& registry_;
    ShutdownObservation& observation_;
};

TEST(CommandRegistryShutdown, CallsDuringDestructionHearThatCommandsAreShuttingDown)
{
    // Declared outside the inner block because the probe writes to it while the registry is being
    // destroyed at the end of that block.
    ShutdownObservation observation;
    {
        CommandRegistry registry{OrvexRuntimeHandle{}};
        // Copies of the handler share this one probe, so its destructor runs once, when the last
        // copy goes.
        auto probe = std::make_shared<ShutdownProbe>(registry, observation);
        ASSERT_EQ(Take(registry.RegisterHandler(Id(L"source.pdfDocument.inspect"),
                                                [probe](const OrvexAutomationCommandInvocation&)
                                                { return MakeCommandResult(0, 0, {}); }))
                      .first,
                  0u);
        // Drops the test's own reference, leaving the registered handler as the owner that decides
        // when the probe is destroyed.
        probe.reset();
    }
    // Stops here if the probe never ran, since the remaining checks would then only compare
    // default values.
    ASSERT_TRUE(observation.observed);
    EXPECT_EQ(observation.desktop.code, 1u);
    EXPECT_EQ(observation.desktop.lifecycle, 3u);
    EXPECT_EQ(observation.desktop.message, "Commands are shutting down.");
    // Execution checks the origin before it looks at the shutdown; availability the other way round.
    EXPECT_EQ(observation.lowOrigin.code, 1u);
    // Both refused executions carry code 1, so the lifecycle value tells them apart: 3 for the
    // shutdown and 0 for the origin.
    EXPECT_EQ(observation.lowOrigin.lifecycle, 0u);
    EXPECT_EQ(observation.lowOrigin.message, "This action is not allowed.");
    EXPECT_EQ(observation.availability, std::make_pair(4u, std::string("Commands are shutting down.")));
    EXPECT_EQ(observation.lowOriginAvailability, std::make_pair(4u, std::string("Commands are shutting down.")));
    // Registration has its own shutdown code, 6, where availability uses 4 and execution uses 1
    // with lifecycle 3.
    EXPECT_EQ(observation.registration, std::make_pair(6u, std::string("Commands are shutting down.")));
    EXPECT_FALSE(observation.presentationFree);
}

} // namespace
