#pragma once

#include "foundation/security/SecureErase.h"

#include <cstddef>
#include <string>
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

} // namespace Orvex::Native::Core
