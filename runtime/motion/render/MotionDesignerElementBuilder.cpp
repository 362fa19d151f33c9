#include "runtime/motion/render/MotionDesignerElementBuilder.h"

#include "foundation/format/TextFormatting.h"
#include "runtime/motion/MotionQrCode.h"
#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/assets/MotionImageAssetPreparation.h"
#include "runtime/motion/render/MotionDesignerElementEffects.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/render/WidgetNodeDataValues.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using EK = MotionTemplateElementPropertyKey;

constexpr BgraColor kOpaqueWhite = MakeBgraColor(0xFF, 0xFF, 0xFF, 0xFF);
constexpr BgraColor kSlate = MakeBgraColor(0x0F, 0x17, 0x2A, 0xFF);
constexpr BgraColor kSky = MakeBgraColor(0x38, 0xBD, 0xF8, 0xFF);

double Number(const MotionTemplateDocumentNodeRecord& node, EK key, double fallback)
{
    return ElementNumberProperty(node, key, fallback);
}
std::wstring Text(const MotionTemplateDocumentNodeRecord& node, EK key, std::wstring_view fallback)
{
    return ElementTextProperty(node.Properties, key, fallback);
}
bool Flag(const MotionTemplateDocumentNodeRecord& node, EK key, bool fallback)
{
    return ElementFlagProperty(node.Properties, key, fallback);
}
BgraColor Color(const MotionTemplateDocumentNodeRecord& node, EK key, BgraColor fallback)
{
    return ElementColorProperty(node.Properties, key, fallback);
}

std::wstring TimerText(const MotionTemplateDocumentNodeRecord& node, const std::wstring& mode, double elapsed)
{
    const std::wstring format = Text(node, EK::TextTimerFormat, L"mm:ss"sv);
    const std::wstring custom = Text(node, EK::TextTimerCustomFormat, L"hh:mm:ss"sv);
    if (mode == L"countdown"sv)
    {
        const double d = std::max(Number(node, EK::TimerDurationSeconds, 60.0), 0.0);
        const double s = Number(node, EK::TimerStartSeconds, d);
        double base = 0.0;
        if (s > 0.0 && d > 0.0)
        {
            base = std::min(s, d);
        }
        else if (s <= 0.0 && d > 0.0)
        {
            base = d;
        }
        else if (s > 0.0)
        {
            base = s;
        }
        return Core::Text::FormatDurationText(std::max(base - elapsed, 0.0), format, custom);
    }
    if (mode == L"countup"sv)
    {
        const double d = Number(node, EK::TimerDurationSeconds, 60.0);
        double v = std::max(Number(node, EK::TimerStartSeconds, 0.0), 0.0) + elapsed;
        if (d > 0.0 && v > d)
        {
            v = d;
        }
        return Core::Text::FormatDurationText(v, format, custom);
    }
    return Core::Text::FormatDurationText(std::max(Number(node, EK::TimerStartSeconds, 0.0), 0.0) + elapsed, format,
                                          custom);
}

// The text mode of a Text or Text 3D element: "countdown", "countup", "stopwatch",
// "datetime", or empty for plain text.
std::wstring TextMode(const MotionTemplateDocumentNodeRecord& node)
{
    std::wstring mode = RenderTrimLower(Text(node, EK::TextType, L"Text"sv));
    std::erase_if(mode, [](wchar_t c) { return c == L' ' || c == L'-' || c == L'_'; });
    if (mode == L"countdown"sv || mode == L"countdowntimer"sv)
    {
        return L"countdown";
    }
    if (mode == L"countup"sv || mode == L"countuptimer"sv)
    {
        return L"countup";
    }
    if (mode == L"datetime"sv || mode == L"date"sv || mode == L"time"sv)
    {
        return L"datetime";
    }
    if (mode == L"stopwatch"sv || mode == L"stopwatchtimer"sv)
    {
        return L"stopwatch";
    }
    return {};
}

std::wstring ElementText(const MotionDesignerElementInputs& in, const MotionTemplateDocumentNodeRecord& node,
                         std::int32_t kind, const std::wstring& normalizedKind)
{
    if (kind == MotionDesignerRenderElementKindEmpty)
    {
        return {};
    }
    const double elapsed = in.context.elapsedSeconds;
    if (normalizedKind == L"Text"sv || normalizedKind == L"Text 3D"sv)
    {
        const std::wstring mode = TextMode(node);
        if (mode == L"datetime"sv)
        {
            return Core::Text::FormatDateTimeText(Text(node, EK::TextDateTimeFormat, L"G"sv),
                                                  Text(node, EK::TextDateTimeCustomFormat, L"yyyy-MM-dd HH:mm:ss"sv),
                                                  Text(node, EK::TextDateTimeTimeZoneId, L"Local"sv));
        }
        if (!mode.empty())
        {
            return TimerText(node, mode, elapsed);
        }
    }
    const RenderFoldedText kindText(node.ElementKind);
    const auto contains = [&](std::wstring_view part) { return kindText.View().find(part) != std::wstring_view::npos; };
    if (contains(L"countuptimer") || contains(L"count up") || contains(L"timerup"))
    {
        return Core::Text::FormatClockText(Number(node, EK::TimerStartSeconds, 0.0) + elapsed);
    }
    if (normalizedKind == L"Countdown Timer"sv || contains(L"count down") || contains(L"timerdown"))
    {
        const double v = Number(node, EK::TimerStartSeconds, Number(node, EK::TimerDurationSeconds, 300.0));
        return Core::Text::FormatClockText(std::max(v - elapsed, 0.0));
    }
    const MotionTemplateDocumentSnapshot& document = in.index.Document();
    if (in.settings.isWidget)
    {
        if (std::optional<std::wstring> value = WidgetNodeDataValue(document, node, in.settings, EK::Text))
        {
            return std::move(*value);
        }
    }
    else
    {
        const std::wstring bound = ElementRawTextProperty(node.Properties, EK::DataField, L""sv);
        if (!bound.empty())
        {
            return MotionRenderDataFieldValue(document, in.settings, node, bound).value_or(std::wstring());
        }
        if (!node.DataFieldId.empty())
        {
            return MotionRenderDataFieldValue(document, in.settings, node, node.DataFieldId).value_or(std::wstring());
        }
    }
    return ElementRawTextProperty(node.Properties, EK::Text, node.Name);
}

void UppercaseText(MotionDesignerRenderElement& e)
{
    const std::wstring old = std::move(e.Text);
    e.Text = Core::Text::Uppercase(old);
    if (e.Text.size() == old.size())
    {
        return;
    }
    for (auto& [position, reference] : e.InlineImages)
    {
        if (position < old.size())
        {
            position =
                static_cast<std::uint32_t>(Core::Text::Uppercase(std::wstring_view(old).substr(0, position)).size());
        }
    }
}

void ApplyTicker(const MotionDesignerElementInputs& in, const MotionTemplateDocumentNodeRecord& node,
                 MotionDesignerRenderElement& e)
{
    e.IsTicker = true;
    e.WordWrap = false;
    e.TickerDirection = Text(node, EK::TickerDirection, L"Left"sv);
    e.TickerGap = Number(node, EK::TickerGap, 32.0);
    e.TickerSpeed = Number(node, EK::TickerSpeed, 80.0);
    e.TickerAppend = Flag(node, EK::TickerAppend, false);
    e.TickerLoop = Flag(node, EK::TickerLoop, true);
    e.TickerPaused = Flag(node, EK::TickerPaused, false);
    const MotionTemplateDocumentSnapshot& document = in.index.Document();
    const bool previewed = MotionPreviewTickerNode(document) == nullptr || document.PreviewTargetId == node.Id;
    e.TickerElapsedSeconds =
        document.PreviewState != 0 && !e.TickerPaused && previewed ? in.context.elapsedSeconds : 0.0;
}

void ApplyQrCode(const MotionDesignerElementInputs& in, const MotionTemplateDocumentNodeRecord& node,
                 MotionDesignerRenderElement& e)
{
    e.QrBackgroundColor = ToRenderColor(Color(node, EK::QrBackgroundColor, kOpaqueWhite));
    e.QrQuietZoneModules = Number(node, EK::QrQuietZoneModules, 4.0);
    e.QrModuleStyle = Text(node, EK::QrModuleStyle, L"Square"sv);
    e.QrFinderStyle = Text(node, EK::QrFinderStyle, L"Square"sv);
    const std::wstring logo = Text(node, EK::QrLogoPath, L""sv);
    std::wstring error;
    e.QrLogoPath =
        logo.empty() ? std::wstring() : ResolveMotionDesignerGpuImageAssetPath(in.index.Document(), logo, error);
    e.QrLogoSizePercent = Number(node, EK::QrLogoSizePercent, 0.0);
    e.QrLogoBackgroundColor = ToRenderColor(Color(node, EK::QrLogoBackgroundColor, kOpaqueWhite));
    e.QrLogoShape = Text(node, EK::QrLogoShape, L"Rounded"sv);
    const MotionQrErrorCorrectionLevel level =
        ParseMotionQrErrorCorrectionLevel(Text(node, EK::QrErrorCorrectionLevel, L"H"sv));
    MotionQrCodeResult encoded = EncodeMotionQrCode(e.Text, level);
    if (!encoded.Result.Failed())
    {
        e.QrModuleCount = encoded.Matrix.Size;
        e.QrModules = std::move(encoded.Matrix.Modules);
        return;
    }
    e.Text = encoded.Result.Message;
    e.QrModuleCount = 0;
    e.QrModules.clear();
}

std::int32_t KindOfShape(MotionDesignerChosenShape shape, std::int32_t kind)
{
    switch (shape)
    {
    case MotionDesignerChosenShape::Rectangle:
        return MotionDesignerRenderElementKindRectangle;
    case MotionDesignerChosenShape::Square:
        return MotionDesignerRenderElementKindSquare;
    case MotionDesignerChosenShape::Circle:
        return MotionDesignerRenderElementKindCircle;
    case MotionDesignerChosenShape::Ellipse:
        return MotionDesignerRenderElementKindEllipse;
    case MotionDesignerChosenShape::Triangle:
        return MotionDesignerRenderElementKindTriangle;
    case MotionDesignerChosenShape::Star:
        return MotionDesignerRenderElementKindStar;
    default:
        return kind;
    }
}

} // namespace

std::optional<std::wstring> MotionRenderDataFieldValue(const MotionTemplateDocumentSnapshot& document,
                                                       const MotionTemplateSettings& settings,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       std::wstring_view fieldReference)
{
    if (fieldReference.empty())
    {
        return std::nullopt;
    }
    const MotionTemplateDocumentDataFieldRecord* field = FindDocumentField(document, fieldReference);
    if (field == nullptr)
    {
        return std::wstring();
    }
    const std::wstring& key = field->Key.empty() ? field->Id : field->Key;
    const bool applied =
        settings.appliedFieldValues.has_value() && ElementBoolProperty(node.Properties, EK::DataEventsDisabled, false);
    return FieldValue(applied ? *settings.appliedFieldValues : settings.templateFieldValues, key, field->DefaultValue);
}

std::wstring MotionRenderLayerId(const MotionDocumentRenderIndex& index, const MotionTemplateDocumentNodeRecord& node)
{
    std::wstring_view v = node.ParentId;
    for (std::size_t step = 0; step < index.Document().Nodes.size() && !v.empty(); ++step)
    {
        const MotionTemplateDocumentNodeRecord* parent = index.FindNode(v);
        if (parent == nullptr || parent->Kind == MotionTemplateDocumentNodeKind::Layer)
        {
            break;
        }
        v = parent->ParentId;
    }
    return std::wstring(v);
}

MotionDesignerRenderElement BuildDesignerRenderElement(const MotionDesignerElementInputs& in,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       const MotionNodeRuntimeTransform& t, double opacityMultiplier,
                                                       const MotionEffectList& effects)
{
    const MotionTemplateDocumentSnapshot& document = in.index.Document();
    MotionDesignerRenderElement e;
    e.Id = node.Id;
    e.LayerId = MotionRenderLayerId(in.index, node);
    e.ElementKind = node.ElementKind;
    const std::wstring normalizedKind = NormalizeMotionTemplateElementKind(node.ElementKind);
    e.Kind = DesignerRenderElementKind(node.ElementKind);
    e.Visible = node.Visible;
    e.Locked = node.Locked;
    e.Selected = DesignerNodeSelected(document, node.Id);
    e.X = t.x;
    e.Y = t.y;
    e.RuntimeOffsetX = t.x - node.X;
    e.RuntimeOffsetY = t.y - node.Y;
    e.Width = std::max(t.width, 1.0);
    e.Height = std::max(t.height, 1.0);
    e.RotationDegrees = t.rotationDegrees;
    const double opacity = opacityMultiplier * t.opacity;
    e.Opacity = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);

    const BgraColor fill =
        Color(node, EK::Fill, ParseColorOr(MotionTemplateDefaultElementFillColor(node.ElementKind), kSky));
    const BgraColor stroke =
        Color(node, EK::Stroke, ParseColorOr(MotionTemplateDefaultElementStrokeColor(node.ElementKind), kOpaqueWhite));
    e.StrokeThickness = 0.0;
    e.CompositingMode = Text(node, EK::CompositingMode, L"Blend"sv);
    e.CubeGeometry = Flag(node, EK::CubeGeometry, false);
    if (e.CubeGeometry)
    {
        e.RotationXDegrees = Number(node, EK::RotationX, 0.0);
        e.RotationYDegrees = Number(node, EK::RotationY, 0.0);
        e.ScaleZ = Number(node, EK::ScaleZ, 1.0);
    }

    e.Text = ElementText(in, node, e.Kind, normalizedKind);
    if (!node.DataFieldId.empty())
    {
        for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
        {
            if (field.Id == node.DataFieldId)
            {
                if (field.DefaultValue == e.Text)
                {
                    e.InlineImages = field.InlineImages;
                }
                break;
            }
        }
    }

    e.FontFamily = Text(node, EK::Font, L"Segoe UI"sv);
    e.FontSize = Number(node, EK::Size, e.Height / 3.0);
    e.FontStyle = Text(node, EK::Style, L"Normal"sv);
    e.FontWeight = DesignerRenderFontWeight(Text(node, EK::Weight, L"SemiBold"sv));
    e.Underline = Flag(node, EK::Underline, false);
    e.Strikeout = Flag(node, EK::Strikeout, false);
    e.HorizontalAlign = Text(node, EK::HorizontalAlign, L"Left"sv);
    e.VerticalAlign = Text(node, EK::VerticalAlign, L"Top"sv);
    e.WordWrap = Flag(node, EK::WordWrap, true);
    e.VerticalText = Flag(node, EK::VerticalText, false);
    e.RightToLeft = Flag(node, EK::RightToLeft, false);
    if (Flag(node, EK::AutoUppercase, false))
    {
        UppercaseText(e);
    }
    e.TextFlipHorizontal = Flag(node, EK::TextFlipHorizontal, false);
    e.TextFlipVertical = Flag(node, EK::TextFlipVertical, false);
    if (normalizedKind == L"Ticker"sv)
    {
        ApplyTicker(in, node, e);
    }
    e.TextureOffsetX = t.textureOffsetX;
    e.TextureOffsetY = t.textureOffsetY;
    e.ImageFlipHorizontal = Flag(node, EK::ImageFlipHorizontal, false);
    e.ImageFlipVertical = Flag(node, EK::ImageFlipVertical, false);

    const MotionDesignerChosenShape shape = ApplyDesignerRenderElementEffects(
        {document, node, in.settings, t, e.Kind, fill, stroke, effects, in.diagnostics}, e);

    if (e.Kind == MotionDesignerRenderElementKindQrCode)
    {
        ApplyQrCode(in, node, e);
    }
    e.Text3DColor = ToRenderColor(Color(node, EK::Text3DColor, kSlate));
    e.Text3DBevelColor = ToRenderColor(Color(node, EK::Text3DBevelColor, kOpaqueWhite));
    e.Text3DAngle = Number(node, EK::Text3DAngle, 45.0);
    e.Text3DDepth = Number(node, EK::Text3DDepth, 12.0);
    e.Text3DBevelSize = Number(node, EK::Text3DBevelSize, 2.0);
    e.Text3DLightAngle = Number(node, EK::Text3DLightAngle, 315.0);
    e.Text3DLightIntensity = Number(node, EK::Text3DLightIntensity, 70.0);
    e.Text3DShading = Text(node, EK::Text3DShading, L"Depth Fade"sv);
    e.Text3DPerspective = Number(node, EK::Text3DPerspective, 0.0);
    if (e.Kind == MotionDesignerRenderElementKindImage)
    {
        e.FillColor = {};
        e.GradientEnabled = false;
        if (e.ImagePath.empty() && !in.designer)
        {
            e.Visible = false;
        }
    }
    e.Kind = KindOfShape(shape, e.Kind);
    e.FontSize = std::isnan(e.FontSize) ? 1.0 : std::clamp(e.FontSize, 1.0, 500.0);
    return e;
}

} // namespace Orvex::Native::Motion::Sources
