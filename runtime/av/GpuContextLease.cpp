/*
 * Decides whether a lease is usable by requiring every condition at once; a default lease already
 * fails on its zero record size.
 */
#include "runtime/av/GpuContextLease.h"

namespace Orvex::Native::Core
{

bool GpuContextLease::Available() const noexcept
{
    return context.size == sizeof(OrvexNativeGpuContext) && context.backend != ORVEX_GPU_BACKEND_NONE &&
           context.device != nullptr && context.adapterToken != 0 &&
           (context.capabilities & ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY) != 0 && deviceOwner != nullptr;
}

} // namespace Orvex::Native::Core
