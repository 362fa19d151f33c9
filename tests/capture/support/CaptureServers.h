#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The real servers the capture tests run against, started once per test program on
// first use and stopped at its end: an Xvfb display with a free number, a private
// PulseAudio server (its own runtime and home folders, one 48 kHz stereo null sink) and
// an ALSA configuration in that home that reaches the server. Starting them sets
// DISPLAY, HOME, XDG_RUNTIME_DIR and PULSE_SERVER for the whole program; a server that
// cannot start fails the test that needed it.
namespace Orvex::Tests::Capture
{

inline constexpr const char* kNullSink = "orvex_null";
// ALSA PCMs of the private configuration: the null sink's monitor in stereo and in mono.
inline constexpr const char* kStereoPcm = "orvex_tone";
inline constexpr const char* kMonoPcm = "orvex_mono";

// A child process, ended (terminated, then killed) when the owner goes.
class ChildProcess
{
public:
    ChildProcess() = default;
    // Empty `input` leaves standard input at /dev/null.
    ChildProcess(const std::vector<std::string>& arguments, const std::string& input = {}, int outputDescriptor = -1);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    pid_t Pid() const noexcept { return pid_; }
    bool Running() const noexcept;
    void Stop() noexcept;

private:
    pid_t pid_ = -1;
};

// Starts Xvfb (once) and returns its display name (":N").
const std::string& XvfbDisplay();
// Starts the PulseAudio server (once) and returns its home folder.
const std::filesystem::path& PulseAudioHome();

// Plays the test tone (left a 440 Hz sine at half scale, right silent) into the null
// sink through pacat for about twenty seconds.
ChildProcess PlayTone();

} // namespace Orvex::Tests::Capture
