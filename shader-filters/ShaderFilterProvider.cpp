/*
 * Implements the slots of the provider table: it checks the host's raw arguments, does the work on
 * C++ objects and turns failures into status records with fixed texts. GetProviderApi hands out
 * the table; the host then probes, enumerates descriptors and drives each visual effect through
 * create, update, process and destroy. A visual handle is a VisualInstance that ties a catalogue
 * definition to its current state and GPU runtime, and its mutex keeps an update and a frame from
 * overlapping. Audio slots answer that they are not supported, and the face analysis slots check
 * their arguments but produce no analysis.
 */
#include "shader-filters/ShaderFilterProvider.h"

#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterGpuRuntime.h"
#include "shader-filters/ShaderFilterState.h"

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace Orvex::ShaderFilters
{
namespace
{

// The table has 18 function slots of 8 bytes, 144 in all, plus 8 bytes for size and apiVersion,
// which gives 152. Adding a slot means raising this number together with the assignments in
// GetProviderApi.
constexpr uint32_t kApiSize = 152;

// The message pointer is stored as it is, so a caller must pass a text that outlives the returned
// status. The callers here pass string literals or null.
OrvexFilterProviderStatus Status(int32_t code, const char16_t* message)
{
    OrvexFilterProviderStatus status{};
    status.size = sizeof(OrvexFilterProviderStatus);
    status.code = code;
    status.message = message;
    return status;
}

OrvexFilterProviderStatus Ok()
{
    return Status(ORVEX_FILTER_PROVIDER_STATUS_OK, nullptr);
}

// Runs `work` and turns its failures into the slot's two statuses.
template <typename Work>
OrvexFilterProviderStatus Guarded(Work&& work, const char16_t* invalid, int32_t otherCode,
                                  const char16_t* other) noexcept
{
    // Nothing may leave a table slot as an exception, so each one ends here. Only
    // std::invalid_argument counts as the host's mistake; a std::logic_error from ThrowContract, a
    // std::runtime_error or a failed allocation falls through to the second handler and returns
    // otherCode.
    try
    {
        return work();
    }
    catch (const std::invalid_argument&)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, invalid);
    }
    catch (...)
    {
        return Status(otherCode, other);
    }
}

// All three conditions are needed: a Vulkan context can carry a device pointer and still lack the
// ready bit. Probe and CreateFaceAnalysis use this test, whereas CreateVisual compares only the
// backend itself.
bool UsableDevice(const OrvexNativeGpuContext& gpu)
{
    return gpu.backend == ORVEX_GPU_BACKEND_VULKAN && gpu.device != nullptr &&
           (gpu.capabilities & ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY) != 0;
}

// The object behind the opaque visual handle. The definition pointer refers to a catalogue entry
// and is not owned. Backend, device and resourceGeneration record what the runtime was built for,
// so they have to change together with it; UpdateVisual and ProcessVisual compare the host's
// values against them.
struct VisualInstance
{
    const ShaderFilterDefinition* definition = nullptr;
    ShaderFilterState state;
    std::unique_ptr<ShaderFilterGpuRuntime> runtime;
    uint32_t backend = 0;
    void* device = nullptr;
    uint64_t resourceGeneration = 0;
    // Held by UpdateVisual and ProcessVisual for their whole work, since one replaces the state
    // and runtime that the other is using.
    std::mutex mutex;
};

// Housekeeping must not make an unrelated slot fail, so errors end here and the next slot call
// tries again.
void CollectRetired() noexcept
{
    try
    {
        CollectRetiredGpuObjects();
    }
    catch (...)
    {
    }
}

