// The Fast speech engine's run over a 30 s recording of ten spoken sentences: the
// speech tool's RunVosk (WAV checks, the engine module loaded by name, JSON results,
// cues and the SRT file) against the same samples fed straight to pocketsphinx in
// 16,384-sample blocks with the same utterance splitting. Both load the model in every
// iteration. Counters: `rtf` (processing time over the recording's 30 s) and, on the
// tool's run, `vs_direct` (its time over the direct run's, measured first in the run).

#include "foundation/process/ChildProcess.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <chrono>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Tools;

// Divisor of both `rtf` counters. It has to match the length that the ffmpeg graph below cuts to
// (atrim=0:30). A mean run of 6 s gives an `rtf` of 0.2.
constexpr double kRecordingSeconds = 30.0;

// Resolves the link to the running binary, so the model is found beside the program whatever the
// working directory is.
fs::path ProgramFolder()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

// Runs one program to its end. A time-out or another status than Completed gives the same false as
// a non-zero exit code, so callers need a single check.
bool Run(const fs::path& program, std::vector<std::wstring> arguments)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = std::move(arguments);
    request.timeoutMilliseconds = 120000;
    const auto result = Orvex::Platform::Process::Run(request);
    return result.status == Orvex::Platform::Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// The spoken WAV and its decoded samples, made once per process. The samples are filled in the
