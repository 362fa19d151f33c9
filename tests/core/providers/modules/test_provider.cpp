// A filter provider module for the registry tests, compiled once per scenario
// (-DTP_<scenario>). Plain C++ without exceptions across the interface and without
// thread-local destructors, so that closing the library really unmaps it. The
// exported tp_* values let a test see what the module was given and how often its
// Unload and Destroy callbacks ran.
#include "orvex/filter_provider/filter_provider.h"
#include "provider_module_status.h"

#include <cstring>

#if defined(TP_FACE_SCAN)
#include <vulkan/vulkan.h>
#endif

// C linkage keeps the symbol name unmangled so that it can be looked up by its plain name, and
// default visibility keeps it exported when the build hides symbols.
#define TP_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" { __attribute__((visibility("default"))) int tp_unload_count = 0; }
extern "C" { __attribute__((visibility("default"))) int tp_destroy_count = 0; }
extern "C" { __attribute__((visibility("default"))) int tp_create_count = 0; }
extern "C" { __attribute__((visibility("default"))) int tp_probe_count = 0; }
// What the last create or update received.
extern "C" { __attribute__((visibility("default"))) unsigned tp_last_value_count = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned tp_last_value_kinds[8] = {}; }
extern "C" { __attribute__((visibility("default"))) unsigned tp_last_latency = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned char tp_last_config[sizeof(OrvexFilterProviderVisualInstanceConfig)] = {}; }
extern "C" { __attribute__((visibility("default"))) unsigned char tp_last_frame[sizeof(OrvexFilterProviderVisualFrame)] = {}; }
extern "C" { __attribute__((visibility("default"))) unsigned char tp_last_binding[sizeof(OrvexFilterProviderVisualTextureBinding)] = {}; }
extern "C" { __attribute__((visibility("default"))) unsigned char tp_last_host[sizeof(OrvexFilterProviderHostContext)] = {}; }

// The face analysis script: how CreateFaceAnalysis answers (0 a session, 1 a
// failure that still leaves a handle, 2 success without a handle) and what
// ReadFaceAnalysis reports.
extern "C" { __attribute__((visibility("default"))) int tp_face_create_mode = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned tp_face_result_count = 1; }
extern "C" { __attribute__((visibility("default"))) unsigned tp_face_result_flag = 0; }
// The axis of the unit recognition embedding a read reports; outside 0..127 it stays 0.
extern "C" { __attribute__((visibility("default"))) unsigned tp_face_embedding_axis = 128; }
extern "C" { __attribute__((visibility("default"))) int tp_face_destroy_count = 0; }
extern "C" { __attribute__((visibility("default"))) unsigned tp_last_read_mode = 99; }
extern "C" { __attribute__((visibility("default"))) float tp_last_detect_settings[2] = {}; }
extern "C" { __attribute__((visibility("default"))) char16_t tp_last_model_path[1024] = {}; }

namespace
{

// The first value with the id wins. The value's kind is not checked, so the caller must ask only
// for ids it declared as numbers; the fallback covers an id the host did not pass.
double NumberValue(const OrvexFilterProviderParameterValue* values, uint64_t count, const char16_t* id,
                   double fallback)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (SameText(values[i].parameterId, id))
        {
            return values[i].numberValue;
        }
    }
    return fallback;
}

// The count is kept in full, but only eight kinds fit. With 10 values the count reads 10 and eight
// kinds are stored. After a shorter call the higher entries still hold the kinds of an earlier
// one, so read only those below the count.
void RecordValues(const OrvexFilterProviderParameterValue* values, uint64_t count)
{
    tp_last_value_count = static_cast<unsigned>(count);
    for (uint64_t i = 0; i < count && i < 8; ++i)
    {
        tp_last_value_kinds[i] = values[i].valueKind;
    }
}

// Each entry gives its own size, an id and a label. The default text of the mode parameter has to
// be one of these ids.
const OrvexFilterProviderParameterOption kModeOptions[] = {
    {sizeof(OrvexFilterProviderParameterOption), 0, u"soft", u"Soft"},
    {sizeof(OrvexFilterProviderParameterOption), 0, u"hard", u"Hard"},
};

// Builds a bounded number parameter whose label is simply its id. Only pointers to the texts are
// kept, so callers pass literals, which live as long as the module is loaded.
OrvexFilterProviderParameterDefinition Number(const char16_t* id, const char16_t* defaultText, double minimum,
                                              double maximum)
{
    // Fields not set below stay zero or null, among them the option list that a number does not
    // have.
    OrvexFilterProviderParameterDefinition definition{};
    definition.size = sizeof(definition);
    definition.id = id;
    definition.label = id;
    definition.kind = 1;
    definition.defaultText = defaultText;
    definition.minimum = minimum;
    definition.maximum = maximum;
    definition.step = 0.1;
    definition.bounded = 1;
    return definition;
}

