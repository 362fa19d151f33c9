#pragma once

#include "runtime/guest/RemoteStreamSession.h"

#include <filesystem>

// Codec callbacks that refuse every coder, and the payload root of the built engine
// library, for remote stream attempts that never get as far as a peer's media.
namespace Orvex::Tests::Guest
{

inline int g_stubCodecUserData = 0;

inline int32_t StubCreateCodec(void*, const OrvexGuestWebRtcVideoCodecConfig*, void**) { return -99; }
inline int32_t StubUpdateRates(void*, void*, int32_t, int32_t) { return 0; }
inline int32_t StubEncode(void*, void*, const OrvexGuestWebRtcVideoFrameInfo*, uint32_t, int32_t,
                          OrvexGuestWebRtcEncodedFrameSink, void*)
{
    return -99;
}
inline void StubDestroy(void*, void*) {}
inline int32_t StubDecode(void*, void*, const OrvexGuestWebRtcEncodedVideoFrameInfo*, OrvexGuestWebRtcDecodedFrameSink,
                          void*)
{
    return -99;
}
inline int32_t StubFlush(void*, void*) { return 0; }

inline Orvex::Native::Guest::RemoteStreamConnectionConfig EngineConnectionConfig()
{
    Orvex::Native::Guest::RemoteStreamConnectionConfig config;
    // The test library lies at <root>/Tools/webrtc/runtime/x64/.
    config.payloadRoot = std::filesystem::path(ORVEX_TEST_GUEST_WEBRTC_LIBRARY)
                             .parent_path()
                             .parent_path()
                             .parent_path()
                             .parent_path()
                             .parent_path();
    config.hardwareVideo = OrvexGuestWebRtcHardwareVideoCallbacks{
        sizeof(OrvexGuestWebRtcHardwareVideoCallbacks), 0, &g_stubCodecUserData, &StubCreateCodec, &StubUpdateRates,
        &StubEncode, &StubDestroy, &StubCreateCodec, &StubDecode, &StubFlush, &StubDestroy};
    return config;
}

} // namespace Orvex::Tests::Guest
