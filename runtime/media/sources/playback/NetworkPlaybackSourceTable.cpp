#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/media/sources/SourceSettingReaders.h"
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include <array>
#include <cmath>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

constexpr std::array<NetworkPlaybackSourceSpec, 29> kNetworkPlaybackSourceRows{{
    {46, L"HttpInput", L"HTTP Input", L"HttpInput", L"http", L"", false},
    {47, L"HttpsInput", L"HTTPS Input", L"HttpsInput", L"https", L"", false},
    {48, L"HlsInput", L"HLS Input", L"HlsInput", L"http|https", L"hls", false},
    {49, L"RtspInput", L"RTSP Input", L"RtspInput", L"rtsp", L"", true},
    {50, L"RtmpInput", L"RTMP Input", L"RtmpInput", L"rtmp", L"", false},
    {51, L"RtmpsInput", L"RTMPS Input", L"RtmpsInput", L"rtmps", L"", false},
    {52, L"RtmptInput", L"RTMPT Input", L"RtmptInput", L"rtmpt", L"", false},
    {53, L"RtmptsInput", L"RTMPTS Input", L"RtmptsInput", L"rtmpts", L"", false},
    {54, L"RtmpeInput", L"RTMPE Input", L"RtmpeInput", L"rtmpe", L"", false},
    {55, L"RtmpteInput", L"RTMPTE Input", L"RtmpteInput", L"rtmpte", L"", false},
    {56, L"RtpInput", L"RTP Input", L"RtpInput", L"rtp", L"", true},
    {57, L"SrtpInput", L"SRTP Input", L"SrtpInput", L"srtp", L"", true},
    {58, L"UdpInput", L"UDP Input", L"UdpInput", L"udp", L"", true},
    {59, L"UdpLiteInput", L"UDP-Lite Input", L"UdpLiteInput", L"udplite", L"", true},
    {60, L"TcpInput", L"TCP Input", L"TcpInput", L"tcp", L"", true},
    {61, L"TlsInput", L"TLS Input", L"TlsInput", L"tls", L"", false},
    {62, L"DtlsInput", L"DTLS Input", L"DtlsInput", L"dtls", L"", false},
    {63, L"MmshInput", L"MMSH Input", L"MmshInput", L"mmsh", L"", false},
    {64, L"MmstInput", L"MMST Input", L"MmstInput", L"mmst", L"", false},
    {65, L"FtpInput", L"FTP Input", L"FtpInput", L"ftp", L"", false},
    {66, L"SftpInput", L"SFTP Input", L"SftpInput", L"sftp", L"", false},
    {67, L"GopherInput", L"Gopher Input", L"GopherInput", L"gopher", L"", false},
    {68, L"GophersInput", L"Gophers Input", L"GophersInput", L"gophers", L"", false},
    {69, L"IpfsInput", L"IPFS Input", L"IpfsInput", L"ipfs", L"", false},
    {70, L"IpnsInput", L"IPNS Input", L"IpnsInput", L"ipns", L"", false},
    {71, L"SapInput", L"SAP Input", L"SapInput", L"sap", L"sap", false},
    {72, L"SdpInput", L"SDP Input", L"SdpInput", L"file|http|https", L"sdp", false},
    {73, L"ZmqInput", L"ZMQ Input", L"ZmqInput", L"zmq", L"", false},
    {74, L"DashInput", L"DASH Input", L"DashInput", L"http|https", L"dash", false},
}};