// Covers three parameter kinds in one filter: a number (1), a switch (2) and a choice (5) with two
// options. The array length is passed by hand in AudioDescriptor and must be kept in step.
const OrvexFilterProviderParameterDefinition kAudioParameters[] = {
    Number(u"gain", u"1", 0.0, 4.0),
    {sizeof(OrvexFilterProviderParameterDefinition), 0, u"bypass", u"Bypass", 2, 0, u"false", 0, 0, 0, 0, 0, nullptr,
     0, nullptr, nullptr},
    {sizeof(OrvexFilterProviderParameterDefinition), 0, u"mode", u"Mode", 5, 0, u"soft", 0, 0, 0, 0, 0, kModeOptions,
     2, nullptr, nullptr},
};

// The defaults 64 and 32 are repeated as fallbacks in GetVisualOutputGeometry; change them
// together.
const OrvexFilterProviderParameterDefinition kVisualParameters[] = {
    Number(u"width", u"64", 0.0, 100000.0),
    Number(u"height", u"32", 0.0, 100000.0),
};

// Inputs of a provider visual filter: a source with a file fallback after it, a file, an
// audio source, and two sources without fallback.
[[maybe_unused]] OrvexFilterProviderParameterDefinition Input(const char16_t* id, uint32_t kind)
{
    // No range, step or options are set, so these stay zero and the parameter counts as unbounded.
    OrvexFilterProviderParameterDefinition definition{};
    definition.size = sizeof(definition);
    definition.id = id;
    definition.label = id;
    definition.kind = kind;
    definition.defaultText = u"";
    return definition;
}
#if defined(TP_FACE_SCAN)
// Whether a recognition draws its face's thumbnail (0: it hands none), and how many did;
// the n-th thumbnail is filled with red n * 16 (BGRA 0, 0, 16n, 255).
extern "C"
{
    __attribute__((visibility("default"))) unsigned tp_face_thumbnails = 1;
}
extern "C"
{
    __attribute__((visibility("default"))) unsigned tp_face_thumbnail_count = 0;
}
// Set before a scan starts: each recognition then also clears a large scratch image a
// few times, work that the GPU runs for far longer than a host takes to poll.
extern "C"
{
    __attribute__((visibility("default"))) unsigned tp_face_slow_recognition = 0;
}
// Reads and releases that came before the GPU had run the recognition recorded for them:
// a host must let the command buffer complete first.
extern "C"
{
    __attribute__((visibility("default"))) unsigned tp_face_unfinished_uses = 0;
}
#endif

// The order is part of the scenario, since file_a is the fallback of the source right before it.
// DescriptorAt passes the length 8 by hand.
[[maybe_unused]] const OrvexFilterProviderParameterDefinition kInputParameters[] = {
    Number(u"width", u"64", 0.0, 100000.0),
    Number(u"height", u"32", 0.0, 100000.0),
    Input(u"source_a", 7),
    Input(u"file_a", 6),
    Input(u"file_b", 6),
    Input(u"audio_source", 7),
    Input(u"source_c", 7),
    Input(u"source_d", 7),
};

// Well formed apart from its kind: 8 is used by no other parameter here. It belongs to the third
// filter of the TP_BAD_THIRD scenario, behind two ordinary ones.
const OrvexFilterProviderParameterDefinition kBadParameter[] = {
    {sizeof(OrvexFilterProviderParameterDefinition), 0, u"odd", u"Odd", 8, 0, u"", 0, 0, 0, 0, 0, nullptr, 0, nullptr,
     nullptr},
};

// Fills the common part of a filter description. The domain decides two more fields: domain 2,
// used for audio, gets owner kinds 1 and a latency of 7 frames, while the visual domain 1 gets 7
// and 0. The parameter array is referenced, not copied, so it must be static.
OrvexFilterProviderFilterDescriptor Descriptor(const char16_t* id, unsigned domain, unsigned flags,
                                               const OrvexFilterProviderParameterDefinition* parameters,
                                               uint64_t count)
{
    OrvexFilterProviderFilterDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    descriptor.id = id;
    descriptor.displayName = u"Test filter";
    descriptor.category = u"Tests";
    descriptor.description = u"A filter of the registry tests.";
    descriptor.domain = domain;
    descriptor.ownerKinds = domain == 2 ? 1 : 7;
    descriptor.flags = flags;
    // A latency other than zero lets a test tell a value that was passed on, seen in
    // tp_last_latency, from one that was left at its default.
    descriptor.latencyFrames = domain == 2 ? 7 : 0;
    descriptor.parameters = parameters;
    descriptor.parameterCount = count;
    return descriptor;
}

