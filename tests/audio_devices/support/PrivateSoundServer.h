#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The private sound server of one test process, started before the first test (so
// ALSA reads the private configuration) and stopped when the process ends: PulseAudio
// with the null sinks "studio" and "booth", and an .asoundrc whose default PCM and
// hinted PCMs play into them. A program that needs a microphone asks for one before
// its first test (OfferMicrophone).
namespace Orvex::Tests::AudioDevices
{

// The PCMs of the private configuration.
inline constexpr const char* kStudioPcm = "studio_out";
inline constexpr const char* kBoothPcm = "booth_out";
inline constexpr const wchar_t* kStudioPcmId = L"studio_out";
inline constexpr const wchar_t* kBoothPcmId = L"booth_out";

// The described PCM that records the offered microphone.
inline constexpr const char* kMicrophonePcm = "studio_mic";
inline constexpr const wchar_t* kMicrophonePcmId = L"studio_mic";

pid_t SoundServerPid();

// Makes the server also offer a capture source of known audio: a sine of `frequency`
// Hz played into the mono 48 kHz null sink "microphone", whose monitor the
// configuration describes as the PCM kMicrophonePcm ("Studio microphone"), so that the
// capture catalog lists it as an input. Takes effect only when called before the server starts (from a static
// initializer, say); returns true so that its result can initialize a constant.
bool OfferMicrophone(unsigned frequency);

// Writes the private ALSA configuration as the .asoundrc of another home folder, for
// tests that move HOME while they run.
void WriteAlsaConfiguration(const std::filesystem::path& home);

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
