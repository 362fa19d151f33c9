/*
 * Feeds commands to the drawing StateMachine and checks the actions it returns, with no canvas
 * behind it. Settings come first, since they give the canvas its size and turn drawing on;
 * pointer, undo and clear commands then act on the stroke or selection in progress. Lasting
 * changes come back from Apply as an ordered list of actions, while shapes being dragged,
 * selections and the cursor show only in PreviewConstants. The machine keeps its state between
 * calls, so later checks in a test depend on the commands before them.
 */
#include "runtime/graphics/composition/DrawingToolStateMachine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics::DrawSources;

// The size differs from the member defaults, so the first settings command makes a new machine
// reset its canvas. Fields not set here, such as the tool size of 10, keep their member defaults.
Settings Canvas(std::uint32_t tool, bool temporary = false)
{
    Settings settings;
    settings.Width = 1920;
    settings.Height = 1080;
    settings.DrawingEnabled = true;
    settings.Tool = tool;
    settings.TemporaryDrawing = temporary;
    return settings;
}

Command SettingsCommand(const Settings& settings)
{
    Command command;
    command.Kind = UpdateSettings;
    command.Settings = settings;
    return command;
}

// A timestamp of 0 stands for an event without a time, so tests that don't care about cursor
// hiding can leave it out.
Command PointerAt(std::uint32_t phase, double x, double y, std::uint64_t timestamp = 0, double pressure = 1.0)
{
    Command command;
    command.Kind = Pointer;
    command.PointerPhase = phase;
    command.PointerX = x;
    command.PointerY = y;
    command.TimestampNanoseconds = timestamp;
    command.Pressure = pressure;
    return command;
}

// For commands that need no more than their kind.
Command Simple(std::uint32_t kind)
{
    Command command;
    command.Kind = kind;
    return command;
}

// Keeps the order of the actions, so comparing the result also checks that an undo state is saved
// before the canvas changes.
std::vector<ActionKind> Kinds(const std::vector<Action>& actions)
{
    std::vector<ActionKind> kinds;
    for (const Action& action : actions)
    {
        kinds.push_back(action.Kind);
    }
    return kinds;
}

// A canvas of 1920 x 1080 with drawing on.
StateMachine MachineWith(const Settings& settings)
{
    // The reset caused by the first settings is dropped here, so tests see only the actions of
    // their own commands.
    StateMachine machine;
    machine.Apply(SettingsCommand(settings));
    return machine;
}

// Mode 1 draws with the tool and mode 2 moves a selection; in both, the first point is where the
// segment or move begins.
void ExpectSegment(const Action& action, float fromX, float fromY, float toX, float toY, std::uint32_t mode)
{
    EXPECT_EQ(action.Kind, ActionKind::DrawPass);
    EXPECT_FLOAT_EQ(action.Constants.PreviousX, fromX);
    EXPECT_FLOAT_EQ(action.Constants.PreviousY, fromY);
    EXPECT_FLOAT_EQ(action.Constants.CurrentX, toX);
    EXPECT_FLOAT_EQ(action.Constants.CurrentY, toY);
    EXPECT_EQ(action.Constants.Mode, mode);
}

TEST(DrawingToolStateMachine, SettingsOfANewSizeResetTheCanvas)
{
    StateMachine machine;
    EXPECT_EQ(Kinds(machine.Apply(SettingsCommand(Canvas(1)))), std::vector<ActionKind>{ActionKind::ResetCanvas});
    EXPECT_EQ(machine.CurrentSettings().Width, 1920u);
    // Sending the same settings again must return nothing, or the canvas would be wiped by a
    // repeated update.
    EXPECT_TRUE(machine.Apply(SettingsCommand(Canvas(1))).empty());

    Settings invalid = Canvas(1);
    invalid.Width = 0;
    EXPECT_TRUE(machine.Apply(SettingsCommand(invalid)).empty());
    EXPECT_EQ(machine.CurrentSettings().Width, 1920u) << "invalid settings are ignored";

    // Begins a stroke, so the move after the resize would draw if the stroke were still going on.
    machine.Apply(PointerAt(PointerPress, 10, 10));
    Settings smaller = Canvas(1);
    smaller.Width = 640;
    EXPECT_EQ(Kinds(machine.Apply(SettingsCommand(smaller))), std::vector<ActionKind>{ActionKind::ResetCanvas});
    EXPECT_TRUE(machine.Apply(PointerAt(PointerMove, 20, 20)).empty()) << "the reset ended the stroke";
}

