// Motion template render snapshots of a 400-element template built in code: one layer
// with four groups; 240 text elements with fill, stroke and shadow effects and 160
// rectangles with fill, corner and gradient effects; every element flies in from the
// left and every other one has a continuous fill offset.
//
// BM_SnapshotBuild/N: BuildMotionDocumentRenderSnapshot of the first N elements at the
// middle of the transition in, a fresh snapshot per iteration, against
// BM_SnapshotCopy/N: a plain copy of that snapshot's element list. The build's cost
// per element should grow linearly (400 against 40).
// BM_DesignerFrame: the 400-element snapshot (without its text strokes and shadows, which
// exceed the compositor's geometry budget) through BuildMotionDesignerRenderState and the graphics
// session's CaptureMotionDesignerDocumentFrame at 1920 × 1080 on lavapipe (warm), against BM_PangoCairo: the same 240
// text layers (text, font, size, weight and fill alike) drawn by pangocairo into a 1920 × 1080 ARGB32 image surface.
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"

#include <orvex/runtime/media_records.h>

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
namespace G = Orvex::Native::Graphics;
namespace S = Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;

// The two counts also set the mix of smaller templates: Template keeps 240 texts to 160
// rectangles, three to two, for other sizes.
constexpr int kTexts = 240;
constexpr int kRectangles = 160;
// Shared by the template, the captured frame and the cairo surface, so the designer and pangocairo
// benchmarks fill equally large images.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

