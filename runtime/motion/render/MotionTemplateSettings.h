#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The settings of one motion template or widget source as the render snapshot builders
// read them, plus the per-frame fields that say which moment is being drawn. Plain data,
// built afresh wherever it is needed.
namespace Orvex::Native::Motion::Sources
{

enum class MotionTemplateAnimationPlaybackMode : std::int32_t
{
    EveryTime = 1,
    OneTime = 2,
    Off = 3,
};

enum class MotionTemplateDataSourceMode : std::int32_t
{
    Local = 0,
    DataBinding = 1,
    Manual = 2,
};

struct MotionTemplateElementPropertyOverride
{
    std::wstring nodeId;
    std::int32_t key = 0;
    std::wstring value;
};

struct MotionTemplateEffectPropertyOverride
{
    std::wstring effectId;
    std::int32_t key = 0;
    std::wstring value;
};

// How one template field takes its value from a bound data source.
struct MotionTemplateFieldBinding
{
    std::wstring fieldName;
    std::wstring table = L"Default";
    std::wstring column = L"Auto";
    std::wstring format = L"{0}";
};

using MotionTemplateTextPairs = std::vector<std::pair<std::wstring, std::wstring>>;

struct MotionTemplateSettings
{
    std::uint32_t templateWidth = 1920;
    std::uint32_t templateHeight = 1080;
    std::wstring templateId;
    // An animation id, node name, display name or event target to play; compared
    // trimmed and case-insensitively by the animation step.
    std::wstring activeEventElementId;
    // The designer previews the whole template: "transition in" runs while idle.
    bool designerTimelinePreview = false;
    // 0..5: only animations of that designer preview phase run; 6 or more: none is
    // previewed and the playback rules apply.
    std::uint64_t designerPreviewPhase = 6;
    // 0 none, 1 transition in, 2 transition out, 3 custom event.
    std::int32_t playbackPhase = 0;
    bool animationsEnabled = true;
    MotionTemplateAnimationPlaybackMode animationPlaybackMode = MotionTemplateAnimationPlaybackMode::EveryTime;
    std::int64_t showDelaySeconds = 0;
    MotionTemplateDataSourceMode dataSourceMode = MotionTemplateDataSourceMode::Local;
    bool dataSourceLive = true;
    bool isWidget = false;
    // Widgets show sample application data (a source preview renders immediately).
    bool applicationDataFallback = false;
    std::map<std::wstring, bool> widgetElementVisibility;
    MotionTemplateTextPairs widgetEventValues;
    std::wstring dataBindingSourceId;
    std::wstring dataBindingRow = L"0";
    std::int32_t manualSelectedRow = 0;
    bool manualAutoNext = true;
    bool manualLoop = true;
    std::int64_t manualIntervalSeconds = 5;
    MotionTemplateTextPairs templateFieldValues;
    std::optional<MotionTemplateTextPairs> appliedFieldValues;
    std::vector<MotionTemplateFieldBinding> fieldBindings;
    std::vector<MotionTemplateTextPairs> manualRows;
    std::vector<MotionTemplateElementPropertyOverride> elementOverrides;
    std::vector<MotionTemplateEffectPropertyOverride> effectOverrides;
    bool dynamicContentKeyPresent = false;
    bool dynamicContentActive = true;
    // 0 none, 1 data change out running, 2 data change in running.
    std::uint32_t dataChangePhase = 0;
    double dataChangeSeconds = 0.0;
};

} // namespace Orvex::Native::Motion::Sources
