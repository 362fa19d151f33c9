/*
 * Decides through byte-range locks on a shared file whether this process is the primary copy, and
 * passes a one-byte activation flag from later launches to it. Acquiring keeps the descriptor open
 * in owner when the instance lock is won; when the lock is busy it posts the flag and closes the
 * file. Consuming and releasing work on that kept descriptor, so both do nothing until an acquire
 * has won. RunMailbox reads and writes the flag for both sides, and gate serialises the threads of
 * this process.
 */
#include "foundation/platform/SingleApplicationInstance.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

namespace
{

constexpr const char* LockFileName = "application-instance.lock";
constexpr const char* InstanceCheckFailedMessage =
    "OrvexStudio could not check whether it is already running. Please try again.";

// Bytes 0 and 1 are just lock positions and may lie past the end of the file; byte 2 holds data.
constexpr off_t InstanceByte = 0;
constexpr off_t MailboxByte = 1;
constexpr off_t ActivationByte = 2;
// 100 tries have 99 pauses of 10 ms between them, so a post gives up after roughly 990 ms.
constexpr int PostAttempts = 100;

// Open-file-description locks: the same byte-range record locks and conflicts as
// classic fcntl locks, but owned by the descriptor rather than the process, so that
// another part of this process opening and closing the file cannot drop them. They
// still vanish with the process.
std::mutex gate;
// Descriptor that carries the instance lock, or -1 when this process is not the primary; guarded
// by gate.
int owner = -1;

[[noreturn]] void ThrowInstanceCheckFailed()
{
    throw std::runtime_error(InstanceCheckFailedMessage);
}

enum class LockAttempt
{
    Taken,
    Busy,
    Failed,
};

LockAttempt TryLockByte(int fd, off_t offset, short type) noexcept
{
    // Zeroing matters: open-file-description locks require l_pid to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    for (;;)
    {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        {
            return LockAttempt::Taken;
        }
        if (errno == EINTR)
        {
            continue;
        }
        return errno == EACCES || errno == EAGAIN ? LockAttempt::Busy : LockAttempt::Failed;
    }
}

void UnlockByte(int fd, off_t offset) noexcept
{
    TryLockByte(fd, offset, F_UNLCK);
}

enum class MailboxMode
{
    Consume,
    Post,
};

// Reads and changes the activation byte under the mailbox lock. Returns whether a
// request was pending; throws when the file fails, or when a post finds the mailbox
// busy for about a second.
bool RunMailbox(int fd, MailboxMode mode)
{
    // A consumer tries once and leaves a busy mailbox for a later call, so it does not stall the
    // primary.
    const int attempts = mode == MailboxMode::Post ? PostAttempts : 1;
    for (int attempt = 1;; ++attempt)
    {
        const LockAttempt lock = TryLockByte(fd, MailboxByte, F_WRLCK);
        if (lock == LockAttempt::Failed)
        {
            ThrowInstanceCheckFailed();
        }
        if (lock == LockAttempt::Busy)
        {
            if (attempt >= attempts)
            {
                if (mode == MailboxMode::Post)
                {
                    ThrowInstanceCheckFailed();
                }
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }

        unsigned char current = 0;
        ssize_t read = -1;
        do
        {
            read = ::pread(fd, &current, 1, ActivationByte);
        } while (read < 0 && errno == EINTR);
        // A new, empty file reads 0 bytes, which counts as no request; a post then extends the
        // file.
        const bool pending = read == 1 && current != 0;
        bool written = true;
        if (read >= 0 && (mode == MailboxMode::Post || pending))
        {
            const unsigned char next = mode == MailboxMode::Post ? 1 : 0;
            ssize_t count = -1;
            do
            {
                count = ::pwrite(fd, &next, 1, ActivationByte);
            } while (count < 0 && errno == EINTR);
            written = count == 1;
        }
        // Unlock before throwing, because the primary's descriptor stays open and would otherwise
        // keep the mailbox locked.
        UnlockByte(fd, MailboxByte);
        if (read < 0 || !written)
        {
            ThrowInstanceCheckFailed();
        }
        return pending;
    }
}

} // namespace

ApplicationInstanceResult AcquireApplicationInstance()
{
    std::lock_guard guard(gate);
    if (owner >= 0)
    {
        return ApplicationInstanceResult{true, true};
    }

    const std::filesystem::path root = ResolveApplicationDataRoot();
    std::filesystem::create_directories(root);
    const std::string path = Native::Core::Paths::ToUtf8Text(root / LockFileName);
    int fd = -1;
    do
    {
        // O_CLOEXEC keeps the descriptor out of started programs, where an inherited copy would
        // hold the lock after this process ends. A write lock needs the file open for writing.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        ThrowInstanceCheckFailed();
    }

    const LockAttempt lock = TryLockByte(fd, InstanceByte, F_WRLCK);
    if (lock == LockAttempt::Taken)
    {
        // Stored before the mailbox is touched, so a failing file still leaves this process
        // primary, with activationHandled false.
        owner = fd;
        bool handled = true;
        try
        {
            // A request left by a launch that raced a primary which then died.
            RunMailbox(fd, MailboxMode::Consume);
        }
        catch (...)
        {
            handled = false;
        }
        return ApplicationInstanceResult{true, handled};
    }
    if (lock == LockAttempt::Busy)
    {
        bool handled = true;
        try
        {
            RunMailbox(fd, MailboxMode::Post);
        }
        catch (...)
        {
            handled = false;
        }
        ::close(fd);
        return ApplicationInstanceResult{false, handled};
    }
    ::close(fd);
    ThrowInstanceCheckFailed();
}

bool ConsumeApplicationActivation()
{
    // Locks taken through one descriptor do not conflict with each other, so gate is what keeps
    // two threads from consuming the same request.
    std::lock_guard guard(gate);
    if (owner < 0)
    {
        return false;
    }
    return RunMailbox(owner, MailboxMode::Consume);
}

void ReleaseApplicationInstance() noexcept
{
    std::lock_guard guard(gate);
    if (owner >= 0)
    {
        ::close(owner);
        owner = -1;
    }
}

} // namespace Orvex::Platform::Foundation
