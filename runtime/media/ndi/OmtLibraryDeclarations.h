/*
 * Fixes the binary contract with the media transport library: the records that cross the boundary,
 * the signatures of its entry points and the codes that tell frames apart. One MediaFrame record
 * serves video, audio and metadata in both directions, with the type field deciding which of the
 * other fields matter. The static assertions stop the build when a record drifts from the expected
 * layout. The function aliases describe pointers that are looked up by name at run time, so the
 * compiler cannot check them against the library.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The records and calls of the media transport library as this runtime uses them:
// declarations of our own, laid out as the library lays them out, so that the vendor's
// libomt.so can be dropped into Tools/omt. The stand-in library the tests load is built
// from the same declarations.
namespace Orvex::Native::Media::OmtLibrary
{

// Single bits, so they can be combined into the frameTypes mask of a receive call: 2 | 4 = 6 asks
// for video and audio. A frame's own type is compared with one of them.
inline constexpr std::int32_t kFrameMetadata = 1;
inline constexpr std::int32_t kFrameVideo = 2;
inline constexpr std::int32_t kFrameAudio = 4;

// The order and width of the fields are the contract. The reserved fields spell out the gaps:
// reserved0 fills bytes 4 to 7, so that the 64-bit timestamp starts at 8. For video and audio,
// data points to the payload; for metadata it points to the text.
struct MediaFrame
{
    std::int32_t type;
    std::int32_t reserved0;
    std::int64_t timestamp;
    std::uint32_t codec;
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
    std::int32_t flags;
    std::int32_t frameRateN;
    std::int32_t frameRateD;
    float aspectRatio;
    std::int32_t colorSpace;
    std::int32_t sampleRate;
    std::int32_t channels;
    std::int32_t samplesPerChannel;
    const void* data;
    std::int32_t dataLength;
    std::int32_t reserved1;
    std::uint8_t reserved2[16];
    const void* frameMetadata;
    std::int32_t frameMetadataLength;
    std::int32_t reserved3;
};
// These hold only with 8-byte pointers: data at 64 then ends at 72, where dataLength begins. A
// 32-bit build stops here.
static_assert(offsetof(MediaFrame, timestamp) == 8);
static_assert(offsetof(MediaFrame, codec) == 16);
static_assert(offsetof(MediaFrame, stride) == 28);
static_assert(offsetof(MediaFrame, aspectRatio) == 44);
static_assert(offsetof(MediaFrame, samplesPerChannel) == 60);
static_assert(offsetof(MediaFrame, data) == 64);
static_assert(offsetof(MediaFrame, dataLength) == 72);
static_assert(offsetof(MediaFrame, reserved2) == 80);
static_assert(offsetof(MediaFrame, frameMetadata) == 96);
static_assert(offsetof(MediaFrame, frameMetadataLength) == 104);

struct Tally
{
    std::int32_t first;
    std::int32_t second;
};

struct SenderInfo
{
    char productName[1024];
    char manufacturer[1024];
    char version[1024];
    char reserved[3072];
};
// Three texts of 1024 bytes plus 3072 reserved bytes.
static_assert(sizeof(SenderInfo) == 6144);

// 64-bit counters; the runtime keeps the 1st, 2nd, 5th, 6th, 7th, 8th and 9th.
struct Statistics
{
    std::int64_t counters[16];
};
// The library writes through a pointer to this record, so it must keep its full size of 16 × 8
// bytes even though some counters are not used.
static_assert(sizeof(Statistics) == 128);

using LoggingCallback = void (*)(const char* message);

extern "C"
{
    using DiscoveryGetAddresses = char** (*)(int* count);
    using ReceiveCreate = void* (*)(const char* address, int frameTypes, int preferredVideoFormat, int flags);
    using ReceiveDestroy = void (*)(void* receiver);
    using Receive = MediaFrame* (*)(void* receiver, int frameTypes, int timeoutMs);
    using ReceiveSend = int (*)(void* receiver, MediaFrame* frame);
    using ReceiveSetTally = void (*)(void* receiver, Tally* tally);
    using ReceiveGetTally = int (*)(void* receiver, int timeoutMs, Tally* tally);
    using ReceiveSetFlags = void (*)(void* receiver, int flags);
    using ReceiveSetSuggestedQuality = void (*)(void* receiver, int quality);
    using ReceiveGetSenderInformation = void (*)(void* receiver, SenderInfo* info);
    using ReceiveGetStatistics = void (*)(void* receiver, Statistics* statistics);
    using SendCreate = void* (*)(const char* name, int quality);
    using SendSetSenderInformation = void (*)(void* sender, SenderInfo* info);
    using SendAddConnectionMetadata = void (*)(void* sender, const char* metadata);
    using SendClearConnectionMetadata = void (*)(void* sender);
    using SendGetAddress = int (*)(void* sender, char* address, int capacity);
    using SendDestroy = void (*)(void* sender);
    using Send = int (*)(void* sender, MediaFrame* frame);
    using SendConnections = int (*)(void* sender);
    using SendReceive = MediaFrame* (*)(void* sender, int timeoutMs);
    using SendGetTally = int (*)(void* sender, int timeoutMs, Tally* tally);
    using SendGetStatistics = void (*)(void* sender, Statistics* statistics);
    using SetLoggingFilename = void (*)(const char* path);
    using SetLoggingCallback = void (*)(LoggingCallback callback);
    using SettingsGetString = int (*)(const char* name, char* value, int capacity);
    using SettingsSetString = void (*)(const char* name, const char* value);
    using SettingsGetInteger = int (*)(const char* name);
    using SettingsSetInteger = void (*)(const char* name, int value);
}

// Puts the first character into the lowest byte. The step through unsigned char keeps a character
// above 127 from spreading its sign bit over the higher bytes.
constexpr std::uint32_t FourCc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// Comes to 0x31415046, which lies in little-endian memory as the bytes F, P, A, 1.
inline constexpr std::uint32_t kPlanarFloatAudio = FourCc('F', 'P', 'A', '1');

} // namespace Orvex::Native::Media::OmtLibrary
