/*
 * Records GPU work into Vulkan command buffers and recycles them through their device. Create
 * takes a used Impl from the device's free list or makes one, with recording already begun. The
 * render, copy and lending calls append commands and keep the objects they are given alive through
 * Retain, while loose vertex and uniform bytes go into upload chunks. Commit closes the recording
 * and hands it to the device; Finish then runs the handlers, releases what was retained, gives the
 * chunks back and wakes waiters. Outside a lending span textures stay in the general layout, so a
 * global memory barrier is enough to order work.
 */
#include "platform-linux/gpu/GpuInternal.h"

#include "foundation/memory/RecyclingAllocator.h"

#include <cstring>
#include <thread>
#include <vector>

namespace Orvex::Platform::Gpu
{
namespace
{

// One upload has to fit in one chunk, so the largest upload and the chunk size are the same
// number.
constexpr VkDeviceSize kUploadChunkBytes = CommandBuffer::kMaximumUploadBytes;
// Vulkan lets no device demand more than 256 bytes for uniform buffer offsets, so offsets rounded
// to this are valid on every device.
constexpr VkDeviceSize kUploadAlignment = 256;

// The first mip level and the single first array layer, which is all the copies here address.
VkImageSubresourceLayers ColorLayers()
{
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
}

} // namespace

CommandBuffer::CommandBuffer(ConstructionKey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Moving the device out of the Impl also keeps the free list from owning its own device: a resting
// Impl that still held the reference would form a cycle, and the device would never be destroyed.
CommandBuffer::~CommandBuffer()
{
    // The device may go with the last reference held here: the command buffer is put
    // back (or destroyed) while it is still alive.
    const std::shared_ptr<Device> device = std::move(impl_->device);
    if (device && impl_->PrepareForReuse())
    {
        Device::Impl& owner = device->Internal();
        try
        {
            // Create reserved room for every Impl it made, so this push normally needs no
            // allocation. If it throws, impl_ still owns the object.
            std::lock_guard guard(owner.commandBufferMutex);
            owner.freeCommandBuffers.push_back(std::move(impl_));
        }
        catch (...)
        {
            // Without room in the free list it is destroyed below.
        }
    }
    // Does nothing after a successful push. Otherwise the Impl dies here, before the local device
    // reference goes at the end of the scope.
    impl_.reset();
}

// Goes through the raw device handle because ~CommandBuffer has already moved the shared reference
// out. Destroying the pool frees the command buffer allocated from it.
CommandBuffer::Impl::~Impl()
{
    vkDestroyFence(deviceHandle, fence, nullptr);
    vkDestroyQueryPool(deviceHandle, queries, nullptr);
    vkDestroyCommandPool(deviceHandle, pool, nullptr);
}

// Brings the CPU-side state back to that of a new Impl and returns false when the Impl must not be
// recycled. The submitted flag is deliberately left alone: ResetVulkanObjects reads it later to
// learn whether the fence needs a reset.
bool CommandBuffer::Impl::PrepareForReuse() noexcept
{
    // No Vulkan call here: the last reference often goes on the completion thread, also
    // while the process exits; the Vulkan objects are reset when the buffer is taken again.
    const std::uint32_t state = status.load();
    // A buffer that was never committed has nothing running and can be recycled at once. A
    // committed one qualifies only after Finish has set done, the last thing it does under the
    // mutex.
    if (state != kCommandBufferNotEnqueued && !done)
    {
        return false;
    }
    status = kCommandBufferNotEnqueued;
    error = 0;
    immediate = false;
    gpuStart = 0;
    gpuEnd = 0;
    done = false;
    // Dropping these can run destructors of captured or retained objects; the caller holds a
    // device reference across this call for that reason.
    handlers.clear();
    retained.clear();
    runningHandlers.clear();
    releasing.clear();
    // A command buffer that was never committed still holds its upload chunks.
    uploadChunks.clear();
    uploadOffset = 0;
    waits.clear();
    signals.clear();
    rendering = false;
    for (auto& texture : textures)
    {
        texture.reset();
    }
    sampler.reset();
    uniforms[0] = uniforms[1] = VkDescriptorBufferInfo{};
    hasUniform[0] = hasUniform[1] = false;
    return true;
}

// Second half of recycling, run by Create on the thread that takes the buffer. Resetting the pool
// returns its one command buffer to the initial state, even when its recording was never ended. On
// failure Create throws the Impl away and builds another.
bool CommandBuffer::Impl::ResetVulkanObjects() noexcept
{
    if (vkResetCommandPool(deviceHandle, pool, 0) != VK_SUCCESS ||
        (submitted && vkResetFences(deviceHandle, 1, &fence) != VK_SUCCESS))
    {
        return false;
    }
    submitted = false;
    return true;
}

// Opens the recording and writes the start timestamp into query 0; Commit writes the end into
// query 1. Queries must be reset before they are written, so the reset comes first, and it is
// recorded here because it is not allowed inside rendering.
void CommandBuffer::Impl::BeginRecording() noexcept
{
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(buffer, &begin);
    vkCmdResetQueryPool(buffer, queries, 0, 2);
    vkCmdWriteTimestamp2(buffer, VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT, queries, 0);
}

// Returns a command buffer that is already recording, or null without a device or when a Vulkan
// object cannot be made. Each Impl has its own command pool, since a pool may not be used from two
// threads at once; this way different command buffers can be recorded in parallel.
std::shared_ptr<CommandBuffer> CommandBuffer::Create(const std::shared_ptr<Device>& device)
{
    if (!device)
    {
        return nullptr;
    }
    Device::Impl& owner = device->Internal();
    std::unique_ptr<Impl> impl;
    {
        // The lock covers just the list; the Vulkan reset below runs outside it, on an Impl that
        // no one else can reach any more.
        std::lock_guard guard(owner.commandBufferMutex);
        if (!owner.freeCommandBuffers.empty())
        {
            impl = std::move(owner.freeCommandBuffers.back());
            owner.freeCommandBuffers.pop_back();
        }
    }
    if (impl && !impl->ResetVulkanObjects())
    {
        // Destroyed here; a new one is made below.
        impl.reset();
    }
    if (impl)
    {
        // ~CommandBuffer took the device reference away before the Impl went to rest, so it is set
        // again before anything is recorded.
        impl->device = device;
        impl->BeginRecording();
        return std::allocate_shared<CommandBuffer>(Native::Core::Memory::RecyclingAllocator<CommandBuffer>{},
                                                   ConstructionKey{}, std::move(impl));
    }
    impl = std::make_unique<Impl>();
    {
        std::lock_guard guard(owner.commandBufferMutex);
        // Grows the free list's capacity now, where an exception can still reach the caller, so
        // that the destructor can put the Impl back without allocating. With three made, there is
        // room for three even if all of them rest at once.
        owner.freeCommandBuffers.reserve(++owner.commandBuffersMade);
    }
    // Set before the first call that can fail: the early returns below destroy the Impl, and its
    // destructor needs this handle.
    impl->deviceHandle = owner.device;
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = owner.queueFamily;
    VkQueryPoolCreateInfo queries{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    queries.queryType = VK_QUERY_TYPE_TIMESTAMP;
    // One timestamp for the start and one for the end.
    queries.queryCount = 2;
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateCommandPool(owner.device, &pool, nullptr, &impl->pool) != VK_SUCCESS ||
        vkCreateQueryPool(owner.device, &queries, nullptr, &impl->queries) != VK_SUCCESS ||
        vkCreateFence(owner.device, &fence, nullptr, &impl->fence) != VK_SUCCESS)
    {
        return nullptr;
    }
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = impl->pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(owner.device, &allocate, &impl->buffer) != VK_SUCCESS)
    {
        return nullptr;
    }
    impl->device = device;
    impl->BeginRecording();
    return std::allocate_shared<CommandBuffer>(Native::Core::Memory::RecyclingAllocator<CommandBuffer>{},
                                               ConstructionKey{}, std::move(impl));
}

std::uint32_t CommandBuffer::Status() const noexcept
{
    return impl_->status.load();
}

std::uint32_t CommandBuffer::Error() const noexcept
{
    return impl_->error.load();
}

const std::shared_ptr<Device>& CommandBuffer::OwningDevice() const noexcept
{
    return impl_->device;
}

// Handlers run in the order they were added. They have to be added before Commit, because Finish
// takes the list once. The mutex guards the list against that swap.
void CommandBuffer::AddCompletedHandler(CompletedHandler handler)
{
    std::lock_guard guard(impl_->mutex);
    impl_->handlers.push_back(std::move(handler));
}

// Keeps an object alive until the GPU is done with it: Finish drops the reference after the
// completed handlers ran, so handlers can still use what was retained.
void CommandBuffer::Retain(std::shared_ptr<const void> object)
{
    std::lock_guard guard(impl_->mutex);
    impl_->retained.push_back(std::move(object));
}

void CommandBuffer::Impl::Barrier()
{
    // The ordering Metal's hazard tracking gives: everything before completes before
    // anything after reads or writes.
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    // Only writes need to be made visible. For a write after a read, the execution order given by
    // the stage masks is enough.
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(buffer, &dependency);
    // The device's counters are plain statistics that order nothing, hence the relaxed increments
    // here and below.
    device->Internal().barriers.fetch_add(1, std::memory_order_relaxed);
}

// Copies bytes into host-visible chunk memory at record time, so the caller may free them on
// return, and reports the buffer and offset to bind. Returns false when the data exceeds a chunk
// or no chunk can be made. The chunks stay with this command buffer until Finish, because the GPU
// reads them after Commit.
bool CommandBuffer::Impl::Upload(std::span<const std::uint8_t> bytes, VkBuffer& target, VkDeviceSize& offset)
{
    // Empty or tiny input still takes 16 bytes, so there is a nonempty range to bind. The rest is
    // zeroed below, as a recycled chunk holds old data.
    const VkDeviceSize size = std::max<VkDeviceSize>(bytes.size(), 16);
    if (size > kUploadChunkBytes)
    {
        return false;
    }
    // The rest of the current chunk is abandoned when the data does not fit. uploadOffset has no
    // meaning while the list is empty, so Finish need not reset it.
    if (uploadChunks.empty() || uploadOffset + size > kUploadChunkBytes)
    {
        std::shared_ptr<Buffer> chunk;
        Device::Impl& owner = device->Internal();
        {
            std::lock_guard guard(owner.uploadMutex);
            if (!owner.freeUploadChunks.empty())
            {
                chunk = std::move(owner.freeUploadChunks.back());
                owner.freeUploadChunks.pop_back();
            }
        }
        if (!chunk)
        {
            // Chunks hold the device without owning it: they may rest in its free list.
            chunk = Buffer::Create(std::shared_ptr<Device>(std::shared_ptr<Device>(), device.get()),
                                   kUploadChunkBytes, true);
            std::lock_guard guard(owner.uploadMutex);
            // As with the command buffers, this makes room for every chunk ever made, so that
            // Finish can return them without allocating.
            owner.freeUploadChunks.reserve(++owner.uploadChunksMade);
        }
        if (!chunk)
        {
            return false;
        }
        uploadChunks.push_back(std::move(chunk));
        uploadOffset = 0;
    }
    Buffer& chunk = *uploadChunks.back();
    std::memset(chunk.Contents() + uploadOffset, 0, size);
    if (!bytes.empty())
    {
        std::memcpy(chunk.Contents() + uploadOffset, bytes.data(), bytes.size());
    }
    target = chunk.Internal().buffer;
    offset = uploadOffset;
    // Rounds the next start up to the alignment: after 100 bytes at offset 0 it is (0 + 100 + 255)
    // / 256 * 256 = 256, and after 300 bytes it is 512. An end that is already aligned stays where
    // it is.
    uploadOffset = (uploadOffset + size + kUploadAlignment - 1) / kUploadAlignment * kUploadAlignment;
    return true;
}

namespace
{

// One layout change of every texture (each once), ordered after and before all other work.
void ChangeLayouts(VkCommandBuffer buffer, std::span<const std::shared_ptr<Texture>> reads,
                   const std::shared_ptr<Texture>& written, bool lending)
{
    // Room for all reads and the written texture, so adding does not reallocate.
    std::vector<VkImageMemoryBarrier2> barriers;
    barriers.reserve(reads.size() + 1);
    const auto add = [&](const std::shared_ptr<Texture>& texture, VkImageLayout lent)
    {
        if (!texture)
        {
            return;
        }
        const VkImage image = reinterpret_cast<VkImage>(texture->NativeImage());
        // Two layout changes of one image in the same barrier call would contradict each other, so
        // the first one added wins. The lists are short enough for a linear search.
        for (const VkImageMemoryBarrier2& existing : barriers)
        {
            if (existing.image == image)
            {
                return;
            }
        }
        VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        // Lending goes from the general layout to the lent one and taking back goes the other way.
        // A read texture changes from GENERAL to SHADER_READ_ONLY_OPTIMAL and later back; the old
        // layout has to match the real one, or the contents may be lost.
        barrier.oldLayout = lending ? VK_IMAGE_LAYOUT_GENERAL : lent;
        barrier.newLayout = lending ? lent : VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        barriers.push_back(barrier);
    };
    // Added first so that a texture which is both written and read gets the attachment layout.
    // Both directions use this order and therefore agree on the layout.
    add(written, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    for (const std::shared_ptr<Texture>& texture : reads)
    {
        add(texture, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = static_cast<std::uint32_t>(barriers.size());
    dependency.pImageMemoryBarriers = barriers.data();
    vkCmdPipelineBarrier2(buffer, &dependency);
}

} // namespace

// The raw VkCommandBuffer. Commands recorded through it land in the same stream, after what was
// recorded so far.
void* CommandBuffer::NativeHandle() const noexcept
{
    return reinterpret_cast<void*>(impl_->buffer);
}

// Puts the textures into the layouts that optimal-layout users expect: shader read for the reads,
// color attachment for the written one. The other methods here assume the general layout, so they
// must not touch these textures until EndLending.
void CommandBuffer::BeginLending(std::span<const std::shared_ptr<Texture>> reads,
                                 const std::shared_ptr<Texture>& written)
{
    for (const std::shared_ptr<Texture>& texture : reads)
    {
        Retain(texture);
    }
    Retain(written);
    ChangeLayouts(impl_->buffer, reads, written, true);
    impl_->device->Internal().barriers.fetch_add(1, std::memory_order_relaxed);
}

// Needs the same textures as BeginLending, since the old layout is worked out from the list a
// texture is in. Nothing is retained again: the references from BeginLending last until Finish.
void CommandBuffer::EndLending(std::span<const std::shared_ptr<Texture>> reads,
                               const std::shared_ptr<Texture>& written)
{
    ChangeLayouts(impl_->buffer, reads, written, false);
    impl_->device->Internal().barriers.fetch_add(1, std::memory_order_relaxed);
}

// Starts a pass that clears the whole target. Bindings do not carry over from an earlier pass:
// textures, sampler and uniforms are forgotten, the scissor covers the target and the blend
// constants are one. The viewport is left to the caller.
void CommandBuffer::BeginRendering(const std::shared_ptr<Texture>& target, const std::array<float, 4>& clearColor)
{
    Impl& impl = *impl_;
    Retain(target);
    // Has to come before rendering begins, because a general barrier like this is not allowed
    // inside it.
    impl.Barrier();
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = target->Internal().view;
    color.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    std::memcpy(color.clearValue.color.float32, clearColor.data(), sizeof(float) * 4);
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, {target->Width(), target->Height()}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    vkCmdBeginRendering(impl.buffer, &rendering);
    impl.device->Internal().renderPasses.fetch_add(1, std::memory_order_relaxed);
    impl.rendering = true;
    for (auto& texture : impl.textures)
    {
        texture.reset();
    }
    impl.sampler.reset();
    impl.hasUniform[0] = impl.hasUniform[1] = false;
    const VkRect2D scissor{{0, 0}, {target->Width(), target->Height()}};
    vkCmdSetScissor(impl.buffer, 0, 1, &scissor);
    const float blend[4]{1, 1, 1, 1};
    vkCmdSetBlendConstants(impl.buffer, blend);
}

void CommandBuffer::SetViewport(float x, float y, float width, float height)
{
    const VkViewport viewport{x, y, width, height, 0.0F, 1.0F};
    vkCmdSetViewport(impl_->buffer, 0, 1, &viewport);
}

void CommandBuffer::SetPipeline(const std::shared_ptr<Pipeline>& pipeline)
{
    Retain(pipeline);
    vkCmdBindPipeline(impl_->buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->Internal().pipeline);
}

// Binds a copy of the bytes as vertex buffer 0. On false nothing was bound and the earlier vertex
// buffer stays in effect.
bool CommandBuffer::SetVertexBytes(std::span<const std::uint8_t> bytes)
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    if (!impl_->Upload(bytes, buffer, offset))
    {
        return false;
    }
    vkCmdBindVertexBuffers(impl_->buffer, 0, 1, &buffer, &offset);
    return true;
}

void CommandBuffer::SetVertexBuffer(const std::shared_ptr<Buffer>& buffer)
{
    Retain(buffer);
    VkBuffer handle = buffer->Internal().buffer;
    const VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(impl_->buffer, 0, 1, &handle, &offset);
}

// Remembers a uniform block for later draws; Draw binds index 0 at binding 3 and index 1 at
// binding 4. Other indices are refused.
bool CommandBuffer::SetUniformBytes(std::uint32_t index, std::span<const std::uint8_t> bytes)
{
    if (index > 1)
    {
        return false;
    }
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    if (!impl_->Upload(bytes, buffer, offset))
    {
        return false;
    }
    // The range repeats the minimum used by Upload, so a 4-byte block is bound as 16 bytes, the
    // last 12 of them zero.
    impl_->uniforms[index] = {buffer, offset, std::max<VkDeviceSize>(bytes.size(), 16)};
    impl_->hasUniform[index] = true;
    return true;
}

// Only stores the texture; Draw writes the descriptors. Indices from 3 up are ignored, and a null
// texture makes Draw use the placeholder.
void CommandBuffer::SetTexture(std::uint32_t index, const std::shared_ptr<Texture>& texture)
{
    if (index < 3)
    {
        Retain(texture);
        impl_->textures[index] = texture;
    }
}

void CommandBuffer::SetSampler(const std::shared_ptr<Sampler>& sampler)
{
    Retain(sampler);
    impl_->sampler = sampler;
}

void CommandBuffer::SetScissor(const Region& region)
{
    const VkRect2D scissor{{static_cast<std::int32_t>(region.x), static_cast<std::int32_t>(region.y)},
                           {region.width, region.height}};
    vkCmdSetScissor(impl_->buffer, 0, 1, &scissor);
}

void CommandBuffer::SetBlendConstant(float value)
{
    const float blend[4]{value, value, value, value};
    vkCmdSetBlendConstants(impl_->buffer, blend);
}

// Writes all five descriptors for every draw: three textures at bindings 0 to 2 and two uniform
// blocks at 3 and 4. Slots that were not set get placeholders, so the shader never meets an
// unwritten binding.
void CommandBuffer::Draw(std::uint32_t vertexCount, bool triangleList)
{
    Impl& impl = *impl_;
    Device::Impl& owner = impl.device->Internal();
    VkDescriptorImageInfo images[3]{};
    VkSampler sampler =
        impl.sampler ? impl.sampler->Internal().sampler : owner.placeholderSampler->Internal().sampler;
    for (int i = 0; i < 3; ++i)
    {
        const Texture* texture = impl.textures[i] ? impl.textures[i].get() : owner.placeholderTexture.get();
        images[i] = {sampler, const_cast<Texture*>(texture)->Internal().view, VK_IMAGE_LAYOUT_GENERAL};
    }
    for (int i = 0; i < 2; ++i)
    {
        // The zero block is remembered like one set by the caller, so later draws in the same pass
        // reuse it instead of uploading again. If the upload fails, the draw is skipped.
        if (!impl.hasUniform[i])
        {
            VkBuffer buffer = VK_NULL_HANDLE;
            VkDeviceSize offset = 0;
            static const std::uint8_t zeros[256]{};
            if (!impl.Upload(zeros, buffer, offset))
            {
                return;
            }
            impl.uniforms[i] = {buffer, offset, 256};
            impl.hasUniform[i] = true;
        }
    }
    VkWriteDescriptorSet writes[5]{};
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[i].dstBinding = i;
        writes[i].descriptorCount = 1;
        if (i < 3)
        {
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[i].pImageInfo = &images[i];
        }
        else
        {
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            writes[i].pBufferInfo = &impl.uniforms[i - 3];
        }
    }
    // Push descriptors are stored in the command buffer itself, so there is no descriptor pool to
    // manage and an earlier draw keeps its own bindings.
    owner.pushDescriptorSet(impl.buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, owner.pipelineLayout, 0, 5, writes);
    vkCmdSetPrimitiveTopology(impl.buffer, triangleList ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST
                                                        : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
    vkCmdDraw(impl.buffer, vertexCount, 1, 0, 0);
    owner.draws.fetch_add(1, std::memory_order_relaxed);
}

// Does nothing when no pass is open, which lets Commit call it unconditionally. The barrier
// follows the end of the pass and makes the target's contents visible to later work.
void CommandBuffer::EndRendering()
{
    if (impl_->rendering)
    {
        vkCmdEndRendering(impl_->buffer);
        impl_->rendering = false;
        impl_->Barrier();
    }
}

// Copies texel for texel without scaling. The barriers on both sides order it against all other
// work, so callers need none of their own.
void CommandBuffer::CopyTexture(const std::shared_ptr<Texture>& source, const Region& sourceRegion,
                                const std::shared_ptr<Texture>& destination, std::uint32_t destinationX,
                                std::uint32_t destinationY)
{
    Retain(source);
    Retain(destination);
    impl_->Barrier();
    VkImageCopy copy{};
    copy.srcSubresource = ColorLayers();
    copy.srcOffset = {static_cast<std::int32_t>(sourceRegion.x), static_cast<std::int32_t>(sourceRegion.y), 0};
    copy.dstSubresource = ColorLayers();
    copy.dstOffset = {static_cast<std::int32_t>(destinationX), static_cast<std::int32_t>(destinationY), 0};
    copy.extent = {sourceRegion.width, sourceRegion.height, 1};
    vkCmdCopyImage(impl_->buffer, source->Internal().image, VK_IMAGE_LAYOUT_GENERAL, destination->Internal().image,
                   VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    impl_->Barrier();
}

void CommandBuffer::CopyBufferToTexture(const std::shared_ptr<Buffer>& source, std::uint64_t offset,
                                        std::uint32_t bytesPerRow, const std::shared_ptr<Texture>& destination,
                                        const Region& region)
{
    Retain(source);
    Retain(destination);
    impl_->Barrier();
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    // Vulkan counts the row length in texels: 1024 bytes per row at 4 bytes per pixel give 256.
    // The division drops a remainder, so bytesPerRow has to be a multiple of the pixel size. Zero
    // means tightly packed rows.
    copy.bufferRowLength = bytesPerRow / BytesPerPixel(destination->Format());
    copy.imageSubresource = ColorLayers();
    copy.imageOffset = {static_cast<std::int32_t>(region.x), static_cast<std::int32_t>(region.y), 0};
    copy.imageExtent = {region.width, region.height, 1};
    vkCmdCopyBufferToImage(impl_->buffer, source->Internal().buffer, destination->Internal().image,
                           VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    impl_->device->Internal().uploads.fetch_add(1, std::memory_order_relaxed);
    impl_->Barrier();
}

// Records a readback. The buffer holds the pixels only once the command buffer has completed, so
// the CPU has to wait for that before reading.
void CommandBuffer::CopyTextureToBuffer(const std::shared_ptr<Texture>& source, const Region& region,
                                        const std::shared_ptr<Buffer>& destination, std::uint64_t offset,
                                        std::uint32_t bytesPerRow)
{
    Retain(source);
    Retain(destination);
    impl_->device->Internal().readbacks.fetch_add(1, std::memory_order_relaxed);
    impl_->Barrier();
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.bufferRowLength = bytesPerRow / BytesPerPixel(source->Format());
    copy.imageSubresource = ColorLayers();
    copy.imageOffset = {static_cast<std::int32_t>(region.x), static_cast<std::int32_t>(region.y), 0};
    copy.imageExtent = {region.width, region.height, 1};
    vkCmdCopyImageToBuffer(impl_->buffer, source->Internal().image, VK_IMAGE_LAYOUT_GENERAL,
                           destination->Internal().buffer, 1, &copy);
    // Host reads after completion see the copy.
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    // The host stage must be named explicitly, as ALL_COMMANDS does not include it. A later GPU
    // use is covered by the barrier that the next copy or pass records first.
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(impl_->buffer, &dependency);
    impl_->device->Internal().barriers.fetch_add(1, std::memory_order_relaxed);
}

// Adds a semaphore wait to the submission, not to the command stream: it holds back the whole
// command buffer, wherever between the other calls it was made.
void CommandBuffer::WaitForEvent(const std::shared_ptr<SharedEvent>& event, std::uint64_t value)
{
    Retain(event);
    VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    wait.semaphore = event->Internal().semaphore;
    wait.value = value;
    wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    impl_->waits.push_back(wait);
}

// Counterpart of WaitForEvent: the event reaches the value after all commands of this buffer,
// including those recorded after this call.
void CommandBuffer::SignalEvent(const std::shared_ptr<SharedEvent>& event, std::uint64_t value)
{
    Retain(event);
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signal.semaphore = event->Internal().semaphore;
    signal.value = value;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    impl_->signals.push_back(signal);
}

// Ends the recording and submits it; a buffer whose status shows it was already committed is left
// alone. An open pass is closed first, because a command buffer may not end inside one, and the
// end timestamp comes last so that it covers everything.
void CommandBuffer::Commit()
{
    Impl& impl = *impl_;
    if (impl.status != kCommandBufferNotEnqueued)
    {
        return;
    }
    EndRendering();
    vkCmdWriteTimestamp2(impl.buffer, VK_PIPELINE_STAGE_2_BOTTOM_OF_PIPE_BIT, impl.queries, 1);
    vkEndCommandBuffer(impl.buffer);
    // The shared pointer lets the device keep this object alive even when the caller drops its own
    // reference.
    impl.device->Internal().Submit(shared_from_this());
}

// Returns at once for a buffer that was not committed, as nothing would ever wake the waiter.
// Otherwise it returns after Finish, so the handlers have run and the retained objects are
// released by then.
void CommandBuffer::WaitUntilCompleted()
{
    if (impl_->status == kCommandBufferNotEnqueued)
    {
        return;
    }
    std::unique_lock lock(impl_->mutex);
    // The completion thread finishes command buffers one after another: one that is not
    // done yet would finish only after the work that waits (an object released there
    // whose destructor waits for its device, say), so it returns at once instead.
    if (!impl_->done && impl_->device->Internal().completionThread.get_id() == std::this_thread::get_id())
    {
        return;
    }
    impl_->completed.wait(lock, [&] { return impl_->done; });
}

std::uint64_t CommandBuffer::GpuStartNanoseconds() const noexcept
{
    return impl_->gpuStart;
}

std::uint64_t CommandBuffer::GpuEndNanoseconds() const noexcept
{
    return impl_->gpuEnd;
}

// The steps are in a fixed order: handlers run while retained objects still live, then those are
// released and the chunks returned, and done is set last. Setting it earlier would let a waiter go
// on, or PrepareForReuse clear these lists, while they are in use.
void CommandBuffer::Impl::Finish(CommandBuffer& owner)
{
    {
        std::lock_guard guard(mutex);
        // Handlers run without the mutex, so they may call Retain or AddCompletedHandler on this
        // buffer without a deadlock. Swapping also keeps the vectors' storage for the next use.
        runningHandlers.swap(handlers);
    }
    for (CompletedHandler& handler : runningHandlers)
    {
        try
        {
            // An exception from one handler is dropped so that the others still run and waiters
            // are still woken.
            handler(owner);
        }
        catch (...)
        {
        }
    }
    runningHandlers.clear();
    {
        std::lock_guard guard(mutex);
        releasing.swap(retained);
    }
    // Destructors run here, outside the mutex, because they may call back into this command
    // buffer.
    releasing.clear();
    {
        // The upload ring's chunks are reused by later command buffers.
        Device::Impl& owningDevice = device->Internal();
        std::lock_guard guard(owningDevice.uploadMutex);
        for (auto& chunk : uploadChunks)
        {
            owningDevice.freeUploadChunks.push_back(std::move(chunk));
        }
        uploadChunks.clear();
    }
    {
        std::lock_guard guard(mutex);
        // Written under the mutex so that a waiter cannot miss it between testing the flag and
        // going to sleep.
        done = true;
    }
    completed.notify_all();
}

// Records, submits and waits in one call. True only when the work reached the completed status;
// false also when no command buffer could be made, and then record is not called.
bool SubmitImmediately(const std::shared_ptr<Device>& device, const std::function<void(CommandBuffer&)>& record)
{
    auto commandBuffer = CommandBuffer::Create(device);
    if (!commandBuffer)
    {
        return false;
    }
    record(*commandBuffer);
    commandBuffer->Internal().immediate = true;
    commandBuffer->Commit();
    commandBuffer->WaitUntilCompleted();
    return commandBuffer->Status() == kCommandBufferCompleted;
}

} // namespace Orvex::Platform::Gpu
