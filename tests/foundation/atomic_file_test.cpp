/*
 * Exercises AtomicFileOutput through its life cycle: Open creates a temporary folder beside the
 * target, the caller writes to the stream, and Commit puts the content in place. Each test works
 * in its own folder and then checks two things, the target's content and the folder's listing.
 * Most let the output object go out of scope before the listing, because its destructor takes part
 * in the cleanup.
 */
#include "foundation/io/AtomicFileOutput.h"

#include "tests/foundation/support/C_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace
{

using Orvex::Native::Core::CoreErrorCode;
using Orvex::Native::Core::CoreResult;
using Orvex::Native::Core::Paths::AtomicFileOutput;
using Orvex::Tests::C::TemporaryFolder;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    // The unnamed stream is closed at the end of this statement, so the content is in the file
    // when the function returns.
    std::ofstream(path, std::ios::binary) << content;
}

// Everything in the folder except the files the test put there itself.
std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // The iterator also returns names that start with a dot, so a leftover temporary folder would
    // show up. Its order is unspecified, hence the sort before comparing.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Failures carry just a code and a fixed message. The native code stays 0 even where a system call
// is what failed.
void ExpectFailure(const CoreResult& result, CoreErrorCode code, const wchar_t* message)
{
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.messageKey.empty());
    EXPECT_TRUE(result.detail.empty());
    EXPECT_EQ(result.nativeCode, 0u);
}

TEST(AtomicFileOutput, CommitPublishesTheWholeFileAndLeavesNothingBehind)
{
    TemporaryFolder folder;
    const auto target = folder.Path() / "export.bin";
    WriteFile(target, "old content");
    {
        AtomicFileOutput output;
        // No folder named sub exists: the path is reduced as text, so sub/.. drops out and the
        // target becomes export.bin directly in the folder.
        ASSERT_TRUE(output.Open(folder.Path() / "sub" / ".." / "export.bin").Succeeded());
        EXPECT_EQ(output.TargetPath(), target);
        // A temporary folder next to the target is normally on the same file system, which a
        // rename needs to replace a file in one step.
        EXPECT_EQ(output.TemporaryDirectory().parent_path(), folder.Path());
        EXPECT_EQ(output.TemporaryDirectory().filename().string().rfind(".orvex-export-", 0), 0u);
        // The prefix has 14 characters and the varying part 32, so the whole name has 46.
        EXPECT_EQ(output.TemporaryDirectory().filename().string().size(), 14u + 32u);
        EXPECT_EQ(output.TemporaryPath(), output.TemporaryDirectory() / "content");

        output.stream << std::string(100000, 'n') << "end";
        // Nothing reaches the destination before the commit.
        EXPECT_EQ(ReadFile(target), "old content");
        ASSERT_TRUE(output.Commit().Succeeded());
        EXPECT_TRUE(output.TemporaryPath().empty());
        EXPECT_EQ(ReadFile(target), std::string(100000, 'n') + "end");
    }
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"export.bin"});
}

TEST(AtomicFileOutput, GivingUpKeepsTheOldDestinationAndRemovesThePartialFile)
{
    TemporaryFolder folder;
    const auto target = folder.Path() / "export.bin";
    WriteFile(target, "old content");
    {
        AtomicFileOutput output;
        ASSERT_TRUE(output.Open(target).Succeeded());
        output.stream << "partial";
        // The flush pushes the partial content out of the stream, so there is a written file to be
        // removed when the object goes away without a commit.
        output.stream.flush();
        EXPECT_TRUE(std::filesystem::exists(output.TemporaryPath()));
    }
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"export.bin"});
}

TEST(AtomicFileOutput, OpenRefusesASecondOpenAndTargetsWithoutAFileName)
{
    TemporaryFolder folder;
    {
        AtomicFileOutput output;
        ASSERT_TRUE(output.Open(folder.Path() / "a.bin").Succeeded());
        // The object already holds an open output, so the second call is refused although its path
        // would be valid by itself.
        ExpectFailure(output.Open(folder.Path() / "b.bin"), CoreErrorCode::InvalidArgument,
                      L"Choose a file to export.");
    }
    {
        AtomicFileOutput output;
        ExpectFailure(output.Open({}), CoreErrorCode::InvalidArgument, L"Choose a file to export.");
    }
    // All three end without a file name once reduced: "dir/" has nothing after the slash, and
    // "x/.." and "." both come down to the folder itself. Unlike the empty path above, they count
    // as a storage failure.
    for (const auto& target : {folder.Path() / "dir/", folder.Path() / "x" / "..", folder.Path() / "."})
    {
        SCOPED_TRACE(target.string());
        AtomicFileOutput output;
        ExpectFailure(output.Open(target), CoreErrorCode::StorageFailed, L"The export location is unavailable.");
        EXPECT_TRUE(output.TemporaryDirectory().empty());
    }
    EXPECT_TRUE(Entries(folder.Path()).empty());
}

TEST(AtomicFileOutput, OpenReportsAFolderThatCannotBeCreated)
{
    TemporaryFolder folder;
    AtomicFileOutput output;
    // The parent folder is not created on demand, so a missing one makes Open fail.
    ExpectFailure(output.Open(folder.Path() / "missing" / "export.bin"), CoreErrorCode::StorageFailed,
                  L"The export location is unavailable. Choose another folder.");
    EXPECT_TRUE(output.TemporaryDirectory().empty());
}

TEST(AtomicFileOutput, AFailedWriteFailsTheCommitAndLeavesTheDestination)
{
    TemporaryFolder folder;
    const auto target = folder.Path() / "export.bin";
    WriteFile(target, "old content");

    // A file size limit makes the writes fail as a full disk would.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    {
        AtomicFileOutput output;
        ASSERT_TRUE(output.Open(target).Succeeded());
        rlimit limited = previous;
        // Only the soft limit is lowered. Leaving the hard limit alone lets an unprivileged
        // process raise the soft one again afterwards.
        limited.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // This is 1048576 bytes against a limit of 4096. The stream's state is not looked at here,
        // as Commit has to report the failure.
        output.stream << std::string(1 << 20, 'x');
        // The result is stored so that the old limit is back before the checks, whose own output
        // may go to a file.
        const CoreResult committed = output.Commit();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ExpectFailure(committed, CoreErrorCode::StorageFailed,
                      L"The export could not be completed. Check available disk space.");
    }
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"export.bin"});
}

TEST(AtomicFileOutput, AReplaceThatFailsReportsItAndCleansUp)
{
    TemporaryFolder folder;
    // A non-empty folder cannot be replaced by a file.
    const auto target = folder.Path() / "taken";
    std::filesystem::create_directory(target);
    WriteFile(target / "inner", "kept");
    {
        AtomicFileOutput output;
        // Open accepts a target that is an existing folder; the conflict comes up only when Commit
        // tries to replace it.
        ASSERT_TRUE(output.Open(target).Succeeded());
        output.stream << "content";
        ExpectFailure(output.Commit(), CoreErrorCode::StorageFailed,
                      L"The export could not be saved. Check the destination and try again.");
    }
    EXPECT_EQ(ReadFile(target / "inner"), "kept");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"taken"});
}

} // namespace
