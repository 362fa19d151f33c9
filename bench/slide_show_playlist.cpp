// A slide show over a folder of 10,000 images, prepared for 600 frames (ten seconds at
// 60 Hz) as the backend prepares it every frame: the playlist read from the file system
// on every call, against the playlist taken from the backend's file snapshot cache, whose
// worker lists the folder again only when it changed. Counters: "listings" is the number
// of folder reads per 600 frames; the time is that of 600 frames.
#include "runtime/graphics/composition/SlideShowPlans.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kFrames = 600;

// The folder lives as long as the program.
class Folder
{
public:
    Folder() : path_(fs::temp_directory_path() / ("orvex-bench-slides-" + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
        for (int i = 0; i < kFiles; ++i)
        {
            std::ofstream(path_ / ("slide-" + std::to_string(100000 + i) + ".png"));
        }
        // Settled, as a folder of pictures is while a show plays.
        fs::last_write_time(path_, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const Folder& TheFolder()
{
    static const Folder folder;
    return folder;
}

SceneRenderSource SlideShowSource()
{
    SceneRenderSource source;
    source.id = L"slides";
    source.sourceType = 23;
    SceneRenderSourceSetting count;
    count.key = L"itemCount";
    count.kind = SceneRenderValueInt64;
    count.int64Value = 1;
    SceneRenderSourceSetting item;
    item.key = L"item0Path";
    item.kind = SceneRenderValueText;
    item.textValue = TheFolder().Path().wstring();
    source.settings = {count, item};
    return source;
}

void BM_SlideShowFreshListing(benchmark::State& state)
{
    const SceneRenderSource source = SlideShowSource();
    std::uint64_t frames = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const ImageSlideShowPlan plan = BuildImageSlideShowPlan(source, ++frames / 60.0);
            benchmark::DoNotOptimize(plan.Hash);
        }
    }
    state.counters["listings"] = kFrames;
}

void BM_SlideShowSnapshotCache(benchmark::State& state)
{
    const SceneRenderSource source = SlideShowSource();
    FileSnapshotCache cache;
    std::uint64_t frames = 0;
    const std::uint64_t readsBefore = cache.Counters().Reads;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const ImageSlideShowPlan plan = BuildImageSlideShowPlan(source, ++frames / 60.0, cache);
            benchmark::DoNotOptimize(plan.Hash);
        }
    }
    state.counters["listings"] =
        static_cast<double>(cache.Counters().Reads - readsBefore) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_SlideShowFreshListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideShowSnapshotCache)->Unit(benchmark::kMillisecond);

} // namespace
