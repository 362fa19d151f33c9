// The exported C interface of Orvex.Camera.Native.

#include "orvex/camera/camera.h"

#include "camera/src/CameraDevices.h"
#include "camera/src/CameraText.h"
#include "camera/src/NativeCameraSession.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Orvex::Native::Camera
{
namespace
{

// One callback for the whole library. It is atomic because it can be replaced on one thread while
// another is logging.
std::atomic<OrvexCameraLogCallback> g_logCallback{nullptr};

// Both fields have to be clear. A null pointer with a count, or a pointer with a zero count, is
// treated as filled and refused.
template <class Snapshot> bool Empty(const Snapshot& snapshot) noexcept
{
    return snapshot.items == nullptr && snapshot.count == 0;
}

// Resetting both fields after the free makes a second call harmless, since free accepts null. The
// failure path of an enumeration relies on this, as it may dispose a snapshot that was never
// filled.
template <class Snapshot> void Dispose(Snapshot* snapshot) noexcept
{
    if (snapshot == nullptr)
    {
        return;
    }
    std::free(snapshot->items);
    snapshot->items = nullptr;
    snapshot->count = 0;
}

// Copies the records into one block the matching dispose export frees.
template <class Snapshot, class Record>
std::int32_t Publish(Snapshot& snapshot, const std::vector<Record>& records) noexcept
{
    // The enumeration exports have already tested this before querying devices, so the branch is
    // reached only if the snapshot was filled in the meantime.
    if (!Empty(snapshot))
    {
        Dispose(&snapshot);
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    // The limit also bounds the multiplication below: 16384 device records of 1540 bytes are
    // 25,231,360 bytes, far from overflowing a 64-bit size.
    if (records.size() > kMaximumListCount)
    {
        return ORVEX_CAMERA_NOT_SUPPORTED;
    }
    // Answered before the allocation because malloc(0) may return null, which would be reported as
    // running out of memory. The snapshot stays at null and 0.
    if (records.empty())
    {
        return ORVEX_CAMERA_OK;
    }
    auto* items = static_cast<Record*>(std::malloc(records.size() * sizeof(Record)));
    if (items == nullptr)
    {
        return ORVEX_CAMERA_OUT_OF_MEMORY;
    }
    // A byte copy is enough because the records are plain C structs. Any record type used here has
    // to stay trivially copyable, since the dispose side frees the block without running
    // destructors.
    std::memcpy(items, records.data(), records.size() * sizeof(Record));
    snapshot.items = items;
    snapshot.count = records.size();
    return ORVEX_CAMERA_OK;
}

// Every export runs its body through one of these: nothing thrown below leaves the
// library. Running out of memory answers -100 (and is logged nowhere: logging could
// need memory too); anything else answers `failure`, the export's own refusal.
template <class Body> std::int32_t GuardCode(std::int32_t failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return ORVEX_CAMERA_OUT_OF_MEMORY;
    }
    catch (...)
    {
        // A std::length_error from a container arrives here too, as it is not derived from
        // std::bad_alloc.
        return failure;
    }
}

template <class Body> void GuardVoid(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
        // The exports without a result only store or free; there is nothing to answer.
    }
}

// An enumeration that fails after its argument checks leaves the snapshot empty.
template <class Snapshot, class Body> std::int32_t GuardEnumeration(Snapshot& snapshot, Body&& body) noexcept
{
    const std::int32_t result = GuardCode(ORVEX_CAMERA_REFUSED, std::forward<Body>(body));
    // GuardCode has already turned exceptions into codes, so this one test covers both a returned
    // failure and a thrown one.
    if (result != ORVEX_CAMERA_OK)
    {
        Dispose(&snapshot);
    }
    return result;
}

} // namespace

// Sends a message with the library's source name; nothing while no callback is set.
void Log(std::int32_t level, const char16_t* message) noexcept
{
    // Loads the pointer once, so the test and the call use the same value even if the callback is
    // cleared in between. It follows that a replaced callback can still be running just after the
    // setter returns.
    if (const OrvexCameraLogCallback callback = g_logCallback.load(std::memory_order_acquire))
    {
        callback(level, u"Orvex.Camera.Native", message);
    }
}

} // namespace Orvex::Native::Camera

namespace Camera = Orvex::Native::Camera;

ORVEX_CAMERA_API int32_t orvex_camera_native_version(void)
{
    return ORVEX_CAMERA_NATIVE_VERSION;
}

ORVEX_CAMERA_API void orvex_camera_set_log_callback(OrvexCameraLogCallback callback)
{
    // The release store pairs with the acquire load in Log, so whatever the caller prepared before
    // setting the callback is visible to the thread that calls it.
    Camera::GuardVoid([&] { Camera::g_logCallback.store(callback, std::memory_order_release); });
}

