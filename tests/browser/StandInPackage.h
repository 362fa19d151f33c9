#pragma once

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "tests/support/TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// What the browser link tests share: a sink that counts what reaches it and a package
// folder whose host program is the stand-in host.
namespace Orvex::Tests
{

inline constexpr std::int64_t kGenerousMilliseconds = 20000;

class CountingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink,
                           public Orvex::Native::Runtime::Av::IRuntimeAudioSink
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
        ++frames;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        ++audioBlocks;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::atomic<int> frames{0};
    std::atomic<int> audioBlocks{0};
};

// A package folder with the stand-in as its host program and a one-byte engine. The
// stand-in runs in this folder: its scenario, start failures and log are files here.
class StandInPackage
{
public:
    StandInPackage()
    {
        root_ = folder_.Path() / "Browser";
        std::filesystem::create_directories(root_ / "engine");
        std::filesystem::create_symlink(ORVEX_BROWSER_STAND_IN_HOST, root_ / "Orvex.Browser.Host");
        std::ofstream(root_ / "engine" / "chromium") << "c";
    }

    const std::filesystem::path& Root() const { return root_; }

    void SetScenario(const std::string& scenario) const { std::ofstream(root_ / "stand-in.scenario") << scenario; }
    void FailNextStarts(int count) const { std::ofstream(root_ / "stand-in.failures") << count; }

    // The lines of the stand-in's log that begin with `prefix`.
    int CountLog(const std::string& prefix) const
    {
        std::ifstream log(root_ / "stand-in.log");
        int count = 0;
        for (std::string line; std::getline(log, line);)
        {
            count += line.starts_with(prefix) ? 1 : 0;
        }
        return count;
    }

private:
    TemporaryFolder folder_;
    std::filesystem::path root_;
};

// Waits, with a generous bound, until the condition holds.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace Orvex::Tests
