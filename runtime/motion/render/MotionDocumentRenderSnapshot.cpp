/*
 * Turns a motion template document into the ordered element list the renderer draws, either for a
 * given playback moment or for the designer canvas at its preview clock. A build copies a header
 * from the document, indexes its nodes, groups them by parent and walks down from the top level,
 * resolving each entered node's animated transform before its element is built, clipped and
 * appended. Opacity and container effects travel down the recursion as arguments, while the
 * element list, the set of entered nodes and the diagnostics are shared by the whole walk.
 * Subtitle highlight overlays are attached last, because they work on the finished list. A
 * document whose last result failed gets its header and canvas size but no elements.
 */
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"

#include "foundation/text/WideClasses.h"
#include "runtime/motion/render/MotionDesignerElementBuilder.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/render/MotionSubtitleHighlights.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using ChildrenByParent = MotionDocumentChildrenByParent;

// Apart from the designer flag and the entered set, the members refer to objects owned by
// WalkDocument or its callers, so a Walk must not outlive that call.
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

    // Appends the children of one parent and recurses into containers. `opacity` is the product of
    // the container opacities above, clamped at each level: a container at 0.5 inside one at 0.8
    // hands down 0.4. The factor in `inherited.opacity` stays separate and is multiplied in where
    // an element is built.
    void Run(std::wstring_view parentId, double opacity, const MotionDesignerInheritedRenderContext& inherited)
    {
        // A parent without children has no entry in the map, which is how the recursion ends at an
        // empty container.
        const auto list = children.find(parentId);
        if (list == children.end())
        {
            return;
        }
        for (const MotionTemplateDocumentNodeRecord* node : list->second)
        {
            // A hidden container is not recursed into, so its subtree goes with it. Visibility is
            // tested first, so a hidden node is not marked as entered.
            if (!node->Visible || !entered.insert(node).second)
            {
                continue;
            }
            // The result already contains the animated changes of the ancestors, so the recursion
            // hands no parent transform down.
            const MotionNodeRuntimeTransform t = Resolve(*node);
            const MotionEffectList& effects = index.EffectsFor(node->Id);
            if (node->Kind != MotionTemplateDocumentNodeKind::Element)
            {
                const double childOpacity = Clamp01(t.opacity * opacity);
                // A container gets an element of its own when its effects call for one. It has to
                // be pushed before the recursion, or it would cover the descendants it belongs
                // behind.
                if (std::optional<MotionDesignerRenderElement> container =
                        BuildMotionDesignerContainerEffectElement(*node, t, inherited.opacity * childOpacity, effects))
                {
                    elements.push_back(std::move(*container));
                }
                // Narrowing a copy confines this container's effects to its own subtree; siblings
                // visited later still receive the unchanged context.
                MotionDesignerInheritedRenderContext narrowed = inherited;
                ApplyMotionDesignerContainerEffectsToContext(t, effects, narrowed);
                Run(node->Id, childOpacity, narrowed);
                continue;
            }
            // Holders get no element here; AttachSubtitleHighlightOverlays adds to the list after
            // the walk. The test comes after Resolve, so a holder's animations still count in the
            // diagnostics.
            if (MotionRenderNodeIsSubtitleHighlightHolder(index.Document(), *node))
            {
                continue;
            }
            MotionDesignerRenderElement element = BuildDesignerRenderElement(
                {index, settings, context, diagnostics, designer}, *node, t, inherited.opacity * opacity, effects);
            // Clipping must precede the append: the reflection is copied from the element, and an
            // element hidden by the clip must not leave a reflection behind.
            ApplyMotionDesignerClipToElement(element, inherited);
            // Outside the designer, a selection stored in the document must not keep a transparent
            // element in the list.
            const bool selected = designer && DesignerNodeSelected(index.Document(), node->Id);
            AppendMotionDesignerElementWithReflection(elements, std::move(element), inherited, selected,
                                                      fitTargets.contains(node->Id));
        }
    }

    // Resolves the node and books the cost. The count covers animations run for the node, its
    // ancestors and a followed node, so a container's animation is counted again for each
    // descendant resolved.
    MotionNodeRuntimeTransform Resolve(const MotionTemplateDocumentNodeRecord& node)
    {
        const auto started = std::chrono::steady_clock::now();
        std::uint64_t applied = 0;
        MotionNodeRuntimeTransform t = ResolveNodeRuntimeTransform({index, settings, context, &applied}, node);
        // Time is added when at least one animation ran, so the cost of resolving static nodes
        // does not show in these figures.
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

    // NaN needs its own test because std::clamp returns it unchanged: both of its comparisons are
    // false.
    static double Clamp01(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }
};

} // namespace

