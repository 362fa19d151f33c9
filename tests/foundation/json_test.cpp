/*
 * Checks a JSON reader and writer against exact results: decoded values, full error texts with
 * byte offsets, and the state left behind after a failure. Most reader tests go through ParseOk or
 * ParseError, which wrap ParseJson and check the value and error outputs along with the result.
 * Tests that care about what the outputs held beforehand, or about text stored inside the target,
 * call ParseJson directly. The later tests build value trees by hand, run the writer, and feed the
 * reader systematically damaged documents.
 */
#include "foundation/json/Json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

using namespace Orvex::Native::Core::Security;

namespace
{

// 2 MiB (2 * 1024 * 1024), far above the longest text built here, so the size check stays out of
// the way unless a test passes its own limit.
constexpr std::size_t kLimit = 2097152;

// Uses EXPECT because the fatal ASSERT macros need a function returning void. The result comes
// back by value, so pointers taken from a temporary's accessors last only to the end of that full
// expression; a test that keeps such pointers must first store the value in a variable.
JsonValue ParseOk(std::string_view text)
{
    JsonValue value;
    std::wstring error;
    EXPECT_TRUE(ParseJson(text, value, error, kLimit)) << std::string(text);
    EXPECT_TRUE(error.empty());
    return value;
}

std::wstring ParseError(std::string_view text, std::size_t limit = kLimit)
{
    // Starts as a Boolean, so the Null check below proves that the failed parse reset it. A
    // default-constructed value is already Null and would pass without any reset.
    JsonValue value(true);
    std::wstring error;
    EXPECT_FALSE(ParseJson(text, value, error, limit)) << std::string(text);
    EXPECT_EQ(value.Type(), 0) << "a failed parse leaves Null";
    return error;
}

// Wraps inner in the given number of arrays: Nested(2, "1") gives [[1]], and the innermost text
// starts at an offset equal to levels.
std::string Nested(int levels, std::string_view inner)
{
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
}

} // namespace

TEST(JsonReader, ScalarsKeepIntegersApartFromNumbers)
{
    // Text without a fraction or exponent becomes an Integer while it fits in 64 signed bits. One
    // step past either end of that range it turns into a Number instead of failing, at the cost of
    // precision. The accessors do not convert: "1" has no Number and "1.0" has no Integer.
    EXPECT_EQ(*ParseOk("1").Integer(), 1);
    EXPECT_EQ(ParseOk("1").Number(), nullptr);
    EXPECT_EQ(*ParseOk("1.0").Number(), 1.0);
    EXPECT_EQ(ParseOk("1.0").Integer(), nullptr);
    EXPECT_EQ(*ParseOk("9223372036854775807").Integer(), INT64_MAX);
    EXPECT_EQ(*ParseOk("-9223372036854775808").Integer(), INT64_MIN);
    EXPECT_EQ(*ParseOk("9223372036854775808").Number(), 9223372036854775808.0);
    EXPECT_EQ(*ParseOk("-9223372036854775809").Number(), -9223372036854775809.0);
    EXPECT_EQ(*ParseOk("123456789012345678901234567890").Number(), 1.2345678901234568e29);
    // Stays an integer, so the minus sign is lost. Only a Number can carry a negative zero.
    EXPECT_EQ(*ParseOk("-0").Integer(), 0);
    EXPECT_EQ(*ParseOk("2.5e-3").Number(), 0.0025);
    EXPECT_EQ(*ParseOk("1E+2").Number(), 100.0);
    EXPECT_EQ(*ParseOk("1.7976931348623157e308").Number(), 1.7976931348623157e308);
    // Below the double range: zero or subnormal, accepted.
    EXPECT_EQ(*ParseOk("1e-400").Number(), 0.0);
    EXPECT_EQ(*ParseOk("4.9e-324").Number(), 4.9e-324);
    // Negative zero compares equal to zero, so only the sign bit shows that the sign survived the
    // underflow.
    EXPECT_TRUE(std::signbit(*ParseOk("-1e-400").Number()));
    EXPECT_TRUE(*ParseOk(" true ").Boolean());
    EXPECT_FALSE(*ParseOk("false").Boolean());
    EXPECT_EQ(ParseOk("\t\r\nnull\n").Type(), 0);
}

