#pragma once

// The resolved state of one visual filter instance: the uniform block uploaded for
// every draw, the texts and texture selections of its parameters, and the input and
// output sizes the configuration decided.
#include "shader-filters/ShaderProgramAssembly.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::ShaderFilters
{

struct ShaderFilterState
{
    const ShaderFilterDefinition* definition = nullptr;
    OrvexShaderEffectUniforms uniforms{};
    std::vector<ShaderTextureSetting> textureSettings;
    std::vector<ShaderTextSetting> textSettings;
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    std::uint64_t fingerprint = 0;
    // The loop counts compiled into the program: the runtime is built again when they change.
    std::string compiledLoopCounts;
    std::array<bool, 3> auxiliarySlotBound{};
};

// The bookkeeping of an effect that reads its own previous output from one of two
// history textures: which one holds the previous frame, and whether it is usable.
struct ShaderTemporalHistoryState
{
    struct Frame
    {
        bool sizeChanged = false;
        bool previousValid = false;
        std::uint32_t previousIndex = 0;
        std::uint32_t currentIndex = 1;
    };

    Frame BeginFrame(std::uint64_t frameIndex, std::uint64_t sourceSequence, std::uint32_t width, std::uint32_t height);
    // This frame's output was copied into history texture currentIndex.
    void CommitCurrent() { currentCommitted = true; }
    void Reset() { *this = ShaderTemporalHistoryState{}; }

    std::uint64_t lastFrameIndex = 0;
    std::uint64_t lastSourceSequence = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t previousIndex = 0;
    std::uint32_t currentIndex = 1;
    bool initialized = false;
    bool previousValid = false;
    bool currentCommitted = false;
};

ShaderFilterState BuildShaderFilterState(const OrvexFilterProviderVisualInstanceConfig* config,
                                         const ShaderFilterDefinition& definition);
void RefreshFrameUniforms(ShaderFilterState& state, const OrvexFilterProviderVisualFrame& frame);
void NormalizeAuxiliaryTextureSlots(const OrvexFilterProviderVisualFrame& frame, ShaderFilterState& state,
                                    OrvexFilterProviderVisualTextureBinding (&slots)[3],
                                    OrvexFilterProviderVisualFrame& normalizedFrame);
std::u16string CopyBounded(const char16_t* text);
double ParseNumber(std::u16string_view text);
std::uint8_t HexByte(std::u16string_view text, std::size_t index);
bool UsesTemporalHistory(const ShaderFilterDefinition& definition);

// The number lookups by parameter id the special effects use.
double NumberParameter(const ShaderFilterState& state, std::u16string_view id);
void SetNumberParameter(ShaderFilterState& state, std::u16string_view id, double value);
double ColorAlphaParameter(const ShaderFilterState& state, std::u16string_view id);
double ExpansionParameter(const ShaderFilterState& state, std::u16string_view id);

} // namespace Orvex::ShaderFilters
