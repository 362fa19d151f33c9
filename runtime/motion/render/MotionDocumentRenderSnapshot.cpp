#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"

#include "foundation/text/WideClasses.h"
#include "runtime/motion/render/MotionDesignerElementBuilder.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/render/MotionSubtitleHighlights.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using ChildrenByParent = std::map<std::wstring, std::vector<const MotionTemplateDocumentNodeRecord*>>;

struct Walk
{
    const MotionDocumentRenderIndex& index;
    const MotionTemplateSettings& settings;
    const MotionGraphicsRuntimeContext& context;
    MotionSessionRenderDiagnostics* diagnostics;
    bool designer;
    const ChildrenByParent& children;
    const std::set<std::wstring>& fitTargets;
    std::vector<MotionDesignerRenderElement>& elements;
    // A node is entered once per build, even when duplicate ids or a parent cycle lead
    // back to it.
    std::unordered_set<const MotionTemplateDocumentNodeRecord*> entered;

    void Run(const std::wstring& parentId, double opacity, const MotionDesignerInheritedRenderContext& inherited)
    {
        const auto list = children.find(parentId);
        if (list == children.end())
        {
            return;
        }
        for (const MotionTemplateDocumentNodeRecord* node : list->second)
        {
            if (!node->Visible || !entered.insert(node).second)
            {
                continue;
            }
            const MotionNodeRuntimeTransform t = Resolve(*node);
            const MotionEffectList& effects = index.EffectsFor(node->Id);
            if (node->Kind != MotionTemplateDocumentNodeKind::Element)
            {
                const double childOpacity = Clamp01(t.opacity * opacity);
                if (std::optional<MotionDesignerRenderElement> container =
                        BuildMotionDesignerContainerEffectElement(*node, t, inherited.opacity * childOpacity, effects))
                {
                    elements.push_back(std::move(*container));
                }
                MotionDesignerInheritedRenderContext narrowed = inherited;
                ApplyMotionDesignerContainerEffectsToContext(t, effects, narrowed);
                Run(node->Id, childOpacity, narrowed);
                continue;
            }
            if (MotionRenderNodeIsSubtitleHighlightHolder(index.Document(), *node))
            {
                continue;
            }
            MotionDesignerRenderElement element = BuildDesignerRenderElement(
                {index, settings, context, diagnostics, designer}, *node, t, inherited.opacity * opacity, effects);
            ApplyMotionDesignerClipToElement(element, inherited);
            const bool selected = designer && DesignerNodeSelected(index.Document(), node->Id);
            AppendMotionDesignerElementWithReflection(elements, std::move(element), inherited, selected,
                                                      fitTargets.contains(node->Id));
        }
    }

    MotionNodeRuntimeTransform Resolve(const MotionTemplateDocumentNodeRecord& node)
    {
        const auto started = std::chrono::steady_clock::now();
        std::uint64_t applied = 0;
        MotionNodeRuntimeTransform t = ResolveNodeRuntimeTransform({index, settings, context, &applied}, node);
        if (diagnostics != nullptr && applied != 0)
        {
            diagnostics->TransformStepCount += applied;
            const auto elapsed = std::chrono::steady_clock::now() - started;
            if (elapsed.count() > 0)
            {
                diagnostics->TransformNanoseconds +=
                    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
            }
        }
        return t;
    }

    static double Clamp01(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }
};

} // namespace

ChildrenByParent BuildMotionDocumentChildrenByParent(const MotionTemplateDocumentSnapshot& document)
{
    std::unordered_set<std::wstring_view> ids;
    ids.reserve(document.Nodes.size());
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        ids.insert(node.Id);
    }
    ChildrenByParent children;
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        const bool parented = !node.ParentId.empty() && ids.contains(node.ParentId);
        children[parented ? node.ParentId : std::wstring()].push_back(&node);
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
                             return a->Id < b->Id;
                         });
    }
    return children;
}

std::set<std::wstring> MotionTextLayoutTargets(const MotionTemplateDocumentSnapshot& document)
{
    std::set<std::wstring> targets;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (!effect.Enabled)
        {
            continue;
        }
        const std::wstring kind = RenderTrimLower(effect.Kind);
        if (kind != L"fittotext" && kind != L"fit to text")
        {
            continue;
        }
        const MotionTemplateEffectPropertyRecord* target =
            FindEffectProperty(effect, MotionTemplateEffectPropertyKey::FitTarget);
        targets.emplace(target == nullptr ? std::wstring_view() : Core::Text::TrimWideSpace(target->Text));
    }
    return targets;
}