TEST(JsonReader, LongNumberTextsAreReadAtAnyLength)
{
    // NaN stands for a refused text (kept short: the texts are thousands of bytes).
    const auto number = [](const std::string& text)
    {
        JsonValue value;
        std::wstring error;
        return ParseJson(text, value, error, kLimit) && value.Number() != nullptr ? *value.Number() : std::nan("");
    };
    const std::string zeros4200(4200, '0');
    const std::string zeros5000(5000, '0');
    // Below the double range, however long the text: zero or subnormal.
    EXPECT_EQ(number("0." + zeros4200 + "1"), 0.0);
    // The digits alone are worth 1e5000, beyond a double, but the exponent brings the value down
    // to 1e-1000. Range has to be judged on digits and exponent together.
    EXPECT_EQ(number("1" + zeros5000 + "e-6000"), 0.0);
    EXPECT_TRUE(std::signbit(number("-0." + zeros4200 + "1")));
    EXPECT_EQ(number("4.9" + zeros5000 + "e-324"), 4.9e-324);
    // 323 zeros followed by 49 is 0.49e-323, the same 4.9e-324 as above but written without an
    // exponent.
    EXPECT_EQ(number("0." + std::string(323, '0') + "49" + zeros5000), 4.9e-324);
    // In range and long: the nearest double.
    EXPECT_EQ(number("1" + zeros5000 + "e-5000"), 1.0);
    // The 25 follows 4200 zeros, so the digits are worth 0.25e-4200, and the exponent 4201 lifts
    // that to 2.5.
    EXPECT_EQ(number("0." + zeros4200 + "25e4201"), 2.5);
    // Above it, however long: refused at the end of the number.
    EXPECT_EQ(ParseError("1" + zeros5000 + "e-4000"),
              L"JSON number is outside the supported numeric range. Offset 5007.");
    EXPECT_EQ(ParseError("-1" + zeros5000 + ".5"), L"JSON number is outside the supported numeric range. Offset 5004.");
}

TEST(JsonReader, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // German writes the decimal separator as a comma, so a conversion that followed the locale
    // would stop at the point and read 1.5 as 1. A failed call leaves the locale as it was, so the
    // skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(*ParseOk("1.5").Number(), 1.5);
    EXPECT_EQ(*ParseOk("1e-400").Number(), 0.0);
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(JsonReader, StringsDecodeEscapesToUtf8)
{
    const struct
    {
        std::string_view json;
        // An owning string with an explicit length lets the expected text hold a NUL, as in the
        // three-byte a, NUL, b case. The surrogate pair d83d de00 combines to 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, which takes four UTF-8 bytes.
        std::string text;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\u0000b")", std::string("a\0b", 3)},
        {"\"\xC3\xA9 \xFF raw\"", "\xC3\xA9 \xFF raw"}, // bytes from 0x80 up are not checked
        {"\"a long text well past sixteen bytes with an escape \\n at the end\"",
         "a long text well past sixteen bytes with an escape \n at the end"},
        {"\"\x7F\"", "\x7F"},
    };
    for (const auto& c : cases)
    {
        const JsonValue value = ParseOk(c.json);
        ASSERT_NE(value.String(), nullptr) << c.json;
        EXPECT_EQ(*value.String(), c.text) << c.json;
    }
}

