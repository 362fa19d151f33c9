// The whole-page capture's band stitcher against the obvious way to join PNG bands.
//
// At start the engine (Debian's Chromium over the host's DevTools pipe code) lays out a
// local page of 1920 × 10,240 CSS pixels (text, boxes, gradients, a noisy canvas) and
// captures it in five bands of 2,048 rows, as a whole-page capture does.
// BM_PngBandStitchPeerDecodeEncode decodes the bands with libpng and encodes their rows
// as one PNG at zlib level 1, row by row; BM_PngBandStitch joins the same bands with
// the host's stitcher. Both write into a sink that only counts bytes. Counters:
// `vs_decode_encode` (the stitcher's time over the peer's, measured first in the run),
// `peak_memory_ratio` (the growth of the process's peak resident memory during one
// stitch over the output's size) and `output_mib`. Before it is timed, the stitched page
// is decoded and compared with its bands, decoded one by one. BM_PageCaptureCommandToSaved
// captures the same page whole through a dedicated browser host started by the process
// broker, from the screenshot command to its "saved" state.

#include "browser-host/BrowserEngine.h"
#include "browser-host/BrowserHostPngStitcher.h"
#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Json = Orvex::Native::Core::Security;
namespace fs = std::filesystem;
using Orvex::BrowserHost::BrowserEngine;
using Clock = std::chrono::steady_clock;

// These sizes are tied to the page's style sheet, which spells out 1920 and 10240 as literals.
// Five bands of 2,048 rows make 10,240, the same as ten sections of 1,024, so each band holds two
// whole sections. Changing a size here means changing the page as well.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kBandRows = 2048;
constexpr std::uint32_t kBands = 5;
constexpr std::uint32_t kHeight = kBandRows * kBands;
// Bounds each engine call and each wait on the broker, so a stuck browser ends in an error instead
// of a hang.
constexpr std::int64_t kGenerousMilliseconds = 60000;

// A long page of ordinary content: headings and paragraphs over changing grounds, rows
// of coloured boxes, and one canvas of noise per screen, which compresses poorly.
std::string PageHtml()
{
    // With `border-box` the 40 px padding lies inside each section's 1,024 px, so ten sections
    // fill exactly 10,240 px.
    std::string html = "<!doctype html><html><head><style>"
                       "html,body{margin:0;width:1920px;height:10240px;overflow:hidden;font:18px/1.5 sans-serif}"
                       "section{height:1024px;padding:40px;box-sizing:border-box}"
                       ".box{display:inline-block;width:160px;height:90px;margin:8px;border-radius:12px}"
                       "</style></head><body>";
    for (int screen = 0; screen < 10; ++screen)
    {
        // The section number shifts angle and hues so that no two grounds are alike: the last one
        // (9) gets 324 degrees, hue 333, and (333 + 120) % 360 = 93.
        html += "<section style=\"background:linear-gradient(" + std::to_string(screen * 36) + "deg,hsl(" +
                std::to_string(screen * 37 % 360) + ",60%,85%),hsl(" + std::to_string((screen * 37 + 120) % 360) +
                ",60%,65%))\"><h1>Section " + std::to_string(screen + 1) + "</h1>";
        for (int paragraph = 0; paragraph < 6; ++paragraph)
        {
            html += "<p>";
            for (int word = 0; word < 60; ++word)
            {
                // One word in five is "stream", as 7 and 5 share no factor. In section 0,
                // paragraph 0 these are words 0, 5, 10 and so on, 12 of the 60.
                html += (word * 7 + paragraph * 3 + screen) % 5 == 0 ? "stream " : "production ";
            }
            html += "</p>";
        }
        for (int box = 0; box < 10; ++box)
        {
            html += "<span class=\"box\" style=\"background:hsl(" + std::to_string((screen * 50 + box * 33) % 360) +
                    ",70%,50%)\"></span>";
        }
        html += "<canvas width=\"600\" height=\"200\"></canvas></section>";
    }
    // The loop fills each byte of the image data, alpha included, with 0 to 255. The noise differs
    // on each load, so sizes vary between runs, but the joiners being compared work on one shared
    // capture.
    html += "<script>for(const c of document.querySelectorAll('canvas')){const x=c.getContext('2d');"
            "const d=x.createImageData(600,200);for(let i=0;i<d.data.length;++i)d.data[i]=(Math.random()*256)|0;"
            "x.putImageData(d,0,0);}</script></body></html>";
    return html;
}

