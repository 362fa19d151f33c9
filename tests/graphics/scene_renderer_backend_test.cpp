/*
 * These tests drive MetalSceneRendererBackend from outside and check what it leaves behind: queued
 * draw commands, source texture entries, pending signals, thrown errors and rendered pixels. The
 * queue tests and the first source texture tests need no device and build a bare backend with an
 * all-zero clear colour; the BackendTest cases share a fixture backend and device. A typical GPU
 * case makes a small target, lets the backend encode into it, commits and waits, and then reads
 * pixels or event values back. That order matters, because the results exist only once the command
 * buffer has run. Failures are compared as a Thrown value holding a message and a native error
 * code.
 */
#include "runtime/graphics/SourceVideoSink.h"
#include "tests/graphics/support/ImageFixtures.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"

#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

// Builds a pointer command whose x also serves as a tag: tests recognise a queued command by it
// after others were replaced or dropped.
DrawSources::Command Pointer(const std::wstring& sourceId, std::uint32_t phase, double x = 0.0)
{
    DrawSources::Command command;
    command.Kind = DrawSources::Pointer;
    command.SourceId = sourceId;
    command.PointerPhase = phase;
    command.PointerX = x;
    return command;
}

// Leaves every pointer field at its default, which is why the expected entry for a Clear command
// carries x 0.
DrawSources::Command OfKind(const std::wstring& sourceId, std::uint32_t kind)
{
    DrawSources::Command command;
    command.Kind = kind;
    command.SourceId = sourceId;
    return command;
}

// Kind and pointer x of every queued command of the source.
std::vector<std::pair<std::uint32_t, double>> Queued(const MetalSceneRendererBackend& backend,
                                                     const std::wstring& sourceId)
{
    std::vector<std::pair<std::uint32_t, double>> queued;
    // Looks the source up with find, so asking about an unknown source creates no runtime. An
    // empty result therefore means either no runtime or a runtime with nothing queued.
    const auto it = backend.DrawSourceRuntimes().find(sourceId);
    if (it != backend.DrawSourceRuntimes().end())
    {
        for (const auto& command : it->second.commands)
        {
            queued.emplace_back(command.Kind, command.PointerX);
        }
    }
    return queued;
}

DisplayFeedDescriptor Feed(std::uint32_t kind)
{
    DisplayFeedDescriptor feed;
    feed.kind = kind;
    return feed;
}

// Makes a resource that counts as filled but is given no texture. That is enough for tests that
// follow entries through the map and never draw them.
SourceTextureResource Filled()
{
    SourceTextureResource resource;
    resource.empty = false;
    resource.width = 1;
    resource.height = 1;
    return resource;
}

} // namespace

// Coalescing looks at the last queued command: a move replaces it only if it is a move too.
// Presses and other kinds must stay, since a press lost to a later move would change what is
// drawn.
TEST(BackendDrawSourceQueue, CoalescesConsecutivePointerMovesOnly)
{
    using Q = std::vector<std::pair<std::uint32_t, double>>;
    struct Case
    {
        const char* name;
        std::vector<DrawSources::Command> commands;
        Q expected;
    };
    std::vector<Case> cases;
    // Moves to x 1 and then x 2 leave a single entry with x 2, so the newest position wins.
    cases.push_back({"move after move replaces it",
                     {Pointer(L"ink", DrawSources::PointerMove, 1), Pointer(L"ink", DrawSources::PointerMove, 2)},
                     Q{{DrawSources::Pointer, 2}}});
    cases.push_back({"move after press is appended",
                     {Pointer(L"ink", DrawSources::PointerPress, 1), Pointer(L"ink", DrawSources::PointerMove, 2)},
                     Q{{DrawSources::Pointer, 1}, {DrawSources::Pointer, 2}}});
    cases.push_back({"move after another kind is appended",
                     {OfKind(L"ink", DrawSources::Clear), Pointer(L"ink", DrawSources::PointerMove, 2)},
                     Q{{DrawSources::Clear, 0}, {DrawSources::Pointer, 2}}});
    // The reverse order must not merge: the press at x 2 leaves the move at x 1 in the queue.
    cases.push_back({"press after move is appended",
                     {Pointer(L"ink", DrawSources::PointerMove, 1), Pointer(L"ink", DrawSources::PointerPress, 2)},
                     Q{{DrawSources::Pointer, 1}, {DrawSources::Pointer, 2}}});
    for (auto& c : cases)
    {
        // A fresh backend per case keeps commands of one case from becoming the last queued
        // command of the next.
        MetalSceneRendererBackend backend({0, 0, 0, 0});
        for (auto& command : c.commands)
        {
            // The commands are moved out of the case, hence the non-const loop variable.
            // Afterwards only the name and the expected list are read.
            backend.QueueDrawSourceCommand(std::move(command));
        }
        EXPECT_EQ(Queued(backend, L"ink"), c.expected) << c.name;
    }

    MetalSceneRendererBackend backend({0, 0, 0, 0});
    backend.QueueDrawSourceCommand(Pointer(L"", DrawSources::PointerPress));
    EXPECT_TRUE(backend.DrawSourceRuntimes().empty()) << "a command without a source is dropped";
}

