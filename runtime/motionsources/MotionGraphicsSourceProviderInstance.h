/*
 * Declares the instance that turns a source's settings and render context into video frames, plus
 * the config it is built from and helpers for clear frames and frame length. Host calls arrive
 * through the ISourceProviderInstance overrides, while a thread owned by the instance runs
 * ProducerLoop to keep frames coming. Both sides share the settings, context, flags and counters
 * at the end of the class. A frame starts with values copied out under the state lock, goes
 * through Build, and ends at a sink. Camera grids take a path of their own, with output sinks per
 * layout and sinks for participants.
 */
#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/CameraGridGuestTransitions.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionCustomEventTriggers.h"
#include "runtime/motionsources/MotionGraphicsProviderKind.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/MotionTemplateDataBinding.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The running source behind every motion template, subtitle, camera grid and widget
// source: its lifecycle and the producer thread that builds and submits one render
// snapshot per frame. Lock order: the submission mutex before the state mutex; builds
// and submissions hold no state lock.
namespace Orvex::Native::Motion::Sources
{

// The raw pointers are borrowed: the instance keeps them in const members for its whole life, so
// what they point to must outlive it. A pointer left unset arrives as null.
struct MotionGraphicsInstanceConfig
{
    MotionGraphicsProviderKind kind = MotionGraphicsProviderKind::MotionTemplate;
    MotionSession* session = nullptr;
    IMotionGraphicsGpuFrameRenderer* renderer = nullptr;
    // Start times and the current time must both come from this clock, or their differences mean
    // nothing.
    MotionGraphicsClock clock;
    std::wstring sourceId;
    std::wstring sourceName;
    std::wstring collectionId;
    std::wstring providerKey;
    Runtime::Providers::SourceProviderSettings settings;
    // The layouts in here decide the frame length. A camera grid on a 30 fps and a 50 fps layout
    // follows the 50, so a frame lasts 1,000,000,000 / 50 = 20,000,000 ns.
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext;
    const Runtime::Providers::ISourceProviderLiveCaptionSource* liveCaptionSource = nullptr;
    const Runtime::Providers::ISourceProviderDataSource* dataSource = nullptr;
    // Camera grids: the guest room, guest transition presets and the layout and
    // participant sinks.
    Runtime::Providers::ISourceProviderGuestParticipantSource* guestParticipantSource = nullptr;
    const Runtime::Providers::ISourceProviderTransitionPresetSource* transitionPresetSource = nullptr;
    Runtime::Providers::ISourceProviderVideoSinkFactory* videoSinkFactory = nullptr;
};

// A transparent frame without planes: the sink clears the source's picture.
Runtime::Providers::SourceProviderResult SubmitMotionTemplateClear(Runtime::Av::IRuntimeVideoSink& sink,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   std::uint64_t frameIndex,
                                                                   std::uint64_t frameDurationNanoseconds,
                                                                   std::uint64_t nowNanoseconds);

// The frame view SubmitMotionTemplateClear hands to the sink.
OrvexRuntimeVideoFrameView MotionTemplateClearFrameView(std::uint32_t width, std::uint32_t height,
                                                        std::uint64_t frameIndex, std::uint64_t frameDurationNanoseconds,
                                                        std::uint64_t nowNanoseconds);

// The frame length of a source drawn on these layouts: the primary layout's frame rate;
// for a camera grid the fastest of all its layouts; else the kind's default.
std::uint64_t MotionGraphicsFrameDurationNanoseconds(MotionGraphicsProviderKind kind,
                                                     const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// Owns a std::thread, which must be joined before the members are destroyed: destroying a joinable
// std::thread ends the process through std::terminate. The flags at the end of the class are
// destroyed before the thread object, so a producer still running at that point would also read
// dead state.
class MotionGraphicsSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    explicit MotionGraphicsSourceProviderInstance(MotionGraphicsInstanceConfig config);
    ~MotionGraphicsSourceProviderInstance() override;

    // The producer works on this very object, so its address must stay fixed. Deleting the copy
    // operations also leaves the class without moves.
    MotionGraphicsSourceProviderInstance(const MotionGraphicsSourceProviderInstance&) = delete;
    MotionGraphicsSourceProviderInstance& operator=(const MotionGraphicsSourceProviderInstance&) = delete;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    // The sink comes by reference but is kept as a raw pointer, so it must stay alive until
    // DetachSinks has returned.
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    // Being noexcept, this cannot let an exception out: one that escapes, for instance from
    // locking or joining, ends the process.
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    // Teardown has two steps. This one has no way to report failure, as it returns nothing and
    // cannot throw; Destroy returns a result.
    void PrepareDestroy() noexcept override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // The last seen "activeEventTriggerRevision".
    std::int64_t EventTriggerRevision() const;
    // The latest prepared or submitted snapshot; null when there is none.
    std::shared_ptr<const MotionDesignerRenderSnapshot> CurrentSnapshot() const;
    // Whether a producer thread exists (running or finished and not yet joined).
    bool ProducerRunning() const;

    // A camera grid's on-screen inputs in card order (at most 12) for the primary layout
    // of `context`; `window` receives the ones that layout shows. Empty for other kinds.
    std::vector<Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot>
    ResolveDynamicCameraGridOnScreenInputs(
        const Runtime::Providers::SourceProviderSettings& settings,
        const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
        std::vector<Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot>* window) const;

    // Carries either a snapshot held by value or a counted reference to the studio's. The
    // reference keeps the shared graphic alive while the caller uses it, even if the studio
    // replaces it meanwhile.
    struct ResolvedGuestInfoGraphic
    {
        Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot local;
        std::shared_ptr<const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot> shared;
    };
    // The source's own guest info settings with "useLocalInfoGraphics" true, else the
    // studio's shared graphic.
    Runtime::Providers::SourceProviderResult ResolveGuestInfoGraphic(const Runtime::Providers::SourceProviderSettings& settings,
                                                                     ResolvedGuestInfoGraphic& resolved) const;

    // One frame of a camera grid on every layout it is shown on, each on its own
    // output sink; `snapshot` receives the first grid layout's frame.
    Runtime::Providers::SourceProviderResult
    SubmitDynamicCameraGridLayoutFrames(const Runtime::Providers::SourceProviderSettings& settings,
                                        const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                        const MotionGraphicsRuntimeContext& runtime, std::uint64_t frameIndex,
                                        std::uint64_t frameDurationNanoseconds,
                                        std::shared_ptr<MotionDesignerRenderSnapshot>& snapshot, std::wstring& detail);

    // The map holds shared pointers, so dropping an entry gives up this instance's reference; a
    // sink still held elsewhere lives on.
    void ReleaseDynamicCameraGridVideoSinks();
    void ReleaseDynamicCameraGridLayoutOutputSinks();

private:
    // Test hasClear before using clear, since its 0 is also the value it has when no clear frame
    // was asked for.
    struct FrameIndices
    {
        std::uint64_t clear = 0;
        std::uint64_t first = 0;
        bool hasClear = false;
    };

    // Returns an owned string, so the viewed suffix needs to live only until the call returns.
    std::wstring KindText(std::wstring_view suffix) const;
    Runtime::Providers::SourceProviderResult Closed() const;
    // Methods ending in Locked expect the caller to hold stateMutex_. They must not lock it
    // themselves, because std::mutex is not recursive.
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view suffix);
    std::uint64_t FrameDurationNanosecondsLocked() const;
    // Returns a copy, so the caller can release the lock and build the frame from values that no
    // longer change.
    MotionGraphicsRuntimeContext RuntimeContextLocked(std::uint64_t frameIndex) const;
    void ResetPlaybackStateLocked();
    // Taking both indices under one lock keeps another thread from getting a number between the
    // clear frame and the first picture.
    FrameIndices AllocateFrameIndicesLocked(bool withClear);
    // The caller supplies the elapsed time in seconds, while start times are stored in
    // nanoseconds: 1,500,000,000 ns must arrive as 1.5.
    bool ShowDelayPending(const Runtime::Providers::SourceProviderSettings& settings,
                          const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                          double elapsedSeconds) const;
    bool DynamicContentInactive(const Runtime::Providers::SourceProviderSettings& settings);
    // Settings, context and generation come as arguments because no state lock is held here;
    // reading settings_ directly would race with UpdateSettings. It is not const, as a build may
    // fill the caches kept between frames.
    Runtime::Providers::SourceProviderResult Build(const Runtime::Providers::SourceProviderSettings& settings,
                                                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                                   const MotionGraphicsRuntimeContext& runtime,
                                                   std::uint64_t generation, MotionDesignerRenderSnapshot& snapshot,
                                                   std::wstring& detail, MotionTemplateCustomEventEvaluator evaluator = {});
    // The indices were allocated beforehand under the state lock, so the numbering is settled
    // before this submits without it.
    Runtime::Providers::SourceProviderResult SubmitFirstFrames(const MotionDesignerRenderSnapshot& snapshot,
                                                               Runtime::Av::IRuntimeVideoSink& sink,
                                                               const FrameIndices& indices,
                                                               std::uint64_t durationNanoseconds, bool delayed,
                                                               std::wstring& detail);