// Property values travel as text, numbers and colours included, so a size is passed as "28".
M::MotionTemplateElementPropertyRecord Text(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

M::MotionTemplateDocumentEffectRecord Effect(const std::wstring& node, std::wstring kind, std::uint32_t order,
                                             std::vector<M::MotionTemplateEffectPropertyRecord> properties)
{
    M::MotionTemplateDocumentEffectRecord effect;
    // Built before kind is moved from below. The id joins node and kind, as in "element-3-Fill",
    // so it is unique only while a node has one effect of each kind.
    effect.Id = node + L"-" + kind;
    effect.NodeId = node;
    effect.Kind = std::move(kind);
    effect.Order = order;
    effect.Properties = std::move(properties);
    return effect;
}

// BM_PangoCairo builds the same words as narrow strings; a change here has to be made there too
// for the two to draw the same text.
std::wstring TextOf(int i)
{
    return L"Headline " + std::to_wstring(i);
}

// Element i of the template: texts first, then rectangles, on a grid over the canvas.
M::MotionTemplateDocumentSnapshot Template(int elements)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = kWidth;
    document.Height = kHeight;
    M::MotionTemplateAuthoringRenderSettings& output = document.AuthoringRenderSettings;
    output.Configured = true;
    output.OutputWidth = kWidth;
    output.OutputHeight = kHeight;
    output.FrameRateNumerator = 30;
    output.FrameRateDenominator = 1;
    output.FrameType = L"progressive";
    output.PixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    output.ColorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    output.ColorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    output.TransferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    output.SdrWhiteLevelNits = 203;
    output.ResizePolicy = 1;
    output.ScaleQuality = 1;

    M::MotionTemplateDocumentNodeRecord layer;
    layer.Id = L"layer";
    layer.Kind = NK::Layer;
    document.Nodes.push_back(layer);
    // The layer and groups are added before the elements, so a parent always stands ahead of its
    // children in the node list.
    for (int g = 0; g < 4; ++g)
    {
        M::MotionTemplateDocumentNodeRecord group;
        group.Id = L"group-" + std::to_wstring(g);
        group.Kind = NK::Group;
        group.ParentId = L"layer";
        group.ZIndex = static_cast<std::uint32_t>(g);
        document.Nodes.push_back(group);
    }
    for (int i = 0; i < elements; ++i)
    {
        // Multiplies before dividing, as 240 / 400 in integers would be 0. For 40 elements the
        // first 40 * 240 / 400 = 24 are texts and the other 16 rectangles, so both benchmark sizes
        // have the same mix.
        const bool text = i < elements * kTexts / (kTexts + kRectangles);
        M::MotionTemplateDocumentNodeRecord node;
        node.Id = L"element-" + std::to_wstring(i);
        node.Name = node.Id;
        node.Kind = NK::Element;
        node.ElementKind = text ? L"Text" : L"Rectangle";
        // Elements are dealt to the four groups in turn, so consecutive elements have different
        // parents.
        node.ParentId = L"group-" + std::to_wstring(i % 4);
        node.ZIndex = static_cast<std::uint32_t>(i);
        // Twenty columns of 96 and rows of 54, the row coming from integer division. Element 399
        // lands at 19 * 96 = 1824 and 19 * 54 = 1026, so 400 elements just fill 1920 × 1080. The
        // 90 × 48 boxes leave 6 units between neighbours.
        node.X = (i % 20) * 96.0;
        node.Y = (i / 20) * 54.0;
        node.Width = 90;
        node.Height = 48;
        if (text)
        {
            node.Properties = {Text(EK::Text, TextOf(i)), Text(EK::Font, L"DejaVu Sans"), Text(EK::Size, L"28"),
                               Text(EK::Weight, L"SemiBold"), Text(EK::Fill, L"#FFFFFFFF")};
            // BM_PangoCairo draws with this effect's colour, F8FAFC, not with the white of the
            // Fill property above.
            document.Effects.push_back(Effect(node.Id, L"Fill", 0, {{FK::Color, L"#FFF8FAFC"}, {FK::Opacity, L"100"}}));
            document.Effects.push_back(
                Effect(node.Id, L"Stroke", 1, {{FK::Color, L"#FF0F172A"}, {FK::StrokeThicknessLeft, L"2"}}));
            document.Effects.push_back(Effect(
                node.Id, L"Shadow", 2, {{FK::ShadowAngle, L"45"}, {FK::ShadowDistance, L"4"}, {FK::ShadowBlur, L"6"}}));
        }
        else
        {
            document.Effects.push_back(Effect(node.Id, L"Fill", 0, {{FK::Color, L"#FF2563EB"}}));
            document.Effects.push_back(Effect(node.Id, L"Corner", 1, {{FK::CornerAmount, L"8"}}));
            document.Effects.push_back(Effect(node.Id, L"Gradient", 2,
                                              {{FK::GradientStartColor, L"#FF2563EB"},
                                               {FK::GradientEndColor, L"#FF0F3A0A"},
                                               {FK::GradientAngle, L"90"}}));
        }
        M::MotionTemplateDocumentAnimationRecord fly;
        fly.Id = node.Id + L"-in";
        fly.TargetNodeId = node.Id;
        fly.Storyboard = L"Transition In";
        fly.PresetId = L"fly";
        fly.Direction = L"Left";
        fly.Easing = L"QuadOut";
        fly.DurationSeconds = 0.5;
        document.Animations.push_back(fly);
        if (i % 2 == 0)
        {
            // Copied from the transition, so target, direction and easing carry over and only the
            // fields set below differ. With 400 elements the document ends up with 600 animations
            // and 1200 effects.
            M::MotionTemplateDocumentAnimationRecord offset = fly;
            offset.Id = node.Id + L"-loop";
            offset.Storyboard = L"Continuous";
            offset.PresetId = L"fill-offset";
            offset.DurationSeconds = 2.0;
            document.Animations.push_back(offset);
        }
        // Moved last, because the effects and animations above still read node.Id.
        document.Nodes.push_back(std::move(node));
    }
    return document;
}

// The middle of the transition in.
struct Moment
{
    S::MotionTemplateSettings settings;
    S::MotionGraphicsRuntimeContext context;

    Moment()
    {
        // The fly animation lasts 0.5 s, so 0.25 s is its halfway point. A change to that duration
        // has to be matched here to stay in the middle.
        settings.playbackPhase = 1;
        context.phaseElapsedSeconds = 0.25;
        context.elapsedSeconds = 0.25;
    }
};

M::MotionDesignerRenderSnapshot Build(const M::MotionTemplateDocumentSnapshot& document)
{
    const Moment moment;
    return S::BuildMotionDocumentRenderSnapshot(document, moment.settings, moment.context, false, nullptr);
}

