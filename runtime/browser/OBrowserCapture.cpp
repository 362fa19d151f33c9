/*
 * Routes picture and sound of browser tabs to the capture sources that show them. A workspace text
 * refreshes the tab table, which ties each subscription to one tab id, or to 0 for none; frames
 * and audio blocks are then handed to the subscriptions with the matching id. A source instance
 * holds a subscription from showing to hiding and swaps it when its target changes. Locks nest in
 * the order instance mutex, subscription mutex, health mutex; the sinks are called under the
 * subscription mutex, the demand callback after its release.
 */
#include "runtime/browser/OBrowserCapture.h"

#include "browser-common/OBrowserText.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/gpu_records.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Browser
{

namespace
{

using Runtime::Providers::SourceProviderHealthSnapshot;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr std::size_t kMaxWorkspaceBytes = 2'097'152;
constexpr std::uint32_t kSourceType = 83;
constexpr std::uint32_t kCapabilities = 0x13;
constexpr std::uint32_t kVideoDelivery = 1;
constexpr std::uint32_t kAudioDelivery = 8;

OrvexRuntimeMediaTime ZeroTime()
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1'000'000'000;
    return time;
}

// A one-pixel frame without pixels: the sink drops the picture it showed.
OrvexRuntimeVideoFrameView BlankFrame(std::uint64_t sequence)
{
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(OrvexRuntimeVideoFrameView);
    view.format = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 1, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                                   ORVEX_RUNTIME_COLOR_RANGE_LIMITED,
                                                   ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    view.presentationTime = ZeroTime();
    view.duration = ZeroTime();
    view.sequenceNumber = sequence;
    view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;
    return view;
}

// Zero means no tab. Values outside 1 to 2147483647 map to it, since a plain cast of 4294967301
// would give 5, the id of another tab.
std::int32_t TabId(std::int64_t value)
{
    return value > 0 && value <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(value) : 0;
}

std::u16string Utf16(std::wstring_view text)
{
    std::u16string out;
    if (!Core::Text::TryWideToUtf16(text, out))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return out;
}

// The view borrows the string's buffer; the string must outlive it and stay unchanged.
OrvexRuntimeTextView TextView(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(OrvexRuntimeTextView);
    view.data = text.data();
    view.length = text.size();
    return view;
}

bool SameTarget(const OBrowserCapture::Target& left, const OBrowserCapture::Target& right)
{
    return left.mode == right.mode && left.tabKey == right.tabKey && left.captureAudio == right.captureAudio;
}

// One "OBrowserCapture" source: a subscription to the capture link while shown.
class Instance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    Instance(std::shared_ptr<OBrowserCapture> capture, OBrowserCapture::Target target, std::wstring_view sourceId)
        : capture_(std::move(capture)), target_(std::move(target)), sourceId_(Utf16(sourceId)),
          providerKey_(Utf16(kOBrowserCaptureProviderKey))
    {
    }

    // Unsubscribing sends a last blank frame, so a sink that is still subscribed must be alive
    // when the instance is destroyed.
    ~Instance() override { Stop(false); }

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        Runtime::Providers::SourceProviderDescriptor descriptor;
        descriptor.sourceId = TextView(sourceId_);
        descriptor.providerKey = TextView(providerKey_);
        descriptor.sourceTypeValue = kSourceType;
        descriptor.capabilities = kCapabilities;
        descriptor.videoDeliveryFlags = kVideoDelivery;
        descriptor.audioDeliveryFlags = kAudioDelivery;
        return descriptor;
    }

    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override
    {
        std::lock_guard lock(mutex_);
        // Only stored here, without taking ownership: a running subscription keeps the sink it was
        // given, and the new one is used at the next Subscribe.
        videoSink_ = &sink;
    }

    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override
    {
        std::lock_guard lock(mutex_);
        audioSink_ = &sink;
    }

    void DetachSinks() noexcept override { Stop(true); }

    // While hidden the id is 0, for which the link reports the closed state. The call goes without
    // mutex_ because the id is atomic.
    SourceProviderHealthSnapshot Health() const override { return capture_->Health(subscription_.load()); }

    SourceProviderResult Show() override
    {
        std::lock_guard lock(mutex_);
        return ShowLocked();
    }

    SourceProviderResult Hide() override
    {
        Stop(false);
        return Runtime::Providers::OkProviderResult();
    }

    SourceProviderResult Activate() override { return Show(); }

    // Leaves the subscription alone: capture goes on until the source is hidden, detached or
    // destroyed.
    SourceProviderResult Deactivate() override { return Runtime::Providers::OkProviderResult(); }

    SourceProviderResult UpdateSettings(const SourceProviderSettings& settings,
                                        const Runtime::Providers::SourceProviderRuntimeRenderContext&) override
    {
        // Settings are read into a separate target, so rejected ones leave the running capture as
        // it was.
        OBrowserCapture::Target next;
        if (SourceProviderResult read = OBrowserCapture::ReadTarget(settings, next); read.Failed())
        {
            return read;
        }
        std::lock_guard lock(mutex_);
        next.sourceId = target_.sourceId;
        if (SameTarget(next, target_))
        {
            return Runtime::Providers::OkProviderResult();
        }
        // A visible source is moved by dropping the old subscription and making a new one; a
        // hidden one, whose id is 0, just remembers the target for its next Show.
        const std::uint64_t held = subscription_.exchange(0);
        if (held != 0)
        {
            capture_->Unsubscribe(held);
        }
        target_ = std::move(next);
        return held != 0 ? ShowLocked() : Runtime::Providers::OkProviderResult();
    }

    SourceProviderResult Destroy() override
    {
        Stop(true);
        return Runtime::Providers::OkProviderResult();
    }

