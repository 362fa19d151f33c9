#pragma once

#include "orvex/filter_provider/filter_provider.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The host side of provider filters: what the audio graph, the renderer and the
// runtime bindings hand the registry, and what the registry reports about each
// module it examined. The registry turns these into the module interface records.
namespace Orvex::Native::Core
{

// The value kinds of the host's parameter values. Every kind other than Number and
// Boolean travels to the module as text.
enum class FilterProviderValueKind : std::int32_t
{
    Number = 1,
    Boolean = 2,
    Text = 3,
};

struct FilterProviderParameterValue
{
    std::wstring parameterId;
    FilterProviderValueKind kind = FilterProviderValueKind::Text;
    bool booleanValue = false;
    double numberValue = 0.0;
    std::wstring textValue;
};

// One block of interleaved 32-bit float samples, processed in place.
struct FilterProviderAudioBlock
{
    float* samples = nullptr;
    std::uint64_t frameCount = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    // The caller's count of the blocks passed to this instance.
    std::uint64_t sequence = 0;
};

// The input a visual filter instance is made for, copied unchanged to the module.
struct FilterProviderFrameDescription
{
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint64_t transferFunction = 0;
    // The GPU resource generation; left out of output geometry queries.
    std::uint64_t resourceGeneration = 0;
};

struct FilterProviderVisualInstanceConfig
{
    std::wstring filterId;
    std::wstring filterNodeId;
    FilterProviderFrameDescription frame;
    OrvexNativeGpuContext gpu{};
    std::vector<FilterProviderParameterValue> parameters;
};

// A texture a filter asked for besides its input (another source's picture).
struct FilterProviderAuxiliaryTexture
{
    std::wstring slotName;
    void* texture = nullptr;
    void* textureView = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Must be 1 (8-bit BGRA).
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t transferFunction = 0;
    std::uint64_t sequence = 0;
};

// One 16-byte box: left, top, right, bottom as fractions of the frame.
struct FilterProviderRegion
{
    float left = 0.0F;
    float top = 0.0F;
    float right = 0.0F;
    float bottom = 0.0F;
};
static_assert(sizeof(FilterProviderRegion) == 16);

struct FilterProviderVisualFrame
{
    OrvexNativeGpuContext gpu{};
    void* inputTexture = nullptr;
    void* inputTextureView = nullptr;
    void* outputTexture = nullptr;
    void* outputTextureView = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t transferFunction = 0;
    std::uint32_t inputFlags = 0;
    std::uint64_t sourceSequence = 0;
    std::uint64_t resourceGeneration = 0;
    std::uint64_t frameIndex = 0;
    double timeSeconds = 0.0;
    // Each finite and within 0 to 1.
    float audioLevels[2] = {0.0F, 0.0F};
    // At most three.
    std::vector<FilterProviderAuxiliaryTexture> auxiliaryTextures;
    std::vector<FilterProviderRegion> regions;
};

// What a pass hands every module: where the payload is, the GPU context and the
// audio format of the started audio graph (all zero in discovery).
struct FilterProviderBackendContext
{
    std::filesystem::path payloadRoot;
    // payload root / "NativeFilterProviders" / the architecture folder.
    std::filesystem::path providerDirectory;
    OrvexNativeGpuContext gpu{};
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t blockFrames = 0;
};

// The provider directory below a payload root.
std::filesystem::path FilterProviderDirectory(const std::filesystem::path& payloadRoot);

// What a pass found out about one module (or about the directory).
struct FilterProviderDiagnostic
{
    // The module file as listed; the provider directory for directory failures.
    std::filesystem::path modulePath;
    std::wstring providerId;
    std::wstring providerName;
    std::wstring providerVersion;
    std::wstring message;
    std::wstring detail;
    std::int64_t nativeErrorCode = 0;
    // A provider status code; 0 for a module accepted without remarks.
    std::int32_t status = 0;
    std::uint64_t reportedFilterCount = 0;
    std::uint64_t acceptedFilterCount = 0;
};

} // namespace Orvex::Native::Core