int Elements(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void BM_SnapshotBuild(benchmark::State& state)
{
    // Made outside the loop, so the timing covers turning the document into a snapshot and freeing
    // it, not making the template.
    const M::MotionTemplateDocumentSnapshot document = Template(Elements(state));
    for (auto _ : state)
    {
        M::MotionDesignerRenderSnapshot snapshot = Build(document);
        benchmark::DoNotOptimize(snapshot.Elements.data());
    }
    // An iteration-invariant rate, inverted, gives time per element. The value itself is in
    // seconds: 200 µs for 400 elements is 5e-7, which the console prints as 500n.
    state.counters["per_element_ns"] =
        benchmark::Counter(static_cast<double>(Elements(state)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The sizes are ten times apart; with linear cost, per_element_ns comes out about equal for both.
BENCHMARK(BM_SnapshotBuild)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_SnapshotCopy(benchmark::State& state)
{
    // The snapshot is built once; an iteration only copies its element list and frees the copy, a
    // baseline for what the build spends beyond producing that data.
    const M::MotionDesignerRenderSnapshot snapshot = Build(Template(Elements(state)));
    for (auto _ : state)
    {
        std::vector<M::MotionDesignerRenderElement> copy = snapshot.Elements;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SnapshotCopy)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_DesignerFrame(benchmark::State& state)
{
    M::MotionDesignerRenderSnapshot snapshot = Build(Template(kTexts + kRectangles));
    // The compositor's per-frame geometry budget (64 MiB) holds neither 240 stroked nor
    // 240 shadowed texts: the frame is drawn with the texts' fills only.
    for (M::MotionDesignerRenderElement& element : snapshot.Elements)
    {
        element.TextShadows.clear();
        element.TextStrokes.clear();
    }
    G::GraphicsSession session(std::make_shared<G::VirtualRenderThreadClock>());
    G::GraphicsSessionConfig config;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    session.Start(config);
    // Warm: glyphs, pipelines and caches are made by the first frame.
    G::GraphicsOutputVideoFrame frame =
        session.CaptureMotionDesignerDocumentFrame(G::BuildMotionDesignerRenderState(snapshot), kWidth, kHeight);
    if (frame.cpuPixels.empty())
    {
        // There is no return here on purpose of order: once an error is set the loop below runs no
        // iterations, and the session is still stopped at the end.
        state.SkipWithError("the designer frame was not read back");
    }
    for (auto _ : state)
    {
        // The render state is rebuilt from the snapshot for every frame, so the time includes that
        // conversion as well as drawing and reading back the pixels.
        frame =
            session.CaptureMotionDesignerDocumentFrame(G::BuildMotionDesignerRenderState(snapshot), kWidth, kHeight);
        benchmark::DoNotOptimize(frame.cpuPixels.data());
    }
    session.Stop();
}
// Timed by the wall clock, since CPU time of this thread would miss work done on others.
BENCHMARK(BM_DesignerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PangoCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 28");
    // The 28 in the description string means points, which at Pango's usual 96 dpi would be about
    // 37 pixels. The absolute size replaces it with 28 device units, given in Pango's 1/1024
    // steps.
    pango_font_description_set_absolute_size(font, 28 * PANGO_SCALE);
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i)
    {
        texts.push_back("Headline " + std::to_string(i));
    }
    for (auto _ : state)
    {
        // The surface is reused, so the last frame is wiped first. The operator must go back to
        // OVER before the text, or the glyphs would erase instead of paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (int i = 0; i < kTexts; ++i)
        {
            // A new layout per text and frame, released in the same pass, so shaping and line
            // breaking are requested anew each time instead of being kept in a finished layout.
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, font);
            // Wraps at 90 pixels, the width of the template's text boxes.
            pango_layout_set_width(layout, 90 * PANGO_SCALE);
            pango_layout_set_text(layout, texts[static_cast<std::size_t>(i)].c_str(), -1);
            cairo_set_source_rgba(cr, 0xF8 / 255.0, 0xFA / 255.0, 0xFC / 255.0, 1.0);
            // The same grid as in Template; the 240 texts take its first 12 rows.
            cairo_move_to(cr, (i % 20) * 96.0, (i / 20) * 54.0);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        // Cairo requires a flush before the pixels are read directly, so that pending drawing has
        // reached the memory.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoCairo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
