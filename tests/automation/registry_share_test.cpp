// The registry's last share dropped on one of its own worker threads: the shutdown,
// which joins those threads, must run elsewhere.

#include "automation/src/CommandRegistry.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

namespace
{

using namespace Orvex::Native::Automation;

struct Sentinel
{
    explicit Sentinel(std::promise<void>* promise) : gone(promise) {}
    Sentinel(const Sentinel&) = delete;
    Sentinel& operator=(const Sentinel&) = delete;
    ~Sentinel() { gone->set_value(); }
    std::promise<void>* gone;
};

void DropTheLastShareOnALaneAndWaitForTheShutdown()
{
    std::promise<void> gone;
    std::future<void> shutdownDone = gone.get_future();
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    {
        // The worker is the registry's member; the runtime handle is only kept.
        std::shared_ptr<CommandRegistry> registry = CommandRegistry::CreateShared(OrvexRuntimeHandle{1, 1, 1, 0});
        // The handler table goes last in the shutdown, so the sentinel tells that the
        // whole shutdown ran.
        const auto sentinel = std::make_shared<Sentinel>(&gone);
        const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(L"source.show");
        if (descriptor == nullptr)
        {
            std::_Exit(3);
        }
        OrvexAutomationStatus status =
            registry->RegisterHandler(descriptor->id, [sentinel](const OrvexAutomationCommandInvocation&)
                                      { return OrvexAutomationCommandResult{}; });
        DisposeStatus(status);
        std::uint64_t id = 0;
        TallyOperations& operations = registry->Operations();
        status = operations.Begin(
            [share = registry, opened]() mutable
            {
                opened.wait();
                return TallyOperations::Outcome{};
            },
            id, 1, nullptr, {}, 1);
        DisposeStatus(status);
    }
    open.set_value();
    if (shutdownDone.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        std::_Exit(2);
    }
    std::_Exit(0);
}

TEST(RegistryShare, TheLastShareDroppedOnALaneThreadShutsTheRegistryDownOnAnotherThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DropTheLastShareOnALaneAndWaitForTheShutdown(), testing::ExitedWithCode(0), "");
}

} // namespace
