// Strict UTF-8 <-> wide text conversion throughput on ASCII, mixed European and CJK
// texts. Bytes processed are counted on the UTF-8 side in both directions.

#include "foundation/text/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{

using Orvex::Native::Core::Text::TryUtf8ToWide;
using Orvex::Native::Core::Text::TryWideToUtf8;

// About 1 MB of UTF-8 made of the given pieces in turn.
std::string Repeat(std::initializer_list<const char*> pieces)
{
    std::string out;
    // The size is checked only between full rounds, so the text ends on a whole piece and no
    // multi-byte sequence is cut, which a strict conversion would refuse. The ASCII pieces make 86
    // bytes a round, so 12,193 rounds give 1,048,598 bytes, just over 2^20.
    while (out.size() < (1u << 20))
    {
        for (const char* piece : pieces)
        {
            out += piece;
        }
    }
    return out;
}

const std::string& Sample(int which)
{
    // All three samples are built on the first call, whichever one is asked for. The benchmarks
    // call this before their loops, so the building is not timed.
    static const std::string ascii =
        Repeat({"Scene 12 / Camera B: live at 1920x1080, 60 fps. ", "{\"source\":\"Main camera\",\"volume\":0.8} "});
    // A hex escape takes every hex digit that follows it, so a letter such as b or e right after
    // one has to be written as an escape too.
    static const std::string european = Repeat({"Caf\xC3\xA9 cr\xC3\xA8me, \xC3\xBC\x62\x65r gro\xC3\x9F\x65 ",
                                                "Stra\xC3\x9F\x65 \xE2\x80\x94 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 "});
    static const std::string cjk = Repeat({"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\xB9\x95 ",
                                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xA5 "});
    switch (which)
    {
    case 0:
        return ascii;
    case 1:
        return european;
    default:
        return cjk;
    }
}

void BM_Utf8ToWide(benchmark::State& state, int which)
{
    const std::string& utf8 = Sample(which);
    std::wstring wide;
    for (auto _ : state)
    {
        if (!TryUtf8ToWide(utf8, wide))
        {
            // SkipWithError only marks the run as failed; leaving the loop is up to the code.
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(utf8.size()));
}

void BM_WideToUtf8(benchmark::State& state, int which)
{
    const std::string& utf8 = Sample(which);
    std::wstring wide;
    // The wide input is made once before the loop, so only the way back is timed.
    if (!TryUtf8ToWide(utf8, wide))
    {
        state.SkipWithError("conversion failed");
        return;
    }
    std::string back;
    for (auto _ : state)
    {
        if (!TryWideToUtf8(wide, back))
        {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(utf8.size()));
}

} // namespace

// The last argument reaches Sample as which, so the numbers must stay in step with its switch; the
// middle one only names the case.
BENCHMARK_CAPTURE(BM_Utf8ToWide, ascii, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Utf8ToWide, european, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Utf8ToWide, cjk, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WideToUtf8, ascii, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WideToUtf8, european, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WideToUtf8, cjk, 2)->Unit(benchmark::kMicrosecond);
