// A stand-in camera library: the library's exports with behaviour chosen at build
// time, for the cases the real library cannot be made to show.
#include "orvex/camera/camera.h"

#include <cstdlib>
#include <cstring>

#ifndef STAND_IN_VERSION
// Reported both by the version export and in the provider descriptor, so one build setting changes
// the two together.
#define STAND_IN_VERSION 9
#endif
#ifndef STAND_IN_DESTROY_RESULT
// A build that defines this as non-zero gets a library whose sessions refuse to be destroyed.
#define STAND_IN_DESTROY_RESULT 0
#endif

// The type needs a body here so that session_create can hold a static instance. The other exports
// take the pointer without reading the marker.
struct OrvexCameraNativeSession
{
    int marker;
};

namespace
{

void CopyText(OrvexCameraChar16* target, const char* text)
{
    // There is no length check: the target must have room for the text and its terminator. Each
    // byte is widened to one 16-bit unit, which is right for the ASCII literals used here.
    while (*text != '\0')
    {
        *target++ = static_cast<OrvexCameraChar16>(*text++);
    }
    *target = 0;
}

} // namespace

ORVEX_CAMERA_API int32_t orvex_camera_native_version(void)
{
    return STAND_IN_VERSION;
}

ORVEX_CAMERA_API void orvex_camera_set_log_callback(OrvexCameraLogCallback) {}

ORVEX_CAMERA_API int32_t orvex_camera_provider_factory_create_default(OrvexCameraNativeProviderDescriptor* descriptor)
{
    descriptor->version = STAND_IN_VERSION;
    CopyText(descriptor->providerId, "stand-in");
    CopyText(descriptor->displayName, "Stand-in Camera");
    CopyText(descriptor->statusText, "Ready");
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_enumerate_devices(OrvexCameraNativeDeviceSnapshot* snapshot)
{
    // Zeroed memory leaves the fields that are not set below at zero or empty. The array belongs
    // to the snapshot until orvex_camera_device_snapshot_dispose frees it.
    snapshot->items = static_cast<OrvexCameraNativeDeviceInfo*>(std::calloc(1, sizeof(OrvexCameraNativeDeviceInfo)));
    snapshot->count = 1;
    CopyText(snapshot->items[0].uniqueId, "stand-in:1");
    CopyText(snapshot->items[0].localizedName, "Stand-in Camera");
    snapshot->items[0].isAppleDeviceScreen = 1;
    return 0;
}

ORVEX_CAMERA_API void orvex_camera_device_snapshot_dispose(OrvexCameraNativeDeviceSnapshot* snapshot)
{
    std::free(snapshot->items);
    // Clearing the pointer makes a second dispose harmless, since free accepts null.
    snapshot->items = nullptr;
    snapshot->count = 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_enumerate_formats(const OrvexCameraChar16*,
                                                        OrvexCameraNativeCapabilitySnapshot* snapshot)
{
    // A device without formats is reported as success with an empty list. Nothing is allocated, so
    // the matching dispose has nothing to free.
    snapshot->items = nullptr;
    snapshot->count = 0;
    return 0;
}

ORVEX_CAMERA_API void orvex_camera_capability_snapshot_dispose(OrvexCameraNativeCapabilitySnapshot* snapshot)
{
    snapshot->items = nullptr;
    snapshot->count = 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_create(OrvexCameraNativeSession** session)
{
    // Kept for the life of the process: a refused destroy must leave it usable.
    static OrvexCameraNativeSession instance{1};
    *session = &instance;
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_destroy(OrvexCameraNativeSession*)
{
    // Nothing is torn down whichever result is built in, and the session pointer stays valid after
    // a successful destroy too.
    return STAND_IN_DESTROY_RESULT;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_open(OrvexCameraNativeSession*, const OrvexCameraChar16*,
                                                   const OrvexCameraNativeRequest*)
{
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_start(OrvexCameraNativeSession*)
{
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_stop(OrvexCameraNativeSession*)
{
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_close(OrvexCameraNativeSession*)
{
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_get_active_format(OrvexCameraNativeSession*,
                                                                OrvexCameraNativeCapability* format)
{
    // Succeeds with an all-zero format, whether or not the session was opened or started.
    std::memset(format, 0, sizeof(*format));
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_set_gpu_frame_callback(OrvexCameraNativeSession*,
                                                                     OrvexCameraNativeGpuFrameCallback, void*)
{
    // The callback is accepted and dropped, so a started session delivers no frames.
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_get_diagnostics(OrvexCameraNativeSession*,
                                                              OrvexCameraNativeSessionDiagnostics* diagnostics)
{
    std::memset(diagnostics, 0, sizeof(*diagnostics));
    return 0;
}

ORVEX_CAMERA_API int32_t orvex_camera_open_video_config(const OrvexCameraChar16*, intptr_t)
{
    // Fails with the same code for any arguments, which gives callers a fixed native error to pass
    // on.
    return -7;
}

#ifndef STAND_IN_WITHOUT_CROSSBAR
// Defining STAND_IN_WITHOUT_CROSSBAR removes the export itself, so a loader that looks it up by
// name finds no symbol. That is a different case from the failing call here.
ORVEX_CAMERA_API int32_t orvex_camera_open_crossbar_config(const OrvexCameraChar16*, intptr_t)
{
    return -7;
}
#endif
