/*
 * Assembles one built-in motion template in memory as a document of nodes, effects, data fields
 * and animations. The constructor sets up two nested layers; shape methods such as Text or Image
 * add elements under the content layer and return their ids, which callers then pass to the
 * methods that add effects, bindings and motion. Records are linked by id strings counted per
 * template. Finish closes the work: it adjusts icons, shrinks the content layer to its elements,
 * adds the shared motion and moves the document out, so it has to come last and only once.
 */
#include "runtime/motion/templates/TemplateBuilder.h"

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/render/ApplicationDataColumns.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <utility>

namespace Orvex::Native::Motion::Templates::Detail
{
namespace
{

using EK = MotionTemplateElementPropertyKey;
using FK = MotionTemplateEffectPropertyKey;

// The design size behind the layers and the bounds search in FitContentLayer; the constructor
// gives the document the same 1920 by 1080.
constexpr double kCanvasWidth = 1920.0;
constexpr double kCanvasHeight = 1080.0;

// Effect values are held as text whatever they mean, so callers pass numbers and switches as
// strings such as "100" or "true".
MotionTemplateEffectPropertyRecord EffectText(FK key, std::wstring text)
{
    MotionTemplateEffectPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

MotionTemplateDocumentNodeRecord LayerNode(std::wstring id, std::wstring parentId, std::wstring name)
{
    MotionTemplateDocumentNodeRecord layer;
    layer.Id = std::move(id);
    layer.ParentId = std::move(parentId);
    layer.Name = std::move(name);
    layer.Kind = MotionTemplateDocumentNodeKind::Layer;
    layer.Width = kCanvasWidth;
    layer.Height = kCanvasHeight;
    return layer;
}

// Gives a pointer into the effect's own list, so callers can change a value in place; null means
// the key is absent.
MotionTemplateEffectPropertyRecord* FirstEffectProperty(MotionTemplateDocumentEffectRecord& effect, FK key)
{
    const auto found = std::find_if(effect.Properties.begin(), effect.Properties.end(),
                                    [key](const MotionTemplateEffectPropertyRecord& p) { return p.Key == key; });
    return found == effect.Properties.end() ? nullptr : &*found;
}

} // namespace

// Each platform's path is looked up once and then served from a map shared by all builders. The
// lock covers both the search and the insertion, and the caller gets its own copy of the string,
// so nothing refers to the map after the lock ends.
std::wstring IconPath(std::wstring_view platform)
{
    static std::mutex mutex;
    static std::map<std::wstring, std::wstring, std::less<>> resolved;
    const std::lock_guard lock(mutex);
    auto found = resolved.find(platform);
    if (found == resolved.end())
    {
        found = resolved.emplace(std::wstring(platform), Sources::PlatformChatIconPath(platform)).first;
    }
    return found->second;
}

// Writes numbers in one fixed form regardless of locale, for instance 0.36 as 0.360000 and 45 as
// 45.000000.
std::wstring FixedSixDecimals(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so 400 are enough for any finite value.
    std::array<char, 400> digits{};
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 6);
    return written.ec == std::errc() ? std::wstring(digits.data(), written.ptr) : std::wstring();
}

// ValueKind must name the member that is filled, here Number, and the two builders below keep the
// same pairing for Text and Boolean.
MotionTemplateElementPropertyRecord NumberProperty(EK key, double value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueNumber;
    record.Number = value;
    return record;
}

MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueText;
    record.Text = std::move(value);
    return record;
}

MotionTemplateElementPropertyRecord BooleanProperty(EK key, bool value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueBoolean;
    record.Boolean = value;
    return record;
}

// Leaves the document ready for elements: ids, size, the main layer and the content layer that
// later elements hang under.
TemplateBuilder::TemplateBuilder(std::wstring category, std::wstring fileName, std::wstring templateId,
                                 std::wstring title, const MotionTemplateAuthoringRenderSettings& renderSettings)
    : category_(std::move(category)), fileName_(std::move(fileName)), templateId_(std::move(templateId))
{
    // For widgets the category turns into the library kind and the folder name becomes empty.
    // WidgetTemplate also changes how Bind treats its keys.
    if (category_ == L"Widgets")
    {
        libraryKind_ = L"Widgets";
        category_.clear();
        document_.WidgetTemplate = true;
    }
    document_.DocumentId = templateId_;
    document_.SourceTemplateId = templateId_;
    document_.Title = std::move(title);
    document_.Width = 1920;
    document_.Height = 1080;
    document_.AuthoringRenderSettings = renderSettings;
    document_.LastResult = OkMotionResult();
    // The main layer must take its id first: it gets number 1 and the content layer 2, so the
    // first element is number 3.
    const std::wstring mainId = NextNodeId();
    document_.Nodes.push_back(LayerNode(mainId, L"", L"Main Layer"));
    contentNodeId_ = NextNodeId();
    document_.Nodes.push_back(LayerNode(contentNodeId_, mainId, L"Content"));
}

// The counter is raised before use, so numbering starts at 1, and each kind of record has its own
// counter: template "abc" yields "abc-node-1" and "abc-effect-1" side by side.
std::wstring TemplateBuilder::NextId(std::wstring_view infix, std::uint32_t& counter) const
{
    ++counter;
    std::wstring id = templateId_;
    id += infix;
    id += std::to_wstring(counter);
    return id;
}

std::wstring TemplateBuilder::NextNodeId()
{
    return NextId(L"-node-", nodeCounter_);
}

// Replaces the first record with the same key or appends a new one, so a list built this way holds
// a key once and later calls win over defaults.
void TemplateBuilder::Upsert(ElementProperties& properties, const MotionTemplateElementPropertyRecord& record)
{
    const auto found =
        std::find_if(properties.begin(), properties.end(),
                     [&record](const MotionTemplateElementPropertyRecord& p) { return p.Key == record.Key; });
    if (found != properties.end())
    {
        *found = record;
        return;
    }
    properties.push_back(record);
}

