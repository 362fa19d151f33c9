/*
 * Looks values up in raw JSON text by key name and escapes text for messages going out.
 * FindJsonName does the search the readers share: ReadJsonString and ReadBracketed start at the
 * position it returns, and the other lookups build on those two. The scanners track whether they
 * are inside a string, so brackets and key-like words within values do not mislead them. Input
 * that lacks a key or is cut short gives an empty optional instead of an error, and no state is
 * kept between calls.
 */
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/text/TextEncoding.h"

#include <array>

namespace Orvex::Native::Guest
{

namespace
{

// The order within these lists does not rank the names, because FindJsonName returns the earliest
// matching key in the text: {"id":"a","streamID":"b"} gives a, although streamID stands first
// here.
constexpr std::array<std::string_view, 13> kStreamIdNames{
    "streamID", "streamId", "streamid", "viewId", "viewid", "guestKey", "guestkey",
    "push", "id", "stream", "targetStreamID", "targetStreamId", "targetViewId"};
constexpr std::array<std::string_view, 6> kSenderNames{"UUID", "uuid", "peerId", "peerID", "sender", "from"};
constexpr std::array<std::string_view, 6> kGuestKeyNames{"orvexGuestKey", "orvexguestkey", "orvexParticipantId",
                                                        "orvexparticipantid", "orvexSlotId", "orvexslotid"};
constexpr std::array<std::string_view, 5> kSessionNames{"session", "sessionId", "sessionID", "correlationId",
                                                       "requestId"};
constexpr std::array<std::string_view, 3> kDisplayNameNames{"displayName", "name", "label"};
constexpr std::array<std::string_view, 5> kContainerNames{"info", "meta", "metadata", "data", "stats"};

// Changes only A to Z and ignores the locale, so the bytes of a multi-byte UTF-8 character compare
// exactly.
char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsJsonSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns text.size() when only white space is left, so callers must check the position before
// they index with it.
std::size_t SkipSpace(std::string_view text, std::size_t at) noexcept
{
    while (at < text.size() && IsJsonSpace(text[at]))
    {
        ++at;
    }
    return at;
}

// The name matches the characters after the quote at `quote`, followed by a closing
// quote and (after optional white space) a colon; the position after the colon.
std::optional<std::size_t> MatchKeyAt(std::string_view text, std::size_t quote, std::string_view name)
{
    const std::size_t start = quote + 1;
    // `quote` is an index into the text, so `start` is at most text.size() and the subtraction
    // cannot wrap. The extra 1 leaves room for the closing quote read below.
    if (text.size() - start < name.size() + 1)
    {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (LowerAscii(text[start + i]) != LowerAscii(name[i]))
        {
            return std::nullopt;
        }
    }
    // Without this check the name id would also match the key "idx".
    if (text[start + name.size()] != '"')
    {
        return std::nullopt;
    }
    const std::size_t colon = SkipSpace(text, start + name.size() + 1);
    // The colon tells a key from a string value: in {"type":"id","id":7} the first "id" is
    // followed by a comma and is passed over.
    if (colon >= text.size() || text[colon] != ':')
    {
        return std::nullopt;
    }
    return colon + 1;
}

// The matching closing bracket of the one at `open`, counting only brackets of its kind
// outside strings.
std::optional<std::size_t> MatchingBracket(std::string_view text, std::size_t open, char opening, char closing)
{
    // Depth reaches 1 at the opening bracket itself. For {"a":{"b":"}"}} it goes 1, 2, skips the
    // brace inside the string, then 1 and 0, so the last brace is returned.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = open; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                // Steps over the escaped character, so that \" does not end the string.
                ++i;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        if (c == '"')
        {
            inString = true;
        }
        else if (c == opening)
        {
            ++depth;
        }
        else if (c == closing && --depth == 0)
        {
            return i;
        }
    }
    return std::nullopt;
}

// Only the first key found counts. When its value is of another kind, the result is none, even if
// a later key of the same name holds a matching object or array.
std::optional<std::string> ReadBracketed(std::string_view text, JsonNames names, char opening, char closing)
{
    const std::optional<std::size_t> value = FindJsonName(text, names);
    if (!value)
    {
        return std::nullopt;
    }
    const std::size_t open = SkipSpace(text, *value);
    if (open >= text.size() || text[open] != opening)
    {
        return std::nullopt;
    }
    // No closing bracket means the text was cut off, and then nothing is returned instead of a
    // partial object.
    const std::optional<std::size_t> close = MatchingBracket(text, open, opening, closing);
    if (!close)
    {
        return std::nullopt;
    }
    return std::string(text.substr(open, *close - open + 1));
}

} // namespace

// The extern declarations in the header give these const objects external linkage; without them
// they would be private to this file. They view the constexpr arrays above, which live as long as
// the program.
const std::span<const std::string_view> kSigraStreamIdNames{kStreamIdNames};
const std::span<const std::string_view> kSigraSenderNames{kSenderNames};
const std::span<const std::string_view> kSigraGuestKeyNames{kGuestKeyNames};
const std::span<const std::string_view> kSigraSessionNames{kSessionNames};
const std::span<const std::string_view> kSigraDisplayNameNames{kDisplayNameNames};
const std::span<const std::string_view> kSigraJsonContainerNames{kContainerNames};

std::optional<std::size_t> FindJsonName(std::string_view text, JsonNames names)
{
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        if (c != '"')
        {
            continue;
        }
        // Each opening quote is tested against the whole list before the scan moves on, so list
        // order could matter only between names matching at the same quote.
        for (const std::string_view name : names)
        {
            if (const std::optional<std::size_t> after = MatchKeyAt(text, i, name))
            {
                return after;
            }
        }
        // No name matched, so this quote opens some other key or a string value. Skipping to its
        // end keeps escaped quotes inside it from being taken for the start of a key.
        inString = true;
    }
    return std::nullopt;
}

