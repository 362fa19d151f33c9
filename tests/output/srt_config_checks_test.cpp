/*
 * Tests the two stages an SRT configuration goes through. The connection fields (host, port,
 * stream id, passphrase, key length) are checked first and matter only while no URL is given; a
 * URL is then composed from them, and the whole configuration, URL included, is validated last.
 * Most cases sit in tables that change one valid configuration and name the key of the expected
 * refusal. An empty key means the configuration must pass.
 */
#include "runtime/output/SrtConfigChecks.h"

#include "tests/output/support/NetworkOutputConfigFixture.h"

#include "runtime/output/NetworkProtocolOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

// Describes a caller to a local port. Tests that go on to ValidateSrtConfig set the destination
// URL themselves.
SrtSessionConfig ValidSrt()
{
    SrtSessionConfig config;
    config.sessionId = L"srt1";
    config.srtHost = L"127.0.0.1";
    config.srtPort = 9000;
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

// Used by both tables below; change receives a fresh ValidSrt() each time, so cases cannot affect
// one another.
struct Case
{
    const char* name;
    std::function<void(SrtSessionConfig&)> change;
    std::wstring key; // empty: passes
};

TEST(SrtConfigChecks, ConnectionFieldsAreCheckedOnlyWithoutAUrl)
{
    // Two keys cover several cases: one for text that is too long or not allowed, the other for a
    // passphrase of the wrong length.
    const std::wstring characters = L"native.958b840901d8db77";
    const std::wstring length = L"native.cbe7687a22248386";
    // The inner lambda must copy size: it is called from the table long after this outer call has
    // returned.
    const auto passphrase = [](std::size_t size)
    { return [size](SrtSessionConfig& c) { c.srtPassphrase = std::wstring(size, L'p'); }; };
    const auto keyLength = [](std::uint32_t bits)
    { return [bits](SrtSessionConfig& c) { c.srtEncryptionKeyLength = bits; }; };
    // The stream id limit counts UTF-8 bytes, not characters: 256 times é at two bytes each is 512
    // and passes, and one more "x" makes 513. A lone surrogate such as 0xD800 has no UTF-8 form.
    // The passphrase ending in é has 11 characters, an accepted length, so it is refused for the
    // character itself. Accepted lengths run from 10 to 79.
    const std::vector<Case> cases{
        {"a caller", [](SrtSessionConfig&) {}, L""},
        {"a caller without a host", [](SrtSessionConfig& c) { c.srtHost = L" "; }, L"native.d89ecf34c07b3fc3"},
        {"a rendezvous without a host",
         [](SrtSessionConfig& c)
         {
             c.srtHost.clear();
             // Mode 3 dials out like the default caller mode, so it needs a host.
             c.srtMode = 3;
         },
         L"native.d89ecf34c07b3fc3"},
        {"a listener without a host",
         [](SrtSessionConfig& c)
         {
             c.srtHost.clear();
             // Mode 2 waits for the other side to connect, so an empty host is fine.
             c.srtMode = 2;
         },
         L""},
        {"port 0", [](SrtSessionConfig& c) { c.srtPort = 0; }, L"native.3bfb4697fcc2717a"},
        {"port 65536", [](SrtSessionConfig& c) { c.srtPort = 65536; }, L"native.3bfb4697fcc2717a"},
        {"a 512-byte stream id", [](SrtSessionConfig& c) { c.srtStreamId = std::wstring(256, L'\u00e9'); }, L""},
        {"a 513-byte stream id", [](SrtSessionConfig& c) { c.srtStreamId = std::wstring(256, L'\u00e9') + L"x"; },
         characters},
        {"a stream id that is no text", [](SrtSessionConfig& c) { c.srtStreamId = std::wstring(1, wchar_t(0xD800)); },
         characters},
        {"a passphrase beyond ASCII", [](SrtSessionConfig& c) { c.srtPassphrase = L"0123456789\u00e9"; }, characters},
        {"a 9-character passphrase", passphrase(9), length},
        {"a 10-character passphrase", passphrase(10), L""},
        {"a 79-character passphrase", passphrase(79), L""},
        {"an 80-character passphrase", passphrase(80), length},
        {"key length 8", keyLength(8), L"native.d89305279fd3dacf"},
        {"key length 16", keyLength(16), L""},
        {"key length 24", keyLength(24), L""},
        {"key length 32", keyLength(32), L""},
        {"a given URL skips the fields",
         [](SrtSessionConfig& c)
         {
             // The four fields below would each be refused on their own; the URL makes them
             // irrelevant. Its scheme may be in upper case.
             c.destinationUrl = L"SRT://h:1";
             c.srtHost.clear();
             c.srtPort = 0;
             c.srtPassphrase = L"short";
             c.srtEncryptionKeyLength = 8;
         },
         L""},
    };
    for (const Case& item : cases)
    {
        SrtSessionConfig config = ValidSrt();
        item.change(config);
        const OutputResult result = CheckSrtConnectionFields(config);
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        // Also catches a refusal without a key, or a key on a result that succeeded.
        EXPECT_EQ(result.Failed(), !item.key.empty()) << item.name;
    }
}

TEST(SrtConfigChecks, TheComposedCallerUrlCarriesOnlyWhatIsSet)
{
    SrtSessionConfig config = ValidSrt();
    // The fields are checked before composing, the order this test relies on.
    ASSERT_TRUE(CheckSrtConnectionFields(config).Succeeded());
    config.destinationUrl = ComposeSrtDestinationUrl(config);
    // The default latency of 120 ms appears as 120000, in microseconds. Stream id, passphrase and
    // key length are unset and leave no parameter behind.
    EXPECT_EQ(config.destinationUrl, L"srt://127.0.0.1:9000?mode=caller&latency=120000");
    EXPECT_TRUE(ValidateSrtConfig(config).Succeeded());
}

TEST(SrtConfigChecks, EachRuleRefusesWithItsOwnKey)
{
    const std::vector<Case> cases{
        {"interleaved tracks",
         [](SrtSessionConfig& c)
         {
             // Interleaved tracks are refused even with audio off, so this rule does not depend on
             // includeAudio.
             c.includeAudio = false;
             c.audioDeliveryMode = 3;
         },
         L"native.66c73c63a0928097"},
        {"no URL", [](SrtSessionConfig& c) { c.destinationUrl = L" "; }, L"native.88cb66227e5891aa"},
        {"another scheme", [](SrtSessionConfig& c) { c.destinationUrl = L"rist://h:1"; }, L"native.8875eb03b7dfd1e5"},
        {"an upper-case scheme", [](SrtSessionConfig& c) { c.destinationUrl = L"SRT://h:1"; }, L""},
    };
    for (const Case& item : cases)
    {
        SrtSessionConfig config = ValidSrt();
        config.destinationUrl = L"srt://127.0.0.1:9000?mode=caller";
        item.change(config);
        const OutputResult result = ValidateSrtConfig(config);
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        EXPECT_EQ(result.Failed(), !item.key.empty()) << item.name;
    }
    SrtSessionConfig config = ValidSrt();
    config.destinationUrl = L"srt://127.0.0.1:9000";
    // The values are retry count, first delay and longest delay. 1001 retries is too many.
    config.reconnectPolicy = {1001, 1000, 1000};
    EXPECT_EQ(ValidateSrtConfig(config).message, L"SRT reconnect retry count is too high.");
    // The first delay of 2000 ms exceeds the longest allowed, 1000 ms.
    config.reconnectPolicy = {3, 2000, 1000};
    EXPECT_EQ(ValidateSrtConfig(config).message, L"SRT reconnect retry delay settings are invalid.");
    // A policy of zeros is accepted. The failure comes from the width of 0, since restoring 1280
    // is enough to make the same configuration pass.
    config.reconnectPolicy = {0, 0, 0};
    config.width = 0;
    EXPECT_TRUE(ValidateSrtConfig(config).Failed());
    config.width = 1280;
    EXPECT_TRUE(ValidateSrtConfig(config).Succeeded());
}

} // namespace
