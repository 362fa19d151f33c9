#pragma once

#include "foundation/process/BytePipeWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Child processes: an exact argument vector, a working folder, optional pipes for the
// standard streams drained on threads of their own, timed writes to standard input,
// non-blocking exit observation, and SIGKILL to the child's whole process group.
// Every child gets a process group of its own (group id = its pid), so a kill also
// reaches the processes it starts in that group. Nothing here throws for ordinary
// failures; results carry errno values.
namespace Orvex::Platform::Process
{

// Receives one chunk of a child's output on that stream's drain thread. Chunk
// boundaries carry no meaning. An exception ends the reading of that stream.
using OutputCallback = std::function<void(std::span<const std::uint8_t>)>;

// A descriptor of ours that the child gets at a number of its choosing.
struct InheritedDescriptor
{
    // 3 or above; each number once.
    int childDescriptor = -1;
    int parentDescriptor = -1;
};

struct ChildProcessStartRequest
{
    // Must be an existing regular file.
    std::filesystem::path executable;
    // Must be an existing folder.
    std::filesystem::path workingDirectory;
    // argv[1..]; argv[0] is the executable path.
    std::vector<std::wstring> arguments;
    // Existing folders among these are put in front of PATH and LD_LIBRARY_PATH in the
    // child's environment; when none exists the environment is passed unchanged.
    std::vector<std::filesystem::path> searchDirectories;
    // A pipe for standard input (fed with WriteStandardInput); otherwise /dev/null.
    bool redirectStandardInput = false;
    // Empty: the stream goes to /dev/null.
    OutputCallback standardOutput;
    OutputCallback standardError;
    // Further descriptors the child inherits (a pipe its protocol names by number, for
    // example); every other descriptor of ours stays closed in the child.
    std::vector<InheritedDescriptor> inheritedDescriptors;
};

struct ChildProcessSnapshot
{
    // A child exists and its state could be observed.
    bool valid = false;
    bool running = false;
    bool exited = false;
    std::uint32_t processId = 0;
    // The exit status (0-255), or 128 + the signal number for a child ended by a signal.
    std::int32_t exitCode = 0;
    std::uint32_t nativeError = 0;
};

enum class ProcessWaitStatus : std::int32_t
{
    Exited = 1,
    TimedOut = 2,
    Failed = 3,
};

struct ProcessWaitResult
{
    ProcessWaitStatus status = ProcessWaitStatus::Failed;
    // Valid with Exited.
    std::int32_t exitCode = 0;
    // ETIMEDOUT with TimedOut, the errno or EINVAL with Failed, 0 with Exited.
    std::uint32_t nativeError = 0;
};

// Owner of one started child; move-only. An empty ChildProcess (no child) is what a
// failed start returns. Destroying one whose child still runs kills its process group
// and waits for the drain threads, so every output chunk has been delivered by then.
class ChildProcess
{
public:
    ChildProcess() noexcept;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the child. Empty with `nativeError` set on failure (EINVAL for a bad
    // request, the pipe or spawn error, EIO when no process id came back, ENOMEM when
    // memory or threads ran out); `nativeError` is 0 on success.
    static ChildProcess Start(const ChildProcessStartRequest& request, std::uint32_t& nativeError);

    // Never blocks.
    ChildProcessSnapshot Snapshot();

    // Polls every 10 ms until the child has ended or the time is up (TimedOut with
    // ETIMEDOUT; a timeout of 0 looks once). Negative: Failed with EINVAL.
    ProcessWaitResult WaitForExit(std::int64_t timeoutMilliseconds);

    // SIGKILL to the child's process group (and to the child alone when that fails),
    // then WaitForExit(timeout). `exitCode` has no effect on this platform.
    ProcessWaitResult TerminateAndWait(std::int32_t exitCode, std::int64_t timeoutMilliseconds);

    // Writes every byte to the child's standard input, waiting for room in slices of at
    // most 25 ms. Closed (EPIPE) when there is no pipe, it was closed, or the child
    // stopped reading.
    BytePipeResult WriteStandardInput(std::span<const std::uint8_t> bytes, std::int64_t timeoutMilliseconds,
                                      const CancellationCheck& isCancelled = {});

    // Closes the write end: the child reads end of file.
    void CloseStandardInput() noexcept;

private:
    struct Impl;
    explicit ChildProcess(std::unique_ptr<Impl> impl) noexcept;
    void Reset() noexcept;
    std::unique_ptr<Impl> impl_;
};

struct ProcessRunRequest
{
    std::filesystem::path executable;
    std::filesystem::path workingDirectory;
    std::vector<std::wstring> arguments;
    // 0: no time limit; must not be negative.
    std::int64_t timeoutMilliseconds = 0;
    OutputCallback standardOutput;
    OutputCallback standardError;
    // Polled about every 25 ms; true or an exception cancels the run.
    CancellationCheck isCancelled;
};

enum class ProcessRunStatus : std::int32_t
{
    Completed = 1,
    StartFailed = 2,
    TimedOut = 3,
    Failed = 4,
    Cancelled = 5,
};

struct ProcessRunResult
{
    ProcessRunStatus status = ProcessRunStatus::Failed;
    // Valid with Completed.
    std::int32_t exitCode = 0;
    std::uint32_t nativeError = 0;
};

// Runs a program to completion: standard input from /dev/null, the environment
// unchanged. Returns once the child and its process group are gone and every output
// chunk has reached the callbacks. A time limit or a cancellation kills the group.
ProcessRunResult Run(const ProcessRunRequest& request);

} // namespace Orvex::Platform::Process
