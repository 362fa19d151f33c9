/*
 * Runs shader effects on a Vulkan device that the host owns, recording into the host's command
 * buffers. A runtime compiles its shaders first, then makes its pipelines, buffers and images
 * under one process-wide mutex. For a frame it refreshes the uniforms, records the compute passes
 * its effect needs (face mask, spatial blur, person segmentation), draws, and for temporal effects
 * copies the output into a history image. Recording ends with a serial written to a host-visible
 * buffer. Discarded objects are retired with the last serial that used them and freed once the
 * buffer shows that serial or a later one.
 */
#include "shader-filters/ShaderFilterGpuRuntime.h"

#include "shader-filters/RuntimeShaderCompiler.h"
#include "shader-filters/SelectedFaceMask.h"
#include "shader-filters/SelfieSegmentation.h"
#include "shader-filters/ShaderFilterErrors.h"
#include "shader-filters/SpatialBlur.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// vkCmdUpdateBuffer accepts at most 65536 bytes and needs a size that is a multiple of 4, so the
// uniform struct has to stay within both limits.
constexpr VkDeviceSize kUniformBytes = sizeof(OrvexShaderEffectUniforms);
// One 256-byte slot per mask dispatch (a uniform offset must be aligned to at most 256).
constexpr VkDeviceSize kMaskConstantStride = 256;
// Rounds up to groups of four faces: 5 faces give (5 + 3) / 4 = 2 slots, and 8 faces give 2 as
// well. BuildMask sizes the constant buffer from this count, so the dispatch list of a frame must
// not be longer.
constexpr std::uint32_t kMaxMaskDispatches = (FaceBlur::kMaxSelectedFaces + 3) / 4;
// The spatial pass keeps one 256-byte constant slot per dispatch. A mask grows by
// tripling steps, so even the largest finite size needs about 81 per axis.
constexpr VkDeviceSize kSpatialConstantStride = 256;
// Two axes at 81 steps come to 162, which fits in 192: 3^80 is about 1.5e38, and 3^81 is about
// 4.4e38, beyond the largest float. The buffer takes 192 * 256 = 49152 bytes. PrepareSpatial
// throws on a longer schedule, so slot writes stay inside it.
constexpr std::uint32_t kMaxSpatialDispatches = 192;

// The one list of device functions in use. It is expanded twice, into the members of
// DeviceFunctions and into the loader in ContextFor, so a new Vulkan call needs just its name
// here. Loading fails if one name is missing, so the host's device must have dynamic rendering and
// push descriptors enabled.
#define ORVEX_VK_DEVICE_FUNCTIONS(X)                                                                                   \
    X(vkCreateShaderModule)                                                                                            \
    X(vkDestroyShaderModule)                                                                                           \
    X(vkCreateDescriptorSetLayout)                                                                                     \
    X(vkDestroyDescriptorSetLayout)                                                                                    \
    X(vkCreatePipelineLayout)                                                                                          \
    X(vkDestroyPipelineLayout)                                                                                         \
    X(vkCreateGraphicsPipelines)                                                                                       \
    X(vkCreateComputePipelines)                                                                                        \
    X(vkDestroyPipeline)                                                                                               \
    X(vkCreateSampler)                                                                                                 \
    X(vkDestroySampler)                                                                                                \
    X(vkCreateBuffer)                                                                                                  \
    X(vkDestroyBuffer)                                                                                                 \
    X(vkGetBufferMemoryRequirements)                                                                                   \
    X(vkBindBufferMemory)                                                                                              \
    X(vkCreateImage)                                                                                                   \
    X(vkDestroyImage)                                                                                                  \
    X(vkGetImageMemoryRequirements)                                                                                    \
    X(vkBindImageMemory)                                                                                               \
    X(vkCreateImageView)                                                                                               \
    X(vkDestroyImageView)                                                                                              \
    X(vkAllocateMemory)                                                                                                \
    X(vkFreeMemory)                                                                                                    \
    X(vkMapMemory)                                                                                                     \
    X(vkUnmapMemory)                                                                                                   \
    X(vkQueueWaitIdle)                                                                                                 \
    X(vkCmdPipelineBarrier)                                                                                            \
    X(vkCmdUpdateBuffer)                                                                                               \
    X(vkCmdBeginRendering)                                                                                             \
    X(vkCmdEndRendering)                                                                                               \
    X(vkCmdBindPipeline)                                                                                               \
    X(vkCmdPushDescriptorSetKHR)                                                                                       \
    X(vkCmdSetViewport)                                                                                                \
    X(vkCmdSetScissor)                                                                                                 \
    X(vkCmdDraw)                                                                                                       \
    X(vkCmdDispatch)                                                                                                   \
    X(vkCmdCopyImage)                                                                                                  \
    X(vkCmdCopyBufferToImage)                                                                                          \
    X(vkCreateEvent)                                                                                                   \
    X(vkDestroyEvent)                                                                                                  \
    X(vkGetEventStatus)                                                                                                \
    X(vkResetEvent)                                                                                                    \
    X(vkCmdSetEvent)

// A table of pointers fetched for one particular device. VK_NO_PROTOTYPES removes the global
// declarations, so device calls have to go through such a table.
struct DeviceFunctions
{
// Turns a name into a null member, for example PFN_vkCmdDraw vkCmdDraw = nullptr;. ContextFor
// fills the members before the context is put in the list.
#define ORVEX_VK_MEMBER(name) PFN_##name name = nullptr;
    ORVEX_VK_DEVICE_FUNCTIONS(ORVEX_VK_MEMBER)
#undef ORVEX_VK_MEMBER
};

