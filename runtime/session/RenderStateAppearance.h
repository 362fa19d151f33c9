#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/RuntimeResult.h"

#include <array>
#include <functional>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// One preview guide: its kind and the settings that enable and colour it.
struct PreviewGuideSetting
{
    std::wstring_view kind;
    std::wstring_view enabledKey;
    std::wstring_view colorKey;
};

// In the order a render state holds the guides.
extern const std::array<PreviewGuideSetting, 16> kPreviewGuideSettings;

// The working value of one setting, as the core session's GetSettingValue gives it.
using RenderStateSettingReader = std::function<Core::CoreResult(std::wstring_view key, Core::SettingValue& value)>;

// Copies the appearance and preview preferences into a render state being built: the
// theme name and colour, the source preview backgrounds, the preview and program area
// colours, the overflow, safe area and pixel alignment options, the sixteen preview
// guides and the multiview options. A colour setting holding an unusable text (one
// saved before colours were checked) takes its catalog default and is reported once
// as a diagnostic event, so that the render state is still published. The first read
// that fails returns its status, leaving the fields written so far.
RuntimeResult ApplyRenderStateAppearanceSettings(const RenderStateSettingReader& read,
                                                 Graphics::SceneRenderState& state);
RuntimeResult ApplyRenderStateAppearanceSettings(const Core::CoreSession& core, Graphics::SceneRenderState& state);

} // namespace Orvex::Native::Runtime
