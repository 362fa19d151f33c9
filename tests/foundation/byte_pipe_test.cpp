/*
 * Checks the pipe writer against real FIFOs: how they are named and protected, what waits and
 * writes report when a reader is absent, stalled or leaving, and what closing removes. The fixture
 * gives each test its own temporary root, and CreatePipe makes a writer below it. The reader is
 * either a non-blocking descriptor in this process or a helper child. Where a reader takes part,
 * WaitForReader completes before the first Write, because a writer that has met no reader answers
 * Closed. Outcomes are compared by status, errno value and byte count.
 */
#include "foundation/process/BytePipeWriter.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/process/ChildProcess.h"
#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Platform::Process;
using namespace Orvex::Tests::ProcessSupport;
namespace fs = std::filesystem;

class BytePipeTest : public ::testing::Test
{
protected:
    std::unique_ptr<BytePipeWriter> CreatePipe(std::wstring_view name = L"test")
    {
        // Starting from 1 makes the check for 0 prove that Create sets the value on success too.
        // The checks do not stop the test, so a caller can still receive null.
        std::uint32_t error = 1;
        auto writer = BytePipeWriter::Create(root_.Path(), name, error);
        EXPECT_EQ(error, 0u);
        EXPECT_NE(writer, nullptr);
        return writer;
    }

    static std::string NativeEndpoint(const BytePipeWriter& writer)
    {
        // Each wide character is cut to one char, which keeps the path right only while it is
        // plain ASCII. The temporary root has to be ASCII as well.
        const std::wstring wide = writer.Endpoint();
        return std::string(wide.begin(), wide.end());
    }

