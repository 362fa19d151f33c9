// Dynamic boxes: a source's current content (an image, a provider's picture) fitted into
// a box of fixed size. When the content changes, the box keeps a snapshot of what it
// showed and composites it with the new content through the source's content
// transition until the transition ends; a steady box costs no GPU work.
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "foundation/core/CityHash.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/ContentTransitions.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Graphics
{

namespace
{

constexpr std::uint32_t kBoxPixelFormat = 80; // 8-bit BGRA
constexpr std::array<float, 4> kTransparent{0.0F, 0.0F, 0.0F, 0.0F};

// The separator character keeps key and part apart: without it, "ab" with "c" and "a" with "bc"
// would give the same key.
std::wstring TransitionKey(const std::wstring& outputKey, std::wstring_view part)
{
    std::wstring key = outputKey;
    key += L'\x1F';
    key += part;
    return key;
}

// A box picture drawn by the renderer itself: premultiplied, one plane, no upload.
void RecordBoxPicture(SourceTextureResource& resource, std::uint32_t width, std::uint32_t height)
{
    resource.width = width;
    resource.height = height;
    resource.planeCount = 1;
    resource.blendHint = true;
    resource.empty = false;
}

// Releases the uploaded planes and the object that kept them alive, once the entry's picture has
// been drawn by the encoder instead.
void DropUploadedPicture(SourceTextureResource& resource)
{
    for (auto& plane : resource.planes)
    {
        plane.reset();
    }
    resource.keepAlive.reset();
}

// Asks the texture itself for its size, not the recorded width and height. An entry without a
// texture gives false.
bool ShowsBoxOfSize(const SourceTextureResource& resource, std::uint32_t width, std::uint32_t height)
{
    const auto texture = resource.Texture();
    return texture && texture->Width() == width && texture->Height() == height;
}

} // namespace

// Compares the content identity with the one last shown, snapshots the output if they differ,
// works out the progress, fits the new content into the box and, during a transition, composites
// snapshot and new content into the output. Outside a transition the content is drawn straight
// into the output, or not at all if nothing changed.
void MetalSceneRendererBackend::RenderDynamicBoxContent(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                        const std::wstring& outputKey,
                                                        const SceneRenderSource& source,
                                                        const SourceTextureResource& content,
                                                        const GeneratedSources::DynamicBoxPlan& plan,
                                                        const std::wstring& contentIdentity, std::uint64_t revision,
                                                        double time)
{
    const GeneratedSources::ContentTransitionPlan transition = GeneratedSources::BuildContentTransitionPlan(source);
    // The first call for a source creates a fresh state here; its empty identity is what marks the
    // content as the first one.
    DynamicContentState& state = dynamicContentStates_[source.id];
    SourceTextureResource& output = AcquireResource(outputKey);
    const std::uint32_t width = plan.Width;
    const std::uint32_t height = plan.Height;
    const std::wstring fromKey = TransitionKey(outputKey, L"content-transition-from");
    const std::wstring toKey = TransitionKey(outputKey, L"content-transition-to");

    // One frame of the encoder into a box texture; the encoder is left free on failure.
    const auto encodeInto = [&](SourceTextureResource& resource, const auto& draw) {
        // Stays outside the try block, because no frame has begun yet that would need cancelling.
        EnsureOutputTarget(device, frameTarget, resource, width, height, kBoxPixelFormat);
        FrameEncoder& encoder = Encoder(device);
        try
        {
            encoder.Begin(*resource.outputTarget, kTransparent);
            draw(encoder);
            encoder.Submit();
        }
        catch (...)
        {
            encoder.Cancel();
            throw;
        }
    };

    if (state.contentIdentity != contentIdentity)
    {
        // A change in the middle of a transition ends that one. The output still holds the last
        // composite, so the next transition starts from what was on screen and does not jump.
        state.transitioning = false;
        // The first content of a source, a cut, or a box that was resized shows the new
        // content at once.
        if (!state.contentIdentity.empty() && transition.DurationMilliseconds > 0 &&
            ShowsBoxOfSize(output, width, height))
        {
            // The snapshot must be taken before anything is drawn into the output in this call,
            // since the old picture exists nowhere else.
            SourceTextureResource& outgoing = AcquireResource(fromKey);
            encodeInto(outgoing, [&](FrameEncoder& encoder) {
                DrawResource(encoder, output, GeneratedSources::AspectFitVertices(width, height, width, height, 0, 0),
                             1.0, false, false);
            });
            outgoing.contentRevision = output.contentRevision;
            outgoing.textureIdentity = output.textureIdentity;
            RecordBoxPicture(outgoing, width, height);
            state.transitionStart = time;
            state.transitioning = true;
        }
        // Stored for a cut as well, so the next call with the same content does not count as a
        // change.
        state.contentIdentity = contentIdentity;
    }

    // The observer is told on each call, whether or not the content changed.
    const std::uint64_t contentHash = Core::TextHash64(contentIdentity);
    if (source.contentObserver)
    {
        source.contentObserver->ContentShown(contentHash);
    }

    double progress = 1.0;
    if (state.transitioning)
    {
        // Time is in seconds and the duration in milliseconds: a start at 10.0, a time of 10.25
        // and a duration of 500 give a progress of 0.5. A time that is not finite or lies before
        // the start counts as no time elapsed.
        const double elapsed =
            std::isfinite(time) && time > state.transitionStart ? (time - state.transitionStart) * 1000.0 : 0.0;
        // The plan is rebuilt on each call, so the duration can drop to zero while a transition
        // runs. Ending it here also avoids a division by zero.
        if (transition.DurationMilliseconds < 1)
        {
            state.transitioning = false;
        }
        else
        {
            progress = std::clamp(elapsed / static_cast<double>(transition.DurationMilliseconds), 0.0, 1.0);
            // At full progress the transition ends within this call, and the code below draws the
            // new content directly into the output.
            state.transitioning = progress < 1.0;
        }
    }

    if (FilterComposition::HasDynamicMotionFilter(&source))
    {
        output.dynamicMotion.Content = contentHash;
        output.dynamicMotion.AlwaysActive = state.transitioning;
        output.dynamicMotion.MotionEnabled = !content.empty;
        output.origin = content.origin;
    }

    // During a transition the output is the composite's target, so the new content needs a texture
    // of its own.
    SourceTextureResource& fitted = state.transitioning ? AcquireResource(toKey) : output;
    // Skipping the draw needs a matching revision and size and no selected face filters. While a
    // transition runs, the content is fitted again on each call.
    const bool steady = !state.transitioning && ProviderVisualFilters::SelectedFaceFilters(source).empty() &&
                        fitted.contentRevision == revision && ShowsBoxOfSize(fitted, width, height);
    if (!steady)
    {
        encodeInto(fitted, [&](FrameEncoder& encoder) {
            DrawResource(encoder, content, GeneratedSources::DynamicBoxVertices(plan, content.width, content.height),
                         1.0, false, false);
        });
        DropUploadedPicture(fitted);
        // These stamps are what lets the next call recognise an unchanged box.
        fitted.contentRevision = revision;
        fitted.textureIdentity = revision;
        RecordBoxPicture(fitted, width, height);
    }
    // Without a transition fitted is the output itself, so the work is done.
    if (!state.transitioning)
    {
        return;
    }

    // DrawLumaComposite only looks the custom image up and throws if it is absent, so it has to be
    // loaded before the composite is encoded.
    if (transition.Kind == 8 && transition.LumaPattern == 100)
    {
        std::wstring lumaPath;
        Core::Text::TryUtf8ToWide(transition.LumaCustomImagePath, lumaPath);
        // Kept as an unowned entry: the luma composite finds its pattern by path alone.
        staticAssets_.Load(device, lumaPath, false, 0, L"",
                           source.name.empty() ? std::wstring(L"content-transition-luma") : source.name,
                           L"content-transition-luma");
    }
    // Looked up, not acquired: a lost snapshot raises an error here, where acquiring the key could
    // hand back an entry with no picture.
    const auto from = sourceTextures_.find(fromKey);
    if (from == sourceTextures_.end())
    {
        throw std::out_of_range("The outgoing picture of a content transition is missing.");
    }
    const GeneratedSources::ContentTransitionDrawPlan draw =
        GeneratedSources::BuildContentTransitionDrawPlan(transition, width, height, progress);
    const SourceTextureResource& outgoing = from->second;
    // The returns leave only this lambda, so encodeInto still submits the frame. The shader comes
    // first, then luma, then plain layers with an optional colour on top.
    encodeInto(output, [&](FrameEncoder& encoder) {
        if (draw.UsesShader)
        {
            DrawShaderTransitionComposite(encoder, outgoing, fitted, kFilterPassQuad, draw.ShaderTransition, width,
                                          height, 1.0);
            return;
        }
        if (draw.UsesLuma)
        {
            DrawLumaComposite(encoder, outgoing, fitted, kFilterPassQuad, draw.LumaTransition, 1.0);
            return;
        }
        for (const GeneratedSources::TransitionDrawLayer& layer : draw.Layers)
        {
            DrawResource(encoder, layer.Content == 1 ? fitted : outgoing, layer.Vertices, layer.Opacity, false, false);
        }
        if (draw.ColorOpacity > 0.0)
        {
            DrawColorQuad(encoder, draw.FadeColorArgb, static_cast<float>(draw.ColorOpacity), width, height,
                          kFilterPassQuad);
        }
    });
    DropUploadedPicture(output);
    // Mixes the progress, in millionths, into the stamp, so the output counts as changed although
    // the content's revision stands still. At progress 0.5 the revision is combined with 500000.
    const std::uint64_t frameRevision = revision ^ static_cast<std::uint64_t>(std::llround(progress * 1'000'000.0));
    output.contentRevision = frameRevision;
    output.textureIdentity = frameRevision;
    RecordBoxPicture(output, width, height);
}

} // namespace Orvex::Native::Graphics
