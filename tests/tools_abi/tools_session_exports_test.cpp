// The tools session through the shared library as a host drives it: the handles a
// fresh process hands out, and a second create that must leave the live session's
// journal alone.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/tools.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using namespace OrvexToolsAbiTest;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class ToolsSessionExportsTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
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

    Outcome Create(OrvexToolsHandle& handle)
    {
        OrvexToolsCreateArgs args{};
        args.size = sizeof(args);
        args.runtime = runtime;
        return Take(orvex_tools_create(&args, &handle));
    }

    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    OrvexToolsHandle tools{};
};

TEST(ToolsSessionExports, TheInterfaceVersionIs131089)
{
    EXPECT_EQ(orvex_tools_abi_version(), 131089u);
}

TEST_F(ToolsSessionExportsTest, AFreshProcessHandsOutSessionOneAndAfterADrainSessionTwoOfTheNextGeneration)
{
    // Ids and generations are process-wide: the first ones only show in a process of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OrvexToolsHandle first{};
            if (Create(first).code != OrvexToolsStatusOk || first.id != 1 || first.generation != 1 || first.kind != 1)
            {
                std::exit(2);
            }
            if (Take(orvex_tools_destroy(&first)).code != OrvexToolsStatusOk ||
                Take(orvex_tools_drain_shutdown(ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT)).code != OrvexToolsStatusOk)
            {
                std::exit(3);
            }
            OrvexToolsHandle second{};
            if (Create(second).code != OrvexToolsStatusOk || second.id != 2 || second.generation != 2 ||
                second.kind != 1)
            {
                std::exit(4);
            }
            Take(orvex_tools_destroy(&second));
            std::exit(Take(orvex_tools_drain_shutdown(ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT)).code == 0 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ToolsSessionExportsTest, ASecondCreateIsRefusedBeforeItCouldRewriteTheLiveSessionsJournal)
{
    ASSERT_EQ(Create(tools).code, OrvexToolsStatusOk);
    // What the live session last wrote: a document whose job is queued.
    const fs::path journal = dataHome.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
    std::string line = "D\t61\t\t1\t2";
    for (int field = 5; field < 47; ++field)
    {
        const bool text = field <= 9 || field == 44 || field == 45;
        line += text ? std::string("\t") : std::string("\t0");
    }
    const std::string written = "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1\nschema=10\nnextDocumentSequence=1\n"
                                "nextJobId=2\n" +
                                line + "\n";
    fs::create_directories(journal.parent_path());
    std::ofstream(journal, std::ios::binary) << written;

    OrvexToolsHandle second{};
    const Outcome refused = Create(second);
    EXPECT_EQ(refused.code, OrvexToolsStatusConflict);
    EXPECT_EQ(refused.message, u"Only one active tools session is permitted.");
    EXPECT_EQ(second.id, 0u);
    // The queued document was not turned into an interrupted one, and no temporary
    // file of a second store is left beside it.
    EXPECT_EQ(ReadText(journal), written);
    EXPECT_FALSE(fs::exists(fs::path(journal.string() + ".tmp")));

    // The live session goes on as before.
    EXPECT_EQ(Take(orvex_tools_destroy(&tools)).code, OrvexToolsStatusOk);
}

} // namespace
