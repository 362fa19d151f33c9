// Triangulation of glyphs drawn at 500 points, where flattening gives about a thousand
// edges per glyph: crossings found by a sweep over the edges by height against the test
// of every pair of edges, on the same outlines. Counters: "edges" is the mean number of
// outline edges per glyph, "points" the triangle points of the whole set; the time is
// that of triangulating the whole set once.
#include "platform-linux/text/TextEngine.h"
#include "runtime/graphics/text/GlyphOutlines.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics::Text;
namespace Engine = Orvex::Platform::Text;

constexpr double kPointSize = 500;

// Letters with curves, counters and crossings of many heights.
std::vector<std::vector<Contour>> LargeGlyphs()
{
    Engine::ParagraphRequest request;
    request.text = U"@&gBS8aQ%";
    request.font = {"Arial", kPointSize, false, false};
    request.frameWidth = 100000;
    request.frameHeight = 1000;
    const Engine::ParagraphResult result = Engine::LayOutParagraph(request);
    std::vector<std::vector<Contour>> glyphs;
    for (const Engine::TextLine& line : result.layout.lines)
    {
        for (const Engine::GlyphRun& run : line.runs)
        {
            for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            {
                const auto path = run.font->GlyphPath(run.glyphs[i]);
                const Point pen{run.positions[i].x, 800 - run.positions[i].y};
                glyphs.push_back(FlattenGlyphPath(path, pen, run.matrix));
            }
        }
    }
    if (glyphs.empty())
    {
        std::fprintf(stderr, "no glyphs: the text engine found no font\n");
        std::abort();
    }
    return glyphs;
}

const std::vector<std::vector<Contour>>& Glyphs()
{
    static const std::vector<std::vector<Contour>> glyphs = LargeGlyphs();
    return glyphs;
}

double MeanEdges()
{
    double edges = 0;
    for (const auto& glyph : Glyphs())
    {
        for (const Contour& contour : glyph)
        {
            edges += static_cast<double>(contour.size());
        }
    }
    return edges / static_cast<double>(Glyphs().size());
}

template <void (*Triangulate)(const std::vector<Contour>&, std::uint32_t, std::uint32_t, LayoutGeometry&)>
void Run(benchmark::State& state)
{
    const auto& glyphs = Glyphs();
    std::size_t points = 0;
    for (auto _ : state)
    {
        LayoutGeometry geometry;
        // The layout reserves nothing either, but the page faults of a growing vector
        // would hide the difference between the two.
        geometry.points.reserve(points);
        for (std::size_t i = 0; i < glyphs.size(); ++i)
        {
            Triangulate(glyphs[i], static_cast<std::uint32_t>(i), 1, geometry);
        }
        points = geometry.points.size();
        benchmark::DoNotOptimize(geometry.points.data());
    }
    state.counters["edges"] = MeanEdges();
    state.counters["points"] = static_cast<double>(points);
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
}

void BM_SweepCrossings(benchmark::State& state)
{
    Run<AppendTriangulatedGlyph>(state);
}

void BM_PairwiseCrossings(benchmark::State& state)
{
    Run<AppendTriangulatedGlyphPairwise>(state);
}

BENCHMARK(BM_SweepCrossings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairwiseCrossings)->Unit(benchmark::kMillisecond);

} // namespace
