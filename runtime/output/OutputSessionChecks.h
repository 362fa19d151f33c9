#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The three checks every configure operation runs on an output's audio routes, its
// feed and its render profile. Each returns the first failure; `label` names the
// output in the messages ("Recording", "Broadcast", "NDI", ...).
namespace Orvex::Native::Output
{

OutputResult ValidateOutputAudioRoutes(bool audioEnabled, OutputAudioDeliveryMode mode,
                                       const std::vector<OutputAudioRouteConfig>& routes, std::wstring_view label);
OutputResult ValidateVideoFeedConfig(const std::wstring& selection, const OutputFeedBinding& feed, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t frameRateNumerator,
                                     std::uint32_t frameRateDenominator, std::wstring_view label);
OutputResult ValidateOutputRenderProfileConfig(const OutputRenderProfileConfig& profile, std::uint32_t width,
                                               std::uint32_t height, std::uint32_t frameRateNumerator,
                                               std::uint32_t frameRateDenominator, bool audioRequired,
                                               bool encoderRequired, std::wstring_view label);

// The feed check and then the render-profile check of an output's picture.
template <typename Config>
OutputResult ValidateOutputPictureConfig(const Config& config, bool encoderRequired, std::wstring_view label)
{
    if (OutputResult feed = ValidateVideoFeedConfig(config.sessionId, config.feed, config.width, config.height,
                                                    config.frameRateNumerator, config.frameRateDenominator, label);
        feed.Failed())
    {
        return feed;
    }
    return ValidateOutputRenderProfileConfig(config.renderProfile, config.width, config.height,
                                             config.frameRateNumerator, config.frameRateDenominator,
                                             config.includeAudio, encoderRequired, label);
}

} // namespace Orvex::Native::Output
