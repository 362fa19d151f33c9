/*
 * Checks the table of network playback kinds 46 to 74 and the functions that read it: lookup,
 * descriptor and catalog entry, URL helpers and settings validation. Row fetches the table row of
 * a kind, and Valid builds on that row to make settings the validator should accept. The
 * validation test runs a list of rules: a rule starts from fresh valid settings, spoils at most
 * one aspect of them and compares the outcome with an expected message and code. The tests share
 * no mutable state, so they can run alone or in any order.
 */
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;

// Cuts each wide character down to a char, which keeps ASCII text intact and would garble anything
// else. It only prepares text for failure output, so no expectation depends on it.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Looks a row up by kind alone, since the key passed is empty. The kind has to be one of 46 to 74,
// because the result is returned by reference.
const NetworkPlaybackSourceSpec& Row(std::uint32_t kind)
{
    // The check below is an EXPECT because googletest's ASSERT macros return without a value and
    // so cannot be used in a function that returns a reference.
    const NetworkPlaybackSourceSpec* row = FindNetworkPlaybackSourceSpec(kind, L"");
    EXPECT_NE(row, nullptr) << kind;
    return *row;
}

// Settings of `kind` that pass: the row's defaults, an endpoint of its first scheme,
// and what the kind requires besides.
FilePlaybackSourceSettings Valid(std::uint32_t kind)
{
    // Starting from the row's own defaults lets kind-specific values come along, such as the input
    // format hls of kind 48 or the ProtectedKey mode of kind 57, which the validator insists on.
    const NetworkPlaybackSourceSpec& row = Row(kind);
    FilePlaybackSourceSettings settings = NetworkPlaybackDefaultSettings(row);
    std::wstring scheme = row.allowedSchemes;
    // Keeps the text before the first bar: "file|http|https" gives "file". With a single scheme
    // find returns npos, and substr then keeps the whole string.
    scheme = scheme.substr(0, scheme.find(L'|'));
    settings.networkInputUrl = scheme == L"zmq" ? L"zmq:tcp://127.0.0.1:5555" : scheme + L"://127.0.0.1:9000/live";
    // The gateway is set for these two kinds alone: they are refused without one, while HTTP Input
    // is refused with one.
    if (kind == 69 || kind == 70)
    {
        settings.gatewayUrl = L"https://gateway.example";
    }
    // The defaults of kind 57 ask for a protected key but bring no secret, so without this line
    // its settings would fail with the message that the secret is required.
    if (kind == 57)
    {
        settings.authenticationSecret = L"key";
    }
    return settings;
}

// Kinds are consecutive, so the row at index i has kind 46 + i, and 29 rows end at 74. Adding,
// removing or moving a row breaks this test, and with it the kind numbers that the other tests
// use.
TEST(NetworkPlaybackTable, TheTableHoldsKinds46To74InOrderWithUniqueKeys)
{
    const auto rows = NetworkPlaybackSourceRows();
    // An ASSERT, because the loop below would say little about a table of the wrong length.
    ASSERT_EQ(rows.size(), 29u);
    std::set<std::wstring> keys;
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        EXPECT_EQ(rows[index].kind, 46u + index);
        EXPECT_EQ(std::wstring(rows[index].providerKey), rows[index].typeName);
        // insert reports false in second when the key is already in the set, so a duplicate key
        // fails at its second row.
        EXPECT_TRUE(keys.insert(rows[index].providerKey).second);
        // Compares addresses, not contents: the lookup has to return the table's own element, and
        // the rows seen here have to be a view of that same storage.
        EXPECT_EQ(FindNetworkPlaybackSourceSpec(rows[index].kind, L""), &rows[index]);
    }
    EXPECT_EQ(std::wstring(Row(72).allowedSchemes), L"file|http|https");
    EXPECT_EQ(std::wstring(Row(74).inputFormat), L"dash");
    EXPECT_TRUE(Row(60).supportsSocketBuffer);
    EXPECT_FALSE(Row(61).supportsSocketBuffer);
}

// A row matches if either its kind or its key fits, and the first such row wins. The key is
// compared exactly, including case.
TEST(NetworkPlaybackTable, LookupMatchesByKindOrKeyInRowOrder)
{
    // The two arguments name different rows: kind 47 is HttpsInput and the key belongs to kind 49.
    // Row 47 comes first in the table, so the kind decides here.
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(47, L"RtspInput")->providerKey, std::wstring(L"HttpsInput"));
    // No row has kind 0, so only the key can match.
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(0, L"RtspInput")->kind, 49u);
    // 45 and 75 are the neighbours just outside the table. The empty key must not match a row
    // either, or these lookups would return one.
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(45, L""), nullptr);
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(75, L""), nullptr);
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(0, L"rtspinput"), nullptr);
    EXPECT_EQ(FindNetworkPlaybackSourceSpec(0, L"Video"), nullptr);
}