private:
    // The caller holds mutex_. A second Show finds an id and does not subscribe again; 0 after the
    // attempt means that the video sink is missing or the subscription table is full.
    SourceProviderResult ShowLocked()
    {
        if (subscription_.load() == 0)
        {
            subscription_.store(capture_->Subscribe(target_, videoSink_, audioSink_));
        }
        if (subscription_.load() != 0)
        {
            return Runtime::Providers::OkProviderResult();
        }
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"oBrowserCapture.limit");
    }

    void Stop(bool forgetSinks) noexcept
    {
        // The exchange hands the id to a single caller, so Hide followed by the destructor
        // unsubscribes once.
        if (const std::uint64_t held = subscription_.exchange(0); held != 0)
        {
            try
            {
                capture_->Unsubscribe(held);
            }
            catch (...)
            {
                // A sink or the demand callback that throws must not end a teardown.
            }
        }
        if (forgetSinks)
        {
            std::lock_guard lock(mutex_);
            videoSink_ = nullptr;
            audioSink_ = nullptr;
        }
    }

    std::shared_ptr<OBrowserCapture> capture_;
    // Guards the target and the sinks against a concurrent settings update.
    std::mutex mutex_;
    OBrowserCapture::Target target_;
    std::u16string sourceId_;
    std::u16string providerKey_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    std::atomic<std::uint64_t> subscription_{0};
};

} // namespace

OBrowserCapture::OBrowserCapture(std::function<void()> demandChanged) : demandChanged_(std::move(demandChanged)) {}

SourceProviderResult OBrowserCapture::ReadTarget(const SourceProviderSettings& settings, Target& target)
{
    // The target starts from defaults, but its sourceId is untouched. Entries are read front to
    // back, so the last of a key wins, yet an earlier one of the wrong kind already fails the
    // whole read.
    target.mode = L"ActiveTab";
    target.tabKey.clear();
    target.captureAudio = true;
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == L"captureMode")
        {
            if (setting.kind != SourceProviderSettingKind::Text)
            {
                return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                       L"oBrowserCapture.invalidModeType");
            }
            target.mode = setting.textValue;
        }
        else if (setting.key == L"tabKey")
        {
            if (setting.kind != SourceProviderSettingKind::Text)
            {
                return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                       L"oBrowserCapture.invalidTabType");
            }
            target.tabKey = setting.textValue;
        }
        else if (setting.key == L"captureAudio")
        {
            if (setting.kind != SourceProviderSettingKind::Boolean)
            {
                return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                       L"oBrowserCapture.invalidAudioType");
            }
            target.captureAudio = setting.boolValue;
        }
    }
    const bool specific = target.mode == L"SpecificTab";
    if ((!specific && target.mode != L"ActiveTab") || target.tabKey.size() > kMaxTabKeyLength ||
        (specific && target.tabKey.empty()))
    {
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                               L"oBrowserCapture.invalidTarget");
    }
    return Runtime::Providers::OkProviderResult();
}

