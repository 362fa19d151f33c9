#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/ndi/OmtInputSourceSettings.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One running media transport input: it keeps the parsed settings and the verified
// library paths, applies quality and preview changes to the live receiver and restarts
// it for a new address or colour option, and owns the worker that receives
// (OmtInputReceiveWorker.cpp). Seen from outside only through the provider interface.
namespace Orvex::Native::Media::Sources::Omt
{

// A new address or colour option needs a new receiver; the name, quality and preview
// mode do not.
bool RequiresReceiverRestart(const OmtInputSourceSettings& previous, const OmtInputSourceSettings& next);

class OmtInputSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    explicit OmtInputSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context);
    ~OmtInputSourceProviderInstance() override;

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
    class Observation
    {
    public:
        Observation(const OmtInputSourceProviderInstance& instance, bool refresh)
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
    void ReleaseReceiver();
    Runtime::Providers::SourceProviderResult ApplyActiveReceiverSettings(const OmtInputSourceSettings& settings);
    void RefreshDetailLocked();

    // The worker body and its parts (OmtInputReceiveWorker.cpp).
    void RunOmtInput() noexcept;
    void RunReceiveLoops(const std::shared_ptr<OmtRuntime>& runtime, OmtReceiverHandle receiver);
    void DeliverVideo(const OmtInputSourceSettings& settings, const OmtVideoFrame& frame);
    void RunAudio(const std::shared_ptr<OmtRuntime>& runtime, OmtReceiverHandle receiver,
                  std::atomic<bool>& audioFailed) noexcept;

    mutable std::mutex stateMutex_;
    // Taken before stateMutex_ when both are needed.
    std::mutex receiverMutex_;
    ProviderIdentity identity_;
    std::wstring sourceText1_;
    std::wstring sourceText2_;
    MediaProviderDescriptor descriptor_;
    Runtime::Providers::SourceProviderSettings providerSettings_;
    bool frameDeliveryEnabled_ = true;
    OmtInputSourceSettings settings_;
    OmtRuntimePaths runtimePaths_;
    // Under receiverMutex_.
    std::shared_ptr<OmtRuntime> runtime_;
    OmtReceiverHandle receiver_;
    OmtInputSourceSettings activeReceiverSettings_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    OmtReceiverStatsSnapshot statistics_;
    std::thread workerThread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> frameSequence_{0};
    std::uint64_t metadataFrames_ = 0;
    std::uint32_t lastVideoWidth_ = 0;
    std::uint32_t lastVideoHeight_ = 0;
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

} // namespace Orvex::Native::Media::Sources::Omt
