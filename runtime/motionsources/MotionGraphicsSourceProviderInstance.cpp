/*
 * Runs one motion graphics source from showing to closing: it builds render snapshots from the
 * settings, submits frames to a video sink and keeps a health record. Activate needs an attached
 * sink and an earlier Show; it sends the first frames and starts a producer thread that renders
 * until the source stops. stateMutex_ guards the playback fields and submitMutex_ keeps
 * submissions apart; where both are held, submitMutex_ is taken first. generation_ rises when
 * settings are applied or a play-out begins, which lets the producer drop a snapshot built from
 * older state.
 */
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderDataSourceSnapshot;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderRuntimeRenderContext;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000ull;

// The UTF-16 copy the provider descriptor hands out; the framework refuses ids that
// are not Unicode text long before a source is created.
std::u16string AbiText(std::wstring_view text)
{
    std::u16string result;
    if (!Core::Text::TryWideToUtf16(text, result))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return result;
}

// Zero stands for "no usable rate" and makes the caller look elsewhere, so a missing layout and a
// zero in either half of the rate end the same way without a division by zero.
std::uint64_t LayoutFrameDuration(const Runtime::Providers::SourceProviderLayoutRenderContext& layout)
{
    if (!layout.hasLayout || layout.frameRateNumerator == 0 || layout.frameRateDenominator == 0)
    {
        return 0;
    }
    // Widening to 64 bits and multiplying before dividing keeps the precision: 30000/1001 gives
    // 1001 * 1000000000 / 30000 = 33366666 ns. The lower limit of 1 stops an extreme rate from
    // rounding to 0 and reading as no rate.
    return std::max<std::uint64_t>(
        static_cast<std::uint64_t>(layout.frameRateDenominator) * kNanosecondsPerSecond / layout.frameRateNumerator, 1);
}

// Used when no layout supplies a rate: about 30 frames a second for templates and widgets, 15 for
// the camera grid and 10 for subtitles.
std::uint64_t DefaultFrameDuration(MotionGraphicsProviderKind kind)
{
    switch (kind)
    {
    case MotionGraphicsProviderKind::MotionTemplate:
    case MotionGraphicsProviderKind::Widget:
        return 33'000'000;
    case MotionGraphicsProviderKind::Subtitle:
        return 100'000'000;
    case MotionGraphicsProviderKind::DynamicCameraGrid:
        return 66'000'000;
    }
    return 100'000'000;
}

// Whole seconds by the number rule: non-numbers and non-finite values count 0.
std::int64_t SecondsSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    return IntSetting(settings, key, 0);
}

double Seconds(std::uint64_t since, std::uint64_t now)
{
    // A start of 0 means not started. The comparison also keeps the unsigned subtraction from
    // wrapping when the clock reads earlier than the start. From 1000000000 to 2500000000 the
    // result is 1.5.
    return since != 0 && since < now ? static_cast<double>(now - since) / 1e9 : 0.0;
}

} // namespace

std::uint64_t MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind kind,
                                                     const SourceProviderRuntimeRenderContext& context)
{
    std::uint64_t duration = LayoutFrameDuration(context);
    // A grid can feed several layouts from one producer, so it runs at the pace of the fastest:
    // with 33333333 ns and 16666666 ns the shorter one wins. Other kinds look only at the
    // context's own rate.
    if (kind == MotionGraphicsProviderKind::DynamicCameraGrid)
    {
        for (const auto& layout : context.layoutContexts)
        {
            const std::uint64_t candidate = LayoutFrameDuration(layout);
            if (candidate != 0 && (duration == 0 || candidate < duration))
            {
                duration = candidate;
            }
        }
    }
    return duration != 0 ? duration : DefaultFrameDuration(kind);
}

OrvexRuntimeVideoFrameView MotionTemplateClearFrameView(std::uint32_t width, std::uint32_t height,
                                                        std::uint64_t frameIndex, std::uint64_t frameDurationNanoseconds,
                                                        std::uint64_t nowNanoseconds)
{
    // The value-initialised view leaves every field not set below at zero. No pixel memory is
    // attached; the clear flag set at the end is what tells the receiver to blank the picture.
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(OrvexRuntimeVideoFrameView);
    view.format.size = sizeof(OrvexRuntimeVideoFormatDescriptor);
    view.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    view.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC709;
    view.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    view.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
    view.format.width = width;
    view.format.height = height;
    view.format.planeCount = 1;
    view.format.planes[0].size = sizeof(OrvexRuntimeVideoPlaneFormat);
    view.format.planes[0].planeIndex = 0;
    view.format.planes[0].horizontalSubsampling = 1;
    view.format.planes[0].verticalSubsampling = 1;
    view.format.planes[0].elementSize = 4;
    view.format.planes[0].elementStride = 4;
    view.presentationTime.size = sizeof(OrvexRuntimeMediaTime);
    view.presentationTime.value = static_cast<std::int64_t>(nowNanoseconds);
    // A timebase of 1/1000000000 makes the value a count of nanoseconds, the unit of the clock
    // readings passed in.
    view.presentationTime.timebaseNumerator = 1;
    view.presentationTime.timebaseDenominator = 1'000'000'000;
    view.presentationTime.flags = 8;
    view.duration.size = sizeof(OrvexRuntimeMediaTime);
    view.duration.value = static_cast<std::int64_t>(frameDurationNanoseconds);
    view.duration.timebaseNumerator = 1;
    view.duration.timebaseDenominator = 1'000'000'000;
    view.sequenceNumber = frameIndex;
    view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR | ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED;
    return view;
}

SourceProviderResult SubmitMotionTemplateClear(Runtime::Av::IRuntimeVideoSink& sink, std::uint32_t width,
                                               std::uint32_t height, std::uint64_t frameIndex,
                                               std::uint64_t frameDurationNanoseconds, std::uint64_t nowNanoseconds)
{
    const OrvexRuntimeVideoFrameView view =
        MotionTemplateClearFrameView(width, height, frameIndex, frameDurationNanoseconds, nowNanoseconds);
    // The sink reports success as 0; any other answer becomes a failed result.
    if (sink.SubmitVideoFrame(view, nullptr) == 0)
    {
        return OkProviderResult();
    }
    return ProviderFailure(8, L"Motion Template frame is unavailable.");
}

