/*
 * Applies designer commands to the node tree of a motion document: lock and visibility flags,
 * selection, names, alignment and grouping. A command takes sessionMutex_, finds its nodes and
 * finishes its checks before it writes, so one that is turned down leaves the nodes as they were.
 * Edits end in CommitStructureEditLocked, while a pure selection change raises the revision
 * itself. Commands that move nodes between parents also call NormalizeSiblingOrder, because ZIndex
 * is counted separately under each parent.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Does not touch document_.LastResult, so a refused command leaves the previously stored result in
// place.
MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

// Holds copies instead of node pointers, because GroupDocumentNodes appends the new group to
// document_.Nodes and that can move the existing records.
struct GroupCandidate
{
    std::wstring Id;
    std::uint32_t ZIndex = 0;
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
};

} // namespace

// A blank id means the current primary selection. The result may be null, which callers must test,
// and it should not be held across an insert into or erase from document_.Nodes.
MotionTemplateDocumentNodeRecord* MotionSession::ResolveTargetNodeLocked(const std::wstring& id)
{
    const std::wstring trimmed = TrimWhitespace(id);
    return FindDocumentNode(document_, trimmed.empty() ? document_.SelectedNodeId : trimmed);
}

// The caller must already hold sessionMutex_ and have finished its edit. The returned value is
// read from document_.LastResult after MarkDocumentChanged has run.
MotionResult MotionSession::CommitStructureEditLocked()
{
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

// There is no DesignerNodeLockedInHierarchy check here, so a locked node can still be unlocked.
MotionResult MotionSession::ToggleDocumentNodeLock(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node = ResolveTargetNodeLocked(id);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.68dd70d25ad4");
    node->Locked = !node->Locked;
    return CommitStructureEditLocked();
}

// Flips the flag of this one node. Flags of its children are not rewritten.
MotionResult MotionSession::ToggleDocumentNodeVisibility(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node = ResolveTargetNodeLocked(id);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.38f7e86affda");
    node->Visible = !node->Visible;
    return CommitStructureEditLocked();
}

// Works as all or nothing: the first loop looks up every id before the second writes, so one
// unknown id leaves all flags unchanged. The visibility argument picks both the field to write and
// the message keys.
MotionResult MotionSession::SetDocumentNodesFlag(const std::wstring& idList, bool value, bool visibility)
{
    std::lock_guard lock(sessionMutex_);
    const std::vector<std::wstring> ids = ParseMotionDocumentNodeIdList(idList);
    if (ids.empty())
        return Refusal(visibility ? L"native.02b4a17de96740e7" : L"native.d4347f49bc4bd807");
    for (const std::wstring& id : ids)
    {
        if (FindDocumentNode(document_, id) == nullptr)
            return Refusal(visibility ? L"native.21eb8fdc85a7e564" : L"native.81ef5475e9c52610");
    }
    // The lookups cannot return null here, since the loop above found these ids and the lock has
    // been held since. The conditional yields the field itself, so the assignment writes into the
    // node.
    for (const std::wstring& id : ids)
        (visibility ? FindDocumentNode(document_, id)->Visible : FindDocumentNode(document_, id)->Locked) = value;
    // The edited nodes become the selection, with the first listed id as primary.
    SetDocumentSelection(ids.front(), ids);
    return CommitStructureEditLocked();
}

MotionResult MotionSession::SetDocumentNodesVisibility(const std::wstring& idList, bool visible)
{
    return SetDocumentNodesFlag(idList, visible, true);
}

MotionResult MotionSession::SetDocumentNodesLock(const std::wstring& idList, bool locked)
{
    return SetDocumentNodesFlag(idList, locked, false);
}

// With both arguments blank the selection is cleared. With a blank primary the first listed id
// takes its place. Unknown ids are refused here because SetDocumentSelection would silently drop
// them.
MotionResult MotionSession::SelectDocumentNode(const std::wstring& primaryId, const std::wstring& idList)
{
    std::lock_guard lock(sessionMutex_);
    std::wstring primary = TrimWhitespace(primaryId);
    const std::vector<std::wstring> ids = ParseMotionDocumentNodeIdList(idList);
    if (primary.empty() && ids.empty())
    {
        SetDocumentSelection(L"", {});
    }
    else
    {
        if (primary.empty())
            primary = ids.front();
        if (FindDocumentNode(document_, primary) == nullptr)
            return Refusal(L"native.MotionSession.5b4a4de683d8");
        for (const std::wstring& id : ids)
        {
            if (FindDocumentNode(document_, id) == nullptr)
                return Refusal(L"native.e7067d030247551a");
        }
        SetDocumentSelection(primary, ids);
    }
    // Selecting does not go through CommitStructureEditLocked, so the revision and the last result
    // are updated by hand.
    ++document_.Revision;
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

// The name is stored trimmed and must not be blank. Duplicate names are accepted, as no uniqueness
// test is made.
MotionResult MotionSession::RenameDocumentNode(const std::wstring& id, const std::wstring& name)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node = ResolveTargetNodeLocked(id);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.04ba4946e90e");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (!TrimWhitespace(id).empty() && DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.RenameDocumentNode");
    std::wstring trimmed = TrimWhitespace(name);
    if (trimmed.empty())
        return Refusal(L"native.3e594ff5672bb0a8");
    node->Name = std::move(trimmed);
    return CommitStructureEditLocked();
}

// Moves the node along one axis inside its parent's box, or inside the canvas when it has no
// parent. The other coordinate keeps its value.
MotionResult MotionSession::AlignDocumentNode(const std::wstring& id, MotionTemplateDocumentCommandKind mode)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node = ResolveTargetNodeLocked(id);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.5470ff472077");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.534f935207e0");
    if (mode < 21 || mode > 26)
        return Refusal(L"native.9d354c74b760af23");
    const double canvasWidth = document_.Width;
    const double canvasHeight = document_.Height;
    double left = 0.0;
    double top = 0.0;
    double W = canvasWidth;
    double H = canvasHeight;
    if (const MotionTemplateDocumentNodeRecord* parent =
            node->ParentId.empty() ? nullptr : FindDocumentNode(document_, node->ParentId))
    {
        // Child coordinates are canvas coordinates, not offsets from the parent, so the parent's
        // origin has to be added to the result. A parent without a positive size borrows the
        // canvas size.
        left = parent->X;
        top = parent->Y;
        W = parent->Width > 0.0 ? parent->Width : canvasWidth;
        H = parent->Height > 0.0 ? parent->Height : canvasHeight;
    }
    const bool layer = node->Kind == MotionTemplateDocumentNodeKind::Layer;
    // Stands in when the node has no positive height. In a box 1080 high it gives max(270, 90) =
    // 270; in one 60 high the 90 minimum is cut back to 60.
    const double defaultHeight = layer ? canvasHeight : std::min(std::max(H * 0.25, 90.0), H);
    double w = 0.0;
    double h = 0.0;
    if (node->Width > 0.0)
    {
        w = node->Width;
        h = node->Height > 0.0 ? node->Height : defaultHeight;
    }
    else
    {
        w = layer ? canvasWidth : std::min(std::max(W / 3.0, 160.0), W);
        h = node->Height > 0.0 ? node->Height : defaultHeight;
    }
    double x = node->X;
    double y = node->Y;
    switch (mode)
    {
    case 21:
        x = left;
        break;
    case 22:
        // The clamp to zero pins a node wider than its box to the left edge instead of pushing it
        // out past it. With left 0, W 1920 and w 640, x becomes 1280.
        x = left + std::max(W - w, 0.0);
        break;
    case 23:
        y = top;
        break;
    case 24:
        y = top + std::max(H - h, 0.0);
        break;
    case 25:
        x = left + std::max((W - w) * 0.5, 0.0);
        break;
    default:
        y = top + std::max((H - h) * 0.5, 0.0);
        break;
    }
    // The size is written too, so a node that had no width or height leaves with the default used
    // for the calculation.
    ApplyDesignerGeometryToNode(*node, x, y, w, h);
    return CommitStructureEditLocked();
}

// Wraps elements that share one parent in a new group under that parent. Groups and layers are
// refused as members, as is anything locked through its hierarchy.
MotionResult MotionSession::GroupDocumentNodes(const std::wstring& name, const std::wstring& idList)
{
    std::lock_guard lock(sessionMutex_);
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    const std::vector<std::wstring> ids = ParseMotionDocumentNodeIdList(idList);
    if (ids.empty())
        return Refusal(L"native.ae2f9ec9721ed953");
    std::vector<GroupCandidate> candidates;
    std::wstring parentId;
    for (const std::wstring& id : ids)
    {
        const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, id);
        if (node == nullptr)
            return Refusal(L"native.f4ef8b760ce758d5");
        if (node->Kind != MotionTemplateDocumentNodeKind::Element)
            return Refusal(L"native.f945ad50940ffa49");
        if (DesignerNodeLockedInHierarchy(document_, *node))
            return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.GroupDocumentNodes");
        // The empty candidate list marks the first id. An empty parentId could not serve as that
        // mark, because nodes without a parent have one too.
        if (candidates.empty())
            parentId = node->ParentId;
        else if (node->ParentId != parentId)
            return Refusal(L"native.8ec514fd59d9bf9a");
        candidates.push_back({node->Id, node->ZIndex, node->X, node->Y, node->Width, node->Height});
    }
    // Children are renumbered by their place in this list, so sorting by ZIndex keeps their
    // stacking. Equal values stay in the order of the id list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const GroupCandidate& a, const GroupCandidate& b) { return a.ZIndex < b.ZIndex; });
    // Grows a box around all members. Nodes at x 100 with width 200 and x 250 with width 100 give
    // left 100, right 350 and a group width of 250.
    double left = candidates.front().X;
    double top = candidates.front().Y;
    double right = candidates.front().X + candidates.front().Width;
    double bottom = candidates.front().Y + candidates.front().Height;
    std::uint32_t topmost = 0;
    for (const GroupCandidate& candidate : candidates)
    {
        left = std::min(left, candidate.X);
        top = std::min(top, candidate.Y);
        right = std::max(right, candidate.X + candidate.Width);
        bottom = std::max(bottom, candidate.Y + candidate.Height);
        topmost = std::max(topmost, candidate.ZIndex);
    }
    std::wstring groupName = TrimWhitespace(name);
    if (groupName.empty())
        groupName = L"Group";
    // AddDocumentNode picks a default place, size and ZIndex, all overwritten below with values
    // taken from the members.
    MotionTemplateDocumentNodeRecord& group =
        AddDocumentNode(MotionTemplateDocumentNodeKind::Group, std::move(groupName), parentId, {});
    group.X = left;
    group.Y = top;
    group.Width = std::max(right - left, 1.0);
    group.Height = std::max(bottom - top, 1.0);
    // The group takes the level of its highest member. From siblings A0, B1, C2, D3, grouping A
    // and C gives B1, group 2, D3, which is later normalized to 0, 1, 2.
    group.ZIndex = topmost;
    const std::wstring groupId = group.Id;
    for (std::size_t index = 0; index < candidates.size(); ++index)
    {
        MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, candidates[index].Id);
        node->ParentId = groupId;
        node->ZIndex = static_cast<std::uint32_t>(index);
    }
    // Both levels need renumbering: the old parent lost members and gained the group, and the
    // group received new children.
    NormalizeSiblingOrder(parentId);
    NormalizeSiblingOrder(groupId);
    SetDocumentSelection(groupId, {});
    return CommitStructureEditLocked();
}

// Moves the node up one level, to the parent of its group. X and Y need no conversion, and the
// group stays even if this was its last child.
MotionResult MotionSession::RemoveDocumentNodeFromGroup(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node = ResolveTargetNodeLocked(id);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.e0ee18c3754f");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.c94795ecaba0");
    const MotionTemplateDocumentNodeRecord* group =
        node->ParentId.empty() ? nullptr : FindDocumentNode(document_, node->ParentId);
    if (group == nullptr || group->Kind != MotionTemplateDocumentNodeKind::Group)
        return Refusal(L"native.769d3a9d23e3864e");
    const std::wstring groupId = group->Id;
    const std::wstring outerParent = group->ParentId;
    bool any = false;
    std::uint32_t highest = 0;
    // The group itself is one of these siblings, so the node always lands above it. With outer
    // values 0, 1 and 2 the node gets 3.
    for (const MotionTemplateDocumentNodeRecord& other : document_.Nodes)
    {
        if (other.ParentId != outerParent)
            continue;
        highest = any ? std::max(highest, other.ZIndex) : other.ZIndex;
        any = true;
    }
    node->ZIndex = any ? highest + 1 : 0;
    node->ParentId = outerParent;
    NormalizeSiblingOrder(groupId);
    NormalizeSiblingOrder(outerParent);
    return CommitStructureEditLocked();
}

// Hands the children to the group's own parent, then deletes the group together with the effects
// and animations that refer to it.
MotionResult MotionSession::UngroupDocumentNode(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* group = ResolveTargetNodeLocked(id);
    if (group == nullptr)
        return Refusal(L"native.MotionSession.30a416fd24be");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (group->Kind != MotionTemplateDocumentNodeKind::Group)
        return Refusal(L"native.cf53d93963eceaf7");
    if (DesignerNodeLockedInHierarchy(document_, *group))
        return Refusal(L"native.78bf6f13c34de2cb");
    // These must be copies, since the loop compares against them while reparenting and the erase
    // below destroys the group record.
    const std::wstring groupId = group->Id;
    const std::wstring outerParent = group->ParentId;
    // Starts above every remaining sibling and no lower than the group's own level. With the group
    // at 1 and siblings at 0 and 2, children are numbered from 3.
    std::uint32_t next = group->ZIndex;
    for (const MotionTemplateDocumentNodeRecord& other : document_.Nodes)
    {
        if (other.ParentId == outerParent && other.Id != groupId)
            next = std::max(next, other.ZIndex + 1);
    }
    std::vector<std::wstring> children;
    for (MotionTemplateDocumentNodeRecord& child : document_.Nodes)
    {
        if (child.ParentId != groupId)
            continue;
        child.ParentId = outerParent;
        child.ZIndex = next++;
        children.push_back(child.Id);
    }
    std::erase_if(document_.Nodes, [&](const MotionTemplateDocumentNodeRecord& node) { return node.Id == groupId; });
    std::erase_if(document_.Effects,
                  [&](const MotionTemplateDocumentEffectRecord& effect) { return effect.NodeId == groupId; });
    std::erase_if(document_.Animations, [&](const MotionTemplateDocumentAnimationRecord& animation)
                  { return animation.TargetNodeId == groupId; });
    // The former children become the selection; an empty group leaves nothing selected.
    SetDocumentSelection(children.empty() ? std::wstring() : children.front(), children);
    NormalizeSiblingOrder(outerParent);
    return CommitStructureEditLocked();
}

} // namespace Orvex::Native::Motion
