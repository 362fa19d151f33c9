#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <stdlib.h>

namespace Orvex::Tests
{

// Gives the whole test program an application data root of its own below the temporary
// folder (XDG_DATA_HOME), removed at the end, so that nothing a runtime writes below the
// application data folder lands in the user's home. Tests that need a particular root
// set XDG_DATA_HOME themselves and put this one back.
class PrivateDataRoot : public testing::Environment
{
public:
    explicit PrivateDataRoot(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string prefix_;
    std::filesystem::path root_;
};

// Registers the root once per program; call it from one source file of the program.
inline testing::Environment* RegisterPrivateDataRoot(const char* prefix)
{
    return testing::AddGlobalTestEnvironment(new PrivateDataRoot(prefix));
}

} // namespace Orvex::Tests