// Properties are laid down in three rounds: geometry and defaults, then the caller's permitted
// ones, then the brand markers. Each round can replace what the one before it wrote. The returned
// id is the handle for effects, bindings and animations.
std::wstring TemplateBuilder::Element(std::wstring_view kind, std::wstring name, double x, double y, double width,
                                      double height, double rotationDegrees, const ElementProperties& properties)
{
    MotionTemplateDocumentNodeRecord node;
    node.Id = NextNodeId();
    node.ParentId = contentNodeId_;
    node.Name = std::move(name);
    node.Kind = MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = NormalizeMotionTemplateElementKind(std::wstring(kind));
    // The two layers come first: the first element is 1, the next 2, in creation order.
    node.ZIndex = static_cast<std::uint32_t>(document_.Nodes.size() - 1);
    node.X = x;
    node.Y = y;
    node.Width = width;
    node.Height = height;
    node.RotationDegrees = rotationDegrees;
    // These values repeat the node's own geometry members, so whoever changes one later has to
    // change the other, as FitPlatformIcons does.
    node.Properties = {NumberProperty(EK::X, x),           NumberProperty(EK::Y, y),
                       NumberProperty(EK::Z, 0.0),         NumberProperty(EK::Width, width),
                       NumberProperty(EK::Height, height), NumberProperty(EK::RotationX, 0.0),
                       NumberProperty(EK::RotationY, 0.0), NumberProperty(EK::RotationZ, rotationDegrees),
                       NumberProperty(EK::ScaleZ, 1.0),    NumberProperty(EK::OpacityPercent, 100.0)};
    for (const MotionTemplateElementPropertyRecord& record : properties)
    {
        // A property the kind does not allow is dropped without notice. Methods such as ClockMode
        // and Typeface write through Upsert afterwards to get past this check.
        if (MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind, record.Key))
        {
            Upsert(node.Properties, record);
        }
    }
    // A brand selection is chosen afterwards (BrandFill); every colour starts unbranded.
    for (const EK brand :
         {EK::FillBrandColor, EK::StrokeBrandColor, EK::Text3DColorBrandColor, EK::Text3DBevelColorBrandColor,
          EK::QrBackgroundColorBrandColor, EK::QrLogoBackgroundColorBrandColor})
    {
        // The marker goes only to a colour that is present after the filter, so a node without QR
        // colours gets no QR markers.
        const EK colour = MotionTemplateElementBrandColorTarget(brand);
        if (std::any_of(node.Properties.begin(), node.Properties.end(),
                        [colour](const MotionTemplateElementPropertyRecord& p) { return p.Key == colour; }))
        {
            Upsert(node.Properties, TextProperty(brand, L"No"));
        }
    }
    document_.Nodes.push_back(std::move(node));
    return document_.Nodes.back().Id;
}

// The caller's opacity replaces the 100 that Element puts in first. The stroke colour has alpha
// 00, which leaves the shape without a visible outline of its own.
std::wstring TemplateBuilder::Rectangle(std::wstring name, double x, double y, double width, double height,
                                        std::wstring fill, double rotationDegrees, double opacityPercent)
{
    return Element(L"Rectangle", std::move(name), x, y, width, height, rotationDegrees,
                   {NumberProperty(EK::OpacityPercent, opacityPercent), TextProperty(EK::Fill, std::move(fill)),
                    TextProperty(EK::Stroke, L"#00000000")});
}

std::wstring TemplateBuilder::Ellipse(std::wstring name, double x, double y, double width, double height,
                                      std::wstring fill)
{
    return Element(L"Ellipse", std::move(name), x, y, width, height, 0.0,
                   {TextProperty(EK::Fill, std::move(fill)), TextProperty(EK::Stroke, L"#00000000")});
}

// Other text kinds come through here by way of elementKind; Subtitle passes "Subtitle Base". A
// text starts with wrapping, shrinking and brand font replacement on; SingleLine can switch off
// the first and Typeface the last.
std::wstring TemplateBuilder::Text(std::wstring name, double x, double y, double width, double height,
                                   std::wstring text, double size, std::wstring fill, std::wstring weight,
                                   std::wstring horizontalAlign, std::wstring verticalAlign,
                                   std::wstring_view elementKind)
{
    return Element(elementKind, std::move(name), x, y, width, height, 0.0,
                   {NumberProperty(EK::Size, size), TextProperty(EK::Fill, std::move(fill)),
                    TextProperty(EK::Stroke, L"#00000000"), TextProperty(EK::Text, std::move(text)),
                    TextProperty(EK::Font, L"Segoe UI"), BooleanProperty(EK::ReplaceWithBrandFont, true),
                    TextProperty(EK::Style, L"Normal"), TextProperty(EK::Weight, std::move(weight)),
                    BooleanProperty(EK::WordWrap, true), BooleanProperty(EK::AutoShrink, true),
                    TextProperty(EK::HorizontalAlign, std::move(horizontalAlign)),
                    TextProperty(EK::VerticalAlign, std::move(verticalAlign)), TextProperty(EK::TextType, L"Text")});
}

// Null when no node has the id. The pointer is good until the next element is added, since that
// may move the nodes.
MotionTemplateDocumentNodeRecord* TemplateBuilder::FindNode(std::wstring_view id)
{
    const auto found = std::find_if(document_.Nodes.begin(), document_.Nodes.end(),
                                    [id](const MotionTemplateDocumentNodeRecord& node) { return node.Id == id; });
    return found == document_.Nodes.end() ? nullptr : &*found;
}