TEST(JsonReader, ContainersAndLookups)
{
    // ID and id differ only in case and are both kept, so duplicate detection is case-sensitive.
    const JsonValue value = ParseOk(R"( { "b" : [1, "two", {"x": null}], "a": {}, "c": [] , "ID": 1, "id": 2 } )");
    ASSERT_NE(value.ObjectValue(), nullptr);
    // Name order, capitals first.
    std::vector<std::string> names;
    for (const auto& [name, member] : *value.ObjectValue())
    {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "a", "b", "c", "id"}));

    const JsonValue* array = value.Find("b");
    ASSERT_NE(array, nullptr);
    ASSERT_NE(array->ArrayValue(), nullptr);
    ASSERT_EQ(array->ArrayValue()->size(), 3u);
    EXPECT_EQ(*(*array->ArrayValue())[0].Integer(), 1);
    EXPECT_EQ(*(*array->ArrayValue())[1].String(), "two");
    EXPECT_EQ((*array->ArrayValue())[2].Find("x")->Type(), 0);
    EXPECT_TRUE(value.Find("a")->ObjectValue()->empty());
    EXPECT_TRUE(value.Find("c")->ArrayValue()->empty());

    EXPECT_EQ(value.Find("B"), nullptr);
    // A mere prefix of a stored name does not match, and neither does a longer name such as idx
    // below.
    EXPECT_EQ(value.Find("i"), nullptr);
    EXPECT_EQ(*value.FindInsensitive("Id")->Integer(), 1);
    // Finds ID (1) although a member named exactly id (2) exists. The insensitive lookup does not
    // prefer an exact match; ID comes first both in the text and in name order.
    EXPECT_EQ(*value.FindInsensitive("id")->Integer(), 1);
    EXPECT_EQ(value.FindInsensitive("idx"), nullptr);
    EXPECT_EQ(array->Find("x"), nullptr);
    EXPECT_EQ(array->FindInsensitive("x"), nullptr);

    // Accessors of the wrong kind give null; chained lookups through missing members
    // stay null.
    EXPECT_EQ(value.Find("ID")->Number(), nullptr);
    EXPECT_EQ(value.Find("ID")->String(), nullptr);
    // The free functions accept a null pointer and pass it on, so a chain needs one check at its
    // end rather than one per step.
    EXPECT_EQ(JsonString(JsonFind(JsonFind(&value, "missing"), "x")), nullptr);
    EXPECT_EQ(JsonFind(JsonFind(&value, "b"), "x"), nullptr);
    EXPECT_EQ(*JsonInteger(JsonFindInsensitive(&value, "iD")), 1);
    EXPECT_EQ(JsonArrayValue(JsonFind(&value, "c"))->size(), 0u);
}

TEST(JsonReader, NamesCompareAsUnsignedBytes)
{
    // As an unsigned byte 0xC3 is 195 and sorts after z (122). Compared as signed char it would be
    // -61 and come first, which would upset the member order.
    const JsonValue value = ParseOk("{\"\xC3\xA9\": 1, \"z\": 2, \"\": 3}");
    std::vector<std::string> names;
    for (const auto& member : *value.ObjectValue())
    {
        names.push_back(member.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "z", "\xC3\xA9"}));
    EXPECT_EQ(*value.Find("")->Integer(), 3);
    EXPECT_EQ(*value.Find("\xC3\xA9")->Integer(), 1);
    EXPECT_EQ(*value.Find("z")->Integer(), 2);
}

TEST(JsonReader, TextMayLiveInsideTheTargetValue)
{
    JsonValue value(std::string(R"({"inner": [1, "two"]})"));
    std::wstring error;
    // The text is a view into the string held by the target itself. The parser must therefore
    // finish reading before it replaces or resets the target, on success and on failure alike.
    ASSERT_TRUE(ParseJson(*value.String(), value, error, kLimit));
    EXPECT_EQ(*(*value.Find("inner")->ArrayValue())[1].String(), "two");

    JsonValue broken(std::string("[1, "));
    EXPECT_FALSE(ParseJson(*broken.String(), broken, error, kLimit));
    EXPECT_EQ(broken.Type(), 0);
    EXPECT_EQ(error, L"JSON value is incomplete. Offset 4.");
}

