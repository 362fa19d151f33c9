/*
 * Joins a broadcast's target and stream key into one URL and decides whether its configuration can
 * be accepted. The composed URL has to be stored in the configuration before a validation that
 * requires a target, because that looks at the destination URL alone. Validation goes from audio
 * routing over transport, delay and backup recording to the encoders and ends at the first
 * refusal. The helpers weigh destination kind and protocol number together, so that the rules of
 * one transport are not applied to another.
 */
#include "runtime/output/StreamingConfigChecks.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/output/OutputDestinationRules.h"
#include "runtime/output/OutputSessionChecks.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"
#include "runtime/output/RecordingPaths.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::wstring_view Label = L"Streaming";
// The ingest hosts of one broadcast platform take RTMPS only on port 443 and under
// the "app" application; a bare host of theirs is completed.
constexpr std::wstring_view IngestDomainSuffix = L".global-contribute.live-video.net";

// The values stored in streamingProtocol. They run from 1 to 8 without a gap, and the range test
// in ValidateStreamingConfig relies on that, so a new protocol must extend both. The enum is
// unscoped so that its names compare directly with the stored integer.
enum Protocol : std::uint32_t
{
    Rtmp = 1,
    Rtmps = 2,
    Hls = 3,
    Whip = 4,
    ZadoRud = 5,
    Udp = 6,
    Tcp = 7,
    Rtp = 8,
};

OutputResult Refuse(OutputErrorCode code, std::wstring_view key, const StreamingSessionConfig& config, bool withId)
{
    return MakeLocalizedOutputResult(code, key, withId ? config.sessionId : std::wstring{});
}

// Each MPEG-TS kind goes with exactly one protocol: UdpMpegTs with protocol 7 is no pair. Other
// kinds give false, so the result also tells a network transport from a platform broadcast.
bool IsNetworkPair(const StreamingSessionConfig& config) noexcept
{
    switch (config.kind)
    {
    case OutputDestinationKind::UdpMpegTs:
        return config.streamingProtocol == Udp;
    case OutputDestinationKind::TcpMpegTs:
        return config.streamingProtocol == Tcp;
    case OutputDestinationKind::RtpMpegTs:
        return config.streamingProtocol == Rtp;
    default:
        return false;
    }
}

bool IsBroadcastOver(const StreamingSessionConfig& config, std::initializer_list<std::uint32_t> protocols) noexcept
{
    return config.kind == OutputDestinationKind::Streaming &&
           std::find(protocols.begin(), protocols.end(), config.streamingProtocol) != protocols.end();
}

// A fixed choice, not a range: 15 and 30 are accepted, 20 is not.
bool IsChunkMinutes(std::uint32_t minutes) noexcept
{
    constexpr std::array<std::uint32_t, 8> Durations = {1, 2, 3, 4, 5, 10, 15, 30};
    return std::find(Durations.begin(), Durations.end(), minutes) != Durations.end();
}

bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) noexcept
{
    return value >= low && value <= high;
}

// Local controls this FFmpeg would ignore, leaving the stream on another address or
// port than the one the user chose.
bool AsksForUnavailableLocalControls(const StreamingSessionConfig& config, TcpLocalBindSupport tcp) noexcept
{
    if (IsBroadcastOver(config, {Hls, Whip}))
    {
        // For HLS and WHIP one local setting is enough to refuse, whatever `tcp` says.
        return !config.networkBindAddress.empty() || config.networkIpFamily != 0 || config.networkTcpNoDelay;
    }
    if (IsBroadcastOver(config, {Rtmp, Rtmps}))
    {
        return !config.networkBindAddress.empty() && !tcp.localAddress;
    }
    // A TCP listener's bind address is the address it listens on.
    if (config.kind == OutputDestinationKind::TcpMpegTs && config.networkMode != 2)
    {
        // Address and port are judged separately: an unsupported one matters only when it is set,
        // so a configuration with just a local port passes when only the address is unsupported.
        return (!config.networkBindAddress.empty() && !tcp.localAddress) ||
               (config.networkLocalPort != 0 && !tcp.localPort);
    }
    return false;
}

