// Move events of a running move gesture on an image annotation editor surface, through
// orvex_tools_image_annotation_editor_pointer: the document's render state copied, the
// hit tests, the snapping against every layer, the element conversion and the
// runtime's designer update, for a 1920 x 1080 document with 400 pencil layers of 25
// points (about 10,000 elements). Beside it, the runtime's own share: the same element
// array, encoded once, handed straight to orvex_runtime_graphics_update_designer_render_state.
// The ratio of the two is what the editor adds to the runtime's check and conversion.
// Run with --benchmark_enable_random_interleaving=true so that the repetitions alternate.

#include "bench/support/RuntimeOnDatabase.h"
#include "foundation/image/PngWriter.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/image_annotation.h"
#include "orvex/tools/tools.h"
#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Tools;

constexpr std::uint32_t imageWidth = 1920;
constexpr std::uint32_t imageHeight = 1080;
// Both counts feed the check at the end of RecordRuntimeUpdate, and the grid in AddLayers has room
// for exactly 400 strokes inside the picture. Change them together with that geometry.
constexpr int layerCount = 400;
constexpr int pointsPerLayer = 25;
constexpr char16_t surfaceId[] = u"bench-editor-view";

// Takes over the status: the code is read first, then the status is disposed, on success as on
// failure. A caller must not dispose the same status again.
bool Succeeded(OrvexToolsStatus status)
{
    const bool ok = status.code == OrvexToolsStatusOk;
    orvex_tools_status_dispose(&status);
    return ok;
}

// Widens unit by unit, without any decoding, and does not release the source; whoever holds the
// descriptor still has to dispose it.
std::wstring Wide(const OrvexToolsOwnedString& text)
{
    return std::wstring(text.data, text.data + text.length);
}

// A deep copy of one designer update, its texts and effects owned here.
struct RecordedUpdate
{
    std::u16string designerId;
    // The views point into these strings. A short string usually keeps its characters inside the
    // string object itself, so moving an element to another address would invalidate the pointer
    // taken from it. For the same reason a copy of the whole struct would still point into the
    // original, which is why the fixture hands it out by reference.
    std::vector<std::u16string> texts;
    std::vector<std::vector<OrvexRuntimeDesignerImageEffectView>> effects;
    std::vector<OrvexRuntimeDesignerElementView> views;
    OrvexRuntimeDesignerRenderStateUpdateArgs args{};

    // Stores the characters a view points to and redirects the view to the stored copy. The length
    // is left as it was, and an empty text gets a null pointer with length 0.
    void Keep(OrvexRuntimeTextView& view)
    {
        texts.emplace_back(view.data, view.data + view.length);
        view.data = texts.back().empty() ? nullptr : texts.back().data();
    }

    void Record(const OrvexRuntimeDesignerRenderStateUpdateArgs& source)
    {
        // A shallow copy takes the plain values over; the designer id and element pointers still
        // belong to the caller until they are redirected below.
        args = source;
        designerId.assign(source.designerId.data, source.designerId.data + source.designerId.length);
        args.designerId.data = designerId.data();
        // The element views are copied with their pointers first; the loop below then replaces the
        // pointers of each view one by one.
        views.assign(source.elements, source.elements + source.elementCount);
        texts.reserve(views.size() * 4);
        effects.reserve(views.size());
        for (OrvexRuntimeDesignerElementView& view : views)
        {
            Keep(view.elementId);
            Keep(view.text);
            Keep(view.fontFamily);
            Keep(view.imagePath);
            effects.emplace_back(view.imageEffects, view.imageEffects + view.imageEffectCount);
            view.imageEffects = effects.back().empty() ? nullptr : effects.back().data();
        }
        // Set last, when every view already refers to owned data.
        args.elements = views.data();
    }
};

// One runtime and one tools session with the document on an attached surface, a move
// gesture running on one of its layers, and the runtime's update of the same moment.
class Fixture
{
public:
    // Built on the first call, by whichever benchmark runs first, and kept until the program
    // exits. Both benchmarks and all their repetitions therefore share one document and one
    // running gesture, and the preparation falls outside their timed loops.
    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    bool Ready() const { return ready_; }
    OrvexToolsHandle Tools() const { return tools_; }
    OrvexRuntimeHandle Runtime() const { return runtime_; }
    const RecordedUpdate& Update() const { return recorded_; }
    double PressX() const { return pressX_; }
    double PressY() const { return pressY_; }

private:
    // Build may stop at any step. The handles made up to then stay in the members, and the
    // destructor releases just those.
    Fixture() { ready_ = Build(); }

