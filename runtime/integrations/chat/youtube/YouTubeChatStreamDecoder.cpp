/*
 * Splits a byte stream into the text of whole top-level objects without parsing them. Feed sends a
 * byte to FeedInside while an object is open and to FeedBetween otherwise, so a chunk may end
 * anywhere, even between a backslash and the character it escapes. FeedBetween checks the array,
 * the commas and the end, while FeedInside tracks only strings and nesting and leaves the validity
 * of the content to the callback. No state is reset after a false, so decoding cannot resume on
 * the same decoder.
 */
#include "runtime/integrations/chat/youtube/YouTubeChatStreamDecoder.h"

namespace Orvex::Native::Integrations
{

YouTubeChatStreamDecoder::YouTubeChatStreamDecoder(std::function<bool(std::string_view)> onObject)
    : onObject_(std::move(onObject))
{
}

void YouTubeChatStreamDecoder::BeginObject()
{
    buffer_ = "{";
    depth_ = 1;
    inString_ = false;
    escapePending_ = false;
}

bool YouTubeChatStreamDecoder::FeedInside(char byte)
{
    // Checked before the byte is added, so an object of exactly 4194304 bytes, its opening brace
    // included, still passes.
    if (buffer_.size() >= kMaximumObjectBytes)
    {
        return false;
    }
    buffer_.push_back(byte);
    if (inString_)
    {
        if (escapePending_)
        {
            escapePending_ = false;
        }
        else if (byte == '"')
        {
            inString_ = false;
        }
        else if (byte == '\\')
        {
            escapePending_ = true;
        }
        return true;
    }
    switch (byte)
    {
    case '"':
        inString_ = true;
        return true;
    case ']':
    case '}':
        if (--depth_ != 0)
        {
            return true;
        }
        // Brackets are counted together; only the object's own closing byte is checked.
        if (byte != '}' || !onObject_(buffer_))
        {
            return false;
        }
        buffer_.clear();
        objectSeen_ = true;
        commaPending_ = false;
        // A bare object is the whole stream: after it FeedBetween accepts only white space.
        finished_ = !inArray_;
        return true;
    case '[':
    case '{':
        return ++depth_ <= kMaximumDepth;
    default:
        return true;
    }
}

bool YouTubeChatStreamDecoder::FeedBetween(char byte)
{
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r')
    {
        return true;
    }
    if (!started_)
    {
        started_ = true;
        if (byte == '{')
        {
            BeginObject();
            return true;
        }
        if (byte == '[')
        {
            inArray_ = true;
            return true;
        }
        return false;
    }
    if (finished_)
    {
        return false;
    }
    if (inArray_ && byte == ']')
    {
        if (commaPending_)
        {
            return false;
        }
        finished_ = true;
        return true;
    }
    if (byte == ',')
    {
        // Refuses a comma before the first object, as in "[,", and a doubled one, as in "{},,".
        if (!objectSeen_ || commaPending_)
        {
            return false;
        }
        commaPending_ = true;
        return true;
    }
    if (byte == '{')
    {
        if (objectSeen_ && !commaPending_)
        {
            return false;
        }
        commaPending_ = false;
        BeginObject();
        return true;
    }
    return false;
}

bool YouTubeChatStreamDecoder::Feed(std::string_view bytes)
{
    for (const char byte : bytes)
    {
        if (!(depth_ > 0 ? FeedInside(byte) : FeedBetween(byte)))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Integrations
