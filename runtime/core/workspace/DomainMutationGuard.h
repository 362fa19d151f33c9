#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// Keeps a full copy of the live snapshot while an edit runs and puts it back when the
// edit ends without Commit, whatever way it ends (a failure returned early or an
// exception), so that a failed edit leaves no trace.
class DomainMutationGuard
{
public:
    explicit DomainMutationGuard(DomainSnapshot& live) : live_(live), before_(live) {}

    DomainMutationGuard(const DomainMutationGuard&) = delete;
    DomainMutationGuard& operator=(const DomainMutationGuard&) = delete;

    ~DomainMutationGuard()
    {
        if (!committed_)
        {
            live_ = std::move(before_);
        }
    }

    void Commit() noexcept { committed_ = true; }

    // The snapshot as it was when the edit began.
    const DomainSnapshot& Before() const noexcept { return before_; }

private:
    DomainSnapshot& live_;
    DomainSnapshot before_;
    bool committed_ = false;
};

} // namespace Orvex::Native::Core
