/*
 * Checks how session folders are brought to a comparable form and how two of them are judged to be
 * the same place. Both tests use real folders and symbolic links, because the answer for existing
 * paths comes from the file system. Paths that do not exist can only be compared as text, and
 * there case is ignored.
 */
#include "runtime/replay/ReplayFolders.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Orvex::Native::Replay
{
namespace
{

TEST(ReplaySessionPaths, TheComparableFormResolvesLinksAndDotsOfTheExistingPart)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path real = folder.Path() / "real";
    std::filesystem::create_directories(real / "session");
    std::filesystem::create_directory_symlink(real, folder.Path() / "link");
    // The temporary folder may itself be reached through a link, so the expected paths start from
    // its resolved form.
    const std::filesystem::path canonicalRoot = std::filesystem::canonical(folder.Path());

    // An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(NormalizeComparableReplaySessionPath({}), std::filesystem::path{});
    EXPECT_EQ(NormalizeComparableReplaySessionPath(folder.Path() / "link" / "session"),
              canonicalRoot / "real" / "session");
    // Neither "x" nor "new" exists: x and the dots after it cancel out, and the missing end is
    // kept on the resolved part.
    EXPECT_EQ(NormalizeComparableReplaySessionPath(folder.Path() / "real" / "." / "x" / ".." / "new"),
              canonicalRoot / "real" / "new");
    EXPECT_TRUE(NormalizeComparableReplaySessionPath("relative/session").is_absolute());
}

TEST(ReplaySessionPaths, TwoFoldersAreOnePlaceByFileOrElseByTextIgnoringCase)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path real = folder.Path() / "Real";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, folder.Path() / "link");
    std::filesystem::create_directories(folder.Path() / "real-other");

    struct Case
    {
        const char* name;
        std::filesystem::path a;
        std::filesystem::path b;
        bool same;
    };
    // An empty path is not the same place as anything, not even another empty path.
    const Case cases[] = {
        {"one folder", real, real, true},
        {"through a link", folder.Path() / "link", real, true},
        {"with a trailing separator", real / "", real, true},
        {"two existing folders", real, folder.Path() / "real-other", false},
        // Both exist and differ, so the file system answers: no text comparison.
        {"existing folders differing in case only", real, folder.Path() / "REAL", false},
        {"missing folders differing in case", folder.Path() / "Gone" / "Session", folder.Path() / "gone" / "session",
         true},
        {"missing folders", folder.Path() / "gone" / "a", folder.Path() / "gone" / "b", false},
        {"an empty path", {}, real, false},
        {"two empty paths", {}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaySessionPathsReferToSameLocation(c.a, c.b), c.same);
        // The answer must not depend on which path is given first.
        EXPECT_EQ(ReplaySessionPathsReferToSameLocation(c.b, c.a), c.same);
    }
}

} // namespace
} // namespace Orvex::Native::Replay
