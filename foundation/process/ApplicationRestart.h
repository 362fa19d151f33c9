#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Restarting the application: the old process starts a second copy of the executable
// with its own arguments plus "--orvex-restart-parent-pid=<its pid>", and the new copy
// waits until that parent has really exited before it takes the workspace and the
// single-instance lock.
namespace Orvex::Platform::Process
{

// The switch prefix; the decimal process id of the ending process follows it.
inline constexpr std::wstring_view RestartParentSwitchPrefix = L"--orvex-restart-parent-pid=";

struct RestartLaunchRequest
{
    // The running application executable; its file name must be exactly "Orvex".
    std::filesystem::path executable;
    std::filesystem::path workingDirectory;
    // The current process's arguments; an earlier restart switch among them is dropped.
    std::vector<std::wstring> arguments;
};

enum class RestartLaunchStatus : std::int32_t
{
    Launched = 1,
    InvalidRequest = 2,
    Failed = 3,
};

struct RestartLaunchResult
{
    RestartLaunchStatus status = RestartLaunchStatus::Failed;
    // EINVAL with InvalidRequest, the spawn error or EIO with Failed, 0 with Launched.
    std::uint32_t nativeError = 0;
};

enum class RestartParentWaitStatus : std::int32_t
{
    NoRestartParent = 1,
    ParentExited = 2,
    InvalidRequest = 3,
    TimedOut = 4,
    Failed = 5,
};

struct RestartParentWaitResult
{
    RestartParentWaitStatus status = RestartParentWaitStatus::Failed;
    // EINVAL with InvalidRequest, ETIMEDOUT with TimedOut, the errno or EIO with
    // Failed, 0 otherwise.
    std::uint32_t nativeError = 0;
};

// Starts the new copy (standard streams on /dev/null, a process group of its own, the
// environment unchanged) and returns at once; the new process is not tracked and
// outlives this one. This process keeps running.
RestartLaunchResult LaunchRestartAfterCurrentProcessExit(const RestartLaunchRequest& request);

// In the new copy: NoRestartParent when `arguments` hold no restart switch;
// ParentExited once the named parent (which must run the same executable) has ended,
// also when it had ended before the call; InvalidRequest for a malformed, repeated or
// self-naming switch or a parent running another program; TimedOut after
// `timeoutMilliseconds` (at least 1).
RestartParentWaitResult WaitForRestartParent(const std::vector<std::wstring>& arguments,
                                             std::int64_t timeoutMilliseconds);

} // namespace Orvex::Platform::Process
