/*
 * Produces the filtered picture of a source and stores it in sourceTextures_ under an output key,
 * reusing the stored one while nothing it depends on has changed. ApplySourceFilterChain first
 * applies any face filters, then compares settings, revisions and frame number with those stored
 * on the output. If they differ, it either hands a picture with regions to a separate path or runs
 * the active filters in order, each reading the result of the one before. Inputs and pictures of
 * referenced sources are looked up in the same map, so they must be there before the chain runs.
 * The remaining methods look up such pictures, observe motion and render single effect passes for
 * the filters.
 */
#include "runtime/graphics/backend/FilterNodePasses.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/QuadEffectPlan.h"
#include "runtime/graphics/composition/SourceFilterGeometry.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;
namespace Filters = FilterComposition;

namespace
{

// The revision pair a chain output was made from: content revision, texture identity.
struct RevisionPair
{
    std::uint64_t content = 0;
    std::uint64_t texture = 0;
};

// Mixes in a way that depends on order, so the same references in another order give another
// value. A reference with revision 0 still changes the lane, because the constant is added.
// Unsigned wraparound is intended, and the result serves only to test for equality.
std::uint64_t FoldLane(std::uint64_t lane, std::uint64_t other) noexcept
{
    return lane ^ ((lane << 6) + (lane >> 2) + other + 0x9e3779b97f4a7c15ULL);
}

// Filters whose picture moves with the clock even when nothing else changes.
bool IsTimeDependent(const SceneRenderFilterNode& node)
{
    // A node listed here limits reuse to the frame in which the output was made. A moving filter
    // that neither this nor RequiresFrameEvaluation reports would stand still until its settings
    // or input changed. Composite blur counts only for one algorithm value or when pixelate
    // animation is on, so other blurs can be reused across frames.
    if (node.nodeKind == L"orvex_source_scroll" || node.nodeKind == L"orvex_recursion_effect" ||
        node.nodeKind == L"orvex_freeze_filter")
    {
        return true;
    }
    return node.nodeKind == L"orvex_composite_blur" &&
           (Filters::EnumParameter(node, L"blur_algorithm", 1) == 5 ||
            Filters::BooleanParameter(node, L"pixelate_animate", false));
}

// The size a chain is planned at: the first scene of the layout with an area, else the
// input's size.
void ChainSize(const SceneRenderState& state, const std::wstring& layoutId, const SourceTextureResource& working,
               std::uint32_t& width, std::uint32_t& height)
{
    // Scenes with a zero side are passed over, so a layout whose first scene has no size yet is
    // planned from a later one. The fallback is raised to at least 1 to keep zero sizes out of the
    // geometry plan.
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.layoutId == layoutId && scene.width != 0 && scene.height != 0)
        {
            width = scene.width;
            height = scene.height;
            return;
        }
    }
    width = std::max<std::uint32_t>(working.width, 1);
    height = std::max<std::uint32_t>(working.height, 1);
}

// The key of another source's picture as filters read it: a nested scene's under the
// layout, any other under its frame source id.
std::wstring SourcePictureKey(const SceneRenderSource& other, const std::wstring& layoutId)
{
    return other.referenceSceneId.empty() ? Composition::ResolveSceneItemFrameSourceId(&other, other.id, layoutId)
                                          : Composition::LayoutScopedTextureKey(layoutId, other.id);
}

} // namespace

// Returns a copy of the entry, so the caller does not depend on a reference into the map while
// later passes add to it. An empty id, an unknown source and a picture that is not ready all give
// nullopt, and the caller need not tell them apart.
std::optional<SourceTextureResource> MetalSceneRendererBackend::FindFilterSourceTexture(
    const SceneRenderState& state, const std::wstring& layoutId, const std::wstring& sourceId) const
{
    if (sourceId.empty())
    {
        return std::nullopt;
    }
    const SceneRenderSource* other = Composition::FindSource(state, sourceId);
    if (other == nullptr)
    {
        return std::nullopt;
    }
    const auto entry = sourceTextures_.find(SourcePictureKey(*other, layoutId));
    if (entry == sourceTextures_.end() || entry->second.empty || !entry->second.Texture())
    {
        return std::nullopt;
    }
    return entry->second;
}

