#pragma once

#include "runtime/media/sources/ImageProviderSupport.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The state every image playback provider (image sequence, slideshow) keeps: one lock,
// the lifecycle phase and health, the shown/active/paused/ended flags, the item index
// and the hidden playback clock, and the playback state published from them. The
// providers draw nothing; the renderer reads what they publish.
namespace Orvex::Native::Media::Sources
{

class ImagePlaybackInstance : public Runtime::Providers::ISourceProviderInstance
{
public:
    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        return identity_.Describe();
    }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override {}
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    void PublishPlaybackState() const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

protected:
    static constexpr std::uint32_t kPhaseReady = 2;
    static constexpr std::uint32_t kPhaseRunning = 3;
    static constexpr std::uint32_t kPhasePaused = 4;
    static constexpr std::uint32_t kPhaseInactive = 6;
    static constexpr std::uint32_t kPhaseFailed = 7;

    // `name` opens the instance's own sentences ("Image Sequence").
    ImagePlaybackInstance(const Runtime::Providers::SourceProviderCreateContext& context, ProviderIdentity identity,
                          std::wstring name, ProviderClock clock);

    // The number of items (frames, slides) the instance holds; called under the lock.
    virtual std::size_t ItemCountLocked() const = 0;
    // Releases the items when the instance is destroyed; called under the lock.
    virtual void ReleaseItemsLocked() = 0;

    Runtime::Providers::SourceProviderResult Destroyed() const;
    // The pause command: refused before Show, and while inactive with `inactiveKey`;
    // a paused instance reports `pausedHealthKey` as its live health.
    Runtime::Providers::SourceProviderResult Pause(std::wstring_view inactiveKey, std::wstring_view pausedHealthKey);
    // The answer to a command the kind does not know.
    Runtime::Providers::SourceProviderResult UnsupportedCommand() const;
    Runtime::Providers::SourceProviderPlaybackState ComputeStateLocked() const;
    // Publishes a changed playback state when the returned guard goes; operations ask
    // for a fresh publisher, queries do not.
    PlaybackObservation ObserveLocked(bool refreshPublisher) const;
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    void ReadyStepLocked(std::wstring_view key);
    Runtime::Providers::SourceProviderResult StartWorkerLocked(std::wstring text);
    // Clears the running marks under its own lock.
    void StopWorker() noexcept;
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    // Fills the fields shared by both kinds; the caller adds what differs.
    void FillSnapshotLocked(Runtime::Providers::SourceProviderPlaybackSnapshot& snapshot,
                            std::int64_t itemDurationNanoseconds) const;

    ProviderClock clock_;
    const ProviderIdentity identity_;
    const std::wstring name_;
    Runtime::Providers::SourceProviderPlaybackState idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
    // Recursive: a playback observer may read the instance while it publishes.
    mutable std::recursive_mutex mutex_;
    Runtime::Providers::SourceProviderSettings settings_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    std::uint32_t lifecyclePhase_ = 0;
    std::int64_t hiddenClockStart_ = 0;
    std::uint64_t indexAtHide_ = 0;
    std::uint64_t currentIndex_ = 0;
    bool shown_ = false;
    bool active_ = false;
    bool paused_ = false;
    bool destroyed_ = false;
    bool ended_ = false;
    bool hiddenClockRunning_ = false;
};

} // namespace Orvex::Native::Media::Sources
