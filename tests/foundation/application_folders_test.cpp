/*
 * Checks environment-based folder resolution, path comparison, file identity, atomic replace and
 * move, and recording stamps against the real environment and file system. The folder tests set
 * HOME and the XDG variables through scoped objects before calling a resolver, and a later
 * declaration overrides an earlier one. The file tests work in a temporary folder and take their
 * expected values from stat, lstat and errno codes. Failing calls are checked for side effects as
 * well: which outputs are cleared or kept, and whether source and target survive. Environment and
 * working folder belong to the whole process, so these tests must not run in parallel threads.
 */
#include "foundation/platform/ApplicationFolders.h"
#include "tests/foundation/support/A_TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Platform::Foundation;
using Orvex::Tests::A::ScopedEnvironmentVariable;
using Orvex::Tests::A::ScopedWorkingDirectory;
using Orvex::Tests::A::TemporaryFolder;

// The parent folder must exist, since ofstream creates none. An existing file is truncated, so a
// second call replaces its content, and the stream closes on return, before the code under test
// looks at the file.
void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary);
    file << content;
}

// Gives an empty string when the file can't be opened, so a match with non-empty text also proves
// that the file exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Takes the resolver as a callable so that the throw happens inside the try block. A normal return
// is recorded as a failure together with the path it gave. Other exception types are not caught
// here and reach GoogleTest.
void ExpectStorageUnavailable(const std::function<fs::path()>& resolver)
{
    try
    {
        const fs::path result = resolver();
        ADD_FAILURE() << "resolved " << result;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), "Application data storage is unavailable.");
    }
}

// A home folder given in HOME and no XDG overrides.
class ApplicationFoldersHome : public ::testing::Test
{
protected:
    // Members are built before the test body, so a variable set in a test overrides these and is
    // destroyed first. nullptr means unset. XDG_CACHE_HOME is not covered, which is why the cache
    // test sets it itself.
    ScopedEnvironmentVariable dataHome_{"XDG_DATA_HOME", nullptr};
    ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", nullptr};
};

// A relative HOME is an error and, unlike an empty one, is not replaced by the password database
// entry. The cache root has the same check in its own test.
TEST_F(ApplicationFoldersHome, RelativeHomeMakesEveryHomeBasedResolverThrow)
{
    ScopedEnvironmentVariable home("HOME", "home/user");
    for (const auto& resolver : std::vector<std::function<fs::path()>>{
             ResolvePicturesDirectory, ResolveVideosDirectory, ResolveDownloadsDirectory, ResolveChromeImportRoot,
             ResolveApplicationDataRoot})
    {
        ExpectStorageUnavailable(resolver);
    }
}

TEST_F(ApplicationFoldersHome, EmptyOrUnsetHomeFallsBackToThePasswordDatabase)
{
    // The expected home comes from the same user database entry that the resolvers should fall
    // back to, so the test holds for whichever user runs it.
    const passwd* entry = ::getpwuid(::getuid());
    // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
    // the list type undeducible.
    for (const char* value : {"", static_cast<const char*>(nullptr)})
    {
        ScopedEnvironmentVariable home("HOME", value);
        // A user id may have no entry or no home folder, as in some containers. Nothing is left to
        // fall back to then, and the resolver has to throw.
        if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0')
        {
            ExpectStorageUnavailable(ResolveApplicationDataRoot);
            continue;
        }
        const fs::path directory(entry->pw_dir);
        EXPECT_EQ(ResolveApplicationDataRoot(), (directory / ".local/share/Orvex").lexically_normal());
        EXPECT_EQ(ResolveDownloadsDirectory(), directory / "Downloads");
    }
}

