// The JSON reader on three documents built here, side by side with the JSON libraries
// packaged by Debian (when the build found them): nlohmann::json, RapidJSON's DOM parse
// and simdjson's DOM parse. Each iteration parses and releases one tree; the
// "ParseOnly" runs leave the release out of the measured time.

#include "foundation/json/Json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if ORVEX_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif
#if ORVEX_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#endif
#if ORVEX_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace
{

using Orvex::Native::Core::Security::JsonValue;
using Orvex::Native::Core::Security::ParseJson;

// A small deterministic generator, so every run measures the same documents.
class Sequence
{
public:
    // Advances a 64-bit linear congruential state, whose unsigned overflow simply wraps, and
    // returns its top 31 bits, so results run from 0 to 2147483647. The shift matters: with a
    // power-of-two modulus the low bits repeat after short periods, and Below(2) would just
    // alternate if it saw them.
    std::uint32_t Next() noexcept
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // The limit must not be zero. The result lies in 0 to limit - 1.
    std::uint32_t Below(std::uint32_t limit) noexcept { return Next() % limit; }

private:
    // Each builder starts its own Sequence from this fixed seed, so a document does not depend on
    // which others were built before it. Adding or removing a draw in a builder changes everything
    // generated after it.
    std::uint64_t state_ = 0x5EED;
};

// Seventeen significant digits let any double survive the trip through text, and %g drops trailing
// zeros: 0.5 stays "0.5" while 0.1 becomes "0.10000000000000001". The longest finite result has 24
// characters, so 32 bytes are enough. The value must be finite, as JSON has no form for infinity
// or NaN.
void AppendNumber(std::string& out, double value)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.17g", value);
    out.append(buffer, static_cast<std::size_t>(length));
}

// An application settings document: many sections of nested objects with mixed scalar
// members in no particular order, some arrays. About 1.5 MB.
std::string BuildSettingsDocument()
{
    Sequence random;
    static const char* const kWords[] = {"video",  "audio",  "output", "encoder", "bitrate", "preset", "monitor",
                                         "scene",  "source", "filter", "volume",  "gain",    "hotkey", "theme",
                                         "layout", "zoom",   "replay", "buffer",  "format",  "device"};
    std::string out = "{\n  \"version\": 7,\n  \"sections\": {\n";
    for (int section = 0; section < 1200; ++section)
    {
        out += section == 0 ? "" : ",\n";
        // 10007 is prime and larger than 1200, so the names are distinct but out of order:
        // section-0, section-7919, section-5831, section-3743.
        out += "    \"section-" + std::to_string(section * 7919 % 10007) + "\": {\n";
        for (int member = 0; member < 18; ++member)
        {
            out += member == 0 ? "" : ",\n";
            out += "      \"";
            // A step of 3 shares no factor with 20, so the 18 members of a section use 18
            // different words. Section 0 starts with video.0, encoder.1, monitor.2.
            out += kWords[(section + member * 3) % 20];
            out += "." + std::to_string(member) + "\": ";
            switch (random.Below(6))
            {
            case 0:
                out += std::to_string(random.Next());
                break;
            case 1:
                // Up to three decimals, but most such fractions have no exact binary form and
                // print with all 17 digits, which gives the number parser long input.
                AppendNumber(out, random.Next() / 1000.0);
                break;
            case 2:
                out += random.Below(2) ? "true" : "false";
                break;
            case 3:
                out += "\"";
                out += kWords[random.Below(20)];
                out += "-" + std::to_string(random.Below(100000)) + "\"";
                break;
            case 4:
                out += "[" + std::to_string(random.Below(1920)) + ", " + std::to_string(random.Below(1080)) + ", " +
                       std::to_string(random.Below(60)) + "]";
                break;
            default:
                out += "{\"enabled\": true, \"level\": " + std::to_string(random.Below(100)) + ", \"label\": \"Level " +
                       std::to_string(random.Below(10)) + "\"}";
                break;
            }
        }
        out += "\n    }";
    }
    out += "\n  }\n}\n";
    return out;
}

// An array of 100,000 small objects, as a log or a list of catalog rows.
std::string BuildSmallObjectsDocument()
{
    Sequence random;
    std::string out = "[";
    for (int i = 0; i < 100000; ++i)
    {
        out += i == 0 ? "" : ",";
        out += "{\"id\":" + std::to_string(i) + ",\"name\":\"item-" + std::to_string(random.Below(1000000)) +
               "\",\"active\":" + (random.Below(2) ? "true" : "false") + ",\"score\":";
        // Dividing by 64 is exact in binary, so these numbers stay short, with six decimals at
        // most: 99999 / 64 prints as 1562.484375.
        AppendNumber(out, random.Below(100000) / 64.0);
        out += ",\"tags\":[\"a\",\"bc\"]}";
    }
    out += "]";
    return out;
}

// Mostly text: long strings of prose with raw UTF-8, occasional escapes and \u forms.
std::string BuildStringHeavyDocument()
{
    Sequence random;
    // Doubled backslashes put a JSON escape into the document for the parser to decode, while the
    // \x bytes go in as raw UTF-8. The final e of the second piece is written \x65 because a hex
    // escape takes every hex digit that follows it; a plain e would be read as part of \xA9.
    static const char* const kPieces[] = {"The quick brown fox jumps over the lazy dog. ",
                                          "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 ",
                                          "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\xB9\x95 ",
                                          "line one\\nline two\\t",
                                          "a \\\"quoted\\\" word ",
                                          "\\u00e9\\u4e2d ",
                                          "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ",
                                          "streaming at 6000 kbps / 60 fps "};
    std::string out = "{\"texts\":[";
    for (int i = 0; i < 12000; ++i)
    {
        out += i == 0 ? "\"" : ",\"";
        // At least one piece, so no text is empty.
        const std::uint32_t pieces = 1 + random.Below(8);
        for (std::uint32_t p = 0; p < pieces; ++p)
        {
            // Mostly plain prose, now and then a piece that needs escapes.
            const std::uint32_t pick = random.Below(16);
            // Picks 0 to 7 choose that piece; 8 to 15 fall back to the plain pieces, even to 0 and
            // odd to 6, so 10 gives 0 and 13 gives 6. Pieces 0 and 6 thus each come up 5 times in
            // 16 and the others once.
            out += kPieces[pick < 8 ? pick : (pick % 2 == 0 ? 0 : 6)];
        }
        out += "\"";
    }
    out += "]}";
    return out;
}