// Basic, Bearer, listener, local binding, TCP no-delay, TLS, request headers; by kind
// from 46.
constexpr std::array<NetworkPlaybackCapabilities, 29> kCapabilities{{
    {true, true, false, false, false, false, true},    // 46 HTTP
    {true, true, false, false, false, true, true},     // 47 HTTPS
    {true, true, false, false, false, true, true},     // 48 HLS
    {true, false, false, false, false, true, false},   // 49 RTSP
    {true, false, true, false, true, false, false},    // 50 RTMP
    {true, false, false, false, true, true, false},    // 51 RTMPS
    {true, false, false, false, true, false, false},   // 52 RTMPT
    {true, false, false, false, true, true, false},    // 53 RTMPTS
    {true, false, false, false, true, false, false},   // 54 RTMPE
    {true, false, false, false, true, false, false},   // 55 RTMPTE
    {false, false, false, true, false, false, false},  // 56 RTP
    {false, false, false, true, false, false, false},  // 57 SRTP
    {false, false, false, true, false, false, false},  // 58 UDP
    {false, false, false, true, false, false, false},  // 59 UDP-Lite
    {false, false, true, true, true, false, false},    // 60 TCP
    {false, false, true, false, false, true, false},   // 61 TLS
    {false, false, true, false, false, true, false},   // 62 DTLS
    {false, false, false, false, false, false, false}, // 63 MMSH
    {false, false, false, false, false, false, false}, // 64 MMST
    {true, false, false, false, false, false, false},  // 65 FTP
    {true, false, false, false, false, false, false},  // 66 SFTP
    {false, false, false, false, false, false, false}, // 67 Gopher
    {false, false, false, false, false, false, false}, // 68 Gophers
    {false, false, false, false, false, true, false},  // 69 IPFS
    {false, false, false, false, false, true, false},  // 70 IPNS
    {false, false, false, false, false, false, false}, // 71 SAP
    {false, false, false, false, false, true, false},  // 72 SDP
    {false, false, false, false, false, false, false}, // 73 ZMQ
    {true, true, false, false, false, true, true},     // 74 DASH
}};

constexpr std::size_t kMaxEndpointLength = 4096;
constexpr std::size_t kMaxUserAgentLength = 512;
constexpr std::size_t kMaxRequestHeadersLength = 8192;
constexpr std::uint32_t kMaxSocketBufferBytes = 67'108'864;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsRtmpFamily(std::uint32_t kind) noexcept
{
    return kind >= 50 && kind <= 55;
}

bool IsValidGateway(std::wstring_view gatewayUrl)
{
    const std::wstring gateway = Trim(gatewayUrl);
    if (gateway.empty() || gateway.size() > kMaxEndpointLength)
    {
        return false;
    }
    const std::wstring scheme = UrlScheme(gateway);
    if ((scheme != L"http" && scheme != L"https") || EndpointContainsUserInfo(gateway))
    {
        return false;
    }
    const std::size_t separator = gateway.find(L"://");
    const std::size_t hostStart = separator + 3;
    if (hostStart >= gateway.size() || gateway[hostStart] == L'/' || gateway[hostStart] == L'?' ||
        gateway[hostStart] == L'#')
    {
        return false;
    }
    for (const wchar_t c : gateway)
    {
        if (c == L'?' || c == L'#' || static_cast<std::uint32_t>(c) < 32 || Core::Text::IsWideSpace(c))
        {
            return false;
        }
    }
    return true;
}

MediaResult Refuse(const NetworkPlaybackSourceSpec& row, std::wstring_view suffix)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, std::wstring(row.displayName) + std::wstring(suffix));
}

bool IsOneOf(std::wstring_view value, std::initializer_list<std::wstring_view> choices) noexcept
{
    for (const std::wstring_view choice : choices)
    {
        if (value == choice)
        {
            return true;
        }
    }
    return false;
}

} // namespace

std::span<const NetworkPlaybackSourceSpec> NetworkPlaybackSourceRows() noexcept
{
    return kNetworkPlaybackSourceRows;
}

const NetworkPlaybackSourceSpec* FindNetworkPlaybackSourceSpec(std::uint32_t kind,
                                                               std::wstring_view providerKey) noexcept
{
    if (providerKey.empty())
    {
        if (!IsNetworkPlaybackKind(kind))
        {
            return nullptr;
        }
        return &kNetworkPlaybackSourceRows[kind - kFirstNetworkPlaybackKind];
    }
    for (const NetworkPlaybackSourceSpec& row : kNetworkPlaybackSourceRows)
    {
        if (row.kind == kind || providerKey == row.providerKey)
        {
            return &row;
        }
    }
    return nullptr;
}

NetworkPlaybackCapabilities NetworkPlaybackCapabilitiesOf(std::uint32_t kind) noexcept
{
    if (!IsNetworkPlaybackKind(kind))
    {
        return {};
    }
    return kCapabilities[kind - kFirstNetworkPlaybackKind];
}