[[maybe_unused]] OrvexFilterProviderFilterDescriptor AudioDescriptor(const char16_t* id)
{
    return Descriptor(id, 2, 0, kAudioParameters, 3);
}

#include "face_blur_filter.h"

#if defined(TP_VISUAL)
const char16_t* const kProviderName = u"Test Visual";
#elif defined(TP_EMPTY_NAME)
// Lets a test see what a host does with a provider that gives no name.
const char16_t* const kProviderName = u"";
#else
const char16_t* const kProviderName = u"Test Provider";
#endif

// Exactly one branch is compiled in, chosen by the scenario. The single-filter branches ignore the
// index because GetFilterDescriptor has already checked it against kFilterCount.
OrvexFilterProviderFilterDescriptor DescriptorAt(uint64_t index)
{
#if defined(TP_VISUAL)
    (void)index;
    return Descriptor(u"test_visual", 1, 2, kVisualParameters, 2);
#elif defined(TP_VISUAL_INPUTS)
    (void)index;
    return Descriptor(u"test_visual_inputs", 1, 2, kInputParameters, 8);
#elif defined(TP_FACE)
    (void)index;
    return Descriptor(u"test_face_blur", 1, 2, kVisualParameters, 2);
#elif defined(TP_FACE_SCAN)
    (void)index;
    return Descriptor(u"orvex_face_blur", 1, 2, kVisualParameters, 2);
#elif defined(TP_FACE_BLUR)
    (void)index;
    return Descriptor(u"orvex_blur_selected_face", 1, 2, kFaceBlurParameters, 2);
#elif defined(TP_VISUAL_NO_CAP)
    (void)index;
    // The same kind of visual filter as in TP_VISUAL, but with flags 0 instead of 2.
    return Descriptor(u"test_visual_no_cap", 1, 0, kVisualParameters, 2);
#elif defined(TP_BUILTIN_ID)
    (void)index;
    return AudioDescriptor(u"orvex_mask");
#elif defined(TP_BAD_THIRD)
    // Two ordinary filters come before the odd one, so a test can see what becomes of filters that
    // were already read when a later one is refused.
    if (index == 0)
    {
        return AudioDescriptor(u"test_bad_a");
    }
    if (index == 1)
    {
        return AudioDescriptor(u"test_bad_b");
    }
    return Descriptor(u"test_bad_c", 2, 0, kBadParameter, 1);
#elif defined(TP_AVAILABILITY_4)
    (void)index;
    return AudioDescriptor(u"test_unavailable_gain");
#elif defined(TP_NULL_HANDLE)
    (void)index;
    return AudioDescriptor(u"test_null_handle");
#else
    (void)index;
    return AudioDescriptor(u"test_gain");
#endif
}

#if defined(TP_BAD_THIRD)
// Must match the number of indexes DescriptorAt tells apart in the same scenario.
constexpr uint64_t kFilterCount = 3;
#else
constexpr uint64_t kFilterCount = 1;
#endif

// Keeps a byte copy of the host context before answering, so the copy exists even when the probe
// fails. The host must pass a full-sized context, as the copy always takes the whole structure.
OrvexFilterProviderStatus Probe(const OrvexFilterProviderHostContext* host, OrvexFilterProviderProbeResult* result)
{
    ++tp_probe_count;
    std::memcpy(tp_last_host, host, sizeof(tp_last_host));
#if defined(TP_PROBE_FAILS)
    (void)result;
    // The result stays as the host prepared it; only the returned status carries the failure.
    return Fail(5, u"Test probe failed.");
#else
    result->providerId = u"test.provider";
    result->providerName = kProviderName;
    result->providerVersion = u"";
    result->availability = Ok();
#if defined(TP_AVAILABILITY_4)
    // The probe itself still succeeds. That the provider cannot be used is told by the
    // availability record inside the result, not by the returned status.
    result->availability = Fail(4, u"Test provider needs another graphics device.");
#endif
    return Ok();
#endif
}

uint64_t GetFilterCount()
{
    return kFilterCount;
}

