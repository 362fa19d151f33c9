/*
 * Checks the byte format of the browser messages without a connection: header, status, control,
 * audio, navigation and cursor payloads. Most tests encode a good value, decode it again and
 * compare, then walk a table of rows that are wrong in one respect. The expected sizes and offsets
 * are written as plain numbers, so a change to a record's layout shows up here. Encoders and
 * decoders do not enforce the same limits, and the tests pin down which side refuses what.
 */
#include "browser-common/BrowserIpcProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;

// The claimed lengths and the real number of text bytes are separate arguments, so a row can make
// them disagree.
std::vector<std::uint8_t> StatusBytes(std::uint32_t recordSize, std::uint32_t messageBytes, std::uint32_t detailBytes,
                                      std::size_t textBytes)
{
    BrowserIpcStatusPayload record;
    record.recordSize = recordSize;
    record.messageBytes = messageBytes;
    record.detailBytes = detailBytes;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, record);
    bytes.resize(bytes.size() + textBytes, 0x41);
    return bytes;
}

TEST(BrowserIpcProtocol, HeadersAreAcceptedOnlyWithTheirSizeMagicVersionAndPayloadBound)
{
    const BrowserIpcMessageHeader good = MakeBrowserIpcHeader(BrowserIpcMessageType::Status, kBrowserIpcMaxPayload, 7);
    // Looks at the raw bytes to fix the layout: size 24 at offset 0, the magic at 4, version 9 at
    // 8, the type at 10 and the sequence at 16. The single-byte checks read the low byte first, as
    // little-endian storage puts it.
    std::uint8_t bytes[24];
    std::memcpy(bytes, &good, sizeof(bytes));
    EXPECT_EQ(std::memcmp(bytes + 4, "OBRI", 4), 0);
    EXPECT_EQ(bytes[0], 24);
    EXPECT_EQ(bytes[8], 9);
    EXPECT_EQ(bytes[10], 2);
    EXPECT_EQ(bytes[16], 7);
    EXPECT_TRUE(IsValidBrowserIpcHeader(good));

    struct Case
    {
        const char* name;
        void (*spoil)(BrowserIpcMessageHeader&);
    };
    // Each row spoils one field of a copy of the good header. The wrong magic differs in one
    // letter: its bytes in memory are 4E 42 52 49, which reads NBRI instead of OBRI.
    const Case cases[] = {
        {"size", [](BrowserIpcMessageHeader& h) { h.headerSize = 23; }},
        {"magic", [](BrowserIpcMessageHeader& h) { h.magic = 0x4952424Eu; }},
        {"older version", [](BrowserIpcMessageHeader& h) { h.version = 8; }},
        {"newer version", [](BrowserIpcMessageHeader& h) { h.version = 10; }},
        {"payload above 64 MiB", [](BrowserIpcMessageHeader& h) { h.payloadLength = kBrowserIpcMaxPayload + 1; }},
    };
    for (const Case& row : cases)
    {
        BrowserIpcMessageHeader header = good;
        row.spoil(header);
        EXPECT_FALSE(IsValidBrowserIpcHeader(header)) << row.name;
    }
}

