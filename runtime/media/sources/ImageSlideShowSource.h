#pragma once

#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// A list of image files and folders shown one slide after the other with a saved
// transition between them. The renderer draws the slides; the provider checks the
// settings, the layout and the transition, resolves the slide files and keeps the
// playback state (in manual mode it moves from slide to slide itself).
namespace Orvex::Native::Media::Sources::ImageSlideShow
{

inline constexpr std::wstring_view kImageSlideShowSourceProviderKey = L"ImageSlideShow";
inline constexpr std::size_t kMaximumImageSlideShowItems = 4096;

// What deactivation does.
inline constexpr std::uint32_t kKeepPlaying = 0;
inline constexpr std::uint32_t kStopAndRestart = 1;
inline constexpr std::uint32_t kPauseAndResume = 2;
inline constexpr std::uint32_t kAutomaticSlides = 0;
inline constexpr std::uint32_t kManualSlides = 1;
inline constexpr std::uint32_t kPlayOnce = 0;
inline constexpr std::uint32_t kPlayLoop = 1;
inline constexpr std::uint32_t kPlayRandom = 2;

struct ImageSlideShowSourceSettings
{
    std::uint32_t playbackBehavior = kKeepPlaying;
    bool playbackBehaviorRecognized = true;
    std::uint32_t slideMode = kAutomaticSlides;
    bool slideModeRecognized = true;
    std::wstring transition = L"trn_fade";
    bool hasTransition = true;
    std::int32_t slideTimeMilliseconds = 2000;       // 50 to 3,600,000
    std::int32_t transitionSpeedMilliseconds = 700;  // 0 to 3,600,000
    std::uint32_t playbackMode = kPlayLoop;
    bool playbackModeRecognized = true;
    bool hide = false;
    std::vector<std::filesystem::path> items; // files and folders, in list order
};

struct PreparedImageSlideShow
{
    ImageSlideShowSourceSettings settings;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext;
    Core::SavedSceneTransitionRecord transitionPreset;
    std::vector<std::filesystem::path> slidePaths; // in playback order
    std::uint32_t naturalWidth = 0;
    std::uint32_t naturalHeight = 0;
};

ImageSlideShowSourceSettings ParseImageSlideShowSettings(const Runtime::Providers::SourceProviderSettings& settings);

MediaResult ValidateImageSlideShowSourceSettings(const ImageSlideShowSourceSettings& settings);

// The layout must be present, 1 to 8192 pixels a side, with a frame rate.
Runtime::Providers::SourceProviderResult
ValidateImageSlideShowRenderContext(const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// Finds the saved transition the settings name and checks that the renderer can play
// it between slides.
Runtime::Providers::SourceProviderResult
PrepareImageSlideShowTransition(const ImageSlideShowSourceSettings& settings,
                                const Runtime::Providers::ISourceProviderTransitionPresetSource* presets,
                                Core::SavedSceneTransitionRecord& preset);

// Files as listed (recognised extensions only) and the image files of listed folders
// in lower-cased name order.
MediaResult ResolveImageSlideShowFramePaths(const ImageSlideShowSourceSettings& settings,
                                            std::vector<std::filesystem::path>& slides);

Runtime::Providers::SourceProviderResult
PrepareSlideShowFromSettings(const Runtime::Providers::SourceProviderSettings& settings,
                             const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                             const Runtime::Providers::ISourceProviderTransitionPresetSource* presets,
                             PreparedImageSlideShow& prepared);

MediaProviderDescriptor BuildImageSlideShowSourceDescriptor();

class ImageSlideShowSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit ImageSlideShowSourceProviderFactory(ProviderClock clock = SteadyProviderClock());
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    ProviderClock clock_;
};

Runtime::Providers::SourceProviderResult
RegisterImageSlideShowSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Media::Sources::ImageSlideShow
