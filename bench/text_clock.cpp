// A clock text of eight characters at 72 points that changes once in 60 frames, as a
// text source shows it: our path lays it out into triangles with the platform text
// layout and builds its draw plan, and serves unchanged frames by the content identity
// of the element; the peer is Pango rendering the same text into an 8-bit FreeType
// bitmap, layout included.
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/PlatformTextLayout.h"
#include "runtime/graphics/text/TextDrawPlans.h"

#include <benchmark/benchmark.h>

#include <pango/pangoft2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

constexpr double kFrameWidth = 1920.0;
constexpr double kFrameHeight = 240.0;
constexpr double kPointSize = 72.0;
constexpr std::uint64_t kFramesPerChange = 60;

// "hh:mm:ss" of a second count.
std::string ClockText(std::uint64_t second)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>((second / 3600) % 24),
                  static_cast<unsigned>((second / 60) % 60), static_cast<unsigned>(second % 60));
    return text;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

MotionDesignerRenderElement ClockElement(std::uint64_t second)
{
    MotionDesignerRenderElement element;
    element.id = L"clock";
    element.kind = 4;
    element.elementKind = L"GeneratedText";
    element.text = Wide(ClockText(second));
    element.fontFamily = L"Arial";
    element.fontSize = kPointSize;
    element.fillColor = {1.0, 1.0, 1.0, 1.0};
    element.clearFillPlaceholder = false;
    return element;
}

// What the renderer keeps of a drawn text: its layout identity, geometry and plan.
struct DrawnText
{
    std::uint64_t identity = 0;
    bool valid = false;
    Text::LayoutGeometry geometry;
    Text::DrawPlan plan;
};

void Draw(const MotionDesignerRenderElement& element, DrawnText& drawn)
{
    drawn.geometry = Text::BuildPlatformTextGeometry(element, kFrameWidth, kFrameHeight, 1.0, 1.0);
    drawn.plan = Text::BuildDrawPlan(element, drawn.geometry, kFrameWidth, kFrameHeight, 1.0, 1.0);
}

void OrvexChangedText(benchmark::State& state)
{
    std::uint64_t second = 0;
    DrawnText drawn;
    for (auto _ : state)
    {
        Draw(ClockElement(++second), drawn);
        benchmark::DoNotOptimize(drawn.plan.layers.data());
    }
    state.counters["triangles"] = static_cast<double>(drawn.geometry.points.size() / 3);
}
BENCHMARK(OrvexChangedText)->Unit(benchmark::kMicrosecond);

// The layout alone, measured without building triangles: the share of shaping and line
// layout in the changed-text cost.
void OrvexChangedTextBoundsOnly(benchmark::State& state)
{
    std::uint64_t second = 0;
    for (auto _ : state)
    {
        const Text::LayoutBounds bounds =
            Text::MeasurePlatformTextLayout(ClockElement(++second), kFrameWidth, kFrameHeight, 1.0, 1.0);
        benchmark::DoNotOptimize(bounds);
    }
}
BENCHMARK(OrvexChangedTextBoundsOnly)->Unit(benchmark::kMicrosecond);

// One frame of the running clock each iteration: a new text every 60th frame, the
// others served from what was drawn, found by the element's content identity.
void OrvexClockFrames(benchmark::State& state)
{
    std::uint64_t frame = 0;
    std::uint64_t layouts = 0;
    DrawnText drawn;
    for (auto _ : state)
    {
        const MotionDesignerRenderElement element = ClockElement(frame++ / kFramesPerChange);
        const std::uint64_t identity = Text::ContentIdentity(element, kFrameWidth, kFrameHeight);
        if (!drawn.valid || identity != drawn.identity)
        {
            Draw(element, drawn);
            drawn.identity = identity;
            drawn.valid = true;
            ++layouts;
        }
        benchmark::DoNotOptimize(drawn.plan.layers.data());
    }
    state.counters["layouts per frame"] = benchmark::Counter(static_cast<double>(layouts) / frame);
}
BENCHMARK(OrvexClockFrames)->Unit(benchmark::kMicrosecond);

// A frame whose text did not change: the identity alone, no layout.
void OrvexUnchangedFrame(benchmark::State& state)
{
    const MotionDesignerRenderElement element = ClockElement(1);
    DrawnText drawn;
    Draw(element, drawn);
    drawn.identity = Text::ContentIdentity(element, kFrameWidth, kFrameHeight);
    std::uint64_t layouts = 0;
    for (auto _ : state)
    {
        const std::uint64_t identity = Text::ContentIdentity(element, kFrameWidth, kFrameHeight);
        if (identity != drawn.identity)
        {
            Draw(element, drawn);
            ++layouts;
        }
        benchmark::DoNotOptimize(drawn.plan.layers.data());
    }
    state.counters["layouts"] = static_cast<double>(layouts);
}
BENCHMARK(OrvexUnchangedFrame)->Unit(benchmark::kMicrosecond);

// Pango lays the new text out and renders it into an 8-bit bitmap of the frame.
void PangoChangedText(benchmark::State& state)
{
    PangoFontMap* map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72.0, 72.0);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(description, kPointSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);

    const auto width = static_cast<int>(kFrameWidth);
    const auto height = static_cast<int>(kFrameHeight);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = width;
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;

    std::uint64_t second = 0;
    for (auto _ : state)
    {
        const std::string text = ClockText(++second);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        std::fill(pixels.begin(), pixels.end(), 0);
        pango_ft2_render_layout(&bitmap, layout, 0, 0);
        benchmark::DoNotOptimize(pixels.data());
    }

    pango_font_description_free(description);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(PangoChangedText)->Unit(benchmark::kMicrosecond);

} // namespace
