/*
 * Puts a process on its own temporary data folder, installs the built-in templates there and then
 * starts graphics with a renderer on top. The constructor does all the work in that order, and an
 * install failure ends it early with `error` filled and `graphics` and `renderer` still null. A
 * caller therefore reads `error` before using either pointer. The destructor undoes the set-up in
 * reverse and deletes the folder, but the environment variables stay set for the process.
 */
#pragma once

// The motion benchmarks' shared set-up: a template library holding the built-in
// templates in a temporary data folder, a graphics session on lavapipe and the
// application's motion graphics renderer over it, made once for the run.

#include "foundation/image/PngWriter.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace Orvex::Bench
{

// Gives, for example, "LP_NUM_THREADS=4 cores=8", or "LP_NUM_THREADS=unset cores=8" when the
// variable is missing. The core count may read 0, which the standard library returns when it
// cannot tell.
inline std::string LavapipeThreadLabel()
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    return std::string("LP_NUM_THREADS=") + (threads != nullptr ? threads : "unset") +
           " cores=" + std::to_string(std::thread::hardware_concurrency());
}

struct BuiltInMotionLibrary
{
    std::filesystem::path folder;
    std::unique_ptr<Native::Motion::MotionSession> motion;
    std::unique_ptr<Native::Graphics::GraphicsSession> graphics;
    std::unique_ptr<Native::Runtime::MotionGraphicsGpuFrameRenderer> renderer;
    // Empty after a full set-up.
    std::string error;

    // `lavapipeIcd` is the driver file; `name` tells the temporary folders apart.
    BuiltInMotionLibrary(const char* lavapipeIcd, const std::string& name)
    {
        namespace M = Native::Motion;
        // The final 0 keeps a driver file already chosen in the environment, whereas the data home
        // below is overwritten.
        setenv("VK_DRIVER_FILES", lavapipeIcd, 0);
        // The process id keeps two runs with the same `name` apart.
        folder = std::filesystem::temp_directory_path() / ("orvex-" + name + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        M::MotionSessionConfig config;
        // Stands in for real preview drawing, as no graphics session exists yet: every byte of the
        // image is 0x40, alpha included.
        config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& png)
        {
            // Widening `width` first makes the whole product a size_t, so it does not wrap at 32
            // bits.
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x40});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        motion = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
        // The authoring settings the built-in templates are made for (a 1080p output).
        M::MotionTemplateAuthoringRenderSettings authoring;
        authoring.Configured = true;
        authoring.OutputWidth = 1920;
        authoring.OutputHeight = 1080;
        authoring.FrameRateNumerator = 60;
        authoring.FrameRateDenominator = 1;
        authoring.VideoBitrateKbps = 6000;
        authoring.VideoKeyframeIntervalSeconds = 2;
        authoring.AudioSampleRate = 48000;
        authoring.AudioChannelCount = 2;
        authoring.AudioBitrateKbps = 160;
        authoring.CodecVideoEncoder = L"h264";
        authoring.CodecAudioEncoder = L"aac";
        authoring.FrameType = L"Progressive";
        authoring.PixelFormat = 1;
        authoring.ColorSpace = 1;
        authoring.ColorRange = 1;
        authoring.TransferFunction = 1;
        authoring.SdrWhiteLevelNits = 203;
        authoring.ResizePolicy = 4;
        authoring.ScaleQuality = 1;
        const M::MotionResult installed = motion->SynchronizeBuiltInTemplateCatalog(authoring);
        if (installed.Failed())
        {
            error = "the built-in templates could not be installed: " +
                    std::string(installed.Message.begin(), installed.Message.end());
            return;
        }
        graphics = std::make_unique<Native::Graphics::GraphicsSession>(
            std::make_shared<Native::Graphics::VirtualRenderThreadClock>());
        Native::Graphics::GraphicsSessionConfig session;
        // The same 60/1 rate as the authoring settings above.
        session.frameRateNumerator = 60;
        session.frameRateDenominator = 1;
        graphics->Start(session);
        renderer = std::make_unique<Native::Runtime::MotionGraphicsGpuFrameRenderer>(*graphics);
    }

    ~BuiltInMotionLibrary()
    {
        // The renderer was built on `*graphics`, so it goes first. `graphics` is null here after a
        // failed install.
        renderer.reset();
        if (graphics)
        {
            graphics->Stop();
        }
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A second owner would delete the folder while the first still uses it.
    BuiltInMotionLibrary(const BuiltInMotionLibrary&) = delete;
    BuiltInMotionLibrary& operator=(const BuiltInMotionLibrary&) = delete;
};

} // namespace Orvex::Bench
