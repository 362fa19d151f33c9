/*
 * Converts between the zero-terminated UTF-16 of the camera interface, the fixed arrays in its
 * records and the byte strings of V4L2 drivers.
 */
#include "camera/src/CameraText.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace Orvex::Native::Camera
{

std::optional<std::u16string> StringFromAbi(const char16_t* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    return std::u16string(text);
}

void CopyAbi(char16_t* target, std::size_t length, std::u16string_view text) noexcept
{
    if (target == nullptr || length == 0)
    {
        return;
    }
    // Clearing the whole array first supplies the terminator and leaves no old text behind a
    // shorter one.
    std::fill_n(target, length, u'\0');
    std::size_t count = std::min(text.size(), length - 1);
    // Only a shortened text is checked. With room for three units, A, B and a surrogate pair end
    // as A, B.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
    {
        --count;
    }
    std::copy_n(text.data(), count, target);
}

std::u16string DriverText(const unsigned char* bytes, std::size_t capacity)
{
    // The length is bounded by the capacity because a full array may hold no zero.
    const std::size_t length = ::strnlen(reinterpret_cast<const char*>(bytes), capacity);
    const std::string_view view(reinterpret_cast<const char*>(bytes), length);
    std::u16string text;
    std::wstring wide;
    if (Core::Text::TryUtf8ToWide(view, wide))
    {
        for (const wchar_t unit : wide)
        {
            const auto scalar = static_cast<char32_t>(unit);
            if (scalar < 0x10000)
            {
                text.push_back(static_cast<char16_t>(scalar));
            }
            else
            {
                // U+1F600 becomes 0xD83D here and 0xDE00 on the next line.
                text.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
            }
        }
        return text;
    }
    for (const char byte : view)
    {
        // Going through unsigned char prevents sign extension, so byte 0xE9 becomes U+00E9.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    }
    return text;
}

std::u16string AsciiText(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace Orvex::Native::Camera
