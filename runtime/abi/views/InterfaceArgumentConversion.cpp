#include "runtime/abi/views/InterfaceArgumentConversion.h"

#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"

#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

bool Finite(double value) noexcept
{
    return std::isfinite(value);
}

bool Percent(double value) noexcept
{
    return Finite(value) && value >= 0.0 && value <= 100.0;
}

bool AtMost(std::uint32_t value, std::uint32_t largest) noexcept
{
    return value <= largest;
}

bool Flag(std::uint32_t value) noexcept
{
    return value <= 1;
}

std::int32_t Number(std::uint32_t value) noexcept
{
    return static_cast<std::int32_t>(value);
}

std::wstring Text(const char16_t* text)
{
    return Abi::FromAbiText(text);
}

} // namespace

bool IsValidRuntimeShaderTransitionSettings(const OrvexRuntimeCoreShaderTransitionSettings& s) noexcept
{
    return s.preset >= 1 && s.preset <= 17 && Finite(s.swapReflection) && Finite(s.swapPerspective) &&
           Finite(s.swapDepth) && s.swapBackgroundColor != nullptr && s.pageColor != nullptr &&
           Finite(s.pageTransparency) && Finite(s.pixelPower) && Finite(s.pixelCenterX) && Finite(s.pixelCenterY) &&
           Finite(s.zoomStrength);
}

bool IsValidRuntimeBrowserTransitionSettings(const OrvexRuntimeCoreBrowserTransitionSettings& s) noexcept
{
    return Flag(s.localFile) && s.url != nullptr && s.localFilePath != nullptr && s.customCss != nullptr &&
           Flag(s.useCustomFrameRate) && s.frameRate >= 1 && s.frameRate <= 120 && Flag(s.shutdownWhenNotVisible) &&
           Flag(s.refreshWhenSceneBecomesActive) && AtMost(s.pagePermissionLevel, 5) && Flag(s.controlAudioViaMixer) &&
           Flag(s.trackMatteEnabled) && AtMost(s.matteLayout, 2) && Flag(s.invertMatteColors) &&
           AtMost(s.transitionPointType, 1) && Percent(s.transitionPointPercent) &&
           AtMost(s.transitionPointMs, 30000) && AtMost(s.audioFadeStyle, 1) && Percent(s.audioVolumePercent) &&
           AtMost(s.audioMonitoring, 2);
}

bool IsValidRuntimeMoveTransitionSettings(const OrvexRuntimeCoreMoveTransitionSettings& s) noexcept
{
    return s.size == sizeof(OrvexRuntimeCoreMoveTransitionSettings) && Finite(s.switchPointPercent) &&
           AtMost(s.matchedEasing, 3) && AtMost(s.appearingEasing, 3) && AtMost(s.disappearingEasing, 3) &&
           AtMost(s.matchedEasingFunction, 9) && AtMost(s.appearingEasingFunction, 9) &&
           AtMost(s.disappearingEasingFunction, 9) && AtMost(s.matchedTransitionType, 4) &&
           AtMost(s.appearingTransitionType, 4) && AtMost(s.disappearingTransitionType, 4) &&
           AtMost(s.appearingPosition, 15) && AtMost(s.disappearingPosition, 15) && Finite(s.appearingCustomX) &&
           Finite(s.appearingCustomY) && Finite(s.disappearingCustomX) && Finite(s.disappearingCustomY) &&
           AtMost(s.scaleType, 2) && Finite(s.matchedCurve) && Finite(s.appearingCurve) &&
           Finite(s.disappearingCurve) && Finite(s.appearingZoomPercent) && Finite(s.disappearingZoomPercent) &&
           Finite(s.appearingDelayPercent) && Finite(s.disappearingDelayPercent);
}

Core::ShaderTransitionSettingsRecord ToCoreShaderTransitionSettings(const OrvexRuntimeCoreShaderTransitionSettings& s)
{
    Core::ShaderTransitionSettingsRecord record;
    record.shader_preset = Number(s.preset);
    record.shader_swap_reflection = s.swapReflection;
    record.shader_swap_perspective = s.swapPerspective;
    record.shader_swap_depth = s.swapDepth;
    record.shader_diffuse_samples = s.diffuseSamples;
    record.shader_swap_background_color = Text(s.swapBackgroundColor);
    record.shader_page_color = Text(s.pageColor);
    record.shader_page_transparency = s.pageTransparency;
    record.shader_pixel_power = s.pixelPower;
    record.shader_pixel_center_x = s.pixelCenterX;
    record.shader_pixel_center_y = s.pixelCenterY;
    record.shader_zoom_strength = s.zoomStrength;
    return record;
}

