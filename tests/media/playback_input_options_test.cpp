#include "runtime/media/sources/playback/PlaybackFfmpegOptions.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

const NetworkPlaybackSourceSpec& Spec(std::uint32_t kind)
{
    return *FindNetworkPlaybackSourceSpec(kind, L"");
}

FilePlaybackSourceSettings Network(std::uint32_t kind)
{
    return NetworkPlaybackDefaultSettings(Spec(kind));
}

std::optional<FfmpegInputOption> Option(const FfmpegInputOpenOptions& options, std::wstring_view name)
{
    for (const FfmpegInputOption& option : options.options)
    {
        if (option.name == name)
        {
            return option;
        }
    }
    return std::nullopt;
}

std::vector<std::wstring> Names(const FfmpegInputOpenOptions& options)
{
    std::vector<std::wstring> names;
    for (const FfmpegInputOption& option : options.options)
    {
        names.push_back(option.name);
    }
    return names;
}

TEST(PlaybackInputOptions, OptionTextIsSplitIntoPairs)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
    };
    const std::vector<Case> cases = {
        {L"", {}},
        {L"  \t ", {}},
        {L"-rtsp_flags prefer_tcp", {{L"rtsp_flags", L"prefer_tcp"}}},
        {L"-rtsp_flags 'prefer_tcp'", {{L"rtsp_flags", L"prefer_tcp"}}},
        {L"-x a\"b c\"d", {{L"x", L"ab cd"}}},
        {L"-x \"it's\"", {{L"x", L"it's"}}},
        {L"-Probesize 32  -analyzeduration\t0", {{L"Probesize", L"32"}, {L"analyzeduration", L"0"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        std::vector<FilePlaybackFfmpegInputOption> options;
        ASSERT_TRUE(ParseFilePlaybackFfmpegOptions(c.text, options).Succeeded());
        ASSERT_EQ(options.size(), c.pairs.size());
        for (std::size_t index = 0; index < options.size(); ++index)
        {
            EXPECT_EQ(options[index].name, c.pairs[index].first);
            EXPECT_EQ(options[index].value, c.pairs[index].second);
        }
    }
}

TEST(PlaybackInputOptions, BadOptionTextIsRefused)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* message;
        std::size_t kept;
    };
    const wchar_t* unfinished = L"Video source advanced input options contain an unfinished quote.";
    const wchar_t* dash = L"Video source advanced input options must use single-dash option/value pairs.";
    const wchar_t* reserved = L"Video source advanced input option is reserved and cannot be set here.";
    const wchar_t* noValue = L"Video source advanced input option requires a value.";
    const wchar_t* badValue = L"Video source advanced input option value is invalid.";
    const std::vector<Case> cases = {
        {L"-x \"abc", unfinished, 0},
        {L"-x \"a'b", unfinished, 0},
        {L"--x 1", dash, 0},
        {L"x 1", dash, 0},
        {L"-", dash, 0},
        {L"-I value", reserved, 0},
        {L"-Buffer_Size 1", reserved, 0},
        {L"-filter:v x", reserved, 0},
        {L"-x ''", noValue, 0},
        {L"-a 1 -x", noValue, 1},
        {L"-x FILE:/etc/passwd", badValue, 0},
        {L"-x pipe:0", badValue, 0},
        {L"-analyzeduration -1", badValue, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        std::vector<FilePlaybackFfmpegInputOption> options{{L"stale", L"1"}};
        const MediaResult result = ParseFilePlaybackFfmpegOptions(c.text, options);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(options.size(), c.kept);
    }
}

TEST(PlaybackInputOptions, LocalPlaybackGetsOnlyTheParsedOptions)
{
    FilePlaybackSourceSettings settings;
    settings.inputFormat = L"mpegts";
    settings.ffmpegOptions = L"-probesize 32";
    FfmpegInputOpenOptions options;
    options.options.push_back({L"stale", L"1", false});
    options.timeoutMilliseconds = 5;
    ASSERT_TRUE(BuildInputOpenOptions(settings, nullptr, options).Succeeded());
    EXPECT_TRUE(options.formatName.empty());
    ASSERT_EQ(options.options.size(), 1u);
    EXPECT_EQ(options.options[0].name, L"probesize");
    EXPECT_TRUE(options.options[0].required);
    EXPECT_EQ(options.timeoutMilliseconds, 0u);

    // A video source in network input mode without a network row.
    settings.isLocalFile = false;
    ASSERT_TRUE(BuildInputOpenOptions(settings, nullptr, options).Succeeded());
    EXPECT_EQ(options.formatName, L"mpegts");
    EXPECT_EQ(Names(options), std::vector<std::wstring>{L"probesize"});

    settings.ffmpegOptions = L"-i x";
    EXPECT_EQ(BuildInputOpenOptions(settings, nullptr, options).messageKey, L"native.1953154ade868d75");
}

TEST(PlaybackInputOptions, AnHttpSourceGetsProbingAndItsTimeOut)
{
    FfmpegInputOpenOptions options;
    ASSERT_TRUE(BuildInputOpenOptions(Network(46), &Spec(46), options).Succeeded());
    EXPECT_EQ(Names(options), (std::vector<std::wstring>{L"analyzeduration", L"probesize", L"rw_timeout"}));
    EXPECT_EQ(options.options[0].value, L"1000000");
    EXPECT_TRUE(options.options[0].required);
    EXPECT_EQ(options.options[1].value, L"1048576");
    EXPECT_TRUE(options.options[1].required);
    EXPECT_EQ(options.options[2].value, L"15000000");
    EXPECT_FALSE(options.options[2].required);
    EXPECT_EQ(options.timeoutMilliseconds, 15000u);
    EXPECT_TRUE(options.formatName.empty());

    ASSERT_TRUE(BuildInputOpenOptions(Network(48), &Spec(48), options).Succeeded());
    EXPECT_EQ(options.formatName, L"hls");
}

struct OptionRow
{
    const char* name;
    std::uint32_t kind;
    std::function<void(FilePlaybackSourceSettings&)> change;
    const wchar_t* option;
    // Null: the option is absent.
    const wchar_t* value;
    bool required = false;
};

TEST(PlaybackInputOptions, NetworkOptionsFollowKindAndSettings)
{
    const std::vector<OptionRow> rows = {
        {"rtsp timeout", 49, [](auto&) {}, L"timeout", L"15000000", true},
        {"udp timeout", 58, [](auto& s) { s.timeoutMilliseconds = 2000; }, L"timeout", L"2000000", true},
        {"no timeout for http", 46, [](auto&) {}, L"timeout", nullptr},
        {"ipfs gateway", 69, [](auto& s) { s.gatewayUrl = L" https://g.example "; }, L"gateway", L"https://g.example",
         true},
        {"rtp default buffer", 56, [](auto&) {}, L"buffer_size", L"4194304", true},
        {"srtp default buffer", 57, [](auto&) {}, L"buffer_size", L"4194304", true},
        {"udp without buffer", 58, [](auto&) {}, L"buffer_size", nullptr},
        {"udp buffer", 58, [](auto& s) { s.socketBufferBytes = 1000; }, L"buffer_size", L"1000", false},
        {"tcp buffer", 60, [](auto& s) { s.socketBufferBytes = 65536; }, L"recv_buffer_size", L"65536", false},
        {"user agent", 46, [](auto& s) { s.userAgent = L"Orvex/1"; }, L"user_agent", L"Orvex/1", false},
        {"headers get a line break", 46, [](auto& s) { s.requestHeaders = L"X-A: 1"; }, L"headers", L"X-A: 1\r\n",
         false},
        {"bearer after headers with a break", 46,
         [](auto& s)
         {
             s.authenticationMode = L"Bearer";
             s.authenticationSecret = L"tok";
             s.requestHeaders = L"X-A: 1\r\n";
         },
         L"headers", L"X-A: 1\r\nAuthorization: Bearer tok\r\n", false},
        {"bearer after headers without a break", 46,
         [](auto& s)
         {
             s.authenticationMode = L"Bearer";
             s.authenticationSecret = L"tok";
             s.requestHeaders = L"X-A: 1";
         },
         L"headers", L"X-A: 1\r\nAuthorization: Bearer tok\r\n", false},
        {"bearer alone", 46,
         [](auto& s)
         {
             s.authenticationMode = L"Bearer";
             s.authenticationSecret = L"tok";
         },
         L"headers", L"Authorization: Bearer tok\r\n", false},
        {"udp local address", 58, [](auto& s) { s.localAddress = L" 127.0.0.1 "; }, L"localaddr", L"127.0.0.1", false},
        {"udp local port", 58, [](auto& s) { s.localPort = 40000; }, L"localport", L"40000", false},
        {"rtp local port", 56, [](auto& s) { s.localPort = 40000; }, L"local_rtpport", L"40000", true},
        // FFmpeg's TCP protocol has neither: they must be consumed or the open fails.
        {"tcp local address", 60, [](auto& s) { s.localAddress = L"127.0.0.1"; }, L"local_addr", L"127.0.0.1", true},
        {"tcp local port", 60, [](auto& s) { s.localPort = 40000; }, L"local_port", L"40000", true},
        {"tcp listener", 60, [](auto& s) { s.listenMode = true; }, L"listen_timeout", L"15000", false},
        {"listen flag", 60, [](auto& s) { s.listenMode = true; }, L"listen", L"1", false},
        {"rtmp listener 100 ms", 50,
         [](auto& s)
         {
             s.listenMode = true;
             s.timeoutMilliseconds = 100;
         },
         L"timeout", L"1", false},
        {"rtmp listener 1500 ms", 50,
         [](auto& s)
         {
             s.listenMode = true;
             s.timeoutMilliseconds = 1500;
         },
         L"timeout", L"2", false},
        {"rtmp no-delay", 50, [](auto&) {}, L"tcp_nodelay", L"1", false},
        {"tcp no-delay off", 60, [](auto& s) { s.tcpNoDelay = false; }, L"tcp_nodelay", nullptr},
        {"rtsp transport", 49, [](auto& s) { s.rtspTransport = L"UDP Multicast"; }, L"rtsp_transport", L"udp_multicast",
         false},
        {"rtsp auto transport", 49, [](auto&) {}, L"rtsp_transport", nullptr},
        {"https verifies", 47, [](auto&) {}, L"tls_verify", L"1", false},
        {"https without verification", 47, [](auto& s) { s.verifyPeer = false; }, L"tls_verify", L"0", false},
        {"no tls option for http", 46, [](auto&) {}, L"tls_verify", nullptr},
        {"no CA by default", 47, [](auto&) {}, L"ca_file", nullptr},
        {"CA file", 47, [](auto& s) { s.certificateAuthorityFile = L" /ca.pem "; }, L"ca_file", L"/ca.pem", false},
        {"client certificate", 61, [](auto& s) { s.clientCertificateFile = L"/c.pem"; }, L"cert_file", L"/c.pem",
         false},
        {"client key", 61, [](auto& s) { s.clientPrivateKeyFile = L"/k.pem"; }, L"key_file", L"/k.pem", false},
        {"srtp suite", 57, [](auto&) {}, L"srtp_in_suite", L"AES_CM_128_HMAC_SHA1_80", false},
        {"srtp key", 57, [](auto& s) { s.authenticationSecret = L"c2VjcmV0"; }, L"srtp_in_params", L"c2VjcmV0", false},
    };
    for (const OptionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        FilePlaybackSourceSettings settings = Network(row.kind);
        row.change(settings);
        FfmpegInputOpenOptions options;
        ASSERT_TRUE(BuildInputOpenOptions(settings, &Spec(row.kind), options).Succeeded());
        const std::optional<FfmpegInputOption> option = Option(options, row.option);
        if (row.value == nullptr)
        {
            EXPECT_FALSE(option.has_value());
            continue;
        }
        ASSERT_TRUE(option.has_value());
        EXPECT_EQ(option->value, row.value);
        EXPECT_EQ(option->required, row.required);
    }
}

class RecordingResolver final : public Runtime::Providers::ISourceProviderSecretResolver
{
public:
    Runtime::Providers::SourceProviderResult RevealSecret(std::wstring scope, std::wstring secretId,
                                                          std::wstring& revealed) override
    {
        scope_ = scope;
        secretId_ = secretId;
        if (secretId != L"known")
        {
            return Runtime::Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_NOT_FOUND,
                                                          L"Nothing is stored under that name.");
        }
        revealed = L"s3cret";
        return Runtime::Providers::OkProviderResult();
    }
    std::wstring scope_;
    std::wstring secretId_;
};