TEST_F(ApplicationFoldersHome, DataRootFollowsXdgDataHomeOnlyWhenAbsolute)
{
    ScopedEnvironmentVariable home("HOME", "/Users/a/");
    // Comparing native() checks the exact text. Path equality works by component and would accept
    // "/Users/a//.local", so it could not show that the trailing slash of HOME was cleaned up.
    EXPECT_EQ(ResolveApplicationDataRoot().native(), "/Users/a/.local/share/Orvex");
    {
        ScopedEnvironmentVariable data("XDG_DATA_HOME", "/srv/data//");
        EXPECT_EQ(ResolveApplicationDataRoot().native(), "/srv/data/Orvex");
    }
    {
        ScopedEnvironmentVariable data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(ResolveApplicationDataRoot().native(), "/Users/a/.local/share/Orvex");
    }
    {
        // An absolute data home needs no home folder at all.
        ScopedEnvironmentVariable data("XDG_DATA_HOME", "/srv/data");
        ScopedEnvironmentVariable relativeHome("HOME", "relative");
        EXPECT_EQ(ResolveApplicationDataRoot().native(), "/srv/data/Orvex");
    }
}

TEST_F(ApplicationFoldersHome, CacheRootFollowsXdgCacheHomeOnlyWhenAbsolute)
{
    ScopedEnvironmentVariable home("HOME", "/Users/a/");
    // Unset, empty and relative values all lead to the folder below HOME; only the absolute one is
    // used, with its doubled slash removed. Naming the pair type in the first entry lets the plain
    // braces after it convert.
    for (const auto& [cacheHome, expected] :
         {std::pair<const char*, const char*>{nullptr, "/Users/a/.cache/orvex"}, {"", "/Users/a/.cache/orvex"},
          {"relative/cache", "/Users/a/.cache/orvex"}, {"/srv/cache//", "/srv/cache/orvex"}})
    {
        ScopedEnvironmentVariable cache("XDG_CACHE_HOME", cacheHome);
        EXPECT_EQ(ResolveApplicationCacheRoot().native(), expected) << (cacheHome ? cacheHome : "(unset)");
    }
    ScopedEnvironmentVariable cache("XDG_CACHE_HOME", nullptr);
    // Hides the valid HOME set above, so neither source of a cache folder is usable.
    ScopedEnvironmentVariable relativeHome("HOME", "relative");
    ExpectStorageUnavailable(ResolveApplicationCacheRoot);
}

TEST_F(ApplicationFoldersHome, ChromeImportRootIsInTheConfigFolder)
{
    ScopedEnvironmentVariable home("HOME", "/home/t");
    EXPECT_EQ(ResolveChromeImportRoot(), fs::path("/home/t/.config/google-chrome"));
    // The first check relied on the fixture having unset this variable; from here on the absolute
    // value takes the place of HOME/.config.
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", "/etc/user-config");
    EXPECT_EQ(ResolveChromeImportRoot(), fs::path("/etc/user-config/google-chrome"));
}

TEST(ApplicationFoldersUserDirs, ReadFromUserDirsFileWithDefaults)
{
    struct Case
    {
        const char* name;
        const char* file; // nullptr: no user-dirs.dirs at all
        // The three paths expected with HOME set to /home/t; a key that the file doesn't set
        // validly gives the default folder name below it.
        const char* pictures;
        const char* videos;
        const char* downloads;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, "/home/t/Pictures", "/home/t/Videos", "/home/t/Downloads"},
        {"typical file",
         "# written by xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
         "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/t/Bilder", "/home/t/Videos", "/home/t/Downloads"},
        {"absolute values and blanks",
         "  XDG_PICTURES_DIR = \"/srv/pictures\"\n"
         "XDG_VIDEOS_DIR=\"/srv/video files\"\n",
         "/srv/pictures", "/srv/video files", "/home/t/Downloads"},
        {"escapes", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Loads\\\\\"\n", "/home/t/Pictures", "/home/t/Videos",
         "/home/t/My \"Loads\\"},
        {"home itself", "XDG_VIDEOS_DIR=\"$HOME\"\nXDG_PICTURES_DIR=\"$HOME/\"\n", "/home/t", "/home/t",
         "/home/t/Downloads"},
        {"rejected values",
         "# XDG_PICTURES_DIR=\"/commented\"\n"
         "XDG_PICTURES_DIRX=\"/other key\"\n"
         "XDG_VIDEOS_DIR=\"relative/videos\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOMEX/Downloads\"\n"
         "XDG_PICTURES_DIR=/unquoted\n"
         "XDG_VIDEOS_DIR=\"/unterminated\n",
         "/home/t/Pictures", "/home/t/Videos", "/home/t/Downloads"},
        {"last line wins", "XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second", "/home/t/Videos",
         "/home/t/Downloads"},
        {"no trailing newline, CRLF ends", "XDG_VIDEOS_DIR=\"/v\"\r\nXDG_PICTURES_DIR=\"/p\"", "/p", "/v",
         "/home/t/Downloads"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // A new folder for each row keeps a user-dirs.dirs from an earlier row out of the next
        // one.
        TemporaryFolder config;
        if (testCase.file != nullptr)
        {
            WriteFile(config.Path() / "user-dirs.dirs", testCase.file);
        }
        ScopedEnvironmentVariable home("HOME", "/home/t");
        ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config.Path().c_str());
        EXPECT_EQ(ResolvePicturesDirectory().native(), testCase.pictures);
        EXPECT_EQ(ResolveVideosDirectory().native(), testCase.videos);
        EXPECT_EQ(ResolveDownloadsDirectory().native(), testCase.downloads);
    }
}

