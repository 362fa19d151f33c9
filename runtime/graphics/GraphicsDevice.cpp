/*
 * Creates the state behind a GraphicsDevice and hands out views of it. CreateHardware gathers the
 * GPU device, its shared event, the adapter description and the Vulkan interop record in one
 * shared state; the accessors read that state and fall back to empty values when there is none.
 * AcquireNativeGpuContext lends the raw handles together with an owner of the state, so the
 * destructor that drains the queue runs only after the last lease and device copy are gone.
 */
#include "runtime/graphics/GraphicsDevice.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsContracts.h"

namespace Orvex::Native::Graphics
{
namespace
{

// Every production device supports the whole feature set the renderer uses.
constexpr std::uint32_t kCapabilityLevel = 200;

GraphicsAdapterInfo Describe(const Platform::Gpu::AdapterDescription& adapter, std::uint32_t index)
{
    GraphicsAdapterInfo info;
    info.adapterIndex = index;
    info.enumerationIndex = index;
    info.graphicsMemoryBytes = adapter.workingSetBytes;
    info.registryId = adapter.registryId;
    // An adapter whose name does not convert is still listed, with an empty name.
    if (!Core::Text::TryUtf8ToWide(adapter.name, info.name))
    {
        info.name.clear();
    }
    return info;
}

// The context is the raw device pointer stored in the interop record, so a borrower may call this
// only while it holds an owner of the state.
void LockQueue(void* context)
{
    static_cast<Platform::Gpu::Device*>(context)->LockQueue();
}

void UnlockQueue(void* context)
{
    static_cast<Platform::Gpu::Device*>(context)->UnlockQueue();
}

// The accessors return references, so an empty GraphicsDevice needs objects with static lifetime
// to refer to.
const std::shared_ptr<Platform::Gpu::Device> kNoDevice;
const std::shared_ptr<Platform::Gpu::SharedEvent> kNoEvent;

} // namespace

GraphicsDeviceState::~GraphicsDeviceState()
{
    if (device)
    {
        // The buffer carries no commands and only marks the end of the queue. When none can be
        // created, the wait is skipped and the release goes on.
        auto last = Platform::Gpu::CommandBuffer::Create(device);
        if (last)
        {
            last->Commit();
            last->WaitUntilCompleted();
        }
    }
    sharedEvent.reset();
    device.reset();
}

std::vector<GraphicsAdapterInfo> GraphicsDevice::EnumerateHardwareAdapters()
{
    std::vector<GraphicsAdapterInfo> adapters;
    const auto production = Platform::Gpu::EnumerateProductionAdapters();
    for (std::uint32_t i = 0; i < production.size(); ++i)
    {
        adapters.push_back(Describe(production[i], i));
    }
    return adapters;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::CreateHardware(std::uint32_t adapterIndex)
{
    const auto production = Platform::Gpu::EnumerateProductionAdapters();
    // The index is a position in the same enumeration that EnumerateHardwareAdapters reports.
    if (adapterIndex >= production.size())
    {
        throw GraphicsException("The selected graphics adapter is unavailable.");
    }
    auto state = std::make_shared<GraphicsDeviceState>();
    state->device = Platform::Gpu::Device::Create(adapterIndex);
    if (!state->device)
    {
        throw GraphicsException("The Metal graphics command queue could not be created.");
    }
    state->sharedEvent = Platform::Gpu::SharedEvent::Create(state->device);
    if (!state->sharedEvent)
    {
        throw GraphicsException("The Metal graphics synchronization capability is unavailable.");
    }
    state->adapter = Describe(state->device->Adapter(), adapterIndex);
    state->capabilityLevel = kCapabilityLevel;
    const Platform::Gpu::NativeHandles handles = state->device->Handles();
    state->interop.size = sizeof(OrvexNativeGpuVulkanInterop);
    state->interop.queueFamilyIndex = handles.queueFamily;
    state->interop.getInstanceProcAddr = reinterpret_cast<OrvexGpuGetInstanceProcAddr>(handles.getInstanceProcAddr);
    // A raw pointer is enough here: the record lives in the same state that owns the device.
    state->interop.queueLockContext = state->device.get();
    state->interop.lockQueue = LockQueue;
    state->interop.unlockQueue = UnlockQueue;
    return std::make_unique<GraphicsDevice>(std::move(state));
}

const std::shared_ptr<Platform::Gpu::Device>& GraphicsDevice::Device() const noexcept
{
    return state_ ? state_->device : kNoDevice;
}

const std::shared_ptr<Platform::Gpu::SharedEvent>& GraphicsDevice::SharedEvent() const noexcept
{
    return state_ ? state_->sharedEvent : kNoEvent;
}

const GraphicsAdapterInfo* GraphicsDevice::AdapterInfo() const noexcept
{
    return state_ ? &state_->adapter : nullptr;
}

std::uint32_t GraphicsDevice::CapabilityLevel() const noexcept
{
    return state_ ? state_->capabilityLevel : 0;
}

GraphicsMemoryBudget GraphicsDevice::QueryMemoryBudget() const noexcept
{
    GraphicsMemoryBudget budget;
    if (!state_ || !state_->device)
    {
        return budget;
    }
    budget.allocatedBytes = state_->device->AllocatedBytes();
    budget.recommendedBytes = state_->device->WorkingSetBytes();
    // The comparison keeps the unsigned subtraction from wrapping: 5 GB allocated against 4 GB
    // recommended gives 0 available.
    budget.availableBytes =
        budget.allocatedBytes > budget.recommendedBytes ? 0 : budget.recommendedBytes - budget.allocatedBytes;
    return budget;
}

Core::GpuContextLease GraphicsDevice::AcquireNativeGpuContext(std::uint64_t deviceRevision) const
{
    Core::GpuContextLease lease;
    if (!state_ || !state_->device || deviceRevision == 0)
    {
        return lease;
    }
    const Platform::Gpu::NativeHandles handles = state_->device->Handles();
    OrvexNativeGpuContext& context = lease.context;
    context.size = sizeof(OrvexNativeGpuContext);
    context.backend = ORVEX_GPU_BACKEND_VULKAN;
    context.instance = handles.instance;
    context.physicalDevice = handles.physicalDevice;
    context.device = handles.device;
    context.commandQueue = handles.queue;
    context.adapter.size = state_->adapter.contextContract;
    context.adapter.backend = state_->adapter.backend;
    context.adapter.reservedIdentity = state_->adapter.reservedIdentity;
    context.adapter.registryId = state_->adapter.registryId;
    context.adapter.reservedIdentity2 = state_->adapter.reservedIdentity2;
    context.adapterToken = deviceRevision;
    context.contextValue = ORVEX_NATIVE_GPU_CONTEXT_VALUE;
    context.adapterValue = state_->capabilityLevel;
    // This points into the state instead of copying the record, so the context may be used only as
    // long as the lease's deviceOwner is held.
    context.interop = &state_->interop;
    context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES;
    lease.deviceOwner = state_;
    return lease;
}

} // namespace Orvex::Native::Graphics
