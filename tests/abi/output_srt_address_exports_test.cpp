// The SRT address splitter through the shared library: the JSON object of the
// editor's fields, the key length it implies, escaping, and the refusals that leave
// the output string empty.

#include "orvex/runtime/output.h"

#include "tests/abi/abi_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using OrvexAbiTest::Text;

// Holds one call's result as strings of its own, so a test can compare them after Parse has
// disposed of the status and the output record. On a refusal json stays empty and message carries
// the text for the user; on success code is 0.
struct Parsed
{
    std::uint32_t code = 0;
    std::u16string message;
    std::u16string json;
};

Parsed Parse(const char16_t* address, std::uint32_t currentKeyLength)
{
    OrvexRuntimeOwnedString out;
    // The record starts out full of 0xA5 bytes, so the zero check further down passes only if the
    // export itself cleared it. Starting from zeros would hide an export that returned early
    // without touching the output.
    std::memset(&out, 0xA5, sizeof(out));
    OrvexRuntimeStatus status = orvex_runtime_output_parse_srt_address(address, currentKeyLength, &out);
    Parsed parsed;
    parsed.code = status.code;
    // The message has to be copied out before the status is disposed of on the next line.
    parsed.message = Text(status.message);
    orvex_runtime_status_dispose(&status);
    if (parsed.code != 0)
    {
        // A refusal hands out nothing, not even the record's size.
        const OrvexRuntimeOwnedString zero{};
        // Compares the whole record, so a leftover pointer, length or size fails the test. The
        // early return skips the dispose call because a zeroed record owns nothing.
        EXPECT_EQ(std::memcmp(&out, &zero, sizeof(out)), 0);
        return parsed;
    }
    parsed.json = Text(out);
    orvex_runtime_owned_string_dispose(&out);
    return parsed;
}

TEST(OutputSrtAddressExports, AnAddressBecomesTheEditorsFields)
{
    struct Case
    {
        const char16_t* address;
        std::uint32_t currentKeyLength;
        const char16_t* json;
    };
    // The rows pin down how the key length is chosen. A pbkeylen in the address wins over the
    // current value (32 over 16). A passphrase without pbkeylen keeps a current 24 but turns 0
    // into 16. With neither, the current value is passed through, even 0. Parts missing from the
    // address are left out of the JSON rather than written as null.
    const Case cases[] = {
        {u"ingest.example.com", 24, u"{\"Host\":\"ingest.example.com\",\"EncryptionKeyLength\":24}"},
        {u"srt://ingest.example.com:9000?passphrase=averylongsecret", 0,
         u"{\"Host\":\"ingest.example.com\",\"Port\":9000,\"Passphrase\":\"averylongsecret\",\"EncryptionKeyLength\":"
         u"16}"},
        {u"srt://ingest.example.com:9000?passphrase=averylongsecret", 24,
         u"{\"Host\":\"ingest.example.com\",\"Port\":9000,\"Passphrase\":\"averylongsecret\",\"EncryptionKeyLength\":"
         u"24}"},
        {u"srt://ingest.example.com:9000?pbkeylen=32", 16,
         u"{\"Host\":\"ingest.example.com\",\"Port\":9000,\"EncryptionKeyLength\":32}"},
        {u"srt://ingest.example.com:9000?mode=rendezvous", 0,
         u"{\"Host\":\"ingest.example.com\",\"Port\":9000,\"Mode\":3,\"EncryptionKeyLength\":0}"},
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = Parse(c.address, c.currentKeyLength);
        EXPECT_EQ(parsed.code, 0u) << std::string(parsed.message.begin(), parsed.message.end());
        // The whole string is compared, so field order and spacing are part of what is checked.
        EXPECT_EQ(parsed.json, c.json) << std::string(parsed.json.begin(), parsed.json.end());
    }
}

TEST(OutputSrtAddressExports, QuotesAndBackslashesInATextComeBackEscaped)
{
    // The address carries percent codes: %22 is a quote and %5C a backslash, so the stream id
    // decodes to a"b\c and must then be escaped again for JSON.
    const Parsed parsed = Parse(u"srt://ingest.example.com:9000?streamid=a%22b%5Cc", 0);
    ASSERT_EQ(parsed.code, 0u) << std::string(parsed.message.begin(), parsed.message.end());
    EXPECT_NE(parsed.json.find(u"\"StreamId\":\"a\\\"b\\\\c\""), std::u16string::npos)
        << std::string(parsed.json.begin(), parsed.json.end());
}

TEST(OutputSrtAddressExports, RefusalsLeaveTheStringZeroed)
{
    // A null address is answered with a status and a readable message.
    const Parsed missing = Parse(nullptr, 0);
    EXPECT_EQ(missing.code, 1u);
    EXPECT_EQ(missing.message, u"Unable to read this SRT address. Try entering it again.");

    const Parsed badPort = Parse(u"srt://ingest.example.com:70000", 0);
    EXPECT_EQ(badPort.code, 1u);
    EXPECT_EQ(badPort.message, u"Enter an SRT port from 1 to 65535.");

    // The passphrase of a refused address is never part of the answer.
    const Parsed shortPassphrase = Parse(u"srt://ingest.example.com:9000?passphrase=tiny", 0);
    // "tiny" has 4 characters, below the minimum of 10. Matching the full message also shows that
    // the passphrase is not echoed in it.
    EXPECT_EQ(shortPassphrase.code, 1u);
    EXPECT_EQ(shortPassphrase.message, u"Use an SRT passphrase containing 10 to 79 ASCII characters.");

    // Called directly because Parse always supplies an output record. The refusal still returns a
    // status that has to be disposed of.
    OrvexRuntimeStatus status = orvex_runtime_output_parse_srt_address(u"host", 0, nullptr);
    EXPECT_EQ(status.code, 1u);
    orvex_runtime_status_dispose(&status);
}

} // namespace
