/*
 * Implements the C entry points through which a host creates guest peers, negotiates SDP and ICE
 * with them, sends them media and text, and reads their state. A typical call resolves its handle
 * under the engine's state mutex, copies out shared references to what it needs, and does the slow
 * work with the mutex released. Negotiation steps start an asynchronous pipeline operation and
 * block until it completes, is canceled or times out. The expected order is create, remote
 * description, local answer; remote candidates are refused until a remote description has been
 * applied. Zero means success, and failures return negative codes.
 */
#include "guest-webrtc/src/EngineState.h"
#include "guest-webrtc/src/EngineText.h"
#include "guest-webrtc/src/PeerPipeline.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <sstream>

using namespace Orvex::GuestWebRtc;

namespace
{

// Limits one wait, not a whole call. CreateLocalAnswer can wait twice, once to create the answer
// and once to apply it, so it may block for about 30 seconds.
constexpr auto kNegotiationDeadline = std::chrono::seconds(15);
// A cancellation request sets an atomic flag without signaling the condition variable, so a waiter
// has to wake by itself to see it. With this slice a cancel is normally noticed within about 25
// milliseconds.
constexpr auto kPollSlice = std::chrono::milliseconds(25);

// Runs an export's body and passes its status code through. An exception must not cross the C
// boundary, so it becomes -99 with the failure text as last error.
template <typename Body>
std::int32_t Guarded(const wchar_t* failure, Body body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        // Storing the message may itself throw, for example when memory is short. Since the
        // function is noexcept, an exception escaping from here would terminate the process, so it
        // is swallowed and the caller still gets -99.
        try
        {
            SetLastErrorMessage(failure);
        }
        catch (...)
        {
        }
        return -99;
    }
}

// One asynchronous step's completion, shared by the waiting export and the promise
// callback, which may complete it long after the waiter gave up.
template <typename T>
struct AsyncState
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guards value: after this turns true, Complete no longer writes to value. That is why
    // SetDescription can read the result without the mutex once Wait has returned Ready.
    bool completed = false;
    T value{};

    // The first completion wins and later ones are dropped, so a callback that fires twice cannot
    // change a result the waiter may already be reading. If the waiter has given up, the result is
    // stored and nobody reads it.
    void Complete(T result)
    {
        std::lock_guard lock(mutex);
        if (completed)
        {
            return;
        }
        completed = true;
        value = std::move(result);
        changed.notify_all();
    }
};

enum class WaitEnd
{
    Ready,
    Canceled,
    TimedOut,
};

// Blocks until the step completes, the peer is canceled or the deadline passes. The deadline is
// fixed once at entry, so repeated wake-ups do not extend it. The steady clock keeps changes of
// the system time from shortening or stretching the wait.
template <typename T>
WaitEnd Wait(AsyncState<T>& state, const std::atomic<bool>& canceled)
{
    const auto deadline = std::chrono::steady_clock::now() + kNegotiationDeadline;
    std::unique_lock lock(state.mutex);
    while (true)
    {
        // Sleeps for one slice or until the deadline, whichever is nearer: with 10 milliseconds
        // left it sleeps 10, not 25. The predicate covers spurious wake-ups and a completion that
        // arrived before the wait began.
        state.changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kPollSlice),
                                 [&] { return state.completed; });
        // Cancellation is tested before completion, so a step that finished in the same slice as a
        // cancel is still reported as canceled and its result is ignored.
        if (canceled.load())
        {
            return WaitEnd::Canceled;
        }
        if (state.completed)
        {
            return WaitEnd::Ready;
        }
        // Tested after completion, so a result that arrives during the last slice still counts as
        // Ready rather than as a timeout.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return WaitEnd::TimedOut;
        }
    }
}

// Maps the lowercase SDP type names to GStreamer's enum by exact match. GStreamer's values start
// above zero, which leaves 0 free to mean an unknown type, and SetDescription relies on that.
int ParseSdpType(const std::string& type)
{
    if (type == "offer")
    {
        return GST_WEBRTC_SDP_TYPE_OFFER;
    }
    if (type == "pranswer")
    {
        return GST_WEBRTC_SDP_TYPE_PRANSWER;
    }
    if (type == "answer")
    {
        return GST_WEBRTC_SDP_TYPE_ANSWER;
    }
    if (type == "rollback")
    {
        return GST_WEBRTC_SDP_TYPE_ROLLBACK;
    }
    return 0;
}

// Accepts text that GStreamer can parse and that has at least one media section. A description
// with session lines but no m= line therefore fails here, before the pipeline sees it.
bool ReadableSdp(const std::string& sdp)
{
    GstSDPMessage* message = nullptr;
    const bool ok = gst_sdp_message_new_from_text(sdp.c_str(), &message) == GST_SDP_OK &&
                    gst_sdp_message_medias_len(message) > 0;
    // The message belongs to this function once allocated, so it is freed whether the media check
    // passed or failed. The null test covers a parse that produced no message.
    if (message != nullptr)
    {
        gst_sdp_message_free(message);
    }
    return ok;
}

// Applies a description and waits for it; false with the last-error text set.
bool SetDescription(PeerPipeline& pipeline, const std::string& sdp, const std::string& type, bool local,
                    const std::wstring& label, const std::atomic<bool>& canceled)
{
    // An early exit for a peer canceled before this step, so that no pipeline operation is started
    // for it.
    if (canceled.load())
    {
        SetLastErrorMessage(label + L" was canceled.");
        return false;
    }
    const int sdpType = ParseSdpType(type);
    if (sdpType == 0)
    {
        SetLastErrorMessage(label + L" received unsupported connection details.");
        return false;
    }
    // A rollback withdraws a pending description instead of bringing a new one, so its text is not
    // required to parse.
    if (sdpType != GST_WEBRTC_SDP_TYPE_ROLLBACK && !ReadableSdp(sdp))
    {
        SetLastErrorMessage(label + L" connection description could not be read.");
        return false;
    }
    // The callback holds its own reference to the state. When Wait gives up after a cancel or
    // timeout and this function returns, a late callback still writes into live memory instead of
    // a dead stack frame.
    auto state = std::make_shared<AsyncState<std::string>>();
    pipeline.SetDescription(local, sdpType, sdp, [state](std::string error) { state->Complete(std::move(error)); });
    switch (Wait(*state, canceled))
    {
    case WaitEnd::Canceled: SetLastErrorMessage(label + L" was canceled."); return false;
    case WaitEnd::TimedOut: SetLastErrorMessage(label + L" timed out."); return false;
    case WaitEnd::Ready: break;
    }
    // The pipeline reports failure as a non-empty error string. Its text is not passed on; the
    // caller sees the generic message with the label of the step in front.
    if (!state->value.empty())
    {
        SetLastErrorMessage(label + L" could not be completed.");
        return false;
    }
    return true;
}

