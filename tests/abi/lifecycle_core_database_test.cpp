// Creation opens the workspace the command line names; a file that is not a
// workspace fails creation with the workspace data status.

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

using namespace OrvexLifecycleTest;

namespace
{

// Checks what creation does with core.db, the file that the database argument names. Random bytes
// there make creation fail and must survive it unchanged, while in a fresh folder creation
// succeeds and leaves the file behind. Both tests end with a drain without limit, because a
// process holds one runtime at a time and a destroyed one blocks the next create until it is
// drained.
TEST(LifecycleCoreDatabase, AFileThatIsNoWorkspaceFailsCreation)
{
    DatabaseFolder folder;
    const std::filesystem::path database = std::filesystem::path(folder.Folder()) / "core.db";
    std::vector<char> noise(4096);
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (char& byte : noise)
    {
        byte = static_cast<char>(random());
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // creation opens the file.
    std::ofstream(database, std::ios::binary).write(noise.data(), static_cast<std::streamsize>(noise.size()));

    HostArguments arguments({folder.DatabaseArgument()});
    const OrvexRuntimeCreateArgs args = arguments.Record();
    OrvexRuntimeHandle runtime{};
    const Outcome created = Take(orvex_runtime_create(&args, &runtime));
    EXPECT_EQ(created.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(created.message, u"OrvexStudio could not open the workspace data. Open diagnostic reports for details.");
    // Reached only if creation wrongly succeeded; a runtime left alive would make later creates in
    // this process fail too.
    if (!IsZero(runtime))
    {
        Code(orvex_runtime_destroy(&runtime));
    }
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The file was left as it was.
    std::ifstream in(database, std::ios::binary);
    const std::vector<char> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, noise);
}

TEST(LifecycleCoreDatabase, CreationMakesTheNamedWorkspace)
{
    DatabaseFolder folder;
    HostArguments arguments({folder.DatabaseArgument()});
    const OrvexRuntimeCreateArgs args = arguments.Record();
    OrvexRuntimeHandle runtime{};
    ASSERT_EQ(Code(orvex_runtime_create(&args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.Folder()) / "core.db"));
    Code(orvex_runtime_destroy(&runtime));
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
