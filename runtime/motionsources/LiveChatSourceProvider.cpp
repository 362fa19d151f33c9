/*
 * Turns chat messages, live or sample, into rendered video frames for a source, and checks the
 * settings before such a source is created. Calls from the host and a producer thread meet in
 * Build, which copies the shared state, loads and adjusts the template, advances the presentation
 * clock, refreshes the messages and hands the finished frame to the renderer. Show has to precede
 * Activate, which also needs an attached video sink and starts the thread; Deactivate, Hide,
 * DetachSinks and Destroy stop it. Where two locks nest, the build mutex is taken first and the
 * state mutex inside it.
 */
#include "runtime/motionsources/LiveChatSourceProvider.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/PlatformChatSourceText.h"
#include "runtime/motionsources/SourceProviderDescriptorText.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettings;

// The duration given to the renderer with each frame, a thirtieth of a second. It is separate from
// the producer's wait below, which is slightly shorter and does not include the time a build
// takes.
constexpr std::uint64_t kFrameDurationNanoseconds = 33'333'333;
constexpr auto kProducerPeriod = std::chrono::nanoseconds(33'000'000);
constexpr std::size_t kDocumentElementLimit = 2048;
constexpr double kDemoMessageSeconds = 0.8;
// The largest 64-bit value stands for "no revision known", so the feed callback is asked as if
// nothing had been received. The header starts feedRevision_ with the same value.
constexpr std::uint64_t kNoRevision = ~std::uint64_t{0};
constexpr std::wstring_view kReadyKey = L"liveChat.ready";
constexpr std::wstring_view kDeliveryFailedKey = L"liveChat.deliveryFailed";

SourceProviderResult TemplateUnavailable()
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_NOT_FOUND,
                                                           L"liveChat.templateUnavailable");
}

// Starts from default settings, so a key missing from the list cannot keep a value the caller's
// object held before.
SourceProviderResult ReadSettings(const SourceProviderSettings& list, LiveChatSourceSettings& settings)
{
    settings = LiveChatSourceSettings{};
    return ReadLiveChatSourceSettings(list, settings);
}

std::uint64_t UnixSecondsNow()
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A system clock set before 1970 gives 0; casting the negative count would wrap to a huge
    // number. Otherwise the fraction is cut off: 1,999,999 microseconds become 1 second.
    return micros <= 0 ? 0 : static_cast<std::uint64_t>(micros) / 1'000'000;
}

// Compares keys without regard to ASCII case, so "mediaUrl" and "MEDIAURL" both count.
bool HasMediaUrlField(const MotionTemplateDocumentSnapshot& document)
{
    return std::any_of(document.DataFields.begin(), document.DataFields.end(),
                       [](const auto& field) { return Core::Text::AsciiLowered(field.Key) == L"mediaurl"; });
}

} // namespace

SourceProviderResult LoadLiveChatDocument(const MotionSession& session, const LiveChatSourceSettings& settings,
                                          MotionTemplatePackageDocumentCache* cache,
                                          MotionTemplateDocumentSnapshot& document)
{
    MotionTemplatePackageRecord package;
    if (!session.TryGetTemplatePackagePath(settings.templateId, package.PackagePath))
        return TemplateUnavailable();
    package.TemplateId = settings.templateId;
    // Whatever the reason for the failed read, the caller gets the same "template unavailable"
    // result as for an unknown template id.
    if (ResolveMotionTemplatePackageDocument(package, cache, document).Failed())
        return TemplateUnavailable();
    // A document of exactly 2048 nodes still passes; 2049 are refused.
    if (document.Width == 0 || document.Height == 0 || document.Nodes.size() > kDocumentElementLimit)
        return LiveChatInvalidSettings();
    return Runtime::Providers::OkProviderResult();
}

// Session and renderer are kept as plain pointers, here and in the providers created later, so
// both must outlive them all. An empty clock is replaced by the default one, since NowSeconds
// calls it unconditionally.
LiveChatFactory::LiveChatFactory(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
                                 LiveChatFeedCallback feed, std::filesystem::path resourceRoot,
                                 LiveChatCatalogPreparationCallback prepareCatalog, MotionGraphicsClock clock)
    : session_(&session), renderer_(&renderer), feed_(std::move(feed)), resourceRoot_(std::move(resourceRoot)),
      prepareCatalog_(std::move(prepareCatalog)), clock_(clock ? std::move(clock) : DefaultMotionGraphicsClock())
{
}