OrvexFilterProviderStatus GetFilterDescriptor(uint64_t index, OrvexFilterProviderFilterDescriptor* descriptor)
{
    // The host must set the size before the call, since it proves there is room for the whole
    // structure written below. On failure the descriptor is left untouched.
    if (index >= kFilterCount || descriptor->size < sizeof(OrvexFilterProviderFilterDescriptor))
    {
        return Fail(1, u"No such filter.");
    }
    *descriptor = DescriptorAt(index);
    return Ok();
}

// The whole state of an audio filter: the factor that ProcessAudio applies.
struct AudioInstance
{
    double gain;
};

// Notes what the host passed, then hands out a heap object that DestroyAudio must free. With
// TP_NULL_HANDLE it reports success but gives a null handle.
OrvexFilterProviderStatus CreateAudio(const OrvexFilterProviderAudioInstanceConfig* config, void** instance)
{
    ++tp_create_count;
    RecordValues(config->values, config->valueCount);
    // Recorded on creation only; a later update does not refresh it.
    tp_last_latency = config->latencyFrames;
#if defined(TP_NULL_HANDLE)
    *instance = nullptr;
#else
    *instance = new AudioInstance{NumberValue(config->values, config->valueCount, u"gain", 1.0)};
#endif
    return Ok();
}

OrvexFilterProviderStatus UpdateAudio(void* instance, const OrvexFilterProviderAudioInstanceConfig* config)
{
    RecordValues(config->values, config->valueCount);
    // An update without a gain value sets the factor to 1 and does not keep the earlier one.
    static_cast<AudioInstance*>(instance)->gain = NumberValue(config->values, config->valueCount, u"gain", 1.0);
    return Ok();
}

// Scales the samples in place. A gain of exactly 0 is the switch for a failure while running: it
// returns before any sample is touched, with a message that holds non-ASCII letters.
[[maybe_unused]] OrvexFilterProviderStatus ProcessAudio(void* instance, const OrvexFilterProviderAudioBlock* block)
{
    const double gain = static_cast<AudioInstance*>(instance)->gain;
    if (gain == 0.0)
    {
        return Fail(5, u"Gain \u00e9chou\u00e9.");
    }
    // One flat loop is enough because every channel gets the same factor: 480 frames of 2 channels
    // are 960 samples.
    for (uint64_t i = 0; i < block->frameCount * block->channelCount; ++i)
    {
        block->samples[i] = static_cast<float>(block->samples[i] * gain);
    }
    return Ok();
}

// Counts before freeing, and counts a null handle too, since deleting null does nothing. Audio and
// visual filters share the counter.
void DestroyAudio(void* instance)
{
    ++tp_destroy_count;
    delete static_cast<AudioInstance*>(instance);
}

// Carries no state. It exists so that each visual filter has a distinct non-null handle to give
// back.
struct VisualInstance
{
    int unused;
};

OrvexFilterProviderStatus CreateVisual(const OrvexFilterProviderVisualInstanceConfig* config, void** instance)
{
    ++tp_create_count;
    // A raw byte copy: pointers inside it still lead to the host's memory, so a test should
    // compare plain fields and not follow them later.
    std::memcpy(tp_last_config, config, sizeof(tp_last_config));
    RecordValues(config->values, config->valueCount);
    *instance = new VisualInstance{0};
    return Ok();
}

OrvexFilterProviderStatus UpdateVisual(void*, const OrvexFilterProviderVisualInstanceConfig* config)
{
    std::memcpy(tp_last_config, config, sizeof(tp_last_config));
    RecordValues(config->values, config->valueCount);
    return Ok();
}

// Needs no instance and works from the configuration alone. It also overwrites tp_last_config, so
// that copy may stem from a geometry query and not from the last create or update; the recorded
// value count and kinds are left alone.
OrvexFilterProviderStatus GetVisualOutputGeometry(const OrvexFilterProviderVisualInstanceConfig* config,
                                                  OrvexFilterProviderVisualOutputGeometry* geometry)
{
    std::memcpy(tp_last_config, config, sizeof(tp_last_config));
    // The conversion drops the fraction, so 64.9 gives 64. The declared range of 0 to 100000 fits
    // the type.
    geometry->outputWidth = static_cast<unsigned>(NumberValue(config->values, config->valueCount, u"width", 64));
    geometry->outputHeight = static_cast<unsigned>(NumberValue(config->values, config->valueCount, u"height", 32));
    return Ok();
}