TEST(DrawingToolStateMachine, StrokesSaveUndoDabAndFollowThePointer)
{
    StateMachine machine = MachineWith(Canvas(1));
    const std::vector<Action> press = machine.Apply(PointerAt(PointerPress, 100, 200, 5, 0.5));
    ASSERT_EQ(Kinds(press), (std::vector<ActionKind>{ActionKind::SaveUndoState, ActionKind::DrawPass}));
    // The press has no earlier point and says so with (-1, -1). Pointer positions are clamped to 0
    // or more, so this can't be mistaken for a real one.
    ExpectSegment(press[1], -1, -1, 100, 200, 1);
    EXPECT_FLOAT_EQ(press[1].Constants.StrokeSize, 5.0f) << "pressure 0.5 of the tool size 10";
    // The press has already drawn a dab at this spot, so the release only ends the stroke.
    EXPECT_TRUE(machine.Apply(PointerAt(PointerRelease, 100, 200)).empty()) << "no second segment without movement";

    machine.Apply(PointerAt(PointerPress, 10, 10));
    // Each segment starts where the one before ended, (10, 10) to (30, 40) and then to (50, 40),
    // which leaves no gaps. Neither the move nor the release saves an undo state, so one undo
    // takes back the whole stroke.
    const std::vector<Action> move = machine.Apply(PointerAt(PointerMove, 30, 40));
    ASSERT_EQ(move.size(), 1u);
    ExpectSegment(move[0], 10, 10, 30, 40, 1);
    const std::vector<Action> release = machine.Apply(PointerAt(PointerRelease, 50, 40));
    ASSERT_EQ(release.size(), 1u);
    ExpectSegment(release[0], 30, 40, 50, 40, 1);
    EXPECT_TRUE(machine.Apply(PointerAt(PointerMove, 60, 60)).empty()) << "idle moves draw nothing";
    EXPECT_FLOAT_EQ(machine.PreviewConstants(0).CurrentX, 60.0f) << "but move the cursor";
    EXPECT_EQ(machine.PreviewConstants(0).CursorMode, 1u);
    EXPECT_EQ(machine.PreviewConstants(0).Mode, 0u);
}

TEST(DrawingToolStateMachine, PointersAreClampedToTheCanvas)
{
    StateMachine machine = MachineWith(Canvas(1));
    const std::vector<Action> press = machine.Apply(PointerAt(PointerPress, -50, 5000));
    ASSERT_EQ(press.size(), 2u);
    // The far edge is included: 5000 becomes 1080 and not 1079, and the move below ends at x 1920.
    ExpectSegment(press[1], -1, -1, 0, 1080, 1);
    const std::vector<Action> move = machine.Apply(PointerAt(PointerMove, 3000, -3));
    ExpectSegment(move[0], 0, 1080, 1920, 0, 1);
}

TEST(DrawingToolStateMachine, TemporaryInkVanishesWhenThePointerIsReleased)
{
    StateMachine machine = MachineWith(Canvas(2, true));
    // A temporary stroke begins with its own action in place of SaveUndoState, so it leaves
    // nothing in the undo history.
    const std::vector<Action> press = machine.Apply(PointerAt(PointerPress, 10, 10));
    EXPECT_EQ(Kinds(press), (std::vector<ActionKind>{ActionKind::BeginTemporaryStroke, ActionKind::DrawPass}));
    EXPECT_EQ(Kinds(machine.Apply(PointerAt(PointerMove, 20, 20))), std::vector<ActionKind>{ActionKind::DrawPass});
    // The release draws no last segment to (30, 30), since the ink disappears at once.
    EXPECT_EQ(Kinds(machine.Apply(PointerAt(PointerRelease, 30, 30))), std::vector<ActionKind>{ActionKind::EndTemporaryStroke});

    machine.Apply(PointerAt(PointerPress, 10, 10));
    // A leave ends temporary ink just as a release does. The move that follows draws nothing,
    // because coming back doesn't resume the stroke.
    EXPECT_EQ(Kinds(machine.Apply(PointerAt(PointerLeave, 10, 10))), std::vector<ActionKind>{ActionKind::EndTemporaryStroke});
    EXPECT_TRUE(machine.Apply(PointerAt(PointerMove, 20, 20)).empty());
    EXPECT_EQ(machine.PreviewConstants(0).CursorMode, 1u) << "the move brought the pointer back";

    machine.Apply(PointerAt(PointerPress, 10, 10));
    EXPECT_EQ(Kinds(machine.Apply(PointerAt(PointerCancel, 10, 10))), std::vector<ActionKind>{ActionKind::EndTemporaryStroke});
    EXPECT_EQ(machine.PreviewConstants(0).CursorMode, 0u) << "cancel takes the pointer away";
}