TEST(PlaybackInputOptions, CredentialsAreRevealedUnderTheNetworkPurpose)
{
    RecordingResolver resolver;
    FilePlaybackSourceSettings settings = Network(46);
    settings.authenticationMode = L"Basic";
    settings.authenticationSecretId = L" known ";
    ASSERT_TRUE(ResolveRuntimeNetworkAuthentication(&resolver, &Spec(46), settings).Succeeded());
    EXPECT_EQ(settings.authenticationSecret, L"s3cret");
    EXPECT_EQ(resolver.scope_, L"network.input.authentication-secret");
    EXPECT_EQ(resolver.secretId_, L"known");

    // A typed secret stands; the resolver is not asked.
    resolver.secretId_.clear();
    settings.authenticationSecret = L"typed";
    ASSERT_TRUE(ResolveRuntimeNetworkAuthentication(&resolver, &Spec(46), settings).Succeeded());
    EXPECT_EQ(settings.authenticationSecret, L"typed");
    EXPECT_TRUE(resolver.secretId_.empty());

    settings.authenticationSecret.clear();
    settings.authenticationSecretId = L"unknown";
    EXPECT_EQ(ResolveRuntimeNetworkAuthentication(&resolver, &Spec(46), settings).message,
              L"Nothing is stored under that name.");

    settings.authenticationSecretId = L"known";
    EXPECT_EQ(ResolveRuntimeNetworkAuthentication(nullptr, &Spec(46), settings).message,
              L"HTTP Input protected credential is unavailable.");
    settings.authenticationMode = L"None";
    EXPECT_TRUE(ResolveRuntimeNetworkAuthentication(nullptr, &Spec(46), settings).Succeeded());
}

