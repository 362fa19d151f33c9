/*
 * Answers what kind of source a name or stored number denotes and what the engine may do with it.
 * One constant-initialized table holds the fixed texts of each kind, and the Find functions scan
 * it row by row and hand back pointers into it. The lane and private-property questions build on
 * the lookup by value, so a number without a row gets false from them. Natural-size placement is
 * the exception: it tests the raw number and never touches the table. Nothing here writes shared
 * state, so calls need no order or locking.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <array>

namespace Orvex::Native::Core
{
namespace
{

// The lane checks compare with this text by content, so a row counts as core-composed only when
// its lane is spelled exactly like this. Four rows carry it: Scene, Group, VirtualSet and
// Multilayer. Changing the text here but not in those rows would turn all four into
// provider-backed kinds.
constexpr std::wstring_view CoreLane = L"L-CORE";

// Table order is part of the contract: the settings catalog and the host's list of
// source types follow it.
constinit const std::array<SourceTypeMetadataRecord, 77> SourceTypeTable{{
    {SourceType::LiveChatSource, L"LiveChatSource", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::Presentation, L"Presentation", L"L-BROWSER", L"B1-BROWSER", L"D-BROWSER"},
    {SourceType::Video, L"Video", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Image, L"Image", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::PdfDocument, L"PdfDocument", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::QrCode, L"QrCode", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::Camera, L"Camera", L"L-CAMERA-CAPTURE", L"C1-CAMERA", L"D-CAMERA"},
    {SourceType::AppleDeviceScreen, L"AppleDeviceScreen", L"L-CAMERA-CAPTURE", L"C1-CAMERA", L"D-CAMERA"},
    {SourceType::DisplayCapture, L"DisplayCapture", L"L-MEDIA-CAPTURE", L"C1-BASE-CAPTURE", L""},
    {SourceType::WindowCapture, L"WindowCapture", L"L-MEDIA-CAPTURE", L"C1-BASE-CAPTURE", L""},
    {SourceType::OBrowserCapture, L"OBrowserCapture", L"L-BROWSER", L"B1-BROWSER", L"D-BROWSER"},
    {SourceType::Browser, L"Browser", L"L-BROWSER", L"B1-BROWSER", L"D-BROWSER"},
    {SourceType::AudioInput, L"AudioInput", L"L-MEDIA-CAPTURE", L"C1-BASE-CAPTURE", L""},
    {SourceType::AudioOutput, L"AudioOutput", L"L-MEDIA-CAPTURE", L"C1-BASE-CAPTURE", L""},
    {SourceType::TextGdi, L"TextGdi", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::DynamicText, L"DynamicText", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::DynamicMedia, L"DynamicMedia", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Solid, L"Solid", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Scene, L"Scene", L"L-CORE", L"E1", L""},
    {SourceType::Group, L"Group", L"L-CORE", L"E1", L""},
    {SourceType::VirtualSet, L"VirtualSet", L"L-CORE", L"E1", L""},
    {SourceType::Multilayer, L"Multilayer", L"L-CORE", L"E1", L""},
    {SourceType::GuestMedia, L"GuestMedia", L"L-GUEST", L"W1-GUEST", L"D-GUEST"},
    {SourceType::DynamicGuestScreen, L"DynamicGuestScreen", L"L-GUEST", L"W1-GUEST", L"D-GUEST"},
    {SourceType::MotionTemplate, L"MotionTemplate", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::Widget, L"Widget", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::Replay, L"Replay", L"L-REPLAY", L"R0", L"D-MEDIA"},
    {SourceType::GameCapture, L"GameCapture", L"L-GAME-CAPTURE", L"C1-GAME", L"D-GAME"},
    {SourceType::ImageSlideShow, L"ImageSlideShow", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::ImageSequence, L"ImageSequence", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::DynamicCameraGrid, L"DynamicCameraGrid", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::PlatformChat, L"PlatformChat", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::NdiInput, L"NdiInput", L"L-MEDIA-NDI", L"N1-NDI", L"D-NDI"},
    {SourceType::SrtInput, L"SrtInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::InstantReplay, L"InstantReplay", L"L-REPLAY", L"R0", L"D-MEDIA"},
    {SourceType::Subtitle, L"Subtitle", L"L-MOTION", L"MT1-MOTION", L"D-MOTION"},
    {SourceType::Audio, L"Audio", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RemoteCamera, L"RemoteCamera", L"L-GUEST", L"W1-GUEST", L"D-GUEST"},
    {SourceType::RemoteAudio, L"RemoteAudio", L"L-GUEST", L"W1-GUEST", L"D-GUEST"},
    {SourceType::RemoteScreen, L"RemoteScreen", L"L-GUEST", L"W1-GUEST", L"D-GUEST"},
    {SourceType::Gradient, L"Gradient", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Ptz, L"Ptz", L"L-INTEGRATIONS", L"I1-INTEGRATIONS", L""},
    {SourceType::OmtInput, L"OmtInput", L"L-MEDIA-OMT", L"N1-OMT", L"D-OMT"},
    {SourceType::RistInput, L"RistInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::HttpInput, L"HttpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::HttpsInput, L"HttpsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::HlsInput, L"HlsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtspInput, L"RtspInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmpInput, L"RtmpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmpsInput, L"RtmpsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmptInput, L"RtmptInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmptsInput, L"RtmptsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmpeInput, L"RtmpeInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtmpteInput, L"RtmpteInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::RtpInput, L"RtpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::SrtpInput, L"SrtpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::UdpInput, L"UdpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::UdpLiteInput, L"UdpLiteInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::TcpInput, L"TcpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::TlsInput, L"TlsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::DtlsInput, L"DtlsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::MmshInput, L"MmshInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::MmstInput, L"MmstInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::FtpInput, L"FtpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::SftpInput, L"SftpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::GopherInput, L"GopherInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::GophersInput, L"GophersInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::IpfsInput, L"IpfsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::IpnsInput, L"IpnsInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::SapInput, L"SapInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::SdpInput, L"SdpInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::ZmqInput, L"ZmqInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::DashInput, L"DashInput", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Noise, L"Noise", L"L-MEDIA-DECODE", L"M1-MEDIA", L"D-MEDIA"},
    {SourceType::Draw, L"Draw", L"L-GRAPHICS", L"G1-GRAPHICS", L"D-GRAPHICS"},
    {SourceType::SceneZoom, L"SceneZoom", L"L-GRAPHICS", L"G1-GRAPHICS", L"D-GRAPHICS"},
    {SourceType::ApplicationAudioCapture, L"ApplicationAudioCapture", L"L-MEDIA-CAPTURE", L"C1-BASE-CAPTURE", L""},
}};

} // namespace

// The span views the static array itself, so nothing is copied. The array size must match the
// rows: a row added without raising 77 does not compile, while a size raised without a new row
// leaves a trailing record with the value Video and empty texts.
std::span<const SourceTypeMetadataRecord> SourceTypeRegistry::All() noexcept
{
    return SourceTypeTable;
}

// Walks the table from the top and returns the first match. An empty name gives null, because no
// row has an empty name.
const SourceTypeMetadataRecord* SourceTypeRegistry::FindByName(std::wstring_view name) noexcept
{
    for (const SourceTypeMetadataRecord& row : SourceTypeTable)
    {
        if (row.name == name)
        {
            // The address points into the static table, so callers may keep it and must not free
            // it. The loop has to bind rows by reference; a copied row would leave this pointer
            // dangling.
            return &row;
        }
    }
    return nullptr;
}

// A stored number cast to the enum may have no enumerator, for example 10 or 13. The scan then
// finds nothing and callers get null, so they must check before reading the row. The value cannot
// serve as an index: Video is 0 but sits in the third row.
const SourceTypeMetadataRecord* SourceTypeRegistry::FindByValue(SourceType value) noexcept
{
    for (const SourceTypeMetadataRecord& row : SourceTypeTable)
    {
        if (row.value == value)
        {
            return &row;
        }
    }
    return nullptr;
}

// Counts every lane other than the core one as provider-backed, so a kind added with a new lane
// text is covered without a change here. Camera gives true, Scene gives false.
bool SourceTypeRegistry::IsProviderBacked(SourceType value) noexcept
{
    const SourceTypeMetadataRecord* row = FindByValue(value);
    // The null test has to come first: it makes an unknown value false and keeps the lane from
    // being read through a null pointer.
    return row != nullptr && row->lane != CoreLane;
}

bool SourceTypeRegistry::IsCoreComposed(SourceType value) noexcept
{
    const SourceTypeMetadataRecord* row = FindByValue(value);
    // Not the plain negation of IsProviderBacked: 10 has no row, and negating would report that
    // unknown number as core-composed.
    return row != nullptr && row->lane == CoreLane;
}

bool SourceTypeRegistry::SupportsPrivateProperties(SourceType value) noexcept
{
    // Replay is turned away although it has a row. InstantReplay is a separate kind on the same
    // lane and passes.
    return value != SourceType::Replay && FindByValue(value) != nullptr;
}

bool SourceTypeRegistry::UsesNaturalSizePlacement(SourceType value) noexcept
{
    const auto number = static_cast<std::uint32_t>(value);
    // Values 0 to 8 run from Video to TextGdi, and the single numbers are Solid, Scene, Group,
    // GameCapture, ImageSlideShow and Audio. DynamicText (9) and DynamicMedia (81) fall just
    // outside the ranges and give false. The literals are not tied to the enumerators, so a new
    // kind answers false until its number is added here.
    return number <= 8 || number == 12 || number == 14 || number == 15 || number == 22 || number == 23 ||
           number == 35 || (number >= 78 && number <= 80) || (number >= 82 && number <= 86);
}

} // namespace Orvex::Native::Core