TEST(DrawingToolStateMachine, ShapesAreCommittedOnReleaseAndPreviewedWhileDragged)
{
    StateMachine machine = MachineWith(Canvas(4));
    // The press only remembers the starting corner. No undo state is saved yet, so a shape that is
    // never released costs no undo step.
    EXPECT_TRUE(machine.Apply(PointerAt(PointerPress, 100, 100)).empty());
    EXPECT_TRUE(machine.Apply(PointerAt(PointerMove, 300, 250)).empty());
    const DrawConstants preview = machine.PreviewConstants(0);
    EXPECT_EQ(preview.Mode, 1u);
    EXPECT_FLOAT_EQ(preview.PreviousX, 100.0f);
    EXPECT_FLOAT_EQ(preview.CurrentX, 300.0f);
    EXPECT_FLOAT_EQ(preview.CurrentY, 250.0f);
    // The shape is drawn once, from the press to the release point; the positions in between were
    // only previewed.
    const std::vector<Action> release = machine.Apply(PointerAt(PointerRelease, 400, 300));
    ASSERT_EQ(Kinds(release), (std::vector<ActionKind>{ActionKind::SaveUndoState, ActionKind::DrawPass}));
    ExpectSegment(release[1], 100, 100, 400, 300, 1);
    EXPECT_EQ(machine.PreviewConstants(0).Mode, 0u);

    // The release returns no undo state either, so a temporary shape leaves no trace in the
    // history.
    StateMachine temporary = MachineWith(Canvas(11, true));
    temporary.Apply(PointerAt(PointerPress, 100, 100));
    EXPECT_TRUE(temporary.Apply(PointerAt(PointerRelease, 400, 300)).empty()) << "temporary shapes are never committed";

    // Tool 0 draws nothing in any phase, even with drawing enabled.
    StateMachine none = MachineWith(Canvas(0));
    EXPECT_TRUE(none.Apply(PointerAt(PointerPress, 1, 1)).empty());
    EXPECT_TRUE(none.Apply(PointerAt(PointerMove, 5, 5)).empty());
    EXPECT_TRUE(none.Apply(PointerAt(PointerRelease, 9, 9)).empty());
}