// A full queue keeps its length when a command arrives: one entry is given up and the new one goes
// to the back. Moves are given up first because a press carries more meaning than an intermediate
// position.
TEST(BackendDrawSourceQueue, AFullQueueDropsItsOldestMoveOrElseItsOldestCommand)
{
    MetalSceneRendererBackend backend({0, 0, 0, 0});
    // Presses and one move in the middle: the move goes first.
    for (std::size_t i = 0; i < MetalSceneRendererBackend::kMaximumDrawSourceCommands; ++i)
    {
        // The x of each command equals its index, so the entry that disappeared can be told from
        // the values around the gap.
        const bool move = i == 100;
        backend.QueueDrawSourceCommand(
            Pointer(L"ink", move ? DrawSources::PointerMove : DrawSources::PointerPress, static_cast<double>(i)));
    }
    backend.QueueDrawSourceCommand(Pointer(L"ink", DrawSources::PointerPress, -1));
    auto queued = Queued(backend, L"ink");
    ASSERT_EQ(queued.size(), MetalSceneRendererBackend::kMaximumDrawSourceCommands);
    // The oldest press, x 0, is still in front, so the move at index 100 was chosen over an older
    // command. Its removal shifts x 101 down to index 100.
    EXPECT_EQ(queued.front().second, 0.0);
    EXPECT_EQ(queued[100].second, 101.0) << "the move was dropped";
    EXPECT_EQ(queued.back().second, -1.0);

    // Without a move the oldest command goes.
    backend.QueueDrawSourceCommand(Pointer(L"ink", DrawSources::PointerPress, -2));
    queued = Queued(backend, L"ink");
    ASSERT_EQ(queued.size(), MetalSceneRendererBackend::kMaximumDrawSourceCommands);
    // The queue now holds presses alone, so the front entry x 0 is dropped and x 1 takes its
    // place.
    EXPECT_EQ(queued.front().second, 1.0);
    EXPECT_EQ(queued.back().second, -2.0);
}

// Overlay resources are keyed as the overlay id, the separator \x1F and a suffix. Removal must
// match the id together with the separator, or an overlay would take entries of ids that merely
// begin alike.
TEST(BackendDrawSourceQueue, RemovingAnOverlayErasesOnlyItsOwnKeys)
{
    MetalSceneRendererBackend backend({0, 0, 0, 0});
    DrawSources::Command configure = OfKind(L"pen", DrawSources::QueueOverlay);
    configure.TargetSourceIds = {L"browser"};
    backend.QueueDrawSourceCommand(std::move(configure));
    // The literals are split after \x1F because a hex escape swallows every hex digit that
    // follows; the c of canvas or the digit 1 would otherwise become part of the escape. Two of
    // these keys belong to the overlay, while the other three test near misses: a longer id with a
    // separator, the bare id and a longer id without one.
    for (const wchar_t* key : {L"pen\x1F" L"canvas", L"pen\x1F" L"undo\x1F" L"1", L"pens\x1F" L"canvas", L"pen",
                               L"penx"})
    {
        // AcquireResource returns a reference to the entry in the map, so this assignment fills
        // the stored resource itself.
        backend.AcquireResource(key) = Filled();
    }
    backend.QueueDrawSourceCommand(OfKind(L"pen", DrawSources::RemoveOverlay));
    std::vector<std::wstring> left;
    for (const auto& [key, resource] : backend.SourceTextures())
    {
        left.push_back(key);
    }
    // Sorting makes the comparison independent of the order in which the map yields its keys.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"pen", L"pens\x1F" L"canvas", L"penx"}));
    EXPECT_TRUE(Queued(backend, L"pen").empty()) << "overlay commands are not queued on a canvas";
}