TEST(JsonReader, FailuresReportMessageAndOffset)
{
    const struct
    {
        std::string_view json;
        // Whole message including the offset. Surrogate errors depend on what follows the high
        // half: no second escape gives an incomplete pair at offset 7, while a second escape that
        // is no low half, even one with bad hex digits, gives an invalid pair at its first digit,
        // offset 9.
        const wchar_t* error;
    } cases[] = {
        {"", L"JSON payload is empty. Offset 0."},
        {"   ", L"JSON value is incomplete. Offset 3."},
        {"01", L"JSON payload contains trailing data. Offset 1."},
        {"true false", L"JSON payload contains trailing data. Offset 5."},
        {"nulls", L"JSON payload contains trailing data. Offset 4."},
        {"tru", L"JSON literal is invalid. Offset 0."},
        {"  nul1", L"JSON literal is invalid. Offset 2."},
        {"@", L"JSON value has an unsupported token. Offset 0."},
        {"+1", L"JSON value has an unsupported token. Offset 0."},
        {"[1,]", L"JSON value has an unsupported token. Offset 3."},
        {"[1 2]", L"JSON array is missing a comma. Offset 3."},
        {"[1", L"JSON array is missing a comma. Offset 2."},
        {"[", L"JSON value is incomplete. Offset 1."},
        {R"({"a":1,})", L"JSON string is missing an opening quote. Offset 7."},
        {"{", L"JSON string is missing an opening quote. Offset 1."},
        {"{1:2}", L"JSON string is missing an opening quote. Offset 1."},
        {R"({"a" 1})", L"JSON object property is missing a colon. Offset 5."},
        {R"({"a")", L"JSON object property is missing a colon. Offset 4."},
        {R"({"a":)", L"JSON value is incomplete. Offset 5."},
        {R"({"a":1 "b":2})", L"JSON object is missing a comma. Offset 7."},
        {R"({"a":1)", L"JSON object is missing a comma. Offset 6."},
        {R"({"a":1,"a":2})", L"JSON object contains a duplicate property. Offset 10."},
        {R"({"\u0061":1,"a":2})", L"JSON object contains a duplicate property. Offset 15."},
        {"-", L"JSON number is incomplete. Offset 1."},
        {"-a", L"JSON number has an invalid integer component. Offset 1."},
        {"1.", L"JSON number has an empty fraction. Offset 2."},
        {"1.e5", L"JSON number has an empty fraction. Offset 2."},
        {"1e", L"JSON number has an empty exponent. Offset 2."},
        {"1e+", L"JSON number has an empty exponent. Offset 3."},
        {"1e999", L"JSON number is outside the supported numeric range. Offset 5."},
        {"-1e999", L"JSON number is outside the supported numeric range. Offset 6."},
        {"\"abc", L"JSON string is missing a closing quote. Offset 4."},
        {"\"a\nb\"", L"JSON string contains a control character. Offset 2."},
        {"\"a\\", L"JSON string escape is incomplete. Offset 3."},
        {R"("\x")", L"JSON string contains an invalid escape. Offset 2."},
        {R"("\u12)", L"JSON Unicode escape is incomplete. Offset 3."},
        {R"("\u12G4")", L"JSON Unicode escape contains a non-hexadecimal character. Offset 5."},
        {R"("\ud83dx")", L"JSON string has an incomplete Unicode surrogate pair. Offset 7."},
        {R"("\ud83d)", L"JSON string has an incomplete Unicode surrogate pair. Offset 7."},
        {R"("\ud83d\u0041")", L"JSON string has an invalid Unicode surrogate pair. Offset 9."},
        {R"("\ud83d\uZZZZ")", L"JSON string has an invalid Unicode surrogate pair. Offset 9."},
        {R"("\ude00")", L"JSON string has an unexpected low Unicode surrogate. Offset 3."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseError(c.json), c.error) << c.json;
    }
}

TEST(JsonReader, NestingLimitAllowsSixtyFourContainers)
{
    EXPECT_EQ(ParseOk(Nested(64, "1")).ArrayValue()->size(), 1u);
    ParseOk(Nested(65, "")); // the innermost array is empty: nothing sits at depth 65
    // The limit applies to a value's depth, counted in enclosing containers. Here the 1 has 65
    // around it and fails at its own offset, 65.
    EXPECT_EQ(ParseError(Nested(65, "1")), L"JSON payload exceeds the permitted nesting depth. Offset 65.");

    std::string objects;
    for (int i = 0; i < 65; ++i)
    {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(65, '}');
    // Each level adds the five characters {"a": so the innermost value starts at 65 * 5 = 325.
    EXPECT_EQ(ParseError(objects), L"JSON payload exceeds the permitted nesting depth. Offset 325.");
}

TEST(JsonReader, SizeLimitIsCheckedBeforeParsing)
{
    // The text is seven bytes and also has trailing data at offset 6. Getting the size error at
    // offset 0 shows that the size is checked first.
    EXPECT_EQ(ParseError("[1, 2]x", 6), L"JSON payload exceeds the permitted size. Offset 0.");
    EXPECT_EQ(ParseOk("[1, 2]").ArrayValue()->size(), 2u);
    JsonValue value;
    std::wstring error;
    // The limit is inclusive: six bytes pass with a limit of 6.
    EXPECT_TRUE(ParseJson("[1, 2]", value, error, 6));
}

TEST(JsonReader, LargeObjectsDetectDuplicatesAndSortMembers)
{
    std::string json = "{";
    // Names arrive in descending numeric order, so the parser has to sort them. The closing brace
    // is left off so that the same text can be extended with a duplicate below.
    for (int i = 199; i >= 0; --i)
    {
        json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i != 0 ? "," : "");
    }
    const JsonValue value = ParseOk(json + "}");
    ASSERT_EQ(value.ObjectValue()->size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_NE(value.Find("k" + std::to_string(i)), nullptr) << i;
        EXPECT_EQ(*value.Find("k" + std::to_string(i))->Integer(), i);
    }
    // The order is by text, not by number: k10 comes before k2.
    EXPECT_TRUE(std::is_sorted(value.ObjectValue()->begin(), value.ObjectValue()->end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));

    const std::string duplicate = json + ",\"k150\":1}";
    // Only :1} follows the repeated name, so the position just past its closing quote is the size
    // minus 3.
    EXPECT_EQ(ParseError(duplicate),
              L"JSON object contains a duplicate property. Offset " + std::to_wstring(duplicate.size() - 3) + L".");
}

