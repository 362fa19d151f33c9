#pragma once

#include "runtime/graphics/composition/ContentTransitions.h"
#include "runtime/graphics/composition/FileSnapshotCache.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// Image slide shows: a playlist of files and folders of still images, each shown for the
// slide time with a transition to the next; the render time is the clock, so every slide
// show advances together and one that becomes visible joins the cycle in progress.
namespace Orvex::Native::Graphics::GeneratedSources
{

inline constexpr std::size_t kMaximumSlideShowImages = 10000;

using SlideShowImages = std::vector<std::filesystem::path>;

struct ImageSlideShowPlan
{
    // The playlist; never null. Shared, as it can hold 10,000 paths and plans are built
    // every frame.
    std::shared_ptr<const SlideShowImages> Images = std::make_shared<const SlideShowImages>();
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    std::uint64_t CurrentIndex = 0;
    std::uint64_t NextIndex = 0;
    std::uint32_t TransitionKind = 1; // 1 cut, 2 fade, 3 swipe, 4 slide, 5 move, 7 fade to colour, 8 luma wipe, 9 shader
    std::uint32_t TransitionDirection = 1; // 1..4
    std::uint32_t LumaPattern = 1;         // 1..5, or 100 for a custom image
    GraphicsMoveTransitionSettings MoveSettings;
    GraphicsShaderTransitionSettings ShaderSettings;
    std::filesystem::path LumaImagePath;
    std::uint32_t FadeColorArgb = 0xFF000000u;
    double Progress = 0.0;
    double SwitchPoint = 0.5;
    double LumaSoftness = 0.03;
    std::int64_t TransitionEasing = 1; // 1 linear, 2 in, 3 out, 4 in and out
    bool SwipeIn = true;
    bool LumaInvert = false;
    bool Transitioning = false;
    bool Hidden = true;
    std::uint64_t Hash = 0;
};

// The plan at the render time with the playlist read from the file system now.
ImageSlideShowPlan BuildImageSlideShowPlan(const SceneRenderSource& source, double timeSeconds);

// The same plan with the files and folders taken from the backend's snapshot cache.
ImageSlideShowPlan BuildImageSlideShowPlan(const SceneRenderSource& source, double timeSeconds,
                                           FileSnapshotCache& files);

// The layers of the slide show's texture for the pixel sizes of the loaded current and
// next images (0 while an image is not available).
ContentTransitionDrawPlan BuildImageSlideShowDrawPlan(const ImageSlideShowPlan& plan, std::uint32_t currentWidth,
                                                      std::uint32_t currentHeight, std::uint32_t nextWidth,
                                                      std::uint32_t nextHeight);

} // namespace Orvex::Native::Graphics::GeneratedSources
