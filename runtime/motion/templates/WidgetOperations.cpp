// The template builder's stream widget operations: the platform badge, compaction to
// the stored size and the widget motion.

#include "runtime/motion/templates/TemplateBuilder.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

using EK = MotionTemplateElementPropertyKey;
using FK = MotionTemplateEffectPropertyKey;
using PK = MotionAnimationParameterKey;

// Places the platform icon, shrinks a built widget to three quarters and attaches its entrance,
// exit and data-change animations, all by editing the builder's document_ in place. CompactWidget
// rescales only what the document already holds, so nodes and Corner effects added after it keep
// their full size, and a second call would shrink everything again. The motion methods start an
// animation with Animate and then call AnimationParameter, which writes to the last animation in
// the list, so those calls must directly follow their Animate. WidgetMotion works on the node held
// in contentNodeId_, which has to be set first.
constexpr double kCompactScale = 0.75;

// The corner amount read in invariant form, scaled and written back the same way; a
// text that is not wholly a number stays as it is.
void ScaleAmount(std::wstring& text)
{
    std::string narrow;
    for (const wchar_t c : text)
    {
        // A character beyond ASCII cannot be part of a number, so the text is left alone; this
        // also keeps the narrowing cast below lossless.
        if (c > 0x7F)
        {
            return;
        }
        narrow.push_back(static_cast<char>(c));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // from_chars stops at the first character it cannot use, so "12px" yields 12 with no error;
    // comparing end with the end of the text is what rejects it.
    if (narrow.empty() || error != std::errc() || end != narrow.data() + narrow.size())
    {
        return;
    }
    // An amount of 24 becomes 18 here before it is formatted.
    text = FixedSixDecimals(value * kCompactScale);
}

// Keeps the element's property list in step with the geometry fields on the node itself.
void SetNumber(ElementProperties& properties, EK key, double value)
{
    TemplateBuilder::Upsert(properties, NumberProperty(key, value));
}

} // namespace

void TemplateBuilder::AnimationParameter(MotionAnimationParameterKey key, double value)
{
    // Calling back() on an empty list is undefined, so a parameter with no animation to belong to
    // is silently dropped.
    if (!document_.Animations.empty())
    {
        document_.Animations.back().Parameters.push_back({key, value});
    }
}

// Rewrites the size mode only where the node's ImageFill effect already carries that property;
// nothing is added when it is absent.
void TemplateBuilder::ImageFit(std::wstring_view nodeId)
{
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.NodeId != nodeId || effect.Kind != L"ImageFill")
        {
            continue;
        }
        for (MotionTemplateEffectPropertyRecord& property : effect.Properties)
        {
            if (property.Key == FK::ImageFillSizeMode)
            {
                property.Text = L"Fit";
            }
        }
    }
}

void TemplateBuilder::WidgetPlatform(std::wstring_view platform, double x, double y, double size, bool universal,
                                     std::wstring fieldKey)
{
    // A universal badge shows the YouTube icon as its sample, whatever platform was passed,
    // because the bound field supplies the picture.
    const std::wstring path = IconPath(universal ? std::wstring_view(L"YouTube") : platform);
    const std::wstring id = Image(L"Platform Icon", x, y, size, size, path);
    // ImageFit looks for effects by node id, so it has to run after Image has returned one.
    ImageFit(id);
    if (universal)
    {
        // CompactWidget later recognises icons by a field default equal to this same YouTube path.
        Bind(id, std::move(fieldKey), L"Platform Icon", path, L"ImagePath", L"Image");
    }
}

