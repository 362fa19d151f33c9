// The image annotation editor surface: attachment and tool checks, the mapping from the
// host's view to image pixels, hit tests, the pointer gestures and the designer state
// they publish, and the store's surfaces on top of it.

#include "tools/src/MediaToolDocumentStore.h"
#include "tools/src/MediaToolJournalCodecs.h"
#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/image/PngWriter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;

using Orvex::Tests::DesignerText;
using Orvex::Tests::ReadFileBytes;

// Every designer update the surface hands the runtime, element by element.
struct Recorder
{
    // An owned copy of one element view. The texts are turned into std::wstring because the test
    // reads them after the callback has returned, when the caller's buffers may be gone.
    struct Element
    {
        std::wstring id;
        std::uint32_t kind = 0;
        double x = 0, y = 0, width = 0, height = 0, rotation = 0;
        OrvexRuntimeDesignerColor fill{};
        OrvexRuntimeDesignerColor stroke{};
        double strokeWidth = 0;
        bool dashed = false;
    };
    struct Update
    {
        std::wstring designerId;
        // The value 1 marks a removal of the designer's state, as the detach checks below expect.
        // Drawing updates carry another value.
        std::uint32_t operation = 0;
        double checkerSize = 0;
        std::vector<Element> elements;

        // Keeps the published order, so a comparison with an expected list also checks which
        // element comes before which.
        std::vector<std::wstring> Ids() const
        {
            std::vector<std::wstring> ids;
            for (const Element& element : elements)
            {
                ids.push_back(element.id);
            }
            return ids;
        }
        // Returns nullptr when the id was not published, which is how tests prove that a guide is
        // absent. The pointer leads into this update's vector, so it is good only as long as the
        // update stays in place.
        const Element* Find(const std::wstring& id) const
        {
            for (const Element& element : elements)
            {
                if (element.id == id)
                {
                    return &element;
                }
            }
            return nullptr;
        }
    };
    // Grows with each callback. A reference or pointer to an entry must not be used after the next
    // publish or clear, since either can move or destroy the entry.
    std::vector<Update> updates;

    // The callback captures this recorder by address, so the recorder must outlive whatever can
    // still call it. Calling this function several times gives separate call tables that write to
    // the same list, which lets an editor surface and an exporter be recorded in one sequence.
    ImageAnnotationRuntimeCalls Calls()
    {
        ImageAnnotationRuntimeCalls calls;
        calls.updateDesignerRenderState = [this](OrvexRuntimeHandle, const OrvexRuntimeDesignerRenderStateUpdateArgs* a)
        {
            Update update;
            update.designerId = DesignerText(a->designerId);
            update.operation = a->operation;
            update.checkerSize = a->checkerSize;
            // With a count of 0 the loop does not touch the element pointer, so an update without
            // elements may carry a null one.
            for (std::uint64_t index = 0; index < a->elementCount; ++index)
            {
                const OrvexRuntimeDesignerElementView& view = a->elements[index];
                // The values are matched to the members of Element by position, so both lists must
                // be changed together. Style 1 is recorded as dashed.
                update.elements.push_back(Element{DesignerText(view.elementId), view.kind, view.x, view.y, view.width,
                                                  view.height, view.rotation, view.fillColor, view.strokeColor,
                                                  view.strokeWidth, view.strokeStyle == 1});
            }
            updates.push_back(std::move(update));
            // A default status counts as success, which is why Render can answer Ok over this
            // recorder.
            return OrvexRuntimeStatus{};
        };
        return calls;
    }
};

// Uses one id for the layer, its name and its item, so a result can be compared with the same text
// whichever of them it reports. The corners are stored as given: tests pass reversed and
// zero-width boxes on purpose. Thickness stays at its default of 4, on which the expected
// selection frames depend.
ImageAnnotationLayer Layer(const std::wstring& id, ImageAnnotationKind kind, double x0, double y0, double x1, double y1)
{
    ImageAnnotationLayer layer;
    layer.Id = id;
    layer.Name = id;
    layer.Item.Id = id;
    layer.Item.Kind = kind;
    layer.Item.StartX = x0;
    layer.Item.StartY = y0;
    layer.Item.EndX = x1;
    layer.Item.EndY = y1;
    return layer;
}

// InputPath has to be filled in, because publishing a state with an empty one is refused. The
// document id matches the one that Attachment uses.
ImageAnnotationEditorRenderState State(std::uint32_t width, std::uint32_t height)
{
    ImageAnnotationEditorRenderState state;
    state.DocumentId = L"doc";
    state.InputPath = "/p/base.png";
    state.ImageWidth = width;
    state.ImageHeight = height;
    return state;
}

// Width and height are in pixels, and dividing them by the scale gives view units: 800 at scale 2
// is a view 400 units wide. The generation starts at 1 because 0 is refused.
ImageAnnotationEditorSurfaceAttach Attachment(std::uint32_t width, std::uint32_t height, double scale = 1.0,
                                              std::uint64_t generation = 1)
{
    ImageAnnotationEditorSurfaceAttach attach;
    attach.DocumentId = L"doc";
    attach.SurfaceId = L"view";
    attach.Width = width;
    attach.Height = height;
    attach.XScale = scale;
    attach.YScale = scale;
    attach.Generation = generation;
    return attach;
}

// The kinds used in these tests are 1 for press, 2 for move, 3 for release and 4 for cancel. A
// modifier value of 4, which is bit 2, turns snapping off. The default pointer id keeps press,
// moves and release in one gesture, since a different id does not continue it.
ImageAnnotationEditorPointerEvent Event(std::uint32_t kind, double x, double y, std::uint32_t modifiers = 0,
                                        std::uint64_t pointer = 1)
{
    ImageAnnotationEditorPointerEvent event;
    event.Kind = kind;
    event.Button = 1;
    event.PointerId = pointer;
    event.X = x;
    event.Y = y;
    event.Modifiers = modifiers;
    return event;
}

// A surface whose view units are image pixels: a 1000 x 1000 view over a 1000 x 1000 image.
class SurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = State(1000, 1000);
        // A failed attach ends the test here. A successful one publishes nothing by itself, so the
        // recorder is still empty when the test body starts.
        ASSERT_EQ(surface.Attach(Attachment(1000, 1000)).code, ToolStatusCode::Ok);
    }

    // Sends one event and fails the test if it is refused. The result is handed back but not
    // written into state, so after a finished move the layer in state is still at its old place
    // and the next gesture starts from there.
    ImageAnnotationEditorPointerResult Pointer(std::uint32_t kind, double x, double y, std::uint32_t modifiers = 0,
                                               std::uint64_t pointer = 1)
    {
        ImageAnnotationEditorPointerResult result;
        EXPECT_EQ(surface.HandlePointer(state, Event(kind, x, y, modifiers, pointer), result).code, ToolStatusCode::Ok);
        return result;
    }

    ImageAnnotationEditorToolState Tool(std::uint32_t kind)
    {
        ImageAnnotationEditorToolState tool;
        tool.Kind = kind;
        return tool;
    }

    // The order of these members matters. The surface is built from calls, and calls from the
    // recorder, so they must be declared in this sequence. Destruction runs the other way round,
    // which keeps the recorder alive until the surface is gone.
    Recorder recorder;
    ImageAnnotationRuntimeCalls calls = recorder.Calls();
    ImageAnnotationGpuSurface surface{OrvexRuntimeHandle{}, calls};
    ImageAnnotationEditorRenderState state;
};

