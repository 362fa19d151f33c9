/*
 * Helpers for tests that push frames and audio from a source into a sink and then look at what
 * arrived. A producer thread calls the Submit methods, which record under the sink's mutex and
 * hand back a preset answer; the test thread polls the counters through WaitUntil and reads
 * copies. The setting builders fill in provider settings, and the JSON and id builders derive
 * matching camera descriptions from one card name. Set a sink's answer before frames start to
 * arrive, because that field is not covered by the mutex.
 */
#pragma once

// Shared pieces of the coordinator and provider tests: the renderer's lease on a
// lavapipe device, sinks that check and record what reaches them, and waiting with a
// generous bound.

#include "runtime/av/GpuContextLease.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"
#include "runtime/media/providers/SourceProvider.h"
#include "tests/camera/camera_test_support.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::CameraSources
{

namespace Av = Orvex::Native::Runtime::Av;
namespace Providers = Orvex::Native::Runtime::Providers;

inline Orvex::Native::Core::GpuContextLease Lease()
{
    Orvex::Native::Core::GpuContextLease lease;
    lease.context = Orvex::Tests::Camera::GpuContext();
    // The owner is a dummy integer: it makes the pointer non-null but does not keep the device
    // alive. The context comes from the camera test support and has to outlive the lease.
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

// Polls `condition` until it holds or `limit` passed; generous so that a loaded
// machine does not fail a test that only waits for events.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
{
    // The steady clock keeps the bound right even if the wall clock is changed during a test.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            // The condition is tried once more after the deadline, so a change that came during
            // the last sleep still counts as success.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Checks each CPU frame while it is valid: its first plane must hold the frame's
// bytes, whose first word a raw synthetic frame fills with its frame number.
class RecordingVideoSink : public Av::IRuntimeVideoSink
{
public:
    // Returned for well-formed CPU frames and for GPU frames; clears and malformed frames have
    // fixed answers of their own.
    OrvexRuntimeQueueAdmission answer = 0;

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        std::lock_guard lock(mutex_);
        // Tested before the planes are looked at, so a clear without picture data is counted as a
        // clear and not as malformed.
        if ((frame.presentationFlags & 0x20u) != 0)
        {
            ++clears_;
            return 0;
        }
        const OrvexRuntimeVideoPlaneView& plane = frame.planes[0];
        // Four bytes are the least the frame number needs; the check keeps the copy below inside
        // the plane.
        if (plane.data == nullptr || plane.byteCount < 4 || frame.format.width == 0 || frame.format.height == 0)
        {
            ++malformed_;
            // A malformed frame leaves numbers_ and formats_ untouched, so Count() covers
            // well-formed CPU frames only.
            return 2;
        }
        std::uint32_t number = 0;
        // Copying the bytes avoids assuming that the plane is aligned for a 32-bit read.
        std::memcpy(&number, plane.data, sizeof(number));
        numbers_.push_back(number);
        // Pushed together with the number under one lock, so the same index in Numbers() and
        // Formats() means the same frame.
        formats_.push_back(frame.format);
        return answer;
    }

    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Orvex::Native::Core::MediaFrameOrigin*,
                                                     std::shared_ptr<void>,
                                                     std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        std::lock_guard lock(mutex_);
        // Just the view is kept. The owner passed alongside is released on return, so tests should
        // compare the recorded fields and not use the texture behind them.
        gpuFrames_.push_back(frame);
        return answer;
    }

    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                             const Orvex::Native::Core::MediaFrameOrigin*,
                                                             const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        std::lock_guard lock(mutex_);
        gpuFrames_.push_back(frame);
        return answer;
    }

    std::vector<std::uint32_t> Numbers() const
    {
        // The getters return copies made under the lock, so a test can walk the result while the
        // producer goes on submitting.
        std::lock_guard lock(mutex_);
        return numbers_;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return numbers_.size();
    }
    std::size_t Clears() const
    {
        std::lock_guard lock(mutex_);
        return clears_;
    }
    std::size_t Malformed() const
    {
        std::lock_guard lock(mutex_);
        return malformed_;
    }
    std::vector<OrvexRuntimeGpuTextureFrameView> GpuFrames() const
    {
        std::lock_guard lock(mutex_);
        return gpuFrames_;
    }
    std::vector<OrvexRuntimeVideoFormatDescriptor> Formats() const
    {
        std::lock_guard lock(mutex_);
        return formats_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> numbers_;
    std::vector<OrvexRuntimeVideoFormatDescriptor> formats_;
    std::vector<OrvexRuntimeGpuTextureFrameView> gpuFrames_;
    std::size_t clears_ = 0;
    std::size_t malformed_ = 0;
};

class RecordingAudioSink : public Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission answer = 0;

    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Av::AudioPlaybackPosition*) override
    {
        std::lock_guard lock(mutex_);
        // Copies the view structure, not any sample memory it refers to; that memory may be gone
        // when a test reads Blocks().
        blocks_.push_back(block);
        return answer;
    }

    std::vector<OrvexRuntimeAudioBlockView> Blocks() const
    {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<OrvexRuntimeAudioBlockView> blocks_;
};

inline Providers::SourceProviderSetting TextSetting(std::wstring key, std::wstring value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    // The kind has to match the value field that is filled in; the other value fields keep their
    // defaults.
    setting.kind = Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

inline Providers::SourceProviderSetting IntSetting(std::wstring key, std::int64_t value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

inline Providers::SourceProviderSetting BoolSetting(std::wstring key, bool value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

// A synthetic camera description: one node, the given formats (JSON array items).
inline std::string CameraJson(const std::string& card, const std::string& formats, const std::string& extra = "")
{
    // With card A this gives node /dev/video-A, card A and bus usb-A. The extra text goes in right
    // after the bus value, so it must bring its own leading comma. Nothing is escaped: a quote or
    // backslash in the card would break the JSON.
    return R"({"node": "/dev/video-)" + card + R"(", "card": ")" + card + R"(", "bus": "usb-)" + card + R"(")" + extra +
           R"(, "formats": [)" + formats + "]}";
}

inline std::wstring CameraId(const std::string& card)
{
    // Card A becomes v4l2:usb-A:A, the bus and card that CameraJson writes for the same name.
    // Widening character by character suits ASCII names only.
    return L"v4l2:usb-" + std::wstring(card.begin(), card.end()) + L":" + std::wstring(card.begin(), card.end());
}

} // namespace Orvex::Tests::CameraSources
