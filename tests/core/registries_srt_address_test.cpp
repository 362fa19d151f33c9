#include "runtime/core/registries/SrtAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

SrtAddress Parsed(const std::wstring& text)
{
    SrtAddress address;
    const CoreResult result = ParseSrtAddress(text, address);
    EXPECT_TRUE(result.Succeeded()) << std::string(text.begin(), text.end()) << ": "
                                    << std::string(result.messageKey.begin(), result.messageKey.end());
    return address;
}

std::wstring FailureKey(const std::wstring& text)
{
    SrtAddress address;
    const CoreResult result = ParseSrtAddress(text, address);
    if (result.Succeeded())
    {
        return L"(accepted)";
    }
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(result.detail.empty());
    return result.messageKey;
}

TEST(SrtAddressTest, HostsAndPorts)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* host;
        std::optional<std::uint32_t> port;
    };
    for (const Case& c : {
             Case{L"  ingest.example.net \t", L"ingest.example.net", std::nullopt},
             Case{L"ingest.example.net:9000", L"ingest.example.net", 9000},
             Case{L"SRT://ingest.example.net:9000/", L"ingest.example.net", 9000},
             Case{L"srt://[2001:db8::1]:9000", L"2001:db8::1", 9000},
             Case{L"srt://[fe80::1%en0]", L"fe80::1%en0", std::nullopt},
             Case{L"2001:db8::1", L"2001:db8::1", std::nullopt},
             Case{L"srt://host_1-a.example:65535?", L"host_1-a.example", 65535},
             Case{L"host:1", L"host", 1},
         })
    {
        const SrtAddress address = Parsed(c.text);
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        EXPECT_FALSE(address.mode || address.streamId || address.passphrase || address.extraArguments) << c.text;
    }
}

