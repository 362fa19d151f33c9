// The one translation unit that sees Vulkan's types. The library does not link
// Vulkan: every call goes through the vkGetInstanceProcAddr the context carries.
#include "camera/src/GpuContextCheck.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#include <cstring>

namespace Orvex::Native::Camera
{
// Shifts from byte 7 down to byte 0, so byte 0 ends up lowest: bytes 01 02 followed by zeros give
// 0x0201. Bytes 8 to 15 play no part.
std::uint64_t RegistryIdFromDeviceUuid(const std::uint8_t (&uuid)[16]) noexcept
{
    std::uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
    {
        id = (id << 8) | uuid[i];
    }
    return id != 0 ? id : 1;
}

bool ValidGpuContext(const OrvexNativeGpuContext& context) noexcept
{
    // The context's size must match exactly, and these checks come first because the handles are
    // passed to Vulkan further down.
    if (context.size != sizeof(OrvexNativeGpuContext) || context.backend != ORVEX_GPU_BACKEND_VULKAN ||
        context.instance == nullptr || context.physicalDevice == nullptr || context.device == nullptr ||
        context.commandQueue == nullptr || context.adapter.size != sizeof(OrvexGpuDeviceIdentity) ||
        context.adapterToken == 0 || (context.capabilities & ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY) == 0)
    {
        return false;
    }
    const OrvexNativeGpuVulkanInterop* interop = context.interop;
    // Unlike the context, the interop table may be larger than the struct known here, since only
    // its leading fields are read.
    if (interop == nullptr || interop->size < sizeof(OrvexNativeGpuVulkanInterop) ||
        interop->getInstanceProcAddr == nullptr)
    {
        return false;
    }
    auto getProperties2 = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(
        interop->getInstanceProcAddr(context.instance, "vkGetPhysicalDeviceProperties2"));
    if (getProperties2 == nullptr)
    {
        // The KHR name covers instances that offer the query through the extension instead of core
        // Vulkan 1.1.
        getProperties2 = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(
            interop->getInstanceProcAddr(context.instance, "vkGetPhysicalDeviceProperties2KHR"));
    }
    if (getProperties2 == nullptr)
    {
        return false;
    }
    VkPhysicalDeviceIDProperties identity{};
    identity.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    // The identity is filled through the pNext chain, so it must be linked, with its sType set,
    // before the call.
    properties.pNext = &identity;
    getProperties2(static_cast<VkPhysicalDevice>(context.physicalDevice), &properties);
    std::uint8_t uuid[16];
    std::memcpy(uuid, identity.deviceUUID, sizeof(uuid));
    // Ties the context's stated adapter to the physical device it carries; a context that names
    // another GPU is refused.
    return context.adapter.registryId == RegistryIdFromDeviceUuid(uuid);
}

} // namespace Orvex::Native::Camera
