#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The transition records of the render state: the settings of move transitions, the
// effect parameters every transition kind carries, running show and hide transitions
// and the starts they are made from, program transition snapshots and starts.
namespace Orvex::Native::Graphics
{

// Decoded stinger video; owned by the graphics session and shared read-only by every
// record that names it.
class GraphicsStingerVideoClip;

// Easing curve of a move transition: 0 quadratic, 1 cubic, 2 quartic, 3 quintic, 4 sine,
// 5 circular, 6 exponential, 7 elastic, 8 bounce, 9 back; above 9 counts as cubic.
using GraphicsMoveTransitionEasingFunction = std::uint32_t;

// How the elements of two scenes move into one another.
struct GraphicsMoveTransitionSettings
{
    double switchPointPercent = 50.0;         // 0..100
    std::uint32_t matchedEasing = 3;          // 0 none, 1 in, 2 out, 3 in and out
    std::uint32_t appearingEasing = 3;
    std::uint32_t disappearingEasing = 3;
    GraphicsMoveTransitionEasingFunction matchedEasingFunction = 1;
    GraphicsMoveTransitionEasingFunction appearingEasingFunction = 1;
    GraphicsMoveTransitionEasingFunction disappearingEasingFunction = 1;
    std::uint32_t matchedTransitionType = 3;  // 0 none, 1 cut, 2 fade, 3 scale, 4 slide
    std::uint32_t appearingTransitionType = 3;
    std::uint32_t disappearingTransitionType = 3;
    std::uint32_t appearingPosition = 11;     // 0..15; 11 left
    std::uint32_t disappearingPosition = 13;  // 13 right
    double appearingCustomX = 0.0;            // -100000..100000
    double appearingCustomY = 0.0;
    double disappearingCustomX = 0.0;
    double disappearingCustomY = 0.0;
    std::uint32_t scaleType = 2;              // 0 max only, 1 aspect, 2 stretch
    bool matchByNameContains = true;
    bool matchByNameWithoutTrailingNumbers = true;
    bool matchByNameWithoutLastWord = false;
    double matchedCurve = 0.0;                // -8..8
    double appearingCurve = 0.0;
    double disappearingCurve = 0.0;
    double appearingZoomPercent = 0.0;        // 0..1000
    double disappearingZoomPercent = 0.0;
    double appearingDelayPercent = 0.0;       // 0..99
    double disappearingDelayPercent = 0.0;