// Has to follow Text, which turns wrapping on; an unknown id is ignored.
void TemplateBuilder::SingleLine(std::wstring_view nodeId)
{
    if (MotionTemplateDocumentNodeRecord* node = FindNode(nodeId))
    {
        Upsert(node->Properties, BooleanProperty(EK::WordWrap, false));
    }
}

// Works only after the element exists, because Element itself writes "No" into the marker and this
// call replaces it.
void TemplateBuilder::BrandFill(std::wstring_view nodeId, std::wstring selection)
{
    if (MotionTemplateDocumentNodeRecord* node = FindNode(nodeId))
    {
        Upsert(node->Properties, TextProperty(EK::FillBrandColor, std::move(selection)));
    }
}

// The new effect is the last in document_.Effects until another is added, and Gradient and Stroke
// rely on that when they edit it afterwards.
void TemplateBuilder::Effect(std::wstring_view nodeId, std::wstring kind, EffectProperties properties)
{
    MotionTemplateDocumentEffectRecord effect;
    effect.Id = NextId(L"-effect-", effectCounter_);
    effect.NodeId = std::wstring(nodeId);
    effect.Name = kind;
    effect.Kind = std::move(kind);
    // Order counts the effects the node already has, so the first gets 0 and the third 2,
    // independent of effects on other nodes.
    effect.Order = static_cast<std::uint32_t>(std::count_if(document_.Effects.begin(), document_.Effects.end(),
                                                            [nodeId](const MotionTemplateDocumentEffectRecord& e)
                                                            { return e.NodeId == nodeId; }));
    effect.Enabled = true;
    effect.Properties = std::move(properties);
    // A marker set to "No" is added for each of these colours that is present. This is a plain
    // append, so callers pass the colour alone and change the marker afterwards.
    for (const FK brand : {FK::ColorBrandColor, FK::GradientStartColorBrandColor, FK::GradientEndColorBrandColor})
    {
        if (FirstEffectProperty(effect, MotionTemplateEffectBrandColorTarget(brand)) != nullptr)
        {
            effect.Properties.push_back(EffectText(brand, L"No"));
        }
    }
    document_.Effects.push_back(std::move(effect));
}

// Builds a linear gradient over positions 0 to 1. The brand arguments are optional: without them
// the markers keep the "No" that Effect wrote.
void TemplateBuilder::Gradient(std::wstring_view nodeId, std::wstring startColor, std::wstring endColor,
                               double angleDegrees, std::optional<std::wstring> startBrand,
                               std::optional<std::wstring> endBrand)
{
    Effect(nodeId, L"Gradient",
           {EffectText(FK::Opacity, L"100"), EffectText(FK::GradientType, L"Linear"),
            EffectText(FK::GradientWrap, L"Clamp"), EffectText(FK::GradientStartColor, std::move(startColor)),
            EffectText(FK::GradientEndColor, std::move(endColor)),
            EffectText(FK::GradientAngle, FixedSixDecimals(angleDegrees)), EffectText(FK::GradientStartPosition, L"0"),
            EffectText(FK::GradientEndPosition, L"1"), EffectText(FK::GradientOffset, L"0")});
    // Effect has just appended this record, so back() is the gradient. No other effect may be
    // appended between the two.
    MotionTemplateDocumentEffectRecord& added = document_.Effects.back();
    if (startBrand)
    {
        if (MotionTemplateEffectPropertyRecord* marker = FirstEffectProperty(added, FK::GradientStartColorBrandColor))
        {
            marker->Text = std::move(*startBrand);
        }
    }
    if (endBrand)
    {
        if (MotionTemplateEffectPropertyRecord* marker = FirstEffectProperty(added, FK::GradientEndColorBrandColor))
        {
            marker->Text = std::move(*endBrand);
        }
    }
}

// The radius is written to the shared amount and to each of the four corners, so the values agree
// whichever is read.
void TemplateBuilder::Corner(std::wstring_view nodeId, double radius)
{
    const std::wstring amount = FixedSixDecimals(radius);
    Effect(nodeId, L"Corner",
           {EffectText(FK::CornerReduceMode, L"All"), EffectText(FK::CornerSlot, L"Corner1"),
            EffectText(FK::CornerAmount, amount), EffectText(FK::Corner1Amount, amount),
            EffectText(FK::Corner2Amount, amount), EffectText(FK::Corner3Amount, amount),
            EffectText(FK::Corner4Amount, amount)});
}

void TemplateBuilder::Shadow(std::wstring_view nodeId, double distance, double blur, double opacityPercent)
{
    Effect(nodeId, L"Shadow",
           {EffectText(FK::Color, L"#99000000"), EffectText(FK::Opacity, FixedSixDecimals(opacityPercent)),
            EffectText(FK::ShadowAngle, L"45"), EffectText(FK::ShadowDistance, FixedSixDecimals(distance)),
            EffectText(FK::ShadowBlur, FixedSixDecimals(blur)), EffectText(FK::ShadowSpread, L"0")});
}

// The direction is "Inside" here, whereas the dashed outline in Subtitle writes "Normal". A given
// brand replaces the "No" marker on the effect just added.
void TemplateBuilder::Stroke(std::wstring_view nodeId, std::wstring color, double thickness,
                             std::optional<std::wstring> brand)
{
    Effect(nodeId, L"Stroke",
           {EffectText(FK::Color, std::move(color)), EffectText(FK::Opacity, L"100"),
            EffectText(FK::StrokeThicknessLeft, FixedSixDecimals(thickness)), EffectText(FK::StrokeStyle, L"Solid"),
            EffectText(FK::StrokeSpacing, L"2"), EffectText(FK::StrokeDirection, L"Inside"),
            EffectText(FK::StrokeOffset, L"0"), EffectText(FK::StrokeTrimStart, L"0"),
            EffectText(FK::StrokeTrimEnd, L"100"), EffectText(FK::StrokeTrimOffset, L"0")});
    if (brand)
    {
        if (MotionTemplateEffectPropertyRecord* marker =
                FirstEffectProperty(document_.Effects.back(), FK::ColorBrandColor))
        {
            marker->Text = std::move(*brand);
        }
    }
}