    // Order matters: the transition states have no lock, so they may be cleared only after the
    // producer has been joined.
    void ReleaseGridAfterStop();
    void EnsureProducerStarted();
    // Call it with neither mutex held, since the producer may need them to finish and the join
    // would then wait forever. A thread cannot join itself, so the producer must not call it.
    void StopProducer();
    // A std::thread stays joinable after its function returns, and assigning a new thread over a
    // joinable one calls std::terminate. A finished producer must therefore be joined before the
    // next one starts.
    void JoinCompletedProducer();
    void ProducerLoop();
    // Unlike in SubmitFirstFrames, the sink is a pointer and may be null; grid frames go to the
    // layouts' own output sinks.
    void ProduceGridFrame(const Runtime::Providers::SourceProviderSettings& settings,
                          const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                          const MotionGraphicsRuntimeContext& runtime, Runtime::Av::IRuntimeVideoSink* sink);
    // Condition variables can wake without a notification, so a wait on producerWake_ has to check
    // this again each time.
    bool ProducerMustEndLocked() const;

    // Mutable so that const queries such as Health can lock it.
    mutable std::mutex stateMutex_;
    std::mutex submitMutex_;
    std::condition_variable producerWake_;

    const MotionGraphicsProviderKind kind_;
    MotionSession* const motionSession_;
    IMotionGraphicsGpuFrameRenderer* const frameRenderer_;
    const MotionGraphicsClock clock_;
    const std::wstring sourceId_;
    const std::wstring sourceName_;
    const std::wstring collectionId_;
    const std::wstring providerKey_;
    // Members are initialised in declaration order, so this text may be derived from sourceId_
    // above, but nothing above may depend on it.
    const std::u16string sourceIdText_;
    const std::u16string providerKeyText_;
    const Runtime::Providers::ISourceProviderLiveCaptionSource* const liveCaptionSource_;
    const Runtime::Providers::ISourceProviderDataSource* const dataSource_;
    Runtime::Providers::ISourceProviderGuestParticipantSource* const guestParticipantSource_;
    const Runtime::Providers::ISourceProviderTransitionPresetSource* const transitionPresetSource_;
    Runtime::Providers::ISourceProviderVideoSinkFactory* const videoSinkFactory_;

