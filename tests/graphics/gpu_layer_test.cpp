/*
 * Runs the GPU wrapper against a real device: adapters, memory accounting, drawing, events,
 * imported memory, wrapped images and activity counters. Most tests follow one path: create
 * resources on the fixture's device, record into a command buffer, commit, wait, then read pixels
 * or status back. Nothing recorded takes effect before Commit(), and results are read only after
 * the wait. Tests that measure memory or work take a snapshot of the device's counters first and
 * compare against it, so stray work between the two would change the result.
 */
#include "runtime/graphics/ShaderSpirv.h"
#include "tests/graphics/support/GpuTestSupport.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <vector>

namespace
{

using namespace Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::GpuTest;
namespace Graphics = Orvex::Native::Graphics;

// Adds nothing to the base fixture and just gives these tests a suite name of their own.
class GpuLayer : public GpuTest
{
};

TEST_F(GpuLayer, DescribesTheAdapterAndCountsAllocationsAgainstTheWorkingSet)
{
    const auto adapters = EnumerateProductionAdapters();
    ASSERT_FALSE(adapters.empty());
    // The fixture's device is expected on the first adapter in the enumeration order, which is why
    // index 0 is compared throughout.
    EXPECT_EQ(device->Adapter().name, adapters[0].name);
    EXPECT_NE(device->Adapter().registryId, 0u);
    std::uint64_t fromUuid = 0;
    // The registry id is the first eight bytes of the device UUID, copied in host byte order.
    std::memcpy(&fromUuid, adapters[0].deviceUuid.data(), 8);
    EXPECT_EQ(device->Adapter().registryId, fromUuid);
    EXPECT_GT(device->WorkingSetBytes(), 0u);
    // An index equal to the count is one past the last adapter and yields no device.
    EXPECT_FALSE(Device::Create(static_cast<std::uint32_t>(adapters.size())));

    const std::uint64_t before = device->AllocatedBytes();
    {
        auto texture = Texture::Create(device, kPixelFormatBGRA8Unorm, 64, 64, kTextureUsageShaderRead,
                                       StorageMode::Private);
        ASSERT_TRUE(texture);
        // The 64x64 texture holds 16384 bytes of texels. The check is a lower bound because a
        // driver may need more for alignment.
        EXPECT_GE(device->AllocatedBytes(), before + 64 * 64 * 4);
    }
    // The count falls back as soon as the texture is destroyed at the end of the scope.
    EXPECT_EQ(device->AllocatedBytes(), before);
    // Leaves room for 1024 more bytes, far below the 16384 that the same texture needs, so
    // creating it now fails.
    device->SetWorkingSetLimitForTesting(before + 1024);
    EXPECT_FALSE(Texture::Create(device, kPixelFormatBGRA8Unorm, 64, 64, kTextureUsageShaderRead,
                                 StorageMode::Private));
    EXPECT_FALSE(Texture::Create(device, 12345, 4, 4, kTextureUsageShaderRead, StorageMode::Private));
}

TEST(GpuAdapterOrder, PrefersDiscreteThenTheLargerWorkingSetThenTheName)
{
    auto adapter = [](const char* name, bool lowPower, std::uint64_t workingSet) {
        AdapterDescription description;
        description.name = name;
        description.lowPower = lowPower;
        description.workingSetBytes = workingSet;
        return description;
    };
    // Each rule overrules the next. "Integrated" has the largest working set but comes last as low
    // power, "Big" leads with 16 against 8, and the tie at 8 goes by name. "Beta" is listed before
    // "Alpha" so that a stable sort without the name rule would fail.
    std::vector<AdapterDescription> adapters{adapter("Integrated", true, 64), adapter("Beta", false, 8),
                                             adapter("Alpha", false, 8), adapter("Big", false, 16)};
    std::stable_sort(adapters.begin(), adapters.end(), PrecedesAdapter);
    std::vector<std::string> names;
    for (const auto& a : adapters)
    {
        names.push_back(a.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Big", "Alpha", "Beta", "Integrated"}));
}

TEST_F(GpuLayer, DrawsWithPushedConstantsAndReadsBack)
{
    auto vertex = ShaderModule::Create(device, std::span(Graphics::g_orvexTexturedVertexShaderSpirv,
                                                         Graphics::g_orvexTexturedVertexShaderSpirvWords));
    auto fragment = ShaderModule::Create(device, std::span(Graphics::g_orvexSolidColorPixelShaderSpirv,
                                                           Graphics::g_orvexSolidColorPixelShaderSpirvWords));
    ASSERT_TRUE(vertex && fragment);
    // Built for the same pixel format as the target it draws into below.
    auto pipeline = Pipeline::Create(device, *vertex, *fragment, 0, kPixelFormatRGBA8Unorm, BlendState{});
    ASSERT_TRUE(pipeline);
    auto target = Texture::Create(device, kPixelFormatRGBA8Unorm, 8, 4,
                                  kTextureUsageRenderTarget | kTextureUsageShaderRead, StorageMode::Private);
    ASSERT_TRUE(target);
    auto commandBuffer = CommandBuffer::Create(device);
    std::atomic<int> handled{0};
    // Runs once, with the final status already set, and before WaitUntilCompleted() returns, since
    // the count is checked right after that wait.
    commandBuffer->AddCompletedHandler([&](CommandBuffer& completed) {
        EXPECT_EQ(completed.Status(), kCommandBufferCompleted);
        ++handled;
    });
    // Clears to blue, so pixels the quad does not touch can be told from the red ones it does.
    commandBuffer->BeginRendering(target, {0.0F, 0.0F, 1.0F, 1.0F});
    commandBuffer->SetViewport(0, 0, 8, 4);
    commandBuffer->SetPipeline(pipeline);
    // The left half of the target, in clip space with y up.
    const float quad[16]{-1, 1, 0, 0, 0, 1, 1, 0, -1, -1, 0, 1, 0, -1, 1, 1};
    // The quad is four vertices of four floats, 64 bytes in all. Were the size to change, the
    // empty span would be passed instead of reading 64 bytes from a shorter array.
    ASSERT_TRUE(commandBuffer->SetVertexBytes(std::as_bytes(std::span(quad)).size() == 64
                                                  ? std::span(reinterpret_cast<const std::uint8_t*>(quad), 64)
                                                  : std::span<const std::uint8_t>()));
    const float red[4]{1, 0, 0, 1};
    // Four floats, 16 bytes, go to slot 0 as the fill colour.
    ASSERT_TRUE(commandBuffer->SetUniformBytes(0, std::span(reinterpret_cast<const std::uint8_t*>(red), 16)));
    commandBuffer->Draw(4, false);
    commandBuffer->EndRendering();
    // Recording alone does not submit anything, so the status stays at its initial value until
    // Commit().
    EXPECT_EQ(commandBuffer->Status(), kCommandBufferNotEnqueued);
    commandBuffer->Commit();
    commandBuffer->WaitUntilCompleted();
    EXPECT_EQ(commandBuffer->Status(), kCommandBufferCompleted);
    EXPECT_EQ(handled, 1);
    EXPECT_GE(commandBuffer->GpuEndNanoseconds(), commandBuffer->GpuStartNanoseconds());
    const auto pixels = target->ReadBack();
    ASSERT_EQ(pixels.size(), 8u * 4 * 4);
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 8; ++x)
        {
            const std::uint8_t* p = &pixels[(y * 8 + x) * 4];
            // Clip x runs from -1 to 0 across the quad, which is half of the 8 columns: x 0 to 3
            // are red and x 4 to 7 keep the blue clear. The bytes are in RGBA order here, unlike
            // the BGRA targets elsewhere.
            const std::array<std::uint8_t, 4> expected = x < 4 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                               : std::array<std::uint8_t, 4>{0, 0, 255, 255};
            EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
        }
    }
}

TEST_F(GpuLayer, ReportsASimulatedDeviceLossAndOrdersEventsOnTheTimeline)
{
    auto event = SharedEvent::Create(device);
    ASSERT_TRUE(event);
    auto first = CommandBuffer::Create(device);
    first->SignalEvent(event, 1);
    first->Commit();
    first->WaitUntilCompleted();
    EXPECT_EQ(event->SignaledValue(), 1u);

    // Work that waits for a value the CPU signals later.
    auto waiting = CommandBuffer::Create(device);
    // Committed while the event stands at 1, so this work is held on the GPU until the value
    // reaches 2, and only then signals 3.
    waiting->WaitForEvent(event, 2);
    waiting->SignalEvent(event, 3);
    waiting->Commit();
    // The short wait must time out, because 3 cannot be reached before the CPU signals 2. Success
    // here would mean that the wait above was not honoured.
    EXPECT_FALSE(event->WaitForValue(3, 1'000'000));
    event->Signal(2);
    // The much longer timeout leaves the GPU time to resume and signal. It bounds a hang rather
    // than measuring speed.
    EXPECT_TRUE(event->WaitForValue(3, 10'000'000'000ULL));
    waiting->WaitUntilCompleted();

    // Affects one submit only. The buffer after the lost one must complete normally, which shows
    // that the simulated loss does not stick to the device.
    device->FailNextSubmitAsLostForTesting();
    auto lost = CommandBuffer::Create(device);
    std::atomic<std::uint32_t> seen{0};
    // Completion handlers run for failed buffers too, and the error is already set when they do.
    lost->AddCompletedHandler([&](CommandBuffer& completed) { seen = completed.Error(); });
    lost->Commit();
    lost->WaitUntilCompleted();
    EXPECT_EQ(lost->Status(), kCommandBufferError);
    EXPECT_EQ(lost->Error(), kCommandBufferErrorDeviceLost);
    EXPECT_EQ(seen, kCommandBufferErrorDeviceLost);
    auto next = CommandBuffer::Create(device);
    next->Commit();
    next->WaitUntilCompleted();
    EXPECT_EQ(next->Status(), kCommandBufferCompleted);
}

TEST_F(GpuLayer, ImportsPageAlignedHostMemoryForCopies)
{
    auto texture = Texture::Create(device, kPixelFormatRGBA8Unorm, 16, 16, kTextureUsageShaderRead,
                                   StorageMode::Private);
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        // The cast wraps at 256, so byte 37 is 259 - 256 = 3. The varying pattern exposes bytes
        // that land in the wrong place.
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_TRUE(texture->Replace(pixels, 64));
    void* memory = nullptr;
    // Both the address and the length are whole 4096-byte pages, as importing host memory
    // requires.
    ASSERT_EQ(posix_memalign(&memory, 4096, 4096), 0);
    {
        // The buffer uses the caller's memory directly, so the GPU copy appears in it without a
        // readback. The inner scope destroys the buffer and the command buffer before free()
        // releases that memory.
        auto imported = Buffer::Import(device, memory, 4096);
        ASSERT_TRUE(imported);
        auto commandBuffer = CommandBuffer::Create(device);
        // A row stride of 64 is exactly 16 pixels of 4 bytes. The rows are therefore packed
        // without gaps, and the 1024 bytes can be compared in one go.
        commandBuffer->CopyTextureToBuffer(texture, Region{0, 0, 16, 16}, imported, 0, 64);
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        EXPECT_EQ(std::memcmp(memory, pixels.data(), pixels.size()), 0);
    }
    free(memory);
}

TEST_F(GpuLayer, WrapsAnotherLibrarysImageWithoutOwningIt)
{
    // The image another library made on this device, here one of ours.
    auto owner = Texture::Create(device, kPixelFormatBGRA8Unorm, 8, 4, kTextureUsageShaderRead, StorageMode::Private);
    ASSERT_TRUE(owner);
    std::vector<std::uint8_t> pixels(8 * 4 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    ASSERT_TRUE(owner->Replace(pixels, 32));
    // Taken after the upload, so only what the wrapper itself allocates could change it.
    const std::uint64_t allocated = device->AllocatedBytes();
    {
        auto wrapped =
            Texture::WrapExternal(device, owner->NativeImage(), owner->NativeView(), kPixelFormatBGRA8Unorm, 8, 4);
        ASSERT_TRUE(wrapped);
        EXPECT_EQ(device->AllocatedBytes(), allocated) << "a wrapper allocates nothing";
        // The handle is kept as a plain number, which does not extend the wrapper's life and can
        // still be looked up once it is gone.
        const std::uint64_t handle = wrapped->Handle();
        EXPECT_EQ(Texture::FromHandle(handle), wrapped);
        auto copy = Texture::Create(device, kPixelFormatBGRA8Unorm, 8, 4, kTextureUsageShaderRead, StorageMode::Private);
        auto commandBuffer = CommandBuffer::Create(device);
        // Copying out of the wrapper shows that it can serve as a source and reaches the owner's
        // pixels.
        commandBuffer->CopyTexture(wrapped, Region{0, 0, 8, 4}, copy, 0, 0);
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        EXPECT_EQ(copy->ReadBack(), pixels);
        wrapped.reset();
        // The command buffer is released as well before the lookup, so the recorded copy cannot
        // keep the wrapper alive.
        commandBuffer.reset();
        EXPECT_FALSE(Texture::FromHandle(handle)) << "the handle goes with the wrapper";
    }
    EXPECT_EQ(owner->ReadBack(), pixels) << "the wrapped image outlives its wrapper";

    // Each call spoils one argument and keeps the rest valid: device, image, view, format, a width
    // of zero, and a height that is too large.
    EXPECT_FALSE(Texture::WrapExternal(nullptr, owner->NativeImage(), owner->NativeView(), kPixelFormatBGRA8Unorm, 8, 4));
    EXPECT_FALSE(Texture::WrapExternal(device, nullptr, owner->NativeView(), kPixelFormatBGRA8Unorm, 8, 4));
    EXPECT_FALSE(Texture::WrapExternal(device, owner->NativeImage(), nullptr, kPixelFormatBGRA8Unorm, 8, 4));
    EXPECT_FALSE(Texture::WrapExternal(device, owner->NativeImage(), owner->NativeView(), kPixelFormatInvalid, 8, 4));
    EXPECT_FALSE(Texture::WrapExternal(device, owner->NativeImage(), owner->NativeView(), kPixelFormatBGRA8Unorm, 0, 4));
    EXPECT_FALSE(
        Texture::WrapExternal(device, owner->NativeImage(), owner->NativeView(), kPixelFormatBGRA8Unorm, 8, 16385));
}

TEST_F(GpuLayer, CountsSubmissionsAllocationsReadbacksAndRecordedWork)
{
    // Submissions, allocations, readbacks, render passes, draws, barriers, uploads.
    using Counts = std::array<std::uint64_t, 7>;
    // Subtracts a snapshot from the current counters, field by field in the order of Counts. Only
    // work done since that snapshot shows up.
    const auto delta = [&](const DeviceActivity& before) {
        const DeviceActivity now = device->Activity();
        return Counts{now.submissions - before.submissions,
                      now.allocations - before.allocations,
                      now.readbacks - before.readbacks,
                      now.renderPasses - before.renderPasses,
                      now.draws - before.draws,
                      now.barriers - before.barriers,
                      now.uploads - before.uploads};
    };
    DeviceActivity before = device->Activity();
    auto texture = Texture::Create(device, kPixelFormatRGBA8Unorm, 4, 4, kTextureUsageShaderRead, StorageMode::Private);
    ASSERT_TRUE(texture);
    // Creating a texture already submits work, because one barrier moves the new image into its
    // layout.
    EXPECT_EQ(delta(before), (Counts{1, 1, 0, 0, 0, 1, 0})) << "a texture, put in its layout at once";

    before = device->Activity();
    // The data is 4 rows of 16 bytes. The single allocation counted is the staging memory, as the
    // texture itself exists already.
    ASSERT_TRUE(texture->Replace(std::vector<std::uint8_t>(64, 9), 16));
    EXPECT_EQ(delta(before), (Counts{1, 1, 0, 0, 0, 2, 1})) << "a write: staging, one upload ordered both ways";

    before = device->Activity();
    EXPECT_EQ(texture->ReadBack().size(), 64u);
    EXPECT_EQ(delta(before), (Counts{1, 1, 1, 0, 0, 2, 0})) << "a readback, ordered after the work and for the host";

    // Recording and committing draws into an existing target allocates nothing once
    // the upload ring has a chunk.
    auto target = Texture::Create(device, kPixelFormatBGRA8Unorm, 4, 4, kTextureUsageRenderTarget | kTextureUsageShaderRead,
                                  StorageMode::Private);
    auto vertex = ShaderModule::Create(
        device, std::span(Graphics::g_orvexTexturedVertexShaderSpirv, Graphics::g_orvexTexturedVertexShaderSpirvWords));
    auto fragment = ShaderModule::Create(device, std::span(Graphics::g_orvexSolidColorPixelShaderSpirv,
                                                           Graphics::g_orvexSolidColorPixelShaderSpirvWords));
    ASSERT_TRUE(vertex && fragment);
    auto pipeline = Pipeline::Create(device, *vertex, *fragment, 0, kPixelFormatBGRA8Unorm, BlendState{});
    ASSERT_TRUE(pipeline);
    // The first frame is left unchecked because it may allocate the upload ring's chunk. Frames 1
    // and 2 must then show one submission, one render pass, two draws, two barriers and no
    // allocation.
    for (int frame = 0; frame < 3; ++frame)
    {
        before = device->Activity();
        auto commandBuffer = CommandBuffer::Create(device);
        commandBuffer->BeginRendering(target, {0, 0, 0, 1});
        commandBuffer->SetViewport(0, 0, 4, 4);
        commandBuffer->SetPipeline(pipeline);
        // Zeroed vertices are enough, since this test counts the draws and does not look at the
        // pixels.
        const std::array<std::uint8_t, 64> vertices{};
        ASSERT_TRUE(commandBuffer->SetVertexBytes(vertices));
        commandBuffer->Draw(4, false);
        commandBuffer->Draw(4, false);
        commandBuffer->EndRendering();
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        if (frame > 0)
        {
            EXPECT_EQ(delta(before), (Counts{1, 0, 0, 1, 2, 2, 0})) << frame;
        }
    }

    void* memory = nullptr;
    ASSERT_EQ(posix_memalign(&memory, 4096, 4096), 0);
    before = device->Activity();
    {
        auto imported = Buffer::Import(device, memory, 4096);
        ASSERT_TRUE(imported);
        // Importing counts as an allocation although the memory is the caller's, but it submits
        // nothing and needs no barrier.
        EXPECT_EQ(delta(before), (Counts{0, 1, 0, 0, 0, 0, 0})) << "an import";
    }
    // Reached only after the scope above has destroyed the imported buffer, which must not outlive
    // its memory.
    free(memory);
}

} // namespace