TEST(DrawingToolStateMachine, SelectionsAreDraggedAndMoved)
{
    StateMachine machine = MachineWith(Canvas(8));
    machine.Apply(PointerAt(PointerPress, 100, 100));
    machine.Apply(PointerAt(PointerMove, 150, 120));
    // Corner A stays at the press while B follows the pointer, and the band is visible before the
    // release.
    const DrawConstants band = machine.PreviewConstants(0);
    EXPECT_EQ(band.SelectionVisible, 1u) << "the rubber band";
    EXPECT_FLOAT_EQ(band.SelectionAX, 100.0f);
    EXPECT_FLOAT_EQ(band.SelectionBX, 150.0f);
    // Making a selection changes no pixels, so there is nothing to draw or undo.
    EXPECT_TRUE(machine.Apply(PointerAt(PointerRelease, 300, 200)).empty());
    EXPECT_TRUE(machine.PointInSelection(200, 150));
    EXPECT_TRUE(machine.PointInSelection(300, 200)) << "edges belong to a rectangle";
    EXPECT_FALSE(machine.PointInSelection(301, 150));
    EXPECT_TRUE(machine.CursorOrSelectionVisible(0));

    // A press inside moves the selection; the release draws the move.
    EXPECT_EQ(Kinds(machine.Apply(PointerAt(PointerPress, 200, 150))), std::vector<ActionKind>{ActionKind::SaveUndoState});
    machine.Apply(PointerAt(PointerMove, 260, 170));
    EXPECT_EQ(machine.PreviewConstants(0).Mode, 2u);
    // The undo state was already saved by the press, so the release returns only the draw. The
    // offset runs from the press to the release, and the stop at (260, 170) doesn't add to it.
    const std::vector<Action> moved = machine.Apply(PointerAt(PointerRelease, 250, 180));
    ASSERT_EQ(moved.size(), 1u);
    ExpectSegment(moved[0], 200, 150, 250, 180, 2);
    // The selection was (100, 100) to (300, 200) and is now (150, 130) to (350, 230), which holds
    // (340, 220) but no longer (120, 120).
    EXPECT_TRUE(machine.PointInSelection(340, 220)) << "the corners moved by (50, 30)";
    EXPECT_FALSE(machine.PointInSelection(120, 120));

    // A press outside starts a new selection; one under a pixel is none.
    EXPECT_TRUE(machine.Apply(PointerAt(PointerPress, 10, 10)).empty());
    // The band is 0.5 wide and 290 or more high; one side under a pixel is enough to discard it.
    // The x of 10.2 below would lie inside if it had been kept.
    machine.Apply(PointerAt(PointerRelease, 10.5, 400));
    EXPECT_FALSE(machine.PointInSelection(10.2, 100));
    EXPECT_EQ(machine.PreviewConstants(0).SelectionVisible, 0u);

    StateMachine ellipse = MachineWith(Canvas(9));
    ellipse.Apply(PointerAt(PointerPress, 0, 0));
    ellipse.Apply(PointerAt(PointerRelease, 200, 100));
    // The centre is (100, 50) with radii 100 and 50. (199, 50) gives 0.99 squared, about 0.98, and
    // is inside; (5, 5) gives 0.9025 + 0.81 = 1.71, which is over 1 and outside.
    EXPECT_TRUE(ellipse.PointInSelection(100, 50));
    EXPECT_TRUE(ellipse.PointInSelection(199, 50));
    EXPECT_FALSE(ellipse.PointInSelection(5, 5)) << "the corner lies outside the ellipse";
}

TEST(DrawingToolStateMachine, ClearUndoRedoAndSceneTransitionsEndStrokesAndSelections)
{
    StateMachine machine = MachineWith(Canvas(8));
    // Makes a new selection and confirms it, so that the check after each command can't pass
    // merely because nothing was selected. It relies on the old selection being gone: a press at
    // (10, 10) would otherwise hit its edge and start a move.
    const auto select = [&machine] {
        machine.Apply(PointerAt(PointerPress, 10, 10));
        machine.Apply(PointerAt(PointerRelease, 100, 100));
        ASSERT_TRUE(machine.PointInSelection(50, 50));
    };
    select();
    EXPECT_EQ(Kinds(machine.Apply(Simple(Undo))), std::vector<ActionKind>{ActionKind::Undo});
    EXPECT_FALSE(machine.PointInSelection(50, 50)) << "undo clears the selection";
    select();
    EXPECT_EQ(Kinds(machine.Apply(Simple(Redo))), std::vector<ActionKind>{ActionKind::Redo});
    EXPECT_FALSE(machine.PointInSelection(50, 50));
    select();
    EXPECT_EQ(Kinds(machine.Apply(Simple(Clear))), (std::vector<ActionKind>{ActionKind::SaveUndoState, ActionKind::ClearCanvas}))
        << "a clear can be undone";
    EXPECT_FALSE(machine.PointInSelection(50, 50));
    select();
    // Without ClearOnSceneTransition the ink stays and no action is returned, yet the selection
    // and pointer are dropped.
    EXPECT_TRUE(machine.Apply(Simple(SceneTransition)).empty());
    EXPECT_FALSE(machine.PointInSelection(50, 50));
    EXPECT_EQ(machine.PreviewConstants(0).CursorMode, 0u) << "the pointer is gone";
    // Overlay commands are handled by the registry, so the machine ignores them.
    EXPECT_TRUE(machine.Apply(Simple(QueueOverlay)).empty());
    EXPECT_TRUE(machine.Apply(Simple(RemoveOverlay)).empty());

    Settings clearing = Canvas(1, true);
    clearing.ClearOnSceneTransition = true;
    StateMachine temporary = MachineWith(clearing);
    // The transition arrives in the middle of a stroke. The temporary stroke has to end first,
    // then the canvas is saved, and only then cleared, so the clear can be undone.
    temporary.Apply(PointerAt(PointerPress, 10, 10));
    EXPECT_EQ(Kinds(temporary.Apply(Simple(SceneTransition))),
              (std::vector<ActionKind>{ActionKind::EndTemporaryStroke, ActionKind::SaveUndoState, ActionKind::ClearCanvas}));
}

