/*
 * Gives a test its own desktop session out of real processes. The constructor starts a message
 * bus, PipeWire and WirePlumber in that order and waits for a sign of life from each before the
 * next one needs it; StartDaemon and the clients come after that. Child owns one process and makes
 * sure it is ended and reaped. All children get the same environment, which points into the
 * session's folder. The state of PipeWire is read by running pw-dump and parsing its output, and
 * pictures are read from the files the clients write.
 */
#include "tests/camera_extension/support/CameraSession.h"

#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Orvex::Tests::CameraExtension
{
namespace
{

using Orvex::Native::Core::Security::JsonValue;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// A file that cannot be opened reads as empty text, so a missing log does not hide the failure
// that is being reported.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NodeName(int slot)
{
    return "orvex-virtual-camera-" + std::to_string(slot);
}

} // namespace

// The first argument is the path of the program, so the list must not be empty; PATH is not
// searched. The given environment replaces that of the test completely. Without an output file,
// both output streams go to /dev/null.
Child::Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
             const std::filesystem::path& output)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
    {
        entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // Pointers are taken only after all entries are in place. Taken while the vector was still
    // growing, they could dangle when it moved its strings.
    for (auto& entry : entries)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string target = output.empty() ? std::string("/dev/null") : output.string();
    // Output and error open the same file separately. Appending keeps them from writing over each
    // other, and it also keeps what an earlier child wrote to that file.
    posix_spawn_file_actions_addopen(&actions, 1, target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that the test's terminal signals do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error itself. The pid is not to be relied on after a failure, so it
    // is cleared before the throw.
    if (spawned != 0)
    {
        pid_ = -1;
        Fail("could not start " + arguments.front());
    }
}

Child::Child(Child&& other) noexcept : pid_(other.pid_)
{
    // A pid of -1 marks an object without a process. Clearing the source keeps two objects from
    // signalling and reaping the same one.
    other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other)
    {
        // The process held so far is ended first; otherwise nothing would own it any more.
        Stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

Child::~Child()
{
    Stop();
}

// Gives the exit code, or nothing when there is no process, the time ran out, or a signal ended
// it. After a timeout the process goes on and stays owned. A result can be had once only, since
// reaping clears the pid.
std::optional<int> Child::Wait(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
    {
        return std::nullopt;
    }
    std::optional<int> status;
    WaitUntil(limit,
              [&]
              {
                  int raw = 0;
                  const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
                  if (done == pid_)
                  {
                      pid_ = -1;
                      // Exit codes lie between 0 and 255, so -1 is free to mark an end by signal;
                      // the return below turns it into no value.
                      status = WIFEXITED(raw) ? std::optional<int>(WEXITSTATUS(raw)) : std::optional<int>(-1);
                      return true;
                  }
                  return false;
              });
    return status == -1 ? std::nullopt : status;
}

// Reaps the process if it has ended, and its exit code is lost with that: a Wait afterwards
// returns nothing.
bool Child::Running()
{
    if (pid_ <= 0)
    {
        return false;
    }
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_)
    {
        pid_ = -1;
        return false;
    }
    return true;
}

void Child::Stop() noexcept
{
    // This guard matters beyond saving work: kill with -1 would signal every process the user may
    // signal, and with 0 the test's own group.
    if (pid_ <= 0)
    {
        return;
    }
    ::kill(pid_, SIGTERM);
    // 250 rounds of 20 ms give the process about five seconds to end by itself.
    for (int i = 0; i < 250; ++i)
    {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_)
        {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait may block without a limit of its own.
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
}

// Frames lie one after another without padding, four bytes for each pixel. At 640 by 360, pixel
// (5, 5) of frame 1 is at (230400 + 3200 + 5) * 4 = 934420. The position is not checked, so the
// frame must exist.
std::array<std::uint8_t, 4> RawFrames::Pixel(std::size_t frame, std::uint32_t x, std::uint32_t y) const
{
    const std::size_t at = (frame * height * width + std::size_t{y} * width + x) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

RawFrames ReadRawFrames(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    RawFrames frames;
    frames.width = width;
    frames.height = height;
    const std::string text = ReadFile(path);
    frames.bytes.assign(text.begin(), text.end());
    return frames;
}

// Reads only the last complete frame, which works while a client is still writing. The result has
// no bytes if the file is missing, holds less than one frame or cannot be read.
RawFrames ReadLastRawFrame(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    RawFrames frames;
    frames.width = width;
    frames.height = height;
    const std::size_t frameBytes = std::size_t{width} * height * 4;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || frameBytes == 0)
    {
        return frames;
    }
    const auto size = static_cast<std::size_t>(in.tellg());
    // Also keeps the subtraction below from wrapping at zero frames.
    if (size < frameBytes)
    {
        return frames;
    }
    // A frame still being written at the end is left out. With frames of 921600 bytes and a file
    // of 2000000, the offset is (2 - 1) * 921600.
    in.seekg(static_cast<std::streamoff>((size / frameBytes - 1) * frameBytes));
    frames.bytes.resize(frameBytes);
    in.read(reinterpret_cast<char*>(frames.bytes.data()), static_cast<std::streamsize>(frameBytes));
    if (!in)
    {
        frames.bytes.clear();
    }
    return frames;
}

CameraSession::CameraSession()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs that run side by side, the counter separates sessions
    // within one program.
    const std::string scope = "test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Set in the test process as well as in the children's environment below, so that both sides
    // work with the same scope.
    scope_.Set(Orvex::Platform::Camera::kServiceScopeVariable, scope);
    const auto runtime = Root() / "runtime";
    std::filesystem::create_directories(runtime);
    // A runtime directory is meant to be accessible to its owner alone.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    environment_ = {{"XDG_RUNTIME_DIR", runtime.string()},
                    {"PIPEWIRE_RUNTIME_DIR", runtime.string()},
                    {"HOME", Root().string()},
                    {"XDG_CONFIG_HOME", (Root() / "config").string()},
                    {"XDG_STATE_HOME", (Root() / "state").string()},
                    {"XDG_DATA_HOME", (Root() / "data").string()},
                    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime / "bus").string()},
                    {"PATH", path != nullptr ? path : "/usr/bin:/bin"},
                    {"GST_REGISTRY", (Root() / "gst-registry.bin").string()},
                    {Orvex::Platform::Camera::kServiceScopeVariable, scope}};
    // Staying in the foreground keeps the bus under the pid that Child holds; after a fork, Stop
    // would miss it.
    bus_ = Child({ORVEX_TEST_DBUS_DAEMON_PROGRAM, "--session", "--nofork", "--nopidfile",
                  "--address=" + environment_.at("DBUS_SESSION_BUS_ADDRESS")},
                 environment_, Root() / "bus.log");
    // The socket appearing in the folder is the sign that the bus has started; PipeWire is awaited
    // the same way.
    if (!WaitUntil(20s, [&] { return std::filesystem::exists(runtime / "bus"); }))
    {
        Fail("the session bus did not start");
    }
    pipewire_ = Child({ORVEX_TEST_PIPEWIRE_PROGRAM}, environment_, Root() / "pipewire.log");
    if (!WaitUntil(20s, [&] { return std::filesystem::exists(runtime / "pipewire-0"); }))
    {
        Fail("pipewire did not start");
    }
    wireplumber_ = Child({ORVEX_TEST_WIREPLUMBER_PROGRAM}, environment_, Root() / "wireplumber.log");
    // WirePlumber is ready to link clients once its second connection, the one that
    // exports its objects, is there.
    const bool ready = WaitUntil(
        30s,
        [&]
        {
            // Each round takes a fresh dump. An early one may fail or lack the connection, which
            // only means another round.
            const JsonValue dump = Dump();
            const auto* objects = dump.ArrayValue();
            if (objects == nullptr || !wireplumber_.Running())
            {
                return false;
            }
            for (const auto& object : *objects)
            {
                const auto* name = Orvex::Native::Core::Security::JsonString(Orvex::Native::Core::Security::JsonFind(
                    Orvex::Native::Core::Security::JsonFind(Orvex::Native::Core::Security::JsonFind(&object, "info"),
                                                            "props"),
                    "application.name"));
                if (name != nullptr && *name == "WirePlumber [export]")
                {
                    return true;
                }
            }
            return false;
        });
    if (!ready)
    {
        // Throwing from the constructor skips the destructor of the session, but the Child members
        // already made still stop their processes.
        Fail("wireplumber did not start: " + ReadFile(Root() / "wireplumber.log"));
    }
}