    // A reader in this process: opening a FIFO for reading without blocking succeeds
    // even before a writer exists.
    static int OpenReader(const BytePipeWriter& writer)
    {
        // The flag also affects later reads: an empty pipe gives -1 at once while a writer holds
        // it open, and 0 once no writer is left. The caller owns the descriptor.
        return ::open(NativeEndpoint(writer).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    // No test here makes this folder, so the mode checked for it is the one Create gave it.
    fs::path PipesFolder() const { return root_.Path() / "Runtime" / "Pipes"; }

    // Outlives the writers, which are locals of the test bodies, so they can still remove their
    // pipes before the root goes.
    TemporaryFolder root_;
};

TEST_F(BytePipeTest, CreatesAPrivateFifoWithASanitisedName)
{
    const std::string pid = std::to_string(Orvex::Platform::Foundation::CurrentProcessId());
    struct Case
    {
        const char* label;
        std::wstring name;
        std::string namePart;
    };
    const Case cases[] = {
        {"plain", L"decklink-audio", "decklink-audio"},
        {"other characters skipped", L"a b/c.d_\u00e9-", "abcd_-"},
        {"only non-ASCII", L"\u00e9\u4e2d", "stream"},
        {"empty", L"", "stream"},
        {"longer than 48", std::wstring(60, L'x'), std::string(48, 'x')},
    };
    // The number in the name must grow from one writer to the next and start above 0. It is what
    // keeps the two "stream" cases apart, as their name and pid are the same.
    std::uint64_t previousSequence = 0;
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.label);
        auto writer = CreatePipe(item.name);
        ASSERT_NE(writer, nullptr);
        const fs::path endpoint(NativeEndpoint(*writer));
        EXPECT_EQ(endpoint.parent_path(), PipesFolder());
        // The name part goes into the expression unescaped, which works because the expected parts
        // hold only letters, hyphens and underscores.
        const std::regex pattern("orvex-" + item.namePart + "-" + pid + "-([0-9]+)\\.pipe");
        std::smatch match;
        const std::string fileName = endpoint.filename().string();
        ASSERT_TRUE(std::regex_match(fileName, match, pattern)) << fileName;
        const std::uint64_t sequence = std::stoull(match[1].str());
        EXPECT_GT(sequence, previousSequence);
        previousSequence = sequence;

        struct stat status
        {
        };
        ASSERT_EQ(::stat(endpoint.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        // Masking with 0777 drops the file type bits. The mode must be exactly owner read and
        // write.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    struct stat folder
    {
    };
    // By now the writers of the loop are destroyed, yet the folder is still there: removing a pipe
    // leaves its folder in place.
    ASSERT_EQ(::stat(PipesFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(BytePipeTest, CreateRefusesAnEmptyRootOrAnUnusableFolder)
{
    std::uint32_t error = 0;
    EXPECT_EQ(BytePipeWriter::Create({}, L"x", error), nullptr);
    EXPECT_EQ(error, static_cast<std::uint32_t>(EINVAL));

    // "Runtime" is a file, so the folder cannot be made.
    std::ofstream(root_.Path() / "Runtime") << "x";
    EXPECT_EQ(BytePipeWriter::Create(root_.Path(), L"x", error), nullptr);
    EXPECT_NE(error, 0u);
}

TEST_F(BytePipeTest, WithoutAReaderWritesAreClosedAndWaitsTimeOut)
{
    auto writer = CreatePipe();
    const std::uint8_t bytes[] = {1, 2, 3};

    // The time-out is not spent waiting for a reader to come: the answer is Closed, not TimedOut.
    BytePipeResult result = writer->Write(bytes, 1000);
    EXPECT_EQ(result.status, BytePipeStatus::Closed);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(result.bytesWritten, 0u);

    result = writer->WaitForReader(0);
    EXPECT_EQ(result.status, BytePipeStatus::TimedOut);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));

    // Zero is a valid time-out that gives up at once, while a negative one is an invalid argument
    // and does not mean waiting without limit.
    result = writer->WaitForReader(-1);
    EXPECT_EQ(result.status, BytePipeStatus::Failed);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(writer->Write(bytes, -1).nativeError, static_cast<std::uint32_t>(EINVAL));
    // An empty write completes although no reader exists, because there is nothing to deliver.
    EXPECT_EQ(writer->Write({}, 0).status, BytePipeStatus::Completed);
}

TEST_F(BytePipeTest, AChildReaderReceivesEveryByte)
{
    // Far more than a pipe holds by default on Linux (64 KiB), so the write can finish only while
    // the child keeps draining.
    constexpr std::size_t size = 1024 * 1024;
    auto writer = CreatePipe(L"child");
    ChildProcessStartRequest request;
    request.executable = HelperProgram();
    request.workingDirectory = root_.Path();
    request.arguments = {L"read-fifo", writer->Endpoint()};
    OutputCollector output;
    request.standardOutput = output.Callback();
    std::uint32_t error = 0;
    ChildProcess reader = ChildProcess::Start(request, error);
    ASSERT_EQ(error, 0u);

    ASSERT_EQ(writer->WaitForReader(10000).status, BytePipeStatus::Completed);
    // Once a reader has been met, even a wait of zero completes.
    EXPECT_EQ(writer->WaitForReader(0).status, BytePipeStatus::Completed);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = PatternByte(i);
    }
    const BytePipeResult result = writer->Write(bytes, 30000);
    EXPECT_EQ(result.status, BytePipeStatus::Completed);
    EXPECT_EQ(result.bytesWritten, size);
    EXPECT_EQ(result.nativeError, 0u);

    // Closing gives the child its end of file. A reader that reads to the end would otherwise not
    // exit, and the wait below would run out.
    writer->Close();
    EXPECT_EQ(reader.WaitForExit(10000).status, ProcessWaitStatus::Exited);
    // The exit alone does not show that the callback has had all the output. Assigning an empty
    // object drops the old child before the text is compared.
    reader = ChildProcess();
    EXPECT_EQ(output.Text(), std::to_string(size) + " match\n");
}

TEST_F(BytePipeTest, AReaderLeavingMidWriteReportsClosedWithTheBytesSoFar)
{
    auto writer = CreatePipe();
    const int reader = OpenReader(*writer);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(writer->WaitForReader(1000).status, BytePipeStatus::Completed);

    std::thread leaver(
        [reader]
        {
            char buffer[1000];
            std::size_t total = 0;
            // The attempts are bounded, so the thread ends after about ten seconds of sleeping
            // even if no data comes.
            for (int attempt = 0; attempt < 10000 && total < sizeof buffer; ++attempt)
            {
                // Asking only for what is missing keeps the total at 1000 or less. Later reads
                // overwrite the start of the buffer, which does not matter since the content is
                // not looked at.
                const ssize_t count = ::read(reader, buffer, sizeof buffer - total);
                if (count > 0)
                {
                    total += static_cast<std::size_t>(count);
                }
                else
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            ::close(reader);
        });
    // Much larger than the pipe plus the 1000 bytes taken, so the write is still under way when
    // the reader closes.
    const std::vector<std::uint8_t> bytes(16 * 1024 * 1024, 9);
    const BytePipeResult result = writer->Write(bytes, 30000);
    leaver.join();

    EXPECT_EQ(result.status, BytePipeStatus::Closed);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EPIPE));
    // Counts what the pipe accepted, which can be more than the 1000 bytes the reader took.
    EXPECT_GT(result.bytesWritten, 0u);
    EXPECT_LT(result.bytesWritten, bytes.size());
}

TEST_F(BytePipeTest, AStalledReaderTimesOutAndCancellationStopsWrites)
{
    auto writer = CreatePipe();
    const int reader = OpenReader(*writer);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(writer->WaitForReader(1000).status, BytePipeStatus::Completed);
    const std::vector<std::uint8_t> bytes(8 * 1024 * 1024, 3);

    // Nobody reads, so the write fills the pipe and then stalls. The bytes that went in are still
    // reported with the time-out.
    const BytePipeResult timedOut = writer->Write(bytes, 50);
    EXPECT_EQ(timedOut.status, BytePipeStatus::TimedOut);
    EXPECT_EQ(timedOut.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
    EXPECT_GT(timedOut.bytesWritten, 0u);

    // The check is true from the first call, so the write ends before any byte goes in.
    const BytePipeResult byCheck = writer->Write(bytes, 30000, [] { return true; });
    EXPECT_EQ(byCheck.status, BytePipeStatus::Cancelled);
    EXPECT_EQ(byCheck.nativeError, static_cast<std::uint32_t>(ECANCELED));
    EXPECT_EQ(byCheck.bytesWritten, 0u);

    std::thread canceller(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            writer->CancelPendingIo();
        });
    // The pipe is still full from the first write, so only the other thread can end this one
    // before its 30 seconds are over.
    const BytePipeResult byFlag = writer->Write(bytes, 30000);
    canceller.join();
    EXPECT_EQ(byFlag.status, BytePipeStatus::Cancelled);
    ::close(reader);
}

TEST_F(BytePipeTest, WaitsForAReaderStopOnCancellation)
{
    auto writer = CreatePipe();
    // A check that throws counts as a cancellation, and the exception does not reach the caller.
    BytePipeResult result = writer->WaitForReader(30000, []() -> bool { throw std::runtime_error("stop"); });
    EXPECT_EQ(result.status, BytePipeStatus::Cancelled);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ECANCELED));

