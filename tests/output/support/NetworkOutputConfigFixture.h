#pragma once

#include "runtime/output/OutputSessionRecords.h"

namespace Orvex::Native::Output::TestSupport
{

// A 1280x720, 30 fps picture with one audio route and a complete hardware H.264/AAC
// render profile: every check after the protocol's own fields passes.
template <typename Config> void FillValidNetworkDelivery(Config& config)
{
    config.width = 1280;
    config.height = 720;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    config.audioRoutes = {OutputAudioRouteConfig{}};
    OutputRenderProfileConfig& profile = config.renderProfile;
    profile.renderProfileId = profile.videoPresetId = profile.audioPresetId = L"id";
    profile.codecProfileId = profile.colorProfileId = profile.resizePolicyId = L"id";
    profile.captureWidth = 1280;
    profile.captureHeight = 720;
    profile.captureFrameRateNumerator = 30;
    profile.captureFrameRateDenominator = 1;
    profile.videoEncoder = L"h264_hardware";
    profile.pixelFormat = L"nv12";
    profile.audioEncoder = L"aac";
    profile.audioBitrateKbps = 160;
}

} // namespace Orvex::Native::Output::TestSupport