SourceTextureResource MetalSceneRendererBackend::RenderEffectPass(
    FilterNodePasses& node, const SourceTextureResource& input, const std::wstring& key,
    const Filters::SourceFilterEffect& effect, const SourceTextureResource* firstAuxiliary,
    const SourceTextureResource* secondAuxiliary, std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
    bool useSamplingQuad)
{
    // The plan and context are copied, so the effect and input sizes of one pass do not leak into
    // the next pass of the same node.
    Filters::SourceFilterGeometryPlan plan = node.plan;
    plan.Effect = effect;
    Filters::QuadEffectBuildContext context = node.context;
    SetContextInput(context, input);
    if (firstAuxiliary != nullptr)
    {
        SetContextAuxiliary(context, *firstAuxiliary);
    }
    // A second auxiliary without a texture counts as absent, and its sizes go to the shader plan
    // as 0 rather than as stale values.
    const bool secondPresent = secondAuxiliary != nullptr && secondAuxiliary->Texture();
    context.FieldTextureBound = secondPresent;
    context.FieldWidth = secondPresent ? secondAuxiliary->width : 0;
    context.FieldHeight = secondPresent ? secondAuxiliary->height : 0;
    const Filters::QuadEffectShaderPlan shader = Filters::BuildQuadEffectShaderPlan(plan, context);
    // The sampling quad carries the source window of the plan in its texture coordinates. A pass
    // over a picture already cut to that window needs the full quad, or the crop would be applied
    // twice.
    return RenderFilterPass(node.device, node.frameTarget, input, key, kTexturedEffectPixelShader,
                            FilterBlockBytes(shader.Constants), 0, width, height,
                            useSamplingQuad ? node.samplingQuad : kFilterPassQuad, 3, nullptr, nullptr,
                            firstAuxiliary, secondAuxiliary, pixelFormat);
}

Filters::DynamicMotionFrame MetalSceneRendererBackend::ObserveDynamicMotion(const SceneRenderSource* source,
                                                                            const SourceTextureResource& picture,
                                                                            const SceneRenderState& state,
                                                                            const std::wstring& id) const
{
    const Filters::DynamicMotionContentFacts facts{picture.dynamicMotion.Content, picture.dynamicMotion.AlwaysActive,
                                                   picture.dynamicMotion.MotionEnabled};
    return Filters::ResolveDynamicMotionFrame(dynamicMotionTimelines_, source, picture.origin, picture.publicationId,
                                              facts, true, &state, state.frameTimeSeconds, id);
}