// Gives two separate answers: the returned status says whether the call itself was usable, while
// result->availability says whether the effects can run on this device. An unsuitable device
// therefore still returns Ok, with the provider's names filled in.
OrvexFilterProviderStatus Probe(const OrvexFilterProviderHostContext* host, OrvexFilterProviderProbeResult* result)
{
    if (host == nullptr || result == nullptr || host->size < sizeof(OrvexFilterProviderHostContext) ||
        result->size < sizeof(OrvexFilterProviderProbeResult))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"Orvex shader effects could not be initialized.");
    }
    result->providerId = u"orvex.shader-effects";
    result->providerName = u"Orvex Shader Effects";
    result->providerVersion = u"1.0.0";
    if (host->providerDirectory != nullptr && *host->providerDirectory != u'\0')
    {
        try
        {
            // A folder that cannot be converted is passed over without failing the probe; the
            // asset directory is then not recorded by this call.
            std::string folder = Utf16ToUtf8(host->providerDirectory, "Provider folder is invalid.");
            folder += "/SelfieSegmentation";
            SelfieSegmentation::SetAssetDirectory(std::move(folder));
        }
        catch (...)
        {
        }
    }
    result->availability = UsableDevice(host->gpu)
                               ? Ok()
                               : Status(ORVEX_FILTER_PROVIDER_STATUS_UNAVAILABLE,
                                        u"Orvex shader effects are unavailable on the active graphics device.");
    return Ok();
}

// This slot has no status to return, so a catalogue that cannot be built is reported as zero
// filters.
uint64_t GetFilterCount()
{
    try
    {
        return ImplementedCatalog().size();
    }
    catch (...)
    {
        return 0;
    }
}

OrvexFilterProviderStatus GetFilterDescriptor(uint64_t index, OrvexFilterProviderFilterDescriptor* descriptor)
{
    // A pointer is used because a reference could not be bound inside the try block and still be
    // visible after it.
    const std::vector<const ShaderFilterDefinition*>* catalog = nullptr;
    try
    {
        catalog = &ImplementedCatalog();
    }
    catch (...)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect details could not be prepared.");
    }
    const auto& implemented = *catalog;
    // The size is checked before the descriptor is assigned as a whole, because that assignment
    // writes the full record into the host's memory. Valid indexes run from 0 to GetFilterCount()
    // - 1, over the same list.
    if (descriptor == nullptr || descriptor->size < sizeof(OrvexFilterProviderFilterDescriptor) ||
        index >= implemented.size())
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"Orvex shader effect details are unavailable.");
    }
    const ShaderFilterDefinition& definition = *implemented[index];
    *descriptor = definition.descriptor;
    try
    {
        if (ShaderEffectIsInputOnly(definition))
        {
            // The flag is added to the host's copy only. The prebuilt descriptor in the catalogue
            // is shared by all callers and stays unchanged.
            descriptor->flags |= ORVEX_FILTER_PROVIDER_FLAG_INPUT_ONLY;
        }
    }
    catch (...)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect details could not be prepared.");
    }
    return Ok();
}

constexpr const char16_t* kNoAudio = u"This Orvex effect does not process audio.";

OrvexFilterProviderStatus UnavailableAudioCreate(const OrvexFilterProviderAudioInstanceConfig*, void** instance)
{
    // The handle is cleared so that a host which ignores the status does not go on with an
    // uninitialized pointer.
    if (instance != nullptr)
    {
        *instance = nullptr;
    }
    return Status(ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED, kNoAudio);
}

OrvexFilterProviderStatus UnavailableAudioUpdate(void*, const OrvexFilterProviderAudioInstanceConfig*)
{
    return Status(ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED, kNoAudio);
}

OrvexFilterProviderStatus UnavailableAudioProcess(void*, const OrvexFilterProviderAudioBlock*)
{
    return Status(ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED, kNoAudio);
}

void DestroyAudio(void*) {}

constexpr const char16_t* kSettingsInvalid = u"Orvex shader effect settings are invalid.";