// The first call builds all three documents, whichever is asked for, so the benchmarks call this
// before their timed loop. The references stay valid until the program exits. Any index other than
// 0 or 1 gives the string-heavy text.
const std::string& Document(int which)
{
    static const std::string settings = BuildSettingsDocument();
    static const std::string smallObjects = BuildSmallObjectsDocument();
    static const std::string stringHeavy = BuildStringHeavyDocument();
    switch (which)
    {
    case 0:
        return settings;
    case 1:
        return smallObjects;
    default:
        return stringHeavy;
    }
}

void BM_Orvex(benchmark::State& state, int which)
{
    const std::string& json = Document(which);
    for (auto _ : state)
    {
        // Declared inside the loop so that the tree is destroyed at the end of each iteration,
        // with the timer running.
        JsonValue value;
        std::wstring error;
        if (!ParseJson(json, value, error, json.size()))
        {
            // SkipWithError marks the run as failed but does not leave a range-based loop; the
            // break does that.
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    // Total bytes over all iterations, from which the library reports a throughput that can be
    // compared between documents of different sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}

// The same, with the release of each tree left out of the measured time.
void BM_OrvexParseOnly(benchmark::State& state, int which)
{
    const std::string& json = Document(which);
    for (auto _ : state)
    {
        // Held by pointer so that the tree can be destroyed at a chosen point, between the pause
        // and the resume below. The allocation of the root value itself is still timed.
        auto value = std::make_unique<JsonValue>();
        std::wstring error;
        if (!ParseJson(json, *value, error, json.size()))
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(*value);
        state.PauseTiming();
        value.reset();
        // The timer must run again before the next iteration, or its parse would go unmeasured.
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}

#if ORVEX_BENCH_NLOHMANN
void BM_Nlohmann(benchmark::State& state, int which)
{
    const std::string& json = Document(which);
    for (auto _ : state)
    {
        // Malformed input makes parse throw instead of returning an error, hence no failure branch
        // here.
        nlohmann::json value = nlohmann::json::parse(json);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
#endif

#if ORVEX_BENCH_RAPIDJSON
void BM_RapidJson(benchmark::State& state, int which)
{
    const std::string& json = Document(which);
    for (auto _ : state)
    {
        // A new document each time brings its own pool allocator, so both growing and freeing the
        // pool are timed.
        rapidjson::Document value;
        // This overload does not parse in place: it copies strings into the document and leaves
        // the shared text unchanged for later runs.
        value.Parse(json.data(), json.size());
        if (value.HasParseError())
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
#endif

#if ORVEX_BENCH_RAPIDJSON
void BM_RapidJsonParseOnly(benchmark::State& state, int which)
{
    const std::string& json = Document(which);
    for (auto _ : state)
    {
        auto value = std::make_unique<rapidjson::Document>();
        value->Parse(json.data(), json.size());
        if (value->HasParseError())
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(*value);
        state.PauseTiming();
        // Frees the document together with the pool that holds its nodes.
        value.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
#endif

#if ORVEX_BENCH_SIMDJSON
void BM_Simdjson(benchmark::State& state, int which)
{
    // simdjson may read past the end of its input, so the text is copied once, untimed, into a
    // buffer with the padding it needs. size() does not count that padding.
    const simdjson::padded_string json(Document(which));
    // Kept across iterations, so its buffers are reused once they have grown. The parsed tree
    // lives inside the parser, and the element is only a view that the next parse invalidates; no
    // tree is freed per iteration, unlike in the other full runs.
    simdjson::dom::parser parser;
    for (auto _ : state)
    {
        simdjson::dom::element value;
        if (parser.parse(json).get(value) != simdjson::SUCCESS)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
#endif

} // namespace

// The last argument is the index passed to Document and must match the label by hand: 0 settings,
// 1 small_objects, 2 string_heavy.
BENCHMARK_CAPTURE(BM_Orvex, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Orvex, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Orvex, string_heavy, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrvexParseOnly, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrvexParseOnly, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrvexParseOnly, string_heavy, 2)->Unit(benchmark::kMillisecond);
#if ORVEX_BENCH_NLOHMANN
BENCHMARK_CAPTURE(BM_Nlohmann, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nlohmann, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nlohmann, string_heavy, 2)->Unit(benchmark::kMillisecond);
#endif
#if ORVEX_BENCH_RAPIDJSON
BENCHMARK_CAPTURE(BM_RapidJson, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidJson, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidJson, string_heavy, 2)->Unit(benchmark::kMillisecond);
// The counterpart of the BM_OrvexParseOnly runs, on the same three documents.
BENCHMARK_CAPTURE(BM_RapidJsonParseOnly, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidJsonParseOnly, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidJsonParseOnly, string_heavy, 2)->Unit(benchmark::kMillisecond);
#endif
#if ORVEX_BENCH_SIMDJSON
BENCHMARK_CAPTURE(BM_Simdjson, settings, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Simdjson, small_objects, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Simdjson, string_heavy, 2)->Unit(benchmark::kMillisecond);
#endif