    Runtime::Providers::SourceProviderSettings settings_;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext_;
    MotionTemplateDataBindingCache dataBindingCache_;
    MotionTemplatePackageDocumentCache packageDocumentCache_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    // Readers get a shared pointer to const, so a snapshot in their hands survives its replacement
    // here.
    std::shared_ptr<MotionDesignerRenderSnapshot> currentSnapshot_;
    std::thread producerThread_;
    bool producerRunning_ = false;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    std::uint64_t frameCounter_ = 1;
    std::uint64_t generation_ = 1;
    // Unsigned, so subtracting a start that lies after the current time wraps to a huge value
    // instead of going negative.
    std::uint64_t activatedAtNanoseconds_ = 0;
    std::uint64_t phaseStartedAtNanoseconds_ = 0;
    std::int64_t eventTriggerRevision_ = 0;
    std::int32_t phase_ = 0;
    std::wstring activeCustomEvent_;
    MotionCustomEventTriggers customEvents_;

    // Camera grids. The transition states belong to the thread that submits grid frames.
    std::mutex participantSinkMutex_;
    std::map<std::wstring, std::shared_ptr<Runtime::Av::IRuntimeVideoSink>> participantVideoSinks_;
    // A set, so registering the same id twice leaves one entry.
    std::set<std::wstring> registeredVideoSourceIds_;
    // Unlike the sink maps around it, this one has no mutex, so other threads must keep off while
    // grid frames are being submitted.
    std::map<std::wstring, DynamicCameraGridLayoutTransitionState> gridTransitionStates_;
    std::mutex layoutOutputSinkMutex_;
    // Iteration follows the order of the keys, not the order of the layouts in the render context.
    std::map<std::wstring, std::shared_ptr<Runtime::Av::IRuntimeVideoSink>> layoutOutputSinks_;
    bool shown_ = false;
    bool active_ = false;
    bool closed_ = false;
    // Set it under the state mutex before notifying; otherwise the producer could test it, miss
    // the notification and go on sleeping.
    bool stopRequested_ = false;
    bool destroyPrepared_ = false;
};

} // namespace Orvex::Native::Motion::Sources
