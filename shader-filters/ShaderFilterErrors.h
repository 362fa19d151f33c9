#pragma once

// Inside the plug-in a failure is one of three exceptions, each with a fixed English
// text: std::invalid_argument for what the host handed in (settings, frames, bindings),
// std::logic_error for a definition that contradicts its code, std::runtime_error for a
// compiler or GPU resource that failed. The slots turn them into statuses; since
// std::invalid_argument derives from std::logic_error it must be caught first.
#include <stdexcept>

namespace Orvex::ShaderFilters
{

[[noreturn]] inline void ThrowInvalid(const char* message)
{
    throw std::invalid_argument(message);
}

[[noreturn]] inline void ThrowContract(const char* message)
{
    throw std::logic_error(message);
}

[[noreturn]] inline void ThrowRuntime(const char* message)
{
    throw std::runtime_error(message);
}

} // namespace Orvex::ShaderFilters
