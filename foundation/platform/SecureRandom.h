#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The kernel's secure random source.
namespace Orvex::Platform::Foundation
{

// Fills `bytes` from the kernel's secure random source. An empty span succeeds.
OperationResult FillSecureRandom(std::span<std::uint8_t> bytes) noexcept;
OperationResult FillSecureRandom(std::span<std::byte> bytes) noexcept;

} // namespace Orvex::Platform::Foundation
