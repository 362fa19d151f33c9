#pragma once

#include <string_view>

namespace Orvex::Native::Graphics
{

// Appends a warning diagnostic event under `category` the first time the process sees
// this category, subject (such as an element id) and message, so that a fault met on
// every frame is written once, not once a frame. `text` is the event's wording. Thread
// safe; never throws.
void AppendDiagnosticEventOnce(std::wstring_view category, std::wstring_view subject, std::wstring_view message,
                               std::wstring_view text) noexcept;

} // namespace Orvex::Native::Graphics