// Builds the settings state first and the GPU runtime second, so bad settings are refused before
// GPU objects are made. Once the arguments pass the first check, *instance is null on every
// failure.
OrvexFilterProviderStatus CreateVisual(const OrvexFilterProviderVisualInstanceConfig* config, void** instance)
{
    if (config == nullptr || instance == nullptr || config->size < sizeof(OrvexFilterProviderVisualInstanceConfig) ||
        config->gpu.backend != ORVEX_GPU_BACKEND_VULKAN)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, kSettingsInvalid);
    }
    *instance = nullptr;
    CollectRetired();
    return Guarded(
        [&]
        {
            const ShaderFilterDefinition* definition = FindShaderFilterDefinition(config->filterId);
            // Faces are not detected in this build, so the face blur cannot run.
            if (definition == nullptr || definition->id == u"orvex_face_blur" ||
                !BuildShaderEffectProgram(*definition, CurrentRuntimeShaderTarget(), nullptr))
            {
                // An unknown id, the face blur and an effect whose program cannot be built for the
                // current target share this answer. It is kept apart from INVALID, which tells the
                // host that its settings are wrong.
                return Status(ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED, u"This Orvex shader effect is unavailable.");
            }
            // The unique_ptr owns the instance until release() at the end, so an exception from
            // the state or runtime builder frees the half-built object.
            auto created = std::make_unique<VisualInstance>();
            created->definition = definition;
            created->state = BuildShaderFilterState(config, *definition);
            created->runtime = CreateShaderFilterGpuRuntime(*definition, *config);
            created->backend = config->gpu.backend;
            created->device = config->gpu.device;
            created->resourceGeneration = config->resourceGeneration;
            *instance = created.release();
            return Ok();
        },
        kSettingsInvalid, ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect could not be prepared.");
}

// Applies new settings to a live instance and recreates the GPU runtime only when the old one no
// longer fits. Everything that can throw runs before the instance is changed, so a failed update
// leaves the previous settings and runtime working.
OrvexFilterProviderStatus UpdateVisual(void* handle, const OrvexFilterProviderVisualInstanceConfig* config)
{
    if (handle == nullptr || config == nullptr || config->size < sizeof(OrvexFilterProviderVisualInstanceConfig))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, kSettingsInvalid);
    }
    CollectRetired();
    auto& instance = *static_cast<VisualInstance*>(handle);
    std::lock_guard lock(instance.mutex);
    return Guarded(
        [&]
        {
            // The state is built against the definition chosen at creation. A config that names
            // another filter is refused there as invalid, so an instance cannot change its effect.
            ShaderFilterState state = BuildShaderFilterState(config, *instance.definition);
            // Ordinary parameter changes need no rebuild, because the values travel in the state's
            // uniforms: a new colour on most effects only replaces the state. Loop counts are
            // compiled into the program, and a new backend, device or resource generation makes
            // the old GPU objects unusable. For orvex_shader_filter a changed fingerprint also
            // forces a rebuild.
            const bool rebuild = (instance.definition->id == u"orvex_shader_filter" &&
                                  state.fingerprint != instance.state.fingerprint) ||
                                 state.compiledLoopCounts != instance.state.compiledLoopCounts ||
                                 config->gpu.backend != instance.backend || config->gpu.device != instance.device ||
                                 config->resourceGeneration != instance.resourceGeneration;
            if (rebuild)
            {
                // The new runtime is held in a local until it is complete. If its creation throws,
                // the instance keeps the old runtime together with the device and generation it
                // belongs to.
                std::unique_ptr<ShaderFilterGpuRuntime> runtime =
                    CreateShaderFilterGpuRuntime(*instance.definition, *config);
                instance.runtime = std::move(runtime);
                instance.backend = config->gpu.backend;
                instance.device = config->gpu.device;
                instance.resourceGeneration = config->resourceGeneration;
            }
            // Assigned last, and also without a rebuild, so that the next frame is checked against
            // the new input size and uses the new uniforms.
            instance.state = std::move(state);
            return Ok();
        },
        kSettingsInvalid, ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect could not be updated.");
}

// Needs no instance: it runs the same state builder as CreateVisual, so the size reported for a
// config is the one an instance with that config would have. Nothing is kept afterwards.
OrvexFilterProviderStatus GetVisualOutputGeometry(const OrvexFilterProviderVisualInstanceConfig* config,
                                                  OrvexFilterProviderVisualOutputGeometry* geometry)
{
    constexpr const char16_t* kInvalid = u"Orvex shader effect output size is invalid.";
    if (config == nullptr || geometry == nullptr || config->size < sizeof(OrvexFilterProviderVisualInstanceConfig) ||
        geometry->size < sizeof(OrvexFilterProviderVisualOutputGeometry))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, kInvalid);
    }
    CollectRetired();
    return Guarded(
        [&]
        {
            const ShaderFilterDefinition* definition = FindShaderFilterDefinition(config->filterId);
            if (definition == nullptr)
            {
                // Thrown so that Guarded answers INVALID; here an unknown id counts as a bad
                // argument, whereas CreateVisual answers NOT_SUPPORTED.
                throw std::invalid_argument("Unknown shader filter.");
            }
            const ShaderFilterState state = BuildShaderFilterState(config, *definition);
            geometry->outputWidth = state.outputWidth;
            geometry->outputHeight = state.outputHeight;
            return Ok();
        },
        kInvalid, ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect output size is unavailable.");
}

