#pragma once

// Admits the coordinator's long operations only while it runs. A token taken from an
// open gate counts as one active operation until it is released; closing the gate
// moves its generation on, so a token taken before a close keeps reporting
// cancellation even after the gate opened again, and waits for the active operations
// to end.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Orvex::Native::Output::Detail
{

class OutputCoordinatorLifecycleGate : public std::enable_shared_from_this<OutputCoordinatorLifecycleGate>
{
public:
    class OperationToken
    {
    public:
        OperationToken() = default;
        OperationToken(std::shared_ptr<OutputCoordinatorLifecycleGate> gate, std::uint64_t generation) noexcept;
        ~OperationToken();
        OperationToken(OperationToken&& other) noexcept;
        OperationToken& operator=(OperationToken&& other) noexcept;
        OperationToken(const OperationToken&) = delete;
        OperationToken& operator=(const OperationToken&) = delete;

        // True for an empty token, a closed gate or a gate closed since the token was taken.
        bool CancellationRequested() const noexcept;
        // The same question for code that must not hold the token itself.
        std::function<bool()> CancellationCallback() const;
        void Release() noexcept;
        bool Empty() const noexcept { return !gate_; }

    private:
        std::shared_ptr<OutputCoordinatorLifecycleGate> gate_;
        std::uint64_t generation_ = 0;
    };

    // A closed gate.
    static std::shared_ptr<OutputCoordinatorLifecycleGate> Create();

    // A token while the gate is open.
    std::optional<OperationToken> TryAcquire();
    void Open();
    // Closes the gate and waits for the active operations to end, at most `limit`;
    // true once none is left.
    bool Close(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    std::uint64_t Generation() const;
    std::uint32_t ActiveOperations() const;

private:
    OutputCoordinatorLifecycleGate() = default;
    static bool Cancelled(const OutputCoordinatorLifecycleGate& gate, std::uint64_t generation) noexcept;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    std::uint32_t activeOperations_ = 0;
    bool open_ = false;
};

} // namespace Orvex::Native::Output::Detail
