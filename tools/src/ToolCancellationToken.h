#pragma once

#include <atomic>
#include <memory>

// How long-running tool work learns that it should stop. The token never cancels by
// itself; it only reads a flag somebody else sets: one it shares with whoever may
// cancel (the operation queue keeps one per job), or one that lives in a longer-lived
// object (the speech tool's own cancel flag). Copies share the owned flag and point at
// the same external one; the token locks nothing and only loads the atomics.
namespace Orvex::Native::Tools
{

class ToolCancellationToken
{
public:
    // Never reports cancellation.
    ToolCancellationToken() = default;
    explicit ToolCancellationToken(std::shared_ptr<std::atomic<bool>> owned) : owned_(std::move(owned)) {}

    // Follows `flag` in both directions. The flag is not owned: whoever makes the token
    // keeps the flag alive for as long as any copy of it.
    static ToolCancellationToken FromExternalFlag(const std::atomic<bool>& flag) noexcept;

    // A set owned flag answers true without looking further; otherwise the external
    // flag decides, and without one the answer is false.
    bool IsCancellationRequested() const noexcept;

private:
    std::shared_ptr<std::atomic<bool>> owned_;
    const std::atomic<bool>* external_ = nullptr;
};

} // namespace Orvex::Native::Tools