FilePlaybackSourceSettings NetworkPlaybackDefaultSettings(const NetworkPlaybackSourceSpec& row)
{
    FilePlaybackSourceSettings settings;
    settings.isLocalFile = false;
    settings.restartPlaybackWhenActive = false;
    settings.closeFileWhenInactive = false;
    settings.inputFormat = row.inputFormat;
    settings.tcpNoDelay = IsRtmpFamily(row.kind) || row.kind == 60;
    if (row.kind == 57)
    {
        settings.authenticationMode = L"ProtectedKey";
    }
    return settings;
}

MediaProviderDescriptor BuildNetworkPlaybackSourceDescriptor(const NetworkPlaybackSourceSpec& row)
{
    MediaProviderDescriptor descriptor = BuildFilePlaybackSourceDescriptor();
    descriptor.providerKey = row.providerKey;
    descriptor.displayName = row.displayName;
    descriptor.sourceTypeName = row.typeName;
    descriptor.sourceTypeValue = row.kind;
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry NetworkPlaybackCatalogEntry(const NetworkPlaybackSourceSpec& row)
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildNetworkPlaybackSourceDescriptor(row));
    const FilePlaybackSourceSettings defaults = NetworkPlaybackDefaultSettings(row);
    auto& list = entry.defaultSettings;
    AddTextDefault(list, L"networkInputUrl", L"");
    AddTextDefault(list, L"inputMode", L"Network");
    AddTextDefault(list, L"gatewayUrl", L"");
    AddBoolDefault(list, L"isLocalFile", defaults.isLocalFile);
    AddBoolDefault(list, L"loop", defaults.loop);
    AddBoolDefault(list, L"restartPlaybackWhenActive", defaults.restartPlaybackWhenActive);
    AddBoolDefault(list, L"closeFileWhenInactive", defaults.closeFileWhenInactive);
    AddBoolDefault(list, L"showNothingWhenPlaybackEnds", true);
    AddBoolDefault(list, L"applyAlphaInLinearSpace", false);
    AddBoolDefault(list, L"flipHorizontally", false);
    AddBoolDefault(list, L"flipVertically", false);
    AddBoolDefault(list, L"playReverse", false);
    AddBoolDefault(list, L"isPlayOnlyMarkedArea", false);
    AddDoubleDefault(list, L"markInSeconds", 0.0);
    AddDoubleDefault(list, L"markOutSeconds", 0.0);
    AddDoubleDefault(list, L"speedPercent", 100.0);
    AddTextDefault(list, L"useAs", L"Content");
    AddTextDefault(list, L"yuvColorRange", L"Auto");
    AddTextDefault(list, L"inputFormat", defaults.inputFormat);
    AddTextDefault(list, L"ffmpegOptions", L"");
    AddIntDefault(list, L"reconnectDelaySeconds", 10);
    AddTextDefault(list, L"authenticationMode", defaults.authenticationMode);
    AddTextDefault(list, L"authenticationUsername", L"");
    AddTextDefault(list, L"authenticationSecretId", L"");
    AddTextDefault(list, L"authenticationSecret", L"");
    AddIntDefault(list, L"timeoutMilliseconds", 15000);
    AddBoolDefault(list, L"listenMode", false);
    AddTextDefault(list, L"localAddress", L"");
    AddIntDefault(list, L"localPort", 0);
    AddIntDefault(list, L"socketBufferBytes", 0);
    AddBoolDefault(list, L"tcpNoDelay", defaults.tcpNoDelay);
    AddTextDefault(list, L"userAgent", L"");
    AddTextDefault(list, L"requestHeaders", L"");
    AddTextDefault(list, L"rtspTransport", L"Auto");
    AddBoolDefault(list, L"verifyPeer", true);
    AddPathDefault(list, L"certificateAuthorityFile", L"");
    AddPathDefault(list, L"clientCertificateFile", L"");
    AddPathDefault(list, L"clientPrivateKeyFile", L"");
    AddTextDefault(list, L"srtpSuite", L"AES_CM_128_HMAC_SHA1_80");
    return entry;
}

std::wstring UrlScheme(std::wstring_view text)
{
    if (text.size() >= 4 && LowerInvariant(text.substr(0, 4)) == L"zmq:")
    {
        return L"zmq";
    }
    const std::size_t separator = text.find(L"://");
    if (separator == std::wstring_view::npos || separator == 0)
    {
        return {};
    }
    for (const wchar_t c : text.substr(0, separator))
    {
        if (!Core::Text::IsLetterOrDigitCodePoint(c) && c != L'+' && c != L'-' && c != L'.')
        {
            return {};
        }
    }
    return LowerInvariant(text.substr(0, separator));
}