void RaiseFor(PeerContext* peer, std::int32_t kind, std::int32_t code, const std::wstring& message)
{
    RaisePeerEvent(peer, kind, code, message, true);
}

// Resolves a peer and takes what a negotiation needs; -5 or -99 with the texts set.
std::int32_t TakeConnection(void* handle, std::shared_ptr<PeerContext>& owner, std::shared_ptr<PeerPipeline>& pipeline)
{
    // The mutex is held just long enough to copy the two references. Callers then work without it,
    // and a concurrent DestroyPeer can unregister the peer but not free it under them.
    std::lock_guard lock(Engine().stateMutex);
    PeerContext* peer = ResolvePeer(handle);
    if (peer == nullptr || peer->closed)
    {
        return -5;
    }
    owner = OwningReference(peer);
    pipeline = peer->pipeline;
    if (!owner || !pipeline)
    {
        SetLastErrorMessage(L"Guest participant connection is not active.");
        return -99;
    }
    return 0;
}

// A shape check before a candidate goes to the pipeline; the values of the fields are not
// examined. The search at position 0 acts as a starts-with test, so the line may come with or
// without the SDP attribute prefix "a=".
bool ReadableCandidate(const std::string& candidate)
{
    std::string line = candidate.rfind("a=", 0) == 0 ? candidate.substr(2) : candidate;
    if (line.rfind("candidate:", 0) != 0)
    {
        return false;
    }
    std::istringstream fields(line);
    std::string field;
    int count = 0;
    while (fields >> field)
    {
        ++count;
    }
    // The shortest candidate line has eight fields: foundation, component, transport, priority,
    // address, port, the word typ and the type. The prefix "candidate:" is joined to the
    // foundation, so both count as one field. Extensions after the type may raise the count.
    return count >= 8;
}

// Gives back the slot that CreatePeer reserved, at most once per reservation thanks to the
// released flag. It locks the state mutex itself, so CreatePeer calls it outside its own locked
// blocks.
void ReleaseReservation(std::uint64_t sessionId, SessionContext* session, bool& released)
{
    if (released)
    {
        return;
    }
    released = true;
    std::lock_guard lock(Engine().stateMutex);
    // The session may have been destroyed while the peer was being built, so its pointer serves
    // only as a lookup key until an entry is found. Comparing the id as well rules out a new
    // session that was allocated at the same address.
    const auto found = Engine().sessions.find(session);
    if (found != Engine().sessions.end() && found->second->id == sessionId && found->second->pendingPeers > 0)
    {
        --found->second->pendingPeers;
    }
    // The engine-wide count is reduced even when the session is gone, because the reservation was
    // added to both counters. The tests against zero keep either count from going below it.
    if (Engine().pendingPeerCreations > 0)
    {
        --Engine().pendingPeerCreations;
    }
}

} // namespace

