/*
 * Lets a test drive a capture source from both ends. Scripted sessions take the place of the
 * platform's and block until they are stopped or released, while the sink stores what arrives.
 * Producing threads call Run and the Submit methods; the test thread calls the Wait methods, which
 * sleep on a condition variable notified after a record is added, and then reads copies made under
 * the same mutex. The script fields and the probe position are plain members, so set them before
 * the producing thread starts.
 */
#pragma once

#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/capture/PortableCaptureProviderBase.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the capture source tests share: a video sink that records every frame (the
// cleared frames in memory and the GPU frames with one probed pixel), scripted
// capture sessions that restore the platform's when they go, and create contexts.
namespace Orvex::Tests::Capture
{

namespace Providers = Orvex::Native::Runtime::Providers;
namespace Capture = Orvex::Native::Media::Capture;

// Polls for conditions that have no condition variable to wait on. The predicate is tested before
// the clock, so a condition that already holds succeeds even with a limit of zero. The wait can
// overrun the limit by one sleep of 5 ms plus the time the predicate takes.
template <typename Predicate> bool WaitUntil(std::chrono::milliseconds limit, Predicate&& predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RecordingVideoSink : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    // The view as submitted and the four bytes read at the probe position. The bytes stay zero
    // when no surface is found for the handle, so a test that expects black should also check that
    // the lookup can work.
    struct GpuFrame
    {
        OrvexRuntimeGpuTextureFrameView view{};
        std::array<std::uint8_t, 4> probe{};
    };

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        std::lock_guard lock(mutex_);
        // The view is stored as it came and nothing it refers to is copied, so later checks can
        // rely on its plain fields but not on memory behind it.
        cleared_.push_back(frame);
        changed_.notify_all();
        return clearedAnswer;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        GpuFrame recorded;
        recorded.view = frame;
        // The surface is lent only for the call.
        if (const auto surface =
                Orvex::Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(frame.resource.handle)))
        {
            // Rows are bytesPerRow apart, which may be more than width * 4, and a pixel takes four
            // bytes. With bytesPerRow 256 and the probe at (3, 2) the offset is 2 * 256 + 3 * 4 =
            // 524. The probe must lie inside the surface, and plane 0 must hold four-byte pixels.
            const std::uint8_t* pixel =
                surface->PlaneData(0) + probeY * frame.resource.planes[0].bytesPerRow + probeX * 4;
            std::memcpy(recorded.probe.data(), pixel, 4);
        }
        // Locked after the pixel is read, so a test thread reading the records does not wait for
        // the surface access.
        std::lock_guard lock(mutex_);
        gpu_.push_back(recorded);
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                  const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Borrowed frames land in the same list as the others, so WaitForGpu counts both kinds
        // together. The origin, region and layout are dropped.
        return SubmitGpuTextureFrame(frame, nullptr, nullptr, nullptr);
    }

    std::vector<OrvexRuntimeVideoFrameView> Cleared() const
    {
        std::lock_guard lock(mutex_);
        return cleared_;
    }
    std::vector<GpuFrame> Gpu() const
    {
        std::lock_guard lock(mutex_);
        return gpu_;
    }
    // Counts since the sink was made, not since the call: with three frames recorded, waiting for
    // three returns at once, and waiting for one more means asking for four. False means the limit
    // passed first.
    bool WaitForCleared(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return cleared_.size() >= count; });
    }
    bool WaitForGpu(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return gpu_.size() >= count; });
    }

    // What cleared frames are answered with, to script a refusal. GPU frames are admitted whatever
    // this holds.
    OrvexRuntimeQueueAdmission clearedAnswer = ORVEX_RUNTIME_QUEUE_ADMITTED;
    std::uint32_t probeX = 0;
    std::uint32_t probeY = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<OrvexRuntimeVideoFrameView> cleared_;
    std::vector<GpuFrame> gpu_;
};

// Puts scripted sessions in place for one test and the platform's back afterwards.
class ScopedCaptureSessionRunners
{
public:
    // The exchange hands back the runners that were in place, and the destructor puts those back.
    // Nested scopes therefore unwind correctly as long as they end in reverse order.
    explicit ScopedCaptureSessionRunners(Capture::CaptureSessionRunners runners)
        : previous_(Capture::ReplaceCaptureSessionRunners(std::move(runners)))
    {
    }
    ~ScopedCaptureSessionRunners() { Capture::ReplaceCaptureSessionRunners(std::move(previous_)); }
    ScopedCaptureSessionRunners(const ScopedCaptureSessionRunners&) = delete;
    ScopedCaptureSessionRunners& operator=(const ScopedCaptureSessionRunners&) = delete;

private:
    Capture::CaptureSessionRunners previous_;
};

// A scripted session that records when it is entered and runs until it is told to stop
// (or, with `ignoreStop`, until the test releases it), then answers `result`.
class ScriptedSession
{
public:
    // Called on the source's thread. The entry is recorded before the script decides anything, so
    // WaitForEntries also sees runs that return at once.
    Providers::SourceProviderResult Run(const std::function<bool()>& shouldStop)
    {
        {
            std::lock_guard lock(mutex);
            entered.push_back(std::chrono::steady_clock::now());
            changed.notify_all();
        }
        if (returnAtOnce)
        {
            return result;
        }
        while (true)
        {
            {
                std::lock_guard lock(mutex);
                // With ignoreStop set, shouldStop is not even called and Release is the one way
                // out. Otherwise shouldStop runs while the mutex is held, so it must not call back
                // into this session.
                if (released || (!ignoreStop && shouldStop()))
                {
                    break;
                }
            }
            // The sleep is outside the locked block, so Release and the waiting test thread can
            // take the mutex between two polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
        return result;
    }

    bool WaitForEntries(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return entered.size() >= count; });
    }
    std::size_t Entries()
    {
        std::lock_guard lock(mutex);
        return entered.size();
    }
    // Needs no notice because Run polls the flag. It stays set, so a later Run that reaches the
    // loop ends on its first pass.
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::chrono::steady_clock::time_point> entered;
    // Runs that left the waiting loop; those answered through returnAtOnce are not counted.
    std::size_t finished = 0;
    Providers::SourceProviderResult result;
    bool returnAtOnce = false;
    bool ignoreStop = false;
    bool released = false;
};

// This helper and the two below set the kind together with the one value field that belongs to it;
// the other value fields keep their defaults.
inline Providers::SourceProviderSetting TextSetting(std::wstring key, std::wstring value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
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

inline Providers::SourceProviderSetting IntSetting(std::wstring key, std::int64_t value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

// A create context for one source drawn at 60 frames per second.
inline Providers::SourceProviderCreateContext CaptureContext(std::wstring providerKey, std::uint32_t sourceType,
                                                             Providers::SourceProviderSettings settings = {})
{
    Providers::SourceProviderCreateContext context;
    context.source.id = L"capture-source";
    context.source.provider_key = std::move(providerKey);
    context.source.source_type_value = sourceType;
    context.settings = std::move(settings);
    context.renderContext.frameRateNumerator = 60;
    context.renderContext.frameRateDenominator = 1;
    return context;
}

// Cuts each wide character to one char, which is right for ASCII alone: U+00E9 becomes the single
// byte 0xE9, not its two UTF-8 bytes. Meant for keys and messages in plain English.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace Orvex::Tests::Capture
