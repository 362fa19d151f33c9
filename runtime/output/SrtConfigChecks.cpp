/*
 * Gatekeeps an SRT output in two stages, each ending at the first broken rule. The connection
 * fields are examined only while the destination URL is blank, so that check belongs before the
 * URL is composed. The full check then looks at audio routing and the URL's scheme and leaves the
 * rest to the delivery check for network outputs; it does not return to the single fields.
 */
#include "runtime/output/SrtConfigChecks.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/output/NetworkOutputConfigChecks.h"
#include "runtime/output/OutputDestinationRules.h"
#include "runtime/output/OutputSessionChecks.h"
#include "runtime/output/OutputText.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::wstring_view Label = L"SRT";

OutputResult Refuse(std::wstring_view key, const SrtSessionConfig& config, bool withId)
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, key, withId ? config.sessionId : std::wstring{});
}

} // namespace

OutputResult CheckSrtConnectionFields(const SrtSessionConfig& config)
{
    if (!IsBlank(config.destinationUrl))
    {
        return OkOutputResult();
    }
    // Mode 2 is the one mode that may go without a host; the port is required in every mode.
    if (config.srtMode != 2 && IsBlank(config.srtHost))
    {
        return Refuse(L"native.d89ecf34c07b3fc3", config, false);
    }
    if (config.srtPort < 1 || config.srtPort > 65535)
    {
        return Refuse(L"native.3bfb4697fcc2717a", config, false);
    }
    std::string streamId;
    // The limit of 512 counts UTF-8 bytes, not characters: 300 characters of two bytes each make
    // 600 and fail. Text that cannot be converted is refused as well.
    if (!Core::Text::TryWideToUtf8(config.srtStreamId, streamId) || streamId.size() > 512 ||
        !IsAsciiWithoutNul(config.srtPassphrase))
    {
        return Refuse(L"native.958b840901d8db77", config, false);
    }
    // An empty passphrase is accepted. The ASCII test above has already passed, so the 10 to 79
    // characters counted here are also bytes.
    if (!config.srtPassphrase.empty() && (config.srtPassphrase.size() < 10 || config.srtPassphrase.size() > 79))
    {
        return Refuse(L"native.cbe7687a22248386", config, false);
    }
    const std::uint32_t key = config.srtEncryptionKeyLength;
    if (key != 0 && key != 16 && key != 24 && key != 32)
    {
        return Refuse(L"native.d89305279fd3dacf", config, false);
    }
    return OkOutputResult();
}

OutputResult ValidateSrtConfig(const SrtSessionConfig& config)
{
    const auto mode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    if (OutputResult routes = ValidateOutputAudioRoutes(config.includeAudio, mode, config.audioRoutes, Label);
        routes.Failed())
    {
        return routes;
    }
    if (mode == OutputAudioDeliveryMode::InterleavedTracks)
    {
        return Refuse(L"native.66c73c63a0928097", config, false);
    }
    if (IsBlank(config.destinationUrl))
    {
        return Refuse(L"native.88cb66227e5891aa", config, false);
    }
    constexpr std::wstring_view Scheme = L"srt://";
    const std::wstring_view url = config.destinationUrl;
    if (url.size() < Scheme.size() || Core::Text::AsciiLowered(url.substr(0, Scheme.size())) != Scheme)
    {
        return Refuse(L"native.8875eb03b7dfd1e5", config, true);
    }
    return ValidateNetworkOutputDelivery(config, Label);
}

} // namespace Orvex::Native::Output