std::set<std::wstring> MotionTextLayoutTargets(const MotionTemplateDocumentSnapshot& document)
{
    std::set<std::wstring> targets;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (!effect.Enabled)
        {
            continue;
        }
        // Both spellings of the kind are accepted, in whatever letter case.
        if (!RenderTrimLowerIs(effect.Kind, L"fittotext"sv) && !RenderTrimLowerIs(effect.Kind, L"fit to text"sv))
        {
            continue;
        }
        const MotionTemplateEffectPropertyRecord* target =
            FindEffectProperty(effect, MotionTemplateEffectPropertyKey::FitTarget);
        // An effect without a target property adds the empty string, which can match a node with
        // an empty id and no other. The set owns its strings, so it stays valid without the
        // document.
        targets.emplace(target == nullptr ? std::wstring_view() : Core::Text::TrimWideSpace(target->Text));
    }
    return targets;
}

// The comparisons are strict, so a box that merely touches the clip counts as outside: with a clip
// from 0 to 100, an element at X 100 is hidden. A NaN coordinate fails a comparison and hides the
// element too.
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
        // The whole clip rectangle is stored, not its intersection with the element, and it
        // replaces clip values already set there.
        e.HasClip = true;
        e.ClipLeft = c.clipLeft;
        e.ClipTop = c.clipTop;
        e.ClipRight = c.clipRight;
        e.ClipBottom = c.clipBottom;
        return;
    }
    // Opacity is cleared along with Visible because the append decides by opacity whether the
    // element stays in the list.
    e.Visible = false;
    e.Opacity = 0.0;
}

// `e` is copied for the reflection first and moved at the very end; nothing may read it after that
// move.
void AppendMotionDesignerElementWithReflection(std::vector<MotionDesignerRenderElement>& elements,
                                               MotionDesignerRenderElement&& e,
                                               const MotionDesignerInheritedRenderContext& context, bool selected,
                                               bool fitTarget)
{
    if (e.Visible && e.Opacity > 0.0 && e.ReflectionSize > 0.0 && e.ReflectionOpacity > 0.0 && e.Width > 0.0 &&
        e.Height > 0.0)
    {
        // The copy keeps the look of the element and changes what a mirror image needs. With Y
        // 100, Height 50, distance 4, size 0.5, opacity 0.8 and reflection opacity 0.5, it starts
        // at Y 154, shows 25 units of its length and has opacity 0.4.
        MotionDesignerRenderElement reflection = e;
        reflection.Id = e.Id + L"::reflection";
        reflection.Selected = false;
        reflection.Y = e.Y + e.Height + std::clamp(e.ReflectionDistance, -8192.0, 8192.0);
        reflection.Opacity = std::clamp(e.Opacity * e.ReflectionOpacity, 0.0, 1.0);
        // The check for a positive height above also gives std::clamp the ordered bounds it
        // requires.
        reflection.ReflectionLength = std::clamp(e.ReflectionSize * e.Height, 0.0, e.Height);
        reflection.ReflectionFadeEnabled = e.ReflectionFade > 0.0;
        // Toggled, not set, so an element that is already flipped reflects the right way up.
        reflection.ReflectionFlipped = !e.ReflectionFlipped;
        // Cleared so that the copy does not ask for a reflection of its own.
        reflection.ReflectionSize = 0.0;
        reflection.ReflectionDistance = 0.0;
        reflection.ReflectionOpacity = 0.0;
        // The reflection lies below the element and needs its own test: the element may overlap
        // the clip while its reflection falls outside.
        ApplyMotionDesignerClipToElement(reflection, context);
        if (reflection.Visible && reflection.Opacity > 0.0 && reflection.ReflectionLength > 0.0)
        {
            elements.push_back(std::move(reflection));
        }
    }
    // Visible is not consulted here; the clip sets opacity to 0 when it hides an element.
    // Selection keeps a transparent element when both the caller and the element itself report it.
    if (e.Opacity > 0.0 || fitTarget || e.FitToTextEnabled || (selected && e.Selected))
    {
        elements.push_back(std::move(e));
    }
}

