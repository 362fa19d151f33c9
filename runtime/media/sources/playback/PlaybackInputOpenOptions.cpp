#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"

#include "foundation/core/ScalarText.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/media/sources/playback/PlaybackFfmpegOptions.h"

#include <algorithm>
#include <vector>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

constexpr std::uint32_t kTcpKind = 60;
constexpr std::uint32_t kRtpKind = 56;
constexpr std::uint32_t kSrtpKind = 57;
constexpr std::int32_t kDefaultSocketBufferBytes = 4'194'304;

bool IsRtmpFamily(std::uint32_t kind) noexcept
{
    return kind >= 50 && kind <= 55;
}

void Add(FfmpegInputOpenOptions& options, std::wstring name, std::wstring value, bool required)
{
    options.options.push_back({std::move(name), std::move(value), required});
}

std::wstring Decimal(std::int64_t value)
{
    return Core::ToWide(value);
}

// The extra request header text, with the bearer line when that mode is chosen.
std::wstring BuildHeaderText(const FilePlaybackSourceSettings& settings)
{
    // Room for the whole text up front: a growing buffer would leave the secret
    // behind in freed memory.
    std::wstring headers;
    headers.reserve(settings.requestHeaders.size() + settings.authenticationSecret.size() + 32);
    headers = settings.requestHeaders;
    if (!headers.empty() && !headers.ends_with(L"\r\n"))
    {
        headers += L"\r\n";
    }
    if (settings.authenticationMode == L"Bearer")
    {
        headers += L"Authorization: Bearer ";
        headers += settings.authenticationSecret;
        headers += L"\r\n";
    }
    return headers;
}

std::wstring RtspTransportValue(std::wstring_view transport)
{
    if (transport == L"TCP")
    {
        return L"tcp";
    }
    if (transport == L"UDP")
    {
        return L"udp";
    }
    if (transport == L"UDP Multicast")
    {
        return L"udp_multicast";
    }
    if (transport == L"HTTP")
    {
        return L"http";
    }
    if (transport == L"HTTPS")
    {
        return L"https";
    }
    return {};
}

void AddNetworkOptions(const FilePlaybackSourceSettings& settings, const NetworkPlaybackSourceSpec& spec,
                       FfmpegInputOpenOptions& options)
{
    const std::uint32_t kind = spec.kind;
    const std::int64_t timeout = settings.timeoutMilliseconds;
    options.timeoutMilliseconds = static_cast<std::uint32_t>(std::max<std::int64_t>(timeout, 0));

    Add(options, L"analyzeduration", L"1000000", true);
    Add(options, L"probesize", L"1048576", true);
    Add(options, L"rw_timeout", Decimal(timeout * 1000), false);
    if (kind == 49 || kind == 58 || kind == 59)
    {
        Add(options, L"timeout", Decimal(timeout * 1000), true);
    }
    if (kind == 69 || kind == 70)
    {
        Add(options, L"gateway", Trim(settings.gatewayUrl), true);
    }
    const bool rtpKind = kind == kRtpKind || kind == kSrtpKind;
    if (spec.supportsSocketBuffer && (settings.socketBufferBytes > 0 || rtpKind))
    {
        const std::int32_t bytes =
            settings.socketBufferBytes > 0 ? settings.socketBufferBytes : kDefaultSocketBufferBytes;
        Add(options, kind == kTcpKind ? L"recv_buffer_size" : L"buffer_size", Decimal(bytes), rtpKind);
    }
    if (!settings.userAgent.empty())
    {
        Add(options, L"user_agent", settings.userAgent, false);
    }
    if (std::wstring headers = BuildHeaderText(settings); !headers.empty())
    {
        Add(options, L"headers", std::move(headers), false);
    }
    const bool datagramKind = kind >= 56 && kind <= 59;
    // FFmpeg's TCP protocol knows neither "local_addr" nor "local_port": they must be
    // consumed, or the source would connect from another address and report success.
    if (std::wstring address = Trim(settings.localAddress); !address.empty())
    {
        Add(options, datagramKind ? L"localaddr" : L"local_addr", std::move(address), !datagramKind);
    }
    if (settings.localPort > 0)
    {
        if (kind == 58 || kind == 59)
        {
            Add(options, L"localport", Decimal(settings.localPort), false);
        }
        else if (rtpKind)
        {
            Add(options, L"local_rtpport", Decimal(settings.localPort), true);
        }
        else
        {
            Add(options, L"local_port", Decimal(settings.localPort), true);
        }
    }
    if (settings.listenMode)
    {
        Add(options, L"listen", L"1", false);
        if (IsRtmpFamily(kind))
        {
            Add(options, L"timeout", Decimal(std::max<std::int64_t>(1, (timeout + 999) / 1000)), false);
        }
        if (kind == kTcpKind)
        {
            Add(options, L"listen_timeout", Decimal(timeout), false);
        }
    }
    if (settings.tcpNoDelay && (IsRtmpFamily(kind) || kind == kTcpKind))
    {
        Add(options, L"tcp_nodelay", L"1", false);
    }
    if (kind == 49)
    {
        if (std::wstring transport = RtspTransportValue(settings.rtspTransport); !transport.empty())
        {
            Add(options, L"rtsp_transport", std::move(transport), false);
        }
    }
    if (NetworkPlaybackCapabilitiesOf(kind).tls)
    {
        Add(options, L"tls_verify", settings.verifyPeer ? L"1" : L"0", false);
        if (std::wstring file = Trim(settings.certificateAuthorityFile); !file.empty())
        {
            Add(options, L"ca_file", std::move(file), false);
        }
        if (std::wstring file = Trim(settings.clientCertificateFile); !file.empty())
        {
            Add(options, L"cert_file", std::move(file), false);
        }
        if (std::wstring file = Trim(settings.clientPrivateKeyFile); !file.empty())
        {
            Add(options, L"key_file", std::move(file), false);
        }
    }
    if (kind == kSrtpKind)
    {
        Add(options, L"srtp_in_suite", settings.srtpSuite, false);
        Add(options, L"srtp_in_params", settings.authenticationSecret, false);
    }
}

