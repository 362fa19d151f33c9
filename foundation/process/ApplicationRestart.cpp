/*
 * Lets the program replace itself: the old process starts a new copy that carries its process id
 * in a command-line switch, and the new copy waits for that process to end.
 * LaunchRestartAfterCurrentProcessExit checks the request, rebuilds the argument list and spawns
 * while this process still runs; the caller has to exit afterwards. WaitForRestartParent parses
 * the switch, opens a pidfd, checks that both processes run the same executable and polls until
 * exit or timeout. Failures come back as a status with an errno value, not as exceptions.
 */
#include "foundation/process/ApplicationRestart.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/process/ProcessSupport.h"
#include "foundation/text/Digits.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace Orvex::Platform::Process
{

namespace
{

constexpr std::size_t ExecutablePathBufferBytes = 4096;

RestartLaunchResult LaunchResult(RestartLaunchStatus status, std::uint32_t nativeError) noexcept
{
    return RestartLaunchResult{status, nativeError};
}

RestartParentWaitResult WaitResult(RestartParentWaitStatus status, std::uint32_t nativeError) noexcept
{
    return RestartParentWaitResult{status, nativeError};
}

// A C string ends at its first NUL, so such text would reach the new process cut short.
bool HasNul(std::string_view text) noexcept
{
    return text.find('\0') != std::string_view::npos;
}

// The whole text must be an unsigned decimal number in 1..INT32_MAX.
std::optional<pid_t> ParseParentProcessId(std::wstring_view digits) noexcept
{
    // The upper bound makes the cast to pid_t lossless; 0 is refused because it names no process.
    const std::optional<std::uint64_t> value =
        Orvex::Native::Core::Text::ParseBoundedDecimal(digits, static_cast<std::uint64_t>(INT32_MAX));
    if (!value || *value < 1)
    {
        return std::nullopt;
    }
    return static_cast<pid_t>(*value);
}

// The executable a process runs, as the kernel names it; empty when unknown (the
// process has gone, belongs to someone else, or is a zombie).
std::filesystem::path ProcessExecutablePath(pid_t pid)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char buffer[ExecutablePathBufferBytes];
    const ssize_t length = ::readlink(link, buffer, sizeof buffer);
    // readlink cuts a long path without an error, so a completely full buffer counts as unknown;
    // the longest path accepted is 4095 bytes.
    if (length < 1 || static_cast<std::size_t>(length) >= sizeof buffer)
    {
        return {};
    }
    std::string text(buffer, static_cast<std::size_t>(length));
    // An executable replaced on disk (by an update, say) while it runs is reported
    // with this suffix; the process still runs the program installed at that path.
    constexpr std::string_view deleted = " (deleted)";
    // The 20 characters of "/opt/Orvex (deleted)" shrink to the 10 of "/opt/Orvex".
    if (text.size() > deleted.size() && text.ends_with(deleted))
    {
        text.resize(text.size() - deleted.size());
    }
    const std::filesystem::path path(text);
    std::error_code error;
    // Tolerates a path that no longer exists. Both processes' paths go through the same steps, so
    // they can be compared directly.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// Whether the process behind the pidfd ends within the given time.
bool ExitsWithin(int pidfd, int milliseconds) noexcept
{
    pollfd entry{pidfd, POLLIN, 0};
    int ready = -1;
    do
    {
        ready = ::poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    // A pidfd turns readable when its process ends.
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

// A process loses its executable link while it exits, a moment before its pidfd
// reports the exit; a parent caught in that moment is exiting, not a stranger.
constexpr int ExitingParentGraceMilliseconds = 250;

} // namespace

RestartLaunchResult LaunchRestartAfterCurrentProcessExit(const RestartLaunchRequest& request)
{
    try
    {
        std::error_code error;
        // The file name must be exactly "Orvex". The error_code overload makes a missing file give
        // false instead of throwing.
        if (request.executable.empty() || request.workingDirectory.empty() ||
            request.executable.filename() != std::filesystem::path("Orvex") ||
            !std::filesystem::is_regular_file(request.executable, error))
        {
            return LaunchResult(RestartLaunchStatus::InvalidRequest, EINVAL);
        }
        const std::string executable = Native::Core::Paths::ToUtf8Text(request.executable);
        const std::string workingDirectory = Native::Core::Paths::ToUtf8Text(request.workingDirectory);
        if (HasNul(executable) || HasNul(workingDirectory))
        {
            return LaunchResult(RestartLaunchStatus::InvalidRequest, EINVAL);
        }
        std::vector<std::string> arguments;
        // Two extra places: the executable as argv[0] and the restart switch at the end.
        arguments.reserve(request.arguments.size() + 2);
        arguments.push_back(executable);
        for (const auto& argument : request.arguments)
        {
            // A switch left from an earlier restart names a process long gone.
            if (std::wstring_view(argument).starts_with(RestartParentSwitchPrefix))
            {
                continue;
            }
            std::string utf8;
            if (!Native::Core::Text::TryWideToUtf8(argument, utf8) || HasNul(utf8))
            {
                return LaunchResult(RestartLaunchStatus::InvalidRequest, EINVAL);
            }
            arguments.push_back(std::move(utf8));
        }
        // Added after old switches were dropped, so there is exactly one; the waiting side refuses
        // two. Process 4321 appends "4321" to the prefix.
        std::string restartSwitch;
        Native::Core::Text::TryWideToUtf8(RestartParentSwitchPrefix, restartSwitch);
        restartSwitch += std::to_string(Foundation::CurrentProcessId());
        arguments.push_back(std::move(restartSwitch));

        // argv holds bare pointers, so arguments must stay alive and unchanged until the spawn
        // returns.
        std::vector<char*> argv = Detail::PointerVector(arguments);
        pid_t pid = -1;
        const int failure = Detail::SpawnInOwnProcessGroup(executable, workingDirectory, argv.data(), environ, {}, pid);
        if (failure != 0)
        {
            return LaunchResult(RestartLaunchStatus::Failed, static_cast<std::uint32_t>(failure));
        }
        // Launched means the spawn succeeded; whether the new copy accepts its parent is decided
        // later in WaitForRestartParent.
        return LaunchResult(RestartLaunchStatus::Launched, 0);
    }
    catch (...)
    {
        return LaunchResult(RestartLaunchStatus::Failed, ENOMEM);
    }
}

RestartParentWaitResult WaitForRestartParent(const std::vector<std::wstring>& arguments,
                                             std::int64_t timeoutMilliseconds)
{
    if (timeoutMilliseconds < 1)
    {
        return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
    }
    std::optional<pid_t> parent;
    bool found = false;
    for (const auto& argument : arguments)
    {
        const std::wstring_view text(argument);
        if (!text.starts_with(RestartParentSwitchPrefix))
        {
            continue;
        }
        // The loop goes on after the first switch to notice a second one, which is refused even
        // with the same id.
        if (found)
        {
            return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
        }
        found = true;
        parent = ParseParentProcessId(text.substr(RestartParentSwitchPrefix.size()));
        if (!parent)
        {
            return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
        }
    }
    if (!found)
    {
        return WaitResult(RestartParentWaitStatus::NoRestartParent, 0);
    }
    // A process waiting for itself could end the wait just by timing out.
    if (static_cast<std::uint32_t>(*parent) == Foundation::CurrentProcessId())
    {
        return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
    }

    try
    {
        // Taken before the executable check, so the process checked is the one waited
        // for even if its id were reused meanwhile. A parent already gone is the
        // ordinary case of a quick exit, not a fault of the restart.
        const long opened = ::syscall(SYS_pidfd_open, static_cast<int>(*parent), 0);
        if (opened < 0)
        {
            const int error = errno;
            if (error == ESRCH)
            {
                return WaitResult(RestartParentWaitStatus::ParentExited, 0);
            }
            if (error == EINVAL)
            {
                // The id names a thread, not a process.
                return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
            }
            return WaitResult(RestartParentWaitStatus::Failed, error != 0 ? static_cast<std::uint32_t>(error) : EIO);
        }
        const Detail::UniqueFd pidfd(static_cast<int>(opened));

        // The switch is plain text that could name an unrelated process, so its executable must
        // match this one's.
        const std::filesystem::path own = ProcessExecutablePath(::getpid());
        const std::filesystem::path theirs = ProcessExecutablePath(*parent);
        // Waits for the shorter of the two times: with a timeout of 5000 ms that is 250 ms, with
        // 100 ms it is 100 ms. A process still running after that, with no readable executable, is
        // refused below.
        if (theirs.empty() && ExitsWithin(pidfd.Get(), static_cast<int>(std::min<std::int64_t>(
                                                           timeoutMilliseconds, ExitingParentGraceMilliseconds))))
        {
            return WaitResult(RestartParentWaitStatus::ParentExited, 0);
        }
        if (own.empty() || theirs.empty() || own != theirs)
        {
            return WaitResult(RestartParentWaitStatus::InvalidRequest, EINVAL);
        }

        // A fixed deadline keeps signals from stretching the wait, as the time left is worked out
        // anew on each pass.
        const auto deadline = Detail::DeadlineAfter(timeoutMilliseconds);
        for (;;)
        {
            const auto remaining =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Detail::SteadyClock::now()).count();
            pollfd entry{pidfd.Get(), POLLIN, 0};
            // A negative timeout would make poll wait forever, and one above INT_MAX would not fit
            // its parameter; both are clamped.
            const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<std::int64_t>(remaining, 0, INT_MAX)));
            if (ready < 0)
            {
                const int error = errno;
                if (error == EINTR)
                {
                    continue;
                }
                return WaitResult(RestartParentWaitStatus::Failed,
                                  error != 0 ? static_cast<std::uint32_t>(error) : EIO);
            }
            // poll can return before the deadline when a long wait was clamped. Once less than 1
            // ms is left, remaining is 0 and that last poll just checks, so a parent gone by then
            // still counts as exited.
            if (ready == 0)
            {
                if (remaining > 0)
                {
                    continue;
                }
                return WaitResult(RestartParentWaitStatus::TimedOut, ETIMEDOUT);
            }
            if ((entry.revents & POLLIN) != 0)
            {
                return WaitResult(RestartParentWaitStatus::ParentExited, 0);
            }
            return WaitResult(RestartParentWaitStatus::Failed, EIO);
        }
    }
    catch (...)
    {
        // Exceptions from the path and string work end up here, reported as ENOMEM whatever their
        // cause.
        return WaitResult(RestartParentWaitStatus::Failed, ENOMEM);
    }
}

} // namespace Orvex::Platform::Process
