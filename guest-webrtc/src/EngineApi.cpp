#include "guest-webrtc/src/EngineState.h"
#include "guest-webrtc/src/EngineText.h"
#include "guest-webrtc/src/GuestServicesFile.h"

#include <gst/gst.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace Orvex::GuestWebRtc;

namespace
{

constexpr wchar_t kVersion[] = L"Orvex Guest Media 0.5.0";

std::once_flag g_gstOnce;
bool g_gstReady = false;

bool EnsureGStreamer()
{
    std::call_once(g_gstOnce, [] {
        // GStreamer's libraries register types with GLib that outlive this library, so
        // they stay loaded for the life of the process even when this one is unloaded.
        for (const char* library : {"libgstreamer-1.0.so.0", "libgstbase-1.0.so.0", "libgstwebrtc-1.0.so.0",
                                    "libgstsdp-1.0.so.0", "libgstapp-1.0.so.0", "libgstvideo-1.0.so.0",
                                    "libgstrtp-1.0.so.0", "libgstaudio-1.0.so.0"})
        {
            (void)dlopen(library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
        }
        GError* error = nullptr;
        g_gstReady = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (error != nullptr)
        {
            g_error_free(error);
        }
    });
    return g_gstReady;
}

std::wstring Bool(bool value)
{
    return value ? L"true" : L"false";
}

template <typename Body>
std::int32_t Guarded(const wchar_t* failure, Body body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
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

} // namespace

extern "C" {

int32_t OrvexGuestWebRtc_GetVersion(uint16_t* buffer, int32_t capacity)
{
    return WriteText(kVersion, buffer, capacity);
}

int32_t OrvexGuestWebRtc_GetAbiVersion(void)
{
    return ORVEX_GUEST_WEBRTC_ABI_VERSION;
}

int32_t OrvexGuestWebRtc_GetLastError(uint16_t* buffer, int32_t capacity)
{
    return Guarded(L"Guest media error could not be read.",
                   [&] { return WriteText(CurrentLastError(), buffer, capacity); });
}

int32_t OrvexGuestWebRtc_SetLogCallback(OrvexGuestWebRtcLogCallback callback, void* userData)
{
    std::lock_guard lock(Engine().stateMutex);
    Engine().logCallback = callback;
    Engine().logUserData = callback != nullptr ? userData : nullptr;
    return 0;
}

int32_t OrvexGuestWebRtc_ConfigureHardwareVideo(const OrvexGuestWebRtcHardwareVideoCallbacks* callbacks)
{
    return Guarded(L"Guest hardware video support is unavailable.", [&]() -> std::int32_t {
        if (callbacks == nullptr || !ValidHardwareVideoCallbacks(*callbacks))
        {
            SetLastErrorMessage(L"Guest hardware video support is unavailable.");
            return -2;
        }
        std::lock_guard lock(Engine().stateMutex);
        EngineGlobals& engine = Engine();
        if (engine.initialized || engine.shutdownInProgress || engine.pendingPeerCreations > 0 ||
            !engine.sessions.empty())
        {
            SetLastErrorMessage(L"Guest hardware video support cannot be changed while guest media is active.");
            return -7;
        }
        std::memcpy(&engine.hardwareVideoCallbacks, callbacks, sizeof(OrvexGuestWebRtcHardwareVideoCallbacks));
        ClearThreadLastError();
        return 0;
    });
}

int32_t OrvexGuestWebRtc_Initialize(void)
{
    return Guarded(L"Guest media engine could not start.", [&]() -> std::int32_t {
        std::lock_guard lock(Engine().stateMutex);
        EngineGlobals& engine = Engine();
        if (engine.initialized)
        {
            return 0;
        }
        if (engine.shutdownInProgress)
        {
            SetLastErrorMessage(L"Guest media engine is still shutting down.");
            return -7;
        }
        if (!ValidHardwareVideoCallbacks(engine.hardwareVideoCallbacks))
        {
            SetLastErrorMessage(L"Guest hardware video support is unavailable.");
            return -1;
        }
        auto environment = std::make_shared<GuestWebRtcEnvironment>();
        environment->stunServer = ReadGuestStunServer();
        if (!EnsureGStreamer() || gst_element_factory_find("webrtcbin") == nullptr || !environment->Start())
        {
            environment.reset();
            SetLastErrorMessage(L"Guest media engine could not start.");
            Log(4, L"Guest media engine could not start.");
            return -99;
        }
        engine.environment = std::move(environment);
        engine.initialized = true;
        ClearThreadLastError();
        Log(2, L"Guest media engine initialized.");
        return 0;
    });
}

int32_t OrvexGuestWebRtc_Shutdown(void)
{
    return Guarded(L"Guest media resources could not be prepared for shutdown.", [&]() -> std::int32_t {
        std::lock_guard shutdown(Engine().shutdownMutex);
        EngineGlobals& engine = Engine();
        std::shared_ptr<GuestWebRtcEnvironment> environment;
        bool resume = false;
        {
            std::lock_guard lock(engine.stateMutex);
            if (engine.sessions.empty() && engine.shutdownInProgress)
            {
                resume = true;
                environment = engine.environment;
            }
            else if (!engine.environment && !engine.initialized)
            {
                return 0;
            }
        }
        if (!resume)
        {
            std::vector<std::shared_ptr<EventCallbackSlot>> slots;
            std::vector<std::shared_ptr<PeerContext>> peers;
            {
                std::lock_guard lock(engine.stateMutex);
                engine.shutdownInProgress = true;
                engine.initialized = false;
                for (auto& [address, session] : engine.sessions)
                {
                    session->closing = true;
                    slots.push_back(session->slot);
                    for (auto& [record, peer] : session->peers)
                    {
                        peer->closed = true;
                        peers.push_back(peer);
                    }
                }
                environment = engine.environment;
            }
            for (const auto& slot : slots)
            {
                const std::int32_t result = UpdateEventCallbackSlot(slot, nullptr, true);
                if (result != 0)
                {
                    return result;
                }
            }
            for (const auto& peer : peers)
            {
                DetachPeerWebRtc(peer);
            }
            {
                std::lock_guard lock(engine.stateMutex);
                for (PeerContext* peer : engine.peers)
                {
                    peer->tag = 0;
                    peer->session = nullptr;
                }
                engine.peers.clear();
                for (auto& [address, session] : engine.sessions)
                {
                    session->tag = 0;
                }
                engine.sessions.clear();
            }
            peers.clear();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (environment && environment.use_count() > 2)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                SetLastErrorMessage(L"Guest media resources are still completing shutdown.");
                return -7;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            std::lock_guard lock(engine.stateMutex);
            if (engine.environment != environment)
            {
                SetLastErrorMessage(L"Guest media shutdown state changed unexpectedly.");
                return -99;
            }
            engine.environment.reset();
        }
        environment.reset(); // stops and joins the signaling thread here
        {
            std::lock_guard lock(engine.stateMutex);
            engine.shutdownInProgress = false;
            ClearThreadLastError();
            Log(2, L"Guest media engine shut down.");
        }
        return 0;
    });
}

int32_t OrvexGuestWebRtc_CreateSession(const OrvexGuestWebRtcSessionConfig* config, OrvexGuestWebRtcSession* out)
{
    return Guarded(L"Guest media session could not be created.", [&]() -> std::int32_t {
        if (out == nullptr)
        {
            SetLastErrorMessage(L"CreateSession requires a session handle output.");
            return -2;
        }
        *out = nullptr;
        if (config == nullptr)
        {
            return -2;
        }
        if (!ValidateSize(config->size, sizeof(OrvexGuestWebRtcSessionConfig), L"Session config"))
        {
            return -2;
        }
        if (config->maximumPeers <= 0 || (config->mode != 0 && config->mode != 1) ||
            (config->mode == 1 && (config->maximumPeers != 1 || config->returnVideo != 0 || config->returnAudio != 0)))
        {
            SetLastErrorMessage(L"The media session configuration is invalid.");
            return -2;
        }
        auto label = ReadRecordText(config->sessionLabel, 128);
        auto room = ReadRecordText(config->roomId, 128);
        auto name = ReadRecordText(config->displayName, 128);
        if (!label || !room || !name)
        {
            SetLastErrorMessage(L"The media session configuration could not be read.");
            return -2;
        }
        std::lock_guard lock(Engine().stateMutex);
        if (!EnsureInitialized())
        {
            return -1;
        }
        auto session = std::make_unique<SessionContext>();
        session->id = Engine().nextSessionId.fetch_add(1);
        session->mode = config->mode;
        session->label = std::move(*label);
        session->roomId = std::move(*room);
        session->displayName = std::move(*name);
        session->maximumPeers = config->maximumPeers;
        session->returnVideo = config->returnVideo != 0;
        session->returnAudio = config->returnAudio != 0;
        SessionContext* address = session.get();
        Engine().sessions.emplace(address, std::move(session));
        *out = address;
        return 0;
    });
}

int32_t OrvexGuestWebRtc_SetSessionCapacity(OrvexGuestWebRtcSession handle, int32_t maximumPeers)
{
    std::lock_guard lock(Engine().stateMutex);
    SessionContext* session = ResolveSession(handle);
    if (session == nullptr)
    {
        return -4;
    }
    if (session->closing)
    {
        return -4;
    }
    if (maximumPeers < 0 || (session->mode == 1 && maximumPeers != 1))
    {
        SetLastErrorMessage(L"The media session capacity is invalid.");
        return -2;
    }
    session->maximumPeers = maximumPeers;
    return 0;
}

namespace
{

std::int32_t RaiseSessionChange(OrvexGuestWebRtcSession handle, bool needsEngine, std::int32_t kind,
                                const wchar_t* message, const std::function<void(SessionContext&)>& change)
{
    CapturedEventTarget target;
    {
        std::lock_guard lock(Engine().stateMutex);
        if (needsEngine && !EnsureInitialized())
        {
            return -1;
        }
        SessionContext* session = ResolveSession(handle);
        if (session == nullptr)
        {
            return -4;
        }
        change(*session);
        (void)CaptureEventTargetLocked(session, nullptr, target);
    }
    DispatchCapturedEvent(target, kind, 0, message);
    return 0;
}

} // namespace

int32_t OrvexGuestWebRtc_StartSession(OrvexGuestWebRtcSession session)
{
    return Guarded(L"Guest media session could not be started.", [&] {
        return RaiseSessionChange(session, true, ORVEX_GUEST_WEBRTC_EVENT_SESSION, L"Session started.",
                                  [](SessionContext& s) { s.started = true; });
    });
}

int32_t OrvexGuestWebRtc_StopSession(OrvexGuestWebRtcSession session)
{
    return Guarded(L"Guest media session could not be stopped.", [&] {
        return RaiseSessionChange(session, false, ORVEX_GUEST_WEBRTC_EVENT_SESSION, L"Session stopped.",
                                  [](SessionContext& s) {
                                      s.started = false;
                                      s.signalingConnected = false;
                                  });
    });
}

int32_t OrvexGuestWebRtc_ConnectSignaling(OrvexGuestWebRtcSession handle, const OrvexGuestWebRtcSignalingConfig* config)
{
    return Guarded(L"Guest connection settings could not be applied.", [&]() -> std::int32_t {
        CapturedEventTarget target;
        {
            std::lock_guard lock(Engine().stateMutex);
            if (!EnsureInitialized())
            {
                return -1;
            }
            SessionContext* session = ResolveSession(handle);
            if (session == nullptr)
            {
                return -4;
            }
            if (config == nullptr)
            {
                return -2;
            }
            if (!ValidateSize(config->size, sizeof(OrvexGuestWebRtcSignalingConfig), L"Signaling config"))
            {
                return -2;
            }
            auto text = ReadRecordText(config->signalingText, 512);
            auto room = ReadRecordText(config->roomId, 128);
            auto third = ReadRecordText(config->thirdText, 128);
            if (!text || !room || !third)
            {
                SetLastErrorMessage(L"Guest connection settings could not be read.");
                return -2;
            }
            if (text->empty() || room->empty() || third->empty())
            {
                SetLastErrorMessage(L"Guest connection settings are incomplete.");
                session->signalingStatus = -2;
                return -2;
            }
            session->signalingText = std::move(*text);
            session->roomId = std::move(*room);
            session->signalingThirdText = std::move(*third);
            session->signalingConnected = true;
            session->signalingStatus = 0;
            (void)CaptureEventTargetLocked(session, nullptr, target);
        }
        DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, 0, L"Guest connection setup completed.");
        return 0;
    });
}

int32_t OrvexGuestWebRtc_DisconnectSignaling(OrvexGuestWebRtcSession session)
{
    return Guarded(L"Guest connection settings could not be cleared.", [&] {
        return RaiseSessionChange(session, false, ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, L"Guest connection disconnected.",
                                  [](SessionContext& s) {
                                      s.signalingConnected = false;
                                      s.signalingText.clear();
                                      s.signalingThirdText.clear();
                                      s.signalingStatus = 0;
                                  });
    });
}

int32_t OrvexGuestWebRtc_DestroySession(OrvexGuestWebRtcSession handle)
{
    return Guarded(L"Guest media resources could not be prepared for shutdown.", [&]() -> std::int32_t {
        std::lock_guard shutdown(Engine().shutdownMutex);
        std::shared_ptr<EventCallbackSlot> slot;
        std::vector<std::shared_ptr<PeerContext>> peers;
        {
            std::lock_guard lock(Engine().stateMutex);
            SessionContext* session = ResolveSession(handle);
            if (session == nullptr)
            {
                return -4;
            }
            slot = session->slot;
            session->closing = true;
            session->started = false;
            session->signalingConnected = false;
            for (auto& [record, peer] : session->peers)
            {
                peer->closed = true;
                peers.push_back(peer);
            }
        }
        const std::int32_t closed = UpdateEventCallbackSlot(slot, nullptr, true);
        if (closed != 0)
        {
            return closed;
        }
        for (const auto& peer : peers)
        {
            DetachPeerWebRtc(peer);
        }
        std::unique_ptr<SessionContext> owned;
        {
            std::lock_guard lock(Engine().stateMutex);
            SessionContext* session = ResolveSession(handle);
            if (session == nullptr)
            {
                return -4;
            }
            for (auto& [record, peer] : session->peers)
            {
                peer->tag = 0;
                peer->session = nullptr;
                Engine().peers.erase(record);
            }
            session->tag = 0;
            auto found = Engine().sessions.find(session);
            owned = std::move(found->second);
            Engine().sessions.erase(found);
        }
        owned.reset();
        return 0;
    });
}

int32_t OrvexGuestWebRtc_QuerySessionState(OrvexGuestWebRtcSession handle, OrvexGuestWebRtcSessionState* state)
{
    if (state == nullptr)
    {
        SetLastErrorMessage(L"QuerySessionState requires a snapshot output.");
        return -2;
    }
    std::lock_guard lock(Engine().stateMutex);
    SessionContext* session = ResolveSession(handle);
    if (session == nullptr)
    {
        return -4;
    }
    if (!ValidateSize(state->size, sizeof(OrvexGuestWebRtcSessionState), L"Session state snapshot"))
    {
        return -2;
    }
    state->sessionId = session->id;
    state->started = session->started ? 1 : 0;
    state->signalingConnected = session->signalingConnected ? 1 : 0;
    state->peerCount = static_cast<std::int32_t>(session->peers.size());
    state->signalingStatus = session->signalingStatus;
    CopyToRecord(L"Guest media engine is available.", state->statusText, 512);
    return 0;
}

int32_t OrvexGuestWebRtc_GetDiagnosticsSnapshot(OrvexGuestWebRtcSession handle, uint16_t* buffer, int32_t capacity)
{
    return Guarded(L"Guest media diagnostics could not be written.", [&]() -> std::int32_t {
        std::lock_guard lock(Engine().stateMutex);
        SessionContext* session = ResolveSession(handle);
        if (session == nullptr)
        {
            return -4;
        }
        const std::wstring text =
            L"Orvex guest media diagnostics: linked=true; SDK=official-google-webrtc-source; browserDependency=false; "
            L"sessionStarted=" +
            Bool(session->started) + L"; peers=" + Decimal(session->peers.size()) + L"; pendingPeers=" +
            Decimal(session->pendingPeers) + L"; globalPeers=" + Decimal(Engine().peers.size()) +
            L"; globalPendingPeers=" + Decimal(Engine().pendingPeerCreations) + L"; maximumPeers=" +
            std::to_wstring(session->maximumPeers) + L"; signalingConnected=" + Bool(session->signalingConnected) + L".";
        return WriteText(text, buffer, capacity);
    });
}

int32_t OrvexGuestWebRtc_SetEventCallback(OrvexGuestWebRtcSession handle, OrvexGuestWebRtcEventCallback callback,
                                          void* userData)
{
    return Guarded(L"Media event routing is still completing.", [&]() -> std::int32_t {
        std::shared_ptr<EventCallbackSlot> slot;
        {
            std::lock_guard lock(Engine().stateMutex);
            SessionContext* session = ResolveSession(handle);
            if (session == nullptr)
            {
                return -4;
            }
            if (callback != nullptr && session->closing)
            {
                return -4;
            }
            slot = session->slot;
        }
        std::shared_ptr<EventCallbackRegistration> registration;
        if (callback != nullptr)
        {
            registration = std::make_shared<EventCallbackRegistration>();
            registration->callback = callback;
            registration->userData = userData;
        }
        const std::int32_t result = UpdateEventCallbackSlot(slot, std::move(registration), false);
        if (result != 0)
        {
            SetLastErrorMessage(L"Media event routing is still completing.");
        }
        return result;
    });
}

} // extern "C"
