#pragma once

#include "foundation/core/Export.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The tunable parameters of each animation preset (constant tables), how an
// animation's parameter is read, checked and written, and the designer preview
// timeline: storyboards map to six phases, animations give each phase a length and a
// preview time resolves to a phase and a time inside it. All exported by name.
namespace Orvex::Native::Motion
{

enum class MotionAnimationParameterValueType : std::uint8_t
{
    Number = 0,
    WholeNumber = 1,
    // A whole number 0..8: column a mod 3, row a div 3 of a 3 x 3 grid.
    Anchor = 2,
    // A whole number 0..1.
    RotationDirection = 3,
};

enum class MotionAnimationKeyframeField : std::uint8_t
{
    None = 0,
    X,
    Y,
    Width,
    Height,
    RotationDegrees,
    Opacity,
};

struct MotionAnimationParameterDescriptor
{
    MotionAnimationParameterKey Key = MotionAnimationParameterKey::Origin;
    std::wstring_view Name;
    std::wstring_view LabelKey;
    double DefaultValue = 0.0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    MotionAnimationParameterValueType ValueType = MotionAnimationParameterValueType::Number;
    MotionAnimationKeyframeField KeyframeField = MotionAnimationKeyframeField::None;
    // The field belongs to the end keyframe (else the start keyframe).
    bool EndKeyframe = false;
};

// Phase lengths in seconds of phases 0..5, then their sum.
struct MotionTemplateDesignerPreviewTimeline
{
    double PhaseSeconds[6] = {0, 0, 0, 0, 0, 0};
    double TotalSeconds = 0.0;
};

// The preset's table (exact, case-sensitive id); count 0 for any other id.
ORVEX_EXPORT std::pair<const MotionAnimationParameterDescriptor*, std::size_t>
MotionAnimationParameters(std::wstring_view presetId);

ORVEX_EXPORT const MotionAnimationParameterDescriptor* FindMotionAnimationParameter(std::wstring_view presetId,
                                                                                    std::wstring_view name);

ORVEX_EXPORT std::optional<double> ReadMotionAnimationParameter(const MotionTemplateDocumentAnimationRecord& animation,
                                                                const MotionAnimationParameterDescriptor& descriptor);

ORVEX_EXPORT double MotionAnimationParameterValue(const MotionTemplateDocumentAnimationRecord& animation,
                                                  MotionAnimationParameterKey key);

ORVEX_EXPORT bool IsValidMotionAnimationParameter(const MotionAnimationParameterDescriptor& descriptor, double value);

// `current` starts a keyframe the animation does not have yet.
ORVEX_EXPORT void SetMotionAnimationParameter(MotionTemplateDocumentAnimationRecord& animation,
                                              const MotionAnimationParameterDescriptor& descriptor, double value,
                                              const MotionTemplateAnimationKeyframeRecord& current);

// 0 transition in, 1 continuous, 2 data change out, 3 data change in, 4 custom event,
// 5 transition out, 6 none (trimmed, ASCII case ignored).
ORVEX_EXPORT int MotionTemplateDesignerPreviewPhase(std::wstring_view storyboard);

ORVEX_EXPORT MotionTemplateDesignerPreviewTimeline
BuildMotionTemplateDesignerPreviewTimeline(const std::vector<MotionTemplateDocumentAnimationRecord>& animations);

ORVEX_EXPORT int ResolveMotionTemplateDesignerPreviewPhase(const MotionTemplateDesignerPreviewTimeline& timeline,
                                                           double seconds, double& phaseSeconds);

} // namespace Orvex::Native::Motion
