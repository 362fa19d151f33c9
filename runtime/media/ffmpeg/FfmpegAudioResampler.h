#pragma once

#include "runtime/audio/AudioInputResampler.h"
#include "runtime/media/MediaResult.h"

#include <filesystem>
#include <memory>

namespace Orvex::Native::Media
{

// The mix graph's converter factory on FFmpeg's libswresample. The converters it
// makes share its binding, so the libraries stay loaded while any of them lives.
class FfmpegAudioResamplerFactory : public Audio::IAudioInputResamplerFactory
{
public:
    explicit FfmpegAudioResamplerFactory(std::filesystem::path ffmpegRoot);
    ~FfmpegAudioResamplerFactory() override;

    // Loads the binding on the first call; every call returns that attempt's result.
    MediaResult Load();
    // Throws Audio::AudioException: code 7 before a successful Load, 1 for identical
    // formats (the graph passes those through itself), 3 for a layout or sample
    // format outside the supported ones, 5 when FFmpeg refuses the converter.
    std::unique_ptr<Audio::IAudioInputResamplerBackend>
    Create(const OrvexRuntimeAudioFormatDescriptor& source, const OrvexRuntimeAudioFormatDescriptor& target) override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace Orvex::Native::Media