TEST(BackendSourceTextures, TheMapRefusesThe2049thKeyAndKeepsResolvingTheOthers)
{
    MetalSceneRendererBackend backend({0, 0, 0, 0});
    for (std::size_t i = 0; i < MetalSceneRendererBackend::kMaximumSourceTextures; ++i)
    {
        // Each entry gets its own revision, one above its index, so a later lookup can prove that
        // it found the same entry.
        backend.AcquireResource(L"key-" + std::to_wstring(i)).contentRevision = i + 1;
    }
    // The refusal is thrown before the map grows; the size check below still finds exactly the
    // maximum.
    EXPECT_EQ(ThrownBy([&] { backend.AcquireResource(L"one-more"); }),
              (Thrown{"The Metal source texture cache is exhausted.", 12}));
    // The limit applies to new keys only. In the full map key-7 still resolves, and its revision 7
    // + 1 = 8 shows that it was not replaced by a fresh resource.
    EXPECT_EQ(backend.AcquireResource(L"key-7").contentRevision, 8u);
    EXPECT_EQ(backend.SourceTextures().size(), MetalSceneRendererBackend::kMaximumSourceTextures);
    EXPECT_TRUE(SourceTextureResource{}.empty) << "a default resource draws nothing";
}

// Removal names the source to forget, while pruning names the sources to keep. Both must drop the
// texture and the draw runtime together, or commands would stay queued for a source that is gone.
TEST(BackendSourceTextures, RemovalAndPruningForgetTheSourcesKeys)
{
    MetalSceneRendererBackend backend({0, 0, 0, 0});
    for (const wchar_t* key : {L"cam", L"mic", L"screen"})
    {
        backend.AcquireResource(key) = Filled();
    }
    backend.QueueDrawSourceCommand(Pointer(L"cam", DrawSources::PointerPress));
    backend.QueueDrawSourceCommand(Pointer(L"screen", DrawSources::PointerPress));
    backend.RemoveSourceTexture(L"cam");
    EXPECT_FALSE(backend.SourceTextures().contains(L"cam"));
    EXPECT_FALSE(backend.DrawSourceRuntimes().contains(L"cam"));
    EXPECT_TRUE(backend.SourceTextures().contains(L"mic"));

    // Only mic is retained, so screen loses its texture and its queued press.
    backend.PruneSourceTextures({L"mic"});
    EXPECT_TRUE(backend.SourceTextures().contains(L"mic"));
    EXPECT_FALSE(backend.SourceTextures().contains(L"screen"));
    EXPECT_FALSE(backend.DrawSourceRuntimes().contains(L"screen"));

    // An overlay's canvas survives pruning though no retained id names it.
    DrawSources::Command configure = OfKind(L"pen", DrawSources::QueueOverlay);
    // The overlay targets mic, but its own id pen is absent from the retained list below. What
    // protects its canvas and queue is that the overlay is configured.
    configure.TargetSourceIds = {L"mic"};
    backend.QueueDrawSourceCommand(std::move(configure));
    backend.QueueDrawSourceCommand(Pointer(L"pen", DrawSources::PointerPress));
    backend.AcquireResource(L"pen") = Filled();
    backend.PruneSourceTextures({L"mic"});
    EXPECT_TRUE(backend.SourceTextures().contains(L"pen"));
    EXPECT_TRUE(backend.DrawSourceRuntimes().contains(L"pen"));
}

TEST_F(BackendTest, AnEmptySceneNeedsTheTargetsExactSizeAndClearsIt)
{
    auto target = FrameTarget(8, 4);
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
    };
    // Each size misses 8 by 4 in one dimension, by one pixel or by being zero. A smaller extent is
    // refused just like a larger one, so the size must match exactly and not merely fit.
    for (const Case c : {Case{9, 4}, Case{8, 3}, Case{7, 4}, Case{0, 4}, Case{8, 0}})
    {
        EXPECT_EQ(ThrownBy([&] { backend->RenderEmptyScene(*device, *target, c.width, c.height); }),
                  (Thrown{"The Metal empty-scene target extent is invalid.", 22}))
            << c.width << "x" << c.height;
    }
    backend->RenderEmptyScene(*device, *target, 8, 4);
    // The content counts as complete once the clear is encoded, before the command buffer is
    // committed.
    EXPECT_TRUE(target->ContentComplete());
    CommitAndWait(*target);
    const auto pixels = target->Texture()->ReadBack();
    // The first and the last pixel, (0, 0) and (7, 3), are opposite corners, so a clear that
    // covered just part of the target would show.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 8, 0, 0), ClearBgra()));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 8, 7, 3), ClearBgra()));
}

// The backend hands out its encoder again for later frames, so an error while opening a frame must
// not leave it active.
TEST_F(BackendTest, AFailedEmptySceneLeavesNoFrameOpen)
{
    auto target = FrameTarget(4, 4);
    // Without a command buffer there is nothing to encode into, although the extent itself is
    // valid.
    target->SetCommandBuffer(nullptr);
    EXPECT_EQ(ThrownBy([&] { backend->RenderEmptyScene(*device, *target, 4, 4); }).message,
              "The Metal compositor render target is invalid.");
    EXPECT_FALSE(backend->Encoder(*device).Active());
}