// Draws nothing and only notes the frame. Of the extra textures just the first binding is kept,
// and a frame without any leaves the binding of an earlier frame in place.
OrvexFilterProviderStatus ProcessVisual(void*, const OrvexFilterProviderVisualFrame* frame)
{
    std::memcpy(tp_last_frame, frame, sizeof(tp_last_frame));
    if (frame->auxiliaryTextureCount > 0)
    {
        std::memcpy(tp_last_binding, frame->auxiliaryTextures, sizeof(tp_last_binding));
    }
    return Ok();
}

void DestroyVisual(void* instance)
{
    ++tp_destroy_count;
    delete static_cast<VisualInstance*>(instance);
}

// To read the count after the host has let go of the module, a test needs a handle of its own that
// keeps the library loaded.
void Unload()
{
    ++tp_unload_count;
}

// Only its address matters: it is the non-null handle of every analysis session, so sessions have
// no state of their own.
[[maybe_unused]] int g_faceSession = 0;

#if defined(TP_FACE_SCAN)
// The thumbnail a recognition draws: one 112 x 112 image on the lent device, kept in
// the general layout as the runtime keeps its own.
struct Thumbnail
{
    VkDevice device = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Whether a fill was ever recorded. It decides the layout the next barrier starts from and
    // whether a read hands out the image.
    bool drawn = false;
    // Set by the GPU once it has run the last recorded recognition.
    VkEvent ran = VK_NULL_HANDLE;
    // Tells an event that waits for the GPU from one that no command buffer was ever asked to set.
    bool recorded = false;
    // Stays null unless slow recognition was asked for when the analysis was created;
    // DrawThumbnail tests it to decide on the extra work.
    VkImage scratch = VK_NULL_HANDLE;
    VkDeviceMemory scratchMemory = VK_NULL_HANDLE;
};
// One per module, not per session, so creating or destroying any analysis releases the image of
// the one before.
Thumbnail g_thumbnail;

// At four bytes a pixel, one clear writes 16 MiB, and the four clears of a recognition write 64
// MiB.
constexpr uint32_t kScratchEdge = 2048;
constexpr unsigned kScratchClears = 4;

// Whether the GPU has not yet run the recognition recorded last.
bool RecognitionUnfinished()
{
    // The recorded flag is tested first because there may be no device or event to ask before the
    // first recognition. A status other than set, an error included, counts as unfinished.
    return g_thumbnail.recorded && vkGetEventStatus(g_thumbnail.device, g_thumbnail.ran) != VK_EVENT_SET;
}

// Also cleans up after a MakeThumbnail that stopped halfway, because Vulkan ignores null handles
// in its destroy and free calls. The view goes before its image, and each image before its memory.
void ReleaseThumbnail()
{
    if (g_thumbnail.device != VK_NULL_HANDLE)
    {
        // Has to be asked before the event is destroyed, as the answer comes from that event.
        if (RecognitionUnfinished())
        {
            ++tp_face_unfinished_uses;
        }
        vkDestroyEvent(g_thumbnail.device, g_thumbnail.ran, nullptr);
        vkDestroyImage(g_thumbnail.device, g_thumbnail.scratch, nullptr);
        vkFreeMemory(g_thumbnail.device, g_thumbnail.scratchMemory, nullptr);
        vkDestroyImageView(g_thumbnail.device, g_thumbnail.view, nullptr);
        vkDestroyImage(g_thumbnail.device, g_thumbnail.image, nullptr);
        vkFreeMemory(g_thumbnail.device, g_thumbnail.memory, nullptr);
    }
    // Clears the device as well, which turns a second release into a no-op.
    g_thumbnail = {};
}

