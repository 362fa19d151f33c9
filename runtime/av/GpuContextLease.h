#pragma once

#include "orvex/runtime/gpu_records.h"

#include <memory>

namespace Orvex::Native::Core
{

// A lease on the renderer's GPU device: the context record and the owners that keep
// the device and its queue alive while the lease or a copy of it exists. An empty
// lease has an all-zero record and no owner.
struct GpuContextLease
{
    OrvexNativeGpuContext context{};
    std::shared_ptr<void> deviceOwner;    // keeps the device state alive
    std::shared_ptr<void> secondaryOwner; // left empty by the graphics device

    // True when the record is complete (size 112, a backend, a device, a non-zero
    // device revision and the ready capability) and the lease holds the device.
    bool Available() const noexcept;
};

} // namespace Orvex::Native::Core
