#pragma once

// The interface's runtime handle record and the registry's handle, and the frame of
// an export that works on a resolved runtime.

#include "orvex/runtime/types.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/RuntimeHandleRegistry.h"

#include <memory>

namespace Orvex::Native::Runtime
{

static_assert(static_cast<std::uint32_t>(RuntimeHandleKind::Runtime) == ORVEX_RUNTIME_HANDLE_KIND_RUNTIME);
static_assert(static_cast<std::uint32_t>(RuntimeHandleKind::Operation) == ORVEX_RUNTIME_HANDLE_KIND_OPERATION);

inline RuntimeHandle FromAbiHandle(const OrvexRuntimeHandle& handle) noexcept
{
    return RuntimeHandle{handle.id, handle.generation, static_cast<RuntimeHandleKind>(handle.kind)};
}

inline OrvexRuntimeHandle ToAbiHandle(const RuntimeHandle& handle) noexcept
{
    return OrvexRuntimeHandle{handle.id, handle.generation, static_cast<std::uint32_t>(handle.kind), 0};
}

// Resolves the handle and runs `action` with its session, which stays alive for the
// call; a handle that does not resolve answers its own status and runs nothing.
template <typename Action> OrvexRuntimeStatus WithResolvedRuntime(OrvexRuntimeHandle handle, Action&& action)
{
    std::shared_ptr<ApplicationSession> session;
    const RuntimeResult resolved = ResolveRuntime(FromAbiHandle(handle), session);
    if (resolved.Failed())
    {
        return ToStatus(resolved);
    }
    return action(session);
}

} // namespace Orvex::Native::Runtime
