/*
 * Checks on document records: whether a node's subtree holds a fixed subtitle element, and whether
 * an effect depends on a node from a set of deleted ids. Both only read their arguments and keep
 * no state between calls.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <unordered_set>

namespace Orvex::Native::Motion
{

bool MotionSubtreeContainsFixedSubtitleTemplateElement(const MotionTemplateDocumentSnapshot& document,
                                                       std::wstring_view nodeId)
{
    if (!MotionDocumentIsSubtitleTemplate(document) || nodeId.empty())
        return false;
    std::unordered_set<std::wstring_view> subtree{nodeId};
    // Nodes may be listed before their parents, so passes repeat until one adds nothing. With C
    // (under B) listed before B (under A), a start at A adds B in the first pass, C in the second,
    // and the third ends the loop.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
        {
            if (!node.ParentId.empty() && subtree.contains(node.ParentId) && subtree.insert(node.Id).second)
                grew = true;
        }
    }
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (subtree.contains(node.Id) && MotionNodeIsFixedSubtitleTemplateElement(document, node))
            return true;
    }
    return false;
}

bool EffectReferencesDeletedNode(const std::set<std::wstring, std::less<>>& deletedIds,
                                 const MotionTemplateDocumentEffectRecord& effect)
{
    if (deletedIds.contains(effect.NodeId))
        return true;
    // Beyond the owning node, these two kinds name another node in a property, trimmed here so
    // that padding cannot hide the match.
    const std::wstring kind = NormalizeEffectKindForDefaults(effect.Kind);
    if (kind == L"FitToText")
        return deletedIds.contains(
            TrimWhitespace(EffectTextOr(effect.Properties, MotionTemplateEffectPropertyKey::FitTarget, {})));
    if (kind == L"FollowTransform")
        return deletedIds.contains(TrimWhitespace(
            EffectTextOr(effect.Properties, MotionTemplateEffectPropertyKey::FollowTransformSource, {})));
    return false;
}

} // namespace Orvex::Native::Motion