TEST(SrtAddressTest, RefusedTexts)
{
    struct Case
    {
        std::wstring text;
        const wchar_t* key;
    };
    const std::wstring tooLong = L"srt://" + std::wstring(16379, L'a');
    for (const Case& c : {
             Case{L"", L"srt.address.invalid"},
             Case{L"   ", L"srt.address.invalid"},
             Case{L"srt://", L"srt.address.invalid"},
             Case{L"srt://?", L"srt.address.invalid"},
             Case{L"rtmp://host:9000", L"srt.address.invalid"},
             Case{L"://host", L"srt.address.invalid"},
             Case{L"host?streamid=srt://x", L"srt.address.invalid"},
             Case{L"srt://[2001:db8::1", L"srt.address.invalid"},
             Case{L"srt://[hostname]:9000", L"srt.address.invalid"},
             Case{L"srt://[::1]x9000", L"srt.address.invalid"},
             Case{L"srt://host name", L"srt.address.invalid"},
             Case{L"srt://host/live", L"srt.address.invalid"},
             Case{L":9000", L"srt.address.invalid"},
             Case{L"host:0", L"srt.address.port.invalid"},
             Case{L"host:65536", L"srt.address.port.invalid"},
             Case{L"host:", L"srt.address.port.invalid"},
             Case{L"host:9000/live", L"srt.address.port.invalid"},
             Case{L"host:99999999999999999999999", L"srt.address.port.invalid"},
             Case{L"srt://[::1]:", L"srt.address.port.invalid"},
             Case{L"host?mode=caller&&latency=0", L"srt.address.invalid"},
             Case{L"host?mode", L"srt.address.invalid"},
             Case{L"host?mode=caller%", L"srt.address.invalid"},
             Case{L"host?mode=caller%4", L"srt.address.invalid"},
             Case{L"host?streamid=%zz", L"srt.address.invalid"},
             Case{L"host?streamid=a%0Ab", L"srt.address.invalid"},
             Case{L"host?streamid=a%7Fb", L"srt.address.invalid"},
             Case{L"host?streamid=a\tb", L"srt.address.invalid"},
             Case{L"host?streamid=%C3", L"srt.address.invalid"},
             Case{L"host?str%0Aeamid=a", L"srt.address.invalid"},
             Case{tooLong, L"srt.address.invalid"},
         })
    {
        EXPECT_EQ(FailureKey(c.text), c.key) << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_EQ(FailureKey(L"srt://" + std::wstring(16378, L'a')), L"(accepted)");
}

TEST(SrtAddressTest, Options)
{
    const SrtAddress full = Parsed(L"srt://host:9000?MODE=rendezvous&srt_streamid=%23!r%3Dlive+1&passphrase=0123456789"
                                   L"&pbkeylen=24&latency=120000&peerlatency=0&maxbw=1000&MSS=1500&");
    EXPECT_EQ(full.mode, 3U);
    EXPECT_EQ(full.streamId, L"#!r=live+1");
    EXPECT_EQ(full.passphrase, L"0123456789");
    EXPECT_EQ(full.encryptionKeyLength, 24U);
    EXPECT_EQ(full.latencyMilliseconds, 120U);
    EXPECT_EQ(full.peerLatencyMilliseconds, 0U);
    EXPECT_EQ(full.extraArguments, L"-maxbw 1000 -mss 1500");

    EXPECT_EQ(Parsed(L"host?passphrase=").passphrase, L"");
    EXPECT_EQ(Parsed(L"host?passphrase=" + std::wstring(79, L'p')).passphrase, std::wstring(79, L'p'));
    EXPECT_EQ(Parsed(L"host?streamid=").streamId, L"");
    EXPECT_EQ(Parsed(L"host?streamid=%C3%A9" + std::wstring(510, L's')).streamId, L"\u00e9" + std::wstring(510, L's'));
    EXPECT_EQ(Parsed(L"host?latency=4294967295000").latencyMilliseconds, 4294967295U);
    for (const wchar_t* length : {L"0", L"16", L"32", L"0024"})
    {
        EXPECT_TRUE(Parsed(std::wstring(L"host?pbkeylen=") + length).encryptionKeyLength.has_value()) << length;
    }

    struct Case
    {
        std::wstring text;
        const wchar_t* key;
    };
    for (const Case& c : {
             Case{L"host?mode=Caller", L"srt.address.mode.invalid"},
             Case{L"host?mode=", L"srt.address.mode.invalid"},
             Case{L"host?streamid=a&srt_streamid=b", L"srt.address.option.duplicate"},
             Case{L"host?mode=caller&Mode=listener", L"srt.address.option.duplicate"},
             Case{L"host?latency=120500", L"srt.address.latency.invalid"},
             Case{L"host?latency=", L"srt.address.latency.invalid"},
             Case{L"host?peerlatency=4294967296000", L"srt.address.latency.invalid"},
             Case{L"host?latency=-1000", L"srt.address.latency.invalid"},
             Case{L"host?pbkeylen=8", L"srt.address.encryption.invalid"},
             Case{L"host?pbkeylen=99999999999999999999", L"srt.address.encryption.invalid"},
             Case{L"host?passphrase=012345678", L"srt.address.passphrase.invalid"},
             Case{L"host?passphrase=" + std::wstring(80, L'p'), L"srt.address.passphrase.invalid"},
             Case{L"host?passphrase=0123456789%C3%A9", L"srt.address.passphrase.invalid"},
             Case{L"host?streamid=" + std::wstring(513, L's'), L"srt.address.streamid.invalid"},
             Case{L"host?streamid=%C3%A9" + std::wstring(511, L's'), L"srt.address.streamid.invalid"},
             Case{L"host?unknown=1", L"srt.address.options.invalid"},
             Case{L"host?=1", L"srt.address.options.invalid"},
             Case{L"host?maxbw=", L"srt.address.options.invalid"},
             Case{L"host?maxbw=1%202", L"srt.address.options.invalid"},
             Case{L"host?maxbw=1;rm", L"srt.address.options.invalid"},
         })
    {
        EXPECT_EQ(FailureKey(c.text), c.key) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(SrtAddressTest, ParsingResetsTheAddressFirst)
{
    SrtAddress address;
    address.mode = 1;
    address.extraArguments = L"-mss 1500";
    ASSERT_TRUE(ParseSrtAddress(L"host", address).Succeeded());
    SrtAddress expected;
    expected.host = L"host";
    EXPECT_EQ(address, expected);
}

TEST(SrtAddressTest, EncryptionKeyLengthResolution)
{
    SrtAddress address;
    EXPECT_EQ(ResolveSrtAddressEncryption(address, 24), 24U);
    address.passphrase = L"";
    EXPECT_EQ(ResolveSrtAddressEncryption(address, 0), 0U);
    address.passphrase = L"0123456789";
    EXPECT_EQ(ResolveSrtAddressEncryption(address, 0), 16U);
    EXPECT_EQ(ResolveSrtAddressEncryption(address, 32), 32U);
    address.encryptionKeyLength = 0;
    EXPECT_EQ(ResolveSrtAddressEncryption(address, 32), 0U);
}

TEST(SrtAddressTest, ApplyWritesOnlyWhatTheAddressCarried)
{
    OutputProfileRecord profile;
    profile.srt_host = L"old";
    profile.srt_port = 7000;
    profile.srt_mode = 2;
    profile.srt_stream_id = L"keep";
    profile.srt_latency_ms = 300;
    profile.srt_extra_arguments = L"-mss 1400";
    profile.srt_encryption_key_length = 0;

    ApplySrtAddress(Parsed(L"new.example.net?passphrase=0123456789&peerlatency=80000"), profile);
    EXPECT_EQ(profile.srt_host, L"new.example.net");
    EXPECT_EQ(profile.srt_port, 7000);
    EXPECT_EQ(profile.srt_mode, 2);
    EXPECT_EQ(profile.srt_stream_id, L"keep");
    EXPECT_EQ(profile.srt_latency_ms, 300);
    EXPECT_EQ(profile.srt_peer_latency_ms, 80);
    EXPECT_EQ(profile.srt_extra_arguments, L"-mss 1400");
    EXPECT_EQ(profile.srt_encryption_key_length, 16);

    ApplySrtAddress(Parsed(L"h:9000?mode=caller&streamid=&latency=4294967295000&maxbw=5"), profile);
    EXPECT_EQ(profile.srt_port, 9000);
    EXPECT_EQ(profile.srt_mode, 1);
    EXPECT_EQ(profile.srt_stream_id, L"");
    // A latency beyond the column's range stays at its maximum instead of turning negative.
    EXPECT_EQ(profile.srt_latency_ms, 2147483647);
    EXPECT_EQ(profile.srt_extra_arguments, L"-maxbw 5");
    EXPECT_EQ(profile.srt_encryption_key_length, 16);
}

} // namespace
} // namespace Orvex::Native::Core
