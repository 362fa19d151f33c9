#pragma once

// Vulkan-side state of the GPU layer. Only the layer's own sources include this header.

#include "foundation/memory/RingQueue.h"
#include "platform-linux/gpu/GpuLayer.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Orvex::Platform::Gpu
{

VkInstance KeptInstance();
VkFormat ToVkFormat(std::uint32_t format) noexcept;

// Commit order queue of the completion thread; shared with the thread so the device
// may be released on that thread.
struct CompletionQueue
{
    std::mutex mutex;
    std::condition_variable condition;
    // A ring, so that a steady stream of submissions allocates nothing.
    Native::Core::Memory::RingQueue<std::shared_ptr<CommandBuffer>> pending;
    bool stopping = false;
};

struct Device::Impl
{
    AdapterDescription adapter;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queueFamily = 0;
    float timestampPeriod = 1.0F;
    std::uint64_t timestampMask = ~0ULL;
    std::uint32_t hostImportAlignment = 4096;
    VkPhysicalDeviceMemoryProperties memory{};
    PFN_vkCmdPushDescriptorSetKHR pushDescriptorSet = nullptr;
    PFN_vkGetMemoryHostPointerPropertiesEXT hostPointerProperties = nullptr;

    std::mutex queueMutex;
    std::atomic<std::uint64_t> allocated{0};
    std::atomic<std::uint64_t> limit{0};
    std::atomic<bool> failNextSubmit{false};
    std::atomic<std::uint64_t> submissions{0};
    std::atomic<std::uint64_t> allocations{0};
    std::atomic<std::uint64_t> readbacks{0};
    std::atomic<std::uint64_t> renderPasses{0};
    std::atomic<std::uint64_t> draws{0};
    std::atomic<std::uint64_t> barriers{0};
    std::atomic<std::uint64_t> uploads{0};
    std::atomic<std::uint64_t> dispatches{0};

    VkDescriptorSetLayout descriptorLayout = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;
    // Bound in every slot a draw leaves empty, so shaders never read an unset binding.
    std::shared_ptr<Texture> placeholderTexture;
    std::shared_ptr<Sampler> placeholderSampler;

    // The free lists below keep room for everything ever made of their kind, so that
    // putting one back (on the completion thread, frame after frame) never allocates.
    std::mutex uploadMutex;
    std::vector<std::shared_ptr<Buffer>> freeUploadChunks;
    std::size_t uploadChunksMade = 0;

    // Command buffers ready for another recording; they do not hold the device.
    std::mutex commandBufferMutex;
    std::vector<std::unique_ptr<CommandBuffer::Impl>> freeCommandBuffers;
    std::size_t commandBuffersMade = 0;

    std::shared_ptr<CompletionQueue> completion = std::make_shared<CompletionQueue>();
    std::thread completionThread;

    // Memory of a type with all `required` flags among `typeBits`, counted against the
    // working set; VK_NULL_HANDLE when the limit would be passed or allocation fails.
    VkDeviceMemory Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                            const void* next = nullptr);
    void Free(VkDeviceMemory memory, VkDeviceSize size);
    int MemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required) const;
    void Submit(const std::shared_ptr<CommandBuffer>& commandBuffer);
};

struct Texture::Impl
{
    std::shared_ptr<Device> device;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t usage = 0;
    StorageMode storage = StorageMode::Private;
    std::atomic<std::uint64_t> handle{0};
    // Made by another library: the image, view and memory are not ours to release.
    bool external = false;
    ~Impl();
};

struct Buffer::Impl
{
    // Declared first, released last: imported memory outlives its Vulkan memory object.
    std::shared_ptr<const void> memoryOwner;
    std::shared_ptr<Device> device;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    bool counted = true;
    std::uint8_t* mapped = nullptr;
    ~Impl();
};

struct SharedEvent::Impl
{
    std::shared_ptr<Device> device;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    std::atomic<std::uint64_t> handle{0};
    ~Impl();
};

