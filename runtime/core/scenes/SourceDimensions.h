#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core::SourceDimensions
{

// The pixel size a source keeps in its own settings, the keys that hold it and the
// values those settings accept.
struct Dimensions
{
    double width = 0.0;
    double height = 0.0;
    std::wstring widthKey;
    std::wstring heightKey;
    double minimum = 0.0;
    double maximum = 0.0;
    // Both values are whole numbers and are written as Int64.
    bool wholePixels = false;
};

// The editable dimensions of a source: browser, solid, gradient and noise sources
// ("width" and "height", 1920 x 1080 by default, whole pixels 1 to 8192), live chat
// (the same, 600 x 1080 by default) and text with custom extents switched on
// ("customWidth" and "customHeight", 100 x 100 by default, 32 to 8000). None for other
// kinds, for a setting of another kind than Int64 or Double under either key, or for a
// value out of range (or fractional where whole pixels apply).
std::optional<Dimensions> Read(const SourceDefinitionRecord& source);

// Writes the size under the dimensions' keys, width first (truncated to Int64 for whole
// pixels, else Double), replacing the first setting of a key or appending one.
void Apply(const Dimensions& dimensions, double width, double height, std::vector<SourceSettingRecord>& settings);

} // namespace Orvex::Native::Core::SourceDimensions