TEST(DrawingToolStateMachine, ToolChangesEndTheStrokeButColourChangesDoNot)
{
    // Uses temporary ink because its end returns an action; a plain stroke would end without one.
    StateMachine machine = MachineWith(Canvas(1, true));
    machine.Apply(PointerAt(PointerPress, 10, 10));
    Settings recoloured = Canvas(1, true);
    recoloured.ToolColor = 0x00FF00FFu;
    EXPECT_TRUE(machine.Apply(SettingsCommand(recoloured)).empty());
    const std::vector<Action> move = machine.Apply(PointerAt(PointerMove, 20, 20));
    ASSERT_EQ(move.size(), 1u) << "the stroke goes on";
    // Index 1 is green, and its byte FF becomes 1.0.
    EXPECT_FLOAT_EQ(move[0].Constants.ToolColor[1], 1.0f) << "in the new colour";

    Settings otherTool = recoloured;
    otherTool.Tool = 2;
    EXPECT_EQ(Kinds(machine.Apply(SettingsCommand(otherTool))), std::vector<ActionKind>{ActionKind::EndTemporaryStroke});
    EXPECT_TRUE(machine.Apply(PointerAt(PointerMove, 30, 30)).empty());

    StateMachine selecting = MachineWith(Canvas(8));
    selecting.Apply(PointerAt(PointerPress, 10, 10));
    selecting.Apply(PointerAt(PointerRelease, 100, 100));
    // Tools 8 and 9 both select, but even a change between them drops the selection.
    selecting.Apply(SettingsCommand(Canvas(9)));
    EXPECT_FALSE(selecting.PointInSelection(50, 50)) << "another tool drops the selection";

    StateMachine disabled = MachineWith(Canvas(1, true));
    disabled.Apply(PointerAt(PointerPress, 10, 10));
    Settings off = Canvas(1, true);
    // Turning drawing off ends the running stroke like a change of tool, so no temporary ink is
    // left behind.
    off.DrawingEnabled = false;
    EXPECT_EQ(Kinds(disabled.Apply(SettingsCommand(off))), std::vector<ActionKind>{ActionKind::EndTemporaryStroke});
    EXPECT_TRUE(disabled.Apply(PointerAt(PointerPress, 10, 10)).empty()) << "no drawing while disabled";
    // The press just before this didn't bring the cursor back either; a disabled canvas shows
    // none.
    EXPECT_EQ(disabled.PreviewConstants(0).CursorMode, 0u);
    EXPECT_FALSE(disabled.CursorOrSelectionVisible(0));
}