// A transfer image of the lent device with its own memory.
bool MakeImage(const OrvexNativeGpuContext& gpu, uint32_t edge, VkImageUsageFlags usage, VkImage& image,
               VkDeviceMemory& memory)
{
    // The image and memory parameters refer to fields of g_thumbnail, so whatever was made before
    // a failure is already held there and is freed by ReleaseThumbnail, not here.
    const auto device = static_cast<VkDevice>(gpu.device);
    VkImageCreateInfo create{};
    create.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    create.imageType = VK_IMAGE_TYPE_2D;
    create.format = VK_FORMAT_B8G8R8A8_UNORM;
    create.extent = {edge, edge, 1};
    create.mipLevels = 1;
    create.arrayLayers = 1;
    create.samples = VK_SAMPLE_COUNT_1_BIT;
    create.tiling = VK_IMAGE_TILING_OPTIMAL;
    create.usage = usage;
    create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device, &create, nullptr, &image) != VK_SUCCESS)
    {
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkPhysicalDeviceMemoryProperties properties{};
    vkGetPhysicalDeviceMemoryProperties(static_cast<VkPhysicalDevice>(gpu.physicalDevice), &properties);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    // The type count serves as the mark for "none found", since valid indexes lie below it.
    allocate.memoryTypeIndex = properties.memoryTypeCount;
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i)
    {
        // Bit i tells whether memory type i suits the image: with the bits 0110, index 0 is passed
        // over and 1 is taken. Other memory properties do not matter, as the image is never
        // mapped.
        if ((requirements.memoryTypeBits & (1u << i)) != 0)
        {
            allocate.memoryTypeIndex = i;
            break;
        }
    }
    // The order of the conditions is the order of the work: no allocation without a type, no
    // binding without memory.
    return allocate.memoryTypeIndex != properties.memoryTypeCount &&
           vkAllocateMemory(device, &allocate, nullptr, &memory) == VK_SUCCESS &&
           vkBindImageMemory(device, image, memory, 0) == VK_SUCCESS;
}

bool MakeThumbnail(const OrvexNativeGpuContext& gpu)
{
    const auto device = static_cast<VkDevice>(gpu.device);
    // Set before anything is created, because ReleaseThumbnail does nothing while the device is
    // null and a partial failure would leave its objects behind.
    g_thumbnail.device = device;
    // The clear needs the transfer destination usage; transfer source and sampled let the host
    // copy the picture or show it.
    if (!MakeImage(gpu, 112,
                   VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                   g_thumbnail.image, g_thumbnail.memory))
    {
        return false;
    }
    // The slow switch is read here and not per recognition, so turning it on during a session has
    // no effect until the next one is created.
    if (tp_face_slow_recognition != 0 &&
        !MakeImage(gpu, kScratchEdge, VK_IMAGE_USAGE_TRANSFER_DST_BIT, g_thumbnail.scratch, g_thumbnail.scratchMemory))
    {
        return false;
    }
    // A new event starts unset, so the first recognition recorded reads as unfinished until the
    // GPU sets it.
    VkEventCreateInfo event{};
    event.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
    if (vkCreateEvent(device, &event, nullptr, &g_thumbnail.ran) != VK_SUCCESS)
    {
        return false;
    }
    // Made last, so RecognizeFace can take a view that is not null as a sign that the rest is in
    // place.
    VkImageViewCreateInfo view{};
    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = g_thumbnail.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = VK_FORMAT_B8G8R8A8_UNORM;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    return vkCreateImageView(device, &view, nullptr, &g_thumbnail.view) == VK_SUCCESS;
}

// Keeps the GPU busy with clears of the scratch image.
void RecordSlowWork(VkCommandBuffer commands)
{
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // Starting from the undefined layout drops the old content, which is fine as it is never read.
    // It holds for the first clear only; the loop then switches to the general layout the image is
    // in.
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = g_thumbnail.scratch;
    barrier.subresourceRange = range;
    // The barrier before each clear makes it wait for the one before, so the clears run one after
    // another and their times add up. The green value steps through 0, 0.25, 0.5 and 0.75.
    for (unsigned i = 0; i < kScratchClears; ++i)
    {
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &barrier);
        barrier.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
        VkClearColorValue color{};
        color.float32[1] = static_cast<float>(i) / kScratchClears;
        vkCmdClearColorImage(commands, g_thumbnail.scratch, VK_IMAGE_LAYOUT_GENERAL, &color, 1, &range);
    }
}

