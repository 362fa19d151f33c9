#pragma once

// The frame of a core session read that goes through the workspace session: under the
// session mutex, refused with the method's refusal while closed, otherwise the read's
// own result. Nothing is committed.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionRefusals.h"

#include <mutex>

namespace Orvex::Native::Core
{

template <typename Read> CoreResult RunDomainRead(CoreSession& core, const NotOpenRefusal& refusal, Read&& read)
{
    std::lock_guard lock(core.SessionMutex());
    if (!core.IsOpen())
    {
        return refusal.Result();
    }
    return read(core.Workspace());
}

} // namespace Orvex::Native::Core