TEST(JsonReader, FailedParseResetsPreviousValue)
{
    JsonValue value = ParseOk(R"({"a":[1,2,3]})");
    // Holds stale text so that the checks show a failure replacing it and a later success clearing
    // it.
    std::wstring error = L"old";
    EXPECT_FALSE(ParseJson(R"({"a":[1,2,3)", value, error, kLimit));
    EXPECT_EQ(value.Type(), 0);
    EXPECT_EQ(error, L"JSON array is missing a comma. Offset 11.");
    EXPECT_TRUE(ParseJson("7", value, error, kLimit));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(*value.Integer(), 7);
}

TEST(JsonValueTree, ConstructCopyMoveAndEdit)
{
    // Type numbers run from Null at 0 through Boolean, Integer, Number, String and Object to Array
    // at 6. Other tests compare against the bare numbers, so renumbering the kinds would break
    // them.
    EXPECT_EQ(JsonValue().Type(), 0);
    EXPECT_EQ(JsonValue(true).Type(), 1);
    EXPECT_EQ(JsonValue(std::int64_t{4}).Type(), 2);
    EXPECT_EQ(JsonValue(4.0).Type(), 3);
    EXPECT_EQ(JsonValue(std::string("s")).Type(), 4);
    EXPECT_EQ(JsonValue(JsonObject()).Type(), 5);
    EXPECT_EQ(JsonValue(JsonValue::Array()).Type(), 6);

    JsonObject members;
    EXPECT_TRUE(members.emplace("b", JsonValue(std::string("text"))).second);
    // emplace refuses an existing name and keeps the old value, while insert_or_assign below
    // overwrites it: b stays "text" and c ends as 2.5.
    EXPECT_FALSE(members.emplace("b", JsonValue(true)).second);
    members["a"] = JsonValue(JsonValue::Array{JsonValue(std::int64_t{1}), JsonValue(std::string("x"))});
    members.insert_or_assign("c", JsonValue(1.5));
    members.insert_or_assign("c", JsonValue(2.5));
    // Indexing a missing name inserts it, which the first erase proves by returning 1.
    members["d"];
    EXPECT_EQ(members.erase("d"), 1u);
    EXPECT_EQ(members.erase("d"), 0u);
    EXPECT_EQ(members.size(), 3u);
    EXPECT_EQ(members.begin()->first, "a");
    EXPECT_TRUE(members.contains("c"));
    EXPECT_FALSE(members.contains("d"));

    JsonValue tree(std::move(members));
    JsonValue copy = tree;
    EXPECT_EQ(*copy.Find("b")->String(), "text");
    EXPECT_EQ(*copy.Find("c")->Number(), 2.5);
    EXPECT_EQ(*(*copy.Find("a")->ArrayValue())[1].String(), "x");

    JsonValue moved = std::move(copy);
    // A moved-from value is Null by contract here, not merely unspecified, so reading it
    // afterwards is allowed.
    EXPECT_EQ(copy.Type(), 0);
    EXPECT_EQ(*moved.Find("b")->String(), "text");

    // Assigning a value one of its own descendants keeps the descendant intact.
    JsonValue child = *moved.Find("a");
    // Find returns a pointer to const, so the cast is needed to move from the member. The source
    // sits inside the tree being replaced, so the assignment must take it out before freeing the
    // old contents. The next assignment checks the same for a copy.
    moved = std::move(const_cast<JsonValue&>(*moved.Find("a")));
    ASSERT_NE(moved.ArrayValue(), nullptr);
    EXPECT_EQ(*(*moved.ArrayValue())[1].String(), "x");
    moved = (*moved.ArrayValue())[1];
    EXPECT_EQ(*moved.String(), "x");
    EXPECT_EQ(*(*child.ArrayValue())[0].Integer(), 1);
}

