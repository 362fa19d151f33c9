// A visual filter provider for the renderer tests that really draws: its filter
// "test_gpu_colour" records into the frame's command buffer a clear of its whole output
// to one known colour (RGBA 0.25, 0.5, 0.75, 1), through the Vulkan functions the native
// context lends. Its output size is the "width" and "height" parameters; with "fail" set
// processing fails; "source_a" names a source whose picture it may read. The exported gc_* values let a test see how it was driven.
#include "orvex/filter_provider/filter_provider.h"
#include "tests/core/providers/modules/provider_module_status.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <cstring>

// C linkage keeps the symbol name unmangled and default visibility exports it, so the entry point
// can be looked up by its plain name.
#define GC_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" { __attribute__((visibility("default"))) int gc_create_count = 0; }
extern "C" { __attribute__((visibility("default"))) int gc_update_count = 0; }
extern "C" { __attribute__((visibility("default"))) int gc_geometry_count = 0; }
extern "C" { __attribute__((visibility("default"))) int gc_process_count = 0; }
extern "C" { __attribute__((visibility("default"))) int gc_destroy_count = 0; }
// What the last processed frame carried.
extern "C" { __attribute__((visibility("default"))) unsigned gc_last_input_width = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned gc_last_input_height = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned gc_last_binding_count = 0; }
extern "C" { __attribute__((visibility("default"))) int gc_last_had_command_buffer = 0; }

namespace
{

// Returns the first match, or null when the id is absent. With a count of zero the array is not
// touched, and the result points into the caller's array, so it must not outlive it.
const OrvexFilterProviderParameterValue* Find(const OrvexFilterProviderParameterValue* values, uint64_t count,
                                              const char16_t* id)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (SameText(values[i].parameterId, id))
        {
            return &values[i];
        }
    }
    return nullptr;
}

// The fallback stands in only for a missing parameter. One that is present with the value 0 gives
// 0, not the fallback.
double NumberValue(const OrvexFilterProviderVisualInstanceConfig* config, const char16_t* id, double fallback)
{
    const OrvexFilterProviderParameterValue* value = Find(config->values, config->valueCount, id);
    return value != nullptr ? value->numberValue : fallback;
}

// A missing parameter counts as false, and a nonzero value as true.
bool FlagValue(const OrvexFilterProviderVisualInstanceConfig* config, const char16_t* id)
{
    const OrvexFilterProviderParameterValue* value = Find(config->values, config->valueCount, id);
    return value != nullptr && value->booleanValue != 0;
}

// The struct starts zeroed, so fields not set here read as zero. It keeps the given pointers,
// which must stay valid as long as the definition is used; the string literals passed below do.
OrvexFilterProviderParameterDefinition Definition(const char16_t* id, uint32_t kind, const char16_t* defaultText)
{
    OrvexFilterProviderParameterDefinition definition{};
    definition.size = sizeof(definition);
    definition.id = id;
    definition.label = id;
    definition.kind = kind;
    definition.defaultText = defaultText;
    definition.maximum = 100000.0;
    definition.step = 1.0;
    // Of the kinds used below, only 1, the width and height, is marked as bounded. The maximum and
    // step are filled in for the others too.
    definition.bounded = kind == 1 ? 1 : 0;
    return definition;
}

// The descriptor hands out a pointer to this array, so it needs static storage, and a new entry
// also needs the parameter count there raised. The default texts 8 and 4 agree with the fallbacks
// in Configure.
const OrvexFilterProviderParameterDefinition kParameters[] = {
    Definition(u"width", 1, u"8"),
    Definition(u"height", 1, u"4"),
    Definition(u"fail", 2, u"false"),
    Definition(u"source_a", 7, u""),
};

// The settings read from one configuration. CreateVisual puts one on the heap as the host's
// handle, while the geometry query uses a short-lived one on the stack.
struct Instance
{
    uint32_t width;
    uint32_t height;
    bool fail;
};

