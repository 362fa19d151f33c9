#pragma once

// The process-wide registry behind every runtime handle the host holds. It admits
// at most one application session per process, hands out operation handles that
// keep the runtime from counting as quiescent, turns a destroy request into
// destruction on a thread of its own and lets the host wait for that destruction to
// finish before a new runtime may be created.
//
// Calling order: ReserveRuntimeCreation, create the session, CreateRuntimeHandle (or
// CancelRuntimeCreation on any failure); then any number of ResolveRuntime,
// CreateOperationHandle and CompleteOperationHandle; then DestroyRuntimeHandle; then
// DrainRetiringRuntime until it succeeds; only then may a new runtime be reserved.
//
// Every refusal is a status. Only memory exhaustion and a failure to start the
// destroy thread leave these functions as exceptions.

#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <memory>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Drain time-out that waits without limit.
inline constexpr std::uint32_t DrainWithoutLimit = 0xFFFFFFFFu;

enum class RuntimeHandleKind : std::uint32_t
{
    None = 0,
    Runtime = 1,
    Operation = 4,
};

// Names an entry of the registry; all zero is no handle.
struct RuntimeHandle
{
    std::uint64_t id = 0;
    std::uint64_t generation = 0;
    RuntimeHandleKind kind = RuntimeHandleKind::None;

    bool operator==(const RuntimeHandle&) const = default;
};

// Code 7 "Orvex is still closing. Please wait a moment.", category lifecycle,
// severity information, recoverability retry later.
RuntimeResult ClosingStatus();

// Reserves the right to create the one runtime of the process. `token` is 0 when
// the answer is not success (the closing status while a runtime exists, is being
// created or has not been drained yet).
RuntimeResult ReserveRuntimeCreation(std::uint64_t& token);

// Gives a reservation back; token 0 and a token that is no longer current are
// ignored.
void CancelRuntimeCreation(std::uint64_t token) noexcept;

// Registers the created session under the reservation and fills `handle` with
// {id, 1, 1}.
RuntimeResult CreateRuntimeHandle(std::shared_ptr<ApplicationSession> session, RuntimeHandle& handle,
                                  std::uint64_t token);

// Checks a runtime handle: code 1 for a handle of the wrong shape, 5 for a stale
// one, 7 when the runtime is being destroyed. On success `session` is a lease that
// counts as one runtime call in flight until its last copy is released.
RuntimeResult ResolveRuntime(RuntimeHandle handle, std::shared_ptr<ApplicationSession>& session);

// Opens an operation on the live runtime and fills `handle` with {id, 1, 4}. The
// operation keeps the session alive, and not quiescent, until it is completed.
RuntimeResult CreateOperationHandle(std::shared_ptr<ApplicationSession> session, RuntimeHandle& handle);

// Completes an operation handle and clears it; code 5 when it names no open
// operation. Works while the runtime is being destroyed.
RuntimeResult CompleteOperationHandle(RuntimeHandle& handle);

// Retires the live runtime, starts its destruction on a thread of its own and clears
// the handle; answers the closing status when destruction has begun (and when an
// earlier destruction has not been drained), code 5 for a stale handle.
RuntimeResult DestroyRuntimeHandle(RuntimeHandle& handle);

// Waits for the retiring runtime's destruction: success when nothing is retiring or
// destruction finished cleanly, the closing status when the time-out passed first
// (DrainWithoutLimit waits without limit; 0 checks once), code 8 when destruction
// failed. Called from inside a host callback of the session it waits for, it checks
// once instead of waiting: that destruction cannot finish while the callback runs.
RuntimeResult DrainRetiringRuntime(std::uint32_t timeoutMilliseconds);

// Forwards a usage signal to the live runtime's session; dropped when the handle
// does not name it or the registry is busy. Never blocks.
void RecordRuntimeUsageSignal(RuntimeHandle handle, std::uint32_t a, std::uint32_t b, std::uint64_t c) noexcept;

} // namespace Orvex::Native::Runtime
