// Execution, availability and native handler registration through the exports.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace OrvexAutomationAbiTest;

using AutomationExecuteTest = AutomationRegistry;

TEST_F(AutomationExecuteTest, RefusesInvocationsOutsideTheContractAndLeavesTheResultUntouched)
{
    const std::uint32_t scene = Id(u"scene.clone");
    const std::uint32_t password = Id(u"guest.room.password.read");
    struct Case
    {
        const char* what;
        OrvexAutomationCommandInvocation invocation;
    };
    std::vector<Case> cases;
    cases.push_back({"the guest room password", Invocation(password, 4, 32)});
    cases.push_back({"a tools command payload", Invocation(scene, 4, 59)});
    cases.push_back({"a transition trigger payload", Invocation(scene, 4, 64)});
    cases.push_back({"origin 0", Invocation(scene, 0)});
    cases.push_back({"origin 5", Invocation(scene, 5)});
    cases.push_back({"an invocation of another size", [&]
                     {
                         auto i = Invocation(scene);
                         i.size = 1316;
                         return i;
                     }()});
    cases.push_back({"a payload of another size", [&]
                     {
                         auto i = Invocation(scene);
                         i.payload.size = 1264;
                         return i;
                     }()});
    cases.push_back({"a context of another size", [&]
                     {
                         auto i = Invocation(scene);
                         i.context.size = 24;
                         return i;
                     }()});
    for (const Case& entry : cases)
    {
        OrvexAutomationCommandResult result = EmptyResult();
        result.code = 99;
        const Status status = Take(orvex_automation_execute(automation, &entry.invocation, &result));
        EXPECT_EQ(status.code, 1u) << entry.what;
        EXPECT_EQ(status.message, "Request could not be completed.") << entry.what;
        EXPECT_EQ(result.code, 99u) << entry.what;
        EXPECT_EQ(result.message.data, nullptr) << entry.what;
    }
    OrvexAutomationCommandResult wrongSize = EmptyResult();
    wrongSize.size = 140;
    const OrvexAutomationCommandInvocation valid = Invocation(scene);
    EXPECT_EQ(Take(orvex_automation_execute(automation, &valid, &wrongSize)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_execute(automation, nullptr, &wrongSize)).code, 1u);
}

TEST_F(AutomationExecuteTest, DispatchesWithTheRegistrysRefusals)
{
    const Result unknown = Execute(Invocation(0xDEADBEEFu));
    EXPECT_EQ(unknown.code, 2u);
    EXPECT_EQ(unknown.message, "Command is not available.");
    const Result notReady = Execute(Invocation(Id(u"scene.clone")));
    EXPECT_EQ(notReady.code, 2u);
    EXPECT_EQ(notReady.message, "Command is not ready.");
    const Result notAllowed = Execute(Invocation(Id(u"platform.permissions.list"), 3));
    EXPECT_EQ(notAllowed.code, 1u);
    EXPECT_EQ(notAllowed.message, "This action is not allowed.");
}

TEST_F(AutomationExecuteTest, AvailabilityChecksItsRecordsThenAnswers)
{
    OrvexAutomationCommandContext context{};
    context.size = sizeof(context);
    context.origin = 4;
    OrvexAutomationCommandAvailability availability{};
    availability.size = sizeof(availability);
    ASSERT_EQ(
        Take(orvex_automation_query_availability(automation, &context, Id(u"runtime.shutdown.request"), &availability))
            .code,
        0u);
    EXPECT_EQ(availability.code, 0u);
    EXPECT_EQ(availability.available, 1u);
    orvex_automation_availability_dispose(&availability);
    EXPECT_EQ(availability.code, 1u);
    ASSERT_EQ(Take(orvex_automation_query_availability(automation, &context, Id(u"scene.clone"), &availability)).code,
              0u);
    EXPECT_EQ(availability.code, 1u);
    EXPECT_EQ(Ascii(availability.message), "Command is not ready.");
    orvex_automation_availability_dispose(&availability);
    orvex_automation_availability_dispose(nullptr);

    for (const std::uint32_t origin : {0u, 5u})
    {
        context.origin = origin;
        const Status refused = Take(orvex_automation_query_availability(automation, &context, 1, &availability));
        EXPECT_EQ(refused.code, 1u);
        EXPECT_EQ(refused.message, "Request could not be completed.");
    }
    context.origin = 4;
    availability.size = 72;
    EXPECT_EQ(Take(orvex_automation_query_availability(automation, &context, 1, &availability)).code, 1u);
}

struct HostRecord
{
    int calls = 0;
    std::uint32_t origin = 0;
};

void HostOpensWindow(void* user, const OrvexAutomationCommandInvocation* invocation,
                     OrvexAutomationCommandResult* result)
{
    auto* record = static_cast<HostRecord*>(user);
    ++record->calls;
    record->origin = invocation->context.origin;
    static const OrvexAutomationChar16 message[] = u"Settings opened.";
    result->code = 0;
    result->message.data = message;
    result->message.length = 16;
}

TEST_F(AutomationExecuteTest, RunsTheHostsNativeHandlers)
{
    HostRecord host;
    const std::uint32_t settings = Id(u"settings.window.open");
    EXPECT_EQ(Take(orvex_automation_register_native_handler(automation, settings, HostOpensWindow, &host, 1)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_register_native_handler(automation, settings, nullptr, &host, 0)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_register_native_handler(automation, 0xDEADBEEFu, HostOpensWindow, &host, 0)).code,
              4u);
    ASSERT_EQ(Take(orvex_automation_register_native_handler(automation, settings, HostOpensWindow, &host, 0)).code, 0u);
    EXPECT_EQ(Take(orvex_automation_register_native_handler(automation, settings, HostOpensWindow, &host, 0)).code, 3u);

    OrvexAutomationCommandInvocation invocation = Invocation(settings, 4, 6);
    WriteAt<std::uint32_t>(invocation, 0, 1264);
    WriteAt<std::uint32_t>(invocation, 4, 185);
    const Result opened = Execute(invocation);
    EXPECT_EQ(opened.code, 0u);
    EXPECT_EQ(opened.message, "Settings opened.");
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(host.origin, 4u);
    WriteAt<std::uint32_t>(invocation, 1116, 1);
    const Result refused = Execute(invocation);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, "The workspace window request is invalid.");
    EXPECT_EQ(host.calls, 1);
}

} // namespace
