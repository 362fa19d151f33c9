#pragma once

#include <cstdint>
#include <vector>

// Where each participant's slot lies in a dynamic camera grid's container.
namespace Orvex::Native::Core
{

struct DynamicCameraGridSettings
{
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    std::uint32_t ParticipantCount = 4;
    std::uint32_t SlotFitMode = 1;         // 1 a slot keeps the reference aspect in its cell; 0 it fills the cell
    std::uint32_t HorizontalAlignment = 1; // 0 left, 1 centre, 2 right
    std::uint32_t VerticalAlignment = 1;   // 0 top, 1 centre, 2 bottom
    std::uint32_t ContainerShape = 0;      // 0 rectangle, 1 circle, 2 square
    std::uint32_t ContainerCornerStyle = 0;
    double ContainerCornerRadiusPercent = 5.0;
    double Gap = 0.0;
    double ContainerMargin = 0.0;
    double ContainerPadding = 0.0;
};

// One slot in container pixels and the side of the square its avatar is drawn in.
struct DynamicCameraGridSlotRect
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double AvatarSize = 0.0;
};

// One to twelve slots in reading order, the grid shape chosen for the largest slots of
// the reference aspect.
std::vector<DynamicCameraGridSlotRect> BuildDynamicCameraGridSlotLayout(const DynamicCameraGridSettings& settings,
                                                                       std::uint32_t referenceWidth,
                                                                       std::uint32_t referenceHeight);

} // namespace Orvex::Native::Core
