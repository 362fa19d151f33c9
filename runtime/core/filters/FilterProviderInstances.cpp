/*
 * Creates, updates and runs filter instances that live inside provider modules, for audio and for
 * video. Each registry call translates the host's values into the module's size-stamped records,
 * passes them to one callback and turns a failing status into an exception. The records borrow
 * pointers from strings and vectors held by the calling function, so those locals must stay alive
 * until the callback returns. An instance object owns the provider's handle and a reference to the
 * module; it is created first, then updated or processed, and destroying it gives the handle back.
 */
#include "runtime/core/filters/FilterProviderInstances.h"

#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/core/filters/ProviderText.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

namespace
{

// Largest width or height accepted from a provider. It also keeps each edge well inside the 32
// bits it gets in the packed result.
constexpr std::uint32_t kMaxOutputEdge = 16384;
constexpr std::size_t kMaxAuxiliaryTextures = 3;
// An auxiliary texture with another pixel format value is refused.
constexpr std::uint32_t kAuxiliaryPixelFormat = 1;

// The host's parameter values as module records, alive for one call.
class AbiParameterBlock
{
public:
    // The records point into the strings of ids_ and texts_. Without the reserves a growing vector
    // would move its strings, and short ones, which keep their characters inside the object, would
    // leave dangling pointers. For the same reason a copied block would still point into the
    // original, so blocks are passed by reference.
    explicit AbiParameterBlock(const std::vector<FilterProviderParameterValue>& values)
    {
        ids_.reserve(values.size());
        texts_.reserve(values.size());
        records_.reserve(values.size());
        for (const FilterProviderParameterValue& value : values)
        {
            const std::u16string& id = ids_.emplace_back(ProviderText::Write(value.parameterId));
            const std::u16string& text = texts_.emplace_back(ProviderText::Write(value.textValue));
            // Zeroed first, so that a field not set below reaches the provider as 0 or null.
            OrvexFilterProviderParameterValue record{};
            record.size = sizeof(OrvexFilterProviderParameterValue);
            record.parameterId = id.c_str();
            switch (value.kind)
            {
            case FilterProviderValueKind::Number:
                record.valueKind = ORVEX_FILTER_PROVIDER_VALUE_NUMBER;
                break;
            case FilterProviderValueKind::Boolean:
                record.valueKind = ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN;
                break;
            // Every kind other than Number and Boolean travels as text.
            default:
                record.valueKind = ORVEX_FILTER_PROVIDER_VALUE_TEXT;
                break;
            }
            // All three value fields are filled whatever the kind; valueKind tells the provider
            // which one counts. A Number therefore also carries its textValue, and the pointer is
            // not null even when that text is empty.
            record.booleanValue = value.booleanValue ? 1U : 0U;
            record.numberValue = value.numberValue;
            record.textValue = text.c_str();
            records_.push_back(record);
        }
    }