// Ends the processes in the reverse of their starting order, so that none loses the service it
// depends on while it still runs.
CameraSession::~CameraSession()
{
    daemon_.Stop();
    wireplumber_.Stop();
    pipewire_.Stop();
    bus_.Stop();
}

void CameraSession::StartDaemon(const std::filesystem::path& program)
{
    daemon_ = Child({program.string()}, environment_, Root() / "daemon.log");
    // The wait also ends when the daemon dies, so a failed start is reported at once and not after
    // the full limit. The second look at Running then tells the two outcomes apart.
    if (!WaitUntil(30s, [&] { return CameraNodes().size() == 8 || !daemon_.Running(); }) || !daemon_.Running())
    {
        Fail("the camera extension did not start: " + DaemonLog());
    }
}

std::string CameraSession::DaemonLog() const
{
    return ReadFile(Root() / "daemon.log");
}

JsonValue CameraSession::Dump() const
{
    const auto output = Root() / "dump.json";
    std::error_code ignored;
    // Child appends to its output file, so the previous dump has to go first or the two would run
    // together into invalid JSON.
    std::filesystem::remove(output, ignored);
    Child dump({ORVEX_TEST_PW_DUMP_PROGRAM}, environment_, output);
    // A timeout or an end by signal counts as a failure too. The empty value returned then is seen
    // by callers as having no array.
    if (dump.Wait(20s) != 0)
    {
        return JsonValue();
    }
    JsonValue value;
    std::wstring error;
    Orvex::Native::Core::Security::ParseJson(ReadFile(output), value, error, 64 * 1024 * 1024);
    return value;
}

