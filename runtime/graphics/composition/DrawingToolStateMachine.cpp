/*
 * Turns the commands for one canvas into an ordered list of actions, such as saving an undo state
 * or running a draw pass, without drawing anything itself. Settings, stroke state, selection and
 * the last pointer points live in members that Apply changes, partly through ApplySettings and
 * ApplyPointer. A command is read against what earlier ones left behind, so commands must come in
 * the order they happened, and the actions must run in the order given. PreviewConstants and
 * CursorOrSelectionVisible only read that state, to show a running drag and the cursor.
 */
#include "runtime/graphics/composition/DrawingToolStateMachine.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::DrawSources
{
namespace
{

constexpr std::uint64_t kUndoBudgetBytes = 268435456; // 256 MiB
// Holds even when the settings ask for more steps; RetainedUndoLimit applies it.
constexpr std::uint32_t kMaximumUndoStates = 128;

float FiniteOr(double value, float fallback) noexcept
{
    return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

float Channel(std::uint32_t rgba, int shift) noexcept
{
    return static_cast<float>(((rgba >> shift) & 0xFFu) / 255.0);
}

Action ActionOf(ActionKind kind)
{
    Action action;
    action.Kind = kind;
    return action;
}

} // namespace

// The three tool groups do not overlap, and tool 0 is in none of them, so with it a press changes
// the stroke state but queues no drawing.
bool StateMachine::SelectionTool() const noexcept
{
    return settings_.Tool == 8 || settings_.Tool == 9;
}

bool StateMachine::ContinuousTool() const noexcept
{
    return settings_.Tool == 1 || settings_.Tool == 2 || settings_.Tool == 10;
}

bool StateMachine::ShapeTool() const noexcept
{
    return (settings_.Tool >= 3 && settings_.Tool <= 7) || settings_.Tool == 11;
}

void StateMachine::Reset() noexcept
{
    strokeState_ = Idle;
    currentPoint_ = {};
    // Pointer points are clamped to 0 or more, so -1 on both axes can stand for no previous point.
    lastPoint_ = {-1.0, -1.0};
    dragStart_ = {};
    selectionCornerA_ = {};
    selectionCornerB_ = {};
    pressure_ = 1.0;
    modifier_ = false;
    pointerInside_ = false;
    hasSelection_ = false;
    temporaryStrokeActive_ = false;
    lastPointerEventNanoseconds_ = 0;
}

void StateMachine::EndStroke(std::vector<Action>& actions)
{
    // Asks the flag, not the settings, because ApplySettings has already replaced those when it
    // calls here. With no temporary stroke running nothing is queued, so callers need not check
    // first.
    if (temporaryStrokeActive_)
    {
        actions.push_back(ActionOf(ActionKind::EndTemporaryStroke));
    }
    temporaryStrokeActive_ = false;
    strokeState_ = Idle;
    lastPoint_ = {-1.0, -1.0};
}

void StateMachine::Draw(std::vector<Action>& actions, Point from, Point to, std::uint32_t mode,
                        std::uint64_t timestamp) const
{
    // Mode 1 commits a stroke segment or a shape, mode 2 a moved selection. The selection corners
    // go along as they are at this moment.
    Action action = ActionOf(ActionKind::DrawPass);
    action.Constants = Constants(from.X, from.Y, to.X, to.Y, mode, pressure_, modifier_, false, timestamp);
    actions.push_back(action);
}

std::vector<Action> StateMachine::Apply(const Command& command)
{
    std::vector<Action> actions;
    // Handled before the check below, so that new settings get through even when the held ones are
    // not valid.
    if (command.Kind == UpdateSettings)
    {
        ApplySettings(command.Settings, actions);
        return actions;
    }
    if (!IsValid(settings_))
    {
        return actions;
    }
    switch (command.Kind)
    {
    case Pointer: ApplyPointer(command, actions); break;
    case Clear:
        EndStroke(actions);
        // Saved before the clear, so that an undo can bring the ink back.
        actions.push_back(ActionOf(ActionKind::SaveUndoState));
        actions.push_back(ActionOf(ActionKind::ClearCanvas));
        hasSelection_ = false;
        break;
    case Undo:
    case Redo:
        EndStroke(actions);
        actions.push_back(ActionOf(command.Kind == Undo ? ActionKind::Undo : ActionKind::Redo));
        hasSelection_ = false;
        break;
    case SceneTransition:
        EndStroke(actions);
        pointerInside_ = false;
        hasSelection_ = false;
        if (settings_.ClearOnSceneTransition)
        {
            actions.push_back(ActionOf(ActionKind::SaveUndoState));
            actions.push_back(ActionOf(ActionKind::ClearCanvas));
        }
        break;
    default:
        // Overlay commands belong to the overlay registry.
        break;
    }
    return actions;
}

void StateMachine::ApplySettings(const Settings& settings, std::vector<Action>& actions)
{
    if (!IsValid(settings))
    {
        return;
    }
    const bool resized = settings.Width != settings_.Width || settings.Height != settings_.Height;
    const bool wasEnabled = settings_.DrawingEnabled;
    const bool toolChanged = settings.Tool != settings_.Tool;
    const bool temporaryChanged = settings.TemporaryDrawing != settings_.TemporaryDrawing;
    settings_ = settings;
    if (resized)
    {
        // Reset already drops the stroke, the selection and the pointer, so the other differences
        // need no handling.
        Reset();
        actions.push_back(ActionOf(ActionKind::ResetCanvas));
        return;
    }
    const bool switchedOff = wasEnabled && !settings_.DrawingEnabled;
    // A new colour or size alone lets a running stroke go on.
    if (toolChanged || switchedOff || temporaryChanged)
    {
        EndStroke(actions);
        if (switchedOff)
        {
            pointerInside_ = false;
            hasSelection_ = false;
        }
        else if (toolChanged)
        {
            // Even a change between tools 8 and 9 drops the selection, since PointInSelection
            // judges the corners by the current tool.
            hasSelection_ = false;
        }
    }
}

void StateMachine::ApplyPointer(const Command& command, std::vector<Action>& actions)
{
    if (!settings_.DrawingEnabled)
    {
        EndStroke(actions);
        pointerInside_ = false;
        return;
    }
    pressure_ = std::isfinite(command.Pressure) ? std::clamp(command.Pressure, 0.0, 1.0) : 1.0;
    modifier_ = command.Modifier;
    // 0 means no time was given, so the last known time stays in use for hiding the cursor.
    if (command.TimestampNanoseconds != 0)
    {
        lastPointerEventNanoseconds_ = command.TimestampNanoseconds;
    }
    if (command.PointerPhase == PointerLeave || command.PointerPhase == PointerCancel)
    {
        // A shape or selection still being dragged is dropped here without a draw pass; a finished
        // selection stays.
        pointerInside_ = false;
        EndStroke(actions);
        return;
    }
    pointerInside_ = true;
    // std::clamp would pass a NaN on, so it becomes 0. On a canvas 1920 wide, 2000 becomes 1920
    // and -5 becomes 0.
    const auto clampAxis = [](double value, double extent) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, extent); };
    const Point p{clampAxis(command.PointerX, settings_.Width), clampAxis(command.PointerY, settings_.Height)};
    const std::uint64_t timestamp = command.TimestampNanoseconds;

    if (command.PointerPhase == PointerMove)
    {
        // Shapes and selections queue nothing while they are dragged; PreviewConstants shows them
        // until the release.
        if (strokeState_ == Pressed && ContinuousTool())
        {
            Draw(actions, lastPoint_, p, 1, timestamp);
        }
        lastPoint_ = p;
        currentPoint_ = p;
    }
    else if (command.PointerPhase == PointerPress)
    {
        // Closes a stroke whose release never came. It must run before the next line, as it sets
        // lastPoint_ back to -1.
        EndStroke(actions);
        currentPoint_ = lastPoint_ = dragStart_ = p;
        if (SelectionTool() && hasSelection_ && PointInSelection(p.X, p.Y))
        {
            strokeState_ = MovingSelection;
            // The release that draws the moved selection adds no save of its own, so this is the
            // one undo state for the move.
            actions.push_back(ActionOf(ActionKind::SaveUndoState));
            return;
        }
        strokeState_ = Pressed;
        if (ContinuousTool())
        {
            if (settings_.TemporaryDrawing)
            {
                actions.push_back(ActionOf(ActionKind::BeginTemporaryStroke));
                temporaryStrokeActive_ = true;
            }
            else
            {
                actions.push_back(ActionOf(ActionKind::SaveUndoState));
            }
            // A dab where the pointer went down.
            Draw(actions, {-1.0, -1.0}, p, 1, timestamp);
        }
    }
    else if (command.PointerPhase == PointerRelease)
    {
        currentPoint_ = p;
        if (strokeState_ == MovingSelection)
        {
            if (hasSelection_)
            {
                // Drawn before the corners shift, because the pass carries the selection's old
                // place. A drag from (10, 10) to (30, 15) then moves both corners by (20, 5).
                Draw(actions, dragStart_, p, 2, timestamp);
                const double dx = p.X - dragStart_.X;
                const double dy = p.Y - dragStart_.Y;
                selectionCornerA_ = {selectionCornerA_.X + dx, selectionCornerA_.Y + dy};
                selectionCornerB_ = {selectionCornerB_.X + dx, selectionCornerB_.Y + dy};
            }
        }
        else if (strokeState_ == Pressed)
        {
            if (SelectionTool())
            {
                selectionCornerA_ = dragStart_;
                selectionCornerB_ = p;
                // A side under one pixel leaves no selection, so a plain click outside the old one
                // clears it.
                hasSelection_ = std::abs(p.X - dragStart_.X) >= 1.0 && std::abs(p.Y - dragStart_.Y) >= 1.0;
            }
            else if (ShapeTool())
            {
                // Temporary shapes are only previewed, never committed.
                if (!settings_.TemporaryDrawing)
                {
                    actions.push_back(ActionOf(ActionKind::SaveUndoState));
                    Draw(actions, dragStart_, p, 1, timestamp);
                }
            }
            else if (ContinuousTool())
            {
                if (temporaryStrokeActive_)
                {
                    actions.push_back(ActionOf(ActionKind::EndTemporaryStroke));
                }
                else if (std::abs(p.X - lastPoint_.X) > 0.001 || std::abs(p.Y - lastPoint_.Y) > 0.001)
                {
                    // The last move may have stopped short of the release point; within 0.001
                    // there is nothing left to join.
                    Draw(actions, lastPoint_, p, 1, timestamp);
                }
            }
        }
        // EndStroke is not used here: it would queue a second EndTemporaryStroke and forget the
        // release point.
        strokeState_ = Idle;
        temporaryStrokeActive_ = false;
        lastPoint_ = p;
    }
}

