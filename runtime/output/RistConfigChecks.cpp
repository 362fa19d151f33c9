/*
 * Gatekeeps a RIST output in two stages, each ending at the first broken rule and answering with a
 * localized message key. The field check has to run while the destination URL is still blank,
 * since a URL already set makes it pass at once. The full check needs that URL and goes from audio
 * routing over scheme and transport numbers to encryption, then hands over to the delivery check
 * for network outputs.
 */
#include "runtime/output/RistConfigChecks.h"

#include "foundation/text/Ascii.h"
#include "runtime/output/NetworkOutputConfigChecks.h"
#include "runtime/output/OutputDestinationRules.h"
#include "runtime/output/OutputSessionChecks.h"
#include "runtime/output/OutputText.h"

#include <algorithm>
#include <bit>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::wstring_view Label = L"RIST";

OutputResult Refuse(std::wstring_view key, const RistSessionConfig& config, bool withId)
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, key, withId ? config.sessionId : std::wstring{});
}

bool StartsWithRistScheme(std::wstring_view url)
{
    constexpr std::wstring_view Scheme = L"rist://";
    return url.size() >= Scheme.size() && Core::Text::AsciiLowered(url.substr(0, Scheme.size())) == Scheme;
}

} // namespace

OutputResult CheckRistConnectionFields(const RistSessionConfig& config)
{
    if (!IsBlank(config.destinationUrl))
    {
        return OkOutputResult();
    }
    if (IsBlank(config.ristHost))
    {
        return Refuse(L"native.47a9359374bb5cbe", config, false);
    }
    if (config.ristPort < 1 || config.ristPort > 65535)
    {
        return Refuse(L"native.2c3e7e8d9f7b8d2a", config, false);
    }
    if (!IsAsciiWithoutNul(config.ristSecret))
    {
        return Refuse(L"native.c873edcfde249f5b", config, false);
    }
    return OkOutputResult();
}

OutputResult ValidateRistConfig(const RistSessionConfig& config)
{
    const auto mode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    if (OutputResult routes = ValidateOutputAudioRoutes(config.includeAudio, mode, config.audioRoutes, Label);
        routes.Failed())
    {
        return routes;
    }
    if (mode == OutputAudioDeliveryMode::InterleavedTracks)
    {
        return Refuse(L"native.40f9c7db91ecaba7", config, false);
    }
    if (IsBlank(config.destinationUrl) || !StartsWithRistScheme(config.destinationUrl))
    {
        return Refuse(L"native.01681eb4fdf4efca", config, true);
    }
    if (config.ristProfile > 2)
    {
        return Refuse(L"native.d08d12d1c37c762a", config, true);
    }
    // The FIFO size must be a power of two: 4096 has a single bit set and passes, while 5000 lies
    // within the range but has several and fails.
    const bool fifoValid =
        config.ristFifoSize >= 32 && config.ristFifoSize <= 262144 && std::has_single_bit(config.ristFifoSize);
    if (config.ristBufferMs > 30000 || !fifoValid || config.ristPacketSize < 1 || config.ristPacketSize > 9972)
    {
        return Refuse(L"native.4b4e972299729161", config, true);
    }
    const std::uint32_t key = config.ristEncryptionKeyLength;
    // Key length 0 needs no secret, 128 and 256 do. A length such as 192 passes this test and is
    // refused by the next one, with or without a secret.
    if ((key == 128 || key == 256) && config.ristSecret.empty())
    {
        return Refuse(L"native.22d42c4c47fa1ba4", config, true);
    }
    if (key != 0 && key != 128 && key != 256)
    {
        return Refuse(L"native.d590c002b752930a", config, true);
    }
    return ValidateNetworkOutputDelivery(config, Label);
}

} // namespace Orvex::Native::Output