// The five bands of the page, captured once for the whole run.
struct PageBands
{
    // Whole PNG files in order from the top of the page. After a failure the list may be short, so
    // `error` has to be tested first; empty means success.
    std::vector<std::vector<std::byte>> bands;
    std::string error;
};

PageBands CapturePage()
{
    PageBands result;
    Orvex::Tests::TemporaryFolder folder;
    const fs::path page = folder.Path() / "page.html";
    // The temporary stream closes at the end of this statement, so the page is fully on disk
    // before the engine opens it.
    std::ofstream(page) << PageHtml();
    const fs::path profile = folder.Path() / "profile";
    fs::create_directories(profile / "Cache");
    Orvex::BrowserHost::BrowserEngineStartRequest request;
    request.executable = fs::path(ORVEX_BENCH_BROWSER_PACKAGE) / "engine" / "chromium";
    request.profileFolder = profile;
    request.diskCacheFolder = profile / "Cache";
    BrowserEngine engine;
    // The callback drops the engine's events. That is why the load is awaited further down with a
    // script in the page and not with an event.
    if (!engine.Start(request, [](const std::string&, const std::string&, const Json::JsonValue&) {}))
    {
        result.error = "the engine did not start";
        return result;
    }
    const auto target = engine.Call("Target.createTarget", R"({"url":"about:blank","newWindow":true})", {},
                                    kGenerousMilliseconds);
    // The pointer refers into the reply held by `target`. A failure here or in attaching leaves a
    // null that carries through to the one check on `session`.
    const std::string* targetId = target ? Json::JsonString(Json::JsonFind(&*target, "targetId")) : nullptr;
    // A flattened attach yields a session id, which the later calls pass along to address this
    // page and not the browser as a whole.
    const auto attached =
        targetId ? engine.Call("Target.attachToTarget", "{\"targetId\":\"" + *targetId + "\",\"flatten\":true}", {},
                               kGenerousMilliseconds)
                 : std::nullopt;
    const std::string* session = attached ? Json::JsonString(Json::JsonFind(&*attached, "sessionId")) : nullptr;
    if (session == nullptr)
    {
        result.error = "the engine did not open the page";
        engine.Stop();
        return result;
    }
    const std::string pageSession = *session;
    // The scale factor of 1 makes one CSS pixel one PNG pixel. With 2, the layout would be
    // rendered at twice the resolution in each direction, away from the sizes the joiners declare.
    engine.Call("Emulation.setDeviceMetricsOverride",
                "{\"width\":" + std::to_string(kWidth) + ",\"height\":" + std::to_string(kBandRows) +
                    ",\"deviceScaleFactor\":1,\"mobile\":false}",
                pageSession, kGenerousMilliseconds);
    // Navigating and then waiting for the document to be complete stands for the load event.
    engine.Call("Page.navigate", "{\"url\":\"" + Json::EscapeJsonString("file://" + page.string()) + "\"}",
                pageSession, kGenerousMilliseconds);
    // The script settles at once if the document is complete, otherwise on its load event, and
    // then lets two animation frames pass so that the finished page has had a frame to be drawn.
    // `awaitPromise` holds the call's reply until then.
    engine.Call("Runtime.evaluate",
                R"json({"expression":"new Promise(r=>{const done=()=>requestAnimationFrame(()=>requestAnimationFrame(()=>r(true)));document.readyState==='complete'?done():addEventListener('load',done)})","awaitPromise":true})json",
                pageSession, kGenerousMilliseconds);
    // Band 3, for example, is cut at y = 3 × 2048 = 6144. All bands but the first lie below the
    // viewport, which is one band high, hence `captureBeyondViewport`.
    for (std::uint32_t band = 0; band < kBands; ++band)
    {
        const auto shot = engine.Call(
            "Page.captureScreenshot",
            R"({"format":"png","fromSurface":true,"captureBeyondViewport":true,"optimizeForSpeed":true,"clip":{"x":0,"y":)" +
                std::to_string(band * kBandRows) + ",\"width\":" + std::to_string(kWidth) +
                ",\"height\":" + std::to_string(kBandRows) + ",\"scale\":1}}",
            pageSession, kGenerousMilliseconds);
        const std::string* data = shot ? Json::JsonString(Json::JsonFind(&*shot, "data")) : nullptr;
        std::vector<std::byte> png;
        if (data == nullptr || !Json::Base64UrlDecode(*data, png))
        {
            result.error = "the engine did not capture band " + std::to_string(band);
            // Leaves the loop rather than the function, so that the engine is still stopped below.
            break;
        }
        result.bands.push_back(std::move(png));
    }
    engine.Stop();
    return result;
}