TEST(ImageAnnotationSurfaceChecks, AttachResizeAndToolRefuseWhatCannotBeDrawnAndClampTheRest)
{
    Recorder recorder;
    const ImageAnnotationRuntimeCalls calls = recorder.Calls();
    ImageAnnotationGpuSurface surface(OrvexRuntimeHandle{}, calls);
    // Texts that name the GPU reach callers as the code's default sentence.
    const std::wstring invalidGeneration = L"Check the selected options and try again.";
    struct AttachCase
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*spoil)(ImageAnnotationEditorSurfaceAttach&);
    };
    const AttachCase refused[] = {
        {"generation 0", [](auto& a) { a.Generation = 0; }},
        {"blank surface id", [](auto& a) { a.SurfaceId = L" \t"; }},
        {"blank document id", [](auto& a) { a.DocumentId.clear(); }},
        {"scale 0", [](auto& a) { a.XScale = 0.0; }},
        {"scale NaN", [](auto& a) { a.YScale = std::nan(""); }},
        {"height 0", [](auto& a) { a.Height = 0; }},
    };
    for (const AttachCase& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Starts from a valid attachment each time, so a refusal is due to the one value that was
        // spoiled.
        ImageAnnotationEditorSurfaceAttach attach = Attachment(800, 600);
        c.spoil(attach);
        const ToolStatus status = surface.Attach(attach);
        EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
        EXPECT_EQ(status.message, invalidGeneration);
        // The surface stays unattached after a refusal: generation 0 is what an unattached surface
        // reports.
        EXPECT_EQ(surface.Generation(), 0u);
    }

    ASSERT_EQ(surface.Attach(Attachment(800, 600, 2.0, 7)).code, ToolStatusCode::Ok);
    // Generation 8 does not match the attached 7, so the call is refused although its sizes are
    // fine. The next call has the right generation and fails on its height of 0.
    EXPECT_EQ(surface.Resize(900, 700, 1.0, 1.0, true, 8).message, invalidGeneration);
    EXPECT_EQ(surface.Resize(800, 0, 1.0, 1.0, true, 7).code, ToolStatusCode::InvalidArgument);
    // Neither refused resize may leave a partial change: the size is still 800 x 600 and the scale
    // still 2.
    EXPECT_EQ(surface.Attachment().Width, 800u);
    EXPECT_EQ(surface.Attachment().Height, 600u);
    EXPECT_EQ(surface.Attachment().XScale, 2.0);
    // Resize is more lenient about scales than Attach. The negative X scale is replaced by 1 while
    // the valid 3 is kept, and the call succeeds.
    ASSERT_EQ(surface.Resize(640, 480, -2.0, 3.0, false, 7).code, ToolStatusCode::Ok);
    EXPECT_EQ(surface.Attachment().XScale, 1.0);
    EXPECT_EQ(surface.Attachment().YScale, 3.0);
    EXPECT_FALSE(surface.Attachment().Visible);
    EXPECT_TRUE(recorder.updates.empty()) << "attach and resize leave drawing to the store";

    ImageAnnotationEditorToolState tool;
    // Every number set here lies outside its range but is still usable, so it is brought to the
    // nearest limit: opacity 1.7 to 1, thickness 300 to 256, font size 0.5 to 1. A blank font name
    // gets the default family.
    tool.Kind = 2;
    tool.Opacity = 1.7;
    tool.Thickness = 300;
    tool.FontSize = 0.5;
    tool.FontFamily = L"   ";
    ASSERT_EQ(surface.SetTool(tool).code, ToolStatusCode::Ok);
    EXPECT_EQ(surface.Tool().Opacity, 1.0);
    EXPECT_EQ(surface.Tool().Thickness, 256.0);
    EXPECT_EQ(surface.Tool().FontSize, 1.0);
    EXPECT_EQ(surface.Tool().FontFamily, L"Segoe UI");
    // These values are refused, not clamped. The line between the two is narrow for the font size:
    // 0.5 is raised to 1, but 0 is an error.
    const std::vector<std::function<void(ImageAnnotationEditorToolState&)>> badTools = {
        [](auto& t) { t.FontSize = 0; },   [](auto& t) { t.FontWeight = 950; },   [](auto& t) { t.FontFlags = 8; },
        [](auto& t) { t.Thickness = -1; }, [](auto& t) { t.Opacity = INFINITY; },
    };
    for (const auto& spoil : badTools)
    {
        ImageAnnotationEditorToolState bad;
        spoil(bad);
        EXPECT_EQ(surface.SetTool(bad).message, L"Image editor tool state contains invalid dimensions or opacity.");
    }
    // The refused tools have not replaced the one that was accepted before them.
    EXPECT_EQ(surface.Tool().Kind, 2u);

    // Detaching removes the published state; the tool survives.
    surface.Detach();
    // Nothing had been published up to this point, so the single entry is the removal itself.
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_EQ(recorder.updates[0].designerId, L"view");
    EXPECT_EQ(recorder.updates[0].operation, 1u);
    EXPECT_EQ(surface.Generation(), 0u);
    EXPECT_EQ(surface.Tool().Kind, 2u);
    surface.Detach();
    EXPECT_EQ(recorder.updates.size(), 1u) << "a detached surface has nothing to remove";
}

TEST(ImageAnnotationSurfaceChecks, ViewPositionsMapOntoTheWholeImageAndStopAtItsBorder)
{
    Recorder recorder;
    const ImageAnnotationRuntimeCalls calls = recorder.Calls();
    ImageAnnotationGpuSurface surface(OrvexRuntimeHandle{}, calls);
    // A view 400 units wide at scale 2 (800 pixels) over a 1600 x 900 image.
    ASSERT_EQ(surface.Attach(Attachment(800, 450, 2.0)).code, ToolStatusCode::Ok);
    const ImageAnnotationEditorRenderState state = State(1600, 900);
    // The view is 800 / 2 = 400 units wide for 1600 image pixels, so one unit is 4 pixels: 100
    // becomes 400 and 200 becomes 800. Positions left of 0 or right of 400 stop at the image
    // border.
    const struct
    {
        double view;
        double image;
    } cases[] = {{100, 400}, {-5, 0}, {450, 1600}, {400, 1600}, {0, 0}, {200, 800}};
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(surface.SurfaceToImagePoint(state, c.view, 0).X, c.image) << c.view;
    }
    // The view is 450 / 2 = 225 units high for 900 pixels, again 4 per unit, so 112.5 becomes 450.
    EXPECT_DOUBLE_EQ(surface.SurfaceToImagePoint(state, 0, 112.5).Y, 450.0);
    // NaN ends at 0 instead of spreading into the image coordinates, where comparisons against
    // bounds would all be false.
    EXPECT_DOUBLE_EQ(surface.SurfaceToImagePoint(state, 0, std::nan("")).Y, 0.0);
}

TEST(ImageAnnotationSurfaceChecks, ItemBoundsFollowTheKindAndTextIsMeasuredFromItsSize)
{
    ImageAnnotationItem text;
    text.Kind = ImageAnnotationKind::Text;
    text.StartX = 10;
    text.StartY = 20;
    // Start and end are the same point on purpose. A box built from the corners would be empty, so
    // the size that is found can come only from the text and its font size.
    text.EndX = 10;
    text.EndY = 20;
    text.FontSize = 10;
    text.Text = L"ab";
    ImageAnnotationBounds bounds;
    ASSERT_TRUE(GetItemBounds(text, bounds));
    // By the width rule used below, two characters at size 10 would take 0.58 * 10 * 2 = 11.6. The
    // result is 48 because a short text gets a minimum width, which keeps it easy to hit.
    EXPECT_DOUBLE_EQ(bounds.Right - bounds.Left, 48.0);
    EXPECT_DOUBLE_EQ(bounds.Bottom - bounds.Top, 18.0);
    text.FontSize = 40;
    text.Text = L"abcd";
    ASSERT_TRUE(GetItemBounds(text, bounds));
    // Here the text is wide enough for the rule to show: 0.58 * 40 * 4 = 92.8 to the right of the
    // start at 10.
    EXPECT_DOUBLE_EQ(bounds.Right, 10 + 0.58 * 40 * 4);
    EXPECT_DOUBLE_EQ(bounds.Bottom, 20 + 50.0);

    ImageAnnotationItem pencil;
    pencil.Kind = ImageAnnotationKind::Pencil;
    // A stroke without points has no extent, and this is reported by the return value. Callers
    // must test it before they read the bounds.
    EXPECT_FALSE(GetItemBounds(pencil, bounds));
    pencil.Points = {{5, 9}, {-3, 4}, {8, 1}};
    ASSERT_TRUE(GetItemBounds(pencil, bounds));
    // The box spans the smallest and largest coordinate over all points, in whatever order they
    // were drawn: x runs from -3 to 8 and y from 1 to 9.
    EXPECT_EQ(bounds.Left, -3);
    EXPECT_EQ(bounds.Top, 1);
    EXPECT_EQ(bounds.Right, 8);
    EXPECT_EQ(bounds.Bottom, 9);

    // Zero width is enough for a box to have no bounds, even though it is 80 high. Such a layer
    // can still be clicked, as the hit tests show.
    const ImageAnnotationLayer flat = Layer(L"flat", ImageAnnotationKind::Highlight, 50, 10, 50, 90);
    EXPECT_FALSE(GetItemBounds(flat.Item, bounds));
    // The corners are sorted, so an item drawn from bottom right to top left yields the same kind
    // of box as any other.
    const ImageAnnotationLayer reversed = Layer(L"r", ImageAnnotationKind::Highlight, 90, 80, 10, 20);
    ASSERT_TRUE(GetItemBounds(reversed.Item, bounds));
    EXPECT_EQ(bounds.Left, 10);
    EXPECT_EQ(bounds.Bottom, 80);
}