namespace
{

// Fills what comes straight from the document. Callers set the canvas size themselves and must
// check Result before they walk the nodes.
MotionDesignerRenderSnapshot SnapshotHeader(const MotionTemplateDocumentSnapshot& document, bool designerSelection)
{
    MotionDesignerRenderSnapshot snapshot;
    snapshot.Result = document.LastResult;
    // The index is the document revision, not the context's frame index, so frames of an unchanged
    // document at different times share it.
    snapshot.FrameIndex = document.Revision;
    snapshot.RenderSettings = document.AuthoringRenderSettings;
    if (designerSelection)
    {
        snapshot.GuidesVisible = document.GuidesVisible;
        snapshot.SelectedNodeIds = document.SelectedNodeIds;
        // The primary id is put in front when the list lacks it: primary c with the list a, b
        // gives c, a, b. The search prevents a second copy.
        if (!document.SelectedNodeId.empty() &&
            std::find(snapshot.SelectedNodeIds.begin(), snapshot.SelectedNodeIds.end(), document.SelectedNodeId) ==
                snapshot.SelectedNodeIds.end())
        {
            snapshot.SelectedNodeIds.insert(snapshot.SelectedNodeIds.begin(), document.SelectedNodeId);
        }
    }
    return snapshot;
}

// Builds the lookup tables and runs the walk. The child lists point at nodes and ids inside
// `document`, so it must stay alive and unchanged until this returns.
void WalkDocument(const MotionTemplateDocumentSnapshot& document, const MotionTemplateSettings& settings,
                  const MotionGraphicsRuntimeContext& context, bool designer,
                  MotionSessionRenderDiagnostics* diagnostics, MotionDesignerRenderSnapshot& snapshot)
{
    const MotionDocumentRenderIndex index(document);
    const ChildrenByParent children = BuildMotionDocumentChildrenByParent(document);
    const std::set<std::wstring> fitTargets = MotionTextLayoutTargets(document);
    // One slot per node is an estimate. Reflections and container elements can exceed it, so a
    // reference into the list must not be kept across an append.
    snapshot.Elements.reserve(document.Nodes.size());
    Walk walk{index, settings, context, diagnostics, designer, children, fitTargets, snapshot.Elements, {}};
    // The empty id is the top level, and 1.0 leaves the opacity product unchanged.
    walk.Run(std::wstring_view(), 1.0, MotionDesignerInheritedRenderContext{});
    AttachSubtitleHighlightOverlays(document, settings, context, snapshot.Elements);
}

// The check for a positive count keeps the cast to unsigned from turning a negative duration into
// a huge one.
std::uint64_t ElapsedNanoseconds(std::chrono::steady_clock::time_point started)
{
    const auto elapsed = std::chrono::steady_clock::now() - started;
    return elapsed.count() > 0
               ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count())
               : 0;
}

} // namespace

