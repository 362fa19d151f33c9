/*
 * Talks to V4L2 video nodes through direct system calls and chooses which back-end the process
 * uses. A path found by scanning /dev goes to Open, which wraps the new descriptor in a device
 * object; that object then issues its ioctls and mappings on this one descriptor. Failures come
 * back as errno values, so callers test for 0 and never read errno themselves. Buffers follow the
 * V4L2 order: request, query, map, queue, then start the stream and dequeue.
 */
#include "camera/src/V4l2Device.h"

#include "foundation/io/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

namespace Orvex::Native::Camera
{
namespace
{

using Platform::Foundation::UniqueFd;

// A signal can interrupt an ioctl before it finishes, so EINTR repeats the call instead of
// reaching the caller. errno is read straight after the loop, before another call can overwrite
// it.
int Control(int fd, unsigned long request, void* argument) noexcept
{
    int result = 0;
    do
    {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

class KernelDevice final : public V4l2Device
{
public:
    explicit KernelDevice(UniqueFd fd) noexcept : fd_(std::move(fd)) {}

    int QueryCapability(v4l2_capability& capability) override
    {
        return Control(fd_.Get(), VIDIOC_QUERYCAP, &capability);
    }
    int EnumerateFormat(v4l2_fmtdesc& format) override { return Control(fd_.Get(), VIDIOC_ENUM_FMT, &format); }
    int EnumerateFrameSize(v4l2_frmsizeenum& size) override
    {
        return Control(fd_.Get(), VIDIOC_ENUM_FRAMESIZES, &size);
    }
    int EnumerateFrameInterval(v4l2_frmivalenum& interval) override
    {
        return Control(fd_.Get(), VIDIOC_ENUM_FRAMEINTERVALS, &interval);
    }
    int SetFormat(v4l2_format& format) override { return Control(fd_.Get(), VIDIOC_S_FMT, &format); }
    int SetStreamParameters(v4l2_streamparm& parameters) override
    {
        return Control(fd_.Get(), VIDIOC_S_PARM, &parameters);
    }
    int RequestBuffers(v4l2_requestbuffers& request) override { return Control(fd_.Get(), VIDIOC_REQBUFS, &request); }
    int QueryBuffer(v4l2_buffer& buffer) override { return Control(fd_.Get(), VIDIOC_QUERYBUF, &buffer); }
    int MapBuffer(const v4l2_buffer& buffer, void*& address) override
    {
        // The length and m.offset must come from a QueryBuffer call on this same device; the
        // offset is a token the driver hands out for memory-mapped buffers. MAP_SHARED lets the
        // process see the frames the driver writes.
        void* mapped = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.Get(), buffer.m.offset);
        if (mapped == MAP_FAILED)
        {
            address = nullptr;
            return errno;
        }
        address = mapped;
        return 0;
    }
    void UnmapBuffer(void* address, std::size_t length) noexcept override { ::munmap(address, length); }
    int QueueBuffer(v4l2_buffer& buffer) override { return Control(fd_.Get(), VIDIOC_QBUF, &buffer); }
    int DequeueBuffer(v4l2_buffer& buffer) override { return Control(fd_.Get(), VIDIOC_DQBUF, &buffer); }
    int StreamOn() override
    {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return Control(fd_.Get(), VIDIOC_STREAMON, &type);
    }
    // Stopping also takes every buffer off the driver's queues, so buffers must be queued again
    // before the next start.
    int StreamOff() override
    {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return Control(fd_.Get(), VIDIOC_STREAMOFF, &type);
    }
    // The descriptor is lent for polling; the caller must not close it, as the device still uses
    // it.
    int ReadyDescriptor() const noexcept override { return fd_.Get(); }

private:
    UniqueFd fd_;
};

class KernelBackend final : public V4l2Backend
{
public:
    std::vector<std::string> Nodes() override
    {
        std::vector<std::pair<unsigned long, std::string>> numbered;
        std::error_code error;
        // The error_code overloads keep a failed scan from throwing: it ends the loop, and the
        // nodes found so far are returned.
        for (std::filesystem::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error))
        {
            const std::string name = it->path().filename().string();
            if (name.size() <= 5 || name.compare(0, 5, "video") != 0 ||
                !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            {
                continue;
            }
            // Sorting on the parsed number puts video2 before video10, which sorting on the text
            // would reverse.
            numbered.emplace_back(std::strtoul(name.c_str() + 5, nullptr, 10), it->path().string());
        }
        std::sort(numbered.begin(), numbered.end());
        std::vector<std::string> nodes;
        for (auto& entry : numbered)
        {
            nodes.push_back(std::move(entry.second));
        }
        return nodes;
    }

    int Open(const std::string& node, V4l2OpenPurpose, std::unique_ptr<V4l2Device>& device) override
    {
        // Clearing first means a failed open leaves the caller with no device rather than an
        // earlier one.
        device.reset();
        int fd = -1;
        do
        {
            // O_NONBLOCK is what makes DequeueBuffer return EAGAIN instead of waiting for a frame.
            // O_CLOEXEC keeps the camera from staying open in programs this process starts.
            fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
        {
            return errno;
        }
        device = std::make_unique<KernelDevice>(UniqueFd(fd));
        return 0;
    }
};

} // namespace

std::shared_ptr<V4l2Backend> MakeKernelBackend()
{
    return std::make_shared<KernelBackend>();
}

std::shared_ptr<V4l2Backend> ActiveBackend()
{
    // The variable is read on each call, and an empty value counts as unset.
    const char* description = std::getenv(kSyntheticDevicesVariable);
    if (description != nullptr && *description != '\0')
    {
        return MakeSyntheticBackend(description);
    }
    return MakeKernelBackend();
}

} // namespace Orvex::Native::Camera