Runtime::Providers::SourceProviderCatalogEntry LiveChatFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = kLiveChatProviderKey;
    entry.displayName = L"Live Chat";
    entry.sourceTypeName = kLiveChatProviderKey;
    entry.sourceTypeValue = kLiveChatSourceType;
    entry.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    entry.videoDeliveryFlags = 2;
    return entry;
}

// Runs the same reading, loading and override steps as a provider's build, but on a local document
// without a cache, so nothing is kept. The order matters: the catalog may have to be prepared
// before the template can be loaded.
SourceProviderResult
LiveChatFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    LiveChatSourceSettings settings;
    if (SourceProviderResult read = ReadSettings(context.settings, settings); read.Failed())
        return read;
    std::filesystem::path known;
    // Only the yes or no of this lookup counts. The preparation runs just when the id is unknown,
    // and the load below looks the template up again afterwards.
    if (!session_->TryGetTemplatePackagePath(settings.templateId, known) && prepareCatalog_)
    {
        if (SourceProviderResult prepared = prepareCatalog_(); prepared.Failed())
            return prepared;
    }
    MotionTemplateDocumentSnapshot document;
    if (SourceProviderResult loaded = LoadLiveChatDocument(*session_, settings, nullptr, document); loaded.Failed())
        return loaded;
    return ApplyPlatformChatTemplateOverrides(context.settings, document);
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
LiveChatFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<LiveChatProvider>(*session_, *renderer_, feed_, resourceRoot_, context, clock_);
}

// No thread starts and no template is loaded here; that waits for Show and Activate. sourceIdText_
// is built from sourceId_, so the header must keep declaring sourceId_ first.
LiveChatProvider::LiveChatProvider(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
                                   LiveChatFeedCallback feed, std::filesystem::path resourceRoot,
                                   const Runtime::Providers::SourceProviderCreateContext& context,
                                   MotionGraphicsClock clock)
    : ISourceProviderInstance(context.playbackObserver), session_(&session), renderer_(&renderer),
      feed_(std::move(feed)), resourceRoot_(std::move(resourceRoot)),
      clock_(clock ? std::move(clock) : DefaultMotionGraphicsClock()), sourceId_(context.source.id),
      sourceIdText_(SourceProviderAbiText(sourceId_)), providerKeyText_(SourceProviderAbiText(kLiveChatProviderKey)), settings_(context.settings),
      renderContext_(context.renderContext)
{
    health_.state = SourceProviderHealthState::Ready;
}

LiveChatProvider::~LiveChatProvider()
{
    // The producer thread uses this object's members and must be joined before they go; destroying
    // a std::thread that is still joinable would end the process.
    Destroy();
}

Runtime::Providers::SourceProviderDescriptor LiveChatProvider::DescribeSourceProvider() const
{
    return DescribeVideoSourceProvider(sourceIdText_, providerKeyText_, kLiveChatSourceType, 2);
}

void LiveChatProvider::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = &sink;
}

void LiveChatProvider::DetachSinks() noexcept
{
    // Must come before the state lock: the producer takes that mutex too, so joining it while
    // holding the lock would deadlock. Once the thread is joined, none of its builds can still be
    // using the sink.
    StopProducer();
    std::lock_guard lock(stateMutex_);
    videoSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot LiveChatProvider::Health() const
{
    std::lock_guard lock(stateMutex_);
    return health_;
}

bool LiveChatProvider::TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(stateMutex_);
    // A width of 0 means no frame has been delivered yet. Deactivate and Hide leave the last
    // delivered size in place, so the snapshot stays available after them.
    out.available = deliveredWidth_ != 0;
    out.state = Runtime::Providers::kPlaybackReady;
    out.naturalWidth = deliveredWidth_;
    out.naturalHeight = deliveredHeight_;
    return out.available;
}

SourceProviderResult LiveChatProvider::Show()
{
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
            return LiveChatInvalidSettings();
        visible_ = true;
    }
    // Builds without submitting, so template and settings errors reach the caller and the messages
    // are ready before the source goes active.
    return Build(false);
}