// The two UTF-16 texts are made from the members, because the strings in config have been moved
// from by then. This relies on sourceId_ and providerKey_ being declared before them in the class,
// as members are initialised in declaration order. AbiText throws for malformed text, so
// construction can fail.
MotionGraphicsSourceProviderInstance::MotionGraphicsSourceProviderInstance(MotionGraphicsInstanceConfig config)
    : kind_(config.kind), motionSession_(config.session), frameRenderer_(config.renderer),
      clock_(config.clock ? std::move(config.clock) : DefaultMotionGraphicsClock()),
      sourceId_(std::move(config.sourceId)), sourceName_(std::move(config.sourceName)),
      collectionId_(std::move(config.collectionId)), providerKey_(std::move(config.providerKey)),
      sourceIdText_(AbiText(sourceId_)), providerKeyText_(AbiText(providerKey_)),
      liveCaptionSource_(config.liveCaptionSource), dataSource_(config.dataSource),
      guestParticipantSource_(config.guestParticipantSource), transitionPresetSource_(config.transitionPresetSource),
      videoSinkFactory_(config.videoSinkFactory), settings_(std::move(config.settings)),
      renderContext_(std::move(config.renderContext))
{
    // Called without the lock, which is fine here since no other thread can know the object yet.
    SetHealthLocked(SourceProviderHealthState::Ready, L" ready.");
    // Remembers the revision the source was created with, so that a first update carrying the same
    // number is not taken for a new event trigger.
    eventTriggerRevision_ = IntSetting(settings_, kActiveEventTriggerRevisionSettingKey, 0);
}

MotionGraphicsSourceProviderInstance::~MotionGraphicsSourceProviderInstance()
{
    // An exception leaving a destructor would end the process. Destroy can run a second time here
    // after an explicit call, since each of its steps tolerates state that is already cleared.
    try
    {
        Destroy();
    }
    catch (...)
    {
        // Teardown goes on: the producer is joined by StopProducer before it can throw.
    }
}

std::wstring MotionGraphicsSourceProviderInstance::KindText(std::wstring_view suffix) const
{
    return std::wstring(MotionGraphicsKindName(kind_)) + std::wstring(suffix);
}

// Reads nothing but the kind, so it can be called with or without stateMutex_ held.
SourceProviderResult MotionGraphicsSourceProviderInstance::Closed() const
{
    return ProviderFailure(ORVEX_RUNTIME_STATUS_CLOSING, KindText(L" source is closed."));
}

// The caller holds stateMutex_. Only the health record changes: active_ and shown_ stay as they
// are, so a running producer tries again with its next frame, and a good one turns the health back
// to Live.
void MotionGraphicsSourceProviderInstance::MarkFailedLocked(const SourceProviderResult& result)
{
    health_.state = SourceProviderHealthState::Failed;
    Runtime::Providers::SetProviderHealthText(health_, result.message, result.messageKey);
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

// The caller holds stateMutex_ once the source is in use. Detail and native code are left alone,
// so a caller that wants an earlier failure's values gone must overwrite them itself.
void MotionGraphicsSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view suffix)
{
    health_.state = state;
    Runtime::Providers::SetProviderHealthText(health_, KindText(suffix), {});
}

std::uint64_t MotionGraphicsSourceProviderInstance::FrameDurationNanosecondsLocked() const
{
    return MotionGraphicsFrameDurationNanoseconds(kind_, renderContext_);
}

MotionGraphicsRuntimeContext MotionGraphicsSourceProviderInstance::RuntimeContextLocked(std::uint64_t frameIndex) const
{
    // One reading serves both times, so the elapsed time and the phase time of a frame belong to
    // the same instant.
    const std::uint64_t now = clock_();
    MotionGraphicsRuntimeContext context{};
    context.frameIndex = frameIndex;
    context.elapsedSeconds = Seconds(activatedAtNanoseconds_, now);
    context.phaseElapsedSeconds = Seconds(phaseStartedAtNanoseconds_, now);
    context.phase = phase_;
    context.activeCustomEvent = activeCustomEvent_;
    return context;
}

void MotionGraphicsSourceProviderInstance::ResetPlaybackStateLocked()
{
    const std::uint64_t now = clock_();
    activatedAtNanoseconds_ = now;
    phaseStartedAtNanoseconds_ = now;
    // Template-like kinds start in phase 1; phase 2 is the play-out that Deactivate runs and phase
    // 3 a custom event. Other kinds stay at 0.
    phase_ = IsTemplateLikeKind(kind_) ? 1 : 0;
    activeCustomEvent_.clear();
    customEvents_.Reset();
}

// The caller holds stateMutex_, which makes the numbers unique across threads. The clear frame
// takes the lower one because it is submitted first: with the counter at 10, clear gets 10, first
// gets 11 and the counter moves to 12.
MotionGraphicsSourceProviderInstance::FrameIndices
MotionGraphicsSourceProviderInstance::AllocateFrameIndicesLocked(bool withClear)
{
    FrameIndices indices;
    indices.hasClear = withClear;
    if (withClear)
    {
        indices.clear = frameCounter_++;
    }
    indices.first = frameCounter_++;
    return indices;
}

bool MotionGraphicsSourceProviderInstance::ShowDelayPending(const SourceProviderSettings& settings,
                                                            const SourceProviderRuntimeRenderContext& context,
                                                            double elapsedSeconds) const
{
    // With a delay of 5 the template is pending at 3.2 seconds and no longer at exactly 5. A
    // preview does not wait, and neither do the other kinds.
    return IsTemplateLikeKind(kind_) && !context.isPreview &&
           static_cast<double>(SecondsSetting(settings, Core::MotionShowDelaySettingKey)) > elapsedSeconds;
}

