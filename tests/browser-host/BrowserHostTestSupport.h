#pragma once

// What the browser host tests that drive a real host through the broker share: text
// conversions, a generous wait for a condition, and a sink that keeps no picture.

#include "foundation/text/TextEncoding.h"
#include "runtime/av/RuntimeVideoSink.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Orvex::Tests::BrowserHost
{

inline constexpr std::int64_t kGenerousMilliseconds = 30000;

inline std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

inline std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Orvex::Native::Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// Polls every 10 ms until the condition holds, for kGenerousMilliseconds at most.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Takes the host's pictures and keeps none: the tests read the pages' answers.
class DiscardingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
};

} // namespace Orvex::Tests::BrowserHost
