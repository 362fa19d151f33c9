#pragma once

#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/av/GpuContextLease.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

// One accepted GPU as the engine describes it. The fields from the context contract
// to the second reserved identity are copied as one run into the native GPU context.
struct GraphicsAdapterInfo
{
    std::uint32_t adapterIndex = 0;
    std::uint32_t enumerationIndex = 0;
    std::uint32_t pciVendorId = 0;
    std::uint32_t pciDeviceId = 0;
    std::uint64_t graphicsMemoryBytes = 0;
    std::uint64_t dedicatedSystemMemoryBytes = 0;
    std::uint64_t sharedSystemMemoryBytes = 0;
    std::uint32_t contextContract = 32;
    // 1 Direct3D 11, 2 Vulkan (this build's renderer).
    std::uint32_t backend = 2;
    std::uint64_t reservedIdentity = 0;
    std::uint64_t registryId = 0;
    std::uint64_t reservedIdentity2 = 0;
    std::wstring name;
};

struct GraphicsMemoryBudget
{
    std::uint64_t allocatedBytes = 0;
    std::uint64_t recommendedBytes = 0;
    std::uint64_t availableBytes = 0;
};

// The state one device owns; shared by the device's copies and by context leases.
struct GraphicsDeviceState
{
    GraphicsAdapterInfo adapter;
    std::shared_ptr<Platform::Gpu::Device> device;
    std::shared_ptr<Platform::Gpu::SharedEvent> sharedEvent;
    std::uint32_t capabilityLevel = 0;
    // What Vulkan borrowers of the native context need beyond its handles.
    OrvexNativeGpuVulkanInterop interop{};

    GraphicsDeviceState() = default;
    GraphicsDeviceState(const GraphicsDeviceState&) = delete;
    GraphicsDeviceState& operator=(const GraphicsDeviceState&) = delete;
    // Waits until every earlier GPU work of the queue finished, then releases the
    // event and the device.
    ~GraphicsDeviceState();
};

// The engine's handle on one GPU: its device with the one queue all rendering uses,
// a shared event, the adapter description and the capability level.
class GraphicsDevice
{
public:
    GraphicsDevice() = default;
    explicit GraphicsDevice(std::shared_ptr<GraphicsDeviceState> state) : state_(std::move(state)) {}

    // One entry per production device, in preference order; empty without devices.
    static std::vector<GraphicsAdapterInfo> EnumerateHardwareAdapters();
    static std::unique_ptr<GraphicsDevice> CreateHardware(std::uint32_t adapterIndex);
    // Only 11, the error of a command buffer whose device was removed.
    static bool IsDeviceLoss(std::int64_t nativeError) noexcept { return nativeError == 11; }

    // The GPU device (which owns the one queue); empty when this device is empty.
    const std::shared_ptr<Platform::Gpu::Device>& Device() const noexcept;
    const std::shared_ptr<Platform::Gpu::Device>& CommandQueue() const noexcept { return Device(); }
    const std::shared_ptr<Platform::Gpu::SharedEvent>& SharedEvent() const noexcept;
    const GraphicsAdapterInfo* AdapterInfo() const noexcept;
    std::uint32_t CapabilityLevel() const noexcept;
    GraphicsMemoryBudget QueryMemoryBudget() const noexcept;
    // The native GPU context lent to media producers, filter plug-ins and the camera
    // library, with a shared owner of this device; all zero without a device or with
    // revision 0.
    Core::GpuContextLease AcquireNativeGpuContext(std::uint64_t deviceRevision) const;
    const std::shared_ptr<GraphicsDeviceState>& State() const noexcept { return state_; }

private:
    std::shared_ptr<GraphicsDeviceState> state_;
};

} // namespace Orvex::Native::Graphics
