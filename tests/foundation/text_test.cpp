/*
 * Checks the strict conversion between UTF-8 and wide strings in both directions. Two tables cover
 * the boundaries of each sequence length and the ways input can be malformed, and each row also
 * fixes what the output holds after a failure. The scalar appender is tested on its own because it
 * treats its output differently. A final sweep sends every Unicode scalar value through both
 * conversions, so errors between the chosen boundaries show up too.
 */
#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Text;

struct DecodeCase
{
    const char* name;
    // A std::string rather than a pointer, so that a row can hold a nul byte by giving its length.
    std::string utf8;
    bool valid;
    std::wstring wide;
};

TEST(TextEncodingUtf8ToWide, DecodesValidAndRejectsInvalidSequences)
{
    // Valid and invalid rows meet at the boundaries: E0 A0 80 is U+0800, the smallest three-byte
    // character, while E0 9F BF would spell U+07FF, which fits in two bytes and is therefore
    // overlong.
    const std::vector<DecodeCase> cases = {
        {"empty", "", true, L""},
        {"ascii", "abc", true, L"abc"},
        {"embedded nul", std::string("a\0b", 3), true, std::wstring(L"a\0b", 3)},
        {"two byte", "\xC3\xA9", true, L"\u00E9"},
        {"smallest two byte", "\xC2\x80", true, L"\u0080"},
        {"three byte", "\xE2\x82\xAC", true, L"\u20AC"},
        {"smallest three byte", "\xE0\xA0\x80", true, L"\u0800"},
        {"last before surrogates", "\xED\x9F\xBF", true, L"\uD7FF"},
        {"first after surrogates", "\xEE\x80\x80", true, L"\uE000"},
        {"four byte", "\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"largest scalar", "\xF4\x8F\xBF\xBF", true, L"\U0010FFFF"},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true, L"a\u00E9\u20AC\U0001F600z"},
        {"overlong nul", "ok\xC0\x80", false, L""},
        {"overlong slash", "\xC1\xAF", false, L""},
        {"overlong three byte", "\xE0\x9F\xBF", false, L""},
        {"overlong four byte", "\xF0\x8F\xBF\xBF", false, L""},
        {"encoded high surrogate", "ok\xED\xA0\x80", false, L""},
        {"encoded low surrogate", "\xED\xBF\xBF", false, L""},
        {"above U+10FFFF", "ok\xF4\x90\x80\x80", false, L""},
        {"lead F5", "\xF5\x80\x80\x80", false, L""},
        {"lead F8", "\xF8\x88\x80\x80\x80", false, L""},
        {"lead FF", "\xFF", false, L""},
        {"stray continuation", "a\x80", false, L""},
        {"three byte lead at end", "abc\xE2", false, L""},
        {"truncated three byte", "abc\xE2\x82", false, L""},
        {"truncated four byte", "\xF0\x9F\x98", false, L""},
        {"continuation replaced by ascii", "\xE2\x41\xAC", false, L""},
        {"continuation replaced by lead", "\xC3\xC3\xA9", false, L""},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The old content must be gone either way. Rows that begin with valid text, such as "ok",
        // also show that a failure leaves no decoded prefix behind.
        std::wstring out = L"previous content";
        EXPECT_EQ(TryUtf8ToWide(testCase.utf8, out), testCase.valid);
        EXPECT_EQ(out, testCase.wide);
    }
}

struct EncodeCase
{
    const char* name;
    std::wstring wide;
    bool valid;
    std::string utf8;
};

TEST(TextEncodingWideToUtf8, EncodesScalarsAndRejectsNonScalars)
{
    // The "every length" row holds the first and last characters around each change from one to
    // four bytes. The casts to 0x110000 and -1 need a wchar_t of 32 bits, where one unit holds one
    // scalar value.
    const std::vector<EncodeCase> cases = {
        {"empty", L"", true, ""},
        {"ascii", L"abc", true, "abc"},
        {"every length", L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"high surrogate", std::wstring(L"ok") + static_cast<wchar_t>(0xD800), false, ""},
        {"low surrogate", std::wstring(1, static_cast<wchar_t>(0xDFFF)) + L"ok", false, ""},
        {"above U+10FFFF", std::wstring(L"ok") + static_cast<wchar_t>(0x110000), false, ""},
        {"negative code unit", std::wstring(L"ok") + static_cast<wchar_t>(-1), false, ""},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        std::string out = "previous content";
        EXPECT_EQ(TryWideToUtf8(testCase.wide, out), testCase.valid);
        EXPECT_EQ(out, testCase.utf8);
    }
}

TEST(TextEncodingAppendUtf8Scalar, AppendsOnlyValidScalars)
{
    std::string out = "x";
    EXPECT_TRUE(Detail::AppendUtf8Scalar(0x20AC, out));
    EXPECT_EQ(out, "x\xE2\x82\xAC");
    // Unlike the string conversions, a refused value leaves the output as it was instead of
    // clearing it.
    EXPECT_FALSE(Detail::AppendUtf8Scalar(0xDC00, out));
    EXPECT_FALSE(Detail::AppendUtf8Scalar(0x110000, out));
    EXPECT_FALSE(Detail::AppendUtf8Scalar(0xFFFFFFFFu, out));
    EXPECT_EQ(out, "x\xE2\x82\xAC");
}

// Every scalar value survives the trip to UTF-8 and back, and every surrogate is
// refused on the way out.
TEST(TextEncodingRoundTrip, EveryScalarValueRoundTrips)
{
    std::wstring all;
    for (std::uint32_t scalar = 0; scalar <= 0x10FFFF; ++scalar)
    {
        // Surrogates have to be left out, because a single one makes TryWideToUtf8 refuse the
        // whole string.
        if (scalar < 0xD800 || scalar > 0xDFFF)
        {
            all.push_back(static_cast<wchar_t>(scalar));
        }
    }
    std::string utf8;
    // Stops here on failure, since the way back would have nothing meaningful to decode.
    ASSERT_TRUE(TryWideToUtf8(all, utf8));
    std::wstring back;
    ASSERT_TRUE(TryUtf8ToWide(utf8, back));
    EXPECT_EQ(back, all);

    for (std::uint32_t surrogate = 0xD800; surrogate <= 0xDFFF; ++surrogate)
    {
        // A fresh string for each surrogate, so the emptiness check shows that this very call
        // wrote no bytes.
        std::string out;
        ASSERT_FALSE(Detail::AppendUtf8Scalar(surrogate, out)) << surrogate;
        ASSERT_TRUE(out.empty());
    }
}

} // namespace