std::int32_t OBrowserCapture::Resolve(const Target& target) const
{
    if (!open_)
    {
        return 0;
    }
    if (target.mode == L"ActiveTab")
    {
        // The active id is returned as reported, without a look in the tab table; Video drops
        // frames of tabs not listed there.
        return activeTabId_;
    }
    // Ids are visited in ascending order, so of two tabs with the same key the lower id is taken.
    for (const auto& [id, tab] : tabs_)
    {
        if (tab.captureKey == target.tabKey)
        {
            return id;
        }
    }
    return 0;
}

// Blank frames draw from the same counter as real ones, so the sink sees one rising sequence. The
// video sink is not null here because Subscribe refuses a null one.
void OBrowserCapture::Clear(Subscription& subscription)
{
    subscription.videoSink->SubmitVideoFrame(BlankFrame(++subscription.frameSequence), nullptr);
    subscription.sharing = false;
}

void OBrowserCapture::PublishHealth(std::uint64_t id, const Subscription& subscription)
{
    // The order of the tests decides: a closed link hides a missing tab, and a known tab counts as
    // waiting until its first admitted frame.
    const std::int32_t state = !open_                              ? kClosed
                               : subscription.resolvedTabId == 0   ? kTabMissing
                               : subscription.sharing              ? kSharing
                                                                   : kWaiting;
    std::lock_guard lock(healthMutex_);
    health_[id] = state;
}

SourceProviderHealthSnapshot OBrowserCapture::Health(std::uint64_t id) const
{
    std::int32_t state = kClosed;
    {
        // Only the health lock is taken, so a query does not wait for a sink that is busy inside a
        // submit.
        std::lock_guard lock(healthMutex_);
        if (const auto found = health_.find(id); found != health_.end())
        {
            state = found->second;
        }
    }
    // Indexed by the state number, so the order must follow the constants from kClosed to
    // kSharing; a number outside them is shown as closed.
    static constexpr const wchar_t* kKeys[] = {L"oBrowserCapture.closed", L"oBrowserCapture.tabClosed",
                                               L"oBrowserCapture.waiting", L"oBrowserCapture.sharing"};
    SourceProviderHealthSnapshot health;
    health.state = state == kSharing ? SourceProviderHealthState::Live : SourceProviderHealthState::Warning;
    Runtime::Providers::SetProviderHealthMessage(health, kKeys[state >= kClosed && state <= kSharing ? state : kClosed]);
    return health;
}

std::uint64_t OBrowserCapture::Subscribe(const Target& target, Runtime::Av::IRuntimeVideoSink* videoSink,
                                         Runtime::Av::IRuntimeAudioSink* audioSink)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(subscriptionMutex_);
        if (videoSink == nullptr || subscriptions_.size() >= kMaxSubscriptions)
        {
            return 0;
        }
        id = ++lastSubscriptionId_;
        Subscription& subscription = subscriptions_[id];
        subscription.target = target;
        subscription.videoSink = videoSink;
        subscription.audioSink = audioSink;
        // Resolved at once, so a tab that is already known delivers with its next frame instead of
        // after the next workspace text.
        subscription.resolvedTabId = Resolve(target);
        Clear(subscription);
        PublishHealth(id, subscription);
    }
    // Called after the lock is released, so the callback can use PinnedTabs or DrawingTargets,
    // which take the same lock.
    if (demandChanged_)
    {
        demandChanged_();
    }
    return id;
}

void OBrowserCapture::Unsubscribe(std::uint64_t id)
{
    {
        std::lock_guard lock(subscriptionMutex_);
        const auto found = subscriptions_.find(id);
        if (found == subscriptions_.end())
        {
            return;
        }
        // Video and Audio submit under this lock as well, so once Unsubscribe returns, this
        // subscription no longer touches its two sinks. The blank frame has to precede the erase,
        // which destroys the record it uses.
        Clear(found->second);
        subscriptions_.erase(found);
        std::lock_guard healthLock(healthMutex_);
        health_.erase(id);
    }
    if (demandChanged_)
    {
        demandChanged_();
    }
}