TEST_F(BackendTest, DrawResourceClampsOpacityAndBlendsByTheHint)
{
    // Red at alpha 128 over the clear colour.
    const std::array<std::uint8_t, 4> red{0, 0, 255, 128};
    // Four vertices of four floats each: clip position x, y and texture coordinates u, v. They run
    // top left, top right, bottom left, bottom right and cover the whole target, with v 0 at the
    // top.
    const std::array<float, 16> quad{-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    const auto clear = ClearBgra();
    struct Case
    {
        const char* name;
        double opacity;
        // Replace writes the source without blending, so at opacity 1 the target ends up with
        // red's own alpha of 128, not with an opaque mix.
        bool replace;
        // The hint says that the colour is already multiplied by alpha, so the draw must not
        // multiply it a second time.
        bool hint;
        bool empty;
        std::array<std::uint8_t, 4> expected;
    };
    // SourceOver: rgb = src.rgb × a' + dst × (1 − a'), a' = src.a × opacity.
    const auto sourceOver = [&](double opacity) {
        // At opacity 0.5 the effective alpha is 128 / 255 × 0.5, about 0.251. Red then contributes
        // 64 and the clear colour keeps about 0.749 of its value.
        const double a = 128.0 / 255.0 * opacity;
        std::array<std::uint8_t, 4> out{};
        const double source[3] = {0, 0, 255};
        for (int i = 0; i < 3; ++i)
        {
            out[i] = static_cast<std::uint8_t>(std::lround(source[i] * a + clear[i] * (1 - a)));
        }
        // The clear colour is taken as opaque, so the two terms add up to 255 at any opacity.
        out[3] = static_cast<std::uint8_t>(std::lround(a * 255 + 255 * (1 - a)));
        return out;
    };
    // PremultipliedOver scaled by the blend factor: rgb = src.rgb × f + dst × (1 − a').
    const auto premultipliedOver = [&](double opacity) {
        const double a = 128.0 / 255.0 * opacity;
        std::array<std::uint8_t, 4> out{};
        const double source[3] = {0, 0, 255};
        for (int i = 0; i < 3; ++i)
        {
            // Red is scaled by opacity alone here, giving 127.5 at 0.5 instead of 64. The sum can
            // exceed 255, so it is capped before the cast, which would otherwise wrap around.
            out[i] = static_cast<std::uint8_t>(std::min(255L, std::lround(source[i] * opacity + clear[i] * (1 - a))));
        }
        out[3] = static_cast<std::uint8_t>(std::min(255L, std::lround(a * 255 + 255 * (1 - a))));
        return out;
    };
    // The negative and the empty case ask for replace on purpose: a draw that slipped through
    // would overwrite the clear colour and be noticed. The two cases at 2.5 show that opacity is
    // clamped to 1 on both the replace and the blend path.
    const std::vector<Case> cases{
        {"opacity 0 draws nothing", 0.0, false, false, false, clear},
        {"negative opacity draws nothing", -1.0, true, false, false, clear},
        {"an empty resource draws nothing", 1.0, true, false, true, clear},
        {"opacity 2.5 draws as 1", 2.5, true, false, false, red},
        {"replace at 1 copies", 1.0, true, false, false, red},
        {"source over at 1", 1.0, false, false, false, sourceOver(1.0)},
        {"source over at 2.5 is source over at 1", 2.5, false, false, false, sourceOver(1.0)},
        {"source over at 0.5", 0.5, false, false, false, sourceOver(0.5)},
        {"the blend hint draws premultiplied", 0.5, false, true, false, premultipliedOver(0.5)},
    };
    for (const Case& c : cases)
    {
        auto target = FrameTarget(4, 4);
        SourceTextureResource resource = TextureResource(SolidTexture(4, 4, red));
        resource.blendHint = c.hint;
        resource.empty = c.empty;
        FrameEncoder& encoder = backend->Encoder(*device);
        // Begin clears the target and opens the frame, the draw goes inside it, and Submit closes
        // it. The pixels can be read only after the following commit has finished.
        encoder.Begin(*target, kClear);
        backend->DrawResource(encoder, resource, quad, c.opacity, c.replace, false);
        encoder.Submit();
        CommitAndWait(*target);
        EXPECT_TRUE(NearPixel(Pixel(target->Texture()->ReadBack(), 4, 2, 1), c.expected)) << c.name;
    }
}

// An output target is kept as long as its size and format both match the request; a change in
// either one calls for another target.
TEST_F(BackendTest, AResourceWithAnIncompleteOutputTargetIsNotDrawn)
{
    auto frame = FrameTarget(4, 4);
    SourceTextureResource resource = TextureResource(SolidTexture(4, 4, {0, 0, 255, 255}));
    backend->EnsureOutputTarget(*device, *frame, resource, 4, 4, Gpu::kPixelFormatBGRA8Unorm);
    ASSERT_TRUE(resource.outputTarget);
    // Sharing the frame's command buffer puts work on the output target into the same submission
    // as the frame that samples it.
    EXPECT_EQ(resource.outputTarget->CommandBuffer(), frame->CommandBuffer());
    EXPECT_EQ(resource.Texture(), nullptr) << "nothing was drawn into the output target yet";
    const auto first = resource.outputTarget;
    backend->EnsureOutputTarget(*device, *frame, resource, 4, 4, Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_EQ(resource.outputTarget, first) << "a matching target is kept";
    // One row more is enough to make the existing target unusable.
    backend->EnsureOutputTarget(*device, *frame, resource, 4, 5, Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_NE(resource.outputTarget, first);
    backend->EnsureOutputTarget(*device, *frame, resource, 4, 5, Gpu::kPixelFormatRGBA16Float);
    EXPECT_EQ(resource.outputTarget->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatRGBA16Float));
    frame->CommandBuffer()->Commit();
}

// The format is checked before the passed resource is touched, so a refused composition leaves the
// previous picture usable.
TEST_F(BackendTest, AFeedCompositionRefusesUnsupportedFormatsAndLeavesTheTextureAlone)
{
    auto target = FrameTarget(4, 4);
    auto previous = std::make_shared<SourceTextureResource>(Filled());
    // The revision 9 is a marker: it must still be there after all four refusals.
    previous->contentRevision = 9;
    for (const OrvexRuntimePixelFormat format : {0u, 4u, 9u, 14u})
    {
        EXPECT_EQ(ThrownBy([&] {
                      backend->RenderFeedComposition(*device, *target, 4, 4, Feed(2), SceneRenderState{},
                                                     nullptr, nullptr, format, previous);
                  }),
                  (Thrown{"The program composition texture format is unsupported.", 0}))
            << format;
    }
    EXPECT_EQ(previous->contentRevision, 9u);
    EXPECT_FALSE(previous->outputTarget);

    // A supported format composes into the resource's own target on the frame's buffer.
    auto composed = std::static_pointer_cast<SourceTextureResource>(backend->RenderFeedComposition(
        *device, *target, 4, 4, Feed(0), SceneRenderState{}, nullptr, nullptr, 12, previous));
    // The resource passed in is reused and returned, not replaced by a new one. Format 12 gives it
    // a 16-bit float target.
    EXPECT_EQ(composed, previous);
    ASSERT_TRUE(composed->outputTarget);
    EXPECT_EQ(composed->outputTarget->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatRGBA16Float));
    // The composed picture is marked as premultiplied, so a later draw of it takes the
    // premultiplied blend path.
    EXPECT_TRUE(composed->blendHint);
    EXPECT_FALSE(composed->empty);
    CommitAndWait(*target);
    EXPECT_NE(composed->Texture(), nullptr);
}

TEST_F(BackendTest, AnotherDeviceEmptiesTheTexturesButKeepsQueuedCommands)
{
    // Binds the backend to the device before anything is stored. Otherwise the later call with the
    // same device would be the first meeting and would not test that entries are kept.
    backend->Encoder(*device);
    backend->AcquireResource(L"cam") = Filled();
    backend->QueueDrawSourceCommand(Pointer(L"ink", DrawSources::PointerPress));
    backend->Encoder(*device);
    EXPECT_TRUE(backend->SourceTextures().contains(L"cam")) << "the same device keeps them";

    auto second = GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(second && second->Device());
    // A device change is only tested if the two underlying devices differ, so the test stops here
    // if they are the same.
    ASSERT_NE(second->Device(), device->Device());
    backend->Encoder(*second);
    EXPECT_TRUE(backend->SourceTextures().empty());
    // Queued commands hold plain data and no GPU objects, so they remain valid for the new device.
    EXPECT_EQ(Queued(*backend, L"ink").size(), 1u);
    // The second device ends with this test while the backend belongs to the fixture, so its
    // resources are released while the device still exists.
    backend->ReleaseDeviceResources(*second);
}

// An explicit release goes further than a device change: queued commands go as well. Overlay
// configuration stays, since it is what later decides which canvases survive pruning.
TEST_F(BackendTest, ReleasingTheDeviceDropsEverythingButTheOverlaysAndBumpsTheGeneration)
{
    DrawSources::Command configure = OfKind(L"pen", DrawSources::QueueOverlay);
    configure.TargetSourceIds = {L"cam"};
    backend->QueueDrawSourceCommand(std::move(configure));
    backend->QueueDrawSourceCommand(Pointer(L"ink", DrawSources::PointerPress));
    backend->AcquireResource(L"cam") = Filled();
    const std::uint64_t generation = backend->DeviceGeneration();
    EXPECT_EQ(generation, 1u);
    backend->ReleaseDeviceResources(*device);
    EXPECT_EQ(backend->DeviceGeneration(), generation + 1);
    EXPECT_TRUE(backend->SourceTextures().empty());
    EXPECT_TRUE(backend->DrawSourceRuntimes().empty());
    // The overlay survived: pruning still keeps its canvas.
    backend->AcquireResource(L"pen") = Filled();
    // Nothing is retained by name here, so pen can survive only through its overlay.
    backend->PruneSourceTextures({});
    EXPECT_TRUE(backend->SourceTextures().contains(L"pen"));
}

TEST_F(BackendTest, FeedsWithoutAPictureClearToTheClearColour)
{
    for (const std::uint32_t kind : {0u, 14u, 200u})
    {
        auto target = FrameTarget(4, 4);
        DisplayFeedDescriptor feed;
        feed.kind = kind;
        const DisplayRenderState result =
            backend->RenderDisplayFeed(*device, *target, 4, 4, 2, feed, SceneRenderState{}, nullptr, nullptr, nullptr,
                                       1.0, nullptr, nullptr);
        // An unresolved feed still clears its target, so the display shows the clear colour and
        // not leftover content.
        EXPECT_FALSE(result.Resolved) << kind;
        CommitAndWait(*target);
        EXPECT_TRUE(NearPixel(Pixel(target->Texture()->ReadBack(), 4, 3, 3), ClearBgra())) << kind;
    }
    auto target = FrameTarget(4, 4);
    // Too wide, too low and zero extents are all refused with code 22.
    for (const auto& size : {std::pair{5u, 4u}, std::pair{4u, 3u}, std::pair{0u, 0u}})
    {
        EXPECT_EQ(ThrownBy([&] {
                      backend->RenderDisplayFeed(*device, *target, size.first, size.second, 2, DisplayFeedDescriptor{},
                                                 SceneRenderState{}, nullptr, nullptr, nullptr, 1.0, nullptr, nullptr);
                  }),
                  (Thrown{"The Metal display render target is invalid.", 22}));
    }
    // A missing command buffer is refused with the same code even though the extent now matches.
    target->SetCommandBuffer(nullptr);
    EXPECT_EQ(ThrownBy([&] {
                  backend->RenderDisplayFeed(*device, *target, 4, 4, 2, DisplayFeedDescriptor{}, SceneRenderState{},
                                             nullptr, nullptr, nullptr, 1.0, nullptr, nullptr);
              }).nativeError,
              22);
}

TEST_F(BackendTest, PendingSignalsAreSentInOrderOnceAndOnlyWithAValue)
{
    auto first = Gpu::SharedEvent::Create(device->Device());
    auto second = Gpu::SharedEvent::Create(device->Device());
    auto target = FrameTarget(2, 2);
    // Queued through a GPU frame each: a release value of 0 asks for no signal.
    auto texture = SolidTexture(2, 2, {1, 2, 3, 255});
    // The frame names the adapter that owns its texture, and here this is the test device itself.
    const std::uint64_t registryId = device->AdapterInfo()->registryId;
    for (const auto& [event, value] : {std::pair{first, 5ull}, std::pair{second, 0ull}})
    {
        CachedSourceVideoFrame frame;
        frame.kind = kCachedFrameGpu;
        const auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                                   texture->Handle(), registryId);
        frame.format = view.format;
        frame.textureResource = view.resource;
        frame.textures[0] = texture;
        // The sixth value is the release value. The first frame asks for 5 on its event, the
        // second passes 0.
        frame.synchronization = {sizeof(OrvexGpuSynchronizationPoint), ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT,
                                 event->Handle(), 0, 0, value, 0};
        // Gives the stamps 6 and 1, so the stamp is not zero even for the frame with release value
        // 0.
        frame.frameStamp = value + 1;
        SourceTextureResource& resource = backend->AcquireResource(value == 0 ? L"b" : L"a");
        // An empty Thrown means that the update raised nothing, so a missing signal cannot be
        // explained by a failed update.
        ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *target, resource, frame); }), Thrown{});
    }
    ASSERT_EQ(backend->PendingSignals().size(), 1u);
    EXPECT_EQ(backend->PendingSignals()[0].value, 5u);
    // Encoding moves the signals onto the command buffer and empties the list, which keeps a later
    // frame from sending them again. It must happen before the commit.
    backend->EncodePendingSignals(*target->CommandBuffer());
    EXPECT_TRUE(backend->PendingSignals().empty());
    CommitAndWait(*target);
    EXPECT_EQ(first->SignaledValue(), 5u);
    EXPECT_EQ(second->SignaledValue(), 0u);
}

