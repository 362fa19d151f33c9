/*
 * Checks the text and byte helpers: base64url, SHA-256, hex, UTF-8 conversion, timestamps, the
 * clock and the clearing of strings. Most tests compare fixed inputs with fixed results. The
 * base64 decoder is also run against a plain reference decoder defined here, first on chosen edge
 * cases and then on random texts, and the two must agree on both the result and the bytes. Outputs
 * are often filled with stale data beforehand, so that a helper which forgets to reset them is
 * noticed.
 */
#include "foundation/security/EncodingHelpers.h"

#include "tests/foundation/support/C_TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string>

namespace
{

using namespace Orvex::Native::Core::Security;
using Orvex::Tests::C::Bytes;

TEST(Base64Url, EncodesGroupsWithoutPadding)
{
    struct Case
    {
        std::vector<std::byte> bytes;
        const char* expected;
    };
    // Three bytes give four characters, two give three and one gives two. FB FF BF splits into the
    // sextets 62, 63, 62, 63, which are "-_-_" in the URL alphabet. FF FE gives 63, 63 and 56,
    // where the last sextet is four bits padded with two zeros, hence "__4".
    const Case cases[] = {
        {{}, ""},
        {{std::byte{0}}, "AA"},
        {{std::byte{0xFF}, std::byte{0xFE}}, "__4"},
        {{std::byte{0xFB}, std::byte{0xFF}, std::byte{0xBF}}, "-_-_"},
        {Bytes("foobar"), "Zm9vYmFy"},
        {Bytes("fooba"), "Zm9vYmE"},
        {Bytes("foob"), "Zm9vYg"},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(Base64UrlEncode(testCase.bytes), testCase.expected);
    }
}

TEST(Base64Url, DecodingReversesEncodingForEveryLength)
{
    std::vector<std::byte> bytes;
    // The buffer grows by one byte a round, so each remainder modulo 3 occurs at many lengths. It
    // starts at 1 because the decoder refuses the empty text that zero bytes encode to.
    for (int length = 1; length <= 70; ++length)
    {
        // Multiplying by 73 and keeping the low byte gives varied values, so swapped or repeated
        // bytes would show.
        bytes.push_back(static_cast<std::byte>((length * 73) & 0xFF));
        std::vector<std::byte> decoded;
        ASSERT_TRUE(Base64UrlDecode(Base64UrlEncode(bytes), decoded)) << length;
        EXPECT_EQ(decoded, bytes) << length;
    }
}

TEST(Base64Url, DecodesBothAlphabetsAndStopsAtPadding)
{
    struct Case
    {
        const char* text;
        std::vector<std::byte> expected;
    };
    // "AB" holds the sextets 0 and 1: the first eight bits give the byte 0, and the four bits left
    // over, 0001, are lost.
    const Case cases[] = {
        {"+/+/", {std::byte{0xFB}, std::byte{0xFF}, std::byte{0xBF}}},
        {"-_-_", {std::byte{0xFB}, std::byte{0xFF}, std::byte{0xBF}}},
        {"AA==", {std::byte{0}}},
        {"AA=junk that is ignored", {std::byte{0}}},
        {"Zm9vYmE", Bytes("fooba")},
        // Leftover bits are dropped without a check.
        {"AB", {std::byte{0}}},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.text);
        // The old byte must be gone afterwards, which shows that the decoder replaces the output
        // rather than appending to it.
        std::vector<std::byte> decoded = {std::byte{9}};
        EXPECT_TRUE(Base64UrlDecode(testCase.text, decoded));
        EXPECT_EQ(decoded, testCase.expected);
    }
}