bool MotionGraphicsSourceProviderInstance::DynamicContentInactive(const SourceProviderSettings& settings)
{
    if (!IsTemplateLikeKind(kind_))
    {
        return false;
    }
    const SourceProviderSetting* setting = FindSetting(settings, kMotionTemplateDynamicContentActiveSettingKey);
    // Only an explicit false counts as inactive; a missing flag or one of another kind leaves the
    // content on. While a data change is in progress the content also stays. That answer comes
    // from the cache handed to Build, so callers ask after building.
    return setting != nullptr && setting->kind == SourceProviderSettingKind::Boolean && !setting->boolValue &&
           !MotionTemplateDataChangeInProgress(dataBindingCache_);
}

// Call this without stateMutex_: the evaluator that the producer passes in takes that lock itself.
// The inputs carry pointers to the caller's settings and context and to this object's caches, so
// all of them must stay in place until the call returns.
SourceProviderResult MotionGraphicsSourceProviderInstance::Build(const SourceProviderSettings& settings,
                                                                 const SourceProviderRuntimeRenderContext& context,
                                                                 const MotionGraphicsRuntimeContext& runtime,
                                                                 std::uint64_t generation,
                                                                 MotionDesignerRenderSnapshot& snapshot,
                                                                 std::wstring& detail,
                                                                 MotionTemplateCustomEventEvaluator evaluator)
{
    MotionGraphicsFrameInputs inputs;
    inputs.kind = kind_;
    inputs.session = motionSession_;
    inputs.settings = &settings;
    inputs.renderContext = &context;
    inputs.runtimeContext = runtime;
    inputs.collectionId = collectionId_;
    inputs.liveCaptionSource = liveCaptionSource_;
    inputs.dataSource = dataSource_;
    inputs.clock = clock_;
    // Declared outside the grid branch because the inputs keep pointers to both; inside it they
    // would be gone before the snapshot is built.
    std::vector<Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot> onScreen;
    ResolvedGuestInfoGraphic guestInfo;
    if (kind_ == MotionGraphicsProviderKind::DynamicCameraGrid)
    {
        onScreen = ResolveDynamicCameraGridOnScreenInputs(settings, context, nullptr);
        SourceProviderResult resolved = ResolveGuestInfoGraphic(settings, guestInfo);
        if (resolved.Failed())
        {
            return resolved;
        }
        inputs.onScreenInputs = &onScreen;
        // A shared graphic wins over the local one. Either way the pointer refers to the local
        // guestInfo, which holds the owner.
        inputs.guestInfo = guestInfo.shared ? guestInfo.shared.get() : &guestInfo.local;
    }
    inputs.packageDocumentCache = &packageDocumentCache_;
    inputs.dataBindingCache = &dataBindingCache_;
    inputs.customEventEvaluator = std::move(evaluator);
    inputs.generation = generation;
    return BuildRenderSnapshotForKind(inputs, snapshot, detail);
}

// The text views point into the UTF-16 members and own nothing, so the descriptor must not be used
// after this instance is destroyed.
Runtime::Providers::SourceProviderDescriptor MotionGraphicsSourceProviderInstance::DescribeSourceProvider() const
{
    Runtime::Providers::SourceProviderDescriptor descriptor;
    const auto view = [](const std::u16string& text) {
        OrvexRuntimeTextView out{};
        out.size = sizeof(OrvexRuntimeTextView);
        out.data = reinterpret_cast<const OrvexRuntimeChar16*>(text.data());
        out.length = text.size();
        return out;
    };
    descriptor.sourceId = view(sourceIdText_);
    descriptor.providerKey = view(providerKeyText_);
    descriptor.sourceTypeValue = MotionGraphicsSourceType(kind_);
    descriptor.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    descriptor.videoDeliveryFlags = 2;
    descriptor.audioDeliveryFlags = 0;
    return descriptor;
}

void MotionGraphicsSourceProviderInstance::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(stateMutex_);
    // Only the address is kept, so the sink must stay alive until DetachSinks or Destroy has let
    // go of it.
    videoSink_ = &sink;
}

// Nothing to keep, as the descriptor announces video as the only product.
void MotionGraphicsSourceProviderInstance::AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) {}

void MotionGraphicsSourceProviderInstance::DetachSinks() noexcept
{
    // The producer works with a raw copy of the sink pointer, so it has to be joined before the
    // pointer is cleared and the caller may dispose of the sink. active_ is untouched: a later
    // update with a new sink attached starts the producer again.
    StopProducer();
    ReleaseDynamicCameraGridLayoutOutputSinks();
    std::lock_guard lock(stateMutex_);
    videoSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot MotionGraphicsSourceProviderInstance::Health() const
{
    std::lock_guard lock(stateMutex_);
    return health_;
}

std::int64_t MotionGraphicsSourceProviderInstance::EventTriggerRevision() const
{
    std::lock_guard lock(stateMutex_);
    return eventTriggerRevision_;
}

// The caller shares ownership, so the snapshot it received stays valid after the next frame has
// replaced it here.
std::shared_ptr<const MotionDesignerRenderSnapshot> MotionGraphicsSourceProviderInstance::CurrentSnapshot() const
{
    std::lock_guard lock(stateMutex_);
    return currentSnapshot_;
}

bool MotionGraphicsSourceProviderInstance::ProducerRunning() const
{
    std::lock_guard lock(stateMutex_);
    return producerRunning_;
}

// Copies the state under the lock, builds without it and locks again to publish. No frame is
// submitted; the result is the snapshot that Activate requires.
SourceProviderResult MotionGraphicsSourceProviderInstance::Show()
{
    SourceProviderSettings settings;
    SourceProviderRuntimeRenderContext context;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
        {
            return Closed();
        }
        settings = settings_;
        context = renderContext_;
    }
    auto snapshot = std::make_shared<MotionDesignerRenderSnapshot>();
    MotionGraphicsRuntimeContext runtime{};
    // Both times stay 0, so the prepared picture is the very start of the template.
    runtime.phase = IsTemplateLikeKind(kind_) ? 1 : 0;
    std::wstring detail;
    SourceProviderResult built = Build(settings, context, runtime, 0, *snapshot, detail);
    if (built.Failed())
    {
        std::lock_guard lock(stateMutex_);
        MarkFailedLocked(built);
        return built;
    }
    if (DynamicContentInactive(settings))
    {
        snapshot->Elements.clear();
    }
    std::lock_guard lock(stateMutex_);
    // Asked a second time because Destroy may have run while the snapshot was built; publishing
    // then would bring a closed source back to Visible.
    if (closed_)
    {
        return Closed();
    }
    currentSnapshot_ = std::move(snapshot);
    shown_ = true;
    SetHealthLocked(SourceProviderHealthState::Visible, L" frame ready.");
    health_.detail = detail;
    health_.nativeCode = 0;
    return OkProviderResult();
}

