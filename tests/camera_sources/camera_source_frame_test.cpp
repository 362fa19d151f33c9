// Camera frames as the video sinks see them, and the health classes of a session.
#include "runtime/media/capture/camera/CameraFrameDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Media::Capture::Camera;

// Checks how the camera library's CPU frames, GPU frames and audio blocks turn into runtime views,
// and how session counters turn into a health class. CpuFrame builds a well-formed frame, a test
// alters a field or two, and PrepareCameraExternalCpuFrame either refuses the result or fills a
// view. Nothing copies the pixels: the frame and the view both point into the caller's vector,
// which therefore has to outlive them. The health test passes one progress object through a series
// of calls, so those calls depend on their order.
OrvexCameraNativeExternalCpuFrame CpuFrame(std::int32_t pixelKind, std::int32_t width, std::int32_t height,
                                           std::int32_t stride, const std::vector<unsigned char>& bytes)
{
    // Zeroing leaves rotation, mirroring, colour metadata, bottom-up and discontinuity unset, so a
    // test states only what it varies.
    OrvexCameraNativeExternalCpuFrame frame{};
    frame.format.width = width;
    frame.format.height = height;
    frame.format.pixelKind = pixelKind;
    frame.format.stride = stride;
    // 400,000 units of 100 ns are 40 ms, or 25 frames a second. It differs from the 333,333 used
    // when no interval is given, so a view's duration shows which of the two it came from.
    frame.format.frameInterval100ns = 400000;
    frame.data = bytes.data();
    frame.dataSize = bytes.size();
    // Timestamp and sequence must both be non-zero, because a frame with a zero in either is
    // refused.
    frame.timestamp100ns = 1234;
    frame.sequence = 7;
    return frame;
}

// Reads a field by its byte offset, which ties a check to the layout of the view and not just to a
// member name. The memcpy avoids alignment and aliasing trouble; the offset plus the field's size
// must stay inside the view.
template <typename Field> Field Read(const OrvexRuntimeVideoFrameView& view, std::size_t offset)
{
    Field value{};
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&view) + offset, sizeof(value));
    return value;
}