TEST_F(SurfaceTest, HitTestsFindTheTopmostLayerAndTheSelectedLayersHandles)
{
    // Bottom to top: a box, a flat highlight, an arrow, a locked and a hidden box above all.
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 300, 300),
                    Layer(L"flat", ImageAnnotationKind::Highlight, 500, 100, 500, 300),
                    Layer(L"arrow", ImageAnnotationKind::Arrow, 600, 600, 800, 600),
                    Layer(L"locked", ImageAnnotationKind::Highlight, 0, 0, 1000, 1000),
                    Layer(L"hidden", ImageAnnotationKind::Highlight, 0, 0, 1000, 1000)};
    // Both top layers cover the whole image. If either took part in hit tests, no point in the
    // table could reach the layers below.
    state.Layers[3].Locked = true;
    state.Layers[4].Visible = false;
    // A hit is allowed 10 pixels outside the shape: 310 still finds the box and 310.5 does not.
    // The same reach makes the flat highlight and the thin arrow clickable, including 10 pixels
    // past the arrow's tip. At (950, 950) there is nothing but the locked and the hidden layer, so
    // the answer is empty.
    const struct
    {
        double x, y;
        const wchar_t* layer;
    } layers[] = {
        {200, 200, L"box"},   {300 + 10, 200, L"box"}, {300 + 10.5, 200, L""}, {509, 200, L"flat"}, {511, 200, L""},
        {700, 610, L"arrow"}, {810, 600, L"arrow"},    {700, 611, L""},        {950, 950, L""},
    };
    for (const auto& c : layers)
    {
        EXPECT_EQ(surface.HitTestLayer(state, {c.x, c.y}), c.layer) << c.x << ", " << c.y;
    }

    // The box's selection frame is 8 pixels outside it (thickness 4 + 4): 92 .. 308.
    const struct
    {
        // Handles are numbered row by row: 1 to 3 along the top, 4 and 5 at the sides, 6 to 8
        // along the bottom. Handle 9 is the rotation knob, 24 above the frame at 92 - 24 = 68. The
        // value 0 means no handle, as at 99.5, which is 7.5 beside the corner, or at 60, which is
        // 8 above the knob.
        double x, y;
        std::uint32_t handle;
    } handles[] = {
        {92, 92, 1},   {200, 92, 2},  {308, 92, 3}, {92, 200, 4},  {308, 200, 5}, {92, 308, 6},
        {200, 308, 7}, {308, 308, 8}, {200, 68, 9}, {200, 200, 0}, {99.5, 92, 0}, {200, 60, 0},
    };
    for (const auto& c : handles)
    {
        EXPECT_EQ(surface.HitTestSelectedHandle(state, {c.x, c.y}, L"box"), c.handle) << c.x << ", " << c.y;
    }
    EXPECT_EQ(surface.HitTestSelectedHandle(state, {92, 92}, L"locked"), 0u);
    EXPECT_EQ(surface.HitTestSelectedHandle(state, {92, 92}, L""), 0u);
    EXPECT_EQ(surface.HitTestSelectedHandle(state, {500, 92}, L"flat"), 0u) << "flat bounds have no handles";

    // On a box smaller than the handles, the lowest handle number wins.
    state.Layers = {Layer(L"tiny", ImageAnnotationKind::Highlight, 100, 100, 102, 102)};
    // With thickness 0 the frame is 4 pixels outside the box, from 96 to 106. The tested point is
    // 5 pixels from every corner in both directions, so several handles cover it at once.
    state.Layers[0].Item.Thickness = 0;
    EXPECT_EQ(surface.HitTestSelectedHandle(state, {101, 101}, L"tiny"), 1u);

    // Feedback: a handle's cursor, a layer's move cursor, nothing, and the crosshair of a tool.
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 300, 300)};
    state.SelectedLayerId = L"box";
    // The answers for the handles follow the direction of the drag: 2 for left and right, 3 for up
    // and down, 4 and 5 for the two diagonals, 6 for rotating. Over the layer itself the answer is
    // 1, and over nothing it is 0.
    EXPECT_EQ(surface.PointerFeedback(state, 308, 200), 2u);
    EXPECT_EQ(surface.PointerFeedback(state, 200, 92), 3u);
    EXPECT_EQ(surface.PointerFeedback(state, 308, 308), 4u);
    EXPECT_EQ(surface.PointerFeedback(state, 92, 308), 5u);
    EXPECT_EQ(surface.PointerFeedback(state, 200, 68), 6u);
    EXPECT_EQ(surface.PointerFeedback(state, 200, 200), 1u);
    EXPECT_EQ(surface.PointerFeedback(state, 600, 600), 0u);
    ASSERT_EQ(surface.SetTool(Tool(3)).code, ToolStatusCode::Ok);
    // With a drawing tool the low byte is 7 and the tool kind sits in the next byte: 7 + 3 * 256 =
    // 775. It replaces the layer feedback, since this same point gave 1 a moment ago.
    EXPECT_EQ(surface.PointerFeedback(state, 200, 200), 7u | 3u * 256u);
}

