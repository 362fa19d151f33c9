/*
 * Starts the real host program as a child process under startup conditions that must fail, and
 * checks how it ends: by exit code, by log text, or by the message it reports over IPC. HostRun
 * builds the arguments, starts the program with a data root of its own, and reads back the log
 * once the process has ended. The first three tests need at most a bare listener. The last two
 * play the parent's side with a BrowserIpcServer, in a fixed order: start the server, start the
 * host with its endpoint, authorize the child's process id, wait for the ready result, wait for
 * the exit.
 */
#include "browser-host/BrowserHostIpcClient.h"
#include "browser-host/BrowserHostStartup.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/browser/BrowserIpcServer.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace
{

using namespace Orvex::BrowserHost;
namespace Ipc = Orvex::Platform::Foundation;
namespace Process = Orvex::Platform::Process;

// Upper bound for each wait. It has to exceed kBrowserHostConnectMilliseconds, because one test
// lets the host use up that whole time before it exits.
constexpr std::int64_t kGenerousMilliseconds = 60000;

// The staged host program with its own application data root.
class HostRun
{
public:
    // The order is part of the contract with the tests: they remove arguments by position, index 0
    // being the source id and index 4 the width.
    std::vector<std::wstring> CommandLine(const std::wstring& endpoint, std::uint32_t parent) const
    {
        return {L"--orvex-browser-source-id=s1",
                L"--orvex-browser-url=about:blank",
                L"--orvex-browser-ipc-endpoint=" + endpoint,
                L"--orvex-browser-parent-pid=" + std::to_wstring(parent),
                L"--orvex-browser-width=64",
                L"--orvex-browser-height=32",
                L"--orvex-browser-fps=30"};
    }

    // Runs this copy of the host program instead of the staged one.
    void UseProgram(std::filesystem::path program) { program_ = std::move(program); }

    // Goes through env, which sets the variable and then replaces itself with the host. The
    // process id therefore stays the same, and the id in the child's snapshot is the one the
    // server has to authorize.
    Process::ChildProcess Start(const std::vector<std::wstring>& hostArguments) const
    {
        Process::ChildProcessStartRequest request;
        request.executable = "/usr/bin/env";
        request.workingDirectory = data_.Path();
        // env reads leading NAME=value operands as variables and takes the first other operand as
        // the program, so the assignment must come before the path and the host's own arguments
        // after it.
        request.arguments = {L"XDG_DATA_HOME=" + data_.Path().wstring(), program_.wstring()};
        request.arguments.insert(request.arguments.end(), hostArguments.begin(), hostArguments.end());
        std::uint32_t error = 0;
        Process::ChildProcess child = Process::ChildProcess::Start(request, error);
        EXPECT_EQ(error, 0u);
        return child;
    }

    // Blocks until the host has ended, so whatever the host needs from this process meanwhile must
    // happen on another thread. A wait that runs out fails the test but still returns the result's
    // exit code.
    int Run(const std::vector<std::wstring>& hostArguments) const
    {
        Process::ChildProcess child = Start(hostArguments);
        const Process::ProcessWaitResult ended = child.WaitForExit(kGenerousMilliseconds);
        EXPECT_EQ(ended.status, Process::ProcessWaitStatus::Exited);
        return ended.exitCode;
    }

    // Read it after the process has ended, when the log is complete. A log that was never written
    // gives an empty string, which makes the searches in the tests fail rather than throw.
    std::string Log() const
    {
        std::ifstream file(data_.Path() / "Orvex" / "Logs" / "browser-host.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    const std::filesystem::path& Data() const { return data_.Path(); }

private:
    // One data root for each HostRun, so two runs in the same test never read each other's log.
    Orvex::Tests::TemporaryFolder data_;
    std::filesystem::path program_ = ORVEX_BROWSER_HOST_PROGRAM;
};

TEST(BrowserHostConfig, AnInvalidCommandLineEndsTheProgramWith10)
{
    HostRun host;
    std::vector<std::wstring> arguments = host.CommandLine(L"orvex-nobody", 1);
    // Drops the source id. Nobody listens at the endpoint either, so the exit code also shows that
    // the configuration is refused before any connection counts.
    arguments.erase(arguments.begin());
    EXPECT_EQ(host.Run(arguments), kExitInvalidConfiguration);
    EXPECT_NE(host.Log().find("[BrowserHost] Browser source launch configuration is invalid.\n"), std::string::npos)
        << host.Log();

    HostRun wide;
    std::vector<std::wstring> tooWide = wide.CommandLine(L"orvex-nobody", 1);
    // The new width goes to the end and the old one at index 4 is erased, leaving a single width
    // argument: the refusal is then about the value 8193, not about a repeated option.
    tooWide.push_back(L"--orvex-browser-width=8193");
    tooWide.erase(tooWide.begin() + 4);
    EXPECT_EQ(wide.Run(tooWide), kExitInvalidConfiguration);
}

TEST(BrowserHostConfig, AHostWhoseParentIsAnotherProcessEndsWith11)
{
    HostRun host;
    Ipc::LocalIpcListener listener;
    ASSERT_TRUE(Ipc::CreateLocalIpcListener({}, listener).succeeded);
    Ipc::LocalIpcConnectionHandle accepted = Ipc::InvalidLocalIpcHandle;
    // Run blocks this thread until the host exits, so the connection is accepted on a second one.
    // Nothing between here and the join may return early: destroying a joinable thread ends the
    // test program.
    std::thread accept([&] { Ipc::AcceptLocalIpcConnection(listener, kGenerousMilliseconds, accepted); });
    // The listener belongs to this process while the command line names the next process id as the
    // parent, so the connection succeeds and the check of the parent fails.
    EXPECT_EQ(host.Run(host.CommandLine(listener.serviceName, static_cast<std::uint32_t>(getpid()) + 1)),
              kExitNoConnection);
    // The thread writes the handle, so it may be read only after the join. A valid handle proves
    // that the host did connect and that its exit code does not come from a failed connection.
    accept.join();
    EXPECT_NE(accepted, Ipc::InvalidLocalIpcHandle);
    Ipc::CloseLocalIpcConnection(accepted);
    Ipc::CloseLocalIpcListener(listener);
    const std::string log = host.Log();
    EXPECT_NE(log.find("[BrowserHostIpc] Browser source startup channel could not be verified.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[BrowserHost] Browser source could not connect during startup.\n"), std::string::npos) << log;
}

TEST(BrowserHostConfig, NoConnectionWithinTwentySecondsEndsWith11)
{
    HostRun host;
    // A name no listener has: the host waits its whole connection time for it.
    Ipc::LocalIpcListener listener;
    // Creating a listener and closing it again yields a well-formed name that nothing answers any
    // more.
    ASSERT_TRUE(Ipc::CreateLocalIpcListener({}, listener).succeeded);
    const std::wstring gone = listener.serviceName;
    Ipc::CloseLocalIpcListener(listener);
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Run(host.CommandLine(gone, static_cast<std::uint32_t>(getpid()))), kExitNoConnection);
    // The exit code alone would also fit a host that gave up at once; the elapsed time shows that
    // it kept trying for its full connection time.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(kBrowserHostConnectMilliseconds));
    EXPECT_NE(host.Log().find("[BrowserHostIpc] Browser source could not connect before timeout.\n"), std::string::npos)
        << host.Log();
}

// Fills the sink the server is started with. Both hosts that use it fail during startup, so it
// refuses whatever it is given.
class NoFrames final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
};

TEST(BrowserHostConfig, AProfileFolderThatCannotBeMadeIsReportedAndEndsWith12)
{
    HostRun host;
    // "Browser" is a file, so its profile folders cannot be made.
    std::filesystem::create_directories(host.Data() / "Orvex");
    // The temporary stream closes at the end of this statement, so the file exists before the host
    // starts. Its parent folder has to be made first, since opening a stream creates no folders.
    std::ofstream(host.Data() / "Orvex" / "Browser") << "x";

    NoFrames sink;
    Orvex::Native::Browser::BrowserIpcServer server;
    // The source id must equal the one in CommandLine, and the server must be started first
    // because its endpoint goes into the host's arguments.
    ASSERT_TRUE(server.Start({L"s1", &sink, nullptr, {}, {}, {}}).Succeeded());
    Process::ChildProcess child = host.Start(host.CommandLine(server.Endpoint(), static_cast<std::uint32_t>(getpid())));
    // The process id exists only once the child runs, so authorization follows the start and
    // precedes the wait for the host's report.
    ASSERT_TRUE(server.AuthorizePeerProcess(child.Snapshot().processId).Succeeded());
    const Orvex::Native::Browser::BrowserResult ready = server.WaitForReady(kGenerousMilliseconds);
    EXPECT_TRUE(ready.Failed());
    EXPECT_EQ(ready.message, kProfileUnavailableText);
    const Process::ProcessWaitResult ended = child.WaitForExit(kGenerousMilliseconds);
    EXPECT_EQ(ended.status, Process::ProcessWaitStatus::Exited);
    EXPECT_EQ(ended.exitCode, kExitProfileUnavailable);
    server.Stop();
}

TEST(BrowserHostConfig, AHostWithoutItsEngineReportsTheFailedInitializationAndEndsWith20)
{
    HostRun host;
    // A package copy without "engine/chromium" beside the program.
    const std::filesystem::path program = host.Data() / "Package" / "Browser" / "Orvex.Browser.Host";
    std::filesystem::create_directories(program.parent_path());
    // The target folder must already exist, as copy_file does not create it.
    std::filesystem::copy_file(ORVEX_BROWSER_HOST_PROGRAM, program);
    host.UseProgram(program);

    NoFrames sink;
    Orvex::Native::Browser::BrowserIpcServer server;
    ASSERT_TRUE(server.Start({L"s1", &sink, nullptr, {}, {}, {}}).Succeeded());
    Process::ChildProcess child = host.Start(host.CommandLine(server.Endpoint(), static_cast<std::uint32_t>(getpid())));
    ASSERT_TRUE(server.AuthorizePeerProcess(child.Snapshot().processId).Succeeded());
    const Orvex::Native::Browser::BrowserResult ready = server.WaitForReady(kGenerousMilliseconds);
    EXPECT_EQ(ready.message, kInitializationFailedText);
    const Process::ProcessWaitResult ended = child.WaitForExit(kGenerousMilliseconds);
    EXPECT_EQ(ended.exitCode, kExitEngineUnavailable);
    // The cache folder shows that the profile step had succeeded, so this failure belongs to the
    // engine and is distinct from the profile failure tested above.
    EXPECT_TRUE(std::filesystem::is_directory(host.Data() / "Orvex" / "Browser" / "Profiles" / "OBrowser" / "Cache"));
    server.Stop();
}

} // namespace
