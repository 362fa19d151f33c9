#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/LiveChatSourceSettings.h"
#include "runtime/motionsources/LiveChatTemplateFrame.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// The live chat source kind: the filtered chat feed (or sample messages) as a stack of
// timed cards, one template instance per message; a producer thread renders a frame
// about every 33 ms while the source is shown, active and drawn.
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kLiveChatProviderKey = L"LiveChatSource";
inline constexpr std::uint32_t kLiveChatSourceType = 82;

// True when the feed changed since `knownRevision`; `messages` then holds the filtered
// feed, oldest first, and `revision` its revision.
using LiveChatFeedCallback =
    std::function<bool(std::uint64_t knownRevision, const LiveChatSourceSettings& settings, std::uint32_t limit,
                       std::uint64_t& revision, std::vector<Integrations::PlatformChatMessageSnapshot>& messages)>;
// Prepares the template catalog when a template is not found yet.
using LiveChatCatalogPreparationCallback = std::function<Runtime::Providers::SourceProviderResult()>;

class LiveChatFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    // `clock` gives steady nanoseconds (the presentation clock's time).
    LiveChatFactory(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer, LiveChatFeedCallback feed,
                    std::filesystem::path resourceRoot, LiveChatCatalogPreparationCallback prepareCatalog,
                    MotionGraphicsClock clock = DefaultMotionGraphicsClock());

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    MotionSession* session_;
    IMotionGraphicsGpuFrameRenderer* renderer_;
    LiveChatFeedCallback feed_;
    std::filesystem::path resourceRoot_;
    LiveChatCatalogPreparationCallback prepareCatalog_;
    MotionGraphicsClock clock_;
};

class LiveChatProvider final : public Runtime::Providers::ISourceProviderInstance
{
public:
    LiveChatProvider(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer, LiveChatFeedCallback feed,
                     std::filesystem::path resourceRoot, const Runtime::Providers::SourceProviderCreateContext& context,
                     MotionGraphicsClock clock = DefaultMotionGraphicsClock());
    ~LiveChatProvider() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // One frame: settings, template, clock, feed, cards; delivered when `submit`.
    Runtime::Providers::SourceProviderResult Build(bool submit);

    // What the last build saw, for the tests and diagnostics.
    std::vector<Integrations::PlatformChatMessageSnapshot> Messages() const;
    LiveChatCardTimings CardTimings() const;
    double PresentedSeconds() const;
    std::uint64_t FeedRevision() const;

private:
    void StopProducer();
    void ProducerLoop();
    void StopPresenting();
    double NowSeconds() const { return static_cast<double>(clock_()) / 1e9; }

    MotionSession* session_;
    IMotionGraphicsGpuFrameRenderer* renderer_;
    LiveChatFeedCallback feed_;
    std::filesystem::path resourceRoot_;
    MotionGraphicsClock clock_;
    std::wstring sourceId_;
    std::u16string sourceIdText_;
    std::u16string providerKeyText_;

    mutable std::mutex stateMutex_;
    mutable std::mutex buildMutex_;
    std::mutex producerMutex_;
    std::condition_variable producerWake_;
    std::thread producer_;

    // Under the state mutex.
    Runtime::Providers::SourceProviderSettings settings_;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    std::uint64_t settingsGeneration_ = 0;
    bool active_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
    std::uint32_t deliveredWidth_ = 0;
    std::uint32_t deliveredHeight_ = 0;

    // Under the build mutex.
    MotionTemplatePackageDocumentCache documentCache_;
    MotionTemplateDocumentSnapshot document_;
    std::vector<Integrations::PlatformChatMessageSnapshot> messages_;
    LiveChatCardTimings cardTimings_;
    LiveChatPresentationClock presentationClock_;
    std::uint64_t feedRevision_ = ~std::uint64_t{0};
    std::uint64_t frameCounter_ = 0;
    std::uint64_t appliedGeneration_ = ~std::uint64_t{0};
    std::uint64_t demoBaseUnixSeconds_ = 0;
    bool demoApplied_ = false;
    double demoStartSeconds_ = 0.0;

    // Under the producer mutex.
    bool stopRequested_ = true;
};

// Loads the template the settings name: code 4 "liveChat.templateUnavailable" without
// a package or when it cannot be read; invalid settings for a document without a size
// or of more than 2048 elements. `cache` may be null.
Runtime::Providers::SourceProviderResult LoadLiveChatDocument(const MotionSession& session,
                                                              const LiveChatSourceSettings& settings,
                                                              MotionTemplatePackageDocumentCache* cache,
                                                              MotionTemplateDocumentSnapshot& document);

// Registers one shared factory under "LiveChatSource". The resource root holds the
// sample messages' pictures (the runtime's payload root).
Runtime::Providers::SourceProviderResult
RegisterLiveChatSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog, MotionSession& session,
                               IMotionGraphicsGpuFrameRenderer& renderer, LiveChatFeedCallback feed,
                               std::filesystem::path resourceRoot, LiveChatCatalogPreparationCallback prepareCatalog,
                               MotionGraphicsClock clock = DefaultMotionGraphicsClock());

} // namespace Orvex::Native::Motion::Sources