    std::thread canceller(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            writer->CancelPendingIo();
        });
    // No reader ever opens this pipe, so only CancelPendingIo can end the wait early.
    result = writer->WaitForReader(30000);
    canceller.join();
    EXPECT_EQ(result.status, BytePipeStatus::Cancelled);

    // Close from another thread ends the wait and removes the pipe.
    std::thread closer(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            writer->Close();
        });
    // A wait already under way when Close comes reports Cancelled. One begun after Close reports
    // Closed, as the next test shows.
    result = writer->WaitForReader(30000);
    closer.join();
    EXPECT_EQ(result.status, BytePipeStatus::Cancelled);
}

TEST_F(BytePipeTest, CloseRemovesThePipe)
{
    auto writer = CreatePipe();
    const std::string endpoint = NativeEndpoint(*writer);
    const int reader = OpenReader(*writer);
    ASSERT_EQ(writer->WaitForReader(1000).status, BytePipeStatus::Completed);

    writer->Close();
    // A second Close must do no harm.
    writer->Close();
    // symlink_status looks at the directory entry itself, so even a dangling link left under this
    // name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(endpoint)));
    EXPECT_EQ(NativeEndpoint(*writer), endpoint);
    // The reader sees end of file once the write end is gone.
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);

    // After Close both calls report Closed but with different errors: ENOENT for the wait, as the
    // pipe is gone from the folder, and EPIPE for the write.
    BytePipeResult result = writer->WaitForReader(1000);
    EXPECT_EQ(result.status, BytePipeStatus::Closed);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    const std::uint8_t bytes[] = {1};
    result = writer->Write(bytes, 1000);
    EXPECT_EQ(result.status, BytePipeStatus::Closed);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EPIPE));

    auto destroyed = CreatePipe();
    const std::string destroyedEndpoint = NativeEndpoint(*destroyed);
    // Destroying a writer without calling Close has to remove the pipe too.
    destroyed.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(destroyedEndpoint)));
}

} // namespace
