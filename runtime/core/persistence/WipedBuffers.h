#pragma once

#include "foundation/security/EncodingHelpers.h"
#include "foundation/security/SecureErase.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Buffers that hold a secret in the clear for a moment and wipe it when they go out
// of scope.
struct WipedBytes
{
    std::vector<std::byte> bytes;
    ~WipedBytes() { ::Orvex::Platform::Foundation::SecureErase(bytes.data(), bytes.size()); }
};

struct WipedText
{
    std::string text;
    ~WipedText() { ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size()); }
};

// A wide secret (a stream key or passphrase on its way to the secret store), cleared
// with SecureClear on every way out of the scope.
struct WipedWideText
{
    std::wstring text;
    WipedWideText() = default;
    explicit WipedWideText(std::wstring_view value) : text(value) {}
    WipedWideText(const WipedWideText&) = delete;
    WipedWideText& operator=(const WipedWideText&) = delete;
    ~WipedWideText() { Security::SecureClear(text); }
};

} // namespace Orvex::Native::Core
