#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

MotionResult Failure(std::wstring_view message)
{
    return MotionFailure(MotionErrorCode::InvalidArgument, std::wstring(message));
}

} // namespace

MotionResult MotionSession::CopySelectedDesignerTransform()
{
    std::lock_guard lock(sessionMutex_);
    const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId);
    if (node == nullptr || node->Kind == MotionTemplateDocumentNodeKind::Layer)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform copy requires a selected native element or group.");
    transformClipboard_ = *node;
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

MotionResult MotionSession::PasteSelectedDesignerTransform()
{
    std::lock_guard lock(sessionMutex_);
    if (!transformClipboard_)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform paste requires a native transform clipboard value.");
    MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId);
    if (node == nullptr || node->Kind == MotionTemplateDocumentNodeKind::Layer)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform paste requires a selected native element or group.");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.41d63b0d9ca5c026");
    const MotionTemplateDocumentNodeRecord& copied = *transformClipboard_;
    ApplyDesignerGeometryToNode(*node, copied.X, copied.Y, copied.Width, copied.Height);
    ApplyDesignerRotationToNode(*node, copied.RotationDegrees);
    if (node->Kind == MotionTemplateDocumentNodeKind::Element)
    {
        for (const MotionTemplateElementPropertyKey key :
             {MotionTemplateElementPropertyKey::Z, MotionTemplateElementPropertyKey::RotationX,
              MotionTemplateElementPropertyKey::RotationY, MotionTemplateElementPropertyKey::ScaleZ})
        {
            if (!MotionTemplateElementPropertyIsAllowedForElementKind(node->ElementKind, key))
                continue;
            for (const MotionTemplateElementPropertyRecord& property : copied.Properties)
            {
                if (property.Key == key)
                {
                    UpsertElementProperty(node->Properties, property);
                    break;
                }
            }
        }
    }
    const std::wstring reason = L"designer-transform-paste:" + node->Id;
    MarkDocumentChanged(OkMotionResult(), reason);
    return document_.LastResult;
}

MotionResult MotionSession::ToggleDesignerGuides()
{
    std::lock_guard lock(sessionMutex_);
    document_.GuidesVisible = !document_.GuidesVisible;
    ++document_.Revision;
    committedDocument_ = document_;
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

MotionResult MotionSession::CopySelectedDesignerSource()
{
    std::lock_guard lock(sessionMutex_);
    const MotionTemplateDocumentNodeRecord* root = FindDocumentNode(document_, document_.SelectedNodeId);
    if (root == nullptr || root->Kind == MotionTemplateDocumentNodeKind::Layer)
        return Failure(L"Motion Template source copy requires a selected native element or group.");
    sourceClipboardNodes_.clear();
    sourceClipboardEffects_.clear();
    sourceClipboardAnimations_.clear();
    sourceClipboardNodes_.push_back(*root);
    std::unordered_set<std::wstring> copied{root->Id};
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Id != root->Id && DesignerNodeIsDescendantOf(document_, node, root->Id))
        {
            sourceClipboardNodes_.push_back(node);
            copied.insert(node.Id);
        }
    }
    for (const MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (copied.contains(effect.NodeId))
            sourceClipboardEffects_.push_back(effect);
    }
    for (const MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
    {
        if (copied.contains(animation.TargetNodeId))
            sourceClipboardAnimations_.push_back(animation);
    }
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

MotionResult MotionSession::PasteSelectedDesignerSource()
{
    std::lock_guard lock(sessionMutex_);
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    if (sourceClipboardNodes_.empty())
        return Failure(L"Motion Template source paste requires a native source clipboard value.");
    std::wstring parentId;
    if (const MotionTemplateDocumentNodeRecord* selected = FindDocumentNode(document_, document_.SelectedNodeId))
        parentId = selected->Kind == MotionTemplateDocumentNodeKind::Element ? selected->ParentId : selected->Id;
    if (parentId.empty())
        parentId = EnsureDefaultLayer().Id;

    // Copies, so the clipboard stays as it is for the next paste.
    const std::vector<MotionTemplateDocumentNodeRecord> nodes = sourceClipboardNodes_;
    const std::vector<MotionTemplateDocumentEffectRecord> effects = sourceClipboardEffects_;
    const std::vector<MotionTemplateDocumentAnimationRecord> animations = sourceClipboardAnimations_;
    std::vector<std::pair<std::wstring, std::wstring>> map;
    const std::wstring rootId = DuplicateDocumentSubtree(nodes, nodes.front(), parentId, map);
    for (const MotionTemplateDocumentEffectRecord& effect : effects)
    {
        const std::wstring* owner = FindDuplicatedNodeId(map, effect.NodeId);
        if (owner == nullptr)
            continue;
        MotionTemplateDocumentEffectRecord copy = effect;
        copy.Id = CreateEffectId();
        copy.NodeId = *owner;
        document_.Effects.push_back(std::move(copy));
    }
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
        document_.Animations.push_back(std::move(copy));
    }
    for (const auto& [source, copy] : map)
        NormalizeAnimationOrder(copy);
    SetDocumentSelection(rootId, {});
    NormalizeSiblingOrder(parentId);
    MarkDocumentChanged(OkMotionResult(), L"designer-source-paste:" + rootId);
    return document_.LastResult;
}