// Several rules tie fields together: mode 2 is for TCP alone and then excludes a local port, RTCP
// ports belong to RTP alone and must be 0 elsewhere, and a network transport cannot have a backup
// recording.
bool NetworkTransportInRange(const StreamingSessionConfig& config) noexcept
{
    const std::uint32_t protocol = config.streamingProtocol;
    return InRange(config.networkMode, 1, 2) && IsSafeNetworkHost(config.networkHost) &&
           InRange(config.networkPort, 1, 65535) && config.networkLocalPort <= 65535 &&
           config.networkRtcpPort <= 65535 && config.networkLocalRtcpPort <= 65535 &&
           InRange(config.networkPacketSize, 188, 65507) && config.networkPacketSize % 188 == 0 &&
           InRange(config.networkBufferSizeBytes, 65536, 268435456) && InRange(config.networkTtl, 1, 255) &&
           config.networkDscp <= 63 && InRange(config.networkConnectTimeoutMs, 100, 120000) &&
           InRange(config.networkListenTimeoutMs, 100, 300000) && (protocol == Tcp || config.networkMode == 1) &&
           !(protocol == Tcp && config.networkMode == 2 && config.networkLocalPort != 0) &&
           (protocol == Rtp || (config.networkRtcpPort == 0 && config.networkLocalRtcpPort == 0)) &&
           !config.backupRecordingEnabled;
}

bool LanServerInRange(const StreamingSessionConfig& config) noexcept
{
    // An empty bind address is allowed. Segment length and playlist count are bounded separately,
    // so a playlist spans from 3 x 1 = 3 to 30 x 10 = 300 seconds.
    return (config.zadoRudBindAddress.empty() || IsValidNetworkBindAddress(config.zadoRudBindAddress, 0)) &&
           InRange(config.zadoRudPort, 1, 65535) && InRange(config.zadoRudSegmentDurationSeconds, 1, 10) &&
           InRange(config.zadoRudPlaylistSegmentCount, 3, 30) && InRange(config.zadoRudMaximumClients, 1, 1024);
}

OutputResult ValidateBackupRecording(const StreamingSessionConfig& config)
{
    if (!config.backupRecordingEnabled)
    {
        return OkOutputResult();
    }
    if (config.backupSegmentationMode > 1)
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.188e52cbe1b2c14f", config, false);
    }
    // The chunk length counts only in mode 1; in mode 0 a leftover value does no harm.
    if (config.backupSegmentationMode == 1 && !IsChunkMinutes(config.backupChunkDurationMinutes))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.5cfd2d86f800", config, false);
    }
    if (!IsSupportedBroadcastBackupFormat(config.backupRecordingFormat))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.f70520475d26", config, false);
    }
    // A root directory is required so that the file does not depend on a current directory. On
    // Windows "C:show.mkv" has a drive but no root directory and is refused.
    if (config.backupOutputPath.empty() || !config.backupOutputPath.has_root_directory())
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.de32197bef0e", config, false);
    }
    if (IsBlank(config.backupFileNameTemplate))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.da4a44327219", config, false);
    }
    const std::wstring extension =
        Core::Text::AsciiLowered(Core::Paths::ToWideText(config.backupOutputPath.extension()));
    // The path must already carry the extension of the chosen format. It is lowered first, so a
    // file ending in ".MKV" is compared as ".mkv".
    if (extension != RecordingExtensionFor(config.backupRecordingFormat))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.e6b16b3e3054", config, false);
    }
    return OkOutputResult();
}

} // namespace

