/*
 * Fills hash maps in one pass each over the document's nodes, effects and animations, which the
 * lookup methods then only read. Keys are views of the document's id strings and values point at
 * its records, so the document must neither change nor go away while the index is in use.
 */
#include "runtime/motion/render/MotionDocumentRenderIndex.h"

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

// Shared empty lists let the lookups return a reference even for an id without entries.
const MotionEffectList kNoEffects;
const std::vector<const MotionTemplateDocumentAnimationRecord*> kNoAnimations;

bool IsFollowTransformKind(std::wstring_view kind)
{
    return RenderTrimLowerIs(kind, L"followtransform"sv) || RenderTrimLowerIs(kind, L"follow transform"sv);
}

} // namespace

MotionDocumentRenderIndex::MotionDocumentRenderIndex(const MotionTemplateDocumentSnapshot& document)
    : document_(document)
{
    nodes_.reserve(document.Nodes.size());
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        // try_emplace leaves an existing entry alone, so a repeated id keeps its first node.
        nodes_.try_emplace(node.Id, &node);
    }
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (!effect.Enabled)
        {
            continue;
        }
        effects_[effect.NodeId].push_back(&effect);
        if (IsFollowTransformKind(effect.Kind))
        {
            // Recorded while walking the document, before the sort below, so first means document
            // order and not render order.
            followTransforms_.try_emplace(effect.NodeId, &effect);
        }
    }
    for (auto& [nodeId, effects] : effects_)
    {
        // Sorting once here lets EffectsFor hand out the finished list without copying.
        SortEffectsForNode(effects);
    }
    for (const MotionTemplateDocumentAnimationRecord& animation : document.Animations)
    {
        animations_[animation.TargetNodeId].push_back(&animation);
    }
}

const MotionTemplateDocumentNodeRecord* MotionDocumentRenderIndex::FindNode(std::wstring_view id) const
{
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second;
}

const MotionEffectList& MotionDocumentRenderIndex::EffectsFor(std::wstring_view nodeId) const
{
    const auto found = effects_.find(nodeId);
    return found == effects_.end() ? kNoEffects : found->second;
}

const MotionTemplateDocumentEffectRecord*
MotionDocumentRenderIndex::FollowTransformEffectFor(std::wstring_view nodeId) const
{
    const auto found = followTransforms_.find(nodeId);
    return found == followTransforms_.end() ? nullptr : found->second;
}

const std::vector<const MotionTemplateDocumentAnimationRecord*>&
MotionDocumentRenderIndex::AnimationsFor(std::wstring_view nodeId) const
{
    const auto found = animations_.find(nodeId);
    return found == animations_.end() ? kNoAnimations : found->second;
}

} // namespace Orvex::Native::Motion::Sources
