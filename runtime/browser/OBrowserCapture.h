#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The built-in browser's capture link and the "OBrowserCapture" source kind. The
// link is one object per runtime: the built-in browser session feeds it the dedicated
// host's workspace texts, frames and audio blocks; every shown capture source holds
// one subscription and receives the frames and audio of the tab its target resolves
// to. The capture source never starts or stops the browser.
namespace Orvex::Native::Browser
{

inline constexpr std::wstring_view kOBrowserCaptureProviderKey = L"OBrowserCapture";

class OBrowserCapture
{
public:
    // What a capture source wants to show.
    struct Target
    {
        std::wstring mode = L"ActiveTab"; // "ActiveTab" or "SpecificTab"
        std::wstring tabKey;              // the wanted tab's capture key; at most 128 characters
        bool captureAudio = true;
        std::wstring sourceId; // the owning source; kept across settings updates
    };

    // One per shown capture source.
    struct Subscription
    {
        Target target;
        Runtime::Av::IRuntimeVideoSink* videoSink = nullptr; // never null once stored
        Runtime::Av::IRuntimeAudioSink* audioSink = nullptr; // may be null
        std::int32_t resolvedTabId = 0;                      // 0 when the target resolves to no tab
        bool sharing = false;           // a frame of the resolved tab was admitted since it was resolved
        std::uint64_t frameSequence = 0; // incremented before each frame handed to the sink
    };

    // One per tab the host published.
    struct TabFrameIdentity
    {
        std::wstring captureKey;
        std::int64_t documentRevision = 0;
        std::uint64_t identity = 0; // changes with the capture key or the document revision
    };

    // Health states of a subscription.
    enum HealthState : std::int32_t
    {
        kClosed = 0,     // the browser is not open
        kTabMissing = 1, // open, but the target resolves to no tab
        kWaiting = 2,    // resolved, no frame admitted yet
        kSharing = 3,
    };

    static constexpr std::size_t kMaxSubscriptions = 128;
    static constexpr std::size_t kMaxTabs = 64;
    static constexpr std::size_t kMaxTabKeyLength = 128;

    // `demandChanged` is called, outside the locks, after a subscription was added or
    // removed; the owner answers it by sending the pinned tabs to the browser host.
    explicit OBrowserCapture(std::function<void()> demandChanged);
    OBrowserCapture(const OBrowserCapture&) = delete;
    OBrowserCapture& operator=(const OBrowserCapture&) = delete;

    // Fills `target` from a capture source's settings ("captureMode", "tabKey",
    // "captureAudio"); `sourceId` is left as it is.
    static Runtime::Providers::SourceProviderResult ReadTarget(const Runtime::Providers::SourceProviderSettings& settings,
                                                               Target& target);

    // 0 when refused (no video sink, or the limit of subscriptions is reached).
    std::uint64_t Subscribe(const Target& target, Runtime::Av::IRuntimeVideoSink* videoSink,
                            Runtime::Av::IRuntimeAudioSink* audioSink);
    void Unsubscribe(std::uint64_t id);
    Runtime::Providers::SourceProviderHealthSnapshot Health(std::uint64_t id) const;

    // Every workspace text the dedicated host publishes; an empty text means closed.
    // Throws std::invalid_argument for text that is not valid Unicode.
    void Workspace(std::wstring_view text);
    // Forgets the browser's tabs: the browser closed or failed to open.
    void Close();
    // One GPU frame of a tab; always answers admission 0. `browserView` is not consulted.
    OrvexRuntimeQueueAdmission Video(std::int32_t tabId, bool browserView, const OrvexRuntimeGpuTextureFrameView& view);
    // One audio block of a tab. `browserView` is not consulted.
    void Audio(std::int32_t tabId, bool browserView, const OrvexRuntimeAudioBlockView& block);

    // {"tabs":[...]}: the distinct capture keys the "SpecificTab" sources want, in
    // character-code order, without white space.
    std::wstring PinnedTabs() const;
    // Source id to the capture key of the tab it shows, for every subscription whose
    // source id is known and whose tab is published.
    std::map<std::wstring, std::wstring> DrawingTargets() const;

private:
    std::int32_t Resolve(const Target& target) const;
    void Clear(Subscription& subscription);
    void PublishHealth(std::uint64_t id, const Subscription& subscription);

    mutable std::mutex subscriptionMutex_;
    mutable std::mutex healthMutex_;
    std::map<std::uint64_t, std::int32_t> health_;
    std::map<std::uint64_t, Subscription> subscriptions_;
    std::map<std::int32_t, TabFrameIdentity> tabs_;
    std::int32_t activeTabId_ = 0;
    std::uint64_t lastSubscriptionId_ = 0;
    std::uint64_t lastFrameIdentity_ = 0;
    bool open_ = false;
    std::function<void()> demandChanged_;
};

// The factory of the "OBrowserCapture" source kind.
class OBrowserCaptureFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit OBrowserCaptureFactory(std::shared_ptr<OBrowserCapture> capture);

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    std::shared_ptr<OBrowserCapture> capture_;
};

// Registers the "OBrowserCapture" kind over the shared capture link.
Runtime::Providers::SourceProviderResult RegisterOBrowserCaptureProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                                         std::shared_ptr<OBrowserCapture> capture);

} // namespace Orvex::Native::Browser
