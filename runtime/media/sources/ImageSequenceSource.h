#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// A run of numbered image files (intro_0001.png, intro_0002.png, ...) shown as an
// animation. The renderer draws the frames; the provider finds and counts them,
// measures the first, and keeps and publishes the playback state.
namespace Orvex::Native::Media::Sources::ImageSequence
{

inline constexpr std::wstring_view kImageSequenceSourceProviderKey = L"ImageSequence";
inline constexpr std::size_t kMaximumImageSequenceFrames = 10'000;
inline constexpr std::uint32_t kMaximumImageSequenceSide = 8192;
inline constexpr std::uint64_t kMaximumImageSequenceFrameBytes = 1'073'741'824;

struct ImageSequenceSourceSettings
{
    std::filesystem::path firstFramePath;
    double frameRate = 30.0; // 1 to 120
    bool loop = true;
    bool restartPlaybackWhenActive = true;
    bool playWhenNotVisible = true;
    bool showNothingWhenPlaybackEnds = false;
};

struct ImageSequenceSourceProbe
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t frameCount = 0; // always 1: only the first frame is measured
    std::uint64_t byteSize = 0;
};

struct PreparedImageSequence
{
    ImageSequenceSourceSettings settings;
    std::vector<std::filesystem::path> framePaths; // in playback order
    std::uint32_t naturalWidth = 0;
    std::uint32_t naturalHeight = 0;
};

// The first setting of each key decides; a setting of the wrong kind keeps the default.
ImageSequenceSourceSettings ParseImageSequenceSettings(const Runtime::Providers::SourceProviderSettings& settings);

MediaResult ValidateImageSequenceSourceSettings(const ImageSequenceSourceSettings& settings);

// Checks the path as a source's first frame would be checked, then measures it.
MediaResult ProbeImageSequenceSourceFile(const std::filesystem::path& firstFramePath, ImageSequenceSourceProbe& probe);

// Parses and checks the settings, finds the unbroken run of numbered files from the
// first frame on (at most 10,000) and measures the first. Touches the file system only.
Runtime::Providers::SourceProviderResult PrepareImageSequenceFromSettings(
    const Runtime::Providers::SourceProviderSettings& settings, PreparedImageSequence& prepared);

MediaProviderDescriptor BuildImageSequenceSourceDescriptor();

class ImageSequenceSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit ImageSequenceSourceProviderFactory(ProviderClock clock = SteadyProviderClock());
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    ProviderClock clock_;
};

Runtime::Providers::SourceProviderResult
RegisterImageSequenceSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Media::Sources::ImageSequence