std::map<std::string, JsonValue> CameraSession::CameraNodes() const
{
    using namespace Orvex::Native::Core::Security;
    std::map<std::string, JsonValue> nodes;
    const JsonValue dump = Dump();
    const auto* objects = dump.ArrayValue();
    if (objects == nullptr)
    {
        return nodes;
    }
    for (const auto& object : *objects)
    {
        const auto* type = JsonString(JsonFind(&object, "type"));
        const auto* name = JsonString(JsonFind(JsonFind(JsonFind(&object, "info"), "props"), "node.name"));
        // Only nodes count, as other kinds of objects are in the dump too. Searching backwards
        // from position 0 tests whether the name begins with the prefix.
        if (type != nullptr && *type == "PipeWire:Interface:Node" && name != nullptr &&
            name->rfind("orvex-virtual-camera-", 0) == 0)
        {
            // The object is copied, since the dump it belongs to ends with this function. Of two
            // nodes with one name the first is kept.
            nodes.emplace(*name, object);
        }
    }
    return nodes;
}

// With a positive count the client ends by itself after that many frames; otherwise it runs until
// it is stopped. Its messages are added to one log for all clients of the session.
Child CameraSession::StartClient(int slot, std::uint32_t width, std::uint32_t height, const std::filesystem::path& path,
                                 const std::string& rate, int count)
{
    std::vector<std::string> arguments = {ORVEX_TEST_GST_LAUNCH_PROGRAM, "-q", "pipewiresrc",
                                          "target-object=" + NodeName(slot), "always-copy=true"};
    // This belongs to pipewiresrc, so it has to stand before the first exclamation mark.
    if (count > 0)
    {
        arguments.push_back("num-buffers=" + std::to_string(count));
    }
    // No shell is involved, so each part of the pipeline is an argument of its own. The format
    // between source and sink pins size and rate, which readers of the file have to know because
    // raw frames carry no header.
    arguments.insert(arguments.end(), {"!",
                                       "video/x-raw,format=BGRA,width=" + std::to_string(width) +
                                           ",height=" + std::to_string(height) + ",framerate=" + rate,
                                       "!", "filesink", "location=" + path.string()});
    return Child(arguments, environment_, Root() / "client.log");
}

RawFrames CameraSession::Capture(int slot, int count, std::uint32_t width, std::uint32_t height,
                                 const std::string& rate, std::chrono::milliseconds limit)
{
    const auto path = Root() / ("capture-" + std::to_string(slot) + ".raw");
    std::error_code ignored;
    // Removed so that frames of an earlier capture on this slot cannot be taken for new ones.
    std::filesystem::remove(path, ignored);
    Child client = StartClient(slot, width, height, path, rate, count);
    // The count must be positive here, or the client would not end within the limit. If this
    // fails, the client is stopped as it goes out of scope.
    if (client.Wait(limit) != 0)
    {
        Fail("the camera client did not finish: " + ReadFile(Root() / "client.log"));
    }
    return ReadRawFrames(path, width, height);
}

} // namespace Orvex::Tests::CameraExtension
