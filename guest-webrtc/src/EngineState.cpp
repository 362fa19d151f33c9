/*
 * Keeps the process-wide state of the guest media engine and the rules for using it from several
 * threads. Opaque handles are looked up in the engine's tables before being dereferenced, and
 * failures leave a text per thread plus a shared one. Events are captured under stateMutex, which
 * counts them on a callback registration, and delivered after that lock is released; replacing a
 * callback waits for this count to reach zero. Peer teardown likewise detaches resources under
 * locks and stops them outside. GuestWebRtcEnvironment runs a GLib main loop on its own thread, to
 * which other threads post work.
 */
#include "guest-webrtc/src/EngineState.h"

#include "guest-webrtc/src/EngineText.h"
#include "guest-webrtc/src/PeerPipeline.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <future>

namespace Orvex::GuestWebRtc
{

namespace
{

// Trivially destructible, so that a thread that failed does not keep the library from
// being unloaded (a thread-local with a destructor pins its library until the thread ends).
struct ThreadError
{
    static constexpr std::size_t kCapacity = 1024;
    wchar_t text[kCapacity];
    // Number of valid characters in text, which is not null-terminated. Zero means this thread has
    // no error of its own.
    std::size_t length;
};
thread_local ThreadError t_lastError{};
// Registration whose callback is running on this thread, or null. UpdateEventCallbackSlot uses it
// to detect a call made from inside the callback being replaced.
thread_local EventCallbackRegistration* t_dispatchingEventCallbackRegistration = nullptr;

} // namespace

EngineGlobals& Engine()
{
    // Allocated once and not deleted, so threads still running at process exit do not meet
    // destroyed mutexes or tables.
    static EngineGlobals* globals = new EngineGlobals();
    return *globals;
}

std::int64_t MonotonicNs() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The thread copy is cut at 1024 characters, while the shared copy keeps the full text. The thread
// copy is made first because the text is moved away afterwards.
void SetLastErrorMessage(std::wstring text)
{
    if (text.empty())
    {
        text = L"Unknown guest media error.";
    }
    t_lastError.length = std::min(text.size(), ThreadError::kCapacity);
    std::copy_n(text.data(), t_lastError.length, t_lastError.text);
    std::lock_guard lock(Engine().errorMutex);
    Engine().lastError = std::move(text);
}

// Clears only this thread's text; CurrentLastError then falls back to the shared one, which may
// come from another thread.
void ClearThreadLastError()
{
    t_lastError.length = 0;
}

std::wstring CurrentLastError()
{
    if (t_lastError.length > 0)
    {
        return std::wstring(t_lastError.text, t_lastError.length);
    }
    std::lock_guard lock(Engine().errorMutex);
    return Engine().lastError.empty() ? std::wstring(L"No guest media error.") : Engine().lastError;
}

bool ValidateSize(std::uint32_t size, std::uint32_t expected, const wchar_t* name)
{
    // Larger sizes pass, so a caller with a longer structure is accepted: with 64 expected, 72
    // passes and 60 fails.
    if (size >= expected)
    {
        return true;
    }
    SetLastErrorMessage(std::wstring(name) + L" has an invalid data size.");
    return false;
}

// The handle serves only as a lookup key until it is found, so a stale pointer is not
// dereferenced. No lock is taken here, and the result is a borrowed pointer that the session table
// owns.
SessionContext* ResolveSession(void* handle)
{
    auto& sessions = Engine().sessions;
    const auto found = handle == nullptr ? sessions.end() : sessions.find(static_cast<SessionContext*>(handle));
    if (found == sessions.end())
    {
        SetLastErrorMessage(L"Guest media session is unavailable.");
        return nullptr;
    }
    if (found->second->tag != kSessionTag)
    {
        SetLastErrorMessage(L"Guest media session was not found.");
        return nullptr;
    }
    return found->second.get();
}

PeerContext* ResolvePeer(void* handle)
{
    auto* peer = static_cast<PeerContext*>(handle);
    // Membership must be tested before the tag is read, since the address may belong to a peer
    // that is already gone.
    if (peer == nullptr || Engine().peers.count(peer) == 0)
    {
        SetLastErrorMessage(L"Guest participant connection is unavailable.");
        return nullptr;
    }
    if (peer->tag != kPeerTag)
    {
        SetLastErrorMessage(L"Guest participant connection was not found.");
        return nullptr;
    }
    return peer;
}

bool EnsureInitialized()
{
    if (!Engine().initialized)
    {
        SetLastErrorMessage(L"Guest media engine is not ready.");
        return false;
    }
    return true;
}

void Log(std::int32_t level, const std::wstring& text)
{
    OrvexGuestWebRtcLogCallback callback = Engine().logCallback;
    if (callback == nullptr)
    {
        return;
    }
    // One wide character can need two UTF-16 units, plus one for the terminator: 3 characters
    // reserve 7 units. The buffer lives only until the callback returns.
    std::vector<std::uint16_t> units(text.size() * 2 + 1);
    (void)WriteText(text, units.data(), static_cast<std::int32_t>(units.size()));
    callback(level, units.data(), Engine().logUserData);
}

// Turns a raw peer pointer into shared ownership by searching each session's peers. The pointer is
// only compared, not dereferenced, and null is returned when no session holds it.
std::shared_ptr<PeerContext> OwningReference(PeerContext* peer)
{
    for (auto& [address, session] : Engine().sessions)
    {
        const auto found = session->peers.find(peer);
        if (found != session->peers.end())
        {
            return found->second;
        }
    }
    return nullptr;
}

bool IsLivePeer(const PeerContext* peer)
{
    return peer != nullptr && Engine().peers.count(const_cast<PeerContext*>(peer)) != 0 && peer->tag == kPeerTag;
}

// Gives back the count taken by CaptureEventTargetLocked. Reaching zero wakes an
// UpdateEventCallbackSlot call waiting to retire this registration.
CapturedEventTarget::~CapturedEventTarget()
{
    if (registration && counted)
    {
        std::lock_guard lock(registration->mutex);
        if (registration->inFlight > 0 && --registration->inFlight == 0)
        {
            registration->drained.notify_all();
        }
    }
}

// The caller holds stateMutex, which covers the table lookups and the peer and session fields. A
// null session is taken from the peer. On success the target keeps the registration alive and
// counted until it is destroyed.
bool CaptureEventTargetLocked(SessionContext* session, PeerContext* peer, CapturedEventTarget& target)
{
    if (peer != nullptr && Engine().peers.count(peer) == 0)
    {
        return false;
    }
    if (session != nullptr && Engine().sessions.count(session) == 0)
    {
        return false;
    }
    if (peer != nullptr)
    {
        target.peerId = peer->id;
        target.participant = peer->participant;
        if (session == nullptr)
        {
            if (peer->session == nullptr)
            {
                return false;
            }
            session = peer->session;
        }
    }
    if (session == nullptr)
    {
        return false;
    }
    target.sessionId = session->id;
    std::shared_ptr<EventCallbackRegistration> registration;
    {
        std::lock_guard slotLock(session->slot->slotMutex);
        registration = session->slot->current;
    }
    if (!registration)
    {
        return false;
    }
    std::lock_guard lock(registration->mutex);
    // Checking active and raising inFlight under one lock means a retiring registration either
    // sees this event in its count or refuses it.
    if (!registration->active || registration->callback == nullptr)
    {
        return false;
    }
    ++registration->inFlight;
    target.registration = std::move(registration);
    target.counted = true;
    return true;
}

// Runs the callback on the calling thread. The record and its text buffer are locals, so the
// receiver must copy what it wants to keep.
void DispatchCapturedEvent(CapturedEventTarget& target, std::int32_t kind, std::int32_t code,
                           const std::wstring& message, const std::function<void(OrvexGuestWebRtcEvent&)>& fill)
{
    if (!target.registration || target.registration->callback == nullptr)
    {
        return;
    }
    auto event = std::make_unique<OrvexGuestWebRtcEvent>();
    std::memset(event.get(), 0, sizeof(OrvexGuestWebRtcEvent));
    event->size = sizeof(OrvexGuestWebRtcEvent);
    event->kind = kind;
    event->code = code;
    event->sessionId = target.sessionId;
    event->peerId = target.peerId;
    event->timestampNs = MonotonicNs();
    CopyToRecord(target.participant, event->participant, 128);
    std::u16string whole;
    std::vector<std::uint16_t> units(message.size() * 2 + 1, 0);
    if (WriteText(message, units.data(), static_cast<std::int32_t>(units.size())) == 0)
    {
        std::size_t length = 0;
        while (units[length] != 0)
        {
            ++length;
        }
        // The inline copy stops at 511 units, while messageText and messageLength cover
        // everything: a 600-unit message has 511 inline and a length of 600.
        const std::size_t inline_ = std::min<std::size_t>(length, 511);
        std::memcpy(event->message, units.data(), inline_ * sizeof(std::uint16_t));
        event->messageText = units.data();
        event->messageLength = static_cast<std::uint32_t>(length);
    }
    if (fill)
    {
        fill(*event);
    }
    // Saved and restored so that an event raised from within a callback does not erase the outer
    // callback's marker.
    EventCallbackRegistration* previous = t_dispatchingEventCallbackRegistration;
    t_dispatchingEventCallbackRegistration = target.registration.get();
    target.registration->callback(event.get(), target.registration->userData);
    t_dispatchingEventCallbackRegistration = previous;
}

void RaisePeerEvent(PeerContext* peer, std::int32_t kind, std::int32_t code, const std::wstring& message,
                    bool evenWhenClosed)
{
    // Declared outside the locked block so the count lasts through the dispatch, which runs
    // without stateMutex so that the callback can re-enter the engine.
    CapturedEventTarget target;
    {
        std::lock_guard lock(Engine().stateMutex);
        if (!IsLivePeer(peer) || (peer->closed && !evenWhenClosed))
        {
            return;
        }
        if (!CaptureEventTargetLocked(nullptr, peer, target))
        {
            return;
        }
    }
    DispatchCapturedEvent(target, kind, code, message);
}

// Retires the current registration, waits for its running callbacks, then installs the new one
// (null just removes it). Returns 0 when done, -4 when the slot is closed, and -7 when the old
// callback is still in use; after -7 the new registration is not installed and the call must be
// repeated.
std::int32_t UpdateEventCallbackSlot(const std::shared_ptr<EventCallbackSlot>& slot,
                                     std::shared_ptr<EventCallbackRegistration> registration, bool close)
{
    std::lock_guard update(slot->updateMutex);
    std::shared_ptr<EventCallbackRegistration> retiring;
    {
        std::lock_guard lock(slot->slotMutex);
        if (close)
        {
            slot->closed = true;
        }
        if (slot->closed && registration)
        {
            return -4;
        }
        // An earlier call that ended in -7 left its registration here, so this call resumes that
        // wait. Until it succeeds current stays empty and new events are dropped.
        if (slot->retiring)
        {
            retiring = slot->retiring;
        }
        else
        {
            retiring = std::move(slot->current);
            slot->current.reset();
            if (!retiring)
            {
                slot->current = std::move(registration);
                return 0;
            }
            {
                std::lock_guard registrationLock(retiring->mutex);
                retiring->active = false;
            }
            slot->retiring = retiring;
        }
    }
    // Waiting here would block on the event this very thread is still delivering, so the count
    // could not reach zero.
    if (t_dispatchingEventCallbackRegistration == retiring.get())
    {
        return -7;
    }
    {
        std::unique_lock lock(retiring->mutex);
        retiring->active = false;
        // slotMutex is not held during the wait, so event capture on other threads is not stalled;
        // updateMutex still keeps other updates out.
        if (!retiring->drained.wait_for(lock, std::chrono::seconds(2), [&] { return retiring->inFlight == 0; }))
        {
            return -7;
        }
    }
    std::lock_guard lock(slot->slotMutex);
    slot->retiring.reset();
    slot->current = std::move(registration);
    return 0;
}

// Marks the peer closed and moves its pipeline and environment out under both locks, mediaMutex
// before stateMutex. A repeated call finds those two already empty.
void DetachPeerWebRtc(const std::shared_ptr<PeerContext>& peer)
{
    if (!peer)
    {
        return;
    }
    std::shared_ptr<PeerPipeline> pipeline;
    std::shared_ptr<ReturnAudioBuffer> returnAudio;
    std::shared_ptr<GuestWebRtcEnvironment> environment;
    {
        std::lock_guard media(peer->mediaMutex);
        std::lock_guard lock(Engine().stateMutex);
        peer->closed = true;
        ++peer->dataChannelGeneration;
        ++peer->videoGeneration;
        ++peer->audioGeneration;
        pipeline = std::move(peer->pipeline);
        returnAudio = peer->returnAudio; // the counters stay readable
        environment = std::move(peer->environment);
        peer->remoteVideoPresent = false;
        peer->remoteAudioPresent = false;
    }
    if (returnAudio)
    {
        returnAudio->Close();
    }
    if (pipeline)
    {
        // Stopped after the locks are released, so work that needs them can finish. The pipeline
        // is released before the environment, whose destructor ends the loop thread if this was
        // the last reference.
        pipeline->Stop();
    }
    pipeline.reset();
    environment.reset();
}

// ---- Environment -------------------------------------------------------------

GuestWebRtcEnvironment::~GuestWebRtcEnvironment()
{
    Stop();
}

bool GuestWebRtcEnvironment::Start()
{
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<std::thread::id> started;
    auto startedId = started.get_future();
    try
    {
        thread_ = std::thread([this, &started] {
            // Made the thread default before the loop runs, so GLib sources that attach to the
            // default context are dispatched on this thread.
            g_main_context_push_thread_default(context_);
            started.set_value(std::this_thread::get_id());
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    catch (...)
    {
        // With both pointers reset to null, Stop does nothing and Post returns false after a
        // failed start.
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        loop_ = nullptr;
        context_ = nullptr;
        return false;
    }
    // Blocks until the new thread reports its id, so OnSignalingThread gives the right answer once
    // Start has returned.
    threadId_ = startedId.get();
    return true;
}

void GuestWebRtcEnvironment::Stop()
{
    if (loop_ == nullptr)
    {
        return;
    }
    GMainLoop* loop = loop_;
    // Quit goes through the context because a quit issued before g_main_loop_run begins would be
    // lost; queued, it is handled once the loop runs.
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    if (thread_.joinable())
    {
        // A thread cannot join itself, which happens when Stop is called from work running on the
        // loop.
        if (thread_.get_id() == std::this_thread::get_id())
        {
            thread_.detach();
        }
        else
        {
            thread_.join();
        }
    }
    // Work posted after the loop stopped is dropped with the context.
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    loop_ = nullptr;
    context_ = nullptr;
}

// Returns true once the work is handed over, which does not mean it has run. Called on the loop
// thread, GLib runs the work at once, before Post returns.
bool GuestWebRtcEnvironment::Post(std::function<void()> work)
{
    if (context_ == nullptr)
    {
        return false;
    }
    auto* owned = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

bool GuestWebRtcEnvironment::OnSignalingThread() const noexcept
{
    return std::this_thread::get_id() == threadId_;
}

} // namespace Orvex::GuestWebRtc
