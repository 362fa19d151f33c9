#pragma once

// The compute pre-pass of the effects that need a wider neighbourhood than one
// fragment can afford: a separable colour blur (box and gaussian) or the growth of the
// input's alpha into a coverage mask by three-tap max or min passes whose reach
// triples. The pass leaves its result, in output coordinates, where the effect draw
// samples auxiliary image 1.
#include "shader-filters/ShaderFilterState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::ShaderFilters::Spatial
{

// Pass kinds carried in operation.x.
inline constexpr float kKindMaskStep = 0.0F;
inline constexpr float kKindMaskSeed = 1.0F;
inline constexpr float kKindHorizontal = 2.0F;
inline constexpr float kKindVertical = 3.0F;

// The constants of one dispatch, uploaded as they stand (64 bytes).
struct SpatialGeometry
{
    float inputSize[4];
    float outputSize[4];
    float mapping[4];
    float operation[4];
};
static_assert(sizeof(SpatialGeometry) == 64);

struct ScheduleEntry
{
    SpatialGeometry geometry{};
    // The ping-pong texture the dispatch writes; the other one is what it reads.
    std::uint32_t index = 0;
};

// The box and gaussian blurs; every other spatial effect grows a mask.
bool UsesSeparableBlur(const ShaderFilterDefinition& definition);
// Whether the effect runs the pre-pass at all.
bool UsesSpatialPass(const ShaderFilterDefinition& definition);

// The dispatches of one frame from the state's parameters and sizes. A parameter the
// schedule needs that the definition lacks throws a logic error.
std::vector<ScheduleEntry> BuildSchedule(const ShaderFilterState& state);

// The compute program, entry point orvexSpatialFilter, 8 x 8 threads per group.
std::string Program(RuntimeShaderTarget target, bool separable);

} // namespace Orvex::ShaderFilters::Spatial