// Connects a node to runtime data in one of two ways. In a widget template a known column key
// becomes the node's name; otherwise a data field is created and the node refers to it by id. An
// unknown node id leaves the document unchanged.
void TemplateBuilder::Bind(std::wstring_view nodeId, std::wstring key, std::wstring name, std::wstring defaultValue,
                           std::wstring sourceName, std::wstring kind)
{
    MotionTemplateDocumentNodeRecord* node = FindNode(nodeId);
    if (node == nullptr)
    {
        return;
    }
    if (document_.WidgetTemplate)
    {
        using Integrations::ApplicationDataDataset;
        // The view looks into key, so key must not be moved until the column test is over.
        const std::wstring_view text = key;
        std::optional<std::pair<ApplicationDataDataset, std::wstring_view>> column;
        // The prefix picks the data set and is cut off before the lookup: "chat.author.name" loses
        // 5 characters and asks the chat set for "author.name".
        if (text.starts_with(L"chat."))
        {
            column.emplace(ApplicationDataDataset::Chat, text.substr(5));
        }
        else if (text.starts_with(L"stats."))
        {
            column.emplace(ApplicationDataDataset::Stats, text.substr(6));
        }
        else if (text.starts_with(L"events."))
        {
            column.emplace(ApplicationDataDataset::Events, text.substr(7));
        }
        // An unknown column, or a key without one of the prefixes, falls through and gets an
        // ordinary data field, even in a widget.
        if (column && Integrations::FindApplicationDataColumn(column->first, column->second) != nullptr)
        {
            node->Name = std::move(key);
            return;
        }
    }
    MotionTemplateDocumentDataFieldRecord field;
    field.Id = NextId(L"-field-", fieldCounter_);
    field.Key = std::move(key);
    field.Name = std::move(name);
    field.Kind = std::move(kind);
    field.DefaultValue = std::move(defaultValue);
    field.SourceName = std::move(sourceName);
    // Taken before the append, so fields are numbered 0, 1, 2 in the order they are bound.
    field.Order = static_cast<std::uint32_t>(document_.DataFields.size());
    field.RuntimeVisible = true;
    field.Exposed = true;
    node->DataFieldId = field.Id;
    document_.DataFields.push_back(std::move(field));
}

// Adds one preset animation without keyframes. Callers that need keyframes or another easing edit
// document_.Animations.back() straight afterwards. A "Transition In" requested with delay 0.1 is
// stored with 0.4, while other storyboards keep their delay.
void TemplateBuilder::Animate(std::wstring_view targetNodeId, std::wstring storyboard, std::wstring presetId,
                              std::wstring direction, double durationSeconds, double delaySeconds)
{
    MotionTemplateDocumentAnimationRecord animation;
    animation.Id = NextId(L"-animation-", animationCounter_);
    animation.TargetNodeId = std::wstring(targetNodeId);
    // Exits speed up, and everything else, continuous motion included, slows down. The storyboard
    // is read here and for the delay, so its move has to come after both.
    animation.Easing = storyboard == L"Transition Out" ? L"QuadIn" : L"QuadOut";
    // Everything enters after the composition has begun to move.
    animation.DelaySeconds = delaySeconds + (storyboard == L"Transition In" ? 0.3 : 0.0);
    animation.Storyboard = std::move(storyboard);
    animation.DisplayName = presetId;
    animation.PresetId = std::move(presetId);
    animation.Direction = std::move(direction);
    animation.Order = static_cast<std::uint32_t>(document_.Animations.size());
    animation.DurationSeconds = durationSeconds;
    animation.Speed = 1.0;
    animation.Enabled = true;
    animation.Reverse = false;
    animation.HasStartKeyframe = false;
    animation.HasEndKeyframe = false;
    animation.StartKeyframe = {};
    animation.EndKeyframe = {};
    document_.Animations.push_back(std::move(animation));
}

void TemplateBuilder::AnimateComposition(const std::wstring& direction)
{
    Animate(contentNodeId_, L"Transition In", L"fly", direction, 0.36, 0.0);
    Animate(contentNodeId_, L"Transition Out", L"fly", direction, 0.26, 0.0);
}

// The ImageFill effect is added to every image, and FitPlatformIcons later looks for exactly this
// effect to change its size mode. The path may be empty, as it is in the portrait placeholder.
std::wstring TemplateBuilder::Image(std::wstring name, double x, double y, double width, double height,
                                    std::wstring imagePath)
{
    const std::wstring id =
        Element(L"Image", std::move(name), x, y, width, height, 0, {TextProperty(EK::ImagePath, std::move(imagePath))});
    Effect(id, L"ImageFill",
           {EffectText(FK::Opacity, L"100"), EffectText(FK::ImageFillSizeMode, L"Stretch"),
            EffectText(FK::ImageFillWrapX, L"false"), EffectText(FK::ImageFillWrapY, L"false"),
            EffectText(FK::ImageFillScaleX, L"1"), EffectText(FK::ImageFillScaleY, L"1")});
    return id;
}

// H is the highest QR error correction level, which keeps a code readable with part of it covered
// or damaged, at the price of more modules for the same content.
std::wstring TemplateBuilder::QrCode(std::wstring name, double x, double y, double width, double height,
                                     std::wstring content, std::wstring moduleColour, std::wstring backgroundColour)
{
    return Element(L"QR Code", std::move(name), x, y, width, height, 0,
                   {TextProperty(EK::Fill, std::move(moduleColour)), TextProperty(EK::Text, std::move(content)),
                    TextProperty(EK::QrBackgroundColor, std::move(backgroundColour)),
                    TextProperty(EK::QrErrorCorrectionLevel, L"H"), NumberProperty(EK::QrQuietZoneModules, 3),
                    TextProperty(EK::QrModuleStyle, L"Rounded"), TextProperty(EK::QrFinderStyle, L"Rounded")});
}