const PageBands& SharedBands()
{
    // The capture happens at the first call, and later calls get the same result, a failure
    // included. Both stitching benchmarks call this ahead of their loops, so the capture is not
    // timed and they join identical bytes.
    static const PageBands bands = CapturePage();
    return bands;
}

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf
{
public:
    std::uint64_t Count() const { return count_; }

protected:
    // Reporting the full size tells the stream that everything was written; a smaller number would
    // set its error state.
    std::streamsize xsputn(const char*, std::streamsize size) override
    {
        count_ += static_cast<std::uint64_t>(size);
        return size;
    }
    // The buffer has no put area, so characters written one at a time arrive here. An eof argument
    // carries no character and is not counted, and `not_eof` turns the result into one that
    // signals success.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            ++count_;
        }
        return traits_type::not_eof(c);
    }

private:
    std::uint64_t count_ = 0;
};

// The process's resident memory now and its peak since the last reset, in bytes.
std::uint64_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match, not just the start of a longer one.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
    {
        if (line.starts_with(prefix))
        {
            // The kernel writes lines such as "VmRSS:    1234 kB". stoull skips the blanks and
            // stops at the unit, so this yields 1234 × 1024 = 1,263,616 bytes. A field that is
            // absent gives 0.
            return std::stoull(line.substr(prefix.size())) * 1024;
        }
    }
    return 0;
}

void ResetPeakMemory()
{
    // Writing 5 here makes the kernel set the peak (VmHWM) back to the present resident size. The
    // temporary stream is flushed as the statement ends, so the reset is in effect on return.
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct MemoryReader
{
    // The bytes are borrowed and must outlive the reader. `offset` stays at or below their size,
    // which keeps the subtraction in ReadFromMemory from wrapping.
    const std::vector<std::byte>* bytes;
    std::size_t offset = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t size)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with what remains avoids adding to the offset, which could overflow for a large
    // request.
    if (size > reader->bytes->size() - reader->offset)
    {
        // png_error does not return: it jumps to the setjmp target of the read struct, so the copy
        // below is not reached with too few bytes.
        png_error(png, "truncated");
    }
    std::memcpy(out, reader->bytes->data() + reader->offset, size);
    reader->offset += size;
}

void WriteCounted(png_structp png, png_bytep, png_size_t size)
{
    *static_cast<std::uint64_t*>(png_get_io_ptr(png)) += size;
}

// libpng needs a flush function of ours here: given null it falls back to its default, which would
// treat the counter's address as a FILE.
void NoFlush(png_structp) {}

