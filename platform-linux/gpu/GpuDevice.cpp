/*
 * Picks a Vulkan adapter, opens a logical device on it, and carries each command buffer from
 * submission to completion. One process-wide instance serves adapter listing and device creation,
 * and both use the same filtered, sorted list, so an index from one fits the other. Submit hands
 * work to the queue and appends it to a pending list; a single thread per device waits on the
 * fences in that order, records times and status, and runs the handlers. Memory goes through a
 * byte budget kept in atomics. The destructor stops the completion thread first and destroys the
 * Vulkan objects after it.
 */
#include "platform-linux/gpu/GpuInternal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <syslog.h>
#include <thread>

namespace Orvex::Platform::Gpu
{
namespace
{

// Counts errors only; warnings reach the callback too but are not counted. The counter is atomic
// so it can be read without the mutex that guards the message text.
std::atomic<std::uint64_t> g_validationErrors{0};
std::mutex g_validationMutex;
std::string g_lastValidationMessage;

// Finished command buffers are released on the completion thread, and the last one may
// take its device along, destroyed there on a thread nobody joins. The loader, the driver
// and their layers tear their own state down at exit, so exit waits (a few seconds at
// most) until no such release is running.
std::atomic<int> g_completionReleases{0};

struct CompletionReleaseGate
{
    // Polls in 1 ms sleeps, at most 5000 of them, so a release that hangs delays exit but cannot
    // block it for good. The acquire load pairs with the decrement in RunCompletions, which comes
    // after the release has finished.
    ~CompletionReleaseGate()
    {
        for (int waited = 0; g_completionReleases.load(std::memory_order_acquire) != 0 && waited < 5000; ++waited)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Registered once a device exists, so that it runs at exit before the teardown of what
// creating the device loaded.
void KeepCompletionReleaseGate()
{
    static CompletionReleaseGate gate;
}

// May run on whichever thread made the offending Vulkan call, hence the atomic and the mutex. A
// missing message is stored as empty text, and the error still counts.
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0)
    {
        const char* message = data != nullptr && data->pMessage != nullptr ? data->pMessage : "";
        g_validationErrors.fetch_add(1);
        std::lock_guard guard(g_validationMutex);
        g_lastValidationMessage = message;
        std::fprintf(stderr, "Vulkan validation error: %s\n", message);
    }
    // VK_FALSE lets the Vulkan call that triggered the message go on; VK_TRUE would make it abort.
    return VK_FALSE;
}

// Asks for the count first and then fills an array of that size, the usual Vulkan two-call
// pattern. Without it, enabling a layer that is not installed would make instance creation fail.
bool LayerAvailable(const char* name)
{
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    return std::any_of(layers.begin(), layers.end(),
                       [&](const VkLayerProperties& layer) { return std::strcmp(layer.layerName, name) == 0; });
}

// The one instance of the process. It is never destroyed: destroying the last instance
// unloads the driver, whose allocations then belong to no module.
VkInstance CreateKeptInstance()
{
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "Orvex";
    application.pEngineName = "Orvex";
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo create{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    create.pApplicationInfo = &application;

    // Validation needs both the variable set to exactly "1" and the layer installed. If the layer
    // is absent the instance is created without it rather than failing.
    const char* validationEnv = std::getenv("ORVEX_GPU_VALIDATION");
    const bool validation = validationEnv != nullptr && std::string_view(validationEnv) == "1" &&
                            LayerAvailable("VK_LAYER_KHRONOS_validation");
    const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
    const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = OnValidationMessage;
    if (validation)
    {
        create.enabledLayerCount = 1;
        create.ppEnabledLayerNames = layers;
        create.enabledExtensionCount = 1;
        create.ppEnabledExtensionNames = extensions;
        // Chaining the messenger here covers messages raised inside vkCreateInstance itself,
        // before a messenger object can exist. The one created further down covers the calls after
        // that.
        create.pNext = &messenger;
    }
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS)
    {
        syslog(LOG_ERR, "Orvex GPU: the Vulkan instance could not be created.");
        return VK_NULL_HANDLE;
    }
    if (validation)
    {
        // Extension commands are looked up at run time. The messenger handle is dropped on
        // purpose: it lives as long as the instance, which is never destroyed.
        auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        VkDebugUtilsMessengerEXT handle = VK_NULL_HANDLE;
        if (createMessenger != nullptr)
        {
            createMessenger(instance, &messenger, nullptr, &handle);
        }
    }
    return instance;
}

bool HasExtension(VkPhysicalDevice device, const char* name)
{
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    return std::any_of(extensions.begin(), extensions.end(), [&](const VkExtensionProperties& extension) {
        return std::strcmp(extension.extensionName, name) == 0;
    });
}

// Returns the first family that can draw and can also write timestamps, or -1. Timestamps are
// required because RunCompletions reads a start and an end stamp for each command buffer.
// ProductionDevices rejects a device that yields -1, so Create can cast the result to unsigned.
int GraphicsQueueFamily(VkPhysicalDevice device)
{
    std::uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && families[i].timestampValidBits != 0)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

struct Candidate
{
    VkPhysicalDevice physical;
    AdapterDescription description;
};

// Builds the list that adapter indices refer to: devices lacking something this layer needs are
// left out, and the rest are sorted by PrecedesAdapter. The list is empty when there is no
// instance. It is rebuilt on each call, so an index holds only while the set of devices stays the
// same.
std::vector<Candidate> ProductionDevices()
{
    std::vector<Candidate> result;
    VkInstance instance = KeptInstance();
    if (instance == VK_NULL_HANDLE)
    {
        return result;
    }
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    for (VkPhysicalDevice physical : devices)
    {
        VkPhysicalDeviceIDProperties ids{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &ids};
        vkGetPhysicalDeviceProperties2(physical, &properties);
        // Checked before the feature query, because the Vulkan 1.3 feature structure below means
        // something only to a device that supports that version.
        if (properties.properties.apiVersion < VK_API_VERSION_1_3)
        {
            continue;
        }
        VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                                                    &features13};
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &features12};
        vkGetPhysicalDeviceFeatures2(physical, &features);
        // What is tested here is what Create enables. Dropping a test would let through a device
        // on which vkCreateDevice then fails.
        if (!features13.dynamicRendering || !features13.synchronization2 || !features12.timelineSemaphore ||
            !features12.scalarBlockLayout || !HasExtension(physical, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME) ||
            !HasExtension(physical, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME) || GraphicsQueueFamily(physical) < 0)
        {
            continue;
        }
        Candidate candidate{physical, {}};
        AdapterDescription& description = candidate.description;
        description.name = properties.properties.deviceName;
        std::memcpy(description.deviceUuid.data(), ids.deviceUUID, 16);
        // The registry id is the first 8 of the 16 UUID bytes. Zero is not accepted as an id, so a
        // device whose first 8 bytes are all zero is skipped.
        std::memcpy(&description.registryId, ids.deviceUUID, 8);
        if (description.registryId == 0)
        {
            continue;
        }
        // Software renderers count as low power along with integrated GPUs, so a discrete GPU is
        // sorted ahead of both.
        description.lowPower = properties.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ||
                               properties.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
        VkPhysicalDeviceMemoryProperties memory{};
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        for (std::uint32_t heap = 0; heap < memory.memoryHeapCount; ++heap)
        {
            if ((memory.memoryHeaps[heap].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0)
            {
                // Takes the largest device-local heap, not the sum. With local heaps of 8 GiB and
                // 256 MiB and a 16 GiB system heap, the result is 8 GiB. Create uses this number
                // as the allocation limit.
                description.workingSetBytes = std::max(description.workingSetBytes, memory.memoryHeaps[heap].size);
            }
        }
        description.vendorId = properties.properties.vendorID;
        description.deviceId = properties.properties.deviceID;
        result.push_back(std::move(candidate));
    }
    // A stable sort keeps the driver's order for adapters that compare equal, such as two
    // identical cards, so their indices do not swap between calls.
    std::stable_sort(result.begin(), result.end(), [](const Candidate& a, const Candidate& b) {
        return PrecedesAdapter(a.description, b.description);
    });
    return result;
}

// Body of the completion thread. It takes the queue by shared pointer because the device may be
// destroyed during an iteration, while the mutex and condition are still needed for the next one.
// The device pointer is valid only as long as the device lives.
void RunCompletions(std::shared_ptr<CompletionQueue> queue, Device::Impl* device)
{
    for (;;)
    {
        std::shared_ptr<CommandBuffer> next;
        {
            std::unique_lock lock(queue->mutex);
            // Stopping does not drop work: the loop returns only once the pending list is empty,
            // so buffers queued before the stop are still finished.
            queue->condition.wait(lock, [&] { return queue->stopping || !queue->pending.empty(); });
            if (queue->pending.empty())
            {
                return;
            }
            // The entry stays in the list until its handlers have run, so WaitUntilIdle can still
            // find it there while its work is in progress.
            next = queue->pending.front();
        }
        CommandBuffer::Impl& impl = next->Internal();
        // A buffer whose submission failed has a fence that nothing will signal, so it skips the
        // wait. Submit already set its error and status, and its handlers still run in turn.
        if (impl.submitted)
        {
            VkResult waited = VK_TIMEOUT;
            // Waits in slices of one second and repeats on timeout, so long GPU work is not taken
            // for a failure. Only success or a real error ends the loop.
            while (waited == VK_TIMEOUT)
            {
                waited = vkWaitForFences(device->device, 1, &impl.fence, VK_TRUE, 1'000'000'000ULL);
            }
            if (waited == VK_SUCCESS)
            {
                std::uint64_t stamps[2]{};
                if (vkGetQueryPoolResults(device->device, impl.queries, 0, 2, sizeof(stamps), stamps,
                                          sizeof(std::uint64_t), VK_QUERY_RESULT_64_BIT) == VK_SUCCESS)
                {
                    // The mask drops bits the queue family does not fill, and the period is in
                    // nanoseconds per tick. A raw stamp of 1000 with a period of 2.5 becomes 2500
                    // ns. If the query fails, the times stay as they were and the buffer still
                    // counts as completed.
                    impl.gpuStart = static_cast<std::uint64_t>(
                        static_cast<double>(stamps[0] & device->timestampMask) * device->timestampPeriod);
                    impl.gpuEnd = static_cast<std::uint64_t>(
                        static_cast<double>(stamps[1] & device->timestampMask) * device->timestampPeriod);
                }
                // Set before Finish, since the completion handlers read the status; a drawable's
                // handler decides by it whether the image is shown.
                impl.status = kCommandBufferCompleted;
            }
            else
            {
                impl.error = waited == VK_ERROR_DEVICE_LOST ? kCommandBufferErrorDeviceLost : kCommandBufferErrorFailed;
                impl.status = kCommandBufferError;
            }
        }
        // Counted before the handlers run: they, or the release below, may hold the
        // device's last reference.
        g_completionReleases.fetch_add(1, std::memory_order_acq_rel);
        impl.Finish(*next);
        {
            std::lock_guard guard(queue->mutex);
            // Drops only the list's reference. The local one still holds the buffer, so nothing is
            // destroyed while the queue mutex is held.
            queue->pending.pop_front();
        }
        // May release the device; nothing below touches it.
        next.reset();
        g_completionReleases.fetch_sub(1, std::memory_order_acq_rel);
    }
}

} // namespace

// Created on first use, and thread-safe as a function-local static. A failure is kept as well:
// later calls return the null handle without trying again.
VkInstance KeptInstance()
{
    static VkInstance instance = CreateKeptInstance();
    return instance;
}

// Orders by power class, then by memory, then by name. Discrete cards with 12 GiB and 8 GiB come
// in that order, and an integrated GPU reporting 32 GiB follows both. Equal adapters give false
// either way round, as sorting requires.
bool PrecedesAdapter(const AdapterDescription& a, const AdapterDescription& b) noexcept
{
    if (a.lowPower != b.lowPower)
    {
        return !a.lowPower;
    }
    if (a.workingSetBytes != b.workingSetBytes)
    {
        return a.workingSetBytes > b.workingSetBytes;
    }
    return a.name < b.name;
}

std::uint64_t ValidationErrorCount() noexcept
{
    return g_validationErrors.load();
}

std::string LastValidationMessage()
{
    std::lock_guard guard(g_validationMutex);
    return g_lastValidationMessage;
}

// A position in this list is the adapterIndex that Device::Create expects.
std::vector<AdapterDescription> EnumerateProductionAdapters()
{
    std::vector<AdapterDescription> adapters;
    for (Candidate& candidate : ProductionDevices())
    {
        adapters.push_back(std::move(candidate.description));
    }
    return adapters;
}

Device::Device(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Returns null when the index is out of range, when the logical device cannot be made, or when the
// placeholder objects cannot be made. In the last case the local shared pointer runs the
// destructor, which stops the thread that was already started.
std::shared_ptr<Device> Device::Create(std::uint32_t adapterIndex)
{
    std::vector<Candidate> candidates = ProductionDevices();
    if (adapterIndex >= candidates.size())
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->adapter = candidates[adapterIndex].description;
    impl->physical = candidates[adapterIndex].physical;
    impl->queueFamily = static_cast<std::uint32_t>(GraphicsQueueFamily(impl->physical));

    VkPhysicalDeviceExternalMemoryHostPropertiesEXT hostProperties{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &hostProperties};
    vkGetPhysicalDeviceProperties2(impl->physical, &properties);
    impl->timestampPeriod = properties.properties.limits.timestampPeriod;
    impl->hostImportAlignment = static_cast<std::uint32_t>(hostProperties.minImportedHostPointerAlignment);
    vkGetPhysicalDeviceMemoryProperties(impl->physical, &impl->memory);
    // The budget starts at the adapter's largest local heap; Allocate refuses requests that would
    // go beyond it.
    impl->limit = impl->adapter.workingSetBytes;
    {
        std::uint32_t count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(impl->physical, &count, nullptr);
        std::vector<VkQueueFamilyProperties> families(count);
        vkGetPhysicalDeviceQueueFamilyProperties(impl->physical, &count, families.data());
        const std::uint32_t bits = families[impl->queueFamily].timestampValidBits;
        // With 36 valid bits the mask is (1 << 36) - 1. The case of 64 is separate because
        // shifting a 64-bit value by 64 is undefined in C++.
        impl->timestampMask = bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
    }

    const float priority = 1.0F;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = impl->queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    features13.synchronization2 = VK_TRUE;
    // Compute modules built for Vulkan 1.3 declare their group size with LocalSizeId,
    // which needs it (every 1.3 device has it).
    features13.maintenance4 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &features13};
    features12.timelineSemaphore = VK_TRUE;
    features12.scalarBlockLayout = VK_TRUE;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &features12};
    const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME};
    VkDeviceCreateInfo create{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &features};
    create.queueCreateInfoCount = 1;
    create.pQueueCreateInfos = &queue;
    create.enabledExtensionCount = 2;
    create.ppEnabledExtensionNames = extensions;
    if (vkCreateDevice(impl->physical, &create, nullptr, &impl->device) != VK_SUCCESS)
    {
        return nullptr;
    }
    vkGetDeviceQueue(impl->device, impl->queueFamily, 0, &impl->queue);
    // Both commands belong to extensions, so their addresses are fetched from the device after it
    // was created with those extensions enabled.
    impl->pushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(impl->device, "vkCmdPushDescriptorSetKHR"));
    impl->hostPointerProperties = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
        vkGetDeviceProcAddr(impl->device, "vkGetMemoryHostPointerPropertiesEXT"));

    VkDescriptorSetLayoutBinding bindings[5]{};
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        bindings[i].binding = i;
        bindings[i].descriptorCount = 1;
        // Bindings 0 to 2 are combined image samplers, and 3 and 4 are uniform buffers. Shaders
        // used with this layout must number their resources the same way.
        bindings[i].descriptorType =
            i < 3 ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        bindings[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_VERTEX_BIT;
    }
    VkDescriptorSetLayoutCreateInfo layout{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // Push descriptors are written straight into the command buffer, so this layout needs no
    // descriptor pool and no allocated sets.
    layout.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    layout.bindingCount = 5;
    layout.pBindings = bindings;
    vkCreateDescriptorSetLayout(impl->device, &layout, nullptr, &impl->descriptorLayout);
    VkPipelineLayoutCreateInfo pipelineLayout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayout.setLayoutCount = 1;
    pipelineLayout.pSetLayouts = &impl->descriptorLayout;
    vkCreatePipelineLayout(impl->device, &pipelineLayout, nullptr, &impl->pipelineLayout);
    VkPipelineCacheCreateInfo cache{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    vkCreatePipelineCache(impl->device, &cache, nullptr, &impl->pipelineCache);

    // The pointer stays good after the move below, because moving a unique_ptr hands over
    // ownership without moving the object.
    Impl* raw = impl.get();
    std::shared_ptr<Device> device(new Device(std::move(impl)));
    // Started before the placeholder texture is created and filled, since work submitted from here
    // on is completed by this thread.
    raw->completionThread = std::thread(RunCompletions, raw->completion, raw);
    // The device's own objects hold it without owning it, or it would never be released.
    const std::shared_ptr<Device> unowned(std::shared_ptr<Device>(), device.get());
    raw->placeholderSampler = Sampler::CreateLinearClamp(unowned);
    raw->placeholderTexture =
        Texture::Create(unowned, kPixelFormatRGBA8Unorm, 1, 1, kTextureUsageShaderRead, StorageMode::Private);
    if (!raw->placeholderSampler || !raw->placeholderTexture)
    {
        return nullptr;
    }
    const std::uint8_t clear[4]{0, 0, 0, 0};
    raw->placeholderTexture->Replace(clear, 4);
    KeepCompletionReleaseGate();
    return device;
}

// May run on any thread, including the device's own completion thread when a finished command
// buffer held the last reference. The order matters: objects made from the device go before
// vkDestroyDevice, and the thread stops before the free lists are cleared.
Device::~Device()
{
    Impl& impl = *impl_;
    impl.placeholderTexture.reset();
    impl.placeholderSampler.reset();
    {
        std::lock_guard guard(impl.completion->mutex);
        // Set under the mutex so the thread cannot test the flag, miss the change and then sleep
        // through the notification.
        impl.completion->stopping = true;
    }
    impl.completion->condition.notify_all();
    if (impl.completionThread.get_id() == std::this_thread::get_id())
    {
        // A thread cannot join itself, so here it is detached. It returns to its loop after this
        // destructor and from then on uses only the shared queue.
        impl.completionThread.detach();
    }
    else if (impl.completionThread.joinable())
    {
        impl.completionThread.join();
    }
    impl.freeUploadChunks.clear();
    impl.freeCommandBuffers.clear();
    if (impl.device != VK_NULL_HANDLE)
    {
        vkDeviceWaitIdle(impl.device);
        vkDestroyPipelineCache(impl.device, impl.pipelineCache, nullptr);
        vkDestroyPipelineLayout(impl.device, impl.pipelineLayout, nullptr);
        vkDestroyDescriptorSetLayout(impl.device, impl.descriptorLayout, nullptr);
        vkDestroyDevice(impl.device, nullptr);
    }
}

const AdapterDescription& Device::Adapter() const noexcept
{
    return impl_->adapter;
}

// The raw handles stay owned by this object and are valid only while it lives. Code that submits
// to the queue through them must hold LockQueue, because Vulkan requires access to a queue to be
// serialized.
NativeHandles Device::Handles() const noexcept
{
    NativeHandles handles;
    handles.instance = KeptInstance();
    handles.physicalDevice = impl_->physical;
    handles.device = impl_->device;
    handles.queue = impl_->queue;
    handles.getInstanceProcAddr = reinterpret_cast<void*>(&vkGetInstanceProcAddr);
    handles.queueFamily = impl_->queueFamily;
    return handles;
}

// Takes the mutex that Submit holds around vkQueueSubmit2, so submissions from other threads wait
// until UnlockQueue. Each call needs its matching unlock.
void Device::LockQueue()
{
    impl_->queueMutex.lock();
}

void Device::UnlockQueue()
{
    impl_->queueMutex.unlock();
}

std::uint64_t Device::AllocatedBytes() const noexcept
{
    return impl_->allocated.load();
}

std::uint64_t Device::WorkingSetBytes() const noexcept
{
    return impl_->limit.load();
}

// Affects later allocations only. With a limit below what is already allocated, new requests fail
// until enough memory has been freed.
void Device::SetWorkingSetLimitForTesting(std::uint64_t bytes) noexcept
{
    impl_->limit = bytes;
}

// Each counter is loaded on its own, so the values may come from slightly different moments while
// other threads work. They are matched to the fields of DeviceActivity by position, so the order
// here must follow that type.
DeviceActivity Device::Activity() const noexcept
{
    return {impl_->submissions.load(), impl_->allocations.load(), impl_->readbacks.load(), impl_->renderPasses.load(),
            impl_->draws.load(),       impl_->barriers.load(),    impl_->uploads.load(),
            impl_->dispatches.load()};
}

void Device::FailNextSubmitAsLostForTesting() noexcept
{
    impl_->failNextSubmit = true;
}

// Waiting for the newest pending buffer is enough, because the completion thread finishes them in
// order. Work submitted after the list was read is not covered.
void Device::WaitUntilIdle()
{
    std::shared_ptr<CommandBuffer> last;
    {
        std::lock_guard guard(impl_->completion->mutex);
        if (!impl_->completion->pending.empty())
        {
            last = impl_->completion->pending.back();
        }
    }
    if (last)
    {
        // Waits with the queue mutex released; the completion thread needs that mutex to make
        // progress.
        last->WaitUntilCompleted();
    }
}

// Returns the first type that the resource allows and that has all required flags, or -1. With
// typeBits 0b0110, type 1 lacking a required flag and type 2 having them all, the result is 2.
// Extra flags on a type do not rule it out.
int Device::Impl::MemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required) const
{
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
    {
        if ((typeBits & (1U << i)) != 0 && (memory.memoryTypes[i].propertyFlags & required) == required)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reserves the bytes in the budget first and calls the driver afterwards, so threads allocating at
// once cannot pass the limit together. Returns a null handle when no memory type fits, the budget
// is used up or the driver refuses. The next pointer is chained into the allocation info.
VkDeviceMemory Device::Impl::Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                                      const void* next)
{
    int type = MemoryType(requirements.memoryTypeBits, required);
    if (type < 0)
    {
        return VK_NULL_HANDLE;
    }
    std::uint64_t current = allocated.load();
    do
    {
        // Written as a subtraction so that a huge size cannot overflow a sum. With a limit of 100
        // and 70 in use, a request of 30 passes (70 > 70 is false) and one of 40 is refused (70 >
        // 60).
        if (requirements.size > limit.load() || current > limit.load() - requirements.size)
        {
            return VK_NULL_HANDLE;
        }
    } while (!allocated.compare_exchange_weak(current, current + requirements.size));
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, next};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = static_cast<std::uint32_t>(type);
    VkDeviceMemory memoryHandle = VK_NULL_HANDLE;
    if (vkAllocateMemory(device, &allocate, nullptr, &memoryHandle) != VK_SUCCESS)
    {
        // Gives the reservation back, or the failed request would shrink the budget for good.
        allocated.fetch_sub(requirements.size);
        return VK_NULL_HANDLE;
    }
    allocations.fetch_add(1, std::memory_order_relaxed);
    return memoryHandle;
}

