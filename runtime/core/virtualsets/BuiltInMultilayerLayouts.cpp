/*
 * Builds a fixed list of multilayer layouts as Set records, keeping nothing between calls. Most
 * layouts are written as rectangles in frame fractions or as a column and row count, which
 * RectPoses and GridPoses turn into centre-based poses. MakeLayout then wraps the poses in a Set
 * with one layer per pose. The order of the poses matters throughout: it numbers the layers and
 * decides which tilt belongs to which layer.
 */
#include "runtime/core/virtualsets/BuiltInMultilayerLayouts.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr double kThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// Left, top, width and height as fractions of the frame, origin top-left.
struct Rect
{
    double l;
    double t;
    double w;
    double h;
};

// Angles in degrees, matched to a layout's poses by position.
struct Tilt
{
    double rotateX;
    double rotateY;
};

// Converts a corner-based rectangle to a centre in -1..1 with Y pointing up, the form
// LayerGeometry turns back into pixels. The rectangle {0, 0.25, 0.5, 0.5} gives X -0.5, Y 0 and
// both zooms 0.5.
Pose RectPose(const Rect& rect)
{
    Pose pose;
    pose.X = 2.0 * rect.l + rect.w - 1.0;
    // The centre lies at t + h / 2 from the top; doubling it and subtracting from 1 flips the
    // axis.
    pose.Y = 1.0 - 2.0 * rect.t - rect.h;
    pose.ZoomX = rect.w;
    pose.ZoomY = rect.h;
    return pose;
}

std::vector<Pose> RectPoses(std::initializer_list<Rect> rects)
{
    std::vector<Pose> poses;
    for (const Rect& rect : rects)
    {
        poses.push_back(RectPose(rect));
    }
    return poses;
}

// Fills the frame with equal cells, row by row from the top left. For 2 by 2 the first pose is at
// (-0.5, 0.5) and the last at (0.5, -0.5), each with zoom 0.5.
std::vector<Pose> GridPoses(int columns, int rows)
{
    const double a = 1.0 / columns;
    const double b = 1.0 / rows;
    std::vector<Pose> poses;
    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < columns; ++j)
        {
            Pose pose;
            pose.X = (2.0 * (j * a) + a) - 1.0;
            // The same conversion as in RectPose, with i * b as the top and b as the height.
            pose.Y = (1.0 - 2.0 * (i * b)) - b;
            pose.ZoomX = a;
            pose.ZoomY = b;
            poses.push_back(pose);
        }
    }
    return poses;
}

// Tilts may be fewer than poses: layers past the end of the list keep their default rotation, and
// surplus tilts are ignored.
Set MakeLayout(std::wstring_view presetId, const wchar_t* nameKey, std::vector<Pose> poses,
               std::initializer_list<Tilt> tilts = {})
{
    Set set;
    set.Id = std::wstring(kBuiltInMultilayerPrefix).append(presetId);
    set.Name = Localization::Text(L"en-US", nameKey);
    set.NameKey = nameKey;
    set.Kind = Kind::Multilayer;
    for (std::size_t index = 0; index < poses.size(); ++index)
    {
        Layer layer;
        // Names count from 1 while positions count from 0.
        layer.Name = std::to_wstring(index + 1);
        layer.Pose = poses[index];
        // Resolve in LayerPlacements passes over a dynamic layer whose artwork file is missing,
        // where it would raise an error for another layer.
        layer.Dynamic = true;
        if (index < tilts.size())
        {
            layer.RotateX = tilts.begin()[index].rotateX;
            layer.RotateY = tilts.begin()[index].rotateY;
        }
        set.Layers.push_back(std::move(layer));
    }
    return set;
}

} // namespace

