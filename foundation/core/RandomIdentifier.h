#pragma once

#include <string>
#include <string_view>

namespace Orvex::Native::Core::Platform
{

// `prefix` (or "id" when empty), "_", and 32 lower-case hexadecimal digits of a random
// version-4 UUID. False, with `out` empty, when the secure random source fails.
bool TryCreateRandomIdentifier(std::wstring_view prefix, std::wstring& out);

} // namespace Orvex::Native::Core::Platform
