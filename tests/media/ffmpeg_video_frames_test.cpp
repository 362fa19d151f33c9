/*
 * Builds AVFrames and DRM descriptors by hand and checks how they become FfmpegDecodedVideoFrame
 * values and how those reach a video sink, without running a decoder. The fixture loads the FFmpeg
 * function table, allocates frames through it and frees them in TearDown. Convert runs the
 * software path, which yields either native planes or one packed BGRA image, and RecordingSink
 * shows which kind of view a submission chose. The export tests describe a memory file as an NV12
 * surface, so the plane arithmetic can be checked without decoding on a graphics device.
 */
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
using Orvex::Native::Core::GpuContextLease;

// Owns the loaded runtime, one stream and the frames a test allocates. The runtime has to outlive
// TearDown, since frames are freed through its function table.
class VideoFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so no test goes on to call
        // FFmpeg through a table that was not loaded.
        ASSERT_TRUE(runtime_.Load().Succeeded());
        // One tick is 1/30 second, so the timestamp 7 set by Frame stands for 7/30 of a second.
        stream_.time_base = AVRational{1, 30};
    }
    void TearDown() override
    {
        // The reference matters: av_frame_free takes the address of the pointer and sets it to
        // null, which here clears the vector entry itself.
        for (AVFrame*& frame : frames_)
        {
            ffmpeg().av_frame_free(&frame);
        }
    }

    const FunctionTable& ffmpeg() const { return runtime_.Functions(); }

    // Returns a frame with allocated buffers and unset pixel contents. The fixture keeps
    // ownership, so a test may change the fields but must not free it.
    AVFrame* Frame(int width, int height, AVPixelFormat format)
    {
        AVFrame* frame = ffmpeg().av_frame_alloc();
        frame->width = width;
        frame->height = height;
        frame->format = format;
        // Width, height and format must be set before this call, which sizes the buffers from
        // them. An alignment of 0 lets FFmpeg choose, so a row can be longer than its visible
        // bytes; the size checks below therefore use bytesPerRow.
        EXPECT_EQ(ffmpeg().av_frame_get_buffer(frame, 0), 0);
        frame->best_effort_timestamp = 7;
        frame->pkt_duration = 1;
        frames_.push_back(frame);
        return frame;
    }

    // By default this asks for native planes and takes the colour range from the frame. With bgra
    // set, the frame goes through the packed image path instead.
    FfmpegDecodedVideoFrame Convert(const AVFrame& frame, bool bgra = false,
                                    FfmpegVideoColorRangeOverride range = FfmpegVideoColorRangeOverride::FromFrame)
    {
        return ConvertFrameForRenderer(ffmpeg(), "clip.mp4", stream_, frame, range, bgra);
    }

    FfmpegRuntime runtime_{ToolsRoot()};
    AVStream stream_{};
    // Raw pointers, which the vector does not free; TearDown does.
    std::vector<AVFrame*> frames_;
};

