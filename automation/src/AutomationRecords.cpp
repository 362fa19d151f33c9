#include "automation/src/AutomationRecords.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::wstring_view GenericMessage = L"Request could not be completed.";

// Searched in the lower-case form of a message; spaces belong to the fragments.
constexpr std::array<std::wstring_view, 50> TechnicalFragments = {
    L" abi",
    L"abi ",
    L"auto1",
    L"auto2",
    L"auto3",
    L"cmd0",
    L"cmd1",
    L"runtime",
    L"quickjs",
    L"commandregistry",
    L"provider",
    L"dependency",
    L"endpoint",
    L"websocket",
    L" contract",
    L"typed ",
    L"flags must be zero",
    L"handle",
    L":\\",
    L"\\\\",
    L"://",
    L" path",
    L"path ",
    L"url",
    L"http",
    L"winhttp",
    L"exception",
    L"nativeerror",
    L"win32",
    L"wayland",
    L"vulkan",
    L"metal",
    L"pipewire",
    L"dbus",
    L"/home/",
    L"/library/application support/",
    L".so",
    L".dylib",
    L"hresult",
    L"getlasterror",
    L"sha-256",
    L"hash",
    L"dpapi",
    L"stack trace",
    L"sdk",
    L"admitted",
    L"atomically",
    L"manifest",
    L"schema",
    L"payload",
};

} // namespace

std::u16string ToAbiText(std::wstring_view text)
{
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return converted;
}

std::wstring FromAbiText(const char16_t* text, std::uint64_t length)
{
    if (text == nullptr || length == 0)
    {
        return {};
    }
    std::wstring converted;
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(text, static_cast<std::size_t>(length)), converted))
    {
        throw std::invalid_argument("Invalid UTF-16 text.");
    }
    return converted;
}

std::wstring FromAbiText(const char16_t* text)
{
    if (text == nullptr)
    {
        return {};
    }
    return FromAbiText(text, std::char_traits<char16_t>::length(text));
}

bool AbiTextEquals(const char16_t* text, std::uint64_t count, const char16_t* literal) noexcept
{
    if (text == nullptr || literal == nullptr)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        if (literal[index] == u'\0' || literal[index] != text[index])
        {
            return false;
        }
    }
    return literal[count] == u'\0';
}

OrvexAutomationOwnedString MakeOwnedString(std::wstring_view text)
{
    OrvexAutomationOwnedString owned{};
    owned.size = OwnedStringSize;
    if (text.empty())
    {
        return owned;
    }
    auto holder = std::make_unique<OwnedWideString>();
    holder->text = ToAbiText(text);
    owned.data = holder->text.c_str();
    owned.length = holder->text.size();
    owned.owner = holder.release();
    return owned;
}

OrvexAutomationOwnedString MakeOwnedString(const wchar_t* text)
{
    return MakeOwnedString(text == nullptr ? std::wstring_view() : std::wstring_view(text));
}

void DisposeOwnedString(OrvexAutomationOwnedString& text) noexcept
{
    delete static_cast<OwnedWideString*>(text.owner);
    text = OrvexAutomationOwnedString{};
    text.size = OwnedStringSize;
}

OrvexAutomationStatus MakeStatus(std::uint32_t code, std::wstring message, std::wstring_view)
{
    OrvexAutomationStatus status{};
    status.size = StatusSize;
    status.code = code;
    status.key.size = OwnedStringSize;
    status.message = MakeOwnedString(SanitizeAutomationText(std::move(message)));
    return status;
}

OrvexAutomationCommandResult MakeCommandResult(std::uint32_t code, std::uint32_t lifecycle, std::wstring message,
                                               std::wstring_view)
{
    OrvexAutomationCommandResult result{};
    result.size = CommandResultSize;
    result.code = code;
    result.lifecycle = lifecycle;
    result.key.size = OwnedStringSize;
    result.message = MakeOwnedString(SanitizeAutomationText(std::move(message)));
    return result;
}

OrvexAutomationCommandAvailability MakeAvailability(std::uint32_t code, bool available, std::wstring message,
                                                    std::wstring_view)
{
    OrvexAutomationCommandAvailability availability{};
    availability.size = AvailabilitySize;
    availability.code = code;
    availability.available = available ? 1u : 0u;
    availability.key.size = OwnedStringSize;
    availability.message = MakeOwnedString(SanitizeAutomationText(std::move(message)));
    return availability;
}

OrvexAutomationStatus OkStatus() noexcept
{
    OrvexAutomationStatus status{};
    status.size = StatusSize;
    status.message.size = OwnedStringSize;
    status.key.size = OwnedStringSize;
    return status;
}

void DisposeStatus(OrvexAutomationStatus& status) noexcept
{
    DisposeOwnedString(status.message);
    DisposeOwnedString(status.key);
    status.size = StatusSize;
    status.code = 0;
    status.reserved = 0;
    status.padding = 0;
}

void DisposeCommandResult(OrvexAutomationCommandResult& result) noexcept
{
    DisposeOwnedString(result.message);
    DisposeOwnedString(result.key);
    DisposeOwnedString(result.data);
    OrvexAutomationOwnedString message = result.message;
    OrvexAutomationOwnedString key = result.key;
    OrvexAutomationOwnedString data = result.data;
    result = OrvexAutomationCommandResult{};
    result.size = CommandResultSize;
    result.message = message;
    result.key = key;
    result.data = data;
}

void DisposeAvailability(OrvexAutomationCommandAvailability& availability) noexcept
{
    DisposeOwnedString(availability.message);
    DisposeOwnedString(availability.key);
    availability.size = AvailabilitySize;
    availability.code = ORVEX_AUTOMATION_AVAILABILITY_NOT_AVAILABLE;
    availability.available = 0;
    availability.reserved = 0;
}

std::wstring SanitizeAutomationText(std::wstring text)
{
    if (text.empty())
    {
        return text;
    }
    const std::wstring lower = Core::Text::LowerCodePoints(text);
    for (const std::wstring_view fragment : TechnicalFragments)
    {
        if (lower.find(fragment) != std::wstring::npos)
        {
            return std::wstring(GenericMessage);
        }
    }
    ReplaceAll(text, L"native ", L"Orvex ");
    ReplaceAll(text, L"Native ", L"Orvex ");
    ReplaceAll(text, L"temp file", L"file");
    ReplaceAll(text, L"Temp file", L"File");
    return text;
}

} // namespace Orvex::Native::Automation
