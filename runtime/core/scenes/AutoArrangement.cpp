/*
 * Decides from record fields alone which sources and which scenes take part in automatic
 * arrangement.
 */
#include "runtime/core/scenes/AutoArrangement.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

namespace Orvex::Native::Core
{

bool IsAutoArrangeControlledSource(const SourceDefinitionRecord& source)
{
    switch (static_cast<SourceType>(source.source_type_value))
    {
    case SourceType::Audio:
    case SourceType::RemoteAudio:
    case SourceType::ApplicationAudioCapture:
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::Noise:
    case SourceType::Draw:
    case SourceType::SceneZoom:
        return false;
    case SourceType::MotionTemplate:
        return SourceSettingText(source.settings, L"__orvexDynamicOriginSourceId").empty();
    // A type not listed above, a newly added one included, counts as controlled.
    default:
        return true;
    }
}

bool HasSceneAutoArrangement(const SceneRecord& scene)
{
    // Mode 0 means no arrangement; any other value passes, and one failing condition is enough to
    // refuse.
    return scene.auto_arrange != 0 && !scene.managed_by_system && !scene.normal_background &&
           scene.fixed_source.empty() && scene.scene_type != kSceneTypeManagedChannel;
}

} // namespace Orvex::Native::Core
