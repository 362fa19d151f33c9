// Virtual set files against their peers, in one run: importing a stored package of one
// config.xml and 40 PNG images of about 1 MiB against `unzip -q` of the same package,
// the import's peak resident memory (measured in a child process), and converting a
// 4096 x 4096 16-bit UV map into its texture against decoding the same file with
// libpng's simplified reader into 16-bit RGBA.

#include "foundation/image/PngWriter.h"
#include "runtime/core/virtualsets/VirtualSetPackages.h"
#include "runtime/core/virtualsets/VirtualSetUvMap.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Orvex::Native::Core::VirtualSets::Import;
using Orvex::Native::Core::VirtualSets::Kind;
using Orvex::Native::Core::VirtualSets::StoreUvTexture;

constexpr int kImages = 40;
constexpr unsigned kImageSide = 512;

// A private folder for the run, also the application data root; removed at exit.
struct Work
{
    // mkdtemp fills in the X characters in place, hence the mutable string. XDG_DATA_HOME changes
    // here, so WorkFolder() has to be called before the first Import, or the package would not
    // land in this folder; StoredPackage() does so while building its path.
    Work()
    {
        std::string pattern = (fs::temp_directory_path() / "orvex-bench-vsets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            std::abort();
        }
        folder = pattern;
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    ~Work()
    {
        // The error_code overload keeps a failed removal from throwing out of this destructor at
        // exit.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

fs::path WorkFolder()
{
    static const Work work;
    return work.folder;
}

void WriteFile(const fs::path& path, const std::vector<std::byte>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Noise does not compress, so each 512 x 512 RGBA image is about 1 MiB as PNG.
std::vector<std::byte> NoisePng(std::uint32_t seed)
{
    // A fixed seed gives the same pixels in every run, as the standard defines the output of
    // mt19937.
    std::mt19937 random(seed);
    std::vector<std::byte> pixels(static_cast<std::size_t>(kImageSide) * kImageSide * 4);
    for (std::byte& value : pixels)
    {
        value = static_cast<std::byte>(random() & 0xFF);
    }
    std::vector<std::byte> png;
    Orvex::Native::Core::Image::EncodeBgra8(pixels, kImageSide, kImageSide, kImageSide * 4, png);
    return png;
}

struct Package
{
    fs::path path;
    std::uint64_t size = 0;
    std::uint64_t largestImage = 0;
};

// Builds the package on the first call and returns the same one afterwards, so the import, the
// unzip peer and the memory check all read the same bytes. Callers take it before their loop,
// which keeps the image encoding out of the timings.
const Package& StoredPackage()
{
    static const Package package = []
    {
        Package made;
        made.path = WorkFolder() / "set.zip";
        std::string config = "<virtualSet>";
        std::vector<std::vector<std::byte>> images;
        for (int index = 0; index < kImages; ++index)
        {
            // Index 3 lists image3.png, which has to match the entry name used when the images are
            // added below.
            config +=
                "<input name=\"Layer " + std::to_string(index) + "\">image" + std::to_string(index) + ".png</input>";
            images.push_back(NoisePng(static_cast<std::uint32_t>(index + 1)));
            made.largestImage = std::max<std::uint64_t>(made.largestImage, images.back().size());
        }
        config += "</virtualSet>";
        zip_error_t error;
        zip_error_init(&error);
        int code = 0;
        zip_t* archive = zip_open(made.path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        const auto add = [&](const std::string& name, const void* data, std::size_t size)
        {
            // The last argument 0 leaves the buffer with the caller, and libzip reads it when the
            // archive is closed. config and images therefore have to stay alive and unchanged
            // until zip_close.
            zip_source_t* source = zip_source_buffer(archive, data, size, 0);
            const zip_int64_t entry = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(entry), ZIP_CM_STORE, 0);
        };
        add("config.xml", config.data(), config.size());
        for (int index = 0; index < kImages; ++index)
        {
            add("image" + std::to_string(index) + ".png", images[index].data(), images[index].size());
        }
        zip_close(archive);
        zip_error_fini(&error);
        made.size = fs::file_size(made.path);
        return made;
    }();
    return package;
}

void BM_ImportStoredPackage(benchmark::State& state)
{
    const Package& package = StoredPackage();
    // Where the import's result ends up under the data root set by Work. Emptying it between
    // iterations, with the timer paused, lets each import start without the set from the one
    // before.
    const fs::path library = WorkFolder() / "data" / "Orvex" / "Assets" / "VirtualSets";
    for (auto _ : state)
    {
        std::wstring id;
        if (Import(package.path, id, Kind::VirtualSet).Failed())
        {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(library);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package.size));
}

// std::system runs a shell that starts unzip, so the time includes starting those processes. The
// -o flag overwrites without a prompt that would wait for input, and the target is removed untimed
// so that each run creates its files anew.
void BM_UnzipPeer(benchmark::State& state)
{
    const Package& package = StoredPackage();
    const fs::path target = WorkFolder() / "unzipped";
    const std::string command = "unzip -q -o '" + package.path.string() + "' -d '" + target.string() + "'";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("unzip failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package.size));
}

// One import in a child process; its peak resident set against the bound of the package
// size plus twice the largest image plus 64 MiB. The child starts with the benchmark's
// own resident pages, which are reported beside it.
void BM_ImportPeakMemory(benchmark::State& state)
{
    // Built before the fork, so the child only has to import it. ru_maxrss is a high-water mark:
    // the parent's figure, taken next, includes the memory used to make the images if this call is
    // the one that builds the package.
    const Package& package = StoredPackage();
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    long childPeakKib = 0;
    for (auto _ : state)
    {
        const pid_t child = ::fork();
        // _exit skips exit handlers and static destructors. A normal exit would run the destructor
        // of Work in the child and delete the folder the parent still uses. The exit code carries
        // the import's result back.
        if (child == 0)
        {
            std::wstring id;
            ::_exit(Import(package.path, id, Kind::VirtualSet).Failed() ? 1 : 0);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        // A child ended by a signal has no exit code, so that is tested first; a crash counts as a
        // failed import too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("import failed");
            break;
        }
        // wait4 reports the usage of this one child, and Linux gives ru_maxrss in KiB: 102400
        // becomes 100 MiB in the counter below.
        childPeakKib = std::max(childPeakKib, usage.ru_maxrss);
        state.PauseTiming();
        fs::remove_all(WorkFolder() / "data" / "Orvex" / "Assets" / "VirtualSets");
        state.ResumeTiming();
    }
    constexpr double kMib = 1024.0 * 1024.0;
    state.counters["peak_rss_mib"] = static_cast<double>(childPeakKib) * 1024.0 / kMib;
    state.counters["parent_rss_at_fork_mib"] = static_cast<double>(self.ru_maxrss) * 1024.0 / kMib;
    // For 40 images of 1 MiB this comes to about 40 + 2 + 64 = 106 MiB. It is only reported beside
    // the peak; exceeding it does not fail the run.
    state.counters["bound_mib"] =
        (static_cast<double>(package.size) + 2.0 * static_cast<double>(package.largestImage)) / kMib + 64.0;
}

// A 4096 x 4096 16-bit RGBA UV map with smooth ramps, as UV maps are.
const std::vector<std::byte>& UvMap(bool interlaced)
{
    // One slot for the plain map and one for the interlaced map; an empty slot is not built yet.
    // The array is static, so the returned reference stays valid and both UV benchmarks decode the
    // same bytes.
    static std::vector<std::byte> maps[2];
    std::vector<std::byte>& map = maps[interlaced ? 1 : 0];
    if (!map.empty())
    {
        return map;
    }
    constexpr std::uint32_t kSide = 4096;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &map,
        [](png_structp writer, png_bytep data, png_size_t length)
        {
            auto* target = static_cast<std::vector<std::byte>*>(png_get_io_ptr(writer));
            const auto* begin = reinterpret_cast<const std::byte*>(data);
            target->insert(target->end(), begin, begin + length);
        },
        nullptr);
    png_set_IHDR(png, info, kSide, kSide, 16, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A row is 4096 pixels of 8 bytes, 32768 bytes, and the image 128 MiB. png_write_image takes
    // all rows at once, as it makes the Adam7 passes over them itself when the map is interlaced.
    std::vector<std::vector<png_byte>> rows(kSide, std::vector<png_byte>(kSide * 8));
    std::vector<png_bytep> pointers;
    for (std::uint32_t y = 0; y < kSide; ++y)
    {
        for (std::uint32_t x = 0; x < kSide; ++x)
        {
            // The ramps fit 16 bits: 4095 * 16 = 65520 and 4095 * 3 = 12285. PNG stores samples
            // high byte first, so x = 300 gives 4800 = 0x12C0, written as 0x12 and then 0xC0.
            const std::uint16_t values[4] = {static_cast<std::uint16_t>(x * 16), static_cast<std::uint16_t>(y * 16),
                                             static_cast<std::uint16_t>((x ^ y) * 3), 0xFFFF};
            for (int c = 0; c < 4; ++c)
            {
                rows[y][x * 8 + c * 2] = static_cast<png_byte>(values[c] >> 8);
                rows[y][x * 8 + c * 2 + 1] = static_cast<png_byte>(values[c] & 0xFF);
            }
        }
        pointers.push_back(rows[y].data());
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    WriteFile(WorkFolder() / (interlaced ? "uv-interlaced.png" : "uv.png"), map);
    return map;
}

void BM_StoreUvTexture(benchmark::State& state)
{
    const bool interlaced = state.range(0) != 0;
    const std::vector<std::byte>& map = UvMap(interlaced);
    const fs::path texture = WorkFolder() / "textures" / "uv.png";
    for (auto _ : state)
    {
        if (StoreUvTexture(map, texture).Failed())
        {
            state.SkipWithError("conversion failed");
            break;
        }
    }
}

void BM_LibpngSimplifiedRead16(benchmark::State& state)
{
    const bool interlaced = state.range(0) != 0;
    const std::vector<std::byte>& map = UvMap(interlaced);
    std::vector<std::uint16_t> pixels;
    for (auto _ : state)
    {
        // One read uses up a png_image, so each iteration starts with a zeroed one, and the
        // version has to be set before the first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, map.data(), map.size()) == 0)
        {
            state.SkipWithError("libpng could not open the map");
            break;
        }
        // PNG_IMAGE_SIZE depends on the format, so the format is set before the buffer is sized:
        // 4096 * 4096 * 4 = 67108864 samples. The vector outlives the loop, so later iterations
        // reuse its memory.
        image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
        pixels.resize(PNG_IMAGE_SIZE(image) / sizeof(std::uint16_t));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        {
            state.SkipWithError("libpng could not read the map");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

// What the texture writer alone costs: encoding a 4096 x 8192 8-bit RGBA image of the
// same kind of content, the texture of the map above.
void BM_TextureEncodeOnly(benchmark::State& state)
{
    constexpr unsigned kWidth = 4096;
    constexpr unsigned kHeight = 8192;
    std::vector<std::byte> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (unsigned y = 0; y < kHeight; ++y)
    {
        for (unsigned x = 0; x < kWidth; ++x)
        {
            std::byte* pixel = pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
            pixel[0] = std::byte{0xFF};
            // y % 4096 makes the lower half repeat the upper: rows 100 and 4196 both give 6. x >>
            // 4 equals the high byte of the map's x * 16.
            pixel[1] = static_cast<std::byte>((y % 4096) >> 4);
            pixel[2] = static_cast<std::byte>(x >> 4);
            pixel[3] = std::byte{0xFF};
        }
    }
    std::vector<std::byte> png;
    for (auto _ : state)
    {
        Orvex::Native::Core::Image::EncodeBgra8(pixels, kWidth, kHeight, kWidth * 4, png);
        benchmark::DoNotOptimize(png.data());
    }
}

// Registered first because benchmarks run in that order: the child starts with the parent's pages,
// so the UV maps already in memory would raise its peak. One iteration is enough, as a peak is not
// an average.
BENCHMARK(BM_ImportPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStoredPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
// unzip works in other processes, whose CPU time is not counted as the benchmark's own, so the
// comparison goes by wall time.
BENCHMARK(BM_UnzipPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreUvTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngSimplifiedRead16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
