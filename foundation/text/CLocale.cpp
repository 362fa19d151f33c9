/*
 * Holds the handle in a function-local static, so concurrent first calls create one.
 */
#include "foundation/text/CLocale.h"

namespace Orvex::Native::Core::Text
{

locale_t CLocale() noexcept
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace Orvex::Native::Core::Text