TEST(ApplicationFoldersUserDirs, RelativeConfigHomeFallsBackToDotConfig)
{
    TemporaryFolder home;
    fs::create_directories(home.Path() / ".config");
    // "Filme" differs from the default "Videos", so the expected result can only come from this
    // file and not from the fallback name.
    WriteFile(home.Path() / ".config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    ScopedEnvironmentVariable homeVariable("HOME", home.Path().c_str());
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", "not/absolute");
    EXPECT_EQ(ResolveVideosDirectory(), home.Path() / "Filme");
}

TEST(ApplicationFoldersRuntime, ExecutableAndPayloadRootNameThisProgram)
{
    // On Linux this link leads to the running binary, which gives an expected path independent of
    // the resolver.
    const fs::path expected = fs::canonical("/proc/self/exe");
    EXPECT_EQ(ResolveExecutablePath(), expected);

    // The foundation is linked into this test program, so the program's folder is
    // the payload root, also after the working folder changed.
    TemporaryFolder elsewhere;
    // Declared after the folder, so it is destroyed first and the working folder is dealt with
    // before the temporary folder goes.
    ScopedWorkingDirectory working(elsewhere.Path());
    EXPECT_EQ(ResolveRuntimePayloadRoot(), expected.parent_path());
    // For a program at /opt/app/bin/tests the payload root is /opt/app/bin and the bundled data
    // root is /opt/app/Resources/Runtime/Resources. Only the paths are compared; the test does not
    // create that folder.
    EXPECT_EQ(ResolveBundledDataRoot(), expected.parent_path().parent_path() / "Resources" / "Runtime" / "Resources");
}

TEST(ApplicationFoldersSameLocation, ComparesExistingFilesAndCanonicalForms)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "y";
    WriteFile(file, "y");
    // Has to be a real folder, because the system walks through x when it opens x/../y.
    fs::create_directory(folder.Path() / "x");
    fs::create_symlink(file, folder.Path() / "link");

    // Empty paths never match here, not even each other, although they are equal as text.
    EXPECT_FALSE(PathsReferToSameLocation(fs::path(), fs::path()));
    EXPECT_FALSE(PathsReferToSameLocation(file, fs::path()));
    EXPECT_TRUE(PathsReferToSameLocation(folder.Path() / "x" / ".." / "y", file));
    EXPECT_TRUE(PathsReferToSameLocation(folder.Path() / "link", file));
    EXPECT_FALSE(PathsReferToSameLocation(folder.Path() / "x", file));
    // Neither exists: compared after weak canonicalisation.
    EXPECT_TRUE(PathsReferToSameLocation(folder.Path() / "x" / ".." / "missing", folder.Path() / "missing"));
    // Two missing files must not count as the same just because neither can be looked up.
    EXPECT_FALSE(PathsReferToSameLocation(folder.Path() / "missing", folder.Path() / "missing2"));
    {
        // Relative names are taken from the working folder, both for an existing file and for a
        // missing one.
        ScopedWorkingDirectory working(folder.Path());
        EXPECT_TRUE(PathsReferToSameLocation("y", file));
        EXPECT_TRUE(PathsReferToSameLocation("missing", folder.Path() / "missing"));
    }
}