// Decodes every band row by row and encodes the rows as one PNG at level 1: the same
// output with the pixels passing through libpng both ways.
bool DecodeAndEncode(const std::vector<std::vector<std::byte>>& bands, std::uint64_t& written)
{
    // Declared before the jump targets, so a libpng error skips no destructor.
    std::vector<png_byte> row;
    // A plain local changed between setjmp and longjmp has an indeterminate value after the jump;
    // volatile keeps these two defined.
    volatile bool ok = true;
    volatile bool headerWritten = false;
    png_structp out = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop outInfo = png_create_info_struct(out);
    // Errors of the write struct land here. The read struct of each band has its own target below.
    if (setjmp(png_jmpbuf(out)))
    {
        png_destroy_write_struct(&out, &outInfo);
        return false;
    }
    png_set_write_fn(out, &written, WriteCounted, NoFlush);
    png_set_compression_level(out, 1);
    for (const std::vector<std::byte>& band : bands)
    {
        png_structp in = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop inInfo = png_create_info_struct(in);
        MemoryReader reader{&band};
        // Set anew for each band, since each has its own read struct. A band that cannot be read
        // ends the loop with `ok` false, and the shared cleanup below then skips the end of the
        // PNG.
        if (setjmp(png_jmpbuf(in)))
        {
            png_destroy_read_struct(&in, &inInfo, nullptr);
            ok = false;
            break;
        }
        png_set_read_fn(in, &reader, ReadFromMemory);
        png_read_info(in, inInfo);
        const png_uint_32 rows = png_get_image_height(in, inInfo);
        // The one header takes its colour type from the first band but its height from the whole
        // page, 10,240 and not 2,048. Rows of later bands are passed on unconverted, so they need
        // the same width and pixel layout as the first.
        if (!headerWritten)
        {
            png_set_IHDR(out, outInfo, kWidth, kHeight, 8, png_get_color_type(in, inInfo), PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(out, outInfo);
            headerWritten = true;
        }
        row.resize(png_get_rowbytes(in, inInfo));
        for (png_uint_32 y = 0; y < rows; ++y)
        {
            png_read_row(in, row.data(), nullptr);
            png_write_row(out, row.data());
        }
        png_destroy_read_struct(&in, &inInfo, nullptr);
    }
    if (ok)
    {
        png_write_end(out, nullptr);
    }
    png_destroy_write_struct(&out, &outInfo);
    return ok;
}

// The picture of `png` as RGBA rows (empty when libpng refuses it; libpng checks every
// CRC and the zlib checksum).
std::vector<png_byte> DecodeRgba(const std::vector<std::byte>& png)
{
    // The simplified libpng API requires a zeroed struct with its version set. The format is
    // chosen between the two reading steps, once the header has supplied the dimensions.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
    {
        return {};
    }
    // Converting to RGBA lets pictures be compared byte by byte whatever colour type they were
    // stored in. One band takes 1920 × 2048 × 4 = 15,728,640 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which the comparison of consecutive bands
    // depends on.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        return {};
    }
    return pixels;
}

// Whether the stitched page decodes to the pixels of its bands, decoded one by one.
bool StitchedPageIsItsBands(const std::vector<std::vector<std::byte>>& bands)
{
    std::ostringstream out(std::ios::binary);
    if (!Orvex::BrowserHost::WritePngRows(out, bands, kWidth, kHeight))
    {
        return false;
    }
    const std::string text = std::move(out).str();
    std::vector<std::byte> stitched(text.size());
    std::memcpy(stitched.data(), text.data(), text.size());
    const std::vector<png_byte> picture = DecodeRgba(stitched);
    // Byte position of the current band within the page's pixels. Band 2 starts at 2 × 15,728,640
    // = 31,457,280.
    std::size_t at = 0;
    for (const std::vector<std::byte>& band : bands)
    {
        const std::vector<png_byte> rows = DecodeRgba(band);
        // The length test comes before memcmp so that a page that is too short is not read past
        // its end. It cannot wrap, because `at` advances only by sizes that passed it. Empty rows
        // mean that libpng refused the band.
        if (rows.empty() || picture.size() - at < rows.size() ||
            std::memcmp(picture.data() + at, rows.data(), rows.size()) != 0)
        {
            return false;
        }
        at += rows.size();
    }
    // Equality rules out surplus rows after the last band, and the emptiness test keeps an empty
    // list of bands from passing as a match.
    return !picture.empty() && at == picture.size();
}

// Written by the peer benchmark and read by BM_PngBandStitch. Zero means that the peer has not
// finished a run, for instance because a filter left it out, and the ratio is then not reported.
double g_peerSecondsPerStitch = 0.0;