std::wstring TemplateBuilder::Ticker(std::wstring name, double x, double y, double width, double height,
                                     std::wstring text, double size, std::wstring textColour, std::wstring direction)
{
    return Element(L"Ticker", std::move(name), x, y, width, height, 0,
                   {NumberProperty(EK::Size, size), TextProperty(EK::Fill, std::move(textColour)),
                    TextProperty(EK::Text, std::move(text)), TextProperty(EK::Font, L"Segoe UI"),
                    BooleanProperty(EK::ReplaceWithBrandFont, true), TextProperty(EK::Weight, L"SemiBold"),
                    TextProperty(EK::HorizontalAlign, L"Left"), TextProperty(EK::VerticalAlign, L"Middle"),
                    TextProperty(EK::TickerDirection, std::move(direction)), NumberProperty(EK::TickerGap, 72),
                    NumberProperty(EK::TickerSpeed, 110), BooleanProperty(EK::TickerLoop, true),
                    BooleanProperty(EK::TickerAppend, false), BooleanProperty(EK::TickerPaused, false)});
}

// Start and duration receive the same number, so a call with 300 stores 300 in both.
std::wstring TemplateBuilder::Timer(std::wstring name, double x, double y, double width, double height, double size,
                                    std::wstring textColour, double seconds)
{
    return Element(L"Countdown Timer", std::move(name), x, y, width, height, 0,
                   {NumberProperty(EK::Size, size), TextProperty(EK::Fill, std::move(textColour)),
                    TextProperty(EK::Font, L"Segoe UI"), BooleanProperty(EK::ReplaceWithBrandFont, true),
                    TextProperty(EK::Weight, L"Bold"), TextProperty(EK::HorizontalAlign, L"Center"),
                    TextProperty(EK::VerticalAlign, L"Middle"), NumberProperty(EK::TimerStartSeconds, seconds),
                    NumberProperty(EK::TimerDurationSeconds, seconds)});
}

// Has to follow the element's creation, because it replaces the text type as well as the start and
// duration that Timer wrote. An unknown id is ignored.
void TemplateBuilder::ClockMode(std::wstring_view nodeId, std::wstring textType, const std::wstring& format)
{
    // One format serves the timer and the date-time display; set past the kind check.
    if (MotionTemplateDocumentNodeRecord* node = FindNode(nodeId))
    {
        Upsert(node->Properties, TextProperty(EK::TextType, std::move(textType)));
        Upsert(node->Properties, TextProperty(EK::TextTimerFormat, format));
        Upsert(node->Properties, TextProperty(EK::TextDateTimeFormat, L"Custom"));
        Upsert(node->Properties, TextProperty(EK::TextDateTimeCustomFormat, format));
        Upsert(node->Properties, NumberProperty(EK::TimerStartSeconds, 0));
        Upsert(node->Properties, NumberProperty(EK::TimerDurationSeconds, 0));
    }
}

// Ties the card's height to its text. The card is marked to grow only and to keep its bottom
// anchor, with topInset above the text and a fixed 22 below; the text must already exist so that
// its id can be given.
void TemplateBuilder::FitChatHeight(std::wstring_view cardId, std::wstring_view textId, double topInset)
{
    Effect(cardId, L"FitToText",
           {EffectText(FK::FitTarget, std::wstring(textId)), EffectText(FK::FitSizing, L"Height"),
            EffectText(FK::FitAnchor, L"Bottom"), EffectText(FK::FitGrowOnly, L"true"),
            EffectText(FK::FitAdjustContents, L"true"), EffectText(FK::FitPaddingTop, FixedSixDecimals(topInset)),
            EffectText(FK::FitPaddingBottom, L"22")});
}

// Builds a simple head and shoulders from ellipses and adds the bound image last, so it has the
// highest ZIndex of the four. While the image has no path, the drawn figure is there beneath it.
void AddPortraitPlaceholder(TemplateBuilder& builder, double x, double y, double size, const Palette& palette,
                            bool circular, std::wstring& imageId)
{
    const std::wstring tint(palette.AccentTint);
    const std::wstring muted(palette.MutedForeground);
    if (circular)
    {
        builder.Ellipse(L"Profile Background", x, y, size, size, tint);
    }
    else
    {
        builder.Corner(builder.Rectangle(L"Profile Background", x, y, size, size, tint, 0, 100), 18);
    }
    // All parts are fractions of size. For size 100 at 0, 0 the head is 30 wide at 35, 19 and the
    // shoulders are 60 by 38 at 20, 52, ending at 90.
    builder.Ellipse(L"Profile Head", x + 0.35 * size, y + 0.19 * size, 0.3 * size, 0.3 * size, muted);
    builder.Ellipse(L"Profile Shoulders", x + 0.2 * size, y + 0.52 * size, 0.6 * size, 0.38 * size, muted);
    imageId = builder.Image(L"Profile Image", x, y, size, size, L"");
    // Half the size as radius turns the square image into a circle: size 100 gives 50. The other
    // form uses the 18 of its background, so the corners line up.
    builder.Corner(imageId, circular ? size * 0.5 : 18);
    // This key has no widget prefix, so a data field is made in widget templates too.
    builder.Bind(imageId, L"AuthorProfileImageUrl", L"Profile Image", L"", L"ImagePath", L"Image");
}

