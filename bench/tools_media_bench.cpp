// A media conversion as a submitted tools document, from upsert to completion, against
// the same FFmpeg argument vector started directly with posix_spawn and its standard
// error discarded: what the document store, the tool queue and the progress reading
// add to a conversion. Run with --benchmark_enable_random_interleaving=true so that the
// five repetitions of the two alternate.

#include "bench/support/RuntimeOnDatabase.h"
#include "foundation/process/ChildProcess.h"
#include "orvex/runtime/lifecycle.h"
#include "tools/src/MediaToolDocumentStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable. The peer passes it on, so its child
// gets the same environment, including the data folder set by the fixture.
extern char** environ;

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Tools;

// Resolves the running binary through the Linux proc link, so the tools are found beside it
// whatever the working directory is.
fs::path ProgramFolder()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

fs::path StagedRoot()
{
    return ProgramFolder() / "Tools" / "ffmpeg";
}

// One runtime, one store over the staged FFmpeg tools and a 5 s 1280 x 720 30 fps
// H.264/AAC clip, shared by both benchmarks.
class Fixture
{
public:
    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    // Either half can be absent: the store stays null when an early step fails, and the plan stays
    // empty when the document or its plan does. Store may only be called when this holds, as it
    // dereferences the pointer.
    bool Ready() const { return store_ != nullptr && !plan_.arguments.empty(); }
    MediaToolDocumentStore& Store() { return *store_; }
    const MediaToolDocumentMutation& Mutation() const { return mutation_; }
    const Media::FfmpegToolPlan& Plan() const { return plan_; }

private:
    // A constructor cannot return a result, so each failed step simply returns early and Ready
    // tells the benchmarks about it.
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "orvex-tools-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            return;
        }
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        const bool created = Orvex::Bench::CreateRuntimeOnDatabase(folder_ / "core.db", runtime_);
        // The clip is made only once the runtime is up, and before the store is opened, since the
        // document below names it as input.
        if (!created || !MakeClip())
        {
            return;
        }
        ToolStatus opened;
        store_ = MediaToolDocumentStore::Open(runtime_, ProgramFolder(), StagedRoot(),
                                              folder_ / "data" / "media-tools-current.oxtools", 4, opened);
        if (store_ == nullptr)
        {
            return;
        }
        // The mutation is kept as a member because every timed run upserts the same document
        // again. Overwrite is needed for that: from the second repetition on, document.mp4 may
        // already exist.
        mutation_.Id = L"bench";
        mutation_.Kind = MediaToolDocumentKind::VideoConversion;
        mutation_.InputPath = folder_ / "clip.mp4";
        mutation_.OutputPath = folder_ / "document.mp4";
        mutation_.VideoCodec = 0;
        mutation_.AudioCodec = 7;
        mutation_.Acceleration = 6;
        mutation_.EncodingPreset = 1;
        mutation_.Overwrite = true;
        MediaToolDocumentSnapshot document;
        if (!ToolStatusSucceeded(store_->UpsertDocument(mutation_, document)))
        {
            return;
        }
        // The peer writes its own file with the same options.
        document.OutputPath = folder_ / "peer.mp4";
        // Only the local snapshot has the changed output path; the stored document still writes
        // document.mp4. The two conversions thus share their options but never their output file.
        if (!ToolStatusSucceeded(store_->BuildPlan(document, plan_)))
        {
            // Clearing the plan empties its arguments, which is what Ready tests.
            plan_ = {};
        }
    }

    ~Fixture()
    {
        // The store was opened on the runtime, so it has to close first. Left to the member
        // destructors it would close only after this body had already destroyed the runtime.
        store_.reset();
        if (runtime_.id != 0)
        {
            OrvexRuntimeStatus status = orvex_runtime_destroy(&runtime_);
            orvex_runtime_status_dispose(&status);
            status = orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT);
            orvex_runtime_status_dispose(&status);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Makes the input with FFmpeg's own generators, so no media file has to be supplied: 5 seconds
    // at 30 frames per second give 150 frames, with a 440 Hz tone beside them. The run may take up
    // to 300,000 ms, which is five minutes.
    bool MakeClip() const
    {
        Orvex::Platform::Process::ProcessRunRequest request;
        request.executable = StagedRoot() / "ffmpeg";
        request.workingDirectory = folder_;
        request.timeoutMilliseconds = 300000;
        request.arguments = {L"-v",   L"error",   L"-nostdin",  L"-y",
                             L"-f",   L"lavfi",   L"-i",        L"testsrc2=size=1280x720:rate=30:duration=5",
                             L"-f",   L"lavfi",   L"-i",        L"sine=frequency=440:sample_rate=48000:duration=5",
                             L"-c:v", L"libx264", L"-pix_fmt",  L"yuv420p",
                             L"-c:a", L"aac",     L"-shortest", (folder_ / "clip.mp4").wstring()};
        const auto run = Orvex::Platform::Process::Run(request);
        // Both tests are needed: a process can run to its end and still report an error through
        // its exit code.
        return run.status == Orvex::Platform::Process::ProcessRunStatus::Completed && run.exitCode == 0;
    }

    fs::path folder_;
    OrvexRuntimeHandle runtime_{};
    std::unique_ptr<MediaToolDocumentStore> store_;
    MediaToolDocumentMutation mutation_;
    Media::FfmpegToolPlan plan_;
};