TEST(Base64Url, RejectsEmptyImpossibleLengthsAndForeignCharacters)
{
    // "A" and "AAAAA" leave a lone last character, whose six bits can't form a byte. "AA\nA" and
    // "AA.A" have a possible length and fail on the foreign character alone. The last text is
    // split in two literals because the A's would otherwise be read as part of the hex escape.
    for (const char* text : {"", "A", "AAAAA", "AA AA", "AA\nA", "AA.A",
                             "\xC3\xA9"
                             "AA"})
    {
        SCOPED_TRACE(text);
        std::vector<std::byte> decoded = {std::byte{9}};
        EXPECT_FALSE(Base64UrlDecode(text, decoded));
        EXPECT_TRUE(decoded.empty());
    }
}

// The decoder as it was written first, one character a loop: the reference the
// group-at-a-time decoder must agree with, result and bytes.
bool CharacterLoopBase64Decode(std::string_view text, std::vector<std::byte>& bytes)
{
    // Built once, on the first call. Each entry holds the value of a character, and -1 marks those
    // outside both alphabets.
    static const std::array<std::int8_t, 256> table = []
    {
        std::array<std::int8_t, 256> sextets{};
        sextets.fill(-1);
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (std::size_t index = 0; index < alphabet.size(); ++index)
        {
            // The cast matters where char is signed: a byte above 127 would otherwise become a
            // negative index.
            sextets[static_cast<unsigned char>(alphabet[index])] = static_cast<std::int8_t>(index);
        }
        // The standard alphabet's two extra characters share the values of '-' and '_', so either
        // alphabet decodes, even mixed in one text.
        sextets['+'] = 62;
        sextets['/'] = 63;
        return sextets;
    }();
    bytes.clear();
    // The length is that of the whole text, including padding and whatever follows it. "A==="
    // passes and gives no bytes, while "=" alone is refused.
    if (text.empty() || text.size() % 4 == 1)
    {
        return false;
    }
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const char c : text)
    {
        // Padding ends the decoding with success and the bytes so far; nothing after it is looked
        // at, so "QQ==!!" decodes like "QQ".
        if (c == '=')
        {
            return true;
        }
        const std::int8_t sextet = table[static_cast<unsigned char>(c)];
        if (sextet < 0)
        {
            // Bytes decoded before the foreign character are thrown away, so a failure never
            // leaves a partial result.
            bytes.clear();
            return false;
        }
        // At most six bits are pending before a step and twelve after it, so the 24-bit mask never
        // removes a bit that is still needed.
        accumulator = ((accumulator << 6) | static_cast<std::uint32_t>(sextet)) & 0xFFFFFF;
        bits += 6;
        // With "QU" the sextets 16 and 20 combine to 1044 over 12 bits; shifting right by the 4
        // remaining bits gives 65, the letter A.
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(static_cast<std::byte>((accumulator >> bits) & 0xFF));
        }
    }
    return true;
}

// Decodes into a vector that still holds an earlier, longer result.
void ExpectSameAsCharacterLoop(std::string_view text)
{
    std::vector<std::byte> expected;
    const bool expectedResult = CharacterLoopBase64Decode(text, expected);
    // Longer than any result the text can give and filled with 0x5A, so a decoder that doesn't
    // shrink or clear its output fails the comparison.
    std::vector<std::byte> decoded(text.size() + 5, std::byte{0x5A});
    EXPECT_EQ(Base64UrlDecode(text, decoded), expectedResult);
    EXPECT_EQ(decoded, expected);
}

