/*
 * Checks the two ends of fetching a video frame for an output session: the request built from the
 * session's snapshot, and the test a captured frame must pass before use. The request carries the
 * session's id, size and crop, and a name for the kind of consumer. The returned frame is then
 * compared with the same session's size, the requested pixel format and the row length. Refusals
 * travel in the frame's own result field, so a caller must look there before using the picture.
 */
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "runtime/output/OutputSessionFrameCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

OutputSessionSnapshot Session(OutputDestinationKind kind = OutputDestinationKind::Recording)
{
    // The output size (1280 x 720) differs from the capture size (1920 x 1080) on purpose, so a
    // test can tell which of the two the code used.
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = L"rec1";
    snapshot.kind = kind;
    snapshot.width = 1280;
    snapshot.height = 720;
    snapshot.renderProfile.videoEncoder = L"h264_hardware";
    snapshot.renderProfile.captureWidth = 1920;
    snapshot.renderProfile.captureHeight = 1080;
    return snapshot;
}

// A BGRA texture frame of the session's size, kept alive by a holder.
OutputVideoFrameCapture Frame(std::uint32_t width, std::uint32_t height)
{
    OutputVideoFrameCapture capture;
    capture.storage = OutputCaptureGpuTexture;
    capture.format.size = sizeof(OrvexRuntimeVideoFormatDescriptor);
    capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    capture.format.width = width;
    capture.format.height = height;
    capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
    capture.gpuTexture.handle = 7;
    // This holder is what makes the frame count as having a texture: the "no texture" case drops
    // it and leaves the handle at 7, and the frame is refused.
    capture.gpuLifetime = std::make_shared<int>(1);
    return capture;
}

TEST(SessionFrameCapture, AFrameIsCheckedAgainstItsSession)
{
    struct Case
    {
        const char* name;
        std::function<void(OutputVideoFrameCapture&)> change;
        // Zero asks for no particular format.
        OrvexRuntimePixelFormat requested;
        // Zero means no CPU row length is given, so the row check does not apply.
        std::uint32_t cpuRowBytes;
        std::wstring key; // empty: passes
    };
    // A 1920 x 1080 frame is refused although it equals the session's capture size, because the
    // output size is what counts. NV12 is refused even when no format was asked for. A BGRA row
    // needs 1280 * 4 = 5120 bytes, so 5119 fails and 5120 passes.
    const std::vector<Case> cases{
        {"the session's frame", [](OutputVideoFrameCapture&) {}, 0, 0, L""},
        {"a 1920 x 1080 frame", [](OutputVideoFrameCapture& c) { c = Frame(1920, 1080); }, 0, 0,
         L"native.7a4f93d981f751f7"},
        {"another pixel format than asked for",
         [](OutputVideoFrameCapture& c) { c.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16; },
         ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 0, L"native.3f759eba88a18f92"},
        {"a planar frame", [](OutputVideoFrameCapture& c) { c.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12; },
         0, 0, L"native.688b67eb919d9cd3"},
        {"short rows", [](OutputVideoFrameCapture&) {}, 0, 1280 * 4 - 1, L"native.73603741779fc6a0"},
        {"whole rows", [](OutputVideoFrameCapture&) {}, 0, 1280 * 4, L""},
        {"no texture", [](OutputVideoFrameCapture& c) { c.gpuLifetime.reset(); }, 0, 0,
         L"native.OutputCoordinator.f06262fa4308"},
    };
    for (const Case& item : cases)
    {
        // A fresh frame for each case, since the check takes it by move.
        OutputVideoFrameCapture frame = Frame(1280, 720);
        item.change(frame);
        const OutputVideoFrameCapture checked =
            CheckCapturedOutputFrame(std::move(frame), Session(), item.requested, item.cpuRowBytes);
        if (item.key.empty())
        {
            EXPECT_TRUE(checked.result.Succeeded()) << item.name;
            // The row length is filled in as 5120 even when the caller passed zero.
            EXPECT_EQ(checked.rowBytes, 1280u * 4) << item.name;
            continue;
        }
        EXPECT_EQ(checked.result.localizationKey, item.key) << item.name;
    }
    // The table compares keys alone; this repeats the size case to pin the message and code too.
    const OutputVideoFrameCapture wrong = CheckCapturedOutputFrame(Frame(1920, 1080), Session(), 0, 0);
    EXPECT_EQ(wrong.result.message, L"Output received a video frame with unexpected dimensions.");
    EXPECT_EQ(wrong.result.code, OutputErrorCode::Unsupported);
}

TEST(SessionFrameCapture, TheRequestNamesTheConsumerAndTakesTheProfilesRegion)
{
    // UDP MPEG-TS has no name of its own and gets the general "output".
    const std::vector<std::pair<OutputDestinationKind, std::wstring>> names{
        {OutputDestinationKind::Recording, L"recording"},
        {OutputDestinationKind::Streaming, L"streaming"},
        {OutputDestinationKind::Srt, L"srt"},
        {OutputDestinationKind::Rist, L"rist"},
        {OutputDestinationKind::Ndi, L"ndi"},
        {OutputDestinationKind::UdpMpegTs, L"output"},
    };
    for (const auto& [kind, name] : names)
    {
        EXPECT_EQ(OutputFrameRequestForSession(Session(kind)).requesterArea, name);
    }
    OutputSessionSnapshot snapshot = Session();
    const auto plain = OutputFrameRequestForSession(snapshot);
    EXPECT_EQ(plain.requesterId, L"rec1");
    EXPECT_EQ(plain.width, 1280u);
    EXPECT_EQ(plain.height, 720u);
    EXPECT_FALSE(plain.cpuReadback);
    EXPECT_FALSE(plain.outputTransform.enabled) << "a stretch of the whole picture is the feed itself";
    EXPECT_EQ(plain.capabilities.flags & 0x08u, 0u) << "never a CPU readback";
    // Comparing the masked value with the mask demands that the three bits 0x40, 0x10 and 0x01 are
    // set together; a plain non-zero test would accept any one of them.
    EXPECT_EQ(plain.capabilities.flags & 0x51u, 0x51u);

    // A crop turns the transform on. Its content width is then the profile's capture width, 1920,
    // and not the session's 1280, and feed kind 2 becomes display kind 1.
    snapshot.renderProfile.cropLeft = 0.25;
    snapshot.renderProfile.resizeMode = 1;
    snapshot.feed.kind = 2;
    const auto cropped = OutputFrameRequestForSession(snapshot);
    EXPECT_TRUE(cropped.outputTransform.enabled);
    EXPECT_EQ(cropped.outputTransform.cropLeft, 0.25);
    EXPECT_EQ(cropped.outputTransform.scaleMode, 1u);
    EXPECT_EQ(cropped.outputTransform.contentWidth, 1920u);
    EXPECT_EQ(cropped.displayKind, 1u);

    // A zero width is refused from the snapshot alone, before the two null arguments are needed.
    // The refused frame still carries the session id as its owner.
    snapshot.width = 0;
    const OutputVideoFrameCapture none = CaptureOutputFrameForSession(snapshot, nullptr, nullptr);
    EXPECT_EQ(none.result.localizationKey, L"native.f3d04881de22c75e");
    EXPECT_EQ(none.ownerId, L"rec1");
}

} // namespace