void BM_PngBandStitchPeerDecodeEncode(benchmark::State& state)
{
    const PageBands& page = SharedBands();
    if (!page.error.empty())
    {
        state.SkipWithError(page.error.c_str());
        return;
    }
    std::uint64_t written = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Reset on each pass because the callback adds to it; `output_mib` then describes one
        // output and not the sum of all.
        written = 0;
        const auto start = Clock::now();
        if (!DecodeAndEncode(page.bands, written))
        {
            state.SkipWithError("libpng could not join the bands");
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        // The benchmark is registered with manual time, so this value is what gets reported.
        state.SetIterationTime(elapsed);
    }
    g_peerSecondsPerStitch = seconds / static_cast<double>(state.iterations());
    state.counters["output_mib"] = static_cast<double>(written) / (1024.0 * 1024.0);
}

void BM_PngBandStitch(benchmark::State& state)
{
    const PageBands& page = SharedBands();
    if (!page.error.empty())
    {
        state.SkipWithError(page.error.c_str());
        return;
    }
    // Correctness is settled once, before the loop, so the decoding adds nothing to the timed
    // stitches and a wrong picture yields an error instead of a figure.
    if (!StitchedPageIsItsBands(page.bands))
    {
        state.SkipWithError("the stitched page does not decode to the pixels of its bands");
        return;
    }
    std::uint64_t written = 0;
    std::uint64_t peakGrowth = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        CountingBuffer sink;
        std::ostream stream(&sink);
        // The order matters: the peak is reset, the resident size is read as the baseline, and
        // only then does the clock start. The peak is read after the clock has stopped, so reading
        // /proc is not timed.
        ResetPeakMemory();
        const std::uint64_t before = StatusBytes("VmRSS");
        const auto start = Clock::now();
        if (!Orvex::BrowserHost::WritePngRows(stream, page.bands, kWidth, kHeight))
        {
            state.SkipWithError("the stitcher refused the bands");
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const std::uint64_t peak = StatusBytes("VmHWM");
        // The largest growth over all iterations is kept. If the peak does not exceed the
        // baseline, 0 is used, since the unsigned difference would wrap to a huge number.
        peakGrowth = std::max(peakGrowth, peak > before ? peak - before : 0);
        seconds += elapsed;
        written = sink.Count();
        state.SetIterationTime(elapsed);
    }
    const double perStitch = seconds / static_cast<double>(state.iterations());
    state.counters["output_mib"] = static_cast<double>(written) / (1024.0 * 1024.0);
    // The output's size is the yardstick: growth of 2 MiB for an output of 40 MiB gives 0.05,
    // while a stitcher that held its whole output in memory would come to 1 or more.
    state.counters["peak_memory_ratio"] = static_cast<double>(peakGrowth) / static_cast<double>(written);
    if (g_peerSecondsPerStitch > 0.0)
    {
        // A stitch of 0.1 s against the peer's 1.0 s gives 0.1; values under 1 mean that the
        // stitcher is faster.
        state.counters["vs_decode_encode"] = perStitch / g_peerSecondsPerStitch;
    }
}

// Takes every picture of the page and keeps none.
class DiscardingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>, std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
};

