#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The seam between the camera library and V4L2: every call the library makes on a
// video node, typed with the kernel's own records. The kernel back-end is one ioctl
// per call; the synthetic back-end serves devices described in a JSON file, for
// machines without cameras.
namespace Orvex::Native::Camera
{

// One open video node. Every call returns 0 or the error number of the failure.
class V4l2Device
{
public:
    virtual ~V4l2Device() = default;

    virtual int QueryCapability(v4l2_capability& capability) = 0;
    virtual int EnumerateFormat(v4l2_fmtdesc& format) = 0;
    virtual int EnumerateFrameSize(v4l2_frmsizeenum& size) = 0;
    virtual int EnumerateFrameInterval(v4l2_frmivalenum& interval) = 0;
    // The device may answer another format than asked; `format` holds its answer.
    virtual int SetFormat(v4l2_format& format) = 0;
    // `parameters` holds the frame interval the device settled on.
    virtual int SetStreamParameters(v4l2_streamparm& parameters) = 0;
    virtual int RequestBuffers(v4l2_requestbuffers& request) = 0;
    virtual int QueryBuffer(v4l2_buffer& buffer) = 0;
    // Maps a buffer that QueryBuffer described; `address` is its first byte.
    virtual int MapBuffer(const v4l2_buffer& buffer, void*& address) = 0;
    virtual void UnmapBuffer(void* address, std::size_t length) noexcept = 0;
    virtual int QueueBuffer(v4l2_buffer& buffer) = 0;
    // EAGAIN when no filled buffer is ready.
    virtual int DequeueBuffer(v4l2_buffer& buffer) = 0;
    virtual int StreamOn() = 0;
    virtual int StreamOff() = 0;
    // A descriptor that polls readable when a filled buffer may be ready.
    virtual int ReadyDescriptor() const noexcept = 0;
};

enum class V4l2OpenPurpose
{
    Query,
    Capture,
};

// Where video nodes come from.
class V4l2Backend
{
public:
    virtual ~V4l2Backend() = default;

    // The paths of the video nodes, in node number order.
    virtual std::vector<std::string> Nodes() = 0;
    // Opens a node, to read its capabilities and formats or to capture from it; 0
    // with `device` set, or the error number. The kernel makes no difference between
    // the two; a synthetic device can refuse only capture.
    virtual int Open(const std::string& node, V4l2OpenPurpose purpose, std::unique_ptr<V4l2Device>& device) = 0;
};

// The variable that names a JSON file of synthetic devices; when it is set, those
// devices replace the machine's.
inline constexpr const char* kSyntheticDevicesVariable = "ORVEX_CAMERA_SYNTHETIC_DEVICES";

std::shared_ptr<V4l2Backend> MakeKernelBackend();
// The devices of a JSON file; a file that cannot be read or parsed gives no devices.
std::shared_ptr<V4l2Backend> MakeSyntheticBackend(const std::string& descriptionPath);

// The back-end in use now: synthetic when the variable is set, else the kernel's.
std::shared_ptr<V4l2Backend> ActiveBackend();

} // namespace Orvex::Native::Camera
