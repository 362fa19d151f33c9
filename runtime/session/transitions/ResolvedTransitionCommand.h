#pragma once

#include "runtime/core/domain/TransitionRecords.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime
{

// One program transition fully resolved: a flat value that owns all its texts and
// refers to nothing in the snapshot it came from, so it can move to another thread.
struct ResolvedTransitionCommand
{
    // Whose transition properties (sound) apply: "workspace:", "scene:", "board:" or
    // "trigger:" and an id, or any key a caller passes.
    std::wstring scope;
    std::wstring transitionId;
    std::wstring transitionName;
    // 1 cut ... 10 browser page; it is normalised where it reaches the renderer, so a
    // caller's value stays as given here.
    std::int32_t kind = Core::TransitionKindValue(Core::SceneTransitionKind::Fade);
    // Always 0 for a cut.
    std::uint32_t durationMilliseconds = 300;
    std::int32_t direction = 1;
    bool swipeIn = true;
    std::uint32_t colorArgb = 0xFF000000u;
    double switchPoint = 0.5;
    std::int32_t lumaPattern = 1;
    std::wstring lumaImagePath;
    bool lumaInvert = false;
    double lumaSoftness = 0.03;
    std::int32_t shaderPreset = 1;
    double shaderSwapReflection = 0.4;
    double shaderSwapPerspective = 0.2;
    double shaderSwapDepth = 3.0;
    std::int32_t shaderDiffuseSamples = 10;
    std::uint32_t shaderSwapBackgroundArgb = 0xFF000000u;
    std::uint32_t shaderPageArgb = 0xFFFFFFFFu;
    double shaderPageTransparency = 0.5;
    double shaderPixelPower = 3.0;
    double shaderPixelCenterX = 0.5;
    double shaderPixelCenterY = 0.5;
    double shaderZoomStrength = 0.3;
    Core::BrowserTransitionSettingsRecord browser;
    std::wstring stingerPath;
    std::int32_t stingerPointType = 1;
    std::int32_t stingerPointMilliseconds = 0;
    std::int32_t stingerPointFrame = 0;
    bool stingerTrackMatteEnabled = false;
    std::int32_t stingerMatteLayout = 0;
    bool stingerInvertMatteColors = false;
    std::int32_t stingerAudioMonitoring = 0;
    bool stingerFadeAudio = false;
    Core::MoveTransitionSettingsRecord move;

    bool operator==(const ResolvedTransitionCommand&) const = default;
};

// A stored kind outside 1..10 plays as a fade.
constexpr std::int32_t NormalizeTransitionKind(std::int32_t kind) noexcept
{
    return kind >= Core::TransitionKindValue(Core::SceneTransitionKind::Cut) &&
                   kind <= Core::TransitionKindValue(Core::SceneTransitionKind::Browser)
               ? kind
               : Core::TransitionKindValue(Core::SceneTransitionKind::Fade);
}

} // namespace Orvex::Native::Runtime
