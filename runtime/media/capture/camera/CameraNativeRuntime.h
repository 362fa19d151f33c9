#pragma once

#include "orvex/camera/camera.h"
#include "runtime/media/MediaResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The runtime's handle on the camera capture library: finds and checks the library
// file below the payload root, loads it on first use, resolves every export and
// checks the version, and wraps each export in an operation with fixed messages.
// The binding has no lock: Load, Unload and destruction must be serialised by the
// owner against every other call; once loaded the wrappers only read the table.
namespace Orvex::Native::Media
{

struct CameraNativeDevice
{
    std::wstring uniqueId;
    std::wstring name;
    bool isAppleDeviceScreen = false;
};

struct CameraNativeCapabilityRecord
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pixelKind = 0;
    std::int32_t videoFormat = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t stride = 0;
    std::int32_t bottomUp = 0;
    std::int32_t formatIndex = 0;
    std::int64_t frameInterval100ns = 0;
    std::wstring fourCcText;
    std::wstring sourceText;
};

struct CameraNativeRuntimeProbe
{
    MediaResult result;
    std::filesystem::path modulePath;
    std::int32_t version = 0;
    std::wstring providerId;
    std::wstring displayName;
    std::wstring statusText;
};

// Returns true to give up before the library is asked.
using CameraCancelFunction = std::function<bool()>;

// "Orvex.Camera.Native" and the platform's module extension.
std::wstring CameraNativeModuleFileName();

// The library version whose record layouts this binding was written for.
inline constexpr std::int32_t CameraNativeSupportedVersion = 9;

// The maker of every result of a library call: 0 succeeds; 1 and -2 are "not found",
// -1, -6 and -7 an invalid argument, -5 cancelled, everything else a failure.
MediaResult CameraResult(std::int32_t code, std::wstring_view message, std::wstring_view detail);

// Succeeds when `path` is a regular file (or a link to one) named exactly
// CameraNativeModuleFileName() that this process can load.
MediaResult ValidateCameraNativeModule(const std::filesystem::path& path);

// `root` empty means the runtime payload root (unavailable when it cannot be named).
// `path` is set only on success.
MediaResult ResolveCameraNativeRuntimePath(const std::filesystem::path& root, std::filesystem::path& path);

class CameraNativeRuntime;
CameraNativeRuntimeProbe ProbeCameraNativeRuntime(const std::filesystem::path& path);

class CameraNativeRuntime
{
public:
    explicit CameraNativeRuntime(const std::filesystem::path& modulePath);
    ~CameraNativeRuntime();
    CameraNativeRuntime(CameraNativeRuntime&& other) noexcept;
    // Unloads the module this binding held before taking the other's.
    CameraNativeRuntime& operator=(CameraNativeRuntime&& other) noexcept;
    CameraNativeRuntime(const CameraNativeRuntime&) = delete;
    CameraNativeRuntime& operator=(const CameraNativeRuntime&) = delete;

    // Loads on first use; the probe does not unload afterwards.
    CameraNativeRuntimeProbe Probe();
    MediaResult Load();
    void Unload() noexcept;
    bool IsLoaded() const noexcept;
    // Empty for a moved-from binding.
    std::filesystem::path ModulePath() const;

    MediaResult EnumerateDevices(std::vector<CameraNativeDevice>& devices, const CameraCancelFunction& cancel = {});
    MediaResult EnumerateCapabilities(std::wstring_view deviceId,
                                      std::vector<CameraNativeCapabilityRecord>& capabilities,
                                      const CameraCancelFunction& cancel = {});
    MediaResult OpenVideoConfig(std::wstring_view deviceId, std::intptr_t value);
    MediaResult OpenCrossbarConfig(std::wstring_view deviceId, std::intptr_t value);

    MediaResult CreateSession(OrvexCameraNativeSession*& session);
    // Clears `session` only when the library destroyed it, so a refused destroy can be
    // retried.
    MediaResult DestroySession(OrvexCameraNativeSession*& session);
    MediaResult OpenSession(OrvexCameraNativeSession* session, std::wstring_view deviceId,
                            const OrvexCameraNativeRequest& request);
    MediaResult StartSession(OrvexCameraNativeSession* session);
    // Stop and close never load: on a binding that is not loaded they succeed.
    MediaResult StopSession(OrvexCameraNativeSession* session);
    MediaResult CloseSession(OrvexCameraNativeSession* session);
    MediaResult GetActiveFormat(OrvexCameraNativeSession* session, OrvexCameraNativeCapability& format);
    MediaResult SetGpuFrameCallback(OrvexCameraNativeSession* session, OrvexCameraNativeGpuFrameCallback callback,
                                    void* userData);
    MediaResult GetDiagnostics(OrvexCameraNativeSession* session, OrvexCameraNativeSessionDiagnostics& diagnostics);
    // The library's one process-wide log callback; null removes it. Loads on first use.
    MediaResult SetLogCallback(OrvexCameraLogCallback callback);

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

} // namespace Orvex::Native::Media