// Checks the frame against what the instance was built for, puts the auxiliary textures into their
// slots and passes the frame on to the runtime. The host must call UpdateVisual before it sends
// frames with a new input size, device or resource generation, or they are refused.
OrvexFilterProviderStatus ProcessVisual(void* handle, const OrvexFilterProviderVisualFrame* frame)
{
    constexpr const char16_t* kInvalid = u"Orvex shader effect frame is invalid.";
    if (handle == nullptr || frame == nullptr || frame->size < sizeof(OrvexFilterProviderVisualFrame))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, kInvalid);
    }
    CollectRetired();
    auto& instance = *static_cast<VisualInstance*>(handle);
    std::lock_guard lock(instance.mutex);
    return Guarded(
        [&]
        {
            if (!instance.runtime)
            {
                throw std::runtime_error("Shader filter GPU runtime is unavailable.");
            }
            // The narrowed count is only tested for zero. The limit below uses the full 64-bit
            // value, so a count of 2^32, which narrows to 0, is still rejected.
            const uint32_t auxiliaryCount = static_cast<uint32_t>(frame->auxiliaryTextureCount);
            if (frame->gpu.backend != instance.backend || frame->gpu.device != instance.device ||
                frame->inputTexture == nullptr || frame->inputTextureView == nullptr ||
                frame->outputTexture == nullptr || frame->outputTextureView == nullptr ||
                frame->resourceGeneration != instance.resourceGeneration ||
                frame->inputWidth != instance.state.inputWidth || frame->inputHeight != instance.state.inputHeight ||
                frame->pixelFormat != 1 || frame->auxiliaryTextureCount > 3 ||
                (auxiliaryCount != 0 && frame->auxiliaryTextures == nullptr))
            {
                throw std::invalid_argument("Shader filter frame contract is invalid.");
            }
            // The normalized frame points into this local array, so its auxiliary textures are
            // valid only until this call returns.
            OrvexFilterProviderVisualTextureBinding slots[3];
            OrvexFilterProviderVisualFrame normalized{};
            NormalizeAuxiliaryTextureSlots(*frame, instance.state, slots, normalized);
            instance.runtime->Process(normalized, instance.state);
            return Ok();
        },
        kInvalid, ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Orvex shader effect could not process this frame.");
}

// Takes no lock, because the mutex is destroyed with the instance; no other call may be using the
// handle. Collection runs after the delete, so that objects retired by the runtime's destruction
// can be considered at once.
void DestroyVisual(void* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    try
    {
        delete static_cast<VisualInstance*>(handle);
        CollectRetiredGpuObjects();
    }
    catch (...)
    {
    }
}

// The slot returns nothing, so a failure during the release has no way to reach the host and ends
// here.
void Unload()
{
    try
    {
        ReleaseAllGpuObjects();
    }
    catch (...)
    {
    }
}

// Checks the arguments, then the device, and then reports that the analysis is not supported. The
// order gives the host the most specific reason, and past the argument check *analysis is null.
OrvexFilterProviderStatus CreateFaceAnalysis(const OrvexNativeGpuContext* gpu, const OrvexRuntimeChar16* weightsPath,
                                             void** analysis)
{
    if (gpu == nullptr || weightsPath == nullptr || gpu->size < sizeof(OrvexNativeGpuContext) || analysis == nullptr ||
        *weightsPath == u'\0')
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"Face analysis settings are invalid.");
    }
    *analysis = nullptr;
    if (!UsableDevice(*gpu))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_UNAVAILABLE,
                      u"Face analysis is unavailable on the active graphics device.");
    }
    // No face detection or recognition network ships with this build.
    return Status(ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED,
                  u"Face analysis could not start. Check that the application is fully installed and try again.");
}