TEST(PlaybackInputOptions, BasicCredentialsArePercentEncodedIntoTheEndpoint)
{
    FilePlaybackSourceSettings settings = Network(46);
    settings.networkInputUrl = L"http://host:8080/live";
    settings.authenticationUsername = L"us er";
    settings.authenticationSecret = L"p:a@ss\u00E9~";
    ASSERT_TRUE(EmbedBasicNetworkCredentials(settings).Succeeded());
    EXPECT_EQ(settings.networkInputUrl, L"http://us%20er:p%3Aa%40ss%C3%A9~@host:8080/live");

    settings.networkInputUrl = L"host:8080";
    EXPECT_EQ(EmbedBasicNetworkCredentials(settings).message, L"Network input endpoint is invalid.");

    settings.networkInputUrl = L"http://host";
    settings.authenticationSecret = std::wstring(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(EmbedBasicNetworkCredentials(settings).message, L"Network input credential is invalid.");
    EXPECT_EQ(settings.networkInputUrl, L"http://host");

    EXPECT_EQ(PercentEncodeUserInfo(L""), L"");
    EXPECT_EQ(PercentEncodeUserInfo(L"Az09-._~/"), L"Az09-._~%2F");
    EXPECT_EQ(PercentEncodeUserInfo(std::wstring(1, static_cast<wchar_t>(0x110000))), L"");
}

TEST(PlaybackInputOptions, GuardsWipeTheSecretsTheyHold)
{
    FilePlaybackSourceSettings settings = Network(57);
    settings.authenticationSecret = L"secret";
    settings.networkInputUrl = L"srtp://u:p@host:5000";
    settings.requestHeaders = L"Authorization: Bearer x\r\n";
    settings.authenticationUsername = L"user";
    FfmpegInputOpenOptions options;
    {
        SensitivePlaybackSettingsGuard settingsGuard(&settings);
        SensitiveInputOptionsGuard optionsGuard(&options);
        ASSERT_TRUE(BuildInputOpenOptions(settings, &Spec(57), options).Succeeded());
        options.options.push_back({L"headers", L"Authorization: Bearer x\r\n", false});
        ASSERT_EQ(Option(options, L"srtp_in_params")->value, L"secret");
    }
    EXPECT_TRUE(settings.authenticationSecret.empty());
    EXPECT_TRUE(settings.networkInputUrl.empty());
    EXPECT_TRUE(settings.requestHeaders.empty());
    EXPECT_EQ(settings.authenticationUsername, L"user");
    EXPECT_TRUE(Option(options, L"srtp_in_params")->value.empty());
    EXPECT_TRUE(Option(options, L"headers")->value.empty());
    EXPECT_EQ(Option(options, L"srtp_in_suite")->value, L"AES_CM_128_HMAC_SHA1_80");

    std::wstring text = L"abc";
    SecureClearText(text);
    EXPECT_TRUE(text.empty());
    {
        SensitivePlaybackSettingsGuard none(nullptr);
    }
    {
        SensitiveInputOptionsGuard none(nullptr);
    }
}

} // namespace