// Without a current or last time, or with a last time not before now, the cursor stays visible;
// the latter also keeps the unsigned subtraction from wrapping. At 0.5 seconds, a last event at
// 1000000000 hides it from 1500000000 on.
bool StateMachine::CursorHiddenByTime(std::uint64_t nowNanoseconds) const noexcept
{
    if (!settings_.CursorHide || nowNanoseconds == 0 || !(settings_.CursorHideSeconds > 0.0) ||
        lastPointerEventNanoseconds_ == 0 || lastPointerEventNanoseconds_ >= nowNanoseconds)
    {
        return false;
    }
    return static_cast<double>(nowNanoseconds - lastPointerEventNanoseconds_) >= settings_.CursorHideSeconds * 1e9;
}

DrawConstants StateMachine::Constants(double previousX, double previousY, double currentX, double currentY,
                                      std::uint32_t mode, double pressure, bool modifier, bool preview,
                                      std::uint64_t nowNanoseconds) const noexcept
{
    DrawConstants constants;
    constants.CanvasWidth = static_cast<float>(settings_.Width);
    constants.CanvasHeight = static_cast<float>(settings_.Height);
    constants.PreviousX = FiniteOr(previousX, -1.0f);
    constants.PreviousY = FiniteOr(previousY, -1.0f);
    constants.CurrentX = FiniteOr(currentX, 0.0f);
    constants.CurrentY = FiniteOr(currentY, 0.0f);
    constants.SelectionAX = FiniteOr(selectionCornerA_.X, 0.0f);
    constants.SelectionAY = FiniteOr(selectionCornerA_.Y, 0.0f);
    constants.SelectionBX = FiniteOr(selectionCornerB_.X, 0.0f);
    constants.SelectionBY = FiniteOr(selectionCornerB_.Y, 0.0f);
    constants.HasToolImage = settings_.ToolImagePath.empty() ? 0u : 1u;
    constants.HasCursorImage = settings_.CursorImagePath.empty() ? 0u : 1u;
    const double alphaScale = settings_.ToolAlpha / 100.0;
    constants.ToolColor[0] = Channel(settings_.ToolColor, 24);
    constants.ToolColor[1] = Channel(settings_.ToolColor, 16);
    constants.ToolColor[2] = Channel(settings_.ToolColor, 8);
    // ToolAlpha scales the colour's own alpha and may be negative: 0x80 at -50 percent gives about
    // -0.25.
    constants.ToolColor[3] = static_cast<float>(((settings_.ToolColor & 0xFFu) / 255.0) *
                                                (std::isfinite(alphaScale) ? alphaScale : 1.0));
    constants.CursorColor[0] = Channel(settings_.CursorColor, 24);
    constants.CursorColor[1] = Channel(settings_.CursorColor, 16);
    constants.CursorColor[2] = Channel(settings_.CursorColor, 8);
    constants.CursorColor[3] = Channel(settings_.CursorColor, 0);
    // Pressure thins only the stroke: 0.5 at size 10 gives 5. The cursor size below does not
    // depend on it.
    constants.StrokeSize = FiniteOr(std::clamp(pressure, 0.0, 1.0) * settings_.ToolSize, 0.0f);
    constants.CursorSize = FiniteOr(settings_.CursorCustomSize ? settings_.CursorSize : settings_.ToolSize, 0.0f);
    constants.Tool = settings_.Tool;
    constants.Mode = mode;
    // Draw passes preview as false, so a committed pass does not ask for the cursor.
    if (preview && pointerInside_ && settings_.ShowCursor && !CursorHiddenByTime(nowNanoseconds))
    {
        constants.CursorMode = settings_.CursorImagePath.empty() ? 1u : 2u;
    }
    constants.Modifier = modifier ? 1u : 0u;
    constants.SelectionVisible = hasSelection_ && settings_.DrawingEnabled ? 1u : 0u;
    return constants;
}

