/*
 * Builds compute pipelines with one fixed interface and records their dispatches. Each pipeline
 * sees a sampled texture at binding 0, a storage buffer at binding 1 and one block of push
 * constants, so Dispatch can fill the interface without knowing the shader. Descriptors are pushed
 * into the command buffer and need no pool. Dispatch retains its objects and surrounds the work
 * with barriers, ending with one for CPU reads of the buffer.
 */
#include "platform-linux/gpu/GpuInternal.h"

#include <algorithm>

namespace Orvex::Platform::Gpu
{

ComputePipeline::ComputePipeline(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ComputePipeline::~ComputePipeline() = default;

// Also runs for a half-built Impl when Create fails, where the handles not yet made are null and
// Vulkan ignores them. The Impl's own device reference keeps the device alive up to here.
ComputePipeline::Impl::~Impl()
{
    VkDevice handle = device->Internal().device;
    vkDestroyPipeline(handle, pipeline, nullptr);
    vkDestroyPipelineLayout(handle, layout, nullptr);
    vkDestroyDescriptorSetLayout(handle, descriptorLayout, nullptr);
}

std::shared_ptr<ComputePipeline> ComputePipeline::Create(const std::shared_ptr<Device>& device,
                                                         const ShaderModule& module)
{
    if (!device)
    {
        return nullptr;
    }
    VkDevice handle = device->Internal().device;
    auto impl = std::make_unique<Impl>();
    // Set before anything can fail, because the destructor dereferences it.
    impl->device = device;
    VkDescriptorSetLayoutBinding bindings[2]{};
    bindings[0].binding = 0;
    bindings[0].descriptorCount = 1;
    bindings[0].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    bindings[0].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    bindings[1].binding = 1;
    bindings[1].descriptorCount = 1;
    bindings[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    bindings[1].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    VkDescriptorSetLayoutCreateInfo set{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // Required for pushing descriptors with this layout, as Dispatch does.
    set.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    set.bindingCount = 2;
    set.pBindings = bindings;
    if (vkCreateDescriptorSetLayout(handle, &set, nullptr, &impl->descriptorLayout) != VK_SUCCESS)
    {
        // Leaves a null handle for the destructor instead of whatever a failed call left there;
        // the two failures below do the same.
        impl->descriptorLayout = VK_NULL_HANDLE;
        return nullptr;
    }
    // The range has the maximum size for every shader and matches the full block that Dispatch
    // pushes.
    const VkPushConstantRange constants{VK_SHADER_STAGE_COMPUTE_BIT, 0, kMaximumConstantBytes};
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 1;
    layout.pSetLayouts = &impl->descriptorLayout;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &constants;
    if (vkCreatePipelineLayout(handle, &layout, nullptr, &impl->layout) != VK_SUCCESS)
    {
        impl->layout = VK_NULL_HANDLE;
        return nullptr;
    }
    VkComputePipelineCreateInfo create{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    create.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    create.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    // Vulkan needs the module only while the pipeline is being created, so it is not retained.
    create.stage.module = const_cast<ShaderModule&>(module).Internal().module;
    create.stage.pName = "main";
    create.layout = impl->layout;
    if (vkCreateComputePipelines(handle, device->Internal().pipelineCache, 1, &create, nullptr, &impl->pipeline) !=
        VK_SUCCESS)
    {
        impl->pipeline = VK_NULL_HANDLE;
        return nullptr;
    }
    return std::shared_ptr<ComputePipeline>(new ComputePipeline(std::move(impl)));
}

// All checks come before the first recorded command, so false leaves the command buffer unchanged.
// Dispatching is not allowed inside rendering, and Vulkan handles are valid only on the device
// that made them, hence the comparisons. True means recorded, not executed.
bool CommandBuffer::Dispatch(const std::shared_ptr<ComputePipeline>& pipeline, std::span<const std::uint8_t> constants,
                             const std::shared_ptr<Texture>& texture, const std::shared_ptr<Buffer>& buffer,
                             std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ)
{
    Impl& impl = *impl_;
    if (impl.rendering || constants.size() > ComputePipeline::kMaximumConstantBytes || !pipeline || !texture ||
        !buffer || pipeline->Internal().device != impl.device || texture->OwningDevice() != impl.device ||
        buffer->Internal().device != impl.device)
    {
        return false;
    }
    Retain(pipeline);
    Retain(texture);
    Retain(buffer);
    Device::Impl& owner = impl.device->Internal();
    // Earlier writes to the texture or buffer must be finished and visible before the shader reads
    // them.
    impl.Barrier();
    const ComputePipeline::Impl& compute = pipeline->Internal();
    vkCmdBindPipeline(impl.buffer, VK_PIPELINE_BIND_POINT_COMPUTE, compute.pipeline);
    // The block is pushed whole: bytes the caller leaves out read as zero.
    std::uint8_t block[ComputePipeline::kMaximumConstantBytes]{};
    std::copy(constants.begin(), constants.end(), block);
    vkCmdPushConstants(impl.buffer, compute.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(block), block);
    // The binding combines image and sampler, but callers pass no sampler, so the device's
    // placeholder fills that half.
    const VkDescriptorImageInfo image{owner.placeholderSampler->Internal().sampler, texture->Internal().view,
                                      VK_IMAGE_LAYOUT_GENERAL};
    // The shader sees the whole buffer from offset 0.
    const VkDescriptorBufferInfo storage{buffer->Internal().buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet writes[2]{};
    writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[0].dstBinding = 0;
    writes[0].descriptorCount = 1;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    writes[0].pImageInfo = &image;
    writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[1].dstBinding = 1;
    writes[1].descriptorCount = 1;
    writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[1].pBufferInfo = &storage;
    owner.pushDescriptorSet(impl.buffer, VK_PIPELINE_BIND_POINT_COMPUTE, compute.layout, 0, 2, writes);
    vkCmdDispatch(impl.buffer, groupsX, groupsY, groupsZ);
    owner.dispatches.fetch_add(1, std::memory_order_relaxed);
    // Orders later GPU work after the shader's writes. It does not reach the CPU, since
    // ALL_COMMANDS leaves out the host stage, so a second barrier follows.
    impl.Barrier();
    // Host reads after completion see the buffer.
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(impl.buffer, &dependency);
    owner.barriers.fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace Orvex::Platform::Gpu