TEST(Base64Url, GroupDecodingAgreesWithTheCharacterLoopOnEveryEdge)
{
    // 39 characters long, so it ends in a partial group of three. In the last case below, 39 + 1
    // characters make ten full groups before the '=', and the copy after it must not be read.
    const std::string valid = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo-_+/";
    const std::string cases[] = {
        // Padding alone, padding early, and text after padding (never read).
        "=", "==", "===", "====", "A=", "A==", "A===", "AB=", "AB==", "ABC=", "AB=C", "A=BC", "QQ==!!", "QQ=\xFF",
        "QUJDRA==\n\n", "QUJD====", "====QUJD",
        // Lengths of every remainder, with and without padding after a lone last
        // character (whose 6 bits give no byte).
        "A", "AB", "ABC", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDE=", "ABCDE==", "ABCDE===",
        // Both alphabets, mixed within a group; the highest and lowest sextets.
        "+/+/", "-_-_", "+_-/", "////", "____", "AAAA", "//8", "__8=", "zz", "zzz",
        // A foreign character in each place of the last group, full and partial.
        "QUJD.UJD", "QUJDR.JD", "QUJDRU.D", "QUJDRUJ.", "QUJDR.", "QUJDRU.", "QU.", "Q.",
        // Characters that are never base64: space, line breaks, NUL, bytes above 127.
        std::string("QU\0D", 4), "QU D", "QU\rD", "\x80QUJ", "QUJ\xFF", "\xC3\xA9QU",
        // Long texts: valid, and foreign at the very end or the very start.
        valid + valid + valid, valid + valid + "AA.A", "." + valid + "AAA", valid + "A=" + valid};
    for (const std::string& text : cases)
    {
        // PrintToString escapes NUL and unprintable bytes, which would cut short or garble a plain
        // trace.
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectSameAsCharacterLoop(text);
    }
}

TEST(Base64Url, GroupDecodingAgreesWithTheCharacterLoopOnRandomTexts)
{
    // Mostly base64 characters, with padding and foreign characters now and then.
    const std::string characters = "AQgwz09+/-_AQgwz09+/-_==. \xE9";
    // The fixed seed repeats the same texts on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(103);
    // Lengths from 0 to 41 include the empty text, all four remainders and up to ten full groups.
    std::uniform_int_distribution<std::size_t> length(0, 41);
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    for (int round = 0; round < 20000; ++round)
    {
        std::string text(length(random), 'A');
        for (char& c : text)
        {
            c = characters[pick(random)];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectSameAsCharacterLoop(text);
        // Stops at the first text that differs, as thousands of further failures would bury it.
        if (HasFailure())
        {
            return;
        }
    }
}

// "abc" is the standard's own example message. The error text must be left as it was on success,
// so callers can't take it as cleared.
TEST(Sha256Helper, GivesTheDigestAndLeavesTheErrorAlone)
{
    std::vector<std::byte> digest;
    std::wstring error = L"untouched";
    ASSERT_TRUE(Sha256(Bytes("abc"), digest, error));
    EXPECT_EQ(HexLower(digest), L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(error, L"untouched");
}

TEST(HexLower, WritesTwoLowerCaseDigitsPerByte)
{
    EXPECT_EQ(HexLower({}), L"");
    // 0x00 and 0x0A need a leading zero; without it the digits of neighbouring bytes would run
    // together.
    const std::vector<std::byte> bytes = {std::byte{0x00}, std::byte{0x0A}, std::byte{0xF0}, std::byte{0xFF}};
    EXPECT_EQ(HexLower(bytes), L"000af0ff");
    EXPECT_EQ(HexUpper(bytes), L"000AF0FF");
}

TEST(TextConversions, AreStrictAndEmptyOnFailure)
{
    EXPECT_EQ(WideToUtf8(L"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80"), L"a\u00E9\U0001F600");
    // A lone surrogate is not a character, so the whole conversion fails and even the valid 'a'
    // before it is dropped.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(WideToUtf8(surrogate), "");
    // One past the last code point, U+10FFFF. The value fits because wchar_t has 32 bits on this
    // platform.
    const wchar_t tooLarge[] = {static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(WideToUtf8(tooLarge), "");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"");     // overlong
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L""); // encoded surrogate
}

TEST(UtcTimestamps, AcceptsTheDocumentedForms)
{
    struct Case
    {
        const char* text;
        std::int64_t expected;
    };
    // The zone offset is subtracted: +05:30 takes 19800 seconds off, and -01:30 adds 5400.
    // Fractions are cut, not rounded, so .999 leaves the second unchanged. 2000 is a leap year
    // because 400 divides it, and times before 1970 are negative.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T00:00:00+01:00", -3600},
        {"1970-01-01T00:00:00-01:30", 5400},
        {"2024-02-29T12:00:00Z", 1709208000},
        {"2024-02-29 12:00:00.123456+05:30", 1709208000 - 19800},
        {"2024-02-29t12:00:00z", 1709208000},
        {"2024-01-01T10:00:00+02:00", 1704096000},
        {"2024-01-01T08:00:00.999Z", 1704096000},
        {"2000-02-29T00:00:00Z", 951782400},
        {"1969-12-31T23:59:59Z", -1},
        {"1900-03-01T00:00:00Z", -2203891200},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"0000-01-01T00:00:00Z", -62167219200},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.text);
        // Starts at 123, so the cases that expect 0 prove that the value was written.
        std::int64_t seconds = 123;
        EXPECT_TRUE(TryParseUtcTimestamp(testCase.text, seconds));
        EXPECT_EQ(seconds, testCase.expected);
    }
}