    bool operator==(const GraphicsMoveTransitionSettings&) const = default;
};

// The page a browser transition shows: none by default.
struct GraphicsBrowserTransitionSettings
{
    std::shared_ptr<const void> page;
    std::wstring feedId;          // texture key of the page
    double switchFraction = 0.5;
    std::uint32_t matteLayout = 0; // 0..2: where the page's matte lies beside its picture
};

// The per-kind parameters every transition record carries.
struct GraphicsTransitionEffectParameters
{
    std::uint64_t lumaInvert = 0;            // non-zero inverts the luma wipe
    double lumaSoftness = 0.03;
    std::int32_t shaderPreset = 1;           // shader transition effect 1..17
    double swapReflection = 0.4;
    double swapPerspective = 0.2;
    double swapDepth = 3.0;
    std::int32_t diffuseSamples = 10;
    std::uint32_t swapBackgroundColor = 0xFF000000u;
    std::uint32_t pageColor = 0xFFFFFFFFu;
    double pageTransparency = 0.5;
    double pixelPower = 3.0;
    double pixelCenterX = 0.5;
    double pixelCenterY = 0.5;
    double zoomStrength = 0.3;
    GraphicsMoveTransitionSettings moveSettings;
};

// A running show or hide transition of a scene item.
struct SceneRenderItemVisibilityTransition
{
    bool active = false;
    bool show = true;
    std::int32_t kind = 1;            // 1 cut, 2 fade, 3 swipe, 4 slide, 5 move, 6 stinger, 7 fade to colour, 8 luma wipe, 9 shader, 10 browser
    std::int32_t direction = 1;       // 1..4
    bool swipeIn = true;
    double progress = 1.0;            // 0..1
    std::uint32_t color = 0xFF000000u;
    double switchPoint = 0.5;         // 0.01..0.99
    std::int32_t lumaWipePattern = 1;
    std::wstring lumaImagePath;
    GraphicsTransitionEffectParameters effect;
    GraphicsBrowserTransitionSettings browser;
    double stingerPoint = 0.5;        // 0..1
    std::shared_ptr<const GraphicsStingerVideoClip> stingerClip;
};

// The running transition of a channel layer: an item transition and the items shown
// before and after it.
struct SceneRenderVisibilityTransition : SceneRenderItemVisibilityTransition
{
    std::vector<std::wstring> fromItemIds;
    std::vector<std::wstring> toItemIds;
};

// A show or hide transition to start.
struct SceneRenderVisibilityTransitionStart
{
    bool startPending = false;
    std::wstring transitionId;
    bool show = false;
    std::int32_t kind = 1;            // 1..10, else 2
    std::int32_t durationMs = 0;
    std::int32_t direction = 1;       // 2..4, else 1
    bool swipeIn = true;
    std::uint32_t color = 0xFF000000u;
    double switchPoint = 0.5;
    std::int32_t lumaWipePattern = 1;
    std::wstring lumaImagePath;
    GraphicsTransitionEffectParameters effect;
    GraphicsBrowserTransitionSettings browser;
    double stingerPoint = 0.5;
    std::shared_ptr<const GraphicsStingerVideoClip> stingerClip;
    std::vector<std::wstring> fromItemIds;
    std::vector<std::wstring> toItemIds;
};

// A program transition as the render thread sees it: the whole state of one
// transition runtime. The two counters only grow, so a consumer comparing two
// snapshots notices a transition that ended between them.
struct GraphicsTransitionSnapshot
{
    std::uint64_t generation = 0;     // the render state's transition record carries the same number
    bool active = false;
    bool manual = false;              // driven by the T-bar instead of the frame clock
    std::int32_t kind = 2;
    std::uint64_t startFrame = 0;     // the render frame at which progress 0 lies
    std::uint64_t durationFrames = 0; // 0 for a cut, else at least 1
    double progress = 0.0;
    std::uint32_t easing = 1;
    std::int32_t direction = 1;
    bool swipeIn = true;
    std::uint32_t fadeColorArgb = 0xFF000000u;
    double switchPoint = 0.5;
    std::int32_t lumaPattern = 1;     // 100: a custom image
    std::wstring lumaCustomImagePath;
    GraphicsTransitionEffectParameters effect;
    GraphicsBrowserTransitionSettings browser;
    double stingerCutPoint = 0.5;
    std::shared_ptr<const GraphicsStingerVideoClip> stingerClip; // only while a stinger runs
    std::uint64_t completedCount = 0;
    std::uint64_t cancelledCount = 0; // cancelled, or replaced while running
};

// A program transition to start, handed to the graphics session with its target state.
struct GraphicsTransitionStart
{
    std::uint64_t generation = 0;
    std::int32_t kind = 2;            // 1 cut, 2 fade, 3 swipe, 4 slide, 5 move, 6 stinger, 7 fade to colour, 8 luma wipe, 9 shader, 10 browser
    std::uint64_t durationFrames = 0;
    bool manual = false;
    double progress = 0.0;            // where the transition begins, 0..1
    std::uint32_t easing = 1;
    std::int32_t direction = 1;
    bool swipeIn = true;
    std::uint32_t color = 0xFF000000u;
    double switchPoint = 0.5;
    std::int32_t lumaWipePattern = 1;
    std::wstring lumaImagePath;
    GraphicsTransitionEffectParameters effect;
    GraphicsBrowserTransitionSettings browser;
    double stingerPoint = 0.5;
    std::shared_ptr<const GraphicsStingerVideoClip> stingerClip;
    // Output settings a transition preview uses instead of the configured ones; 0 is
    // "not set" (width and height apply only together).
    std::uint32_t previewWidth = 0;
    std::uint32_t previewHeight = 0;
    std::uint32_t previewPixelFormat = 0;
    std::uint32_t previewColorSpace = 0;
    std::uint32_t previewColorRange = 0;
    std::uint32_t previewTransferFunction = 0;
};

} // namespace Orvex::Native::Graphics
