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
    if (!Core::Text::TryUtf8ToWide(adapter.name, info.name))
    {
        info.name.clear();
    }
    return info;
}

const std::shared_ptr<Platform::Gpu::Device> kNoDevice;
const std::shared_ptr<Platform::Gpu::SharedEvent> kNoEvent;

} // namespace

GraphicsDeviceState::~GraphicsDeviceState()
{
    if (device)
    {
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
    budget.availableBytes =
        budget.allocatedBytes > budget.recommendedBytes ? 0 : budget.recommendedBytes - budget.allocatedBytes;
    return budget;
}

} // namespace Orvex::Native::Graphics
