#pragma once

#include "runtime/core/domain/OutputProfileRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// One way to reach one streaming platform. `id` is what an output profile stores as
// its broadcast provider subtype.
struct BroadcastProviderOptionRecord
{
    std::wstring id;
    std::wstring display_name;
    // Lower-case family key shared by every row of one platform.
    std::wstring family;
    std::wstring platform_name;
    OutputStreamingProtocol protocol = OutputStreamingProtocol::Rtmp;
    // Reached through a connected broadcast account.
    bool requires_account = false;
    // An account row whose ingest address and stream key the user still types.
    bool manual_ingest = false;
    // One-sentence encoder guidance of the family.
    std::wstring guidance;

    bool operator==(const BroadcastProviderOptionRecord&) const = default;
};

struct BroadcastProviderEndpointRecord
{
    std::wstring provider_id;
    std::wstring endpoint_id;
    std::wstring display_name;
    // Empty for a custom endpoint.
    std::wstring url;
    bool is_default = false;
    bool is_custom = false;

    bool operator==(const BroadcastProviderEndpointRecord&) const = default;
};

// Starting values of one provider family. A limit of 0 means none is stated.
struct ProviderGuidance
{
    std::uint32_t keyframe_interval_seconds = 2;
    std::uint32_t max_video_bitrate_kbps = 0;
    std::uint32_t max_audio_bitrate_kbps = 0;
    // Kept for reference only; no rule consults it.
    std::uint32_t max_frame_rate = 0;
    std::uint32_t max_long_edge_pixels = 0;
    bool allows_portrait = true;
    // Video bitrates of 60 fps qualities for the SD, HD and 4K size classes.
    std::array<std::uint32_t, 3> sixty_fps_video_bitrate_kbps{};

    bool operator==(const ProviderGuidance&) const = default;
};

// All 103 provider rows in catalog order (a copy of the once-built table).
std::vector<BroadcastProviderOptionRecord> BuildBroadcastProviderCatalog();
// The once-built table itself, for lookups that need no copy.
const std::vector<BroadcastProviderOptionRecord>& BroadcastProviderCatalog() noexcept;

// The first row whose id equals `id` ignoring case; null for none or an empty id.
const BroadcastProviderOptionRecord*
FindBroadcastProviderOption(const std::vector<BroadcastProviderOptionRecord>& providers, std::wstring_view id);

// Plain RTMP rows other than "CustomRtmp" may be upgraded to RTMPS by an rtmps:// address.
bool BroadcastProviderAllowsRtmpsUpgrade(const BroadcastProviderOptionRecord& provider) noexcept;

// The named ingest endpoints and one custom-address endpoint per provider that takes a
// typed address; built afresh on every call.
std::vector<BroadcastProviderEndpointRecord> BuildBroadcastProviderEndpointCatalog();

// Whether `family` is, exactly, the family of some catalog row.
bool IsKnownBroadcastRenderProfileFamily(std::wstring_view family);

// The guidance of a family (exact comparison); families without their own entry get
// the default: keyframe 2 s and no limits.
ProviderGuidance GuidanceForFamily(std::wstring_view family);

// `text` lowered character by character with the simple Unicode lower-case mapping;
// the key form of every case-insensitive lookup of the catalogs.
std::wstring CaseInsensitiveKey(std::wstring_view text);

} // namespace Orvex::Native::Core
