#include "runtime/output/NetworkProtocolOptions.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingPaths.h"

namespace Orvex::Native::Output
{
namespace
{

std::wstring Decimal(std::uint64_t value)
{
    return std::to_wstring(value);
}

std::wstring PercentEncoded(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        return {};
    }
    constexpr std::wstring_view Hex = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8)
    {
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved)
        {
            out.push_back(static_cast<wchar_t>(byte));
        }
        else
        {
            out.push_back(L'%');
            out.push_back(Hex[byte >> 4]);
            out.push_back(Hex[byte & 0x0F]);
        }
    }
    return out;
}

void WriteSrtSeparator(std::wstring& url, bool& separatorWritten, std::wstring_view key)
{
    url.push_back(separatorWritten ? L'&' : L'?');
    separatorWritten = true;
    url.append(key);
    url.push_back(L'=');
}

// A literal IPv6 host goes in square brackets.
std::wstring BracketedHost(std::wstring host)
{
    if (host.find(L':') != std::wstring::npos && !(host.size() >= 2 && host.front() == L'[' && host.back() == L']'))
    {
        return L"[" + host + L"]";
    }
    return host;
}

} // namespace

void AppendUrlOption(std::wstring& url, std::wstring_view key, std::wstring_view value)
{
    url.push_back(url.find(L'?') == std::wstring::npos ? L'?' : L'&');
    url.append(key);
    url.push_back(L'=');
    url.append(value);
}

void AppendSrtQuery(std::wstring& url, bool& separatorWritten, std::wstring_view key, std::wstring_view text)
{
    if (text.empty())
    {
        return;
    }
    WriteSrtSeparator(url, separatorWritten, key);
    url.append(PercentEncoded(text));
}

void AppendSrtQuery(std::wstring& url, bool& separatorWritten, std::wstring_view key, std::uint64_t number)
{
    if (number == 0)
    {
        return;
    }
    WriteSrtSeparator(url, separatorWritten, key);
    url.append(Decimal(number));
}

void AppendNetworkProtocolOptions(const OutputSessionSnapshot& snapshot, OutputOptionPairs& options)
{
    options.emplace_back(L"flush_packets", L"1");
    switch (snapshot.streamingProtocol)
    {
    case OutputStreamingProtocol::Whip:
        options.emplace_back(L"handshake_timeout", L"3000000");
        if (!snapshot.streamKey.empty())
        {
            options.emplace_back(L"authorization", snapshot.streamKey);
        }
        return;
    case OutputStreamingProtocol::Hls:
        options.emplace_back(L"hls_time", L"2");
        options.emplace_back(L"hls_list_size", L"5");
        options.emplace_back(L"method", L"PUT");
        options.emplace_back(L"http_persistent", L"1");
        options.emplace_back(L"timeout", L"3000000");
        return;
    default:
        break;
    }
    options.emplace_back(L"rw_timeout", L"3000000");
    std::wstring local = snapshot.networkBindAddress;
    if (local.empty() && snapshot.networkIpFamily == OutputNetworkIpFamily::IPv6)
    {
        local = L"::";
    }
    else if (local.empty() && snapshot.networkIpFamily == OutputNetworkIpFamily::IPv4)
    {
        local = L"0.0.0.0";
    }
    if (!local.empty())
    {
        options.emplace_back(L"local_addr", std::move(local));
    }
    if (snapshot.networkTcpNoDelay)
    {
        options.emplace_back(L"tcp_nodelay", L"1");
    }
}

std::wstring BroadcastBackupMuxerFor(std::wstring_view format)
{
    const std::wstring word = NormalizeBroadcastBackupFormat(format);
    if (word == L"mkv")
    {
        return L"matroska";
    }
    if (word == L"ts")
    {
        return L"mpegts";
    }
    if (word == L"mov")
    {
        return L"mov";
    }
    return L"mp4";
}