TEST(UtcTimestamps, RejectsEverythingElseWithZero)
{
    for (const char* text : {
             "2023-02-29T12:00:00Z",     // no such date
             "1900-02-29T12:00:00Z",     // not a leap year
             "2024-04-31T12:00:00Z",     // April has 30 days
             "2024-13-01T12:00:00Z",     // month 13
             "2024-00-10T12:00:00Z",     // month 0
             "2024-01-00T12:00:00Z",     // day 0
             "2024-01-01T24:00:00Z",     // hour 24
             "2024-01-01T00:60:00Z",     // minute 60
             "2024-01-01T23:59:60Z",     // leap second
             "2024-01-01T00:00:00",      // no zone
             "2024-01-01T00:00:00Z ",    // trailing text
             "2024-01-01T00:00:00ZZ",    // trailing text
             "2024-01-01T00:00:00.Z",    // fraction without digits
             "2024-01-01X00:00:00Z",     // wrong separator
             "2024/01/01T00:00:00Z",     // wrong separator
             "24-01-01T00:00:00Z",       // short year
             "2024-1-01T00:00:00Z",      // one-digit month
             "2024-01-01T00:00:00+0200", // zone without colon
             "2024-01-01T00:00:00+24:00",    "2024-01-01T00:00:00+02:60", "2024-01-01T00:00:00+02",
             "2024-01-01T00:00:00+02:00:00", "+024-01-01T00:00:00Z",      "",
         })
    {
        SCOPED_TRACE(text);
        std::int64_t seconds = 123;
        EXPECT_FALSE(TryParseUtcTimestamp(text, seconds));
        // Zero is also the valid result for the start of 1970, so the return value is what tells a
        // failure from that moment.
        EXPECT_EQ(seconds, 0);
    }
}

TEST(CurrentUnixTime, LiesBetweenTwoReadingsOfTheSystemClock)
{
    // The system clock itself, not time(): that one reads a coarser clock, which can
    // still show the previous second just after the precise one has moved on.
    const auto seconds = []
    {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    // The three readings must stay in this order. Equal values pass, as all three often fall
    // within one second.
    const std::int64_t before = seconds();
    const std::int64_t now = CurrentUnixTimeSeconds();
    const std::int64_t after = seconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(SecureClear, EmptiesAndReleasesTheBuffer)
{
    // 100 characters don't fit in the string's internal buffer, so the text lies on the heap. A
    // capacity back at that of a new string shows that the heap block was given up, which clear()
    // alone wouldn't do.
    std::string narrow(100, 's');
    SecureClear(narrow);
    EXPECT_TRUE(narrow.empty());
    EXPECT_EQ(narrow.capacity(), std::string().capacity());

    std::wstring wide(100, L'w');
    SecureClear(wide);
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(wide.capacity(), std::wstring().capacity());

    // A string with nothing to wipe must be accepted too.
    std::string empty;
    SecureClear(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
