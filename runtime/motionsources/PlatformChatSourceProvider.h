/*
 * Puts platform chat messages on air as motion template frames. Registration places one factory in
 * the catalog; the factory checks settings and creates provider instances, handing on the session,
 * renderer and clock it was built with. An instance is driven from two sides: host calls such as
 * Show, Activate and UpdateSettings, and its own producer thread. The two sides meet in fields
 * split into groups, each under its own mutex, so a field may be touched only with its group's
 * mutex held.
 */
#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderDataServices.h"
#include "runtime/motion/MotionSourceDescriptorRecords.h"
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/PlatformChatSourceText.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Orvex::Native::Runtime::Providers
{
// A forward declaration is enough because the catalog is only passed by reference here.
class SourceProviderCatalog;
}

// The Platform Chat source kind: the chat message on air for the source, laid out by a
// chosen motion template with bindings and overrides, entering, changing and leaving
// with the template's storyboards; a producer thread renders a frame about every 33 ms
// while the source is active.
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::uint32_t kPlatformChatSourceType = 26;

// What the host's source editor offers for a platform chat source of this template.
MotionSourceDescriptorSnapshot BuildPlatformChatSourceDescriptor(const MotionSession& session,
                                                                 const std::wstring& templateId);

// The first failing rule of the settings, or success. `chatServiceRequired` makes a
// missing platform chat service a failure.
Runtime::Providers::SourceProviderResult
ValidatePlatformChatSettings(const MotionSession& session, const Runtime::Providers::SourceProviderSettings& settings,
                             const Runtime::Providers::ISourceProviderPlatformChatSource* chatSource,
                             bool chatServiceRequired);

// Keeps plain pointers to the session and renderer, so both must outlive the factory and whatever
// still uses them through it. The caller owns each instance that CreateProvider returns.
class PlatformChatSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    PlatformChatSourceProviderFactory(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
                                      MotionGraphicsClock clock = DefaultMotionGraphicsClock())
        : session_(&session), renderer_(&renderer), clock_(std::move(clock))
    {
    }

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    MotionSession* session_;
    IMotionGraphicsGpuFrameRenderer* renderer_;
    // Injectable, so a test can drive transitions and timing with a clock of its own instead of
    // real time.
    MotionGraphicsClock clock_;
};

// Neither copyable nor movable, since it holds mutexes and a condition variable; its address stays
// fixed while the producer thread works on its members.
class PlatformChatSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    PlatformChatSourceProviderInstance(MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
                                       const Runtime::Providers::SourceProviderCreateContext& context,
                                       MotionGraphicsClock clock);
    // The producer thread must be joined by the time the members are destroyed: destroying a
    // joinable std::thread calls std::terminate.
    ~PlatformChatSourceProviderInstance() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    // The sink is ignored and not stored, because this source produces no sound.
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    // Being noexcept, an exception that escapes here or from PrepareDestroy ends the process.
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    void PrepareDestroy() noexcept override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // The last built frame (null before the first build), for the tests and diagnostics.
    std::shared_ptr<const MotionDesignerRenderSnapshot> CurrentFrame() const;
    // Presentation phase: 0 hidden, 1 shown, 2 leaving, 3 event.
    std::int32_t PresentationPhase() const;
    // Returned by value, so the caller's copy stays valid when the producer thread later changes
    // the field.
    std::wstring EventElementId() const;

