#pragma once

#include <cstdint>

// The camera library's log lines become diagnostic events of category "Camera" while
// any application session lives: the first registration installs the library's one
// process-wide log callback, the last one to go removes it.
namespace Orvex::Native::Runtime
{

// The library's log callback: at most 512 UTF-16 code units of the message, control
// characters as spaces, Info below level 2 and Warning from it on. Nothing leaves it.
void RecordCameraDiagnostic(std::int32_t level, const char16_t* category, const char16_t* message) noexcept;

class CameraDiagnosticsRegistration
{
public:
    CameraDiagnosticsRegistration() noexcept;
    ~CameraDiagnosticsRegistration();
    CameraDiagnosticsRegistration(const CameraDiagnosticsRegistration&) = delete;
    CameraDiagnosticsRegistration& operator=(const CameraDiagnosticsRegistration&) = delete;

    // How many registrations live in this process now.
    static std::uint64_t Count() noexcept;
};

} // namespace Orvex::Native::Runtime