void OBrowserCapture::Workspace(std::wstring_view text)
{
    if (text.empty())
    {
        Close();
        return;
    }
    Core::Security::JsonValue document;
    std::wstring error;
    // Text that cannot be parsed, lacks a tab array or lists too many tabs is ignored and the
    // previous state stays; empty text, by contrast, closes the link.
    if (!Core::Security::ParseJson(Core::OBrowser::Utf8(text), document, error, kMaxWorkspaceBytes))
    {
        return;
    }
    const Core::Security::JsonValue* tabsValue = document.Find("tabs");
    const Core::Security::JsonValue::Array* tabs = tabsValue != nullptr ? tabsValue->ArrayValue() : nullptr;
    if (tabs == nullptr || tabs->size() > kMaxTabs)
    {
        return;
    }
    std::lock_guard lock(subscriptionMutex_);
    std::map<std::int32_t, TabFrameIdentity> next;
    for (const Core::Security::JsonValue& element : *tabs)
    {
        const std::int32_t id = TabId(Core::OBrowser::Integer(&element, "id", 0));
        const std::int64_t revision = Core::OBrowser::Integer(&element, "documentRevision", 0);
        if (id == 0 || revision < 0)
        {
            continue;
        }
        TabFrameIdentity tab{Core::OBrowser::Text(&element, "captureKey"), revision, 0};
        const auto old = tabs_.find(id);
        // The identity survives while key and document revision stay the same; tab 5 going from
        // revision 2 to 3 gets a new number. Video passes it on as the frame's Generation. The
        // lookup needs the old table, which is therefore replaced only after the loop.
        tab.identity = old != tabs_.end() && old->second.captureKey == tab.captureKey &&
                               old->second.documentRevision == revision
                           ? old->second.identity
                           : ++lastFrameIdentity_;
        next.insert_or_assign(id, std::move(tab));
    }
    tabs_ = std::move(next);
    const std::int64_t active = Core::OBrowser::Integer(&document, "active", 0);
    activeTabId_ = active >= std::numeric_limits<std::int32_t>::min() && active <= std::numeric_limits<std::int32_t>::max()
                       ? static_cast<std::int32_t>(active)
                       : 0;
    // Set before the loop, because Resolve answers 0 while the link is closed.
    open_ = true;
    for (auto& [id, subscription] : subscriptions_)
    {
        const std::int32_t resolved = Resolve(subscription.target);
        if (resolved != subscription.resolvedTabId)
        {
            // Only a lost tab blanks the picture. When the active tab changes from 3 to 8, no
            // blank frame is sent and the sink receives nothing until 8 delivers, while the health
            // goes back to waiting.
            if (resolved == 0)
            {
                subscription.videoSink->SubmitVideoFrame(BlankFrame(++subscription.frameSequence), nullptr);
            }
            subscription.sharing = false;
            subscription.resolvedTabId = resolved;
        }
        // Published even for an unchanged id: after a Close, a target without a tab stays at 0,
        // but its state moves from closed to tab missing.
        PublishHealth(id, subscription);
    }
}

void OBrowserCapture::Close()
{
    std::lock_guard lock(subscriptionMutex_);
    // Subscriptions survive a close and are resolved again by the next workspace text. The
    // identity counter is not reset, so reopened tabs get new numbers. The flag has to be cleared
    // before the loop, as PublishHealth reads it.
    open_ = false;
    activeTabId_ = 0;
    tabs_.clear();
    for (auto& [id, subscription] : subscriptions_)
    {
        Clear(subscription);
        subscription.resolvedTabId = 0;
        PublishHealth(id, subscription);
    }
}

