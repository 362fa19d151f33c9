#pragma once

// The selected-face blur's mask work: the host's face boxes become a 320 x 320
// coverage mask, up to four boxes per compute dispatch, accumulated into one mask.
#include "shader-filters/ShaderFilterState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::ShaderFilters::FaceBlur
{

inline constexpr std::uint32_t kMaskSize = 320;
inline constexpr std::uint32_t kMaxSelectedFaces = 32;
inline constexpr std::uint32_t kMaskKernel = 4;

struct alignas(16) Dispatch
{
    std::uint32_t kernel = 0;
    // The kernel's constant block: boxes[4], sourceInfo, detection, maskInfo.
    float constants[28] = {};
    std::uint32_t groupsX = 0;
    std::uint32_t groupsY = 0;
};

// The work list of one frame: one dispatch per four boxes, the first clearing the
// mask; no boxes give one dispatch that clears it. Throws on bad boxes.
std::vector<Dispatch> PrepareSelected(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state);

// The compute program of the mask kernel, entry point orvexFaceMask.
std::string SelectedMaskShader(RuntimeShaderTarget target);

} // namespace Orvex::ShaderFilters::FaceBlur