extern "C" {

// Works in three phases: reserve a slot under the state mutex, build the peer and pipeline without
// it, then lock again and publish the peer if the session and engine are still the same. Session
// problems give -4, a full session or engine -7, an engine that is not ready -1 and failed
// construction -99.
int32_t OrvexGuestWebRtc_CreatePeer(OrvexGuestWebRtcSession handle, const OrvexGuestWebRtcPeerConfig* config,
                                    OrvexGuestWebRtcPeer* out)
{
    if (out == nullptr)
    {
        SetLastErrorMessage(L"CreatePeer requires a peer handle output.");
        return -2;
    }
    *out = nullptr;
    // The output handle has already been set to null, so the failures from here on leave the
    // caller with a null handle instead of an old value.
    if (config == nullptr)
    {
        return -2;
    }
    if (!ValidateSize(config->size, sizeof(OrvexGuestWebRtcPeerConfig), L"Peer config"))
    {
        return -2;
    }
    SessionContext* session = nullptr;
    std::uint64_t sessionId = 0;
    // Starts as true because nothing is reserved yet. An exception before the counters are raised
    // then makes ReleaseReservation in the handler do nothing.
    bool released = true;
    std::shared_ptr<PeerContext> peer;
    try
    {
        auto participant = ReadRecordText(config->participantId, 128);
        auto label = ReadRecordText(config->displayLabel, 128);
        if (!participant || !label)
        {
            SetLastErrorMessage(L"Guest participant details could not be read.");
            return -99;
        }
        bool returnVideo = false;
        bool returnAudio = false;
        std::shared_ptr<GuestWebRtcEnvironment> environment;
        OrvexGuestWebRtcHardwareVideoCallbacks callbacks{};
        {
            std::lock_guard lock(Engine().stateMutex);
            if (!EnsureInitialized())
            {
                return -1;
            }
            session = ResolveSession(handle);
            if (session == nullptr)
            {
                return -4;
            }
            if (session->closing)
            {
                SetLastErrorMessage(L"Guest media session is shutting down.");
                return -4;
            }
            // Peers still under construction count as taken. With a maximum of 4, three registered
            // peers and one pending give 4, so the next request is refused. A negative maximum is
            // raised to 0 first, since the cast to unsigned would otherwise turn it into a huge
            // limit.
            if (session->peers.size() + session->pendingPeers >= static_cast<std::uint64_t>(std::max(0, session->maximumPeers)))
            {
                SetLastErrorMessage(L"The guest session is full.");
                return -7;
            }
            // Sessions in mode 1 share a further limit of 32 peers, summed over all of them
            // including this one. Two such sessions with 20 and 12 registered or pending peers
            // reach 32, so a new peer is refused in both, whatever their own maximum allows.
            if (session->mode == 1)
            {
                std::uint64_t streams = 0;
                for (auto& [address, other] : Engine().sessions)
                {
                    if (other->mode == 1)
                    {
                        streams += other->peers.size() + other->pendingPeers;
                    }
                }
                if (streams >= 32)
                {
                    SetLastErrorMessage(L"Guest media participant capacity is full.");
                    return -7;
                }
            }
            if (!Engine().environment)
            {
                SetLastErrorMessage(L"Guest media engine is not ready.");
                return -1;
            }
            // These values are copied while the lock is held because the session may change or
            // vanish during construction. The shared reference to the environment keeps it alive
            // through that time.
            returnVideo = session->returnVideo;
            returnAudio = session->returnAudio;
            sessionId = session->id;
            environment = Engine().environment;
            callbacks = Engine().hardwareVideoCallbacks;
            // Reserving under the same lock as the capacity checks stops two simultaneous calls
            // from both taking the last slot.
            ++session->pendingPeers;
            ++Engine().pendingPeerCreations;
            // Cleared only after both counters have been raised, so a later release takes back
            // exactly what was added.
            released = false;
        }
        peer = std::make_shared<PeerContext>();
        peer->id = Engine().nextPeerId.fetch_add(1);
        peer->participant = std::move(*participant);
        peer->label = std::move(*label);
        peer->diagnostics = std::make_shared<HardwareVideoDiagnostics>();
        if (returnAudio)
        {
            peer->returnAudio = std::make_shared<ReturnAudioBuffer>();
        }
        peer->environment = environment;
        PeerPipeline::Options options;
        options.peer = peer;
        options.record = peer.get();
        options.environment = environment;
        options.callbacks = callbacks;
        options.diagnostics = peer->diagnostics;
        options.returnAudio = peer->returnAudio;
        options.returnVideo = returnVideo;
        options.peerId = peer->id;
        std::wstring error;
        std::shared_ptr<PeerPipeline> pipeline;
        {
            // Pipeline creation is serialized per environment by this separate mutex. The state
            // mutex is not held here, so calls on other peers can go on while a pipeline is being
            // built.
            std::lock_guard factory(environment->factoryMutex);
            pipeline = PeerPipeline::Create(std::move(options), error);
        }
        // The reservation is returned and the half-built peer detached before the message is set.
        // Setting the text last means nothing in that cleanup can replace the reason the caller
        // reads.
        if (!pipeline)
        {
            ReleaseReservation(sessionId, session, released);
            DetachPeerWebRtc(peer);
            SetLastErrorMessage(error.empty() ? std::wstring(L"Guest participant connection could not be created.")
                                              : error);
            return -99;
        }
        peer->pipeline = std::move(pipeline);
        // Drops the local reference; the peer keeps its own, and the check below compares that one
        // with the engine's current environment.
        environment.reset();
        CapturedEventTarget target;
        bool registered = false;
        {
            std::lock_guard lock(Engine().stateMutex);
            const auto found = Engine().sessions.find(session);
            // The session may have closed, or the engine may have been shut down or restarted,
            // while no lock was held. The order of the tests matters: session is dereferenced only
            // after the lookup and the id have shown that it is still the same live object.
            if (found != Engine().sessions.end() && found->second->id == sessionId && !session->closing &&
                Engine().initialized && Engine().environment == peer->environment)
            {
                // The pending slot becomes a registered peer within one lock, so the session's
                // total stays the same: 3 peers and 1 pending turn into 4 peers and 0 pending. A
                // concurrent CreatePeer cannot see a free slot in between.
                if (session->pendingPeers > 0)
                {
                    --session->pendingPeers;
                }
                if (Engine().pendingPeerCreations > 0)
                {
                    --Engine().pendingPeerCreations;
                }
                // From here on the reservation is used up, so the exception handler must not lower
                // the counters a second time.
                released = true;
                peer->session = session;
                // The session's map holds a shared reference that keeps the peer alive, while the
                // engine's set holds only its address. The handle given to the host is that same
                // address.
                session->peers.emplace(peer.get(), peer);
                Engine().peers.insert(peer.get());
                *out = peer.get();
                registered = true;
                (void)CaptureEventTargetLocked(session, peer.get(), target);
            }
        }
        if (!registered)
        {
            ReleaseReservation(sessionId, session, released);
            DetachPeerWebRtc(peer);
            SetLastErrorMessage(L"Guest connection ended before setup completed.");
            return -4;
        }
        // The event target was captured under the state mutex, but the event is dispatched after
        // its release. A host handler that calls back into these functions then does not meet a
        // mutex held by its own thread. The other exports follow the same pattern.
        DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, L"Guest participant connection created.");
        return 0;
    }
    catch (...)
    {
        try
        {
            // Works at whatever point the exception came: the released flag tells whether a
            // reservation is still open.
            ReleaseReservation(sessionId, session, released);
            DetachPeerWebRtc(peer);
            SetLastErrorMessage(L"Guest participant media resources could not be created.");
        }
        catch (...)
        {
        }
        *out = nullptr;
        return -99;
    }
}

// Returns at once and does not wait for a running negotiation to stop; Wait notices the flag on
// its next wake-up. The functions here never set it back, so later negotiation steps on this peer
// end as canceled too.
int32_t OrvexGuestWebRtc_RequestPeerCancellation(OrvexGuestWebRtcPeer handle)
{
    std::lock_guard lock(Engine().stateMutex);
    PeerContext* peer = ResolvePeer(handle);
    if (peer == nullptr)
    {
        return -5;
    }
    peer->cancellationRequested.store(true);
    return 0;
}