// The caller holds submitMutex_ but not stateMutex_, which is taken in here. Sends the clear frame
// if one was numbered, then the first picture unless the show delay is still running.
SourceProviderResult MotionGraphicsSourceProviderInstance::SubmitFirstFrames(const MotionDesignerRenderSnapshot& snapshot,
                                                                             Runtime::Av::IRuntimeVideoSink& sink,
                                                                             const FrameIndices& indices,
                                                                             std::uint64_t durationNanoseconds,
                                                                             bool delayed, std::wstring& detail)
{
    if (indices.hasClear)
    {
        SourceProviderResult cleared = SubmitMotionTemplateClear(sink, snapshot.CanvasWidth, snapshot.CanvasHeight,
                                                                 indices.clear, durationNanoseconds, clock_());
        if (cleared.Failed())
        {
            return cleared;
        }
    }
    // During the delay the clear frame is the only output; the producer draws the first picture
    // once the time is up.
    if (delayed)
    {
        return OkProviderResult();
    }
    // A grid does not draw the snapshot passed in. It renders for its layouts from the settings
    // current at this moment and gets back a snapshot of what it made.
    if (kind_ == MotionGraphicsProviderKind::DynamicCameraGrid)
    {
        SourceProviderSettings settings;
        SourceProviderRuntimeRenderContext context;
        MotionGraphicsRuntimeContext runtime;
        {
            std::lock_guard lock(stateMutex_);
            settings = settings_;
            context = renderContext_;
            runtime = RuntimeContextLocked(indices.first);
        }
        std::shared_ptr<MotionDesignerRenderSnapshot> first;
        SourceProviderResult submitted = SubmitDynamicCameraGridLayoutFrames(settings, context, runtime, indices.first,
                                                                             durationNanoseconds, first, detail);
        // Success can come without a snapshot, and then the earlier one stays current.
        if (submitted.Succeeded() && first)
        {
            std::lock_guard lock(stateMutex_);
            currentSnapshot_ = std::move(first);
        }
        return submitted;
    }
    return frameRenderer_->RenderAndSubmitMotionGraphicsFrame(sourceId_, {}, {}, snapshot, sink, indices.first,
                                                              durationNanoseconds, detail);
}

// Checks and marks the source active under the lock, submits the first frames outside it and
// starts the producer last, so that the producer's frames follow the first ones.
SourceProviderResult MotionGraphicsSourceProviderInstance::Activate()
{
    std::shared_ptr<MotionDesignerRenderSnapshot> kept;
    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    FrameIndices indices;
    std::uint64_t duration = 0;
    SourceProviderSettings settings;
    SourceProviderRuntimeRenderContext context;
    MotionGraphicsRuntimeContext runtime{};
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
        {
            return Closed();
        }
        // Every refusal is collected here so that it reaches the health record as well as the
        // caller. The order matters: the snapshot is looked at only after Show and a sink are
        // known to be there.
        SourceProviderResult refused = OkProviderResult();
        if (!shown_)
        {
            refused = ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, KindText(L" must be shown before activation."));
        }
        else if (videoSink_ == nullptr)
        {
            refused = ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, KindText(L" video output is unavailable."));
        }
        else if (!currentSnapshot_ || currentSnapshot_->Result.Failed())
        {
            refused = ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, KindText(L" frame is not configured."));
        }
        if (refused.Failed())
        {
            MarkFailedLocked(refused);
            return refused;
        }
        // Holding a reference keeps this snapshot alive while it is drawn, even if another call
        // replaces currentSnapshot_ meanwhile.
        kept = currentSnapshot_;
        sink = videoSink_;
        active_ = true;
        stopRequested_ = false;
        ResetPlaybackStateLocked();
        SetHealthLocked(SourceProviderHealthState::Live, L" active.");
        indices = AllocateFrameIndicesLocked(IsTemplateLikeKind(kind_));
        duration = FrameDurationNanosecondsLocked();
        generation = generation_;
        // A subtitle draws the snapshot it already has, so it needs no copies for a rebuild.
        if (kind_ != MotionGraphicsProviderKind::Subtitle)
        {
            settings = settings_;
            context = renderContext_;
            runtime = RuntimeContextLocked(indices.first);
            if (IsTemplateLikeKind(kind_))
            {
                // The clock was read once for the reset and again for this context. Setting both
                // times to 0 removes the small gap, so the template's first frame shows its exact
                // start.
                runtime.elapsedSeconds = 0.0;
                runtime.phaseElapsedSeconds = 0.0;
            }
        }
    }

    std::wstring detail;
    SourceProviderResult result = OkProviderResult();
    {
        std::lock_guard submit(submitMutex_);
        bool delayed = false;
        if (IsTemplateLikeKind(kind_))
        {
            // The clear frame goes first so that the previous picture never shows while
            // the template's first frame is built.
            result = SubmitMotionTemplateClear(*sink, kept->CanvasWidth, kept->CanvasHeight, indices.clear, duration,
                                               clock_());
            // The clear frame is out already. Without this SubmitFirstFrames would send it again
            // under the same frame number.
            indices.hasClear = false;
            if (result.Succeeded())
            {
                auto fresh = std::make_shared<MotionDesignerRenderSnapshot>();
                std::wstring buildDetail;
                SourceProviderResult built = Build(settings, context, runtime, generation, *fresh, buildDetail);
                // If the rebuild fails, activation goes on with the snapshot from Show instead of
                // failing.
                if (built.Succeeded())
                {
                    std::lock_guard lock(stateMutex_);
                    currentSnapshot_ = fresh;
                    kept = fresh;
                }
            }
            // Compared with 0 instead of the elapsed time, because playback has only just been
            // reset.
            delayed = !context.isPreview && SecondsSetting(settings, Core::MotionShowDelaySettingKey) > 0;
        }
        if (result.Succeeded())
        {
            result = SubmitFirstFrames(*kept, *sink, indices, duration, delayed, detail);
        }
    }
    if (result.Failed())
    {
        std::lock_guard lock(stateMutex_);
        MarkFailedLocked(result);
        return result;
    }
    {
        std::lock_guard lock(stateMutex_);
        if (!detail.empty())
        {
            health_.detail = detail;
        }
    }
    EnsureProducerStarted();
    return OkProviderResult();
}

