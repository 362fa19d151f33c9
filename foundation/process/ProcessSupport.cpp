#include "foundation/process/ProcessSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

namespace Orvex::Platform::Process::Detail
{

void IgnoreBrokenPipeSignalOnce() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

bool CancellationRequested(const CancellationCheck& isCancelled) noexcept
{
    if (!isCancelled)
    {
        return false;
    }
    try
    {
        return isCancelled();
    }
    catch (...)
    {
        return true;
    }
}

SteadyClock::time_point DeadlineAfter(SteadyClock::time_point from, std::int64_t milliseconds) noexcept
{
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::time_point::max() - from);
    if (milliseconds >= room.count())
    {
        return SteadyClock::time_point::max();
    }
    return from + std::chrono::milliseconds(milliseconds);
}

SteadyClock::time_point DeadlineAfter(std::int64_t milliseconds) noexcept
{
    return DeadlineAfter(SteadyClock::now(), milliseconds);
}

namespace
{

BytePipeResult PipeResult(BytePipeStatus status, std::uint64_t written, std::uint32_t nativeError) noexcept
{
    return BytePipeResult{status, written, nativeError};
}

} // namespace

BytePipeResult WriteAllBeforeDeadline(int fd, std::span<const std::uint8_t> bytes, SteadyClock::time_point deadline,
                                      const CancellationCheck& isCancelled, const std::atomic<bool>* stopFlag) noexcept
{
    std::uint64_t written = 0;
    while (written < bytes.size())
    {
        if ((stopFlag != nullptr && stopFlag->load(std::memory_order_acquire)) || CancellationRequested(isCancelled))
        {
            return PipeResult(BytePipeStatus::Cancelled, written, ECANCELED);
        }
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
        {
            written += static_cast<std::uint64_t>(count);
            continue;
        }
        if (count < 0)
        {
            const int error = errno;
            if (error == EINTR)
            {
                continue;
            }
            if (error == EPIPE)
            {
                return PipeResult(BytePipeStatus::Closed, written, EPIPE);
            }
            if (error != EAGAIN && error != EWOULDBLOCK)
            {
                return PipeResult(BytePipeStatus::Failed, written, static_cast<std::uint32_t>(error));
            }
        }
        // No room in the pipe: wait for the reader, but never past the deadline.
        const auto now = SteadyClock::now();
        if (now >= deadline)
        {
            return PipeResult(BytePipeStatus::TimedOut, written, ETIMEDOUT);
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        const int slice = static_cast<int>(std::clamp<std::int64_t>(remaining, 1, 25));
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready < 0)
        {
            const int error = errno;
            if (error == EINTR)
            {
                continue;
            }
            return PipeResult(BytePipeStatus::Failed, written, static_cast<std::uint32_t>(error));
        }
        if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        {
            return PipeResult(BytePipeStatus::Closed, written, EPIPE);
        }
    }
    return PipeResult(BytePipeStatus::Completed, written, 0);
}

int SpawnInOwnProcessGroup(const std::string& executable, const std::string& workingDirectory, char* const argv[],
                           char* const envp[], const SpawnStreams& streams, pid_t& pid) noexcept
{
    pid = -1;
    posix_spawn_file_actions_t actions;
    int error = ::posix_spawn_file_actions_init(&actions);
    if (error != 0)
    {
        return error;
    }
    posix_spawnattr_t attributes;
    error = ::posix_spawnattr_init(&attributes);
    if (error != 0)
    {
        ::posix_spawn_file_actions_destroy(&actions);
        return error;
    }

    const auto route = [&](int source, int target, int nullFlags)
    {
        if (error != 0)
        {
            return;
        }
        error = source >= 0 ? ::posix_spawn_file_actions_adddup2(&actions, source, target)
                            : ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", nullFlags, 0);
    };
    error = ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    route(streams.standardInput, STDIN_FILENO, O_RDONLY);
    route(streams.standardOutput, STDOUT_FILENO, O_WRONLY);
    route(streams.standardError, STDERR_FILENO, O_WRONLY);
    int highest = STDERR_FILENO;
    for (const auto& [child, ours] : streams.inherited)
    {
        if (error == 0)
        {
            error = ::posix_spawn_file_actions_adddup2(&actions, ours, child);
        }
        highest = std::max(highest, child);
    }
    // Numbers below the highest inherited one that the list leaves out are closed one
    // by one (closing one that is not open is no error).
    for (int number = STDERR_FILENO + 1; number < highest && error == 0; ++number)
    {
        const bool listed = std::any_of(streams.inherited.begin(), streams.inherited.end(),
                                        [number](const auto& pair) { return pair.first == number; });
        if (!listed)
        {
            error = ::posix_spawn_file_actions_addclose(&actions, number);
        }
    }
    if (error == 0)
    {
        // Nothing of ours but the streams and the inherited descriptors may leak into
        // the child, whichever thread opened it and whether or not it is close-on-exec.
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
    }

    // The parent ignores SIGPIPE after its first timed write; children get the
    // default back, as any program expects.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (error == 0)
    {
        error = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    if (error == 0)
    {
        error = ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (error == 0)
    {
        error =
            ::posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF));
    }
    if (error == 0)
    {
        pid_t spawned = -1;
        error = ::posix_spawn(&spawned, executable.c_str(), &actions, &attributes, argv, envp);
        if (error == 0 && spawned < 1)
        {
            error = EIO;
        }
        if (error == 0)
        {
            pid = spawned;
        }
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

std::vector<char*> PointerVector(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings)
    {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

namespace
{

// Reads "pid (comm) S ppid pgrp ..." from /proc/<pid>/stat; comm may hold spaces and
// parentheses, so the fields are found after the last ')'.
bool ReadStatusAndGroup(const char* pidText, char& state, long long& group) noexcept
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pidText);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    char buffer[512];
    ssize_t length = -1;
    do
    {
        length = ::read(fd, buffer, sizeof buffer - 1);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
    {
        return false;
    }
    buffer[length] = '\0';
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr)
    {
        return false;
    }
    long long parent = 0;
    return std::sscanf(close + 1, " %c %lld %lld", &state, &parent, &group) == 3;
}

} // namespace

std::size_t CountLiveProcessGroupMembers(pid_t group) noexcept
{
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr)
    {
        return 0;
    }
    std::size_t live = 0;
    while (const dirent* entry = ::readdir(folder))
    {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9')
        {
            continue;
        }
        char state = 0;
        long long memberGroup = 0;
        if (ReadStatusAndGroup(name, state, memberGroup) && memberGroup == group && state != 'Z' && state != 'X')
        {
            ++live;
        }
    }
    ::closedir(folder);
    return live;
}

} // namespace Orvex::Platform::Process::Detail