TEST(ApplicationFoldersIdentity, ReadsDeviceAndInode)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "file";
    WriteFile(file, "data");
    // The struct keyword is required, since the function stat hides the type of the same name.
    struct stat information
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &information), 0);

    std::uint64_t device = 0;
    std::uint64_t fileId = 0;
    OperationResult result = ReadFileIdentity(file, device, fileId);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.nativeError, 0u);
    EXPECT_EQ(device, static_cast<std::uint64_t>(information.st_dev));
    EXPECT_EQ(fileId, static_cast<std::uint64_t>(information.st_ino));

    // device and fileId still hold the values of the successful call, so the zeros below prove
    // that a failure clears them.
    result = ReadFileIdentity(folder.Path() / "missing", device, fileId);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(device, 0u);
    EXPECT_EQ(fileId, 0u);

    // The stale text shows that a failing call empties the output. An empty path is reported as
    // EINVAL, a missing file as ENOENT.
    std::wstring volume = L"stale";
    result = ResolveStorageVolumeIdentity(fs::path(), volume);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_TRUE(volume.empty());
    volume = L"stale";
    result = ResolveStorageVolumeIdentity(folder.Path() / "missing", volume);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    EXPECT_TRUE(volume.empty());

    ASSERT_TRUE(ResolveStorageVolumeIdentity(file, volume).succeeded);
    // The identity is the device number in decimal, so st_dev 2049 gives "2049". A file and its
    // folder on one device therefore share it, as checked below.
    EXPECT_EQ(volume, std::to_wstring(static_cast<std::uint64_t>(information.st_dev)));
    std::wstring folderVolume;
    ASSERT_TRUE(ResolveStorageVolumeIdentity(folder.Path(), folderVolume).succeeded);
    EXPECT_EQ(folderVolume, volume);
}

TEST(ApplicationFoldersReplace, PublishesTheSourceOverTheTarget)
{
    TemporaryFolder folder;
    const fs::path source = folder.Path() / "b.txt.tmp";
    const fs::path target = folder.Path() / "b.txt";
    WriteFile(target, "old");

    // Without a source the call must fail before it touches the target, which keeps its old
    // content.
    OperationResult result = ReplaceFileAtomically(folder.Path() / "missing.tmp", target);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(ReadFile(target), "old");

    WriteFile(source, "new");
    result = ReplaceFileAtomically(source, target);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.nativeError, 0u);
    EXPECT_EQ(ReadFile(target), "new");
    // The source name is gone after success, as the file is renamed and not copied.
    EXPECT_FALSE(fs::exists(source));

    WriteFile(source, "again");
    // The missing parent folder makes the publish fail, and the source must survive so that the
    // new content isn't lost.
    result = ReplaceFileAtomically(source, folder.Path() / "no-folder" / "b.txt");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(ReadFile(source), "again");

    // A target without a folder part lives in the working folder, which is flushed.
    ScopedWorkingDirectory working(folder.Path());
    // The source still holds "again" because the call above failed; this step depends on that one.
    result = ReplaceFileAtomically("b.txt.tmp", "c.txt");
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(ReadFile(folder.Path() / "c.txt"), "again");
}

TEST(ApplicationFoldersMove, RefusesOrReplacesAnExistingTarget)
{
    TemporaryFolder folder;
    const fs::path a = folder.Path() / "a";
    const fs::path b = folder.Path() / "b";
    WriteFile(a, "A");
    WriteFile(b, "B");

    // With false as the last argument an existing target is refused, and both files keep their
    // content.
    OperationResult result = MovePathAtomically(a, b, false);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EEXIST));
    EXPECT_EQ(ReadFile(a), "A");
    EXPECT_EQ(ReadFile(b), "B");

    result = MovePathAtomically(a, b, true);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFile(b), "A");

    // The previous move freed the name a, so the same refusing mode succeeds now.
    result = MovePathAtomically(b, a, false);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(ReadFile(a), "A");
    EXPECT_FALSE(fs::exists(b));

    // A missing source gives ENOENT in both modes; b is free again at this point, so EEXIST can't
    // get in the way.
    for (const bool replace : {false, true})
    {
        result = MovePathAtomically(folder.Path() / "missing", b, replace);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    }

    // Folders move too.
    fs::create_directory(folder.Path() / "dir");
    WriteFile(folder.Path() / "dir" / "inner", "i");
    result = MovePathAtomically(folder.Path() / "dir", folder.Path() / "moved", false);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(ReadFile(folder.Path() / "moved" / "inner"), "i");
}