std::vector<Set> BuiltInMultilayerLayouts()
{
    // Given directly as a pose: the centre is at 0.8 of the width and 0.765 of the height from the
    // top, so the picture spans 0.64 to 0.96 across and 0.605 to 0.925 down.
    Pose inset;
    inset.X = 0.6;
    inset.Y = -0.53;
    inset.ZoomX = 0.32;
    inset.ZoomY = 0.32;
    constexpr Rect kWhole{0, 0, 1, 1};

    std::vector<Set> layouts;
    // Matches the number of layouts added below. It only avoids reallocation, so a different count
    // would still work.
    layouts.reserve(30);
    // One layer with a default pose, not a set without layers.
    layouts.push_back(MakeLayout(L"blank", L"multilayer.preset.blank", {Pose{}}));
    layouts.push_back(MakeLayout(L"side-by-side", L"multilayer.preset.sideBySide",
                                 RectPoses({{0, 0.25, 0.5, 0.5}, {0.5, 0.25, 0.5, 0.5}})));
    layouts.push_back(
        MakeLayout(L"picture-in-picture", L"multilayer.preset.pictureInPicture", {RectPose(kWhole), inset}));
    layouts.push_back(MakeLayout(L"grid", L"multilayer.preset.grid", GridPoses(2, 2)));
    layouts.push_back(
        MakeLayout(L"stacked", L"multilayer.preset.stacked", RectPoses({{0.25, 0, 0.5, 0.5}, {0.25, 0.5, 0.5, 0.5}})));
    // Equal width and height fractions keep the shape of the frame. The tops centre each picture
    // vertically: (1 - 0.7) / 2 is 0.15 and (1 - 0.3) / 2 is 0.35.
    layouts.push_back(MakeLayout(L"wide-left", L"multilayer.preset.wideLeft",
                                 RectPoses({{0, 0.15, 0.7, 0.7}, {0.7, 0.35, 0.3, 0.3}})));
    layouts.push_back(MakeLayout(L"wide-right", L"multilayer.preset.wideRight",
                                 RectPoses({{0, 0.35, 0.3, 0.3}, {0.3, 0.15, 0.7, 0.7}})));
    layouts.push_back(
        MakeLayout(L"wide-top", L"multilayer.preset.wideTop", RectPoses({{0.15, 0, 0.7, 0.7}, {0.35, 0.7, 0.3, 0.3}})));
    layouts.push_back(MakeLayout(
        L"three-across", L"multilayer.preset.threeAcross",
        RectPoses(
            {{0, kThird, kThird, kThird}, {kThird, kThird, kThird, kThird}, {kTwoThirds, kThird, kThird, kThird}})));
    layouts.push_back(MakeLayout(
        L"four-across", L"multilayer.preset.fourAcross",
        RectPoses(
            {{0, 0.375, 0.25, 0.25}, {0.25, 0.375, 0.25, 0.25}, {0.5, 0.375, 0.25, 0.25}, {0.75, 0.375, 0.25, 0.25}})));
    // Columns come first, so this is two across and three down, six layers in all.
    layouts.push_back(MakeLayout(L"grid-2x3", L"multilayer.preset.grid2x3", GridPoses(2, 3)));
    layouts.push_back(MakeLayout(L"grid-3x2", L"multilayer.preset.grid3x2", GridPoses(3, 2)));
    layouts.push_back(MakeLayout(L"grid-3x3", L"multilayer.preset.grid3x3", GridPoses(3, 3)));
    layouts.push_back(MakeLayout(L"grid-4x3", L"multilayer.preset.grid4x3", GridPoses(4, 3)));
    layouts.push_back(MakeLayout(L"grid-4x4", L"multilayer.preset.grid4x4", GridPoses(4, 4)));
    layouts.push_back(MakeLayout(L"large-left-two", L"multilayer.preset.largeLeftTwo",
                                 RectPoses({{0, 0, 0.67, 1}, {0.67, 0, 0.33, 0.5}, {0.67, 0.5, 0.33, 0.5}})));
    layouts.push_back(MakeLayout(L"large-right-two", L"multilayer.preset.largeRightTwo",
                                 RectPoses({{0.33, 0, 0.67, 1}, {0, 0, 0.33, 0.5}, {0, 0.5, 0.33, 0.5}})));
    layouts.push_back(MakeLayout(L"large-top-three", L"multilayer.preset.largeTopThree",
                                 RectPoses({{0, 0, 1, kTwoThirds},
                                            {0, kTwoThirds, kThird, kThird},
                                            {kThird, kTwoThirds, kThird, kThird},
                                            {kTwoThirds, kTwoThirds, kThird, kThird}})));
    layouts.push_back(MakeLayout(L"two-insets", L"multilayer.preset.twoInsets",
                                 RectPoses({kWhole, {0.04, 0.69, 0.27, 0.27}, {0.69, 0.69, 0.27, 0.27}})));
    layouts.push_back(
        MakeLayout(L"pip-top-left", L"multilayer.preset.pipTopLeft", RectPoses({kWhole, {0.04, 0.04, 0.32, 0.32}})));
    // Outer margins are 0.06, and the gap from 0.46 to 0.54 is 0.08.
    layouts.push_back(MakeLayout(L"spaced-duo", L"multilayer.preset.spacedDuo",
                                 RectPoses({{0.06, 0.28, 0.4, 0.4}, {0.54, 0.28, 0.4, 0.4}})));
    layouts.push_back(MakeLayout(L"spaced-stack", L"multilayer.preset.spacedStack",
                                 RectPoses({{0.27, 0.04, 0.46, 0.43}, {0.27, 0.53, 0.46, 0.43}})));
    layouts.push_back(
        MakeLayout(L"pip-top-right", L"multilayer.preset.pipTopRight", RectPoses({kWhole, {0.66, 0.04, 0.3, 0.3}})));
    layouts.push_back(MakeLayout(L"pip-bottom-left", L"multilayer.preset.pipBottomLeft",
                                 RectPoses({kWhole, {0.04, 0.66, 0.3, 0.3}})));
    // The large picture ends at 0.7 and the strip starts at 0.73; its three pictures are 0.04
    // apart and from the sides.
    layouts.push_back(MakeLayout(
        L"feature-and-strip", L"multilayer.preset.featureAndStrip",
        RectPoses(
            {{0.16, 0.02, 0.68, 0.68}, {0.04, 0.73, 0.28, 0.25}, {0.36, 0.73, 0.28, 0.25}, {0.68, 0.73, 0.28, 0.25}})));
    // The small pictures form two columns, from 0.67 to 0.82 and from 0.83 to 0.98, in rows
    // centred on the frame together with the large one.
    layouts.push_back(MakeLayout(L"speaker-and-four", L"multilayer.preset.speakerAndFour",
                                 RectPoses({{0.02, 0.18, 0.62, 0.64},
                                            {0.67, 0.17, 0.15, 0.3},
                                            {0.83, 0.17, 0.15, 0.3},
                                            {0.67, 0.53, 0.15, 0.3},
                                            {0.83, 0.53, 0.15, 0.3}})));
    layouts.push_back(MakeLayout(L"panel-discussion", L"multilayer.preset.panelDiscussion",
                                 RectPoses({{0.02, 0.13, 0.47, 0.44},
                                            {0.51, 0.13, 0.47, 0.44},
                                            {0.02, 0.6, 0.3, 0.27},
                                            {0.35, 0.6, 0.3, 0.27},
                                            {0.68, 0.6, 0.3, 0.27}})));
    // Opposite signs about the vertical axis make the two pictures mirror each other.
    layouts.push_back(MakeLayout(L"angled-duo", L"multilayer.preset.angledDuo",
                                 RectPoses({{0.01, 0.1, 0.48, 0.8}, {0.51, 0.1, 0.48, 0.8}}), {{0, 20}, {0, -20}}));
    layouts.push_back(MakeLayout(L"angled-stack", L"multilayer.preset.angledStack",
                                 RectPoses({{0.09, 0.02, 0.82, 0.47}, {0.09, 0.51, 0.82, 0.47}}), {{-25, 0}, {25, 0}}));
    // The middle entry of zeros is needed because tilts go by position; without it the middle
    // picture would take the -16 meant for the right one.
    layouts.push_back(MakeLayout(L"angled-three", L"multilayer.preset.angledThree",
                                 RectPoses({{0.01, 0.25, 0.29, 0.5}, {0.32, 0.18, 0.36, 0.64}, {0.7, 0.25, 0.29, 0.5}}),
                                 {{0, 16}, {0, 0}, {0, -16}}));
    return layouts;
}

} // namespace Orvex::Native::Core::VirtualSets
