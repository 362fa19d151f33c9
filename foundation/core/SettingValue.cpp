#include "foundation/core/SettingValue.h"

#include "foundation/platform/ProcessFacts.h"
#include "foundation/text/Ascii.h"

#include <array>
#include <charconv>
#include <chrono>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

template <typename Integer> std::wstring DecimalText(Integer value)
{
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)error; // 24 characters hold every 64-bit value
    return std::wstring(digits.data(), end);
}

void AppendPadded(std::wstring& out, long long value, int width)
{
    if (value < 0)
    {
        out.push_back(L'-');
        value = -value;
    }
    std::array<wchar_t, 24> reversed{};
    std::size_t count = 0;
    do
    {
        reversed[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0 && count < reversed.size());
    for (std::size_t pad = count; pad < static_cast<std::size_t>(width); ++pad)
    {
        out.push_back(L'0');
    }
    while (count != 0)
    {
        out.push_back(reversed[--count]);
    }
}

} // namespace

SettingValue SettingValue::Boolean(bool value)
{
    SettingValue result;
    result.kind = SettingValueKind::Boolean;
    result.booleanValue = value;
    return result;
}

SettingValue SettingValue::Int64(std::int64_t value)
{
    SettingValue result;
    result.kind = SettingValueKind::Int64;
    result.int64Value = value;
    return result;
}

SettingValue SettingValue::Double(double value)
{
    SettingValue result;
    result.kind = SettingValueKind::Double;
    result.doubleValue = value;
    return result;
}

SettingValue SettingValue::Text(std::wstring value)
{
    SettingValue result;
    result.kind = SettingValueKind::Text;
    result.textValue = std::move(value);
    return result;
}

SettingValue SettingValue::SecretReference(std::wstring secretId)
{
    SettingValue result;
    result.kind = SettingValueKind::SecretReference;
    result.textValue = std::move(secretId);
    return result;
}

bool SettingValue::Equals(const SettingValue& other) const noexcept
{
    if (kind != other.kind)
    {
        return false;
    }
    switch (kind)
    {
    case SettingValueKind::Boolean:
        return booleanValue == other.booleanValue;
    case SettingValueKind::Int64:
        return int64Value == other.int64Value;
    case SettingValueKind::Double:
        return doubleValue == other.doubleValue;
    case SettingValueKind::Text:
    case SettingValueKind::SecretReference:
        return textValue == other.textValue;
    }
    return false;
}

std::wstring ToWide(std::uint32_t value)
{
    return DecimalText(value);
}

std::wstring ToWide(std::int64_t value)
{
    return DecimalText(value);
}

std::wstring ToLowerInvariant(std::wstring text)
{
    Text::LowerAsciiInPlace(text);
    return text;
}

std::wstring UtcTimestampNow()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};

    std::wstring out;
    out.reserve(20);
    AppendPadded(out, static_cast<int>(date.year()), 4);
    out.push_back(L'-');
    AppendPadded(out, static_cast<unsigned>(date.month()), 2);
    out.push_back(L'-');
    AppendPadded(out, static_cast<unsigned>(date.day()), 2);
    out.push_back(L'T');
    AppendPadded(out, time.hours().count(), 2);
    out.push_back(L':');
    AppendPadded(out, time.minutes().count(), 2);
    out.push_back(L':');
    AppendPadded(out, time.seconds().count(), 2);
    out.push_back(L'Z');
    return out;
}

namespace Platform
{

bool TryCreateRandomIdentifier(std::wstring_view prefix, std::wstring& out)
{
    out.clear();
    std::array<std::uint8_t, 16> bytes{};
    if (!Orvex::Platform::Foundation::FillSecureRandom(std::span<std::uint8_t>(bytes)).succeeded)
    {
        return false;
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

    constexpr std::wstring_view kHex = L"0123456789abcdef";
    const std::wstring_view head = prefix.empty() ? std::wstring_view(L"id") : prefix;
    out.reserve(head.size() + 1 + bytes.size() * 2);
    out.append(head);
    out.push_back(L'_');
    for (const std::uint8_t byte : bytes)
    {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return true;
}

} // namespace Platform

} // namespace Orvex::Native::Core
