#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The builder every built-in motion template is assembled with: one builder makes one
// template document (a main layer, a content layer holding every element, the elements
// with their typed properties, effects, data fields and animations) and hands it over
// as a built-in definition. Internal to the built-in catalog; the tests reach it
// through Detail.
namespace Orvex::Native::Motion::Templates::Detail
{

// A number as an effect property stores it: fixed notation with six decimals, whatever
// the process locale ("3.000000", "0.350000").
std::wstring FixedSixDecimals(double value);

// The platform's chat icon path (Sources::PlatformChatIconPath), resolved once per
// platform name for the process: every template asks, and resolving reads the
// executable's link each time, while its folder cannot change as it runs.
std::wstring IconPath(std::wstring_view platform);

using ElementProperties = std::vector<MotionTemplateElementPropertyRecord>;
using EffectProperties = std::vector<MotionTemplateEffectPropertyRecord>;

MotionTemplateElementPropertyRecord NumberProperty(MotionTemplateElementPropertyKey key, double value);
MotionTemplateElementPropertyRecord TextProperty(MotionTemplateElementPropertyKey key, std::wstring value);
MotionTemplateElementPropertyRecord BooleanProperty(MotionTemplateElementPropertyKey key, bool value);

class TemplateBuilder
{
public:
    // A category of exactly "Widgets" makes a widget template of the "Widgets" library
    // with an empty category; any other category stays in the "Motion Graphic" library.
    TemplateBuilder(std::wstring category, std::wstring fileName, std::wstring templateId, std::wstring title,
                    const MotionTemplateAuthoringRenderSettings& renderSettings);
    TemplateBuilder(const TemplateBuilder&) = delete;
    TemplateBuilder& operator=(const TemplateBuilder&) = delete;

    // The one maker of element nodes: a child of the content layer above every earlier
    // element, with the ten base properties, then the given properties that apply to
    // the kind (merged by key), then a "No" brand selection for every colour it has.
    std::wstring Element(std::wstring_view kind, std::wstring name, double x, double y, double width, double height,
                         double rotationDegrees, const ElementProperties& properties);
    // Replaces the first record of the key in place, or appends the record.
    static void Upsert(ElementProperties& properties, const MotionTemplateElementPropertyRecord& record);

    std::wstring Rectangle(std::wstring name, double x, double y, double width, double height, std::wstring fill,
                           double rotationDegrees, double opacityPercent);
    std::wstring Ellipse(std::wstring name, double x, double y, double width, double height, std::wstring fill);
    std::wstring Text(std::wstring name, double x, double y, double width, double height, std::wstring text,
                      double size, std::wstring fill, std::wstring weight, std::wstring horizontalAlign,
                      std::wstring verticalAlign, std::wstring_view elementKind);
    void SingleLine(std::wstring_view nodeId);
    void BrandFill(std::wstring_view nodeId, std::wstring selection);

    // Effects name any id; their order counts the node's earlier effects of any kind.
    void Effect(std::wstring_view nodeId, std::wstring kind, EffectProperties properties);
    void Gradient(std::wstring_view nodeId, std::wstring startColor, std::wstring endColor, double angleDegrees,
                  std::optional<std::wstring> startBrand = std::nullopt,
                  std::optional<std::wstring> endBrand = std::nullopt);
    void Corner(std::wstring_view nodeId, double radius);
    void Shadow(std::wstring_view nodeId, double distance, double blur, double opacityPercent);
    void Stroke(std::wstring_view nodeId, std::wstring color, double thickness,
                std::optional<std::wstring> brand = std::nullopt);
    // A data field bound to the node; in a widget template a key naming a column of the
    // application data renames the node instead.
    void Bind(std::wstring_view nodeId, std::wstring key, std::wstring name, std::wstring defaultValue,
              std::wstring sourceName, std::wstring kind);

    // "Transition In" gains 0.3 s of delay; "Transition Out" eases in, the rest out.
    void Animate(std::wstring_view targetNodeId, std::wstring storyboard, std::wstring presetId, std::wstring direction,
                 double durationSeconds, double delaySeconds);
    void AnimateComposition(const std::wstring& direction);

