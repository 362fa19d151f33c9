#pragma once

// One audio control request as the session takes it: the exported record's fields with
// its texts already converted, and the property set of one input with its elements.

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// One input send to a bus as the host wrote it; checked by the operation.
struct AudioInputBusSendElement
{
    std::uint32_t size = 0;
    std::uint32_t bus = 0;
    float gain = 0.0f;
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    std::uint32_t enabled = 0;
    std::uint32_t muted = 0;
    std::uint32_t solo = 0;
    std::uint32_t reserved = 0;
};

// One input route to a monitor as the host wrote it; checked by the operation.
struct AudioInputMonitorRouteElement
{
    std::uint32_t size = 0;
    std::uint32_t monitor = 0;
    float gain = 0.0f;
    float balance = 0.0f;
    std::uint32_t enabled = 0;
    std::uint32_t muted = 0;
    std::uint32_t solo = 0;
    std::uint32_t reserved = 0;
    std::uint32_t mutedBeforeSolo = 0;
};

struct AudioInputPropertiesRequest
{
    // False when the record's size, counts or element pointers were out of contract;
    // the elements are then not read.
    bool wellFormed = false;
    double volume = 0.0;
    double balance = 0.0;
    std::int32_t syncOffsetMilliseconds = 0;
    std::uint32_t channelMode = 0;
    std::uint32_t muted = 0;
    std::uint32_t reserved = 0;
    std::uint32_t criticalScope = 0;
    std::vector<AudioInputBusSendElement> sends;
    std::vector<AudioInputMonitorRouteElement> monitors;
};

inline constexpr std::uint32_t kAudioControlFirstOperation = 1;
inline constexpr std::uint32_t kAudioControlLastOperation = 20;

struct AudioControlRequest
{
    std::uint32_t operation = 0;
    // The input id; for the bus and monitor operations the expected active collection;
    // for the scene mute toggle the scene id.
    std::wstring targetId;
    std::uint32_t bus = 0;
    double value = 0.0;
    std::int64_t syncOffsetFrames = 0;
    // Raw: any value but 0 is true, and the scene fade option checks it is 0 or 1.
    std::uint32_t muted = 0;
    bool enabled = false;
    std::uint32_t channelMode = 0;
    std::uint32_t monitor = 0;
    double leftGain = 0.0;
    double rightGain = 0.0;
    double monitorBalance = 0.0;
    bool solo = false;
    // The name; the layout id of the scene mute toggle.
    std::wstring name;
    std::wstring displayCode;
    std::wstring outputDeviceId;
    std::wstring monitorIdText;
    std::uint32_t flags = 0;
    // Read by the input properties operation only.
    AudioInputPropertiesRequest properties;
};

} // namespace Orvex::Native::Runtime
