#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The private sound server of one test process, started before the first test (so
// ALSA reads the private configuration) and stopped when the process ends: PulseAudio
// with the null sinks "studio" and "booth", and an .asoundrc whose default PCM and
// hinted PCMs play into them.
namespace Orvex::Tests::AudioDevices
{

// The PCMs of the private configuration.
inline constexpr const char* kStudioPcm = "studio_out";
inline constexpr const char* kBoothPcm = "booth_out";
inline constexpr const wchar_t* kStudioPcmId = L"studio_out";
inline constexpr const wchar_t* kBoothPcmId = L"booth_out";

pid_t SoundServerPid();

// Records a sink's monitor as stereo float into a file until destroyed.
class SinkRecorder
{
public:
    explicit SinkRecorder(const std::string& sink);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // The largest absolute sample recorded so far.
    float Peak() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path file_;
};

} // namespace Orvex::Tests::AudioDevices
