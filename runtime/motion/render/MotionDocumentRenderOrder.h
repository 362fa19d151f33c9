#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <string_view>
#include <unordered_map>
#include <vector>

// The drawing order of a motion template document's nodes, shared by the render walk
// and the designer canvas hit test so that both see the same stacking.
namespace Orvex::Native::Motion::Sources
{

// Children per parent id, keyed by views into the document's node ids (the empty id is
// the top level, which also takes every node whose parent id names no node); each list
// keeps document order, stable-sorted by ZIndex, then Id code unit by code unit.
using MotionDocumentChildrenByParent =
    std::unordered_map<std::wstring_view, std::vector<const MotionTemplateDocumentNodeRecord*>>;

MotionDocumentChildrenByParent BuildMotionDocumentChildrenByParent(const MotionTemplateDocumentSnapshot& document);

// Every element node reachable from the top level once, back-most first, a container's
// subtree in its place among its siblings. Visibility is not considered; a repeated id
// is taken at its first visit, and nodes on a parent cycle are never reached.
std::vector<const MotionTemplateDocumentNodeRecord*>
MotionDocumentNodesInDesignerRenderOrder(const MotionTemplateDocumentSnapshot& document);

} // namespace Orvex::Native::Motion::Sources
