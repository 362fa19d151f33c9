#include "foundation/security/SecureErase.h"

#include <cstring>

namespace Orvex::Platform::Foundation
{

void SecureErase(void* data, std::size_t size) noexcept
{
    // explicit_bzero is never dropped as a dead store, even right before a free.
    if (data != nullptr && size != 0)
    {
        ::explicit_bzero(data, size);
    }
}

} // namespace Orvex::Platform::Foundation