SourceProviderResult LiveChatProvider::Activate()
{
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_ || !visible_ || videoSink_ == nullptr)
            return LiveChatInvalidSettings();
        active_ = true;
    }
    // The first frame is built on the calling thread, so a failure is returned directly and no
    // producer is started for it.
    if (SourceProviderResult built = Build(true); built.Failed())
        return built;
    std::lock_guard producer(producerMutex_);
    // A repeated Activate finds the running thread and does not start a second one. The stop flag
    // has to be cleared before the thread starts, as the loop would otherwise end at once.
    if (!producer_.joinable())
    {
        stopRequested_ = false;
        producer_ = std::thread([this] { ProducerLoop(); });
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult LiveChatProvider::Deactivate()
{
    // The producer goes first, so none of its builds can restart the presentation clock after
    // StopPresenting has halted it.
    StopProducer();
    {
        std::lock_guard lock(stateMutex_);
        active_ = false;
    }
    StopPresenting();
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult LiveChatProvider::Hide()
{
    StopProducer();
    {
        std::lock_guard lock(stateMutex_);
        active_ = false;
        visible_ = false;
        // Set after the producer has stopped; one of its builds finishing later would overwrite
        // this with Live or Visible.
        health_.state = SourceProviderHealthState::Ready;
    }
    StopPresenting();
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult
LiveChatProvider::UpdateSettings(const SourceProviderSettings& settings,
                                 const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    LiveChatSourceSettings read;
    // The new list is read before anything is stored, so an invalid one leaves the current
    // settings and render context in force.
    if (SourceProviderResult valid = ReadSettings(settings, read); valid.Failed())
        return valid;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
            return LiveChatInvalidSettings();
        settings_ = settings;
        renderContext_ = context;
        // Tells the next build that the settings changed. The count starts at 0 and
        // appliedGeneration_ at the largest value, so the very first build also sees a change.
        ++settingsGeneration_;
    }
    producerWake_.notify_all();
    return Build(true);
}

SourceProviderResult LiveChatProvider::Destroy()
{
    // Joins before destroyed_ is set and the sink dropped. Afterwards Show, Activate,
    // UpdateSettings and Build return invalid settings; a second Destroy finds no thread and does
    // no harm.
    StopProducer();
    std::lock_guard lock(stateMutex_);
    destroyed_ = true;
    videoSink_ = nullptr;
    return Runtime::Providers::OkProviderResult();
}

void LiveChatProvider::StopPresenting()
{
    // Waits for a build in progress, since the clock belongs to the build mutex. Telling the clock
    // that nothing is presented lets a later build count as a new presentation.
    std::lock_guard build(buildMutex_);
    presentationClock_.Update(NowSeconds(), false);
}

void LiveChatProvider::StopProducer()
{
    // The thread is moved out under the lock but joined after its release: the loop must reacquire
    // producerMutex_ to see the stop request, so joining with it held would deadlock.
    std::thread finished;
    {
        std::lock_guard lock(producerMutex_);
        stopRequested_ = true;
        // A thread cannot join itself, so a stop coming from the producer only sets the flag and
        // the loop ends at its next check.
        if (producer_.joinable() && producer_.get_id() != std::this_thread::get_id())
            finished = std::move(producer_);
    }
    producerWake_.notify_all();
    if (finished.joinable())
        finished.join();
}

void LiveChatProvider::ProducerLoop()
{
    std::unique_lock producer(producerMutex_);
    while (!stopRequested_)
    {
        // Other wake-ups only recheck the stop request: one frame per period plus the build.
        const auto deadline = std::chrono::steady_clock::now() + kProducerPeriod;
        // True means a stop was requested, false that the period ran out and a frame is due. The
        // deadline is set anew each round, so a build of 10 ms gives about 43 ms between frames.
        if (producerWake_.wait_until(producer, deadline, [this] { return stopRequested_; }))
            break;
        // Released during the build, so StopProducer can set its flag without waiting for
        // rendering to finish.
        producer.unlock();
        bool producing = false;
        {
            std::lock_guard lock(stateMutex_);
            // A source that is not primary skips the build but keeps looping, so a new render
            // context can resume it without a new thread.
            producing = active_ && visible_ && !destroyed_ && renderContext_.isPrimarySource;
        }
        if (producing)
        {
            bool failed = false;
            try
            {
                failed = Build(true).Failed();
            }
            catch (...)
            {
                // An exception leaving a thread's function would end the process, so it is counted
                // as a failed build instead.
                failed = true;
            }
            if (failed)
            {
                // Build returns early on settings, template or frame errors without touching the
                // health, so the failure is recorded here.
                std::lock_guard lock(stateMutex_);
                health_.state = SourceProviderHealthState::Failed;
                Runtime::Providers::SetProviderHealthMessage(health_, kDeliveryFailedKey);
            }
        }
        producer.lock();
    }
}

// Holds the build mutex throughout, so builds from the host and the producer run one after
// another. The state mutex is held only for short copies, so Health and the playback snapshot need
// not wait for rendering.
SourceProviderResult LiveChatProvider::Build(bool submit)
{
    std::lock_guard build(buildMutex_);
    SourceProviderSettings list;
    Runtime::Providers::SourceProviderRuntimeRenderContext context;
    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    std::uint64_t generation = 0;
    bool presentingAllowed = false;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
            return LiveChatInvalidSettings();
        list = settings_;
        context = renderContext_;
        sink = videoSink_;
        generation = settingsGeneration_;
        presentingAllowed = active_ && visible_ && renderContext_.isPrimarySource;
    }

    LiveChatSourceSettings settings;
    if (SourceProviderResult read = ReadSettings(list, settings); read.Failed())
        return read;
    // Loaded again for every build, because the overrides and the branding change document_ in
    // place and must start from the template's own content.
    if (SourceProviderResult loaded = LoadLiveChatDocument(*session_, settings, &documentCache_, document_);
        loaded.Failed())
        return loaded;
    if (SourceProviderResult overrides = ApplyPlatformChatTemplateOverrides(list, document_); overrides.Failed())
        return overrides;

    // A presentation that begins anew takes the feed afresh and shows it entered.
    const bool restart = presentationClock_.Update(NowSeconds(), presentingAllowed && !settings.pauseUpdates);
    if (restart)
    {
        feedRevision_ = kNoRevision;
        cardTimings_.clear();
    }
    if (generation != appliedGeneration_)
    {
        // Changed settings can select other messages, so the feed is asked afresh even if its
        // revision is the same. Card timings survive unless the source switches between sample and
        // live messages, whose cards must not mix.
        feedRevision_ = kNoRevision;
        if (settings.demoMessages != demoApplied_)
        {
            cardTimings_.clear();
            messages_.clear();
            demoStartSeconds_ = presentationClock_.presentedSeconds;
            demoBaseUnixSeconds_ = UnixSecondsNow();
        }
        demoApplied_ = settings.demoMessages;
        appliedGeneration_ = generation;
    }

    if (!settings.pauseUpdates && demoApplied_)
    {
        // Zero stands for "not started". If the first build ran with the clock at 0, a later one
        // takes the start again, so the samples count from the time presentation really moves.
        if (demoStartSeconds_ == 0.0)
        {
            demoStartSeconds_ = presentationClock_.presentedSeconds;
            demoBaseUnixSeconds_ = UnixSecondsNow();
        }
        LiveChatSourceSettings demo = settings;
        demo.maximumMessages = LiveChatCandidateLimit(document_, settings);
        // Held at 0 or above, since converting a negative double to an unsigned integer is
        // undefined. With 2.0 seconds elapsed, 2.0 / 0.8 = 2.5 is cut to 2 as the count given to
        // the demo feed.
        const double elapsed = std::max(0.0, presentationClock_.presentedSeconds - demoStartSeconds_);
        messages_ = BuildLiveChatDemoFeed(demo, static_cast<std::uint64_t>(elapsed / kDemoMessageSeconds),
                                          demoBaseUnixSeconds_, resourceRoot_);
    }
    else if (!settings.pauseUpdates && feed_)
    {
        std::uint64_t revision = feedRevision_;
        std::vector<Integrations::PlatformChatMessageSnapshot> received;
        // Called with the build mutex held, so the callback must not call back into this
        // provider's Build, Messages or the other getters. When it reports no change, the messages
        // from earlier builds stay on show.
        if (feed_(feedRevision_, settings, LiveChatCandidateLimit(document_, settings), revision, received))
        {
            // Only a template that shows media gets its pictures, and only over HTTPS.
            const bool showsMedia = HasMediaUrlField(document_);
            MotionRemoteImageCache* cache = session_->RemoteImageCache();
            for (auto& message : received)
            {
                if (message.mediaUrl.empty())
                    continue;
                std::filesystem::path local;
                // The prefix test is case-sensitive. A message whose picture is refused or cannot
                // be resolved is still shown, only with its media address cleared.
                if (showsMedia && cache != nullptr && message.mediaUrl.starts_with(L"https://") &&
                    !cache->ResolveHttpsImage(message.mediaUrl, local).Failed() && !local.empty())
                    message.mediaUrl = Core::Paths::ToWideText(local);
                else
                    message.mediaUrl.clear();
            }
            // Stored only after the pictures are resolved, so if that throws, the next build asks
            // for the same messages again.
            feedRevision_ = revision;
            messages_ = std::move(received);
        }
    }

    if (ApplyMotionTemplateCollectionBranding(document_, context.brandColors, context.brandFont).Failed())
        return LiveChatInvalidSettings();
    // cardTimings_ lives on between builds, so a card's timing carries over from frame to frame;
    // the restart flag marks the first frame of a new presentation.
    MotionDesignerRenderSnapshot frame = BuildLiveChatTemplateFrame(
        document_, settings, messages_, presentationClock_.presentedSeconds, cardTimings_, restart);
    if (frame.Result.Failed())
        return LiveChatInvalidSettings();

    SourceProviderResult result = Runtime::Providers::OkProviderResult();
    // Without submission or a sink the result stays OK, and the health below is still set to Live
    // or Visible.
    if (submit && sink != nullptr)
    {
        // Counted before the call, so the first frame is number 1 and a failed submission uses up
        // its number as well.
        ++frameCounter_;
        std::wstring message;
        result = renderer_->RenderAndSubmitMotionGraphicsFrame(sourceId_, {}, {}, std::move(frame), *sink,
                                                               frameCounter_, kFrameDurationNanoseconds, message);
        if (result.Succeeded())
        {
            // This lock ends with its block, before the same non-recursive mutex is taken again
            // below. The recorded size comes from the settings, not from the template document.
            std::lock_guard lock(stateMutex_);
            deliveredWidth_ = settings.width;
            deliveredHeight_ = settings.height;
        }
    }

    std::lock_guard lock(stateMutex_);
    if (result.Failed())
    {
        health_.state = SourceProviderHealthState::Failed;
        Runtime::Providers::SetProviderHealthMessage(health_, kDeliveryFailedKey);
    }
    else
    {
        // Reads active_ as it is now, not as copied at the start, so a source deactivated during
        // rendering is reported as Visible.
        health_.state = active_ ? SourceProviderHealthState::Live : SourceProviderHealthState::Visible;
        Runtime::Providers::SetProviderHealthMessage(health_, kReadyKey);
    }
    return result;
}

// Returns a copy under the build mutex, so the caller waits for a running build and gets the
// messages of one whole build; the three getters below lock the same way.
std::vector<Integrations::PlatformChatMessageSnapshot> LiveChatProvider::Messages() const
{
    std::lock_guard build(buildMutex_);
    return messages_;
}

LiveChatCardTimings LiveChatProvider::CardTimings() const
{
    std::lock_guard build(buildMutex_);
    return cardTimings_;
}

double LiveChatProvider::PresentedSeconds() const
{
    std::lock_guard build(buildMutex_);
    return presentationClock_.presentedSeconds;
}

std::uint64_t LiveChatProvider::FeedRevision() const
{
    std::lock_guard build(buildMutex_);
    // Stays at the "no revision" value while sample messages are shown, since only the live feed
    // branch stores a revision.
    return feedRevision_;
}

SourceProviderResult RegisterLiveChatSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                    MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
                                                    LiveChatFeedCallback feed, std::filesystem::path resourceRoot,
                                                    LiveChatCatalogPreparationCallback prepareCatalog,
                                                    MotionGraphicsClock clock)
{
    // One shared factory serves every provider created from this entry; each provider gets its own
    // copies of the feed callback and the clock.
    return catalog.RegisterProvider(std::make_shared<LiveChatFactory>(
        session, renderer, std::move(feed), std::move(resourceRoot), std::move(prepareCatalog), std::move(clock)));
}

} // namespace Orvex::Native::Motion::Sources
