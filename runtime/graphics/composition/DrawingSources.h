#pragma once

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Drawing canvases: the transparent canvas of a "Draw" source on which the operator
// draws live, and ink overlays, canvases drawn over the frames of other sources (the
// built-in browser draws on its pages with them). Commands are built on the runtime
// thread and moved to the render thread; the overlay registry lives there.
namespace Orvex::Native::Graphics::DrawSources
{

// Tools: 0 draws nothing; 1, 2 and 10 follow the pointer; 3 to 7 and 11 are shapes drawn
// from the press to the release point; 8 selects a rectangle and 9 an ellipse.
struct Settings
{
    std::uint32_t Width = 200;  // 1..8192
    std::uint32_t Height = 200; // 1..8192
    bool DrawingEnabled = false;
    bool TemporaryDrawing = false; // ink disappears when the pointer is released
    std::uint32_t Tool = 0;        // 0..11
    std::wstring ToolImagePath;
    std::uint32_t ToolColor = 0xFF0000FFu; // packed RRGGBBAA
    double ToolAlpha = 100.0;              // percent, -100..100
    double ToolSize = 10.0;                // canvas pixels, 0..100
    bool ShowCursor = true;
    std::uint32_t CursorColor = 0xFFFF00FFu; // packed RRGGBBAA
    bool CursorCustomSize = true;
    double CursorSize = 10.0; // 0..100
    std::wstring CursorImagePath;
    bool CursorHide = false;
    double CursorHideSeconds = 0.5; // 0..100
    std::uint32_t MaximumUndoSteps = 10; // 1..10000
    bool ClearOnSceneTransition = false;
};

enum CommandKind : std::uint32_t
{
    UpdateSettings = 1,
    Pointer = 2,
    Clear = 3,
    Undo = 4,
    Redo = 5,
    SceneTransition = 6,
    QueueOverlay = 7,
    RemoveOverlay = 8,
};

enum PointerPhase : std::uint32_t
{
    PointerMove = 1,
    PointerPress = 2,
    PointerRelease = 3,
    PointerLeave = 4,
    PointerCancel = 5,
};

struct Command
{
    std::uint32_t Kind = 0;
    std::wstring SourceId; // the canvas: a draw source's id or an overlay's
    DrawSources::Settings Settings; // kinds 1 and 7
    std::uint32_t PointerPhase = PointerMove;
    double PointerX = 0.0; // canvas pixels
    double PointerY = 0.0;
    double Pressure = 1.0; // 0..1
    bool Modifier = false; // handed to the draw shader unchanged
    std::uint64_t TimestampNanoseconds = 0; // monotonic; 0 when not given
    std::vector<std::wstring> TargetSourceIds; // kind 7
};

struct Overlay
{
    std::wstring SourceId;
    DrawSources::Settings Settings;
    std::vector<std::wstring> TargetSourceIds; // the sources whose frames get this ink
    std::uint64_t Sequence = 0;                // changes whenever the overlay is queued or drawn on

    Overlay() = default;
    Overlay(const Overlay&) = default;
    Overlay(Overlay&&) noexcept = default;
    Overlay& operator=(const Overlay&) = default;
    Overlay& operator=(Overlay&&) noexcept = default;
};

// The ink overlays by canvas id, at most 64. Render thread only.
class OverlayRegistry
{
public:
    static constexpr std::size_t kMaximumOverlays = 64;
    static constexpr std::size_t kMaximumTargets = 129;

    // Takes overlay commands (kinds 7 and 8) and returns true for them; stamps the
    // overlay a canvas command is for and returns false, as that command goes on to the
    // canvas.
    bool Queue(const Command& command);

    // The overlay drawn over a source: the first by canvas id that targets it.
    const Overlay* Find(const std::wstring& sourceId) const;

    // The keep set with every overlay's canvas id added.
    std::set<std::wstring> Retained(std::set<std::wstring> keep) const;
    // Calls `visit` with the source id of every overlay, in id order.
    template <typename Visit> void VisitIds(Visit&& visit) const
    {
        for (const auto& [id, overlay] : overlays_)
        {
            visit(id);
        }
    }

    std::size_t Size() const noexcept { return overlays_.size(); }

private:
    std::map<std::wstring, Overlay> overlays_;
    std::uint64_t counter_ = 0;
};

// Where display pointer input came from.
struct DisplayPointerInput
{
    std::uint32_t DisplayKind = 0;
    DisplayFeedDescriptor Feed;
    std::uint32_t ViewWidth = 0; // the display's drawable, pixels
    std::uint32_t ViewHeight = 0;
    double SceneFitScale = 1.0;
    std::uint32_t PointerPhase = PointerMove;
    double PointerX = 0.0; // view pixels from the top left
    double PointerY = 0.0;
    double Pressure = 1.0;
    bool Modifier = false;
    std::uint64_t TimestampNanoseconds = 0;
};

// The canvas settings of a draw source, each clamped into its range.
Settings BuildSettings(const SceneRenderSource& source);

// Every value in its range; commands from outside are checked with it.
bool IsValid(const Settings& settings) noexcept;

// An overlay as a draw source whose settings read back as the overlay's canvas settings
// (it never shows a cursor).
SceneRenderSource DescribeOverlay(const Overlay& overlay);

// A pointer on a preview display as a command for the one visible, selected drawing item
// of the preview scene, in that canvas's pixels; none when it does not reach one.
std::optional<Command> BuildDisplayPointerCommand(const SceneRenderState& state, const DisplayPointerInput& input);

} // namespace Orvex::Native::Graphics::DrawSources