TEST(BrowserIpcProtocol, StatusPayloadsRoundTripAndTheirLengthsMustAddUp)
{
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(EncodeStatusPayload(-1, 12, L"Browser zoom response.", L"zoomRejected \U0001F600", payload));
    BrowserIpcStatus status;
    ASSERT_EQ(DecodeStatusPayload(payload, status), BrowserIpcStatusCheck::Valid);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.nativeCode, 12u);
    EXPECT_EQ(status.message, L"Browser zoom response.");
    EXPECT_EQ(status.detail, L"zoomRejected \U0001F600");
    // Texts travel as UTF-16. The message has 22 units, so 44 bytes. The detail has 13 units plus
    // a surrogate pair for the emoji, so 15 units and 30 bytes, even where wchar_t holds the emoji
    // in one element.
    EXPECT_EQ(payload.size(), 20u + 44u + 30u);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        BrowserIpcStatusCheck expected;
    };
    // The odd rows add up (3 + 1 = 4 and 2 + 3 = 5), so oddness alone must refuse them. The next
    // two claim 6 bytes where 4 follow and 2 where 4 follow. In the last row 0xFFFFFFFE + 4 wraps
    // to 2 in 32 bits, exactly the number of text bytes present, so a 32-bit sum would let it
    // pass.
    const Case cases[] = {
        {"no texts", StatusBytes(20, 0, 0, 0), BrowserIpcStatusCheck::Valid},
        {"shorter than the record", std::vector<std::uint8_t>(19, 0), BrowserIpcStatusCheck::TooShort},
        {"record size", StatusBytes(24, 0, 0, 0), BrowserIpcStatusCheck::Malformed},
        {"odd message", StatusBytes(20, 3, 1, 4), BrowserIpcStatusCheck::Malformed},
        {"odd detail", StatusBytes(20, 2, 3, 5), BrowserIpcStatusCheck::Malformed},
        {"texts beyond the payload", StatusBytes(20, 4, 2, 4), BrowserIpcStatusCheck::Malformed},
        {"bytes after the texts", StatusBytes(20, 2, 0, 4), BrowserIpcStatusCheck::Malformed},
        // Lengths whose sum wraps a 32-bit count must not pass as a small payload.
        {"wrapping lengths", StatusBytes(20, 0xFFFFFFFEu, 4, 2), BrowserIpcStatusCheck::Malformed},
    };
    for (const Case& row : cases)
    {
        BrowserIpcStatus decoded;
        EXPECT_EQ(DecodeStatusPayload(row.bytes, decoded), row.expected) << row.name;
    }
}

TEST(BrowserIpcProtocol, ControlPayloadsCarryTheirTextAndRefuseTextsPastThePayloadBound)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::DispatchEvent);
    record.firstValue = -3;
    record.modifiers = 0x80;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(EncodeControlPayload(record, L"ready\ndetail", payload));
    ASSERT_EQ(payload.size(), 44u + 24u);
    BrowserIpcControl decoded;
    ASSERT_TRUE(DecodeControlPayload(payload, decoded));
    EXPECT_EQ(decoded.record.recordSize, 44u);
    EXPECT_EQ(decoded.record.textBytes, 24u);
    EXPECT_EQ(decoded.record.firstValue, -3);
    EXPECT_EQ(decoded.record.modifiers, 0x80u);
    EXPECT_EQ(decoded.text, L"ready\ndetail");

    // The bound is what the 44-byte record leaves of 64 MiB: 67108864 - 44 = 67108820. One more
    // character, 2 bytes, must be refused, and so must a lone surrogate, which has no valid UTF-16
    // form.
    EXPECT_EQ(kBrowserIpcMaxControlTextBytes, 67108820u);
    std::vector<std::uint8_t> large;
    EXPECT_TRUE(EncodeControlPayload(record, std::wstring(67108820 / 2, L'a'), large));
    EXPECT_EQ(large.size(), std::size_t{kBrowserIpcMaxPayload});
    EXPECT_FALSE(EncodeControlPayload(record, std::wstring(67108822 / 2, L'a'), large));
    EXPECT_FALSE(EncodeControlPayload(record, std::wstring(1, static_cast<wchar_t>(0xD800)), large));

    std::vector<std::uint8_t> shortened = payload;
    shortened.pop_back();
    std::vector<std::uint8_t> oddText = payload;
    // Byte 12 is taken as the low byte of textBytes. Lowering it from 24 to 23 and dropping one
    // byte keeps the claimed and real lengths equal, so the odd length is the only fault left.
    oddText[12] = 23;
    oddText.pop_back();
    std::vector<std::uint8_t> badSize = payload;
    badSize[0] = 40;
    for (const auto* bad : {&shortened, &oddText, &badSize})
    {
        BrowserIpcControl out;
        EXPECT_FALSE(DecodeControlPayload(*bad, out));
    }
}

