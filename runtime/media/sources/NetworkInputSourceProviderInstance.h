#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// The running SRT or RIST input: it keeps the source's settings, prepares the FFmpeg
// input from them, and owns the one worker that receives, decodes and paces the live
// stream into the attached sinks, reconnecting until it is stopped.
namespace Orvex::Native::Media::Sources
{

enum class NetworkInputProtocol : std::uint32_t
{
    Srt = 0,
    Rist = 1,
};

struct PreparedNetworkInput
{
    PreparedNetworkInput() = default;
    PreparedNetworkInput(const PreparedNetworkInput& other) = default;
    PreparedNetworkInput& operator=(const PreparedNetworkInput& other) = default;
    PreparedNetworkInput(PreparedNetworkInput&& other) noexcept = default;
    PreparedNetworkInput& operator=(PreparedNetworkInput&& other) noexcept = default;
    // The URL and the options may carry the passphrase or secret.
    ~PreparedNetworkInput();

    // May carry the revealed SRT passphrase: handed to the input opener only.
    std::wstring inputUrl;
    // What status reports show instead of the URL.
    std::wstring displayAddress;
    FfmpegInputOpenOptions openOptions;
};

// Success for success; otherwise the media text with `detail` beside it, without the key.
Runtime::Providers::SourceProviderResult FromMediaResultWithDetail(const MediaResult& result, std::wstring detail);

class NetworkInputSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    NetworkInputSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context,
                                       NetworkInputProtocol protocol);
    ~NetworkInputSourceProviderInstance() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    Runtime::Providers::SourceProviderResult
    ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    void PublishPlaybackState() const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // Reads, reveals, checks and turns the settings into the FFmpeg input, and finds the
    // verified FFmpeg tools folder. Runs without the lock.
    Runtime::Providers::SourceProviderResult
    PrepareRuntimeSettings(const Runtime::Providers::SourceProviderSettings& settings, PreparedNetworkInput& prepared,
                           std::filesystem::path& toolsRoot) const;

private:
    // Publishes the playback state when an operation changed it (the lock is held).
    class Observation
    {
    public:
        Observation(const NetworkInputSourceProviderInstance& instance, bool refresh)
            : observation_([&instance] { return instance.CurrentPlaybackStateLocked(); },
                           [&instance, refresh](Runtime::Providers::SourceProviderPlaybackState state)
                           { instance.PublishPlaybackStateLocked(state, false, refresh); })
        {
        }

    private:
        PlaybackObservation observation_;
    };

    std::wstring Word() const;
    std::wstring Text(std::wstring_view suffix) const;
    Runtime::Providers::SourceProviderResult Failure(OrvexRuntimeStatusCode code, std::wstring_view suffix) const;
    Runtime::Providers::SourceProviderPlaybackState CurrentPlaybackStateLocked() const noexcept;
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view suffix);

    Runtime::Providers::SourceProviderResult StartWorker();
    void StopWorker();
    void MarkFailure(const Runtime::Providers::SourceProviderResult& result);
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    void MarkActiveStatus(std::wstring_view suffix, const std::wstring& detail);
    void MarkRecoverableInputError(const Runtime::Providers::SourceProviderResult& result);

    // The worker body and its parts (NetworkInputWorker.cpp).
    void RunNetworkInput() noexcept;
    void RunNetworkInputBody();
    // Waits under `lock` until `deadline`; false when stopping or destroyed.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline);

    mutable std::mutex mutex_;
    ProviderIdentity identity_;
    std::wstring sourceId_;
    std::wstring providerKey_;
    std::uint32_t sourceType_ = 0;
    MediaProviderDescriptor descriptor_;
    Runtime::Providers::SourceProviderSettings providerSettings_;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext_;
    PreparedNetworkInput prepared_;
    std::filesystem::path ffmpegToolsRoot_;
    Runtime::Providers::ISourceProviderSecretResolver* secretResolver_ = nullptr;
    std::function<Core::GpuContextLease()> decodeTargetFactory_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    std::thread worker_;
    std::condition_variable wakeup_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> nextFrameSequence_{0};
    std::uint32_t videoWidth_ = 0;
    std::uint32_t videoHeight_ = 0;
    bool showing_ = false;
    bool running_ = false;
    bool destroyed_ = false;
    const NetworkInputProtocol protocol_;
};

} // namespace Orvex::Native::Media::Sources