// Pins the position of settings as well as their values, because the entries are read by index.
// Inserting a setting in the middle shifts the later ones and fails here even if no value has
// changed.
TEST(NetworkPlaybackTable, DescriptorAndEntryCarryTheRowAndItsDefaults)
{
    const NetworkPlaybackSourceSpec& srtp = Row(57);
    const MediaProviderDescriptor descriptor = BuildNetworkPlaybackSourceDescriptor(srtp);
    EXPECT_EQ(descriptor.providerKey, L"SrtpInput");
    EXPECT_EQ(descriptor.displayName, L"SRTP Input");
    EXPECT_EQ(descriptor.sourceTypeValue, 57u);
    EXPECT_EQ(descriptor.capabilities, 83u);
    EXPECT_EQ(descriptor.tracks.size(), 2u);
    EXPECT_TRUE(ValidateMediaProviderDescriptor(descriptor).Succeeded());

    const auto entry = NetworkPlaybackCatalogEntry(srtp);
    // Stops the test when the count is off, since the lines below index up to 39.
    ASSERT_EQ(entry.defaultSettings.size(), 40u);
    EXPECT_EQ(entry.defaultSettings[0].key, L"media.providerKind");
    EXPECT_EQ(entry.defaultSettings[1].key, L"networkInputUrl");
    EXPECT_EQ(entry.defaultSettings[2].textValue, L"Network");
    EXPECT_EQ(entry.defaultSettings[22].key, L"authenticationMode");
    EXPECT_EQ(entry.defaultSettings[22].textValue, L"ProtectedKey");
    EXPECT_EQ(entry.defaultSettings[39].key, L"srtpSuite");
    EXPECT_EQ(entry.defaultSettings[36].kind, Runtime::Providers::SourceProviderSettingKind::Path);
    // Kind 60 has the no-delay flag on by default, whereas the validator refuses that flag for UDP
    // Input.
    const auto tcp = NetworkPlaybackCatalogEntry(Row(60));
    EXPECT_EQ(tcp.defaultSettings[31].key, L"tcpNoDelay");
    EXPECT_TRUE(tcp.defaultSettings[31].boolValue);
    EXPECT_EQ(NetworkPlaybackCatalogEntry(Row(48)).defaultSettings[19].textValue, L"hls");
}

// Covers the text helpers on their own, without a settings object, so a failure here points at the
// parsing and not at the validator.
TEST(NetworkPlaybackTable, UrlChecks)
{
    // The scheme comes back in lower case. It is empty when nothing precedes "://", when it holds
    // a space, or when there is no "://" at all, as in "host:9000". The zmq prefix is recognised
    // by its colon alone.
    EXPECT_EQ(UrlScheme(L"RTMP://host/app"), L"rtmp");
    EXPECT_EQ(UrlScheme(L"ZmQ:tcp://host"), L"zmq");
    EXPECT_EQ(UrlScheme(L"://host"), L"");
    EXPECT_EQ(UrlScheme(L"rt mp://host"), L"");
    EXPECT_EQ(UrlScheme(L"host:9000"), L"");
    EXPECT_EQ(UrlScheme(L"svc+ssh.x-y://h"), L"svc+ssh.x-y");

    EXPECT_TRUE(EndpointContainsUserInfo(L"http://user@host/a"));
    EXPECT_FALSE(EndpointContainsUserInfo(L"http://host/a@b"));
    EXPECT_FALSE(EndpointContainsUserInfo(L"http://host?x=@"));
    EXPECT_TRUE(EndpointContainsUserInfo(L"udp://@239.0.0.1:1234"));
    EXPECT_FALSE(EndpointContainsUserInfo(L"a@"));

    EXPECT_TRUE(IsSchemeAllowed(L"file|http|https", L"https"));
    // An entry has to match as a whole: "htt" is merely the start of "http". The empty scheme,
    // which UrlScheme gives for unreadable text, is refused too.
    EXPECT_FALSE(IsSchemeAllowed(L"file|http|https", L"htt"));
    EXPECT_FALSE(IsSchemeAllowed(L"file|http|https", L""));

    struct HeaderCase
    {
        const wchar_t* text;
        bool forbidden;
    };
    // A header name is looked for at the start of every line, after leading blanks and regardless
    // of case. CRLF, a lone LF and a lone CR each end a line. "X-Authorization" passes because the
    // forbidden name is only its tail.
    const HeaderCase headers[] = {
        {L"X-A: 1\r\n  CoOkIe: a=b", true},
        {L"X-A: 1\n\tAuthorization: Basic x", true},
        {L"Proxy-Authorization: x", true},
        {L"X-Authorization: x", false},
        {L"Cookie : a=b", false},
        {L"X-A: 1\r\rcookie: x", true},
        {L"X-A: 1", false},
    };
    for (const HeaderCase& c : headers)
    {
        EXPECT_EQ(ContainsForbiddenRequestHeader(c.text), c.forbidden) << Narrow(c.text);
    }
}

