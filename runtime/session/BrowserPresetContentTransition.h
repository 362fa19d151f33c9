#pragma once

// The browser branch of a multilayer preset's content transition: a resolved start of
// kind 10 gets its page under the preset's own runtime id before the render state that
// plays it is published.

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Graphics
{
struct SceneRenderVisibilityTransitionStart;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// "preset:" + the preset id + ":in" for its in transition, ":out" for its out transition.
std::wstring BrowserPresetRuntimeId(const std::wstring& presetId, bool appearing);

// Prepares the page of `start` (kind 10) at the canvas size with the committed snapshot.
// True when the resolver's result takes the start; false when the page could not be
// prepared, which is recorded as a "Preset content transition" failure and leaves the
// resolver's fresh block in place.
bool ResolveBrowserPresetContentTransition(ApplicationSession& session,
                                           Graphics::SceneRenderVisibilityTransitionStart& start,
                                           const Core::DomainSnapshot& committed, const std::wstring& presetId,
                                           bool appearing, std::uint32_t canvasWidth, std::uint32_t canvasHeight);

} // namespace Orvex::Native::Runtime