TEST_F(SurfaceTest, DrawingToolsCommitFinishedItemsAndDropTheRest)
{
    struct Case
    {
        const char* name;
        std::uint32_t tool;
        std::wstring text;
        double dx, dy;
        bool committed;
    };
    // An extent of 3 pixels in one direction is enough to keep an item, while 2 x 2 counts as an
    // accidental click and is dropped. A pencil needs some movement. Text is placed without any
    // drag, and blank text is replaced by the word "Text".
    const Case cases[] = {
        {"highlight 2 x 2", 2, L"", 2, 2, false},  {"highlight 3 x 0", 2, L"", 3, 0, true},
        {"arrow 0 x 3", 3, L"", 0, 3, true},       {"pencil without movement", 1, L"", 0, 0, false},
        {"text at once", 4, L"Hello", 0, 0, true}, {"blank text becomes Text", 4, L"  ", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageAnnotationEditorToolState tool = Tool(c.tool);
        tool.Text = c.text;
        tool.Color = 0xFF112233u;
        // The tool has to be set again for each case, because a committed item switches the
        // surface back to tool 0.
        ASSERT_EQ(surface.SetTool(tool).code, ToolStatusCode::Ok);
        // Clearing here makes the update counts below refer to one case alone.
        recorder.updates.clear();
        EXPECT_TRUE(Pointer(1, 100, 100).Handled);
        // The press already draws the first draft.
        ASSERT_EQ(recorder.updates.size(), 1u);
        const ImageAnnotationEditorPointerResult released = Pointer(3, 100 + c.dx, 100 + c.dy);
        EXPECT_EQ(surface.Interaction().Mode, 0u);
        EXPECT_EQ(released.CreatedAnnotation.has_value(), c.committed);
        if (c.committed)
        {
            const ImageAnnotationItem& item = *released.CreatedAnnotation;
            // For the drawing tools, the tool number is the same as the numeric value of the
            // annotation kind it creates. Renumbering one of them would break the other.
            EXPECT_EQ(static_cast<std::uint32_t>(item.Kind), c.tool);
            EXPECT_EQ(item.Color, 0xFF112233u);
            EXPECT_EQ(item.StartX, 100.0);
            EXPECT_EQ(item.EndX, 100.0 + c.dx);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The remainder of the id changes from run to run and cannot be compared.
            EXPECT_EQ(item.Id.rfind(L"annotation_", 0), 0u) << "a random identifier";
            EXPECT_EQ(released.SelectedLayerId, item.Id);
            EXPECT_TRUE(released.SelectionChanged);
            if (c.tool == 4)
            {
                EXPECT_EQ(item.Text, IsBlank(c.text) ? L"Text" : c.text);
            }
            // Committing leaves drawing to the store, and falls back to the selection tool.
            EXPECT_EQ(recorder.updates.size(), 1u);
            EXPECT_EQ(surface.Tool().Kind, 0u);
            EXPECT_EQ(surface.PointerFeedback(state, 500, 500), 0u);
        }
        else
        {
            EXPECT_EQ(recorder.updates.size(), 2u) << "a dropped item is drawn away";
            // A dropped item leaves the tool selected, so the user can try again straight away.
            EXPECT_EQ(surface.Tool().Kind, c.tool);
        }
    }

    // A pencil collects every position; the draft is drawn while the stroke runs.
    ASSERT_EQ(surface.SetTool(Tool(1)).code, ToolStatusCode::Ok);
    Pointer(1, 10, 10);
    Pointer(2, 20, 10);
    Pointer(2, 7, 7, 0, 99); // another pointer does not continue the stroke
    const std::vector<std::wstring> ids = recorder.updates.back().Ids();
    // The state has no layers, so the unfinished stroke is the one element that is drawn. It
    // carries a draft id until the release gives it a random one.
    EXPECT_EQ(ids, std::vector<std::wstring>{L"draft_pencil_1"});
    const ImageAnnotationEditorPointerResult stroke = Pointer(3, 20, 30);
    ASSERT_TRUE(stroke.CreatedAnnotation.has_value());
    // The points are the press, one move and the release: the release position is added to the
    // stroke as well. The foreign pointer's (7, 7) is not among them.
    ASSERT_EQ(stroke.CreatedAnnotation->Points.size(), 3u);
    EXPECT_EQ(stroke.CreatedAnnotation->Points[2].Y, 30.0);
}

TEST_F(SurfaceTest, SelectionGesturesMoveResizeAndRotateFromTheItemAtPress)
{
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 300, 300),
                    Layer(L"other", ImageAnnotationKind::Highlight, 700, 700, 800, 760)};

    // A click selects without an update.
    ImageAnnotationEditorPointerResult pressed = Pointer(1, 200, 200);
    EXPECT_TRUE(pressed.SelectionChanged);
    EXPECT_EQ(pressed.SelectedLayerId, L"box");
    // The modes seen in this test are 0 for idle, 2 for moving, 3 for resizing and 4 for rotating.
    EXPECT_EQ(surface.Interaction().Mode, 2u);
    // A shift of 0.2 is too small to count as a drag. Without that tolerance, a plain click would
    // store a slightly moved layer. The selection was reported by the press, so the release does
    // not report it again.
    const ImageAnnotationEditorPointerResult click = Pointer(3, 200.2, 200);
    EXPECT_FALSE(click.UpdatedAnnotation.has_value());
    EXPECT_FALSE(click.SelectionChanged);
    EXPECT_EQ(surface.Interaction().Mode, 0u);

    // Empty space clears the selection.
    pressed = Pointer(1, 500, 40);
    EXPECT_TRUE(pressed.SelectionChanged);
    EXPECT_TRUE(pressed.SelectedLayerId.empty());
    // A press on empty space starts no gesture, so the release that follows finds nothing to
    // finish.
    EXPECT_EQ(surface.Interaction().Mode, 0u);
    EXPECT_TRUE(Pointer(3, 510, 40).SelectedLayerId.empty());

    // A move of 40 lands at 140 .. 340; a foreign pointer's move is ignored and not drawn.
    Pointer(1, 200, 200);
    // Modifier 4 switches snapping off, which keeps the expected numbers exact: 100 + 40 = 140 and
    // 300 + 30 = 330.
    Pointer(2, 240, 230, 4);
    // The count is taken before the foreign pointer's event, so a redraw caused by that event
    // would show up.
    const std::size_t drawn = recorder.updates.size();
    Pointer(2, 900, 900, 4, 2);
    EXPECT_EQ(recorder.updates.size(), drawn);
    EXPECT_EQ(surface.Interaction().PreviewItem.StartX, 140.0);
    const ImageAnnotationEditorPointerResult moved = Pointer(3, 240, 230, 4);
    ASSERT_TRUE(moved.UpdatedAnnotation.has_value());
    EXPECT_EQ(moved.UpdatedAnnotation->Id, L"box");
    EXPECT_EQ(moved.UpdatedAnnotation->StartX, 140.0);
    EXPECT_EQ(moved.UpdatedAnnotation->EndY, 330.0);
    EXPECT_EQ(moved.SelectedLayerId, L"box");

    // Handle 8 dragged up and left past the top left corner: the box flips onto it.
    state.SelectedLayerId = L"box";
    // The layer in state was not changed by the move above, so its frame still ends at 308 and
    // handle 8 is found there.
    pressed = Pointer(1, 308, 308);
    EXPECT_EQ(surface.Interaction().Mode, 3u);
    EXPECT_EQ(surface.Interaction().Handle, 8u);
    // The drag takes the right edge to 300 - 250 = 50 and the bottom to 300 - 230 = 70. Both pass
    // the fixed corner at 100, so the sorted result runs from 50 to 100 across and from 70 to 100
    // down.
    const ImageAnnotationEditorPointerResult resized = Pointer(3, 308 - 250, 308 - 230, 4);
    ASSERT_TRUE(resized.UpdatedAnnotation.has_value());
    EXPECT_EQ(resized.UpdatedAnnotation->StartX, 50.0);
    EXPECT_EQ(resized.UpdatedAnnotation->StartY, 70.0);
    EXPECT_EQ(resized.UpdatedAnnotation->EndX, 100.0);
    EXPECT_EQ(resized.UpdatedAnnotation->EndY, 100.0);

    // Rotating from 170 degrees by a further 20 wraps to -170.
    state.Layers[0].Item.Rotation = 170;
    // The knob is pressed straight above the centre although the layer is already turned by 170
    // degrees: the handles do not turn with the layer.
    pressed = Pointer(1, 200, 68); // the rotation handle, straight above the centre (-90)
    ASSERT_EQ(surface.Interaction().Mode, 4u);
    // The release is at -70 degrees around the centre (200, 200), 20 further than the press at
    // -90. Only the angle matters: the pointer is now 100 away from the centre and was 132 away at
    // the press. 170 + 20 = 190 is stored as 190 - 360 = -170.
    const double radians = (-90.0 + 20.0) * 3.14159265358979323846 / 180.0;
    const ImageAnnotationEditorPointerResult rotated =
        Pointer(3, 200 + 100 * std::cos(radians), 200 + 100 * std::sin(radians));
    ASSERT_TRUE(rotated.UpdatedAnnotation.has_value());
    EXPECT_NEAR(rotated.UpdatedAnnotation->Rotation, -170.0, 1e-9);
    EXPECT_EQ(rotated.UpdatedAnnotation->StartX, 100.0) << "rotation keeps the geometry";

    // A text resized to a box 6 pixels high keeps a font size of 10.
    ImageAnnotationLayer text = Layer(L"text", ImageAnnotationKind::Text, 400, 400, 400, 400);
    text.Item.Text = L"Hi";
    text.Item.FontSize = 40;
    state.Layers = {text};
    state.SelectedLayerId = L"text";
    ImageAnnotationBounds bounds;
    ASSERT_TRUE(GetItemBounds(text.Item, bounds));
    // Handle 7 is the middle of the bottom edge, 8 pixels below the measured text box. The box has
    // to be measured first, because start and end of this text are the same point.
    Pointer(1, (bounds.Left + bounds.Right) / 2, bounds.Bottom + 8);
    ASSERT_EQ(surface.Interaction().Handle, 7u);
    // The pointer keeps its distance of 8 from the edge, so the bottom edge ends 6 below the top.
    const ImageAnnotationEditorPointerResult flattened =
        Pointer(3, (bounds.Left + bounds.Right) / 2, bounds.Top + 6 + 8, 4);
    ASSERT_TRUE(flattened.UpdatedAnnotation.has_value());
    EXPECT_EQ(flattened.UpdatedAnnotation->FontSize, 10.0);
    // The lower limit on the font size does not push the box back out: the item keeps the 6 pixel
    // height while its font stays at 10.
    EXPECT_EQ(flattened.UpdatedAnnotation->EndY, bounds.Top + 6);
}

