/*
 * Counts running operations and tells them when to stop. One mutex guards the open flag, the
 * generation and the count; tokens and their callbacks compare the generation they were given with
 * the gate's. TryAcquire raises the count, Release lowers it and wakes Close, which waits on the
 * condition variable until the count is zero.
 */
#include "runtime/output/OutputCoordinatorLifecycleGate.h"

#include <utility>

namespace Orvex::Native::Output::Detail
{

using Token = OutputCoordinatorLifecycleGate::OperationToken;

Token::OperationToken(std::shared_ptr<OutputCoordinatorLifecycleGate> gate, std::uint64_t generation) noexcept
    : gate_(std::move(gate)), generation_(generation)
{
}

Token::~OperationToken()
{
    Release();
}

// Moving empties the other token's pointer, so its destructor releases nothing and the operation
// is counted once.
Token::OperationToken(OperationToken&& other) noexcept : gate_(std::move(other.gate_)), generation_(other.generation_)
{
}

Token& Token::operator=(OperationToken&& other) noexcept
{
    if (this != &other)
    {
        Release();
        gate_ = std::move(other.gate_);
        generation_ = other.generation_;
    }
    return *this;
}

bool OutputCoordinatorLifecycleGate::Cancelled(const OutputCoordinatorLifecycleGate& gate,
                                               std::uint64_t generation) noexcept
{
    try
    {
        const std::lock_guard lock(gate.mutex_);
        return !gate.open_ || gate.generation_ != generation;
    }
    catch (...)
    {
        // The functions are noexcept, so a lock that throws is answered as cancelled: work stops
        // instead of running on unchecked.
        return true;
    }
}

bool Token::CancellationRequested() const noexcept
{
    return !gate_ || OutputCoordinatorLifecycleGate::Cancelled(*gate_, generation_);
}

std::function<bool()> Token::CancellationCallback() const
{
    // Shares the gate but not the count, so a stored callback never holds up Close.
    return [gate = gate_, generation = generation_]
    { return !gate || OutputCoordinatorLifecycleGate::Cancelled(*gate, generation); };
}

void Token::Release() noexcept
{
    if (!gate_)
    {
        return;
    }
    {
        const std::lock_guard lock(gate_->mutex_);
        if (gate_->activeOperations_ > 0)
        {
            --gate_->activeOperations_;
        }
    }
    gate_->changed_.notify_all();
    // Comes last, after the lock is gone: this may be the final reference, and the gate owns the
    // mutex and condition variable used above.
    gate_.reset();
}

std::shared_ptr<OutputCoordinatorLifecycleGate> OutputCoordinatorLifecycleGate::Create()
{
    // std::make_shared cannot reach the private constructor.
    return std::shared_ptr<OutputCoordinatorLifecycleGate>(new OutputCoordinatorLifecycleGate());
}

std::optional<Token> OutputCoordinatorLifecycleGate::TryAcquire()
{
    const std::lock_guard lock(mutex_);
    if (!open_)
    {
        return std::nullopt;
    }
    ++activeOperations_;
    return Token(shared_from_this(), generation_);
}

void OutputCoordinatorLifecycleGate::Open()
{
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool OutputCoordinatorLifecycleGate::Close(std::optional<std::chrono::milliseconds> limit)
{
    std::unique_lock lock(mutex_);
    if (open_)
    {
        open_ = false;
        // Moves on only when an open gate closes; closing twice counts once.
        ++generation_;
    }
    changed_.notify_all();
    const auto idle = [this] { return activeOperations_ == 0; };
    if (!limit)
    {
        changed_.wait(lock, idle);
        return true;
    }
    // False means the limit passed with operations still active; the gate stays closed.
    return changed_.wait_for(lock, *limit, idle);
}

std::uint64_t OutputCoordinatorLifecycleGate::Generation() const
{
    const std::lock_guard lock(mutex_);
    return generation_;
}

std::uint32_t OutputCoordinatorLifecycleGate::ActiveOperations() const
{
    const std::lock_guard lock(mutex_);
    return activeOperations_;
}

} // namespace Orvex::Native::Output::Detail
