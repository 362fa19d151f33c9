#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// What the network receiver inputs (NDI and OMT) hold in common: the source identity,
// the attached sinks, the health record and its playback state, and the worker thread
// with its stop flag. Each input brings its own settings, receiver and worker body.
namespace Orvex::Native::Media::Sources
{

class ReceiverInputInstanceBase : public Runtime::Providers::ISourceProviderInstance
{
public:
    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    void PublishPlaybackState() const override;

protected:
    // descriptor names the input; readyText is the health text of a new instance.
    ReceiverInputInstanceBase(const Runtime::Providers::SourceProviderCreateContext& context,
                              MediaProviderDescriptor descriptor, std::wstring_view readyText);

    // Publishes the playback state when the guarded operation changed it.
    class Observation
    {
    public:
        Observation(const ReceiverInputInstanceBase& instance, bool refresh)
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
    virtual Runtime::Providers::SourceProviderResult StartWorker() = 0;
    void StopWorker();
    void MarkFailure(const Runtime::Providers::SourceProviderResult& result);
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    // The worker's last step: the input is no longer active, and a live health falls
    // back to visibleKey while shown or to readyKey while hidden.
    void FinishWorker(std::wstring_view visibleKey, std::wstring_view readyKey);

    mutable std::mutex stateMutex_;
    ProviderIdentity identity_;
    std::wstring sourceText1_;
    std::wstring sourceText2_;
    MediaProviderDescriptor descriptor_;
    Runtime::Providers::SourceProviderSettings providerSettings_;
    bool frameDeliveryEnabled_ = true;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    std::thread workerThread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> frameSequence_{0};
    std::uint64_t metadataFrames_ = 0;
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

} // namespace Orvex::Native::Media::Sources