TEST_F(SurfaceTest, MovesSnapToTheImageAndOtherLayersUnlessTheModifierSaysNo)
{
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 200, 150),
                    Layer(L"guide", ImageAnnotationKind::Highlight, 700, 900, 760, 960)};
    // Dragging the box right by 396 puts its left edge at 496, 4 from the centre line.
    Pointer(1, 150, 120);
    Pointer(2, 546, 120);
    const ImageAnnotationGpuSurface::InteractionState& gesture = surface.Interaction();
    EXPECT_TRUE(gesture.SnapXActive);
    EXPECT_EQ(gesture.SnapX, 500.0);
    // The preview itself is moved onto the guide, from 496 to 500. Releasing here would store the
    // snapped position, not the one under the pointer.
    EXPECT_EQ(gesture.PreviewItem.StartX, 500.0);
    const Recorder::Element* guide = recorder.updates.back().Find(L"snap_vertical");
    ASSERT_NE(guide, nullptr);
    // The line's length is held in its width, so x is half a length away from the guide's
    // position. Its centre is the value that can be compared with 500.
    EXPECT_NEAR(guide->x + guide->width / 2, 500.0, 1e-9);
    EXPECT_NEAR(guide->width, 1000.0, 1e-9);
    EXPECT_EQ(recorder.updates.back().Find(L"snap_horizontal"), nullptr);

    // With bit 2 held: no snap and no guide.
    Pointer(2, 546, 120, 4);
    EXPECT_FALSE(surface.Interaction().SnapXActive);
    // The same pointer position now gives 100 + 396 = 496. Snapping is decided anew for each move,
    // so pressing the modifier in the middle of a drag takes effect at once.
    EXPECT_EQ(surface.Interaction().PreviewItem.StartX, 496.0);
    EXPECT_EQ(recorder.updates.back().Find(L"snap_vertical"), nullptr);

    // The other layer's right edge (760) pulls the box's right edge from 4 away; a guide
    // exactly 6 away does not.
    Pointer(2, 150 + 556, 120);
    // A shift of 556 puts the box at 656 to 756, with its right edge 4 short of 760. The right
    // edge can therefore snap as well as the left one.
    EXPECT_EQ(surface.Interaction().SnapX, 760.0);
    EXPECT_EQ(surface.Interaction().PreviewItem.EndX, 760.0);
    // The shift of 520 counts from the press and not from the last preview. The snap at 760 before
    // it leaves no trace, and the box is released at 100 + 520 = 620.
    Pointer(2, 150 + 520, 120);
    EXPECT_FALSE(surface.Interaction().SnapXActive);
    const ImageAnnotationEditorPointerResult released = Pointer(3, 150 + 520, 120);
    ASSERT_TRUE(released.UpdatedAnnotation.has_value());
    EXPECT_EQ(released.UpdatedAnnotation->StartX, 620.0);

    // Two guides equally near: the image's own guides come first.
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 200, 150),
                    Layer(L"twin", ImageAnnotationKind::Highlight, 504, 900, 640, 960)};
    Pointer(1, 150, 120);
    Pointer(2, 552, 120); // left edge at 502: 2 from 500 and from 504
    // The order in which guides are compared decides a tie, so changing that order would change
    // where this drag ends.
    EXPECT_EQ(surface.Interaction().SnapX, 500.0);
}

TEST_F(SurfaceTest, TheRenderStateCarriesBlendsPreviewSelectionAndScales)
{
    // A 1000 x 500 surface over a 2000 x 2000 image.
    state = State(2000, 2000);
    // The surface was attached in SetUp, so this second attach replaces a live one. Its scales
    // differ: 1000 / 2000 = 0.5 across and 500 / 2000 = 0.25 down.
    ASSERT_EQ(surface.Attach(Attachment(1000, 500)).code, ToolStatusCode::Ok);
    ASSERT_EQ(recorder.updates.size(), 1u) << "attaching again removes the earlier state";
    recorder.updates.clear();
    ImageAnnotationLayer highlight = Layer(L"hl", ImageAnnotationKind::Highlight, 100, 100, 500, 300);
    highlight.Item.Opacity = 0.5;
    highlight.Opacity = 0.5;
    highlight.Item.Color = 0xFF336699u;
    ImageAnnotationLayer hidden = Layer(L"hidden", ImageAnnotationKind::Highlight, 0, 0, 50, 50);
    hidden.Visible = false;
    ImageAnnotationLayer locked = Layer(L"locked", ImageAnnotationKind::Highlight, 600, 600, 700, 700);
    locked.Locked = true;
    state.Layers = {highlight, hidden, locked};
    state.SelectedLayerId = L"hl";
    ASSERT_EQ(surface.Render(state).code, ToolStatusCode::Ok);
    ASSERT_EQ(recorder.updates.size(), 1u);
    const Recorder::Update& update = recorder.updates[0];
    EXPECT_EQ(update.designerId, L"view");
    EXPECT_EQ(update.checkerSize, 18.0);
    // Layers come first and the selection parts after them, so the selection is drawn on top. The
    // hidden layer is left out, but the locked one is still drawn. The handle ids count from 0 to
    // 7 while the hit test answers 1 to 8, so "selection_handle_7" is handle 8.
    EXPECT_EQ(update.Ids(),
              (std::vector<std::wstring>{L"hl", L"locked", L"selection_outline", L"selection_handle_0",
                                         L"selection_handle_1", L"selection_handle_2", L"selection_handle_3",
                                         L"selection_handle_4", L"selection_handle_5", L"selection_handle_6",
                                         L"selection_handle_7", L"selection_rotate_line", L"selection_rotate_handle"}));
    const Recorder::Element& hl = update.elements[0];
    // The opacities of item and layer are multiplied: 0.5 * 0.5 = 0.25.
    EXPECT_DOUBLE_EQ(hl.fill.alpha, 0.25);
    EXPECT_DOUBLE_EQ(hl.stroke.alpha, 0.5);
    // A highlight's border is drawn at one and a half times its thickness, here 6.
    EXPECT_DOUBLE_EQ(hl.strokeWidth, 4.0 * 1.5);
    const Recorder::Element& outline = *update.Find(L"selection_outline");
    // Line widths use the smaller of the two scales: 8 image pixels at 0.25 are 2 view units.
    EXPECT_DOUBLE_EQ(outline.strokeWidth, 8.0);
    EXPECT_TRUE(outline.dashed);
    // The frame keeps its distance of 8 in image pixels, whatever the scale: it starts at 100 - 8
    // = 92 and is 400 + 16 = 416 wide.
    EXPECT_EQ(outline.x, 92.0);
    EXPECT_EQ(outline.width, 416.0);
    EXPECT_DOUBLE_EQ(outline.fill.alpha, 0.0);
    EXPECT_DOUBLE_EQ(outline.stroke.blue, 0.96);
    // Handles are 8 view units: 16 image pixels across, 32 down on this surface.
    const Recorder::Element& corner = *update.Find(L"selection_handle_7");
    EXPECT_DOUBLE_EQ(corner.width, 16.0);
    EXPECT_DOUBLE_EQ(corner.height, 32.0);
    // The handle is centred on the frame's corner at (508, 308), so its size can change without
    // shifting the place where it is grabbed.
    EXPECT_DOUBLE_EQ(corner.x + corner.width / 2, 508.0);
    EXPECT_DOUBLE_EQ(corner.y + corner.height / 2, 308.0);
    const Recorder::Element& knob = *update.Find(L"selection_rotate_handle");
    EXPECT_EQ(knob.kind, 2u);
    // The distance of 24 is in view units and is divided by the smaller scale: 24 / 0.25 = 96
    // image pixels. The knob's centre is therefore at -4, above the image.
    EXPECT_DOUBLE_EQ(knob.y + knob.height / 2, 92.0 - 24.0 * 4.0);
    const Recorder::Element& line = *update.Find(L"selection_rotate_line");
    EXPECT_DOUBLE_EQ(line.height, 1.5 / 0.25);
    // As with the snap guides, the length of the line is its width and its thickness is its
    // height.
    EXPECT_DOUBLE_EQ(line.width, 96.0);

    // At scale 2 the checkerboard cells double; a hidden selection has no frame.
    ASSERT_EQ(surface.Resize(1000, 500, 2.0, 2.0, true, 1).code, ToolStatusCode::Ok);
    state.SelectedLayerId = L"hidden";
    ASSERT_EQ(surface.Render(state).code, ToolStatusCode::Ok);
    // The cell size follows the display scale: 18 * 2 = 36.
    EXPECT_EQ(recorder.updates.back().checkerSize, 36.0);
    EXPECT_EQ(recorder.updates.back().Ids(), (std::vector<std::wstring>{L"hl", L"locked"}));

    // An invisible surface draws nothing; an image-less state is refused.
    ASSERT_EQ(surface.Resize(1000, 500, 2.0, 2.0, false, 1).code, ToolStatusCode::Ok);
    // The count is remembered because the invisible surface still answers Ok. Only an unchanged
    // number of updates shows that nothing was drawn.
    const std::size_t published = recorder.updates.size();
    EXPECT_EQ(surface.Render(state).code, ToolStatusCode::Ok);
    EXPECT_EQ(recorder.updates.size(), published);
    state.InputPath.clear();
    // This call brings its own id, size, scale and visibility, so the check does not depend on the
    // attached surface, which is invisible by now.
    EXPECT_EQ(surface.PublishRenderState(state, L"x", 10, 10, 1, 1, true).message,
              L"Image editor render requires a loaded image state.");
    state.InputPath = "/p/base.png";
    EXPECT_EQ(surface.PublishRenderState(state, L"", 10, 10, 1, 1, true).message,
              L"Image editor render surface is invalid.");
}

