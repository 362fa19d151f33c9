#pragma once

// The GPU side of one visual filter instance on the host's Vulkan device: the
// compiled effect pipeline, its sampler and uniform buffer, and for the selected-face
// blur the mask pass. Process only records into the frame's command buffer; the host
// submits it. Objects a pending command buffer may still use are retired, not
// destroyed: they are freed once the device's completion value shows that the last
// frame that used them finished.
#include "shader-filters/ShaderFilterState.h"

#include <memory>

namespace Orvex::ShaderFilters
{

class ShaderFilterGpuRuntime
{
public:
    virtual ~ShaderFilterGpuRuntime() = default;
    virtual void Process(const OrvexFilterProviderVisualFrame& frame, ShaderFilterState& state) = 0;
};

std::unique_ptr<ShaderFilterGpuRuntime>
CreateShaderFilterGpuRuntime(const ShaderFilterDefinition& definition,
                             const OrvexFilterProviderVisualInstanceConfig& config);

// Frees retired objects whose last frame has completed; called from every slot.
void CollectRetiredGpuObjects();
// Waits for the devices' queues where retired objects are still in use, then frees
// everything the plug-in made on any device.
void ReleaseAllGpuObjects();
// Objects waiting for their frames to complete, over all devices (for tests).
std::size_t RetiredGpuObjectCount();
// Devices the plug-in keeps bookkeeping for (for tests).
std::size_t GpuDeviceContextCount();

} // namespace Orvex::ShaderFilters