struct ShaderModule::Impl
{
    std::shared_ptr<Device> device;
    VkShaderModule module = VK_NULL_HANDLE;
    ~Impl();
};

struct Sampler::Impl
{
    std::shared_ptr<Device> device;
    VkSampler sampler = VK_NULL_HANDLE;
    ~Impl();
};

struct Pipeline::Impl
{
    std::shared_ptr<Device> device;
    VkPipeline pipeline = VK_NULL_HANDLE;
    ~Impl();
};

struct ComputePipeline::Impl
{
    std::shared_ptr<Device> device;
    VkDescriptorSetLayout descriptorLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    ~Impl();
};

struct CommandBuffer::Impl
{
    std::shared_ptr<Device> device;
    // The device's handle, which outlives the reference above while the command buffer
    // waits for reuse in the device's free list.
    VkDevice deviceHandle = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
    VkQueryPool queries = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    std::atomic<std::uint32_t> status{kCommandBufferNotEnqueued};
    std::atomic<std::uint32_t> error{0};
    bool submitted = false;
    // Submitted by the layer for work of its own (SubmitImmediately), whose caller
    // learns only whether it worked.
    bool immediate = false;
    std::uint64_t gpuStart = 0;
    std::uint64_t gpuEnd = 0;

    std::mutex mutex;
    std::condition_variable completed;
    bool done = false;
    std::vector<CompletedHandler> handlers;
    std::vector<std::shared_ptr<const void>> retained;
    // What Finish runs and releases, kept with their capacity for the next use.
    std::vector<CompletedHandler> runningHandlers;
    std::vector<std::shared_ptr<const void>> releasing;

    std::vector<std::shared_ptr<Buffer>> uploadChunks;
    std::uint64_t uploadOffset = 0;

    std::vector<VkSemaphoreSubmitInfo> waits;
    std::vector<VkSemaphoreSubmitInfo> signals;

    bool rendering = false;
    std::shared_ptr<Texture> textures[3];
    std::shared_ptr<Sampler> sampler;
    VkDescriptorBufferInfo uniforms[2]{};
    bool hasUniform[2]{false, false};

    ~Impl();
    // Empties a completed or never committed command buffer for its next use; false
    // while the GPU may still run it (it is then destroyed instead).
    bool PrepareForReuse() noexcept;
    // Resets the pool and the fence of a command buffer taken for reuse; false when they
    // cannot be reset.
    bool ResetVulkanObjects() noexcept;
    // Starts the recording: the begin and the first time stamp.
    void BeginRecording() noexcept;
    // Space in the upload ring; false when no chunk can be allocated.
    bool Upload(std::span<const std::uint8_t> bytes, VkBuffer& buffer, VkDeviceSize& offset);
    void Barrier();
    // Runs the completed handlers, releases what the work used and wakes waiters.
    void Finish(CommandBuffer& owner);
};

// Process-wide handles of objects named in shared records: weak entries, so a handle
// of a released object finds nothing.
template <typename T> class HandleRegistry
{
public:
    std::uint64_t Register(const std::shared_ptr<T>& object)
    {
        std::lock_guard guard(mutex_);
        const std::uint64_t handle = next_++;
        entries_[handle] = object;
        return handle;
    }
    std::shared_ptr<T> Find(std::uint64_t handle)
    {
        std::lock_guard guard(mutex_);
        auto found = entries_.find(handle);
        return found == entries_.end() ? nullptr : found->second.lock();
    }
    void Remove(std::uint64_t handle)
    {
        std::lock_guard guard(mutex_);
        entries_.erase(handle);
    }

private:
    std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::unordered_map<std::uint64_t, std::weak_ptr<T>> entries_;
};

// Records a one-time command buffer with `record`, submits it and waits.
bool SubmitImmediately(const std::shared_ptr<Device>& device, const std::function<void(CommandBuffer&)>& record);

} // namespace Orvex::Platform::Gpu
