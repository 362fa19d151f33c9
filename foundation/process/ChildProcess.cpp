/*
 * Starts a child in its own process group, feeds its standard input, passes its output to
 * callbacks and makes sure the group is killed and reaped. Start validates the request, builds the
 * pipes and spawns; from then on Impl owns the pid, the input pipe and one drain thread per
 * redirected output. Snapshot looks at the exit without reaping, and WaitForExit and
 * TerminateAndWait build on it, while the reaping is left to Impl's teardown. Run wraps all this
 * into one blocking call with a timeout and a cancellation check.
 */
#include "foundation/process/ChildProcess.h"

#include "foundation/process/ProcessSupport.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Orvex::Platform::Process
{

using Detail::SteadyClock;
using Detail::UniqueFd;

namespace
{

// The most a callback receives in one call.
constexpr std::size_t DrainChunkBytes = 4096;

// Exit code convention: the exit status, or 128 + the signal for a child ended by one.
std::int32_t ExitCodeFrom(const siginfo_t& info) noexcept
{
    // A child that calls exit(3) gives 3; one killed by SIGKILL, signal 9, gives 137.
    switch (info.si_code)
    {
    case CLD_EXITED:
        return info.si_status & 0xff;
    case CLD_KILLED:
    case CLD_DUMPED:
        return 128 + info.si_status;
    default:
        return 1;
    }
}

// The same convention for a waitpid status, needed when Teardown reaps a child whose exit no
// snapshot had seen.
std::int32_t ExitCodeFromWaitStatus(int status) noexcept
{
    if (WIFEXITED(status))
    {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status))
    {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

// Signal 0 only asks whether any process (zombies included) is in the group; it
// spares the /proc scan for the common child that started nothing of its own.
bool GroupHasMembers(pid_t group) noexcept
{
    // EPERM means that the group exists but may not be signalled, so it counts as having members.
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

bool HasNul(std::string_view text) noexcept
{
    return text.find('\0') != std::string_view::npos;
}

struct Pipe
{
    UniqueFd read;
    UniqueFd write;
};

// Returns 0 or the errno. Close-on-exec keeps both ends out of any program this process starts,
// unless they are deliberately duplicated for it.
int CreatePipe(Pipe& pipe) noexcept
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
    {
        return errno;
    }
    pipe.read.Reset(ends[0]);
    pipe.write.Reset(ends[1]);
    return 0;
}

// Runs on its own thread and owns the read end. It stops at end of file, on a read error or when
// the callback throws, and the descriptor closes on return. A child that writes after that finds
// its pipe without a reader.
void Drain(UniqueFd fd, OutputCallback callback) noexcept
{
    std::uint8_t buffer[DrainChunkBytes];
    for (;;)
    {
        const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        try
        {
            callback(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
        }
        catch (...)
        {
            // An exception leaving this noexcept function would end the whole process, so it only
            // ends the draining.
            break;
        }
    }
}

// PATH-style value: the new prefix, then the old value when there is one.
std::string PrefixedValue(const std::string& prefix, const char* name)
{
    const char* current = ::getenv(name);
    std::string value = prefix;
    // An empty old value is treated as unset, because a trailing colon would add an empty entry,
    // which a PATH search reads as the current directory.
    if (current != nullptr && current[0] != '\0')
    {
        value += ':';
        value += current;
    }
    return value;
}

// Joins the usable directories in the given order: "/opt/a", a missing folder and "/opt/b" give
// "/opt/a:/opt/b". The result is empty when none qualifies, and ChildEnvironment then leaves the
// search variables alone.
std::string SearchPrefix(const std::vector<std::filesystem::path>& directories)
{
    std::string prefix;
    for (const auto& directory : directories)
    {
        std::error_code error;
        // The error_code overload turns a failed status query into a skipped entry instead of an
        // exception.
        if (directory.empty() || !std::filesystem::is_directory(directory, error))
        {
            continue;
        }
        const std::string text = Native::Core::Paths::ToUtf8Text(directory);
        if (HasNul(text))
        {
            continue;
        }
        if (!prefix.empty())
        {
            prefix += ':';
        }
        prefix += text;
    }
    return prefix;
}

// Copies this process's environment. With a prefix, the old PATH and LD_LIBRARY_PATH entries are
// left out and added again once each, so the child sees no duplicates: the prefix "/opt/a" and
// PATH "/usr/bin" give "PATH=/opt/a:/usr/bin".
std::vector<std::string> ChildEnvironment(const std::string& prefix)
{
    std::vector<std::string> entries;
    const bool replace = !prefix.empty();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string_view text(*entry);
        if (replace && (text.starts_with("PATH=") || text.starts_with("LD_LIBRARY_PATH=")))
        {
            continue;
        }
        entries.emplace_back(text);
    }
    if (replace)
    {
        entries.push_back("PATH=" + PrefixedValue(prefix, "PATH"));
        entries.push_back("LD_LIBRARY_PATH=" + PrefixedValue(prefix, "LD_LIBRARY_PATH"));
    }
    return entries;
}

} // namespace

struct ChildProcess::Impl
{
    // Also the id of the child's process group, hence the kills of -pid. It stays -1 until the
    // spawn succeeds, and Teardown then signals nothing.
    pid_t pid = -1;
    // Guarded by waitLock. The exit is observed without reaping (the child stays a
    // zombie), so that its pid, and with it the process group id, cannot be reused
    // until the teardown has sent its last group kill and reaps it.
    bool exited = false;
    // Once set, the pid may belong to another process and must not be signalled.
    bool reaped = false;
    std::int32_t exitCode = 0;
    std::mutex waitLock;

    // Guarded by standardInputLock.
    UniqueFd standardInput;
    // Separate from waitLock, so that a write blocked on a full pipe does not hold up snapshots or
    // a termination.
    std::mutex standardInputLock;

    std::thread standardOutputDrain;
    std::thread standardErrorDrain;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { Teardown(); }

    // The caller must hold waitLock. The first exit seen is stored in exited and exitCode, and
    // later calls answer from there without asking the system again.
    ChildProcessSnapshot SnapshotLocked() noexcept
    {
        ChildProcessSnapshot snapshot;
        if (pid < 1)
        {
            snapshot.nativeError = EINVAL;
            return snapshot;
        }
        snapshot.processId = static_cast<std::uint32_t>(pid);
        if (!exited)
        {
            siginfo_t info;
            // With WNOHANG, waitid also returns 0 when the child is still running; a si_pid left
            // at zero is what tells that case apart.
            std::memset(&info, 0, sizeof info);
            int result = -1;
            do
            {
                // WNOWAIT leaves the zombie in place, which keeps the pid reserved for the later
                // group kill.
                result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            } while (result < 0 && errno == EINTR);
            if (result < 0)
            {
                snapshot.nativeError = static_cast<std::uint32_t>(errno);
                return snapshot;
            }
            if (info.si_pid == 0)
            {
                snapshot.valid = true;
                snapshot.running = true;
                return snapshot;
            }
            exitCode = ExitCodeFrom(info);
            exited = true;
        }
        snapshot.valid = true;
        snapshot.exited = true;
        snapshot.exitCode = exitCode;
        return snapshot;
    }

    // The order matters: input is closed, the group is killed, the leader is reaped, and the
    // drains are joined last because they would otherwise wait for a child that still holds its
    // output pipes open.
    void Teardown() noexcept
    {
        {
            // Waits for a write in progress on another thread, so the descriptor is not closed
            // while in use.
            std::lock_guard guard(standardInputLock);
            standardInput.Reset();
        }
        {
            std::lock_guard guard(waitLock);
            // A child reaped behind our back (SIGCHLD ignored by the host, say) is no
            // longer ours: its pid may already name someone else's group.
            if (pid > 0 && !reaped && !SnapshotLocked().valid)
            {
                reaped = true;
            }
            if (pid > 0 && !reaped)
            {
                // The leader is not reaped yet (at most a zombie), so the group id is
                // still ours and the kill reaches only the child's own group.
                ::kill(-pid, SIGKILL);
                if (!exited)
                {
                    ::kill(pid, SIGKILL);
                }
                int status = 0;
                pid_t result = -1;
                do
                {
                    // Has no deadline of its own; it relies on the SIGKILL just sent, which a
                    // process cannot catch or ignore.
                    result = ::waitpid(pid, &status, 0);
                } while (result < 0 && errno == EINTR);
                // Keeps an exit code already recorded by a snapshot and decodes the status only
                // when none was.
                if (result == pid && !exited)
                {
                    exitCode = ExitCodeFromWaitStatus(status);
                    exited = true;
                }
                reaped = true;

                // Killed members of the group end asynchronously; give them up to a
                // second so that none outlives the owner.
                const auto limit = SteadyClock::now() + std::chrono::seconds(1);
                while (GroupHasMembers(pid) && Detail::CountLiveProcessGroupMembers(pid) > 0 &&
                       SteadyClock::now() < limit)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
        // The drains end once every writer of their pipe has gone.
        if (standardOutputDrain.joinable())
        {
            // Destroying a joinable std::thread would terminate the process. After the join this
            // callback can no longer run.
            standardOutputDrain.join();
        }
        if (standardErrorDrain.joinable())
        {
            standardErrorDrain.join();
        }
    }
};

ChildProcess::ChildProcess() noexcept = default;

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

ChildProcess::~ChildProcess()
{
    Reset();
}

// The source is left without state; its Snapshot then reports EINVAL and its Reset does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : impl_(std::move(other.impl_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    // Without this test a self-move would kill the child it is meant to keep.
    if (this != &other)
    {
        // The child held so far is ended before the other one is taken over.
        Reset();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

void ChildProcess::Reset() noexcept
{
    if (!impl_)
    {
        return;
    }
    if (Snapshot().running)
    {
        // The result can be ignored: destroying the state below kills the group again if needed
        // and reaps the leader.
        TerminateAndWait(0, 1000);
    }
    impl_.reset();
}

// Reports failure through nativeError together with an empty object. The request is checked and
// the pipes are made before the spawn, so up to there an early return only has descriptors to
// close, which their owners do.
ChildProcess ChildProcess::Start(const ChildProcessStartRequest& request, std::uint32_t& nativeError)
{
    nativeError = 0;
    try
    {
        // With an error_code the two checks do not throw; a path whose status cannot be read ends
        // as EINVAL.
        std::error_code statusError;
        if (request.executable.empty() || request.workingDirectory.empty() ||
            !std::filesystem::is_regular_file(request.executable, statusError) ||
            !std::filesystem::is_directory(request.workingDirectory, statusError))
        {
            nativeError = EINVAL;
            return {};
        }
        const std::string executable = Native::Core::Paths::ToUtf8Text(request.executable);
        const std::string workingDirectory = Native::Core::Paths::ToUtf8Text(request.workingDirectory);
        if (HasNul(executable) || HasNul(workingDirectory))
        {
            nativeError = EINVAL;
            return {};
        }
        std::vector<std::string> arguments;
        arguments.reserve(request.arguments.size() + 1);
        // By convention argv[0] names the program, so the caller's arguments start at index 1.
        arguments.push_back(executable);
        for (const auto& argument : request.arguments)
        {
            std::string utf8;
            // An embedded NUL would silently cut the argument short in the child.
            if (!Native::Core::Text::TryWideToUtf8(argument, utf8) || HasNul(utf8))
            {
                nativeError = EINVAL;
                return {};
            }
            arguments.push_back(std::move(utf8));
        }

        // Streams that were not requested keep invalid descriptors, which the Valid tests after
        // the spawn rely on.
        Pipe input;
        Pipe output;
        Pipe error;
        if (request.redirectStandardInput)
        {
            if (const int failure = CreatePipe(input); failure != 0)
            {
                nativeError = static_cast<std::uint32_t>(failure);
                return {};
            }
        }
        if (request.standardOutput)
        {
            if (const int failure = CreatePipe(output); failure != 0)
            {
                nativeError = static_cast<std::uint32_t>(failure);
                return {};
            }
        }
        if (request.standardError)
        {
            if (const int failure = CreatePipe(error); failure != 0)
            {
                nativeError = static_cast<std::uint32_t>(failure);
                return {};
            }
        }

        // Each inherited descriptor goes through a copy numbered above every child
        // number, so that no copy into the child overwrites a descriptor still to be
        // copied.
        int highestChild = STDERR_FILENO;
        for (const InheritedDescriptor& inherited : request.inheritedDescriptors)
        {
            // The count includes the entry itself, so a unique child number gives exactly 1.
            const bool repeated =
                std::count_if(request.inheritedDescriptors.begin(), request.inheritedDescriptors.end(),
                              [&](const InheritedDescriptor& other)
                              { return other.childDescriptor == inherited.childDescriptor; }) != 1;
            // Numbers 0 to 2 belong to the standard streams and cannot be requested here.
            if (inherited.childDescriptor <= STDERR_FILENO || inherited.parentDescriptor < 0 || repeated)
            {
                nativeError = EINVAL;
                return {};
            }
            highestChild = std::max(highestChild, inherited.childDescriptor);
        }
        std::vector<UniqueFd> inheritedCopies;
        std::vector<std::pair<int, int>> inherited;
        for (const InheritedDescriptor& descriptor : request.inheritedDescriptors)
        {
            // Takes the lowest free number from highestChild + 1 up: for child numbers 5 and 9 the
            // copies land at 10 or higher. Close-on-exec keeps the copies themselves out of the
            // started program.
            const int copy = ::fcntl(descriptor.parentDescriptor, F_DUPFD_CLOEXEC, highestChild + 1);
            if (copy < 0)
            {
                nativeError = static_cast<std::uint32_t>(errno);
                return {};
            }
            inheritedCopies.emplace_back(copy);
            inherited.emplace_back(descriptor.childDescriptor, copy);
        }

        std::vector<std::string> environment = ChildEnvironment(SearchPrefix(request.searchDirectories));
        // These pointers refer to the strings in arguments and environment, so both vectors must
        // stay unchanged until the spawn has returned.
        std::vector<char*> argv = Detail::PointerVector(arguments);
        std::vector<char*> envp = Detail::PointerVector(environment);

        // Allocated before the spawn, so that nothing after it can fail for memory
        // without the state's teardown killing and reaping the new child.
        auto impl = std::make_unique<Impl>();
        const Detail::SpawnStreams streams{input.read.Get(), output.write.Get(), error.write.Get(), inherited};
        pid_t pid = -1;
        if (const int failure =
                Detail::SpawnInOwnProcessGroup(executable, workingDirectory, argv.data(), envp.data(), streams, pid);
            failure != 0)
        {
            nativeError = static_cast<std::uint32_t>(failure);
            return {};
        }
        // From here an early return or exception destroys impl, whose teardown kills and reaps the
        // child.
        impl->pid = pid;
        // The parent must give up the child's ends. A write end kept here would stop the drains
        // from ever seeing end of file, and a kept read end would hide that the child has stopped
        // reading.
        input.read.Reset();
        output.write.Reset();
        error.write.Reset();

        if (input.write.Valid())
        {
            // Timed writes need a descriptor that does not block. The existing flags are read
            // first and kept, and the child's read end is a separate open file, so its reads still
            // block.
            const int flags = ::fcntl(input.write.Get(), F_GETFL);
            if (flags < 0 || ::fcntl(input.write.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
            {
                nativeError = static_cast<std::uint32_t>(errno);
                return {};
            }
            impl->standardInput = std::move(input.write);
        }
        if (output.read.Valid())
        {
            // The thread gets the read end and its own copy of the callback, so the request need
            // not outlive Start. The callback runs on that thread, not on the caller's.
            impl->standardOutputDrain = std::thread(Drain, std::move(output.read), request.standardOutput);
        }
        if (error.read.Valid())
        {
            impl->standardErrorDrain = std::thread(Drain, std::move(error.read), request.standardError);
        }
        return ChildProcess(std::move(impl));
    }
    catch (...)
    {
        // Covers every exception in the block, such as a thread that could not be started.
        nativeError = ENOMEM;
        return {};
    }
}

ChildProcessSnapshot ChildProcess::Snapshot()
{
    if (!impl_)
    {
        ChildProcessSnapshot snapshot;
        snapshot.nativeError = EINVAL;
        return snapshot;
    }
    std::lock_guard guard(impl_->waitLock);
    return impl_->SnapshotLocked();
}

// Polls Snapshot every 10 ms, first without sleeping, so a timeout of 0 is a single look. With 25
// ms the looks come at about 0, 10, 20 and 30 ms, and TimedOut follows the last one.
ProcessWaitResult ChildProcess::WaitForExit(std::int64_t timeoutMilliseconds)
{
    if (timeoutMilliseconds < 0)
    {
        return ProcessWaitResult{ProcessWaitStatus::Failed, 0, EINVAL};
    }
    const auto deadline = Detail::DeadlineAfter(timeoutMilliseconds);
    for (bool first = true;; first = false)
    {
        if (!first)
        {
            // Tested before the sleep, so each sleep is followed by one more look before the call
            // can time out.
            if (SteadyClock::now() >= deadline)
            {
                return ProcessWaitResult{ProcessWaitStatus::TimedOut, 0, ETIMEDOUT};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const ChildProcessSnapshot snapshot = Snapshot();
        if (!snapshot.valid)
        {
            return ProcessWaitResult{ProcessWaitStatus::Failed, 0, snapshot.nativeError};
        }
        if (snapshot.exited)
        {
            return ProcessWaitResult{ProcessWaitStatus::Exited, snapshot.exitCode, 0};
        }
    }
}

// The requested exit code is not used: a child ended by this SIGKILL reports 137. The child is not
// reaped here, so its pid stays reserved until the teardown.
ProcessWaitResult ChildProcess::TerminateAndWait(std::int32_t /*exitCode*/, std::int64_t timeoutMilliseconds)
{
    if (!impl_ || impl_->pid < 1)
    {
        return ProcessWaitResult{ProcessWaitStatus::Failed, 0, EINVAL};
    }
    {
        std::lock_guard guard(impl_->waitLock);
        const ChildProcessSnapshot snapshot = impl_->SnapshotLocked();
        if (!snapshot.valid)
        {
            // Not observable means no longer ours (ECHILD): never signal a pid that
            // may have been reused.
            return ProcessWaitResult{ProcessWaitStatus::Failed, 0, snapshot.nativeError};
        }
        if (snapshot.exited)
        {
            return ProcessWaitResult{ProcessWaitStatus::Exited, snapshot.exitCode, 0};
        }
        // Under the wait lock nobody can reap the leader meanwhile, so the group id
        // still names this child's group.
        const pid_t pid = impl_->pid;
        // ESRCH means there is nothing left to kill and is no failure. With any other error the
        // leader alone is tried before giving up.
        if (::kill(-pid, SIGKILL) != 0 && errno != ESRCH)
        {
            if (::kill(pid, SIGKILL) != 0 && errno != ESRCH)
            {
                return ProcessWaitResult{ProcessWaitStatus::Failed, 0, static_cast<std::uint32_t>(errno)};
            }
        }
    }
    // Called after the lock is released, because Snapshot takes waitLock again and std::mutex is
    // not recursive.
    return WaitForExit(timeoutMilliseconds);
}

BytePipeResult ChildProcess::WriteStandardInput(std::span<const std::uint8_t> bytes, std::int64_t timeoutMilliseconds,
                                                const CancellationCheck& isCancelled)
{
    Detail::IgnoreBrokenPipeSignalOnce();
    if (!impl_ || timeoutMilliseconds < 0)
    {
        return BytePipeResult{BytePipeStatus::Failed, 0, EINVAL};
    }
    std::lock_guard guard(impl_->standardInputLock);
    if (bytes.empty())
    {
        return BytePipeResult{BytePipeStatus::Completed, 0, 0};
    }
    if (!impl_->standardInput.Valid())
    {
        return BytePipeResult{BytePipeStatus::Closed, 0, EPIPE};
    }
    // There is no cancel flag, so another thread can stop this write early only through
    // isCancelled. Until it ends, CloseStandardInput and the teardown wait for the lock.
    return Detail::WriteAllBeforeDeadline(impl_->standardInput.Get(), bytes, Detail::DeadlineAfter(timeoutMilliseconds),
                                          isCancelled, nullptr);
}

void ChildProcess::CloseStandardInput() noexcept
{
    if (!impl_)
    {
        return;
    }
    std::lock_guard guard(impl_->standardInputLock);
    // The child reads end of file once it has consumed what is already in the pipe. Later
    // non-empty writes return Closed.
    impl_->standardInput.Reset();
}

// Blocks until the child has ended or has been stopped; a timeout of 0 means no limit. The local
// child object is destroyed on return, which kills leftover members of its group and joins the
// drains, so no output callback runs after Run has returned.
ProcessRunResult Run(const ProcessRunRequest& request)
{
    if (request.executable.empty() || request.workingDirectory.empty() || request.timeoutMilliseconds < 0)
    {
        return ProcessRunResult{ProcessRunStatus::StartFailed, 0, EINVAL};
    }
    // Taken before the spawn, so the time needed to start the child counts against the timeout.
    const auto started = SteadyClock::now();
    if (Detail::CancellationRequested(request.isCancelled))
    {
        return ProcessRunResult{ProcessRunStatus::Cancelled, 0, 0};
    }

    std::uint32_t startError = 0;
    ChildProcess child;
    try
    {
        ChildProcessStartRequest start;
        start.executable = request.executable;
        start.workingDirectory = request.workingDirectory;
        start.arguments = request.arguments;
        start.standardOutput = request.standardOutput;
        start.standardError = request.standardError;
        child = ChildProcess::Start(start, startError);
    }
    catch (...)
    {
        return ProcessRunResult{ProcessRunStatus::StartFailed, 0, ENOMEM};
    }
    if (startError != 0)
    {
        return ProcessRunResult{ProcessRunStatus::StartFailed, 0, startError};
    }

    const bool limited = request.timeoutMilliseconds > 0;
    const auto deadline =
        limited ? Detail::DeadlineAfter(started, request.timeoutMilliseconds) : SteadyClock::time_point::max();
    // A first look without sleeping. Its result is used only after the cancellation and deadline
    // tests below, so a child that has just exited can still be reported as Cancelled or TimedOut.
    ProcessWaitResult wait = child.WaitForExit(0);
    for (;;)
    {
        if (Detail::CancellationRequested(request.isCancelled))
        {
            // Cancelled is reported only once the child is known to have ended; if that cannot be
            // confirmed within 5 seconds the result is Failed.
            const ProcessWaitResult ended = child.TerminateAndWait(0, 5000);
            return ended.status == ProcessWaitStatus::Exited
                       ? ProcessRunResult{ProcessRunStatus::Cancelled, 0, 0}
                       : ProcessRunResult{ProcessRunStatus::Failed, 0, ended.nativeError};
        }
        const auto now = SteadyClock::now();
        if (limited && now >= deadline)
        {
            const ProcessWaitResult ended = child.TerminateAndWait(0, 5000);
            return ended.status == ProcessWaitStatus::Exited
                       ? ProcessRunResult{ProcessRunStatus::TimedOut, 0, ETIMEDOUT}
                       : ProcessRunResult{ProcessRunStatus::Failed, 0, ended.nativeError};
        }
        if (wait.status == ProcessWaitStatus::Exited)
        {
            return ProcessRunResult{ProcessRunStatus::Completed, wait.exitCode, 0};
        }
        if (wait.status == ProcessWaitStatus::Failed)
        {
            return ProcessRunResult{ProcessRunStatus::Failed, 0, wait.nativeError};
        }
        // Short waits keep the cancellation check polled even when there is no limit.
        std::int64_t slice = 25;
        if (limited)
        {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            // Cut to the time left: 60 ms left gives 25, 12 ms gives 12. Less than a millisecond
            // rounds down to 0, which makes WaitForExit look once and return.
            slice = std::min<std::int64_t>(25, remaining);
        }
        wait = child.WaitForExit(slice);
    }
}

} // namespace Orvex::Platform::Process
