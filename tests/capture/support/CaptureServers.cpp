/*
 * Starts the private X and audio servers for the capture tests and runs helper programs as child
 * processes. The first request for a server starts it, waits until it is up and points this
 * process's environment at it; later requests return the stored result. Both servers belong to one
 * static object, started under one mutex, whose destructor stops them before removing their
 * temporary directory. Movable handles own the child processes, and end and reap them.
 */
#include "tests/capture/support/CaptureServers.h"

#include "tests/support/XvfbDisplayName.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Orvex::Tests::Capture
{
namespace
{

using namespace std::chrono_literals;

void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Checks every 20 ms, and once more after the deadline, so a condition that came true during the
// last sleep still counts.
bool WaitFor(std::chrono::milliseconds limit, const auto& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

struct Servers
{
    std::filesystem::path root;
    std::string display;
    ChildProcess xvfb;
    ChildProcess pulse;
    std::filesystem::path home;
    std::filesystem::path tone;
    bool xvfbStarted = false;
    bool pulseStarted = false;

    Servers()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-capture-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            Fail("mkdtemp");
        }
        root = pattern;
    }

    ~Servers()
    {
        // Stopped here by hand, because members are destroyed only after this body, when the
        // directory the servers use would already be gone.
        pulse.Stop();
        xvfb.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void StartXvfb()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            Fail("pipe");
        }
        // Xvfb picks a free display number itself and writes it to the descriptor. It
        // must not reset when its last client leaves: the catalog connects per call.
        xvfb = ChildProcess({ORVEX_TEST_XVFB_PROGRAM, "-displayfd", "3", "-screen", "0", "1920x1080x24", "-noreset",
                             "-nolisten", "tcp"},
                            {}, pipe[1]);
        ::close(pipe[1]);
        // The parent's write end is closed by now, so the pipe reports end of file if Xvfb exits
        // early.
        display = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(20));
        if (display.empty())
        {
            Fail("Xvfb did not start");
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        // Set last, so a start that threw is tried again on the next call; assigning the new
        // process then stops the old one.
        xvfbStarted = true;
    }

    void StartPulseAudio()
    {
        home = root / "home";
        const std::filesystem::path runtime = root / "runtime";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The stereo device records the null sink's monitor, that is, whatever is played into the
        // sink. The mono device takes only channel 0 of it, the left one, which carries the tone.
        std::ofstream(home / ".asoundrc")
            << "pcm." << kStereoPcm << " {\n  type pulse\n  device \"" << kNullSink
            << ".monitor\"\n  hint { show on description \"Orvex test tone\" }\n}\n"
            << "pcm." << kMonoPcm << " {\n  type multi\n  slaves.a.pcm \"plug:" << kStereoPcm
            << "\"\n  slaves.a.channels 2\n  bindings.0.slave a\n"
            << "  bindings.0.channel 0\n"
            << "  hint { show on description \"Orvex mono test tone\" }\n}\n";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::filesystem::path socket = runtime / "pulse" / "native";
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        pulse = ChildProcess({ORVEX_TEST_PULSEAUDIO_PROGRAM, "--daemonize=no", "-n", "--exit-idle-time=-1",
                              "--disallow-exit=yes", "--log-target=stderr", "--log-level=0", "-L",
                              "module-native-protocol-unix", "-L",
                              std::string("module-null-sink sink_name=") + kNullSink + " rate=48000 channels=2"});
        // The wait ends when the socket appears or the server dies; the second Running call tells
        // the two apart.
        if (!WaitFor(20s, [&] { return std::filesystem::exists(socket) || !pulse.Running(); }) || !pulse.Running())
        {
            Fail("PulseAudio did not start");
        }
        tone = root / "tone.raw";
        // Left is a 440 Hz sine at half scale, right is silent. 20 s * 48000 * 2 channels * 4
        // bytes give 7,680,000 bytes.
        ChildProcess maker({ORVEX_TEST_FFMPEG_PROGRAM, "-v", "error", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=exprs=0.5*sin(2*PI*440*t)|0:s=48000:d=20", "-f", "f32le", "-ac", "2",
                            tone.string()});
        if (!WaitFor(30s, [&] { return !maker.Running(); }) || !std::filesystem::exists(tone))
        {
            Fail("ffmpeg did not make the tone");
        }
        pulseStarted = true;
    }
};

std::mutex g_mutex;

Servers& Instance()
{
    // Lives until the program ends, when its destructor stops the servers.
    static Servers servers;
    return servers;
}

} // namespace

// The first argument must be a path, since posix_spawn does not search PATH. A given input file
// becomes standard input, and a descriptor that is not negative becomes the child's descriptor 3.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& input, int outputDescriptor)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (outputDescriptor >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, 3);
    }
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        Fail("could not start " + arguments.front());
    }
    pid_ = pid;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_)
{
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    // Without this check, self-assignment would stop the very child it should keep.
    if (this != &other)
    {
        Stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Running() const noexcept
{
    if (pid_ <= 0)
    {
        return false;
    }
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_)
    {
        // The child is reaped now and its number may be reused, so it is forgotten to keep Stop
        // from signalling another process.
        const_cast<ChildProcess*>(this)->pid_ = -1;
        return false;
    }
    return done == 0;
}

void ChildProcess::Stop() noexcept
{
    // Also keeps -1 away from kill, which would take it as every process this one may signal.
    if (pid_ <= 0)
    {
        return;
    }
    ::kill(pid_, SIGTERM);
    // Allows 100 * 20 ms = 2 s for a clean exit before SIGKILL.
    for (int i = 0; i < 100; ++i)
    {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
        {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

const std::string& XvfbDisplay()
{
    std::lock_guard lock(g_mutex);
    Servers& servers = Instance();
    if (!servers.xvfbStarted)
    {
        servers.StartXvfb();
    }
    return servers.display;
}

const std::filesystem::path& PulseAudioHome()
{
    std::lock_guard lock(g_mutex);
    Servers& servers = Instance();
    if (!servers.pulseStarted)
    {
        servers.StartPulseAudio();
    }
    return servers.home;
}

ChildProcess PlayTone()
{
    // Comes first, as it starts the server and makes the tone. It takes and releases the mutex
    // itself, which is not recursive, so it must not be called with the lock held.
    PulseAudioHome();
    // Format, rate and channels must match the raw tone file, which has no header. Destroying the
    // returned handle stops the playback.
    return ChildProcess({ORVEX_TEST_PACAT_PROGRAM, "--format=float32le", "--rate=48000", "--channels=2",
                         std::string("--device=") + kNullSink, "--latency-msec=20"},
                        Instance().tone.string());
}

} // namespace Orvex::Tests::Capture
