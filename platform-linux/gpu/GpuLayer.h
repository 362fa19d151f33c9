#pragma once

#include "foundation/memory/InlineFunction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// The GPU layer of the engine on Linux: Vulkan 1.3 behind plain C++ types. Pixel
// formats keep the engine's numbering (the Metal numbers the graphics code uses) and
// are mapped to Vulkan formats here. Every object holds its device, and every command
// buffer holds what it uses until the GPU completed it, so objects are destroyed only
// after their last use.
namespace Orvex::Platform::Gpu
{

enum PixelFormat : std::uint32_t
{
    kPixelFormatInvalid = 0,
    kPixelFormatR8Unorm = 10,
    // The 16-bit planes of deep planar and packed 16-bit source frames.
    kPixelFormatR16Unorm = 20,
    kPixelFormatRG16Unorm = 60,
    kPixelFormatRG8Unorm = 30,
    kPixelFormatRGBA8Unorm = 70,
    // Two 32-bit float channels: the distance fields of edge effects.
    kPixelFormatRG32Float = 105,
    kPixelFormatRGBA8Srgb = 71,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Srgb = 81,
    kPixelFormatRGB10A2Unorm = 90,
    kPixelFormatRGBA16Unorm = 110,
    kPixelFormatRGBA16Float = 115,
    kPixelFormatRGBA32Float = 125,
};

// Bytes per texel of a supported format; 0 for every other value.
std::uint32_t BytesPerPixel(std::uint32_t format) noexcept;

enum TextureUsage : std::uint64_t
{
    kTextureUsageShaderRead = 1,
    kTextureUsageShaderWrite = 2,
    kTextureUsageRenderTarget = 4,
};

// Private storage is device-local; shared and managed storage are host-visible.
enum class StorageMode : std::uint32_t
{
    Shared = 0,
    Managed = 1,
    Private = 2,
};

struct AdapterDescription
{
    std::string name;
    std::array<std::uint8_t, 16> deviceUuid{};
    // The first 8 bytes of the device UUID (never 0).
    std::uint64_t registryId = 0;
    // Integrated and CPU devices.
    bool lowPower = false;
    // The largest device-local heap.
    std::uint64_t workingSetBytes = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
};

// Devices that have everything the engine needs (Vulkan 1.3, dynamic rendering,
// synchronization2, timeline semaphores, scalar block layout, push descriptors,
// host memory import), in preference order: not low-power first, then the larger
// working set, then by name.
std::vector<AdapterDescription> EnumerateProductionAdapters();
// The preference order of that list: true when `a` comes before `b`.
bool PrecedesAdapter(const AdapterDescription& a, const AdapterDescription& b) noexcept;

// Errors the Khronos validation layer reported so far in this process (the layer is on
// when ORVEX_GPU_VALIDATION=1), and the last message.
std::uint64_t ValidationErrorCount() noexcept;
std::string LastValidationMessage();

class CommandBuffer;
class Device;

// What a device did since it was made: command buffers submitted to its queue, device
// memory objects allocated (imports included) and texture copies back to the CPU; and
// what its command buffers recorded: render passes, draws, pipeline barriers, copies
// from buffers into textures (uploads) and compute dispatches.
struct DeviceActivity
{
    std::uint64_t submissions = 0;
    std::uint64_t allocations = 0;
    std::uint64_t readbacks = 0;
    std::uint64_t renderPasses = 0;
    std::uint64_t draws = 0;
    std::uint64_t barriers = 0;
    std::uint64_t uploads = 0;
    std::uint64_t dispatches = 0;
};

// Handles that other libraries receive through the native GPU context.
struct NativeHandles
{
    void* instance = nullptr;
    void* physicalDevice = nullptr;
    void* device = nullptr;
    void* queue = nullptr;
    void* getInstanceProcAddr = nullptr;
    std::uint32_t queueFamily = 0;
};

class Device : public std::enable_shared_from_this<Device>
{
public:
    struct Impl;

    // The device of the production adapter at that index; empty when there is none.
    static std::shared_ptr<Device> Create(std::uint32_t adapterIndex);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const AdapterDescription& Adapter() const noexcept;
    NativeHandles Handles() const noexcept;
    // The one queue: every submission, also by other libraries, holds this lock.
    void LockQueue();
    void UnlockQueue();

