#pragma once

#include "runtime/graphics/composition/DrawingSources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The tools of one drawing canvas: commands in, the GPU work they ask for out (undo
// snapshots, draw shader passes, clears), plus the constants that draw the live cursor,
// the shape being dragged or the selection outline. It touches no texture. The backend
// keeps one per canvas on the render thread.
namespace Orvex::Native::Graphics::DrawSources
{

// The draw shader's constant block: 28 four-byte values.
struct DrawConstants
{
    float CanvasWidth = 0.0f;
    float CanvasHeight = 0.0f;
    float PreviousX = 0.0f; // start of the segment, -1 for none
    float PreviousY = 0.0f;
    float CurrentX = 0.0f; // end of the segment
    float CurrentY = 0.0f;
    float SelectionAX = 0.0f;
    float SelectionAY = 0.0f;
    float SelectionBX = 0.0f;
    float SelectionBY = 0.0f;
    std::uint32_t HasToolImage = 0;
    std::uint32_t HasCursorImage = 0;
    float ToolColor[4] = {};   // R, G, B, A with the tool alpha applied
    float CursorColor[4] = {}; // R, G, B, A
    float StrokeSize = 0.0f;
    float CursorSize = 0.0f;
    std::uint32_t Tool = 0;
    std::uint32_t Mode = 0;       // 0 preview, 1 draw, 2 move the selection
    std::uint32_t CursorMode = 0; // 0 none, 1 drawn cursor, 2 cursor image
    std::uint32_t Modifier = 0;
    std::uint32_t SelectionVisible = 0;
    std::uint32_t Reserved = 0;
};
static_assert(sizeof(DrawConstants) == 112);
static_assert(offsetof(DrawConstants, CanvasWidth) == 0);
static_assert(offsetof(DrawConstants, CanvasHeight) == 4);
static_assert(offsetof(DrawConstants, PreviousX) == 8);
static_assert(offsetof(DrawConstants, PreviousY) == 12);
static_assert(offsetof(DrawConstants, CurrentX) == 16);
static_assert(offsetof(DrawConstants, CurrentY) == 20);
static_assert(offsetof(DrawConstants, SelectionAX) == 24);
static_assert(offsetof(DrawConstants, SelectionAY) == 28);
static_assert(offsetof(DrawConstants, SelectionBX) == 32);
static_assert(offsetof(DrawConstants, SelectionBY) == 36);
static_assert(offsetof(DrawConstants, HasToolImage) == 40);
static_assert(offsetof(DrawConstants, HasCursorImage) == 44);
static_assert(offsetof(DrawConstants, ToolColor) == 48);
static_assert(offsetof(DrawConstants, CursorColor) == 64);
static_assert(offsetof(DrawConstants, StrokeSize) == 80);
static_assert(offsetof(DrawConstants, CursorSize) == 84);
static_assert(offsetof(DrawConstants, Tool) == 88);
static_assert(offsetof(DrawConstants, Mode) == 92);
static_assert(offsetof(DrawConstants, CursorMode) == 96);
static_assert(offsetof(DrawConstants, Modifier) == 100);
static_assert(offsetof(DrawConstants, SelectionVisible) == 104);
static_assert(offsetof(DrawConstants, Reserved) == 108);

enum class ActionKind : std::uint32_t
{
    ResetCanvas = 1,          // the size changed: start an empty canvas, drop undo states and ink
    SaveUndoState = 2,        // keep the canvas before the change that follows; drops redo states
    DrawPass = 3,             // run the draw shader with the constants
    ClearCanvas = 4,
    Undo = 5,                 // back to the last saved state
    Redo = 6,
    BeginTemporaryStroke = 7, // the strokes that follow go to a temporary layer
    EndTemporaryStroke = 8,   // discard that layer
};

struct Action
{
    ActionKind Kind = ActionKind::ResetCanvas;
    DrawConstants Constants; // zero except for a draw pass
};

class StateMachine
{
public:
    // The backend's work for one command, in order.
    std::vector<Action> Apply(const Command& command);
    // Back to idle with no selection; the settings stay.
    void Reset() noexcept;

    DrawConstants Constants(double previousX, double previousY, double currentX, double currentY, std::uint32_t mode,
                            double pressure, bool modifier, bool preview, std::uint64_t nowNanoseconds) const noexcept;
    // The cursor, the shape being dragged or the selection, drawn over the canvas.
    DrawConstants PreviewConstants(std::uint64_t nowNanoseconds) const noexcept;

    const Settings& CurrentSettings() const noexcept { return settings_; }
    bool SelectionTool() const noexcept;
    bool ContinuousTool() const noexcept;
    bool PointInSelection(double x, double y) const noexcept;
    bool CursorOrSelectionVisible(std::uint64_t nowNanoseconds) const noexcept;

private:
    struct Point
    {
        double X = 0.0;
        double Y = 0.0;
    };

    enum StrokeState : std::uint32_t
    {
        Idle = 0,
        Pressed = 1,
        MovingSelection = 2,
    };

    bool ShapeTool() const noexcept;
    bool CursorHiddenByTime(std::uint64_t nowNanoseconds) const noexcept;
    void EndStroke(std::vector<Action>& actions);
    void Draw(std::vector<Action>& actions, Point from, Point to, std::uint32_t mode, std::uint64_t timestamp) const;
    void ApplySettings(const Settings& settings, std::vector<Action>& actions);
    void ApplyPointer(const Command& command, std::vector<Action>& actions);

    Settings settings_;
    std::uint32_t strokeState_ = Idle;
    Point currentPoint_;
    Point lastPoint_{-1.0, -1.0};
    Point dragStart_;
    Point selectionCornerA_;
    Point selectionCornerB_;
    double pressure_ = 1.0;
    bool modifier_ = false;
    bool pointerInside_ = false;
    bool hasSelection_ = false;
    bool temporaryStrokeActive_ = false;
    std::uint64_t lastPointerEventNanoseconds_ = 0;
};

// Undo states kept for a canvas: its undo steps, at most 128 and at most 256 MiB of
// RGBA8 copies, but always one.
std::uint32_t RetainedUndoLimit(const Settings& settings) noexcept;

} // namespace Orvex::Native::Graphics::DrawSources