// Validates, decides what has to restart, builds the new snapshot without locks and only then
// stores the settings. A refusal or a failed build therefore leaves the previous settings in
// force, though a failed build does mark the health.
SourceProviderResult MotionGraphicsSourceProviderInstance::UpdateSettings(const SourceProviderSettings& newSettings,
                                                                          const SourceProviderRuntimeRenderContext& newContext)
{
    SourceProviderResult valid = ValidateSettingsByKind(kind_, *motionSession_, newSettings, newContext);
    if (valid.Failed())
    {
        return valid;
    }
    const bool templateLike = IsTemplateLikeKind(kind_);
    const std::int64_t newRevision = IntSetting(newSettings, kActiveEventTriggerRevisionSettingKey, 0);
    bool eventRestart = false;
    bool templateRestart = false;
    MotionGraphicsRuntimeContext runtime{};
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
        {
            return Closed();
        }
        // Any different revision counts as a trigger, a lower one too; only an equal one means
        // that nothing happened.
        eventRestart = templateLike && newRevision != eventTriggerRevision_;
        if (templateLike && active_)
        {
            const std::int64_t oldDelay = SecondsSetting(settings_, Core::MotionShowDelaySettingKey);
            const std::int64_t newDelay = SecondsSetting(newSettings, Core::MotionShowDelaySettingKey);
            // Another template or another delay means starting over. Other edits keep the playback
            // times, so changing a text does not replay the opening.
            if (TextSetting(newSettings, L"templateId", L"") != TextSetting(settings_, L"templateId", L"") ||
                oldDelay != newDelay)
            {
                templateRestart = true;
            }
            else if (newDelay > 0 && !newContext.isPreview)
            {
                // The producer waits for the source to be primary before it renders;
                // becoming primary starts the delayed template from the beginning.
                templateRestart = !renderContext_.isPrimarySource && newContext.isPrimarySource;
            }
        }
        // The counter is read but not advanced: the number serves only this build, and the frames
        // get theirs once the update is committed.
        runtime = RuntimeContextLocked(frameCounter_);
        // A template restart outweighs an event trigger arriving in the same update. An event
        // resets only the phase time; the total elapsed time runs on.
        if (templateRestart)
        {
            runtime.elapsedSeconds = 0.0;
            runtime.phaseElapsedSeconds = 0.0;
            runtime.phase = 1;
            runtime.activeCustomEvent.clear();
        }
        else if (eventRestart)
        {
            runtime.phaseElapsedSeconds = 0.0;
            runtime.phase = 3;
            runtime.activeCustomEvent = TextSetting(newSettings, L"activeEventElementId", L"");
        }
        generation = generation_;
    }

    auto snapshot = std::make_shared<MotionDesignerRenderSnapshot>();
    std::wstring detail;
    // Built under the number that the increment below will give, as long as nothing else raises it
    // in the meantime.
    SourceProviderResult built = Build(newSettings, newContext, runtime, generation + 1, *snapshot, detail);
    if (built.Failed())
    {
        std::lock_guard lock(stateMutex_);
        MarkFailedLocked(built);
        return built;
    }
    const bool delayPending = ShowDelayPending(newSettings, newContext, runtime.elapsedSeconds);
    const bool emptied = DynamicContentInactive(newSettings);
    if (emptied)
    {
        snapshot->Elements.clear();
    }

    // Taken before the new state is stored and held to the end, so no producer frame can come
    // between the commit and the first new frame. A producer snapshot waiting for this lock then
    // finds generation_ changed and is dropped.
    std::lock_guard submit(submitMutex_);
    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    FrameIndices indices;
    std::uint64_t duration = 0;
    bool submitFrames = false;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
        {
            return Closed();
        }
        settings_ = newSettings;
        renderContext_ = newContext;
        // active_ is read afresh, since the source may have been deactivated during the build;
        // starting its clocks then would undo the reset.
        if (templateRestart && active_)
        {
            ResetPlaybackStateLocked();
        }
        else if (eventRestart && active_)
        {
            phaseStartedAtNanoseconds_ = clock_();
            phase_ = 3;
            activeCustomEvent_ = TextSetting(newSettings, L"activeEventElementId", L"");
        }
        eventTriggerRevision_ = newRevision;
        ++generation_;
        currentSnapshot_ = snapshot;
        SetHealthLocked(active_  ? SourceProviderHealthState::Live
                        : shown_ ? SourceProviderHealthState::Visible
                                 : SourceProviderHealthState::Ready,
                        L" settings applied.");
        health_.detail = detail;
        health_.nativeCode = 0;
        // A restart or a pending delay must first wipe the old picture. Any other update replaces
        // it directly, without a blank frame between.
        indices = AllocateFrameIndicesLocked(templateLike && (templateRestart || delayPending));
        duration = FrameDurationNanosecondsLocked();
        sink = videoSink_;
        // An inactive source only stores the new settings and snapshot.
        submitFrames = active_ && sink != nullptr;
    }
    if (submitFrames)
    {
        std::wstring submitted;
        SourceProviderResult result = SubmitFirstFrames(*snapshot, *sink, indices, duration, delayPending, submitted);
        if (result.Failed())
        {
            std::lock_guard lock(stateMutex_);
            MarkFailedLocked(result);
            return result;
        }
        {
            std::lock_guard lock(stateMutex_);
            if (!submitted.empty())
            {
                health_.detail = submitted;
            }
            if (emptied)
            {
                // The empty frame just submitted has blanked the picture and nothing is left to
                // animate, so the producer is told to end. An update that brings content back
                // starts it again below.
                stopRequested_ = true;
            }
        }
        if (!emptied)
        {
            EnsureProducerStarted();
        }
    }
    // Sent even when no frame went out, because the producer may be waiting to become primary or
    // for a delay that has just changed.
    producerWake_.notify_all();
    return OkProviderResult();
}

