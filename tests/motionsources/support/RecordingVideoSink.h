/*
 * Sits in front of another video sink, notes each submitted frame and then forwards the call,
 * returning the inner sink's admission unchanged. The three submit calls share one list behind a
 * mutex, so a test may read it while another thread submits. Recording comes first, so a frame the
 * inner sink turns away is listed too.
 */
#pragma once

#include "runtime/av/RuntimeVideoSink.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Orvex::Tests::MotionSources
{

// Passes every frame on to the graphics session's sink and remembers what arrived:
// the frame index (a clear frame's stamp, a rendered frame's presentation value) and
// whether it was a clear frame without pixels.
class RecordingVideoSink final : public Native::Runtime::Av::IRuntimeVideoSink
{
public:
    struct Frame
    {
        // Comes from the sequence number for frames submitted through SubmitVideoFrame and from
        // the presentation time's value for GPU frames, so the two are not one numbering.
        std::uint64_t index = 0;
        bool clear = false;
        bool gpu = false;
    };

    explicit RecordingVideoSink(std::shared_ptr<Native::Runtime::Av::IRuntimeVideoSink> inner) : inner_(std::move(inner))
    {
    }

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Native::Core::MediaFrameOrigin* origin) override
    {
        // The clear flag is one bit among the presentation flags, so it is masked out rather than
        // compared.
        Record({frame.sequenceNumber, (frame.presentationFlags & ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR) != 0, false});
        return inner_->SubmitVideoFrame(frame, origin);
    }

    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Native::Core::MediaFrameOrigin* origin,
                                                     std::shared_ptr<void> keepAlive,
                                                     std::shared_ptr<const Native::Runtime::Av::VideoFrameLayout> layout) override
    {
        Record({static_cast<std::uint64_t>(frame.presentationTime.value), false, true});
        return inner_->SubmitGpuTextureFrame(frame, origin, std::move(keepAlive), std::move(layout));
    }

    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Native::Core::MediaFrameOrigin* origin,
                                  const Native::Runtime::Av::GpuFrameRegion& region,
                                  std::shared_ptr<const Native::Runtime::Av::VideoFrameLayout> layout) override
    {
        Record({static_cast<std::uint64_t>(frame.presentationTime.value), false, true});
        return inner_->SubmitBorrowedGpuTextureFrame(frame, origin, region, std::move(layout));
    }

    // Returns a copy taken under the lock, so later submissions do not change what the caller
    // holds.
    std::vector<Frame> Frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    // The lock is released before the inner sink is called, so a slow sink does not block
    // Frames().
    void Record(Frame frame)
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
    }

    std::shared_ptr<Native::Runtime::Av::IRuntimeVideoSink> inner_;
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
};

} // namespace Orvex::Tests::MotionSources