// Builds a whole subtitle template in one call: bar, text, highlight, their effects and their
// motion. It overrides the library kind and source template id that the constructor set.
void TemplateBuilder::Subtitle(std::wstring backgroundColour, std::wstring textColour, std::wstring markerColour,
                               std::wstring highlightColour, std::wstring highlightMode, bool pulseHighlight,
                               bool boxedHighlight, bool placeAtTop, bool rounded, bool dashedOutline)
{
    constexpr std::wstring_view kSample = L"Every story deserves to be heard clearly.";
    const double y = placeAtTop ? 60.0 : 880.0;
    libraryKind_ = L"Subtitle";
    document_.SourceTemplateId = std::wstring(kSubtitleTemplateDocumentSourceTemplateId);

    // An empty background colour means no bar. This is settled before backgroundColour is moved
    // into the rectangle.
    const bool bar = !backgroundColour.empty();
    // The bar reaches 24 beyond the text box on the left and right and 12 above and below: 1408 is
    // 1360 + 48, and 160 is 136 + 24.
    const std::wstring background =
        Rectangle(std::wstring(kSubtitleTemplateBackgroundElementName), 256, y - 12, 1408, 160,
                  bar ? std::move(backgroundColour) : std::wstring(L"#00000000"), 0, 100);
    if (!bar)
    {
        // Without a bar the rectangle stays in the document but hidden. It still counts in
        // FitContentLayer's bounds, while AddCompositionMotion passes over it.
        FindNode(background)->Visible = false;
    }
    if (rounded)
    {
        Corner(background, 16);
    }

    const std::wstring text = Text(L"Subtitle", 280, y, 1360, 136, std::wstring(kSample), 58, std::move(textColour),
                                   L"Bold", L"Center", L"Middle", L"Subtitle Base");
    Bind(text, std::wstring(kSubtitleTemplateRuntimeTextFieldKey), L"Subtitle Text", std::wstring(kSample),
         L"Subtitle Runtime", L"Text");
    if (!bar)
    {
        // Without a bar the text carries its own contrast.
        Stroke(text, L"#E0000000", 2);
        Shadow(text, 1, 12, 28);
    }

    const std::wstring highlight =
        Element(L"Empty", std::wstring(kSubtitleTemplateHighlightElementName), 280, y, 1360, 136, 0, {});
    // The highlight options belong to no element kind: they are set past the check.
    ElementProperties& options = FindNode(highlight)->Properties;
    // The mode is compared before the next line moves it away. The options reference looks into a
    // node, so no element may be added while it is in use.
    Upsert(options, BooleanProperty(EK::SubtitleHighlightEnabled, highlightMode != L"None"));
    Upsert(options, TextProperty(EK::SubtitleHighlightMode, std::move(highlightMode)));
    Upsert(options, NumberProperty(EK::SubtitleHighlightCornerRadius, rounded ? 9.0 : 0.0));
    Upsert(options, NumberProperty(EK::SubtitleProgress, 1.0));
    if (!pulseHighlight)
    {
        Upsert(options, NumberProperty(EK::SubtitleActiveWordIndex, 0.0));
    }

    Effect(highlight, L"Fill", {EffectText(FK::Color, std::move(highlightColour)), EffectText(FK::Opacity, L"100")});
    if (boxedHighlight)
    {
        // The marker colour is copied here because the dashed outline may need it again; that
        // later use can move it.
        Effect(highlight, L"Bounding",
               {EffectText(FK::Color, markerColour), EffectText(FK::Opacity, L"100"),
                EffectText(FK::BoundingPaddingLeft, L"8"), EffectText(FK::BoundingPaddingTop, L"4"),
                EffectText(FK::BoundingPaddingRight, L"8"), EffectText(FK::BoundingPaddingBottom, L"4")});
    }
    // A dashed outline takes precedence: with both flags set only the moving dashes are added,
    // although the pulse has already left the active word index unset.
    if (dashedOutline)
    {
        Effect(highlight, L"Stroke",
               {EffectText(FK::Color, std::move(markerColour)), EffectText(FK::Opacity, L"100"),
                EffectText(FK::StrokeThicknessLeft, L"2"), EffectText(FK::StrokeStyle, L"Dashes"),
                EffectText(FK::StrokeSpacing, L"3"), EffectText(FK::StrokeDirection, L"Normal"),
                EffectText(FK::StrokeOffset, L"0"), EffectText(FK::StrokeTrimStart, L"0"),
                EffectText(FK::StrokeTrimEnd, L"100"), EffectText(FK::StrokeTrimOffset, L"0")});
        Animate(highlight, L"Continuous", L"stroke-offset", L"Right", 1.6, 0);
    }
    else if (pulseHighlight)
    {
        Animate(highlight, L"Continuous", L"custom-keyframe", L"None", 0.84, 0);
        // Both keyframes hold the highlight's own box, and only the last value rises from 0.45 to
        // 1, so the pulse does not move or resize it.
        MotionTemplateDocumentAnimationRecord& pulse = document_.Animations.back();
        pulse.HasStartKeyframe = true;
        pulse.HasEndKeyframe = true;
        pulse.StartKeyframe = {280, y, 1360, 136, 0, 0.45};
        pulse.EndKeyframe = {280, y, 1360, 136, 0, 1};
    }

    Animate(contentNodeId_, L"Transition In", L"fade", L"None", 0.18, 0);
    Animate(contentNodeId_, L"Transition Out", L"fade", L"None", 0.14, 0);
    // Selecting the text here keeps Finish from selecting the content layer, which it does only
    // when nothing is selected.
    document_.SelectedNodeId = text;
    document_.SelectedNodeIds = {text};
}

// The brand font switch has to go off together with the new font, since Text turns it on and a
// replacement would undo the chosen family.
void TemplateBuilder::Typeface(std::wstring_view nodeId, std::wstring family, std::wstring style)
{
    // Set whatever the kind allows: the typography families pin fonts on every text kind.
    if (MotionTemplateDocumentNodeRecord* node = FindNode(nodeId))
    {
        Upsert(node->Properties, TextProperty(EK::Font, std::move(family)));
        Upsert(node->Properties, TextProperty(EK::Style, std::move(style)));
        Upsert(node->Properties, BooleanProperty(EK::ReplaceWithBrandFont, false));
    }
}

