#pragma once

// Helpers of the lifecycle tests: statuses read and freed in one step, host
// argument vectors, and a runtime that each test creates over a database of its
// own and always destroys and drains, since a process holds one runtime at a time.

#include "orvex/runtime/lifecycle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace OrvexLifecycleTest
{

struct Outcome
{
    std::uint32_t code = 0;
    std::u16string message;
    std::uint32_t category = 0;
    std::uint32_t severity = 0;
    std::uint32_t recoverability = 0;
};

inline Outcome Take(OrvexRuntimeStatus status)
{
    Outcome outcome;
    outcome.code = status.code;
    if (status.message.data != nullptr)
    {
        outcome.message.assign(status.message.data, status.message.length);
    }
    outcome.category = status.category;
    outcome.severity = status.severity;
    outcome.recoverability = status.recoverability;
    orvex_runtime_status_dispose(&status);
    return outcome;
}

inline std::uint32_t Code(OrvexRuntimeStatus status)
{
    return Take(status).code;
}

inline std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// UTF-16 arguments and the pointer vector a create record points at.
class HostArguments
{
public:
    explicit HostArguments(std::vector<std::string> values)
    {
        for (const std::string& value : values)
        {
            texts.push_back(U16(value));
        }
        for (const std::u16string& text : texts)
        {
            pointers.push_back(text.c_str());
        }
    }

    OrvexRuntimeCreateArgs Record() const
    {
        OrvexRuntimeCreateArgs args{};
        args.size = sizeof(args);
        args.argumentCount = static_cast<std::uint32_t>(pointers.size());
        args.arguments = pointers.empty() ? nullptr : pointers.data();
        return args;
    }

private:
    std::vector<std::u16string> texts;
    std::vector<const OrvexRuntimeChar16*> pointers;
};

// A temporary folder for the test's workspace database, removed afterwards.
class DatabaseFolder
{
public:
    DatabaseFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-lifecycle-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            folder = pattern;
        }
    }
    ~DatabaseFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

    std::string Folder() const { return folder.string(); }
    std::string DatabaseArgument() const { return "--orvex-core-db=" + (folder / "core.db").string(); }

private:
    std::filesystem::path folder;
};

inline bool IsZero(const OrvexRuntimeHandle& handle)
{
    return handle.id == 0 && handle.generation == 0 && handle.kind == 0 && handle.reserved == 0;
}

// Creates the runtime in SetUp; TearDown destroys what is still live and requires
// the drain to finish cleanly, so the next test can create its own.
class LifecycleRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostArguments arguments({database.DatabaseArgument()});
        const OrvexRuntimeCreateArgs args = arguments.Record();
        ASSERT_EQ(Code(orvex_runtime_create(&args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    void TearDown() override
    {
        if (!IsZero(runtime))
        {
            Code(orvex_runtime_destroy(&runtime));
        }
        EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    DatabaseFolder database;
    OrvexRuntimeHandle runtime{};
};

} // namespace OrvexLifecycleTest
