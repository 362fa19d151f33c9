#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The identities the runtime's publisher and the camera extension daemon share: the
// device UIDs, the ids of each device's output (camera client) and sink (publisher)
// streams, the device names, the bundle identifier and the daemon's service name.
namespace Orvex::Platform::Camera
{

inline constexpr std::size_t kVirtualCameraCount = 8;

// Every id is an upper-case UUID text on one shared prefix; the last four digits are
// 000n for the device, 100n for its output stream and 200n for its sink stream.
inline constexpr std::string_view kIdentityPrefix = "4F525658-5643-414D-4558-54454E53";

extern const std::array<std::string_view, kVirtualCameraCount> kDeviceUids;
extern const std::array<std::string_view, kVirtualCameraCount> kSourceStreamUids;
extern const std::array<std::string_view, kVirtualCameraCount> kSinkStreamUids;
extern const std::array<std::string_view, kVirtualCameraCount> kVirtualCameraNamesUtf8;

// The bundle identifier, which is also the error domain and the prefix of queue labels.
inline constexpr std::string_view kBundleIdentifier = "org.orvex.camera-extension";
inline constexpr std::string_view kProviderName = "Orvex Camera Extension Provider";
inline constexpr std::string_view kProviderManufacturer = "OrvexStudio";
inline constexpr std::string_view kDeviceModel = "Orvex Camera Extension";
inline constexpr std::string_view kDaemonProgramName = "orvex-camera-extension";
inline constexpr std::string_view kPlaceholderFileName = "OrvexVirtualCameraPlaceholder.png";

// The table row of a slot: slots 0 and 1 give row 0, a slot above 8 gives row 7.
std::size_t VirtualCameraRow(std::int64_t slot) noexcept;

// The PipeWire node name of slot 1..8 (clamped as the row is): "orvex-virtual-camera-<n>".
std::string VirtualCameraNodeName(std::int64_t slot);

// The local IPC service name the daemon listens under for this user: the local IPC
// prefix, then "camera-extension." and the effective uid. The environment variable
// ORVEX_CAMERA_EXTENSION_SCOPE (letters, digits and hyphens, at most 32) appends "."
// and its value, so that several private camera sessions of one user (tests running
// side by side, each with its own PipeWire) do not meet; the daemon a publisher starts
// inherits it.
inline constexpr const char* kServiceScopeVariable = "ORVEX_CAMERA_EXTENSION_SCOPE";
std::wstring VirtualCameraServiceName();

} // namespace Orvex::Platform::Camera