    ~Fixture()
    {
        // The tools session was created on the runtime's handle, so it is destroyed and drained
        // before the runtime goes. An id of 0 means the handle was never created.
        if (tools_.id != 0)
        {
            Succeeded(orvex_tools_destroy(&tools_));
            Succeeded(orvex_tools_drain_shutdown(0xFFFFFFFFu));
        }
        if (runtime_.id != 0)
        {
            OrvexRuntimeStatus status = orvex_runtime_destroy(&runtime_);
            orvex_runtime_status_dispose(&status);
            status = orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT);
            orvex_runtime_status_dispose(&status);
        }
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs the steps in the order they depend on each other: runtime, tools session, picture,
    // document, layers, surface with its press, and the recorded update. The first failure ends it
    // with false, and the benchmarks then skip themselves through Ready.
    bool Build()
    {
        std::string pattern = (fs::temp_directory_path() / "orvex-image-editor-bench-XXXXXX").string();
        // mkdtemp creates the folder and writes its real name over the X characters in place, so
        // pattern holds the final path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            return false;
        }
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        // The data folder variable is set before the runtime starts, so whatever reads it from
        // here on lands in the temporary folder that the destructor removes.
        const bool runtimeReady = Orvex::Bench::CreateRuntimeOnDatabase(folder_ / "core.db", runtime_);
        OrvexToolsCreateArgs toolsArgs{};
        toolsArgs.size = sizeof(toolsArgs);
        toolsArgs.runtime = runtime_;
        // The runtime result is tested first, so no tools session is created on a runtime that did
        // not start.
        if (!runtimeReady || !Succeeded(orvex_tools_create(&toolsArgs, &tools_)))
        {
            return Fail("start the runtime and the tools session");
        }

