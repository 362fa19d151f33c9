#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"

#include <string>
#include <string_view>
#include <utility>

// What each animation preset (fly, fade, zoom, spin ...) does to a node's transform at
// one moment, and the direction names an animation stores.
namespace Orvex::Native::Motion::Sources
{

// The unit vector of a direction name (trimmed, lower-cased): "left", "right", "up",
// "down" and the four diagonals; y grows downwards. Any other name gives (0, 0).
std::pair<double, double> ResolveMotionAnimationDirection(std::wstring_view direction);

// -value when the direction points left or up in either component, else value.
double ResolveMotionAnimationOffsetProgress(std::wstring_view direction, double value);

// The preset's parameter, read from the catalog entry of `presetId` (the trimmed,
// lower-cased id that selected the preset, so a stored "Fly" reads the "fly" entry):
// 0 when the entry lists no such parameter, its default when the animation stores none.
double MotionPresetParameter(const MotionTemplateDocumentAnimationRecord& animation, std::wstring_view presetId,
                             MotionAnimationParameterKey key);

struct MotionAnimationPresetStep
{
    const MotionTemplateDocumentAnimationRecord& animation;
    // Trimmed and lower-cased.
    std::wstring_view presetId;
    // Presence 0..1 (1 fully shown), already turned for out storyboards and Reverse.
    double presence = 1.0;
    // Eased progress, not turned.
    double eased = 1.0;
    bool continuous = false;
    bool out = false;
};

// Applies every preset but "none", "hidden" and "show"; unknown presets change nothing.
void ApplyMotionAnimationPreset(const MotionAnimationPresetStep& step, MotionNodeRuntimeTransform& transform);

} // namespace Orvex::Native::Motion::Sources