TEST(JsonWriter, EscapeJsonString)
{
    const struct
    {
        // A view with an explicit length carries the NUL in the fifth case; a plain literal would
        // end there. The slash, 0x7F and bytes from 0x80 up pass through unescaped.
        std::string_view text;
        std::string_view escaped;
    } cases[] = {
        {"plain / text", "plain / text"},
        {"\"\\", "\\\"\\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\x1F", "\\u001f"},
        {std::string_view("\0\x01", 2), "\\u0000\\u0001"},
        {"\x7F\xC3\xA9\xFF", "\x7F\xC3\xA9\xFF"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EscapeJsonString(c.text), c.escaped);
    }
    // What the writer escapes, the reader reads back.
    const std::string original("a\"b\\c\x01\x1f\n/\xC3\xA9", 12);
    // EscapeJsonString returns only the contents, so the caller adds the quotes.
    const JsonValue back = ParseOk("\"" + EscapeJsonString(original) + "\"");
    EXPECT_EQ(*back.String(), original);
}

TEST(JsonWriter, SerializeStringArray)
{
    std::string json = "unchanged";
    EXPECT_TRUE(TrySerializeJsonStringArray({}, json));
    EXPECT_EQ(json, "[]");
    EXPECT_TRUE(TrySerializeJsonStringArray({JsonValue(std::string("a\"b")), JsonValue(std::string(""))}, json));
    EXPECT_EQ(json, R"(["a\"b",""])");

    json = "unchanged";
    // The first element is a valid string and the second is not, so the failure comes after some
    // output could have been written. The target must still keep its old text.
    EXPECT_FALSE(TrySerializeJsonStringArray({JsonValue(std::string("a")), JsonValue(std::int64_t{1})}, json));
    EXPECT_EQ(json, "unchanged");
}

TEST(JsonReader, MutatedDocumentsFailCleanlyWithinTheInput)
{
    // Every single-byte change, cut and doubling of a document that uses every feature
    // either parses or fails with an offset inside the input (run under the sanitizers,
    // this also guards against reads past the end).
    const std::string seed =
        R"({"a":[1,-2.5e3,true,false,null,"x\u00e9\ud83d\ude00\n"],"b":{"c":{}},"long string value":"0123456789abcdef0123"})";
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', 'e', '-', 'u', ' ', '\x01', '\xFF'};
    std::vector<std::string> inputs;
    // Each position yields 17 inputs: 15 replacements, one cut before the byte and one doubling of
    // it. The cut at position 0 gives the empty text, and a replacement equal to the original byte
    // leaves the document valid.
    for (std::size_t i = 0; i < seed.size(); ++i)
    {
        for (const char c : replacements)
        {
            std::string changed = seed;
            changed[i] = c;
            inputs.push_back(changed);
        }
        inputs.push_back(seed.substr(0, i));
        inputs.push_back(seed.substr(0, i) + seed.substr(i, 1) + seed.substr(i));
    }
    for (const std::string& input : inputs)
    {
        JsonValue value(true);
        std::wstring error;
        if (ParseJson(input, value, error, kLimit))
        {
            EXPECT_TRUE(error.empty());
            continue;
        }
        EXPECT_EQ(value.Type(), 0);
        const std::size_t at = error.rfind(L" Offset ");
        ASSERT_NE(at, std::wstring::npos) << input;
        // The digits start eight characters after the match, the length of " Offset ", and stoull
        // stops at the final period. An offset equal to the size is allowed, because errors at the
        // end of the text point just past the last byte.
        EXPECT_LE(std::stoull(error.substr(at + 8)), input.size()) << input;
        EXPECT_EQ(error.back(), L'.');
    }
}
