#pragma once

// What the tools interface tests share: statuses read and freed in one step, owned
// texts read as UTF-16, records made with their size set, and a tools session over a
// runtime of the test's own.

#include "orvex/tools/tools.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace OrvexToolsAbiTest
{

struct Outcome
{
    std::uint32_t code = 0;
    std::u16string message;
};

inline Outcome Take(OrvexToolsStatus status)
{
    Outcome outcome{status.code, {}};
    if (status.message.data != nullptr)
    {
        outcome.message.assign(status.message.data, status.message.length);
    }
    orvex_tools_status_dispose(&status);
    return outcome;
}

inline std::u16string Text(const OrvexToolsOwnedString& text)
{
    return text.data == nullptr ? std::u16string() : std::u16string(text.data, text.length);
}

template <typename Record> Record Sized()
{
    Record record{};
    record.size = sizeof(Record);
    return record;
}

template <typename Record> bool IsAllZero(const Record& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t index = 0; index < sizeof(Record); ++index)
    {
        if (bytes[index] != 0)
        {
            return false;
        }
    }
    return true;
}

// A tools session created for every test, whose application data lies in a folder of
// the test's own; `stale` names no session. The session is destroyed and drained after
// the test, so the next one may create its own.
class ToolsSessionTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
        OrvexToolsCreateArgs args{};
        args.size = sizeof(args);
        args.runtime = runtime;
        ASSERT_EQ(Take(orvex_tools_create(&args, &tools)).code, OrvexToolsStatusOk);
        stale = OrvexToolsHandle{tools.id + 100, tools.generation, 1};
    }

    void TearDown() override
    {
        if (tools.id != 0)
        {
            Take(orvex_tools_destroy(&tools));
        }
        EXPECT_EQ(Take(orvex_tools_drain_shutdown(ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT)).code, OrvexToolsStatusOk);
        LifecycleRuntime::TearDown();
    }

    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    OrvexToolsHandle tools{};
    OrvexToolsHandle stale{};
};

} // namespace OrvexToolsAbiTest