// Records the next thumbnail's fill into the operation's command buffer.
void DrawThumbnail(const OrvexNativeGpuContext& gpu)
{
    const auto commands = static_cast<VkCommandBuffer>(gpu.commandBuffer);
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    // Waits for earlier reads of the previous picture, because every recognition refills the same
    // image.
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // A new image is in the undefined layout; once a fill was recorded it stays in the general
    // one.
    barrier.oldLayout = g_thumbnail.drawn ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = g_thumbnail.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
    // Raised before the color is worked out, so the first thumbnail has red 16 and not 0.
    ++tp_face_thumbnail_count;
    VkClearColorValue color{};
    // Red wraps at 256: the 15th thumbnail has 240, the 16th 0 and the 17th 16 again. Dividing by
    // 255 makes the 8-bit image store exactly that number.
    color.float32[0] = static_cast<float>(tp_face_thumbnail_count * 16 % 256) / 255.0F;
    color.float32[3] = 1.0F;
    vkCmdClearColorImage(commands, g_thumbnail.image, VK_IMAGE_LAYOUT_GENERAL, &color, 1, &barrier.subresourceRange);
    // The same barrier is turned round: it now makes the finished fill visible to whatever reads
    // the image next, without a change of layout.
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
    g_thumbnail.drawn = true;
    if (g_thumbnail.scratch != VK_NULL_HANDLE)
    {
        // Comes after the fill but before the event, so the recognition counts as unfinished until
        // the extra clears are done too.
        RecordSlowWork(commands);
    }
    // The reset takes effect at once on the CPU, while the set happens when the GPU gets there.
    // Without the reset, the event left set by an earlier recognition would make this one look
    // finished.
    vkResetEvent(g_thumbnail.device, g_thumbnail.ran);
    vkCmdSetEvent(commands, g_thumbnail.ran, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    g_thumbnail.recorded = true;
}
#endif

[[maybe_unused]] OrvexFilterProviderStatus CreateFaceAnalysis(const OrvexNativeGpuContext* gpu,
                                                              const char16_t* modelPath, void** analysis)
{
    // Copies at most 1023 characters and leaves room for the end mark. After the loop, i is the
    // place for that mark, also for an empty or a cut path.
    unsigned i = 0;
    for (; modelPath[i] != 0 && i + 1 < sizeof(tp_last_model_path) / sizeof(char16_t); ++i)
    {
        tp_last_model_path[i] = modelPath[i];
    }
    tp_last_model_path[i] = 0;
    *analysis = tp_face_create_mode == 2 ? nullptr : &g_faceSession;
#if defined(TP_FACE_SCAN)
    // The handle has already been written at this point, so a failure below still leaves the host
    // with one. The old image goes first because there is only one slot for it.
    ReleaseThumbnail();
    if (tp_face_thumbnails != 0 && !MakeThumbnail(*gpu))
    {
        ReleaseThumbnail();
        return Fail(5, u"Test face thumbnail could not be made.");
    }
#else
    (void)gpu;
#endif
    // In mode 1 the handle is set although the call fails, so a test can watch through
    // tp_face_destroy_count what the host does with it.
    return tp_face_create_mode == 1 ? Fail(5, u"Test face model is missing.") : Ok();
}

// Looks at no picture and only notes the thresholds. The faces come from the tp_face values when
// ReadFaceAnalysis runs, so a test may still change them after the detection.
[[maybe_unused]] OrvexFilterProviderStatus DetectFaces(void*, const OrvexNativeGpuContext*,
                                                       const OrvexFilterProviderVisualFrame*, float score,
                                                       float overlap)
{
    tp_last_detect_settings[0] = score;
    tp_last_detect_settings[1] = overlap;
    return Ok();
}

[[maybe_unused]] OrvexFilterProviderStatus RecognizeFace(void*, const OrvexNativeGpuContext* commandContext,
                                                         const OrvexFilterProviderVisualFrame*,
                                                         const OrvexFilterProviderFaceDetection*)
{
#if defined(TP_FACE_SCAN)
    // Without a thumbnail or without a command buffer to record into, the call still succeeds and
    // draws nothing.
    if (g_thumbnail.view != VK_NULL_HANDLE && commandContext->commandBuffer != nullptr)
    {
        DrawThumbnail(*commandContext);
    }
#else
    (void)commandContext;
#endif
    return Ok();
}

[[maybe_unused]] OrvexFilterProviderStatus ReadFaceAnalysis(void*, const OrvexNativeGpuContext*, uint32_t mode,
                                                            OrvexFilterProviderFaceAnalysisResult* result)
{
    // Noted before the readiness check, so a read that came too early is recorded as well.
    tp_last_read_mode = mode;
#if defined(TP_FACE_SCAN)
    // A real analysis has nothing to hand out before its work ran.
    if (mode == 1 && RecognitionUnfinished())
    {
        // The early read is counted and answered with success but not ready; the other fields of
        // the result are left as the host passed them.
        ++tp_face_unfinished_uses;
        result->ready = 0;
        return Ok();
    }
#endif
    result->ready = 1;
    result->detectorFlag = tp_face_result_flag;
    // Reports the scripted number as it is, even above the limit, while the loop below fills at
    // most ORVEX_FILTER_PROVIDER_MAX_FACES boxes.
    result->faceCount = tp_face_result_count;
    // Side by side, each well inside the frame.
    for (unsigned i = 0; i < tp_face_result_count && i < ORVEX_FILTER_PROVIDER_MAX_FACES; ++i)
    {
        // Splits 0.9 of the width evenly and leaves a gap. Two faces reach from 0.05 to 0.45 and
        // from 0.5 to 0.9; a single one from 0.05 to 0.85. With no faces the loop does not run, so
        // nothing is divided by zero.
        const float left = 0.05F + 0.9F * static_cast<float>(i) / static_cast<float>(tp_face_result_count);
        result->faces[i].box[0] = left;
        result->faces[i].box[1] = 0.1F;
        result->faces[i].box[2] = left + 0.8F / static_cast<float>(tp_face_result_count);
        result->faces[i].box[3] = 0.6F;
        result->faces[i].score = 0.75F;
    }
    // Writes just one component. In an otherwise zero vector this has length 1, so two reads with
    // the same axis have a dot product of 1 and two with different axes 0, which scripts the same
    // or another person.
    if (tp_face_embedding_axis < ORVEX_FILTER_PROVIDER_EMBEDDING_LENGTH)
    {
        result->embedding[tp_face_embedding_axis] = 1.0F;
    }
#if defined(TP_FACE_SCAN)
    if (g_thumbnail.drawn)
    {
        // The module keeps ownership of both handles. They stay valid only until the analysis is
        // destroyed or another one is created.
        result->thumbnailTexture = reinterpret_cast<uint64_t>(g_thumbnail.image);
        result->thumbnailView = reinterpret_cast<uint64_t>(g_thumbnail.view);
    }
#endif
    return Ok();
}

// Ignores the handle, since all sessions share one; what it frees is the module's single
// thumbnail.
[[maybe_unused]] void DestroyFaceAnalysis(void*)
{
    ++tp_face_destroy_count;
#if defined(TP_FACE_SCAN)
    ReleaseThumbnail();
#endif
}

} // namespace

