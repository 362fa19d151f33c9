#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Timed, cancellable writes into pipes: a named pipe (FIFO) that a child process
// opens by path, and, through the same result record, a child's standard input.
// A reader that goes away is reported as Closed, never as the end of this process:
// the first timed write makes the process ignore SIGPIPE once for all.
namespace Orvex::Platform::Process
{

enum class BytePipeStatus : std::int32_t
{
    Completed = 1,
    // No reader yet, the reader has gone, or the pipe was closed.
    Closed = 2,
    TimedOut = 3,
    Cancelled = 4,
    Failed = 5,
};

struct BytePipeResult
{
    BytePipeStatus status = BytePipeStatus::Failed;
    // Bytes written before the call returned.
    std::uint64_t bytesWritten = 0;
    // 0 with Completed; EPIPE, ENOENT or the errno with Closed; ETIMEDOUT with
    // TimedOut; ECANCELED with Cancelled; EINVAL or the errno with Failed.
    std::uint32_t nativeError = 0;
};

// A cancellation check polled during waits; true, or an exception from it, cancels.
using CancellationCheck = std::function<bool()>;

// A named pipe under <root>/Runtime/Pipes (owner-only folder, 0600 pipe) that one
// thread writes into while another may cancel or close it. The pipe file is removed
// when the writer is closed or destroyed.
class BytePipeWriter
{
public:
    // Creates the FIFO "orvex-<name>-<pid>-<sequence>.pipe", where <name> keeps the
    // first 48 ASCII letters, digits, "_" and "-" of `name` ("stream" when none).
    // Empty with `nativeError` set on failure (EINVAL for an empty root); 0 on success.
    static std::unique_ptr<BytePipeWriter> Create(const std::filesystem::path& root, std::wstring_view name,
                                                  std::uint32_t& nativeError);

    ~BytePipeWriter();
    BytePipeWriter(const BytePipeWriter&) = delete;
    BytePipeWriter& operator=(const BytePipeWriter&) = delete;

    // The pipe's path, to hand to the reader.
    std::wstring Endpoint() const;

    // Waits until a reader has opened the pipe (polled every 10 ms). Completed once a
    // reader was found; TimedOut (ETIMEDOUT) when none came in time; Closed (ENOENT)
    // when the pipe file is gone; Cancelled (ECANCELED) by the flag or the check.
    BytePipeResult WaitForReader(std::int64_t timeoutMilliseconds, const CancellationCheck& isCancelled = {});

    // Writes every byte, waiting for room in slices of at most 25 ms. Closed (EPIPE)
    // before a reader was found or when it has gone.
    BytePipeResult Write(std::span<const std::uint8_t> bytes, std::int64_t timeoutMilliseconds,
                         const CancellationCheck& isCancelled = {});

    // Makes a wait or write in progress on another thread stop soon (flag only).
    void CancelPendingIo() noexcept;

    // Cancels, closes the write end and removes the pipe file. Waits for a running
    // wait or write to end. A second call does nothing more.
    void Close() noexcept;

private:
    struct Impl;
    explicit BytePipeWriter(std::unique_ptr<Impl> impl) noexcept;
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Process
