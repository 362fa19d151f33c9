/*
 * Tests the functions that turn single journal fields into text and back: strings as hexadecimal
 * UTF-8, integers, booleans and floating point numbers. Encoders are compared with exact text,
 * since that text is what the journal stores, and round trips show that decoding restores the
 * value. Decoders report bad input by throwing, and the tests compare the message because the
 * store passes it on as the detail of a refused journal.
 */
#include "tools/src/MediaToolJournalCodecs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Tools;

// The message a decoder fails with, or empty when it succeeds.
std::string FailureOf(const std::function<void()>& decode)
{
    try
    {
        decode();
    }
    catch (const std::exception& error)
    {
        // Only standard exceptions are turned into text; anything else leaves the function and
        // fails the test.
        return error.what();
    }
    return {};
}

TEST(MediaToolJournalCodecs, TextsTravelAsHexadecimalUtf8)
{
    EXPECT_EQ(HexEncodeUtf8(L"Ready."), "52656164792E");
    EXPECT_EQ(HexEncodeUtf8(L"\u00E9"), "C3A9");
    EXPECT_EQ(HexEncodeUtf8(L""), "");
    EXPECT_EQ(HexEncodeUtf8(L"\U0001F600\t"), "F09F988009");
    // Lowercase digits are accepted when reading, although the encoder writes uppercase ones.
    EXPECT_EQ(HexDecodeUtf8("c3a9"), L"\u00E9");
    EXPECT_EQ(HexDecodeUtf8(""), L"");
    for (const std::wstring text : {L"a\u00E9\u4E2D\U0001F600", L"tab\tand\nline"})
    {
        EXPECT_EQ(HexDecodeUtf8(HexEncodeUtf8(text)), text);
    }

    // The length is checked before the digits. "C3 A9" has five characters and fails for its
    // length, while "C3 A" has four and fails at the pair that begins with the blank. EDA080 is
    // the surrogate U+D800 written as bytes, which UTF-8 does not allow.
    const std::pair<std::string, std::string> failures[] = {
        {"C3A", "Invalid journal encoded string length."},
        {"ZZ", "Invalid journal hex value."},
        {"C3 A9", "Invalid journal encoded string length."},
        {"C3 A", "Invalid journal hex value."},
        {"0G", "Invalid journal hex value."},
        {"C328", "UTF-8 conversion failed."},
        {"EDA080", "UTF-8 conversion failed."},
    };
    for (const auto& [field, message] : failures)
    {
        EXPECT_EQ(FailureOf([&] { HexDecodeUtf8(field); }), message) << field;
    }
    // The encoder refuses what has no UTF-8 form: here a lone surrogate, and below it the first
    // number past the last code point, 0x10FFFF.
    EXPECT_EQ(FailureOf([] { HexEncodeUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))); }),
              "UTF-8 conversion failed.");
    EXPECT_EQ(FailureOf([] { HexEncodeUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))); }),
              "UTF-8 conversion failed.");
}

TEST(MediaToolJournalCodecs, IntegersAndBooleansAcceptOnlyTheirDigits)
{
    EXPECT_EQ(ParseUInt64("0"), 0u);
    EXPECT_EQ(ParseUInt64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ParseUInt32("4294967295"), 4294967295u);
    EXPECT_TRUE(ParseBool("1"));
    EXPECT_FALSE(ParseBool("0"));

    // Signs and blanks are refused as well as letters, so a number has to consist of digits alone.
    // The second oversized value is 2 to the power of 65, which would become 0 if it wrapped.
    const std::pair<std::function<void()>, std::string> failures[] = {
        {[] { ParseUInt64(""); }, "Missing unsigned integer."},
        {[] { ParseUInt64("12x"); }, "Invalid unsigned integer."},
        {[] { ParseUInt64("+1"); }, "Invalid unsigned integer."},
        {[] { ParseUInt64(" 1"); }, "Invalid unsigned integer."},
        {[] { ParseUInt64("-1"); }, "Invalid unsigned integer."},
        // Beyond 64 bits: refused, never wrapped onto small ids.
        {[] { ParseUInt64("18446744073709551616"); }, "Invalid unsigned integer."},
        {[] { ParseUInt64("36893488147419103232"); }, "Invalid unsigned integer."},
        {[] { ParseUInt32("4294967296"); }, "Unsigned integer exceeds uint32 range."},
        {[] { ParseUInt32(""); }, "Missing unsigned integer."},
        {[] { ParseBool(""); }, "Invalid boolean value."},
        {[] { ParseBool("10"); }, "Invalid boolean value."},
        {[] { ParseBool("2"); }, "Invalid boolean value."},
        {[] { ParseBool("true"); }, "Invalid boolean value."},
    };
    for (const auto& [decode, message] : failures)
    {
        EXPECT_EQ(FailureOf(decode), message);
    }
}

TEST(MediaToolJournalCodecs, DoublesRoundTripExactlyWithoutTheLocale)
{
    // Up to 17 significant digits are written, enough to restore every double exactly. That is why
    // 0.1 shows its trailing 1 while 0.5, which is exact in binary, stays short.
    EXPECT_EQ(DoubleText(0.5), "0.5");
    EXPECT_EQ(DoubleText(0.1), "0.10000000000000001");
    EXPECT_EQ(DoubleText(1e21), "1e+21");
    EXPECT_EQ(DoubleText(-0.0), "-0");
    EXPECT_EQ(DoubleText(100.0), "100");
    EXPECT_EQ(DoubleText(0.0001), "0.0001");
    EXPECT_EQ(DoubleText(0.00001), "1.0000000000000001e-05");
    for (const double value : {0.1, 1.0 / 3.0, -2.5e-300, 12345678901234567.0, std::numeric_limits<double>::max()})
    {
        EXPECT_EQ(ParseDouble(DoubleText(value)), value) << DoubleText(value);
    }
    // Negative zero compares equal to zero, so only the sign bit can show that the sign survived.
    EXPECT_TRUE(std::signbit(ParseDouble(DoubleText(-0.0))));

    EXPECT_EQ(ParseDouble("  2.5"), 2.5);
    EXPECT_EQ(ParseDouble("-0x1p-2"), -0.25);
    EXPECT_EQ(ParseDouble("+4"), 4.0);
    EXPECT_TRUE(std::isinf(ParseDouble("-inf")));
    EXPECT_TRUE(std::isnan(ParseDouble("nan")));
    // The whole field has to be used up: blanks are allowed before a number but not after it, and
    // "1,5" stops at the comma.
    EXPECT_EQ(FailureOf([] { ParseDouble("2.5 "); }), "Invalid floating point value.");
    EXPECT_EQ(FailureOf([] { ParseDouble("1,5"); }), "Invalid floating point value.");
    // For these inputs only the exception type is checked. Text that holds no number is an invalid
    // argument, while 1e400 is well formed but larger than a double can hold.
    EXPECT_THROW(ParseDouble(""), std::invalid_argument);
    EXPECT_THROW(ParseDouble("x"), std::invalid_argument);
    EXPECT_THROW(ParseDouble("+-1"), std::invalid_argument);
    EXPECT_THROW(ParseDouble("1e400"), std::out_of_range);
}

} // namespace
