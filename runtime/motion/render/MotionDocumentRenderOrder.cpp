/*
 * Turns the document's flat node list into the order in which elements are rendered. Nodes are
 * first grouped by parent and sorted among their siblings; a depth-first walk from the top-level
 * group then collects the elements, with other nodes contributing only their children.
 */
#include "runtime/motion/render/MotionDocumentRenderOrder.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Motion::Sources
{

MotionDocumentChildrenByParent BuildMotionDocumentChildrenByParent(const MotionTemplateDocumentSnapshot& document)
{
    std::unordered_set<std::wstring_view> ids;
    ids.reserve(document.Nodes.size());
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        ids.insert(node.Id);
    }
    MotionDocumentChildrenByParent children;
    children.reserve(document.Nodes.size());
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        const bool parented = !node.ParentId.empty() && ids.contains(node.ParentId);
        // The empty key holds the top level. A node whose parent id matches no node lands there as
        // well, so it is still reached by the walk.
        children[parented ? std::wstring_view(node.ParentId) : std::wstring_view()].push_back(&node);
    }
    for (auto& [parent, list] : children)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const MotionTemplateDocumentNodeRecord* a, const MotionTemplateDocumentNodeRecord* b)
                         {
                             if (a->ZIndex != b->ZIndex)
                             {
                                 return a->ZIndex < b->ZIndex;
                             }
                             // Equal ZIndex falls back to the id, which makes the order
                             // independent of storage order; only nodes equal in both keep it,
                             // through the stable sort.
                             return a->Id < b->Id;
                         });
    }
    return children;
}

std::vector<const MotionTemplateDocumentNodeRecord*>
MotionDocumentNodesInDesignerRenderOrder(const MotionTemplateDocumentSnapshot& document)
{
    const MotionDocumentChildrenByParent children = BuildMotionDocumentChildrenByParent(document);
    std::unordered_set<std::wstring_view> visited;
    visited.reserve(document.Nodes.size());
    std::vector<const MotionTemplateDocumentNodeRecord*> order;
    // An explicit stack of (list, next position) keeps deep trees off the call stack.
    using List = std::vector<const MotionTemplateDocumentNodeRecord*>;
    std::vector<std::pair<const List*, std::size_t>> stack;
    if (const auto top = children.find(std::wstring_view()); top != children.end())
    {
        stack.emplace_back(&top->second, 0);
    }
    while (!stack.empty())
    {
        // These names refer into the stack's last entry. The push below may move the stack's
        // storage, so the position is advanced first and neither name is used after it.
        auto& [list, position] = stack.back();
        if (position >= list->size())
        {
            stack.pop_back();
            continue;
        }
        const MotionTemplateDocumentNodeRecord* node = (*list)[position++];
        // Each id is taken once, so a second node with the same id is dropped and no list can be
        // walked endlessly.
        if (node == nullptr || !visited.insert(node->Id).second)
        {
            continue;
        }
        if (node->Kind == MotionTemplateDocumentNodeKind::Element)
        {
            // Elements end a branch: nodes parented to an element are not visited.
            order.push_back(node);
            continue;
        }
        if (const auto nested = children.find(node->Id); nested != children.end())
        {
            stack.emplace_back(&nested->second, 0);
        }
    }
    return order;
}

} // namespace Orvex::Native::Motion::Sources