TEST_F(SurfaceTest, AMoveIsDrawnFromItsPreviewAndAnExportLeavesTheGestureOut)
{
    state.Layers = {Layer(L"box", ImageAnnotationKind::Highlight, 100, 100, 300, 300)};
    state.SelectedLayerId = L"box";
    Pointer(1, 200, 200);
    Pointer(2, 260, 200, 4);
    // This is a reference into the recorder's list, so it may be read only until the next event or
    // clear.
    const Recorder::Update& live = recorder.updates.back();
    EXPECT_EQ(live.elements[0].x, 160.0) << "the layer follows the pointer";
    // The frame is built around the moved preview: 160 - 8 = 152.
    EXPECT_EQ(live.Find(L"selection_outline")->x, 152.0);

    ImageAnnotationRuntimeCalls exporting = recorder.Calls();
    // Reports success without writing a file, so the test needs no real output path. The exporter
    // still records into the same list as the editor surface.
    exporting.exportDesignerImage = [](OrvexRuntimeHandle, const OrvexRuntimeDesignerImageExportArgs*)
    { return OrvexRuntimeStatus{}; };
    ImageAnnotationGpuSurface exporter(OrvexRuntimeHandle{}, exporting);
    recorder.updates.clear();
    // The export publishes with its own surface: the stored layer, no overlays.
    ASSERT_EQ(exporter.Export(state, "/tmp/never-written.png").code, ToolStatusCode::Ok);
    // An export publishes its state, has the image written and then removes the state again.
    // Without the removal, its designer entry would stay behind in the runtime.
    ASSERT_EQ(recorder.updates.size(), 2u);
    EXPECT_EQ(recorder.updates[0].Ids(), std::vector<std::wstring>{L"box"});
    // The export reads the layer from state, where it is still at 100. The running drag to 160
    // exists only in the other surface's preview.
    EXPECT_EQ(recorder.updates[0].elements[0].x, 100.0);
    EXPECT_EQ(recorder.updates[1].operation, 1u);
    // The export has an id of its own, made from the document id, so it does not overwrite what
    // the editor shows under "view".
    EXPECT_EQ(recorder.updates[1].designerId, L"image-annotation-export:doc");

    // Cancel ends the gesture and draws the stored layer again.
    const ImageAnnotationEditorPointerResult canceled = Pointer(4, 0, 0);
    EXPECT_TRUE(canceled.Handled);
    EXPECT_EQ(surface.Interaction().Mode, 0u);
    // The layer is back at 100, although the cancel event carried the position (0, 0): the
    // coordinates of a cancel are not applied.
    EXPECT_EQ(recorder.updates.back().elements[0].x, 100.0);
}

// The store's surfaces over a real runtime (its remembered layer settings) with the
// designer calls recorded.
class EditorSurfacesTest : public Orvex::Tests::ToolsStoreTest
{
protected:
    void SetUp() override
    {
        ToolsStoreTest::SetUp();
        ASSERT_NE(store, nullptr);
        ImageAnnotationRuntimeCalls calls;
        calls.updateDesignerRenderState = recorder.Calls().updateDesignerRenderState;
        store->SetImageAnnotationRuntimeCalls(calls);

        const fs::path picture = media.Path() / "base.png";
        // Four bytes per pixel, hence the row length of 4000. The picture has the same size as the
        // attached surfaces, so view units and image pixels are the same numbers in these tests.
        std::vector<std::byte> pixels(1000u * 1000u * 4u, std::byte{0x80});
        ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(picture, pixels, 1000, 1000, 4000).succeeded);
        MediaToolDocumentSnapshot out;
        ASSERT_EQ(store->OpenImageAnnotationDocument(picture, out).code, ToolStatusCode::Ok);
        // The store chooses the id when it opens the picture, so the helpers below must use this
        // one instead of a fixed text.
        document = out.Id;
    }

    ToolStatus Attach(const std::wstring& surfaceId, std::uint64_t generation = 1)
    {
        ImageAnnotationEditorSurfaceAttach attach = Attachment(1000, 1000, 1.0, generation);
        attach.DocumentId = document;
        attach.SurfaceId = surfaceId;
        return store->AttachImageAnnotationEditorSurface(attach);
    }

    // Sends modifier 4 with each event, so no drag in these tests snaps to a guide. The feedback
    // pointer is optional, and the store does not write to it when the surface is unknown.
    ToolStatus Pointer(const std::wstring& surfaceId, std::uint32_t kind, double x, double y,
                       std::uint32_t* feedback = nullptr)
    {
        ImageAnnotationEditorPointerEvent event = Event(kind, x, y, 4);
        event.FeedbackOut = feedback;
        return store->HandleImageAnnotationEditorPointer(surfaceId, event);
    }

    // Takes a fresh copy from the store on each call, so a result kept from an earlier call does
    // not follow later edits. The selection is handed out only on request.
    std::vector<ImageAnnotationLayerSnapshot> Layers(std::wstring* selected = nullptr)
    {
        std::vector<ImageAnnotationLayerSnapshot> layers;
        std::wstring selection;
        std::uint64_t revision = 0;
        std::wstring text;
        EXPECT_EQ(store->SnapshotImageAnnotationLayers(document, layers, selection, revision, text).code,
                  ToolStatusCode::Ok);
        if (selected != nullptr)
        {
            *selected = selection;
        }
        return layers;
    }

    MediaToolDocumentSnapshot Document()
    {
        // Looks the document up again on each call, because the status texts inside a snapshot are
        // those of the moment it was taken.
        for (MediaToolDocumentSnapshot& snapshot : store->Snapshot())
        {
            if (snapshot.Id == document)
            {
                return snapshot;
            }
        }
        // Marks the test as failed but still returns an empty snapshot, so the caller's next
        // comparison runs without a valid document behind it.
        ADD_FAILURE() << "no document";
        return {};
    }

    // The designer ids published since the last call.
    std::vector<std::wstring> Published()
    {
        std::vector<std::wstring> ids;
        for (const Recorder::Update& update : recorder.updates)
        {
            ids.push_back(update.designerId + (update.operation == 1 ? L" cleared" : L""));
        }
        // Emptying the record makes this call a divider as well: tests call it and ignore the
        // result to drop what was published before the step they want to watch.
        recorder.updates.clear();
        return ids;
    }

    Recorder recorder;
    std::wstring document;
};