// One line of the validation list: which kind to start from, what to change and what must come
// back.
struct Rule
{
    const char* name;
    std::uint32_t kind;
    // Takes the settings by reference so that the change reaches the caller's copy. The
    // std::function type gives the generic lambdas of the list one common type.
    std::function<void(FilePlaybackSourceSettings&)> spoil;
    // Null: accepted.
    const wchar_t* message;
    // Looked at only when a message is expected. The two inputs that are unavailable override it,
    // and the remaining rules rely on this default.
    MediaErrorCode code = MediaErrorCode::InvalidArgument;
};

// Proves that Valid really is valid. The rule test depends on this, since a rule shows something
// only if its settings would pass without the change.
TEST(NetworkPlaybackTable, EveryKindAcceptsItsValidSettings)
{
    for (const NetworkPlaybackSourceSpec& row : NetworkPlaybackSourceRows())
    {
        // SFTP and secure Gopher are refused as unavailable even with settings that are otherwise
        // complete, so they cannot pass here. The rule test checks their refusal.
        if (row.kind == 66 || row.kind == 68)
        {
            continue;
        }
        const MediaResult result = ValidateNetworkPlaybackSourceSettings(row, Valid(row.kind));
        EXPECT_TRUE(result.Succeeded()) << row.kind << ": " << Narrow(result.message);
    }
}

