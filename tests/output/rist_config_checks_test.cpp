#include "runtime/output/RistConfigChecks.h"

#include "tests/output/support/NetworkOutputConfigFixture.h"

#include "runtime/output/NetworkProtocolOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

RistSessionConfig ValidRist()
{
    RistSessionConfig config;
    config.sessionId = L"rist1";
    config.ristHost = L"127.0.0.1";
    config.ristPort = 9000;
    TestSupport::FillValidNetworkDelivery(config);
    config.destinationUrl = ComposeRistDestinationUrl(config);
    return config;
}

struct Case
{
    const char* name;
    std::function<void(RistSessionConfig&)> change;
    std::wstring key; // empty: passes
};

TEST(RistConfigChecks, ConnectionFieldsAreCheckedOnlyWithoutAUrl)
{
    const std::vector<Case> cases{
        {"a valid peer", [](RistSessionConfig& c) { c.destinationUrl.clear(); }, L""},
        {"a blank host",
         [](RistSessionConfig& c)
         {
             c.destinationUrl = L" ";
             c.ristHost = L"  ";
         },
         L"native.47a9359374bb5cbe"},
        {"port 0",
         [](RistSessionConfig& c)
         {
             c.destinationUrl.clear();
             c.ristPort = 0;
         },
         L"native.2c3e7e8d9f7b8d2a"},
        {"port 65536",
         [](RistSessionConfig& c)
         {
             c.destinationUrl.clear();
             c.ristPort = 65536;
         },
         L"native.2c3e7e8d9f7b8d2a"},
        {"a secret beyond ASCII",
         [](RistSessionConfig& c)
         {
             c.destinationUrl.clear();
             c.ristSecret = L"p\u00e4ss";
         },
         L"native.c873edcfde249f5b"},
        {"a given URL skips the fields",
         [](RistSessionConfig& c)
         {
             c.ristHost.clear();
             c.ristPort = 0;
             c.ristSecret = L"p\u00e4ss";
         },
         L""},
    };
    for (const Case& item : cases)
    {
        RistSessionConfig config = ValidRist();
        item.change(config);
        const OutputResult result = CheckRistConnectionFields(config);
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        EXPECT_EQ(result.Failed(), !item.key.empty()) << item.name;
    }
}

TEST(RistConfigChecks, EachRuleRefusesWithItsOwnKey)
{
    const std::wstring buffering = L"native.4b4e972299729161";
    const std::vector<Case> cases{
        {"the valid base", [](RistSessionConfig&) {}, L""},
        {"interleaved tracks",
         [](RistSessionConfig& c)
         {
             c.includeAudio = false;
             c.audioDeliveryMode = 3;
         },
         L"native.40f9c7db91ecaba7"},
        {"no URL", [](RistSessionConfig& c) { c.destinationUrl = L"  "; }, L"native.01681eb4fdf4efca"},
        {"another scheme", [](RistSessionConfig& c) { c.destinationUrl = L"srt://h:1"; }, L"native.01681eb4fdf4efca"},
        {"an upper-case scheme", [](RistSessionConfig& c) { c.destinationUrl = L"RIST://h:1"; }, L""},
        {"profile 3", [](RistSessionConfig& c) { c.ristProfile = 3; }, L"native.d08d12d1c37c762a"},
        {"buffer 30001 ms", [](RistSessionConfig& c) { c.ristBufferMs = 30001; }, buffering},
        {"buffer 30000 ms", [](RistSessionConfig& c) { c.ristBufferMs = 30000; }, L""},
        {"fifo 3000", [](RistSessionConfig& c) { c.ristFifoSize = 3000; }, buffering},
        {"fifo 4096", [](RistSessionConfig& c) { c.ristFifoSize = 4096; }, L""},
        {"fifo 16", [](RistSessionConfig& c) { c.ristFifoSize = 16; }, buffering},
        {"fifo 524288", [](RistSessionConfig& c) { c.ristFifoSize = 524288; }, buffering},
        {"packet 0", [](RistSessionConfig& c) { c.ristPacketSize = 0; }, buffering},
        {"packet 9973", [](RistSessionConfig& c) { c.ristPacketSize = 9973; }, buffering},
        {"encryption without a password", [](RistSessionConfig& c) { c.ristEncryptionKeyLength = 128; },
         L"native.22d42c4c47fa1ba4"},
        {"encryption with a password",
         [](RistSessionConfig& c)
         {
             c.ristEncryptionKeyLength = 256;
             c.ristSecret = L"secret";
         },
         L""},
        {"an unknown strength",
         [](RistSessionConfig& c)
         {
             c.ristEncryptionKeyLength = 192;
             c.ristSecret = L"secret";
         },
         L"native.d590c002b752930a"},
    };
    for (const Case& item : cases)
    {
        RistSessionConfig config = ValidRist();
        item.change(config);
        const OutputResult result = ValidateRistConfig(config);
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        EXPECT_EQ(result.Failed(), !item.key.empty()) << item.name;
        if (result.Failed())
        {
            EXPECT_EQ(result.code, OutputErrorCode::InvalidArgument) << item.name;
        }
    }
}

TEST(RistConfigChecks, SharedChecksRunInTheirPlace)
{
    RistSessionConfig config = ValidRist();
    config.audioRoutes.clear();
    config.destinationUrl.clear();
    EXPECT_EQ(ValidateRistConfig(config).message, L"RIST requires a supported audio route selection.");
    config = ValidRist();
    config.reconnectPolicy = {3, 0, 1000};
    config.frameRateNumerator = 0;
    EXPECT_EQ(ValidateRistConfig(config).message, L"RIST reconnect retry delay settings are invalid.");
    config.reconnectPolicy = {};
    EXPECT_EQ(ValidateRistConfig(config).message, L"RIST output frame rate is required.");
    config = ValidRist();
    config.renderProfile.videoEncoder = L"libx264";
    EXPECT_TRUE(ValidateRistConfig(config).Failed());
}

} // namespace