// Settings win over the frame's metadata, and metadata wins over a guess from pixel kind and size.
// Each row of the table sets up one step of that order.
TEST(CameraSourceFrames, FormatsFollowSettingsThenMetadataThenSize)
{
    // Rows are filled by position, so a new member has to go in the same place in every row. The
    // last four members are the expected results, the ones before them the input.
    struct Case
    {
        const char* name;
        std::int32_t pixelKind, width, height;
        // The first three values are colour space, range and transfer, as the "metadata kept" row
        // shows: 4, 2, 3 go in and come out unchanged.
        OrvexCameraNativeVideoMetadata metadata;
        const wchar_t* colourSpace;
        const wchar_t* colourRange;
        OrvexRuntimePixelFormat pixelFormat;
        OrvexRuntimeColorSpace space;
        OrvexRuntimeColorRange range;
        OrvexRuntimeTransferFunction transfer;
    };
    // By size alone, 720x576 gives colour space 2 and 1280x720 gives 3. Metadata of 9, 7, 9 is
    // ignored, so 1920x1080 falls back to 3, 1, 1. An unknown name is not the same as Default:
    // "BT601" at 640x480 gives 3, where Default gives 2 for that size. "BT.2020" also overrides
    // the transfer, turning a metadata value of 3 into 1, while "2100PQ" sets it to 3. Range text
    // other than full or default gives 1, even for BGRA with a metadata range of 2.
    const Case cases[] = {
        {"HD NV12 without metadata", 3, 1280, 720, {}, L"Default", L"Default", 4, 3, 1, 1},
        {"PAL NV12 without metadata", 3, 720, 576, {}, L"Default", L"Default", 4, 2, 1, 1},
        {"BGRA", 1, 1280, 720, {}, L"Default", L"Default", 1, 1, 2, 1},
        {"RGB24", 2, 640, 480, {}, L"", L"", 17, 1, 2, 1},
        {"YUY2 small", 4, 640, 480, {}, L"Default", L"Default", 14, 2, 1, 1},
        {"MJPEG has no runtime format", 5, 640, 480, {}, L"Default", L"Default", 0, 2, 1, 1},
        {"metadata kept", 3, 640, 480, {4, 2, 3, 0, 0}, L"default", L"DEFAULT", 4, 4, 2, 3},
        {"metadata out of range", 3, 1920, 1080, {9, 7, 9, 0, 0}, L"Default", L"Default", 4, 3, 1, 1},
        {"lower-case bt.601", 3, 1920, 1080, {}, L"bt.601", L"Default", 4, 2, 1, 1},
        {"601", 3, 1920, 1080, {}, L"601", L"Default", 4, 2, 1, 1},
        {"Rec.601", 3, 1920, 1080, {}, L"Rec.601", L"Default", 4, 2, 1, 1},
        {"BT601 without the dot", 3, 640, 480, {}, L"BT601", L"Default", 4, 3, 1, 1},
        {"2100PQ over BT.709 metadata", 3, 1920, 1080, {3, 1, 2, 0, 0}, L"2100PQ", L"Default", 4, 4, 1, 3},
        {"2100HLG", 3, 1920, 1080, {}, L"2100hlg", L"Default", 4, 4, 1, 4},
        {"BT.2020 resets the transfer", 3, 1920, 1080, {3, 1, 3, 0, 0}, L"BT.2020", L"Default", 4, 4, 1, 1},
        {"Rec.2020", 3, 1920, 1080, {}, L"Rec.2020", L"Default", 4, 4, 1, 1},
        {"full range", 3, 1920, 1080, {}, L"Default", L"full", 4, 3, 2, 1},
        {"other range text", 1, 1920, 1080, {0, 2, 0, 0, 0}, L"Default", L"Limited", 1, 1, 1, 1},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        CameraSourceSettings settings;
        settings.colourSpace = entry.colourSpace;
        settings.colourRange = entry.colourRange;
        const OrvexRuntimeVideoFormatDescriptor format =
            DescribeCameraFrameFormat(entry.width, entry.height, entry.pixelKind, entry.metadata, settings);
        EXPECT_EQ(format.pixelFormat, entry.pixelFormat);
        EXPECT_EQ(format.colorSpace, entry.space);
        EXPECT_EQ(format.colorRange, entry.range);
        EXPECT_EQ(format.transferFunction, entry.transfer);
        // The camera side holds sizes as signed numbers and the descriptor as unsigned, hence the
        // casts.
        EXPECT_EQ(format.width, static_cast<std::uint32_t>(entry.width));
        EXPECT_EQ(format.height, static_cast<std::uint32_t>(entry.height));
    }

    // A GPU frame is described from its own size, kind and metadata.
    OrvexCameraNativeGpuFrame gpu{};
    gpu.width = 720;
    gpu.height = 480;
    gpu.pixelKind = 3;
    // By size, 720x480 would give colour space 2, so a result of 4 can only come from the
    // metadata.
    gpu.metadata.colorSpace = 4;
    const OrvexRuntimeVideoFormatDescriptor gpuFormat = DescribeCameraFrameFormat(gpu, CameraSourceSettings{});
    EXPECT_EQ(gpuFormat.colorSpace, 4u);
    EXPECT_EQ(gpuFormat.planeCount, 2u);
}