// Starts from mode 0 and takes a commit mode only for a dragged shape or a moved selection. The
// continuous tools stay at 0, as ApplyPointer has already queued draw passes for their ink.
DrawConstants StateMachine::PreviewConstants(std::uint64_t nowNanoseconds) const noexcept
{
    DrawConstants constants = Constants(lastPoint_.X, lastPoint_.Y, currentPoint_.X, currentPoint_.Y, 0, pressure_,
                                        modifier_, true, nowNanoseconds);
    if (!settings_.DrawingEnabled)
    {
        constants.CursorMode = 0;
        constants.SelectionVisible = 0;
        return constants;
    }
    if (strokeState_ == Pressed && SelectionTool())
    {
        // The rubber band of the selection being dragged.
        constants.SelectionAX = FiniteOr(dragStart_.X, 0.0f);
        constants.SelectionAY = FiniteOr(dragStart_.Y, 0.0f);
        constants.SelectionBX = FiniteOr(currentPoint_.X, 0.0f);
        constants.SelectionBY = FiniteOr(currentPoint_.Y, 0.0f);
        constants.SelectionVisible = 1;
    }
    else if ((strokeState_ == Pressed && ShapeTool()) || (strokeState_ == MovingSelection && hasSelection_))
    {
        // The shape as it would be committed, or the selection as it would be moved.
        constants.PreviousX = FiniteOr(dragStart_.X, -1.0f);
        constants.PreviousY = FiniteOr(dragStart_.Y, -1.0f);
        constants.CurrentX = FiniteOr(currentPoint_.X, 0.0f);
        constants.CurrentY = FiniteOr(currentPoint_.Y, 0.0f);
        // The modes match those ApplyPointer uses at the release.
        constants.Mode = strokeState_ == Pressed ? 1u : 2u;
    }
    return constants;
}