// Adds an outline and a shadow to light text only. The colour is expected as #AARRGGBB, 9
// characters; another length or an alpha of 00 adds nothing.
void TemplateBuilder::TextContrast(std::wstring_view nodeId, std::wstring_view colour, double size)
{
    if (colour.size() != 9 || colour.substr(1, 2) == L"00")
    {
        return;
    }
    std::uint32_t rgb = 0;
    // Each hex digit shifts the value by four bits, so the six digits after the alpha build
    // 0xRRGGBB: FFD400 becomes red 255, green 212 and blue 0.
    for (const wchar_t c : colour.substr(3))
    {
        std::uint32_t digit = 0;
        if (c >= L'0' && c <= L'9')
        {
            digit = static_cast<std::uint32_t>(c - L'0');
        }
        else if (c >= L'A' && c <= L'F')
        {
            digit = static_cast<std::uint32_t>(c - L'A' + 10);
        }
        else if (c >= L'a' && c <= L'f')
        {
            digit = static_cast<std::uint32_t>(c - L'a' + 10);
        }
        else
        {
            // Not a colour: nothing to judge.
            return;
        }
        rgb = (rgb << 4) | digit;
    }
    // The weights add up to 1000, so luma is brightness times 1000, up to 255000 for white,
    // without fractions. #FFFFD400 gives 76245 + 124444 = 200689 and is treated; #FF808080 gives
    // 128000 and is not.
    const std::uint32_t luma = 299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
    if (luma < 150000)
    {
        return;
    }
    Stroke(nodeId, L"#B8121925", size >= 48.0 ? 1.5 : 0.7);
    Shadow(nodeId, 1.0, 6.0, 70.0);
}

// Makes one element enter from a scaled box shifted by rise and leave the same way in reverse. The
// node's geometry must be final by now, because the keyframes store numbers rather than refer to
// the node.
void TemplateBuilder::EditorialMotion(std::wstring_view nodeId, double delaySeconds, double scale, double rise)
{
    const MotionTemplateDocumentNodeRecord* node = FindNode(nodeId);
    if (node == nullptr)
    {
        return;
    }
    const double width = node->Width * scale;
    const double height = node->Height * scale;
    // Half of the size difference is added to each position, so scaling keeps the centre and only
    // rise shifts it. A 400 by 100 element at 100, 200 with scale 0.9 and rise 20 starts as 360 by
    // 90 at 120, 225.
    const MotionTemplateAnimationKeyframeRecord small{node->X + (node->Width - width) / 2.0,
                                                      node->Y + rise + (node->Height - height) / 2.0,
                                                      width,
                                                      height,
                                                      node->RotationDegrees,
                                                      0.0};
    const MotionTemplateAnimationKeyframeRecord full{node->X, node->Y, node->Width, node->Height, node->RotationDegrees,
                                                     1.0};
    const std::wstring id = node->Id;
    // Edits the animation added last, so it must be called right after each Animate. It also
    // replaces the easing that Animate picked.
    const auto keyframe = [this](std::wstring easing, const MotionTemplateAnimationKeyframeRecord& start,
                                 const MotionTemplateAnimationKeyframeRecord& end)
    {
        MotionTemplateDocumentAnimationRecord& added = document_.Animations.back();
        added.DisplayName = L"Custom Keyframe";
        added.Easing = std::move(easing);
        added.HasStartKeyframe = true;
        added.HasEndKeyframe = true;
        added.StartKeyframe = start;
        added.EndKeyframe = end;
    };
    Animate(id, L"Transition In", L"custom-keyframe", L"None", 0.46, delaySeconds);
    keyframe(L"CubicEasingOut", small, full);
    Animate(id, L"Transition Out", L"custom-keyframe", L"None", 0.22, 0.0);
    keyframe(L"CubicEasingIn", full, small);
}

// Touches only nodes bound to a field whose key starts with "PlatformIcon" and whose default is
// the YouTube icon path; other nodes keep their size, corners and fill.
void TemplateBuilder::FitPlatformIcons()
{
    const std::wstring iconPath = IconPath(L"YouTube");
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        const auto field =
            std::find_if(document_.DataFields.begin(), document_.DataFields.end(),
                         [&node](const MotionTemplateDocumentDataFieldRecord& f) { return f.Id == node.DataFieldId; });
        if (field == document_.DataFields.end() || !field->Key.starts_with(L"PlatformIcon") ||
            field->DefaultValue != iconPath)
        {
            continue;
        }
        // Outside live chat an icon is raised to at least 47 by 40: 32 by 32 becomes 47 by 40, and
        // 60 by 60 stays. X and Y do not change, so it grows to the right and downward.
        if (category_ != L"Live Chat")
        {
            node.Width = std::max(node.Width, 47.0);
            node.Height = std::max(node.Height, 40.0);
        }
        // Element stored the geometry twice, so the properties are brought in line with the
        // members changed above.
        Upsert(node.Properties, NumberProperty(EK::Width, node.Width));
        Upsert(node.Properties, NumberProperty(EK::Height, node.Height));
        // Removing the corner effect leaves the Order of the node's other effects as it was, so
        // the numbers may have a gap.
        std::erase_if(document_.Effects, [&node](const MotionTemplateDocumentEffectRecord& e)
                      { return e.NodeId == node.Id && e.Kind == L"Corner"; });
        for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
        {
            if (effect.NodeId != node.Id || effect.Kind != L"ImageFill")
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
}

// Shrinks the content layer to the box around its elements, hidden ones included and rotation left
// aside. Elements at 100, 800 sized 400 by 60 and at 100, 870 sized 300 by 40 give a layer at 100,
// 800 sized 400 by 110.
void TemplateBuilder::FitContentLayer()
{
    // The limits start reversed, lowest at the canvas size and highest at 0, and the elements pull
    // them into place. With no elements 1920 < 0 fails below, and the layer keeps the full canvas.
    double minX = kCanvasWidth;
    double minY = kCanvasHeight;
    double maxX = 0.0;
    double maxY = 0.0;
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        minX = std::min(minX, node.X);
        minY = std::min(minY, node.Y);
        maxX = std::max(maxX, node.X + node.Width);
        maxY = std::max(maxY, node.Y + node.Height);
    }
    MotionTemplateDocumentNodeRecord* content = FindNode(contentNodeId_);
    if (content != nullptr && minX < maxX && minY < maxY)
    {
        content->X = minX;
        content->Y = minY;
        content->Width = maxX - minX;
        content->Height = maxY - minY;
    }
}