MotionDesignerRenderSnapshot BuildMotionDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                               const MotionTemplateSettings& settings,
                                                               const MotionGraphicsRuntimeContext& context,
                                                               bool designerSelection,
                                                               MotionSessionRenderDiagnostics* diagnostics)
{
    // Canvas size and output settings are completed before the failure test below, so a failed
    // document still describes a frame format.
    MotionDesignerRenderSnapshot snapshot = SnapshotHeader(document, designerSelection);
    // The first non-zero value wins, for each side on its own: a requested width of 1280 with
    // height 0 on a 1920 by 1080 document gives 1280 by 1080.
    const auto side = [](std::uint32_t requested, std::uint32_t own, std::uint32_t fallback)
    { return requested != 0 ? requested : (own != 0 ? own : fallback); };
    snapshot.CanvasWidth = side(settings.templateWidth, document.Width, 1920);
    snapshot.CanvasHeight = side(settings.templateHeight, document.Height, 1080);
    MotionTemplateAuthoringRenderSettings& output = snapshot.RenderSettings;
    if (!output.Configured)
    {
        // A document without output settings renders as progressive 60 frames a second.
        output = {};
        // The reset just above drops values left in an unconfigured record, so the defaults do not
        // mix with them.
        output.Configured = true;
        output.FrameRateNumerator = 60;
        output.FrameRateDenominator = 1;
        output.FrameType = L"progressive";
        output.PixelFormat = 1;
        output.ColorSpace = 3;
        output.ColorRange = 1;
        output.TransferFunction = 1;
        output.SdrWhiteLevelNits = 100;
        output.HdrNominalPeakLevelNits = 100;
        output.ResizePolicy = 4;
        output.ScaleQuality = 1;
    }
    // The canvas size replaces the output size even in configured settings. A caller that wants
    // another size has to set it after this function returns.
    output.OutputWidth = std::max<std::uint32_t>(snapshot.CanvasWidth, 1);
    output.OutputHeight = std::max<std::uint32_t>(snapshot.CanvasHeight, 1);
    if (snapshot.Result.Failed())
    {
        return snapshot;
    }
    WalkDocument(document, settings, context, designerSelection, diagnostics, snapshot);
    return snapshot;
}

// Translates the animation state into settings and a context, delegates the build and then
// replaces the output size and scaling.
MotionDesignerRenderSnapshot BuildMotionTemplateDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       const MotionTemplateAnimationRenderState& state,
                                                                       bool designerSelection)
{
    // The limit applies to a requested size: 10000 becomes 8192, while 0 takes the document's size
    // as it is.
    const std::uint32_t outputWidth = width == 0 ? document.Width : std::min<std::uint32_t>(width, 8192);
    const std::uint32_t outputHeight = height == 0 ? document.Height : std::min<std::uint32_t>(height, 8192);
    MotionTemplateSettings settings;
    settings.templateWidth = document.Width;
    settings.templateHeight = document.Height;
    settings.isWidget = document.WidgetTemplate;
    settings.playbackPhase = state.Trigger;
    settings.animationsEnabled = state.AnimationsEnabled;
    // The id is passed on with trigger 3 alone. With trigger 0, AnimationRuns would take it as a
    // request to play that animation and would hold back continuous animations with other ids.
    if (state.Trigger == 3)
    {
        settings.activeEventElementId = state.EventElementId;
    }
    // Other values become 0. Cast directly, -1 would turn into a large non-zero number and count
    // as a data change in progress.
    settings.dataChangePhase = state.DataChangePhase == 1 || state.DataChangePhase == 2
                                   ? static_cast<std::uint32_t>(state.DataChangePhase)
                                   : 0;
    settings.dataChangeSeconds = std::max(state.DataChangeElapsedSeconds, 0.0);
    MotionGraphicsRuntimeContext context;
    context.elapsedSeconds = std::max(state.ElapsedSeconds, 0.0);
    context.phaseElapsedSeconds = std::max(state.PhaseElapsedSeconds, 0.0);
    context.frameIndex = state.Revision;
    MotionSessionRenderDiagnostics discarded;
    MotionDesignerRenderSnapshot snapshot =
        BuildMotionDocumentRenderSnapshot(document, settings, context, designerSelection, &discarded);
    // These lines must follow the build, which sets the output to the canvas size. Element
    // coordinates stay in document units.
    snapshot.RenderSettings.OutputWidth = outputWidth;
    snapshot.RenderSettings.OutputHeight = outputHeight;
    snapshot.RenderSettings.ResizePolicy = 2;
    snapshot.RenderSettings.ScaleQuality = 1;
    return snapshot;
}

