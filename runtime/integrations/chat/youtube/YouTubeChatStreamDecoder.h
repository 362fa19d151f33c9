#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Cuts YouTube's streamed live chat into whole JSON objects, whatever the chunking: the
// stream is one object or an array of objects with white space between the tokens.
namespace Orvex::Native::Integrations
{

class YouTubeChatStreamDecoder
{
public:
    static constexpr std::size_t kMaximumObjectBytes = 4194304;
    static constexpr std::uint32_t kMaximumDepth = 64;

    // `onObject` gets the text of every complete top-level object; false stops decoding.
    explicit YouTubeChatStreamDecoder(std::function<bool(std::string_view)> onObject);

    // True to go on; false when the stream is malformed or `onObject` refused an object.
    bool Feed(std::string_view bytes);

    // Between objects and not waiting for one after a comma: a clean place to end.
    bool BetweenObjects() const noexcept { return depth_ == 0 && !commaPending_; }
    bool ObjectSeen() const noexcept { return objectSeen_; }

private:
    bool FeedInside(char byte);
    bool FeedBetween(char byte);
    void BeginObject();

    std::function<bool(std::string_view)> onObject_;
    std::string buffer_;
    std::uint32_t depth_ = 0;
    bool started_ = false;
    bool inArray_ = false;
    bool finished_ = false;
    bool objectSeen_ = false;
    bool commaPending_ = false;
    bool inString_ = false;
    bool escapePending_ = false;
};

} // namespace Orvex::Native::Integrations