TEST_F(EditorSurfacesTest, AnAnnotationDrawnOnOneSurfaceBecomesALayerShownOnBoth)
{
    ASSERT_EQ(Attach(L"left").code, ToolStatusCode::Ok);
    ASSERT_EQ(Attach(L"right").code, ToolStatusCode::Ok);
    // Unlike the bare surface, the store draws a surface as soon as it is attached.
    EXPECT_EQ(Published(), (std::vector<std::wstring>{L"left", L"right"}));

    ImageAnnotationEditorToolState tool;
    tool.Kind = 2;
    // The tool is set for the document, not for one surface, so both views receive it.
    ASSERT_EQ(store->SetImageAnnotationEditorTool(document, tool).code, ToolStatusCode::Ok);
    // A value that no feedback in this test produces, so the comparison also proves that the store
    // wrote to it.
    std::uint32_t feedback = 99;
    ASSERT_EQ(Pointer(L"left", 1, 100, 100, &feedback).code, ToolStatusCode::Ok);
    EXPECT_EQ(feedback, 7u | 2u * 256u);
    ASSERT_EQ(Pointer(L"left", 2, 200, 160).code, ToolStatusCode::Ok);
    EXPECT_EQ(Published(), (std::vector<std::wstring>{L"left", L"left"})) << "only the drawing surface shows the draft";
    // Taken after the moves and before the release, because the release is the step that must
    // change the journal.
    const std::string before = ReadFileBytes(journal);
    ASSERT_EQ(Pointer(L"left", 3, 200, 160, &feedback).code, ToolStatusCode::Ok);
    EXPECT_EQ(feedback, 1u) << "back on the selection tool, over the base image";

    std::wstring selected;
    const auto layers = Layers(&selected);
    // The first entry is the base image, which the store keeps as a layer of its own, so the new
    // one is at index 1.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].Name, L"Highlight 1");
    EXPECT_EQ(layers[1].StartX, 100.0);
    EXPECT_EQ(layers[1].EndY, 160.0);
    EXPECT_EQ(selected, layers[1].Id);
    const MediaToolDocumentSnapshot snapshot = Document();
    EXPECT_EQ(snapshot.StatusMessage, L"Layer added.");
    EXPECT_EQ(snapshot.StatusMessageKey, L"native.MediaToolDocumentStore.49cfe317b3c1");
    EXPECT_EQ(snapshot.StatusDetail, L"2 layers.");
    // Copied first, because Published in the next line empties the record.
    const std::vector<Recorder::Update> updates = recorder.updates;
    EXPECT_EQ(Published(), (std::vector<std::wstring>{L"left", L"right"}));
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_NE(updates[1].Find(layers[1].Id), nullptr) << "the other surface shows the new layer";
    EXPECT_NE(ReadFileBytes(journal), before);

    // Moving it through the other surface, whose tool is still the highlight until the
    // host sets it, is one more undo step.
    ASSERT_EQ(store->SetImageAnnotationEditorTool(document, {}).code, ToolStatusCode::Ok);
    ASSERT_EQ(Pointer(L"right", 1, 150, 130).code, ToolStatusCode::Ok);
    // The move is done with a press and a release alone: the release position counts, and 100 + 30
    // = 130.
    ASSERT_EQ(Pointer(L"right", 3, 180, 130).code, ToolStatusCode::Ok);
    EXPECT_EQ(Layers()[1].StartX, 130.0);
    EXPECT_EQ(Document().StatusMessage, L"Layer moved.");
    EXPECT_EQ(Document().StatusDetail, L"Highlight 1");
    // Undo runs backwards through two separate steps. The first takes back the move and puts the
    // layer at 100, the second takes back the drawing and leaves the base image alone.
    ASSERT_EQ(store->UndoImageAnnotationEdit(document).code, ToolStatusCode::Ok);
    EXPECT_EQ(Layers()[1].StartX, 100.0);
    ASSERT_EQ(store->UndoImageAnnotationEdit(document).code, ToolStatusCode::Ok);
    EXPECT_EQ(Layers().size(), 1u);
}

TEST_F(EditorSurfacesTest, AClickOnEmptySpaceClearsTheSelectionAndRedrawsWithoutAJournalWrite)
{
    ASSERT_EQ(Attach(L"view").code, ToolStatusCode::Ok);
    // The base image covers the picture: a click on it selects it.
    ASSERT_EQ(Pointer(L"view", 1, 500, 500).code, ToolStatusCode::Ok);
    ASSERT_EQ(Pointer(L"view", 3, 500, 500).code, ToolStatusCode::Ok);
    std::wstring selected;
    Layers(&selected);
    // The base image has a fixed id, by which the other tests hide it.
    EXPECT_EQ(selected, L"base-image");
    EXPECT_EQ(Document().StatusMessage, L"Layer selected.");

    // With the base image hidden, nothing is left under the pointer and the same position counts
    // as empty space.
    ASSERT_EQ(store->SetImageAnnotationLayerVisibility(document, L"base-image", false).code, ToolStatusCode::Ok);
    Published();
    // Read after the layer was hidden, so that edit is not mistaken for a write caused by the
    // click.
    const std::string before = ReadFileBytes(journal);
    ASSERT_EQ(Pointer(L"view", 1, 500, 500).code, ToolStatusCode::Ok);
    Layers(&selected);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(Document().StatusMessage, L"No layer selected.");
    EXPECT_EQ(Document().StatusMessageKey, L"native.MediaToolDocumentStore.093d9892b91a");
    EXPECT_EQ(Published(), (std::vector<std::wstring>{L"view", L"view"})) << "the press, then the selection";
    EXPECT_EQ(ReadFileBytes(journal), before);
}