// The path taken where the file system has no exclusive rename.
TEST(ApplicationFoldersMove, LinkingFallbackRefusesAnExistingTarget)
{
    TemporaryFolder folder;
    const fs::path a = folder.Path() / "a";
    const fs::path b = folder.Path() / "b";
    WriteFile(a, "A");
    WriteFile(b, "B");

    // No replace flag here: an existing target is refused with EEXIST, as in the refusing mode of
    // MovePathAtomically.
    OperationResult result = Detail::MoveByLinking(a, b);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EEXIST));
    EXPECT_EQ(ReadFile(a), "A");
    EXPECT_EQ(ReadFile(b), "B");

    const fs::path c = folder.Path() / "c";
    result = Detail::MoveByLinking(a, c);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFile(c), "A");
    struct stat information
    {
    };
    ASSERT_EQ(::stat(c.c_str(), &information), 0);
    // Linking gives the file a second name and a count of 2; the count of 1 shows that the old
    // name was removed.
    EXPECT_EQ(information.st_nlink, 1u);

    result = Detail::MoveByLinking(folder.Path() / "missing", folder.Path() / "d");
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    // A failed move must not leave an entry under the target name.
    EXPECT_FALSE(fs::exists(folder.Path() / "d"));
}

TEST(ApplicationFoldersRecordingStamp, AcceptsOnlySingleLinkRegularFiles)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "recording.mp4";
    WriteFile(file, "twelve bytes");
    struct stat information
    {
    };
    // lstat doesn't follow links, so the expected values describe the name itself.
    ASSERT_EQ(::lstat(file.c_str(), &information), 0);

    RecordingFileStamp stamp;
    ASSERT_TRUE(ReadRecordingFileStamp(file, stamp));
    EXPECT_EQ(stamp.device, static_cast<std::uint64_t>(information.st_dev));
    EXPECT_EQ(stamp.fileId, static_cast<std::uint64_t>(information.st_ino));
    // "twelve bytes" is 12 characters long, counting the space.
    EXPECT_EQ(stamp.sizeBytes, 12u);
    // Seconds and nanoseconds are joined in one 64-bit count: 3 s and 5 ns give 3000000005.
    EXPECT_EQ(stamp.modifiedNanoseconds,
              static_cast<std::int64_t>(information.st_mtim.tv_sec) * 1000000000LL + information.st_mtim.tv_nsec);

    const fs::path hardLinked = folder.Path() / "hard.mp4";
    WriteFile(hardLinked, "x");
    // Now both names refer to a file with a link count of 2, so hard.mp4 is refused although it is
    // a regular file.
    fs::create_hard_link(hardLinked, folder.Path() / "second-name.mp4");
    fs::create_symlink(file, folder.Path() / "link.mp4");
    fs::create_directory(folder.Path() / "folder.mp4");

    // A refused file must leave the stamp as it was, in contrast to ReadFileIdentity, which zeroes
    // its outputs. The copy is what the loop compares with.
    const RecordingFileStamp before = stamp;
    for (const fs::path& refused :
         {hardLinked, folder.Path() / "link.mp4", folder.Path() / "folder.mp4", folder.Path() / "missing.mp4"})
    {
        SCOPED_TRACE(refused.native());
        EXPECT_FALSE(ReadRecordingFileStamp(refused, stamp));
        EXPECT_EQ(stamp.fileId, before.fileId);
        EXPECT_EQ(stamp.sizeBytes, before.sizeBytes);
        EXPECT_EQ(stamp.modifiedNanoseconds, before.modifiedNanoseconds);
    }

    EXPECT_FALSE(SupportsRecordingFileReclaim());
    // The stamp still matches the file, as the refused reads didn't change it. Removal must be
    // declined all the same, in line with the unsupported reclaim reported above, and the file
    // must stay.
    EXPECT_FALSE(RemoveMatchingRecordingFile(file, stamp));
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