TEST(CameraSourceFrames, ACpuFrameBecomesAViewIntoItsBytes)
{
    // NV12 takes one byte per pixel for luma and half that again for chroma: 2,073,600 + 1,036,800
    // = 3,110,400 bytes.
    const std::vector<unsigned char> bytes(1920 * 1080 * 3 / 2);
    OrvexCameraNativeExternalCpuFrame frame = CpuFrame(3, 1920, 1080, 1920, bytes);
    frame.format.metadata.rotation = 1;
    frame.format.metadata.mirrored = 1;
    OrvexRuntimeVideoFrameView view;
    ASSERT_TRUE(PrepareCameraExternalCpuFrame(frame, CameraSourceSettings{}, view));
    // The sizes are written as plain numbers and not as sizeof, so a change in the layout of the
    // view fails here.
    EXPECT_EQ(view.size, 416u);
    EXPECT_EQ(view.format.pixelFormat, 4u);
    EXPECT_EQ(view.format.planeCount, 2u);
    EXPECT_EQ(view.planes[0].size, 32u);
    EXPECT_EQ(view.planes[0].data, bytes.data());
    EXPECT_EQ(view.planes[0].byteCount, 1920u * 1080u);
    EXPECT_EQ(view.planes[0].rowStride, 1920u);
    EXPECT_EQ(view.planes[0].planeIndex, 0u);
    EXPECT_EQ(view.planes[1].data, bytes.data() + 1920 * 1080);
    // Chroma has half the rows at the same stride: 540 x 1920 = 1,036,800 bytes, starting right
    // where the luma ends.
    EXPECT_EQ(view.planes[1].byteCount, 1920u * 540u);
    EXPECT_EQ(view.planes[1].planeIndex, 1u);
    // A size of 0 marks a plane slot that is not in use.
    EXPECT_EQ(view.planes[2].size, 0u);
    EXPECT_EQ(view.presentationTime.size, 32u);
    // The timestamp is passed on unscaled; the timebase of 1/10,000,000 says that it counts units
    // of 100 ns.
    EXPECT_EQ(view.presentationTime.value, 1234);
    EXPECT_EQ(view.presentationTime.timebaseNumerator, 1u);
    EXPECT_EQ(view.presentationTime.timebaseDenominator, 10000000u);
    EXPECT_EQ(view.presentationTime.flags, 8u);
    EXPECT_EQ(view.duration.value, 400000);
    EXPECT_EQ(view.duration.timebaseDenominator, 10000000u);
    EXPECT_EQ(view.sequenceNumber, 7u);
    EXPECT_EQ(view.frameFlags, 0u);
    // One quarter turn and the mirror, with autorotation on by default.
    EXPECT_EQ(view.presentationFlags, 0x80000004u + 64u + 8u);

    // Without autorotation no orientation; a discontinuity marks the time and the frame.
    CameraSourceSettings fixed;
    fixed.autorotation = false;
    frame.discontinuity = 1;
    // Without an interval the duration falls back to 333,333, about 30 frames a second.
    frame.format.frameInterval100ns = 0;
    // The same view is filled again, so the turn and mirror flags of the first call must be gone
    // afterwards.
    ASSERT_TRUE(PrepareCameraExternalCpuFrame(frame, fixed, view));
    EXPECT_EQ(view.presentationFlags, 0x80000004u);
    // Read by offset: moving the fields ahead of byte 288 breaks this check even if every member
    // keeps its name.
    EXPECT_EQ(Read<std::uint32_t>(view, 288), 10u);
    EXPECT_EQ(view.frameFlags, 8u);
    EXPECT_EQ(view.duration.value, 333333);

    // A bottom-up BGRA frame toggles the mirror flag.
    const std::vector<unsigned char> bgra(64 * 4 * 2);
    // Two rows of 64 pixels at 4 bytes each are 512 bytes, exactly the size of the vector.
    OrvexCameraNativeExternalCpuFrame upsideDown = CpuFrame(1, 64, 2, 256, bgra);
    upsideDown.format.bottomUp = 1;
    ASSERT_TRUE(PrepareCameraExternalCpuFrame(upsideDown, CameraSourceSettings{}, view));
    EXPECT_EQ(view.presentationFlags, 0x80000004u ^ 8u);
    EXPECT_EQ(view.format.planeCount, 1u);
    // Mirrored and bottom-up each toggle the same bit, so together they cancel out and only the
    // base flags remain.
    upsideDown.format.metadata.mirrored = 1;
    ASSERT_TRUE(PrepareCameraExternalCpuFrame(upsideDown, CameraSourceSettings{}, view));
    EXPECT_EQ(view.presentationFlags, 0x80000004u);
}

