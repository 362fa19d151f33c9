#pragma once

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Scene zoom sources: a source placed in a scene that magnifies every top-level item
// below it, into the canvas centre, into the cursor position at the moment zoom was
// switched on, or following the cursor, with animated zoom in and out, wheel zoom steps
// and a short marker pulse at the cursor. The free functions are pure; the registry is
// the renderer's per-source state and is used on the render thread only.
namespace Orvex::Native::Graphics::SceneZoomSources
{

enum class Anchor : std::uint32_t
{
    CanvasCenter = 0,
    CursorStatic = 1,
    CursorFollow = 2,
};

// A source's settings, each clamped into its range.
struct Settings
{
    bool zoomEnabled = false;
    Anchor anchor = Anchor::CursorFollow;
    double zoomFactor = 2.0;        // 1..8
    double wheelZoomInStep = 0.2;   // 0.01..2
    double wheelZoomOutStep = 0.2;  // 0.01..2
    double wheelZoomMinimum = 1.0;  // 1..19
    double wheelZoomMaximum = 5.0;  // minimum + 0.1 .. 20
    std::uint32_t animationInMilliseconds = 180;  // 0..5000
    std::uint32_t animationOutMilliseconds = 320; // 0..5000
    double followSpeed = 8.0;                     // 0.1..40
    bool centerCursorUntilEdge = true;
    std::uint32_t mouseIdleTimeoutMilliseconds = 0; // 0..60000, 0 never idle
    bool showCursorMarker = false;
    bool showMarkerWhenNotZoomed = false;
    std::uint32_t markerColor = 0xff0000ffu; // packed RRGGBBAA
    std::uint32_t markerSize = 26;           // 6..256 pixels
    std::uint32_t markerThickness = 4;       // 1 .. markerSize / 2 - 1
};

enum CommandKind : std::uint32_t
{
    ToggleFollow = 0,
    ZoomStep = 1,
    SetCursor = 2,
    PulseMarker = 3,
};

struct Command
{
    std::wstring sourceId;
    std::uint32_t kind = ToggleFollow;
    double value = 0.0; // ZoomStep: in when not negative, out when negative
    double x = 0.0;     // normalised source coordinates (SetCursor, PulseMarker)
    double y = 0.0;
};

enum DisplayEventKind : std::uint32_t
{
    PointerMoved = 1,
    PointerPressed = 2,
    WheelTurned = 4,
};

// Pointer input on one display.
struct DisplayInput
{
    std::uint32_t displayKind = 0;
    DisplayFeedDescriptor feed; // empty scene and layout ids mean the preview's
    std::uint32_t width = 0;    // display pixels
    std::uint32_t height = 0;
    double scale = 1.0; // the display's scene fit scale
    std::uint32_t eventKind = 0;
    double x = 0.0; // display pixels from the top left
    double y = 0.0;
    std::int32_t wheelDelta = 0;
};

// One top-level item of a scene's stack. A zoom source entry magnifies the entries
// before it.
struct StackEntry
{
    const SceneRenderItem* item = nullptr;
    bool stacked = false;    // the item is enabled
    bool zoomSource = false; // the item shows a scene zoom source
};

// How one drawn instance of a zoom source magnifies this frame. Coordinates are
// normalised to the source.
struct ResolvedZoom
{
    bool active = false;
    double scale = 1.0;
    double centerX = 0.5; // the source point that is magnified
    double centerY = 0.5;
    double screenX = 0.5; // where that point is shown on the output
    double screenY = 0.5;
    bool markerVisible = false;
    double markerX = 0.5;
    double markerY = 0.5;
    double markerIntensity = 0.0; // 0..1
    std::uint32_t markerColor = 0xff0000ffu;
    std::uint32_t markerSize = 26;
    std::uint32_t markerThickness = 4;
};

bool IsSceneZoomSource(std::uint32_t sourceType) noexcept;

Settings BuildSettings(const SceneRenderSource& source);

// Whether an explicit command may be queued against the preview.
bool CanApplyPreviewCommand(const SceneRenderState& state, const Command& command);

// The commands that a pointer event on a display showing the preview means.
std::vector<Command> BuildDisplayCommands(const SceneRenderState& state, const DisplayInput& input);

// The scene's top-level items that are drawn or zoom, by display order then id. The
// entries point into `scene`.
std::vector<StackEntry> BuildStackEntries(const SceneRenderState& state, const SceneRenderScene& scene);

// Layout id, U+001F, scene id, U+001F, item id: a zoom source shown in two scenes or
// layouts animates apart in each.
std::wstring InstanceKey(const SceneRenderScene& scene, const SceneRenderItem& item);

// The renderer's zoom state: queued commands, the cursor and zoom per source and the
// animation per drawn instance. Render thread only.
class Registry
{
public:
    struct SourceInput
    {
        bool initialised = false;
        bool follow = true;
        bool wheelOverride = false; // wheel steps set the zoom; the zoom factor setting no longer does
        double zoom = 2.0;
        double cursorX = 0.5;
        double cursorY = 0.5;
        double lastCursorMove = 0.0; // seconds
        bool cursorKnown = false;
        double markerX = 0.5;
        double markerY = 0.5;
        double markerTime = -1.0; // seconds; negative before the first pulse
    };

    struct Runtime
    {
        std::wstring sourceId;
        bool initialised = false;
        bool enabled = false;
        double progress = 0.0; // zoom animation, 0..1
        double lastTime = 0.0; // seconds
        double focusX = 0.5;
        double focusY = 0.5;
        double anchorX = 0.5;
        double anchorY = 0.5;
    };

    // A command without a source id is dropped; the others wait for the next Resolve of
    // their source.
    void Queue(Command command);

    // Applies the source's queued commands and advances the instance's animation to
    // `time` (seconds of the render state). The output size does not change the result.
    ResolvedZoom Resolve(const SceneRenderSource& source, const std::wstring& instanceKey, double time,
                         std::uint32_t width, std::uint32_t height);

    // Forgets the source: its input, its queued commands and every instance of it.
    void Remove(const std::wstring& sourceId) noexcept;
    void Clear() noexcept;

private:
    std::unordered_map<std::wstring, SourceInput> inputs_;
    std::unordered_map<std::wstring, Runtime> runtimes_;
    std::unordered_map<std::wstring, std::vector<Command>> pending_;
};

} // namespace Orvex::Native::Graphics::SceneZoomSources
