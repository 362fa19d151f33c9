/*
 * Reads the free-form text of layout presets: splits it into key and value pairs, then resolves
 * the values to numbers and colour enums. The number readers share one digit scanner and differ in
 * what they accept around the digits. The colour readers search for known words, most of them in
 * compacted text, and the first match in their fixed order wins. Nothing here keeps state, and a
 * text that cannot be read is reported by the return value, never by an exception of its own.
 */
#include "runtime/media/providers/DesignerPresetText.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Runtime
{

namespace
{

using Core::Text::TrimWideSpace;

// Trims again after each dot, so dots separated by spaces go too: "NV12 . ." becomes "NV12". Dots
// inside the text stay, as in "Rec. 709".
std::wstring_view TrimTrailingDots(std::wstring_view value)
{
    value = TrimWideSpace(value);
    while (!value.empty() && value.back() == L'.')
    {
        value.remove_suffix(1);
        value = TrimWideSpace(value);
    }
    return value;
}

bool IsCompactedAway(wchar_t c)
{
    switch (c)
    {
    case L'(':
    case L')':
    case L',':
    case L'-':
    case L'.':
    case L':':
    case L';':
    case L'_':
        return true;
    default:
        return Core::Text::IsWideSpace(c);
    }
}

// Accepts ASCII digits only, which keeps the subtraction of L'0' in ReadUnsignedDecimal within 0
// to 9.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Decimal digits from the start of `text` (after an optional sign), the way the C
// library's unsigned conversion reads them but independent of the process locale.
// `used` is how many characters were read; 0 when there was no digit.
bool ReadUnsignedDecimal(std::wstring_view text, std::uint32_t& value, std::size_t& used)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
    {
        negative = text[at] == L'-';
        ++at;
    }
    // Marks where digits must begin, so a lone "+" or "-" counts as no number.
    const std::size_t first = at;
    std::uint64_t total = 0;
    bool overflow = false;
    while (at < text.size() && IsDigit(text[at]))
    {
        // Once the total passes 32 bits it is no longer updated, so the 64-bit sum cannot wrap
        // however long the run is. The remaining digits are still consumed: 4294967296 sets the
        // flag on its last digit, and `used` still covers the whole run.
        if (!overflow)
        {
            total = total * 10 + static_cast<std::uint64_t>(text[at] - L'0');
            overflow = total > 0xFFFFFFFFull;
        }
        ++at;
    }
    used = at == first ? 0 : at;
    // "-0" is accepted as 0 while "-5" fails. `value` stays untouched on failure, but `used` may
    // already be set.
    if (used == 0 || overflow || (negative && total != 0))
    {
        return false;
    }
    value = static_cast<std::uint32_t>(total);
    return true;
}

} // namespace

bool TryParseDesignerUInt32(std::wstring_view text, std::uint32_t& out)
{
    text = TrimTrailingDots(text);
    std::uint32_t value = 0;
    std::size_t used = 0;
    // The order matters: ReadUnsignedDecimal must set `used` before the rest of the text is
    // checked. "1920." passes because the dot is trimmed first, and "1920 px" fails on "px".
    if (text.empty() || !ReadUnsignedDecimal(text, value, used) || !TrimWideSpace(text.substr(used)).empty())
    {
        return false;
    }
    out = value;
    return true;
}

bool TryParseLeadingDesignerUInt32(std::wstring_view text, std::uint32_t& out)
{
    text = TrimWideSpace(text);
    std::uint32_t value = 0;
    std::size_t used = 0;
    // The digit test rules out a leading sign, which ReadUnsignedDecimal alone would accept.
    if (text.empty() || !IsDigit(text.front()) || !ReadUnsignedDecimal(text, value, used))
    {
        return false;
    }
    out = value;
    return true;
}

std::optional<std::uint32_t> ExtractDesignerUInt32BeforeToken(std::wstring_view text, std::wstring_view token)
{
    const std::wstring lowered = Core::Text::AsciiLowered(text);
    const std::wstring loweredToken = Core::Text::AsciiLowered(token);
    if (loweredToken.empty() || loweredToken.size() > lowered.size())
    {
        return std::nullopt;
    }
    // Only the first occurrence counts; a later one is not tried when this one has no number
    // before it.
    const std::size_t found = lowered.find(loweredToken);
    if (found == std::wstring::npos || found == 0)
    {
        return std::nullopt;
    }
    // Skips back over whatever lies between number and token, then over the digits. For "48000 Hz"
    // and "hz", found is 6, end stops at 5 and begin at 0, which leaves "48000".
    std::size_t end = found;
    while (end > 0 && !IsDigit(lowered[end - 1]))
    {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && IsDigit(lowered[begin - 1]))
    {
        --begin;
    }
    std::uint32_t value = 0;
    if (begin == end || !TryParseDesignerUInt32(std::wstring_view(lowered).substr(begin, end - begin), value) ||
        value == 0)
    {
        return std::nullopt;
    }
    return value;
}