void ApplyMotionDesignerClipToElement(MotionDesignerRenderElement& e, const MotionDesignerInheritedRenderContext& c)
{
    if (!c.hasClip)
    {
        return;
    }
    const bool overlaps = c.clipRight > c.clipLeft && c.clipBottom > c.clipTop && c.clipLeft < e.X + e.Width &&
                          e.X < c.clipRight && c.clipTop < e.Y + e.Height && e.Y < c.clipBottom;
    if (overlaps)
    {
        e.HasClip = true;
        e.ClipLeft = c.clipLeft;
        e.ClipTop = c.clipTop;
        e.ClipRight = c.clipRight;
        e.ClipBottom = c.clipBottom;
        return;
    }
    e.Visible = false;
    e.Opacity = 0.0;
}

void AppendMotionDesignerElementWithReflection(std::vector<MotionDesignerRenderElement>& elements,
                                               MotionDesignerRenderElement e,
                                               const MotionDesignerInheritedRenderContext& context, bool selected,
                                               bool fitTarget)
{
    if (e.Visible && e.Opacity > 0.0 && e.ReflectionSize > 0.0 && e.ReflectionOpacity > 0.0 && e.Width > 0.0 &&
        e.Height > 0.0)
    {
        MotionDesignerRenderElement reflection = e;
        reflection.Id = e.Id + L"::reflection";
        reflection.Selected = false;
        reflection.Y = e.Y + e.Height + std::clamp(e.ReflectionDistance, -8192.0, 8192.0);
        reflection.Opacity = std::clamp(e.Opacity * e.ReflectionOpacity, 0.0, 1.0);
        reflection.ReflectionLength = std::clamp(e.ReflectionSize * e.Height, 0.0, e.Height);
        reflection.ReflectionFadeEnabled = e.ReflectionFade > 0.0;
        reflection.ReflectionFlipped = !e.ReflectionFlipped;
        reflection.ReflectionSize = 0.0;
        reflection.ReflectionDistance = 0.0;
        reflection.ReflectionOpacity = 0.0;
        ApplyMotionDesignerClipToElement(reflection, context);
        if (reflection.Visible && reflection.Opacity > 0.0 && reflection.ReflectionLength > 0.0)
        {
            elements.push_back(std::move(reflection));
        }
    }
    if (e.Opacity > 0.0 || fitTarget || e.FitToTextEnabled || (selected && e.Selected))
    {
        elements.push_back(std::move(e));
    }
}

MotionDesignerRenderSnapshot BuildMotionDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                               const MotionTemplateSettings& settings,
                                                               const MotionGraphicsRuntimeContext& context,
                                                               bool designerSelection,
                                                               MotionSessionRenderDiagnostics* diagnostics)
{
    MotionDesignerRenderSnapshot snapshot;
    snapshot.Result = document.LastResult;
    snapshot.FrameIndex = document.Revision;
    if (settings.templateWidth != 0 || settings.templateHeight != 0)
    {
        snapshot.CanvasWidth = settings.templateWidth;
        snapshot.CanvasHeight = settings.templateHeight;
    }
    else if (document.Width != 0 || document.Height != 0)
    {
        snapshot.CanvasWidth = document.Width;
        snapshot.CanvasHeight = document.Height;
    }
    snapshot.RenderSettings = document.AuthoringRenderSettings;
    if (designerSelection)
    {
        snapshot.GuidesVisible = document.GuidesVisible;
        snapshot.SelectedNodeIds = document.SelectedNodeIds;
        if (!document.SelectedNodeId.empty() &&
            std::find(snapshot.SelectedNodeIds.begin(), snapshot.SelectedNodeIds.end(), document.SelectedNodeId) ==
                snapshot.SelectedNodeIds.end())
        {
            snapshot.SelectedNodeIds.insert(snapshot.SelectedNodeIds.begin(), document.SelectedNodeId);
        }
    }
    if (snapshot.Result.Failed())
    {
        return snapshot;
    }
    const MotionDocumentRenderIndex index(document);
    const ChildrenByParent children = BuildMotionDocumentChildrenByParent(document);
    const std::set<std::wstring> fitTargets = MotionTextLayoutTargets(document);
    snapshot.Elements.reserve(document.Nodes.size());
    Walk walk{index, settings, context, diagnostics, designerSelection, children, fitTargets, snapshot.Elements, {}};
    walk.Run(std::wstring(), 1.0, MotionDesignerInheritedRenderContext{});
    AttachSubtitleHighlightOverlays(document, settings, context, snapshot.Elements);
    return snapshot;
}

} // namespace Orvex::Native::Motion::Sources
