/*
 * Places layer poses under a draft's camera and takes them out again. A draft has either two
 * cameras, its zoom and then its base pose, or, with BaseZoom set, a single one. ResolveDraftZoom
 * fills in BaseZoom and Zoom from the set, so it must run before the functions that read them.
 */
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <cmath>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;

const Pose& BaseCamera(const Draft& draft)
{
    static const Pose identity;
    return draft.BasePose ? *draft.BasePose : identity;
}

// The one camera of a draft whose zoom steps are base poses.
const Pose& BaseZoomCamera(const Draft& draft)
{
    return draft.BasePose ? *draft.BasePose : draft.Zoom;
}

} // namespace

bool Pose::operator==(const Pose& other) const
{
    return X == other.X && Y == other.Y && ZoomX == other.ZoomX && ZoomY == other.ZoomY && Rotation == other.Rotation &&
           RotationX == other.RotationX && RotationY == other.RotationY && Crop == other.Crop;
}

bool RequiresWarp(const Layer& layer)
{
    return !layer.UvMap.empty() || layer.RotateX != 0.0 || layer.RotateY != 0.0;
}

// Scales the position, turns it, then shifts it. A pose at (0.5, 0) under a zoom of 2, a rotation
// of 90 and a shift of (0.1, 0) lands at (0.1, 1). Crop, RotationX and RotationY pass through
// unchanged.
Pose ApplyZoom(Pose pose, const Pose& zoom)
{
    const double theta = zoom.Rotation * kRadiansPerDegree;
    const double a = pose.X * zoom.ZoomX;
    const double b = pose.Y * zoom.ZoomY;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    pose.X = a * c - b * s + zoom.X;
    pose.Y = a * s + b * c + zoom.Y;
    pose.ZoomX *= zoom.ZoomX;
    pose.ZoomY *= zoom.ZoomY;
    pose.Rotation = zoom.Rotation + pose.Rotation;
    return pose;
}

// Undoes ApplyZoom's steps in reverse order: shift, turn, scale. Both zoom factors must be
// non-zero.
Pose RemoveZoom(Pose pose, const Pose& zoom)
{
    const double phi = -zoom.Rotation * kRadiansPerDegree;
    const double dx = pose.X - zoom.X;
    const double dy = pose.Y - zoom.Y;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    pose.X = (dx * c - dy * s) / zoom.ZoomX;
    pose.Y = (dx * s + dy * c) / zoom.ZoomY;
    pose.ZoomX /= zoom.ZoomX;
    pose.ZoomY /= zoom.ZoomY;
    pose.Rotation -= zoom.Rotation;
    return pose;
}

void ResolveDraftZoom(const Set& set, Draft& draft)
{
    draft.BaseZoom = set.BaseZoom;
    // A negative index means no zoom step and gives a default pose; one past the end of the set's
    // zooms throws.
    draft.Zoom = draft.ZoomIndex < 0 ? Pose{} : set.Zooms.at(static_cast<std::size_t>(draft.ZoomIndex)).Pose;
}

Pose DraftCameraPose(const Draft& draft)
{
    if (draft.BaseZoom)
    {
        return BaseZoomCamera(draft);
    }
    Pose camera = ApplyZoom(draft.Zoom, BaseCamera(draft));
    return camera;
}

Pose ResolveLayerPose(Pose pose, const Draft& draft)
{
    if (draft.BaseZoom)
    {
        return ApplyZoom(std::move(pose), BaseZoomCamera(draft));
    }
    return ApplyZoom(ApplyZoom(std::move(pose), draft.Zoom), BaseCamera(draft));
}

Pose RecoverLayerPose(Pose pose, const Draft& draft)
{
    if (draft.BaseZoom)
    {
        return RemoveZoom(std::move(pose), BaseZoomCamera(draft));
    }
    // ResolveLayerPose applies the base camera last, so it has to come off first.
    return RemoveZoom(RemoveZoom(std::move(pose), BaseCamera(draft)), draft.Zoom);
}

bool LayerStackBackToFront(Kind kind, std::wstring_view setId)
{
    return kind == Kind::Multilayer || !setId.starts_with(kBuiltInVirtualSetPrefix);
}

} // namespace Orvex::Native::Core::VirtualSets
