#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string>
#include <vector>

// How every media source family describes the provider behind it, and the two forms
// the source provider framework understands: a catalog entry and capability bits.
namespace Orvex::Native::Media
{

// Families of media providers; 0 is none.
enum class MediaProviderKind : std::uint32_t
{
    None = 0,
    FilePlayback = 1,
    Image = 2,
    Text = 3, // text and dynamic text
    DisplayCapture = 4,
    WindowCapture = 5,
    AudioCapture = 6,
    Camera = 7,
    GameCapture = 8,
    NdiInput = 9,
    SrtInput = 10,
    Solid = 11,
    Gradient = 12,
    ImageSequence = 13,
    ImageSlideShow = 14,
    OmtInput = 15,
    RistInput = 16,
    Noise = 17,
    Draw = 18,
    SceneZoom = 19,
};

// Media capability bits: 1 video, 2 audio; 8, 16 and 32 have runtime counterparts, 4 and
// 64 and above stay within the media area.
inline constexpr std::uint32_t kMediaProviderVideo = 1;
inline constexpr std::uint32_t kMediaProviderAudio = 2;

struct MediaProviderDescriptor
{
    std::wstring providerKey;
    std::wstring displayName;
    std::wstring sourceTypeName;
    MediaProviderKind providerKind = MediaProviderKind::None;
    std::uint32_t sourceTypeValue = 0;
    std::uint32_t capabilities = 0;
    MediaQueuePolicy queuePolicy;
    std::int32_t reserved = 0;
    // In delivery order; at least one.
    std::vector<MediaTrackDescriptor> tracks;
};

// Bits 0 and 1 stay; bits 3, 4 and 5 become runtime bits 2, 3 and 4; the rest drop.
constexpr std::uint32_t ToRuntimeSourceProviderCapabilities(std::uint32_t mediaCapabilities) noexcept
{
    return (mediaCapabilities & 3u) | ((mediaCapabilities >> 1) & 28u);
}

// Key, names, type, runtime capabilities and queue depths, with "media.providerKind"
// (the kind as Int64) as the first default setting; callers append their own defaults.
Runtime::Providers::SourceProviderCatalogEntry BuildSourceProviderCatalogEntry(const MediaProviderDescriptor& descriptor);

// The first failing rule decides (code InvalidArgument): key, kind, source type (0 only
// for the file playback form "Video"/"Video"/1), capabilities, queue policy, tracks.
MediaResult ValidateMediaProviderDescriptor(const MediaProviderDescriptor& descriptor);

} // namespace Orvex::Native::Media
