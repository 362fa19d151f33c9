#pragma once

// What the browser host tests that drive a real host through the broker share: text
// conversions, a generous wait for a condition, the start request of the staged host,
// and sinks that take only the host's pictures.

#include "foundation/text/TextEncoding.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/browser/BrowserProcessBroker.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// Starts the host staged beside the test program for `settings` as source `sourceId`,
// its pictures going to `sink`; a dedicated browser session when `dedicated`.
inline Orvex::Native::Browser::BrowserProcessStartRequest
HostStartRequest(const Orvex::Native::Browser::BrowserSourceSettings& settings, const std::wstring& sourceId,
                 Orvex::Native::Runtime::Av::IRuntimeVideoSink& sink, bool dedicated)
{
    Orvex::Native::Browser::BrowserProcessStartRequest request;
    request.launchPlan = Orvex::Native::Browser::BuildBrowserHostLaunchPlan(
        std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, sourceId);
    if (dedicated)
    {
        request.launchPlan.arguments.push_back(L"--orvex-dedicated-browser");
    }
    request.sourceId = sourceId;
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    return request;
}

// The host hands over borrowed GPU pictures only: the other two kinds are refused.
class HostPictureSink : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) final
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) final
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
};

// Takes the host's pictures and keeps none: the tests read the pages' answers.
class DiscardingSink final : public HostPictureSink
{
public:
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
};

} // namespace Orvex::Tests::BrowserHost
