#pragma once

// Helpers of the automation interface tests: records read and freed through the
// library's own disposes, invocations built as a host builds them, and a fixture with
// a live runtime and the command registry created for it.

#include "orvex/automation/automation.h"
#include "orvex/runtime/lifecycle.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace OrvexAutomationAbiTest
{

inline std::string Ascii(const OrvexAutomationChar16* data, std::uint64_t length)
{
    std::string text;
    for (std::uint64_t index = 0; index < length; ++index)
    {
        text.push_back(data[index] < 0x80 ? static_cast<char>(data[index]) : '?');
    }
    return text;
}

inline std::string Ascii(const OrvexAutomationOwnedString& text)
{
    return text.data == nullptr ? std::string() : Ascii(text.data, text.length);
}

inline std::string Ascii(const OrvexAutomationChar16* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
    {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

struct Status
{
    std::uint32_t code = 0;
    std::string message;
};

inline Status Take(OrvexAutomationStatus status)
{
    Status taken{status.code, Ascii(status.message)};
    orvex_automation_status_dispose(&status);
    return taken;
}

struct Result
{
    std::uint32_t code = 0;
    std::uint32_t lifecycle = 0;
    std::string message;
    std::uint32_t dataKind = 0;
    std::string data;
};

inline Result Take(OrvexAutomationCommandResult& result)
{
    Result taken{result.code, result.lifecycle, Ascii(result.message), result.dataKind, Ascii(result.data)};
    orvex_automation_result_dispose(&result);
    return taken;
}

inline OrvexAutomationCommandInvocation Invocation(std::uint32_t commandId, std::uint32_t origin = 4,
                                                   std::uint32_t payloadKind = 0)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = commandId;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = payloadKind;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = origin;
    return invocation;
}

template <typename Value> void WriteAt(OrvexAutomationCommandInvocation& invocation, std::size_t offset, Value value)
{
    std::memcpy(invocation.payload.record.bytes + offset, &value, sizeof(Value));
}

inline OrvexAutomationCommandResult EmptyResult()
{
    OrvexAutomationCommandResult result{};
    result.size = sizeof(result);
    return result;
}

inline OrvexAutomationCreateArgs CreateArgs(OrvexRuntimeHandle runtime)
{
    OrvexAutomationCreateArgs args{};
    args.size = sizeof(args);
    args.runtime = runtime;
    return args;
}

// A live runtime (over a database of its own) and the registry created for it; both
// are destroyed afterwards, the registry first.
class AutomationRegistry : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        const OrvexAutomationCreateArgs args = CreateArgs(runtime);
        const Status created = Take(orvex_automation_create(&args, &automation));
        ASSERT_EQ(created.code, 0u) << created.message;
    }

    void TearDown() override
    {
        if (automation.id != 0)
        {
            EXPECT_EQ(Take(orvex_automation_destroy(&automation)).code, 0u);
        }
        LifecycleRuntime::TearDown();
    }

    std::uint32_t Id(const char16_t* name)
    {
        std::uint32_t id = 0;
        const Status status = Take(orvex_automation_command_id_from_name(automation, name, &id));
        EXPECT_EQ(status.code, 0u) << Ascii(name);
        return id;
    }

    Result Execute(const OrvexAutomationCommandInvocation& invocation)
    {
        OrvexAutomationCommandResult result = EmptyResult();
        const Status status = Take(orvex_automation_execute(automation, &invocation, &result));
        EXPECT_EQ(status.code, 0u) << status.message;
        return Take(result);
    }

    OrvexAutomationHandle automation{};
};

} // namespace OrvexAutomationAbiTest