// No analysis handle is ever handed out, so the other face slots only answer their
// argument checks and otherwise fail as an analysis that could not run.
OrvexFilterProviderStatus DetectFaces(void* analysis, const OrvexNativeGpuContext* commandContext,
                                      const OrvexFilterProviderVisualFrame* frame, float, float)
{
    if (analysis == nullptr || commandContext == nullptr || frame == nullptr ||
        frame->size < sizeof(OrvexFilterProviderVisualFrame))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"The face analysis frame is unavailable.");
    }
    return Status(ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Faces could not be read from this frame. Try scanning again.");
}

OrvexFilterProviderStatus RecognizeFace(void* analysis, const OrvexNativeGpuContext* commandContext,
                                        const OrvexFilterProviderVisualFrame* frame,
                                        const OrvexFilterProviderFaceDetection* face)
{
    if (analysis == nullptr || commandContext == nullptr || frame == nullptr || face == nullptr ||
        frame->size < sizeof(OrvexFilterProviderVisualFrame))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"The selected face is unavailable.");
    }
    return Status(ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"The selected face could not be analyzed. Try scanning again.");
}

OrvexFilterProviderStatus ReadFaceAnalysis(void* analysis, const OrvexNativeGpuContext*, uint32_t mode,
                                           OrvexFilterProviderFaceAnalysisResult* result)
{
    if (analysis == nullptr || result == nullptr || mode > ORVEX_FILTER_PROVIDER_FACE_READ_RECOGNITION ||
        result->size < sizeof(OrvexFilterProviderFaceAnalysisResult))
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"Face analysis results are unavailable.");
    }
    *result = {};
    // The reset above also cleared the size the host had filled in. It is restored so that the
    // emptied result is still a well-formed record, although the status is FAILED.
    result->size = sizeof(OrvexFilterProviderFaceAnalysisResult);
    return Status(ORVEX_FILTER_PROVIDER_STATUS_FAILED, u"Face analysis did not finish. Try scanning again.");
}

void DestroyFaceAnalysis(void*) {}

} // namespace

// Writes to the table only after both checks have passed, so a refused call leaves the host's
// memory as it was. The size is tested first, because the writes below need room for all 152
// bytes.
OrvexFilterProviderStatus GetProviderApi(uint32_t apiVersion, OrvexFilterProviderApi* api)
{
    if (api == nullptr || api->size < kApiSize)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INVALID, u"Orvex shader effects could not be initialized.");
    }
    if (apiVersion != ORVEX_FILTER_PROVIDER_API_VERSION)
    {
        return Status(ORVEX_FILTER_PROVIDER_STATUS_INCOMPATIBLE,
                      u"Orvex shader effects require a matching application version.");
    }
    // A host may pass a larger table; the size written back tells it how many bytes this provider
    // filled.
    api->size = kApiSize;
    api->apiVersion = ORVEX_FILTER_PROVIDER_API_VERSION;
    api->probe = Probe;
    api->getFilterCount = GetFilterCount;
    api->getFilterDescriptor = GetFilterDescriptor;
    api->createAudio = UnavailableAudioCreate;
    api->updateAudio = UnavailableAudioUpdate;
    api->processAudio = UnavailableAudioProcess;
    api->destroyAudio = DestroyAudio;
    api->createVisual = CreateVisual;
    api->updateVisual = UpdateVisual;
    api->getVisualOutputGeometry = GetVisualOutputGeometry;
    api->processVisual = ProcessVisual;
    api->destroyVisual = DestroyVisual;
    api->unload = Unload;
    api->createFaceAnalysis = CreateFaceAnalysis;
    api->detectFaces = DetectFaces;
    api->recognizeFace = RecognizeFace;
    api->readFaceAnalysis = ReadFaceAnalysis;
    api->destroyFaceAnalysis = DestroyFaceAnalysis;
    return Ok();
}

} // namespace Orvex::ShaderFilters