bool StateMachine::PointInSelection(double x, double y) const noexcept
{
    if (!hasSelection_)
    {
        return false;
    }
    // The drag may have run in any direction, so the corners are sorted first.
    const double loX = std::min(selectionCornerA_.X, selectionCornerB_.X);
    const double loY = std::min(selectionCornerA_.Y, selectionCornerB_.Y);
    const double hiX = std::max(selectionCornerA_.X, selectionCornerB_.X);
    const double hiY = std::max(selectionCornerA_.Y, selectionCornerB_.Y);
    if (settings_.Tool == 8)
    {
        return x >= loX && x <= hiX && y >= loY && y <= hiY;
    }
    // The floor keeps the divisions away from zero. In a box from (0, 0) to (100, 50), the point
    // (90, 45) gives 0.8 on both axes; the squares add up to 1.28, so it lies in the rectangle but
    // outside the ellipse.
    const double hx = std::max((hiX - loX) / 2.0, 0.0001);
    const double hy = std::max((hiY - loY) / 2.0, 0.0001);
    const double nx = (x - (loX + hiX) / 2.0) / hx;
    const double ny = (y - (loY + hiY) / 2.0) / hy;
    return nx * nx + ny * ny <= 1.0;
}

bool StateMachine::CursorOrSelectionVisible(std::uint64_t nowNanoseconds) const noexcept
{
    if (!settings_.DrawingEnabled)
    {
        return false;
    }
    const bool selection = hasSelection_ && SelectionTool();
    // With no cursor to show, a selection alone still counts as visible.
    if (!pointerInside_ || !settings_.ShowCursor)
    {
        return selection;
    }
    return selection || !CursorHiddenByTime(nowNanoseconds);
}

std::uint32_t RetainedUndoLimit(const Settings& settings) noexcept
{
    // Four bytes a pixel, counted in 64 bits, with a zero side taken as 1 so that the division
    // below is defined. 1920 by 1080 takes 8294400 bytes, and the budget holds 32 such states; at
    // 8192 by 8192 it holds one.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(std::max(settings.Width, 1u)) * std::max(settings.Height, 1u) * 4u;
    const std::uint64_t budget = kUndoBudgetBytes / bytes;
    const std::uint64_t steps = std::min<std::uint64_t>(settings.MaximumUndoSteps, kMaximumUndoStates);
    // The smallest of budget, setting and 128 wins, but at least one state is kept. A 200 by 200
    // canvas has room for 1677, so a setting of 10000 ends at 128.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(std::min(std::max<std::uint64_t>(budget, 1), steps), 1));
}

} // namespace Orvex::Native::Graphics::DrawSources