// Overwrites each field, so an update in which a parameter is missing returns to the default and
// does not keep the old value. The cast drops fractions: 7.9 becomes 7. The named source is not
// read here; ProcessVisual only counts the textures it receives.
void Configure(Instance& instance, const OrvexFilterProviderVisualInstanceConfig* config)
{
    instance.width = static_cast<uint32_t>(NumberValue(config, u"width", 8));
    instance.height = static_cast<uint32_t>(NumberValue(config, u"height", 4));
    instance.fail = FlagValue(config, u"fail");
}

OrvexFilterProviderStatus Probe(const OrvexFilterProviderHostContext*, OrvexFilterProviderProbeResult* result)
{
    result->providerId = u"test.gpu.colour";
    result->providerName = u"Test GPU colour";
    result->providerVersion = u"1";
    result->availability = Ok();
    return Ok();
}

uint64_t GetFilterCount()
{
    return 1;
}

// The caller sets the size before the call. It is checked first because the whole row is copied at
// the end, which would overrun a smaller struct.
OrvexFilterProviderStatus GetFilterDescriptor(uint64_t index, OrvexFilterProviderFilterDescriptor* descriptor)
{
    if (index != 0 || descriptor->size < sizeof(OrvexFilterProviderFilterDescriptor))
    {
        return Fail(5, u"No such filter.");
    }
    OrvexFilterProviderFilterDescriptor row{};
    row.size = sizeof(row);
    row.id = u"test_gpu_colour";
    row.displayName = u"Test GPU colour";
    row.category = u"Tests";
    row.description = u"Clears its output to one colour.";
    row.domain = 1;
    row.ownerKinds = 7;
    row.flags = 2;
    row.parameters = kParameters;
    row.parameterCount = 4;
    *descriptor = row;
    return Ok();
}

// The new object passes to the host as an opaque handle and lives until DestroyVisual receives it
// back.
OrvexFilterProviderStatus CreateVisual(const OrvexFilterProviderVisualInstanceConfig* config, void** instance)
{
    ++gc_create_count;
    auto* created = new Instance{};
    Configure(*created, config);
    *instance = created;
    return Ok();
}

// Changes the object in place, so the host's handle stays valid and the next processed frame uses
// the new size and flag.
OrvexFilterProviderStatus UpdateVisual(void* instance, const OrvexFilterProviderVisualInstanceConfig* config)
{
    ++gc_update_count;
    Configure(*static_cast<Instance*>(instance), config);
    return Ok();
}

// Gets no handle, so it works out the size from the configuration alone. Going through Configure
// keeps the answer equal to the render area an instance with the same settings will clear.
OrvexFilterProviderStatus GetVisualOutputGeometry(const OrvexFilterProviderVisualInstanceConfig* config,
                                                  OrvexFilterProviderVisualOutputGeometry* geometry)
{
    ++gc_geometry_count;
    Instance probe{};
    Configure(probe, config);
    geometry->outputWidth = probe.width;
    geometry->outputHeight = probe.height;
    return Ok();
}

