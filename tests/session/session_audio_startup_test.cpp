// The audio area of start-up: the graph a created runtime runs, and what happens
// without the FFmpeg payload beside the runtime.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// Checks audio start-up in two settings. The first test creates a session in this process and
// follows its graph from configuration through mixing to shutdown. The second spawns a helper
// program from a bare folder, because the payload is looked up beside the running program, and
// compares the outcome file it writes. The environment declared here is passed on to that child.
extern char** environ;

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;

namespace
{

TEST(SessionAudioStartup, ACreatedRuntimeMixesAt48kHzStereoIn480FrameQuantaUntilShutdown)
{
    // Declared before the session, so the folder with the database outlives it.
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)});
    ASSERT_FALSE(session.Outcome().audioStartupFailed)
        << std::string(session.Outcome().audioStartupMessage.begin(), session.Outcome().audioStartupMessage.end());
    A::AudioGraphSession* graph = session.AudioGraph();
    ASSERT_NE(graph, nullptr);
    // One snapshot serves all the checks below, so they describe the same moment. A quantum of 480
    // frames at 48000 Hz lasts 10 ms.
    const A::AudioGraphSnapshot started = graph->Snapshot();
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.config.sampleRate, 48000u);
    EXPECT_EQ(started.config.channelCount, 2u);
    EXPECT_EQ(started.config.quantumFrames, 480u);
    EXPECT_NE(started.config.inputResamplerFactory, nullptr);
    EXPECT_NE(session.SourceProviders(), nullptr) << "the stages that need audio ran";

    bool device = false;
    bool filters = false;
    // The flags collect over all events, so the order of the two messages does not matter. Only
    // the prefix is compared, leaving the rest of the text free.
    for (const RecordedEvent& event : capture->Events(L"Startup timing"))
    {
        device = device || event.message.starts_with(L"Audio device and resampler: ");
        filters = filters || event.message.starts_with(L"Filter provider initialization: ");
    }
    EXPECT_TRUE(device);
    EXPECT_TRUE(filters);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No input is submitted: the graph has to advance by itself. A timeout only ends the loop, and
    // the expectation after it reports the failure.
    while (graph->Snapshot().quantaProcessed < 3 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(graph->Snapshot().quantaProcessed, 3u);

    session.BeginDestroy();
    ASSERT_EQ(session.AudioGraph(), graph) << "shutdown stops the graph and keeps it until the session ends";
    EXPECT_FALSE(graph->Snapshot().running);
}

// The payload root is the program's folder, so a copy of the start-up helper in a
// folder without Tools/ffmpeg starts a runtime without the FFmpeg payload.
TEST(SessionAudioStartup, WithoutTheFfmpegPayloadAudioCouldNotStartAndTheStagesNeedingItAreSkipped)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path program = folder.Path() / "audio_startup_main";
    std::error_code error;
    // The error code overload does not throw, so a link that cannot be made, such as one across
    // file systems, falls through to a real copy.
    fs::create_hard_link(fs::path(ORVEX_TEST_HELPER_DIR) / "audio_startup_main", program, error);
    if (error)
    {
        fs::copy_file(fs::path(ORVEX_TEST_HELPER_DIR) / "audio_startup_main", program);
    }
    // Guards the premise of the test: a payload here would let audio start.
    ASSERT_FALSE(fs::exists(folder.Path() / "Tools"));
    std::string db = "--db=" + (folder.Path() / "core.db").string();
    std::string out = "--out=" + (folder.Path() / "outcome.txt").string();
    std::string path = program.string();
    // The array points into the strings above, so they must stay alive and unchanged until the
    // spawn. The null pointer marks its end.
    std::vector<char*> argv{path.data(), db.data(), out.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself, so zero means the child was created.
    ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    // Waiting for the child to end also ensures that its outcome file is complete before it is
    // read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::ifstream file(folder.Path() / "outcome.txt");
    std::stringstream text;
    text << file.rdbuf();
    // The whole text is compared, so a missing, extra or reordered line fails as well.
    EXPECT_EQ(text.str(), "core 0\n"
                          "graphics 0\n"
                          "audio 1 Audio could not start.\n"
                          "graph 0\n"
                          "providers 0 0\n");
}

} // namespace
