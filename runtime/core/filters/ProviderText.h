#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Texts crossing the module interface: NUL-terminated UTF-16 from and to the
// engine's wide strings. Text that is not valid Unicode is a runtime error, so a
// module that sends it is refused like any other malformed record.
namespace Orvex::Native::Core::ProviderText
{

// A missing text reads as empty.
std::wstring Read(const char16_t* text);

std::u16string Write(std::wstring_view text);

// A runtime error whose message is `text` narrowed unit by unit, every unit from 128
// up becoming "?".
[[noreturn]] void ThrowNarrowed(std::wstring_view text);

// The runtime error's message widened byte by byte.
std::wstring WidenMessage(const char* message);

} // namespace Orvex::Native::Core::ProviderText