private:
    // The settings come in as an argument, so a build can run on a set other than the one held in
    // settings_.
    Runtime::Providers::SourceProviderResult BuildFrame(const Runtime::Providers::SourceProviderSettings& settings,
                                                        bool submit, bool restartPresentation);
    Runtime::Providers::SourceProviderResult SubmitCurrentFrame();
    Runtime::Providers::SourceProviderResult ResetChatPresentation(bool publishClearFrame);
    void MarkFailed(const Runtime::Providers::SourceProviderResult& result);
    // Writes health_, so the caller must already hold the state mutex; std::mutex is not recursive
    // and must not be locked again inside.
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    void StartProducer();
    void StopProducer();
    void ProducerLoop();
    bool ProducingLocked() const;
    std::uint64_t Now() const { return clock_(); }

    MotionTemplatePackageDocumentCache documentCache_;
    MotionSession* session_;
    IMotionGraphicsGpuFrameRenderer* renderer_;
    MotionGraphicsClock clock_;
    std::wstring sourceId_;
    std::wstring providerKey_;
    // Same-purpose text in a second string type: std::wstring and std::u16string do not convert to
    // each other implicitly, even where their characters have the same width.
    std::u16string sourceIdText_;
    std::u16string providerKeyText_;

    // Mutable so that const readers such as Health and CurrentFrame can lock it; the other mutexes
    // cannot be locked from a const method.
    mutable std::mutex stateMutex_;
    std::mutex presentationMutex_;
    std::mutex submissionMutex_;
    std::mutex chatMutex_;
    std::mutex producerMutex_;
    // Waits pair with producerMutex_. The stop flag has to change under that mutex, or a wake-up
    // could fall between the loop's check and its wait and be lost.
    std::condition_variable producerWake_;

    // Under the state mutex.
    Runtime::Providers::SourceProviderSettings settings_;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext_;
    const Runtime::Providers::ISourceProviderPlatformChatSource* chatSource_ = nullptr;
    // Borrowed, not owned; null while no sink is attached.
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    // Points to a const snapshot: a new frame replaces the pointer rather than editing the object,
    // so a reader holding the old one keeps it alive and unchanged.
    std::shared_ptr<const MotionDesignerRenderSnapshot> currentFrame_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    // Starts at 1, which leaves 0 free to mean that no frame has been numbered yet.
    std::uint64_t nextFrameNumber_ = 1;
    std::int64_t lastTriggerRevision_ = 0;
    std::uint64_t presentationStart_ = 0;
    std::uint64_t phaseStart_ = 0;
    std::int32_t phase_ = 0;
    std::wstring eventElementId_;
    bool shown_ = false;
    bool active_ = false;
    bool closed_ = false;
    bool destroyPrepared_ = false;

    // Under the chat mutex.
    std::optional<Runtime::Providers::SourceProviderPlatformChatSnapshot> latestMessage_;
    // Kept apart from the presentation fields, so taking in a message need not wait for a frame
    // being built under the presentation mutex.
    std::uint64_t lastChatRevision_ = 0;
    bool routed_ = true;

    // Under the presentation mutex.
    std::optional<Runtime::Providers::SourceProviderPlatformChatSnapshot> displayedMessage_;
    // A single slot, not a queue: it holds at most one message waiting for the displayed one to
    // leave, and assigning another overwrites it.
    std::optional<Runtime::Providers::SourceProviderPlatformChatSnapshot> pendingMessage_;
    std::uint64_t messageTransitionStart_ = 0;
    std::int32_t messageTransitionState_ = 0; // 0 none, 1 leaving, 2 entering
    bool initialized_ = false;
    bool fullTransition_ = false;
    bool pendingReady_ = false;
    std::wstring lastAvatarUrl_;
    std::wstring localAvatarPath_;
    std::uint64_t avatarRetryTime_ = 0;

    // Under the producer mutex.
    std::thread producer_;
    // Must be false again before a new producer starts, since the flag outlives the thread it
    // stopped.
    bool producerStopRequested_ = false;
};

// Registers one shared factory over the session and the renderer under "PlatformChat".
Runtime::Providers::SourceProviderResult
RegisterPlatformChatSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog, MotionSession& session,
                                   IMotionGraphicsGpuFrameRenderer& renderer,
                                   MotionGraphicsClock clock = DefaultMotionGraphicsClock());

} // namespace Orvex::Native::Motion::Sources
