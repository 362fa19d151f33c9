#include "runtime/motion/document/MotionDocumentEstimates.h"

#include <string>
#include <vector>

namespace Orvex::Native::Motion
{
namespace
{

constexpr std::uint64_t kSnapshotFigure = 680;
constexpr std::uint64_t kDeltaFigure = 480;
constexpr std::uint64_t kResultFigure = 88;
constexpr std::uint64_t kNodeFigure = 200;
constexpr std::uint64_t kElementPropertyFigure = 48;
constexpr std::uint64_t kEffectFigure = 128;
constexpr std::uint64_t kEffectPropertyFigure = 32;
constexpr std::uint64_t kDataFieldFigure = 176;
constexpr std::uint64_t kAnimationFigure = 328;
constexpr std::uint64_t kParameterOverrideFigure = 16;
constexpr std::uint64_t kTextSlotFigure = 24;
constexpr std::uint64_t kStoryboardFigure = 80;
constexpr std::uint64_t kPresetFigure = 216;
constexpr std::uint64_t kOptionFigure = 72;

// A short text lives inside the string object; a longer one counts its heap buffer,
// terminator included.
std::uint64_t TextBytes(const std::wstring& text)
{
    if (text.size() <= 4)
    {
        return 20;
    }
    return 4 * (static_cast<std::uint64_t>(text.capacity()) + 1);
}

template <typename T> std::uint64_t ListBytes(const std::vector<T>& list, std::uint64_t figure)
{
    return static_cast<std::uint64_t>(list.capacity()) * figure;
}

std::uint64_t TextListBytes(const std::vector<std::wstring>& texts)
{
    std::uint64_t bytes = ListBytes(texts, kTextSlotFigure);
    for (const std::wstring& text : texts)
    {
        bytes += TextBytes(text);
    }
    return bytes;
}

std::uint64_t ResultBytes(const MotionResult& result)
{
    return kResultFigure + TextBytes(result.Message) + TextBytes(result.Detail);
}

std::uint64_t NodeBytes(const MotionTemplateDocumentNodeRecord& node)
{
    std::uint64_t bytes = kNodeFigure + TextBytes(node.Id) + TextBytes(node.ParentId) + TextBytes(node.Name) +
                          TextBytes(node.ElementKind) + TextBytes(node.DataFieldId) +
                          ListBytes(node.Properties, kElementPropertyFigure);
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        bytes += kElementPropertyFigure + TextBytes(property.Text);
    }
    return bytes;
}

std::uint64_t EffectBytes(const MotionTemplateDocumentEffectRecord& effect)
{
    std::uint64_t bytes = kEffectFigure + TextBytes(effect.Id) + TextBytes(effect.NodeId) + TextBytes(effect.Name) +
                          TextBytes(effect.Kind) + ListBytes(effect.Properties, kEffectPropertyFigure);
    for (const MotionTemplateEffectPropertyRecord& property : effect.Properties)
    {
        bytes += kEffectPropertyFigure + TextBytes(property.Text);
    }
    return bytes;
}

std::uint64_t DataFieldBytes(const MotionTemplateDocumentDataFieldRecord& field)
{
    return kDataFieldFigure + TextBytes(field.Id) + TextBytes(field.Key) + TextBytes(field.Name) +
           TextBytes(field.Kind) + TextBytes(field.DefaultValue) + TextBytes(field.SourceName);
}

std::uint64_t AnimationBytes(const MotionTemplateDocumentAnimationRecord& animation)
{
    return kAnimationFigure + TextBytes(animation.Id) + TextBytes(animation.TargetNodeId) +
           TextBytes(animation.Storyboard) + TextBytes(animation.PresetId) + TextBytes(animation.DisplayName) +
           TextBytes(animation.Direction) + TextBytes(animation.Easing) +
           ListBytes(animation.Parameters, kParameterOverrideFigure);
}

template <typename T, typename Figure>
std::uint64_t RecordListBytes(const std::vector<T>& list, std::uint64_t slotFigure, Figure figure)
{
    std::uint64_t bytes = ListBytes(list, slotFigure);
    for (const T& record : list)
    {
        bytes += figure(record);
    }
    return bytes;
}

} // namespace

