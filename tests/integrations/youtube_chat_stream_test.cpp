/*
 * Feeds JSON text to the decoder in pieces of chosen sizes and checks which objects come out and
 * whether the stream is accepted. Decode runs one stream through a fresh decoder and gathers the
 * objects, the verdict and the final position in a Decoded. The tests compare these for sound and
 * broken streams, at the nesting and size limits, and with a callback that refuses an object.
 */
#include "runtime/integrations/chat/youtube/YouTubeChatStreamDecoder.h"

#include "tests/integrations/youtube_chat_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::YouTubeChatStreamDecoder;

struct Decoded
{
    std::vector<std::string> objects;
    bool ok = true;
    bool betweenObjects = false;
};

// The chunk must be above zero, or the loop never advances. The first refused piece ends the
// feeding, and the closing empty Feed is then skipped, so ok stays false.
Decoded Decode(std::string_view stream, std::size_t chunk)
{
    Decoded decoded;
    YouTubeChatStreamDecoder decoder([&](std::string_view object) {
        // The view does not own its bytes, so the text is copied to outlast the decoder.
        decoded.objects.emplace_back(object);
        return true;
    });
    for (std::size_t at = 0; at < stream.size() && decoded.ok; at += chunk)
    {
        decoded.ok = decoder.Feed(stream.substr(at, chunk));
    }
    decoded.ok = decoded.ok && decoder.Feed("");
    decoded.betweenObjects = decoder.BetweenObjects();
    return decoded;
}

TEST_F(YouTubeChat, TheStreamDecoderCutsWholeObjectsInAnyChunking)
{
    // Objects completed before a fault still count: "[{},,{}]" yields one "{}" and then fails.
    const struct
    {
        const char* name;
        std::string stream;
        std::vector<std::string> objects;
        bool ok;
    } cases[] = {
        {"one object", " {\"a\":1}\r\n", {"{\"a\":1}"}, true},
        {"array of two", "[ {\"a\":[1,{}]} ,\n\t{\"b\":2} ]", {"{\"a\":[1,{}]}", "{\"b\":2}"}, true},
        {"braces and quotes in strings", R"([{"t":"}]{\"\\"},{"u":"\\"}])",
         {R"({"t":"}]{\"\\"})", R"({"u":"\\"})"}, true},
        {"two commas", "[{},,{}]", {"{}"}, false},
        {"comma after the bracket", "[,{}]", {}, false},
        {"dangling comma", "[{},]", {"{}"}, false},
        {"byte after the bracket", "[{}] x", {"{}"}, false},
        {"second object after a single one", "{}{}", {"{}"}, false},
        {"comma after a single object", "{} ,", {"{}"}, false},
        {"objects without a comma", "[{}{}]", {"{}"}, false},
        {"not an object", "\"text\"", {}, false},
        {"bracket closes the object", "{\"a\":1]", {}, false},
    };
    for (const auto& c : cases)
    {
        for (const std::size_t chunk : {c.stream.size(), std::size_t{1}, std::size_t{3}})
        {
            const Decoded decoded = Decode(c.stream, chunk);
            EXPECT_EQ(decoded.objects, c.objects) << c.name << " in pieces of " << chunk;
            EXPECT_EQ(decoded.ok, c.ok) << c.name << " in pieces of " << chunk;
        }
    }
}

TEST_F(YouTubeChat, TheStreamDecoderStopsOnLimitsAndRefusals)
{
    std::string deep = "{";
    for (int i = 0; i < 63; ++i)
    {
        deep += "[";
    }
    // The opening brace counts as a level: with 63 brackets that makes 64, which passes, and one
    // more bracket fails.
    EXPECT_TRUE(Decode(deep, deep.size()).ok);
    EXPECT_FALSE(Decode(deep + "[", deep.size() + 1).ok);

    // An object may hold 4 MiB and no more.
    const std::string fits = "{\"a\":\"" + std::string(YouTubeChatStreamDecoder::kMaximumObjectBytes - 8, 'x') + "\"}";
    // The text around the filler takes 8 bytes, so this object meets the limit exactly; the one
    // below is a byte longer.
    ASSERT_EQ(fits.size(), YouTubeChatStreamDecoder::kMaximumObjectBytes);
    EXPECT_EQ(Decode(fits, 16384).objects.size(), 1U);
    const std::string over = "{\"a\":\"" + std::string(YouTubeChatStreamDecoder::kMaximumObjectBytes - 7, 'x') + "\"}";
    EXPECT_FALSE(Decode(over, 16384).ok);

    int calls = 0;
    YouTubeChatStreamDecoder refusing([&](std::string_view) { return ++calls < 2; });
    EXPECT_TRUE(refusing.Feed("[{},"));
    // After the comma another object is due, so the decoder is not between objects here.
    EXPECT_FALSE(refusing.BetweenObjects());
    EXPECT_FALSE(refusing.Feed("{}"));
    EXPECT_EQ(calls, 2);

    // A stream cut inside an object is not between objects.
    EXPECT_FALSE(Decode("[{\"a\":", 2).betweenObjects);
    EXPECT_TRUE(Decode("[{\"a\":1}", 2).betweenObjects);
}

} // namespace
} // namespace Orvex::Tests::Integrations
