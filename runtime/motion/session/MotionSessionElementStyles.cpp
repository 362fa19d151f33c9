/*
 * Saves the look of one element as a small template package and applies such a package to another
 * element. ExecuteElementStyleCommand serves both directions. A save copies the element out of the
 * working document under the session lock, then renders and writes the package without it. An
 * apply reads and checks the package first and takes that lock only to change the document. Both
 * directions pass properties through CopyPresetFormatting and effects through
 * IsPresetAppearanceEffect, so the same rules decide what a style carries and what it may change.
 */
#include "foundation/text/Ascii.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Motion
{
namespace
{

using Key = MotionTemplateElementPropertyKey;

// ExecuteElementStyleCommand compares only with this number; any other kind that reaches it is
// handled as an apply.
constexpr MotionTemplateDocumentCommandKind kSaveElementStyle = 81;
// The sample element of 480 by 240 at 80, 60 sits centred on this canvas: 640 - 80 - 480 leaves 80
// on the right, and 360 - 60 - 240 leaves 60 below.
constexpr double kStyleCanvasWidth = 640.0;
constexpr double kStyleCanvasHeight = 360.0;

// The appearance an element style carries; geometry, content and data stay with the
// element.
constexpr std::array<std::uint32_t, 32> kPresetFormattingKeys = {
    10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30,
    31, 32, 54, 55, 56, 57, 58, 59, 74, 75, 76, 77, 80, 81, 82, 85,
};

bool IsPresetFormattingKey(Key key)
{
    return std::find(kPresetFormattingKeys.begin(), kPresetFormattingKeys.end(), static_cast<std::uint32_t>(key)) !=
           kPresetFormattingKeys.end();
}

// A property must be on the formatting list and also be allowed for the target's element kind, so
// a style taken from one kind can be put on another and only the shared part arrives. Formatting
// that the source does not list leaves the target's value as it was.
void CopyPresetFormatting(const MotionTemplateDocumentNodeRecord& source, MotionTemplateDocumentNodeRecord& target)
{
    for (const MotionTemplateElementPropertyRecord& property : source.Properties)
    {
        if (IsPresetFormattingKey(property.Key) &&
            MotionTemplateElementPropertyIsAllowedForElementKind(target.ElementKind, property.Key))
        {
            UpsertElementProperty(target.Properties, property);
        }
    }
}

MotionResult Failure(MotionErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMotionResult(code, key);
}

// The file name without its extension and without a ".style" before it.
std::wstring StyleTitle(const std::filesystem::path& path)
{
    std::wstring stem = path.stem().wstring();
    constexpr std::wstring_view suffix = L".style";
    // The size test has to come first, because the subtraction would wrap round for a shorter
    // stem. "Neon.STYLE" has 10 characters, its last 6 match once lowered, and the resize to 4
    // leaves "Neon".
    if (stem.size() >= suffix.size() &&
        Core::Text::AsciiLowered(std::wstring_view(stem).substr(stem.size() - suffix.size())) == suffix)
    {
        stem.resize(stem.size() - suffix.size());
    }
    return stem;
}

// Builds a document of exactly two nodes, a layer and one element inside it.
// ExecuteElementStyleCommand refuses to apply a package with any other shape, so a node added here
// must be matched by a change to that check.
MotionTemplateDocumentSnapshot BuildStyleDocument(const MotionTemplateDocumentSnapshot& working,
                                                  const MotionTemplateDocumentNodeRecord& source)
{
    MotionTemplateDocumentSnapshot style;
    style.Width = static_cast<std::uint32_t>(kStyleCanvasWidth);
    style.Height = static_cast<std::uint32_t>(kStyleCanvasHeight);
    style.AuthoringRenderSettings = working.AuthoringRenderSettings;

    MotionTemplateDocumentNodeRecord layer;
    layer.Id = L"motion-node-1";
    layer.Name = L"Style";
    layer.Kind = MotionTemplateDocumentNodeKind::Layer;
    layer.Visible = true;
    layer.Width = kStyleCanvasWidth;
    layer.Height = kStyleCanvasHeight;

    MotionTemplateDocumentNodeRecord element;
    element.Id = L"motion-node-2";
    element.ParentId = layer.Id;
    element.Kind = MotionTemplateDocumentNodeKind::Element;
    element.ElementKind = source.ElementKind;
    element.Name = source.ElementKind;
    element.Visible = true;
    element.ZIndex = 0;
    // Defaults go in first and the source's formatting last, so copied values win over defaults
    // while keys the source lacks still have a value.
    element.Properties = DefaultElementProperties(source.ElementKind, 480.0, 240.0);
    ApplyDesignerGeometryToNode(element, 80.0, 60.0, 480.0, 240.0);
    CopyPresetFormatting(source, element);

    for (const MotionTemplateDocumentEffectRecord& effect : working.Effects)
    {
        if (effect.NodeId != source.Id || !IsPresetAppearanceEffect(effect.Kind))
            continue;
        MotionTemplateDocumentEffectRecord copy = effect;
        // The copy must point at the sample element, since ApplyElementStyleLocked skips effects
        // that belong to any other node.
        copy.NodeId = element.Id;
        style.Effects.push_back(std::move(copy));
    }
    style.Nodes.push_back(std::move(layer));
    style.Nodes.push_back(std::move(element));
    return style;
}

} // namespace

// For a save, TargetId names the element to copy from; for an apply, it names the element to
// change. The package path comes from Argument in both cases.
MotionResult MotionSession::ExecuteElementStyleCommand(const MotionTemplateDocumentCommand& command)
{
    const std::optional<std::filesystem::path> path = MotionCommandPath(command.Argument);
    if (!path || !path->has_root_directory() || !IsMotionTemplatePackage(*path))
        return Failure(MotionErrorCode::InvalidArgument, L"motion.style.path");

    // Taken before the session lock, in the same order as in SaveInstanceSettings; the reverse
    // order in one place could deadlock. It is held to the end, so the package work of both
    // methods cannot overlap.
    std::lock_guard write(libraryWriteMutex_);
    const bool save = command.Kind == kSaveElementStyle;
    MotionTemplateDocumentSnapshot style;
    if (!save)
    {
        // The package is read before the session lock is taken, so slow file access does not block
        // work on the document.
        const MotionResult read = ReadDocumentPackageSnapshotInternal(*path, 1, style, nullptr);
        if (read.Failed())
            return read;
        const auto elements =
            std::count_if(style.Nodes.begin(), style.Nodes.end(),
                          [](const auto& node) { return node.Kind == MotionTemplateDocumentNodeKind::Element; });
        // ApplyElementStyleLocked looks up the one element without testing for a miss and relies
        // on this check.
        if (style.Nodes.size() != 2 || elements != 1)
            return Failure(MotionErrorCode::UnsupportedContent, L"motion.style.invalid");
    }

    {
        std::lock_guard lock(sessionMutex_);
        // An empty expected id skips the comparison. Otherwise the command is refused if another
        // document has become current since it was issued.
        if (!command.ExpectedDocumentId.empty() && command.ExpectedDocumentId != document_.DocumentId)
        {
            return Failure(MotionErrorCode::InvalidArgument,
                           L"automation.motion.documentChanged.MotionSession.ExecuteDocumentCommand");
        }
        // An empty target is refused below; there is no fallback to the selected node.
        MotionTemplateDocumentNodeRecord* node =
            command.TargetId.empty() ? nullptr : FindDocumentNode(document_, command.TargetId);
        if (node == nullptr || node->Kind != MotionTemplateDocumentNodeKind::Element)
            return Failure(MotionErrorCode::InvalidArgument, L"motion.style.target");
        if (!save)
            return ApplyElementStyleLocked(style, *node);
        // The style is a separate copy from here on, so rendering and writing can go on after the
        // lock is released.
        style = BuildStyleDocument(document_, *node);
    }

    // The working document stays as it was: no history step, no change mark.
    std::wstring templateId;
    const MotionResult identified = ResolvePackageTemplateId(*path, templateId);
    if (identified.Failed())
        return identified;
    style.DocumentId = templateId;
    style.SourceTemplateId = templateId;
    style.Title = StyleTitle(*path);
    std::vector<std::uint8_t> preview;
    // Rendering comes before the write, so a failed preview leaves the file at the path untouched.
    const MotionResult rendered = RenderDocumentPreviewPng(style, preview);
    if (rendered.Failed())
        return rendered;
    return Packages::WriteDocumentPackage(*path, style, style.Title, style.DocumentId, preview);
}

// The caller holds sessionMutex_ and has checked that the style has exactly one element. The
// target's appearance effects are replaced as a set: those the style does not bring are dropped,
// while its other effects stay.
MotionResult MotionSession::ApplyElementStyleLocked(const MotionTemplateDocumentSnapshot& style,
                                                    MotionTemplateDocumentNodeRecord& target)
{
    if (DesignerNodeLockedInHierarchy(document_, target))
        return Failure(MotionErrorCode::InvalidArgument, L"motion.style.target");
    const auto styleElement =
        std::find_if(style.Nodes.begin(), style.Nodes.end(),
                     [](const auto& node) { return node.Kind == MotionTemplateDocumentNodeKind::Element; });
    CopyPresetFormatting(*styleElement, target);
    const std::wstring targetId = target.Id;

    std::vector<MotionTemplateDocumentEffectRecord> removed;
    std::vector<MotionTemplateDocumentEffectRecord> kept;
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.NodeId == targetId && IsPresetAppearanceEffect(effect.Kind))
            removed.push_back(std::move(effect));
        else
            kept.push_back(std::move(effect));
    }
    document_.Effects = std::move(kept);
    // Lowest order first decides which id is reused when a kind occurs more than once. With two
    // old effects of one kind at orders 0 and 2, the first style effect of that kind takes the id
    // from order 0, the second the one from order 2, and a third gets a new id.
    std::stable_sort(removed.begin(), removed.end(),
                     [](const auto& left, const auto& right) { return left.Order < right.Order; });

    // The target may have moved: effects live in their own list, nodes are untouched.
    const MotionTemplateDocumentNodeRecord& node = *FindDocumentNode(document_, targetId);
    for (const MotionTemplateDocumentEffectRecord& effect : style.Effects)
    {
        if (effect.NodeId != styleElement->Id || !IsPresetAppearanceEffect(effect.Kind) ||
            !MotionTemplateEffectKindIsAllowedForNode(effect.Kind, node))
        {
            continue;
        }
        MotionTemplateDocumentEffectRecord copy = effect;
        const auto previous =
            std::find_if(removed.begin(), removed.end(), [&](const auto& old) { return old.Kind == effect.Kind; });
        if (previous != removed.end())
        {
            // The same kind keeps its id, so references to it stay valid.
            copy.Id = previous->Id;
            // Taking the entry out keeps two copies from receiving the same id.
            removed.erase(previous);
        }
        else
        {
            copy.Id = CreateEffectId();
        }
        copy.NodeId = targetId;
        document_.Effects.push_back(std::move(copy));
    }
    // The copies still carry Order values from the style document, which can clash with those of
    // the effects kept on the target, so this must run before the change is committed.
    NormalizeEffectOrder(targetId);
    // The empty reason makes the apply an undo step of its own that is never merged with
    // neighbouring edits.
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
