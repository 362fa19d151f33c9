// The handle of the one command registry: creation, destruction and resolution.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{

using namespace OrvexAutomationAbiTest;

TEST(AutomationInterface, SpeaksVersion0x00020080)
{
    EXPECT_EQ(orvex_automation_abi_version(), 0x00020080u);
    EXPECT_EQ(orvex_automation_abi_version(), ORVEX_AUTOMATION_ABI_VERSION);
}

bool Same(const OrvexAutomationHandle& left, const OrvexAutomationHandle& right)
{
    return std::memcmp(&left, &right, sizeof(left)) == 0;
}

// Ids count per process, so the first ones are only seen in a fresh process.
int FirstHandlesOfAProcess()
{
    OrvexLifecycleTest::DatabaseFolder database;
    OrvexLifecycleTest::HostArguments arguments({database.DatabaseArgument()});
    const OrvexRuntimeCreateArgs runtimeArgs = arguments.Record();
    OrvexRuntimeHandle runtime{};
    if (OrvexLifecycleTest::Code(orvex_runtime_create(&runtimeArgs, &runtime)) != 0)
    {
        return 10;
    }
    const OrvexAutomationCreateArgs args = CreateArgs(runtime);
    OrvexAutomationHandle first{};
    if (Take(orvex_automation_create(&args, &first)).code != 0)
    {
        return 11;
    }
    if (first.id != 1 || first.generation != 1 || first.kind != 1 || first.reserved != 0)
    {
        return 12;
    }
    // A second registry while one is live: code 3, the output untouched.
    OrvexAutomationHandle second;
    std::memset(&second, 0xAB, sizeof(second));
    OrvexAutomationHandle untouched = second;
    const Status refused = Take(orvex_automation_create(&args, &second));
    if (refused.code != 3 || refused.message != "Request could not be completed." || !Same(second, untouched))
    {
        return 13;
    }
    if (Take(orvex_automation_destroy(&first)).code != 0 || !Same(first, OrvexAutomationHandle{}))
    {
        return 14;
    }
    OrvexAutomationHandle next{};
    if (Take(orvex_automation_create(&args, &next)).code != 0 || next.id != 2 || next.generation != 1)
    {
        return 15;
    }
    if (Take(orvex_automation_destroy(&next)).code != 0)
    {
        return 16;
    }
    OrvexLifecycleTest::Code(orvex_runtime_destroy(&runtime));
    if (OrvexLifecycleTest::Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)) != 0)
    {
        return 17;
    }
    return 0;
}

TEST(AutomationHandles, TheFirstRegistryOfAProcessIsId1AndIdsAreNeverReused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstHandlesOfAProcess()), testing::ExitedWithCode(0), "");
}

using AutomationHandleTest = AutomationRegistry;

TEST_F(AutomationHandleTest, DestroyingTwiceFindsTheHandleStaleTheSecondTime)
{
    OrvexAutomationHandle copy = automation;
    ASSERT_EQ(Take(orvex_automation_destroy(&automation)).code, 0u);
    EXPECT_TRUE(Same(automation, OrvexAutomationHandle{}));
    const Status second = Take(orvex_automation_destroy(&copy));
    EXPECT_EQ(second.code, 5u);
    EXPECT_EQ(second.message, "Request could not be completed.");
    OrvexAutomationHandle zero{};
    EXPECT_EQ(Take(orvex_automation_destroy(&zero)).code, 5u);
    EXPECT_EQ(Take(orvex_automation_destroy(nullptr)).code, 1u);

    // A destroyed handle stays stale for every other export.
    std::uint32_t count = 0;
    const Status stale = Take(orvex_automation_get_command_count(copy, &count));
    EXPECT_EQ(stale.code, 5u);
    EXPECT_EQ(stale.message, "Request could not be completed.");
    EXPECT_EQ(count, 0u);
}

TEST_F(AutomationHandleTest, AHandleOfTheWrongShapeOrGenerationIsRefused)
{
    std::uint32_t count = 0;
    OrvexAutomationHandle otherKind = automation;
    otherKind.kind = 2;
    EXPECT_EQ(Take(orvex_automation_get_command_count(otherKind, &count)).code, 1u);
    OrvexAutomationHandle otherGeneration = automation;
    otherGeneration.generation = 2;
    EXPECT_EQ(Take(orvex_automation_get_command_count(otherGeneration, &count)).code, 5u);
    OrvexAutomationHandle noId = automation;
    noId.id = 0;
    EXPECT_EQ(Take(orvex_automation_get_command_count(noId, &count)).code, 1u);
    EXPECT_EQ(count, 0u);
    // Destroy does not look at the kind.
    OrvexAutomationHandle destroyable = automation;
    destroyable.kind = 9;
    EXPECT_EQ(Take(orvex_automation_destroy(&destroyable)).code, 0u);
    automation = OrvexAutomationHandle{};
}

TEST_F(AutomationHandleTest, RecordsAreCheckedBeforeTheHandle)
{
    OrvexAutomationHandle stale = automation;
    stale.generation = 7;
    OrvexAutomationCommandDescriptor descriptor{};
    EXPECT_EQ(Take(orvex_automation_get_command_descriptor(stale, 0, &descriptor)).code, 1u);
    descriptor.size = sizeof(descriptor);
    EXPECT_EQ(Take(orvex_automation_get_command_descriptor(stale, 0, &descriptor)).code, 5u);
    EXPECT_EQ(Take(orvex_automation_get_command_count(stale, nullptr)).code, 1u);
}

TEST_F(AutomationHandleTest, CreationChecksItsArgumentsAndTheRuntimeHandle)
{
    ASSERT_EQ(Take(orvex_automation_destroy(&automation)).code, 0u);
    OrvexAutomationHandle handle{};
    OrvexAutomationCreateArgs args = CreateArgs(runtime);
    EXPECT_EQ(Take(orvex_automation_create(nullptr, &handle)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_create(&args, nullptr)).code, 1u);
    args.size = 32;
    EXPECT_EQ(Take(orvex_automation_create(&args, &handle)).code, 1u);
    args = CreateArgs(runtime);
    args.flags = 1;
    EXPECT_EQ(Take(orvex_automation_create(&args, &handle)).code, 1u);
    args = CreateArgs(runtime);
    args.runtime.kind = 4;
    EXPECT_EQ(Take(orvex_automation_create(&args, &handle)).code, 1u);
    args = CreateArgs(runtime);
    args.runtime.id += 1000;
    EXPECT_EQ(Take(orvex_automation_create(&args, &handle)).code, 5u);
    EXPECT_EQ(handle.id, 0u);
    // The runtime's own handle still creates one.
    args = CreateArgs(runtime);
    EXPECT_EQ(Take(orvex_automation_create(&args, &automation)).code, 0u);
    EXPECT_NE(automation.id, 0u);
}

} // namespace
