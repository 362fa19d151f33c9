#pragma once

#include "runtime/core/domain/DirectRenderSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

inline constexpr wchar_t kDefaultLayoutVideoPresetId[] = L"video-layout-hd30";
inline constexpr wchar_t kDefaultLayoutAudioPresetId[] = L"audio-default-aac-48khz-stereo-160k";
inline constexpr wchar_t kDefaultLayoutCodecProfileId[] = L"codec-h264-aac-live";
inline constexpr wchar_t kDefaultLayoutVideoColorProfileId[] = L"video-color-sdr-rec709-limited";
inline constexpr wchar_t kDefaultLayoutResizePolicyId[] = L"resize-policy-stretch";

// The render profile that must always exist; as an output's render profile it means
// "render with the settings of the active layout".
inline constexpr wchar_t kDefaultRenderProfileId[] = L"render-default-active-layout";

// One canvas of a collection.
struct LayoutRecord : DirectRenderSettings
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int32_t layout_type = 1;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::int32_t frame_rate_num = 30;
    std::int32_t frame_rate_den = 1;
    std::wstring video_preset_id = kDefaultLayoutVideoPresetId;
    std::wstring audio_preset_id = kDefaultLayoutAudioPresetId;
    std::wstring codec_profile_id = kDefaultLayoutCodecProfileId;
    std::wstring video_color_profile_id = kDefaultLayoutVideoColorProfileId;
    std::wstring resize_policy_id = kDefaultLayoutResizePolicyId;
    bool is_active = false;
    // Output profile ids in display order.
    std::vector<std::wstring> destination_profile_ids;

    bool operator==(const LayoutRecord&) const = default;
};

// A named combination of render presets.
struct RenderProfileRecord : DirectRenderSettings
{
    std::wstring id;
    std::wstring name;
    std::wstring video_preset_id = kDefaultLayoutVideoPresetId;
    std::wstring audio_preset_id = kDefaultLayoutAudioPresetId;
    std::wstring codec_profile_id = kDefaultLayoutCodecProfileId;
    std::wstring video_color_profile_id = kDefaultLayoutVideoColorProfileId;
    std::wstring resize_policy_id = kDefaultLayoutResizePolicyId;
    std::int32_t scope = 0;              // PresetScopeKind
    std::int32_t target_output_kind = 1; // OutputProfileKind
    // The broadcast provider family for broadcast-provider scope.
    std::wstring target_subtype;
    std::int32_t quality_tier = 0;
    bool is_default = false;
    bool is_built_in = false;

    bool operator==(const RenderProfileRecord&) const = default;
};

// A connected platform account. The token fields hold ids of protected secrets, never
// the tokens themselves.
struct BroadcastAccountRecord
{
    std::wstring id;
    std::wstring name;
    std::wstring subtype;
    std::wstring provider_account_id;
    std::wstring provider_account_handle;
    std::wstring provider_account_scope;
    std::wstring provider_access_token_secret_id;
    std::wstring provider_refresh_token_secret_id;
    std::wstring provider_access_token_expires_utc;
    std::wstring provider_last_token_refresh_utc;
    std::wstring provider_reauthentication_required_utc;
    std::wstring provider_last_auth_error;

    bool operator==(const BroadcastAccountRecord&) const = default;
};

} // namespace Orvex::Native::Core