std::wstring ComposeMpegTsDestinationUrl(const StreamingSessionConfig& config)
{
    const bool tcp = config.streamingProtocol == 7;
    const bool udp = config.streamingProtocol == 6;
    const bool rtp = !tcp && !udp;
    const bool listening = config.networkMode == 2;
    std::wstring host = config.networkHost;
    if (listening)
    {
        if (tcp && !config.networkBindAddress.empty())
        {
            host = config.networkBindAddress;
        }
        if (host.empty())
        {
            host = !config.networkBindAddress.empty() ? config.networkBindAddress
                   : config.networkIpFamily == 6      ? L"::"
                                                      : L"0.0.0.0";
        }
    }
    std::wstring url = std::wstring(tcp   ? L"tcp://"
                                    : udp ? L"udp://"
                                          : L"rtp://") +
                       BracketedHost(host) + L":" + Decimal(config.networkPort);
    const bool tcpListener = tcp && listening;
    if (!tcpListener && !config.networkBindAddress.empty())
    {
        AppendUrlOption(url, tcp ? L"local_addr" : L"localaddr", config.networkBindAddress);
    }
    if (!tcpListener && config.networkLocalPort != 0)
    {
        AppendUrlOption(url,
                        rtp   ? L"local_rtpport"
                        : tcp ? L"local_port"
                              : L"localport",
                        Decimal(config.networkLocalPort));
    }
    if (rtp && config.networkRtcpPort != 0)
    {
        AppendUrlOption(url, L"rtcp_port", Decimal(config.networkRtcpPort));
    }
    if (rtp && config.networkLocalRtcpPort != 0)
    {
        AppendUrlOption(url, L"local_rtcpport", Decimal(config.networkLocalRtcpPort));
    }
    AppendUrlOption(url, tcp ? L"send_buffer_size" : L"buffer_size", Decimal(config.networkBufferSizeBytes));
    if (!tcp)
    {
        AppendUrlOption(url, L"pkt_size", Decimal(config.networkPacketSize));
        AppendUrlOption(url, L"ttl", Decimal(config.networkTtl));
        AppendUrlOption(url, L"dscp", Decimal(config.networkDscp));
    }
    if (listening)
    {
        AppendUrlOption(url, L"listen", L"1");
        AppendUrlOption(url, L"listen_timeout", Decimal(config.networkListenTimeoutMs));
    }
    else
    {
        if (!tcp)
        {
            AppendUrlOption(url, L"connect", L"1");
        }
        AppendUrlOption(url, L"timeout", Decimal(std::uint64_t{config.networkConnectTimeoutMs} * 1000));
    }
    if (tcp && config.networkTcpNoDelay)
    {
        AppendUrlOption(url, L"tcp_nodelay", L"1");
    }
    if (tcp && config.networkTcpKeepAlive)
    {
        AppendUrlOption(url, L"tcp_keepalive", L"1");
    }
    return url;
}

std::wstring ComposeSrtDestinationUrl(const SrtSessionConfig& config)
{
    std::wstring host = config.srtHost;
    if (config.srtMode == 2 && IsBlank(host))
    {
        host = L"0.0.0.0";
    }
    if (host.find(L':') != std::wstring::npos && (host.empty() || host.front() != L'['))
    {
        host = L"[" + host + L"]";
    }
    std::wstring url = L"srt://" + host + L":" + Decimal(config.srtPort);
    bool separator = false;
    const std::wstring_view mode = config.srtMode == 2 ? L"listener" : config.srtMode == 3 ? L"rendezvous" : L"caller";
    AppendSrtQuery(url, separator, L"mode", mode);
    AppendSrtQuery(url, separator, L"streamid", std::wstring_view(config.srtStreamId));
    AppendSrtQuery(url, separator, L"passphrase", std::wstring_view(config.srtPassphrase));
    AppendSrtQuery(url, separator, L"pbkeylen", std::uint64_t{config.srtEncryptionKeyLength});
    AppendSrtQuery(url, separator, L"latency", std::uint64_t{config.srtLatencyMs} * 1000);
    AppendSrtQuery(url, separator, L"peerlatency", std::uint64_t{config.srtPeerLatencyMs} * 1000);
    return url;
}

std::wstring ComposeRistDestinationUrl(const RistSessionConfig& config)
{
    std::wstring url = L"rist://" + config.ristHost + L":" + Decimal(config.ristPort);
    AppendUrlOption(url, L"rist_profile",
                    config.ristProfile == 0   ? L"simple"
                    : config.ristProfile == 2 ? L"advanced"
                                              : L"main");
    const auto number = [&url](std::wstring_view key, std::uint32_t value)
    {
        if (value != 0)
        {
            AppendUrlOption(url, key, Decimal(value));
        }
    };
    number(L"buffer_size", config.ristBufferMs);
    number(L"fifo_size", config.ristFifoSize);
    number(L"pkt_size", config.ristPacketSize);
    // Encoded like every query text: a secret holding "&", "=" or "%" must come back
    // whole when the writer moves the query into librist's options.
    bool separatorWritten = true;
    AppendSrtQuery(url, separatorWritten, L"secret", config.ristSecret);
    number(L"encryption", config.ristEncryptionKeyLength);
    return url;
}

} // namespace Orvex::Native::Output