// Ends the connection but leaves the peer registered, so its handle still resolves and
// QueryPeerState can report the closed state. DestroyPeer is what removes it.
int32_t OrvexGuestWebRtc_ClosePeer(OrvexGuestWebRtcPeer handle)
{
    return Guarded(L"Guest connection could not be closed.", [&]() -> std::int32_t {
        std::shared_ptr<PeerContext> owner;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr)
            {
                return -5;
            }
            // This reference keeps the peer alive through the detach and the event, which run
            // unlocked and may overlap a DestroyPeer on another thread.
            owner = OwningReference(peer);
            if (!owner)
            {
                return -5;
            }
            // Set before the detach starts, so calls that arrive during teardown are refused
            // instead of using a pipeline that is being taken down. The state values change under
            // the same lock, so a query does not see a mix of old and new ones.
            owner->closed = true;
            owner->signalingState = 6;
            owner->networkState = 6;
            owner->connectionState = 6;
        }
        DetachPeerWebRtc(owner);
        RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED, 0, L"Guest connection closed.");
        return 0;
    });
}

// Needs no earlier ClosePeer. It marks the peer closed under the lock, detaches it unlocked, then
// locks again to remove it from the engine's set and the session's map.
int32_t OrvexGuestWebRtc_DestroyPeer(OrvexGuestWebRtcPeer handle)
{
    return Guarded(L"Guest connection could not be removed.", [&]() -> std::int32_t {
        std::shared_ptr<PeerContext> owner;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr)
            {
                return -5;
            }
            owner = OwningReference(peer);
            if (!owner)
            {
                return -5;
            }
            owner->closed = true;
        }
        DetachPeerWebRtc(owner);
        CapturedEventTarget target;
        {
            std::lock_guard lock(Engine().stateMutex);
            // The handle is resolved a second time because another DestroyPeer may have removed
            // the peer while the lock was released. The call that loses returns -5 and raises no
            // second event.
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr)
            {
                return -5;
            }
            (void)CaptureEventTargetLocked(nullptr, peer, target);
            // The event target was captured just before this, while the peer was still linked to
            // its session. Erasing the map entry drops the session's reference, but owner still
            // holds the peer, so the pointer stays valid through these steps.
            peer->tag = 0;
            Engine().peers.erase(peer);
            if (peer->session != nullptr)
            {
                peer->session->peers.erase(peer);
            }
        }
        DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED, 0, L"Guest connection removed.");
        // If this was the last reference, the peer is destroyed here, after the event and with no
        // state mutex held.
        owner.reset();
        return 0;
    });
}

// Stores the receive switches and targets on the peer and passes bitrate and frame rate to the
// pipeline. Width and height are only stored here, for QueryPeerState to report back. The handle
// is checked before the policy, so an unknown peer gives -5 even when the policy is null.
int32_t OrvexGuestWebRtc_SetPeerMediaPolicy(OrvexGuestWebRtcPeer handle, const OrvexGuestWebRtcMediaPolicy* policy)
{
    return Guarded(L"Guest media policy could not be applied.", [&]() -> std::int32_t {
        CapturedEventTarget target;
        std::shared_ptr<PeerPipeline> pipeline;
        std::int32_t bitrate = 0;
        std::int32_t frameRate = 0;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr)
            {
                return -5;
            }
            if (policy == nullptr)
            {
                return -2;
            }
            if (!ValidateSize(policy->size, sizeof(OrvexGuestWebRtcMediaPolicy), L"Media policy"))
            {
                return -2;
            }
            if (policy->targetBitrate < 0 || policy->targetWidth < 0 || policy->targetHeight < 0 ||
                policy->targetFrameRate < 0)
            {
                SetLastErrorMessage(L"SetPeerMediaPolicy requires non-negative bitrate, size, and frame-rate targets.");
                (void)CaptureEventTargetLocked(nullptr, peer, target);
                // Marks the rejection for the code after the lock, where the error event is
                // dispatched. An accepted bitrate is zero or more, so -1 cannot be confused with
                // one: a policy with width -1 and bitrate 5000 still arrives there as -1 and
                // returns -2.
                bitrate = -1;
            }
            else
            {
                const bool video = policy->receiveVideo != 0;
                const bool audio = policy->receiveAudio != 0;
                // A generation advances only when its switch really changes. Applying the same
                // policy twice raises it at most once, and a policy that only alters targets
                // leaves both generations as they were.
                if (video != peer->receiveVideo)
                {
                    ++peer->videoGeneration;
                }
                if (audio != peer->receiveAudio)
                {
                    ++peer->audioGeneration;
                }
                peer->receiveVideo = video;
                peer->receiveAudio = audio;
                peer->targetBitrate = policy->targetBitrate;
                peer->targetWidth = policy->targetWidth;
                peer->targetHeight = policy->targetHeight;
                peer->targetFrameRate = policy->targetFrameRate;
                bitrate = policy->targetBitrate;
                frameRate = policy->targetFrameRate;
                // A closed peer still accepts and stores the policy, but no rates are applied
                // because its pipeline is left out.
                pipeline = peer->closed ? nullptr : peer->pipeline;
                (void)CaptureEventTargetLocked(nullptr, peer, target);
            }
        }
        if (bitrate < 0)
        {
            DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2, L"Invalid guest media policy.");
            return -2;
        }
        // Without a congestion estimator the encoder follows the policy's targets.
        if (pipeline)
        {
            pipeline->ApplyRates(bitrate, frameRate);
        }
        DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, L"Guest media policy applied.");
        return 0;
    });
}