// Each row spoils an otherwise plausible frame, and the accepted rows further down sit just inside
// the same limits.
TEST(CameraSourceFrames, MalformedCpuFramesAreRefused)
{
    // At 8,294,400 bytes this covers the ordinary rows, so they are not refused for lack of data.
    // The 64 MiB rows claim more than the vector holds, so they must be refused before any pixel
    // is read.
    const std::vector<unsigned char> bytes(1920 * 1080 * 4);
    using Change = void (*)(OrvexCameraNativeExternalCpuFrame&);
    struct Case
    {
        const char* name;
        std::int32_t pixelKind, width, height, stride;
        // A plain function pointer, which lambdas without captures convert to; null means that the
        // row's numbers alone are at fault.
        Change change;
    };
    // The strides isolate the fault: 641 x 2 = 1282 is a full YUY2 row, so only the odd width is
    // wrong, while 2559 is one byte below 640 x 4 and 1919 one below 640 x 3. The 8192x8192 row
    // needs 268,435,456 bytes.
    const Case cases[] = {
        {"YUY2 of odd width", 4, 641, 480, 1282, nullptr},
        {"bottom-up YUY2", 4, 640, 480, 1280, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.bottomUp = 1; }},
        {"NV12 of odd height", 3, 640, 481, 640, nullptr},
        {"bottom-up NV12", 3, 640, 480, 640, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.bottomUp = 1; }},
        {"NV12 one byte short", 3, 1920, 1080, 1920,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.dataSize = 3110399; }},
        {"BGRA stride below a row", 1, 640, 480, 2559, nullptr},
        {"RGB24 stride below a row", 2, 640, 480, 1919, nullptr},
        {"MJPEG", 5, 640, 480, 1280, nullptr},
        {"width above 8192", 1, 8193, 2, 8193 * 4, nullptr},
        {"zero height", 1, 64, 0, 256, nullptr},
        {"no data", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.data = nullptr; }},
        {"bottomUp 2", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.bottomUp = 2; }},
        {"zero timestamp", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.timestamp100ns = 0; }},
        {"zero sequence", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.sequence = 0; }},
        {"rotation 4", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.metadata.rotation = 4; }},
        {"mirrored 2", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.metadata.mirrored = 2; }},
        {"colour space 5", 1, 64, 64, 256,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.format.metadata.colorSpace = 5; }},
        {"colour range 3", 1, 64, 64, 256,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.format.metadata.colorRange = 3; }},
        {"transfer 6", 1, 64, 64, 256, [](OrvexCameraNativeExternalCpuFrame& f) { f.format.metadata.transfer = 6; }},
        {"data above 64 MiB", 1, 64, 64, 256,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.dataSize = 64ull * 1024 * 1024 + 1; }},
        {"planes above 64 MiB", 1, 8192, 8192, 8192 * 4,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.dataSize = 64ull * 1024 * 1024; }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexCameraNativeExternalCpuFrame frame =
            CpuFrame(entry.pixelKind, entry.width, entry.height, entry.stride, bytes);
        if (entry.change != nullptr)
        {
            // Runs after CpuFrame has set dataSize to the whole vector, so a row can replace that
            // size with its own.
            entry.change(frame);
        }
        OrvexRuntimeVideoFrameView view;
        EXPECT_FALSE(PrepareCameraExternalCpuFrame(frame, CameraSourceSettings{}, view));
    }

    // The edges that pass: exactly the bytes an NV12 frame needs, and even-width YUY2.
    const Case accepted[] = {
        {"NV12 exactly covered", 3, 1920, 1080, 1920,
         [](OrvexCameraNativeExternalCpuFrame& f) { f.dataSize = 3110400; }},
        {"YUY2 even width", 4, 640, 480, 1280, nullptr},
        {"RGB24 row exactly", 2, 640, 480, 1920, nullptr},
        {"8192 wide", 1, 8192, 2, 8192 * 4, nullptr},
    };
    for (const Case& entry : accepted)
    {
        SCOPED_TRACE(entry.name);
        OrvexCameraNativeExternalCpuFrame frame =
            CpuFrame(entry.pixelKind, entry.width, entry.height, entry.stride, bytes);
        if (entry.change != nullptr)
        {
            entry.change(frame);
        }
        OrvexRuntimeVideoFrameView view;
        EXPECT_TRUE(PrepareCameraExternalCpuFrame(frame, CameraSourceSettings{}, view));
    }
}