void TemplateBuilder::CompactWidget()
{
    const std::wstring iconPath = IconPath(L"YouTube");
    // The cast drops the fraction: 1920 by 1080 becomes 1440 by 810, and a width of 1001 gives
    // 750.
    const auto width = static_cast<std::uint32_t>(document_.Width * kCompactScale);
    const auto height = static_cast<std::uint32_t>(document_.Height * kCompactScale);
    document_.Width = width;
    document_.Height = height;
    document_.AuthoringRenderSettings.OutputWidth = width;
    document_.AuthoringRenderSettings.OutputHeight = height;
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        // Layers take the new canvas size outright instead of being scaled, so they match the
        // truncated document size exactly; their position is not touched.
        if (node.Kind == MotionTemplateDocumentNodeKind::Layer)
        {
            node.Width = width;
            node.Height = height;
            continue;
        }
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        node.X *= kCompactScale;
        node.Y *= kCompactScale;
        node.Width *= kCompactScale;
        node.Height *= kCompactScale;
        // The test for an empty path stops fields with an empty default from being taken for
        // icons.
        const bool icon =
            !iconPath.empty() && std::any_of(document_.DataFields.begin(), document_.DataFields.end(),
                                             [&](const MotionTemplateDocumentDataFieldRecord& f)
                                             { return f.Id == node.DataFieldId && f.DefaultValue == iconPath; });
        if (icon)
        {
            // Icons have a minimum of 47 by 40 and grow around their centre. A 40 by 40 icon at x
            // 100 is first scaled to 30 by 30 at x 75, then widened to 47 and moved to x 66.5.
            const double grownWidth = std::max(node.Width, 47.0);
            const double grownHeight = std::max(node.Height, 40.0);
            node.X -= (grownWidth - node.Width) / 2;
            node.Y -= (grownHeight - node.Height) / 2;
            node.Width = grownWidth;
            node.Height = grownHeight;
            // Growing can push an icon over the edge, so it is pulled back: x 2 less 8.5 is -6.5
            // and becomes 0, while on a 1440 canvas a 47 wide icon stops at 1393.
            node.X = node.X < 0 ? 0 : std::min(node.X, width - node.Width);
            node.Y = node.Y < 0 ? 0 : std::min(node.Y, height - node.Height);
        }
        // Written after the icon adjustment so that the properties carry the final geometry.
        SetNumber(node.Properties, EK::X, node.X);
        SetNumber(node.Properties, EK::Y, node.Y);
        SetNumber(node.Properties, EK::Width, node.Width);
        SetNumber(node.Properties, EK::Height, node.Height);
        for (MotionTemplateElementPropertyRecord& property : node.Properties)
        {
            if (property.Key == EK::Size)
            {
                property.Number *= kCompactScale;
            }
        }
    }
    // Corner amounts are stored as text and need their own pass; otherwise a 22 corner would stay
    // 22 on a smaller shape instead of becoming 16.5.
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.Kind != L"Corner")
        {
            continue;
        }
        for (MotionTemplateEffectPropertyRecord& property : effect.Properties)
        {
            if (property.Key == FK::CornerAmount || property.Key == FK::Corner1Amount ||
                property.Key == FK::Corner2Amount || property.Key == FK::Corner3Amount ||
                property.Key == FK::Corner4Amount)
            {
                ScaleAmount(property.Text);
            }
        }
    }
}

void TemplateBuilder::WidgetMotion(int style)
{
    const std::wstring content = contentNodeId_;
    // Style 2 zooms and style 1 reveals; every other value, negative ones included, falls through
    // to the fly entrance.
    if (style == 2)
    {
        Animate(content, L"Transition In", L"zoom-fade", L"None", 0.32, 0);
        AnimationParameter(PK::Origin, 6);
        AnimationParameter(PK::HiddenScale, 94);
        AnimationParameter(PK::ShownScale, 100);
        AnimationParameter(PK::HiddenOpacity, 0);
        AnimationParameter(PK::ShownOpacity, 100);
    }
    else if (style == 1)
    {
        Animate(content, L"Transition In", L"reveal", L"Right", 0.3, 0);
        AnimationParameter(PK::HiddenExtent, 0);
        AnimationParameter(PK::ShownExtent, 100);
    }
    else
    {
        Animate(content, L"Transition In", L"fly", L"Left", 0.28, 0);
        AnimationParameter(PK::Travel, 7);
        AnimationParameter(PK::HiddenOpacity, 0);
        AnimationParameter(PK::ShownOpacity, 100);
    }
    // The exit is the same for all styles, and from here on parameters land on it and no longer on
    // the entrance.
    Animate(content, L"Transition Out", L"fade", L"None", 0.18, 0);
    AnimationParameter(PK::HiddenOpacity, 0);
    AnimationParameter(PK::ShownOpacity, 100);
}

// Adds a fade out and a zoom back in for one node when its value changes. The first pair of
// parameters must come before the second Animate, or they would land on the incoming animation.
void TemplateBuilder::WidgetValueMotion(std::wstring_view nodeId)
{
    Animate(nodeId, L"Data Change Out", L"fade", L"None", 0.08, 0);
    AnimationParameter(PK::HiddenOpacity, 0);
    AnimationParameter(PK::ShownOpacity, 100);
    Animate(nodeId, L"Data Change In", L"zoom-fade", L"None", 0.18, 0);
    AnimationParameter(PK::Origin, 3);
    AnimationParameter(PK::HiddenScale, 96);
    AnimationParameter(PK::ShownScale, 100);
    AnimationParameter(PK::HiddenOpacity, 15);
    AnimationParameter(PK::ShownOpacity, 100);
}

} // namespace Orvex::Native::Motion::Templates::Detail
