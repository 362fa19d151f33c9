#pragma once

#include "foundation/json/Json.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A private camera session for one test: a session bus, pipewire and wireplumber under
// a temporary runtime folder, and the built camera extension daemon on it. The daemon's
// service name is scoped to this session, so sessions of tests running side by side
// never meet. A component that does not start fails the test.
namespace Orvex::Tests::CameraExtension
{

using namespace std::chrono_literals;

// A child process with its environment; terminated (then killed) with its owner.
class Child
{
public:
    Child() = default;
    Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
          const std::filesystem::path& output = {});
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    pid_t Pid() const noexcept { return pid_; }
    // Waits for the exit; the exit status, or empty on time-out or a signal.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running();
    void Stop() noexcept;

private:
    pid_t pid_ = -1;
};

// Polls `done` until it holds or the time is up.
bool WaitUntil(std::chrono::milliseconds limit, const auto& done)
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

struct RawFrames
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t Count() const noexcept { return width == 0 ? 0 : bytes.size() / (std::size_t{width} * height * 4); }
    // Blue, green, red, alpha of one pixel of one frame.
    std::array<std::uint8_t, 4> Pixel(std::size_t frame, std::uint32_t x, std::uint32_t y) const;
};

class CameraSession
{
public:
    // Starts the bus, pipewire and wireplumber (not the daemon).
    CameraSession();
    ~CameraSession();

    const std::filesystem::path& Root() const noexcept { return folder_.Path(); }
    // The environment the session's programs run with.
    const std::map<std::string, std::string>& Environment() const noexcept { return environment_; }

    // Starts `program` (the built daemon by default) with its standard error in
    // `Root()/daemon.log` and waits until its eight nodes are there.
    void StartDaemon(const std::filesystem::path& program = ORVEX_TEST_CAMERA_EXTENSION_PROGRAM);
    Child& Daemon() noexcept { return daemon_; }
    std::string DaemonLog() const;

    // pw-dump's objects.
    Orvex::Native::Core::Security::JsonValue Dump() const;
    // The node objects whose node.name starts with "orvex-virtual-camera-", by name.
    std::map<std::string, Orvex::Native::Core::Security::JsonValue> CameraNodes() const;

    // Reads `count` frames from the node with a pipewiresrc client at that size and rate.
    RawFrames Capture(int slot, int count, std::uint32_t width, std::uint32_t height, const std::string& rate = "30/1",
                      std::chrono::milliseconds limit = 60s);
    // Starts such a client in the background, writing its frames to `path`.
    Child StartClient(int slot, std::uint32_t width, std::uint32_t height, const std::filesystem::path& path,
                      const std::string& rate = "30/1", int count = -1);

private:
    TemporaryFolder folder_;
    std::map<std::string, std::string> environment_;
    ScopedEnvironment scope_;
    Child bus_;
    Child pipewire_;
    Child wireplumber_;
    Child daemon_;
};

RawFrames ReadRawFrames(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);
// Only the last complete frame of such a file (none while it holds less than one), so
// that polling a growing capture stays cheap.
RawFrames ReadLastRawFrame(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);

} // namespace Orvex::Tests::CameraExtension