OrvexRuntimeQueueAdmission OBrowserCapture::Video(std::int32_t tabId, bool, const OrvexRuntimeGpuTextureFrameView& view)
{
    std::lock_guard lock(subscriptionMutex_);
    const auto tab = tabs_.find(tabId);
    if (tab == tabs_.end())
    {
        // The caller is told the frame was admitted whether or not a sink took it; a sink's
        // refusal shows only in the sharing state, which is then not set.
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    Core::MediaFrameOrigin origin;
    origin.FrameIndex = -1;
    origin.Generation = tab->second.identity;
    const bool borrowed = (view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0;
    for (auto& [id, subscription] : subscriptions_)
    {
        if (subscription.resolvedTabId != tabId || subscription.videoSink == nullptr)
        {
            continue;
        }
        // Each subscriber gets its own copy of the view, since numbering runs per subscription:
        // one frame can be number 5 for one source and 40 for another.
        OrvexRuntimeGpuTextureFrameView copy = view;
        copy.sequenceNumber = ++subscription.frameSequence;
        const OrvexRuntimeQueueAdmission admission =
            borrowed ? subscription.videoSink->SubmitBorrowedGpuTextureFrame(copy, &origin, {}, nullptr)
                     : subscription.videoSink->SubmitGpuTextureFrame(copy, &origin, nullptr, nullptr);
        // Health is written at the first admitted frame after a blank or a tab change, not for
        // each frame.
        if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED && !subscription.sharing)
        {
            subscription.sharing = true;
            PublishHealth(id, subscription);
        }
    }
    return ORVEX_RUNTIME_QUEUE_ADMITTED;
}

void OBrowserCapture::Audio(std::int32_t tabId, bool, const OrvexRuntimeAudioBlockView& block)
{
    // Subscriptions without a tab hold id 0, so a block with tab id 0 would match them without
    // this test. Video needs none, since its table holds only positive ids.
    if (tabId <= 0)
    {
        return;
    }
    std::lock_guard lock(subscriptionMutex_);
    for (auto& [id, subscription] : subscriptions_)
    {
        if (subscription.resolvedTabId == tabId && subscription.audioSink != nullptr && subscription.target.captureAudio)
        {
            subscription.audioSink->SubmitAudioBlock(block, nullptr);
        }
    }
}

std::wstring OBrowserCapture::PinnedTabs() const
{
    // The set removes duplicates and sorts, so the text does not depend on the order of
    // subscribing: two sources pinned to b and one to a list a, then b. Keys are listed whether or
    // not their tab is open.
    std::set<std::wstring> keys;
    {
        std::lock_guard lock(subscriptionMutex_);
        for (const auto& [id, subscription] : subscriptions_)
        {
            if (subscription.target.mode == L"SpecificTab")
            {
                keys.insert(subscription.target.tabKey);
            }
        }
    }
    std::string json = "{\"tabs\":[";
    bool first = true;
    for (const std::wstring& key : keys)
    {
        json += first ? "" : ",";
        json += Core::OBrowser::Quote(key);
        first = false;
    }
    json += "]}";
    return Core::OBrowser::Wide(json);
}

std::map<std::wstring, std::wstring> OBrowserCapture::DrawingTargets() const
{
    std::map<std::wstring, std::wstring> targets;
    std::lock_guard lock(subscriptionMutex_);
    for (const auto& [id, subscription] : subscriptions_)
    {
        if (subscription.target.sourceId.empty())
        {
            continue;
        }
        // An unresolved subscription has id 0, which is not in the table, so its source is left
        // out.
        if (const auto tab = tabs_.find(subscription.resolvedTabId); tab != tabs_.end())
        {
            targets[subscription.target.sourceId] = tab->second.captureKey;
        }
    }
    return targets;
}

OBrowserCaptureFactory::OBrowserCaptureFactory(std::shared_ptr<OBrowserCapture> capture) : capture_(std::move(capture)) {}

Runtime::Providers::SourceProviderCatalogEntry OBrowserCaptureFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = kOBrowserCaptureProviderKey;
    entry.displayName = L"OBrowser Capture";
    entry.sourceTypeName = kOBrowserCaptureProviderKey;
    entry.sourceTypeValue = kSourceType;
    entry.capabilities = kCapabilities;
    entry.videoDeliveryFlags = kVideoDelivery;
    entry.audioDeliveryFlags = kAudioDelivery;
    return entry;
}

SourceProviderResult OBrowserCaptureFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    OBrowserCapture::Target target;
    return OBrowserCapture::ReadTarget(context.settings, target);
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
OBrowserCaptureFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    OBrowserCapture::Target target;
    target.sourceId = context.source.id;
    // A failure is the factory's validation to report; what was read before it stays.
    (void)OBrowserCapture::ReadTarget(context.settings, target);
    // The link is copied, not moved, so the instances from this factory share it and keep it
    // alive.
    return std::make_unique<Instance>(capture_, std::move(target), context.source.id);
}

SourceProviderResult RegisterOBrowserCaptureProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                     std::shared_ptr<OBrowserCapture> capture)
{
    // Instances use the link without testing it for null, so a null one is refused before anything
    // is registered.
    if (!capture)
    {
        return Runtime::Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                      std::wstring(Runtime::Providers::kGenericProviderStatusMessage));
    }
    return catalog.RegisterProvider(std::make_shared<OBrowserCaptureFactory>(std::move(capture)));
}

} // namespace Orvex::Native::Browser