// A frame taken from the cache owes its producer a release signal. If the feed fails after taking
// it, the signal must still go out, or a producer waiting for that value would wait on.
TEST_F(BackendTest, AFailedFeedStillReleasesTheFramesItTook)
{
    // A GPU frame that asks for a release signal reaches the source feed through the
    // frame cache; its conversion target cannot be allocated under a tiny heap limit.
    SourceFrameCache cache;
    auto texture = SolidTexture(8, 8, {1, 2, 3, 255});
    auto release = Gpu::SharedEvent::Create(device->Device());
    auto sink = cache.CreateVideoSink(L"cam", 4, nullptr);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 8, 8, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), device->AdapterInfo()->registryId);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    // One event serves both directions: the GPU waits on it for 0, which a new event already has,
    // and later raises it to 42.
    view.synchronization.waitEvent = release->Handle();
    view.synchronization.waitValue = 0;
    view.synchronization.releaseValue = 42;
    ASSERT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0u);

    SceneRenderState state;
    SceneRenderSource source;
    source.id = L"cam";
    state.sources = {source};
    DisplayFeedDescriptor feed;
    feed.kind = 4;
    feed.sourceId = L"cam";
    auto target = FrameTarget(8, 8);
    // Sets up the encoder before memory is restricted, so that the expected failure comes from the
    // conversion target and not from this setup.
    backend->Encoder(*device);
    const std::uint64_t limit = device->Device()->WorkingSetBytes();
    // Sets the limit to what is allocated right now, so the next allocation exceeds it. The source
    // texture and the frame target must therefore exist already.
    device->Device()->SetWorkingSetLimitForTesting(device->Device()->AllocatedBytes());
    const Thrown thrown = ThrownBy([&] {
        backend->RenderDisplayFeed(*device, *target, 8, 8, 2, feed, state, &cache, nullptr, nullptr, 1.0, nullptr,
                                   nullptr);
    });
    // ThrownBy catches the error, so this line is reached and the old limit is back before any
    // check can end the test.
    device->Device()->SetWorkingSetLimitForTesting(limit);
    EXPECT_EQ(thrown, (Thrown{"A Metal owned render target could not be allocated.", 12}));
    EXPECT_FALSE(backend->Encoder(*device).Active());
    // The list is empty because the signal was encoded on the target's command buffer, not because
    // it was discarded; committing that buffer raises the event to 42.
    EXPECT_TRUE(backend->PendingSignals().empty());
    CommitAndWait(*target);
    EXPECT_EQ(release->SignaledValue(), 42u);
}