        const fs::path picture = folder_ / "base.png";
        // One flat grey at four bytes a pixel: 1920 * 1080 * 4 = 8,294,400 bytes. Starting from a
        // size_t keeps the whole product in that type.
        std::vector<std::byte> pixels(std::size_t{imageWidth} * imageHeight * 4, std::byte{0x60});
        if (!Orvex::Native::Core::Image::WriteBgra8Atomically(picture, pixels, imageWidth, imageHeight, imageWidth * 4)
                 .succeeded)
        {
            return false;
        }
        if (!Open(picture))
        {
            return Fail("open");
        }
        if (!AddLayers())
        {
            return Fail("add layers");
        }
        if (!Attach())
        {
            return Fail("attach");
        }
        // Fail returns false, so the right side runs only after a failed recording: it prints the
        // step and leaves the result false.
        return RecordRuntimeUpdate() || Fail("record the runtime update");
    }

    static bool Fail(const char* step)
    {
        std::fprintf(stderr, "image editor benchmark: could not %s\n", step);
        return false;
    }

    // Opening is asynchronous: the call returns an operation number, and the loop asks for its
    // result every 5 ms until it is complete, the call fails or 120 seconds have passed.
    bool Open(const fs::path& picture)
    {
        const std::string narrow = picture.string();
        const std::u16string path(narrow.begin(), narrow.end());
        std::uint64_t operation = 0;
        if (!Succeeded(orvex_tools_image_annotation_open(tools_, path.c_str(), &operation)))
        {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A fresh descriptor with its size filled in goes into every poll, so nothing carries
            // over from the one before.
            OrvexToolsMediaDocumentDescriptor document{};
            document.size = sizeof(document);
            std::uint32_t completed = 0;
            if (!Succeeded(orvex_tools_image_annotation_take_operation(tools_, operation, &completed, &document)))
            {
                return false;
            }
            if (completed == 1)
            {
                // The id is copied out before the descriptor is disposed, since the later calls
                // need it for as long as the fixture lives.
                documentId_.assign(document.documentId.data, document.documentId.data + document.documentId.length);
                orvex_tools_media_document_descriptor_dispose(&document);
                // An empty id counts as a failure, because every later step addresses the document
                // by it.
                return !documentId_.empty();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // 400 strokes of 25 points in a 20 x 20 grid over the picture.
    bool AddLayers()
    {
        for (int layer = 0; layer < layerCount; ++layer)
        {
            // Columns are 94 apart and rows 52, while a stroke spans 72 by 32, so neighbours do
            // not touch even at thickness 4. The last stroke, 399, is in column 19 and row 19: it
            // starts at (1806, 1008) and reaches (1878, 1040), still inside 1920 x 1080.
            const double left = 20.0 + (layer % 20) * 94.0;
            const double top = 20.0 + (layer / 20) * 52.0;
            std::vector<OrvexToolsImageAnnotationPoint> points;
            for (int point = 0; point < pointsPerLayer; ++point)
            {
                // A sawtooth: x grows by 3 a point while y climbs 0, 8, 16, 24, 32 and starts
                // again. Point 7 lies at left + 21, top + 16.
                points.push_back({left + point * 3.0, top + (point % 5) * 8.0});
            }
            const std::string number = std::to_string(layer);
            // Ids run from stroke-0 to stroke-399, so each layer has its own. The digits are
            // ASCII, which makes the unit-by-unit widening exact.
            const std::u16string id = u"stroke-" + std::u16string(number.begin(), number.end());
            OrvexToolsImageAnnotationAddArgs add{};
            add.size = sizeof(add);
            add.document_id = documentId_.c_str();
            add.layer_id = id.c_str();
            add.kind = ORVEX_TOOLS_IMAGE_ANNOTATION_PENCIL;
            add.color = 0xFFE11D48u;
            add.border_color = 0xFFE11D48u;
            add.thickness = 4.0;
            add.opacity = 1.0;
            add.points = points.data();
            add.point_count = pointsPerLayer;
            // Start and end repeat the first and last points. Point 24 is the last, so the end
            // lies at left + 72, top + 32.
            add.start_x = points.front().x;
            add.start_y = points.front().y;
            add.end_x = points.back().x;
            add.end_y = points.back().y;
            add.font_size = 40.0;
            add.font_weight = 400;
            if (!Succeeded(orvex_tools_image_annotation_add(tools_, &add)))
            {
                return false;
            }
        }
        // The gesture grabs the middle stroke at its first point.
        pressX_ = 20.0 + 10 * 94.0;
        // Column 10 and row 10 belong to layer 210, whose first point is (960, 540). That is also
        // the centre of the picture. A change to the grid steps in the loop has to be repeated
        // here.
        pressY_ = 20.0 + 10 * 52.0;
        return true;
    }

    // Attaches the surface at the picture's own size and scale 1, so surface and picture
    // coordinates agree, then presses the button on the chosen stroke. No release is sent: the
    // gesture stays open, and the moves of BM_EditorPointerMove continue it.
    bool Attach()
    {
        OrvexToolsImageAnnotationEditorSurfaceArgs attach{};
        attach.size = sizeof(attach);
        attach.document_id = documentId_.c_str();
        attach.surface_id = surfaceId;
        attach.width = imageWidth;
        attach.height = imageHeight;
        attach.scale_x = 1.0;
        attach.scale_y = 1.0;
        attach.visible = 1;
        attach.generation = 1;
        if (!Succeeded(orvex_tools_image_annotation_editor_attach_surface(tools_, &attach)))
        {
            return false;
        }
        // The later moves carry the same surface id, button and pointer id as this press. They
        // have to match for the events to belong to one gesture.
        OrvexToolsImageAnnotationEditorPointerArgs press{};
        press.size = sizeof(press);
        press.surface_id = surfaceId;
        press.event_kind = 1;
        press.button = 1;
        press.pointer_id = 1;
        press.x = pressX_;
        press.y = pressY_;
        return Succeeded(orvex_tools_image_annotation_editor_pointer(tools_, &press));
    }

    // The document's layers as the interface lists them, drawn by a surface of the same
    // size in the same gesture; its first move's update is the one the runtime gets.
    bool RecordRuntimeUpdate()
    {
        // The editor's own update cannot be read from the public interface, so it is reproduced.
        // The layer list is turned back into a render state, a separate surface object is driven
        // through the same press and move, and its call to the runtime is replaced by one that
        // records the arguments.
        OrvexToolsImageAnnotationLayerListDescriptor list{};
        list.size = sizeof(list);
        if (!Succeeded(orvex_tools_image_annotation_get_layers(tools_, documentId_.c_str(), &list)))
        {
            return false;
        }
        ImageAnnotationEditorRenderState state;
        state.DocumentId.assign(documentId_.begin(), documentId_.end());
        state.ImageWidth = imageWidth;
        state.ImageHeight = imageHeight;
        state.SelectedLayerId = Wide(list.selected_id);
        const auto* items = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(list.items);
        for (std::uint32_t index = 0; index < list.count; ++index)
        {
            const OrvexToolsImageAnnotationLayerDescriptor& item = items[index];
            Media::ImageAnnotationLayer layer;
            layer.Id = Wide(item.id);
            layer.Name = Wide(item.name);
            layer.Visible = item.visible != 0;
            layer.Locked = item.locked != 0;
            layer.Opacity = item.layer_opacity;
            Media::ImageAnnotationItem& annotation = layer.Item;
            annotation.Id = layer.Id;
            // The cast relies on the public kind numbers and the internal enumeration having the
            // same values.
            annotation.Kind = static_cast<Media::ImageAnnotationKind>(item.kind);
            annotation.Color = item.color;
            annotation.BorderColor = item.border_color;
            annotation.Thickness = item.thickness;
            annotation.Opacity = item.opacity;
            for (std::uint32_t point = 0; point < item.point_count; ++point)
            {
                annotation.Points.push_back({item.points[point].x, item.points[point].y});
            }
            annotation.StartX = item.start_x;
            annotation.StartY = item.start_y;
            annotation.EndX = item.end_x;
            annotation.EndY = item.end_y;
            annotation.Text = Wide(item.text);
            annotation.FontFamily = Wide(item.font_family);
            annotation.FontSize = item.font_size;
            annotation.FontWeight = item.font_weight;
            annotation.FontFlags = item.font_flags;
            annotation.Rotation = item.rotation;
            const std::wstring path = Wide(item.image_path);
            annotation.ImagePath.assign(path.begin(), path.end());
            // The document's input path is taken from the first layer in the list, and only from
            // that one.
            if (index == 0)
            {
                state.InputPath = annotation.ImagePath;
            }
            // The layer is moved away here, so the annotation reference must not be used after
            // this line.
            state.Layers.push_back(std::move(layer));
        }
        // All texts and points have been copied into the state by now; the items pointer must not
        // be used once the list is disposed.
        orvex_tools_image_annotation_layer_list_descriptor_dispose(&list);

        ImageAnnotationRuntimeCalls calls;
        bool recorded = false;
        // Stands in for the runtime call. Only update operations are recorded; anything else just
        // gets a default status back, and nothing reaches the runtime through this function. The
        // copy is deep because the arguments belong to the surface making the call. The lambda
        // refers to the local flag, so it must not be called after this method returns.
        calls.updateDesignerRenderState = [&](OrvexRuntimeHandle, const OrvexRuntimeDesignerRenderStateUpdateArgs* a)
        {
            if (a->operation == ORVEX_RUNTIME_DESIGNER_UPDATE)
            {
                recorded_.Record(*a);
                recorded = true;
            }
            return OrvexRuntimeStatus{};
        };
        ImageAnnotationGpuSurface surface(runtime_, calls);
        ImageAnnotationEditorSurfaceAttach attach;
        attach.DocumentId = state.DocumentId;
        // The array ends in a null character, which the minus one leaves out of the id.
        attach.SurfaceId = std::wstring(std::begin(surfaceId), std::end(surfaceId) - 1);
        attach.Width = imageWidth;
        attach.Height = imageHeight;
        attach.Generation = 1;
        ImageAnnotationEditorPointerResult result;
        ImageAnnotationEditorPointerEvent event;
        // The same press as in Attach, at the same point, so this surface starts its gesture on
        // the same stroke.
        event.Kind = 1;
        event.PointerId = 1;
        event.X = pressX_;
        event.Y = pressY_;
        if (!ToolStatusSucceeded(surface.Attach(attach)) ||
            !ToolStatusSucceeded(surface.HandlePointer(state, event, result)))
        {
            return false;
        }
        event.Kind = 2;
        // From (960, 540) this moves to (997, 551), the very position the timed moves use on their
        // even steps.
        event.X += 37.0;
        event.Y += 11.0;
        // The press may already have produced an update. Clearing the flag makes it speak for the
        // move alone.
        recorded = false;
        const bool moved = ToolStatusSucceeded(surface.HandlePointer(state, event, result)) && recorded;
        surface.ResetInteraction();
        // A stroke of 25 points has 24 segments, so 400 strokes must give at least 400 * 24 =
        // 9,600 elements. Fewer would mean that part of the document is absent from the update,
        // and the two benchmarks would no longer compare the same work.
        return moved && recorded_.views.size() >= std::size_t{layerCount} * (pointsPerLayer - 1);
    }

    bool ready_ = false;
    fs::path folder_;
    // Both handles start with id 0, which the destructor reads as nothing to destroy.
    OrvexRuntimeHandle runtime_{};
    OrvexToolsHandle tools_{};
    std::u16string documentId_;
    double pressX_ = 0.0;
    double pressY_ = 0.0;
    RecordedUpdate recorded_;
};

// Milliseconds of wall time per event, from the time the loop measured.
void ReportPerEvent(benchmark::State& state, std::chrono::steady_clock::duration elapsed)
{
    // The total is divided by the number of iterations: 250 ms over 100 events reports 2.5. With
    // no iterations it reports 0 instead of dividing by zero.
    const double milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
    state.counters["ms_per_event"] = state.iterations() == 0 ? 0.0 : milliseconds / state.iterations();
}

void BM_EditorPointerMove(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Ready())
    {
        state.SkipWithError("the editor document could not be prepared");
        return;
    }
    OrvexToolsImageAnnotationEditorPointerArgs move{};
    move.size = sizeof(move);
    move.surface_id = surfaceId;
    move.event_kind = 2;
    move.button = 1;
    move.pointer_id = 1;
    std::uint32_t feedback = 0;
    // The surface call writes through this pointer, so the variable lives outside the loop and is
    // valid for every event.
    move.feedback = &feedback;
    std::uint64_t step = 0;
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state)
    {
        // Reading the clock inside the loop keeps the benchmark's own loop handling out of
        // ms_per_event. Setting the coordinates and disposing the status are counted.
        const auto start = std::chrono::steady_clock::now();
        // Alternating positions, so every event changes the preview.
        move.x = fixture.PressX() + 37.0 + static_cast<double>(step % 2);
        // With the press at (960, 540), x goes 997, 998, 997 and so on, while y stays at 551.
        move.y = fixture.PressY() + 11.0;
        ++step;
        OrvexToolsStatus status = orvex_tools_image_annotation_editor_pointer(fixture.Tools(), &move);
        if (status.code != OrvexToolsStatusOk)
        {
            // The status is disposed on this path and on the normal one, once each. The return
            // leaves the loop and also skips the counters, which would describe a broken run.
            orvex_tools_status_dispose(&status);
            state.SkipWithError("a move event failed");
            return;
        }
        orvex_tools_status_dispose(&status);
        benchmark::DoNotOptimize(feedback);
        elapsed += std::chrono::steady_clock::now() - start;
    }
    ReportPerEvent(state, elapsed);
    // The count comes from the recorded update of the same gesture, not from the calls timed
    // above.
    state.counters["elements"] = static_cast<double>(fixture.Update().views.size());
}

void BM_RuntimeDesignerUpdate(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Ready())
    {
        state.SkipWithError("the editor document could not be prepared");
        return;
    }
    // The arguments point into the fixture's recorded copy, which lives until the program exits.
    // Every iteration sends the same array, so no encoding is timed here.
    const OrvexRuntimeDesignerRenderStateUpdateArgs& args = fixture.Update().args;
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        OrvexRuntimeStatus status = orvex_runtime_graphics_update_designer_render_state(fixture.Runtime(), &args);
        if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            orvex_runtime_status_dispose(&status);
            state.SkipWithError("the runtime refused the update");
            return;
        }
        orvex_runtime_status_dispose(&status);
        elapsed += std::chrono::steady_clock::now() - start;
    }
    ReportPerEvent(state, elapsed);
    state.counters["elements"] = static_cast<double>(fixture.Update().views.size());
}

// Wall time is reported because CPU time of the calling thread would leave out work a call waits
// for on other threads.
BENCHMARK(BM_EditorPointerMove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimeDesignerUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
