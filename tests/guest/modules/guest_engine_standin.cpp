// A guest engine library that reports another interface version or lacks the screen
// track export: the binding must refuse it and unload it again.
#include <cstdint>

#ifndef STANDIN_ABI_VERSION
// The build may define another value, so this source can also produce a library that differs only
// in the absent export.
#define STANDIN_ABI_VERSION 0x30001
#endif

// C linkage keeps the names unmangled so they can be looked up as written, and default visibility
// exports them even when the build hides symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Internal linkage keeps this helper out of the exported names.
int32_t Zero()
{
    return 0;
}
} // namespace

// The one export with a meaningful result: the version a caller compares.
STANDIN_EXPORT int32_t OrvexGuestWebRtc_GetAbiVersion()
{
    return STANDIN_ABI_VERSION;
}

// The stubs take no parameters. They exist to be found by name, not to do work.
#define STANDIN_FUNCTION(name) STANDIN_EXPORT int32_t name() { return Zero(); }
// Apart from SetScreenTrack these stubs are unconditional, so builds differ only in the version
// and that name.
STANDIN_FUNCTION(OrvexGuestWebRtc_GetVersion)
STANDIN_FUNCTION(OrvexGuestWebRtc_GetLastError)
STANDIN_FUNCTION(OrvexGuestWebRtc_SetLogCallback)
STANDIN_FUNCTION(OrvexGuestWebRtc_SetEventCallback)
STANDIN_FUNCTION(OrvexGuestWebRtc_ConfigureHardwareVideo)
STANDIN_FUNCTION(OrvexGuestWebRtc_Initialize)
STANDIN_FUNCTION(OrvexGuestWebRtc_Shutdown)
STANDIN_FUNCTION(OrvexGuestWebRtc_CreateSession)
STANDIN_FUNCTION(OrvexGuestWebRtc_DestroySession)
STANDIN_FUNCTION(OrvexGuestWebRtc_StartSession)
STANDIN_FUNCTION(OrvexGuestWebRtc_StopSession)
STANDIN_FUNCTION(OrvexGuestWebRtc_CreatePeer)
STANDIN_FUNCTION(OrvexGuestWebRtc_DestroyPeer)
STANDIN_FUNCTION(OrvexGuestWebRtc_ClosePeer)
STANDIN_FUNCTION(OrvexGuestWebRtc_RequestPeerCancellation)
STANDIN_FUNCTION(OrvexGuestWebRtc_SetPeerMediaPolicy)
STANDIN_FUNCTION(OrvexGuestWebRtc_SetRemoteDescription)
STANDIN_FUNCTION(OrvexGuestWebRtc_CreateLocalAnswer)
STANDIN_FUNCTION(OrvexGuestWebRtc_AddRemoteIceCandidate)
STANDIN_FUNCTION(OrvexGuestWebRtc_QuerySessionState)
STANDIN_FUNCTION(OrvexGuestWebRtc_QueryPeerState)
#ifndef STANDIN_WITHOUT_SCREEN_TRACK
STANDIN_FUNCTION(OrvexGuestWebRtc_SetScreenTrack)
#endif
STANDIN_FUNCTION(OrvexGuestWebRtc_SendDataMessage)
STANDIN_FUNCTION(OrvexGuestWebRtc_SendDataChannelCommand)
STANDIN_FUNCTION(OrvexGuestWebRtc_SendPeerVideoFrame)
STANDIN_FUNCTION(OrvexGuestWebRtc_SendPeerAudioFrame)
STANDIN_FUNCTION(OrvexGuestWebRtc_SetSessionCapacity)