TEST(DrawingToolStateMachine, ConstantsCarryTheToolAndCursor)
{
    Settings settings = Canvas(3);
    settings.ToolColor = 0x336699CCu;
    settings.ToolAlpha = 50.0;
    settings.ToolSize = 20.0;
    settings.CursorColor = 0xFF000080u;
    settings.CursorCustomSize = false;
    settings.ToolImagePath = L"/brush.png";
    StateMachine machine = MachineWith(settings);
    // The pressure of 2.0 is too high on purpose, and the last flag is off so that no cursor is
    // expected.
    const DrawConstants constants = machine.Constants(1, 2, 3, 4, 1, 2.0, true, false, 0);
    EXPECT_FLOAT_EQ(constants.CanvasWidth, 1920.0f);
    EXPECT_FLOAT_EQ(constants.ToolColor[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(constants.ToolColor[2], 0x99 / 255.0f);
    // The colour's own alpha and the tool alpha multiply: CC is 0.8, times 50 percent gives 0.4.
    // The cursor colour below keeps its alpha, as the tool alpha doesn't apply to it.
    EXPECT_FLOAT_EQ(constants.ToolColor[3], 0xCC / 255.0f * 0.5f);
    EXPECT_FLOAT_EQ(constants.CursorColor[0], 1.0f);
    EXPECT_FLOAT_EQ(constants.CursorColor[3], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(constants.StrokeSize, 20.0f) << "pressure is clamped to 1";
    EXPECT_FLOAT_EQ(constants.CursorSize, 20.0f) << "the tool size without a custom cursor size";
    EXPECT_EQ(constants.HasToolImage, 1u);
    EXPECT_EQ(constants.HasCursorImage, 0u);
    EXPECT_EQ(constants.Tool, 3u);
    EXPECT_EQ(constants.Mode, 1u);
    EXPECT_EQ(constants.Modifier, 1u);
    EXPECT_EQ(constants.CursorMode, 0u) << "not a preview";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN would pass through a plain std::clamp unchanged, since its comparisons are false. Here
    // the earlier point becomes -1, meaning none, and the current point and the stroke size become
    // 0.
    const DrawConstants odd = machine.Constants(nan, nan, nan, nan, 0, nan, false, false, 0);
    EXPECT_EQ(odd.PreviousX, -1.0f);
    EXPECT_EQ(odd.CurrentY, 0.0f);
    EXPECT_EQ(odd.StrokeSize, 0.0f);
}

TEST(DrawingToolStateMachine, TheCursorHidesAfterThePointerRests)
{
    Settings settings = Canvas(1);
    settings.CursorHide = true;
    settings.CursorHideSeconds = 0.5;
    StateMachine machine = MachineWith(settings);
    machine.Apply(PointerAt(PointerMove, 10, 10, 1'000'000'000));
    EXPECT_EQ(machine.PreviewConstants(1'400'000'000).CursorMode, 1u);
    EXPECT_TRUE(machine.CursorOrSelectionVisible(1'400'000'000));
    // The pointer rested from 1.0 s to 1.5 s, exactly the 0.5 s allowed, and the cursor is already
    // hidden at the limit.
    EXPECT_EQ(machine.PreviewConstants(1'500'000'000).CursorMode, 0u);
    EXPECT_FALSE(machine.CursorOrSelectionVisible(1'500'000'000));
    EXPECT_EQ(machine.PreviewConstants(0).CursorMode, 1u) << "without a time it never hides";
    EXPECT_TRUE(machine.CursorOrSelectionVisible(0));
    machine.Apply(PointerAt(PointerMove, 12, 10, 2'000'000'000));
    EXPECT_EQ(machine.PreviewConstants(2'100'000'000).CursorMode, 1u) << "the next event shows it again";
    // The rest is still counted from the last timed event at 2.0 s, so at 2.6 s it is 0.6 s and
    // the cursor is hidden, although the pointer moved.
    machine.Apply(PointerAt(PointerMove, 13, 10, 0));
    EXPECT_EQ(machine.PreviewConstants(2'600'000'000).CursorMode, 0u) << "an event without a time does not count";

    settings.CursorImagePath = L"/cursor.png";
    // With hiding switched off even a rest of almost nine seconds keeps the cursor; mode 2 is the
    // cursor drawn from an image.
    settings.CursorHide = false;
    StateMachine image = MachineWith(settings);
    image.Apply(PointerAt(PointerMove, 10, 10, 1));
    EXPECT_EQ(image.PreviewConstants(9'000'000'000).CursorMode, 2u);
    EXPECT_EQ(image.PreviewConstants(9'000'000'000).HasCursorImage, 1u);

    // ShowCursor wins over the image path that is still set.
    settings.ShowCursor = false;
    StateMachine hidden = MachineWith(settings);
    hidden.Apply(PointerAt(PointerMove, 10, 10, 1));
    EXPECT_EQ(hidden.PreviewConstants(2).CursorMode, 0u);
    EXPECT_FALSE(hidden.CursorOrSelectionVisible(2));
}

TEST(DrawingToolStateMachine, UndoHistoryIsBoundedByStepsAndMemory)
{
    const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t steps;
        std::uint32_t limit;
    } cases[] = {{1920, 1080, 50, 32}, {100, 100, 500, 128}, {8192, 8192, 10, 1},
                 {100, 100, 5, 5},     {8192, 4096, 10, 2},  {1, 1, 1, 1}};
    // The limit is the smallest of three: the requested steps, a ceiling of 128, and what fits the
    // memory budget. The expected values agree with a budget of 8192 x 8192 pixels, 67,108,864 in
    // all: at 1920 x 1080, or 2,073,600 pixels, 32 states fit, and at 8192 x 4096 only 2.
    for (const auto& c : cases)
    {
        Settings settings;
        settings.Width = c.width;
        settings.Height = c.height;
        settings.MaximumUndoSteps = c.steps;
        EXPECT_EQ(RetainedUndoLimit(settings), c.limit) << c.width << "x" << c.height << " at " << c.steps;
    }
}

} // namespace