// One block of interleaved floats becomes a single plane that points at the caller's samples, with
// times kept in their own units.
TEST(CameraSourceFrames, AudioBlocksBecomeOneInterleavedPlane)
{
    std::vector<float> samples(960 * 2);
    OrvexCameraNativeAudioBlock block{};
    block.data = samples.data();
    block.frameCount = 960;
    block.channelCount = 2;
    block.sampleRate = 48000;
    block.timestampNs = 5'000'000;
    block.sequence = 3;
    OrvexRuntimeAudioBlockView view;
    ASSERT_TRUE(PrepareCameraAudioBlock(block, view));
    EXPECT_EQ(view.size, 392u);
    EXPECT_EQ(view.format.size, 28u);
    EXPECT_EQ(view.format.sampleFormat, 1u);
    EXPECT_EQ(view.format.speakerLayout, 2u);
    EXPECT_EQ(view.format.sampleRate, 48000u);
    EXPECT_EQ(view.format.channelCount, 2u);
    EXPECT_EQ(view.format.planeCount, 1u);
    EXPECT_EQ(view.format.bytesPerSample, 4u);
    EXPECT_EQ(view.planes[0].data, samples.data());
    // 960 frames x 2 channels x 4 bytes = 7680; the stride of 8 is one frame across both channels.
    EXPECT_EQ(view.planes[0].byteLength, 7680u);
    EXPECT_EQ(view.planes[0].strideBytes, 8u);
    EXPECT_EQ(view.planes[1].size, 0u);
    EXPECT_EQ(view.presentationTime.value, 5'000'000);
    EXPECT_EQ(view.presentationTime.timebaseDenominator, 1'000'000'000u);
    EXPECT_EQ(view.presentationTime.flags, 8u);
    // The duration counts sample frames in a timebase of the sample rate, so 960/48000 is exactly
    // 20 ms with no rounding.
    EXPECT_EQ(view.duration.value, 960);
    EXPECT_EQ(view.duration.timebaseDenominator, 48000u);
    EXPECT_EQ(view.frameCount, 960u);
    EXPECT_EQ(view.sequenceNumber, 3u);
    EXPECT_EQ(view.discontinuityFlags, 0u);
    EXPECT_EQ(view.nominalFrameCount, 960u);

    block.discontinuity = 1;
    block.channelCount = 1;
    block.sampleRate = 8000;
    ASSERT_TRUE(PrepareCameraAudioBlock(block, view));
    EXPECT_EQ(view.discontinuityFlags, 8u);
    EXPECT_EQ(view.planes[0].byteLength, 3840u);
    // The nominal count comes from the rate and not from the block: 20 ms at 8000 Hz is 160,
    // although the block still carries 960 frames.
    EXPECT_EQ(view.nominalFrameCount, 160u);

    using Change = void (*)(OrvexCameraNativeAudioBlock&);
    const std::pair<const char*, Change> refused[] = {
        {"48,001 frames", [](OrvexCameraNativeAudioBlock& b) { b.frameCount = 48001; }},
        {"no frames", [](OrvexCameraNativeAudioBlock& b) { b.frameCount = 0; }},
        {"3 channels", [](OrvexCameraNativeAudioBlock& b) { b.channelCount = 3; }},
        {"no channels", [](OrvexCameraNativeAudioBlock& b) { b.channelCount = 0; }},
        {"7,999 Hz", [](OrvexCameraNativeAudioBlock& b) { b.sampleRate = 7999; }},
        {"192,001 Hz", [](OrvexCameraNativeAudioBlock& b) { b.sampleRate = 192001; }},
        {"no data", [](OrvexCameraNativeAudioBlock& b) { b.data = nullptr; }},
    };
    for (const auto& [name, change] : refused)
    {
        SCOPED_TRACE(name);
        // A fresh copy for each row keeps one change out of the next. The values set below undo
        // the mono 8000 Hz block from above, so the row's change is the only fault.
        OrvexCameraNativeAudioBlock bad = block;
        bad.frameCount = 960;
        bad.channelCount = 2;
        bad.sampleRate = 48000;
        change(bad);
        EXPECT_FALSE(PrepareCameraAudioBlock(bad, view));
    }
}

TEST(CameraSourceFrames, StallThresholdIsThreeIntervalsButAtLeastFiveSeconds)
{
    EXPECT_EQ(CameraStallThresholdMs(333333), 5000);
    EXPECT_EQ(CameraStallThresholdMs(100000000), 30000);
    // The interval is rounded up to whole milliseconds before it is tripled: 2000.0001 ms becomes
    // 2001, and three times that is 6003. Tripling first would give 6001.
    EXPECT_EQ(CameraStallThresholdMs(20000001), 6003);
    EXPECT_EQ(CameraStallThresholdMs(-5), 5000);
}

TEST(CameraSourceFrames, HealthFollowsStateDeliveryAndProgress)
{
    OrvexCameraNativeSessionDiagnostics running{};
    running.state = ORVEX_CAMERA_STATE_RUNNING;
    running.frameInterval100ns = 333333;

    // Remembers the highest count and when it was reached. It is carried through all the calls
    // below, so reordering them changes the results.
    CameraCaptureProgress progress;
    OrvexCameraNativeSessionDiagnostics failed = running;
    failed.state = ORVEX_CAMERA_STATE_FAILED;
    EXPECT_EQ(EvaluateCameraCaptureHealth(failed, 0, 0, progress, true), CameraCaptureHealth::Failed);

    // Nothing delivered yet: starting until the threshold, then failed.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 0, 4999, progress, true), CameraCaptureHealth::Starting);
    // The threshold itself counts as too late: 333,333 gives 5000 ms, so 4999 is still starting
    // and 5000 has failed.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 0, 5000, progress, true), CameraCaptureHealth::Failed);

    running.framesDelivered = 10;
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 10, 6000, progress, true), CameraCaptureHealth::Healthy);
    EXPECT_EQ(progress.highestFrameCount, 10u);
    EXPECT_EQ(progress.lastProgressMs, 6000);
    // The count stands still for 5 s: stalled only when asked to look for stalls.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 10, 10999, progress, true), CameraCaptureHealth::Healthy);
    // 11000 - 6000 reaches the threshold, yet the class stays healthy. This call must not move the
    // progress time either, or the next one would not report a stall.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 10, 11000, progress, false), CameraCaptureHealth::Healthy);
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 10, 11000, progress, true), CameraCaptureHealth::Stalled);
    // A lower count is no progress; a higher one is.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 9, 12000, progress, true), CameraCaptureHealth::Stalled);
    // Recovery is immediate: at the same clock value, one frame above the highest count ends the
    // stall.
    EXPECT_EQ(EvaluateCameraCaptureHealth(running, 11, 12000, progress, true), CameraCaptureHealth::Healthy);
    EXPECT_EQ(progress.lastProgressMs, 12000);
}

} // namespace
