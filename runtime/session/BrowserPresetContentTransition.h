#pragma once

// The runtime id a multilayer preset's web-page content transition plays its page
// under: the render-state refresh prepares that page before the state is published.

#include <string>

namespace Orvex::Native::Runtime
{

// "preset:" + the preset id + ":in" for its in transition, ":out" for its out transition.
std::wstring BrowserPresetRuntimeId(const std::wstring& presetId, bool appearing);

} // namespace Orvex::Native::Runtime