// Template-like kinds first play their closing storyboard: the producer keeps drawing while this
// call blocks for its length. Then the source is marked inactive and the producer joined. shown_
// stays set, so Activate can follow without another Show.
SourceProviderResult MotionGraphicsSourceProviderInstance::Deactivate()
{
    SourceProviderResult result = OkProviderResult();
    if (IsTemplateLikeKind(kind_))
    {
        SourceProviderSettings settings;
        bool playOut = false;
        {
            std::lock_guard lock(stateMutex_);
            // A template still waiting for its delay has shown nothing yet, so there is nothing to
            // play out.
            const bool delayed =
                !renderContext_.isPreview && static_cast<double>(SecondsSetting(settings_, Core::MotionShowDelaySettingKey)) >
                                                 Seconds(activatedAtNanoseconds_, clock_());
            playOut = active_ && shown_ && !closed_ && !destroyPrepared_ && !delayed;
            if (playOut)
            {
                settings = settings_;
            }
        }
        const MotionTemplateCatalogSnapshot catalog = playOut ? motionSession_->Snapshot() : MotionTemplateCatalogSnapshot{};
        const MotionTemplatePackageRecord* package =
            playOut ? FindTemplatePackage(catalog, TextSetting(settings, L"templateId", L"")) : nullptr;
        if (package != nullptr)
        {
            // A cache of its own keeps this read apart from packageDocumentCache_, which the
            // producer may be using in Build at the same moment.
            MotionTemplatePackageDocumentCache cache;
            MotionTemplateDocumentSnapshot document;
            if (ResolveMotionTemplatePackageDocument(*package, &cache, document).Failed())
            {
                result = Runtime::Providers::MakeLocalizedProviderResult(
                    ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.MotionGraphicsSourceProviders.6967f8d03960");
            }
            else if (const double seconds = MotionTemplateStoryboardDurationSeconds(document, L"Transition Out");
                     seconds > 0.0)
            {
                std::uint64_t startedAt = 0;
                {
                    std::lock_guard lock(stateMutex_);
                    // A second call during a running play-out joins it and waits for the same end
                    // instead of starting it over.
                    if (!(phase_ == 2 && phaseStartedAtNanoseconds_ != 0))
                    {
                        phase_ = 2;
                        phaseStartedAtNanoseconds_ = clock_();
                        activeCustomEvent_.clear();
                        // Makes a frame already being built for the old phase stale, so it is not
                        // drawn after the play-out has begun.
                        ++generation_;
                    }
                    startedAt = phaseStartedAtNanoseconds_;
                }
                producerWake_.notify_all();
                // Rounded up so that the wait does not end before the storyboard: 0.5 seconds
                // gives 500000000 ns.
                const auto length = static_cast<std::uint64_t>(std::ceil(seconds * 1e9));
                for (;;)
                {
                    std::uint64_t remaining = 0;
                    {
                        std::lock_guard lock(stateMutex_);
                        const std::uint64_t now = clock_();
                        const std::uint64_t passed = now > startedAt ? now - startedAt : 0;
                        // Besides the time running out, Hide or Destroy ends the wait, and so does
                        // an update that restarts the template or triggers an event, since both
                        // leave phase 2.
                        if (closed_ || !active_ || !shown_ || phase_ != 2 || passed >= length)
                        {
                            break;
                        }
                        remaining = length - passed;
                    }
                    // Sleeping at most 10 ms at a time lets the conditions above be noticed soon,
                    // however long the storyboard is. Neither lock is held meanwhile, so the
                    // producer can draw.
                    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::uint64_t>(remaining, 10'000'000)));
                }
            }
        }
    }
    if (result.Failed())
    {
        return result;
    }
    {
        std::lock_guard lock(stateMutex_);
        active_ = false;
        stopRequested_ = true;
        phase_ = 0;
        // Zero marks the clocks as not running, which Seconds turns into an elapsed time of 0.
        activatedAtNanoseconds_ = 0;
        phaseStartedAtNanoseconds_ = 0;
        activeCustomEvent_.clear();
        // After Destroy the health must keep saying Closed.
        if (!closed_)
        {
            if (shown_)
            {
                SetHealthLocked(SourceProviderHealthState::Visible, L" showing.");
            }
            else
            {
                SetHealthLocked(SourceProviderHealthState::Ready, L" ready.");
            }
        }
    }
    producerWake_.notify_all();
    // The join happens with stateMutex_ released, because the producer needs that lock to notice
    // the stop and finish.
    StopProducer();
    return OkProviderResult();
}

// Stops at once, with no play-out. The snapshot is kept, but with shown_ cleared Activate refuses
// until Show has run again.
SourceProviderResult MotionGraphicsSourceProviderInstance::Hide()
{
    {
        std::lock_guard lock(stateMutex_);
        shown_ = false;
        active_ = false;
        stopRequested_ = true;
        phase_ = 0;
        activatedAtNanoseconds_ = 0;
        phaseStartedAtNanoseconds_ = 0;
        activeCustomEvent_.clear();
        if (!closed_)
        {
            SetHealthLocked(SourceProviderHealthState::Ready, L" hidden.");
            health_.detail.clear();
            health_.nativeCode = 0;
        }
    }
    producerWake_.notify_all();
    StopProducer();
    ReleaseGridAfterStop();
    return OkProviderResult();
}

// To be called after StopProducer, when no producer is using the grid's sinks. The transition
// states are cleared under submitMutex_ because an update may still be submitting grid frames.
void MotionGraphicsSourceProviderInstance::ReleaseGridAfterStop()
{
    ReleaseDynamicCameraGridVideoSinks();
    ReleaseDynamicCameraGridLayoutOutputSinks();
    std::lock_guard submit(submitMutex_);
    gridTransitionStates_.clear();
}

