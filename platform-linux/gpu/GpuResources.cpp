/*
 * Implements the Vulkan-backed objects that rendering code holds by shared_ptr: textures, buffers,
 * events, shader modules, samplers and pipelines. Each factory fills an Impl step by step and
 * returns null when a checked step fails, leaving the Impl destructor to release whatever was
 * already made. An Impl holds its Device, so the device outlives the objects created from it.
 * Texel data travels between CPU and texture through a temporary host-visible Buffer and a copy
 * run by SubmitImmediately. Textures and events can also be looked up by integer handle, through
 * registries whose registration step is guarded by one mutex.
 */
#include "platform-linux/gpu/GpuInternal.h"

#include <cstring>

namespace Orvex::Platform::Gpu
{

// Gives the bytes taken by one texel, or 0 for an unlisted format. It lists the same formats as
// ToVkFormat, and Replace and ReadBack depend on that: a format added only to ToVkFormat would
// produce textures whose packed row is computed as zero bytes.
std::uint32_t BytesPerPixel(std::uint32_t format) noexcept
{
    switch (format)
    {
    case kPixelFormatR8Unorm:
        return 1;
    case kPixelFormatRG8Unorm:
    case kPixelFormatR16Unorm:
        return 2;
    case kPixelFormatRG16Unorm:
        return 4;
    case kPixelFormatRGBA8Unorm:
    case kPixelFormatRGBA8Srgb:
    case kPixelFormatBGRA8Unorm:
    case kPixelFormatBGRA8Srgb:
    case kPixelFormatRGB10A2Unorm:
        return 4;
    case kPixelFormatRGBA16Unorm:
    case kPixelFormatRGBA16Float:
    case kPixelFormatRG32Float:
        return 8;
    case kPixelFormatRGBA32Float:
        return 16;
    default:
        return 0;
    }
}

// Doubles as the validity test for formats. Texture::Create, WrapExternal and Pipeline::Create
// refuse VK_FORMAT_UNDEFINED, so an unlisted value is turned away before Vulkan sees it.
VkFormat ToVkFormat(std::uint32_t format) noexcept
{
    switch (format)
    {
    case kPixelFormatR8Unorm:
        return VK_FORMAT_R8_UNORM;
    case kPixelFormatRG8Unorm:
        return VK_FORMAT_R8G8_UNORM;
    case kPixelFormatR16Unorm:
        return VK_FORMAT_R16_UNORM;
    case kPixelFormatRG16Unorm:
        return VK_FORMAT_R16G16_UNORM;
    case kPixelFormatRGBA8Unorm:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case kPixelFormatRGBA8Srgb:
        return VK_FORMAT_R8G8B8A8_SRGB;
    case kPixelFormatBGRA8Unorm:
        return VK_FORMAT_B8G8R8A8_UNORM;
    case kPixelFormatBGRA8Srgb:
        return VK_FORMAT_B8G8R8A8_SRGB;
    // Vulkan names packed formats from the highest bit down, so A2B10G10R10 keeps red in the
    // lowest ten bits and alpha in the top two.
    case kPixelFormatRGB10A2Unorm:
        return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case kPixelFormatRGBA16Unorm:
        return VK_FORMAT_R16G16B16A16_UNORM;
    case kPixelFormatRGBA16Float:
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    case kPixelFormatRG32Float:
        return VK_FORMAT_R32G32_SFLOAT;
    case kPixelFormatRGBA32Float:
        return VK_FORMAT_R32G32B32A32_SFLOAT;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}

namespace
{

// The function-local static is built on the first call, and thread-safely, so the registry exists
// before its first use whatever the order of static initialisation.
HandleRegistry<Texture>& TextureHandles()
{
    static HandleRegistry<Texture> registry;
    return registry;
}

HandleRegistry<SharedEvent>& EventHandles()
{
    static HandleRegistry<SharedEvent> registry;
    return registry;
}

// Covers the check-then-register step in both Texture::Handle and SharedEvent::Handle, so two
// threads asking at the same moment get the same number. The FromHandle lookups do not take it.
std::mutex g_handleMutex;

} // namespace

// ---- textures

Texture::Texture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted at a point where Impl is a complete type, which unique_ptr needs in order to delete
// it.
Texture::~Texture() = default;

// Runs for finished textures and also when Create gives up part way, when the view or image may
// still be null; Vulkan's destroy calls accept null handles. The view and image are destroyed
// without first waiting for the GPU, so a reference must be held until work using them has
// completed.
Texture::Impl::~Impl()
{
    // Comes before the external check because a wrapped texture can be given a handle too.
    if (handle != 0)
    {
        TextureHandles().Remove(handle);
    }
    // The image and view given to WrapExternal stay the property of whoever supplied them, and no
    // memory was allocated for them.
    if (external)
    {
        return;
    }
    // From here on this local hides the member of the same name: it is the VkDevice, not the
    // registry number tested above.
    VkDevice handle = device->Internal().device;
    vkDestroyImageView(handle, view, nullptr);
    vkDestroyImage(handle, image, nullptr);
    // Freed last, because the image is bound to this memory.
    device->Internal().Free(memory, size);
}

// Builds a 2D image with one mip level and one layer, in the order image, memory, bind, view,
// layout transition. Each side must be from 1 to 16384. Until the Texture takes over, impl owns
// the partial result, so an early return cleans up through ~Impl.
std::shared_ptr<Texture> Texture::Create(const std::shared_ptr<Device>& device, std::uint32_t format,
                                         std::uint32_t width, std::uint32_t height, std::uint64_t usage,
                                         StorageMode storage)
{
    const VkFormat vkFormat = ToVkFormat(format);
    if (!device || vkFormat == VK_FORMAT_UNDEFINED || width == 0 || height == 0 || width > 16384 || height > 16384)
    {
        return nullptr;
    }
    Device::Impl& owner = device->Internal();
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->format = format;
    impl->width = width;
    impl->height = height;
    impl->usage = usage;
    impl->storage = storage;
    VkImageCreateInfo create{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    create.imageType = VK_IMAGE_TYPE_2D;
    create.format = vkFormat;
    create.extent = {width, height, 1};
    create.mipLevels = 1;
    create.arrayLayers = 1;
    create.samples = VK_SAMPLE_COUNT_1_BIT;
    create.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Copying and sampling are enabled whatever usage the caller passed, since Replace and
    // ReadBack need the transfer bits on any texture. Only the colour attachment bit depends on
    // the caller's flags.
    create.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if ((usage & kTextureUsageRenderTarget) != 0)
    {
        create.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(owner.device, &create, nullptr, &impl->image) != VK_SUCCESS)
    {
        // A failed create call need not leave null in its output, and ~Impl passes this field to
        // vkDestroyImage as soon as impl goes out of scope.
        impl->image = VK_NULL_HANDLE;
        return nullptr;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(owner.device, impl->image, &requirements);
    // Host-visible memory does not make the texels directly addressable: with optimal tiling their
    // arrangement is up to the driver, so Replace and ReadBack use a staging copy for either
    // storage mode.
    const VkMemoryPropertyFlags flags = storage == StorageMode::Private
                                            ? VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT
                                            : VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    impl->memory = owner.Allocate(requirements, flags);
    if (impl->memory == VK_NULL_HANDLE)
    {
        return nullptr;
    }
    // This is the size the driver asked for, which can exceed width times height times texel size.
    // The destructor hands the same number back to Free.
    impl->size = requirements.size;
    // Memory has to be bound before a view of the image may be created.
    vkBindImageMemory(owner.device, impl->image, impl->memory, 0);
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = impl->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = vkFormat;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(owner.device, &view, nullptr, &impl->view) != VK_SUCCESS)
    {
        impl->view = VK_NULL_HANDLE;
        return nullptr;
    }
    std::shared_ptr<Texture> texture(new Texture(std::move(impl)));
    // Every image lives in the general layout: rendering, sampling and copies all use it,
    // and the command buffers order them with barriers.
    VkImage image = texture->impl_->image;
    // The lambda captures the raw image by value; the local texture pointer keeps that image alive
    // during the call.
    const bool ready = SubmitImmediately(device, [image](CommandBuffer& commandBuffer) {
        VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        // Makes the transition visible to any later read or write. No source access is set, as
        // nothing has written to the new image yet.
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        // An undefined old layout allows the driver to discard the contents, which is harmless
        // only because the image is new. Reusing this barrier on a filled texture could lose its
        // texels.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(commandBuffer.Internal().buffer, &dependency);
        // A plain tally that orders no other memory here, so relaxed is enough.
        commandBuffer.Internal().device->Internal().barriers.fetch_add(1, std::memory_order_relaxed);
    });
    // When the submission reports failure, the local pointer is the last owner and leaving the
    // function destroys the image, view and memory.
    return ready ? texture : nullptr;
}

// Adopts an existing image and view without taking ownership, so the caller must keep both alive
// for as long as the texture is used. The size and format limits match Create, but no barrier is
// submitted: the image stays in the layout the caller left it in.
std::shared_ptr<Texture> Texture::WrapExternal(const std::shared_ptr<Device>& device, void* image, void* view,
                                               std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
    if (!device || image == nullptr || view == nullptr || ToVkFormat(format) == VK_FORMAT_UNDEFINED || width == 0 ||
        height == 0 || width > 16384 || height > 16384)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->image = reinterpret_cast<VkImage>(image);
    impl->view = reinterpret_cast<VkImageView>(view);
    impl->format = format;
    impl->width = width;
    impl->height = height;
    impl->usage = kTextureUsageShaderRead;
    impl->external = true;
    return std::shared_ptr<Texture>(new Texture(std::move(impl)));
}

void* Texture::NativeImage() const noexcept
{
    return reinterpret_cast<void*>(impl_->image);
}

void* Texture::NativeView() const noexcept
{
    return reinterpret_cast<void*>(impl_->view);
}

// Registers on the first call and returns the same number afterwards; 0 means not registered yet.
// The object must already be owned by a shared_ptr, or shared_from_this throws.
std::uint64_t Texture::Handle()
{
    std::lock_guard guard(g_handleMutex);
    if (impl_->handle == 0)
    {
        impl_->handle = TextureHandles().Register(shared_from_this());
    }
    return impl_->handle;
}

std::shared_ptr<Texture> Texture::FromHandle(std::uint64_t handle)
{
    return handle == 0 ? nullptr : TextureHandles().Find(handle);
}

std::uint32_t Texture::Format() const noexcept
{
    return impl_->format;
}
std::uint32_t Texture::Width() const noexcept
{
    return impl_->width;
}
std::uint32_t Texture::Height() const noexcept
{
    return impl_->height;
}
std::uint64_t Texture::Usage() const noexcept
{
    return impl_->usage;
}
StorageMode Texture::Storage() const noexcept
{
    return impl_->storage;
}
const std::shared_ptr<Device>& Texture::OwningDevice() const noexcept
{
    return impl_->device;
}

// Uploads a whole image from rows that may carry padding. Rows are first packed tightly into a
// staging buffer, then copied over the full texture area. Returns false if the input is too short,
// the staging buffer cannot be made or the submission fails.
bool Texture::Replace(std::span<const std::uint8_t> bytes, std::uint32_t bytesPerRow)
{
    // Widened to 64 bits because the total can pass 32: a 16384 by 16384 texture at 16 bytes per
    // texel has rows of 262144 bytes and takes 4294967296 bytes in all. A single row still fits
    // the 32-bit casts used for the copies.
    const std::uint64_t packedRow = static_cast<std::uint64_t>(impl_->width) * BytesPerPixel(impl_->format);
    // The last row needs no padding after it. For a 100 by 2 texture at 4 bytes per texel,
    // packedRow is 400; with bytesPerRow 512 the input must hold 512 * 1 + 400 = 912 bytes, not
    // 1024.
    if (bytesPerRow < packedRow || bytes.size() < static_cast<std::uint64_t>(bytesPerRow) * (impl_->height - 1) + packedRow)
    {
        return false;
    }
    auto staging = Buffer::Create(impl_->device, packedRow * impl_->height, true);
    if (!staging)
    {
        return false;
    }
    for (std::uint32_t row = 0; row < impl_->height; ++row)
    {
        std::memcpy(staging->Contents() + row * packedRow, bytes.data() + static_cast<std::size_t>(row) * bytesPerRow,
                    packedRow);
    }
    // Aliasing an empty shared_ptr gives a pointer that owns nothing, which satisfies the copy
    // call's signature without touching the reference count. It cannot keep the texture alive, so
    // the caller must do so, and no copy of it may be used after the texture is gone.
    auto self = std::shared_ptr<Texture>(std::shared_ptr<Texture>(), this);
    return SubmitImmediately(impl_->device, [&](CommandBuffer& commandBuffer) {
        commandBuffer.CopyBufferToTexture(staging, 0, static_cast<std::uint32_t>(packedRow), self,
                                          Region{0, 0, impl_->width, impl_->height});
    });
}

// The reverse of Replace: copies the texture into a staging buffer and returns tightly packed rows
// with no padding. An empty vector means failure. The bytes are read as soon as SubmitImmediately
// returns, so this depends on the copy having finished by then.
std::vector<std::uint8_t> Texture::ReadBack()
{
    const std::uint64_t packedRow = static_cast<std::uint64_t>(impl_->width) * BytesPerPixel(impl_->format);
    auto staging = Buffer::Create(impl_->device, packedRow * impl_->height, true);
    if (!staging)
    {
        return {};
    }
    auto self = std::shared_ptr<Texture>(std::shared_ptr<Texture>(), this);
    if (!SubmitImmediately(impl_->device, [&](CommandBuffer& commandBuffer) {
            commandBuffer.CopyTextureToBuffer(self, Region{0, 0, impl_->width, impl_->height}, staging, 0,
                                              static_cast<std::uint32_t>(packedRow));
        }))
    {
        return {};
    }
    // Uses the computed length instead of staging->Size(), which may be larger because it reports
    // the allocation size.
    return std::vector<std::uint8_t>(staging->Contents(), staging->Contents() + packedRow * impl_->height);
}

// ---- buffers

Buffer::Buffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Buffer::~Buffer() = default;

// The buffer goes before the memory it is bound to. Members are destroyed after this body, so for
// an imported buffer memoryOwner still holds the host memory while Vulkan lets go of it.
Buffer::Impl::~Impl()
{
    Device::Impl& owner = device->Internal();
    vkDestroyBuffer(owner.device, buffer, nullptr);
    // Memory obtained from owner.Allocate goes back through owner.Free. Import clears the flag
    // because it allocates by itself, so its memory is released directly.
    if (counted)
    {
        owner.Free(memory, size);
    }
    else if (memory != VK_NULL_HANDLE)
    {
        vkFreeMemory(owner.device, memory, nullptr);
    }
}

namespace
{

// Gives created and imported buffers the same broad set of usages. The next pointer lets Import
// chain its external memory description; null means the creation failed.
VkBuffer MakeBuffer(VkDevice device, std::uint64_t size, const void* next = nullptr)
{
    VkBufferCreateInfo create{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, next};
    create.size = size;
    create.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                   VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                   VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (vkCreateBuffer(device, &create, nullptr, &buffer) != VK_SUCCESS)
    {
        return VK_NULL_HANDLE;
    }
    return buffer;
}

} // namespace

// Allocates either CPU-mapped or device-local memory. A zero size is refused, as Vulkan does not
// allow empty buffers.
std::shared_ptr<Buffer> Buffer::Create(const std::shared_ptr<Device>& device, std::uint64_t size, bool hostVisible)
{
    if (!device || size == 0)
    {
        return nullptr;
    }
    Device::Impl& owner = device->Internal();
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->buffer = MakeBuffer(owner.device, size);
    if (impl->buffer == VK_NULL_HANDLE)
    {
        return nullptr;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(owner.device, impl->buffer, &requirements);
    // Coherent memory is requested so that CPU writes reach the GPU, and GPU results reach the
    // CPU, without explicit flush or invalidate calls; Replace and ReadBack make none.
    impl->memory = owner.Allocate(requirements, hostVisible ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                  VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                                            : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (impl->memory == VK_NULL_HANDLE)
    {
        return nullptr;
    }
    // The driver may round the size up, so Size() can report more than was requested. Free
    // receives this same figure.
    impl->size = requirements.size;
    vkBindBufferMemory(owner.device, impl->buffer, impl->memory, 0);
    if (hostVisible)
    {
        void* mapped = nullptr;
        // The mapping lasts for the buffer's whole life. No unmap is needed, since freeing the
        // memory ends it.
        if (vkMapMemory(owner.device, impl->memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
        {
            return nullptr;
        }
        impl->mapped = static_cast<std::uint8_t*>(mapped);
    }
    return std::shared_ptr<Buffer>(new Buffer(std::move(impl)));
}

// Wraps existing host memory as a buffer without copying, so the CPU and GPU work on the same
// bytes. memoryOwner is stored to keep that memory alive; if it is empty, the caller has to
// guarantee this.
std::shared_ptr<Buffer> Buffer::Import(const std::shared_ptr<Device>& device, void* memory, std::uint64_t size,
                                       std::shared_ptr<const void> memoryOwner)
{
    if (!device || memory == nullptr || size == 0)
    {
        return nullptr;
    }
    Device::Impl& owner = device->Internal();
    const std::uint64_t alignment = owner.hostImportAlignment;
    // Both the address and the length must be multiples of the import alignment. If that were
    // 4096, a length of 8192 would pass and 6000 would be refused. Nothing is rounded for the
    // caller.
    if (reinterpret_cast<std::uintptr_t>(memory) % alignment != 0 || size % alignment != 0 ||
        owner.hostPointerProperties == nullptr)
    {
        return nullptr;
    }
    VkMemoryHostPointerPropertiesEXT pointer{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
    if (owner.hostPointerProperties(owner.device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, memory,
                                    &pointer) != VK_SUCCESS)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->memoryOwner = std::move(memoryOwner);
    impl->device = device;
    impl->counted = false;
    VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
    external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    impl->buffer = MakeBuffer(owner.device, size, &external);
    if (impl->buffer == VK_NULL_HANDLE)
    {
        return nullptr;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(owner.device, impl->buffer, &requirements);
    // The memory type must suit both the buffer and this particular host pointer, so only the bits
    // set in both masks remain.
    requirements.memoryTypeBits &= pointer.memoryTypeBits;
    requirements.size = size;
    VkImportMemoryHostPointerInfoEXT import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
    import.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    import.pHostPointer = memory;
    // A negative result means no type in the combined mask is host-visible, and the import is
    // refused.
    const int type = owner.MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (type < 0)
    {
        return nullptr;
    }
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, &import};
    allocate.allocationSize = size;
    allocate.memoryTypeIndex = static_cast<std::uint32_t>(type);
    if (vkAllocateMemory(owner.device, &allocate, nullptr, &impl->memory) != VK_SUCCESS)
    {
        impl->memory = VK_NULL_HANDLE;
        return nullptr;
    }
    owner.allocations.fetch_add(1, std::memory_order_relaxed);
    impl->size = size;
    // The caller's pointer already addresses the contents, so no vkMapMemory call is needed.
    impl->mapped = static_cast<std::uint8_t*>(memory);
    vkBindBufferMemory(owner.device, impl->buffer, impl->memory, 0);
    return std::shared_ptr<Buffer>(new Buffer(std::move(impl)));
}

std::uint64_t Buffer::Size() const noexcept
{
    return impl_->size;
}

// Null for a buffer created without hostVisible, as only the mapped and imported paths set the
// pointer.
std::uint8_t* Buffer::Contents() noexcept
{
    return impl_->mapped;
}

// ---- events

SharedEvent::SharedEvent(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SharedEvent::~SharedEvent() = default;

SharedEvent::Impl::~Impl()
{
    if (handle != 0)
    {
        EventHandles().Remove(handle);
    }
    vkDestroySemaphore(device->Internal().device, semaphore, nullptr);
}

// Backs the event with a timeline semaphore, a 64-bit counter that only goes up. The zeroed type
// structure makes it start at 0.
std::shared_ptr<SharedEvent> SharedEvent::Create(const std::shared_ptr<Device>& device)
{
    if (!device)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo create{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &type};
    if (vkCreateSemaphore(device->Internal().device, &create, nullptr, &impl->semaphore) != VK_SUCCESS)
    {
        impl->semaphore = VK_NULL_HANDLE;
        return nullptr;
    }
    return std::shared_ptr<SharedEvent>(new SharedEvent(std::move(impl)));
}

std::uint64_t SharedEvent::SignaledValue() const
{
    std::uint64_t value = 0;
    vkGetSemaphoreCounterValue(impl_->device->Internal().device, impl_->semaphore, &value);
    return value;
}

// Raises the counter from the CPU. Vulkan requires a signalled value to be greater than the
// current one, so others are dropped: with the counter at 5, Signal(3) and Signal(5) do nothing
// and Signal(6) moves it to 6.
void SharedEvent::Signal(std::uint64_t value)
{
    if (value <= SignaledValue())
    {
        return;
    }
    VkSemaphoreSignalInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO};
    signal.semaphore = impl_->semaphore;
    signal.value = value;
    vkSignalSemaphore(impl_->device->Internal().device, &signal);
}

// Succeeds once the counter is at or beyond value, so waiting for 4 when it is already 6 returns
// at once. False covers both a timeout and a device error. A timeout of 0 only polls.
bool SharedEvent::WaitForValue(std::uint64_t value, std::uint64_t timeoutNanoseconds) const
{
    VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wait.semaphoreCount = 1;
    wait.pSemaphores = &impl_->semaphore;
    wait.pValues = &value;
    return vkWaitSemaphores(impl_->device->Internal().device, &wait, timeoutNanoseconds) == VK_SUCCESS;
}

// Works as Texture::Handle does, under the same mutex but with the event registry, so a texture
// handle and an event handle are not interchangeable.
std::uint64_t SharedEvent::Handle()
{
    std::lock_guard guard(g_handleMutex);
    if (impl_->handle == 0)
    {
        impl_->handle = EventHandles().Register(shared_from_this());
    }
    return impl_->handle;
}

std::shared_ptr<SharedEvent> SharedEvent::FromHandle(std::uint64_t handle)
{
    return handle == 0 ? nullptr : EventHandles().Find(handle);
}

const std::shared_ptr<Device>& SharedEvent::OwningDevice() const noexcept
{
    return impl_->device;
}

// ---- shader modules, samplers, pipelines

ShaderModule::ShaderModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ShaderModule::~ShaderModule() = default;
ShaderModule::Impl::~Impl()
{
    vkDestroyShaderModule(device->Internal().device, module, nullptr);
}

std::shared_ptr<ShaderModule> ShaderModule::Create(const std::shared_ptr<Device>& device,
                                                   std::span<const std::uint32_t> words)
{
    // A module starts with the SPIR-V magic number and a five-word header.
    if (!device || words.size() < 5 || words[0] != 0x07230203U)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    VkShaderModuleCreateInfo create{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants bytes here, not words: a bare five-word header counts as 20.
    create.codeSize = words.size() * sizeof(std::uint32_t);
    create.pCode = words.data();
    if (vkCreateShaderModule(device->Internal().device, &create, nullptr, &impl->module) != VK_SUCCESS)
    {
        impl->module = VK_NULL_HANDLE;
        return nullptr;
    }
    return std::shared_ptr<ShaderModule>(new ShaderModule(std::move(impl)));
}

Sampler::Sampler(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sampler::~Sampler() = default;
Sampler::Impl::~Impl()
{
    vkDestroySampler(device->Internal().device, sampler, nullptr);
}

namespace
{

// Shared by both sampler factories. It returns a bare Impl for them to wrap, or null when the
// device is missing or creation fails.
std::unique_ptr<Sampler::Impl> MakeClampSampler(const std::shared_ptr<Device>& device, VkFilter filter,
                                                VkSamplerMipmapMode mipmap)
{
    if (!device)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Sampler::Impl>();
    impl->device = device;
    VkSamplerCreateInfo create{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    create.magFilter = filter;
    create.minFilter = filter;
    create.mipmapMode = mipmap;
    create.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    create.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    create.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    // A zeroed maxLod would hold sampling to the base level; this removes the upper limit.
    create.maxLod = VK_LOD_CLAMP_NONE;
    if (vkCreateSampler(device->Internal().device, &create, nullptr, &impl->sampler) != VK_SUCCESS)
    {
        impl->sampler = VK_NULL_HANDLE;
        return nullptr;
    }
    return impl;
}

} // namespace

std::shared_ptr<Sampler> Sampler::CreateLinearClamp(const std::shared_ptr<Device>& device)
{
    auto impl = MakeClampSampler(device, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    return impl ? std::shared_ptr<Sampler>(new Sampler(std::move(impl))) : nullptr;
}

std::shared_ptr<Sampler> Sampler::CreateNearestClamp(const std::shared_ptr<Device>& device)
{
    auto impl = MakeClampSampler(device, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST);
    return impl ? std::shared_ptr<Sampler>(new Sampler(std::move(impl))) : nullptr;
}

Pipeline::Pipeline(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Pipeline::~Pipeline() = default;
// Vulkan forbids destroying a pipeline that pending work still uses, and there is no wait here, so
// references must last until that work is done.
Pipeline::Impl::~Impl()
{
    vkDestroyPipeline(device->Internal().device, pipeline, nullptr);
}

namespace
{

// Together with the operation overload, translates a BlendState for Pipeline::Create. SourceAlpha
// with OneMinusSourceAlpha and Add, for instance, gives 0.25 * source + 0.75 * destination at a
// source alpha of 0.25.
VkBlendFactor ToVk(BlendFactor factor)
{
    switch (factor)
    {
    case BlendFactor::Zero:
        return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One:
        return VK_BLEND_FACTOR_ONE;
    case BlendFactor::SourceAlpha:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSourceAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationColor:
        return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDestinationColor:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    // The constant is not baked into the pipeline. Blend constants are dynamic state, so they must
    // be set on the command buffer before drawing with this factor.
    case BlendFactor::BlendColor:
        return VK_BLEND_FACTOR_CONSTANT_COLOR;
    }
    // Reached only by a value outside the cases above.
    return VK_BLEND_FACTOR_ONE;
}

// Vulkan ignores the blend factors for Min and Max, so those set beside them have no effect.
VkBlendOp ToVk(BlendOperation operation)
{
    switch (operation)
    {
    case BlendOperation::Add:
        return VK_BLEND_OP_ADD;
    case BlendOperation::ReverseSubtract:
        return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min:
        return VK_BLEND_OP_MIN;
    case BlendOperation::Max:
        return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

} // namespace

// Builds a pipeline for one colour target of the given format, using the device's shared layout
// and cache. The create structures point at locals, including vkFormat, so those must stay in
// scope until vkCreateGraphicsPipelines returns. The shader modules are needed only during
// creation and are not retained.
std::shared_ptr<Pipeline> Pipeline::Create(const std::shared_ptr<Device>& device, const ShaderModule& vertex,
                                           const ShaderModule& fragment, std::uint32_t specialization,
                                           std::uint32_t format, const BlendState& blend)
{
    const VkFormat vkFormat = ToVkFormat(format);
    if (!device || vkFormat == VK_FORMAT_UNDEFINED)
    {
        return nullptr;
    }
    Device::Impl& owner = device->Internal();
    // Maps constant id 0 to the 32-bit specialization value. Only the fragment stage receives it,
    // so one module can yield several variants while the vertex shader keeps its defaults.
    VkSpecializationMapEntry entry{0, 0, sizeof(std::uint32_t)};
    VkSpecializationInfo specializationInfo{1, &entry, sizeof(std::uint32_t), &specialization};
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = const_cast<ShaderModule&>(vertex).Internal().module;
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = const_cast<ShaderModule&>(fragment).Internal().module;
    stages[1].pName = "main";
    stages[1].pSpecializationInfo = &specializationInfo;

    // A vertex is 16 bytes: two floats at offset 0 for location 0 and two at offset 8 for location
    // 1. Vertex data and shader inputs have to match this layout.
    VkVertexInputBindingDescription binding{0, 16, VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attributes[2]{{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                    {1, 0, VK_FORMAT_R32G32_SFLOAT, 8}};
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    input.vertexBindingDescriptionCount = 1;
    input.pVertexBindingDescriptions = &binding;
    input.vertexAttributeDescriptionCount = 2;
    input.pVertexAttributeDescriptions = attributes;
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // Topology is also dynamic, but this value still fixes the class: unless the device lifts that
    // restriction, draws may switch only to another triangle topology.
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here. The rectangles are dynamic and must be set on the command
    // buffer before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0F;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState attachment{};
    attachment.blendEnable = blend.enabled ? VK_TRUE : VK_FALSE;
    attachment.srcColorBlendFactor = ToVk(blend.sourceColor);
    attachment.dstColorBlendFactor = ToVk(blend.destinationColor);
    attachment.colorBlendOp = ToVk(blend.colorOperation);
    attachment.srcAlphaBlendFactor = ToVk(blend.sourceAlpha);
    attachment.dstAlphaBlendFactor = ToVk(blend.destinationAlpha);
    attachment.alphaBlendOp = ToVk(blend.alphaOperation);
    attachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.attachmentCount = 1;
    colorBlend.pAttachments = &attachment;
    const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                       VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    // Must equal the number of entries in dynamics; a state left out of the count would be taken
    // from the static structures instead.
    dynamic.dynamicStateCount = 4;
    dynamic.pDynamicStates = dynamics;
    // Chained in place of a render pass: the pipeline is for dynamic rendering, and the colour
    // attachment it draws to must have this same format.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &vkFormat;

    VkGraphicsPipelineCreateInfo create{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
    create.stageCount = 2;
    create.pStages = stages;
    create.pVertexInputState = &input;
    create.pInputAssemblyState = &assembly;
    create.pViewportState = &viewport;
    create.pRasterizationState = &raster;
    create.pMultisampleState = &multisample;
    create.pColorBlendState = &colorBlend;
    create.pDynamicState = &dynamic;
    create.layout = owner.pipelineLayout;
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    if (vkCreateGraphicsPipelines(owner.device, owner.pipelineCache, 1, &create, nullptr, &impl->pipeline) !=
        VK_SUCCESS)
    {
        impl->pipeline = VK_NULL_HANDLE;
        return nullptr;
    }
    return std::shared_ptr<Pipeline>(new Pipeline(std::move(impl)));
}

} // namespace Orvex::Platform::Gpu
