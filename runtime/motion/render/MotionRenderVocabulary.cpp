/*
 * Answers small questions about a motion document for the code that builds render snapshots. Kind
 * and weight texts are folded once through RenderFoldedText and then matched by whole name or by
 * part. The node and field lookups walk the document's lists from the front, and the first match
 * settles the result. Returned pointers point into the document passed in, so they last only as
 * long as its Nodes and DataFields stay unchanged. Nothing here keeps state, and no order of calls
 * is needed.
 */
#include "runtime/motion/render/MotionRenderVocabulary.h"

#include "foundation/text/WideClasses.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

// Compares character by character, so callers fold both sides first. An empty part is found in
// every text.
bool Contains(std::wstring_view text, std::wstring_view part)
{
    return text.find(part) != std::wstring_view::npos;
}

} // namespace

std::int32_t DesignerRenderElementKind(std::wstring_view elementKind)
{
    const RenderFoldedText kind(elementKind);
    if (kind == L"rectangle"sv || kind == L"rect"sv)
    {
        return MotionDesignerRenderElementKindRectangle;
    }
    if (kind == L"ellipse"sv || kind == L"circle"sv)
    {
        return MotionDesignerRenderElementKindEllipse;
    }
    if (kind == L"triangle"sv)
    {
        return MotionDesignerRenderElementKindTriangle;
    }
    if (kind == L"image"sv || kind == L"imagesequence"sv || kind == L"image sequence"sv)
    {
        return MotionDesignerRenderElementKindImage;
    }
    if (kind == L"qrcode"sv || kind == L"qr code"sv)
    {
        return MotionDesignerRenderElementKindQrCode;
    }
    if (kind == L"empty"sv || kind == L"element"sv)
    {
        return MotionDesignerRenderElementKindEmpty;
    }
    // The exact names are backed by a wide net: a kind that merely contains "timer", "subtitle" or
    // "text" also draws as text, for example "countdown timer". Any new kind whose name contains
    // one of these needs its own test above this one.
    if (kind == L"textblock"sv || kind == L"text"sv || kind == L"text3d"sv || kind == L"text 3d"sv ||
        kind == L"ticker"sv || Contains(kind, L"timer") || Contains(kind, L"subtitle") || Contains(kind, L"text"))
    {
        return MotionDesignerRenderElementKindText;
    }
    return MotionDesignerRenderElementKindNone;
}

std::int32_t DesignerRenderFontWeight(std::wstring_view weight)
{
    const RenderFoldedText w(weight);
    if (Contains(w, L"black") || Contains(w, L"heavy"))
    {
        return 900;
    }
    // The search for "bold" starts after the five letters of "extra", so "extrabold" and "extra
    // bold" both give 800. "bold extra" falls through to 700, and "extra light" to 300.
    const std::size_t extra = w.View().find(L"extra");
    if (extra != std::wstring_view::npos && w.View().find(L"bold", extra + 5) != std::wstring_view::npos)
    {
        return 800;
    }
    // Has to come before the plain bold test, since "semibold" also contains "bold" and would
    // otherwise give 700.
    if (Contains(w, L"semi") || Contains(w, L"demi"))
    {
        return 600;
    }
    if (Contains(w, L"bold"))
    {
        return 700;
    }
    if (Contains(w, L"medium"))
    {
        return 500;
    }
    if (Contains(w, L"light"))
    {
        return 300;
    }
    return 400;
}

bool DesignerNodeSelected(const MotionTemplateDocumentSnapshot& document, std::wstring_view nodeId)
{
    // Without this an empty id would equal an empty SelectedNodeId and count as selected.
    if (nodeId.empty())
    {
        return false;
    }
    return document.SelectedNodeId == nodeId ||
           std::find(document.SelectedNodeIds.begin(), document.SelectedNodeIds.end(), nodeId) !=
               document.SelectedNodeIds.end();
}

const MotionTemplateDocumentNodeRecord* MotionPreviewTickerNode(const MotionTemplateDocumentSnapshot& document)
{
    if (document.PreviewState == 0 || document.PreviewTargetId.empty())
    {
        return nullptr;
    }
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Id == document.PreviewTargetId)
        {
            // The first node with the target id decides; if it is no ticker the search ends with
            // null.
            return IsMotionTickerElementNode(node) ? &node : nullptr;
        }
    }
    return nullptr;
}

std::wstring ResolveMotionDesignerFitTargetNodeId(const MotionTemplateDocumentSnapshot& document,
                                                  const MotionTemplateDocumentNodeRecord& node,
                                                  std::wstring_view target)
{
    const std::wstring_view id = Core::Text::TrimWideSpace(target);
    // A node can't be its own fit target, so its own id gives the same empty result as a blank
    // one.
    if (id.empty() || id == node.Id)
    {
        return {};
    }
    for (const MotionTemplateDocumentNodeRecord& candidate : document.Nodes)
    {
        if (candidate.Id == id)
        {
            // The kind is normalized before the test, while the id has to match in exact case. A
            // match that isn't text-like ends the search.
            const bool textLike =
                candidate.Kind == MotionTemplateDocumentNodeKind::Element &&
                MotionTemplateElementKindIsTextLike(NormalizeMotionTemplateElementKind(candidate.ElementKind));
            return textLike ? std::wstring(id) : std::wstring();
        }
    }
    return {};
}

bool ContainsText(std::wstring_view text, std::wstring_view part)
{
    // A blank second text trims to nothing and so is contained in every first text.
    return Contains(RenderTrimLower(text), RenderTrimLower(part));
}

const MotionTemplateDocumentDataFieldRecord* FindDocumentField(const MotionTemplateDocumentSnapshot& document,
                                                               std::wstring_view reference)
{
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(reference);
    const std::wstring folded = RenderTrimLower(reference);
    for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        // Id and key are tested together in one pass, so an earlier field matching by key wins
        // over a later one matching by Id. The Id is compared with the untrimmed reference. The
        // emptiness test keeps a blank reference from matching a field with a blank key.
        if (field.Id == reference ||
            (!trimmed.empty() && (field.Key == trimmed || RenderTrimLower(field.Key) == folded)))
        {
            return &field;
        }
    }
    return nullptr;
}

std::wstring FieldValue(const MotionTemplateTextPairs& pairs, std::wstring_view name, const std::wstring& fallback)
{
    for (const auto& [key, value] : pairs)
    {
        // A pair with an empty value still counts as found and returns the empty text, not the
        // fallback. With duplicate names the earliest pair wins.
        if (key == name)
        {
            return value;
        }
    }
    return fallback;
}

} // namespace Orvex::Native::Motion::Sources
