#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Motion::Sources
{

// The lookups one render build answers many times, made once per build over a document
// that outlives the index: the first node of each id, each node's enabled effects in
// render order, its first enabled follow-transform effect, and the animations of each
// target in stored order. Nothing of it is kept between frames.
class MotionDocumentRenderIndex
{
public:
    explicit MotionDocumentRenderIndex(const MotionTemplateDocumentSnapshot& document);

    const MotionTemplateDocumentSnapshot& Document() const { return document_; }
    // The first node whose Id equals `id` exactly; null when none.
    const MotionTemplateDocumentNodeRecord* FindNode(std::wstring_view id) const;
    // The node's enabled effects ordered as EffectsForNode orders them.
    const MotionEffectList& EffectsFor(std::wstring_view nodeId) const;
    // The first enabled "follow transform" effect of the node in document order.
    const MotionTemplateDocumentEffectRecord* FollowTransformEffectFor(std::wstring_view nodeId) const;
    // The animations whose TargetNodeId equals the id exactly, in stored order.
    const std::vector<const MotionTemplateDocumentAnimationRecord*>& AnimationsFor(std::wstring_view nodeId) const;

private:
    const MotionTemplateDocumentSnapshot& document_;
    std::unordered_map<std::wstring_view, const MotionTemplateDocumentNodeRecord*> nodes_;
    std::unordered_map<std::wstring_view, MotionEffectList> effects_;
    std::unordered_map<std::wstring_view, const MotionTemplateDocumentEffectRecord*> followTransforms_;
    std::unordered_map<std::wstring_view, std::vector<const MotionTemplateDocumentAnimationRecord*>> animations_;
};

} // namespace Orvex::Native::Motion::Sources
