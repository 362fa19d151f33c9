/*
 * Gives a test program its own PulseAudio server with null sinks, an ALSA configuration that leads
 * to them, and recorders for what the sinks receive. A global test environment creates a temporary
 * folder, writes .asoundrc, points HOME, XDG_RUNTIME_DIR and PULSE_SERVER there, then starts the
 * server and waits for its socket. A microphone has to be offered before that setup, which reads
 * the frequency once for the configuration and once for the server's modules. The server and the
 * recorders are child processes, started through Spawn and stopped and reaped through End.
 */
#include "tests/audio_devices/support/PrivateSoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Orvex::Tests::AudioDevices
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The frequency of the offered microphone, 0 when none is offered.
unsigned g_microphoneFrequency = 0;

// The list must not be empty, and its first entry is used as a path without a search in PATH. The
// child's standard output goes to the given file, which is emptied first.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        // The interface wants char* but does not change the strings. The pointers stay valid
        // because arguments outlives the call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Passing environ hands on variables changed with setenv, which is how the server sees the
    // private HOME. Errors come back as the return value, not through errno.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        throw std::runtime_error("could not start " + arguments.front());
    }
    return pid;
}

// Zero and negative ids are turned away because kill would treat them as process groups or as
// every process it may signal. SIGCONT comes first so that a child frozen by a test can act on
// SIGTERM.
void End(pid_t pid)
{
    if (pid <= 0)
    {
        return;
    }
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    // Allows 100 waits of 20 ms, about two seconds, before SIGKILL. Either way waitpid reaps the
    // child, so no zombie remains.
    for (int i = 0; i < 100; ++i)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
        {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

class SoundServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A death test's child runs this program again: it keeps the parent's folders
        // and server settings from the environment it inherits and starts no server of
        // its own, which nothing would stop when the child exits.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        {
            return;
        }
        // mkdtemp replaces the six X in place, so the string has to be modifiable and holds the
        // real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "orvex-audio-devices-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("mkdtemp");
        }
        root_ = pattern;
        const fs::path home = root_ / "home";
        const fs::path runtime = root_ / "runtime";
        fs::create_directories(home);
        fs::create_directories(runtime);
        // The XDG rules require a runtime directory that only its owner can access.
        fs::permissions(runtime, fs::perms::owner_all);
        WriteAlsaConfiguration(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const fs::path socket = runtime / "pulse" / "native";
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        // With -n the default script is not loaded, so the server has just the modules listed
        // here. Without daemonizing, the spawned process is the server itself and its id works for
        // signals, and the idle time of -1 keeps it up between tests.
        std::vector<std::string> arguments{ORVEX_TEST_PULSEAUDIO_PROGRAM,
                                           "--daemonize=no",
                                           "-n",
                                           "--exit-idle-time=-1",
                                           "--disallow-exit=yes",
                                           "-L",
                                           "module-native-protocol-unix",
                                           "-L",
                                           "module-null-sink sink_name=studio rate=48000 channels=2",
                                           "-L",
                                           "module-null-sink sink_name=booth rate=48000 channels=2"};
        if (g_microphoneFrequency != 0)
        {
            // A sine played into a sink of its own, recorded from the sink's monitor: the
            // sink's clock paces it in small fragments as a sound card would (a sine
            // source hands over seconds at a time).
            arguments.insert(arguments.end(),
                             {"-L", "module-null-sink sink_name=microphone rate=48000 channels=1", "-L",
                              "module-sine sink=microphone frequency=" + std::to_string(g_microphoneFrequency)});
        }
        g_server = Spawn(arguments);
        const auto end = std::chrono::steady_clock::now() + 20s;
        // The socket's appearance is the sign that clients can connect; the tests must not start
        // earlier.
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(20ms);
        }
        if (!fs::exists(socket))
        {
            throw std::runtime_error("PulseAudio did not start");
        }
    }

    // In a death test's child the id is still -1 and the folder path empty, so nothing of the
    // parent's is stopped or deleted.
    void TearDown() override
    {
        End(g_server);
        g_server = -1;
        if (!root_.empty())
        {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
    }

    static pid_t g_server;

private:
    fs::path root_;
};

pid_t SoundServerEnvironment::g_server = -1;

// Registered during static initialization, before main, so linking this file in is enough to get
// the server. GoogleTest takes ownership of the object; do not delete it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment());

} // namespace

// Gives -1 before the setup, after the teardown and in a death test's child.
pid_t SoundServerPid()
{
    return SoundServerEnvironment::g_server;
}

// Must run before the environment's SetUp. The constant result lets a call initialize a global
// variable, which happens early enough.
bool OfferMicrophone(unsigned frequency)
{
    g_microphoneFrequency = frequency;
    return true;
}

// The folder must exist. DefaultDefinition::Set searches for the default block's exact text, and
// the catalog tests rely on undescribed_out having no description and blank_out having only
// spaces.
void WriteAlsaConfiguration(const std::filesystem::path& home)
{
    std::ofstream file(home / ".asoundrc");
    file << "pcm.!default {\n  type pulse\n  device \"studio\"\n}\n"
         << "ctl.!default {\n  type pulse\n}\n"
         << "pcm." << kStudioPcm << " {\n  type pulse\n  device \"studio\"\n"
         << "  hint { show on description \"Studio speakers\" }\n}\n"
         << "pcm." << kBoothPcm << " {\n  type pulse\n  device \"booth\"\n"
         << "  hint { show on description \"Booth speakers\" }\n}\n"
         << "pcm.undescribed_out {\n  type pulse\n  device \"studio\"\n  hint { show on }\n}\n"
         << "pcm.blank_out {\n  type pulse\n  device \"studio\"\n"
         << "  hint { show on description \"   \" }\n}\n";
    if (g_microphoneFrequency != 0)
    {
        file << "pcm." << kMicrophonePcm << " {\n  type pulse\n  device \"microphone.monitor\"\n"
             << "  hint { show on description \"Studio microphone\" }\n}\n";
    }
}

// Process id, sink and clock ticks keep the files of several recorders apart. Spawn does not wait
// for the recorder to connect, so early sound can be missed and callers should poll Peak.
SinkRecorder::SinkRecorder(const std::string& sink)
{
    file_ = fs::temp_directory_path() /
            ("orvex-sink-" + std::to_string(::getpid()) + "-" + sink + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".raw");
    pid_ = Spawn({ORVEX_TEST_PAREC_PROGRAM, "-d", sink + ".monitor", "--format=float32le", "--rate=48000",
                  "--channels=2", "--raw", "--latency-msec=20"},
                 file_);
}

SinkRecorder::~SinkRecorder()
{
    // The recorder is ended first so that it no longer writes when the file is removed.
    End(pid_);
    std::error_code ignored;
    fs::remove(file_, ignored);
}

// Reads the whole recording again on each call, while the recorder may still be appending. An
// incomplete sample at the end fails the read and ends the loop; a missing or empty file gives 0.
float SinkRecorder::Peak() const
{
    std::ifstream in(file_, std::ios::binary);
    float peak = 0.0f;
    float sample = 0.0f;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
    {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

} // namespace Orvex::Tests::AudioDevices