// Everything one runtime made; destroyed together once no pending frame uses it.
struct GpuObjects
{
    // The effect draw. Build makes this group for every runtime, whatever extra passes the
    // definition asks for.
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    // Shared by the effect draw and by the spatial and segmentation kernels, so it must outlive
    // all three pipelines' use in a frame.
    VkSampler sampler = VK_NULL_HANDLE;
    // One block reused by each frame of the runtime, not one per frame in flight. Process
    // therefore waits, on the GPU timeline, for earlier readers before it overwrites the contents.
    VkBuffer uniformBuffer = VK_NULL_HANDLE;
    VkDeviceMemory uniformMemory = VK_NULL_HANDLE;
    // Made just for the selected-face blur. Process takes a non-null maskPipeline as the sign that
    // the effect has a mask pass.
    VkPipeline maskPipeline = VK_NULL_HANDLE;
    VkPipelineLayout maskPipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout maskSetLayout = VK_NULL_HANDLE;
    // Holds kMaxMaskDispatches slots, so the dispatches of one frame can each read their own
    // constants although all updates are recorded before the first dispatch.
    VkBuffer maskConstants = VK_NULL_HANDLE;
    VkDeviceMemory maskConstantsMemory = VK_NULL_HANDLE;
    VkImage maskImage = VK_NULL_HANDLE;
    VkDeviceMemory maskMemory = VK_NULL_HANDLE;
    VkImageView maskView = VK_NULL_HANDLE;
    // Made when the definition uses the spatial pass. The pipeline stays for the runtime's life,
    // while the images below are replaced when the output size changes.
    VkPipeline spatialPipeline = VK_NULL_HANDLE;
    VkPipelineLayout spatialPipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout spatialSetLayout = VK_NULL_HANDLE;
    VkBuffer spatialConstants = VK_NULL_HANDLE;
    VkDeviceMemory spatialConstantsMemory = VK_NULL_HANDLE;
    // A ping-pong pair: a dispatch writes one image and reads the other. Both follow the output
    // size and are made on the first frame, not in the constructor.
    VkImage spatialImages[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkDeviceMemory spatialMemory[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkImageView spatialViews[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    // For temporal effects, one image holds the previous output while the other receives the
    // current one. Like the spatial pair, they are made on the first frame and again on a size
    // change.
    VkImage historyImages[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkDeviceMemory historyMemory[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkImageView historyViews[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkPipeline selfiePipeline = VK_NULL_HANDLE;
    VkPipelineLayout selfiePipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout selfieSetLayout = VK_NULL_HANDLE;
    // Written by the downscale kernel and read by the CPU through a mapping that lasts as long as
    // the memory.
    VkBuffer tensorBuffer = VK_NULL_HANDLE;
    VkDeviceMemory tensorMemory = VK_NULL_HANDLE;
    // Set by the GPU after the downscale and polled by PrepareSelfie, so the CPU learns that the
    // tensor is ready without waiting.
    VkEvent readbackEvent = VK_NULL_HANDLE;
    // The two latest segmentation masks. currentMask_ names the newer one, and the other holds the
    // one before it.
    VkImage selfieMasks[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkDeviceMemory selfieMaskMemory[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkImageView selfieMaskViews[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    // Host-visible staging for new masks. Two of them let one be filled while the copy from the
    // other may still be pending.
    VkBuffer uploadBuffers[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkDeviceMemory uploadMemory[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    // Each one guards the upload buffer with the same index: once set, the GPU has finished
    // copying from that buffer.
    VkEvent uploadEvents[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
};

// A set of objects waiting for the GPU. It may hold everything a runtime made or just a replaced
// pair of images, as Destroy skips null handles.
struct Retired
{
    // The last frame that could have used the objects. Zero means that no frame did, and the set
    // can then go at the next collection.
    std::uint64_t lastSerial = 0;
    GpuObjects objects;
};

// The plug-in's bookkeeping for one host device: its functions, the completion
// buffer every frame writes its serial into, and the objects waiting to be freed.
struct DeviceContext
{
    // Together with adapterToken this is the key ContextFor searches by. The device belongs to the
    // host and is not destroyed here.
    VkDevice device = VK_NULL_HANDLE;
    std::uint64_t adapterToken = 0;
    // Needed just for the idle wait in ReleaseAllGpuObjects, which skips the wait when it is null.
    VkQueue queue = VK_NULL_HANDLE;
    // A copy of the host's struct, so the configuration's interop pointer need not outlive the
    // constructor. The function pointers and the lock context inside it are still the host's.
    OrvexNativeGpuVulkanInterop interop{};
    DeviceFunctions vk;
    // Read once when the context is made and searched by MemoryType for each allocation.
    VkPhysicalDeviceMemoryProperties memory{};
    VkBuffer completionBuffer = VK_NULL_HANDLE;
    VkDeviceMemory completionMemory = VK_NULL_HANDLE;
    // Points into the mapped completion buffer. The GPU changes the value behind the compiler's
    // back, and volatile makes each read go to memory instead of reusing an older value.
    volatile const std::uint64_t* completed = nullptr;
    // Frames of different instances may be recorded on several threads at once.
    std::atomic<std::uint64_t> nextSerial = 0;
    // Runtimes made on this device and not yet destroyed.
    std::size_t liveRuntimes = 0;
    // Added to from the runtimes' destructors and from size changes during a frame, so access
    // needs DevicesMutex.
    std::vector<Retired> retired;
};

// Guards the device list and each context's retired list and liveRuntimes. The mutex is not
// recursive: functions marked as running under it must not lock it again, and callers must not
// hold it when they create or destroy a runtime.
std::mutex& DevicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The contexts sit behind unique_ptr because runtimes keep a raw pointer to theirs. Growing or
// shrinking the vector moves the owners, not the contexts.
std::vector<std::unique_ptr<DeviceContext>>& Devices()
{
    static std::vector<std::unique_ptr<DeviceContext>> devices;
    return devices;
}

// Treats every code except VK_SUCCESS as failure, the positive status codes included.
// vkGetEventStatus answers with such codes (VK_EVENT_SET, VK_EVENT_RESET), so its result must not
// go through here.
void Check(VkResult result, const char* message)
{
    if (result != VK_SUCCESS)
    {
        ThrowRuntime(message);
    }
}

// Returns the first memory type that the resource allows and that has at least the wanted
// properties; extra properties do not matter. Throws when there is none, so callers need no check
// of the index.
std::uint32_t MemoryType(const DeviceContext& context, std::uint32_t bits, VkMemoryPropertyFlags wanted)
{
    for (std::uint32_t i = 0; i < context.memory.memoryTypeCount; ++i)
    {
        // Bit i of bits allows type i. With bits = 0b0110, type 0 is passed over; if type 1 lacks
        // a wanted flag and type 2 has them all, the result is 2.
        if ((bits & (1U << i)) != 0 && (context.memory.memoryTypes[i].propertyFlags & wanted) == wanted)
        {
            return i;
        }
    }
    ThrowRuntime("Shader filter GPU memory could not be allocated.");
}

// Creates the buffer, allocates memory of its own for it and binds the two. The handles go
// straight into the caller's references, so when a later step throws, the cleanup in the runtime's
// constructor still finds what was already made.
void CreateBuffer(const DeviceContext& context, VkDeviceSize size, VkBufferUsageFlags usage,
                  VkMemoryPropertyFlags properties, VkBuffer& buffer, VkDeviceMemory& memory)
{
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    Check(context.vk.vkCreateBuffer(context.device, &info, nullptr, &buffer),
          "Shader filter GPU buffer could not be created.");
    VkMemoryRequirements requirements{};
    context.vk.vkGetBufferMemoryRequirements(context.device, buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may ask for more than info.size because of alignment or padding, so the
    // allocation follows the requirement and not the requested size.
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = MemoryType(context, requirements.memoryTypeBits, properties);
    Check(context.vk.vkAllocateMemory(context.device, &allocate, nullptr, &memory),
          "Shader filter GPU memory could not be allocated.");
    Check(context.vk.vkBindBufferMemory(context.device, buffer, memory, 0),
          "Shader filter GPU memory could not be allocated.");
}

// Frees whatever the set holds and skips null handles, which lets it serve half-built runtimes and
// sets with just a few images. The caller must know that the GPU no longer uses the objects. Views
// go before their images, and images and buffers before their memory. Mapped memory needs no unmap
// call, as vkFreeMemory ends the mapping.
void Destroy(const DeviceContext& context, GpuObjects& objects)
{
    const DeviceFunctions& vk = context.vk;
    const VkDevice device = context.device;
    for (int i = 0; i < 2; ++i)
    {
        if (objects.selfieMaskViews[i] != VK_NULL_HANDLE)
            vk.vkDestroyImageView(device, objects.selfieMaskViews[i], nullptr);
        if (objects.selfieMasks[i] != VK_NULL_HANDLE)
            vk.vkDestroyImage(device, objects.selfieMasks[i], nullptr);
        if (objects.selfieMaskMemory[i] != VK_NULL_HANDLE)
            vk.vkFreeMemory(device, objects.selfieMaskMemory[i], nullptr);
        if (objects.uploadBuffers[i] != VK_NULL_HANDLE)
            vk.vkDestroyBuffer(device, objects.uploadBuffers[i], nullptr);
        if (objects.uploadMemory[i] != VK_NULL_HANDLE)
            vk.vkFreeMemory(device, objects.uploadMemory[i], nullptr);
        if (objects.uploadEvents[i] != VK_NULL_HANDLE)
            vk.vkDestroyEvent(device, objects.uploadEvents[i], nullptr);
        if (objects.historyViews[i] != VK_NULL_HANDLE)
            vk.vkDestroyImageView(device, objects.historyViews[i], nullptr);
        if (objects.historyImages[i] != VK_NULL_HANDLE)
            vk.vkDestroyImage(device, objects.historyImages[i], nullptr);
        if (objects.historyMemory[i] != VK_NULL_HANDLE)
            vk.vkFreeMemory(device, objects.historyMemory[i], nullptr);
        if (objects.spatialViews[i] != VK_NULL_HANDLE)
            vk.vkDestroyImageView(device, objects.spatialViews[i], nullptr);
        if (objects.spatialImages[i] != VK_NULL_HANDLE)
            vk.vkDestroyImage(device, objects.spatialImages[i], nullptr);
        if (objects.spatialMemory[i] != VK_NULL_HANDLE)
            vk.vkFreeMemory(device, objects.spatialMemory[i], nullptr);
    }
    if (objects.readbackEvent != VK_NULL_HANDLE)
        vk.vkDestroyEvent(device, objects.readbackEvent, nullptr);
    if (objects.tensorBuffer != VK_NULL_HANDLE)
        vk.vkDestroyBuffer(device, objects.tensorBuffer, nullptr);
    if (objects.tensorMemory != VK_NULL_HANDLE)
        vk.vkFreeMemory(device, objects.tensorMemory, nullptr);
    if (objects.selfiePipeline != VK_NULL_HANDLE)
        vk.vkDestroyPipeline(device, objects.selfiePipeline, nullptr);
    if (objects.selfiePipelineLayout != VK_NULL_HANDLE)
        vk.vkDestroyPipelineLayout(device, objects.selfiePipelineLayout, nullptr);
    if (objects.selfieSetLayout != VK_NULL_HANDLE)
        vk.vkDestroyDescriptorSetLayout(device, objects.selfieSetLayout, nullptr);
    if (objects.spatialConstants != VK_NULL_HANDLE)
        vk.vkDestroyBuffer(device, objects.spatialConstants, nullptr);
    if (objects.spatialConstantsMemory != VK_NULL_HANDLE)
        vk.vkFreeMemory(device, objects.spatialConstantsMemory, nullptr);
    if (objects.spatialPipeline != VK_NULL_HANDLE)
        vk.vkDestroyPipeline(device, objects.spatialPipeline, nullptr);
    if (objects.spatialPipelineLayout != VK_NULL_HANDLE)
        vk.vkDestroyPipelineLayout(device, objects.spatialPipelineLayout, nullptr);
    if (objects.spatialSetLayout != VK_NULL_HANDLE)
        vk.vkDestroyDescriptorSetLayout(device, objects.spatialSetLayout, nullptr);
    if (objects.maskView != VK_NULL_HANDLE)
        vk.vkDestroyImageView(device, objects.maskView, nullptr);
    if (objects.maskImage != VK_NULL_HANDLE)
        vk.vkDestroyImage(device, objects.maskImage, nullptr);
    if (objects.maskMemory != VK_NULL_HANDLE)
        vk.vkFreeMemory(device, objects.maskMemory, nullptr);
    if (objects.maskConstants != VK_NULL_HANDLE)
        vk.vkDestroyBuffer(device, objects.maskConstants, nullptr);
    if (objects.maskConstantsMemory != VK_NULL_HANDLE)
        vk.vkFreeMemory(device, objects.maskConstantsMemory, nullptr);
    if (objects.maskPipeline != VK_NULL_HANDLE)
        vk.vkDestroyPipeline(device, objects.maskPipeline, nullptr);
    if (objects.maskPipelineLayout != VK_NULL_HANDLE)
        vk.vkDestroyPipelineLayout(device, objects.maskPipelineLayout, nullptr);
    if (objects.maskSetLayout != VK_NULL_HANDLE)
        vk.vkDestroyDescriptorSetLayout(device, objects.maskSetLayout, nullptr);
    if (objects.sampler != VK_NULL_HANDLE)
        vk.vkDestroySampler(device, objects.sampler, nullptr);
    if (objects.pipeline != VK_NULL_HANDLE)
        vk.vkDestroyPipeline(device, objects.pipeline, nullptr);
    if (objects.pipelineLayout != VK_NULL_HANDLE)
        vk.vkDestroyPipelineLayout(device, objects.pipelineLayout, nullptr);
    if (objects.setLayout != VK_NULL_HANDLE)
        vk.vkDestroyDescriptorSetLayout(device, objects.setLayout, nullptr);
    if (objects.uniformBuffer != VK_NULL_HANDLE)
        vk.vkDestroyBuffer(device, objects.uniformBuffer, nullptr);
    if (objects.uniformMemory != VK_NULL_HANDLE)
        vk.vkFreeMemory(device, objects.uniformMemory, nullptr);
    // Clearing the handles turns a second call on the same set into a no-op.
    objects = {};
}

// Under DevicesMutex.
void CollectLocked(DeviceContext& context)
{
    // Read once, so that all entries in this pass are judged by the same value even if the GPU
    // finishes another frame meanwhile.
    const std::uint64_t completed = *context.completed;
    auto& retired = context.retired;
    for (auto it = retired.begin(); it != retired.end();)
    {
        // A set retired with serial 5 stays while the buffer shows 4 and goes once it shows 5 or
        // more. Serial 0, from a runtime that never recorded a frame, passes even while the buffer
        // still holds its initial 0.
        if (it->lastSerial <= completed)
        {
            Destroy(context, it->objects);
            // erase returns the entry after the removed one, so the iterator must not be advanced
            // as well.
            it = retired.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Frees all retired sets without looking at their serials, then the completion buffer. Callers
// must make sure that the GPU is done: CollectAllLocked calls it when nothing is left to retire,
// and ReleaseAllGpuObjects after its wait on the queue.
void DestroyContext(DeviceContext& context)
{
    for (Retired& retired : context.retired)
    {
        Destroy(context, retired.objects);
    }
    context.retired.clear();
    // After this the completed pointer dangles, so the context must be dropped from the list
    // without another collection.
    context.vk.vkUnmapMemory(context.device, context.completionMemory);
    context.vk.vkDestroyBuffer(context.device, context.completionBuffer, nullptr);
    context.vk.vkFreeMemory(context.device, context.completionMemory, nullptr);
}

// Frees what retired objects can go and the bookkeeping of every device that nothing
// uses any more, so that none of it outlives a device the host destroys later.
// Under DevicesMutex.
void CollectAllLocked()
{
    auto& devices = Devices();
    for (const auto& context : devices)
    {
        // Collected first, so that a context whose last retired set goes now can be dropped in the
        // same call.
        CollectLocked(*context);
    }
    // The predicate does the teardown itself. That works because erase_if calls it exactly once
    // per element, and a context for which it returns true is then removed from the list.
    std::erase_if(devices,
                  [](const auto& context)
                  {
                      // A live runtime still points to the context, and a retired set still needs
                      // its device functions and completion buffer, so either one keeps it.
                      if (context->liveRuntimes != 0 || !context->retired.empty())
                      {
                          return false;
                      }
                      DestroyContext(*context);
                      return true;
                  });
}

// The context of the configuration's device, made on first use. Under DevicesMutex.
DeviceContext& ContextFor(const OrvexNativeGpuContext& gpu)
{
    const auto device = static_cast<VkDevice>(gpu.device);
    for (const auto& context : Devices())
    {
        // The token is compared as well as the handle, so the same handle value with another token
        // gets a context of its own.
        if (context->device == device && context->adapterToken == gpu.adapterToken)
        {
            return *context;
        }
    }
    // Checked after the search because these fields are needed just to build a context; a known
    // device is returned without them.
    if (gpu.interop == nullptr || gpu.interop->getInstanceProcAddr == nullptr || gpu.instance == nullptr ||
        gpu.physicalDevice == nullptr)
    {
        ThrowInvalid("Shader filter requires an available Vulkan device.");
    }
    // Owned locally until the end. If loading a function fails, the half-made context is dropped
    // and never enters the list.
    auto context = std::make_unique<DeviceContext>();
    context->device = device;
    context->adapterToken = gpu.adapterToken;
    context->queue = static_cast<VkQueue>(gpu.commandQueue);
    context->interop = *gpu.interop;
    const auto getInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(gpu.interop->getInstanceProcAddr);
    const auto instance = static_cast<VkInstance>(gpu.instance);
    // The device-level loader itself has to come from the instance-level one. Functions fetched
    // through it belong to this device.
    const auto getDeviceProcAddr =
        reinterpret_cast<PFN_vkGetDeviceProcAddr>(getInstanceProcAddr(instance, "vkGetDeviceProcAddr"));
    const auto memoryProperties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
        getInstanceProcAddr(instance, "vkGetPhysicalDeviceMemoryProperties"));
    if (getDeviceProcAddr == nullptr || memoryProperties == nullptr)
    {
        ThrowRuntime("Shader filter Vulkan functions are unavailable.");
    }
// Uses the name twice, as the member to fill and, through #name, as the string to look up. The
// first null result throws.
#define ORVEX_VK_LOAD(name)                                                                                            \
    context->vk.name = reinterpret_cast<PFN_##name>(getDeviceProcAddr(device, #name));                                 \
    if (context->vk.name == nullptr)                                                                                   \
    {                                                                                                                  \
        ThrowRuntime("Shader filter Vulkan functions are unavailable.");                                               \
    }
    ORVEX_VK_DEVICE_FUNCTIONS(ORVEX_VK_LOAD)
#undef ORVEX_VK_LOAD
    memoryProperties(static_cast<VkPhysicalDevice>(gpu.physicalDevice), &context->memory);
    // Coherent memory, so the CPU sees the GPU's writes without invalidating the range. The buffer
    // is as large as one serial, as each frame overwrites the same eight bytes.
    CreateBuffer(*context, sizeof(std::uint64_t), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, context->completionBuffer,
                 context->completionMemory);
    void* mapped = nullptr;
    // Stays mapped until DestroyContext, so a collection costs one memory read and no Vulkan call.
    Check(context->vk.vkMapMemory(device, context->completionMemory, 0, sizeof(std::uint64_t), 0, &mapped),
          "Shader filter GPU memory could not be allocated.");
    *static_cast<std::uint64_t*>(mapped) = 0;
    // The zero stored just before is the state in which no frame has finished. The first frame
    // gets serial 1, since nextSerial is raised before it is used.
    context->completed = static_cast<volatile const std::uint64_t*>(mapped);
    // From here on other runtimes can find the context. It starts with liveRuntimes at zero, so
    // the caller must raise the count before it lets go of DevicesMutex, or a collection could
    // remove it.
    Devices().push_back(std::move(context));
    return *Devices().back();
}

// Makes a module from SPIR-V bytes. The caller owns the result, and the callers here hand it
// straight to a ModuleOwner.
VkShaderModule CreateModule(const DeviceContext& context, const std::vector<std::uint8_t>& code)
{
    // SPIR-V is a stream of 32-bit words: 12 bytes are three words, while 10 bytes cannot be valid
    // and are refused before the driver sees them.
    if (code.empty() || code.size() % 4 != 0)
    {
        ThrowRuntime("Shader filter Metal source is invalid.");
    }
    // pCode must point to 32-bit words, and a byte vector does not promise that alignment by its
    // type, so the code is copied. The copy may go after the call, as the driver does not keep the
    // pointer.
    std::vector<std::uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), code.size());
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = code.size();
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    Check(context.vk.vkCreateShaderModule(context.device, &info, nullptr, &module),
          "Shader filter Metal library could not be created.");
    return module;
}

// Destroys a shader module at the end of the build function, also when a later step throws. Vulkan
// lets a module go once the pipelines made from it exist. It must not be copied, since both copies
// would destroy the same handle.
struct ModuleOwner
{
    const DeviceContext& context;
    VkShaderModule module = VK_NULL_HANDLE;
    ~ModuleOwner()
    {
        if (module != VK_NULL_HANDLE)
        {
            context.vk.vkDestroyShaderModule(context.device, module, nullptr);
        }
    }
};

// Makes a layout whose descriptors are recorded straight into the command buffer. There are no
// descriptor pools or sets to allocate, and none to keep alive until a frame has finished.
VkDescriptorSetLayout PushLayout(const DeviceContext& context,
                                 const std::vector<VkDescriptorSetLayoutBinding>& bindings)
{
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    // vkCmdPushDescriptorSetKHR is valid just for a set layout created with this flag.
    info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    Check(context.vk.vkCreateDescriptorSetLayout(context.device, &info, nullptr, &layout),
          "Shader filter Metal pipeline could not be created.");
    return layout;
}

// One descriptor set at index 0 and no push constants, which is why the push calls in the encode
// functions pass set 0.
VkPipelineLayout PipelineLayout(const DeviceContext& context, VkDescriptorSetLayout setLayout)
{
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = 1;
    info.pSetLayouts = &setLayout;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    Check(context.vk.vkCreatePipelineLayout(context.device, &info, nullptr, &layout),
          "Shader filter Metal pipeline could not be created.");
    return layout;
}

// Compiles one stage to SPIR-V and throws when nothing comes out. The calls here pass 1 for
// vertex, 2 for fragment and 3 for compute.
std::vector<std::uint8_t> Compiled(const std::string& source, const std::string& entryPoint, std::uint32_t stage)
{
    RuntimeShaderCompilation compilation =
        CompileRuntimeShader(source, entryPoint, stage, RuntimeShaderTarget::Spirv, false);
    if (compilation.code.empty())
    {
        ThrowRuntime("Shader filter program could not be compiled.");
    }
    // The result is a member of a local object, which a plain return would copy; the explicit move
    // hands its storage over.
    return std::move(compilation.code);
}

// One effect instance on one device. The constructor decides by the definition which passes exist,
// and later code asks the non-null pipelines and temporal_ instead of the definition. Process
// changes members without a lock, so one instance must not record two frames at the same time.
class VulkanShaderFilterGpuRuntime final : public ShaderFilterGpuRuntime
{
public:
    // Validates the device, compiles every needed shader, then builds the GPU objects under
    // DevicesMutex. When it throws, the destructor does not run, so the catch block below has to
    // free what was made.
    VulkanShaderFilterGpuRuntime(const ShaderFilterDefinition& definition,
                                 const OrvexFilterProviderVisualInstanceConfig& config)
    {
        const OrvexNativeGpuContext& gpu = config.gpu;
        if (gpu.backend != ORVEX_GPU_BACKEND_VULKAN || gpu.device == nullptr ||
            (gpu.capabilities & ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY) == 0)
        {
            ThrowInvalid("Shader filter requires an available Metal device.");
        }
        // Process refuses frames that carry another generation than the one seen here.
        generation_ = config.resourceGeneration;
        temporal_ = UsesTemporalHistory(definition);
        const std::optional<ShaderEffectProgramSource> program =
            BuildShaderEffectProgram(definition, RuntimeShaderTarget::Spirv, &config);
        if (!program)
        {
            ThrowInvalid("Shader filter program is unavailable.");
        }
        // The vertex function may come in a source of its own. When vertexSource is empty, both
        // stages are compiled from program->source with their own entry points.
        const std::vector<std::uint8_t> vertexCode = Compiled(
            program->vertexSource.empty() ? program->source : program->vertexSource, program->vertexEntryPoint, 1);
        const std::vector<std::uint8_t> fragmentCode = Compiled(program->source, program->fragmentEntryPoint, 2);
        // Stays empty for other definitions, and Build then skips BuildMask, so maskPipeline
        // remains null for the life of the runtime.
        const std::vector<std::uint8_t> maskCode =
            definition.id == u"orvex_blur_selected_face"
                ? Compiled(FaceBlur::SelectedMaskShader(RuntimeShaderTarget::Spirv), "orvexFaceMask", 3)
                : std::vector<std::uint8_t>{};
        std::vector<std::uint8_t> spatialCode;
        if (Spatial::UsesSpatialPass(definition))
        {
            // Chosen once and used twice: it selects the kernel here and the matching image format
            // in CreateSpatialImage. The two have to agree.
            spatialSeparable_ = Spatial::UsesSeparableBlur(definition);
            spatialCode = CompileRuntimeShader(Spatial::Program(RuntimeShaderTarget::Spirv, spatialSeparable_),
                                               "orvexSpatialFilter", 3, RuntimeShaderTarget::Spirv, false)
                              .code;
            // An empty result has to be an error here, because the empty vector is what later says
            // that the effect has no spatial pass.
            if (spatialCode.empty())
            {
                ThrowRuntime("Spatial filter program could not be prepared.");
            }
        }

        std::vector<std::uint8_t> selfieCode;
        // The person segmentation needs a kernel that turns the input picture into the tensor for
        // the CPU side; BuildSelfie makes the rest.
        if (definition.id == u"orvex_ai_background_removal")
        {
            selfieCode = CompileRuntimeShader(SelfieSegmentation::InputKernel(RuntimeShaderTarget::Spirv),
                                              "SelfieInput", 3, RuntimeShaderTarget::Spirv, false)
                             .code;
            if (selfieCode.empty())
            {
                ThrowRuntime("Person segmentation input shader is unavailable.");
            }
        }

        // Shader compilation is already done, so the mutex is held just for creating objects and
        // other runtimes are not held up by the compiler.
        std::lock_guard lock(DevicesMutex());
        context_ = &ContextFor(gpu);
        try
        {
            // Builds the draw and the shared sampler, which EncodeSpatial and EncodeSelfie bind
            // later.
            Build(vertexCode, fragmentCode, maskCode);
            if (!spatialCode.empty())
            {
                BuildSpatial(spatialCode);
            }
            if (!selfieCode.empty())
            {
                BuildSelfie(selfieCode);
            }
        }
        catch (...)
        {
            // Nothing made here was used by a frame yet.
            Destroy(*context_, objects_);
            // The context stays in the list with its count not raised, so a later collection can
            // drop it if no other runtime uses it.
            throw;
        }
        // Raised after everything succeeded, so that each increment is matched by exactly one
        // destructor.
        ++context_->liveRuntimes;
    }

    // Retires the objects instead of destroying them, since the last frame may still be pending.
    // It must not be called with DevicesMutex held.
    ~VulkanShaderFilterGpuRuntime() override
    {
        std::lock_guard lock(DevicesMutex());
        --context_->liveRuntimes;
        // The count drops and the objects move to the retired list under the same lock, so no
        // collection can see the context as unused in between.
        context_->retired.push_back({lastSerial_, objects_});
        // May free the objects at once and even destroy the context if this was its last runtime,
        // so context_ must not be used after this call.
        CollectAllLocked();
    }

    // Records one frame into the host's command buffer: checks, CPU preparation, uniform updates,
    // compute passes, draw, history copy and finally the serial. It submits nothing and waits for
    // nothing. Updates, dispatches and copies are not allowed inside a rendering instance, so they
    // are placed before or after Draw.
    void Process(const OrvexFilterProviderVisualFrame& frame, ShaderFilterState& state) override
    {
        const OrvexNativeGpuContext& gpu = frame.gpu;
        // The size comes first: for a shorter struct the test stops before another field is read.
        // Input and output must differ because the draw samples one while it writes the other, and
        // the input size must match the one state was prepared for.
        if (frame.size < sizeof(OrvexFilterProviderVisualFrame) || gpu.backend != ORVEX_GPU_BACKEND_VULKAN ||
            static_cast<VkDevice>(gpu.device) != context_->device || gpu.commandBuffer == nullptr ||
            frame.inputTexture == nullptr || frame.inputTextureView == nullptr || frame.outputTexture == nullptr ||
            frame.outputTextureView == nullptr || frame.inputTexture == frame.outputTexture ||
            frame.inputTextureView == frame.outputTextureView || frame.resourceGeneration != generation_ ||
            frame.inputWidth != state.inputWidth || frame.inputHeight != state.inputHeight || frame.pixelFormat != 1)
        {
            ThrowInvalid("Shader filter frame is invalid for the active Metal device.");
        }
        // The history image takes the first auxiliary slot in Draw, so a host texture there would
        // be replaced without notice. The frame is refused instead.
        if (temporal_ && frame.auxiliaryTextureCount != 0)
        {
            ThrowInvalid("Temporal shader filter does not accept host auxiliary textures.");
        }
        std::vector<FaceBlur::Dispatch> dispatches;
        if (objects_.maskPipeline != VK_NULL_HANDLE)
        {
            // Done before the uniforms are refreshed and copied, because the call is given state
            // as well as the frame.
            dispatches = FaceBlur::PrepareSelected(frame, state);
        }
        ShaderTemporalHistoryState::Frame history;
        if (temporal_)
        {
            // Decides which of the two images holds the previous output, whether it may be read,
            // and which one this frame fills. The step is completed by CommitCurrent after the
            // copy is recorded.
            history =
                history_.BeginFrame(frame.frameIndex, frame.sourceSequence, state.outputWidth, state.outputHeight);
            // The second test covers the first frame, when there are no images yet whatever
            // sizeChanged says.
            if (history.sizeChanged || objects_.historyImages[0] == VK_NULL_HANDLE)
            {
                ReplaceHistory(state.outputWidth, state.outputHeight);
            }
        }
        // The size slots below are filled after this refresh and before vkCmdUpdateBuffer, which
        // copies state.uniforms into the command buffer at the time of recording. Later changes to
        // state would not reach this frame.
        RefreshFrameUniforms(state, frame);
        std::vector<Spatial::ScheduleEntry> schedule;
        if (objects_.spatialPipeline != VK_NULL_HANDLE)
        {
            schedule = PrepareSpatial(state);
            const float width = static_cast<float>(state.outputWidth);
            const float height = static_cast<float>(state.outputHeight);
            // Slot 1 describes the texture that Draw puts in images[2], here the spatial result. A
            // slot holds width, height and their reciprocals: 1920 by 1080 gives 1920, 1080,
            // 1/1920 and 1/1080, the last two being the size of one texel.
            float(&slot)[4] = state.uniforms.auxiliarySizes[1];
            slot[0] = width;
            slot[1] = height;
            slot[2] = 1.0F / width;
            slot[3] = 1.0F / height;
        }
        bool startDownscale = false;
        // Stays -1 unless PrepareSelfie filled an upload buffer, and then holds that buffer's
        // index. EncodeSelfie copies nothing for a negative value.
        int upload = -1;
        if (objects_.selfiePipeline != VK_NULL_HANDLE)
        {
            PrepareSelfie(frame, state, startDownscale, upload);
        }
        // Slot 0 goes with images[1], where Draw puts the history view. Without a valid previous
        // frame the slot keeps what the refresh left, and Draw binds the input picture instead.
        if (temporal_ && history.previousValid)
        {
            float(&slot)[4] = state.uniforms.auxiliarySizes[0];
            slot[0] = static_cast<float>(state.outputWidth);
            slot[1] = static_cast<float>(state.outputHeight);
            slot[2] = 1.0F / slot[0];
            slot[3] = 1.0F / slot[1];
        }
        // The mask also uses slot 0, but its size is fixed and does not follow the output.
        if (objects_.maskPipeline != VK_NULL_HANDLE)
        {
            const float size = static_cast<float>(FaceBlur::kMaskSize);
            float(&slot)[4] = state.uniforms.auxiliarySizes[0];
            slot[0] = size;
            slot[1] = size;
            slot[2] = 1.0F / size;
            slot[3] = 1.0F / size;
        }

        const DeviceFunctions& vk = context_->vk;
        const auto commandBuffer = static_cast<VkCommandBuffer>(gpu.commandBuffer);
        // Earlier reads of the uniform blocks (this instance's last frame may be in the
        // same or an earlier command buffer) finish before they are overwritten.
        Barrier(commandBuffer,
                VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
        // Recorded as a GPU-side write, so frames still pending keep the values they were recorded
        // with, though all of them share one buffer.
        vk.vkCmdUpdateBuffer(commandBuffer, objects_.uniformBuffer, 0, kUniformBytes, &state.uniforms);
        for (std::size_t i = 0; i < dispatches.size(); ++i)
        {
            vk.vkCmdUpdateBuffer(commandBuffer, objects_.maskConstants, i * kMaskConstantStride,
                                 sizeof(dispatches[i].constants), dispatches[i].constants);
        }
        // Slot i belongs to dispatch i, and EncodeSpatial reads it back with the same stride.
        for (std::size_t i = 0; i < schedule.size(); ++i)
        {
            vk.vkCmdUpdateBuffer(commandBuffer, objects_.spatialConstants, i * kSpatialConstantStride,
                                 sizeof(Spatial::SpatialGeometry), &schedule[i].geometry);
        }
        // The transfer writes have to be finished and visible before a shader stage reads a
        // uniform block, or the passes could see the previous frame's values.
        Barrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                VK_ACCESS_UNIFORM_READ_BIT);
        if (!dispatches.empty())
        {
            EncodeMask(commandBuffer, dispatches);
        }
        if (!schedule.empty())
        {
            EncodeSpatial(commandBuffer, frame, schedule);
        }
        if (objects_.selfiePipeline != VK_NULL_HANDLE)
        {
            EncodeSelfie(commandBuffer, frame, startDownscale, upload);
        }
        // New history images have no defined layout. Both are moved to the layout that Draw and
        // CopyToHistory expect, so those two need no special case for the first frame.
        if (temporal_ && !historyInitialized_)
        {
            for (const VkImage image : objects_.historyImages)
            {
                ImageBarrier(commandBuffer, image, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            }
            historyInitialized_ = true;
        }
        // Set anew for each frame, so a view from a replaced image pair cannot linger. Draw takes
        // null as the sign that there is no history to sample.
        historyRead_ =
            temporal_ && history.previousValid ? objects_.historyViews[history.previousIndex] : VK_NULL_HANDLE;
        Draw(commandBuffer, frame, state);
        if (temporal_)
        {
            // Has to follow Draw, as it copies the finished output. The current image differs from
            // the one just sampled when the history state hands out two indices.
            CopyToHistory(commandBuffer, frame, state, objects_.historyImages[history.currentIndex]);
            history_.CommitCurrent();
        }

        // The frame's serial lands in the completion buffer once everything above ran.
        const std::uint64_t serial = ++context_->nextSerial;
        // Besides waiting for the draw and the compute work, this orders the new serial after an
        // earlier one written in the same command stream. Without it two transfer writes to the
        // same bytes could land in either order.
        Barrier(commandBuffer,
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
        // The serial is copied into the command buffer here, so the local variable may go out of
        // scope.
        vk.vkCmdUpdateBuffer(commandBuffer, context_->completionBuffer, 0, sizeof(serial), &serial);
        // Makes the written serial visible to the CPU, which reads it through the mapping in
        // CollectLocked.
        Barrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                VK_ACCESS_HOST_READ_BIT);
        // Until this point lastSerial_ names the previous frame. The size changes earlier in
        // Process rely on that: the old images were last used by the previous frame, not by this
        // one.
        lastSerial_ = serial;
    }

private:
    // A global memory barrier without a layout change, used for buffers and for images that stay
    // in one layout. The source stages must finish before the destination stages start.
    void Barrier(VkCommandBuffer commandBuffer, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                 VkPipelineStageFlags dstStages, VkAccessFlags dstAccess) const
    {
        VkMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
        barrier.srcAccessMask = srcAccess;
        barrier.dstAccessMask = dstAccess;
        context_->vk.vkCmdPipelineBarrier(commandBuffer, srcStages, dstStages, 0, 1, &barrier, 0, nullptr, 0, nullptr);
    }

    // Makes the effect's graphics pipeline, sampler and uniform buffer, and the mask pass when
    // there is code for it. Each handle is stored in objects_ as soon as it exists, so the
    // constructor's cleanup finds it after a throw.
    void Build(const std::vector<std::uint8_t>& vertexCode, const std::vector<std::uint8_t>& fragmentCode,
               const std::vector<std::uint8_t>& maskCode)
    {
        const DeviceContext& context = *context_;
        ModuleOwner vertex{context, CreateModule(context, vertexCode)};
        ModuleOwner fragment{context, CreateModule(context, fragmentCode)};
        // The numbers are the binding slots the generated shaders use: 0 uniforms, 1 input
        // picture, 2 sampler, 3 to 5 auxiliary pictures. Draw writes all six, so a change here has
        // to be made there and in the shader source too.
        objects_.setLayout =
            PushLayout(context, {
                                    {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                                     VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                    {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                    {2, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                    {3, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                    {4, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                    {5, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                                });
        objects_.pipelineLayout = PipelineLayout(context, objects_.setLayout);

        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        stages[0].module = vertex.module;
        // Must be the name of an entry point inside the module, so the program's vertexEntryPoint
        // has to compile to exactly this name. The same holds for the fragment stage below.
        stages[0].pName = "orvexVertex";
        stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = fragment.module;
        stages[1].pName = "orvexFragment";
        // No vertex buffers or attributes: the vertex shader has to work out its positions by
        // itself, and Draw just asks for three vertices.
        VkPipelineVertexInputStateCreateInfo vertexInput{};
        vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
        VkPipelineInputAssemblyStateCreateInfo assembly{};
        assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkPipelineViewportStateCreateInfo viewport{};
        viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
        // One viewport and one scissor, with no values given because both are dynamic. Draw sets
        // them per frame, so a new output size needs no new pipeline.
        viewport.viewportCount = 1;
        viewport.scissorCount = 1;
        VkPipelineRasterizationStateCreateInfo raster{};
        raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        raster.lineWidth = 1.0F;
        VkPipelineMultisampleStateCreateInfo multisample{};
        multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        // Blending stays off, so the shader's colour and alpha replace the target's contents.
        VkPipelineColorBlendAttachmentState attachment{};
        attachment.colorWriteMask =
            VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
        VkPipelineColorBlendStateCreateInfo blend{};
        blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
        blend.attachmentCount = 1;
        blend.pAttachments = &attachment;
        const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        VkPipelineDynamicStateCreateInfo dynamic{};
        dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
        dynamic.dynamicStateCount = 2;
        dynamic.pDynamicStates = dynamicStates;
        const VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
        // Stands in for a render pass under dynamic rendering. The format here has to match the
        // view that the host passes as the output.
        VkPipelineRenderingCreateInfo rendering{};
        rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachmentFormats = &format;
        VkGraphicsPipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
        info.pNext = &rendering;
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &vertexInput;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewport;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pColorBlendState = &blend;
        info.pDynamicState = &dynamic;
        info.layout = objects_.pipelineLayout;
        Check(
            context.vk.vkCreateGraphicsPipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, &objects_.pipeline),
            "Shader filter Metal pipeline could not be created.");

        // Linear filtering with clamped edges: a sample taken outside the picture returns the
        // border colour instead of wrapping to the far side.
        VkSamplerCreateInfo sampler{};

        sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
        sampler.magFilter = VK_FILTER_LINEAR;
        sampler.minFilter = VK_FILTER_LINEAR;
        sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        sampler.maxLod = 0.0F;
        Check(context.vk.vkCreateSampler(context.device, &sampler, nullptr, &objects_.sampler),
              "Shader filter Metal sampler could not be created.");
        // In device-local memory the CPU does not map, so the contents arrive through
        // vkCmdUpdateBuffer, which needs the transfer destination usage.
        CreateBuffer(context, kUniformBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, objects_.uniformBuffer, objects_.uniformMemory);
        if (!maskCode.empty())
        {
            BuildMask(maskCode);
        }
    }

    // Adds the compute pass that paints the selected faces into a fixed-size picture. It makes the
    // pipeline, one constant slot per possible dispatch, and the image with its view.
    void BuildMask(const std::vector<std::uint8_t>& maskCode)
    {
        const DeviceContext& context = *context_;
        ModuleOwner module{context, CreateModule(context, maskCode)};
        // Binding 0 is the constants of one dispatch and binding 1 the mask, bound as a storage
        // image because the kernel both reads and writes it.
        objects_.maskSetLayout =
            PushLayout(context, {
                                    {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                });
        objects_.maskPipelineLayout = PipelineLayout(context, objects_.maskSetLayout);
        VkComputePipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = module.module;
        info.stage.pName = "orvexFaceMask";
        info.layout = objects_.maskPipelineLayout;
        Check(context.vk.vkCreateComputePipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                  &objects_.maskPipeline),
              "Face filter commands could not be prepared.");
        CreateBuffer(context, kMaskConstantStride * kMaxMaskDispatches,
                     VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, objects_.maskConstants, objects_.maskConstantsMemory);

        // glslang gives every RWTexture2D<float4> the Rgba32f image format.
        VkImageCreateInfo image{};
        image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        image.imageType = VK_IMAGE_TYPE_2D;
        image.format = VK_FORMAT_R32G32B32A32_SFLOAT;
        image.extent = {FaceBlur::kMaskSize, FaceBlur::kMaskSize, 1};
        image.mipLevels = 1;
        image.arrayLayers = 1;
        image.samples = VK_SAMPLE_COUNT_1_BIT;
        image.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Storage for the kernel that writes the mask, sampled for the effect draw that reads it.
        image.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
        image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        Check(context.vk.vkCreateImage(context.device, &image, nullptr, &objects_.maskImage),
              "Face filter commands could not be prepared.");
        VkMemoryRequirements requirements{};
        context.vk.vkGetImageMemoryRequirements(context.device, objects_.maskImage, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex =
            MemoryType(context, requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        Check(context.vk.vkAllocateMemory(context.device, &allocate, nullptr, &objects_.maskMemory),
              "Face filter commands could not be prepared.");
        Check(context.vk.vkBindImageMemory(context.device, objects_.maskImage, objects_.maskMemory, 0),
              "Face filter commands could not be prepared.");
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = objects_.maskImage;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = image.format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        Check(context.vk.vkCreateImageView(context.device, &view, nullptr, &objects_.maskView),
              "Face filter commands could not be prepared.");
    }

    // Records the mask dispatches one after the other. Process calls it with a non-empty list,
    // after the constants of each dispatch have been written to their slots.
    void EncodeMask(VkCommandBuffer commandBuffer, const std::vector<FaceBlur::Dispatch>& dispatches)
    {
        const DeviceFunctions& vk = context_->vk;
        // The mask stays in the general layout; the first frame moves it there, later
        // frames wait for the previous draw's reads before the kernel writes again.
        VkImageMemoryBarrier toGeneral{};
        toGeneral.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        toGeneral.srcAccessMask = maskInitialized_ ? VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT : 0;
        toGeneral.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
        toGeneral.oldLayout = maskInitialized_ ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_UNDEFINED;
        toGeneral.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        toGeneral.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toGeneral.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toGeneral.image = objects_.maskImage;
        toGeneral.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // On the first frame there is nothing to wait for, so the barrier starts at the top of the
        // pipe and just changes the layout. Starting from the undefined layout throws the old
        // contents away, which is why later frames name the general layout.
        vk.vkCmdPipelineBarrier(commandBuffer,
                                maskInitialized_
                                    ? VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT
                                    : VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toGeneral);
        // The flag follows what was recorded, not what the GPU has run, so it relies on the
        // command buffers being executed in the order they were recorded.
        maskInitialized_ = true;
        vk.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.maskPipeline);
        VkDescriptorImageInfo mask{VK_NULL_HANDLE, objects_.maskView, VK_IMAGE_LAYOUT_GENERAL};
        for (std::size_t i = 0; i < dispatches.size(); ++i)
        {
            // Dispatch 2, for example, reads its constants at byte 512. The slots let the
            // dispatches differ although all updates were recorded before them.
            VkDescriptorBufferInfo constants{objects_.maskConstants, i * kMaskConstantStride,
                                             sizeof(dispatches[i].constants)};
            VkWriteDescriptorSet writes[2]{};
            writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            writes[0].dstBinding = 0;
            writes[0].descriptorCount = 1;
            writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            writes[0].pBufferInfo = &constants;
            writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            writes[1].dstBinding = 1;
            writes[1].descriptorCount = 1;
            writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
            writes[1].pImageInfo = &mask;
            // Pushed again for each dispatch because the constants' offset changes; the mask stays
            // the same.
            vk.vkCmdPushDescriptorSetKHR(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.maskPipelineLayout, 0,
                                         2, writes);
            vk.vkCmdDispatch(commandBuffer, dispatches[i].groupsX, dispatches[i].groupsY, 1);
            // Each dispatch adds its boxes to what the one before wrote; the draw reads the end result.
            Barrier(commandBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        }
    }

    // Moves one image between layouts and orders the accesses around the move. It covers a single
    // mip level and layer, as the images made here have no more, and leaves queue ownership alone.
    void ImageBarrier(VkCommandBuffer commandBuffer, VkImage image, VkPipelineStageFlags srcStages,
                      VkAccessFlags srcAccess, VkImageLayout oldLayout, VkPipelineStageFlags dstStages,
                      VkAccessFlags dstAccess, VkImageLayout newLayout) const
    {
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = srcAccess;
        barrier.dstAccessMask = dstAccess;
        barrier.oldLayout = oldLayout;
        barrier.newLayout = newLayout;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        context_->vk.vkCmdPipelineBarrier(commandBuffer, srcStages, dstStages, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    }

    // Two history images of the output size; the old ones retire (a pending frame may
    // still read them).
    void ReplaceHistory(std::uint32_t width, std::uint32_t height)
    {
        // Built aside first, so a failure leaves the images in objects_ as they were.
        GpuObjects made;
        try
        {
            for (int i = 0; i < 2; ++i)
            {
                CreateImage(width, height, VK_FORMAT_B8G8R8A8_UNORM,
                            VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, made.historyImages[i],
                            made.historyMemory[i], made.historyViews[i],
                            "Temporal shader filter Metal history texture could not be created.");
            }
        }
        catch (...)
        {
            // The new images were never recorded into a frame, so they can be destroyed at once
            // and need not be retired.
            Destroy(*context_, made);
            throw;
        }
        GpuObjects old;
        for (int i = 0; i < 2; ++i)
        {
            // Puts the new handle in place and keeps the old one for the retired set, so each
            // handle has one owner at a time.
            old.historyImages[i] = std::exchange(objects_.historyImages[i], made.historyImages[i]);
            old.historyMemory[i] = std::exchange(objects_.historyMemory[i], made.historyMemory[i]);
            old.historyViews[i] = std::exchange(objects_.historyViews[i], made.historyViews[i]);
        }
        // On the first call there is nothing to retire. The lock is needed for the shared list,
        // and Process does not hold it at this point.
        if (old.historyImages[0] != VK_NULL_HANDLE)
        {
            std::lock_guard lock(DevicesMutex());
            context_->retired.push_back({lastSerial_, old});
        }
        // The new images have no layout yet, so the next step in Process moves them to the read
        // layout again.
        historyInitialized_ = false;
    }

    // The frame's output becomes the next frame's history.
    void CopyToHistory(VkCommandBuffer commandBuffer, const OrvexFilterProviderVisualFrame& frame,
                       const ShaderFilterState& state, VkImage history) const
    {
        // The host's image must have been created with transfer source usage for this copy. Draw
        // has just left it in the colour attachment layout.
        const auto output = static_cast<VkImage>(frame.outputTexture);
        ImageBarrier(commandBuffer, output, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        // Waits for fragment reads of this image, since an earlier frame's draw may still be
        // sampling it when the copy is about to overwrite it.
        ImageBarrier(commandBuffer, history, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkImageCopy region{};
        region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        // Copies texel by texel without scaling, so the history images must have exactly the
        // output size, which the check in Process keeps up.
        region.extent = {state.outputWidth, state.outputHeight, 1};
        context_->vk.vkCmdCopyImage(commandBuffer, output, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, history,
                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        // Leaves the image in the layout in which the next frame's draw will sample it.
        ImageBarrier(commandBuffer, history, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                     VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        // The host takes the output back in the layout it lent it in.
        ImageBarrier(commandBuffer, output, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }

    // Sets up the segmentation round trip: a kernel writes a small tensor, the CPU reads it and
    // runs the inference, and the mask returns through an upload buffer into an image. Two events
    // tell the CPU how far the GPU has got.
    void BuildSelfie(const std::vector<std::uint8_t>& code)
    {
        const DeviceContext& context = *context_;
        constexpr const char* kUnavailable = "AI background removal GPU resources are unavailable.";
        ModuleOwner module{context, CreateModule(context, code)};
        objects_.selfieSetLayout =
            PushLayout(context, {
                                    {0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {1, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                });
        // Must follow the set layout above, as the pipeline layout is made from it; the pipeline
        // needs both.
        objects_.selfiePipelineLayout = PipelineLayout(context, objects_.selfieSetLayout);
        VkComputePipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = module.module;
        info.stage.pName = "SelfieInput";
        info.layout = objects_.selfiePipelineLayout;
        Check(context.vk.vkCreateComputePipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                  &objects_.selfiePipeline),
              kUnavailable);
        // Visible and coherent, so plain memcpy works in both directions without flush or
        // invalidate calls.
        constexpr VkMemoryPropertyFlags kHost =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        CreateBuffer(context, SelfieSegmentation::kInputFloats * sizeof(float), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                     kHost, objects_.tensorBuffer, objects_.tensorMemory);
        void* mapped = nullptr;
        Check(context.vk.vkMapMemory(context.device, objects_.tensorMemory, 0, VK_WHOLE_SIZE, 0, &mapped),
              kUnavailable);
        // Kept mapped for the life of the runtime and typed as const, since the CPU reads the
        // tensor and does not write it.
        tensorMapped_ = static_cast<const float*>(mapped);
        VkEventCreateInfo event{};
        event.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
        Check(context.vk.vkCreateEvent(context.device, &event, nullptr, &objects_.readbackEvent), kUnavailable);
        // Makes two of each: image, upload buffer, mapping and event. An upload buffer and a mask
        // image with the same index do not belong together, as PrepareSelfie picks the two
        // separately.
        for (int i = 0; i < 2; ++i)
        {
            CreateImage(SelfieSegmentation::kTensorSide, SelfieSegmentation::kTensorSide, VK_FORMAT_R32_SFLOAT,
                        VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, objects_.selfieMasks[i],
                        objects_.selfieMaskMemory[i], objects_.selfieMaskViews[i], kUnavailable);
            CreateBuffer(context, SelfieSegmentation::kMaskFloats * sizeof(float), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                         kHost, objects_.uploadBuffers[i], objects_.uploadMemory[i]);
            Check(context.vk.vkMapMemory(context.device, objects_.uploadMemory[i], 0, VK_WHOLE_SIZE, 0, &mapped),
                  kUnavailable);
            uploadMapped_[i] = static_cast<float*>(mapped);
            Check(context.vk.vkCreateEvent(context.device, &event, nullptr, &objects_.uploadEvents[i]), kUnavailable);
        }
        // Made last, after every Vulkan step that can throw, so no inference queue has to be shut
        // down when one of those steps fails.
        queue_ = std::make_unique<SelfieSegmentation::InferenceQueue>();
        staging_ = std::make_unique<SelfieSegmentation::InputTensor>();
        staging_->fill(0.0F);
    }

    // The CPU side of a frame: a finished downscale goes to the worker, a finished mask
    // into a free upload buffer, and the mask sizes into the uniforms. Never waits.
    void PrepareSelfie(const OrvexFilterProviderVisualFrame& frame, ShaderFilterState& state, bool& startDownscale,
                       int& upload)
    {
        const DeviceFunctions& vk = context_->vk;
        const VkDevice device = context_->device;
        // There is one tensor buffer, so at most one downscale is on its way. The flag is set in
        // EncodeSelfie when the dispatch is recorded.
        if (readbackInFlight_)
        {
            const VkResult status = vk.vkGetEventStatus(device, objects_.readbackEvent);
            if (status == VK_EVENT_SET)
            {
                // Copied out before the event is reset and a new downscale can start, because that
                // one overwrites the same buffer.
                std::memcpy(staging_->data(), tensorMapped_, SelfieSegmentation::kInputFloats * sizeof(float));
                queue_->Submit(*staging_);
                vk.vkResetEvent(device, objects_.readbackEvent);
                readbackInFlight_ = false;
            }
            else if (status != VK_EVENT_RESET)
            {
                // The downscale failed; the next ready frame starts another.
                vk.vkResetEvent(device, objects_.readbackEvent);
                readbackInFlight_ = false;
            }
        }
        // Asked after the readback above, so a frame that collects a finished tensor may start the
        // next downscale as well. While a readback is pending, ReadyForInput is not called at all.
        startDownscale = !readbackInFlight_ && queue_->ReadyForInput(frame, state);
        // Frees the upload buffers whose copies are done, before one is chosen below, so a buffer
        // released in this frame can be used in this frame.
        for (int i = 0; i < 2; ++i)
        {
            if (uploadInUse_[i] && vk.vkGetEventStatus(device, objects_.uploadEvents[i]) == VK_EVENT_SET)
            {
                vk.vkResetEvent(device, objects_.uploadEvents[i]);
                uploadInUse_[i] = false;
            }
        }
        // A new result is taken just when none is held back. One that finds no free upload buffer
        // waits here and is tried again on the next frame.
        if (!pendingMask_)
        {
            pendingMask_ = queue_->TakeResult();
        }
        if (pendingMask_ && !uploadInUse_[nextUpload_])
        {
            // The CPU writes before the host submits this command buffer, and submitting makes
            // earlier host writes visible to the GPU, so no host barrier is needed for the copy.
            std::memcpy(uploadMapped_[nextUpload_], pendingMask_->data(),
                        SelfieSegmentation::kMaskFloats * sizeof(float));
            pendingMask_.reset();
            uploadInUse_[nextUpload_] = true;
            upload = nextUpload_;
            // The buffers take turns. If the next one is still busy the mask waits, even when the
            // other is free.
            nextUpload_ = 1 - nextUpload_;
            // The first mask goes from upload 0 into image 1, and the count becomes 1. The second
            // goes from upload 1 into image 0, and the count becomes 2, with image 1 now the
            // previous mask. The third overwrites image 1, the oldest.
            currentMask_ = 1 - currentMask_;
            maskCount_ = std::min(maskCount_ + 1, 2U);
        }
        const float side = static_cast<float>(SelfieSegmentation::kTensorSide);
        // Slot 0 describes the current mask and slot 1 the one before it, in the order Draw binds
        // them. Until the first mask arrives neither slot is touched.
        for (std::uint32_t slot = 0; slot < maskCount_; ++slot)
        {
            float(&size)[4] = state.uniforms.auxiliarySizes[slot];
            size[0] = side;
            size[1] = side;
            size[2] = 1.0F / side;
            size[3] = 1.0F / side;
        }
    }

    // Records what PrepareSelfie decided: the copy of a new mask, a new downscale, both or
    // neither. It has to run before Draw, which samples the mask copied here in the same frame.
    void EncodeSelfie(VkCommandBuffer commandBuffer, const OrvexFilterProviderVisualFrame& frame, bool startDownscale,
                      int upload)
    {
        const DeviceFunctions& vk = context_->vk;
        // Both images get the read layout once, so the barriers for a copy can start from it on
        // the first upload too.
        if (!selfieMasksInitialized_)
        {
            for (const VkImage image : objects_.selfieMasks)
            {
                ImageBarrier(commandBuffer, image, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            }
            selfieMasksInitialized_ = true;
        }
        if (upload >= 0)
        {
            // currentMask_ was already switched in PrepareSelfie, so this is the older image,
            // about to become the newest.
            const VkImage mask = objects_.selfieMasks[currentMask_];
            // An earlier draw may still be sampling this image as its previous mask, so the copy
            // waits for fragment reads to finish.
            ImageBarrier(commandBuffer, mask, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
            VkBufferImageCopy region{};
            // Given in texels, not bytes. The rows lie without gaps, which matches the single
            // memcpy that filled the buffer.
            region.bufferRowLength = SelfieSegmentation::kTensorSide;
            region.bufferImageHeight = SelfieSegmentation::kTensorSide;
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {SelfieSegmentation::kTensorSide, SelfieSegmentation::kTensorSide, 1};
            vk.vkCmdCopyBufferToImage(commandBuffer, objects_.uploadBuffers[upload], mask,
                                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
            ImageBarrier(commandBuffer, mask, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            // The upload buffer is written again only once this shows the copy done.
            vk.vkCmdSetEvent(commandBuffer, objects_.uploadEvents[upload], VK_PIPELINE_STAGE_TRANSFER_BIT);
        }
        if (startDownscale)
        {
            vk.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.selfiePipeline);
            // The host has to hand the input over in the shader read layout; no barrier is
            // recorded for it here.
            const VkDescriptorImageInfo input{VK_NULL_HANDLE, static_cast<VkImageView>(frame.inputTextureView),
                                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
            const VkDescriptorImageInfo sampler{objects_.sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
            const VkDescriptorBufferInfo tensor{objects_.tensorBuffer, 0, VK_WHOLE_SIZE};
            VkWriteDescriptorSet writes[3]{};
            const VkDescriptorType types[3] = {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_SAMPLER,
                                               VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
            // Binding b takes descriptor b, in the order of the layout in BuildSelfie.
            for (std::uint32_t b = 0; b < 3; ++b)
            {
                writes[b].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
                writes[b].dstBinding = b;
                writes[b].descriptorCount = 1;
                writes[b].descriptorType = types[b];
            }
            writes[0].pImageInfo = &input;
            writes[1].pImageInfo = &sampler;
            writes[2].pBufferInfo = &tensor;
            vk.vkCmdPushDescriptorSetKHR(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.selfiePipelineLayout,
                                         0, 3, writes);
            // The division does not round up, so with groups of eight the side must be a multiple
            // of 8: a side of 256 gives 32 groups, while 100 would give 12 and leave the last 4
            // rows and columns out.
            vk.vkCmdDispatch(commandBuffer, SelfieSegmentation::kTensorSide / 8, SelfieSegmentation::kTensorSide / 8,
                             1);
            // The host reads the tensor once the event shows the dispatch finished.
            Barrier(commandBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                    VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
            vk.vkCmdSetEvent(commandBuffer, objects_.readbackEvent, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
            // From now on PrepareSelfie polls the event, and no further downscale starts until it
            // has been seen.
            readbackInFlight_ = true;
        }
    }

    // Makes the pipeline and the constant slots. The images are left to PrepareSpatial, which
    // knows the output size.
    void BuildSpatial(const std::vector<std::uint8_t>& code)
    {
        const DeviceContext& context = *context_;
        ModuleOwner module{context, CreateModule(context, code)};
        // Bindings: 0 the geometry of one step, 1 the untouched input, 2 the result of the step
        // before, 3 the image being written, 4 the sampler. EncodeSpatial fills them in this
        // order.
        objects_.spatialSetLayout =
            PushLayout(context, {
                                    {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {3, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                    {4, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                                });
        objects_.spatialPipelineLayout = PipelineLayout(context, objects_.spatialSetLayout);
        VkComputePipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = module.module;
        info.stage.pName = "orvexSpatialFilter";
        info.layout = objects_.spatialPipelineLayout;
        Check(context.vk.vkCreateComputePipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                  &objects_.spatialPipeline),
              "Spatial filter compute capacity is unavailable.");
        CreateBuffer(context, kSpatialConstantStride * kMaxSpatialDispatches,
                     VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, objects_.spatialConstants, objects_.spatialConstantsMemory);
    }

    // The schedule of this frame; a new output size replaces both ping-pong images
    // (the old ones retire, a pending frame may still read them).
    std::vector<Spatial::ScheduleEntry> PrepareSpatial(const ShaderFilterState& state)
    {
        std::vector<Spatial::ScheduleEntry> schedule = Spatial::BuildSchedule(state);
        // More entries would write constants past the end of the buffer. The check comes before
        // anything is recorded or replaced.
        if (schedule.size() > kMaxSpatialDispatches)
        {
            ThrowRuntime("Spatial filter storage is unavailable.");
        }
        // Names the image that holds the finished result, which Draw samples. The schedule must
        // have at least one entry for this. With steps writing images 0, 1, 0 the result is in
        // image 0.
        spatialResult_ = schedule.back().index;
        // The schedule is built anew for each frame, but the images are kept for as long as the
        // size stays the same.
        if (state.outputWidth == spatialWidth_ && state.outputHeight == spatialHeight_)
        {
            return schedule;
        }
        GpuObjects made;
        try
        {
            for (int i = 0; i < 2; ++i)
            {
                CreateSpatialImage(state.outputWidth, state.outputHeight, made.spatialImages[i], made.spatialMemory[i],
                                   made.spatialViews[i]);
            }
        }
        catch (...)
        {
            // Frees what this attempt made and leaves objects_ and the stored size alone, so a
            // later frame tries again.
            Destroy(*context_, made);
            ThrowRuntime("Spatial filter storage is unavailable.");
        }
        GpuObjects old;
        for (int i = 0; i < 2; ++i)
        {
            // After the swap the old handles belong to the local set and the members are free for
            // the new ones.
            std::swap(old.spatialImages[i], objects_.spatialImages[i]);
            std::swap(old.spatialMemory[i], objects_.spatialMemory[i]);
            std::swap(old.spatialViews[i], objects_.spatialViews[i]);
            objects_.spatialImages[i] = made.spatialImages[i];
            objects_.spatialMemory[i] = made.spatialMemory[i];
            objects_.spatialViews[i] = made.spatialViews[i];
        }
        // Null on the first frame, when there was nothing to replace. lastSerial_ is still the
        // previous frame's, the last that could have read these images.
        if (old.spatialImages[0] != VK_NULL_HANDLE)
        {
            std::lock_guard lock(DevicesMutex());
            context_->retired.push_back({lastSerial_, old});
        }
        // Stored after the new images are in place. EncodeSpatial works out its group counts from
        // these values.
        spatialWidth_ = state.outputWidth;
        spatialHeight_ = state.outputHeight;
        spatialInitialized_ = false;
        return schedule;
    }

    // The format has to fit the kernel chosen in the constructor: four floats per texel (16 bytes)
    // for the separable blur, one float (4 bytes) otherwise.
    void CreateSpatialImage(std::uint32_t width, std::uint32_t height, VkImage& image, VkDeviceMemory& memory,
                            VkImageView& view) const
    {
        // glslang gives RWTexture2D<float4> the Rgba32f image format and RWTexture2D<float> R32f.
        CreateImage(width, height, spatialSeparable_ ? VK_FORMAT_R32G32B32A32_SFLOAT : VK_FORMAT_R32_SFLOAT,
                    VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, image, memory, view,
                    "Spatial filter storage is unavailable.");
    }

    // Makes a device-local 2D image with its own memory and a view of it. Results go into the
    // references step by step, so callers can pass a half-filled set to Destroy when a step
    // throws.
    void CreateImage(std::uint32_t width, std::uint32_t height, VkFormat format, VkImageUsageFlags usage,
                     VkImage& image, VkDeviceMemory& memory, VkImageView& view, const char* message) const
    {
        const DeviceContext& context = *context_;
        VkImageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {width, height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = usage;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        Check(context.vk.vkCreateImage(context.device, &info, nullptr, &image), message);
        VkMemoryRequirements requirements{};
        context.vk.vkGetImageMemoryRequirements(context.device, image, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex =
            MemoryType(context, requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        Check(context.vk.vkAllocateMemory(context.device, &allocate, nullptr, &memory), message);
        Check(context.vk.vkBindImageMemory(context.device, image, memory, 0), message);
        VkImageViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = info.format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        Check(context.vk.vkCreateImageView(context.device, &viewInfo, nullptr, &view), message);
    }

    // Puts the same barrier on both ping-pong images, as each step reads one and writes the other.
    // The new layout is always the general one; just the starting layout varies.
    void SpatialImageBarrier(VkCommandBuffer commandBuffer, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                             VkImageLayout oldLayout, VkPipelineStageFlags dstStages, VkAccessFlags dstAccess) const
    {
        VkImageMemoryBarrier barriers[2]{};
        for (int i = 0; i < 2; ++i)
        {
            VkImageMemoryBarrier& barrier = barriers[i];
            barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
            barrier.srcAccessMask = srcAccess;
            barrier.dstAccessMask = dstAccess;
            barrier.oldLayout = oldLayout;
            barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
            barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = objects_.spatialImages[i];
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        }
        context_->vk.vkCmdPipelineBarrier(commandBuffer, srcStages, dstStages, 0, 0, nullptr, 0, nullptr, 2, barriers);
    }

    void EncodeSpatial(VkCommandBuffer commandBuffer, const OrvexFilterProviderVisualFrame& frame,
                       const std::vector<Spatial::ScheduleEntry>& schedule)
    {
        // A command buffer does not tell its device; the frame's context does.
        if (frame.gpu.commandBuffer == nullptr || static_cast<VkDevice>(frame.gpu.device) != context_->device)
        {
            ThrowInvalid("Spatial filter context changed.");
        }
        const DeviceFunctions& vk = context_->vk;
        // Both images stay in the general layout; later frames wait for the previous
        // frame's draw and dispatches before writing again.
        if (spatialInitialized_)
        {
            SpatialImageBarrier(
                commandBuffer, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_IMAGE_LAYOUT_GENERAL,
                VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        }
        else
        {
            SpatialImageBarrier(commandBuffer, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED,
                                VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
            spatialInitialized_ = true;
        }
        vk.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.spatialPipeline);
        // The untouched input is bound in every step next to the intermediate result, in the read
        // layout the host must provide.
        const VkDescriptorImageInfo original{VK_NULL_HANDLE, static_cast<VkImageView>(frame.inputTextureView),
                                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkDescriptorImageInfo sampler{objects_.sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        // Rounds up so that the last partial group is covered: a width of 1366 gives (1366 + 7) /
        // 8 = 171 groups, or 1368 columns. This relies on the kernel working in groups of 8 by 8.
        const std::uint32_t groupsX = (spatialWidth_ + 7) / 8;
        const std::uint32_t groupsY = (spatialHeight_ + 7) / 8;
        for (std::size_t i = 0; i < schedule.size(); ++i)
        {
            // The index must be 0 or 1. Steps have to alternate for each one to read its
            // predecessor's output: step 0 writes image 0, step 1 reads 0 and writes 1, and so on.
            const std::uint32_t next = schedule[i].index;
            const VkDescriptorBufferInfo constants{objects_.spatialConstants, i * kSpatialConstantStride,
                                                   sizeof(Spatial::SpatialGeometry)};
            const VkDescriptorImageInfo previous{VK_NULL_HANDLE, objects_.spatialViews[1 - next],
                                                 VK_IMAGE_LAYOUT_GENERAL};
            const VkDescriptorImageInfo written{VK_NULL_HANDLE, objects_.spatialViews[next], VK_IMAGE_LAYOUT_GENERAL};
            VkWriteDescriptorSet writes[5]{};
            const VkDescriptorType types[5] = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                                               VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                               VK_DESCRIPTOR_TYPE_SAMPLER};
            // The first entry is null because binding 0 is a buffer; its pointer is set after the
            // loop.
            const VkDescriptorImageInfo* images[5] = {nullptr, &original, &previous, &written, &sampler};
            for (std::uint32_t b = 0; b < 5; ++b)
            {
                writes[b].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
                writes[b].dstBinding = b;
                writes[b].descriptorCount = 1;
                writes[b].descriptorType = types[b];
                writes[b].pImageInfo = images[b];
            }
            writes[0].pBufferInfo = &constants;
            vk.vkCmdPushDescriptorSetKHR(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects_.spatialPipelineLayout,
                                         0, 5, writes);
            vk.vkCmdDispatch(commandBuffer, groupsX, groupsY, 1);
            // Decides who the following barrier is for: the next dispatch, or the fragment shader
            // that samples the result.
            const bool last = i + 1 == schedule.size();
            // Each dispatch reads what the one before wrote; the effect draw samples the last.
            SpatialImageBarrier(commandBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_IMAGE_LAYOUT_GENERAL,
                                last ? VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT : VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                last ? VK_ACCESS_SHADER_READ_BIT
                                     : VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        }
    }

    // Records the effect itself: binds the pipeline, chooses a picture for each texture binding
    // and draws one triangle. It relies on the compute passes of the frame being recorded already.
    void Draw(VkCommandBuffer commandBuffer, const OrvexFilterProviderVisualFrame& frame,
              const ShaderFilterState& state)
    {
        const DeviceFunctions& vk = context_->vk;
        VkRenderingAttachmentInfo colour{};
        colour.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        colour.imageView = static_cast<VkImageView>(frame.outputTextureView);
        colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // The target's old contents may be lost, so the triangle has to cover the whole render
        // area; a pixel it missed would be undefined.
        colour.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        VkRenderingInfo rendering{};
        rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
        rendering.renderArea = {{0, 0}, {state.outputWidth, state.outputHeight}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &colour;
        vk.vkCmdBeginRendering(commandBuffer, &rendering);
        vk.vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, objects_.pipeline);

        const auto input = static_cast<VkImageView>(frame.inputTextureView);
        VkDescriptorBufferInfo uniforms{objects_.uniformBuffer, 0, kUniformBytes};
        // images[0] goes to binding 1, and images[1] to images[3] go to bindings 3 to 5, as
        // binding 2 is the sampler.
        VkDescriptorImageInfo images[4]{};
        images[0] = {VK_NULL_HANDLE, input, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const auto count = static_cast<std::uint32_t>(frame.auxiliaryTextureCount);
        for (std::uint32_t j = 0; j < 3; ++j)
        {
            // A slot without a usable host texture gets the input picture, so that each declared
            // binding has a valid view. With one host texture, slot 0 takes it and slots 1 and 2
            // fall back. More than three textures are ignored.
            const bool bound =
                j < count && frame.auxiliaryTextures != nullptr && frame.auxiliaryTextures[j].textureView != nullptr;
            images[1 + j] = {VK_NULL_HANDLE,
                             bound ? static_cast<VkImageView>(frame.auxiliaryTextures[j].textureView) : input,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        }
        // Internal results replace host textures from here on. The mask is given in the general
        // layout, because EncodeMask keeps it there and the stated layout must be the real one.
        if (objects_.maskView != VK_NULL_HANDLE)
        {
            images[1] = {VK_NULL_HANDLE, objects_.maskView, VK_IMAGE_LAYOUT_GENERAL};
        }
        // Null on the first temporal frame, when the slot keeps the input picture as its history.
        if (historyRead_ != VK_NULL_HANDLE)
        {
            images[1] = {VK_NULL_HANDLE, historyRead_, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        }
        // Until the first mask has arrived, both slots keep what was chosen above.
        if (objects_.selfiePipeline != VK_NULL_HANDLE && maskCount_ >= 1)
        {
            images[1] = {VK_NULL_HANDLE, objects_.selfieMaskViews[currentMask_],
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
            // The previous mask is bound once there have been two; with just one, the other image
            // has no contents yet.
            if (maskCount_ == 2)
            {
                images[2] = {VK_NULL_HANDLE, objects_.selfieMaskViews[1 - currentMask_],
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
            }
        }
        // Uses the second auxiliary slot, matching the size that Process put into
        // auxiliarySizes[1].
        if (objects_.spatialPipeline != VK_NULL_HANDLE)
        {
            images[2] = {VK_NULL_HANDLE, objects_.spatialViews[spatialResult_], VK_IMAGE_LAYOUT_GENERAL};
        }
        VkDescriptorImageInfo sampler{objects_.sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        VkWriteDescriptorSet writes[6]{};
        // Fills the common fields of one write and returns it, so each call below adds just the
        // pointer that fits its type. The pointers must stay valid until the push call, which is
        // why uniforms, images and sampler are locals of this function.
        const auto write = [&](std::uint32_t index, std::uint32_t binding,
                               VkDescriptorType type) -> VkWriteDescriptorSet&
        {
            VkWriteDescriptorSet& entry = writes[index];
            entry.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            entry.dstBinding = binding;
            entry.descriptorCount = 1;
            entry.descriptorType = type;
            return entry;
        };
        write(0, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER).pBufferInfo = &uniforms;
        write(1, 1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE).pImageInfo = &images[0];
        write(2, 2, VK_DESCRIPTOR_TYPE_SAMPLER).pImageInfo = &sampler;
        write(3, 3, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE).pImageInfo = &images[1];
        write(4, 4, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE).pImageInfo = &images[2];
        write(5, 5, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE).pImageInfo = &images[3];
        vk.vkCmdPushDescriptorSetKHR(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, objects_.pipelineLayout, 0, 6,
                                     writes);
        // Covers the whole output with depth from 0 to 1. Both dynamic states have to be set
        // before the draw, as the pipeline holds no values for them.
        const VkViewport viewport{
            0.0F, 0.0F, static_cast<float>(state.outputWidth), static_cast<float>(state.outputHeight), 0.0F, 1.0F};
        const VkRect2D scissor{{0, 0}, {state.outputWidth, state.outputHeight}};
        vk.vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
        vk.vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
        // Three vertices and one instance, without a vertex buffer.
        vk.vkCmdDraw(commandBuffer, 3, 1, 0, 0);
        // Has to be closed before the history copy and the serial update, which are not allowed
        // inside a rendering instance.
        vk.vkCmdEndRendering(commandBuffer);
    }

    // Points into the list of devices. The liveRuntimes count keeps the context there until the
    // destructor has run.
    DeviceContext* context_ = nullptr;
    GpuObjects objects_;
    std::uint64_t generation_ = 0;
    // The serial of the last fully recorded frame, or 0 before the first. It goes with everything
    // this runtime retires.
    std::uint64_t lastSerial_ = 0;
    // Tells whether the mask image has left the undefined layout. It is not reset, since the mask
    // has a fixed size and is not replaced.
    bool maskInitialized_ = false;
    bool spatialSeparable_ = false;
    // Goes back to false whenever PrepareSpatial makes new images, so their first barrier starts
    // from the undefined layout.
    bool spatialInitialized_ = false;
    // The size of the current ping-pong images. Zero at first, so the first frame with a real
    // output size makes them.
    std::uint32_t spatialWidth_ = 0;
    std::uint32_t spatialHeight_ = 0;
    std::uint32_t spatialResult_ = 0;
    // Person segmentation.
    std::unique_ptr<SelfieSegmentation::InferenceQueue> queue_;
    // Holds the tensor on the CPU side between the mapped buffer and the inference queue.
    std::unique_ptr<SelfieSegmentation::InputTensor> staging_;
    // A finished mask that has not yet found a free upload buffer.
    std::unique_ptr<SelfieSegmentation::Mask> pendingMask_;
    const float* tensorMapped_ = nullptr;
    float* uploadMapped_[2] = {nullptr, nullptr};
    // True from the moment a buffer is filled until its event shows that the GPU has copied it.
    bool uploadInUse_[2] = {false, false};
    int nextUpload_ = 0;
    bool readbackInFlight_ = false;
    bool selfieMasksInitialized_ = false;
    // The image with the newest mask, 0 or 1. It means something once maskCount_ is at least 1.
    std::uint32_t currentMask_ = 0;
    // How many of the two images hold a mask. It stops at 2, so it also tells whether there is a
    // previous one to bind.
    std::uint32_t maskCount_ = 0;
    bool temporal_ = false;
    bool historyInitialized_ = false;
    ShaderTemporalHistoryState history_;
    // The history image this frame's draw samples, or none.
    VkImageView historyRead_ = VK_NULL_HANDLE;
};

} // namespace

// The factory behind the common runtime interface. Errors from the constructor pass through to the
// caller, so a returned pointer is a fully built runtime.
std::unique_ptr<ShaderFilterGpuRuntime>
CreateShaderFilterGpuRuntime(const ShaderFilterDefinition& definition,
                             const OrvexFilterProviderVisualInstanceConfig& config)
{
    return std::make_unique<VulkanShaderFilterGpuRuntime>(definition, config);
}

// Frees finished objects without waiting for the GPU. What is still pending stays for a later
// call, so it can be called repeatedly at little cost.
void CollectRetiredGpuObjects()
{
    std::lock_guard lock(DevicesMutex());
    CollectAllLocked();
}

// Unlike CollectRetiredGpuObjects this one waits for the queue, so that retired objects can go
// now. It has to be called while the host's devices still exist, because it makes Vulkan calls on
// them.
void ReleaseAllGpuObjects()
{
    std::lock_guard lock(DevicesMutex());
    auto& devices = Devices();
    for (const auto& context : devices)
    {
        // A runtime the host did not destroy keeps its device's bookkeeping; it
        // retires its objects there when it goes.
        if (context->liveRuntimes != 0)
        {
            continue;
        }
        // Frees what has already finished, which may leave nothing to wait for and make the idle
        // wait below unnecessary.
        CollectLocked(*context);
        if (!context->retired.empty() && context->queue != VK_NULL_HANDLE)
        {
            const OrvexNativeGpuVulkanInterop& interop = context->interop;
            // vkQueueWaitIdle needs exclusive use of the queue, which the host shares with its own
            // submissions. The order here is DevicesMutex first and then the host's lock; code
            // that takes both in the other order could deadlock.
            if (interop.lockQueue != nullptr)
            {
                interop.lockQueue(interop.queueLockContext);
            }
            context->vk.vkQueueWaitIdle(context->queue);
            if (interop.unlockQueue != nullptr)
            {
                interop.unlockQueue(interop.queueLockContext);
            }
        }
        // The list still holds this context until the erase below, but the mutex is held
        // throughout, so nobody can find it in between.
        DestroyContext(*context);
    }
    // Uses the same test as the loop above. liveRuntimes cannot change while the mutex is held, so
    // exactly the contexts torn down there are removed.
    std::erase_if(devices, [](const auto& context) { return context->liveRuntimes == 0; });
}

// Counts retired sets, not single Vulkan handles: a destroyed runtime adds one however much it
// owned, and so does a replaced pair of images. It does not collect first, so sets that could
// already go are included.
std::size_t RetiredGpuObjectCount()
{
    std::lock_guard lock(DevicesMutex());
    std::size_t count = 0;
    for (const auto& context : Devices())
    {
        count += context->retired.size();
    }
    return count;
}

// Counts the contexts in the list, those without a live runtime included, until a collection or
// release removes them.
std::size_t GpuDeviceContextCount()
{
    std::lock_guard lock(DevicesMutex());
    return Devices().size();
}

} // namespace Orvex::ShaderFilters
