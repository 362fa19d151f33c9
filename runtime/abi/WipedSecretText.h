#pragma once

// A secret the host handed over, converted to wide text for one call and wiped on
// every way out of it, so that no clear copy outlives the call in this layer.

#include "foundation/security/SecureErase.h"

#include <string>

namespace Orvex::Native::Runtime
{

class WipedSecretText
{
public:
    WipedSecretText() = default;
    WipedSecretText(const WipedSecretText&) = delete;
    WipedSecretText& operator=(const WipedSecretText&) = delete;
    ~WipedSecretText() { Wipe(); }

    // Overwrites every character with zero and empties the text; the buffer stays
    // allocated until the object goes.
    void Wipe() noexcept
    {
        ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size() * sizeof(wchar_t));
        text.clear();
    }

    std::wstring text;
};

} // namespace Orvex::Native::Runtime
