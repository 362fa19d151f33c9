/*
 * Creates nodes and effects for a motion document and keeps ids, names, sibling order and
 * selection consistent. AddDocumentNode does most of the work: it numbers and places the node,
 * fills its properties, stores it, selects it and may attach a default effect. Geometry of
 * elements lives both in the node fields and in the property list, so the helpers here write the
 * two together. SetDocumentSelection filters its ids against document_.Nodes, so a node must be
 * stored before it is selected. The session methods take no lock themselves.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// AddDocumentNode indexes this with a literal modulo of 12, so the two must change together if
// entries are added or removed.
constexpr std::array<std::wstring_view, 12> kInitialShapeFillPalette = {
    L"#FFE11D48", L"#FF22C55E", L"#FFF97316", L"#FF8B5CF6", L"#FF06B6D4", L"#FFFACC15",
    L"#FFEC4899", L"#FF14B8A6", L"#FF84CC16", L"#FFF43F5E", L"#FF0EA5E9", L"#FFA855F7",
};

// ValueKind marks the record as numeric, so the value goes into Number and the text member keeps
// its default.
MotionTemplateElementPropertyRecord NumberProperty(MotionTemplateElementPropertyKey key, double value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueNumber;
    record.Number = value;
    return record;
}

// Gives the level just above the highest sibling: 0 and 2 yield 3. The flag separates no siblings,
// which yields 0, from a highest value of 0, which yields 1.
std::uint32_t NextSiblingZIndex(const MotionTemplateDocumentSnapshot& document, const std::wstring& parentId)
{
    bool any = false;
    std::uint32_t highest = 0;
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.ParentId != parentId)
            continue;
        highest = any ? std::max(highest, node.ZIndex) : node.ZIndex;
        any = true;
    }
    return any ? highest + 1 : 0;
}

} // namespace

// Splits on newlines, trims, and drops blanks and repeats while keeping the order of first
// appearance, so "b", "a", "b" on three lines gives b, a. Ids are not checked against a document
// here.
std::vector<std::wstring> ParseMotionDocumentNodeIdList(std::wstring_view text)
{
    std::vector<std::wstring> ids;
    std::set<std::wstring> seen;
    std::size_t start = 0;
    // The bound includes text.size() so that a last piece without a newline is still handled.
    // After it, start becomes size + 1 and the loop ends; empty text makes one pass and adds
    // nothing.
    while (start <= text.size())
    {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring id = TrimWhitespace(text.substr(start, end - start));
        if (!id.empty() && seen.insert(id).second)
            ids.push_back(std::move(id));
        start = end + 1;
    }
    return ids;
}

// Width and height are raised to at least 1. Elements also carry their geometry as properties,
// which are written from the clamped fields so that both copies agree.
void ApplyDesignerGeometryToNode(MotionTemplateDocumentNodeRecord& node, double x, double y, double width,
                                 double height)
{
    node.X = x;
    node.Y = y;
    node.Width = std::max(width, 1.0);
    node.Height = std::max(height, 1.0);
    if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        return;
    UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::X, node.X));
    UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Y, node.Y));
    UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Width, node.Width));
    UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Height, node.Height));
}

// Brings the angle into the range above -180 up to and including 180, so 270 becomes -90 and -180
// becomes 180. Elements get the same value as a property.
void ApplyDesignerRotationToNode(MotionTemplateDocumentNodeRecord& node, double degrees)
{
    while (degrees > 180.0)
        degrees -= 360.0;
    while (degrees <= -180.0)
        degrees += 360.0;
    node.RotationDegrees = degrees;
    if (node.Kind == MotionTemplateDocumentNodeKind::Element)
        UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::RotationZ, degrees));
}

// Renumbers the children of one parent from 0 without gaps, so 0, 2, 5 becomes 0, 1, 2. Just
// ZIndex changes; the records keep their places in document_.Nodes. Call it after nodes have
// joined or left that parent.
void MotionSession::NormalizeSiblingOrder(const std::wstring& parentId)
{
    std::vector<MotionTemplateDocumentNodeRecord*> siblings;
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.ParentId == parentId)
            siblings.push_back(&node);
    }
    // Stable, so siblings with equal keys keep their list order.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const auto* left, const auto* right) { return left->ZIndex < right->ZIndex; });
    for (std::size_t index = 0; index < siblings.size(); ++index)
        siblings[index]->ZIndex = static_cast<std::uint32_t>(index);
}

// Appends an enabled effect with default properties for its kind. The returned reference points
// into document_.Effects and should not be kept once more effects are added or removed.
MotionTemplateDocumentEffectRecord& MotionSession::AddNewNodeDefaultEffect(const MotionTemplateDocumentNodeRecord& node,
                                                                           std::wstring_view kind)
{
    MotionTemplateDocumentEffectRecord effect;
    effect.Id = NextEffectId();
    effect.NodeId = node.Id;
    effect.Kind = NormalizeEffectKindForDefaults(kind);
    effect.Name = ReferenceEffectDisplayName(effect.Kind);
    effect.Enabled = true;
    bool any = false;
    std::uint32_t highest = 0;
    // Order is counted per node, so effects of other nodes are skipped. The first effect gets 0,
    // and one added after orders 0 and 1 gets 2.
    for (const MotionTemplateDocumentEffectRecord& existing : document_.Effects)
    {
        if (existing.NodeId != node.Id)
            continue;
        highest = any ? std::max(highest, existing.Order) : existing.Order;
        any = true;
    }
    effect.Order = any ? highest + 1 : 0;
    effect.Properties = DefaultEffectProperties(effect.Kind, &node);
    document_.Effects.push_back(std::move(effect));
    return document_.Effects.back();
}

std::wstring MotionSession::NextEffectId()
{
    return L"motion-effect-" + std::to_wstring(nextEffectNumber_++);
}

// The new node goes on top of its siblings and becomes the sole selection. The returned reference
// points into document_.Nodes, so finish using it before adding or erasing nodes.
MotionTemplateDocumentNodeRecord& MotionSession::AddDocumentNode(MotionTemplateDocumentNodeKind kind, std::wstring name,
                                                                 std::wstring parentId, std::wstring elementKind)
{
    MotionTemplateDocumentNodeRecord node;
    // Must run before parentId is moved into the node below, as the sibling search still needs its
    // value.
    node.ZIndex = NextSiblingZIndex(document_, parentId);
    node.Id = L"motion-node-" + std::to_wstring(nextNodeNumber_++);
    node.ParentId = std::move(parentId);
    node.Kind = kind;
    if (kind == MotionTemplateDocumentNodeKind::Element)
        node.ElementKind = NormalizeMotionTemplateElementKind(std::move(elementKind));
    node.Name = TrimWhitespace(name);
    // A blank name falls back to the element kind, or to a fixed word for the node type.
    if (node.Name.empty())
    {
        switch (kind)
        {
        case MotionTemplateDocumentNodeKind::Element:
            node.Name = node.ElementKind.empty() ? std::wstring(L"Element") : node.ElementKind;
            break;
        case MotionTemplateDocumentNodeKind::Group:
            node.Name = L"Group";
            break;
        case MotionTemplateDocumentNodeKind::Layer:
            node.Name = L"Layer";
            break;
        }
    }
    node.Visible = true;
    node.Locked = false;

    const double canvasWidth = static_cast<double>(document_.Width);
    const double canvasHeight = static_cast<double>(document_.Height);
    double left = 0.0;
    double top = 0.0;
    double boxWidth = canvasWidth;
    double boxHeight = canvasHeight;
    // An unknown parent id is not refused; the canvas then serves as the box. A parent without a
    // positive size keeps its origin but borrows the canvas size.
    if (!node.ParentId.empty())
    {
        if (const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document_, node.ParentId))
        {
            left = parent->X;
            top = parent->Y;
            boxWidth = parent->Width > 0.0 ? parent->Width : canvasWidth;
            boxHeight = parent->Height > 0.0 ? parent->Height : canvasHeight;
        }
    }
    // A third of the box wide and a quarter high, with minimums that the cases below cap at the
    // box again. A 1920 by 1080 box gives 640 by 270, which an element centres at 640, 405.
    const double baseWidth = std::max(boxWidth / 3.0, 160.0);
    const double baseHeight = std::max(boxHeight * 0.25, 90.0);
    switch (kind)
    {
    case MotionTemplateDocumentNodeKind::Layer:
        node.X = 0.0;
        node.Y = 0.0;
        node.Width = canvasWidth;
        node.Height = canvasHeight;
        break;
    case MotionTemplateDocumentNodeKind::Element:
        if (node.ElementKind == L"QR Code")
        {
            // Keeps the code square, based on the shorter side of the box. For 1920 by 1080 the
            // side is max(270, 180) = 270; for a box of 100 by 100 the cap brings 180 down to 100.
            const double side = std::max(std::min(boxWidth, boxHeight), 1.0);
            node.Width = node.Height = std::min(side, std::max(side * 0.25, 180.0));
        }
        else
        {
            node.Width = std::min(baseWidth, boxWidth);
            node.Height = std::min(baseHeight, boxHeight);
        }
        node.X = left + std::max((boxWidth - node.Width) * 0.5, 0.0);
        node.Y = top + std::max((boxHeight - node.Height) * 0.5, 0.0);
        break;
    case MotionTemplateDocumentNodeKind::Group:
    {
        node.Width = std::min(baseWidth, boxWidth);
        node.Height = std::min(baseHeight, boxHeight);
        // Shifts successive groups diagonally so that they do not cover each other exactly. ZIndex
        // 3 gives 72, and ZIndex 8 starts again at 0. The shift is limited to the free space,
        // which keeps the group inside its box.
        const double cascade = static_cast<double>(node.ZIndex % 8u) * 24.0;
        node.X = left + std::min(std::max(boxWidth - node.Width, 0.0), cascade);
        node.Y = top + std::min(std::max(boxHeight - node.Height, 0.0), cascade);
        break;
    }
    }

    if (kind == MotionTemplateDocumentNodeKind::Element)
    {
        node.Properties = DefaultElementProperties(node.ElementKind, node.Width, node.Height);
        if (MotionTemplateElementKindUsesRandomizedInitialFill(node.ElementKind))
        {
            // The new node is not in document_.Nodes yet, so the first such element counts 0 and
            // takes the first colour. The thirteenth counts 12 and wraps to the first again. The
            // count covers present nodes, so removing some can repeat a colour.
            const auto count =
                std::count_if(document_.Nodes.begin(), document_.Nodes.end(),
                              [](const auto& other)
                              {
                                  return other.Kind == MotionTemplateDocumentNodeKind::Element &&
                                         MotionTemplateElementKindUsesRandomizedInitialFill(other.ElementKind);
                              });
            MotionTemplateElementPropertyRecord fill;
            fill.Key = MotionTemplateElementPropertyKey::Fill;
            fill.ValueKind = kMotionElementValueText;
            fill.Text = std::wstring(kInitialShapeFillPalette[static_cast<std::size_t>(count) % 12]);
            UpsertElementProperty(node.Properties, std::move(fill));
        }
        // Runs after DefaultElementProperties so that the position and size computed above win
        // over any defaults.
        UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::X, node.X));
        UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Y, node.Y));
        UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Width, node.Width));
        UpsertElementProperty(node.Properties, NumberProperty(MotionTemplateElementPropertyKey::Height, node.Height));
    }

    document_.Nodes.push_back(std::move(node));
    const std::wstring id = document_.Nodes.back().Id;
    // Has to follow the push_back, because the selection drops ids it cannot find in the document.
    SetDocumentSelection(id, {});
    MotionTemplateDocumentNodeRecord& added = document_.Nodes.back();
    if (added.Kind == MotionTemplateDocumentNodeKind::Element)
    {
        // Image-like kinds are tested first, so a kind that matched several groups would get Image
        // Fill. Kinds in none of the three groups start without an effect.
        if (MotionTemplateElementKindIsImageLike(added.ElementKind))
            AddNewNodeDefaultEffect(added, L"Image Fill");
        else if (MotionTemplateElementKindIsShapeLike(added.ElementKind) ||
                 MotionTemplateElementKindIsTextLike(added.ElementKind))
            AddNewNodeDefaultEffect(added, L"Fill");
    }
    return added;
}

// Starts at the layer count plus one and moves up past names in use. With "Layer 1" and "Layer 3"
// the count suggests 3, which is taken, so the result is "Layer 4". The comparison is
// case-sensitive.
std::wstring MotionSession::NextLayerName() const
{
    std::set<std::wstring> names;
    std::uint32_t count = 0;
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Layer)
            continue;
        names.insert(node.Name);
        ++count;
    }
    std::uint32_t number = count + 1;
    while (names.contains(L"Layer " + std::to_wstring(number)))
        ++number;
    return L"Layer " + std::to_wstring(number);
}

// Returns the first layer in list order, selecting it if nothing is selected and otherwise leaving
// the selection alone. When no layer exists, the one created replaces the selection.
MotionTemplateDocumentNodeRecord& MotionSession::EnsureDefaultLayer()
{
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Layer)
            continue;
        if (document_.SelectedNodeId.empty())
        {
            const std::wstring id = node.Id;
            SetDocumentSelection(id, {});
        }
        return node;
    }
    return AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, NextLayerName(), {}, {});
}

// Compares names through TrimLower but returns the base with its own casing. With "title" and
// "TITLE 1" present, "Title" becomes "Title 2". A number already in the base is kept, so a taken
// "Title 1" becomes "Title 1 1".
std::wstring MotionSession::NextDocumentNodeName(const std::wstring& baseText) const
{
    std::wstring base = TrimWhitespace(baseText);
    if (base.empty())
        base = L"Element";
    std::set<std::wstring> taken;
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        std::wstring name = TrimLower(node.Name);
        if (!name.empty())
            taken.insert(std::move(name));
    }
    if (!taken.contains(TrimLower(base)))
        return base;
    for (std::uint32_t index = 1;; ++index)
    {
        std::wstring candidate = base + L" " + std::to_wstring(index);
        if (!taken.contains(TrimLower(candidate)))
            return candidate;
        // Leaves before the index could wrap to 0 and loop forever. The fallback name uses the
        // node counter and is not compared with the taken names.
        if (index == std::numeric_limits<std::uint32_t>::max())
            return base + L" " + std::to_wstring(nextNodeNumber_);
    }
}

// Puts the primary first, then the rest in the given order, without blanks, repeats or ids missing
// from the document. If the primary is dropped, the next kept id moves to the front.
std::vector<std::wstring> MotionSession::NormalizeDocumentSelectionIds(const std::wstring& primaryId,
                                                                       const std::vector<std::wstring>& ids) const
{
    std::vector<std::wstring> kept;
    const auto keep = [&](const std::wstring& text)
    {
        std::wstring id = TrimWhitespace(text);
        if (id.empty() || FindDocumentNode(document_, id) == nullptr ||
            std::find(kept.begin(), kept.end(), id) != kept.end())
            return;
        kept.push_back(std::move(id));
    };
    keep(primaryId);
    for (const std::wstring& id : ids)
        keep(id);
    return kept;
}

// Keeps SelectedNodeId equal to the front of SelectedNodeIds, or empty when the list is empty.
// Returns whether either changed, and leaves the document revision to the caller.
bool MotionSession::SetDocumentSelection(const std::wstring& primaryId, const std::vector<std::wstring>& ids)
{
    const std::wstring previousPrimary = document_.SelectedNodeId;
    std::vector<std::wstring> selection = NormalizeDocumentSelectionIds(primaryId, ids);
    const bool listChanged = selection != document_.SelectedNodeIds;
    document_.SelectedNodeIds = std::move(selection);
    document_.SelectedNodeId = document_.SelectedNodeIds.empty() ? std::wstring() : document_.SelectedNodeIds.front();
    const bool primaryChanged = document_.SelectedNodeId != previousPrimary;
    // Crop mode and a running drag end when the primary node changes. Adding nodes to the
    // selection while the primary stays the same leaves both as they are.
    if (primaryChanged)
    {
        cropMode_ = false;
        dragState_.reset();
    }
    return primaryChanged || listChanged;
}

} // namespace Orvex::Native::Motion
