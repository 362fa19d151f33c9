/*
 * Checks that the renderer's resource snapshot reports each count under the right name. One test
 * drives a filter chain through a fixed series of causes for rendering again, the other fills the
 * caches and resource slots with different kinds of textures. The chain's reasons come from
 * comparing a call with the one before it, so the order of the calls decides the totals. The
 * fixture keeps one input slot that SetInput rewrites and Apply renders into an output slot.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/backend/DesignerCanvasCaches.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

// The state lists the same source that Apply also passes directly, so the two agree on its
// filters.
SceneRenderState StateWith(const SceneRenderSource& source, std::uint64_t frameNumber)
{
    SceneRenderState state;
    state.layoutId = L"L";
    state.frameNumber = frameNumber;
    SharedList<SceneRenderSource> list;
    list.push_back(source);
    state.sources = std::move(list);
    return state;
}

} // namespace

class RendererResourceDiagnostics : public BackendTest
{
protected:
    void SetInput(std::uint64_t revision, std::uint64_t identity)
    {
        // A new texture is made each time, but the chain goes by the two numbers set below. That
        // lets a test change the revision or the identity alone.
        SourceTextureResource input = TextureResource(SolidTexture(4, 2, {40, 80, 120, 255}));
        input.contentRevision = revision;
        input.textureIdentity = identity;
        backend->AcquireResource(L"in") = input;
    }

    void Apply(const SceneRenderSource& source, std::uint64_t frameNumber)
    {
        // The frame target is new for each call, while the output slot lives in the backend, so a
        // result can be reused from one frame to the next.
        auto frame = FrameTarget(4, 4);
        backend->ApplySourceFilterChain(*device, *frame, StateWith(source, frameNumber), source, L"L", L"in", L"out",
                                        L"source:src", L"");
        CommitAndWait(*frame);
    }

    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(RendererResourceDiagnostics, FilterChainCountersAreReportedUnderTheirOwnLabels)
{
    // Every reason happens a different number of times, so that two swapped labels show.
    const auto opacity = [](double value) {
        return SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", value)})});
    };
    const SceneRenderSource scroll = SourceWithFilters({FilterNode(L"orvex_source_scroll", {Real(L"speed_x", 10)})});
    SetInput(1, 1);
    Apply(opacity(0.5), 1); // missing output
    Apply(opacity(0.5), 1); // reused
    // The steps to 0.4 and 0.3 and the later switch to scrolling make three changes of settings.
    Apply(opacity(0.4), 1); // changed settings
    Apply(opacity(0.3), 1);
    for (std::uint64_t revision = 2; revision <= 4; ++revision)
    {
        SetInput(revision, 1);
        Apply(opacity(0.3), 1); // changed input
    }
    for (std::uint64_t identity = 2; identity <= 5; ++identity)
    {
        // The revision stays at 4, so only the identity differs, four times in all.
        SetInput(4, identity);
        Apply(opacity(0.3), 1); // changed texture
    }
    // The first scrolling render counts as changed settings, although the filter depends on time.
    // The frame number matters only once the settings match, which gives the five renders for
    // frames 2 to 6.
    Apply(scroll, 1); // changed settings
    for (std::uint64_t frame = 2; frame <= 6; ++frame)
    {
        Apply(scroll, frame); // time dependent
    }

    const SceneRendererResourceDiagnostics diagnostics = backend->ResourceDiagnosticsSnapshot();
    EXPECT_EQ(diagnostics.RenderReasonMissingOutput, 1U);
    EXPECT_EQ(diagnostics.FilterChainReuses, 1U);
    EXPECT_EQ(diagnostics.RenderReasonChangedSettings, 3U);
    EXPECT_EQ(diagnostics.RenderReasonChangedInput, 3U);
    EXPECT_EQ(diagnostics.RenderReasonChangedTexture, 4U);
    EXPECT_EQ(diagnostics.RenderReasonTimeDependent, 5U);
    // 1 + 3 + 3 + 4 + 5 = 16; the reused result is not a render.
    EXPECT_EQ(diagnostics.FilterChainRenders, 16U);
    // Each render covers the 4 by 2 input, 8 pixels, not the 4 by 4 frame.
    EXPECT_EQ(diagnostics.FilterChainPixels, 16U * 8U);
}

TEST_F(RendererResourceDiagnostics, LoadedImagesLutsAndQrTexturesAreCountedWithTheSourceTextures)
{
    const auto png = [&](const char* name) {
        const std::vector<std::byte> pixels(4, std::byte{90});
        const auto path = folder.Path() / name;
        EXPECT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, 1, 1, 4).succeeded);
        return path.wstring();
    };
    std::string lut = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
    {
        // A size of 2 needs 2 * 2 * 2 = 8 rows, with the first column changing fastest. Row 3, for
        // example, is "1 1 0", so the table maps each corner to itself.
        lut += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\n";
    }
    const auto lutPath = folder.Path() / "grade.cube";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(lutPath, std::ios::binary) << lut;

    StaticAssetCache& assets = backend->StaticAssets();
    ASSERT_NE(assets.Load(*device, png("a.png"), false, 0, L"", L"", L""), nullptr);
    // Both images have the same pixels, so the count of 2 shows that they are kept apart by path.
    ASSERT_NE(assets.Load(*device, png("b.png"), false, 0, L"", L"", L""), nullptr);
    ASSERT_NE(assets.Load(*device, lutPath.wstring(), true, 0, L"", L"", L""), nullptr);
    backend->QrTextures().Obtain(*device, L"qr", 1, nullptr);

    backend->AcquireResource(L"uploaded") = TextureResource(SolidTexture(2, 2, {1, 2, 3, 255}));
    auto frame = FrameTarget(4, 4);
    SourceTextureResource& rendered = backend->AcquireResource(L"rendered");
    // This gives the slot a render target, unlike the uploaded slot, which only has a plane.
    backend->EnsureOutputTarget(*device, *frame, rendered, 4, 4, 80);

    const SceneRendererResourceDiagnostics diagnostics = backend->ResourceDiagnosticsSnapshot();
    EXPECT_EQ(diagnostics.StaticImages, 2U);
    EXPECT_EQ(diagnostics.Luts, 1U);
    // Only the two acquired slots count here; files and the QR texture appear in the totals.
    EXPECT_EQ(diagnostics.SourceTextureEntries, 2U);
    EXPECT_EQ(diagnostics.SourceTextureEntriesAgain, 2U);
    EXPECT_EQ(diagnostics.RenderTargetTextures, 1U);
    // One plane, one output target, three loaded files and one QR texture.
    EXPECT_EQ(diagnostics.Textures, 6U);
    EXPECT_EQ(diagnostics.OwnedTextures, 5U);

    // Indexing alone creates the entry. The earlier snapshot is a copy, so a new one is taken to
    // see it.
    backend->ProviderVisualRuntimes()[L"a"];
    backend->ProviderVisualRuntimes()[L"b"];
    EXPECT_EQ(backend->ResourceDiagnosticsSnapshot().ProviderVisualRuntimes, 2U);
}
