/*
 * Converts between wide strings with one scalar value per unit and UTF-8 or UTF-16, refusing
 * malformed input. The whole-text encoders walk the input twice: the first pass validates and
 * measures, the second writes unchecked into an output of exactly that size. The decoders validate
 * while they write and clear the output on failure. The measuring and writing passes must
 * therefore agree on every length.
 */
#include "foundation/text/TextEncoding.h"

#include <cstring>

namespace Orvex::Native::Core::Text
{

namespace Detail
{

bool AppendUtf8Scalar(std::uint32_t scalar, std::string& out)
{
    // Checked before anything is appended, so a refused value leaves `out` as it was.
    if ((scalar >= 0xD800u && scalar <= 0xDFFFu) || scalar > 0x10FFFFu)
    {
        return false;
    }
    if (scalar <= 0x7Fu)
    {
        out.push_back(static_cast<char>(scalar));
    }
    else if (scalar <= 0x7FFu)
    {
        const char bytes[2] = {static_cast<char>(0xC0u | (scalar >> 6)), static_cast<char>(0x80u | (scalar & 0x3Fu))};
        out.append(bytes, 2);
    }
    else if (scalar <= 0xFFFFu)
    {
        // U+20AC gives 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, the bytes E2 82 AC.
        const char bytes[3] = {static_cast<char>(0xE0u | (scalar >> 12)),
                               static_cast<char>(0x80u | ((scalar >> 6) & 0x3Fu)),
                               static_cast<char>(0x80u | (scalar & 0x3Fu))};
        out.append(bytes, 3);
    }
    else
    {
        const char bytes[4] = {
            static_cast<char>(0xF0u | (scalar >> 18)), static_cast<char>(0x80u | ((scalar >> 12) & 0x3Fu)),
            static_cast<char>(0x80u | ((scalar >> 6) & 0x3Fu)), static_cast<char>(0x80u | (scalar & 0x3Fu))};
        out.append(bytes, 4);
    }
    return true;
}

} // namespace Detail

namespace
{

// Eight bytes at a time while the text is plain ASCII, the common case for keys,
// paths and JSON; the checked decoder takes over at the first byte above 0x7F.
constexpr std::uint64_t HighBits = 0x8080808080808080ull;

// memcpy allows any alignment. The caller must ensure eight readable bytes; byte order does not
// matter, since the mask tests the same bit in each byte.
std::uint64_t LoadEightBytes(const unsigned char* bytes) noexcept
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The length of the UTF-8 form of one code unit, or 0 when it is not a scalar value.
std::size_t Utf8Length(std::uint32_t scalar) noexcept
{
    if (scalar <= 0x7Fu)
    {
        return 1;
    }
    if (scalar <= 0x7FFu)
    {
        return 2;
    }
    if (scalar >= 0xD800u && scalar <= 0xDFFFu)
    {
        return 0;
    }
    if (scalar <= 0xFFFFu)
    {
        return 3;
    }
    // A negative wchar_t arrives as a huge unsigned value and ends here as 0.
    return scalar <= 0x10FFFFu ? 4 : 0;
}

} // namespace

bool TryUtf8ToWide(std::string_view utf8, std::wstring& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    // Never more code units than bytes: write in place, then cut to what was written.
    out.resize(size);
    wchar_t* target = out.data();
    std::size_t index = 0;
    while (index < size)
    {
        // The size test comes first so that the load stays inside the input. Eleven ASCII bytes
        // take one block of eight, then three single steps below; after each single step the block
        // test is tried again.
        while (index + 8 <= size && (LoadEightBytes(bytes + index) & HighBits) == 0)
        {
            for (std::size_t offset = 0; offset < 8; ++offset)
            {
                *target++ = static_cast<wchar_t>(bytes[index + offset]);
            }
            index += 8;
        }
        if (index >= size)
        {
            break;
        }
        const std::uint32_t lead = bytes[index];
        if (lead < 0x80u)
        {
            *target++ = static_cast<wchar_t>(lead);
            ++index;
            continue;
        }

        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        // The lead ranges are deliberately wide: C0, C1 and F5 to F7 get through here and are
        // refused by the value check after the loop.
        if (lead >= 0xC0u && lead <= 0xDFu)
        {
            length = 2;
            value = lead & 0x1Fu;
            minimum = 0x80u;
        }
        else if (lead >= 0xE0u && lead <= 0xEFu)
        {
            length = 3;
            value = lead & 0x0Fu;
            minimum = 0x800u;
        }
        else if (lead >= 0xF0u && lead <= 0xF7u)
        {
            length = 4;
            value = lead & 0x07u;
            minimum = 0x10000u;
        }
        else
        {
            out.clear();
            return false;
        }

        // `index` is below `size` here, so the subtraction cannot wrap, and the continuation bytes
        // read next are within the input.
        if (length > size - index)
        {
            out.clear();
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset)
        {
            const std::uint32_t next = bytes[index + offset];
            // A continuation byte has the top bits 10 and contributes its low six bits.
            if ((next & 0xC0u) != 0x80u)
            {
                out.clear();
                return false;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        // `minimum` catches overlong forms: C0 AF decodes to 0x2F, below 0x80. The upper bound
        // catches F4 90 80 80, which decodes to 0x110000.
        if (value < minimum || (value >= 0xD800u && value <= 0xDFFFu) || value > 0x10FFFFu)
        {
            out.clear();
            return false;
        }
        *target++ = static_cast<wchar_t>(value);
        index += length;
    }
    // Multi-byte sequences leave unused units at the end: the two bytes of "é" fill one unit.
    out.resize(static_cast<std::size_t>(target - out.data()));
    return true;
}

bool TryWideToUtf8(std::wstring_view wide, std::string& out)
{
    out.clear();
    // One pass to validate and size, one to write: no reallocation, no per-byte checks.
    std::size_t total = 0;
    for (const wchar_t unit : wide)
    {
        const std::size_t length = Utf8Length(static_cast<std::uint32_t>(unit));
        if (length == 0)
        {
            // `out` is still empty, as it is resized only after the whole text has passed.
            return false;
        }
        total += length;
    }
    out.resize(total);
    // Writes without bounds checks, so these branches must keep the same limits as Utf8Length.
    char* target = out.data();
    for (const wchar_t unit : wide)
    {
        const auto scalar = static_cast<std::uint32_t>(unit);
        if (scalar <= 0x7Fu)
        {
            *target++ = static_cast<char>(scalar);
        }
        else if (scalar <= 0x7FFu)
        {
            *target++ = static_cast<char>(0xC0u | (scalar >> 6));
            *target++ = static_cast<char>(0x80u | (scalar & 0x3Fu));
        }
        else if (scalar <= 0xFFFFu)
        {
            *target++ = static_cast<char>(0xE0u | (scalar >> 12));
            *target++ = static_cast<char>(0x80u | ((scalar >> 6) & 0x3Fu));
            *target++ = static_cast<char>(0x80u | (scalar & 0x3Fu));
        }
        else
        {
            *target++ = static_cast<char>(0xF0u | (scalar >> 18));
            *target++ = static_cast<char>(0x80u | ((scalar >> 12) & 0x3Fu));
            *target++ = static_cast<char>(0x80u | ((scalar >> 6) & 0x3Fu));
            *target++ = static_cast<char>(0x80u | (scalar & 0x3Fu));
        }
    }
    return true;
}

std::size_t Utf16LengthOfWide(std::wstring_view wide) noexcept
{
    std::size_t length = 0;
    for (const wchar_t unit : wide)
    {
        const auto scalar = static_cast<std::uint32_t>(unit);
        if (scalar > 0x10FFFFu || (scalar >= 0xD800u && scalar <= 0xDFFFu))
        {
            // Returned at once, so a partial length never reaches the caller.
            return kNotUnicode;
        }
        length += scalar <= 0xFFFFu ? 1 : 2;
    }
    return length;
}

// Does no validation: the text must already have passed Utf16LengthOfWide, and `out` must hold the
// length it returned. No terminator is written.
void WriteWideAsUtf16(std::wstring_view wide, char16_t* out) noexcept
{
    for (const wchar_t unit : wide)
    {
        const auto scalar = static_cast<std::uint32_t>(unit);
        if (scalar <= 0xFFFFu)
        {
            *out++ = static_cast<char16_t>(scalar);
        }
        else
        {
            // U+1F600 gives offset 0xF600: the upper ten bits, 0x3D, make D83D and the lower ten,
            // 0x200, make DE00.
            const std::uint32_t offset = scalar - 0x10000u;
            *out++ = static_cast<char16_t>(0xD800u + (offset >> 10));
            *out++ = static_cast<char16_t>(0xDC00u + (offset & 0x3FFu));
        }
    }
}

bool TryWideToUtf16(std::wstring_view wide, std::u16string& out)
{
    out.clear();
    // One pass checks and measures, the second writes in place: no growth while writing.
    const std::size_t length = Utf16LengthOfWide(wide);
    if (length == kNotUnicode)
    {
        return false;
    }
    out.resize(length);
    WriteWideAsUtf16(wide, out.data());
    return true;
}

bool TryUtf16ToWide(std::u16string_view utf16, std::wstring& out)
{
    out.clear();
    // Enough for any input, because a pair shrinks to one unit.
    out.reserve(utf16.size());
    for (std::size_t index = 0; index < utf16.size(); ++index)
    {
        const char16_t unit = utf16[index];
        // A valid pair consumes its low half below, so a low surrogate met here has no partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            out.clear();
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A high surrogate at the very end gets 0 as its partner, which fails the range test.
            const char16_t low = index + 1 < utf16.size() ? utf16[index + 1] : char16_t{0};
            if (low < 0xDC00 || low > 0xDFFF)
            {
                out.clear();
                return false;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            out.push_back(static_cast<wchar_t>(0x10000u + ((static_cast<std::uint32_t>(unit) - 0xD800u) << 10) +
                                               (static_cast<std::uint32_t>(low) - 0xDC00u)));
            // Skips the low half; the loop's own increment moves past the high one.
            ++index;
            continue;
        }
        out.push_back(static_cast<wchar_t>(unit));
    }
    return true;
}

} // namespace Orvex::Native::Core::Text