// A destination URL that is already set wins and is returned unchanged, so composing again after
// storing the result adds no second key.
std::wstring ComposeBroadcastDestinationUrl(const StreamingSessionConfig& config)
{
    if (!IsBlank(config.destinationUrl))
    {
        return config.destinationUrl;
    }
    std::wstring base = config.targetUrl;
    // All trailing slashes go, so that joining puts in exactly one: "live//" with key "k" gives
    // "live/k".
    while (!base.empty() && (base.back() == L'/' || base.back() == L'\\'))
    {
        base.pop_back();
    }
    if (IsBlank(config.streamKey))
    {
        return base;
    }
    switch (config.streamingProtocol)
    {
    case Rtmps:
    {
        constexpr std::wstring_view Scheme = L"rtmps://";
        // The start is capped at the length of the text because substr throws beyond it; a base
        // shorter than the eight characters of the scheme leaves `rest` empty.
        const std::wstring_view rest = std::wstring_view(base).substr(std::min(base.size(), Scheme.size()));
        const bool secure = base.size() >= Scheme.size() &&
                            Core::Text::AsciiLowered(std::wstring_view(base).substr(0, Scheme.size())) == Scheme;
        // Only a bare host, with or without a port, is completed. A path, query, user part or
        // fragment means the address was spelled out, and it stays as it is.
        if (secure && rest.find_first_of(L"#/?@") == std::wstring_view::npos)
        {
            const std::size_t colon = rest.find(L':');
            const std::wstring host = Core::Text::AsciiLowered(rest.substr(0, colon));
            // The strict size comparison demands something in front of the suffix; the suffix
            // alone is no host.
            if (host.size() > IngestDomainSuffix.size() && host.ends_with(IngestDomainSuffix))
            {
                // A port that was given is kept, even one other than 443. For a matching host H
                // and key "k", "H" ends as "H:443/app/k" and "H:8443" as "H:8443/app/k".
                if (colon == std::wstring_view::npos)
                {
                    base += L":443";
                }
                base += L"/app";
            }
        }
        return base + L"/" + config.streamKey;
    }
    case Hls:
        // The untrimmed target is tested here. After "=" the key is the value of a query
        // parameter, and a slash between them would become part of it: "?id=" with key "k" must
        // give "?id=k".
        if (!config.targetUrl.empty() && (config.targetUrl.back() == L'=' || config.targetUrl.back() == L'/'))
        {
            return config.targetUrl + config.streamKey;
        }
        return base + L"/" + config.streamKey;
    case Whip:
        // The key is the WHIP authorization, never part of the address.
        return base;
    // Numbers outside the enum also end up here; composing does not judge them,
    // ValidateStreamingConfig refuses them.
    default:
        return base + L"/" + config.streamKey;
    }
}

