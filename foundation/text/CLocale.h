#pragma once

#include <locale.h>

namespace Orvex::Native::Core::Text
{

// The C locale as a handle for the *_l conversions (strtod_l, wcstod_l), created once
// for the process: number texts never follow whatever locale the process has set (a
// decimal comma would change what "1.5" means). Null only when it could not be made.
locale_t CLocale() noexcept;

} // namespace Orvex::Native::Core::Text