ORVEX_CAMERA_API int32_t orvex_camera_provider_factory_create_default(OrvexCameraNativeProviderDescriptor* descriptor)
{
    if (descriptor == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED,
                             [&]
                             {
                                 // Clears the texts as well, so everything beyond each copied text
                                 // is zero, as the interface promises.
                                 std::memset(descriptor, 0, sizeof(*descriptor));
                                 descriptor->version = ORVEX_CAMERA_NATIVE_VERSION;
                                 Camera::CopyAbi(descriptor->providerId, u"orvex-camera-native");
                                 Camera::CopyAbi(descriptor->displayName, u"Orvex Native Camera");
                                 Camera::CopyAbi(descriptor->statusText, u"Camera ready.");
                                 return ORVEX_CAMERA_OK;
                             });
}

ORVEX_CAMERA_API int32_t orvex_camera_enumerate_devices(OrvexCameraNativeDeviceSnapshot* snapshot)
{
    // This check must stay outside GuardEnumeration: inside, its failure would dispose the
    // snapshot and free items the caller still holds.
    if (snapshot == nullptr || !Camera::Empty(*snapshot))
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardEnumeration(*snapshot,
                                    [&]
                                    {
                                        // The temporary backend pointer lives until this statement
                                        // ends, which is long enough because the returned devices
                                        // hold only strings.
                                        const std::vector<Camera::CameraDevice> devices =
                                            Camera::CameraDevices(*Camera::ActiveBackend());
                                        // Publish tests the same limit, but here an oversized list
                                        // is refused before its records of 1540 bytes each are
                                        // built.
                                        if (devices.size() > Camera::kMaximumListCount)
                                        {
                                            return ORVEX_CAMERA_NOT_SUPPORTED;
                                        }
                                        // The vector value-initializes its elements, so the
                                        // records start out zeroed and the arrays hold nothing
                                        // undefined beyond the copied texts.
                                        std::vector<OrvexCameraNativeDeviceInfo> records(devices.size());
                                        for (std::size_t i = 0; i < devices.size(); ++i)
                                        {
                                            Camera::CopyAbi(records[i].uniqueId, devices[i].uniqueId);
                                            Camera::CopyAbi(records[i].localizedName, devices[i].localizedName);
                                            records[i].isAppleDeviceScreen = 0;
                                        }
                                        return Camera::Publish(*snapshot, records);
                                    });
}

ORVEX_CAMERA_API void orvex_camera_device_snapshot_dispose(OrvexCameraNativeDeviceSnapshot* snapshot)
{
    Camera::GuardVoid([&] { Camera::Dispose(snapshot); });
}

ORVEX_CAMERA_API int32_t orvex_camera_enumerate_formats(const OrvexCameraChar16* uniqueId,
                                                        OrvexCameraNativeCapabilitySnapshot* snapshot)
{
    // The null test has to come before the read of the first code unit.
    if (uniqueId == nullptr || *uniqueId == u'\0' || snapshot == nullptr || !Camera::Empty(*snapshot))
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardEnumeration(*snapshot,
                                    [&]
                                    {
                                        // Held for the whole body because the node below is opened
                                        // through it. Locals are destroyed in reverse order, so
                                        // the node goes before this reference to the backend.
                                        const std::shared_ptr<Camera::V4l2Backend> backend = Camera::ActiveBackend();
                                        const std::optional<Camera::CameraDevice> device =
                                            Camera::FindCameraDevice(*backend, *Camera::StringFromAbi(uniqueId));
                                        if (!device)
                                        {
                                            return ORVEX_CAMERA_DEVICE_NOT_FOUND;
                                        }
                                        std::unique_ptr<Camera::V4l2Device> node;
                                        // The device may have been unplugged since the lookup, so
                                        // a failed open gives the same answer as an unknown id.
                                        if (backend->Open(device->node, Camera::V4l2OpenPurpose::Query, node) != 0)
                                        {
                                            return ORVEX_CAMERA_DEVICE_NOT_FOUND;
                                        }
                                        return Camera::Publish(
                                            *snapshot, Camera::EnumerateCapabilities(Camera::DeviceFormats(*node)));
                                    });
}

ORVEX_CAMERA_API void orvex_camera_capability_snapshot_dispose(OrvexCameraNativeCapabilitySnapshot* snapshot)
{
    Camera::GuardVoid([&] { Camera::Dispose(snapshot); });
}

// Completes the type the header only declares. It stands outside the namespace because the C
// typedef names a global struct.
struct OrvexCameraNativeSession
{
    Camera::NativeCameraSession session;
};