// Uses the content box that FitContentLayer has settled. An empty MotionDirection switches this
// step off, so such a template keeps just the animations it was given before.
void TemplateBuilder::AddCompositionMotion()
{
    const MotionTemplateDocumentNodeRecord* content = FindNode(contentNodeId_);
    if (MotionDirection.empty() || content == nullptr)
    {
        return;
    }
    // The direction names the side the content comes from: Left starts 24 to the left, Up 18
    // above. An unknown word gives no shift, though the animations are still added.
    const double dx = MotionDirection == L"Left" ? -24.0 : (MotionDirection == L"Right" ? 24.0 : 0.0);
    const double dy = MotionDirection == L"Up" ? -18.0 : (MotionDirection == L"Down" ? 18.0 : 0.0);
    const MotionTemplateAnimationKeyframeRecord away{
        content->X + dx, content->Y + dy, content->Width, content->Height, 0.0, 0.0};
    const MotionTemplateAnimationKeyframeRecord home{content->X, content->Y, content->Width, content->Height, 0.0, 1.0};
    const std::wstring contentId = contentNodeId_;
    const auto keyframed = [this](std::wstring displayName, std::wstring easing,
                                  const MotionTemplateAnimationKeyframeRecord& start,
                                  const MotionTemplateAnimationKeyframeRecord& end)
    {
        MotionTemplateDocumentAnimationRecord& added = document_.Animations.back();
        added.DisplayName = std::move(displayName);
        added.Easing = std::move(easing);
        added.HasStartKeyframe = true;
        added.HasEndKeyframe = true;
        added.StartKeyframe = start;
        added.EndKeyframe = end;
    };
    Animate(contentId, L"Transition In", L"custom-keyframe", L"None", 0.4, 0.0);
    keyframed(L"Custom Keyframe", L"CubicEasingOut", away, home);
    Animate(contentId, L"Transition Out", L"custom-keyframe", L"None", 0.24, 0.0);
    keyframed(L"Custom Keyframe", L"CubicEasingIn", home, away);
    // The data change pair needs no keyframes, but its easing is set by hand because Animate would
    // give both halves "QuadOut".
    Animate(contentId, L"Data Change Out", L"fade", L"None", 0.12, 0.0);
    document_.Animations.back().Easing = L"SineIn";
    Animate(contentId, L"Data Change In", L"fade", L"None", 0.2, 0.0);
    document_.Animations.back().Easing = L"SineOut";

    // Animate appends animations only, so the node references stay valid.
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element || !node.Visible)
        {
            continue;
        }
        if (node.ElementKind == L"Text")
        {
            // The names stagger the entry. With the 0.3 that Animate adds, a headline starts at
            // 0.4, a context or detail line at 0.46 and other text at 0.34.
            const double leadIn =
                node.Name == L"Headline" ? 0.1 : (node.Name == L"Context" || node.Name == L"Detail" ? 0.16 : 0.04);
            Animate(node.Id, L"Transition In", L"fade", L"None", 0.22, leadIn);
            Animate(node.Id, L"Transition Out", L"fade", L"None", 0.14, 0.0);
        }
        else if (node.ElementKind == L"Rectangle" && std::min(node.Width, node.Height) <= 24.0)
        {
            // A rectangle of at most 24 on its shorter side is treated as a line and revealed
            // along its length. A 400 by 6 line reveals Right, or Left when the composition's
            // direction is Right; an upright 6 by 100 line reveals Down, or Up when the direction
            // is Down.
            std::wstring reveal = node.Width >= node.Height ? (MotionDirection == L"Right" ? L"Left" : L"Right")
                                                            : (MotionDirection == L"Down" ? L"Up" : L"Down");
            Animate(node.Id, L"Transition In", L"reveal", std::move(reveal), 0.3, 0.04);
            Animate(node.Id, L"Transition Out", L"fade", L"None", 0.16, 0.0);
        }
    }
}

// The first three steps depend on their order: icons may grow, the layer is then fitted round
// them, and the motion takes its keyframes from the fitted layer. Members are moved out at the
// end, so the builder is spent afterwards.
BuiltInMotionTemplateDefinition TemplateBuilder::Finish()
{
    FitPlatformIcons();
    FitContentLayer();
    AddCompositionMotion();
    // Subtitle has made its own choice already; a template without one gets the content layer
    // selected.
    if (document_.SelectedNodeId.empty())
    {
        document_.SelectedNodeId = contentNodeId_;
        document_.SelectedNodeIds = {contentNodeId_};
    }
    BuiltInMotionTemplateDefinition definition;
    definition.Folder = std::move(category_);
    definition.FileStem = std::move(fileName_);
    definition.TemplateId = std::move(templateId_);
    // Read from the document, so it has to come before document_ is moved on the next line.
    definition.Name = document_.Title;
    definition.Document = std::move(document_);
    definition.LibraryKind = std::move(libraryKind_);
    return definition;
}

} // namespace Orvex::Native::Motion::Templates::Detail