void MotionGraphicsSourceProviderInstance::PrepareDestroy() noexcept
{
    std::lock_guard lock(stateMutex_);
    // Makes a later Deactivate skip the play-out, so tearing the source down does not wait for a
    // storyboard.
    destroyPrepared_ = true;
}

SourceProviderResult MotionGraphicsSourceProviderInstance::Destroy()
{
    {
        std::lock_guard lock(stateMutex_);
        shown_ = false;
        active_ = false;
        // Set before anything is released, so that a Show or an update still building finds it on
        // its second check and publishes nothing.
        closed_ = true;
        stopRequested_ = true;
        phase_ = 0;
        activatedAtNanoseconds_ = 0;
        phaseStartedAtNanoseconds_ = 0;
        activeCustomEvent_.clear();
    }
    producerWake_.notify_all();
    StopProducer();
    ReleaseGridAfterStop();
    std::lock_guard lock(stateMutex_);
    // Sink and snapshot go only after the join, since the producer may be using the sink until
    // then.
    videoSink_ = nullptr;
    currentSnapshot_.reset();
    SetHealthLocked(SourceProviderHealthState::Closed, L" closed.");
    health_.detail.clear();
    health_.nativeCode = 0;
    return OkProviderResult();
}

// The caller holds stateMutex_. The producer asks this before building, before submitting and
// while it waits, so setting one of these fields and notifying is enough to stop it.
bool MotionGraphicsSourceProviderInstance::ProducerMustEndLocked() const
{
    return stopRequested_ || closed_ || !active_ || !shown_ || videoSink_ == nullptr;
}

void MotionGraphicsSourceProviderInstance::EnsureProducerStarted()
{
    // A finished thread still counts as joinable until it is joined. Left unreaped, it would look
    // like a running producer in the test below and no new one would start.
    JoinCompletedProducer();
    std::lock_guard lock(stateMutex_);
    // The same conditions as ProducerMustEndLocked except stopRequested_, which is about to be
    // cleared and must not prevent a restart.
    if (closed_ || !active_ || !shown_ || videoSink_ == nullptr || producerThread_.joinable())
    {
        return;
    }
    stopRequested_ = false;
    // Set before the thread exists and under the lock; otherwise JoinCompletedProducer could take
    // a producer that is just starting for a finished one and block on it.
    producerRunning_ = true;
    if (activatedAtNanoseconds_ == 0)
    {
        activatedAtNanoseconds_ = clock_();
    }
    producerThread_ = std::thread([this] { ProducerLoop(); });
}

// Do not call this with stateMutex_ or submitMutex_ held: the producer may need either before it
// can end, and the join would wait forever.
void MotionGraphicsSourceProviderInstance::StopProducer()
{
    JoinCompletedProducer();
    std::thread taken;
    {
        std::lock_guard lock(stateMutex_);
        stopRequested_ = true;
        // A thread cannot join itself, so a call from the producer only leaves the stop request.
        // Moving the handle out under the lock means that of several callers just one joins.
        if (producerThread_.joinable() && producerThread_.get_id() != std::this_thread::get_id())
        {
            taken = std::move(producerThread_);
        }
    }
    producerWake_.notify_all();
    if (taken.joinable())
    {
        taken.join();
    }
    JoinCompletedProducer();
}

// Reaps only a producer that has already cleared producerRunning_. It is past its last frame and
// takes no further lock, which is why UpdateSettings can come here while holding submitMutex_.
void MotionGraphicsSourceProviderInstance::JoinCompletedProducer()
{
    std::thread taken;
    {
        std::lock_guard lock(stateMutex_);
        if (producerThread_.joinable() && !producerRunning_ && producerThread_.get_id() != std::this_thread::get_id())
        {
            taken = std::move(producerThread_);
        }
    }
    if (taken.joinable())
    {
        taken.join();
    }
}

void MotionGraphicsSourceProviderInstance::ProduceGridFrame(const SourceProviderSettings& settings,
                                                            const SourceProviderRuntimeRenderContext& context,
                                                            const MotionGraphicsRuntimeContext& runtime,
                                                            Runtime::Av::IRuntimeVideoSink* sink)
{
    std::unique_lock submit(submitMutex_);
    {
        std::lock_guard lock(stateMutex_);
        // Waiting for submitMutex_ may have taken a while, and the source may have stopped or
        // changed its sink since the settings were copied.
        if (ProducerMustEndLocked() || videoSink_ != sink)
        {
            return;
        }
    }
    std::shared_ptr<MotionDesignerRenderSnapshot> snapshot;
    std::wstring detail;
    SourceProviderResult result = SubmitDynamicCameraGridLayoutFrames(
        settings, context, runtime, runtime.frameIndex, MotionGraphicsFrameDurationNanoseconds(kind_, context), snapshot,
        detail);
    std::lock_guard lock(stateMutex_);
    if (result.Failed())
    {
        MarkFailedLocked(result);
        return;
    }
    // A stop during drawing has set its own health, which a late frame must not overwrite.
    if (!closed_ && active_ && shown_)
    {
        if (snapshot)
        {
            currentSnapshot_ = std::move(snapshot);
        }
        SetHealthLocked(SourceProviderHealthState::Live, L" active.");
        health_.detail = detail;
        health_.nativeCode = 0;
    }
}

