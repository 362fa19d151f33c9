// Every runtime interface test process gets an application data root of its own, so
// that a runtime created with the default tables (whose operations service writes its
// log and reports below the application data folder) never writes below the user's
// home. Tests that need a particular root set XDG_DATA_HOME themselves and put this
// one back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace
{

class PrivateDataRoot : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-abi-data-XXXXXX").string();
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
    std::filesystem::path root_;
};

testing::Environment* const kPrivateDataRoot = testing::AddGlobalTestEnvironment(new PrivateDataRoot);

} // namespace