TEST(BrowserIpcProtocol, AudioFormatsAreSinglePlaneWithMatchingLayoutAndChannels)
{
    struct Case
    {
        std::uint32_t format;
        std::uint32_t layout;
        std::uint32_t channels;
        std::uint64_t frames;
        std::uint32_t dataBytes;
        bool accepted;
    };
    // Data sizes follow frames * channels * bytes per sample: 960 * 2 * 4 = 7680 and 10 * 8 * 2 =
    // 160. Format 2 passes with one channel and fails with two although both sizes fit, because
    // several channels would need several planes. Other rows fail on 7 channels, a layout that
    // disagrees with the channel count, formats 0 and 7, or a zero count.
    const Case cases[] = {
        {1, 2, 2, 960, 7680, true}, {3, 8, 8, 10, 160, true}, {2, 1, 1, 10, 40, true},  {2, 2, 2, 10, 80, false},
        {1, 7, 7, 10, 280, false},  {1, 2, 1, 10, 40, false}, {0, 2, 2, 10, 80, false}, {7, 2, 2, 10, 80, false},
        {1, 2, 2, 0, 80, false},    {1, 2, 2, 10, 0, false},  {6, 1, 1, 10, 40, true},  {4, 6, 6, 10, 120, false},
    };
    for (const Case& row : cases)
    {
        BrowserIpcAudioPayload record;
        record.sampleFormat = row.format;
        record.speakerLayout = row.layout;
        record.channelCount = row.channels;
        record.frameCount = row.frames;
        record.dataBytes = row.dataBytes;
        EXPECT_EQ(IsAcceptedBrowserAudioFormat(record), row.accepted)
            << row.format << " " << row.layout << " " << row.channels;
    }
    EXPECT_EQ(BrowserAudioBytesPerSample(3), 2u);
    EXPECT_EQ(BrowserAudioBytesPerSample(5), 4u);
}

TEST(BrowserIpcProtocol, NavigationReportsKeepTheirFlagZoomAndAddressBounds)
{
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(EncodeNavigationPayload(15, 500, L"https://example.test/", payload));
    BrowserIpcNavigationPayload record;
    std::wstring url;
    ASSERT_TRUE(DecodeNavigationPayload(payload, record, url));
    EXPECT_EQ(url, L"https://example.test/");
    EXPECT_EQ(record.flags, 15u);

    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::uint32_t zoom;
        std::size_t urlUnits;
        bool accepted;
    };
    // The encoder accepts the bad flags and zoom values, so the decoder has to be the one that
    // refuses them. An overlong address is different: the encoder itself turns down 16385 units
    // below.
    const Case cases[] = {
        {"flags above 15", 16, 100, 1, false},
        {"zoom 24", 0, 24, 1, false},
        {"zoom 25", 0, 25, 1, true},
        {"zoom 501", 0, 501, 1, false},
        {"longest address", 0, 100, 16384, true},
        {"empty address", 0, 100, 0, true},
    };
    for (const Case& row : cases)
    {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodeNavigationPayload(row.flags, row.zoom, std::wstring(row.urlUnits, L'u'), bytes));
        EXPECT_EQ(DecodeNavigationPayload(bytes, record, url), row.accepted) << row.name;
    }
    std::vector<std::uint8_t> tooLong;
    EXPECT_FALSE(EncodeNavigationPayload(0, 100, std::wstring(16385, L'u'), tooLong));
    // Two extra bytes make one whole UTF-16 unit, so an evenness check would not catch them; the
    // length has to match the claimed one.
    std::vector<std::uint8_t> extra = payload;
    extra.push_back(0);
    extra.push_back(0);
    EXPECT_FALSE(DecodeNavigationPayload(extra, record, url));
}

TEST(BrowserIpcProtocol, CursorTextsAreWrappedWithTheirSerial)
{
    EXPECT_EQ(WrapBrowserCursorText(12, L"{\"tab\":1,\"shape\":\"hand\"}"),
              L"{\"serial\":12,\"cursor\":{\"tab\":1,\"shape\":\"hand\"}}");
    // Serial 0 around the arrow of tab 0 must equal the idle text, which ReadCursor hands out
    // before a report arrives.
    EXPECT_EQ(WrapBrowserCursorText(0, L"{\"tab\":0,\"shape\":\"arrow\"}"), kBrowserIdleCursorText);
}

} // namespace