int32_t OrvexGuestWebRtc_QueryPeerState(OrvexGuestWebRtcPeer handle, OrvexGuestWebRtcPeerState* state)
{
    if (state == nullptr)
    {
        SetLastErrorMessage(L"QueryPeerState requires a snapshot output.");
        return -2;
    }
    // The lock is held for the whole copy, so the peer's own fields in the snapshot belong to one
    // moment. The output record's size is checked before the first field is written.
    std::lock_guard lock(Engine().stateMutex);
    PeerContext* peer = ResolvePeer(handle);
    if (peer == nullptr)
    {
        return -5;
    }
    if (!ValidateSize(state->size, sizeof(OrvexGuestWebRtcPeerState), L"Peer state snapshot"))
    {
        return -2;
    }
    state->peerId = peer->id;
    state->signalingState = peer->signalingState;
    state->networkState = peer->networkState;
    state->connectionState = peer->connectionState;
    state->remoteVideoSequence = peer->remoteVideoSequence;
    state->remoteAudioBlocks = peer->remoteAudioSequence;
    state->remoteVideoTracks = peer->remoteVideoTracks;
    state->remoteAudioTracks = peer->remoteAudioTracks;
    state->remoteVideoPresent = peer->remoteVideoPresent ? 1 : 0;
    state->remoteAudioPresent = peer->remoteAudioPresent ? 1 : 0;
    // When the session has no return audio the peer has no buffer, and the counters copied below
    // keep their default values.
    ReturnAudioBuffer::Counters audio;
    if (peer->returnAudio)
    {
        audio = peer->returnAudio->Read();
    }
    state->returnAudioBlocksAccepted = audio.blocksAccepted;
    state->returnAudioBlocksDropped = audio.blocksDropped;
    state->returnAudioSamplesDropped = audio.samplesDropped;
    state->returnAudioNonFiniteSamples = audio.nonFiniteSamples;
    state->returnAudioPullsWithAudio = audio.pullsWithAudio;
    state->returnAudioFirstSampleOfLastBlock = audio.firstSampleOfLastBlock;
    state->returnAudioFirstSampleOfLastPull = audio.firstSampleOfLastPull;
    state->returnAudioQueuedFrames = audio.queuedFrames;
    // At the 48 kHz that SendPeerAudioFrame asks for, 9600 frames are 200 milliseconds of audio,
    // or ten blocks of 20 milliseconds. The number is written out here and not read from the
    // buffer, so the two must be kept equal.
    state->returnAudioCapacityFrames = 9600;
    state->targetBitrate = peer->targetBitrate;
    state->targetWidth = peer->targetWidth;
    state->targetHeight = peer->targetHeight;
    state->targetFrameRate = peer->targetFrameRate;
    state->lastRemoteWidth = peer->lastRemoteWidth;
    state->lastRemoteHeight = peer->lastRemoteHeight;
    // Copied without scaling, so the peer's value has to be in hundredths already: 2997 would
    // stand for 29.97 frames per second.
    state->remoteFrameRateHundredths = peer->remoteFrameRate;
    state->returnVideoFramesSent = peer->returnVideoFramesSent;
    state->remoteVideoFramesReceived = peer->remoteVideoFramesReceived;
    if (peer->diagnostics)
    {
        // These counters are atomics loaded one after the other, so they may differ by a frame or
        // so from each other and from the fields above.
        state->hardwareEncoderFramesDelivered = peer->diagnostics->encoderFramesDelivered.load();
        state->hardwareDecoderFramesDelivered = peer->diagnostics->decoderFramesDelivered.load();
        state->hardwareEncoderInputsRejected = peer->diagnostics->encoderInputsRejected.load();
    }
    CopyToRecord(peer->participant, state->participantId, 128);
    CopyToRecord(peer->closed ? L"Peer is closed." : L"Guest participant media is connected.", state->statusText, 512);
    return 0;
}

// Applies a remote description of the given type and blocks until the pipeline has finished with
// it. Bad arguments return -2 before the connection is touched. A failed, canceled or timed-out
// application returns -99, sets the last error and raises an error event.
int32_t OrvexGuestWebRtc_SetRemoteDescription(OrvexGuestWebRtcPeer handle, const uint16_t* type, const char* sdp)
{
    return Guarded(L"Guest connection offer could not be applied.", [&]() -> std::int32_t {
        if (type == nullptr || sdp == nullptr || IsBlank(sdp))
        {
            SetLastErrorMessage(L"Guest connection offer is incomplete.");
            return -2;
        }
        const auto wideType = ReadTerminatedUtf16(type);
        if (!wideType)
        {
            SetLastErrorMessage(L"Guest connection offer is invalid.");
            return -2;
        }
        const std::string text(sdp);
        // Compares with "offer" without regard to case, and reads the characters only when the
        // length is exactly 5. The result decides just whether the quick content check below
        // applies; ParseSdpType later matches the type exactly.
        bool isOffer = wideType->size() == 5;
        for (std::size_t i = 0; isOffer && i < 5; ++i)
        {
            isOffer = static_cast<wchar_t>(std::towlower(static_cast<wint_t>((*wideType)[i]))) == L"offer"[i];
        }
        // A cheap test for the version line and a media line. It rejects a malformed offer with -2
        // and an event before a pipeline is even looked up.
        if (isOffer && (text.find("v=0") == std::string::npos || text.find("m=") == std::string::npos))
        {
            CapturedEventTarget target;
            {
                std::lock_guard lock(Engine().stateMutex);
                PeerContext* peer = ResolvePeer(handle);
                if (peer != nullptr)
                {
                    (void)CaptureEventTargetLocked(nullptr, peer, target);
                }
            }
            SetLastErrorMessage(L"Guest connection offer is invalid.");
            DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2, L"Invalid guest connection offer.");
            return -2;
        }
        std::shared_ptr<PeerContext> owner;
        std::shared_ptr<PeerPipeline> pipeline;
        const std::int32_t taken = TakeConnection(handle, owner, pipeline);
        if (taken != 0)
        {
            return taken;
        }
        const std::string utf8Type = WideToUtf8(*wideType);
        bool applied = false;
        // Offers need the pipeline prepared before they are applied. A canceled offer skips that
        // work and takes the other branch, where SetDescription refuses it at once and sets the
        // canceled message.
        if (utf8Type == "offer" && !owner->cancellationRequested.load())
        {
            std::wstring error;
            // Preparation sees the offer as received, while the text applied afterwards has passed
            // through WithoutSenderStereoHint. If preparation fails, nothing is applied and its
            // error becomes the last-error text.
            if (!pipeline->PrepareForOffer(text, error))
            {
                SetLastErrorMessage(error);
            }
            else
            {
                applied = SetDescription(*pipeline, WithoutSenderStereoHint(text), utf8Type, false,
                                         L"SetRemoteDescription", owner->cancellationRequested);
            }
        }
        else
        {
            applied = SetDescription(*pipeline, text, utf8Type, false, L"SetRemoteDescription",
                                     owner->cancellationRequested);
        }
        if (!applied)
        {
            RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_ERROR, -99, L"Guest connection offer could not be applied.");
            return -99;
        }
        {
            std::lock_guard lock(Engine().stateMutex);
            // The wait above can last up to 15 seconds, and the peer may have been destroyed
            // meanwhile. The shared reference keeps its memory valid, but the state is updated
            // only if the peer is still registered.
            if (IsLivePeer(owner.get()))
            {
                owner->signalingState = 2;
                // Opens the way for AddRemoteIceCandidate, which refuses candidates while this is
                // false.
                owner->remoteDescriptionApplied = true;
                // An answer kept from an earlier round does not belong to the new remote
                // description, so CreateLocalAnswer must not hand it out any more.
                owner->keptAnswer.clear();
            }
        }
        RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, 0, L"Guest connection offer applied.");
        return 0;
    });
}

