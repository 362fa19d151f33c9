/*
 * Moves media both ways between guest peers and the studio. Inbound, a delivery function filters
 * on a registration's fixed keys, takes the video or audio mutex, checks the live binding again
 * and calls the sink while still holding that mutex. Outbound, two worker loops collect the room's
 * live peers, capture host frames or audio through the session and hand them to the engine. They
 * take locks in the order bridge gate, peer entry, stateMutex, and check that a peer is still
 * current just before sending. Both loops end by reporting their exit, which teardown waits for.
 */
#include "runtime/guest/GuestRoomMedia.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"

#include <array>
#include <limits>
#include <shared_mutex>
#include <thread>

namespace Orvex::Native::Guest
{

namespace
{

namespace Diagnostics = Runtime::Diagnostics;
using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

// How long the last good frame may be resent while capture fails. At 30 fps the interval is 33 ms,
// so repeats run up to 726 ms and the cycle at 759 ms finds the frame expired.
constexpr auto kContinuityWindow = std::chrono::milliseconds(750);
// At 48 kHz, 10 ms is 480 frames, the smallest block IsSendableGuestReturnAudio accepts.
constexpr auto kAudioInterval = std::chrono::milliseconds(10);

// The wildcard works one way: an empty registered id accepts every room, but an empty given id
// matches only an empty registered one. Participant ids are compared directly and get no wildcard.
bool Matches(const std::wstring& registered, std::wstring_view given) { return registered.empty() || registered == given; }

void RecordReturnVideo(Diagnostics::VisualFrameBoundaryKind boundary, std::wstring_view owner,
                       std::wstring_view operation, bool failed, std::wstring_view detail)
{
    Diagnostics::RecordVisualFrameBoundary(boundary, static_cast<Diagnostics::VisualFramePathKind>(1), owner,
                                           L"guest-return-video", operation, 1, 0, 0, failed, detail);
}

// The peers the return workers send to: each participant's live peer entry.
void CollectTargets(GuestWebRtcRuntime& runtime, std::vector<std::shared_ptr<PeerEntry>>& targets)
{
    // Cleared before the destroyed test, so a runtime being torn down yields an empty list and not
    // the previous cycle's peers.
    targets.clear();
    std::lock_guard lock(runtime.stateMutex);
    if (runtime.destroyed.load())
    {
        return;
    }
    targets.reserve(runtime.peers.size());
    for (const auto& [participantId, handle] : runtime.peers)
    {
        // A handle counts only when the signaling map has an entry for the same participant and
        // that entry still passes the match test; a half-registered or replaced peer is skipped.
        const auto state = runtime.peerSignaling.find(participantId);
        if (handle != nullptr && state != runtime.peerSignaling.end() && state->second.peer &&
            PeerCallTargetMatchesLocked(runtime, *state->second.peer))
        {
            // The shared pointer keeps the entry alive after stateMutex is released, even if
            // teardown clears the maps. It does not keep the peer current, hence StillMatches
            // before sending.
            targets.push_back(state->second.peer);
        }
    }
}

bool StillMatches(GuestWebRtcRuntime& runtime, const PeerEntry& peer)
{
    // Takes stateMutex itself, so the caller must not hold it. The loops call this with the bridge
    // gate and the entry lock already held.
    std::lock_guard lock(runtime.stateMutex);
    return PeerCallTargetMatchesLocked(runtime, peer);
}

// State of one return feed, kept from cycle to cycle. Guests on the same feed share its single
// capture, and its last good frame bridges short capture failures.
struct FeedSlot
{
    OrvexRuntimeGpuTextureFrameView view{};
    std::shared_ptr<void> lifetime;
    // The default value marks a slot that has not captured a frame yet.
    std::chrono::steady_clock::time_point capturedAt{};
    std::uint64_t sequence = 0;
    // Limits the expiry report to one per outage; the next good capture clears it.
    bool continuityReported = false;
    // Send failures are reported only after one send of this feed has succeeded, to whichever
    // peer.
    bool sentOnce = false;
    bool ready = false;
    // Built once per cycle and copied for each peer, because the release owner differs from copy
    // to copy.
    OrvexGuestWebRtcVideoFrameInfo prepared{};
};

} // namespace

void DeactivateMediaSinkRegistration(const std::shared_ptr<GuestMediaSinkRegistration>& registration) noexcept
{
    if (!registration)
    {
        return;
    }
    try
    {
        // Taking both mutexes waits for a delivery in progress to leave its sink. A sink must
        // therefore not call this from inside its own delivery, where its thread already holds one
        // of them.
        std::scoped_lock both(registration->videoMutex, registration->audioMutex);
        registration->binding = GuestMediaSinkBinding{};
    }
    catch (...)
    {
    }
}

void SubmitGuestVideoFrame(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, const OrvexRuntimeGpuTextureFrameView& view,
                           bool screen) noexcept
{
    // A camera registration needs the exact participant. For a screen the participant is not
    // compared, so a share from any guest in a matching room passes.
    if (!registration || registration->screen != screen || !Matches(registration->roomId, roomId) ||
        (!screen && registration->participantId != participantId))
    {
        return;
    }
    try
    {
        std::lock_guard lock(registration->videoMutex);
        const GuestMediaSinkBinding& binding = registration->binding;
        // The binding may have been emptied since the unlocked test. An emptied binding has an
        // empty roomId, which matches every room, so for a screen it is the null sink that stops
        // delivery.
        if (!Matches(binding.roomId, roomId) || (!screen && binding.participantId != participantId) ||
            binding.videoSink == nullptr)
        {
            return;
        }
        Diagnostics::RecordVisualFrameBoundary(
            Diagnostics::VisualFrameBoundaryKind::GpuSubmission, static_cast<Diagnostics::VisualFramePathKind>(1),
            binding.participantId, L"guest-webrtc", L"WebRTC decoded GPU video submission", 1, 0, 0, false,
            L"The platform hardware decoder surface is submitted directly to the authoritative renderer.");
        // The decoded surface is the engine's only while its event runs: the sink must be
        // done with it before it returns.
        binding.videoSink->SubmitBorrowedGpuTextureFrame(view, nullptr, Runtime::Av::GpuFrameRegion{}, nullptr);
    }
    catch (...)
    {
    }
}

void SubmitGuestAudioBlock(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, GuestParticipantStage stage, bool audioEnabled,
                           bool coordinated, const OrvexRuntimeAudioBlockView& view) noexcept
{
    // Unlike video, the participant must match for every registration, and the screen flag plays
    // no part.
    if (!registration || !Matches(registration->roomId, roomId) || registration->participantId != participantId)
    {
        return;
    }
    try
    {
        std::lock_guard lock(registration->audioMutex);
        const GuestMediaSinkBinding& binding = registration->binding;
        if (!Matches(binding.roomId, roomId) || binding.participantId != participantId)
        {
            return;
        }
        // A null sink and a sink without the guest interface both make the cast return null, so
        // the block is dropped quietly. The call runs under audioMutex and holds up deactivation
        // until it returns.
        if (auto* guestSink = dynamic_cast<IGuestAudioSink*>(binding.audioSink))
        {
            guestSink->SubmitGuestAudioBlock(view, stage, audioEnabled, coordinated);
        }
    }
    catch (...)
    {
    }
}

void UpdateGuestAudioState(const std::shared_ptr<GuestMediaSinkRegistration>& registration, std::wstring_view roomId,
                           std::wstring_view participantId, GuestParticipantStage stage, bool audioEnabled,
                           bool coordinated) noexcept
{
    if (!registration || !Matches(registration->roomId, roomId) || registration->participantId != participantId)
    {
        return;
    }
    try
    {
        // The same mutex guards audio blocks, so one registration's sink never gets a state change
        // while it is still handling a block.
        std::lock_guard lock(registration->audioMutex);
        const GuestMediaSinkBinding& binding = registration->binding;
        if (!Matches(binding.roomId, roomId) || binding.participantId != participantId)
        {
            return;
        }
        if (auto* guestSink = dynamic_cast<IGuestAudioSink*>(binding.audioSink))
        {
            guestSink->UpdateGuestAudioState(stage, audioEnabled, coordinated);
        }
    }
    catch (...)
    {
    }
}

std::chrono::milliseconds GuestReturnVideoInterval(std::int32_t fps) noexcept
{
    // Whole-number division shortens some intervals: 60 fps gives 16 ms and 30 gives 33 ms. A
    // request for 90 is capped first and also gives 16 ms.
    std::int32_t rate = std::min(fps, 60);
    // Zero and negative rates end up here too, which keeps the division below from dividing by
    // zero and gives a 1000 ms interval.
    if (rate < 2)
    {
        rate = 1;
    }
    return std::chrono::milliseconds(1000 / rate);
}

std::uint64_t NextGuestMediaSequence(std::uint64_t previous) noexcept
{
    constexpr std::uint64_t kLast = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Zero is never returned, so a counter that starts at 0 sends 1 first. Values already past the
    // limit also restart at 1.
    return previous >= kLast ? 1 : previous + 1;
}

bool IsAcceptableGuestGpuView(const OrvexRuntimeGpuTextureFrameView& view) noexcept
{
    // A value-initialized view has size 0 and fails the first comparison, so an empty slot or a
    // capture that filled nothing in cannot reach the engine.
    return view.size == sizeof(OrvexRuntimeGpuTextureFrameView) && view.format.size == 128 && view.format.width != 0 &&
           view.format.height != 0 && view.resource.size == 264 && view.resource.handle != 0 &&
           view.synchronization.size == 48;
}

void ReleaseGuestGpuFrameLifetime(void* holder, void*)
{
    // Frees one heap-allocated reference, so it must run exactly once per holder. The texture
    // lives on while the feed slot or another peer's holder still refers to it.
    delete static_cast<std::shared_ptr<void>*>(holder);
}

void GuestReturnVideoLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session, std::int32_t fps)
{
    if (!runtime)
    {
        return;
    }
    // A missing engine or entry point skips the loop, but the exit is still marked at the end so
    // that teardown does not time out.
    const auto sendFrame = runtime->engine ? runtime->engine->Api().sendPeerVideoFrame : nullptr;
    if (session != nullptr && sendFrame != nullptr)
    {
        const auto interval = GuestReturnVideoInterval(fps);
        const std::wstring label = runtime->roomId.empty() ? std::wstring(L"guest-return-video") : runtime->roomId;
        // Feed kinds 1 to 3 map to slots 0 to 2. Any other kind gets no capture and no frame.
        std::array<FeedSlot, 3> slots{};
        std::vector<std::shared_ptr<PeerEntry>> targets;
        std::vector<GuestReturnFeedKind> kinds;
        auto deadline = std::chrono::steady_clock::now();
        while (!runtime->returnVideoStopRequested.load())
        {
            CollectTargets(*runtime, targets);
            // Keeps kinds the same length as targets, so index i means the same peer in the
            // resolve pass and in the send pass.
            kinds.assign(targets.size(), GuestReturnFeedKind::None);
            std::array<bool, 3> needed{};
            for (std::size_t i = 0; i < targets.size(); ++i)
            {
                kinds[i] = session->ResolveParticipantReturnFeed(targets[i]->roomId, targets[i]->participantId);
                const auto kind = static_cast<std::uint32_t>(kinds[i]);
                if (kind >= 1 && kind <= 3)
                {
                    needed[kind - 1] = true;
                }
            }
            // Advanced before the work, so the time spent is taken off the sleep: with a 33 ms
            // interval, 10 ms of capture and sending leaves 23 ms.
            deadline += interval;
            const auto cycle = std::chrono::steady_clock::now();
            for (std::size_t k = 0; k < 3; ++k)
            {
                FeedSlot& slot = slots[k];
                slot.ready = false;
                if (!needed[k])
                {
                    continue;
                }
                GuestHostVideoFrame capture =
                    session->CaptureHostReturnVideoFrame(static_cast<GuestReturnFeedKind>(k + 1), runtime->roomId);
                // On a miss the slot keeps its old frame and capture time, which is what lets the
                // continuity check below resend it.
                if (capture.result.Succeeded() && capture.hasFrame && capture.lifetime &&
                    IsAcceptableGuestGpuView(capture.view))
                {
                    slot.view = capture.view;
                    slot.lifetime = std::move(capture.lifetime);
                    slot.capturedAt = cycle;
                    slot.continuityReported = false;
                }
                else
                {
                    RecordReturnVideo(Diagnostics::VisualFrameBoundaryKind::QueueDrop, label, L"host-return-capture-miss",
                                      true, L"Guest return-video capture missed its scheduled frame");
                }
                if (slot.capturedAt == std::chrono::steady_clock::time_point{} && !slot.lifetime)
                {
                    continue; // never had a frame
                }
                if (!slot.lifetime || cycle - slot.capturedAt > kContinuityWindow || !IsAcceptableGuestGpuView(slot.view))
                {
                    if (!slot.continuityReported)
                    {
                        slot.continuityReported = true;
                        RecordReturnVideo(Diagnostics::VisualFrameBoundaryKind::QueueDrop, label,
                                          L"host-return-continuity-expired", true,
                                          L"Guest return-video continuity window expired while capture was unavailable");
                    }
                    continue;
                }
                // A repeated frame also gets a new sequence number and timestamp, so the engine
                // receives it as the next frame of the stream.
                slot.sequence = NextGuestMediaSequence(slot.sequence);
                slot.prepared = OrvexGuestWebRtcVideoFrameInfo{};
                slot.prepared.size = sizeof(OrvexGuestWebRtcVideoFrameInfo);
                slot.prepared.sequenceNumber = slot.sequence;
                slot.prepared.timestampNs = Orvex::Platform::Foundation::MonotonicNanosecondsNow();
                slot.prepared.storageKind = 1;
                slot.prepared.view = slot.view;
                slot.ready = true;
                RecordReturnVideo(Diagnostics::VisualFrameBoundaryKind::GpuSubmission, label,
                                  L"WebRTC return-video GPU submission", false,
                                  L"The authoritative renderer GPU texture is submitted directly to the platform hardware encoder.");
            }
            for (std::size_t i = 0; i < targets.size(); ++i)
            {
                const auto kind = static_cast<std::uint32_t>(kinds[i]);
                if (kind < 1 || kind > 3 || !slots[kind - 1].ready)
                {
                    continue;
                }
                FeedSlot& slot = slots[kind - 1];
                // The shared gate holds off teardown, which takes it exclusively before closing
                // peers. The match is tested again because captures ran since the targets were
                // collected and the peer may have been replaced.
                std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
                std::lock_guard entryLock(targets[i]->lock);
                if (!StillMatches(*runtime, *targets[i]))
                {
                    continue;
                }
                OrvexGuestWebRtcVideoFrameInfo record = slot.prepared;
                // Each peer gets its own reference to the frame. A zero result hands the holder to
                // the engine, which gives it back through the release callback; on any other
                // result it is deleted here.
                auto* holder = new std::shared_ptr<void>(slot.lifetime);
                record.releaseOwner = holder;
                record.releaseFunction = &ReleaseGuestGpuFrameLifetime;
                if (sendFrame(targets[i]->peerHandle, &record) == 0)
                {
                    slot.sentOnce = true;
                }
                else
                {
                    delete holder;
                    if (slot.sentOnce)
                    {
                        RecordReturnVideo(Diagnostics::VisualFrameBoundaryKind::QueueDrop, label,
                                          L"host-return-send-miss", true,
                                          L"Guest return-video submission missed its scheduled frame");
                    }
                }
            }
            std::this_thread::sleep_until(deadline);
            // Smaller delays are caught up by cycles that do not sleep. Beyond one second the
            // backlog is dropped, so a long stall does not cause a burst of frames.
            if (std::chrono::steady_clock::now() - deadline > std::chrono::seconds(1))
            {
                deadline = std::chrono::steady_clock::now();
            }
        }
    }
    // The slots have gone out of scope by now, so their frame references are released before the
    // exit is announced.
    runtime->MarkWorkerExited(runtime->returnVideoExited);
}

void GuestReturnAudioLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session)
{
    if (!runtime)
    {
        return;
    }
    const auto sendAudio = runtime->engine ? runtime->engine->Api().sendPeerAudioFrame : nullptr;
    if (session != nullptr && sendAudio != nullptr)
    {
        std::vector<std::shared_ptr<PeerEntry>> targets;
        auto deadline = std::chrono::steady_clock::now();
        while (!runtime->returnAudioStopRequested.load())
        {
            CollectTargets(*runtime, targets);
            for (const std::shared_ptr<PeerEntry>& target : targets)
            {
                // Checked between peers as well, so a stop request does not have to wait for a
                // capture for every remaining guest.
                if (runtime->returnAudioStopRequested.load())
                {
                    break;
                }
                GuestHostAudioBlock& block = target->returnAudioBlock;
                if (!session->CaptureHostReturnAudioBlock(target->roomId, target->participantId, block) ||
                    !IsSendableGuestReturnAudio(block))
                {
                    continue;
                }
                // Advances only for a sendable block, so silent or failed captures leave no gap. A
                // peer that stops matching before the send does use up a number.
                target->returnAudioSequence = NextGuestMediaSequence(target->returnAudioSequence);
                OrvexGuestWebRtcAudioFrameInfo record{};
                record.size = sizeof(OrvexGuestWebRtcAudioFrameInfo);
                record.sequenceNumber = target->returnAudioSequence;
                record.timestampNs = Orvex::Platform::Foundation::MonotonicNanosecondsNow();
                record.sampleFormat = 1;
                record.sampleRate = 48000;
                record.channels = 2;
                record.frames = static_cast<std::uint32_t>(block.frameCount);
                // Borrowed from the peer's reusable block, which the next capture for that peer
                // may overwrite.
                record.samples = block.samples.data();
                // Two channels of 4-byte floats make 8 bytes a frame, so 480 frames are 3840
                // bytes.
                record.dataBytes = static_cast<std::uint32_t>(block.frameCount * 8);
                std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
                std::lock_guard entryLock(target->lock);
                if (StillMatches(*runtime, *target))
                {
                    sendAudio(target->peerHandle, &record);
                }
            }
            deadline += kAudioInterval;
            // A late cycle is not made up for: if the work took 14 ms, the next one starts 10 ms
            // after that and no burst follows.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                deadline = std::chrono::steady_clock::now() + kAudioInterval;
            }
            std::this_thread::sleep_until(deadline);
        }
    }
    runtime->MarkWorkerExited(runtime->returnAudioExited);
}

bool IsSendableGuestReturnAudio(const GuestHostAudioBlock& block) noexcept
{
    // The range is 10 to 20 ms of sound and keeps the 32-bit casts in the sender exact. The last
    // test guards the sample pointer: 480 stereo frames need at least 960 floats.
    return block.result.Succeeded() && block.hasData && block.format == 1 && block.sampleRate == 48000 &&
           block.channelCount == 2 && block.frameCount >= 480 && block.frameCount <= 960 &&
           block.samples.size() >= block.frameCount * 2;
}

} // namespace Orvex::Native::Guest
