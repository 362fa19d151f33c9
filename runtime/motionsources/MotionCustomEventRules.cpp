/*
 * Reads a numbered list of custom event rules from the settings and, separately, measures how long
 * an element's custom event animations last. Each rule is assembled from its prefixed keys,
 * checked, converted and compared with those before it; the first bad or repeated one refuses the
 * list. Rules accepted before a refusal stay in the caller's vector.
 */
#include "runtime/motionsources/MotionCustomEventRules.h"

#include "runtime/motion/render/ApplicationDataColumns.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

namespace
{

constexpr std::size_t kMaxRuleValueCharacters = 4096;

// Takes the data type as the raw integer so that the range check comes before the cast to the
// enum.
bool RuleIsValid(const MotionTemplateCustomEventRule& rule, std::int64_t dataType, bool isWidget)
{
    if (dataType < 0 || dataType > 2 || rule.ordering < 0 || rule.ordering > 4)
    {
        return false;
    }
    // Texts compare for equality only; "not equal" is a form of equality.
    if ((dataType == 0 && rule.ordering != 0) || (rule.notEqual && rule.ordering != 0))
    {
        return false;
    }
    if (rule.template_.empty() || rule.event.empty() || rule.field.empty())
    {
        return false;
    }
    // A widget rule names a known widget field and must have no source. Otherwise "dataBinding"
    // requires a source, while "local" and "manual" pass with or without one.
    if (isWidget)
    {
        if (rule.mode != L"widget" || !rule.source.empty() || !Integrations::IsWidgetDataKey(rule.field))
        {
            return false;
        }
    }
    else if (!(rule.mode == L"dataBinding" && !rule.source.empty()) && rule.mode != L"local" && rule.mode != L"manual")
    {
        return false;
    }
    return rule.value.size() <= kMaxRuleValueCharacters;
}

} // namespace

bool ReadMotionCustomEventRules(const Runtime::Providers::SourceProviderSettings& settings,
                                std::vector<MotionTemplateCustomEventRule>& rules, bool isWidget)
{
    const std::int64_t count = IntSetting(settings, L"customEvents.count", 0);
    if (count < 0 || count > kMaxMotionCustomEventRules)
    {
        return false;
    }
    // New rules are appended, so any already in the vector stay and also take part in the check
    // for repeats.
    rules.reserve(rules.size() + static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index)
    {
        const std::wstring prefix = L"customEvents." + std::to_wstring(index) + L".";
        MotionTemplateCustomEventRule rule;
        rule.template_ = TextSetting(settings, prefix + L"template", L"");
        rule.event = TextSetting(settings, prefix + L"event", L"");
        rule.mode = TextSetting(settings, prefix + L"mode", L"");
        rule.source = TextSetting(settings, prefix + L"source", L"");
        rule.field = TextSetting(settings, prefix + L"field", L"");
        rule.notEqual = BoolSetting(settings, prefix + L"notEqual", false);
        rule.value = TextSetting(settings, prefix + L"value", L"");
        const std::int64_t dataType = IntSetting(settings, prefix + L"dataType", 0);
        rule.ordering = IntSetting(settings, prefix + L"ordering", 0);
        if (!RuleIsValid(rule, dataType, isWidget))
        {
            return false;
        }
        rule.dataType = static_cast<MotionCustomEventDataType>(dataType);
        // Runs once the data type is stored, so the finished rule is what gets compared.
        if (std::find(rules.begin(), rules.end(), rule) != rules.end())
        {
            return false;
        }
        rules.push_back(std::move(rule));
    }
    return true;
}

// Matching animations are taken to run side by side, so the longest counts and not the sum. The
// result is 0 when none match.
double MotionCustomEventDuration(const MotionTemplateDocumentSnapshot& document, std::wstring_view elementId)
{
    double longest = 0.0;
    for (const MotionTemplateDocumentAnimationRecord& animation : document.Animations)
    {
        if (!animation.Enabled || animation.Storyboard != L"Custom Event" || animation.TargetNodeId != elementId)
        {
            continue;
        }
        // The sign of the speed is ignored and its size held at 0.01 or more, which avoids
        // dividing by zero. A delay of 0.5 s and a duration of 2 s at speed -2 give 0.5 + 1 = 1.5
        // s. A negative delay counts as 0.
        const double length = std::max(animation.DelaySeconds, 0.0) +
                              std::max(animation.DurationSeconds / std::max(std::fabs(animation.Speed), 0.01), 0.001);
        longest = std::max(longest, length);
    }
    return longest;
}

} // namespace Orvex::Native::Motion::Sources
