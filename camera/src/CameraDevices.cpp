/*
 * Turns the V4L2 nodes of a backend into a list of cameras, and an opened node into its formats.
 * Enumeration opens each node for a query, keeps those that can both capture and stream, and
 * identifies them by bus and card text; a lookup by id repeats that enumeration. Formats come from
 * three nested V4L2 lists: pixel format, frame size and frame interval.
 */
#include "camera/src/CameraDevices.h"

#include "camera/src/CameraText.h"

#include <set>

namespace Orvex::Native::Camera
{
namespace
{

std::uint32_t DeviceCapabilities(const v4l2_capability& capability) noexcept
{
    // In V4L2 the capabilities field describes the whole device and device_caps the opened node,
    // so device_caps is what tells a camera's metadata node from its capture node. The flag says
    // whether the driver fills it.
    return (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
}

void AppendIntervals(V4l2Device& device, std::uint32_t fourCc, std::uint32_t width, std::uint32_t height,
                     std::vector<CameraFormat>& formats)
{
    CameraFormat format;
    format.fourCc = fourCc;
    format.width = static_cast<std::int32_t>(width);
    format.height = static_cast<std::int32_t>(height);
    bool any = false;
    // Allows one entry more than the limit, so a list that is too long can show as 16385 instead
    // of being cut to an acceptable length.
    for (std::uint32_t index = 0; index < kMaximumListCount + 1; ++index)
    {
        v4l2_frmivalenum interval{};
        interval.index = index;
        interval.pixel_format = fourCc;
        interval.width = width;
        interval.height = height;
        if (device.EnumerateFrameInterval(interval) != 0)
        {
            break;
        }
        any = true;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
        {
            format.fastest = {interval.discrete.numerator, interval.discrete.denominator};
            format.slowest = format.fastest;
            formats.push_back(format);
            continue;
        }
        // Intervals are seconds per frame, so the minimum is the highest rate: limits of 1/60 and
        // 1/5 mean 60 frames per second at the fastest and 5 at the slowest.
        format.fastest = {interval.stepwise.min.numerator, interval.stepwise.min.denominator};
        format.slowest = {interval.stepwise.max.numerator, interval.stepwise.max.denominator};
        formats.push_back(format);
        break;
    }
    if (!any)
    {
        // A size without intervals is still a format; its rate is unknown.
        formats.push_back(format);
    }
}

} // namespace

std::vector<CameraDevice> CameraDevices(V4l2Backend& backend)
{
    std::vector<CameraDevice> devices;
    std::set<std::u16string> seen;
    for (const std::string& node : backend.Nodes())
    {
        std::unique_ptr<V4l2Device> device;
        v4l2_capability capability{};
        if (backend.Open(node, V4l2OpenPurpose::Query, device) != 0 || device->QueryCapability(capability) != 0)
        {
            continue;
        }
        const std::uint32_t caps = DeviceCapabilities(capability);
        // A node that offers only multi-planar capture, or only read(), lacks one of these bits.
        if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0)
        {
            continue;
        }
        CameraDevice entry;
        entry.node = node;
        entry.localizedName = DriverText(capability.card, sizeof(capability.card));
        // Contains no node number, so the id stays the same when /dev/video0 comes back as
        // /dev/video2. Card "Cam" on bus "usb-1" gives "v4l2:usb-1:Cam".
        entry.uniqueId =
            u"v4l2:" + DriverText(capability.bus_info, sizeof(capability.bus_info)) + u":" + entry.localizedName;
        // The set takes its copy of the id before the entry is moved from.
        if (seen.insert(entry.uniqueId).second)
        {
            devices.push_back(std::move(entry));
        }
    }
    return devices;
}

std::optional<CameraDevice> FindCameraDevice(V4l2Backend& backend, std::u16string_view uniqueId)
{
    if (uniqueId.empty())
    {
        return std::nullopt;
    }
    for (CameraDevice& device : CameraDevices(backend))
    {
        if (device.uniqueId == uniqueId)
        {
            return std::move(device);
        }
    }
    return std::nullopt;
}

std::vector<CameraFormat> DeviceFormats(V4l2Device& device)
{
    std::vector<CameraFormat> formats;
    for (std::uint32_t formatIndex = 0; formatIndex <= kMaximumListCount && formats.size() <= kMaximumListCount;
         ++formatIndex)
    {
        v4l2_fmtdesc description{};
        description.index = formatIndex;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (device.EnumerateFormat(description) != 0)
        {
            break;
        }
        for (std::uint32_t sizeIndex = 0; sizeIndex <= kMaximumListCount && formats.size() <= kMaximumListCount;
             ++sizeIndex)
        {
            v4l2_frmsizeenum size{};
            size.index = sizeIndex;
            size.pixel_format = description.pixelformat;
            // A pixel format whose first size query fails adds nothing, whereas a size without
            // intervals still adds one format.
            if (device.EnumerateFrameSize(size) != 0)
            {
                break;
            }
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
            {
                AppendIntervals(device, description.pixelformat, size.discrete.width, size.discrete.height, formats);
                continue;
            }
            AppendIntervals(device, description.pixelformat, size.stepwise.max_width, size.stepwise.max_height,
                            formats);
            // V4L2 reports a stepwise or continuous range as a single entry at index 0, so there
            // is no next size to ask for.
            break;
        }
    }
    return formats;
}

} // namespace Orvex::Native::Camera