TEST_F(EditorSurfacesTest, SurfacesAreCheckedFoundAndDetachedByTheirGeneration)
{
    ImageAnnotationEditorSurfaceAttach attach = Attachment(100, 100);
    attach.DocumentId = L"nobody";
    EXPECT_EQ(store->AttachImageAnnotationEditorSurface(attach).message, L"Image editor document was not found.");
    // A blank id is an invalid argument, while a well-formed id that matches no document gets its
    // own message.
    attach.DocumentId = L" ";
    EXPECT_EQ(store->AttachImageAnnotationEditorSurface(attach).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(Attach(L"view", 0).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(store->ResizeImageAnnotationEditorSurface(L"view", 10, 10, 1, 1, true, 1).code, ToolStatusCode::NotFound)
        << "a failed attach keeps no surface";

    std::uint32_t feedback = 99;
    const ToolStatus unknown = Pointer(L"view", 1, 1, 1, &feedback);
    EXPECT_EQ(unknown.code, ToolStatusCode::NotFound);
    EXPECT_EQ(unknown.message, L"The requested item could not be found.");
    // The variable keeps its 99: on an unknown surface the store leaves the caller's feedback
    // alone, so a caller must check the status first.
    EXPECT_EQ(feedback, 99u);
    // Detaching something that is not there succeeds, so a host may do it twice. Generation 0 is
    // still refused.
    EXPECT_EQ(store->DetachImageAnnotationEditorSurface(L"never", 3).code, ToolStatusCode::Ok);
    EXPECT_EQ(store->DetachImageAnnotationEditorSurface(L"view", 0).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(store->SetImageAnnotationEditorTool(document, {}).code, ToolStatusCode::Ok) << "no surface to set";
    EXPECT_EQ(store->SetImageAnnotationEditorTool(L"nobody", {}).code, ToolStatusCode::NotFound);
    EXPECT_EQ(store->RedrawImageAnnotationEditorSurfaces(L"").message, L"Image editor redraw requires a document ID.");

    // A re-attach under the same id: the old generation's detach is ignored.
    ASSERT_EQ(Attach(L"view", 1).code, ToolStatusCode::Ok);
    ASSERT_EQ(Attach(L"view", 2).code, ToolStatusCode::Ok);
    // Attaching again under the same id first clears the old state and then draws the new one.
    EXPECT_EQ(Published(), (std::vector<std::wstring>{L"view", L"view cleared", L"view"}));
    // The late detach answers Ok but does nothing. Without the generation check it would tear down
    // the newer surface. The redraw that follows proves that the surface is still there.
    EXPECT_EQ(store->DetachImageAnnotationEditorSurface(L"view", 1).code, ToolStatusCode::Ok);
    EXPECT_EQ(store->RedrawImageAnnotationEditorSurfaces(document).code, ToolStatusCode::Ok);
    EXPECT_EQ(Published(), std::vector<std::wstring>{L"view"});
    // A resize with the old generation is an error, unlike the late detach above, which is
    // ignored.
    EXPECT_EQ(store->ResizeImageAnnotationEditorSurface(L"view", 500, 500, 1, 1, true, 1).code,
              ToolStatusCode::InvalidArgument);
    ASSERT_EQ(store->ResizeImageAnnotationEditorSurface(L"view", 500, 500, 1, 1, true, 2).code, ToolStatusCode::Ok);
    // A successful resize redraws by itself, so the host does not have to ask for it.
    EXPECT_EQ(Published(), std::vector<std::wstring>{L"view"});
    EXPECT_EQ(store->DetachImageAnnotationEditorSurface(L"view", 2).code, ToolStatusCode::Ok);
    EXPECT_EQ(Published(), std::vector<std::wstring>{L"view cleared"});
    EXPECT_EQ(store->ResizeImageAnnotationEditorSurface(L"view", 500, 500, 1, 1, true, 2).code,
              ToolStatusCode::NotFound);

    // Removing the document takes its surfaces with it.
    ASSERT_EQ(Attach(L"again", 5).code, ToolStatusCode::Ok);
    // Drops the update made by the attach, so the next comparison sees just what the removal
    // publishes.
    Published();
    ASSERT_EQ(store->RemoveDocument(document).code, ToolStatusCode::Ok);
    EXPECT_EQ(Published(), std::vector<std::wstring>{L"again cleared"});
    EXPECT_EQ(Pointer(L"again", 1, 1, 1).code, ToolStatusCode::NotFound);
}

TEST_F(EditorSurfacesTest, ALockedLayerCannotBeGrabbedAndStaysWhereItIs)
{
    ImageAnnotationItem box;
    box.Id = L"box";
    box.Kind = ImageAnnotationKind::Highlight;
    box.StartX = 100;
    box.StartY = 100;
    box.EndX = 300;
    box.EndY = 300;
    ASSERT_EQ(store->AddImageAnnotation(document, box).code, ToolStatusCode::Ok);
    // Leaves the locked box as the one visible layer. With the base image showing, a press at this
    // point would select that instead.
    ASSERT_EQ(store->SetImageAnnotationLayerVisibility(document, L"base-image", false).code, ToolStatusCode::Ok);
    // The journal is the one way a layer comes back locked: lock "box" in it and reload.
    store.reset();
    std::string text = ReadFileBytes(journal);
    // The journal stores ids as hex text between tabs. Including the trailing tab makes this match
    // one whole id and not the beginning of a longer one.
    const std::string boxLine = "L\t" + HexEncodeUtf8(document) + "\t" + HexEncodeUtf8(L"box") + "\t";
    const std::size_t at = text.find(boxLine);
    ASSERT_NE(at, std::string::npos);
    // After the line's name come the visible and the locked flag.
    const std::size_t name = text.find('\t', at + boxLine.size());
    // The five characters are tab, visible, tab, locked, tab, so the locked flag is at offset 3.
    // Checking them first stops the test if the line layout ever changes, before a wrong byte is
    // overwritten.
    ASSERT_EQ(text.substr(name, 5), "\t1\t0\t");
    text[name + 3] = '1';
    {
        // The stream is closed at the end of this block, so the text is completely on disk before
        // the store opens the journal. Binary mode keeps the line ends as they were read.
        std::ofstream rewrite(journal, std::ios::binary | std::ios::trunc);
        rewrite << text;
    }
    ToolStatus status;
    store = MediaToolDocumentStore::Open(runtime, Orvex::Tests::StagedFfmpegRoot().parent_path().parent_path(),
                                         Orvex::Tests::StagedFfmpegRoot(), journal, 4, status);
    ASSERT_NE(store, nullptr) << status.message;
    // The reopened store is a new object and knows nothing of the recorded calls, so they have to
    // be installed again before a surface is attached.
    ImageAnnotationRuntimeCalls calls;
    calls.updateDesignerRenderState = recorder.Calls().updateDesignerRenderState;
    store->SetImageAnnotationRuntimeCalls(calls);
    // Confirms that the edited flag was really read. Otherwise the checks below would be testing
    // an unlocked layer.
    ASSERT_TRUE(Layers()[1].Locked);

    ASSERT_EQ(Attach(L"view").code, ToolStatusCode::Ok);
    const std::string before = ReadFileBytes(journal);
    ASSERT_EQ(Pointer(L"view", 1, 200, 200).code, ToolStatusCode::Ok);
    ASSERT_EQ(Pointer(L"view", 2, 260, 240).code, ToolStatusCode::Ok);
    ASSERT_EQ(Pointer(L"view", 3, 260, 240).code, ToolStatusCode::Ok);
    // The whole gesture is accepted with Ok, yet the box stays at 100: a press on a locked layer
    // counts as a press on empty space.
    EXPECT_EQ(Layers()[1].StartX, 100.0);
    EXPECT_EQ(Document().StatusMessage, L"No layer selected.");
    EXPECT_EQ(ReadFileBytes(journal), before);
    // Undo has nothing to take back, not even the layer added earlier, because the undo steps did
    // not survive the reopening.
    EXPECT_EQ(store->UndoImageAnnotationEdit(document).code, ToolStatusCode::InvalidArgument) << "no undo step";
}

TEST_F(EditorSurfacesTest, ADrawingWhoseRememberedSettingsCannotBeReadChangesNothing)
{
    ImageAnnotationRuntimeCalls calls;
    calls.updateDesignerRenderState = recorder.Calls().updateDesignerRenderState;
    // A settings snapshot without the "imageEditor." rows.
    calls.getSettingsSnapshot = [](OrvexRuntimeHandle, OrvexRuntimeCoreSettingsSnapshot* snapshot)
    {
        // An empty snapshot that still reports success: reading the settings works, but the rows
        // that the layer needs are absent.
        snapshot->settings = nullptr;
        snapshot->settingCount = 0;
        return OrvexRuntimeStatus{};
    };
    // Has nothing to release, because the snapshot above owns no memory. The two calls are
    // replaced as a pair, so a snapshot made here is not handed to the runtime's own dispose.
    calls.disposeSettingsSnapshot = [](OrvexRuntimeCoreSettingsSnapshot*) {};
    store->SetImageAnnotationRuntimeCalls(calls);
    ASSERT_EQ(Attach(L"view").code, ToolStatusCode::Ok);
    ImageAnnotationEditorToolState tool;
    tool.Kind = 2;
    ASSERT_EQ(store->SetImageAnnotationEditorTool(document, tool).code, ToolStatusCode::Ok);
    // Selection and status are noted before the press, so the comparison at the end covers the
    // complete gesture.
    std::wstring selectedBefore;
    Layers(&selectedBefore);
    const std::wstring statusBefore = Document().StatusMessage;
    ASSERT_EQ(Pointer(L"view", 1, 100, 100).code, ToolStatusCode::Ok);
    // The press succeeds and the release fails, because the remembered settings are needed only
    // when the drawing becomes a layer.
    const ToolStatus released = Pointer(L"view", 3, 200, 200);
    EXPECT_EQ(released.message, L"The layer preferences could not be loaded.");
    std::wstring selected;
    // Just the base image is left. The failure comes before anything is stored, so layers,
    // selection and status text are all as they were.
    EXPECT_EQ(Layers(&selected).size(), 1u);
    EXPECT_EQ(selected, selectedBefore);
    EXPECT_EQ(Document().StatusMessage, statusBefore);
}

} // namespace