MotionResult MotionSession::ToggleSelectedMaskInvert(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentEffectRecord* mask = nullptr;
    if (!effectId.empty())
    {
        mask = FindDocumentEffect(effectId);
    }
    else
    {
        const auto found = std::find_if(
            document_.Effects.begin(), document_.Effects.end(),
            [&](const auto& effect) { return effect.NodeId == document_.SelectedNodeId && effect.Kind == L"Mask"; });
        mask = found == document_.Effects.end() ? nullptr : &*found;
    }
    if (mask == nullptr || mask->Kind != L"Mask")
        return Refusal(L"native.88a5b0b55707a228");
    const MotionTemplateDocumentNodeRecord* owner = FindDocumentNode(document_, mask->NodeId);
    if (owner == nullptr)
        return Refusal(L"native.ef1eab6586fc0c09");
    if (DesignerNodeLockedInHierarchy(document_, *owner))
        return Refusal(L"native.MotionSession.1b042c4f5a9b");
    const bool inverted = EffectBoolOr(mask->Properties, MotionTemplateEffectPropertyKey::MaskInvert);
    UpsertEffectProperty(
        mask->Properties,
        MotionTemplateEffectPropertyRecord{MotionTemplateEffectPropertyKey::MaskInvert, inverted ? L"false" : L"true"});
    MarkDocumentChanged(OkMotionResult(), L"effect:" + mask->Id + L":44");
    return document_.LastResult;
}

MotionResult MotionSession::ClearSelectedMask(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    std::wstring ownerId = document_.SelectedNodeId;
    if (const MotionTemplateDocumentEffectRecord* named = FindDocumentEffect(effectId))
    {
        if (named->Kind != L"Mask")
            return Refusal(L"native.282eb00a84fc71cb");
        ownerId = named->NodeId;
    }
    const MotionTemplateDocumentNodeRecord* owner = ownerId.empty() ? nullptr : FindDocumentNode(document_, ownerId);
    if (owner == nullptr)
        return Refusal(L"native.fb2a6043f0e2c5a2");
    if (DesignerNodeLockedInHierarchy(document_, *owner))
        return Refusal(L"native.MotionSession.216b68214bf2");
    const std::size_t removed = std::erase_if(
        document_.Effects, [&](const MotionTemplateDocumentEffectRecord& effect)
        { return effect.Kind == L"Mask" && (effectId.empty() ? effect.NodeId == ownerId : effect.Id == effectId); });
    if (removed == 0)
        return Refusal(L"native.MotionSession.6743f5f6a1e3");
    NormalizeEffectOrder(ownerId);
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

MotionResult MotionSession::ToggleSelectedDesignerCropMode()
{
    std::lock_guard lock(sessionMutex_);
    const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId);
    if (node == nullptr || node->Kind != MotionTemplateDocumentNodeKind::Element)
        return Failure(L"Motion Template crop mode requires a selected native element.");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.7c52f92725cd");
    if (cropMode_)
    {
        cropMode_ = false;
        dragState_.reset();
        document_.LastResult = OkMotionResult();
        return document_.LastResult;
    }
    const bool hasCrop =
        std::any_of(document_.Effects.begin(), document_.Effects.end(),
                    [&](const auto& effect)
                    { return effect.NodeId == node->Id && NormalizeEffectKindForDefaults(effect.Kind) == L"Crop"; });
    if (hasCrop)
    {
        cropMode_ = true;
        document_.LastResult = OkMotionResult();
        return document_.LastResult;
    }
    const MotionResult added = AddDocumentEffect(L"Crop", node->Id);
    if (added.Failed())
        return added;
    cropMode_ = true;
    return document_.LastResult;
}

bool MotionSession::DesignerCropMode() const
{
    std::lock_guard lock(sessionMutex_);
    return cropMode_;
}

} // namespace Orvex::Native::Motion
