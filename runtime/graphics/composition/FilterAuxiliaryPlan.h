#pragma once

#include "SourceFilterEffect.h"

#include <cstdint>

// Whether a filter pass needs a field rendered before the main pass: the distance field
// of a border or of an outline mask, or the blur field of a glow or a shadow.
namespace Orvex::Native::Graphics::FilterComposition
{

enum FilterAuxiliaryKind : std::uint32_t
{
    AuxiliaryNone = 0,
    AuxiliaryDistanceField = 1, // outline
    AuxiliaryBlurField = 2,     // glow or shadow
};

struct FilterAuxiliaryPlan
{
    std::uint32_t Kind = AuxiliaryNone;
    double Threshold = 0.0;  // alpha threshold of the field, 0.0001..0.9999
    double Extent = 0.0;     // reach of a distance field, pixels
    double BlurRadius = 0.0; // radius of a blur field, 0..512 pixels
    std::uint32_t Downsample = 1; // 2 for a blur radius above 128
    bool Inside = false;          // measured inside the picture
    bool IgnoreSourceBorder = false;
};

// A border first, then an outline mask, then a glow or shadow; none otherwise. The size
// is the pass's target.
FilterAuxiliaryPlan BuildFilterAuxiliaryPlan(const SourceFilterEffect& effect, std::uint32_t width,
                                             std::uint32_t height) noexcept;

} // namespace Orvex::Native::Graphics::FilterComposition