OrvexFilterProviderStatus ProcessVisual(void* handle, const OrvexFilterProviderVisualFrame* frame)
{
    // The count and the frame values are recorded before any check, so a frame that fails still
    // shows up in them.
    ++gc_process_count;
    const Instance& instance = *static_cast<const Instance*>(handle);
    gc_last_input_width = frame->inputWidth;
    gc_last_input_height = frame->inputHeight;
    gc_last_binding_count = static_cast<unsigned>(frame->auxiliaryTextureCount);
    gc_last_had_command_buffer = frame->gpu.commandBuffer != nullptr ? 1 : 0;
    // Leaves before any GPU command is recorded, so a requested failure adds nothing to the
    // frame's command buffer.
    if (instance.fail)
    {
        return Fail(5, u"Test GPU colour failed.");
    }
    const OrvexNativeGpuVulkanInterop* interop = frame->gpu.interop;
    if (interop == nullptr || frame->gpu.commandBuffer == nullptr || frame->outputTextureView == nullptr)
    {
        return Fail(5, u"Test GPU colour has no command buffer.");
    }
    // With VK_NO_PROTOTYPES the header declares no Vulkan functions to link against. The lent
    // loader function finds vkGetDeviceProcAddr for the instance, and that in turn finds the two
    // rendering commands for the device.
    auto getInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(interop->getInstanceProcAddr);
    auto getDeviceProcAddr = reinterpret_cast<PFN_vkGetDeviceProcAddr>(
        getInstanceProcAddr(static_cast<VkInstance>(frame->gpu.instance), "vkGetDeviceProcAddr"));
    const auto device = static_cast<VkDevice>(frame->gpu.device);
    auto beginRendering = reinterpret_cast<PFN_vkCmdBeginRendering>(getDeviceProcAddr(device, "vkCmdBeginRendering"));
    auto endRendering = reinterpret_cast<PFN_vkCmdEndRendering>(getDeviceProcAddr(device, "vkCmdEndRendering"));
    // The lookup yields null for a command the device does not offer, and calling through it would
    // crash.
    if (beginRendering == nullptr || endRendering == nullptr)
    {
        return Fail(5, u"Test GPU colour found no rendering functions.");
    }
    // The output is lent in colour-attachment layout.
    VkRenderingAttachmentInfo colour{};
    colour.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    colour.imageView = static_cast<VkImageView>(frame->outputTextureView);
    colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // The clear on load is what does the drawing, and the store keeps its result once rendering
    // ends.
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Vulkan takes clear values in RGBA order whatever the byte order of the image. In a BGRA
    // target these become the bytes 191, 128, 64, 255.
    const float rgba[4] = {0.25F, 0.5F, 0.75F, 1.0F};
    std::memcpy(colour.clearValue.color.float32, rgba, sizeof(rgba));
    VkRenderingInfo rendering{};
    rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    // The clear touches only this area, so the size must match the output the host made from the
    // geometry query. It must not exceed the attachment either.
    rendering.renderArea = {{0, 0}, {instance.width, instance.height}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &colour;
    const auto commandBuffer = static_cast<VkCommandBuffer>(frame->gpu.commandBuffer);
    // No pipeline or draw call is needed between begin and end, because beginning the rendering
    // applies the clear. The commands are only recorded here; submitting the buffer is left to the
    // host.
    beginRendering(commandBuffer, &rendering);
    endRendering(commandBuffer);
    return Ok();
}

// The cast restores the type CreateVisual allocated, as deleting through a void pointer is
// undefined.
void DestroyVisual(void* instance)
{
    ++gc_destroy_count;
    delete static_cast<Instance*>(instance);
}

// There is nothing to release: instances are freed one by one in DestroyVisual, and the other data
// is static.
void Unload() {}

} // namespace

// The size is an input first, proving that the caller's table has room for the entries written
// below, and is then set to the size actually filled. The null test must come first, since the
// next one reads through the pointer.
GC_EXPORT OrvexFilterProviderStatus orvex_filter_provider_get_api(uint32_t apiVersion, OrvexFilterProviderApi* api)
{
    if (api == nullptr || api->size < sizeof(OrvexFilterProviderApi) || apiVersion != ORVEX_FILTER_PROVIDER_API_VERSION)
    {
        return Fail(5, u"Test GPU colour cannot serve this host.");
    }
    api->size = sizeof(OrvexFilterProviderApi);
    api->apiVersion = ORVEX_FILTER_PROVIDER_API_VERSION;
    api->probe = Probe;
    api->getFilterCount = GetFilterCount;
    api->getFilterDescriptor = GetFilterDescriptor;
    api->createVisual = CreateVisual;
    api->updateVisual = UpdateVisual;
    api->getVisualOutputGeometry = GetVisualOutputGeometry;
    api->processVisual = ProcessVisual;
    api->destroyVisual = DestroyVisual;
    api->unload = Unload;
    return Ok();
}