int32_t OrvexGuestWebRtc_SetRemoteOffer(OrvexGuestWebRtcPeer peer, const char* sdp)
{
    // Spelled out as 16-bit units with a closing zero because the callee reads terminated UTF-16,
    // while the size of wchar_t differs between platforms.
    static const uint16_t kOffer[] = {'o', 'f', 'f', 'e', 'r', 0};
    return OrvexGuestWebRtc_SetRemoteDescription(peer, kOffer, sdp);
}

// Creates an answer, applies it as the local description and writes it to the caller's buffer. By
// the time of writing the answer is already in force, so a failed write must not lead to a second
// one; keptAnswer carries the text over to the next call.
int32_t OrvexGuestWebRtc_CreateLocalAnswer(OrvexGuestWebRtcPeer handle, char* buffer, int32_t capacity)
{
    return Guarded(L"Guest connection answer could not be created.", [&]() -> std::int32_t {
        if (buffer == nullptr || capacity <= 0)
        {
            SetLastErrorMessage(L"Guest connection answer could not be written.");
            return -2;
        }
        // Leaves a valid empty string in the buffer if a later step fails. The check above
        // guarantees room for this byte.
        buffer[0] = 0;
        std::shared_ptr<PeerContext> owner;
        std::shared_ptr<PeerPipeline> pipeline;
        const std::int32_t taken = TakeConnection(handle, owner, pipeline);
        if (taken != 0)
        {
            return taken;
        }
        // An answer that an earlier call applied but could not write is handed out now.
        std::string kept;
        {
            std::lock_guard lock(Engine().stateMutex);
            kept = owner->keptAnswer;
        }
        if (!kept.empty())
        {
            const std::int32_t written = WriteUtf8(kept, buffer, capacity);
            if (written == 0)
            {
                std::lock_guard lock(Engine().stateMutex);
                // The lock was released during the write, so the kept text may have been cleared
                // by a new remote description or replaced by another call. Clearing only an equal
                // text leaves a newer answer in place.
                if (owner->keptAnswer == kept)
                {
                    owner->keptAnswer.clear();
                }
            }
            return written;
        }
        bool created = false;
        SdpCreateResult result;
        if (owner->cancellationRequested.load())
        {
            SetLastErrorMessage(L"CreateLocalAnswer was canceled.");
        }
        else
        {
            // Shared with the callback for the same reason as in SetDescription: the callback may
            // run after this call has timed out and returned.
            auto state = std::make_shared<AsyncState<SdpCreateResult>>();
            pipeline->CreateAnswer([state](SdpCreateResult answer) { state->Complete(std::move(answer)); });
            switch (Wait(*state, owner->cancellationRequested))
            {
            case WaitEnd::Canceled: SetLastErrorMessage(L"CreateLocalAnswer was canceled."); break;
            case WaitEnd::TimedOut: SetLastErrorMessage(L"CreateLocalAnswer timed out."); break;
            case WaitEnd::Ready:
            {
                std::lock_guard lock(state->mutex);
                result = state->value;
            }
                if (result.ok)
                {
                    created = true;
                }
                else
                {
                    SetLastErrorMessage(L"CreateLocalAnswer could not be completed.");
                }
                break;
            }
        }
        if (!created)
        {
            RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_ERROR, -99, L"Guest connection answer could not be created.");
            return -99;
        }
        // An answer without a type is treated as "answer", because ParseSdpType would turn an
        // empty type into an unsupported one.
        const std::string type = result.type.empty() ? std::string("answer") : result.type;
        // The tracks are named before the answer is applied, so the pipeline and the caller get
        // the same text.
        result.sdp = pipeline->NameReturnTracks(result.sdp);
        if (!SetDescription(*pipeline, result.sdp, type, true, L"SetLocalDescription", owner->cancellationRequested))
        {
            RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_ERROR, -99, L"Guest connection answer could not be applied.");
            return -99;
        }
        const std::int32_t written = WriteUtf8(result.sdp, buffer, capacity);
        {
            std::lock_guard lock(Engine().stateMutex);
            if (IsLivePeer(owner.get()))
            {
                owner->signalingState = 2;
                // The answer is applied but did not reach the caller, so it is stored for the next
                // call, which returns it without negotiating again. A peer that was removed in the
                // meantime stores nothing.
                if (written == -7)
                {
                    owner->keptAnswer = result.sdp;
                }
            }
        }
        // Raised even when the write failed, since the local description has been applied either
        // way. The return value alone tells whether the buffer holds the answer.
        RaiseFor(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, 0, L"Guest connection answer created.");
        return written;
    });
}

