#pragma once

#include "platform-linux/camera/VirtualCameraFormats.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The messages between the runtime's publisher and the camera extension daemon. Each
// message is one local IPC send (at most 64 KiB), little-endian, starting with its
// type; a frame may carry the memfd descriptor of its surface, which goes once per
// surface and connection. Requests are answered in order by one reply each; scheduled
// output notices come from the daemon at any time.
namespace Orvex::Platform::Camera
{

enum class CameraMessageType : std::uint32_t
{
    ListDevices = 1,
    GetStreamProperties = 2,
    SetStreamProperties = 3,
    AuthorizeSink = 4,
    StartSink = 5,
    StopSink = 6,
    Frame = 7,
    ScheduledOutput = 8,
    StopDaemon = 9,
    Reply = 0x100,
};

// The two streams of a device.
enum class CameraStreamKind : std::uint32_t
{
    Output = 0,
    Sink = 1,
};

// Reply codes: 0 success, 1 the invalid format error, 2 refused (a second publisher),
// 3 a malformed or unknown request.
inline constexpr std::int32_t kCameraReplySucceeded = 0;
inline constexpr std::int32_t kCameraReplyInvalidFormat = kInvalidFormatErrorCode;
inline constexpr std::int32_t kCameraReplyRefused = 2;
inline constexpr std::int32_t kCameraReplyMalformed = 3;

struct CameraDeviceEntry
{
    std::string uid;
    std::string name;
    std::string outputStreamId;
    std::string sinkStreamId;
};

struct CameraStreamProperties
{
    std::int32_t activeFormatIndex = 0;
    CameraTime frameDuration = kInitialFrameDuration;
    CameraTime maximumFrameDuration = kMaximumFrameDuration;
    // The output stream: a camera client is streaming from it.
    bool consumerAttached = false;
    // The sink stream's four properties.
    std::uint32_t sinkBufferQueueSize = 1;
    std::uint32_t sinkBuffersRequiredForStartup = 1;
    std::uint32_t sinkBufferUnderrunCount = 0;
    std::uint32_t sinkEndOfData = 0;
};

struct CameraRequest
{
    CameraMessageType type = CameraMessageType::ListDevices;
    // Slot 1..8 of the device (requests about a device).
    std::uint32_t slot = 0;
    CameraStreamKind stream = CameraStreamKind::Output;
    // SetStreamProperties.
    std::optional<std::int64_t> activeFormatIndex;
    std::optional<CameraTime> frameDuration;
};

struct CameraFrame
{
    std::uint32_t slot = 0;
    // The surface's id in the publisher; its descriptor comes with its first frame.
    std::uint32_t surfaceId = 0;
    bool carriesDescriptor = false;
    std::uint64_t sequence = 0;
    std::uint64_t publicationValue = 0;
    std::int64_t presentationNanoseconds = 0;
    std::int64_t durationNanoseconds = 0;
};

struct CameraScheduledOutput
{
    std::uint32_t slot = 0;
    std::uint64_t sequence = 0;
    std::uint64_t hostTimeNanoseconds = 0;
};

struct CameraReply
{
    CameraMessageType request = CameraMessageType::ListDevices;
    std::int32_t code = kCameraReplySucceeded;
    std::string text;
    std::vector<CameraDeviceEntry> devices;
    CameraStreamProperties properties;
};

std::vector<std::uint8_t> EncodeCameraRequest(const CameraRequest& request);
std::vector<std::uint8_t> EncodeCameraFrame(const CameraFrame& frame);
std::vector<std::uint8_t> EncodeCameraScheduledOutput(const CameraScheduledOutput& notice);
std::vector<std::uint8_t> EncodeCameraReply(const CameraReply& reply);

// The type of a received message; empty when it is too short.
std::optional<CameraMessageType> PeekCameraMessageType(std::span<const std::uint8_t> bytes) noexcept;
// Each decoder refuses a message of another type, a short one or one with bytes left over.
bool DecodeCameraRequest(std::span<const std::uint8_t> bytes, CameraRequest& request);
bool DecodeCameraFrame(std::span<const std::uint8_t> bytes, CameraFrame& frame);
bool DecodeCameraScheduledOutput(std::span<const std::uint8_t> bytes, CameraScheduledOutput& notice);
bool DecodeCameraReply(std::span<const std::uint8_t> bytes, CameraReply& reply);

} // namespace Orvex::Platform::Camera