TEST_F(BackendTest, TheSceneRendererMadeFromAClearColourDrawsThroughTheGpuBackend)
{
    SceneRenderer renderer(std::array<float, 4>{0.0F, 1.0F, 0.0F, 1.0F});
    auto target = FrameTarget(4, 2);
    renderer.RenderEmptyScene(*device, *target, 4, 2);
    CommitAndWait(*target);
    // Green is the second channel both in the RGBA clear colour given above and in the BGRA pixel
    // read back.
    EXPECT_TRUE(NearPixel(Pixel(target->Texture()->ReadBack(), 4, 1, 1), {0, 255, 0, 255}));
    // Height 3 against a target of height 2 shows that the backend's size check and its error code
    // reach callers of the renderer unchanged.
    EXPECT_EQ(ThrownBy([&] { renderer.RenderEmptyScene(*device, *target, 4, 3); }).nativeError, 22);
}

// A missing file and a missing path are different outcomes: the first throws with code 2, the
// second returns false. Neither adds an asset, so the cache size stays at 1.
TEST_F(BackendTest, StillImagesArePreparedThroughTheAssetCacheAndPrunedWithTheirSource)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::wstring path = WriteFixture(folder.Path(), "still.gif", Gif({10})).wstring();
    SceneRenderSource image;
    image.id = L"pic";
    image.sourceType = 1;
    image.settings = {Text(L"filePath", path)};
    EXPECT_TRUE(backend->PrepareStillImage(*device, image));
    EXPECT_EQ(backend->StaticAssets().Size(), 1u);

    SceneRenderSource missing = image;
    missing.id = L"gone";
    missing.settings = {Text(L"filePath", path + L".none")};
    EXPECT_EQ(ThrownBy([&] { backend->PrepareStillImage(*device, missing); }).nativeError, 2);
    SceneRenderSource empty = image;
    empty.settings.clear();
    EXPECT_FALSE(backend->PrepareStillImage(*device, empty));

    // Used since the last prune: kept once; then pruned with its source.
    backend->PruneSourceTextures({});
    EXPECT_EQ(backend->StaticAssets().Size(), 1u);
    // The first prune used up the mark left by the preparation. With no use in between, this one
    // removes the asset.
    backend->PruneSourceTextures({});
    EXPECT_EQ(backend->StaticAssets().Size(), 0u);
    EXPECT_TRUE(backend->PrepareStillImage(*device, image));
    // The image was prepared again just before, yet a device release drops it at once; the
    // one-prune grace does not apply.
    backend->ReleaseDeviceResources(*device);
    EXPECT_EQ(backend->StaticAssets().Size(), 0u);
}

