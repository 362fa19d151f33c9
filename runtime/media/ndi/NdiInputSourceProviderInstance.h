#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// One running NDI input: it keeps the parsed settings and the verified bridge paths,
// decides when a settings change restarts the receiver, and owns the worker that
// receives (NdiInputReceiveWorker.cpp). Seen from outside only through the provider
// interface.
namespace Orvex::Native::Media::Sources::Ndi
{

class NdiInputSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    explicit NdiInputSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context);
    ~NdiInputSourceProviderInstance() override;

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

private:
    // Publishes the playback state when the guarded operation changed it.
    class Observation
    {
    public:
        Observation(const NdiInputSourceProviderInstance& instance, bool refresh)
            : observation_([&instance] { return instance.PlaybackStateLocked(); },
                           [&instance, refresh](Runtime::Providers::SourceProviderPlaybackState state)
                           { instance.PublishPlaybackStateLocked(state, false, refresh); })
        {
        }

    private:
        PlaybackObservation observation_;
    };

    Runtime::Providers::SourceProviderPlaybackState PlaybackStateLocked() const noexcept;
    void SetHealthMessageLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    Runtime::Providers::SourceProviderResult StartWorker();
    void StopWorker();
    void MarkFailure(const Runtime::Providers::SourceProviderResult& result);
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    void RecordBridgeStats(const NdiBridgeReceiverStatsSnapshot& snapshot);
    void RefreshNdiDetailLocked();

    // The worker body and its audio step (NdiInputReceiveWorker.cpp).
    void RunNdiInput() noexcept;
    void DeliverAudio(const NdiInputSourceSettings& settings, const NdiBridgeCaptureResult& captured);

    mutable std::mutex stateMutex_;
    ProviderIdentity identity_;
    std::wstring sourceText1_;
    std::wstring sourceText2_;
    MediaProviderDescriptor descriptor_;
    Runtime::Providers::SourceProviderSettings providerSettings_;
    bool frameDeliveryEnabled_ = true;
    NdiInputSourceSettings settings_;
    std::filesystem::path bridgePath_;
    std::filesystem::path runtimePath_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    NdiBridgeReceiverStatsSnapshot bridgeStats_;
    std::thread workerThread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> frameSequence_{0};
    std::uint64_t metadataFrames_ = 0;
    std::uint64_t statusChanges_ = 0;
    std::int32_t lastVideoWidth_ = 0;
    std::int32_t lastVideoHeight_ = 0;
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

} // namespace Orvex::Native::Media::Sources::Ndi