// Checks a remote candidate and hands it to the pipeline without waiting for a result. Zero
// therefore means that the candidate was passed on, not that a route was found. The media id must
// not be blank, but the pipeline is given only the line index.
int32_t OrvexGuestWebRtc_AddRemoteIceCandidate(OrvexGuestWebRtcPeer handle, const char* candidate, const char* sdpMid,
                                               int32_t sdpMLineIndex)
{
    return Guarded(L"Guest network details were rejected.", [&]() -> std::int32_t {
        if (candidate == nullptr || sdpMid == nullptr || *candidate == 0 || *sdpMid == 0 || IsBlank(candidate) ||
            IsBlank(sdpMid) || sdpMLineIndex < 0)
        {
            CapturedEventTarget target;
            {
                std::lock_guard lock(Engine().stateMutex);
                PeerContext* peer = ResolvePeer(handle);
                if (peer != nullptr)
                {
                    (void)CaptureEventTargetLocked(nullptr, peer, target);
                }
            }
            SetLastErrorMessage(L"Guest network details are incomplete.");
            DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2, L"Invalid guest network details.");
            return -2;
        }
        std::shared_ptr<PeerContext> owner;
        std::shared_ptr<PeerPipeline> pipeline;
        bool remoteApplied = false;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr || peer->closed)
            {
                return -5;
            }
            owner = OwningReference(peer);
            pipeline = peer->pipeline;
            peer->networkState = 2;
            // Copied under the lock together with the references, because SetRemoteDescription may
            // change it from another thread.
            remoteApplied = peer->remoteDescriptionApplied;
        }
        if (!owner || !pipeline)
        {
            SetLastErrorMessage(L"Guest participant connection is not active.");
            return -99;
        }
        const std::string line(candidate);
        if (!ReadableCandidate(line))
        {
            SetLastErrorMessage(L"Guest network details could not be read.");
            RaisePeerEvent(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2, L"Invalid guest network details.");
            return -2;
        }
        // webrtcbin would queue a candidate that comes before the offer; the engine
        // refuses it as the connection would.
        if (!remoteApplied)
        {
            SetLastErrorMessage(L"Guest network details were rejected.");
            RaisePeerEvent(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2, L"Guest network details were rejected.");
            return -2;
        }
        // The cast cannot wrap because negative indexes were refused at the top. The attribute
        // prefix is cut off, so "a=candidate:1" and what follows is passed on starting at
        // "candidate:1".
        pipeline->AddIceCandidate(static_cast<std::uint32_t>(sdpMLineIndex),
                                  line.rfind("a=", 0) == 0 ? line.substr(2) : line);
        RaisePeerEvent(owner.get(), ORVEX_GUEST_WEBRTC_EVENT_NETWORK, 0, L"Guest network details updated.");
        return 0;
    });
}

int32_t OrvexGuestWebRtc_AddIceCandidate(OrvexGuestWebRtcPeer peer, const char* candidate, const char* sdpMid,
                                         int32_t sdpMLineIndex)
{
    return OrvexGuestWebRtc_AddRemoteIceCandidate(peer, candidate, sdpMid, sdpMLineIndex);
}

namespace
{

// Switches one kind of received media, using the same flags and generations as SetPeerMediaPolicy.
// Setting the value that is already in place returns 0 without a new generation or an event, so
// repeated calls are harmless to whoever compares generations.
std::int32_t Subscribe(void* handle, bool video, bool enabled)
{
    CapturedEventTarget target;
    {
        std::lock_guard lock(Engine().stateMutex);
        PeerContext* peer = ResolvePeer(handle);
        if (peer == nullptr)
        {
            return -5;
        }
        // A reference to the chosen flag, so the assignment below changes the peer itself. The
        // peer is used only inside this locked block.
        bool& current = video ? peer->receiveVideo : peer->receiveAudio;
        if (current == enabled)
        {
            return 0;
        }
        current = enabled;
        ++(video ? peer->videoGeneration : peer->audioGeneration);
        (void)CaptureEventTargetLocked(nullptr, peer, target);
    }
    const wchar_t* message = video ? (enabled ? L"Guest video subscribed." : L"Guest video unsubscribed.")
                                   : (enabled ? L"Guest audio subscribed." : L"Guest audio unsubscribed.");
    DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, message);
    return 0;
}

std::int32_t SendText(void* handle, const char* text, bool command)
{
    const wchar_t* failure = command ? L"Guest command could not be sent." : L"Guest message could not be sent.";
    // An empty or blank text is allowed as a message but not as a command; null is refused for
    // both.
    if (text == nullptr || (command && IsBlank(text)))
    {
        SetLastErrorMessage(failure);
        return -2;
    }
    std::shared_ptr<PeerContext> owner;
    std::shared_ptr<PeerPipeline> pipeline;
    {
        std::lock_guard lock(Engine().stateMutex);
        PeerContext* peer = ResolvePeer(handle);
        if (peer == nullptr || peer->closed)
        {
            return -5;
        }
        owner = OwningReference(peer);
        pipeline = peer->pipeline;
    }
    if (!owner || !pipeline)
    {
        SetLastErrorMessage(L"Guest connection is not ready.");
        return -7;
    }
    // Both kinds of failure come back to the host as -7, and only the text differs. A -7 from the
    // pipeline reads as a connection that is not ready, while another nonzero result, such as -99,
    // gives the general failure message.
    const std::int32_t sent = pipeline->SendText(text);
    if (sent == -7)
    {
        SetLastErrorMessage(L"Guest connection is not ready.");
        return -7;
    }
    if (sent != 0)
    {
        SetLastErrorMessage(failure);
        return -7;
    }
    return 0;
}

} // namespace

int32_t OrvexGuestWebRtc_SubscribeRemoteVideo(OrvexGuestWebRtcPeer peer, int32_t enabled)
{
    return Guarded(L"Guest video subscription could not be changed.", [&] { return Subscribe(peer, true, enabled != 0); });
}

int32_t OrvexGuestWebRtc_SubscribeRemoteAudio(OrvexGuestWebRtcPeer peer, int32_t enabled)
{
    return Guarded(L"Guest audio subscription could not be changed.", [&] { return Subscribe(peer, false, enabled != 0); });
}

int32_t OrvexGuestWebRtc_SendDataMessage(OrvexGuestWebRtcPeer peer, const char* text)
{
    return Guarded(L"Guest message could not be sent.", [&] { return SendText(peer, text, false); });
}

int32_t OrvexGuestWebRtc_SendDataChannelCommand(OrvexGuestWebRtcPeer peer, const char* command)
{
    return Guarded(L"Guest command could not be sent.", [&] { return SendText(peer, command, true); });
}

