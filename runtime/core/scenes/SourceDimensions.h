#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core::SourceDimensions
{

// The configured size of a source and the setting keys that hold it.
struct Dimensions
{
    double width = 0.0;
    double height = 0.0;
    std::wstring widthKey;
    std::wstring heightKey;
};

// The source's editable dimensions: "customWidth" and "customHeight" while
// "customTextExtentsEnabled" is on, else "width" and "height"; none unless both are
// positive numbers.
std::optional<Dimensions> Read(const SourceDefinitionRecord& source);

// Writes the size under the keys `Read` names for those settings (whole numbers as
// Int64, others as Double), replacing the first setting of a key or appending one.
void Apply(double width, double height, std::vector<SourceSettingRecord>& settings);

} // namespace Orvex::Native::Core::SourceDimensions
