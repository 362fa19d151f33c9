#pragma once

#include "orvex/runtime/gpu_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The message format between the runtime and a browser host process: a 24-byte
// header in front of every message, then the payload of its type. Integers are
// little-endian, texts UTF-16 code units with even byte counts and no terminator.
// Both ends build and check messages through this header, so the rules live once.
namespace Orvex::Native::Browser
{

inline constexpr std::uint32_t kBrowserIpcHeaderSize = 24;
// "OBRI" in this byte order.
inline constexpr std::uint32_t kBrowserIpcMagic = 0x4952424Fu;
inline constexpr std::uint16_t kBrowserIpcVersion = 9;
inline constexpr std::uint32_t kBrowserIpcMaxPayload = 64u * 1024u * 1024u;
inline constexpr std::size_t kBrowserIpcMaxHandles = 4;

enum class BrowserIpcMessageType : std::uint16_t
{
    Ready = 1,
    Status = 2,
    GpuTextureFrame = 3,
    AudioBlock = 4,
    Reserved = 5,
    Control = 6,
    FrameAcknowledgement = 7,
    NavigationState = 8,
    WorkspaceState = 9,
    CursorState = 10,
};

enum class BrowserIpcControlKind : std::uint32_t
{
    Reload = 1,
    Navigate = 2,
    PointerMove = 3,
    PointerDown = 4,
    PointerUp = 5,
    PointerWheel = 6,
    KeyDown = 7,
    KeyUp = 8,
    Text = 9,
    Shutdown = 10,
    Focus = 11,
    Resize = 12,
    SetFrameRate = 13,
    ApplyCss = 14,
    DispatchEvent = 15,
    GoBack = 16,
    GoForward = 17,
    StopLoading = 18,
    SetZoom = 19,
    Workspace = 20,
    AttachSession = 21,
};

// Ready capabilities: bit 1 means the host takes the Shutdown command.
inline constexpr std::uint32_t kBrowserIpcCapabilityShutdown = 0x2u;
inline constexpr std::uint32_t kBrowserIpcHostCapabilities = 0x3u;

// Pointer, focus and wheel flags of control records.
inline constexpr std::uint32_t kBrowserPointerLeftButton = 0x100u;
inline constexpr std::uint32_t kBrowserPointerRightButton = 0x200u;
inline constexpr std::uint32_t kBrowserPointerMiddleButton = 0x400u;
inline constexpr std::uint32_t kBrowserPointerDoubleClick = 0x800u;
inline constexpr std::uint32_t kBrowserPointerLeftView = 0x1000u;
inline constexpr std::uint32_t kBrowserFocusLost = 0x2000u;
inline constexpr std::uint32_t kBrowserWheelHorizontal = 0x4000u;
inline constexpr std::uint32_t kBrowserPointerTabDrag = 0x8000u;

// Navigation flags.
inline constexpr std::uint32_t kBrowserNavigationCanGoBack = 0x1u;
inline constexpr std::uint32_t kBrowserNavigationCanGoForward = 0x2u;
inline constexpr std::uint32_t kBrowserNavigationLoading = 0x4u;
inline constexpr std::uint32_t kBrowserNavigationMainPageLoaded = 0x8u;

struct BrowserIpcMessageHeader
{
    std::uint32_t headerSize = kBrowserIpcHeaderSize;
    std::uint32_t magic = kBrowserIpcMagic;
    std::uint16_t version = kBrowserIpcVersion;
    std::uint16_t type = 0;
    std::uint32_t payloadLength = 0;
    std::uint64_t sequence = 0;
};

struct BrowserIpcReadyPayload
{
    std::uint32_t recordSize = 24;
    std::uint32_t hostProcessId = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::uint32_t capabilities = 0;
};

// Followed by the message text and then the detail text.
struct BrowserIpcStatusPayload
{
    std::uint32_t recordSize = 20;
    std::int32_t code = 0;
    std::uint32_t nativeCode = 0;
    std::uint32_t messageBytes = 0;
    std::uint32_t detailBytes = 0;
};

struct BrowserIpcRegion
{
    std::uint64_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline constexpr std::size_t kBrowserIpcMaxRegions = 100;

struct BrowserIpcGpuFramePayload
{
    std::int32_t tab = 0;
    std::uint32_t active = 0;
    std::uint32_t recordSize = 2792;
    std::uint32_t handleCount = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reserved0 = 0;
    OrvexGpuTextureResource resource{};
    OrvexGpuSynchronizationPoint synchronization{};
    std::int64_t presentationTimeNanoseconds = 0;
    std::int64_t durationNanoseconds = 0;
    std::uint64_t frameSequence = 0;
    std::uint8_t reserved1[16]{};
    std::uint32_t regionsEnabled = 0;
    std::uint32_t regionCount = 0;
    BrowserIpcRegion regions[kBrowserIpcMaxRegions]{};
};

// Followed by `dataBytes` of samples.
struct BrowserIpcAudioPayload
{
    std::uint32_t recordSize = 96;
    std::int32_t tab = 0;
    std::uint32_t active = 0;
    std::uint32_t sampleFormat = 0;
    std::uint32_t speakerLayout = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t reserved0 = 0;
    std::uint64_t frameCount = 0;
    std::int64_t presentationTimeNanoseconds = 0;
    std::int64_t durationNanoseconds = 0;
    std::uint64_t blockSequence = 0;
    std::uint64_t reserved1 = 0;
    std::uint32_t timeOrigin = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t timeTag = 0;
    std::uint32_t nominalBlockFrames = 0;
    std::uint32_t dataBytes = 0;
    std::uint32_t reserved3 = 0;
};

// Followed by `textBytes` of text.
struct BrowserIpcControlPayload
{
    std::uint32_t recordSize = 44;
    std::uint32_t kind = 0;
    std::uint32_t flags = 0;
    std::uint32_t textBytes = 0;
    std::int32_t firstValue = 0;
    std::int32_t secondValue = 0;
    std::int32_t thirdValue = 0;
    std::uint32_t keyCode = 0;
    std::uint32_t nativeKeyCode = 0;
    std::uint32_t character = 0;
    std::uint32_t modifiers = 0;
};

struct BrowserIpcFrameAckPayload
{
    std::uint32_t recordSize = 16;
    std::uint32_t admission = 0;
    std::uint64_t frameSequence = 0;
};

// Followed by `urlBytes` of the address.
struct BrowserIpcNavigationPayload
{
    std::uint32_t recordSize = 16;
    std::uint32_t flags = 0;
    std::uint32_t urlBytes = 0;
    std::uint32_t zoomPercent = 100;
};

#define ORVEX_BROWSER_IPC_OFFSET(record, field, offset) static_assert(offsetof(record, field) == (offset))
static_assert(sizeof(BrowserIpcMessageHeader) == 24);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcMessageHeader, magic, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcMessageHeader, version, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcMessageHeader, type, 10);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcMessageHeader, payloadLength, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcMessageHeader, sequence, 16);
static_assert(sizeof(BrowserIpcReadyPayload) == 24);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcReadyPayload, hostProcessId, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcReadyPayload, width, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcReadyPayload, height, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcReadyPayload, frameRate, 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcReadyPayload, capabilities, 20);
static_assert(sizeof(BrowserIpcStatusPayload) == 20);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcStatusPayload, code, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcStatusPayload, nativeCode, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcStatusPayload, messageBytes, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcStatusPayload, detailBytes, 16);
static_assert(sizeof(BrowserIpcRegion) == 24);
static_assert(sizeof(OrvexGpuTextureResource) == 264 && sizeof(OrvexGpuSynchronizationPoint) == 48);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, handle, 16);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, deviceIdentity, 32);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, ownerProcessId, 64);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, planeCount, 80);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, planes, 96);
ORVEX_BROWSER_IPC_OFFSET(OrvexGpuTextureResource, flags, 256);
static_assert(sizeof(BrowserIpcGpuFramePayload) == 2792);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, active, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, recordSize, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, handleCount, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, pixelFormat, 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, width, 20);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, height, 24);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, resource, 32);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, synchronization, 296);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, presentationTimeNanoseconds, 344);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, durationNanoseconds, 352);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, frameSequence, 360);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, reserved1, 368);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, regionsEnabled, 384);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, regionCount, 388);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcGpuFramePayload, regions, 392);
static_assert(sizeof(BrowserIpcAudioPayload) == 96);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, tab, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, sampleFormat, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, speakerLayout, 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, sampleRate, 20);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, channelCount, 24);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, frameCount, 32);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, presentationTimeNanoseconds, 40);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, durationNanoseconds, 48);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, blockSequence, 56);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, timeOrigin, 72);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, timeTag, 80);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, nominalBlockFrames, 84);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcAudioPayload, dataBytes, 88);
static_assert(sizeof(BrowserIpcControlPayload) == 44);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, kind, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, flags, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, textBytes, 12);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, firstValue, 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, secondValue, 20);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, thirdValue, 24);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, keyCode, 28);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, nativeKeyCode, 32);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, character, 36);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcControlPayload, modifiers, 40);
static_assert(sizeof(BrowserIpcFrameAckPayload) == 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcFrameAckPayload, admission, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcFrameAckPayload, frameSequence, 8);
static_assert(sizeof(BrowserIpcNavigationPayload) == 16);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcNavigationPayload, flags, 4);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcNavigationPayload, urlBytes, 8);
ORVEX_BROWSER_IPC_OFFSET(BrowserIpcNavigationPayload, zoomPercent, 12);
#undef ORVEX_BROWSER_IPC_OFFSET

