/*
 * Checks the JSON readers that signaling applies to raw message text, including broken text. They
 * find a key by name at any depth and in any case, and return the value as text, or nothing when
 * it is absent or unfinished. Escaping and the conversions between UTF-8 and wide text are covered
 * as well.
 */
#include "runtime/guest/GuestSignalingJson.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using namespace Orvex::Native::Guest;

// The views point into string literals, which live as long as the program, so the returned array
// may outlive the call.
template <std::size_t N> std::array<std::string_view, N> Names(const char* const (&names)[N])
{
    std::array<std::string_view, N> out{};
    for (std::size_t i = 0; i < N; ++i)
    {
        out[i] = names[i];
    }
    return out;
}

TEST(GuestSignalingJson, KeysMatchInAnyCaseAndTheFirstInTheTextWins)
{
    const auto request = Names({"request"});
    EXPECT_EQ(ReadJsonString(R"({"REQUEST":"Listing"})", request), "Listing");
    EXPECT_TRUE(RequestEquals(R"({"Request" : "LISTING"})", "listing"));
    EXPECT_FALSE(RequestEquals(R"({"kind":"listing"})", "listing"));
    // Nested keys are found; the first key of any listed name wins, whatever the list order.
    const auto ids = Names({"streamID", "id"});
    // The key id stands earlier in the text than streamID, so inner is returned although streamID
    // is listed first.
    EXPECT_EQ(ReadJsonString(R"({"info":{"id":"inner"},"streamID":"outer"})", ids), "inner");
    // A value that looks like a key is not one; neither is a key without a colon.
    EXPECT_EQ(ReadJsonString(R"({"note":"\"id\":\"fake\"","id":"real"})", Names({"id"})), "real");
    EXPECT_EQ(ReadJsonString(R"(["id","x"])", Names({"id"})), std::nullopt);
    // The name must match as a whole, so idx is passed over, and a blank before the colon is
    // allowed.
    EXPECT_EQ(ReadJsonString(R"({"idx":"a","id" :"b"})", Names({"id"})), "b");
}

TEST(GuestSignalingJson, StringValues)
{
    const auto v = Names({"v"});
    struct Case
    {
        std::string text;
        std::optional<std::string> value;
    };
    for (const Case& c : {
             // Unicode escapes are not decoded: only the backslash is dropped, which leaves
             // au0041. The short escapes are decoded, numbers and bare words come back as text
             // without the blanks around them, and an empty string is a value while a missing or
             // unclosed one is not.
             Case{R"({"v":"a\u0041"})", "au0041"},
             Case{R"({"v":"q\"b\\s\/n\nt\t"})", "q\"b\\s/n\nt\t"},
             Case{R"({"v":  42  ,"w":1})", "42"},
             Case{R"({"v":true})", "true"},
             Case{R"({"v":""})", ""},
             Case{R"({"v":,"w":1})", std::nullopt},
             Case{R"({"v":"open)", std::nullopt},
             Case{R"({"w":"x"})", std::nullopt},
         })
    {
        EXPECT_EQ(ReadJsonString(c.text, v), c.value) << c.text;
    }
    EXPECT_EQ(ReadJsonWideString(R"({"v":"Ren\u00e9"})", v), L"Renu00e9");
    EXPECT_EQ(ReadJsonWideString("{\"v\":\"Ren\xC3\xA9\"}", v), L"Ren\u00e9");
    // Invalid UTF-8 turns the whole value into empty text, but the key still counts as present.
    EXPECT_EQ(ReadJsonWideString("{\"v\":\"bad\xC3\"}", v), L""); // present, empty
}

TEST(GuestSignalingJson, ObjectsArraysAndContainers)
{
    // The first object has a closing brace inside a string, which must not end the object; the
    // second has a nested object.
    const std::string text = R"({"request":"listing","list":[{"streamID":"a","x":"}"},{"streamID":"b","d":{"y":1}}]})";
    const std::optional<std::string> list = ReadJsonArray(text, Names({"list"}));
    ASSERT_TRUE(list);
    const std::vector<std::string> objects = ReadJsonObjectsFromArray(*list);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], R"({"streamID":"a","x":"}"})");
    EXPECT_EQ(objects[1], R"({"streamID":"b","d":{"y":1}})");
    EXPECT_EQ(ReadJsonObject(R"({"description":{"type":"offer","sdp":"v=0"}})", Names({"description"})),
              R"({"type":"offer","sdp":"v=0"})");
    EXPECT_EQ(ReadJsonObject(R"({"description":"text"})", Names({"description"})), std::nullopt);
    EXPECT_EQ(ReadJsonObject(R"({"description":{"open":1)", Names({"description"})), std::nullopt);
    // Stray closing brackets before and after the object are skipped.
    EXPECT_EQ(ReadJsonObjectsFromArray("}]{\"a\":1}}"), std::vector<std::string>{"{\"a\":1}"});

    // The first key found is empty. With the last argument set, the search goes on inside the
    // containers and finds u-2 in meta.
    EXPECT_EQ(ReadSigraJsonString(R"({"UUID":"","meta":{"uuid":"u-2"}})", kSigraSenderNames, true), "u-2");
    // Keys are found at any depth; the containers matter when the first key is empty.
    EXPECT_EQ(ReadSigraJsonString(R"({"UUID":"","meta":{"uuid":"u-2"}})", kSigraSenderNames, false), std::nullopt);
    EXPECT_EQ(ReadSigraJsonString(R"({"uuid":""})", kSigraSenderNames, true), std::nullopt);
    EXPECT_EQ(ReadSigraJsonString(R"({"stats":{"TargetViewID":"s9"}})", kSigraStreamIdNames, true), "s9");
}

TEST(GuestSignalingJson, EscapingAndConversions)
{
    // The literal is split because the hex escape would otherwise take in the b as another digit.
    EXPECT_EQ(JsonEscape(std::string("a\x01" "b", 3)), "a\\u0001b");
    // The slash and 0x7f stay as they are; control characters without a short escape get the
    // four-digit form.
    EXPECT_EQ(JsonEscape("\"\\/\b\f\n\r\t\x1f\x7f"), "\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7f");
    EXPECT_EQ(JsonEscape("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(Utf8ToWideText("\xC3"), L"");
    EXPECT_EQ(WideToUtf8Text(L"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    // One unpaired surrogate empties the whole result, including the valid start.
    EXPECT_EQ(WideToUtf8Text(std::wstring(L"ok") + static_cast<wchar_t>(0xDC00)), "");
    EXPECT_TRUE(EqualsAsciiIgnoreCase("OFFER", "offer"));
    EXPECT_FALSE(EqualsAsciiIgnoreCase("offer ", "offer"));
}

} // namespace