// The size must be the one that was passed to Allocate, or the total drifts. A null handle is
// ignored and leaves the total alone. The total drops only after the memory is really freed.
void Device::Impl::Free(VkDeviceMemory memoryHandle, VkDeviceSize size)
{
    if (memoryHandle != VK_NULL_HANDLE)
    {
        vkFreeMemory(device, memoryHandle, nullptr);
        allocated.fetch_sub(size);
    }
}

// Failure is reported through the buffer's error and status, not through a return value. A failed
// buffer is queued like a good one, so its completion handlers also run on the completion thread
// and in order.
void Device::Impl::Submit(const std::shared_ptr<CommandBuffer>& commandBuffer)
{
    CommandBuffer::Impl& impl = commandBuffer->Internal();
    {
        std::lock_guard queueGuard(queueMutex);
        // The layer's own work (a new texture's layout, an upload, a readback) fails
        // while the switch is armed but leaves it armed: its callers cannot tell a loss
        // from any other failure, so the loss goes to the next command buffer whose owner
        // reads its status, as on a device that is really lost.
        if (impl.immediate ? failNextSubmit.load() : failNextSubmit.exchange(false))
        {
            impl.error = kCommandBufferErrorDeviceLost;
            impl.status = kCommandBufferError;
        }
        else
        {
            VkCommandBufferSubmitInfo buffer{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
            buffer.commandBuffer = impl.buffer;
            VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
            submit.waitSemaphoreInfoCount = static_cast<std::uint32_t>(impl.waits.size());
            submit.pWaitSemaphoreInfos = impl.waits.data();
            submit.commandBufferInfoCount = 1;
            submit.pCommandBufferInfos = &buffer;
            submit.signalSemaphoreInfoCount = static_cast<std::uint32_t>(impl.signals.size());
            submit.pSignalSemaphoreInfos = impl.signals.data();
            const VkResult result = vkQueueSubmit2(queue, 1, &submit, impl.fence);
            submissions.fetch_add(1, std::memory_order_relaxed);
            if (result == VK_SUCCESS)
            {
                // Tells the completion thread that the fence will be signalled and can be waited
                // on.
                impl.submitted = true;
                impl.status = kCommandBufferCommitted;
            }
            else
            {
                impl.error = result == VK_ERROR_DEVICE_LOST ? kCommandBufferErrorDeviceLost : kCommandBufferErrorFailed;
                impl.status = kCommandBufferError;
            }
        }
        // Entered under the queue lock, so the completion order is the submission order.
        std::lock_guard guard(completion->mutex);
        // The completion mutex is taken inside the queue mutex; code that needs both must keep
        // this order to avoid a deadlock. The status is written before the push, so the completion
        // thread sees it when it picks the buffer up.
        completion->pending.push_back(commandBuffer);
    }
    completion->condition.notify_all();
}

} // namespace Orvex::Platform::Gpu
