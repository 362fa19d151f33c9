#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Orvex::Native::Core
{

// The numeric kind of a source. The values are stored in workspaces and databases and
// are not contiguous; any number without an enumerator is an unknown type.
enum class SourceType : std::uint32_t
{
    Video = 0,
    Image = 1,
    Camera = 2,
    DisplayCapture = 3,
    WindowCapture = 4,
    Browser = 5,
    AudioInput = 6,
    AudioOutput = 7,
    TextGdi = 8,
    DynamicText = 9,
    Solid = 12,
    Scene = 14,
    Group = 15,
    GuestMedia = 16,
    MotionTemplate = 20,
    Replay = 21,
    GameCapture = 22,
    ImageSlideShow = 23,
    ImageSequence = 24,
    DynamicCameraGrid = 25,
    PlatformChat = 26,
    NdiInput = 31,
    SrtInput = 32,
    InstantReplay = 33,
    Subtitle = 34,
    Audio = 35,
    RemoteCamera = 37,
    RemoteAudio = 38,
    RemoteScreen = 39,
    Gradient = 40,
    Ptz = 41,
    OmtInput = 42,
    RistInput = 45,
    HttpInput = 46,
    HttpsInput = 47,
    HlsInput = 48,
    RtspInput = 49,
    RtmpInput = 50,
    RtmpsInput = 51,
    RtmptInput = 52,
    RtmptsInput = 53,
    RtmpeInput = 54,
    RtmpteInput = 55,
    RtpInput = 56,
    SrtpInput = 57,
    UdpInput = 58,
    UdpLiteInput = 59,
    TcpInput = 60,
    TlsInput = 61,
    DtlsInput = 62,
    MmshInput = 63,
    MmstInput = 64,
    FtpInput = 65,
    SftpInput = 66,
    GopherInput = 67,
    GophersInput = 68,
    IpfsInput = 69,
    IpnsInput = 70,
    SapInput = 71,
    SdpInput = 72,
    ZmqInput = 73,
    DashInput = 74,
    Noise = 75,
    Draw = 76,
    SceneZoom = 77,
    ApplicationAudioCapture = 78,
    AppleDeviceScreen = 79,
    Presentation = 80,
    DynamicMedia = 81,
    LiveChatSource = 82,
    OBrowserCapture = 83,
    DynamicGuestScreen = 84,
    VirtualSet = 85,
    Multilayer = 86,
    Widget = 87,
    QrCode = 88,
    PdfDocument = 89,
};

// True when a stored source type number is `type`.
constexpr bool IsSourceType(std::uint32_t value, SourceType type) noexcept
{
    return value == static_cast<std::uint32_t>(type);
}

// One row of the fixed source type table. The texts point at string literals, so a
// row stays valid for the life of the process and may be copied freely.
struct SourceTypeMetadataRecord
{
    SourceType value = SourceType::Video;
    // The type name requests use ("Video", "SrtInput"), unique in the table.
    std::wstring_view name;
    // Execution lane; "L-CORE" marks the kinds the engine's own renderer composes.
    std::wstring_view lane;
    std::wstring_view workerGroup;
    // Empty for the lanes "L-MEDIA-CAPTURE", "L-CORE" and "L-INTEGRATIONS".
    std::wstring_view dependencyDomain;
};

// The engine's fixed vocabulary of source kinds: one immutable table of 77 rows and
// lookups over it. Nothing allocates or fails, and every member may be called from any
// thread at any time, including during static initialization and at process exit.
struct SourceTypeRegistry
{
    // The whole table in its fixed order (LiveChatSource first, ApplicationAudioCapture
    // last), which is not the order of the values.
    static std::span<const SourceTypeMetadataRecord> All() noexcept;

    // Exact comparison: case-sensitive, no trimming. Null when no row matches.
    static const SourceTypeMetadataRecord* FindByName(std::wstring_view name) noexcept;
    static const SourceTypeMetadataRecord* FindByValue(SourceType value) noexcept;
    static const SourceTypeMetadataRecord* FindByValue(std::uint32_t value) noexcept
    {
        return FindByValue(static_cast<SourceType>(value));
    }

    // For a known value exactly one of these two is true; for an unknown value both are
    // false.
    static bool IsProviderBacked(SourceType value) noexcept;
    static bool IsCoreComposed(SourceType value) noexcept;

    // Every known kind except Replay may carry per-scene-item properties.
    static bool SupportsPrivateProperties(SourceType value) noexcept;

    // Whether a newly placed item of this kind takes the source's natural size. Decided
    // by the value alone, so unknown values answer false.
    static bool UsesNaturalSizePlacement(SourceType value) noexcept;

    static bool IsProviderBacked(std::uint32_t value) noexcept
    {
        return IsProviderBacked(static_cast<SourceType>(value));
    }
    static bool IsCoreComposed(std::uint32_t value) noexcept { return IsCoreComposed(static_cast<SourceType>(value)); }
    static bool SupportsPrivateProperties(std::uint32_t value) noexcept
    {
        return SupportsPrivateProperties(static_cast<SourceType>(value));
    }
    static bool UsesNaturalSizePlacement(std::uint32_t value) noexcept
    {
        return UsesNaturalSizePlacement(static_cast<SourceType>(value));
    }
};

} // namespace Orvex::Native::Core