    // An empty list is given as a null pointer with a count of 0.
    const OrvexFilterProviderParameterValue* Values() const noexcept
    {
        return records_.empty() ? nullptr : records_.data();
    }
    std::uint64_t Count() const noexcept { return records_.size(); }

private:
    std::vector<std::u16string> ids_;
    std::vector<std::u16string> texts_;
    std::vector<OrvexFilterProviderParameterValue> records_;
};

// Owns the converted identifiers. The configs hold bare pointers to their characters, so this
// object has to outlive the callback; a temporary in its place would be gone before the call.
struct ConfigTexts
{
    std::u16string filterId;
    std::u16string filterNodeId;
};

// Shared by creation and update so that both send the same shape of record. The result borrows
// from texts and parameters and is valid just as long as they are. The latency comes from the
// catalog row at creation and from the instance at an update.
OrvexFilterProviderAudioInstanceConfig MakeAudioConfig(const ConfigTexts& texts, std::uint32_t sampleRate,
                                                       std::uint32_t channelCount, std::uint32_t blockFrames,
                                                       const AbiParameterBlock& parameters, std::uint32_t latency)
{
    OrvexFilterProviderAudioInstanceConfig config{};
    config.size = sizeof(OrvexFilterProviderAudioInstanceConfig);
    config.filterId = texts.filterId.c_str();
    config.instanceKey = texts.filterNodeId.c_str();
    config.sampleRate = sampleRate;
    config.channelCount = channelCount;
    config.blockFrames = blockFrames;
    config.values = parameters.Values();
    config.valueCount = parameters.Count();
    config.latencyFrames = latency;
    return config;
}

// Visual counterpart of MakeAudioConfig, with the same borrowing. It serves creation, update and
// the geometry query, which afterwards clears the fields it does not want to send.
OrvexFilterProviderVisualInstanceConfig MakeVisualConfig(const ConfigTexts& texts,
                                                         const FilterProviderVisualInstanceConfig& host,
                                                         const AbiParameterBlock& parameters)
{
    OrvexFilterProviderVisualInstanceConfig config{};
    config.size = sizeof(OrvexFilterProviderVisualInstanceConfig);
    config.filterId = texts.filterId.c_str();
    config.instanceKey = texts.filterNodeId.c_str();
    config.inputWidth = host.frame.inputWidth;
    config.inputHeight = host.frame.inputHeight;
    config.pixelFormat = host.frame.pixelFormat;
    config.colorSpace = host.frame.colorSpace;
    config.transferFunction = host.frame.transferFunction;
    config.resourceGeneration = host.frame.resourceGeneration;
    config.gpu = host.gpu;
    config.values = parameters.Values();
    config.valueCount = parameters.Count();
    return config;
}

void ThrowOnFailure(const OrvexFilterProviderStatus& status)
{
    if (status.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
    {
        ThrowProviderStatus(status);
    }
}

} // namespace

// Handle and latency are reset in the source so that its destructor has nothing to destroy. The
// identifier is cleared explicitly, because a moved-from string may hold any text.
FilterProviderAudioInstance::FilterProviderAudioInstance(FilterProviderAudioInstance&& other) noexcept
    : module_(std::move(other.module_)), filterId_(std::move(other.filterId_)),
      handle_(std::exchange(other.handle_, nullptr)), latencyFrames_(std::exchange(other.latencyFrames_, 0))
{
    other.filterId_.clear();
}

FilterProviderAudioInstance& FilterProviderAudioInstance::operator=(FilterProviderAudioInstance&& other) noexcept
{
    // Assigning to itself must change nothing; without the test, Release would destroy the very
    // handle that is about to be taken over.
    if (this != &other)
    {
        // The old handle goes back to its own module before module_ is overwritten; afterwards the
        // matching destroy callback could no longer be reached.
        Release();
        module_ = std::move(other.module_);
        filterId_ = std::move(other.filterId_);
        other.filterId_.clear();
        handle_ = std::exchange(other.handle_, nullptr);
        latencyFrames_ = std::exchange(other.latencyFrames_, 0);
    }
    return *this;
}

FilterProviderAudioInstance::~FilterProviderAudioInstance()
{
    Release();
}

// Destroys the handle while the module is still held, then drops the reference, which may be the
// last one. Moved-from and already released objects pass through without a callback.
void FilterProviderAudioInstance::Release() noexcept
{
    if (handle_ != nullptr && module_ != nullptr && module_->api.destroyAudio != nullptr)
    {
        module_->api.destroyAudio(handle_);
    }
    handle_ = nullptr;
    filterId_.clear();
    module_.reset();
}

// Leaves the source empty, so that the handle keeps a single owner.
FilterProviderVisualInstance::FilterProviderVisualInstance(FilterProviderVisualInstance&& other) noexcept
    : module_(std::move(other.module_)), filterId_(std::move(other.filterId_)),
      handle_(std::exchange(other.handle_, nullptr))
{
    other.filterId_.clear();
}

FilterProviderVisualInstance& FilterProviderVisualInstance::operator=(FilterProviderVisualInstance&& other) noexcept
{
    if (this != &other)
    {
        // Ends the old instance through the module that made it, before that module reference is
        // replaced.
        Release();
        module_ = std::move(other.module_);
        filterId_ = std::move(other.filterId_);
        other.filterId_.clear();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

FilterProviderVisualInstance::~FilterProviderVisualInstance()
{
    Release();
}

// Same order as for audio: the destroy callback runs while the module is held, and the reference
// is dropped last. A module without that callback just loses the reference.
void FilterProviderVisualInstance::Release() noexcept
{
    if (handle_ != nullptr && module_ != nullptr && module_->api.destroyVisual != nullptr)
    {
        module_->api.destroyVisual(handle_);
    }
    handle_ = nullptr;
    filterId_.clear();
    module_.reset();
}

// Finds the loaded module for an audio filter, has it build an instance from the stream format and
// parameter values, and wraps the handle. The node identifier goes to the provider as the instance
// key and is not stored, so later updates must supply it again.
FilterProviderAudioInstance FilterProviderRegistry::CreateAudioInstance(
    std::wstring_view filterId, std::wstring_view filterNodeId, std::uint32_t sampleRate, std::uint32_t channelCount,
    std::uint32_t blockFrames, const std::vector<FilterProviderParameterValue>& parameters)
{
    // The look-up also fills this row; the latency in it goes into the config and into the
    // instance.
    FilterCatalogRecord row;
    std::shared_ptr<FilterProviderModule> module = FindLoadedModule(filterId, FilterProcessingDomain::Audio, &row);
    if (module == nullptr)
    {
        throw std::runtime_error("Audio filter provider is not loaded.");
    }
    // Block and texts are named locals because config points into both until createAudio has
    // returned.
    const AbiParameterBlock block(parameters);
    const ConfigTexts texts{ProviderText::Write(filterId), ProviderText::Write(filterNodeId)};
    const OrvexFilterProviderAudioInstanceConfig config =
        MakeAudioConfig(texts, sampleRate, channelCount, blockFrames, block, row.latencyFrames);
    void* handle = nullptr;
    const OrvexFilterProviderStatus status = module->api.createAudio(&config, &handle);
    // A success code with a null handle is treated as a failure as well, so an instance is not
    // built around nothing.
    if (status.code != ORVEX_FILTER_PROVIDER_STATUS_OK || handle == nullptr)
    {
        // A failed creation that still handed out a handle gets it destroyed.
        if (handle != nullptr)
        {
            module->api.destroyAudio(handle);
        }
        ThrowProviderStatus(status);
    }
    FilterProviderAudioInstance instance;
    // The instance takes over the module reference, which keeps the callbacks behind the handle
    // loaded for as long as the instance lives.
    instance.module_ = std::move(module);
    instance.filterId_ = std::wstring(filterId);
    instance.handle_ = handle;
    // Remembered so that updates repeat the latency given at creation, without another catalog
    // look-up.
    instance.latencyFrames_ = row.latencyFrames;
    return instance;
}

// Sends the complete configuration again under the filter identifier stored at creation; the
// caller gives just the node identifier, the format and the values. The instance keeps its handle.
void FilterProviderRegistry::UpdateAudioInstance(FilterProviderAudioInstance& instance, std::wstring_view filterNodeId,
                                                 std::uint32_t sampleRate, std::uint32_t channelCount,
                                                 std::uint32_t blockFrames,
                                                 const std::vector<FilterProviderParameterValue>& parameters)
{
    // Validity is tested first: the second half reads through module_, which is null in a released
    // or moved-from instance.
    if (!instance.Valid() || instance.module_->api.updateAudio == nullptr)
    {
        throw std::runtime_error("Audio filter provider instance is not valid.");
    }
    const AbiParameterBlock block(parameters);
    const ConfigTexts texts{ProviderText::Write(instance.filterId_), ProviderText::Write(filterNodeId)};
    const OrvexFilterProviderAudioInstanceConfig config =
        MakeAudioConfig(texts, sampleRate, channelCount, blockFrames, block, instance.latencyFrames_);
    ThrowOnFailure(instance.module_->api.updateAudio(instance.handle_, &config));
}

// Per-block path: it converts no texts and builds no parameter list, so changed values reach the
// provider through UpdateAudioInstance instead. The samples pointer is the caller's own buffer,
// handed on without a copy, and must stay valid until the call returns.
void FilterProviderRegistry::ProcessAudio(FilterProviderAudioInstance& instance, const FilterProviderAudioBlock& block)
{
    if (!instance.Valid() || instance.module_->api.processAudio == nullptr)
    {
        throw std::runtime_error("Audio filter provider instance is not valid.");
    }
    OrvexFilterProviderAudioBlock record{};
    record.size = sizeof(OrvexFilterProviderAudioBlock);
    record.samples = block.samples;
    record.frameCount = block.frameCount;
    record.channelCount = block.channelCount;
    record.sampleRate = block.sampleRate;
    record.sequence = block.sequence;
    ThrowOnFailure(instance.module_->api.processAudio(instance.handle_, &record));
}

// Takes the whole request in one config: frame format, GPU context, identifiers and values. The
// order matches the audio case: look up, translate, create, then wrap the handle.
FilterProviderVisualInstance FilterProviderRegistry::CreateVisualInstance(const FilterProviderVisualInstanceConfig& config)
{
    std::shared_ptr<FilterProviderModule> module =
        FindLoadedModule(config.filterId, FilterProcessingDomain::Visual, nullptr);
    if (module == nullptr)
    {
        throw std::runtime_error("Visual filter provider is not loaded.");
    }
    // Tested apart from the look-up, so that a loaded module without visual creation gives its own
    // message.
    if (module->api.createVisual == nullptr)
    {
        throw std::runtime_error("Visual filter creation is not available.");
    }
    const AbiParameterBlock block(config.parameters);
    const ConfigTexts texts{ProviderText::Write(config.filterId), ProviderText::Write(config.filterNodeId)};
    const OrvexFilterProviderVisualInstanceConfig record = MakeVisualConfig(texts, config, block);
    void* handle = nullptr;
    const OrvexFilterProviderStatus status = module->api.createVisual(&record, &handle);
    if (status.code != ORVEX_FILTER_PROVIDER_STATUS_OK || handle == nullptr)
    {
        // A handle that came back with a failing status is destroyed here, since no instance owns
        // it yet.
        if (handle != nullptr && module->api.destroyVisual != nullptr)
        {
            module->api.destroyVisual(handle);
        }
        ThrowProviderStatus(status);
    }
    FilterProviderVisualInstance instance;
    instance.module_ = std::move(module);
    instance.filterId_ = config.filterId;
    instance.handle_ = handle;
    return instance;
}

// Sends a full record rather than a difference: frame size, formats, resource generation, GPU
// context and the whole parameter list. A caller that changes one value must still fill in the
// rest.
void FilterProviderRegistry::UpdateVisualInstance(FilterProviderVisualInstance& instance,
                                                  const FilterProviderVisualInstanceConfig& config)
{
    if (!instance.Valid() || instance.module_->api.updateVisual == nullptr)
    {
        throw std::runtime_error("Visual filter instance is not valid.");
    }
    const AbiParameterBlock block(config.parameters);
    const ConfigTexts texts{ProviderText::Write(config.filterId), ProviderText::Write(config.filterNodeId)};
    const OrvexFilterProviderVisualInstanceConfig record = MakeVisualConfig(texts, config, block);
    ThrowOnFailure(instance.module_->api.updateVisual(instance.handle_, &record));
}

// Asks the provider how large its output will be for a given input and packs the answer as height
// in the upper 32 bits and width in the lower. An output of 1920 by 1080 gives 1080 * 4294967296 +
// 1920 = 4638564681600. The callback gets just the config and not a handle, so the question can be
// asked before an instance exists.
std::uint64_t FilterProviderRegistry::GetVisualOutputGeometry(const FilterProviderVisualInstanceConfig& config,
                                                              const FilterProviderVisualInstance* instance)
{
    std::shared_ptr<FilterProviderModule> module;
    if (instance != nullptr)
    {
        // An instance of another filter would lead to the wrong provider, so its identifier has to
        // match the config exactly.
        if (!instance->Valid() || instance->filterId_ != config.filterId)
        {
            throw std::runtime_error("Visual filter geometry instance is invalid.");
        }
        // Uses the module the instance already holds, which spares the look-up and keeps the
        // answer with the module that will do the drawing.
        module = instance->module_;
    }
    else
    {
        module = FindLoadedModule(config.filterId, FilterProcessingDomain::Visual, nullptr);
    }
    if (module == nullptr || module->api.getVisualOutputGeometry == nullptr)
    {
        throw std::runtime_error("Visual filter geometry is unavailable.");
    }
    const AbiParameterBlock block(config.parameters);
    const ConfigTexts texts{ProviderText::Write(config.filterId), ProviderText::Write(config.filterNodeId)};
    OrvexFilterProviderVisualInstanceConfig record = MakeVisualConfig(texts, config, block);
    // The query concerns the size only: no GPU objects are made for it.
    record.resourceGeneration = 0;
    // Replaces the host's context with an empty one; the provider must answer from size, format
    // and values alone.
    record.gpu = OrvexNativeGpuContext{};
    OrvexFilterProviderVisualOutputGeometry geometry{};
    geometry.size = sizeof(OrvexFilterProviderVisualOutputGeometry);
    ThrowOnFailure(module->api.getVisualOutputGeometry(&record, &geometry));
    // Both edges must lie in 1 to 16384: 16384 passes, 0 and 16385 throw. A packed result is
    // therefore never 0.
    if (geometry.outputWidth < 1 || geometry.outputWidth > kMaxOutputEdge || geometry.outputHeight < 1 ||
        geometry.outputHeight > kMaxOutputEdge)
    {
        throw std::runtime_error("Visual filter output geometry is invalid.");
    }
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. The checked
    // width cannot reach into the upper half.
    return (static_cast<std::uint64_t>(geometry.outputHeight) << 32) | geometry.outputWidth;
}

// Checks the frame's extra inputs, translates them and runs the filter once. All checks come
// before the callback, so a refused frame reaches the provider not at all. Bad frame data throws
// std::invalid_argument, an unusable instance std::runtime_error. Input and output textures are
// passed on without a check.
void FilterProviderRegistry::ProcessVisual(FilterProviderVisualInstance& instance, const FilterProviderVisualFrame& frame)
{
    if (!instance.Valid() || instance.module_->api.processVisual == nullptr)
    {
        throw std::runtime_error("Visual filter instance is not valid.");
    }
    if (frame.auxiliaryTextures.size() > kMaxAuxiliaryTextures)
    {
        throw std::invalid_argument("Visual filter auxiliary texture count is invalid.");
    }
    // Both ends are allowed: 0 and 1 pass, while 1.01, a negative level or infinity throws.
    for (const float level : frame.audioLevels)
    {
        // Written so that NaN fails.
        if (!(std::isfinite(level) && level >= 0.0F && level <= 1.0F))
        {
            throw std::invalid_argument("Visual filter audio levels are invalid.");
        }
    }
    std::vector<std::u16string> slotNames;
    std::vector<OrvexFilterProviderVisualTextureBinding> bindings;
    // Reserved to the full count so that slotNames does not grow: the bindings keep pointers to
    // the characters of its strings, as in AbiParameterBlock.
    slotNames.reserve(frame.auxiliaryTextures.size());
    bindings.reserve(frame.auxiliaryTextures.size());
    for (const FilterProviderAuxiliaryTexture& texture : frame.auxiliaryTextures)
    {
        // Each auxiliary texture needs a slot name, both GPU objects, a size without a zero edge
        // and the one accepted format; the first that fails refuses the whole frame.
        if (texture.slotName.empty() || texture.texture == nullptr || texture.textureView == nullptr ||
            texture.width == 0 || texture.height == 0 || texture.pixelFormat != kAuxiliaryPixelFormat)
        {
            throw std::invalid_argument("Visual filter auxiliary texture is invalid.");
        }
        std::u16string name = ProviderText::Write(texture.slotName);
        // Names are compared in their converted form and exactly, so names that differ in case are
        // different slots. With at most three textures this takes at most 0 + 1 + 2 = 3
        // comparisons.
        for (const std::u16string& earlier : slotNames)
        {
            if (earlier == name)
            {
                throw std::invalid_argument("Visual filter auxiliary texture is duplicated.");
            }
        }
        // The pointer has to come from the string stored in the vector, not from name, which has
        // been moved from and ends with this round.
        const std::u16string& stored = slotNames.emplace_back(std::move(name));
        OrvexFilterProviderVisualTextureBinding binding{};
        binding.size = sizeof(OrvexFilterProviderVisualTextureBinding);
        binding.bindingId = stored.c_str();
        binding.texture = texture.texture;
        binding.textureView = texture.textureView;
        binding.width = texture.width;
        binding.height = texture.height;
        binding.pixelFormat = texture.pixelFormat;
        binding.colorSpace = texture.colorSpace;
        binding.transferFunction = texture.transferFunction;
        binding.sequence = texture.sequence;
        bindings.push_back(binding);
    }
    OrvexFilterProviderVisualFrame record{};
    record.size = sizeof(OrvexFilterProviderVisualFrame);
    record.gpu = frame.gpu;
    record.inputTexture = frame.inputTexture;
    record.inputTextureView = frame.inputTextureView;
    record.outputTexture = frame.outputTexture;
    record.outputTextureView = frame.outputTextureView;
    record.inputWidth = frame.width;
    record.inputHeight = frame.height;
    record.pixelFormat = frame.pixelFormat;
    record.colorSpace = frame.colorSpace;
    record.transferFunction = frame.transferFunction;
    record.inputFlags = frame.inputFlags;
    record.sourceSequence = frame.sourceSequence;
    record.resourceGeneration = frame.resourceGeneration;
    record.frameIndex = frame.frameIndex;
    record.timeSeconds = frame.timeSeconds;
    record.audioLevels[0] = frame.audioLevels[0];
    record.audioLevels[1] = frame.audioLevels[1];
    // Borrowed from the local vectors above, which live until processVisual has returned.
    record.auxiliaryTextures = bindings.empty() ? nullptr : bindings.data();
    record.auxiliaryTextureCount = bindings.size();
    // Points at the left edge of the first region, while the count below is in regions, not in
    // single coordinates: three faces give 3. The memory layout of a region is thus part of what
    // the provider reads, and changing its members changes that.
    record.faceBounds = frame.regions.empty() ? nullptr : &frame.regions.front().left;
    record.faceBoundCount = static_cast<std::uint32_t>(frame.regions.size());
    ThrowOnFailure(instance.module_->api.processVisual(instance.handle_, &record));
}

} // namespace Orvex::Native::Core
