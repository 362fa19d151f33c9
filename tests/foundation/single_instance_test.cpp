/*
 * Checks that a single process at a time holds the application instance lock and that later
 * launches leave it an activation request. The fixture points XDG_DATA_HOME at its own folder, so
 * the test process and its helper processes compete for the same lock file there. A helper prints
 * its result as a line of text for the tests to compare, while the test process calls the acquire,
 * consume and release functions directly. The held instance belongs to the whole process, so it
 * has to be released between tests.
 */
#include "foundation/platform/SingleApplicationInstance.h"

#include "foundation/process/ChildProcess.h"
#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace
{

using namespace Orvex::Platform::Foundation;
using namespace Orvex::Platform::Process;
using namespace Orvex::Tests::ProcessSupport;
namespace fs = std::filesystem;

constexpr const char* FailureText = "OrvexStudio could not check whether it is already running. Please try again.";

// Points the application data root at a fresh folder for the test and back after it.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* previous = std::getenv("XDG_DATA_HOME"))
        {
            // Copied into a string, because the pointer from getenv may no longer be valid once
            // setenv replaces the variable.
            previous_ = previous;
        }
        ::setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    }

    void TearDown() override
    {
        // Released even if the test stopped early, so that the next test does not start out as
        // primary.
        ReleaseApplicationInstance();
        if (previous_)
        {
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        }
        else
        {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    fs::path LockFile() const { return home_.Path() / "Orvex" / "application-instance.lock"; }

    // The activation byte, or nothing when the file is shorter.
    std::optional<unsigned char> ActivationByte() const
    {
        // A missing file reads as empty and so gives nothing as well.
        std::ifstream in(LockFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 3)
        {
            return std::nullopt;
        }
        return static_cast<unsigned char>(bytes[2]);
    }

    // Runs the helper in `mode`; returns it with its first output line collected.
    ChildProcess StartInstanceHelper(const char* mode, OutputCollector& output)
    {
        ChildProcessStartRequest request;
        request.executable = HelperProgram();
        request.workingDirectory = home_.Path();
        request.arguments = Wide({mode});
        request.redirectStandardInput = true;
        request.standardOutput = output.Callback();
        std::uint32_t error = 0;
        ChildProcess child = ChildProcess::Start(request, error);
        EXPECT_EQ(error, 0u);
        // Once the line has arrived the helper has made its attempt, so the caller can rely on the
        // lock's state. EXPECT is used because the ASSERT macros need a function returning void.
        EXPECT_TRUE(output.WaitFor("\n"));
        return child;
    }

    // Waits for the helper to exit before reading its text, so whatever lock it took is gone when
    // this returns.
    std::string SecondLaunch()
    {
        OutputCollector output;
        ChildProcess child = StartInstanceHelper("acquire-instance", output);
        EXPECT_EQ(child.WaitForExit(10000).status, ProcessWaitStatus::Exited);
        return output.Text();
    }

    TemporaryFolder home_;
    // Empty when the variable was not set, which TearDown must tell apart from a variable set to
    // an empty string.
    std::optional<std::string> previous_;
};

TEST_F(SingleInstanceTest, TheFirstLaunchCreatesTheFileAndBecomesPrimary)
{
    const ApplicationInstanceResult result = AcquireApplicationInstance();
    EXPECT_TRUE(result.primary);
    EXPECT_TRUE(result.activationHandled);

    struct stat status
    {
    };
    // lstat does not follow links, so a link in place of the lock file would fail the regular file
    // check.
    ASSERT_EQ(::lstat(LockFile().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto activation = ActivationByte();
    EXPECT_TRUE(!activation || *activation == 0);
    EXPECT_FALSE(ConsumeApplicationActivation());

    // Again in the primary: nothing changes. After a release the lock is taken anew.
    fs::remove(LockFile());
    // The deleted file does not come back, which shows that a repeated call answers from the
    // instance already held.
    EXPECT_TRUE(AcquireApplicationInstance().primary);
    EXPECT_FALSE(fs::exists(LockFile()));
    ReleaseApplicationInstance();
    ReleaseApplicationInstance();
    EXPECT_TRUE(AcquireApplicationInstance().primary);
    EXPECT_TRUE(fs::exists(LockFile()));
}

TEST_F(SingleInstanceTest, ASecondLaunchAsksThePrimaryToComeForward)
{
    ASSERT_TRUE(AcquireApplicationInstance().primary);

    EXPECT_EQ(SecondLaunch(), "primary=0 handled=1\n");
    EXPECT_TRUE(ConsumeApplicationActivation());
    EXPECT_FALSE(ConsumeApplicationActivation());

    EXPECT_EQ(SecondLaunch(), "primary=0 handled=1\n");
    // Two launches before a consume leave one request, not two: the first consume returns true and
    // the next false.
    EXPECT_EQ(SecondLaunch(), "primary=0 handled=1\n");
    EXPECT_TRUE(ConsumeApplicationActivation());
    EXPECT_FALSE(ConsumeApplicationActivation());

    // Once released, the next launch is primary.
    ReleaseApplicationInstance();
    EXPECT_FALSE(ConsumeApplicationActivation());
    EXPECT_EQ(SecondLaunch(), "primary=1 handled=1\n");
}

TEST_F(SingleInstanceTest, TheInstanceSurvivesAKilledPrimary)
{
    OutputCollector output;
    // The roles are swapped here: the helper is primary and the test process is the second launch.
    ChildProcess primary = StartInstanceHelper("hold-instance", output);
    ASSERT_EQ(output.Text(), "primary=1 handled=1\n");

    const ApplicationInstanceResult second = AcquireApplicationInstance();
    EXPECT_FALSE(second.primary);
    EXPECT_TRUE(second.activationHandled);
    EXPECT_EQ(ActivationByte(), std::optional<unsigned char>(1));
    // The request byte is 1, but only the primary may consume it, and this process is not primary.
    EXPECT_FALSE(ConsumeApplicationActivation());

    const ProcessWaitResult killed = primary.TerminateAndWait(0, 10000);
    ASSERT_EQ(killed.status, ProcessWaitStatus::Exited);
    // 137 is 128 + 9, the usual code for death by SIGKILL, so the helper had no chance to release
    // the lock itself.
    EXPECT_EQ(killed.exitCode, 137);

    // The left-over request is cleared by the new primary.
    const ApplicationInstanceResult next = AcquireApplicationInstance();
    EXPECT_TRUE(next.primary);
    EXPECT_TRUE(next.activationHandled);
    EXPECT_EQ(ActivationByte(), std::optional<unsigned char>(0));
    EXPECT_FALSE(ConsumeApplicationActivation());
}

TEST_F(SingleInstanceTest, ALockFileReplacedByALinkIsRefused)
{
    // No acquire has run yet, so the folder for the link has to be made first.
    fs::create_directories(LockFile().parent_path());
    const fs::path target = home_.Path() / "elsewhere";
    std::ofstream(target) << "";
    fs::create_symlink(target, LockFile());

    try
    {
        AcquireApplicationInstance();
        FAIL() << "expected a failure";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), FailureText);
    }
    EXPECT_FALSE(ConsumeApplicationActivation());
    // The target is still empty, so nothing was written through the link.
    EXPECT_EQ(fs::file_size(target), 0u);
}

} // namespace