// Each round waits until the source may draw, copies the state under the lock, builds and submits
// one frame and then sleeps for the frame interval. A failed build or submission is recorded and
// the loop goes on.
void MotionGraphicsSourceProviderInstance::ProducerLoop()
{
    // Must be called without stateMutex_, which it takes itself. Clearing the flag is the
    // producer's last change to shared state and allows the thread to be reaped.
    const auto finish = [this] {
        {
            std::lock_guard lock(stateMutex_);
            producerRunning_ = false;
        }
        producerWake_.notify_all();
    };
    for (;;)
    {
        SourceProviderSettings settings;
        SourceProviderRuntimeRenderContext context;
        MotionGraphicsRuntimeContext runtime{};
        Runtime::Av::IRuntimeVideoSink* sink = nullptr;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(stateMutex_);
            for (;;)
            {
                if (ProducerMustEndLocked())
                {
                    lock.unlock();
                    finish();
                    return;
                }
                if (!renderContext_.isPrimarySource)
                {
                    // The wait has no condition of its own; the surrounding loop checks stop and
                    // primary again after each wake-up, so a spurious one does no harm.
                    producerWake_.wait(lock);
                    continue;
                }
                break;
            }
            if (IsTemplateLikeKind(kind_) && !renderContext_.isPreview)
            {
                const double delay = static_cast<double>(SecondsSetting(settings_, Core::MotionShowDelaySettingKey));
                // With a delay of 5 and 3.2 seconds elapsed, 1.8 seconds remain. The context is
                // made only for its elapsed time, so the index 0 is never used for a frame.
                const double remaining = delay - RuntimeContextLocked(0).elapsedSeconds;
                if (remaining > 0.0)
                {
                    // A changed generation ends the wait early, and the outer loop then works out
                    // the remainder again from the new settings. Reaching the deadline goes the
                    // same way, so the delay is measured once more before anything is drawn.
                    const std::uint64_t seenGeneration = generation_;
                    const auto deadline = std::chrono::steady_clock::now() +
                                          std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(remaining * 1e9)));
                    producerWake_.wait_until(lock, deadline, [&] {
                        return ProducerMustEndLocked() || generation_ != seenGeneration;
                    });
                    continue;
                }
            }
            settings = settings_;
            context = renderContext_;
            sink = videoSink_;
            // Counted before it is known whether the frame will be submitted, so a dropped frame
            // leaves a gap in the sequence numbers, but no number is used twice.
            const std::uint64_t frameIndex = frameCounter_++;
            generation = generation_;
            runtime = RuntimeContextLocked(frameIndex);
        }

        if (kind_ == MotionGraphicsProviderKind::DynamicCameraGrid)
        {
            ProduceGridFrame(settings, context, runtime, sink);
        }
        else
        {
            auto snapshot = std::make_shared<MotionDesignerRenderSnapshot>();
            std::wstring detail;
            bool finishAfterFrame = false;
            MotionTemplateCustomEventEvaluator evaluator;
            if (IsTemplateLikeKind(kind_))
            {
                // Runs inside Build, where stateMutex_ is free. It refers to this round's
                // settings, which outlive the call.
                evaluator = [this, generation, &settings](const MotionTemplateSettings& frame,
                                                          const MotionTemplateDocumentSnapshot& document,
                                                          const SourceProviderDataSourceSnapshot* dataSource,
                                                          const MotionTemplateTextPairs& fields,
                                                          MotionGraphicsRuntimeContext& context) {
                    std::lock_guard lock(stateMutex_);
                    // No event may start from outdated settings, in a preview, or during the
                    // play-out, which it would cut short by leaving phase 2.
                    if (generation != generation_ || closed_ || !active_ || !shown_ || renderContext_.isPreview ||
                        phase_ == 2)
                    {
                        return;
                    }
                    if (const auto started = customEvents_.Evaluate(settings, frame, document, dataSource, fields, context, generation))
                    {
                        // Stored in the members, so the following frames carry the event with its
                        // phase time counted from here.
                        phaseStartedAtNanoseconds_ = clock_();
                        phase_ = 3;
                        activeCustomEvent_ = *started;
                    }
                };
            }
            SourceProviderResult built = Build(settings, context, runtime, generation, *snapshot, detail, std::move(evaluator));
            if (built.Failed())
            {
                std::lock_guard lock(stateMutex_);
                MarkFailedLocked(built);
            }
            else
            {
                if (DynamicContentInactive(settings))
                {
                    snapshot->Elements.clear();
                    // Inactive content needs just one empty frame to blank the picture; the
                    // producer stops once that frame is accepted.
                    finishAfterFrame = true;
                }
                std::unique_lock submit(submitMutex_);
                std::unique_lock lock(stateMutex_);
                // Judged only after submitMutex_ is held. An update that was submitting until now
                // has raised the generation, and this older picture must not cover its frame.
                const bool stale = generation != generation_ || ProducerMustEndLocked() || videoSink_ != sink;
                // Drawing happens with stateMutex_ free, so Health and the stopping calls are not
                // held up, while submitMutex_ still keeps other frames out.
                lock.unlock();
                if (!stale)
                {
                    const std::uint64_t duration = MotionGraphicsFrameDurationNanoseconds(kind_, context);
                    std::wstring submitted;
                    SourceProviderResult result = frameRenderer_->RenderAndSubmitMotionGraphicsFrame(
                        sourceId_, {}, {}, *snapshot, *sink, runtime.frameIndex, duration, submitted);
                    lock.lock();
                    // A Hide, Deactivate or Destroy that ran while the frame was drawn has
                    // set the health already; the late frame must not report it active.
                    const bool stillRunning = !closed_ && active_ && shown_;
                    if (result.Failed())
                    {
                        MarkFailedLocked(result);
                    }
                    else if (stillRunning)
                    {
                        currentSnapshot_ = snapshot;
                        SetHealthLocked(SourceProviderHealthState::Live, L" active.");
                        // Comes after SetHealthLocked, whose text would replace the warning.
                        if (IsTemplateLikeKind(kind_) && customEvents_.InputWarning())
                        {
                            Runtime::Providers::SetProviderHealthMessage(health_, L"motion.customEvents.inputInvalid");
                        }
                        // What the renderer reported about this frame takes precedence over the
                        // detail from building it.
                        health_.detail = submitted.empty() ? detail : submitted;
                        health_.nativeCode = 0;
                        if (finishAfterFrame)
                        {
                            stopRequested_ = true;
                        }
                    }
                }
            }

        }

        std::unique_lock lock(stateMutex_);
        // Uses the context this frame was made with, so a changed frame rate takes effect from the
        // next round.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::nanoseconds(MotionGraphicsFrameDurationNanoseconds(kind_, context));
        // A notification never brings the next frame forward; it only ends the wait
        // when the source stops.
        if (producerWake_.wait_until(lock, deadline, [this] { return ProducerMustEndLocked(); }))
        {
            lock.unlock();
            finish();
            return;
        }
    }
}

} // namespace Orvex::Native::Motion::Sources