// Without the entry point the module exports its table under another name.
#if defined(TP_NO_ENTRY)
#define TP_ENTRY_POINT tp_other_entry_point
#else
#define TP_ENTRY_POINT orvex_filter_provider_get_api
#endif

TP_EXPORT OrvexFilterProviderStatus TP_ENTRY_POINT(uint32_t apiVersion, OrvexFilterProviderApi* api)
{
    // The size is checked before any other field is used, as it is the host's statement of how
    // much room the table has. After a refusal here or below, the table is unchanged.
    if (api == nullptr || api->size < sizeof(OrvexFilterProviderApi))
    {
        return Fail(1, u"Test provider table is too small.");
    }
    if (apiVersion != ORVEX_FILTER_PROVIDER_API_VERSION)
    {
        return Fail(2, u"Test provider version mismatch.");
    }
    api->size = sizeof(OrvexFilterProviderApi);
    api->apiVersion = ORVEX_FILTER_PROVIDER_API_VERSION;
#if defined(TP_VERSION_90000)
    // Overrides only the reported version, after the host's own request was accepted. The rest of
    // the table is filled as usual, so this number is the only thing a host can object to.
    api->apiVersion = 0x90000;
#endif
#if defined(TP_TABLE_144)
    // Reports a shorter table than the one that is filled in, for a host that checks the size the
    // module gives back.
    api->size = 144;
#endif
    api->probe = Probe;
    api->getFilterCount = GetFilterCount;
    api->getFilterDescriptor = GetFilterDescriptor;
#if defined(TP_NO_AUDIO_PROCESS)
    // An audio filter without its process callback.
    api->processAudio = nullptr;
#else
    api->processAudio = ProcessAudio;
#endif
    // The audio and visual callbacks are set in every scenario. Which group suits a filter follows
    // from the domain in its descriptor.
    api->createAudio = CreateAudio;
    api->updateAudio = UpdateAudio;
    api->destroyAudio = DestroyAudio;
    api->createVisual = CreateVisual;
    api->updateVisual = UpdateVisual;
    api->getVisualOutputGeometry = GetVisualOutputGeometry;
    api->processVisual = ProcessVisual;
    api->destroyVisual = DestroyVisual;
    api->unload = Unload;
#if defined(TP_FACE) || defined(TP_FACE_SCAN)
    // Set only in the two face scenarios. Otherwise these fields keep what the host put there, so
    // the host has to clear the table beforehand to recognize a module without face analysis.
    api->createFaceAnalysis = CreateFaceAnalysis;
    api->detectFaces = DetectFaces;
    api->recognizeFace = RecognizeFace;
    api->readFaceAnalysis = ReadFaceAnalysis;
    api->destroyFaceAnalysis = DestroyFaceAnalysis;
#endif
    return Ok();
}