// Largest text of a control command: 44 + text bytes stays within the payload bound.
inline constexpr std::size_t kBrowserIpcMaxControlTextBytes = kBrowserIpcMaxPayload - sizeof(BrowserIpcControlPayload);
inline constexpr std::size_t kBrowserIpcMaxNavigationUrlBytes = 32768;
inline constexpr std::size_t kBrowserIpcMaxJsonTextBytes = 1048576;
// Limit of workspace and attach texts in characters.
inline constexpr std::size_t kBrowserIpcMaxCommandTextCharacters = 131072;
inline constexpr std::uint32_t kBrowserIpcMaxWorkspaceCommand = 34;

// Records travel as their bytes (the wire and the machine are both little-endian).
template <typename Record> void AppendRecord(std::vector<std::uint8_t>& out, const Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + sizeof(Record));
}

// The record at the front of `bytes`; false when fewer bytes are there.
template <typename Record> bool ReadRecord(std::span<const std::uint8_t> bytes, Record& record) noexcept
{
    static_assert(std::is_trivially_copyable_v<Record>);
    if (bytes.size() < sizeof(Record))
    {
        return false;
    }
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return true;
}

BrowserIpcMessageHeader MakeBrowserIpcHeader(BrowserIpcMessageType type, std::uint32_t payloadLength,
                                             std::uint64_t sequence) noexcept;