    // An image element filled by stretching its picture.
    std::wstring Image(std::wstring name, double x, double y, double width, double height, std::wstring imagePath);
    // A QR code of error correction H with rounded modules and finders.
    std::wstring QrCode(std::wstring name, double x, double y, double width, double height, std::wstring content,
                        std::wstring moduleColour, std::wstring backgroundColour);
    // A looping ticker that scrolls its text in the direction.
    std::wstring Ticker(std::wstring name, double x, double y, double width, double height, std::wstring text,
                        double size, std::wstring textColour, std::wstring direction);
    // A countdown from and over `seconds`.
    std::wstring Timer(std::wstring name, double x, double y, double width, double height, double size,
                       std::wstring textColour, double seconds);
    // Turns a text into a clock or stopwatch shown in the format.
    void ClockMode(std::wstring_view nodeId, std::wstring textType, const std::wstring& format);
    // The card's height follows its message text: the top inset above it, 22 below.
    void FitChatHeight(std::wstring_view cardId, std::wstring_view textId, double topInset);

    // Makes the template a subtitle template of the "Subtitle" library: a caption bar
    // (none for an empty background colour), the bound text the live subtitles fill and
    // the highlight that follows the spoken words, with the text selected. Called once,
    // on a builder without elements.
    void Subtitle(std::wstring backgroundColour, std::wstring textColour, std::wstring markerColour,
                  std::wstring highlightColour, std::wstring highlightMode, bool pulseHighlight, bool boxedHighlight,
                  bool placeAtTop, bool rounded, bool dashedOutline);

    // Pins the text's font family and style: a brand font no longer replaces them.
    void Typeface(std::wstring_view nodeId, std::wstring family, std::wstring style);
    // A dark outline and shadow for light text ("#AARRGGBB" of luma 150000 or more on the
    // 299/587/114 scale), so it stays legible on any picture.
    void TextContrast(std::wstring_view nodeId, std::wstring_view colour, double size);
    // Grows the element from a box `scale` times its size, centred and `rise` lower,
    // and shrinks it back on the way out, both keyframed from its present geometry.
    void EditorialMotion(std::wstring_view nodeId, double delaySeconds, double scale, double rise);

    // The stream widget operations.
    // Appends the pair to the parameters of the animation added last, if any.
    void AnimationParameter(MotionAnimationParameterKey key, double value);
    // The node's image fill shows the whole picture inside its box.
    void ImageFit(std::wstring_view nodeId);
    // The widget's fitted "Platform Icon": the YouTube icon bound to the key for a
    // universal widget, the platform's own icon unbound otherwise.
    void WidgetPlatform(std::wstring_view platform, double x, double y, double size, bool universal,
                        std::wstring fieldKey);
    // Shrinks the whole widget to three quarters (canvas truncated toward zero, corner
    // amounts rewritten with six decimals); a YouTube icon keeps at least 47 x 40 about
    // its centre, inside the canvas. Called once, after the last element.
    void CompactWidget();
    // The content layer's entrance (2 zoom-fade, 1 reveal, any other fly) and fade out.
    void WidgetMotion(int style);
    // The value's fade out and zoom-fade in when its data changes.
    void WidgetValueMotion(std::wstring_view nodeId);

    MotionTemplateDocumentNodeRecord* FindNode(std::wstring_view id);
    const std::wstring& ContentNodeId() const { return contentNodeId_; }
    MotionTemplateDocumentSnapshot& Document() { return document_; }

    // Fits platform icons, fits the content layer to its elements, adds the composition
    // motion of MotionDirection and selects the content layer; the builder is spent.
    BuiltInMotionTemplateDefinition Finish();

    // "Left", "Right", "Up", "Down", "None" or empty: read by Finish only.
    std::wstring MotionDirection;

private:
    std::wstring NextNodeId();
    std::wstring NextId(std::wstring_view infix, std::uint32_t& counter) const;
    void FitPlatformIcons();
    void FitContentLayer();
    void AddCompositionMotion();

    std::wstring category_;
    std::wstring libraryKind_ = L"Motion Graphic";
    std::wstring fileName_;
    std::wstring templateId_;
    MotionTemplateDocumentSnapshot document_;
    std::wstring contentNodeId_;
    std::uint32_t nodeCounter_ = 0;
    std::uint32_t effectCounter_ = 0;
    std::uint32_t fieldCounter_ = 0;
    std::uint32_t animationCounter_ = 0;
};

// A profile picture slot of side `size`: a tinted background, a head-and-shoulders
// silhouette, and the image a chat author's picture fills, whose id `imageId` receives.
void AddPortraitPlaceholder(TemplateBuilder& builder, double x, double y, double size, const Palette& palette,
                            bool circular, std::wstring& imageId);

} // namespace Orvex::Native::Motion::Templates::Detail