// Limits are tested on both sides: reconnect delay 1 to 60 seconds, timeout 100 to 120000
// milliseconds, socket buffer up to 67108864 bytes, which is 64 x 1024 x 1024. Messages are
// compared in full, so rewording one in the validator means changing it here too.
TEST(NetworkPlaybackTable, ValidationRulesRunInOrder)
{
    const std::wstring longUrl = L"http://" + std::wstring(4089, L'a');
    // Speed needs two kinds of care: a tiny deviation such as 100.0000005 passes as normal speed,
    // while NaN must fail. Comparisons with NaN are false, so a test of the form "difference above
    // tolerance" would let it through.
    const std::vector<Rule> rules = {
        {"gateway missing", 69, [](auto& s) { s.gatewayUrl.clear(); },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway with a query", 69, [](auto& s) { s.gatewayUrl = L"https://g.example?x"; },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway with a fragment", 70, [](auto& s) { s.gatewayUrl = L"https://g.example#x"; },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway with a user", 69, [](auto& s) { s.gatewayUrl = L"https://u@g.example"; },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway ftp", 69, [](auto& s) { s.gatewayUrl = L"ftp://g.example"; },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway without host", 69, [](auto& s) { s.gatewayUrl = L"https:///path"; },
         L"Enter a valid HTTP or HTTPS gateway address without a username or password."},
        {"gateway padded", 69, [](auto& s) { s.gatewayUrl = L"  https://g.example  "; }, nullptr},
        {"gophers", 68, [](auto&) {},
         L"Secure Gopher input is unavailable in this release. Use another supported input.",
         MediaErrorCode::Unavailable},
        {"sftp", 66, [](auto&) {}, L"SFTP input is unavailable in this release. Use another supported input.",
         MediaErrorCode::Unavailable},
        {"gateway elsewhere", 46, [](auto& s) { s.gatewayUrl = L"https://g.example"; },
         L"A gateway is not used by this input type."},
        {"local file", 46, [](auto& s) { s.isLocalFile = true; }, L"HTTP Input requires a network endpoint."},
        {"file path", 46, [](auto& s) { s.filePath = L"/a.mp4"; }, L"HTTP Input requires a network endpoint."},
        {"4096 characters", 46, [&](auto& s) { s.networkInputUrl = longUrl; }, nullptr},
        {"4097 characters", 46, [&](auto& s) { s.networkInputUrl = longUrl + L"a"; },
         L"HTTP Input endpoint is too long."},
        {"no endpoint", 46, [](auto& s) { s.networkInputUrl.clear(); }, L"HTTP Input requires an endpoint URL."},
        {"user info", 46, [](auto& s) { s.networkInputUrl = L"http://u:p@host/a"; },
         L"HTTP Input credentials must be entered in the protected authentication fields."},
        {"multicast without source", 58, [](auto& s) { s.networkInputUrl = L"udp://@239.0.0.1:1234"; },
         L"UDP Input credentials must be entered in the protected authentication fields."},
        {"wrong scheme", 46, [](auto& s) { s.networkInputUrl = L"https://host/a"; },
         L"HTTP Input endpoint uses the wrong protocol."},
        {"sdp from a file", 72, [](auto& s) { s.networkInputUrl = L"file:///tmp/a.sdp"; }, nullptr},
        {"upper-case scheme", 50, [](auto& s) { s.networkInputUrl = L"RTMP://host/app"; }, nullptr},
        {"reverse", 46, [](auto& s) { s.playReverse = true; }, L"HTTP Input cannot use local-file playback controls."},
        {"a mark", 46, [](auto& s) { s.hasMarkIn = true; }, L"HTTP Input cannot use local-file playback controls."},
        {"speed nearly 100", 46, [](auto& s) { s.speedPercent = 100.0000005; }, nullptr},
        {"speed 100.01", 46, [](auto& s) { s.speedPercent = 100.01; },
         L"HTTP Input playback speed must remain at normal speed."},
        {"speed NaN", 46, [](auto& s) { s.speedPercent = std::nan(""); },
         L"HTTP Input playback speed must remain at normal speed."},
        {"use as", 46, [](auto& s) { s.useAs = L"Asset"; }, L"HTTP Input use mode is not recognized."},
        {"range", 46, [](auto& s) { s.yuvColorRange = L"auto"; }, L"HTTP Input color range is not recognized."},
        {"forced format", 46, [](auto& s) { s.inputFormat = L"mpegts"; },
         L"HTTP Input input format is not valid for this source."},
        {"hls without its format", 48, [](auto& s) { s.inputFormat.clear(); },
         L"HLS Input input format is not valid for this source."},
        {"hls format padded", 48, [](auto& s) { s.inputFormat = L" hls "; }, nullptr},
        {"option text", 46, [](auto& s) { s.ffmpegOptions = L"-probesize 1"; },
         L"HTTP Input does not accept unmanaged input options."},
        {"reconnect 0", 46, [](auto& s) { s.reconnectDelaySeconds = 0; },
         L"HTTP Input reconnect delay is outside the allowed range."},
        {"reconnect 61", 46, [](auto& s) { s.reconnectDelaySeconds = 61; },
         L"HTTP Input reconnect delay is outside the allowed range."},
        {"reconnect 1", 46, [](auto& s) { s.reconnectDelaySeconds = 1; }, nullptr},
        {"reconnect 60", 46, [](auto& s) { s.reconnectDelaySeconds = 60; }, nullptr},
        {"timeout 99", 46, [](auto& s) { s.timeoutMilliseconds = 99; },
         L"HTTP Input timeout is outside the allowed range."},
        {"timeout 120001", 46, [](auto& s) { s.timeoutMilliseconds = 120001; },
         L"HTTP Input timeout is outside the allowed range."},
        {"timeout 100", 46, [](auto& s) { s.timeoutMilliseconds = 100; }, nullptr},
        {"timeout 120000", 46, [](auto& s) { s.timeoutMilliseconds = 120000; }, nullptr},
        {"mode", 46, [](auto& s) { s.authenticationMode = L"basic"; },
         L"HTTP Input authentication mode is not recognized."},
        {"protected key", 46, [](auto& s) { s.authenticationMode = L"ProtectedKey"; },
         L"HTTP Input cannot use protected key authentication."},
        {"basic on UDP", 58, [](auto& s) { s.authenticationMode = L"Basic"; },
         L"UDP Input does not support account authentication."},
        {"bearer on RTSP", 49, [](auto& s) { s.authenticationMode = L"Bearer"; },
         L"RTSP Input does not support bearer authentication."},
        {"basic without user", 46,
         [](auto& s)
         {
             s.authenticationMode = L"Basic";
             // A name of blanks counts as missing, so the validator has to trim before it tests
             // for emptiness.
             s.authenticationUsername = L"  ";
         },
         L"HTTP Input account name is required for basic authentication."},
        {"srtp without key mode", 57, [](auto& s) { s.authenticationMode = L"None"; },
         L"SRTP Input requires a protected key."},
        {"srtp without secret", 57, [](auto& s) { s.authenticationSecret.clear(); },
         L"SRTP Input protected authentication secret is required."},
        {"srtp with a secret id", 57,
         [](auto& s)
         {
             // The rule before this one fails with the secret cleared. Here an id is given in its
             // place and the settings pass, so either of the two is enough.
             s.authenticationSecret.clear();
             s.authenticationSecretId = L"id-1";
         },
         nullptr},
        {"listener on HTTP", 46, [](auto& s) { s.listenMode = true; }, L"HTTP Input does not support listener mode."},
        {"listener on TCP", 60, [](auto& s) { s.listenMode = true; }, nullptr},
        {"local address on HTTP", 46, [](auto& s) { s.localAddress = L"127.0.0.1"; },
         L"HTTP Input does not support a local binding."},
        {"local port 65536", 58, [](auto& s) { s.localPort = 65536; },
         L"UDP Input local port is outside the allowed range."},
        {"negative port", 58, [](auto& s) { s.localPort = -1; }, L"UDP Input local port is outside the allowed range."},
        {"buffer 64 MiB", 58, [](auto& s) { s.socketBufferBytes = 67108864; }, nullptr},
        {"buffer above 64 MiB", 58, [](auto& s) { s.socketBufferBytes = 67108865; },
         L"UDP Input socket buffer is outside the allowed range."},
        {"negative buffer", 58, [](auto& s) { s.socketBufferBytes = -1; },
         L"UDP Input socket buffer is outside the allowed range."},
        {"buffer on RTMP", 50, [](auto& s) { s.socketBufferBytes = 1; },
         L"RTMP Input does not support a socket receive buffer."},
        {"no-delay on UDP", 58, [](auto& s) { s.tcpNoDelay = true; }, L"UDP Input does not support TCP no-delay."},
        {"transport", 49, [](auto& s) { s.rtspTransport = L"tcp"; }, L"RTSP Input transport mode is not recognized."},
        {"transport on RTSP", 49, [](auto& s) { s.rtspTransport = L"UDP Multicast"; }, nullptr},
        {"transport elsewhere", 46, [](auto& s) { s.rtspTransport = L"TCP"; },
         L"HTTP Input cannot use an RTSP transport mode."},
        {"TLS on HTTP", 46, [](auto& s) { s.verifyPeer = false; }, L"HTTP Input cannot use TLS certificate settings."},
        {"CA on HTTPS", 47, [](auto& s) { s.certificateAuthorityFile = L"/ca.pem"; }, nullptr},
        {"certificate without key", 47, [](auto& s) { s.clientCertificateFile = L"/c.pem"; },
         L"HTTPS Input client certificate and private key must be selected together."},
        {"srtp without suite", 57, [](auto& s) { s.srtpSuite = L" "; }, L"SRTP Input requires a crypto suite."},
        {"long user agent", 46, [](auto& s) { s.userAgent = std::wstring(513, L'a'); },
         L"HTTP Input request metadata is too long."},
        {"long headers", 46, [](auto& s) { s.requestHeaders = std::wstring(8193, L'a'); },
         L"HTTP Input request metadata is too long."},
        {"headers on RTMP", 50, [](auto& s) { s.userAgent = L"x"; },
         L"RTMP Input does not support HTTP request headers."},
        {"cookie header", 46, [](auto& s) { s.requestHeaders = L"Cookie: a=b"; },
         L"Sensitive HTTP headers must use the protected authentication fields."},
        {"plain headers", 46, [](auto& s) { s.requestHeaders = L"X-A: 1\r\n"; }, nullptr},
    };
    for (const Rule& rule : rules)
    {
        // All rules share the same expectations below, so without this trace a failure would not
        // tell which rule caused it.
        SCOPED_TRACE(rule.name);
        // Built anew for each rule, so that a change made by one cannot carry over into the next.
        FilePlaybackSourceSettings settings = Valid(rule.kind);
        rule.spoil(settings);
        const MediaResult result = ValidateNetworkPlaybackSourceSettings(Row(rule.kind), settings);
        if (rule.message == nullptr)
        {
            EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
        }
        else
        {
            // Code and message are both checked, because many different refusals share the code
            // InvalidArgument.
            EXPECT_EQ(result.code, rule.code);
            EXPECT_EQ(result.message, rule.message);
        }
    }
}

} // namespace
