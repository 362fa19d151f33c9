#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "runtime/guest/GuestResult.h"

#include <filesystem>
#include <memory>

// The runtime's binding of the guest WebRTC library: one loaded, configured and
// initialized engine per process, shared by every user (guest rooms, remote streams),
// shut down and unloaded after the last one lets go. The library is opened by path
// (local symbols, immediate binding) and never linked.
namespace Orvex::Native::Guest
{

class WebRtcEngine
{
public:
    // The bound exports, in the order they are resolved.
    struct Functions
    {
        decltype(&OrvexGuestWebRtc_GetAbiVersion) getAbiVersion = nullptr;
        decltype(&OrvexGuestWebRtc_GetVersion) getVersion = nullptr;
        decltype(&OrvexGuestWebRtc_GetLastError) getLastError = nullptr;
        decltype(&OrvexGuestWebRtc_SetLogCallback) setLogCallback = nullptr;
        decltype(&OrvexGuestWebRtc_SetEventCallback) setEventCallback = nullptr;
        decltype(&OrvexGuestWebRtc_ConfigureHardwareVideo) configureHardwareVideo = nullptr;
        decltype(&OrvexGuestWebRtc_Initialize) initialize = nullptr;
        decltype(&OrvexGuestWebRtc_Shutdown) shutdown = nullptr;
        decltype(&OrvexGuestWebRtc_CreateSession) createSession = nullptr;
        decltype(&OrvexGuestWebRtc_DestroySession) destroySession = nullptr;
        decltype(&OrvexGuestWebRtc_StartSession) startSession = nullptr;
        decltype(&OrvexGuestWebRtc_StopSession) stopSession = nullptr;
        decltype(&OrvexGuestWebRtc_CreatePeer) createPeer = nullptr;
        decltype(&OrvexGuestWebRtc_DestroyPeer) destroyPeer = nullptr;
        decltype(&OrvexGuestWebRtc_ClosePeer) closePeer = nullptr;
        decltype(&OrvexGuestWebRtc_RequestPeerCancellation) requestPeerCancellation = nullptr;
        decltype(&OrvexGuestWebRtc_SetPeerMediaPolicy) setPeerMediaPolicy = nullptr;
        decltype(&OrvexGuestWebRtc_SetRemoteDescription) setRemoteDescription = nullptr;
        decltype(&OrvexGuestWebRtc_CreateLocalAnswer) createLocalAnswer = nullptr;
        decltype(&OrvexGuestWebRtc_AddRemoteIceCandidate) addRemoteIceCandidate = nullptr;
        decltype(&OrvexGuestWebRtc_QuerySessionState) querySessionState = nullptr;
        decltype(&OrvexGuestWebRtc_QueryPeerState) queryPeerState = nullptr;
        decltype(&OrvexGuestWebRtc_SetScreenTrack) setScreenTrack = nullptr;
        decltype(&OrvexGuestWebRtc_SendDataMessage) sendDataMessage = nullptr;
        decltype(&OrvexGuestWebRtc_SendDataChannelCommand) sendDataChannelCommand = nullptr;
        decltype(&OrvexGuestWebRtc_SendPeerVideoFrame) sendPeerVideoFrame = nullptr;
        decltype(&OrvexGuestWebRtc_SendPeerAudioFrame) sendPeerAudioFrame = nullptr;
        decltype(&OrvexGuestWebRtc_SetSessionCapacity) setSessionCapacity = nullptr;
    };

    // The process's engine, opened from `libraryPath` with `callbacks` when there is
    // none; refused when one is open from another path or with other callbacks.
    // `engine` is emptied first and filled only on success.
    static GuestResult Acquire(const std::filesystem::path& libraryPath,
                               const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                               std::shared_ptr<WebRtcEngine>& engine);

    ~WebRtcEngine();
    WebRtcEngine(const WebRtcEngine&) = delete;
    WebRtcEngine& operator=(const WebRtcEngine&) = delete;

    const Functions& Api() const noexcept { return functions_; }
    const std::filesystem::path& LibraryPath() const noexcept { return libraryPath_; }

private:
    WebRtcEngine() = default;
    GuestResult Open(const std::filesystem::path& libraryPath, const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks);
    // Shuts the engine down (ending the process when it refuses) and unloads it.
    void Close() noexcept;
    static void Release(WebRtcEngine* engine) noexcept;

    Functions functions_;
    void* module_ = nullptr;
    bool initialized_ = false;
    std::filesystem::path libraryPath_;
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks_{};
};

// <payload root>/Tools/webrtc/runtime/<architecture>/Orvex.Guest.WebRtc.Native<extension>.
std::filesystem::path DefaultGuestWebRtcLibraryPath();

} // namespace Orvex::Native::Guest
