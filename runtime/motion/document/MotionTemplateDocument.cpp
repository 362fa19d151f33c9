#include "runtime/motion/document/MotionTemplateDocument.h"

#include <charconv>
#include <cmath>
#include <set>

namespace Orvex::Native::Motion
{
namespace
{

// Walks ParentId links upward from `node`, each id once, and calls `visit` with every
// ancestor found; stops when visit returns true (the answer) or the walk ends.
template <typename Visit>
bool WalkAncestors(const MotionTemplateDocumentSnapshot& document, const MotionTemplateDocumentNodeRecord& node,
                   Visit visit)
{
    std::set<std::wstring_view> seen;
    std::wstring_view id = node.ParentId;
    while (!id.empty() && seen.insert(id).second)
    {
        const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document, id);
        if (parent == nullptr)
        {
            return false;
        }
        if (visit(*parent))
        {
            return true;
        }
        id = parent->ParentId;
    }
    return false;
}

} // namespace

bool MotionDocumentIsSubtitleTemplate(const MotionTemplateDocumentSnapshot& document)
{
    return document.SourceTemplateId == kSubtitleTemplateDocumentSourceTemplateId;
}

MotionResult SubtitleTemplateFixedStructureFailure()
{
    return MotionFailure(MotionErrorCode::InvalidArgument,
                         L"Subtitle Template Designer uses fixed native subtitle elements; structure edits are not "
                         L"allowed.");
}

std::wstring MotionTemplateInvariantNumber(double value)
{
    if (std::isnan(value))
    {
        return L"nan";
    }
    if (std::isinf(value))
    {
        return value < 0 ? L"-inf" : L"inf";
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    return std::wstring(buffer, written.ptr);
}

const MotionTemplateDocumentNodeRecord* FindDocumentNode(const MotionTemplateDocumentSnapshot& document,
                                                         std::wstring_view id)
{
    if (id.empty())
    {
        return nullptr;
    }
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Id == id)
        {
            return &node;
        }
    }
    return nullptr;
}

MotionTemplateDocumentNodeRecord* FindDocumentNode(MotionTemplateDocumentSnapshot& document, std::wstring_view id)
{
    return const_cast<MotionTemplateDocumentNodeRecord*>(
        FindDocumentNode(static_cast<const MotionTemplateDocumentSnapshot&>(document), id));
}

bool DesignerNodeVisibleInHierarchy(const MotionTemplateDocumentSnapshot& document,
                                    const MotionTemplateDocumentNodeRecord& node)
{
    if (!node.Visible)
    {
        return false;
    }
    return !WalkAncestors(document, node,
                          [](const MotionTemplateDocumentNodeRecord& parent) { return !parent.Visible; });
}

bool DesignerNodeLockedInHierarchy(const MotionTemplateDocumentSnapshot& document,
                                   const MotionTemplateDocumentNodeRecord& node)
{
    return node.Locked ||
           WalkAncestors(document, node, [](const MotionTemplateDocumentNodeRecord& parent) { return parent.Locked; });
}

bool DesignerNodeIsDescendantOf(const MotionTemplateDocumentSnapshot& document,
                                const MotionTemplateDocumentNodeRecord& node, std::wstring_view ancestorId)
{
    // The id is compared before it is looked up, so an ancestor id that names no node
    // still matches a node whose ParentId is that id.
    std::set<std::wstring_view> seen;
    std::wstring_view id = node.ParentId;
    while (!id.empty() && seen.insert(id).second)
    {
        if (id == ancestorId)
        {
            return true;
        }
        const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document, id);
        if (parent == nullptr)
        {
            return false;
        }
        id = parent->ParentId;
    }
    return false;
}

} // namespace Orvex::Native::Motion