bool EndpointContainsUserInfo(std::wstring_view text) noexcept
{
    if (text.size() <= 2)
    {
        return false;
    }
    const std::size_t separator = text.find(L"://");
    if (separator == std::wstring_view::npos)
    {
        return false;
    }
    const std::wstring_view rest = text.substr(separator + 3);
    const std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/?#"));
    return authority.find(L'@') != std::wstring_view::npos;
}

bool IsSchemeAllowed(std::wstring_view allowedSchemes, std::wstring_view scheme) noexcept
{
    if (scheme.empty())
    {
        return false;
    }
    std::size_t start = 0;
    while (start <= allowedSchemes.size())
    {
        const std::size_t end = std::min(allowedSchemes.find(L'|', start), allowedSchemes.size());
        if (allowedSchemes.substr(start, end - start) == scheme)
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool ContainsForbiddenRequestHeader(std::wstring_view text)
{
    const std::wstring lowered = LowerInvariant(text);
    std::size_t position = 0;
    while (position <= lowered.size())
    {
        std::size_t end = lowered.find_first_of(L"\r\n", position);
        if (end == std::wstring::npos)
        {
            end = lowered.size();
        }
        std::wstring_view line = std::wstring_view(lowered).substr(position, end - position);
        while (!line.empty() && (line.front() == L' ' || line.front() == L'\t'))
        {
            line.remove_prefix(1);
        }
        if (StartsWith(line, L"authorization:") || StartsWith(line, L"proxy-authorization:") ||
            StartsWith(line, L"cookie:"))
        {
            return true;
        }
        if (end == lowered.size())
        {
            break;
        }
        // CR LF and LF CR are one break; two equal break characters leave an empty line.
        std::size_t next = end + 1;
        if (next < lowered.size() && (lowered[next] == L'\r' || lowered[next] == L'\n') &&
            lowered[next] != lowered[end])
        {
            ++next;
        }
        position = next;
    }
    return false;
}

MediaResult ValidateNetworkPlaybackSourceSettings(const NetworkPlaybackSourceSpec& row,
                                                  const FilePlaybackSourceSettings& settings)
{
    const std::uint32_t kind = row.kind;
    const NetworkPlaybackCapabilities can = NetworkPlaybackCapabilitiesOf(kind);
    const bool gatewayKind = kind == 69 || kind == 70;
    if (gatewayKind && !IsValidGateway(settings.gatewayUrl))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.network.gateway.invalid");
    }
    if (kind == 68)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.network.gophers.unavailable");
    }
    if (kind == 66)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.network.sftp.unavailable");
    }
    if (!gatewayKind && !Trim(settings.gatewayUrl).empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.network.gateway.unsupported");
    }
    if (settings.isLocalFile || !settings.filePath.empty())
    {
        return Refuse(row, L" requires a network endpoint.");
    }
    if (settings.networkInputUrl.size() > kMaxEndpointLength)
    {
        return Refuse(row, L" endpoint is too long.");
    }
    if (settings.networkInputUrl.empty())
    {
        return Refuse(row, L" requires an endpoint URL.");
    }
    if (EndpointContainsUserInfo(settings.networkInputUrl))
    {
        return Refuse(row, L" credentials must be entered in the protected authentication fields.");
    }
    if (!IsSchemeAllowed(row.allowedSchemes, UrlScheme(settings.networkInputUrl)))
    {
        return Refuse(row, L" endpoint uses the wrong protocol.");
    }
    if (settings.isPlayOnlyMarkedArea || settings.flipHorizontally || settings.flipVertically || settings.playReverse ||
        settings.hasMarkIn || settings.hasMarkOut)
    {
        return Refuse(row, L" cannot use local-file playback controls.");
    }
    if (!std::isfinite(settings.speedPercent) || std::abs(settings.speedPercent - 100.0) > 0.000001)
    {
        return Refuse(row, L" playback speed must remain at normal speed.");
    }
    if (settings.useAs != L"Content")
    {
        return Refuse(row, L" use mode is not recognized.");
    }
    if (!IsOneOf(settings.yuvColorRange, {L"Auto", L"Partial", L"Full"}))
    {
        return Refuse(row, L" color range is not recognized.");
    }
    if (Trim(settings.inputFormat) != row.inputFormat)
    {
        return Refuse(row, L" input format is not valid for this source.");
    }
    if (!Trim(settings.ffmpegOptions).empty())
    {
        return Refuse(row, L" does not accept unmanaged input options.");
    }
    if (settings.reconnectDelaySeconds < 1 || settings.reconnectDelaySeconds > 60)
    {
        return Refuse(row, L" reconnect delay is outside the allowed range.");
    }
    if (settings.timeoutMilliseconds < 100 || settings.timeoutMilliseconds > 120000)
    {
        return Refuse(row, L" timeout is outside the allowed range.");
    }
    const std::wstring& mode = settings.authenticationMode;
    if (!IsOneOf(mode, {L"None", L"Basic", L"Bearer", L"ProtectedKey"}))
    {
        return Refuse(row, L" authentication mode is not recognized.");
    }
    if (mode == L"ProtectedKey" && kind != 57)
    {
        return Refuse(row, L" cannot use protected key authentication.");
    }
    if ((mode == L"Basic" || mode == L"Bearer") && !can.basic)
    {
        return Refuse(row, L" does not support account authentication.");
    }
    if (mode == L"Bearer" && !can.bearer)
    {
        return Refuse(row, L" does not support bearer authentication.");
    }
    if (mode == L"Basic" && Trim(settings.authenticationUsername).empty())
    {
        return Refuse(row, L" account name is required for basic authentication.");
    }
    if (kind == 57 && mode != L"ProtectedKey")
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.1738f8687f3d6f5e");
    }
    if (mode != L"None" && Trim(settings.authenticationSecret).empty() && Trim(settings.authenticationSecretId).empty())
    {
        return Refuse(row, L" protected authentication secret is required.");
    }
    if (settings.listenMode && !can.listener)
    {
        return Refuse(row, L" does not support listener mode.");
    }
    if ((!Trim(settings.localAddress).empty() || settings.localPort != 0) && !can.localBinding)
    {
        return Refuse(row, L" does not support a local binding.");
    }
    if (static_cast<std::uint32_t>(settings.localPort) >= 65536)
    {
        return Refuse(row, L" local port is outside the allowed range.");
    }
    if (static_cast<std::uint32_t>(settings.socketBufferBytes) > kMaxSocketBufferBytes)
    {
        return Refuse(row, L" socket buffer is outside the allowed range.");
    }
    if (settings.socketBufferBytes != 0 && !row.supportsSocketBuffer)
    {
        return Refuse(row, L" does not support a socket receive buffer.");
    }
    if (settings.tcpNoDelay && !can.tcpNoDelay)
    {
        return Refuse(row, L" does not support TCP no-delay.");
    }
    if (!IsOneOf(settings.rtspTransport, {L"Auto", L"TCP", L"UDP", L"UDP Multicast", L"HTTP", L"HTTPS"}))
    {
        return Refuse(row, L" transport mode is not recognized.");
    }
    if (settings.rtspTransport != L"Auto" && kind != 49)
    {
        return Refuse(row, L" cannot use an RTSP transport mode.");
    }
    const bool tlsInUse = !settings.verifyPeer || !Trim(settings.certificateAuthorityFile).empty() ||
                          !Trim(settings.clientCertificateFile).empty() || !Trim(settings.clientPrivateKeyFile).empty();
    if (tlsInUse && !can.tls)
    {
        return Refuse(row, L" cannot use TLS certificate settings.");
    }
    if (settings.clientCertificateFile.empty() != settings.clientPrivateKeyFile.empty())
    {
        return Refuse(row, L" client certificate and private key must be selected together.");
    }
    if (kind == 57 && Trim(settings.srtpSuite).empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.8f50ddcef70604e0");
    }
    if (settings.userAgent.size() > kMaxUserAgentLength || settings.requestHeaders.size() > kMaxRequestHeadersLength)
    {
        return Refuse(row, L" request metadata is too long.");
    }
    if ((!settings.userAgent.empty() || !settings.requestHeaders.empty()) && !can.requestHeaders)
    {
        return Refuse(row, L" does not support HTTP request headers.");
    }
    if (ContainsForbiddenRequestHeader(settings.requestHeaders))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.b2e39b52ea8e4df9");
    }
    return OkMediaResult();
}

} // namespace Orvex::Native::Media::Sources::Playback