std::uint64_t EstimateDocumentSnapshotBytes(const MotionTemplateDocumentSnapshot& s)
{
    std::uint64_t bytes = kSnapshotFigure + TextBytes(s.DocumentId) + TextBytes(s.Title) +
                          TextBytes(s.SourceTemplateId) + TextBytes(s.PackagePath) + TextBytes(s.SelectedNodeId);
    bytes += TextListBytes(s.SelectedNodeIds);
    bytes += TextBytes(s.AuthoringRenderSettings.CodecVideoEncoder) +
             TextBytes(s.AuthoringRenderSettings.CodecAudioEncoder) + TextBytes(s.AuthoringRenderSettings.FrameType);
    bytes += ResultBytes(s.LastResult);
    bytes += RecordListBytes(s.Nodes, kNodeFigure, NodeBytes);
    bytes += RecordListBytes(s.Effects, kEffectFigure, EffectBytes);
    bytes += RecordListBytes(s.DataFields, kDataFieldFigure, DataFieldBytes);
    bytes += RecordListBytes(s.Animations, kAnimationFigure, AnimationBytes);
    bytes += RecordListBytes(s.StoryboardCatalog, kStoryboardFigure,
                             [](const MotionTemplateAnimationStoryboardDescriptor& d)
                             { return TextBytes(d.Name) + TextBytes(d.DisplayName) + TextBytes(d.LocalizationKey); });
    bytes += RecordListBytes(s.PresetCatalog, kPresetFigure,
                             [](const MotionTemplateAnimationPresetDescriptor& d)
                             {
                                 return TextBytes(d.Id) + TextBytes(d.DisplayName) + TextBytes(d.Category) +
                                        TextBytes(d.RequiredElementKind) + TextBytes(d.DefaultDirection) +
                                        TextBytes(d.DefaultEasing) + TextBytes(d.DisplayNameKey) +
                                        TextBytes(d.CategoryKey);
                             });
    const auto option = [](const MotionTemplateAnimationOptionDescriptor& d)
    { return TextBytes(d.Id) + TextBytes(d.DisplayName) + TextBytes(d.LocalizationKey); };
    bytes += RecordListBytes(s.DirectionCatalog, kOptionFigure, option);
    bytes += RecordListBytes(s.EasingCatalog, kOptionFigure, option);
    return bytes;
}

std::uint64_t EstimateDocumentDeltaBytes(const MotionTemplateDocumentDelta& d)
{
    std::uint64_t bytes = kDeltaFigure + TextBytes(d.DocumentId) + TextBytes(d.Title) + TextBytes(d.PackagePath) +
                          TextBytes(d.SelectedNodeId);
    bytes += TextListBytes(d.SelectedNodeIds);
    bytes += ResultBytes(d.Result);
    bytes += TextBytes(d.PreviewTargetId);
    bytes += RecordListBytes(d.Nodes, kNodeFigure, NodeBytes) + TextListBytes(d.NodeIds);
    bytes += RecordListBytes(d.Effects, kEffectFigure, EffectBytes) + TextListBytes(d.EffectIds);
    bytes += RecordListBytes(d.DataFields, kDataFieldFigure, DataFieldBytes) + TextListBytes(d.DataFieldIds);
    bytes += RecordListBytes(d.Animations, kAnimationFigure, AnimationBytes) + TextListBytes(d.AnimationIds);
    return bytes;
}

std::uint64_t EstimateMotionDocumentPayload(const MotionTemplateDocumentSnapshot& document)
{
    return EstimateDocumentSnapshotBytes(document);
}

std::uint64_t EstimateMotionDeltaPayload(const MotionTemplateDocumentDelta& delta)
{
    return EstimateDocumentDeltaBytes(delta);
}

} // namespace Orvex::Native::Motion