// With `requireTarget` false the destination URL is not examined, so settings can be checked
// before an address exists; all other rules still hold.
OutputResult ValidateStreamingConfig(const StreamingSessionConfig& config, bool requireTarget, TcpLocalBindSupport tcp)
{
    const auto mode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    if (OutputResult routes = ValidateOutputAudioRoutes(config.includeAudio, mode, config.audioRoutes, L"Broadcast");
        routes.Failed())
    {
        return routes;
    }
    // A platform broadcast takes mixed audio only, while the network transports accept every mode
    // but interleaved tracks.
    if (mode == OutputAudioDeliveryMode::InterleavedTracks ||
        (mode != OutputAudioDeliveryMode::Mixed && config.kind == OutputDestinationKind::Streaming))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.a5c06b1f25559eb6", config, false);
    }
    if (config.kind != OutputDestinationKind::Streaming && !IsNetworkPair(config))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.4e51bb8c2c29fc76", config, true);
    }
    if (requireTarget && IsBlank(config.destinationUrl))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.f411020c72322ba8", config, false);
    }
    // The protocol range holds even without a required target, and it is tested first, so the URL
    // check receives only numbers from 1 to 8.
    if (!InRange(config.streamingProtocol, 1, 8) ||
        (requireTarget && !IsStreamingTargetUrl(config.streamingProtocol, config.destinationUrl)))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.d7e70f5e7b12", config, true);
    }
    if (AsksForUnavailableLocalControls(config, tcp))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.eb3feb55af8cc61d", config, true);
    }
    if (config.streamDelayEnabled && !IsBroadcastOver(config, {Rtmp, Rtmps}))
    {
        return Refuse(OutputErrorCode::Unsupported, L"native.88d8b60ec7575ce6", config, true);
    }
    const OutputReconnectPolicy& policy = config.reconnectPolicy;
    if (OutputResult reconnect =
            ValidateReconnectSettings(policy.maximumRetries, policy.retryDelayMs, policy.maximumRetryDelayMs, Label);
        reconnect.Failed())
    {
        return reconnect;
    }
    if (config.networkIpFamily != 0 && config.networkIpFamily != 4 && config.networkIpFamily != 6)
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.bf64adb825a52a5d", config, false);
    }
    // Runs after the family test, so the address is checked against 0, 4 or 6 and nothing else.
    if (!config.networkBindAddress.empty() &&
        !IsValidNetworkBindAddress(config.networkBindAddress, config.networkIpFamily))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.3332d608a117ca89", config, false);
    }
    if (IsNetworkPair(config) && !NetworkTransportInRange(config))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.4def8b07be73", config, true);
    }
    if (IsBroadcastOver(config, {ZadoRud}) && !LanServerInRange(config))
    {
        return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.aed0774470d1", config, true);
    }
    if (config.streamDelayEnabled)
    {
        if (!InRange(config.streamDelayMs, 1000, 300000))
        {
            return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.4b6ee288ba95", config, false);
        }
        // The delay budget rests on these bitrates. Testing them first gives a zero rate its own
        // message instead of the one for an excessive budget; the audio rate counts only when
        // audio is sent.
        if (config.renderProfile.videoBitrateKbps == 0 ||
            (config.includeAudio && config.renderProfile.audioBitrateKbps == 0))
        {
            return Refuse(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.a480916945e5", config, false);
        }
        // Only the verdict matters here; the computed plan is dropped.
        if (BroadcastDelayBufferPlan plan; !CalculateBroadcastDelayBudget(config, plan))
        {
            return Refuse(OutputErrorCode::Unsupported, L"native.OutputCoordinator.6827d8b28758", config, false);
        }
    }
    if (OutputResult backup = ValidateBackupRecording(config); backup.Failed())
    {
        return backup;
    }
    if (OutputResult feed = ValidateVideoFeedConfig(config.sessionId, config.feed, config.width, config.height,
                                                    config.frameRateNumerator, config.frameRateDenominator, Label);
        feed.Failed())
    {
        return feed;
    }
    if (OutputResult profile = ValidateOutputRenderProfileConfig(config.renderProfile, config.width, config.height,
                                                                 config.frameRateNumerator, config.frameRateDenominator,
                                                                 config.includeAudio, true, Label);
        profile.Failed())
    {
        return profile;
    }
    const std::wstring& audioEncoder = config.renderProfile.audioEncoder;
    // Without audio the encoder name is ignored. WHIP has its own list of audio encoders; every
    // other protocol, the network transports included, uses the RTMP list.
    const bool audioSupported =
        !config.includeAudio || (config.streamingProtocol == Whip ? IsWhipBroadcastAudioEncoderSupported(audioEncoder)
                                                                  : IsRtmpBroadcastAudioEncoderSupported(audioEncoder));
    // The video encoder is held to the RTMP list for every protocol, WHIP included. An encoder
    // supported for WHIP alone would therefore need a change here.
    if (!IsRtmpBroadcastVideoEncoderSupported(config.renderProfile.videoEncoder) || !audioSupported)
    {
        return Refuse(OutputErrorCode::Unsupported, L"native.4a1e9f41c400b100", config, true);
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