Runtime::Providers::SourceProviderResult LocalizedFailure(std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key);
}

} // namespace

MediaResult BuildInputOpenOptions(const FilePlaybackSourceSettings& settings, const NetworkPlaybackSourceSpec* spec,
                                  FfmpegInputOpenOptions& options)
{
    options = FfmpegInputOpenOptions{};
    if (!settings.isLocalFile)
    {
        options.formatName = Trim(settings.inputFormat);
    }
    std::vector<FilePlaybackFfmpegInputOption> parsed;
    if (MediaResult result = ParseFilePlaybackFfmpegOptions(settings.ffmpegOptions, parsed); result.Failed())
    {
        return result;
    }
    options.options.reserve(parsed.size() + 24);
    for (FilePlaybackFfmpegInputOption& option : parsed)
    {
        Add(options, std::move(option.name), std::move(option.value), true);
    }
    if (spec != nullptr && !settings.isLocalFile)
    {
        AddNetworkOptions(settings, *spec, options);
    }
    return OkMediaResult();
}

Runtime::Providers::SourceProviderResult
ResolveRuntimeNetworkAuthentication(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                                    const NetworkPlaybackSourceSpec* spec, FilePlaybackSourceSettings& settings)
{
    if (spec == nullptr || settings.isLocalFile || settings.authenticationMode == L"None" ||
        !settings.authenticationSecret.empty())
    {
        return Runtime::Providers::OkProviderResult();
    }
    const std::wstring secretId = Trim(settings.authenticationSecretId);
    if (resolver != nullptr && !secretId.empty())
    {
        return resolver->RevealSecret(std::wstring(kNetworkInputAuthenticationSecretPurpose), secretId,
                                      settings.authenticationSecret);
    }
    return Runtime::Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                  std::wstring(spec->displayName) +
                                                      L" protected credential is unavailable.");
}

Runtime::Providers::SourceProviderResult EmbedBasicNetworkCredentials(FilePlaybackSourceSettings& settings)
{
    const std::size_t separator = settings.networkInputUrl.find(L"://");
    if (separator == std::wstring::npos)
    {
        return LocalizedFailure(L"native.179a216d68d1c363");
    }
    std::wstring user = PercentEncodeUserInfo(settings.authenticationUsername);
    std::wstring password = PercentEncodeUserInfo(settings.authenticationSecret);
    if (user.empty() || password.empty())
    {
        SecureClearText(user);
        SecureClearText(password);
        return LocalizedFailure(L"native.43949de62921b32c");
    }
    std::wstring userInfo;
    userInfo.reserve(user.size() + password.size() + 2);
    userInfo += user;
    userInfo += L':';
    userInfo += password;
    userInfo += L'@';
    // Grow the endpoint in a fresh buffer and wipe the old one, so no copy of the
    // credentials is left behind in freed memory.
    std::wstring endpoint;
    endpoint.reserve(settings.networkInputUrl.size() + userInfo.size());
    endpoint.append(settings.networkInputUrl, 0, separator + 3);
    endpoint += userInfo;
    endpoint.append(settings.networkInputUrl, separator + 3);
    SecureClearText(settings.networkInputUrl);
    settings.networkInputUrl = std::move(endpoint);
    SecureClearText(userInfo);
    SecureClearText(user);
    SecureClearText(password);
    return Runtime::Providers::OkProviderResult();
}

std::wstring PercentEncodeUserInfo(std::wstring_view text)
{
    if (text.empty())
    {
        return {};
    }
    std::string utf8;
    utf8.reserve(text.size() * 4);
    for (const wchar_t c : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(c), utf8))
        {
            Core::Security::SecureClear(utf8);
            return {};
        }
    }
    constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char byte : utf8)
    {
        const auto value = static_cast<unsigned char>(byte);
        if (Core::Text::IsAsciiAlphanumeric(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~')
        {
            encoded.push_back(static_cast<wchar_t>(value));
        }
        else
        {
            encoded.push_back(L'%');
            encoded.push_back(kHex[value >> 4]);
            encoded.push_back(kHex[value & 0x0F]);
        }
    }
    Core::Security::SecureClear(utf8);
    return encoded;
}

void SecureClearText(std::wstring& text) noexcept
{
    if (!text.empty())
    {
        Core::Security::SecureClear(text);
    }
}

SensitivePlaybackSettingsGuard::~SensitivePlaybackSettingsGuard()
{
    if (settings_ != nullptr)
    {
        SecureClearText(settings_->authenticationSecret);
        SecureClearText(settings_->networkInputUrl);
        SecureClearText(settings_->requestHeaders);
    }
}

SensitiveInputOptionsGuard::~SensitiveInputOptionsGuard()
{
    if (options_ != nullptr)
    {
        for (FfmpegInputOption& option : options_->options)
        {
            if (option.name == L"headers" || option.name == L"srtp_in_params")
            {
                SecureClearText(option.value);
            }
        }
    }
}

} // namespace Orvex::Native::Media::Sources::Playback