std::optional<std::string> ReadJsonString(std::string_view text, JsonNames names)
{
    const std::optional<std::size_t> key = FindJsonName(text, names);
    if (!key)
    {
        return std::nullopt;
    }
    std::size_t at = SkipSpace(text, *key);
    if (at >= text.size())
    {
        return std::nullopt;
    }
    if (text[at] == '"')
    {
        std::string value;
        for (++at; at < text.size(); ++at)
        {
            const char c = text[at];
            if (c == '"')
            {
                return value;
            }
            if (c != '\\')
            {
                value.push_back(c);
                continue;
            }
            if (at + 1 >= text.size())
            {
                value.push_back(c); // a backslash at the very end stays
                continue;
            }
            const char next = text[++at];
            switch (next)
            {
            case 'b': value.push_back('\b'); break;
            case 'f': value.push_back('\f'); break;
            case 'n': value.push_back('\n'); break;
            case 'r': value.push_back('\r'); break;
            case 't': value.push_back('\t'); break;
            default: value.push_back(next); break; // \" \\ \/ and anything else
            }
        }
        // The text ended before the closing quote, so the characters gathered so far are dropped.
        return std::nullopt;
    }
    // A number, true, false or null is returned as its letters, so a JSON null comes back as the
    // text null and not as an absent value.
    const std::size_t begin = at;
    while (at < text.size() && text[at] != ',' && text[at] != ']' && text[at] != '}' && !IsJsonSpace(text[at]))
    {
        ++at;
    }
    // A key with nothing after its colon, as in {"a":,"b":1}, counts as absent, while "a":"" gives
    // a present, empty string.
    if (at == begin)
    {
        return std::nullopt;
    }
    return std::string(text.substr(begin, at - begin));
}

std::optional<std::wstring> ReadJsonWideString(std::string_view text, JsonNames names)
{
    const std::optional<std::string> value = ReadJsonString(text, names);
    if (!value)
    {
        return std::nullopt;
    }
    return Utf8ToWideText(*value);
}

std::optional<std::string> ReadJsonObject(std::string_view text, JsonNames names)
{
    return ReadBracketed(text, names, '{', '}');
}

std::optional<std::string> ReadJsonArray(std::string_view text, JsonNames names)
{
    return ReadBracketed(text, names, '[', ']');
}

// Counts braces only, so a nested object stays part of its outer one and plain values are skipped:
// [{"a":{}},5,{"b":1}] gives {"a":{}} and {"b":1}. An object that is never closed is left out.
std::vector<std::string> ReadJsonObjectsFromArray(std::string_view text)
{
    std::vector<std::string> objects;
    int depth = 0;
    std::size_t start = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        if (c == '"')
        {
            inString = true;
        }
        else if (c == '{')
        {
            if (depth++ == 0)
            {
                start = i;
            }
        }
        else if (c == '}' && depth > 0 && --depth == 0)
        {
            objects.emplace_back(text.substr(start, i - start + 1));
        }
    }
    return objects;
}

// The first search already reaches any depth, so the containers matter when the earliest match
// gives no usable text: {"id":"","info":{"id":"x"}} finds an empty id first and then x inside
// info. Containers are tried in list order, not text order.
std::optional<std::string> ReadSigraJsonString(std::string_view text, JsonNames names, bool searchContainers)
{
    if (std::optional<std::string> value = ReadJsonString(text, names); value && !value->empty())
    {
        return value;
    }
    if (!searchContainers)
    {
        return std::nullopt;
    }
    for (const std::string_view container : kContainerNames)
    {
        const std::array<std::string_view, 1> one{container};
        const std::optional<std::string> object = ReadJsonObject(text, one);
        if (object && !object->empty())
        {
            // Passing false stops the recursion after one step, so containers within containers
            // are not opened in turn.
            if (std::optional<std::string> value = ReadSigraJsonString(*object, names, false))
            {
                return value;
            }
        }
    }
    return std::nullopt;
}

bool EqualsAsciiIgnoreCase(std::string_view text, std::string_view word) noexcept
{
    if (text.size() != word.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (LowerAscii(text[i]) != LowerAscii(word[i]))
        {
            return false;
        }
    }
    return true;
}

// A message without a "request" key equals no word, not even an empty one.
bool RequestEquals(std::string_view text, std::string_view word)
{
    static constexpr std::array<std::string_view, 1> kRequest{"request"};
    const std::optional<std::string> request = ReadJsonString(text, kRequest);
    return request && EqualsAsciiIgnoreCase(*request, word);
}

std::string JsonEscape(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8)
    {
        switch (c)
        {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                out += "\\u00";
                out.push_back(kHex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
                out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
            }
            else
            {
                out.push_back(c);
            }
        }
    }
    return out;
}

std::wstring Utf8ToWideText(std::string_view utf8)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(utf8, wide))
    {
        // Clearing makes sure that no partly converted text reaches the caller.
        wide.clear();
    }
    return wide;
}

std::string WideToUtf8Text(std::wstring_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    // Each unit is taken as a whole code point. Where wchar_t has 16 bits, a character above
    // U+FFFF arrives as two surrogates, so text containing one gives the empty result.
    for (const wchar_t unit : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), utf8))
        {
            return {};
        }
    }
    return utf8;
}

} // namespace Orvex::Native::Guest
