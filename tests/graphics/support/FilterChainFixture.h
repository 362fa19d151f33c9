/*
 * Runs a source's filter chain on a backend and reads the result. SetUp provides a frame target
 * and the input entry; Apply records the chain into the frame's command buffer; FinishFrame runs
 * that work and opens the next frame. OutputPixel therefore belongs after FinishFrame. The backend
 * lives on across frames, so a test can apply the chain again and see what it keeps.
 */
#pragma once

#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{

inline Native::Graphics::SceneRenderState StateWith(std::vector<Native::Graphics::SceneRenderSource> sources,
                                                    std::uint64_t frameNumber = 1)
{
    Native::Graphics::SceneRenderState state;
    // The same layout id that Apply passes to the backend.
    state.layoutId = L"L";
    state.frameNumber = frameNumber;
    Native::Graphics::SharedList<Native::Graphics::SceneRenderSource> list;
    for (auto& source : sources)
    {
        list.push_back(std::move(source));
    }
    state.sources = std::move(list);
    return state;
}

// A backend whose chain filters the entry "in" (4 x 2 unless a test sets another) into
// "out" for the source scope "source:src".
class SourceFilterChainTest : public BackendTest
{
public:
    // The key of a pass of the chain's node at `position` with that node id.
    static std::wstring PassKey(std::wstring_view nodeId, std::wstring_view step, std::size_t position = 0)
    {
        using Native::Graphics::MetalSceneRendererBackend;
        // The key is built in two levels: the inner call names the node under the output key, the
        // outer one adds the step. Node "n" at position 0 becomes "chain-0-n" under "out".
        return MetalSceneRendererBackend::FilterPassKey(
            MetalSceneRendererBackend::FilterPassKey(L"out", L"chain-" + std::to_wstring(position) + L"-" +
                                                                 std::wstring(nodeId)),
            step);
    }

protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        frame = FrameTarget(4, 4);
        SetInput({40, 80, 120, 255}, 1, 1);
    }

    void SetInput(std::array<std::uint8_t, 4> bgra, std::uint64_t revision, std::uint64_t identity,
                  std::uint32_t width = 4, std::uint32_t height = 2)
    {
        // Every call makes a new texture, even when revision and identity repeat. Those two
        // numbers are the caller's, so a test can change either one alone.
        Native::Graphics::SourceTextureResource input = TextureResource(SolidTexture(width, height, bgra));
        input.contentRevision = revision;
        input.textureIdentity = identity;
        backend->AcquireResource(L"in") = input;
    }

    void Apply(const Native::Graphics::SceneRenderState& state, const Native::Graphics::SceneRenderSource& source)
    {
        backend->ApplySourceFilterChain(*device, *frame, state, source, L"L", L"in", L"out", L"source:src", L"");
    }

    // Commits the frame's command buffer and starts the next frame on a new one.
    void FinishFrame()
    {
        CommitAndWait(*frame);
        frame = FrameTarget(4, 4);
    }

    // Throws when there is no "out" entry yet, so the chain must have been applied first.
    const Native::Graphics::SourceTextureResource& Output() { return backend->SourceTextures().at(L"out"); }

    std::array<std::uint8_t, 4> OutputPixel(std::uint32_t x = 0, std::uint32_t y = 0)
    {
        const auto& output = Output();
        return Pixel(output.Texture()->ReadBack(), output.width, x, y);
    }

    bool HasTexture(const std::wstring& key) const
    {
        const auto& textures = backend->SourceTextures();
        const auto entry = textures.find(key);
        // An entry can exist without holding a texture, so finding the key is not enough.
        return entry != textures.end() && entry->second.Texture() != nullptr;
    }

    std::unique_ptr<Native::Graphics::RenderTarget> frame;
};

} // namespace Orvex::Tests::Graphics
