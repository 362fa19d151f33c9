#pragma once

#include "foundation/io/FileDescriptor.h"
#include "foundation/process/BytePipeWriter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Helpers shared by the child process, restart and pipe code; not part of the
// foundation's public surface.
namespace Orvex::Platform::Process::Detail
{

using SteadyClock = std::chrono::steady_clock;

using Foundation::UniqueFd;

// Writing to a pipe whose reader has gone must fail with EPIPE instead of ending the
// process; the disposition is changed once, on the first timed write.
void IgnoreBrokenPipeSignalOnce() noexcept;

// True when the check is set and returns true or throws.
bool CancellationRequested(const CancellationCheck& isCancelled) noexcept;

// Writes all of `bytes` to the non-blocking descriptor `fd` before `deadline`, waiting
// for room in poll slices of at most 25 ms. `stopFlag` (may be null) and `isCancelled`
// are checked before every write; either one stops the loop with Cancelled.
BytePipeResult WriteAllBeforeDeadline(int fd, std::span<const std::uint8_t> bytes, SteadyClock::time_point deadline,
                                      const CancellationCheck& isCancelled, const std::atomic<bool>* stopFlag) noexcept;

// from + milliseconds (now when not given), saturating far in the future.
SteadyClock::time_point DeadlineAfter(std::int64_t milliseconds) noexcept;
SteadyClock::time_point DeadlineAfter(SteadyClock::time_point from, std::int64_t milliseconds) noexcept;

// Where the spawned child's standard streams go: a descriptor of ours (dup2'ed), or
// /dev/null when -1.
struct SpawnStreams
{
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // Pairs of (child number, descriptor of ours); the child numbers are 3 or above,
    // distinct, and lower than every descriptor of ours in the list.
    std::span<const std::pair<int, int>> inherited;
};

// posix_spawn of `executable` (UTF-8) in `workingDirectory`, in a new process group of
// its own, with SIGPIPE back at its default and no descriptor of ours except the three
// streams and the inherited ones. `argv` and `envp` are null-terminated. Returns 0 with
// `pid` set, or the error number (EIO when the spawn reported no process id).
int SpawnInOwnProcessGroup(const std::string& executable, const std::string& workingDirectory, char* const argv[],
                           char* const envp[], const SpawnStreams& streams, pid_t& pid) noexcept;

// Null-terminated pointer view of a list of strings; the strings must outlive it.
std::vector<char*> PointerVector(std::vector<std::string>& strings);

// The members of process group `group` that are alive (neither zombie nor dead), read
// from /proc.
std::size_t CountLiveProcessGroupMembers(pid_t group) noexcept;

} // namespace Orvex::Platform::Process::Detail
