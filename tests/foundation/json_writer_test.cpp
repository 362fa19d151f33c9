/*
 * Drives JsonWriter through chained calls that append to a string owned by the test, and compares
 * the exact text produced. Much of that text is then parsed again through Read, so a value has to
 * survive the full path from writer to reader. The two Written overloads cover the lone scalar,
 * while containers are built call by call on a writer. Doubles are compared by their bits, and the
 * tables of numbers run inside a locale helper because JSON needs a point where some locales write
 * a decimal comma.
 */
#include "foundation/json/JsonWriter.h"

#include "foundation/json/Json.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

using namespace Orvex::Native::Core::Security;

namespace
{

// A parse failure is recorded but does not stop the test, since a fatal assertion cannot be used
// in a function that returns a value. Callers that need a certain type check the pointer they get
// before using it.
JsonValue Read(const std::string& json)
{
    JsonValue value;
    std::wstring error;
    EXPECT_TRUE(ParseJson(json, value, error, kDefaultJsonMaxBytes)) << json;
    return value;
}

std::string Written(double value)
{
    std::string out;
    JsonWriter(out).Number(value);
    return out;
}

// The view carries its own length, so text with zero bytes inside reaches the writer whole.
std::string Written(std::string_view text)
{
    std::string out;
    JsonWriter(out).String(text);
    return out;
}

// Every byte below 0x20, in order.
std::string ControlCharacters()
{
    std::string text;
    // Built byte by byte because the first character is zero, which would end a plain C string at
    // once.
    for (int c = 0; c < 0x20; ++c)
    {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace

TEST(JsonWriter, ContainersGetTheirCommasAndColons)
{
    std::string out;
    JsonWriter writer(out);
    // No call asks for a separator, so the writer must work out each one. A comma is due after a
    // scalar, a closed container or a Raw piece, but not after an opening bracket or a key: the
    // inner array gives [[],"x"].
    writer.BeginObject()
        .Key("empty object")
        .BeginObject()
        .EndObject()
        .Key("empty array")
        .BeginArray()
        .EndArray()
        .Key("list")
        .BeginArray()
        .Integer(1)
        .BeginArray()
        .BeginArray()
        .EndArray()
        .String("x")
        .EndArray()
        .BeginObject()
        .Key("a")
        .Null()
        .Key("b")
        .Boolean(true)
        .EndObject()
        .Boolean(false)
        .Raw(R"({"pre":[1,2]})")
        .Number(0.5)
        .EndArray()
        .Key("last")
        .BeginObject()
        .Key("deep")
        .BeginObject()
        .Key("deeper")
        .BeginArray()
        .Null()
        .EndArray()
        .EndObject()
        .EndObject()
        .EndObject();
    EXPECT_EQ(out, R"({"empty object":{},"empty array":[],"list":[1,[[],"x"],{"a":null,"b":true},false,)"
                   R"({"pre":[1,2]},0.5],"last":{"deep":{"deeper":[null]}}})");

    const JsonValue back = Read(out);
    // This pointer and the lookups below lead into the parsed tree, so back has to stay alive as a
    // named local.
    const JsonValue::Array* list = JsonArrayValue(back.Find("list"));
    ASSERT_NE(list, nullptr);
    // The six are 1, the nested array, the object, false, the Raw object and 0.5. Raw text counts
    // as one element however much it contains.
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ(*(*list)[0].Integer(), 1);
    EXPECT_EQ(*JsonString(&(*JsonArrayValue(&(*list)[1]))[1]), "x");
    EXPECT_EQ(JsonFind(&(*list)[2], "a")->Type(), 0);
    EXPECT_EQ(*JsonInteger(&(*JsonArrayValue(JsonFind(&(*list)[4], "pre")))[1]), 2);
    EXPECT_EQ(*(*list)[5].Number(), 0.5);
    EXPECT_EQ(JsonArrayValue(JsonFind(JsonFind(back.Find("last"), "deep"), "deeper"))->size(), 1u);
    EXPECT_TRUE(JsonObjectValue(back.Find("empty object"))->empty());
}

TEST(JsonWriter, AppendsAfterWhatTheStringHoldsAndTopLevelScalarsStandAlone)
{
    std::string out = "prefix:";
    JsonWriter(out).BeginArray().String("a").EndArray();
    EXPECT_EQ(out, R"(prefix:["a"])");

    std::string scalar;
    JsonWriter(scalar).Integer(-7);
    EXPECT_EQ(scalar, "-7");
    std::string raw;
    // Raw takes part in the comma rule like any other value, hence the comma between 1 and {}.
    JsonWriter(raw).BeginArray().Raw("1").Raw("{}").EndArray();
    EXPECT_EQ(raw, "[1,{}]");
}

TEST(JsonWriter, StringsAndNamesAreEscapedAsTheFoundationEscapesThem)
{
    // The row with the zero byte passes its length, 3, because a view made from the literal alone
    // would be empty. The slash, 0x7F and multi-byte UTF-8 are expected unescaped: JSON demands
    // escapes only for the quote, the backslash and bytes below 0x20.
    const struct
    {
        std::string_view text;
        std::string_view json;
    } cases[] = {
        {"plain / text", R"("plain / text")"},
        {"\"\\", R"("\"\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"", R"("")"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Written(c.text), c.json);
        EXPECT_EQ(Written(c.text), "\"" + EscapeJsonString(c.text) + "\"");
        std::string member;
        JsonWriter(member).BeginObject().Key(c.text).Integer(1).EndObject();
        // Names must get the same escapes as values, so the expected text of the value serves
        // again here as the key.
        EXPECT_EQ(member, "{" + std::string(c.json) + ":1}");
    }
    // Every control character has its escape: the short ones, else \u00 and lower-case hex.
    EXPECT_EQ(Written(ControlCharacters()), R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r)"
                                            R"(\u000e\u000f\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018)"
                                            R"(\u0019\u001a\u001b\u001c\u001d\u001e\u001f")");
}

TEST(JsonWriter, StringsReadBackByteForByte)
{
    // The last text makes escapes outgrow their input: 40 control bytes become 40 × 6 = 240
    // characters, followed by 40 plain ones.
    const std::string texts[] = {
        ControlCharacters(),
        "between" + ControlCharacters() + "\"\\/ words",
        // Two-, three- and four-byte characters; the last stands for a surrogate pair.
        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\xF0\x9D\x84\x9E",
        // Bytes that are not UTF-8 pass through unchecked.
        "\xFF\xFE\x80",
        std::string(40, '\x01') + std::string(40, 'a'),
    };
    for (const std::string& text : texts)
    {
        std::string out;
        JsonWriter(out).BeginObject().Key(text).String(text).EndObject();
        const JsonValue back = Read(out);
        ASSERT_NE(back.ObjectValue(), nullptr);
        ASSERT_EQ(back.ObjectValue()->size(), 1u);
        EXPECT_EQ(back.ObjectValue()->begin()->first, text);
        EXPECT_EQ(*back.ObjectValue()->begin()->second.String(), text);
    }
    // A surrogate pair the reader decoded is written as its UTF-8 and reads back the same.
    const JsonValue pair = Read(R"("\ud834\udd1e")");
    // The pair decodes as 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, whose UTF-8 form is the four
    // bytes expected here.
    EXPECT_EQ(Written(*pair.String()), "\"\xF0\x9D\x84\x9E\"");
    EXPECT_EQ(*Read(Written(*pair.String())).String(), *pair.String());
}

TEST(JsonWriter, IntegersAtTheirLimitsReadBackAsIntegers)
{
    // The minimum has no positive counterpart in 64 bits, so writing it by negating first would
    // overflow.
    const struct
    {
        std::int64_t value;
        std::string_view json;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {3600000, "3600000"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    Orvex::Tests::InCAndGermanLocale(
        [&]
        {
            for (const auto& c : cases)
            {
                std::string out;
                JsonWriter(out).Integer(c.value);
                EXPECT_EQ(out, c.json);
                const JsonValue back = Read(out);
                // A failed fatal assertion leaves only the lambda, not the whole test.
                ASSERT_NE(back.Integer(), nullptr) << out;
                EXPECT_EQ(*back.Integer(), c.value);
            }
        });
}

TEST(JsonWriter, NumbersAreTheShortestTextThatReadsBackAsTheSameDouble)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already ...992
    // before it is written. The 21-digit row appears in full because 123456789012345683968 is one
    // character shorter than 1.2345678901234568e+20, even before the added fraction.
    const struct
    {
        double value;
        std::string_view json;
    } cases[] = {
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-1234.5678, "-1234.5678"},
        {1.0 / 3.0, "0.3333333333333333"},
        // Whole values keep a fraction, so they stay Numbers.
        {1.0, "1.0"},
        {-3.0, "-3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {123456789012345680000.0, "123456789012345683968.0"},
        {1e22, "1e+22"},
        {1e-7, "1e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::lowest(), "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    Orvex::Tests::InCAndGermanLocale(
        [&]
        {
            for (const auto& c : cases)
            {
                const std::string out = Written(c.value);
                EXPECT_EQ(out, c.json);
                const JsonValue back = Read(out);
                ASSERT_NE(back.Number(), nullptr) << out;
                // Comparing with == would let -0.0 pass for 0.0; their bits differ in the sign.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(*back.Number()), std::bit_cast<std::uint64_t>(c.value)) << out;
            }

            // Doubles from every part of the range, by their bits.
            std::mt19937_64 bits(20240611);
            int checked = 0;
            while (checked < 20000)
            {
                const double value = std::bit_cast<double>(bits());
                // Random bits spread over all exponents, where random values would crowd into a
                // few. Infinities and NaNs are skipped without being counted, so 20000 finite
                // values are tested.
                if (!std::isfinite(value))
                {
                    continue;
                }
                ++checked;
                const std::string out = Written(value);
                const JsonValue back = Read(out);
                ASSERT_NE(back.Number(), nullptr) << out;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(*back.Number()), std::bit_cast<std::uint64_t>(value)) << out;
            }
        });
}

TEST(JsonWriter, NumbersJsonCannotHoldAreRefusedAndWriteNothing)
{
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()})
    {
        std::string out;
        JsonWriter writer(out);
        writer.BeginArray().Integer(1);
        EXPECT_THROW(writer.Number(value), std::invalid_argument);
        // The refusal must come before the comma is written. Otherwise the text would be "[1,"
        // here, and the next Integer would not give "[1,2]".
        EXPECT_EQ(out, "[1");
        writer.Integer(2).EndArray();
        EXPECT_EQ(out, "[1,2]");
    }
}
