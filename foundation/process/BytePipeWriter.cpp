/*
 * Creates a uniquely named FIFO and feeds bytes into it under a deadline, with cancellation from
 * other threads. Create makes the pipe file, WaitForReader opens the write end once someone reads,
 * and Write needs that descriptor. One mutex is held for the whole of a wait or write, so the
 * cancel and closing flags are atomics that can be set without it. Close raises both flags first,
 * then takes the mutex and releases the descriptor and the file.
 */
#include "foundation/process/BytePipeWriter.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/process/ProcessSupport.h"
#include "foundation/text/Paths.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Orvex::Platform::Process
{

namespace
{

constexpr std::size_t MaximumNameCharacters = 48;

// Makes names within one process distinct. Relaxed order is enough because only the uniqueness of
// the number matters.
std::atomic<std::uint64_t> pipeSequence{1};

bool IsNameCharacter(wchar_t c) noexcept
{
    // ASCII only, so the narrowing cast in PipeNamePart loses nothing, and neither a slash nor a
    // dot can reach the file name.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-';
}

// L"Log out/1" becomes "Logout1": rejected characters are dropped, not replaced.
std::string PipeNamePart(std::wstring_view name)
{
    std::string part;
    for (const wchar_t c : name)
    {
        // Counts kept characters, not input ones, so rejected characters do not use up the limit.
        if (part.size() == MaximumNameCharacters)
        {
            break;
        }
        if (IsNameCharacter(c))
        {
            part.push_back(static_cast<char>(c));
        }
    }
    return part.empty() ? std::string("stream") : part;
}

} // namespace

struct BytePipeWriter::Impl
{
    std::wstring endpoint;
    // Emptied once the pipe file has been removed.
    std::string nativePath;
    // Guarded by lock.
    Detail::UniqueFd descriptor;
    // Set by CancelPendingIo and Close; cleared when a new wait for a reader begins.
    std::atomic<bool> cancel{false};
    // Set by Close only: a wait that takes the lock while Close waits for it clears
    // the cancel flag, yet still stops at its first sleep.
    std::atomic<bool> closing{false};
    // Held through a whole wait or write, which keeps the descriptor from being closed under a
    // running call.
    std::mutex lock;

    bool StopRequested() const noexcept
    {
        return cancel.load(std::memory_order_acquire) || closing.load(std::memory_order_acquire);
    }
};

BytePipeWriter::BytePipeWriter(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

BytePipeWriter::~BytePipeWriter()
{
    Close();
}

std::unique_ptr<BytePipeWriter> BytePipeWriter::Create(const std::filesystem::path& root, std::wstring_view name,
                                                       std::uint32_t& nativeError)
{
    nativeError = 0;
    if (root.empty())
    {
        nativeError = EINVAL;
        return nullptr;
    }
    try
    {
        const std::filesystem::path folder = root / "Runtime" / "Pipes";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            nativeError = static_cast<std::uint32_t>(error.value());
            return nullptr;
        }
        const std::string folderText = Native::Core::Paths::ToUtf8Text(folder);
        // An empty folderText skips chmod, so a stale errno must not be reported; with 0 here that
        // case gives EACCES.
        errno = 0;
        if (folderText.empty() || ::chmod(folderText.c_str(), 0700) != 0)
        {
            nativeError = errno != 0 ? static_cast<std::uint32_t>(errno) : EACCES;
            return nullptr;
        }

        const std::string fileName = "orvex-" + PipeNamePart(name) + "-" +
                                     std::to_string(Foundation::CurrentProcessId()) + "-" +
                                     std::to_string(pipeSequence.fetch_add(1, std::memory_order_relaxed)) + ".pipe";
        const std::filesystem::path pipePath = folder / fileName;
        auto impl = std::make_unique<Impl>();
        impl->endpoint = Native::Core::Paths::ToWideText(pipePath);
        impl->nativePath = Native::Core::Paths::ToUtf8Text(pipePath);
        // From here the destructor would unlink nativePath, which is why a failed mkfifo has to
        // clear it.
        auto writer = std::unique_ptr<BytePipeWriter>(new BytePipeWriter(std::move(impl)));

        errno = 0;
        if (::mkfifo(writer->impl_->nativePath.c_str(), 0600) != 0)
        {
            nativeError = errno != 0 ? static_cast<std::uint32_t>(errno) : EIO;
            // Nothing of ours is at that path: do not let Close remove it.
            writer->impl_->nativePath.clear();
            return nullptr;
        }
        return writer;
    }
    catch (...)
    {
        // Any exception is reported this way, not only a failed allocation.
        nativeError = ENOMEM;
        return nullptr;
    }
}

std::wstring BytePipeWriter::Endpoint() const
{
    return impl_ ? impl_->endpoint : std::wstring();
}

BytePipeResult BytePipeWriter::WaitForReader(std::int64_t timeoutMilliseconds, const CancellationCheck& isCancelled)
{
    if (!impl_ || timeoutMilliseconds < 0)
    {
        return BytePipeResult{BytePipeStatus::Failed, 0, EINVAL};
    }
    std::lock_guard guard(impl_->lock);
    // An earlier wait already found a reader. This does not test whether that reader is still
    // there.
    if (impl_->descriptor.Valid())
    {
        return BytePipeResult{BytePipeStatus::Completed, 0, 0};
    }
    // Drops a cancel made before this wait began. The early return above skips this, so a cancel
    // made after a reader was found stays set.
    impl_->cancel.store(false, std::memory_order_release);
    if (impl_->cancel.load(std::memory_order_acquire))
    {
        return BytePipeResult{BytePipeStatus::Cancelled, 0, ECANCELED};
    }
    const auto deadline = Detail::DeadlineAfter(timeoutMilliseconds);
    for (;;)
    {
        if (Detail::CancellationRequested(isCancelled))
        {
            return BytePipeResult{BytePipeStatus::Cancelled, 0, ECANCELED};
        }
        // A FIFO opened for writing without blocking fails with ENXIO until a reader
        // has it open.
        const int fd = ::open(impl_->nativePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
        {
            impl_->descriptor.Reset(fd);
            return BytePipeResult{BytePipeStatus::Completed, 0, 0};
        }
        const int error = errno;
        // Also the answer after Close, which empties nativePath: opening an empty path fails with
        // ENOENT.
        if (error == ENOENT)
        {
            return BytePipeResult{BytePipeStatus::Closed, 0, ENOENT};
        }
        if (error != ENXIO && error != EINTR)
        {
            return BytePipeResult{BytePipeStatus::Failed, 0, static_cast<std::uint32_t>(error)};
        }
        // Tested after the attempt, so a timeout of 0 still tries to open the pipe once.
        if (Detail::SteadyClock::now() >= deadline)
        {
            return BytePipeResult{BytePipeStatus::TimedOut, 0, ETIMEDOUT};
        }
        // Not shortened to the time left, so TimedOut may come about 10 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (impl_->StopRequested())
        {
            return BytePipeResult{BytePipeStatus::Cancelled, 0, ECANCELED};
        }
    }
}

BytePipeResult BytePipeWriter::Write(std::span<const std::uint8_t> bytes, std::int64_t timeoutMilliseconds,
                                     const CancellationCheck& isCancelled)
{
    Detail::IgnoreBrokenPipeSignalOnce();
    if (!impl_ || timeoutMilliseconds < 0)
    {
        return BytePipeResult{BytePipeStatus::Failed, 0, EINVAL};
    }
    // Decided before the descriptor is looked at, so an empty write completes even on a closed
    // writer.
    if (bytes.empty())
    {
        return BytePipeResult{BytePipeStatus::Completed, 0, 0};
    }
    std::lock_guard guard(impl_->lock);
    if (!impl_->descriptor.Valid())
    {
        return BytePipeResult{BytePipeStatus::Closed, 0, EPIPE};
    }
    // Close sets the cancel flag as well, so a write in progress stops within one
    // poll slice when the writer is closed from another thread.
    return Detail::WriteAllBeforeDeadline(impl_->descriptor.Get(), bytes, Detail::DeadlineAfter(timeoutMilliseconds),
                                          isCancelled, &impl_->cancel);
}

void BytePipeWriter::CancelPendingIo() noexcept
{
    if (impl_)
    {
        // Takes no lock, since it would otherwise block behind the very call it has to stop.
        impl_->cancel.store(true, std::memory_order_release);
    }
}

void BytePipeWriter::Close() noexcept
{
    if (!impl_)
    {
        return;
    }
    // Both flags go up before the lock is requested; in the other order Close would sit out the
    // full timeout of a running call.
    impl_->cancel.store(true, std::memory_order_release);
    impl_->closing.store(true, std::memory_order_release);
    std::lock_guard guard(impl_->lock);
    impl_->descriptor.Reset();
    if (!impl_->nativePath.empty())
    {
        ::unlink(impl_->nativePath.c_str());
        // A second Close must not unlink a file that has since appeared under the same path.
        impl_->nativePath.clear();
    }
}

} // namespace Orvex::Platform::Process