ORVEX_CAMERA_API int32_t orvex_camera_session_create(OrvexCameraNativeSession** session)
{
    if (session == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    *session = nullptr;
    // The caller's handle is already null at this point, so a constructor that throws leaves null
    // behind together with the error code.
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED,
                             [&]
                             {
                                 *session = new OrvexCameraNativeSession();
                                 return ORVEX_CAMERA_OK;
                             });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_destroy(OrvexCameraNativeSession* session)
{
    // Unlike the other session exports, null succeeds here, in the way free accepts it, which
    // keeps a caller's cleanup simple.
    if (session == nullptr)
    {
        return ORVEX_CAMERA_OK;
    }
    return Camera::GuardCode(
        ORVEX_CAMERA_REFUSED,
        [&]
        {
            // If closing fails, nothing is freed and the caller can try to destroy the session
            // again.
            if (const int32_t closed = session->session.Close(); closed != ORVEX_CAMERA_OK)
            {
                return closed;
            }
            std::int32_t owner = 1;
            // Deletes only when the caller's reference is the last one. With a count of 1 the
            // exchange sets 0 and goes on; with 2 it changes nothing and the session stays
            // allocated, though already closed. The strong form is needed because a spurious
            // failure would be reported as a refusal.
            if (!session->session.references.compare_exchange_strong(owner, 0, std::memory_order_acq_rel))
            {
                return ORVEX_CAMERA_REFUSED;
            }
            delete session;
            return ORVEX_CAMERA_OK;
        });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_open(OrvexCameraNativeSession* session, const OrvexCameraChar16* uniqueId,
                                                   const OrvexCameraNativeRequest* request)
{
    if (session == nullptr || uniqueId == nullptr || request == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    const int32_t result =
        Camera::GuardCode(ORVEX_CAMERA_REFUSED, [&] { return session->session.Open(uniqueId, *request); });
    // Logged outside the guard with a fixed text, whatever the code was. Null arguments have
    // returned earlier and are not logged.
    if (result != ORVEX_CAMERA_OK)
    {
        Camera::Log(2, u"Camera could not be opened.");
    }
    return result;
}

ORVEX_CAMERA_API int32_t orvex_camera_session_start(OrvexCameraNativeSession* session)
{
    if (session == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED, [&] { return session->session.Start(); });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_stop(OrvexCameraNativeSession* session)
{
    if (session == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED, [&] { return session->session.Stop(); });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_close(OrvexCameraNativeSession* session)
{
    if (session == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    // Destroy calls Close again, so Close has to answer OK for a session that is already closed;
    // otherwise a caller that closes first could not free it.
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED, [&] { return session->session.Close(); });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_get_active_format(OrvexCameraNativeSession* session,
                                                                OrvexCameraNativeCapability* format)
{
    if (session == nullptr || format == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    // The session answers with a bool; false becomes the not-open code, and the diagnostics export
    // below does the same.
    return Camera::GuardCode(
        ORVEX_CAMERA_REFUSED,
        [&] { return session->session.ActiveFormat(*format) ? ORVEX_CAMERA_OK : ORVEX_CAMERA_NOT_OPEN; });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_set_gpu_frame_callback(OrvexCameraNativeSession* session,
                                                                     OrvexCameraNativeGpuFrameCallback callback,
                                                                     void* userData)
{
    if (session == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardCode(ORVEX_CAMERA_REFUSED,
                             [&]
                             {
                                 // A null callback is passed on rather than refused. The pointer
                                 // and its user data go in one call, so they are handed over as a
                                 // pair.
                                 session->session.SetGpuFrameCallback(callback, userData);
                                 return ORVEX_CAMERA_OK;
                             });
}

ORVEX_CAMERA_API int32_t orvex_camera_session_get_diagnostics(OrvexCameraNativeSession* session,
                                                              OrvexCameraNativeSessionDiagnostics* diagnostics)
{
    if (session == nullptr || diagnostics == nullptr)
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    return Camera::GuardCode(
        ORVEX_CAMERA_REFUSED,
        [&] { return session->session.Diagnostics(*diagnostics) ? ORVEX_CAMERA_OK : ORVEX_CAMERA_NOT_OPEN; });
}

// Exists so that resolving every export by name succeeds. The arguments are not looked at, so even
// a null id gets -7 rather than -1.
ORVEX_CAMERA_API int32_t orvex_camera_open_video_config(const OrvexCameraChar16*, intptr_t)
{
    return ORVEX_CAMERA_NOT_SUPPORTED;
}

ORVEX_CAMERA_API int32_t orvex_camera_open_crossbar_config(const OrvexCameraChar16*, intptr_t)
{
    return ORVEX_CAMERA_NOT_SUPPORTED;
}