void MetalSceneRendererBackend::ApplySourceFilterChain(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                       const SceneRenderState& state,
                                                       const SceneRenderSource& source,
                                                       const std::wstring& layoutId, const std::wstring& inputKey,
                                                       const std::wstring& outputKey,
                                                       const std::wstring& ownerScope, const std::wstring& motionId)
{
    // Returning here leaves any earlier output under outputKey untouched, so a source whose input
    // drops out keeps its last filtered picture.
    const auto inputEntry = sourceTextures_.find(inputKey);
    if (inputEntry == sourceTextures_.end() || inputEntry->second.empty || !inputEntry->second.Texture())
    {
        return;
    }
    // Taken by value, because the passes below write to the same map and the chain must not depend
    // on an iterator into it.
    const SourceTextureResource input = inputEntry->second;

    // Only sources of type 0 can have face filters. They run before the reuse test, as their
    // result supplies the revisions compared there, so their cost is paid even when the stored
    // output is kept.
    const std::vector<SceneRenderFilterNode> faceFilters =
        source.sourceType == 0 ? ProviderVisualFilters::SelectedFaceFilters(source)
                               : std::vector<SceneRenderFilterNode>{};
    const SourceTextureResource working =
        faceFilters.empty()
            ? input
            : ApplyProviderVisualFilters(device, frameTarget, ownerScope, faceFilters, input, state, L"selected-media");
    const std::vector<const SceneRenderFilterNode*> ordered = Filters::OrderedActiveVisualFilters(source.filters);

    // With face filters present, the output is never reused in a later frame, whatever the other
    // nodes need.
    bool perFrame = !faceFilters.empty();
    bool timeDependent = false;
    for (const SceneRenderFilterNode* node : ordered)
    {
        perFrame = perFrame || ProviderVisualFilters::RequiresFrameEvaluation(*node);
        timeDependent = timeDependent || IsTimeDependent(*node);
    }

    RevisionPair revisions{working.contentRevision, working.textureIdentity};
    // The output also depends on pictures of other sources, such as masks, so their revisions are
    // folded into those of the input. A reference not found adds nothing; once its picture
    // appears, the folded values change and the chain runs again.
    for (const std::wstring& referencedId : Filters::ReferencedVisualSourceIds(source.filters))
    {
        const SceneRenderSource* referenced = Composition::FindSource(state, referencedId);
        if (referenced == nullptr)
        {
            continue;
        }
        std::wstring key = SourcePictureKey(*referenced, layoutId);
        // The mask lookup in the node loop picks its key by this same rule. The two must stay in
        // step, or a mask could change without the stored output being seen as out of date.
        if (Filters::HasActiveVisualFilters(referenced))
        {
            key = Filters::FilterInputTextureKey(key);
        }
        const auto entry = sourceTextures_.find(key);
        if (entry != sourceTextures_.end())
        {
            revisions.content = FoldLane(revisions.content, entry->second.contentRevision);
            revisions.texture = FoldLane(revisions.texture, entry->second.textureIdentity);
        }
    }

    std::uint32_t chainWidth = 1;
    std::uint32_t chainHeight = 1;
    ChainSize(state, layoutId, working, chainWidth, chainHeight);
    // Motion is observed on the input as it arrived, not on the face-filtered picture. It goes
    // into the identity as well as the plans, so a change of motion state can make the stored
    // output invalid.
    const Filters::DynamicMotionFrame motion = ObserveDynamicMotion(&source, input, state, motionId);
    const std::uint64_t identity =
        Filters::VisualFilterChainIdentity(source.filters, chainWidth, chainHeight, &state, motion);

    const auto stored = sourceTextures_.find(outputKey);
    const bool hasOutput = stored != sourceTextures_.end() && stored->second.Texture();
    // Chains without moving filters pass at once. Otherwise an output made in frame 120 fails this
    // in frame 121 and is rendered again, while a second call within frame 121 reuses it.
    const bool sameFrame =
        !(perFrame || timeDependent) || (hasOutput && stored->second.chainFrameNumber == state.frameNumber);
    FilterChainStatistics& stats = filterChainStatistics_;
    if (hasOutput && stored->second.chainIdentity == identity && stored->second.chainRevisions[0] == revisions.content &&
        stored->second.chainRevisions[1] == revisions.texture && sameFrame)
    {
        ++stats.reuses;
        return;
    }
    ++stats.evaluations;
    stats.inputPixelsEvaluated += static_cast<std::uint64_t>(working.width) * working.height;
    // The tests follow the order of the reuse condition, so each evaluation is counted under one
    // cause, the first that applies. The last branch is reached only when everything matches
    // except the frame number.
    if (!hasOutput)
    {
        ++stats.missingOutput;
    }
    else if (stored->second.chainIdentity != identity)
    {
        ++stats.changedSettings;
    }
    else if (stored->second.chainRevisions[0] != revisions.content)
    {
        ++stats.changedInput;
    }
    else if (stored->second.chainRevisions[1] != revisions.texture)
    {
        ++stats.changedTexture;
    }
    else
    {
        ++stats.timeDependent;
    }

    // This path returns before the output is stamped at the end of the method, so it is given the
    // identity and both revisions to work with.
    if (working.layout && !working.layout->regions.empty())
    {
        ApplyMultiRegionFilterPath(device, frameTarget, state, source, layoutId, outputKey, ownerScope, working,
                                   identity, revisions.content, revisions.texture);
        return;
    }

    SourceTextureResource current = working;
    for (std::size_t position = 0; position < ordered.size(); ++position)
    {
        const SceneRenderFilterNode& node = *ordered[position];
        // Tested against the current format rather than that of the input, because an earlier node
        // may have changed the transfer function or colour space.
        if (Filters::ShouldBypassChromaKey(node, current.format.transferFunction, current.format.colorSpace))
        {
            continue;
        }
        if (ProviderVisualFilters::IsExecutable(node))
        {
            current = ApplyProviderVisualFilters(device, frameTarget, ownerScope, {node}, current, state, layoutId);
            continue;
        }

        // A stand-alone source with just this node makes the plan cover one filter, measured from
        // the current size. If the previous node gave a picture 960 wide, this plan starts from
        // 960, not from the original width. The id and name are kept.
        SceneRenderSource oneNode;
        oneNode.id = source.id;
        oneNode.name = source.name;
        oneNode.filters.push_back(node);
        // The values follow the member order of FilterNodePasses. Braced initialisers are
        // evaluated from left to right, so the plan reads the size of current before the last
        // entry moves it away; moving it earlier would break the plan. The position in the pass
        // key separates nodes that share an id. From here until the end of the loop body, the
        // picture lives in passes.current.
        FilterNodePasses passes{device,
                                frameTarget,
                                state,
                                source,
                                node,
                                layoutId,
                                Filters::BuildSourceFilterGeometryPlan(&oneNode, current.width, current.height,
                                                                       chainWidth, chainHeight,
                                                                       state.frameTimeSeconds, motion),
                                {},
                                kFilterPassQuad,
                                FilterPassKey(outputKey, L"chain-" + std::to_wstring(position) + L"-" + node.id),
                                1,
                                1,
                                nullptr,
                                nullptr,
                                std::nullopt,
                                std::move(current)};
        const Filters::SourceFilterEffect& effect = passes.Effect();
        // The sides come from the finished plan, so they replace the placeholder values of 1 given
        // above. They must be set before the pass methods run.
        passes.width = Filters::FilteredTextureSide(passes.plan.OutputWidth);
        passes.height = Filters::FilteredTextureSide(passes.plan.OutputHeight);

        if (!effect.MaskFile.empty())
        {
            passes.maskAsset = staticAssets_.Load(device, effect.MaskFile, false, 0, source.id,
                                                  source.name.empty() ? L"source-filter-mask" : source.name, L"");
        }
        if (!effect.LutFile.empty())
        {
            passes.lutAsset = staticAssets_.Load(device, effect.LutFile, true, 0, source.id,
                                                 source.name.empty() ? L"source-filter-lut" : source.name, L"");
        }

        // The entry is copied only when it has a usable texture. Otherwise filterSource stays
        // unset, and the mask file, if one was loaded, is used instead.
        if (effect.AdvancedMaskEnabled && effect.AdvancedMaskType == 2 && !effect.MaskSourceId.empty())
        {
            if (const SceneRenderSource* masking = Composition::FindSource(state, effect.MaskSourceId))
            {
                std::wstring key = SourcePictureKey(*masking, layoutId);
                if (Filters::HasActiveVisualFilters(masking))
                {
                    key = Filters::FilterInputTextureKey(key);
                }
                const auto entry = sourceTextures_.find(key);
                if (entry != sourceTextures_.end() && !entry->second.empty && entry->second.Texture())
                {
                    passes.filterSource = entry->second;
                }
            }
        }

        Filters::QuadEffectBuildContext& context = passes.context;
        SetContextInput(context, passes.current);
        context.Opacity = static_cast<float>(effect.Opacity);
        context.SamplingMode = 1.0F;
        // A source picture takes precedence over a mask file, since there is one auxiliary slot to
        // describe. Only the source picture brings a premultiplied hint with it; for a file, the
        // context keeps its default.
        if (passes.filterSource)
        {
            context.AuxiliaryTextureBound = true;
            context.OutlineFillPremultiplied = passes.filterSource->blendHint;
            context.AuxiliaryWidth = passes.filterSource->width;
            context.AuxiliaryHeight = passes.filterSource->height;
        }
        else if (passes.maskAsset != nullptr && passes.maskAsset->texture && passes.maskAsset->texture->Texture())
        {
            context.AuxiliaryTextureBound = true;
            context.AuxiliaryWidth = passes.maskAsset->texture->Width();
            context.AuxiliaryHeight = passes.maskAsset->texture->Height();
        }
        // The lookup table has its own slot, so it can be bound together with either kind of mask.
        if (passes.lutAsset != nullptr && passes.lutAsset->texture && passes.lutAsset->texture->Texture())
        {
            context.LutTextureBound = true;
            context.LutWidth = passes.lutAsset->texture->Width();
            context.LutHeight = passes.lutAsset->texture->Height();
            context.LutSize = passes.lutAsset->texture->LutSize();
        }

        // Corners run left to right, first along the minimum v and then along the maximum. For a
        // window of 0.25 to 0.75 in u and 0 to 1 in v, they are (0.25, 0), (0.75, 0), (0.25, 1)
        // and (0.75, 1). Only the last two floats of each corner are replaced, so the positions
        // still fill the target.
        const float u0 = static_cast<float>(passes.plan.SourceUvMinX);
        const float v0 = static_cast<float>(passes.plan.SourceUvMinY);
        const float u1 = static_cast<float>(passes.plan.SourceUvMaxX);
        const float v1 = static_cast<float>(passes.plan.SourceUvMaxY);
        const float coordinates[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            passes.samplingQuad[corner * 4 + 2] = coordinates[corner * 2];
            passes.samplingQuad[corner * 4 + 3] = coordinates[corner * 2 + 1];
        }

        // One branch runs for each node, and the order settles which one when several are enabled:
        // with both composite blur and pixel art on, only the blur runs. Freeze is chosen by node
        // kind, the others by flags in the planned effect.
        if (effect.RecursionEnabled)
        {
            RunRecursionPass(passes);
        }
        else if (node.nodeKind == L"orvex_freeze_filter")
        {
            RunFreezePasses(passes);
        }
        else if (effect.CompositeBlurEnabled)
        {
            RunCompositeBlurPasses(passes);
        }
        else if (effect.PixelArtEnabled)
        {
            RunPixelArtPasses(passes);
        }
        else
        {
            RunEdgeAndEffectPasses(passes);
        }
        // Each branch hands its result on through passes.current, which becomes the input of the
        // next node. Without this move, current would stay in its moved-from state.
        current = std::move(passes.current);
    }

    // The assignment replaces the whole entry, including any chain values carried over from the
    // input, so the stamps must come after it. They are the values the next call compares. When no
    // node ran, the working picture itself is published under the output key.
    SourceTextureResource& output = AcquireResource(outputKey);
    output = current;
    output.chainIdentity = identity;
    output.chainRevisions[0] = revisions.content;
    output.chainRevisions[1] = revisions.texture;
    output.chainFrameNumber = state.frameNumber;
}

} // namespace Orvex::Native::Graphics