// The flag and the effect argument choose different draw paths, but the choice must not be visible
// in the picture.
TEST_F(BackendTest, TheFastFlagAndTheEffectDrawShowTheSamePicture)
{
    const std::array<float, 16> quad{-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    const std::array<std::uint8_t, 4> texel{40, 80, 160, 255};
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        bool effect;
        double opacity;
    };
    for (const Case& c : {Case{"basic", 0, false, 0.5}, Case{"fast", kSourceTextureFastShader, false, 0.5},
                          Case{"effect", 0, true, 0.5}, Case{"fast at 2.5", kSourceTextureFastShader, false, 2.5}})
    {
        auto target = FrameTarget(4, 4);
        SourceTextureResource resource = TextureResource(SolidTexture(4, 4, texel));
        resource.flags = c.flags;
        FrameEncoder& encoder = backend->Encoder(*device);
        encoder.Begin(*target, kClear);
        backend->DrawResource(encoder, resource, quad, c.opacity, false, c.effect);
        encoder.Submit();
        CommitAndWait(*target);
        // The texel is opaque, so its effective alpha is the opacity itself, clamped as the
        // backend does it. At 0.5 blue is 40 × 0.5 = 20 plus half of the clear value; at 2.5 the
        // texel is expected unchanged.
        const double a = std::min(c.opacity, 1.0);
        const auto clear = ClearBgra();
        std::array<std::uint8_t, 4> expected{};
        for (int i = 0; i < 3; ++i)
        {
            expected[i] = static_cast<std::uint8_t>(std::lround(texel[i] * a + clear[i] * (1 - a)));
        }
        expected[3] = 255;
        // The tolerance of 2 leaves room for rounding differences between the draw paths.
        EXPECT_TRUE(NearPixel(Pixel(target->Texture()->ReadBack(), 4, 1, 2), expected, 2)) << c.name;
    }
}

