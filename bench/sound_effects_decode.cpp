// Decoding a sound into a 48 kHz stereo clip of the mix graph through the sound
// effects player (the clip cache cleared before every decode), for a 60 s 44.1 kHz
// stereo MP3 and a 60 s 48 kHz WAV, against the ffmpeg program converting the same
// file into raw 48 kHz stereo floats: the player's thread CPU time over the child's
// CPU time of the same run is `vs_ffmpeg`. A second figure is the time from playing
// a cached pad to the first mixed quantum of its voice.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/sound/SoundEffectsSession.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;
namespace Core = Orvex::Native::Core;
namespace Audio = Orvex::Native::Audio;
namespace Runtime = Orvex::Native::Runtime;
namespace Sfx = Orvex::Native::Runtime::SoundEffects;
namespace Process = Orvex::Platform::Process;

// Builds one session holding two generated sounds, then measures ffmpeg converting a file, the
// player decoding the same file, and the delay of a cached pad. The session is a function static
// made on first use, and a setup step that fails throws. FfmpegConvert leaves its CPU seconds per
// run in a shared map under the sound's id, and PrepareClip divides its own figure by that entry,
// so the ffmpeg benchmark of a sound has to run first.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        throw std::runtime_error(what);
    }
}

// Counts the calling thread alone: time asleep or work done on another thread does not appear. A
// reading of 2 s and 500,000,000 ns gives 2.5.
double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User plus system time of the children that have ended and been waited for. The total grows over
// the whole process and includes the ffmpeg runs of the setup, so callers take the difference of
// two readings.
double ChildCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One session with its core, its running mix graph and a player, over a private data
// folder; the two sounds are made with the staged ffmpeg and imported.
class Studio
{
public:
    Studio()
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/orvex-bench-sfx-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()});
        Check(session_->CoreSession() != nullptr && session_->AudioGraph() != nullptr, "session");
        Check(session_
                  ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                         true, L"", L"", true, false, 0)
                  .Succeeded(),
              "collection");
        Audio::AudioInputDescriptor input;
        input.id = std::wstring(Sfx::kSfxInputId);
        input.displayName = L"SFX";
        input.originKind = 7;
        // Taken from the graph's own configuration, so the input matches the format the graph runs
        // at.
        input.format = Audio::MakeAudioFormatDescriptor(session_->AudioGraph()->Snapshot().config);
        session_->AudioGraph()->RegisterInput(input);
        Check(session_->CoreSession()
                  ->SetSettingValue(Sfx::kSfxEnabledSetting, Core::SettingValue::Boolean(true))
                  .Succeeded(),
              "setting");
        player_ = std::make_unique<Sfx::Session>(*session_->CoreSession(), *session_->AudioGraph());
        // The sine source has one channel; -ac 2 makes it stereo. This file is at 44.1 kHz and
        // needs resampling for a 48 kHz clip, which the WAV below does not.
        Import(L"mp3", L".mp3",
               {L"-f", L"lavfi", L"-i", L"sine=frequency=440:sample_rate=44100:duration=59.9", L"-ac", L"2", L"-c:a",
                L"libmp3lame", L"-b:a", L"192k"});
        Import(L"wav", L".wav",
               {L"-f", L"lavfi", L"-i", L"sine=frequency=440:sample_rate=48000:duration=60", L"-ac", L"2"});
        // Read after both imports, because Sound() searches this copy and not the live library.
        Core::SoundEffects::State state;
        Check(player_->Read(state).Succeeded(), "read");
        state_ = state;
    }

    // The player was built on the session's core and graph, so it goes first. The folder goes
    // last, since the session's database lies in it, and the error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Studio()
    {
        player_.reset();
        session_->BeginDestroy();
        session_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    Sfx::Session& Player() { return *player_; }
    Audio::AudioGraphSession& Graph() { return *session_->AudioGraph(); }
    const Core::SoundEffects::State& State() const { return state_; }
    const Core::SoundEffects::Sound& Sound(const wchar_t* id) const
    {
        // The id has to be one that the constructor imported, "mp3" or "wav": the result is
        // dereferenced directly.
        return *Core::SoundEffects::FindSound(state_, id);
    }
    fs::path File(const wchar_t* id) const { return player_->SoundPath(Sound(id)); }

    static fs::path Ffmpeg()
    {
        return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
    }

private:
    // Writes the sound file into the library folder first, then registers it under its bare name,
    // such as "mp3.mp3". The source arguments go between the general options and the output path,
    // where ffmpeg expects the input and encoder options.
    void Import(const std::wstring& id, const std::wstring& extension, std::vector<std::wstring> source)
    {
        const fs::path file = Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", id + extension});
        fs::create_directories(file.parent_path());
        Process::ProcessRunRequest request;
        request.executable = Ffmpeg();
        request.workingDirectory = folder_;
        request.arguments = {L"-y", L"-nostdin", L"-loglevel", L"error"};
        request.arguments.insert(request.arguments.end(), source.begin(), source.end());
        request.arguments.push_back(file.wstring());
        const Process::ProcessRunResult run = Process::Run(request);
        Check(run.status == Process::ProcessRunStatus::Completed && run.exitCode == 0, "ffmpeg");
        Core::SoundEffects::Command import;
        import.kind = 6;
        import.collectionId = player_->ActiveCollection();
        import.targetId = id;
        import.name = id;
        import.folderId = L"unfiled";
        import.file = id + extension;
        import.durationMilliseconds = 60000;
        Core::SoundEffects::State state;
        std::wstring created;
        Check(session_->CoreSession()
                  ->MutateSoundEffects(player_->LibraryRoot().wstring(), import, state, created)
                  .Succeeded(),
              "import");
    }

    fs::path folder_;
    // Declared before player_: if the constructor throws, the destructor body does not run, and
    // the reverse order of members still destroys the player before the session.
    std::unique_ptr<Runtime::ApplicationSession> session_;
    std::unique_ptr<Sfx::Session> player_;
    Core::SoundEffects::State state_;
};

