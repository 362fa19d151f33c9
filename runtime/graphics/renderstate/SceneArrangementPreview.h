#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Orvex::Native::Graphics
{

// Where the arrangement editor would put one item before the arrangement is committed:
// the placement fields of a scene item that the preview replaces.
struct SceneArrangementPlacement
{
    double x = 0.0;
    double y = 0.0;
    double horizontalScale = 1.0;
    double verticalScale = 1.0;
    double rotationDegrees = 0.0;
    std::int32_t alignment = 5;
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;

    bool operator==(const SceneArrangementPlacement&) const = default;
};

// An arrangement shown on one edit display only: the display's key, the scene and
// layout it applies to and the previewed placement of each item by item id. An empty
// map shows nothing.
struct SceneArrangementPreview
{
    std::wstring displayKey;
    std::wstring sceneId;
    std::wstring layoutId;
    std::unordered_map<std::wstring, SceneArrangementPlacement> placements;
};

} // namespace Orvex::Native::Graphics