std::unordered_map<std::wstring, std::wstring> ParseDesignerPresetDetails(std::wstring_view text)
{
    std::unordered_map<std::wstring, std::wstring> details;
    // Drops the heading before the first colon. Later colons, as in "4:2:0", remain part of the
    // values.
    if (const std::size_t colon = text.find(L':'); colon != std::wstring_view::npos)
    {
        text.remove_prefix(colon + 1);
    }
    while (true)
    {
        // Without a further ';' this is npos, and substr then takes the rest, so the last segment
        // is handled before the loop ends. A closing ';' only yields an empty segment, which is
        // skipped.
        const std::size_t end = text.find(L';');
        const std::wstring_view segment = TrimWideSpace(text.substr(0, end));
        // Splits at the first '=', so any further '=' belongs to the value.
        if (const std::size_t equals = segment.find(L'='); equals != std::wstring_view::npos)
        {
            const std::wstring key = Core::Text::AsciiLowered(TrimWideSpace(segment.substr(0, equals)));
            const std::wstring_view value = TrimTrailingDots(segment.substr(equals + 1));
            if (!key.empty() && !value.empty())
            {
                details.insert_or_assign(key, std::wstring(value));
            }
        }
        if (end == std::wstring_view::npos)
        {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return details;
}

bool TextContainsInvariant(std::wstring_view text, std::wstring_view fragment)
{
    return Core::Text::AsciiLowered(text).find(Core::Text::AsciiLowered(fragment)) != std::wstring::npos;
}

std::wstring CompactDesignerText(std::wstring_view text)
{
    std::wstring compact;
    compact.reserve(text.size());
    for (const wchar_t c : text)
    {
        if (!IsCompactedAway(c))
        {
            compact.push_back(Core::Text::AsciiLower(c));
        }
    }
    return compact;
}

bool ResolveDesignerPixelFormat(std::wstring_view text, OrvexRuntimePixelFormat& out)
{
    // The tests run in a fixed order, so a text naming several formats resolves to the earliest
    // one tested, not the earliest one written.
    if (TextContainsInvariant(text, L"p010"))
    {
        out = ORVEX_RUNTIME_PIXEL_FORMAT_P010;
    }
    else if (TextContainsInvariant(text, L"nv12"))
    {
        out = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    }
    else if (TextContainsInvariant(text, L"rgba"))
    {
        // A "64" or "16" anywhere in the text selects the 16-bit format, so both "RGBA64" and
        // "RGBA16" give RGBA16, and a plain "RGBA" gives RGBA8.
        out = TextContainsInvariant(text, L"64") || TextContainsInvariant(text, L"16")
                  ? ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16
                  : ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
    }
    else if (TextContainsInvariant(text, L"bgra"))
    {
        out = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    }
    else if (TextContainsInvariant(text, L"r10g10b10a2"))
    {
        out = ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2;
    }
    else
    {
        return false;
    }
    return true;
}

bool ResolveDesignerColorSpace(std::wstring_view text, OrvexRuntimeColorSpace& out)
{
    const std::wstring compact = CompactDesignerText(text);
    const auto has = [&compact](std::wstring_view word) { return compact.find(word) != std::wstring::npos; };
    // Rec. 2100 shares the Rec. 2020 enum value; its PQ or HLG curve is resolved separately by
    // ResolveDesignerTransferFunction. Matching on compacted text lets "Rec. 2100" and "rec2100"
    // read alike.
    if (has(L"rec2100") || has(L"rec2020"))
    {
        out = ORVEX_RUNTIME_COLOR_SPACE_REC2020;
    }
    else if (has(L"rec709"))
    {
        out = ORVEX_RUNTIME_COLOR_SPACE_REC709;
    }
    else if (has(L"rec601"))
    {
        out = ORVEX_RUNTIME_COLOR_SPACE_REC601;
    }
    else if (has(L"srgb"))
    {
        out = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    }
    else
    {
        return false;
    }
    return true;
}

bool ResolveDesignerColorRange(std::wstring_view text, OrvexRuntimeColorRange& out)
{
    const std::wstring compact = CompactDesignerText(text);
    // A text that contains both words resolves to limited.
    if (compact.find(L"limited") != std::wstring::npos)
    {
        out = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    }
    else if (compact.find(L"full") != std::wstring::npos)
    {
        out = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    }
    else
    {
        return false;
    }
    return true;
}

OrvexRuntimeTransferFunction ResolveDesignerTransferFunction(std::wstring_view text, OrvexRuntimeColorSpace space)
{
    const std::wstring compact = CompactDesignerText(text);
    // A curve named in the text takes precedence over the one implied by `space`: "Rec. 2100 (PQ)"
    // compacts to "rec2100pq" and gives PQ. This function cannot fail, since the space decides
    // when no curve is named.
    if (compact.find(L"pq") != std::wstring::npos)
    {
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ;
    }
    if (compact.find(L"hlg") != std::wstring::npos)
    {
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG;
    }
    return space == ORVEX_RUNTIME_COLOR_SPACE_SRGB ? ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB
                                                   : ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
}

} // namespace Orvex::Native::Runtime