// Looks through a snapshot of the store every millisecond until the document is no longer active,
// and returns true only for the completed state. It has no time limit, so the document must have
// been submitted before. The pause can add about a millisecond to the measured time.
bool WaitUntilFinished(MediaToolDocumentStore& store, const std::wstring& id)
{
    for (;;)
    {
        for (const MediaToolDocumentSnapshot& document : store.Snapshot())
        {
            if (document.Id == id && !IsActiveMediaToolDocumentState(document.State))
            {
                return document.State == MediaToolDocumentState::Completed;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_SubmittedDocumentConversion(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Ready())
    {
        state.SkipWithError("the benchmark fixture could not be prepared");
        return;
    }
    for (auto _ : state)
    {
        MediaToolDocumentSnapshot document;
        if (!ToolStatusSucceeded(fixture.Store().UpsertDocument(fixture.Mutation(), document)) ||
            !ToolStatusSucceeded(fixture.Store().SubmitDocument(document.Id, document)) ||
            !WaitUntilFinished(fixture.Store(), document.Id))
        {
            state.SkipWithError("the conversion did not complete");
            return;
        }
    }
}

void BM_PosixSpawnPeer(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Ready())
    {
        state.SkipWithError("the benchmark fixture could not be prepared");
        return;
    }
    const Media::FfmpegToolPlan& plan = fixture.Plan();
    // All strings are in place before argv takes pointers to them; adding one later could move the
    // others and leave those pointers dangling. The program path comes first, as argv[0].
    std::vector<std::string> texts{plan.executablePath.string()};
    for (const std::wstring& argument : plan.arguments)
    {
        texts.push_back(fs::path(argument).string());
    }
    std::vector<char*> argv;
    for (std::string& text : texts)
    {
        argv.push_back(text.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child before the program starts. Input from the null device
        // ends at once, and neither output stream reaches the benchmark's report.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        // Destroyed before the result is checked, so the failure path releases the actions too.
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // posix_spawn returns its error number directly. The order matters: without a started
        // child, waitpid would get process id 0 and wait for any child of the group, and the exit
        // code is meaningful only after WIFEXITED.
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the peer conversion did not complete");
            return;
        }
    }
}

// One conversion a repetition, five repetitions each. Wall time is essential here: the encoding
// runs in another process, so the benchmark's own CPU time would show almost nothing of it.
BENCHMARK(BM_SubmittedDocumentConversion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_PosixSpawnPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace
