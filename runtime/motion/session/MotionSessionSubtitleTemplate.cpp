/*
 * Replaces the session's document with a starter subtitle template: one layer holding a
 * background, a subtitle text and a word highlight. The layout is computed from a 1920 by 1080
 * design scaled to the requested canvas, then written into document_ node by node, each element
 * getting its geometry, then its properties and effects. Small helpers build the property records,
 * and effects begin with the defaults of their kind, which are then overwritten. At the end the
 * result is copied as the committed document and the history is cleared, so the session starts
 * afresh.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

using ElementKey = MotionTemplateElementPropertyKey;
using EffectKey = MotionTemplateEffectPropertyKey;

constexpr std::wstring_view kSubtitleSampleText = L"This subtitle template highlights every spoken word clearly.";

// ValueKind tells which member of the record holds the value, so it has to agree with the member
// filled here; the number and boolean builders below pair them the same way.
MotionTemplateElementPropertyRecord TextProperty(ElementKey key, std::wstring_view text)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueText;
    record.Text = std::wstring(text);
    return record;
}

MotionTemplateElementPropertyRecord NumberProperty(ElementKey key, double value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueNumber;
    record.Number = value;
    return record;
}

MotionTemplateElementPropertyRecord BooleanProperty(ElementKey key, bool value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueBoolean;
    record.Boolean = value;
    return record;
}

// Upserting matters because AddSubtitleTemplateEffect has already filled the effect with defaults.
// Effect values are held as text, which is why SetEffectNumber formats its number first.
void SetEffectText(MotionTemplateDocumentEffectRecord& effect, EffectKey key, std::wstring_view text)
{
    UpsertEffectProperty(effect.Properties, MotionTemplateEffectPropertyRecord{key, std::wstring(text)});
}

void SetEffectNumber(MotionTemplateDocumentEffectRecord& effect, EffectKey key, double value)
{
    SetEffectText(effect, key, MotionTemplateInvariantNumber(value));
}

// Sets the whole stroke style rather than just colour and width, so the result does not hang on
// the defaults the effect came with.
void ApplySubtitleTemplateStrokeStyle(MotionTemplateDocumentEffectRecord& effect, std::wstring_view color,
                                      double thickness)
{
    SetEffectText(effect, EffectKey::Color, color);
    SetEffectNumber(effect, EffectKey::Opacity, 100);
    SetEffectNumber(effect, EffectKey::StrokeThicknessLeft, thickness);
    SetEffectText(effect, EffectKey::StrokeStyle, L"Solid");
    SetEffectNumber(effect, EffectKey::StrokeSpacing, 2);
    SetEffectText(effect, EffectKey::StrokeDirection, L"Normal");
    SetEffectNumber(effect, EffectKey::StrokeOffset, 0);
    SetEffectNumber(effect, EffectKey::StrokeTrimStart, 0);
    SetEffectNumber(effect, EffectKey::StrokeTrimEnd, 100);
    SetEffectNumber(effect, EffectKey::StrokeTrimOffset, 0);
}

struct SubtitleBox
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 1.0;
    double Height = 1.0;
};

} // namespace

// Called with sessionMutex_ held. The current and the committed document become the same empty one
// carrying the failure, and the history goes too, so nothing of the previous document remains in
// them.
MotionResult MotionSession::IdentityFailureLocked()
{
    document_ = MotionTemplateDocumentSnapshot{};
    document_.LastResult = MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.3a529a7ad355c398");
    committedDocument_ = document_;
    ClearDocumentHistory();
    return document_.LastResult;
}

// The returned reference points into document_.Effects and should be used up before the next
// effect is added, since an append may move the records. The reset below finishes with one effect
// before asking for another.
MotionTemplateDocumentEffectRecord&
MotionSession::AddSubtitleTemplateEffect(const std::wstring& nodeId, std::wstring_view kind, std::wstring_view name)
{
    const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, nodeId);
    MotionTemplateDocumentEffectRecord effect;
    effect.Id = NextEffectId();
    effect.NodeId = nodeId;
    effect.Kind = NormalizeEffectKindForDefaults(kind);
    effect.Name = name.empty() ? ReferenceEffectDisplayName(effect.Kind) : std::wstring(name);
    bool any = false;
    std::uint32_t highest = 0;
    // The new effect goes after those already on the node: orders 0 and 3 give 4, and a node with
    // none gives 0. The flag any tells a highest order of 0 from no effect at all.
    for (const MotionTemplateDocumentEffectRecord& existing : document_.Effects)
    {
        if (existing.NodeId != nodeId)
            continue;
        highest = any ? std::max(highest, existing.Order) : existing.Order;
        any = true;
    }
    effect.Order = any ? highest + 1 : 0;
    effect.Enabled = true;
    effect.Properties = DefaultEffectProperties(effect.Kind, node);
    document_.Effects.push_back(std::move(effect));
    return document_.Effects.back();
}

// One value may be mirrored in the property list, the node's own members and its base effects, so
// all three are brought up to date in one call.
void MotionSession::SetSubtitleTemplateElementProperty(MotionTemplateDocumentNodeRecord& node,
                                                       MotionTemplateElementPropertyRecord record)
{
    UpsertElementProperty(node.Properties, record);
    SynchronizeNodeFromElementProperty(node, record);
    SynchronizeBaseEffectFromElementProperty(document_.Effects, node, record);
}

MotionResult MotionSession::ResetSubtitleTemplateDocument(std::wstring_view title, std::uint32_t width,
                                                          std::uint32_t height)
{
    std::lock_guard lock(sessionMutex_);
    // Every canvas of the designer lies within 1 to 8192 pixels a side; refuse a larger
    // one before anything changes, as the plain reset does.
    if (width > 8192 || height > 8192)
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.canvas.sizeOutOfRange.context2");
    // The new identity is fetched before the layout work, because without one the session is left
    // with the empty failure document instead.
    std::wstring identity;
    if (!identity_(L"motion-document", identity))
        return IdentityFailureLocked();

    const std::uint32_t canvasWidth = width == 0 ? 1920 : width;
    const std::uint32_t canvasHeight = height == 0 ? 1080 : height;
    const double W = canvasWidth;
    const double H = canvasHeight;
    // Positions follow each axis separately, while k, the smaller of the two scales, sizes the
    // font, strokes, shadow and highlight padding so they suit the tighter side. A 1080 by 1920
    // canvas gives sx 0.5625, sy about 1.78 and k 0.5625, hence a font size of 40.5.
    const double sx = W / 1920.0;
    const double sy = H / 1080.0;
    const double k = std::clamp(std::min(sx, sy), 0.25, 8.0);

    SubtitleBox text;
    // At 1920 by 1080 the box lies at 260, 812 and measures 1400 by 170. Its size is limited to
    // what remains right of X and below Y, yet does not drop below 1, so a very small canvas still
    // gets a box with some area.
    text.X = std::clamp(260.0 * sx, 0.0, W);
    text.Y = std::clamp(812.0 * sy, 0.0, H);
    text.Width = 1400.0 * sx < 1.0 ? 1.0 : std::min(1400.0 * sx, std::max(W - text.X, 1.0));
    text.Height = 170.0 * sy < 1.0 ? 1.0 : std::min(170.0 * sy, std::max(H - text.Y, 1.0));
    const double px = 32.0 * sx;
    const double py = 20.0 * sy;
    // The background is the text box widened by the padding and cut at the canvas edges: at 1920
    // by 1080 it runs from 228, 792 to 1692, 1002, thus 1464 by 210. The added 1.0 keeps both
    // sides positive.
    const double left = std::clamp(text.X - px, 0.0, std::max(W - 1.0, 0.0));
    const double top = std::clamp(text.Y - py, 0.0, std::max(H - 1.0, 0.0));
    const double right = std::max(left + 1.0, std::min(W, text.X + text.Width + px));
    const double bottom = std::max(top + 1.0, std::min(H, text.Y + text.Height + py));
    const SubtitleBox background{left, top, right - left, bottom - top};

    MotionTemplateDocumentSnapshot document;
    document.DocumentId = std::move(identity);
    document.Title = TrimWhitespace(title);
    if (document.Title.empty())
        document.Title = L"Untitled Subtitle Template";
    document.SourceTemplateId = std::wstring(kSubtitleTemplateDocumentSourceTemplateId);
    document.Width = canvasWidth;
    document.Height = canvasHeight;
    document.Revision = 1;
    document.LastResult = OkMotionResult();
    document_ = std::move(document);

    MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"motion-data-field-" + std::to_wstring(nextDataFieldNumber_++);
    field.Key = std::wstring(kSubtitleTemplateRuntimeTextFieldKey);
    field.Name = L"Subtitle Text";
    field.Kind = L"Text";
    field.DefaultValue = std::wstring(kSubtitleSampleText);
    field.SourceName = L"Subtitle Runtime";
    field.Order = 0;
    field.RuntimeVisible = true;
    field.Exposed = true;
    const std::wstring fieldId = field.Id;
    document_.DataFields.push_back(std::move(field));

    // Only ids are kept from the added nodes. The elements are looked up again once all have been
    // added, as further additions may move the records.
    const std::wstring layerId = AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, L"Subtitle Layer", {}, {}).Id;
    ApplyDesignerGeometryToNode(*FindDocumentNode(document_, layerId), 0.0, 0.0, W, H);
    const std::wstring backgroundId =
        AddDocumentNode(MotionTemplateDocumentNodeKind::Element, std::wstring(kSubtitleTemplateBackgroundElementName),
                        layerId, L"Rectangle")
            .Id;
    const std::wstring subtitleId =
        AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"Subtitle", layerId, L"SubtitleBase").Id;
    const std::wstring highlightId =
        AddDocumentNode(MotionTemplateDocumentNodeKind::Element, std::wstring(kSubtitleTemplateHighlightElementName),
                        layerId, L"Empty")
            .Id;

    if (MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, backgroundId))
    {
        ApplyDesignerGeometryToNode(*node, background.X, background.Y, background.Width, background.Height);
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Fill, L"#CC000000"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Stroke, L"#FF111827"));
        // At the smallest k of 0.25 the width would be 0.5, so the clamp raises it to 1.
        ApplySubtitleTemplateStrokeStyle(AddSubtitleTemplateEffect(backgroundId, L"Stroke", L"Stroke"), L"#FF111827",
                                         std::clamp(2.0 * k, 1.0, 128.0));
        // The fit effect points at the subtitle and repeats the paddings used for the background
        // box above, so both describe the same margins, 32 and 20 at 1920 by 1080.
        MotionTemplateDocumentEffectRecord& fit = AddSubtitleTemplateEffect(backgroundId, L"FitToText", L"Fit To Text");
        SetEffectText(fit, EffectKey::FitTarget, subtitleId);
        SetEffectNumber(fit, EffectKey::FitPaddingLeft, px);
        SetEffectNumber(fit, EffectKey::FitPaddingTop, py);
        SetEffectNumber(fit, EffectKey::FitPaddingRight, px);
        SetEffectNumber(fit, EffectKey::FitPaddingBottom, py);
        SetEffectNumber(fit, EffectKey::FitOffsetX, 0);
        SetEffectNumber(fit, EffectKey::FitOffsetY, 0);
    }
    if (MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, subtitleId))
    {
        ApplyDesignerGeometryToNode(*node, text.X, text.Y, text.Width, text.Height);
        // The text is bound in two places that must agree: the node holds the field's id and the
        // DataField property holds its key.
        node->DataFieldId = fieldId;
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Text, kSubtitleSampleText));
        SetSubtitleTemplateElementProperty(*node,
                                           TextProperty(ElementKey::DataField, kSubtitleTemplateRuntimeTextFieldKey));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Fill, L"#FFFFFFFF"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Stroke, L"#00000000"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Font, L"Segoe UI"));
        // The upper limit matters on large canvases: k of 8 would give 576 and is held to 500,
        // while the smallest k of 0.25 gives 18.
        SetSubtitleTemplateElementProperty(*node, NumberProperty(ElementKey::Size, std::clamp(72.0 * k, 1.0, 500.0)));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Weight, L"Bold"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::Style, L"Normal"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::HorizontalAlign, L"Center"));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::VerticalAlign, L"Middle"));
        SetSubtitleTemplateElementProperty(*node, BooleanProperty(ElementKey::WordWrap, true));
        SetSubtitleTemplateElementProperty(*node, BooleanProperty(ElementKey::AutoShrink, true));
        ApplySubtitleTemplateStrokeStyle(AddSubtitleTemplateEffect(subtitleId, L"Stroke", L"Stroke"), L"#FF000000",
                                         std::clamp(5.0 * k, 1.0, 128.0));
        MotionTemplateDocumentEffectRecord& shadow = AddSubtitleTemplateEffect(subtitleId, L"Shadow", L"Shadow");
        SetEffectText(shadow, EffectKey::Color, L"#AA000000");
        SetEffectNumber(shadow, EffectKey::Opacity, 100);
        SetEffectNumber(shadow, EffectKey::ShadowAngle, 90);
        SetEffectNumber(shadow, EffectKey::ShadowDistance, std::clamp(4.0 * k, 0.0, 256.0));
        SetEffectNumber(shadow, EffectKey::ShadowBlur, std::clamp(16.0 * k, 0.0, 256.0));
        SetEffectNumber(shadow, EffectKey::ShadowSpread, 0);
    }
    if (MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, highlightId))
    {
        // The highlight takes the same box as the text it marks, and starts at word index 0 with
        // no progress.
        ApplyDesignerGeometryToNode(*node, text.X, text.Y, text.Width, text.Height);
        SetSubtitleTemplateElementProperty(*node, BooleanProperty(ElementKey::SubtitleHighlightEnabled, true));
        SetSubtitleTemplateElementProperty(*node, TextProperty(ElementKey::SubtitleHighlightMode, L"Word"));
        SetSubtitleTemplateElementProperty(*node, NumberProperty(ElementKey::SubtitleActiveWordIndex, 0));
        SetSubtitleTemplateElementProperty(*node, NumberProperty(ElementKey::SubtitleProgress, 0));
        SetSubtitleTemplateElementProperty(*node, NumberProperty(ElementKey::SubtitleHighlightCornerRadius, 8));
        MotionTemplateDocumentEffectRecord& fill = AddSubtitleTemplateEffect(highlightId, L"Fill", L"Fill");
        SetEffectText(fill, EffectKey::Color, L"#FF111827");
        SetEffectNumber(fill, EffectKey::Opacity, 100);
        MotionTemplateDocumentEffectRecord& bounding = AddSubtitleTemplateEffect(highlightId, L"Bounding", L"Bounding");
        SetEffectText(bounding, EffectKey::Color, L"#FFFFD400");
        SetEffectNumber(bounding, EffectKey::Opacity, 100);
        const double padding = std::clamp(10.0 * k, 0.0, 256.0);
        SetEffectNumber(bounding, EffectKey::BoundingPaddingLeft, padding);
        SetEffectNumber(bounding, EffectKey::BoundingPaddingTop, padding);
        SetEffectNumber(bounding, EffectKey::BoundingPaddingRight, padding);
        SetEffectNumber(bounding, EffectKey::BoundingPaddingBottom, padding);
    }

    SetDocumentSelection(subtitleId, {});
    NormalizeSiblingOrder(layerId);
    // Set again because the building steps above went through general document helpers; a new
    // template begins without unsaved changes at revision 1, and the committed copy below must
    // carry these values.
    document_.HasUnsavedChanges = false;
    document_.Revision = 1;
    document_.LastResult = OkMotionResult();
    committedDocument_ = document_;
    ClearDocumentHistory();
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
