#include "runtime/integrations/chat/PlatformChatImages.h"

#include "runtime/integrations/chat/PlatformChatMessage.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::size_t kMaximumSequenceCharacters = 32;
constexpr std::size_t kMaximumEmoteMarkupSpan = 160;
constexpr std::size_t kMaximumEmoteIdDigits = 20;
constexpr std::wstring_view kTwemojiPath = L"/gh/twitter/twemoji@v14.0.2/assets/72x72/";
constexpr std::wstring_view kEmoteMarkup = L"[emote:";
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// One character of the text: its code point and where it starts.
struct Character
{
    char32_t codePoint = 0;
    std::size_t offset = 0;
    std::size_t units = 0;
};

std::vector<Character> Characters(std::wstring_view text)
{
    std::vector<Character> characters;
    for (std::size_t at = 0; at < text.size();)
    {
        const std::size_t units = PlatformChatCharacterUnits(text, at);
        char32_t codePoint = static_cast<char32_t>(text[at]);
        if (units == 2)
        {
            codePoint = 0x10000 + ((static_cast<char32_t>(text[at]) - 0xD800) << 10) +
                        (static_cast<char32_t>(text[at + 1]) - 0xDC00);
        }
        characters.push_back({codePoint, at, units});
        at += units;
    }
    return characters;
}

void AppendHex(std::wstring& name, char32_t codePoint)
{
    if (!name.empty())
    {
        name += L'-';
    }
    wchar_t digits[8];
    std::size_t count = 0;
    do
    {
        const unsigned digit = codePoint & 0xF;
        digits[count++] = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + digit - 10);
        codePoint >>= 4;
    } while (codePoint != 0);
    while (count > 0)
    {
        name += digits[--count];
    }
}

bool IsEntry(std::wstring_view name)
{
    return !name.empty() && std::binary_search(kTwemojiAssets.begin(), kTwemojiAssets.end(), name);
}

// Some entry begins with `name`; every entry begins with the empty name.
bool BeginsSomeEntry(std::wstring_view name)
{
    const auto first = std::lower_bound(kTwemojiAssets.begin(), kTwemojiAssets.end(), name);
    return first != kTwemojiAssets.end() && first->starts_with(name);
}

std::wstring ImageUrl(std::wstring_view base, std::wstring_view path, std::wstring_view id, std::wstring_view suffix)
{
    if (base.empty())
    {
        return {};
    }
    std::wstring url(base);
    url += path;
    url += id;
    url += suffix;
    return url;
}

} // namespace

std::vector<PlatformChatImageReplacement> TwemojiReplacements(std::wstring_view text, std::wstring_view imageBase)
{
    std::vector<PlatformChatImageReplacement> replacements;
    const std::vector<Character> characters = Characters(text);
    std::wstring full;
    std::wstring bare;
    std::size_t position = 0;
    while (position < characters.size() && replacements.size() < kMaximumChatImageReplacements)
    {
        full.clear();
        bare.clear();
        std::size_t matched = 0;
        std::wstring_view entry;
        for (std::size_t read = 0; position + read < characters.size();)
        {
            const char32_t codePoint = characters[position + read].codePoint;
            if (codePoint == kTextPresentation)
            {
                matched = 0;
                break;
            }
            AppendHex(full, codePoint);
            if (codePoint != kEmojiPresentation)
            {
                AppendHex(bare, codePoint);
            }
            ++read;
            if (IsEntry(full))
            {
                matched = read;
                entry = *std::lower_bound(kTwemojiAssets.begin(), kTwemojiAssets.end(), std::wstring_view(full));
            }
            else if (IsEntry(bare))
            {
                matched = read;
                entry = *std::lower_bound(kTwemojiAssets.begin(), kTwemojiAssets.end(), std::wstring_view(bare));
            }
            if (read >= kMaximumSequenceCharacters || (!BeginsSomeEntry(full) && !BeginsSomeEntry(bare)))
            {
                break;
            }
        }
        if (matched > 0 && position + matched < characters.size() &&
            characters[position + matched].codePoint == kZeroWidthJoiner)
        {
            matched = 0;
        }
        if (matched == 0)
        {
            ++position;
            continue;
        }
        const Character& first = characters[position];
        const Character& last = characters[position + matched - 1];
        PlatformChatImageReplacement replacement;
        replacement.firstCharacter = position;
        replacement.lastCharacter = position + matched - 1;
        replacement.imageUrl = ImageUrl(imageBase, kTwemojiPath, entry, L".png");
        replacement.altText = std::wstring(text.substr(first.offset, last.offset + last.units - first.offset));
        replacements.push_back(std::move(replacement));
        position += matched;
    }
    return replacements;
}

std::vector<PlatformChatImageReplacement> KickEmoteReplacements(std::wstring_view text, std::wstring_view fileHost)
{
    std::vector<PlatformChatImageReplacement> replacements;
    const std::vector<Character> characters = Characters(text);
    const auto at = [&](std::size_t index) { return characters[index].codePoint; };
    const auto startsMarkup = [&](std::size_t index)
    {
        for (std::size_t k = 0; k < kEmoteMarkup.size(); ++k)
        {
            if (at(index + k) != static_cast<char32_t>(kEmoteMarkup[k]))
            {
                return false;
            }
        }
        return true;
    };
    std::size_t position = 0;
    while (position < characters.size() && replacements.size() < kMaximumChatImageReplacements)
    {
        const std::size_t open = position;
        // "[emote:" and at least one character after it.
        if (characters.size() - open <= kEmoteMarkup.size() || !startsMarkup(open))
        {
            ++position;
            continue;
        }
        std::size_t close = open + kEmoteMarkup.size();
        while (close < characters.size() && at(close) != U']')
        {
            ++close;
        }
        const std::size_t idStart = open + kEmoteMarkup.size();
        std::size_t idEnd = idStart;
        while (idEnd < close && at(idEnd) != U':')
        {
            ++idEnd;
        }
        const std::size_t digits = idEnd - idStart;
        bool valid = close < characters.size() && close - open <= kMaximumEmoteMarkupSpan && digits >= 1 &&
                     digits <= kMaximumEmoteIdDigits && at(idStart) != U'0';
        for (std::size_t k = idStart; valid && k < idEnd; ++k)
        {
            valid = at(k) >= U'0' && at(k) <= U'9';
        }
        if (!valid)
        {
            ++position;
            continue;
        }
        const std::size_t begin = characters[open].offset;
        const std::size_t end = characters[close].offset + characters[close].units;
        const std::size_t idBegin = characters[idStart].offset;
        PlatformChatImageReplacement replacement;
        replacement.firstCharacter = open;
        replacement.lastCharacter = close;
        replacement.imageUrl =
            ImageUrl(fileHost, L"/emotes/", text.substr(idBegin, characters[idEnd].offset - idBegin), L"/fullsize");
        replacement.altText = std::wstring(text.substr(begin, end - begin));
        replacements.push_back(std::move(replacement));
        position = close + 1;
    }
    return replacements;
}

} // namespace Orvex::Native::Integrations
