#include "foundation/text/TextEncoding.h"

namespace Orvex::Native::Core::Text
{

namespace Detail
{

bool AppendUtf8Scalar(std::uint32_t scalar, std::string& out)
{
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

bool TryUtf8ToWide(std::string_view utf8, std::wstring& out)
{
    out.clear();
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t index = 0;
    while (index < size)
    {
        const std::uint32_t lead = bytes[index];
        if (lead < 0x80u)
        {
            out.push_back(static_cast<wchar_t>(lead));
            ++index;
            continue;
        }

        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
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

        if (length > size - index)
        {
            out.clear();
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset)
        {
            const std::uint32_t next = bytes[index + offset];
            if ((next & 0xC0u) != 0x80u)
            {
                out.clear();
                return false;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < minimum || (value >= 0xD800u && value <= 0xDFFFu) || value > 0x10FFFFu)
        {
            out.clear();
            return false;
        }
        out.push_back(static_cast<wchar_t>(value));
        index += length;
    }
    return true;
}

bool TryWideToUtf8(std::wstring_view wide, std::string& out)
{
    out.clear();
    out.reserve(wide.size());
    for (const wchar_t unit : wide)
    {
        if (!Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), out))
        {
            out.clear();
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Core::Text
