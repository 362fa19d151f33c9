/*
 * Edits the structure of the document's node tree: it duplicates and deletes subtrees, changes the
 * order of siblings and moves nodes to another parent. Nodes sit in one flat list, tied together
 * by ParentId, and ZIndex gives the order among siblings, lowest at the back. The edits hold
 * sessionMutex_, make their refusal checks before they change the tree, then update nodes,
 * selection and order and finish through CommitStructureEditLocked. Duplication also fills a map
 * from source ids to copy ids, which is later used to carry effects and animations over to the
 * copies.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Only builds the result. document_.LastResult stays as it was unless the caller stores the
// refusal there, as DeleteDocumentNodes does for the last layer.
MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

using IdMap = std::vector<std::pair<std::wstring, std::wstring>>;

// The children of one parent, lowest first; equal keys keep list order.
std::vector<MotionTemplateDocumentNodeRecord*> SortedChildren(MotionTemplateDocumentSnapshot& document,
                                                              const std::wstring& parentId)
{
    // The pointers lead into document.Nodes, so they are valid only until a node is added or
    // removed. An empty parent id collects the top-level nodes.
    std::vector<MotionTemplateDocumentNodeRecord*> children;
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.ParentId == parentId)
            children.push_back(&node);
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const auto* left, const auto* right) { return left->ZIndex < right->ZIndex; });
    return children;
}

// Gives the nodes the values 0, 1, 2 and so on in list order, which removes gaps and ties: 3, 7, 7
// becomes 0, 1, 2.
void Renumber(const std::vector<MotionTemplateDocumentNodeRecord*>& nodes)
{
    for (std::size_t index = 0; index < nodes.size(); ++index)
        nodes[index]->ZIndex = static_cast<std::uint32_t>(index);
}

// Rewrites a Fit To Text target or Follow Transform source that names a copied node.
void RetargetCopiedReference(MotionTemplateDocumentEffectRecord& effect, const IdMap& map)
{
    const std::wstring kind = NormalizeEffectKindForDefaults(effect.Kind);
    MotionTemplateEffectPropertyKey key = MotionTemplateEffectPropertyKey::None;
    if (kind == L"FitToText")
        key = MotionTemplateEffectPropertyKey::FitTarget;
    else if (kind == L"FollowTransform")
        key = MotionTemplateEffectPropertyKey::FollowTransformSource;
    else
        return;
    // A reference to a node outside the copied subtree isn't in the map and keeps pointing at the
    // original. If a text and the shape fitted to it are copied together, the new shape follows
    // the new text.
    if (const std::wstring* copy = FindDuplicatedNodeId(map, TrimWhitespace(EffectTextOr(effect.Properties, key, {}))))
        UpsertEffectProperty(effect.Properties, MotionTemplateEffectPropertyRecord{key, *copy});
}

} // namespace

// Returns null when the node has not been copied. The pointer leads into the map and is lost once
// the map grows.
const std::wstring* FindDuplicatedNodeId(const IdMap& idMap, std::wstring_view sourceId)
{
    for (const auto& [source, copy] : idMap)
    {
        if (source == sourceId)
            return &copy;
    }
    return nullptr;
}

// Copies the root, then sweeps the list until a sweep adds nothing, since a child may be listed
// before its parent. With C under B under A, listed as C, B, A, the first sweep copies B, the
// second C, and the third ends the loop. The nodes argument must not be document_.Nodes itself,
// because that list grows during the sweeps.
std::wstring MotionSession::DuplicateDocumentSubtree(const std::vector<MotionTemplateDocumentNodeRecord>& nodes,
                                                     const MotionTemplateDocumentNodeRecord& root,
                                                     const std::wstring& parentId, IdMap& idMap)
{
    const std::wstring rootId = DuplicateSingleDocumentNode(root, parentId, true, idMap);
    for (bool copied = true; copied;)
    {
        copied = false;
        for (const MotionTemplateDocumentNodeRecord& node : nodes)
        {
            // A top-level node has no parent to look up, and a node already in the map is passed
            // over. The second test keeps the root and earlier copies from being copied again and
            // lets the loop end.
            const std::wstring* parent = node.ParentId.empty() ? nullptr : FindDuplicatedNodeId(idMap, node.ParentId);
            if (parent == nullptr || FindDuplicatedNodeId(idMap, node.Id) != nullptr)
                continue;
            // The map grows below, so the parent id is copied first.
            DuplicateSingleDocumentNode(node, std::wstring(*parent), false, idMap);
            copied = true;
        }
    }
    return rootId;
}

// Makes one node and records it in the map; effects and animations are left to
// DuplicateDocumentNode. Only the root of a copied subtree gets the name suffix and the offset.
std::wstring MotionSession::DuplicateSingleDocumentNode(const MotionTemplateDocumentNodeRecord& sourceNode,
                                                        const std::wstring& parentId, bool root, IdMap& idMap)
{
    // The source may live in the node list that the add below grows.
    const MotionTemplateDocumentNodeRecord source = sourceNode;
    MotionTemplateDocumentNodeRecord& added =
        AddDocumentNode(source.Kind, root ? source.Name + L" Copy" : source.Name, parentId, source.ElementKind);
    const std::wstring id = added.Id;
    // Removes whatever effects the add attached to the new node, so the copy ends up with just
    // those carried over from its source.
    std::erase_if(document_.Effects,
                  [&](const MotionTemplateDocumentEffectRecord& effect) { return effect.NodeId == id; });
    added.Visible = source.Visible;
    added.Locked = source.Locked;
    // The copy shares the source's data field instead of getting its own. DeleteDocumentNodes
    // therefore looks for other users before it hides a field.
    added.DataFieldId = source.DataFieldId;
    added.Properties = source.Properties;
    // The root moves by 24 on both axes, so a node at 100, 50 is copied to 124, 74. Descendants
    // keep the source's coordinates.
    const double offset = root ? 24.0 : 0.0;
    ApplyDesignerGeometryToNode(added, source.X + offset, source.Y + offset, source.Width, source.Height);
    ApplyDesignerRotationToNode(added, source.RotationDegrees);
    // Recorded only now, so a parent is in the map before its children are looked at.
    idMap.emplace_back(source.Id, id);
    return id;
}

// An empty list means the current selection. With an explicit list, locked nodes refuse the
// deletion and the surviving part of the selection is kept.
MotionResult MotionSession::DeleteDocumentNodes(const std::wstring& idList)
{
    std::lock_guard lock(sessionMutex_);
    const bool explicitList = !idList.empty();
    std::vector<std::wstring> requested;
    if (explicitList)
        requested = ParseMotionDocumentNodeIdList(idList);
    else
    {
        // The single selected id stands in when the list of selected ids is empty.
        const std::vector<std::wstring> selected =
            document_.SelectedNodeIds.empty() && !document_.SelectedNodeId.empty()
                ? std::vector<std::wstring>{document_.SelectedNodeId}
                : document_.SelectedNodeIds;
        for (const std::wstring& id : selected)
        {
            std::wstring trimmed = TrimWhitespace(id);
            // Drops blanks and repeats but keeps the order, because the first id decides which
            // parent is selected afterwards.
            if (!trimmed.empty() && std::find(requested.begin(), requested.end(), trimmed) == requested.end())
                requested.push_back(std::move(trimmed));
        }
    }
    if (requested.empty())
        return Refusal(L"native.32f6c1827316dd4e");

    std::wstring fallbackParent;
    std::set<std::wstring> affectedParents;
    // All ids are checked before anything is removed, so one unknown id refuses the whole request
    // and leaves the document as it was.
    for (const std::wstring& id : requested)
    {
        const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, id);
        if (node == nullptr)
            return Refusal(L"native.65017ce052321ced");
        if (MotionSubtreeContainsFixedSubtitleTemplateElement(document_, id))
            return SubtitleTemplateFixedStructureFailure();
        if (explicitList && DesignerNodeLockedInHierarchy(document_, *node))
            return Refusal(L"native.MotionSession.1dccf3786be5");
        // Compares addresses, which works because id is a reference to the list's own element; it
        // is true only for the first entry.
        if (&id == &requested.front())
            fallbackParent = node->ParentId;
        affectedParents.insert(node->ParentId);
    }

    std::set<std::wstring, std::less<>> deleted(requested.begin(), requested.end());
    // Adds the children of nodes already marked until a pass finds no more, since a child can come
    // before its parent in the list. insert reports true only for a new id, so the loop ends.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
        {
            if (!node.ParentId.empty() && deleted.contains(node.ParentId) && deleted.insert(node.Id).second)
            {
                affectedParents.insert(node.ParentId);
                grew = true;
            }
        }
    }
    // The check above looked at the requested ids; this one covers the descendants that the loop
    // has added.
    if (explicitList && std::any_of(document_.Nodes.begin(), document_.Nodes.end(),
                                    [&](const auto& node) { return node.Locked && deleted.contains(node.Id); }))
        return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.DeleteDocumentNodes");
    // At least one layer has to survive. The fallback selection further down relies on this to
    // find a node.
    if (std::none_of(document_.Nodes.begin(), document_.Nodes.end(),
                     [&](const auto& node)
                     { return node.Kind == MotionTemplateDocumentNodeKind::Layer && !deleted.contains(node.Id); }))
    {
        document_.LastResult = Refusal(L"native.16e2049b6528f4c6");
        return document_.LastResult;
    }

    // A deleted element's data field stays; it is exposed only while a node still uses it.
    std::set<std::wstring> visitedFields;
    // Runs before the nodes are erased, because it needs the field ids of those about to go. Each
    // field is handled once, even if several deleted nodes share it.
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (!deleted.contains(node.Id) || node.DataFieldId.empty() || !visitedFields.insert(node.DataFieldId).second)
            continue;
        MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(node.DataFieldId);
        if (field == nullptr)
            continue;
        // The first surviving node that uses the field gives it its source name. Without one, the
        // field is no longer exposed.
        const auto user = std::find_if(
            document_.Nodes.begin(), document_.Nodes.end(),
            [&](const auto& other) { return !deleted.contains(other.Id) && other.DataFieldId == node.DataFieldId; });
        if (user != document_.Nodes.end())
        {
            field->Exposed = true;
            field->SourceName = user->Name.empty() ? std::wstring(L"Selected Element") : user->Name;
        }
        else
        {
            field->Exposed = false;
            field->SourceName = L"Runtime";
        }
    }

    std::erase_if(document_.Nodes, [&](const auto& node) { return deleted.contains(node.Id); });
    std::erase_if(document_.Effects, [&](const auto& effect) { return EffectReferencesDeletedNode(deleted, effect); });
    std::erase_if(document_.Animations,
                  [&](const auto& animation) { return deleted.contains(animation.TargetNodeId); });

    std::wstring fallback;
    // Prefers the parent of the first requested node. If that is gone too, or the node was at the
    // top level, the first remaining layer is taken.
    if (FindDocumentNode(document_, fallbackParent) != nullptr)
        fallback = fallbackParent;
    else
    {
        const auto layer =
            std::find_if(document_.Nodes.begin(), document_.Nodes.end(),
                         [](const auto& node) { return node.Kind == MotionTemplateDocumentNodeKind::Layer; });
        if (layer != document_.Nodes.end())
            fallback = layer->Id;
    }
    if (explicitList)
    {
        std::vector<std::wstring> remaining;
        for (const std::wstring& id : document_.SelectedNodeIds)
        {
            if (!deleted.contains(id))
                remaining.push_back(id);
        }
        // The primary selection stays if it survived; otherwise the first surviving selected node
        // takes over, and only then the fallback.
        std::wstring primary;
        if (!document_.SelectedNodeId.empty() && !deleted.contains(document_.SelectedNodeId))
            primary = document_.SelectedNodeId;
        else if (!remaining.empty())
            primary = remaining.front();
        else
            primary = fallback;
        SetDocumentSelection(primary, remaining);
    }
    else
    {
        SetDocumentSelection(fallback, {});
    }
    // A parent in this set may itself have been deleted; then all its children went with it and
    // there is nothing left to order.
    for (const std::wstring& parent : affectedParents)
        NormalizeSiblingOrder(parent);
    return CommitStructureEditLocked();
}

// Copies a node with its subtree, effects and animations, puts the copy under the same parent and
// selects it. The lock check applies when an id is given, not when the id is blank.
MotionResult MotionSession::DuplicateDocumentNode(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring trimmed = TrimWhitespace(id);
    const MotionTemplateDocumentNodeRecord* target = ResolveTargetNodeLocked(id);
    if (target == nullptr)
        return Refusal(L"native.MotionSession.166c331d44b3");
    if (MotionSubtreeContainsFixedSubtitleTemplateElement(document_, target->Id))
        return SubtitleTemplateFixedStructureFailure();
    if (!trimmed.empty() && DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.DuplicateDocumentNode");

    // Loops walk these copies, so nothing made here is copied again.
    const std::vector<MotionTemplateDocumentNodeRecord> nodes = document_.Nodes;
    const std::vector<MotionTemplateDocumentEffectRecord> effects = document_.Effects;
    const std::vector<MotionTemplateDocumentAnimationRecord> animations = document_.Animations;
    // Copied because target points into document_.Nodes, which moves in memory when copies are
    // added.
    const MotionTemplateDocumentNodeRecord root = *target;

    IdMap map;
    // All nodes are copied before the effects, so the map is complete when references between
    // copied nodes are rewritten.
    const std::wstring rootId = DuplicateDocumentSubtree(nodes, root, root.ParentId, map);
    for (const MotionTemplateDocumentEffectRecord& effect : effects)
    {
        // Serves as the filter as well: an effect whose node isn't in the map belongs to a node
        // that was not copied.
        const std::wstring* owner = FindDuplicatedNodeId(map, effect.NodeId);
        if (owner == nullptr)
            continue;
        MotionTemplateDocumentEffectRecord copy = effect;
        copy.Id = CreateEffectId();
        copy.NodeId = *owner;
        copy.Name = effect.Name.empty() ? EffectDisplayName(effect.Kind) : effect.Name + L" Copy";
        RetargetCopiedReference(copy, map);
        document_.Effects.push_back(std::move(copy));
    }
    // Done once per copied node after all effects are in, so each node's list is complete when it
    // is put in order.
    for (const auto& [source, copy] : map)
        NormalizeEffectOrder(copy);
    for (const MotionTemplateDocumentAnimationRecord& animation : animations)
    {
        const std::wstring* target = FindDuplicatedNodeId(map, animation.TargetNodeId);
        if (target == nullptr)
            continue;
        MotionTemplateDocumentAnimationRecord copy = animation;
        copy.Id = CreateAnimationId();
        copy.TargetNodeId = *target;
        // A named animation gets the suffix. An unnamed one takes the preset's display name, or
        // stays blank when the preset is unknown.
        if (!animation.DisplayName.empty())
            copy.DisplayName = animation.DisplayName + L" Copy";
        else if (const MotionTemplateAnimationPresetDescriptor* preset =
                     FindAnimationPresetDescriptor(animation.PresetId))
            copy.DisplayName = preset->DisplayName;
        else
            copy.DisplayName.clear();
        document_.Animations.push_back(std::move(copy));
    }
    for (const auto& [source, copy] : map)
        NormalizeAnimationOrder(copy);
    SetDocumentSelection(rootId, {});
    return CommitStructureEditLocked();
}

// Moves a node one step among its siblings. Only the sign of delta counts: a negative value goes
// one down, anything else one up.
MotionResult MotionSession::MoveDocumentNode(const std::wstring& id, int delta)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* target = ResolveTargetNodeLocked(id);
    if (target == nullptr)
        return Refusal(L"native.MotionSession.2941777cc92f");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (!TrimWhitespace(id).empty() && DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.MoveDocumentNode");
    const std::vector<MotionTemplateDocumentNodeRecord*> siblings = SortedChildren(document_, target->ParentId);
    const std::size_t index =
        static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), target) - siblings.begin());
    // The back node can't go lower nor the front one higher. With three siblings and index 2, an
    // upward move is refused because 2 + 1 >= 3.
    if (delta < 0 ? index == 0 : index + 1 >= siblings.size())
        return Refusal(L"native.a41c5b28d6210c20");
    // Trades places with the neighbour only: with A, B, C at 0, 1, 2, moving A up gives B 0, A 1
    // and C 2.
    std::swap(target->ZIndex, siblings[delta < 0 ? index - 1 : index + 1]->ZIndex);
    return CommitStructureEditLocked();
}

// Unlike a single step, this does not refuse a node that is already at the edge; it is simply put
// there again.
MotionResult MotionSession::MoveDocumentNodeToEdge(const std::wstring& id, bool toBack)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* target = ResolveTargetNodeLocked(id);
    if (target == nullptr)
        return Refusal(L"native.MotionSession.7b1ed9b95999");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (!TrimWhitespace(id).empty() && DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.MotionSession.1dccf3786be5.MotionSession.MoveDocumentNodeToEdge");
    std::vector<MotionTemplateDocumentNodeRecord*> siblings = SortedChildren(document_, target->ParentId);
    // Taken out first so that it isn't listed twice. With A, B, C, bringing A to the front leaves
    // B, C, A, renumbered 0, 1, 2.
    std::erase(siblings, target);
    if (toBack)
        siblings.insert(siblings.begin(), target);
    else
        siblings.push_back(target);
    Renumber(siblings);
    return CommitStructureEditLocked();
}

// Drops a node onto another one. Depending on the two kinds, the source ends up inside the target
// or directly above it, under the same parent.
MotionResult MotionSession::MoveDocumentNodeRelativeToTarget(const std::wstring& sourceText,
                                                             const std::wstring& targetText)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring sourceId = TrimWhitespace(sourceText);
    const std::wstring targetId = TrimWhitespace(targetText);
    if (sourceId.empty() || targetId.empty())
        return Refusal(L"native.5985e8520b63c1e5");
    // Dropping a node onto itself succeeds without a commit, so nothing in the tree changes.
    if (sourceId == targetId)
    {
        document_.LastResult = OkMotionResult();
        return document_.LastResult;
    }
    // These pointers stay valid to the end, because a move neither adds nor removes nodes.
    MotionTemplateDocumentNodeRecord* source = FindDocumentNode(document_, sourceId);
    const MotionTemplateDocumentNodeRecord* target = FindDocumentNode(document_, targetId);
    if (source == nullptr || target == nullptr)
        return Refusal(L"native.c2af6e5261fd000d");
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (DesignerNodeLockedInHierarchy(document_, *source))
        return Refusal(L"native.2eefee21ff065f6b");
    if (DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.f3f06b88b770544b");

    using Kind = MotionTemplateDocumentNodeKind;
    // Remembered before ParentId is overwritten, so that the siblings left behind can be put in
    // order at the end.
    const std::wstring oldParent = source->ParentId;
    if (source->Kind == Kind::Layer && target->Kind != Kind::Layer)
        return Refusal(L"native.56ef74c361443132");
    if (source->Kind != Kind::Layer && target->Kind == Kind::Layer)
    {
        // The source may already be a child of this layer; erasing it first avoids a double entry
        // and brings it to the front.
        std::vector<MotionTemplateDocumentNodeRecord*> children = SortedChildren(document_, target->Id);
        std::erase(children, source);
        children.push_back(source);
        source->ParentId = target->Id;
        Renumber(children);
    }
    else
    {
        // Placing a group next to one of its own descendants would make it its own ancestor and
        // cut the branch off from the tree.
        if (source->Kind == Kind::Group && DesignerNodeIsDescendantOf(document_, *target, sourceId))
            return Refusal(L"native.c8b1258da0a87bc3");
        std::wstring newParent;
        bool anchored = true;
        // A layer stays at the top level. A group goes beside its target, even if that is a group
        // as well. An element goes beside another element but into a group, where it has no anchor
        // and lands on top.
        if (source->Kind == Kind::Layer)
            newParent.clear();
        else if (source->Kind == Kind::Group || target->Kind != Kind::Group)
            newParent = target->ParentId;
        else
        {
            newParent = target->Id;
            anchored = false;
        }
        if (!newParent.empty())
        {
            const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document_, newParent);
            // The new parent has to exist, must be able to hold children and may not be the source
            // or lie beneath it; otherwise ParentId links would form a loop.
            if (parent == nullptr || parent->Kind == Kind::Element || parent->Id == sourceId ||
                DesignerNodeIsDescendantOf(document_, *parent, sourceId))
                return Refusal(L"native.098b4fb0cff55851");
        }
        std::vector<MotionTemplateDocumentNodeRecord*> children = SortedChildren(document_, newParent);
        std::erase(children, source);
        const auto anchor = anchored ? std::find_if(children.begin(), children.end(),
                                                    [&](const auto* node) { return node->Id == targetId; })
                                     : children.end();
        // Without an anchor the source goes on top. Otherwise it goes directly above the target:
        // with A, B, C, dropping C onto A gives A, C, B, renumbered 0, 1, 2.
        if (anchor == children.end())
            children.push_back(source);
        else
            children.insert(anchor + 1, source);
        source->ParentId = newParent;
        Renumber(children);
    }
    // Only a change of parent leaves a gap behind; within one parent, Renumber has already covered
    // all siblings.
    if (source->ParentId != oldParent)
        NormalizeSiblingOrder(oldParent);
    SetDocumentSelection(sourceId, {});
    return CommitStructureEditLocked();
}

} // namespace Orvex::Native::Motion