Core::BrowserTransitionSettingsRecord
ToCoreBrowserTransitionSettings(const OrvexRuntimeCoreBrowserTransitionSettings& s)
{
    Core::BrowserTransitionSettingsRecord record;
    record.local_file = s.localFile != 0;
    record.url = Text(s.url);
    record.local_file_path = Text(s.localFilePath);
    record.custom_css = Text(s.customCss);
    record.use_custom_frame_rate = s.useCustomFrameRate != 0;
    record.frame_rate = Number(s.frameRate);
    record.shutdown_when_not_visible = s.shutdownWhenNotVisible != 0;
    record.refresh_when_scene_becomes_active = s.refreshWhenSceneBecomesActive != 0;
    record.page_permission_level = Number(s.pagePermissionLevel);
    record.control_audio_via_mixer = s.controlAudioViaMixer != 0;
    record.track_matte_enabled = s.trackMatteEnabled != 0;
    record.matte_layout = Number(s.matteLayout);
    record.invert_matte_colors = s.invertMatteColors != 0;
    record.transition_point_type = Number(s.transitionPointType);
    record.transition_point_percent = s.transitionPointPercent;
    record.transition_point_ms = Number(s.transitionPointMs);
    record.audio_fade_style = Number(s.audioFadeStyle);
    record.audio_volume_percent = s.audioVolumePercent;
    record.audio_monitoring = Number(s.audioMonitoring);
    return record;
}

Core::MoveTransitionSettingsRecord ToCoreMoveTransitionSettings(const OrvexRuntimeCoreMoveTransitionSettings& s)
{
    Core::MoveTransitionSettingsRecord record;
    record.move_switch_point_percent = s.switchPointPercent;
    record.move_matched_easing = Number(s.matchedEasing);
    record.move_appearing_easing = Number(s.appearingEasing);
    record.move_disappearing_easing = Number(s.disappearingEasing);
    record.move_matched_easing_function = Number(s.matchedEasingFunction);
    record.move_appearing_easing_function = Number(s.appearingEasingFunction);
    record.move_disappearing_easing_function = Number(s.disappearingEasingFunction);
    record.move_matched_transition_type = Number(s.matchedTransitionType);
    record.move_appearing_transition_type = Number(s.appearingTransitionType);
    record.move_disappearing_transition_type = Number(s.disappearingTransitionType);
    record.move_appearing_position = Number(s.appearingPosition);
    record.move_disappearing_position = Number(s.disappearingPosition);
    record.move_appearing_custom_x = s.appearingCustomX;
    record.move_appearing_custom_y = s.appearingCustomY;
    record.move_disappearing_custom_x = s.disappearingCustomX;
    record.move_disappearing_custom_y = s.disappearingCustomY;
    record.move_scale_type = Number(s.scaleType);
    record.move_match_by_name_contains = s.matchByNameContains != 0;
    record.move_match_by_name_without_trailing_numbers = s.matchByNameWithoutTrailingNumbers != 0;
    record.move_match_by_name_without_last_word = s.matchByNameWithoutLastWord != 0;
    record.move_matched_curve = s.matchedCurve;
    record.move_appearing_curve = s.appearingCurve;
    record.move_disappearing_curve = s.disappearingCurve;
    record.move_appearing_zoom_percent = s.appearingZoomPercent;
    record.move_disappearing_zoom_percent = s.disappearingZoomPercent;
    record.move_appearing_delay_percent = s.appearingDelayPercent;
    record.move_disappearing_delay_percent = s.disappearingDelayPercent;
    return record;
}

Core::DirectRenderSettings CopyDirectRenderSettings(const OrvexRuntimeDirectRenderSettingsArgs& s)
{
    Core::DirectRenderSettings settings;
    settings.sections = s.sections;
    settings.width = s.width;
    settings.height = s.height;
    settings.frame_rate = s.frameRate;
    settings.video_details = Text(s.videoDetails);
    settings.audio_details = Text(s.audioDetails);
    settings.codec_details = Text(s.codecDetails);
    settings.color_details = Text(s.colorDetails);
    settings.resize_details = Text(s.resizeDetails);
    return settings;
}

Core::LayoutRecord ToCoreLayoutRecord(const OrvexRuntimeCoreLayoutMutationArgs& args)
{
    Core::LayoutRecord layout;
    layout.id = Text(args.id);
    layout.collection_id = Text(args.collectionId);
    layout.name = Text(args.name);
    layout.layout_type = Number(args.layoutType);
    layout.width = args.width;
    layout.height = args.height;
    layout.frame_rate_num = Number(args.frameRateNum);
    layout.frame_rate_den = Number(args.frameRateDen);
    layout.video_preset_id = Text(args.videoPresetId);
    layout.audio_preset_id = Text(args.audioPresetId);
    layout.codec_profile_id = Text(args.codecProfileId);
    layout.video_color_profile_id = Text(args.videoColorProfileId);
    layout.resize_policy_id = Text(args.resizePolicyId);
    static_cast<Core::DirectRenderSettings&>(layout) = CopyDirectRenderSettings(args.directRenderSettings);
    if ((layout.sections & Core::kDirectRenderVideoSection) != 0)
    {
        layout.width = layout.DirectRenderSettings::width;
        layout.height = layout.DirectRenderSettings::height;
        layout.frame_rate_num = Number(layout.frame_rate);
        layout.frame_rate_den = 1;
        layout.layout_type = static_cast<std::int32_t>(Core::InferLayoutType(layout.width, layout.height));
    }
    return layout;
}

} // namespace Orvex::Native::Runtime
