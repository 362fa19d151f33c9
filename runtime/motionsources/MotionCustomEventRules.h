#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motionsources/MotionCustomEventValues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rules that start a template's custom event when a watched data value changes,
// as the source's settings hold them ("customEvents.<i>.*").
namespace Orvex::Native::Motion::Sources
{

struct MotionTemplateCustomEventRule
{
    std::wstring template_;
    std::wstring event;
    // "local", "manual", "dataBinding" or, on widgets, "widget".
    std::wstring mode;
    std::wstring source;
    std::wstring field;
    bool notEqual = false;
    std::wstring value;
    MotionCustomEventDataType dataType = MotionCustomEventDataType::Text;
    // 0 equal, 1 greater, 2 less, 3 greater or equal, 4 less or equal.
    std::int64_t ordering = 0;

    bool operator==(const MotionTemplateCustomEventRule&) const = default;
};

inline constexpr std::int64_t kMaxMotionCustomEventRules = 64;

// Appends the valid rules in index order; false at the first invalid or duplicate rule
// (those before it stay appended) or for a count outside 0..64.
bool ReadMotionCustomEventRules(const Runtime::Providers::SourceProviderSettings& settings,
                                std::vector<MotionTemplateCustomEventRule>& rules, bool isWidget);

// The longest delay plus length of the enabled "Custom Event" animations that target
// the element; 0 when it has none.
double MotionCustomEventDuration(const MotionTemplateDocumentSnapshot& document, std::wstring_view elementId);

} // namespace Orvex::Native::Motion::Sources