// Size, magic, version and the payload bound.
bool IsValidBrowserIpcHeader(const BrowserIpcMessageHeader& header) noexcept;

// Wide text as UTF-16 code units appended to `out`; false (nothing appended) for text
// that is not Unicode.
bool AppendWireText(std::vector<std::uint8_t>& out, std::wstring_view text);
// The UTF-16 byte count of `text`, or SIZE_MAX for text that is not Unicode.
std::size_t WireTextBytes(std::wstring_view text) noexcept;
// UTF-16 bytes as wide text; false for an odd count or an unpaired surrogate.
bool ReadWireText(std::span<const std::uint8_t> bytes, std::wstring& out);

// A control message's payload: the record with its record size and text bytes set,
// then the text. False for text that is not Unicode.
bool EncodeControlPayload(const BrowserIpcControlPayload& record, std::wstring_view text,
                          std::vector<std::uint8_t>& out);

struct BrowserIpcControl
{
    BrowserIpcControlPayload record;
    std::wstring text;
};

// The host's check of a control payload: record size 44, length 44 + text bytes, even
// text bytes and a text that decodes.
bool DecodeControlPayload(std::span<const std::uint8_t> payload, BrowserIpcControl& out);

enum class BrowserIpcStatusCheck
{
    Valid,
    // Shorter than the record (the text lengths cannot even be read).
    TooShort,
    // Record size, odd or mismatched text lengths, or texts that do not decode.
    Malformed,
};

struct BrowserIpcStatus
{
    std::int32_t code = 0;
    std::uint32_t nativeCode = 0;
    std::wstring message;
    std::wstring detail;
};

bool EncodeStatusPayload(std::int32_t code, std::uint32_t nativeCode, std::wstring_view message,
                         std::wstring_view detail, std::vector<std::uint8_t>& out);
BrowserIpcStatusCheck DecodeStatusPayload(std::span<const std::uint8_t> payload, BrowserIpcStatus& out);

// The regions a frame may carry for a picture of width x height: at most
// kBrowserIpcMaxRegions, each with a non-zero id used once and a non-empty rectangle
// inside the picture.
bool IsValidBrowserIpcRegionLayout(std::span<const BrowserIpcRegion> regions, std::uint32_t width,
                                   std::uint32_t height) noexcept;

// Bytes per sample of an audio sample format 1 to 6; 0 for any other value.
std::uint32_t BrowserAudioBytesPerSample(std::uint32_t sampleFormat) noexcept;
// Format, layout and channel count agree, the block is single-plane, and the frame
// count and data bytes are not 0.
bool IsAcceptedBrowserAudioFormat(const BrowserIpcAudioPayload& record) noexcept;

// The whole navigation check: record size, flags, zoom range and an even URL length
// within the bound that matches the payload.
bool DecodeNavigationPayload(std::span<const std::uint8_t> payload, BrowserIpcNavigationPayload& record,
                             std::wstring& url);
bool EncodeNavigationPayload(std::uint32_t flags, std::uint32_t zoomPercent, std::wstring_view url,
                             std::vector<std::uint8_t>& out);

// The host's check of an acknowledgement payload (its pending sequence is its own).
bool DecodeFrameAckPayload(std::span<const std::uint8_t> payload, BrowserIpcFrameAckPayload& record) noexcept;

// The runtime's form of an accepted cursor text.
std::wstring WrapBrowserCursorText(std::uint64_t serial, std::wstring_view cursorJson);
inline constexpr std::wstring_view kBrowserIdleCursorText =
    L"{\"serial\":0,\"cursor\":{\"tab\":0,\"shape\":\"arrow\"}}";

} // namespace Orvex::Native::Browser