// constructor's last step, so an empty vector stands for a failure at an earlier step.
class Recording
{
public:
    // Built on the first call, which the benchmarks make before their timed loops. Both then work
    // on the same file and the same samples.
    static Recording& Get()
    {
        static Recording recording;
        return recording;
    }
    bool Ready() const { return !samples_.empty(); }
    const fs::path& Wav() const { return wav_; }
    const fs::path& Folder() const { return folder_; }
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    Recording()
    {
        // The process id keeps two runs at the same time from writing into each other's folder.
        folder_ = fs::temp_directory_path() / ("orvex-speech-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        const char* sentences[] = {"the quick brown fox jumps over the lazy dog",
                                   "please call me back when you get home",
                                   "we will meet at the station tomorrow morning",
                                   "the weather is very nice today",
                                   "i would like a cup of coffee",
                                   "turn left at the next corner",
                                   "this book is on the table",
                                   "she plays the piano every evening",
                                   "the children are playing in the park",
                                   "thank you very much for your help"};
        // With -y ffmpeg overwrites an existing output instead of asking, as there is nobody to
        // answer the question.
        std::vector<std::wstring> arguments = {L"-y", L"-loglevel", L"error"};
        std::wstring graph;
        std::wstring concat;
        for (int i = 0; i < 10; ++i)
        {
            const fs::path spoken = folder_ / ("s" + std::to_string(i) + ".wav");
            const std::string text = sentences[i];
            // The text is widened character by character, which is right for plain ASCII
            // sentences; other text would need a real conversion.
            if (!Run("/usr/bin/espeak-ng", {L"-v", L"en-us+klatt", L"-s", L"160", L"-w", spoken.wstring(),
                                            std::wstring(text.begin(), text.end())}))
            {
                // Leaves samples_ empty, so Ready() is false and the benchmarks skip with an
                // error.
                return;
            }
            arguments.insert(arguments.end(), {L"-i", spoken.wstring()});
            const std::wstring n = std::to_wstring(i);
            // For i = 0 this adds
            // "[0:a]aresample=16000,aformat=channel_layouts=mono,apad=pad_dur=0.6[s0];". The
            // common rate and layout let the parts be joined, and the 0.6 s of silence separates
            // one sentence from the next for the utterance splitting.
            graph += L"[" + n + L":a]aresample=16000,aformat=channel_layouts=mono,apad=pad_dur=0.6[s" + n + L"];";
            concat += L"[s" + n + L"]";
        }
        // Joins [s0] to [s9] in order. The second apad has no length and pads without end, so
        // atrim is what ends the stream: shorter speech is filled up to 30 s and longer speech is
        // cut there, which makes 480,000 samples at 16 kHz.
        graph += concat + L"concat=n=10:v=0:a=1,apad,atrim=0:30[out]";
        wav_ = folder_ / "ten-sentences.wav";
        arguments.insert(arguments.end(), {L"-filter_complex", graph, L"-map", L"[out]", L"-ar", L"16000", L"-ac", L"1",
                                           L"-c:a", L"pcm_s16le", wav_.wstring()});
        if (!Run("/usr/bin/ffmpeg", arguments))
        {
            return;
        }
        std::ifstream file(wav_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
        // ffmpeg writes a 44-byte header before the samples of a plain PCM WAV here;
        // find the data chunk to be sure.
        for (std::size_t at = 12; at + 8 <= bytes.size();)
        {
            // The walk starts at 12, after "RIFF", the file size and "WAVE". A chunk has a 4-byte
            // id, a 4-byte size and then its content.
            const std::string id(bytes.data() + at, 4);
            std::uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (id == "data")
            {
                // The size is in bytes and a sample takes two: 960,000 bytes become 480,000
                // samples.
                samples_.resize(size / 2);
                std::memcpy(samples_.data(), bytes.data() + at + 8, samples_.size() * 2);
                break;
            }
            // RIFF pads chunks of odd size with one byte. A 16-byte "fmt " chunk at 12 leads to 12
            // + 8 + 16 = 36; if "data" starts there, its samples begin at 44.
            at += 8 + size + (size % 2);
        }
    }
    fs::path folder_;
    fs::path wav_;
    std::vector<int16_t> samples_;
};

fs::path Model()
{
    return ProgramFolder() / "Tools" / "vosk" / "models" / "en-us";
}

// Mean seconds of one direct run, handed from BM_PocketsphinxDirect to BM_RunVosk. It stays 0 when
// the direct run was filtered out or skipped.
double directSeconds = 0;

void BM_PocketsphinxDirect(benchmark::State& state)
{
    Recording& recording = Recording::Get();
    if (!recording.Ready())
    {
        state.SkipWithError("the recording could not be made");
        return;
    }
    // Turns off the library's log output, so that writing it does not count in the timing.
    err_set_logfp(nullptr);
    const std::string hmm = (Model() / "am").string();
    const std::string dict = (Model() / "cmudict-en-us.dict").string();
    const std::string lm = (Model() / "en-us.lm.bin").string();
    std::size_t words = 0;
    double total = 0;
    for (auto _ : state)
    {
        // Started before the configuration is built, so loading the acoustic model, dictionary and
        // language model counts in the time.
        const auto started = std::chrono::steady_clock::now();
        // The arguments are name and value strings ended by a null pointer, so numbers are passed
        // as text too. The sample rate has to agree with the 16 kHz of the recording.
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-lm",
                                       lm.c_str(), "-samprate", "16000.0", nullptr);
        ps_decoder_t* decoder = ps_init(config);
        // The decoder keeps its own reference to the configuration; this releases the one held
        // here.
        cmd_ln_free_r(config);
        ps_start_utt(decoder);
        bool inSpeech = false;
        // Counts the words of the utterance just ended, so it runs after ps_end_utt and before the
        // next ps_start_utt. Entries that begin with '<' or '[' are markers for silence, sentence
        // bounds or noise and are left out. The iterator frees itself when it reaches the end.
        const auto collect = [&] {
            for (ps_seg_t* seg = ps_seg_iter(decoder); seg != nullptr; seg = ps_seg_next(seg))
            {
                const char* word = ps_seg_word(seg);
                words += word != nullptr && word[0] != '<' && word[0] != '[';
            }
        };
        const auto& samples = recording.Samples();
        // 480,000 samples make 29 full blocks of 1.024 s and a last one of 4,864 samples.
        for (std::size_t at = 0; at < samples.size(); at += 16384)
        {
            const std::size_t n = std::min<std::size_t>(16384, samples.size() - at);
            // The two FALSE values mean that the search runs at once and that the block is not a
            // whole utterance.
            ps_process_raw(decoder, samples.data() + at, n, FALSE, FALSE);
            const bool now = ps_get_in_speech(decoder) != 0;
            // Splits on the change from speech to silence. With the states 0, 1, 1, 0 the
            // utterance ends after the fourth block; silence at the start ends nothing.
            if (inSpeech && !now)
            {
                ps_end_utt(decoder);
                collect();
                ps_start_utt(decoder);
            }
            inSpeech = now;
        }
        // The utterance opened last is still running here, and its words would be lost without
        // this second end and collect.
        ps_end_utt(decoder);
        collect();
        ps_free(decoder);
        // Read after ps_free, so releasing the decoder is part of the measured time.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    directSeconds = total / static_cast<double>(state.iterations());
    state.counters["rtf"] = directSeconds / kRecordingSeconds;
    // `words` adds up over the iterations, hence the division. A value near zero shows that the
    // speed was measured on a run that recognised nothing.
    state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
}

void BM_RunVosk(benchmark::State& state)
{
    Recording& recording = Recording::Get();
    if (!recording.Ready())
    {
        state.SkipWithError("the recording could not be made");
        return;
    }
    // Made once, outside the timed part; the measured time covers the RunVosk call alone.
    const Speech::SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, ProgramFolder());
    double total = 0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const ToolStatus status = tool.RunVosk(0, Model(), recording.Wav(), recording.Folder() / "out.srt");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A failed run ends the benchmark before the counters are set, so its time does not enter
        // a mean.
        if (status.code != ToolStatusCode::Ok)
        {
            state.SkipWithError("the Fast engine run failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["rtf"] = mean / kRecordingSeconds;
    // Without a direct run there is nothing to compare with, and the counter is left out instead
    // of dividing by zero. 9 s against 6 s gives 1.5.
    if (directSeconds > 0)
    {
        state.counters["vs_direct"] = mean / directSeconds;
    }
}

// The direct run first, so that the tool's run can be compared with it.
BENCHMARK(BM_PocketsphinxDirect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// The fixed count keeps the library from choosing its own number of these long runs, and manual
// time makes it report the values given to SetIterationTime.
BENCHMARK(BM_RunVosk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