Studio& TheStudio()
{
    static Studio studio;
    return studio;
}

// CPU seconds per run by sound id. A missing id reads as 0.0 through operator[], which PrepareClip
// takes as "no figure".
std::map<std::string, double> ffmpegCpuPerRun;

void FfmpegConvert(benchmark::State& state, const wchar_t* id)
{
    const fs::path file = TheStudio().File(id);
    double cpu = 0.0;
    for (auto _ : state)
    {
        Process::ProcessRunRequest request;
        request.executable = Studio::Ffmpeg();
        request.workingDirectory = file.parent_path();
        request.arguments = {L"-nostdin", L"-loglevel", L"error", L"-i",  file.wstring(), L"-f",
                             L"f32le",    L"-ar",       L"48000", L"-ac", L"2",           L"-"};
        std::size_t bytes = 0;
        // Counts the output and drops it, so no buffer grows with the sound: 60 s of stereo floats
        // at 48 kHz are 60 * 48,000 * 2 * 4 = 23,040,000 bytes. A count of zero is treated as a
        // failure.
        request.standardOutput = [&](std::span<const std::uint8_t> chunk) { bytes += chunk.size(); };
        const double before = ChildCpuSeconds();
        const Process::ProcessRunResult run = Process::Run(request);
        cpu += ChildCpuSeconds() - before;
        if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0 || bytes == 0)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    // Narrows the id character by character, which is enough for plain ASCII ids.
    const std::string key(id, id + std::wcslen(id));
    ffmpegCpuPerRun[key] = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000.0 * ffmpegCpuPerRun[key];
}

void PrepareClip(benchmark::State& state, const wchar_t* id)
{
    Studio& studio = TheStudio();
    const Core::SoundEffects::Sound& sound = studio.Sound(id);
    double cpu = 0.0;
    std::size_t samples = 0;
    for (auto _ : state)
    {
        // Clearing lies outside the two CPU readings, so it is not in cpu_ms, though the wall time
        // of the benchmark includes it.
        studio.Player().ClearClipCache();
        std::shared_ptr<const Audio::AudioClip> clip;
        const double before = ThreadCpuSeconds();
        const Core::CoreResult prepared = studio.Player().PrepareClip(sound, clip);
        cpu += ThreadCpuSeconds() - before;
        if (prepared.Failed())
        {
            state.SkipWithError("the sound did not decode");
            return;
        }
        samples = clip->samples.size();
    }
    const double perRun = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000.0 * perRun;
    state.counters["samples"] = static_cast<double>(samples);
    const std::string key(id, id + std::wcslen(id));
    // Without a figure from FfmpegConvert, as when a filter left it out, the ratio is omitted
    // instead of dividing by zero. With 0.3 s here and 0.2 s for ffmpeg it is 1.5; below 1 the
    // player used less CPU.
    if (ffmpegCpuPerRun[key] > 0.0)
    {
        state.counters["vs_ffmpeg"] = perRun / ffmpegCpuPerRun[key];
    }
}

// From a play of a pad whose clip is cached to the first quantum that mixed its voice.
void CachedPadFirstQuantum(benchmark::State& state)
{
    Studio& studio = TheStudio();
    // Fills the cache before the first timed play, so this benchmark does not depend on the others
    // having run.
    std::shared_ptr<const Audio::AudioClip> clip;
    if (studio.Player().PrepareClip(studio.Sound(L"wav"), clip).Failed())
    {
        state.SkipWithError("the sound did not decode");
        return;
    }
    const std::wstring collection = studio.Player().ActiveCollection();
    const std::wstring voice = collection + L":pad:bench";
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (studio.Player().Play(studio.State(), collection, L"wav", voice, false, false).Failed())
        {
            state.SkipWithError("the pad did not play");
            return;
        }
        // Polls until the first voice has moved past position 0. With a 200 microsecond sleep
        // between looks, the figure can exceed the true delay by at least that much. The ten
        // second limit turns a graph that never mixes into an error instead of an endless loop.
        for (;;)
        {
            const auto voices = studio.Graph().SoundClipSnapshot();
            if (!voices.empty() && voices.front().position > 0)
            {
                break;
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            {
                state.SkipWithError("the voice never mixed");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Comes after the time is taken, so stopping is not counted. A voice left playing would
        // satisfy the next iteration's first poll at once.
        studio.Graph().StopSoundClips(L"");
    }
    state.counters["first_quantum_ms"] = total / static_cast<double>(state.iterations());
}

// Benchmarks run in the order registered, which puts each ffmpeg figure in the map before the
// PrepareClip that reads it. Real time is used because the conversion happens in a child process,
// whose work the benchmark's own CPU clock would miss.
BENCHMARK_CAPTURE(FfmpegConvert, mp3_44k, L"mp3")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(PrepareClip, mp3_44k, L"mp3")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(FfmpegConvert, wav_48k, L"wav")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(PrepareClip, wav_48k, L"wav")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CachedPadFirstQuantum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