TEST_F(BackendTest, AFeedDropsSignalsLeftFromEarlierWorkAndCountsDeviceChanges)
{
    auto event = Gpu::SharedEvent::Create(device->Device());
    auto texture = SolidTexture(2, 2, {1, 2, 3, 255});
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameGpu;
    const auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                               texture->Handle(), device->AdapterInfo()->registryId);
    frame.format = view.format;
    frame.textureResource = view.resource;
    frame.textures[0] = texture;
    frame.synchronization = {sizeof(OrvexGpuSynchronizationPoint), ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT,
                             event->Handle(), 0, 0, 4, 0};
    auto earlier = FrameTarget(2, 2);
    SourceTextureResource resource;
    backend->UpdateSourceTexture(*device, *earlier, resource, frame);
    ASSERT_EQ(backend->PendingSignals().size(), 1u);
    // The earlier buffer is committed without encoding the pending signal, so the request for
    // value 4 is still in the list when the feed starts.
    CommitAndWait(*earlier);

    // Updating a texture directly does not count as meeting the device; the generation moves to 2
    // with the first feed.
    EXPECT_EQ(backend->DeviceGeneration(), 1u);
    auto target = FrameTarget(2, 2);
    backend->RenderDisplayFeed(*device, *target, 2, 2, 2, Feed(0), SceneRenderState{}, nullptr, nullptr, nullptr, 1.0,
                               nullptr, nullptr);
    EXPECT_TRUE(backend->PendingSignals().empty());
    CommitAndWait(*target);
    // The feed emptied the list without encoding it, so the event stays at 0 and does not reach 4.
    EXPECT_EQ(event->SignaledValue(), 0u) << "another frame's signal is not this frame's to send";
    EXPECT_EQ(backend->DeviceGeneration(), 2u) << "the first feed meets its device";
    // A second feed on the same device must leave the generation at 2, since it counts device
    // changes and not frames.
    auto again = FrameTarget(2, 2);
    backend->RenderDisplayFeed(*device, *again, 2, 2, 2, Feed(0), SceneRenderState{}, nullptr, nullptr, nullptr, 1.0,
                               nullptr, nullptr);
    CommitAndWait(*again);
    EXPECT_EQ(backend->DeviceGeneration(), 2u);
}