    // Bytes allocated through this device and the limit allocations may not pass
    // (the working set; tests may lower it).
    std::uint64_t AllocatedBytes() const noexcept;
    std::uint64_t WorkingSetBytes() const noexcept;
    void SetWorkingSetLimitForTesting(std::uint64_t bytes) noexcept;
    DeviceActivity Activity() const noexcept;
    // The next commit fails as if the device had been lost (error 11); until then the
    // layer's own submissions (texture layouts, uploads, readbacks) fail as well.
    void FailNextSubmitAsLostForTesting() noexcept;
    // Waits until every command buffer committed so far completed.
    void WaitUntilIdle();

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit Device(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Texture : public std::enable_shared_from_this<Texture>
{
public:
    struct Impl;

    // Empty when the format is unsupported, a size is 0 or larger than 16384, or the
    // memory could not be allocated (the working set would be exceeded).
    static std::shared_ptr<Texture> Create(const std::shared_ptr<Device>& device, std::uint32_t format,
                                           std::uint32_t width, std::uint32_t height, std::uint64_t usage,
                                           StorageMode storage);
    // A texture over an image and its view that another library made on this device and
    // keeps in the general layout (as every texture here is). The wrapper never destroys
    // them: they must outlive it and every command buffer that uses it. Empty when an
    // argument is missing or the format or size is not one Create takes.
    static std::shared_ptr<Texture> WrapExternal(const std::shared_ptr<Device>& device, void* image, void* view,
                                                 std::uint32_t format, std::uint32_t width, std::uint32_t height);
    ~Texture();

    std::uint32_t Format() const noexcept;
    std::uint32_t Width() const noexcept;
    std::uint32_t Height() const noexcept;
    std::uint64_t Usage() const noexcept;
    StorageMode Storage() const noexcept;
    const std::shared_ptr<Device>& OwningDevice() const noexcept;

    // Writes tightly packed or strided texel rows into the whole texture and waits.
    bool Replace(std::span<const std::uint8_t> bytes, std::uint32_t bytesPerRow);
    // Copies the texture's texels back (rows packed at width × bytes per pixel); waits.
    std::vector<std::uint8_t> ReadBack();

    // The texture's handle in the process-wide registry (never 0), by which producers
    // name texture objects in shared records; the registry does not own the texture.
    std::uint64_t Handle();
    static std::shared_ptr<Texture> FromHandle(std::uint64_t handle);
    // The VkImage and its VkImageView, for code that records into a lent command buffer.
    void* NativeImage() const noexcept;
    void* NativeView() const noexcept;

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit Texture(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Buffer
{
public:
    struct Impl;
    // A buffer of `size` bytes; host-visible buffers are mapped for their whole life.
    static std::shared_ptr<Buffer> Create(const std::shared_ptr<Device>& device, std::uint64_t size,
                                          bool hostVisible);
    // A buffer over the caller's memory (host memory import); `memory` must stay valid
    // and be aligned to the page size, and `size` a multiple of it. `memoryOwner` is
    // kept until the buffer's memory was released.
    static std::shared_ptr<Buffer> Import(const std::shared_ptr<Device>& device, void* memory, std::uint64_t size,
                                          std::shared_ptr<const void> memoryOwner = nullptr);
    ~Buffer();
    std::uint64_t Size() const noexcept;
    // The mapped bytes of a host-visible buffer, null otherwise.
    std::uint8_t* Contents() noexcept;

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit Buffer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A GPU timeline: command buffers wait for and signal values on it; the CPU may read,
// signal and wait for it too.
class SharedEvent : public std::enable_shared_from_this<SharedEvent>
{
public:
    struct Impl;
    static std::shared_ptr<SharedEvent> Create(const std::shared_ptr<Device>& device);
    ~SharedEvent();
    std::uint64_t SignaledValue() const;
    void Signal(std::uint64_t value);
    bool WaitForValue(std::uint64_t value, std::uint64_t timeoutNanoseconds) const;
    const std::shared_ptr<Device>& OwningDevice() const noexcept;
    // The event's handle in the process-wide registry (never 0); not owning.
    std::uint64_t Handle();
    static std::shared_ptr<SharedEvent> FromHandle(std::uint64_t handle);

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit SharedEvent(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

enum class ShaderStage : std::uint32_t
{
    Vertex = 1,
    Fragment = 2,
    Compute = 3,
};

class ShaderModule
{
public:
    struct Impl;
    // Empty when the words are not a valid module.
    static std::shared_ptr<ShaderModule> Create(const std::shared_ptr<Device>& device,
                                                std::span<const std::uint32_t> words);
    ~ShaderModule();

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit ShaderModule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Sampler
{
public:
    struct Impl;
    // Linear filtering (mip filter linear too) with clamp-to-edge addressing.
    static std::shared_ptr<Sampler> CreateLinearClamp(const std::shared_ptr<Device>& device);
    // Nearest filtering with clamp-to-edge addressing.
    static std::shared_ptr<Sampler> CreateNearestClamp(const std::shared_ptr<Device>& device);
    ~Sampler();

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit Sampler(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

enum class BlendFactor : std::uint32_t
{
    Zero,
    One,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationColor,
    OneMinusDestinationColor,
    BlendColor,
};

enum class BlendOperation : std::uint32_t
{
    Add,
    ReverseSubtract,
    Min,
    Max,
};

struct BlendState
{
    bool enabled = false;
    BlendFactor sourceColor = BlendFactor::One;
    BlendFactor destinationColor = BlendFactor::Zero;
    BlendOperation colorOperation = BlendOperation::Add;
    BlendFactor sourceAlpha = BlendFactor::One;
    BlendFactor destinationAlpha = BlendFactor::Zero;
    BlendOperation alphaOperation = BlendOperation::Add;
};

// A compositor pipeline. Every compositor pipeline shares one layout: vertex buffer 0 of
// 16-byte vertices (xy at 0, uv at 8); combined samplers at bindings 0-2 and uniform
// blocks at 3 and 4 (fragment buffer indices 0 and 1), all pushed per draw.
class Pipeline
{
public:
    struct Impl;
    // `specialization` is given as specialization constant 0 of the fragment stage.
    static std::shared_ptr<Pipeline> Create(const std::shared_ptr<Device>& device, const ShaderModule& vertex,
                                            const ShaderModule& fragment, std::uint32_t specialization,
                                            std::uint32_t format, const BlendState& blend);
    ~Pipeline();

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit Pipeline(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A compute pipeline of one entry point, "main". Every compute pipeline shares one
// layout: a push-constant block of up to 128 bytes, a texture at binding 0 (a combined
// sampler, for texelFetch) and a storage buffer at binding 1, both pushed per dispatch.
class ComputePipeline
{
public:
    struct Impl;
    static constexpr std::uint32_t kMaximumConstantBytes = 128;

    // `module` must hold a compute entry point "main" whose bindings fit the layout;
    // empty when Vulkan refuses the pipeline.
    static std::shared_ptr<ComputePipeline> Create(const std::shared_ptr<Device>& device, const ShaderModule& module);
    ~ComputePipeline();

    Impl& Internal() noexcept { return *impl_; }

private:
    explicit ComputePipeline(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct Region
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Statuses as the graphics code reads them.
enum CommandBufferStatus : std::uint32_t
{
    kCommandBufferNotEnqueued = 0,
    kCommandBufferCommitted = 2,
    kCommandBufferCompleted = 4,
    kCommandBufferError = 5,
};

// Errors of a failed command buffer: 11 the device was lost, 5 any other failure.
constexpr std::uint32_t kCommandBufferErrorDeviceLost = 11;
constexpr std::uint32_t kCommandBufferErrorFailed = 5;

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer>
{
    // Only Create makes command buffers.
    struct ConstructionKey
    {
        explicit ConstructionKey() = default;
    };

public:
    struct Impl;
    // A handler holding up to 48 bytes (three shared pointers) is kept without allocating.
    using CompletedHandler = Native::Core::Memory::InlineFunction<void(CommandBuffer&), 48>;

    // Command buffers and their Vulkan objects are reused once the GPU completed them (or
    // they were never committed), so a steady frame creates none.

    static std::shared_ptr<CommandBuffer> Create(const std::shared_ptr<Device>& device);
    ~CommandBuffer();

    std::uint32_t Status() const noexcept;
    std::uint32_t Error() const noexcept;
    const std::shared_ptr<Device>& OwningDevice() const noexcept;
    // Completed handlers run on the device's completion thread, in commit order.
    void AddCompletedHandler(CompletedHandler handler);
    // Keeps an object alive until the command buffer completed.
    void Retain(std::shared_ptr<const void> object);

    // Rendering. Draw state belongs to the open pass.
    void BeginRendering(const std::shared_ptr<Texture>& target, const std::array<float, 4>& clearColor);
    void SetViewport(float x, float y, float width, float height);
    void SetPipeline(const std::shared_ptr<Pipeline>& pipeline);
    // Most bytes one upload into the command buffer's ring may hold.
    static constexpr std::uint64_t kMaximumUploadBytes = 1u << 20;
    // Copies bytes into the command buffer's upload ring, whose chunks come back to the
    // device for later command buffers once this one completed; false when the bytes
    // exceed kMaximumUploadBytes or the ring cannot grow.
    bool SetVertexBytes(std::span<const std::uint8_t> bytes);
    void SetVertexBuffer(const std::shared_ptr<Buffer>& buffer);
    bool SetUniformBytes(std::uint32_t index, std::span<const std::uint8_t> bytes);
    void SetTexture(std::uint32_t index, const std::shared_ptr<Texture>& texture);
    void SetSampler(const std::shared_ptr<Sampler>& sampler);
    void SetScissor(const Region& region);
    void SetBlendConstant(float value);
    void Draw(std::uint32_t vertexCount, bool triangleList);
    void EndRendering();

    // Transfers.
    void CopyTexture(const std::shared_ptr<Texture>& source, const Region& sourceRegion,
                     const std::shared_ptr<Texture>& destination, std::uint32_t destinationX,
                     std::uint32_t destinationY);
    void CopyBufferToTexture(const std::shared_ptr<Buffer>& source, std::uint64_t offset, std::uint32_t bytesPerRow,
                             const std::shared_ptr<Texture>& destination, const Region& region);
    void CopyTextureToBuffer(const std::shared_ptr<Texture>& source, const Region& region,
                             const std::shared_ptr<Buffer>& destination, std::uint64_t offset,
                             std::uint32_t bytesPerRow);

    // Compute: `groupsX` x `groupsY` x `groupsZ` work groups of `pipeline`, with
    // `constants` as its push constants, `texture` at binding 0 and `buffer` at
    // binding 1. Work recorded before it completes first, and host reads after the
    // command buffer completed see what it wrote. False (nothing recorded) while a pass
    // is open, for constants longer than the limit, or without a pipeline, texture or
    // buffer of this command buffer's device.
    bool Dispatch(const std::shared_ptr<ComputePipeline>& pipeline, std::span<const std::uint8_t> constants,
                  const std::shared_ptr<Texture>& texture, const std::shared_ptr<Buffer>& buffer, std::uint32_t groupsX,
                  std::uint32_t groupsY, std::uint32_t groupsZ);

    // Synchronization: the GPU waits before any work of this command buffer, and signals
    // after all of it.
    void WaitForEvent(const std::shared_ptr<SharedEvent>& event, std::uint64_t value);
    void SignalEvent(const std::shared_ptr<SharedEvent>& event, std::uint64_t value);

    // Lending to code outside the layer (a filter plug-in) that records into the
    // command buffer between two passes: the native VkCommandBuffer, and the layouts the
    // borrower is promised. BeginLending makes the read textures ready in shader-read
    // layout and the written one in colour-attachment layout; EndLending takes them back.
    // No pass may be open.
    void* NativeHandle() const noexcept;
    void BeginLending(std::span<const std::shared_ptr<Texture>> reads, const std::shared_ptr<Texture>& written);
    void EndLending(std::span<const std::shared_ptr<Texture>> reads, const std::shared_ptr<Texture>& written);

    void Commit();
    // On the device's completion thread (completed handlers, objects released there) it
    // returns at once for work not yet done, which could only finish after the caller.
    void WaitUntilCompleted();
    // GPU time stamps of the start and the end of the work, in nanoseconds.
    std::uint64_t GpuStartNanoseconds() const noexcept;
    std::uint64_t GpuEndNanoseconds() const noexcept;

    Impl& Internal() noexcept { return *impl_; }

    CommandBuffer(ConstructionKey, std::unique_ptr<Impl> impl);
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Gpu