// Delivers one return video frame. The frame is checked before the handle, so a bad frame gives -2
// even for an unknown peer. A session without return video, a closed peer or a failed push gives
// -7.
int32_t OrvexGuestWebRtc_SendPeerVideoFrame(OrvexGuestWebRtcPeer handle, const OrvexGuestWebRtcVideoFrameInfo* frame)
{
    return Guarded(L"The guest return video frame could not be delivered.", [&]() -> std::int32_t {
        if (frame == nullptr)
        {
            return -2;
        }
        if (!ValidateSize(frame->size, sizeof(OrvexGuestWebRtcVideoFrameInfo), L"Video frame"))
        {
            return -2;
        }
        if (!IsUsableGpuFrame(*frame, false))
        {
            SetLastErrorMessage(L"The guest return video frame is unavailable.");
            return -2;
        }
        std::shared_ptr<PeerPipeline> pipeline;
        std::shared_ptr<PeerContext> owner;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr)
            {
                return -5;
            }
            // The session pointer is tested first because the second half of the condition reads
            // through it.
            if (peer->session == nullptr || !peer->session->returnVideo)
            {
                SetLastErrorMessage(L"SendPeerVideoFrame requires return video to be enabled for the session.");
                return -7;
            }
            if (peer->closed || !peer->pipeline)
            {
                SetLastErrorMessage(L"SendPeerVideoFrame has no active return video track for this guest.");
                return -7;
            }
            pipeline = peer->pipeline;
            owner = OwningReference(peer);
        }
        // The push runs without the state mutex, so a slow delivery does not hold up calls on
        // other peers. The copied pipeline reference keeps the pipeline alive if the peer is
        // closed meanwhile.
        if (!pipeline->PushReturnVideo(*frame))
        {
            SetLastErrorMessage(L"The guest return video frame could not be delivered.");
            return -7;
        }
        std::lock_guard lock(Engine().stateMutex);
        // Only delivered frames are counted, and only while the peer is still registered, since it
        // may have been removed during the push.
        if (IsLivePeer(owner.get()))
        {
            ++owner->returnVideoFramesSent;
        }
        return 0;
    });
}

// Queues one block of return audio in the peer's buffer. It does not go through Guarded; the try
// block around the push does that work and ends in the -99 at the bottom.
int32_t OrvexGuestWebRtc_SendPeerAudioFrame(OrvexGuestWebRtcPeer handle, const OrvexGuestWebRtcAudioFrameInfo* block)
{
    if (block == nullptr)
    {
        return -2;
    }
    if (!ValidateSize(block->size, sizeof(OrvexGuestWebRtcAudioFrameInfo), L"Audio frame"))
    {
        return -2;
    }
    if (!IsReturnAudioShape(*block))
    {
        SetLastErrorMessage(L"SendPeerAudioFrame requires one 10 to 20 millisecond 48 kHz stereo Int16 or Float32 "
                            L"interleaved return-feed block.");
        return -2;
    }
    // The length is compared after the shape has been accepted. As an example of how the two
    // relate, 10 milliseconds at 48 kHz are 480 frames, which take 1920 bytes as stereo Int16 and
    // 3840 as stereo Float32.
    if (!HasReturnAudioByteLength(*block))
    {
        SetLastErrorMessage(L"SendPeerAudioFrame received an invalid audio byte length.");
        return -2;
    }
    std::shared_ptr<ReturnAudioBuffer> buffer;
    {
        std::lock_guard lock(Engine().stateMutex);
        PeerContext* peer = ResolvePeer(handle);
        if (peer == nullptr)
        {
            return -5;
        }
        if (peer->session == nullptr || !peer->session->returnAudio)
        {
            SetLastErrorMessage(L"SendPeerAudioFrame requires return audio to be enabled for the session.");
            return -7;
        }
        if (peer->closed || !peer->returnAudio)
        {
            SetLastErrorMessage(L"SendPeerAudioFrame has no active return audio track for this guest.");
            return -7;
        }
        // With its own reference to the buffer, the push can run after the lock is released, even
        // if the peer is destroyed at that moment.
        buffer = peer->returnAudio;
    }
    try
    {
        switch (buffer->Push(*block))
        {
        case ReturnAudioBuffer::PushResult::Queued:
        // A stale block counts as success, so the host sees no error for it and has nothing to
        // retry.
        case ReturnAudioBuffer::PushResult::Stale: return 0;
        case ReturnAudioBuffer::PushResult::NotAccepting:
            SetLastErrorMessage(L"SendPeerAudioFrame could not queue audio because the guest connection is stopping.");
            return -7;
        case ReturnAudioBuffer::PushResult::Invalid:
            SetLastErrorMessage(L"SendPeerAudioFrame received an unsupported audio block.");
            return -2;
        }
    }
    catch (...)
    {
    }
    // Reached when the push throws or returns a result the switch does not list.
    SetLastErrorMessage(L"SendPeerAudioFrame could not queue the audio block.");
    return -99;
}

// Records which remote track is the screen share, or ends the share when the track id is empty.
// Generation 0 stands for no share, which is why a non-empty id must come with a nonzero
// generation.
int32_t OrvexGuestWebRtc_SetScreenTrack(OrvexGuestWebRtcPeer handle, const char* trackId, uint64_t generation)
{
    return Guarded(L"Guest screen share could not be updated.", [&]() -> std::int32_t {
        if (trackId == nullptr || (*trackId != 0 && generation == 0))
        {
            SetLastErrorMessage(L"Guest screen share details are invalid.");
            return -2;
        }
        CapturedEventTarget target;
        std::uint64_t ended = 0;
        {
            std::lock_guard lock(Engine().stateMutex);
            PeerContext* peer = ResolvePeer(handle);
            if (peer == nullptr || peer->closed)
            {
                return -5;
            }
            if (*trackId == 0)
            {
                // The old generation is saved before it is cleared, because the event has to name
                // the share that ended. If 7 was active, the first empty id yields an event with
                // 7; a second one finds 0 and raises nothing.
                ended = peer->screenGeneration;
                peer->screenTrackId.clear();
                peer->screenGeneration = 0;
                if (ended != 0)
                {
                    (void)CaptureEventTargetLocked(nullptr, peer, target);
                }
            }
            else
            {
                // Starting a share, or replacing one by another, raises no event here; only an
                // empty id does.
                peer->screenTrackId = trackId;
                peer->screenGeneration = generation;
            }
        }
        if (ended != 0)
        {
            DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_ENDED, 0, L"Guest screen share ended.",
                                  [ended](OrvexGuestWebRtcEvent& event) { event.screenGeneration = ended; });
        }
        return 0;
    });
}

} // extern "C"
