#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Narrow readers over the UTF-8 bytes of a package's project document. They find a
// value by its quoted key (the first occurrence anywhere wins, nesting is ignored) and
// decode one value kind; malformed input gives an absent value, never a failure. The
// package writer's layout is what makes this safe: document keys come before the
// record arrays, and nested records use key names of their own.
namespace Orvex::Native::Motion::Packages
{

std::optional<std::size_t> FindProjectFieldValue(std::string_view text, std::string_view name);
std::optional<std::string> ReadJsonString(std::string_view text, std::size_t position);
std::optional<std::uint32_t> ExtractJsonUInt32(std::string_view text, std::string_view name);
std::optional<bool> ExtractJsonBool(std::string_view text, std::string_view name);
std::optional<double> ExtractJsonDouble(std::string_view text, std::string_view name);
// Present and empty when the bytes are not valid UTF-8.
std::optional<std::wstring> ExtractJsonString(std::string_view text, std::string_view name);
std::optional<std::vector<std::wstring>> ExtractJsonStringArray(std::string_view text, std::string_view name);
// The objects that are direct elements of the named array, as views into `text`.
std::vector<std::string_view> ExtractTopLevelObjects(std::string_view text, std::string_view name);

// "Group" 3, "Element" 2, anything else 1.
MotionTemplateDocumentNodeKind NodeKindFromText(std::wstring_view text);

// The six values prefix+"X" ... prefix+"Opacity"; false (and `keyframe` untouched)
// when one is missing or not finite, a size is negative or the opacity leaves 0..1.
bool ReadAnimationKeyframe(std::string_view text, std::string_view prefix,
                           MotionTemplateAnimationKeyframeRecord& keyframe);

// Configured, every absent or unreadable number 0, absent texts empty.
MotionTemplateAuthoringRenderSettings ReadAuthoringRenderSettingsFromProjectJson(std::string_view text);

} // namespace Orvex::Native::Motion::Packages