std::string Utf8(const std::wstring& text)
{
    // The broker takes and returns wide strings, while the JSON parser and the benchmark's
    // messages take UTF-8. Wide converts the other way.
    std::string utf8;
    Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Orvex::Native::Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// The state's text member `name` ("" when absent).
std::string StateText(const Orvex::Native::Browser::BrowserProcessBroker& broker, std::string_view name)
{
    Json::JsonValue state;
    std::wstring error;
    // Each call takes a new snapshot and parses it again, so the answer is current. A state that
    // cannot be parsed gives "", which a caller waiting for "pending" to pass will take as the end
    // of the wait.
    if (!Json::ParseJson(Utf8(broker.Snapshot().workspaceJson), state, error, Json::kDefaultJsonMaxBytes))
    {
        return {};
    }
    const std::string* text = Json::JsonString(Json::JsonFind(&state, name));
    return text != nullptr ? *text : std::string();
}

// Polls about once a millisecond, which also limits how finely the saved state can be timed. The
// condition is tested before the deadline, so it is tried at least once, and a change during the
// last sleep still counts.
template <typename Condition> bool Within(std::chrono::milliseconds limit, Condition condition)
{
    const auto deadline = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_PageCaptureCommandToSaved(benchmark::State& state)
{
    namespace Browser = Orvex::Native::Browser;
    Orvex::Tests::TemporaryFolder folder;
    // XDG_DATA_HOME is pointed at this temporary folder before the broker starts, so data placed
    // by that variable stays out of the user's own folder.
    const fs::path data = folder.Path() / "data";
    fs::create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The dedicated browser opens web addresses: the page comes from a loopback server.
    const std::string html = PageHtml();
    // The handler refers to `html`, which is declared first and so outlives the server. It answers
    // each request with the page, whatever path was asked for.
    Orvex::Tests::Network::TestHttpServer server(
        [&html](const Orvex::Tests::Network::RecordedRequest&)
        {
            Orvex::Tests::Network::CannedResponse response;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = html;
            return response;
        });

    Browser::BrowserSourceSettings settings;
    settings.url = Wide("http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html");
    settings.width = kWidth;
    // The window is an ordinary screen high, far shorter than the page, so a "full" capture has to
    // reach beyond what is visible.
    settings.height = 1080;
    // The request carries only this sink's address. Declaring the sink before the broker makes it
    // outlive the broker.
    DiscardingSink sink;
    Browser::BrowserProcessStartRequest request;
    request.launchPlan = Browser::BuildBrowserHostLaunchPlan(ORVEX_BENCH_BROWSER_PACKAGE, settings, L"capture");
    request.launchPlan.arguments.push_back(L"--orvex-dedicated-browser");
    request.sourceId = L"capture";
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    Browser::BrowserProcessBroker broker;
    const Browser::BrowserResult started = broker.Start(std::move(request));
    if (!started.Succeeded())
    {
        state.SkipWithError(("the dedicated browser did not start: " + Utf8(started.message)).c_str());
        return;
    }
    // Both conditions must hold in one snapshot: a state that is not loading but does not mention
    // the page yet must not end the wait.
    if (
        !Within(std::chrono::milliseconds(kGenerousMilliseconds),
                [&]
                {
                    const std::string json = Utf8(broker.Snapshot().workspaceJson);
                    return json.find("page.html") != std::string::npos &&
                           json.find("\"loading\":false") != std::string::npos;
                }))
    {
        state.SkipWithError(("the page did not load: " + Utf8(broker.Snapshot().workspaceJson).substr(0, 400)).c_str());
        broker.Stop(kGenerousMilliseconds);
        return;
    }
    // The page's script has drawn its canvases once the document is complete.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int shot = 0;
    for (auto _ : state)
    {
        // Each shot has its own file name, so the size read below cannot come from an earlier
        // shot's file.
        const fs::path path = folder.Path() / ("shot-" + std::to_string(shot++) + ".png");
        const auto start = Clock::now();
        const std::string payload = "{\"path\":\"" + path.string() + "\",\"mode\":\"full\"}";
        // The tests run from left to right: the command must be accepted, the state must then
        // leave "pending" in time, and it must have ended as "saved". The first one that fails
        // skips the rest.
        if (!broker.Workspace(26, 0, Wide(payload)).Succeeded() ||
            !Within(std::chrono::milliseconds(kGenerousMilliseconds),
                    [&] { return StateText(broker, "screenshotState") != "pending"; }) ||
            StateText(broker, "screenshotState") != "saved")
        {
            state.SkipWithError(("the capture ended " + StateText(broker, "screenshotState")).c_str());
            break;
        }
        // Reached only for a saved shot, so the time runs from just before the command until the
        // poll that saw it finished.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["file_mib"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    }
    // A failed shot leaves the loop with a break, not a return, so the browser is stopped on that
    // path too.
    broker.Stop(kGenerousMilliseconds);
}

} // namespace

BENCHMARK(BM_PageCaptureCommandToSaved)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Must stay ahead of BM_PngBandStitch: benchmarks run in the order they are registered, and that
// one divides by the time stored here.
BENCHMARK(BM_PngBandStitchPeerDecodeEncode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PngBandStitch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