TEST_F(VideoFrameTest, PlanesAreCutByTheirSubsampling)
{
    // Half of one pixel must round up: (1 + 1) / 2 = 1. Rounding down would give empty chroma
    // planes.
    AVFrame* one = Frame(1, 1, AV_PIX_FMT_YUV420P);
    // A marked byte in the last plane shows that plane 2 is really taken from data[2] and not
    // swapped with plane 1.
    one->data[2][0] = 0x42;
    const FfmpegDecodedVideoFrame tiny = Convert(*one);
    ASSERT_TRUE(tiny.result.Succeeded());
    EXPECT_EQ(tiny.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
    ASSERT_EQ(tiny.planes.size(), 3u);
    for (const auto& plane : tiny.planes)
    {
        EXPECT_EQ(plane.bytes.size(), 1u);
    }
    EXPECT_EQ(tiny.planes[2].planeIndex, 2u);
    EXPECT_EQ(tiny.planes[2].bytes[0], 0x42);
    EXPECT_EQ(tiny.presentationTime.value, 7);
    EXPECT_EQ(tiny.presentationTime.timebaseDenominator, 30u);

    // An odd width needs (1919 + 1) / 2 = 960 chroma pairs of 2 bytes, so a chroma row is 1920
    // bytes, one more than a luma row. Height 4 gives 2 chroma rows: one full stride plus 1920.
    AVFrame* odd = Frame(1919, 4, AV_PIX_FMT_NV12);
    const FfmpegDecodedVideoFrame nv12 = Convert(*odd);
    ASSERT_TRUE(nv12.result.Succeeded());
    EXPECT_EQ(nv12.planes[1].bytes.size(), 1u * nv12.planes[1].bytesPerRow + 1920u);
    // The stride is now one byte short of the 1920 a chroma row needs, although it equals the
    // frame width. The check must compare with the row length, or the copy would use overlapping
    // rows.
    odd->linesize[1] = 1919;
    const FfmpegDecodedVideoFrame narrow = Convert(*odd);
    EXPECT_EQ(narrow.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(narrow.failureKind, 8u);

    const FfmpegDecodedVideoFrame bgra = Convert(*Frame(3, 2, AV_PIX_FMT_BGRA));
    ASSERT_TRUE(bgra.result.Succeeded());
    // A frame that is already BGRA takes the plane path, yet it must also fill stride and pixels
    // for readers that use those fields.
    EXPECT_EQ(bgra.stride, bgra.planes[0].bytesPerRow);
    EXPECT_EQ(bgra.pixels, bgra.planes[0].bytes);
}

TEST_F(VideoFrameTest, FormatsOutsideThePlaneTableNeedTheImagePath)
{
    // Ten-bit planes have no native layout here, so the plane path refuses them. The same frame
    // then succeeds with bgra set: the refusal concerns the output form, not the input.
    AVFrame* deep = Frame(64, 32, AV_PIX_FMT_YUV420P10LE);
    const FfmpegDecodedVideoFrame planes = Convert(*deep);
    EXPECT_EQ(planes.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(planes.failureKind, 8u);
    const FfmpegDecodedVideoFrame image = Convert(*deep, true);
    ASSERT_TRUE(image.result.Succeeded());
    EXPECT_EQ(image.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    // 64 pixels of 4 bytes, packed without padding.
    EXPECT_EQ(image.stride, 256u);
    EXPECT_EQ(image.pixels.size(), 256u * 32u);
}

TEST_F(VideoFrameTest, TheImagePathStopsAbove16384Pixels)
{
    // One row of grey keeps the buffers small, so the two frames differ in width alone: 16385 is
    // refused and 16384 is still accepted.
    const FfmpegDecodedVideoFrame wide = Convert(*Frame(16385, 1, AV_PIX_FMT_GRAY8), true);
    EXPECT_EQ(wide.result.messageKey, L"native.059907c47447b764");
    EXPECT_EQ(wide.failureKind, 8u);
    const FfmpegDecodedVideoFrame widest = Convert(*Frame(16384, 1, AV_PIX_FMT_GRAY8), true);
    EXPECT_TRUE(widest.result.Succeeded());
    EXPECT_EQ(widest.width, 16384u);
}

TEST_F(VideoFrameTest, TimesColoursAndRanges)
{
    AVFrame* frame = Frame(2, 2, AV_PIX_FMT_YUV420P);
    // Without a timestamp the stream's 1/30 timebase is not used. The result is 0 in nanoseconds,
    // with flag 1 telling it apart from a real time of 0.
    frame->best_effort_timestamp = AV_NOPTS_VALUE;
    // A missing duration becomes 1, so a converted frame never lasts zero ticks here.
    frame->pkt_duration = 0;
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->colorspace = AVCOL_SPC_BT470BG;
    frame->color_trc = AVCOL_TRC_SMPTE2084;
    // The frame says limited range, but the override wins.
    FfmpegDecodedVideoFrame converted = Convert(*frame, false, FfmpegVideoColorRangeOverride::ForceFull);
    EXPECT_EQ(converted.presentationTime.value, 0);
    EXPECT_EQ(converted.presentationTime.timebaseDenominator, 1000000000u);
    EXPECT_EQ(converted.presentationTime.flags, 1u);
    EXPECT_EQ(converted.duration.value, 1);
    EXPECT_EQ(converted.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(converted.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC601);
    EXPECT_EQ(converted.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ);

    // JPEG range means full. Taken from the frame it stays full, and ForceLimited then overrules
    // it, so the override works in both directions.
    frame->color_range = AVCOL_RANGE_JPEG;
    EXPECT_EQ(Convert(*frame).colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(Convert(*frame, false, FfmpegVideoColorRangeOverride::ForceLimited).colorRange,
              ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    // A frame that does not state its colour space is treated as Rec. 709. The other mappings fold
    // FFmpeg variants together, such as the constant-luminance form of BT.2020 into plain Rec.
    // 2020.
    EXPECT_EQ(ColorSpaceFromFrame(AVCOL_SPC_UNSPECIFIED), ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(ColorSpaceFromFrame(AVCOL_SPC_BT2020_CL), ORVEX_RUNTIME_COLOR_SPACE_REC2020);
    EXPECT_EQ(ColorSpaceFromFrame(AVCOL_SPC_RGB), ORVEX_RUNTIME_COLOR_SPACE_SRGB);
    EXPECT_EQ(TransferFunctionFromFrame(AVCOL_TRC_LINEAR), ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR);
    EXPECT_EQ(TransferFunctionFromFrame(AVCOL_TRC_IEC61966_2_1), ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    EXPECT_EQ(TransferFunctionFromFrame(AVCOL_TRC_ARIB_STD_B67), ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG);
    // A transfer curve that is none of PQ, HLG, linear or sRGB, here BT.709, comes out as
    // STANDARD.
    EXPECT_EQ(TransferFunctionFromFrame(AVCOL_TRC_BT709), ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
}

TEST_F(VideoFrameTest, HardwareFramesNeedTheirSurfaceDescription)
{
    const GpuContextLease none;
    // An ordinary NV12 frame in system memory: its pixel format alone does not make it a hardware
    // frame.
    AVFrame* frame = Frame(4, 4, AV_PIX_FMT_NV12);
    const FfmpegDecodedVideoFrame missing =
        ConvertHardwareFrameForRenderer(ffmpeg(), none, "clip.mp4", stream_, *frame, FfmpegVideoColorRangeOverride::FromFrame);
    EXPECT_EQ(missing.result.messageKey, L"native.b28e29140005f939");
    EXPECT_EQ(missing.failureKind, 6u);
    // The surface is still missing, yet the message key changes, so the size is checked before the
    // surface.
    frame->width = 0;
    EXPECT_EQ(ConvertHardwareFrameForRenderer(ffmpeg(), none, "clip.mp4", stream_, *frame,
                                              FfmpegVideoColorRangeOverride::FromFrame)
                  .result.messageKey,
              L"native.e63700e2e012622e");
}

// Counts what a sink was handed.
struct RecordingSink final : Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
    // Copies the view but not the pixels: its plane pointers still refer to the submitted frame,
    // which must stay alive while a test inspects them.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        cpu.push_back(frame);
        return answer;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Orvex::Native::Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        gpu.push_back(frame);
        return answer;
    }
    // Borrowed textures arrive through an entry of their own, which takes a region and no owner,
    // unlike the call above.
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        borrowed.push_back(frame);
        return answer;
    }
    std::vector<OrvexRuntimeVideoFrameView> cpu;
    std::vector<OrvexRuntimeGpuTextureFrameView> gpu;
    std::vector<OrvexRuntimeGpuTextureFrameView> borrowed;
    // Returned by all three entry points, so a test can make the sink refuse whichever one is
    // used.
    OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_ADMITTED;
};

TEST_F(VideoFrameTest, SubmissionPicksTheViewByWhatTheFrameHolds)
{
    RecordingSink sink;
    OrvexRuntimeQueueAdmission admission = 99;
    // Kept in a named local because the recorded view points into its plane bytes.
    const FfmpegDecodedVideoFrame planes = Convert(*Frame(4, 4, AV_PIX_FMT_YUV420P));
    ASSERT_TRUE(SubmitDecodedVideoFrame(sink, L"source", L"stage", planes, 5, admission));
    ASSERT_EQ(sink.cpu.size(), 1u);
    const OrvexRuntimeVideoFrameView& view = sink.cpu[0];
    EXPECT_EQ(view.size, 416u);
    EXPECT_EQ(view.format.planeCount, 3u);
    EXPECT_EQ(view.format.planes[1].horizontalSubsampling, 2u);
    // Equal addresses show that the bytes are passed on without a copy.
    EXPECT_EQ(view.planes[1].data, planes.planes[1].bytes.data());
    EXPECT_EQ(view.sequenceNumber, 5u);
    // Tested as a bit, because other presentation flags may be set beside it.
    EXPECT_NE(view.presentationFlags & ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU, 0u);

    // A clear frame has a size and a format but no bytes at all. It is still submitted, with a
    // null plane pointer, instead of being refused for missing pixels.
    FfmpegDecodedVideoFrame clear;
    clear.width = 8;
    clear.height = 8;
    clear.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    clear.frameFlags = TransparentClearFrameFlag;
    ASSERT_TRUE(SubmitDecodedVideoFrame(sink, L"source", L"stage", clear, 6, admission));
    EXPECT_EQ(sink.cpu.back().planes[0].data, nullptr);
    EXPECT_EQ(sink.cpu.back().presentationFlags, TransparentClearFrameFlag);

    FfmpegDecodedVideoFrame short_ = planes;
    // I420 needs three planes. With two, the submission fails before the sink is called, so the
    // count stays at 2 and the admission reads INVALID.
    short_.planes.pop_back();
    EXPECT_FALSE(SubmitDecodedVideoFrame(sink, L"source", L"stage", short_, 7, admission));
    EXPECT_EQ(admission, ORVEX_RUNTIME_QUEUE_INVALID);
    EXPECT_EQ(sink.cpu.size(), 2u);

    FfmpegDecodedVideoFrame gpu = planes;
    gpu.planes.clear();
    // Size, handle and owner are set together; the Queries test below shows that a texture without
    // an owner does not count.
    gpu.gpuTexture.resource.size = sizeof(OrvexGpuTextureResource);
    gpu.gpuTexture.resource.handle = 9;
    gpu.gpuTexture.owner = std::make_shared<int>(1);
    gpu.gpuTexture.synchronization.waitValue = 3;
    // A full queue makes the call return false although the sink did receive the frame, so false
    // does not mean that the sink was never reached. The admission value tells the two apart.
    sink.answer = ORVEX_RUNTIME_QUEUE_FULL;
    EXPECT_FALSE(SubmitDecodedVideoFrame(sink, L"source", L"stage", gpu, 8, admission));
    EXPECT_EQ(admission, ORVEX_RUNTIME_QUEUE_FULL);
    ASSERT_EQ(sink.gpu.size(), 1u);
    EXPECT_EQ(sink.gpu[0].size, 600u);
    EXPECT_EQ(sink.gpu[0].waitValue, 3u);
    // The flag on the resource alone switches the frame to the borrowed entry. The sink still
    // answers FULL, so the return value is not checked here.
    gpu.gpuTexture.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    SubmitDecodedVideoFrame(sink, L"source", L"stage", gpu, 9, admission);
    EXPECT_EQ(sink.borrowed.size(), 1u);
}

TEST(DecodedVideoFrameTest, Queries)
{
    FfmpegDecodedVideoFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    // Each plane is index, stride and bytes. The second has a stride of 0, which makes the frame
    // unusable, yet the byte count still adds 4 + 2 = 6: counting does not validate. The 3 bytes
    // in pixels are left out while planes exist.
    frame.planes = {{0, 2, {1, 2, 3, 4}}, {1, 0, {5, 6}}};
    frame.pixels = {1, 2, 3};
    frame.stride = 4;
    EXPECT_FALSE(HasDecodedVideoPixels(frame));
    EXPECT_EQ(DecodedVideoPixelByteCount(frame), 6u);
    frame.planes[1].bytesPerRow = 2;
    EXPECT_TRUE(HasDecodedVideoPixels(frame));

    frame.gpuTexture.resource.size = sizeof(OrvexGpuTextureResource);
    frame.gpuTexture.resource.handle = 4;
    // Size and handle are not enough: without an owner nothing would keep the texture alive.
    EXPECT_FALSE(HasDecodedGpuTexture(frame));
    frame.gpuTexture.owner = std::make_shared<int>(0);
    EXPECT_TRUE(HasDecodedGpuTexture(frame));

    frame.frameFlags = TransparentClearFrameFlag;
    frame.planes.clear();
    // The flag is set and the planes are gone, but 3 bytes remain in pixels, and leftover bytes
    // outweigh the flag. Once they are cleared the frame counts as transparent, even though its
    // texture is still set.
    EXPECT_FALSE(IsTransparentClearFrame(frame));
    EXPECT_EQ(DecodedVideoPixelByteCount(frame), 3u);
    frame.pixels.clear();
    EXPECT_TRUE(IsTransparentClearFrame(frame));
}

// Fills the lease fields so that it counts as a ready Vulkan device. The registry id is a
// recognisable number that the export test looks for in the result.
GpuContextLease VulkanLease()
{
    GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.device = &lease;
    lease.context.adapterToken = 1;
    lease.context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    lease.context.adapter.registryId = 0x1234;
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

TEST(HardwareFrameExportTest, DrmPrimeBuffersBecomeDescriptorPlanes)
{
    constexpr int Width = 64;
    constexpr int Height = 32;
    const int fd = ::memfd_create("nv12-surface", 0);
    ASSERT_GE(fd, 0);
    // NV12 takes 64 * 32 * 3 / 2 = 3072 bytes. The 4096 extra bytes make the object 7168, larger
    // than its planes, so the allocation size checked below cannot be mistaken for a plane size.
    ASSERT_EQ(::ftruncate(fd, Width * Height * 3 / 2 + 4096), 0);

    AVDRMFrameDescriptor descriptor{};
    descriptor.nb_objects = 1;
    descriptor.objects[0].fd = fd;
    descriptor.objects[0].size = Width * Height * 3 / 2 + 4096;
    descriptor.nb_layers = 1;
    descriptor.layers[0].format = 0x3231564E; // NV12
    descriptor.layers[0].nb_planes = 2;
    // The fields are object index, offset and pitch. Both planes share object 0, and chroma starts
    // after the 64 * 32 = 2048 luma bytes.
    descriptor.layers[0].planes[0] = {0, 0, Width};
    descriptor.layers[0].planes[1] = {0, Width * Height, Width};

    FfmpegDecodedVideoFrame frame;
    // Holds just the number. It does not close the descriptor, which the test does at its end.
    auto owner = std::make_shared<int>(fd);
    ASSERT_TRUE(Orvex::Platform::Media::DescribeDrmPrimeFrame(descriptor, VulkanLease(), owner, frame).Succeeded());
    const OrvexGpuTextureResource& resource = frame.gpuTexture.resource;
    EXPECT_EQ(resource.size, 264u);
    EXPECT_EQ(resource.backend, ORVEX_GPU_BACKEND_VULKAN);
    EXPECT_EQ(resource.handleKind, ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR);
    EXPECT_EQ(resource.handle, static_cast<std::uint64_t>(fd));
    EXPECT_EQ(resource.deviceIdentity.registryId, 0x1234u);
    // A file descriptor number has meaning only inside its process, so the process id has to
    // travel with the handle.
    EXPECT_EQ(resource.ownerProcessId, static_cast<std::uint64_t>(::getpid()));
    ASSERT_EQ(resource.planeCount, 2u);
    EXPECT_EQ(resource.planes[1].offset, static_cast<std::uint64_t>(Width * Height));
    // This is what remains of the object from the plane's start, 7168 - 2048 = 5120, and not the
    // 1024 bytes of chroma.
    EXPECT_EQ(resource.planes[1].allocationSize, descriptor.objects[0].size - Width * Height);
    EXPECT_EQ(resource.planes[1].bytesPerRow, static_cast<std::uint32_t>(Width));
    EXPECT_EQ(resource.planes[1].planeIndex, 1u);
    EXPECT_EQ(resource.flags, 0u);
    EXPECT_EQ(frame.gpuTexture.synchronization.size, 48u);
    EXPECT_EQ(frame.nativePixelFormat, 0x3231564E);
    EXPECT_EQ(frame.gpuTexture.owner, owner);

    // Each entry damages one aspect of the valid descriptor and names the message it must cause.
    // The lambdas capture nothing, so they convert to plain function pointers.
    const struct
    {
        void (*change)(AVDRMFrameDescriptor&);
        const wchar_t* message;
    } refusals[] = {
        {[](AVDRMFrameDescriptor& d) { d.layers[0].planes[1].offset = static_cast<ptrdiff_t>(d.objects[0].size); },
         L"Decoded hardware video surface has an invalid graphics plane."},
        {[](AVDRMFrameDescriptor& d) { d.layers[0].planes[0].pitch = 0; },
         L"Decoded hardware video surface has an invalid graphics stride."},
        {[](AVDRMFrameDescriptor& d)
         {
             // Two layers of 2 and 3 planes make 5. The copied layer's third plane has a pitch of
             // 0, so the plane count must be refused before that stride is looked at.
             d.nb_layers = 2;
             d.layers[1] = d.layers[0];
             d.layers[1].nb_planes = 3;
         },
         L"Decoded hardware video surface has too many graphics planes."},
        {[](AVDRMFrameDescriptor& d) { d.objects[0].fd = -1; },
         L"Decoded hardware video surface has no shareable identity."},
    };
    for (const auto& refusal : refusals)
    {
        // A fresh copy per case, so one case's damage does not carry over into the next.
        AVDRMFrameDescriptor broken = descriptor;
        refusal.change(broken);
        FfmpegDecodedVideoFrame refused;
        const MediaResult result = Orvex::Platform::Media::DescribeDrmPrimeFrame(broken, VulkanLease(), owner, refused);
        EXPECT_EQ(result.message, refusal.message);
        // A refusal must not leave a half-filled texture behind that later code could take for a
        // usable one.
        EXPECT_EQ(refused.gpuTexture.owner, nullptr);
        EXPECT_FALSE(HasDecodedGpuTexture(refused));
    }
    ::close(fd);
}

TEST(HardwareFrameExportTest, OnlyAnAvailableVulkanLeaseQualifies)
{
    EXPECT_TRUE(Orvex::Platform::Media::LeaseQualifiesForHardwareDecoding(VulkanLease()));
    // Differs from the accepted lease in its backend alone, so the refusal can have no other
    // cause.
    GpuContextLease other = VulkanLease();
    other.context.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
    EXPECT_FALSE(Orvex::Platform::Media::LeaseQualifiesForHardwareDecoding(other));
    EXPECT_FALSE(Orvex::Platform::Media::LeaseQualifiesForHardwareDecoding(GpuContextLease{}));

    // Starts as a non-null value that must not be dereferenced, so the null check below shows that
    // a failed creation clears the output.
    AVBufferRef* device = reinterpret_cast<AVBufferRef*>(1);
    const MediaResult created =
        Orvex::Platform::Media::CreateFfmpegHardwareDevice({}, other, "clip.mp4", device);
    EXPECT_EQ(created.message, L"Hardware video decoding requires the active graphics device.");
    EXPECT_EQ(device, nullptr);

    FfmpegDecodedVideoFrame out;
    AVFrame frame{};
    // The frame is zeroed and the first argument empty, so the lease has to be refused before
    // either is needed.
    EXPECT_EQ(Orvex::Platform::Media::ExportFfmpegHardwareFrame({}, GpuContextLease{}, "clip.mp4", frame, out).message,
              L"Hardware video frame sharing requires the active graphics device.");
}

} // namespace