// Unlike the builds above, this one takes the canvas size from the document without fallbacks and
// leaves the authored render settings as they are.
MotionDesignerRenderSnapshot BuildMotionDesignerRenderSnapshot(MotionSession& session)
{
    const auto started = std::chrono::steady_clock::now();
    const MotionTemplateDocumentSnapshot document = session.DocumentSnapshot();
    MotionDesignerRenderSnapshot snapshot = SnapshotHeader(document, true);
    snapshot.CanvasWidth = document.Width;
    snapshot.CanvasHeight = document.Height;
    MotionSessionRenderDiagnostics diagnostics;
    // The failed build is timed and recorded too, with the transform counters left at their
    // initial values.
    if (snapshot.Result.Failed())
    {
        diagnostics.BuildNanoseconds = ElapsedNanoseconds(started);
        session.RecordDesignerFrameRender(false, diagnostics);
        session.RecordRenderStatePublication(false);
        return snapshot;
    }

    MotionTemplateSettings settings;
    settings.templateWidth = document.Width;
    settings.templateHeight = document.Height;
    settings.isWidget = document.WidgetTemplate;
    // The index is a temporary that is gone after this statement, so the pointer is usable because
    // the record belongs to `document`.
    const MotionTemplateDocumentNodeRecord* target =
        MotionDocumentRenderIndex(document).FindNode(document.PreviewTargetId);
    // Such a preview moves by itself: for an image sequence, ApplyImageSequencePreview derives the
    // frame position from the elapsed time. The animations are therefore switched off below.
    const bool ownMotion = target != nullptr &&
                           (IsMotionImageSequenceElementNode(*target) || MotionPreviewTickerNode(document) != nullptr);
    MotionGraphicsRuntimeContext context;
    context.elapsedSeconds = document.PreviewTimeSeconds;
    context.phaseElapsedSeconds = document.PreviewTimeSeconds;
    context.frameIndex = document.Revision;
    if (document.PreviewState == 0 || ownMotion)
    {
        // AnimationRuns rejects transitions, custom events and continuous animations when it meets
        // this marker, so the nodes keep their stored state.
        settings.activeEventElementId = std::wstring(kMotionDesignerNoActiveAnimationMarker);
    }
    else
    {
        settings.activeEventElementId = document.PreviewTargetId;
        // A target plays on its own by id; an empty target plays the whole timeline, where the
        // preview time is split into a phase and the seconds within it.
        if (document.PreviewTargetId.empty())
        {
            settings.designerTimelinePreview = true;
            const MotionTemplateDesignerPreviewTimeline timeline =
                BuildMotionTemplateDesignerPreviewTimeline(document.Animations);
            double phaseSeconds = 0.0;
            const int phase =
                ResolveMotionTemplateDesignerPreviewPhase(timeline, document.PreviewTimeSeconds, phaseSeconds);
            // A negative phase is raised to 0. Cast directly it would become a huge number, and
            // AnimationRuns treats values above 5 as no phase preview.
            settings.designerPreviewPhase = static_cast<std::uint64_t>(std::max(phase, 0));
            context.phaseElapsedSeconds = phaseSeconds;
        }
    }
    WalkDocument(document, settings, context, true, &diagnostics, snapshot);
    // Four bytes per pixel, so 1920 by 1080 gives 8294400. Starting with a 64-bit factor keeps
    // large canvases from wrapping in 32 bits.
    diagnostics.FrameBytes =
        std::uint64_t{std::max<std::uint32_t>(document.Width, 1)} * std::max<std::uint32_t>(document.Height, 1) * 4;
    diagnostics.BuildNanoseconds = ElapsedNanoseconds(started);
    session.RecordDesignerFrameRender(true, diagnostics);
    session.RecordRenderStatePublication(true);
    return snapshot;
}

// Animations of a storyboard run side by side, so the longest one counts, not the sum.
double MotionTemplateStoryboardDurationSeconds(const MotionTemplateDocumentSnapshot& document,
                                               std::wstring_view storyboard)
{
    const std::wstring wanted = RenderTrimLower(storyboard);
    double longest = 0.0;
    for (const MotionTemplateDocumentAnimationRecord& animation : document.Animations)
    {
        if (!animation.Enabled || RenderTrimLower(animation.Storyboard) != wanted)
        {
            continue;
        }
        // Speed shortens the length but not the delay, and its sign is ignored: delay 0.5,
        // duration 2 and speed -2 give 0.5 + 2 / 2 = 1.5 seconds. The floors keep the division
        // finite for speed 0.
        const double length = std::max(animation.DelaySeconds, 0.0) +
                              std::max(animation.DurationSeconds, 0.001) / std::max(std::fabs(animation.Speed), 0.01);
        longest = std::max(longest, length);
    }
    return longest;
}

} // namespace Orvex::Native::Motion::Sources
