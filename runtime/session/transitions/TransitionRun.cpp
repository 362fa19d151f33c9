/*
 * Translates a resolved transition command into the records the renderer and the stinger clip
 * builder take, and works out the sound kind and block limit for the audio side. The functions
 * share no state and depend on no order among themselves, but the command must have been resolved
 * before. Instead of failing on numbers outside their range, they replace or limit them.
 */
#include "runtime/session/transitions/TransitionRun.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/session/RenderStateBuildMoveSettings.h"

#include <algorithm>
#include <exception>

namespace Orvex::Native::Runtime
{

Graphics::GraphicsTransitionStart MakeGraphicsTransitionStart(const ResolvedTransitionCommand& command,
                                                              std::uint64_t frameCount, bool manual, double position)
{
    Graphics::GraphicsTransitionStart start;
    start.kind = NormalizeTransitionKind(command.kind);
    start.durationFrames = frameCount;
    start.manual = manual;
    start.progress = position;
    // Only 2, 3 and 4 pass through; everything else becomes 1, so 3 stays 3 while 0, -1 and 7 all
    // give 1.
    start.direction = command.direction >= 2 && command.direction <= 4 ? command.direction : 1;
    start.swipeIn = command.swipeIn;
    start.color = command.colorArgb;
    start.switchPoint = command.switchPoint;
    start.lumaWipePattern = command.lumaPattern;
    start.lumaImagePath = command.lumaImagePath;
    start.effect.lumaInvert = command.lumaInvert ? 1u : 0u;
    start.effect.lumaSoftness = command.lumaSoftness;
    start.effect.shaderPreset = command.shaderPreset;
    start.effect.swapReflection = command.shaderSwapReflection;
    start.effect.swapPerspective = command.shaderSwapPerspective;
    start.effect.swapDepth = command.shaderSwapDepth;
    start.effect.diffuseSamples = command.shaderDiffuseSamples;
    start.effect.swapBackgroundColor = command.shaderSwapBackgroundArgb;
    start.effect.pageColor = command.shaderPageArgb;
    start.effect.pageTransparency = command.shaderPageTransparency;
    start.effect.pixelPower = command.shaderPixelPower;
    start.effect.pixelCenterX = command.shaderPixelCenterX;
    start.effect.pixelCenterY = command.shaderPixelCenterY;
    start.effect.zoomStrength = command.shaderZoomStrength;
    start.effect.moveSettings = ToGraphicsMoveTransitionSettings(command.move);
    return start;
}

Media::StingerPreviewClipRequest MakeStingerClipRequest(const ResolvedTransitionCommand& command,
                                                        Core::GpuContextLease lease)
{
    Media::StingerPreviewClipRequest request;
    try
    {
        request.runtimePayloadRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        // The clip build reports the missing root in its own words.
    }
    request.mediaPath = command.stingerPath;
    // Only 2 selects a point counted in frames; any other stored number is read as a point in
    // time.
    request.pointType = command.stingerPointType == 2 ? Media::kStingerPointFrame : Media::kStingerPointTime;
    request.durationMilliseconds = command.durationMilliseconds;
    // Negative values are raised to 0 before the conversion, since -1 would otherwise turn into
    // 4294967295. The frame and the matte layout below are treated alike.
    request.pointMilliseconds = static_cast<std::uint32_t>(std::max(command.stingerPointMilliseconds, 0));
    request.pointFrame = static_cast<std::uint32_t>(std::max(command.stingerPointFrame, 0));
    request.trackMatteEnabled = command.stingerTrackMatteEnabled;
    request.matteLayout = static_cast<std::uint32_t>(std::max(command.stingerMatteLayout, 0));
    request.invertMatteColors = command.stingerInvertMatteColors;
    request.gpuContext = std::move(lease);
    return request;
}

// The listed numbers mean the same on both sides and pass unchanged. The rest, unknown numbers
// included, become 2: both 9 and 42 give 2.
std::uint32_t AudioTransitionKindOf(std::int32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
        return static_cast<std::uint32_t>(kind);
    default:
        return 2;
    }
}

// Both divisions round up so that the end of the sound is not cut. At 48000 Hz, 500 ms and blocks
// of 1024 frames there are 24000 samples, which need 24 blocks, so the limit is 40. With an
// unknown rate or duration it is 256 + 16 = 272.
std::uint32_t StingerAudioBlockLimit(std::uint32_t sampleRate, std::uint32_t durationMilliseconds,
                                     std::uint64_t blockFrames) noexcept
{
    // A block length of 0 counts as 1, because it is a divisor below.
    const std::uint64_t block = blockFrames == 0 ? 1 : blockFrames;
    const std::uint64_t samples = sampleRate != 0 && durationMilliseconds != 0
                                      ? (static_cast<std::uint64_t>(sampleRate) * durationMilliseconds + 999u) / 1000u
                                      : 256u * block;
    const std::uint64_t blocks = (samples + block - 1) / block;
    // The count is limited to 4080 while still 64 bits wide, so adding 16 cannot pass 4096 and the
    // narrowing loses nothing.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::min<std::uint64_t>(blocks, 4080u) + 16u, 4096u));
}

} // namespace Orvex::Native::Runtime
