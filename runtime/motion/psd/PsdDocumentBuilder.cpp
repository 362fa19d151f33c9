/*
 * Turns a parsed PSD into a template document: one root layer node, a group node for each folder
 * record, and an element node with its own data field for each text or pixel layer.
 * BuildDocumentFromParsedPsd drives the work in two passes over the same layer list, first groups
 * and then elements, with counters that run on from one pass to the next. Pixel layers are also
 * written as PNG assets, and the node and its field both hold the path of the written file. A
 * failure returns at once with the document as far as it got, so the caller has to reset it.
 */
#include "runtime/motion/psd/PsdDocumentBuilder.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/image/PngWriter.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/motion/psd/PsdText.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Motion::Import
{
namespace
{

using Key = MotionTemplateElementPropertyKey;

// A file name holds at most 255 bytes, and the PNG writer first writes a sibling named
// after it plus ".tmp-<process id>-<monotonic nanoseconds>" (at most 36 more bytes).
constexpr std::size_t kLargestFileNameBytes = 255;
constexpr std::size_t kAtomicWriteSuffixBytes = 36;

MotionResult Fail(MotionErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMotionResult(code, key);
}

// Maps the opacity byte 0..255 to 0..100 without rounding: 255 gives 100 and 128 gives about 50.2.
double OpacityPercent(const PsdLayer& layer)
{
    return static_cast<double>(layer.Opacity) / 255.0 * 100.0;
}

// Bit 1 of the flags byte is set on hidden layers, hence the test for zero: flags 0x00 and 0x01
// are visible, 0x02 is not.
bool LayerVisible(const PsdLayer& layer)
{
    return (layer.Flags & 0x02) == 0;
}

// prefix + text, built by appending (gcc 12 misreads operator+ on a literal and a
// temporary as an overlapping copy).
std::wstring Joined(std::wstring_view prefix, std::wstring_view text)
{
    std::wstring joined;
    // Reserving the full length first lets both appends share one allocation.
    joined.reserve(prefix.size() + text.size());
    joined.append(prefix);
    joined.append(text);
    return joined;
}

std::wstring Numbered(std::wstring_view prefix, std::uint32_t value)
{
    return Joined(prefix, std::to_wstring(value));
}

// Group membership of every layer: the index of the folder record whose group holds it.
MotionResult ResolveGroupMembership(const ParsedPsd& psd, std::vector<std::optional<std::size_t>>& groupOf)
{
    // A layer still without a value after the loop belongs to no group, and the builder hangs its
    // node on the root.
    groupOf.assign(psd.Layers.size(), std::nullopt);
    bool open = false;
    // The list runs from bottom to top, so a group starts with its divider and ends with the
    // folder record that names it. Members wait here until the index of that folder is known. For
    // divider 0, layers 1 and 2, and folder 3, both groupOf[1] and groupOf[2] become 3.
    std::vector<std::size_t> pending;
    for (std::size_t index = 0; index < psd.Layers.size(); ++index)
    {
        const PsdLayer& layer = psd.Layers[index];
        if (layer.IsGroupDivider)
        {
            if (open)
            {
                // A second divider before the folder of the first means a group inside a group.
                // One open group is all this scan can track, so nesting is refused.
                return Fail(MotionErrorCode::UnsupportedContent, L"native.70038da166580848");
            }
            open = true;
            pending.clear();
        }
        else if (layer.IsGroupFolder)
        {
            // A folder record without an open divider claims no members here, but the builder
            // still gives it a group node.
            if (open)
            {
                for (const std::size_t member : pending)
                {
                    groupOf[member] = index;
                }
                pending.clear();
                open = false;
            }
        }
        else if (open)
        {
            pending.push_back(index);
        }
    }
    if (open)
    {
        // The last divider found no folder, so its waiting members have no index to point at.
        return Fail(MotionErrorCode::UnsupportedContent, L"native.ae65fc10840d7f0f");
    }
    return OkMotionResult();
}

void SetProperty(MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyRecord record)
{
    UpsertElementProperty(node.Properties, std::move(record));
}

} // namespace

// Containers carry opacity as their sole property and don't get the element defaults. A width or
// height below 1 is raised to 1, while the position is taken as given.
MotionTemplateDocumentNodeRecord CreateContainerNode(std::wstring id, MotionTemplateDocumentNodeKind kind,
                                                     std::wstring parentId, std::wstring name, double x, double y,
                                                     double width, double height, std::uint32_t zIndex, bool visible,
                                                     double opacityPercent)
{
    MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.ParentId = std::move(parentId);
    // The kind decides the fallback name, so this choice must agree with the kind stored on the
    // next line.
    node.Name = SanitizeName(std::move(name), kind == MotionTemplateDocumentNodeKind::Group ? L"Group" : L"Layer");
    node.Kind = kind;
    node.ZIndex = zIndex;
    node.Visible = visible;
    node.Locked = false;
    node.X = x;
    node.Y = y;
    node.Width = std::max(width, 1.0);
    node.Height = std::max(height, 1.0);
    node.Properties.push_back(ElementNumberProperty(Key::OpacityPercent, opacityPercent));
    return node;
}

// Reads the element kind, position, size and rotation of the node, so those fields must be set
// before the call.
void AddDefaultElementProperties(MotionTemplateDocumentNodeRecord& node)
{
    const std::wstring& kind = node.ElementKind;
    // Filters each record by element kind. That is why the list below can be one list for all
    // kinds: a ticker or QR key offered to a kind that doesn't take it is dropped here.
    const auto set = [&node, &kind](MotionTemplateElementPropertyRecord record)
    {
        if (MotionTemplateElementPropertyIsAllowedForElementKind(kind, record.Key))
        {
            SetProperty(node, std::move(record));
        }
    };
    const auto number = [&](Key key, double value) { set(ElementNumberProperty(key, value)); };
    const auto text = [&](Key key, std::wstring value) { set(ElementTextProperty(key, std::move(value))); };
    const auto flag = [&](Key key, bool value) { set(ElementBooleanProperty(key, value)); };
    // Stays empty for kinds other than ticker and QR code. A text layer gets its own text later,
    // from the builder.
    std::wstring sampleText;
    if (kind == L"Ticker")
    {
        sampleText = L"Ticker text";
    }
    else if (kind == L"QR Code")
    {
        sampleText = std::wstring(kMotionTemplateQrPlaceholderText);
    }

    // The geometry exists twice, in the node's fields and in its properties. Copying it from the
    // fields makes both agree at the start.
    number(Key::X, node.X);
    number(Key::Y, node.Y);
    number(Key::Z, 0);
    number(Key::Width, node.Width);
    number(Key::Height, node.Height);
    number(Key::RotationX, 0);
    number(Key::RotationY, 0);
    number(Key::RotationZ, node.RotationDegrees);
    number(Key::ScaleZ, 1);
    // A starting value for new elements; CreateElementNode puts the layer's own opacity in its
    // place.
    number(Key::OpacityPercent, 100);
    text(Key::Fill, MotionTemplateDefaultElementFillColor(kind));
    text(Key::Stroke, MotionTemplateDefaultElementStrokeColor(kind));
    text(Key::Text, sampleText);
    text(Key::Font, L"Segoe UI");
    text(Key::Style, L"Normal");
    text(Key::Weight, MotionTemplateElementKindIsTextLike(kind) ? L"SemiBold" : L"Normal");
    flag(Key::Underline, false);
    flag(Key::Strikeout, false);
    flag(Key::WordWrap, true);
    flag(Key::VerticalText, false);
    text(Key::CompositingMode, L"Blend");
    flag(Key::CubeGeometry, false);
    flag(Key::AutoUppercase, false);
    flag(Key::RightToLeft, false);
    flag(Key::AutoSize, false);
    flag(Key::AutoShrink, true);
    text(Key::HorizontalAlign, L"Left");
    text(Key::VerticalAlign, L"Center");
    text(Key::TextType, L"Text");
    flag(Key::TextFlipHorizontal, false);
    flag(Key::TextFlipVertical, false);
    text(Key::TextTimerFormat, L"mm:ss");
    text(Key::TextTimerCustomFormat, L"hh:mm:ss");
    text(Key::TextDateTimeFormat, L"G");
    text(Key::TextDateTimeCustomFormat, L"yyyy-MM-dd HH:mm:ss");
    text(Key::TextDateTimeTimeZoneId, L"Local");
    text(Key::QrBackgroundColor, L"#FFFFFFFF");
    text(Key::QrErrorCorrectionLevel, L"H");
    number(Key::QrQuietZoneModules, 4);
    text(Key::QrModuleStyle, L"Square");
    text(Key::QrFinderStyle, L"Square");
    text(Key::QrLogoPath, L"");
    number(Key::QrLogoSizePercent, 0);
    text(Key::QrLogoBackgroundColor, L"#FFFFFFFF");
    text(Key::QrLogoShape, L"Rounded");
    flag(Key::ImageFlipHorizontal, false);
    flag(Key::ImageFlipVertical, false);
    number(Key::ImageSequenceFrameCount, 0);
    number(Key::ImageSequenceFrameRate, 30);
    flag(Key::ImageSequenceLoop, true);
    number(Key::Text3DAngle, 45);
    number(Key::Text3DDepth, 12);
    text(Key::Text3DColor, L"#FF000000");
    number(Key::Text3DBevelSize, 2);
    text(Key::Text3DBevelColor, L"#FFFFFFFF");
    number(Key::Text3DLightAngle, 315);
    number(Key::Text3DLightIntensity, 70);
    text(Key::Text3DShading, L"Depth Fade");
    number(Key::Text3DPerspective, 0);
    text(Key::TickerDirection, L"Left");
    number(Key::TickerGap, 32);
    number(Key::TickerSpeed, 80);
    flag(Key::TickerLoop, true);
    flag(Key::TickerAppend, false);
    flag(Key::TickerPaused, false);
    number(Key::TimerStartSeconds, 0);
    number(Key::TimerDurationSeconds, 60);
    flag(Key::DataHidden, false);
    flag(Key::DataEventsDisabled, false);
    // No field is bound yet. The builder sets this key to the field id once it has one.
    text(Key::DataField, L"");
}

// Takes position, size, visibility, lock and opacity from the PSD layer. The order matters:
// normalized kind and geometry first, then the defaults that read them, then the values that
// replace a default.
MotionTemplateDocumentNodeRecord CreateElementNode(std::wstring id, std::wstring parentId, std::wstring name,
                                                   std::wstring elementKind, const PsdLayer& layer,
                                                   std::uint32_t zIndex)
{
    MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.ParentId = std::move(parentId);
    node.Name = SanitizeName(std::move(name), L"PSD Element");
    node.Kind = MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = NormalizeMotionTemplateElementKind(std::move(elementKind));
    node.ZIndex = zIndex;
    node.Visible = LayerVisible(layer);
    // The lock comes from bit 0 of the same byte whose bit 1 hides the layer, so flags 0x03 give a
    // locked, invisible node.
    node.Locked = (layer.Flags & 0x01) != 0;
    // A layer may begin outside the canvas. A negative offset becomes 0, while the size still
    // comes from the full rectangle, which is also the size of the PNG: Left -50 and Right 150
    // give X 0 and Width 200.
    node.X = layer.Left > 0 ? layer.Left : 0;
    node.Y = layer.Top > 0 ? layer.Top : 0;
    // An empty or reversed rectangle gets the size 1, so an element has no zero or negative
    // extent.
    node.Width = layer.Right > layer.Left ? static_cast<double>(layer.RectangleWidth()) : 1.0;
    node.Height = layer.Bottom > layer.Top ? static_cast<double>(layer.RectangleHeight()) : 1.0;
    AddDefaultElementProperties(node);
    // Must follow the defaults, which have just put 100 under this key.
    SetProperty(node, ElementNumberProperty(Key::OpacityPercent, OpacityPercent(layer)));
    return node;
}

// Because the index ends the key, two layers with the same name get different keys as long as
// their indexes differ. "Main Title!" with index 3 passes through "main_title_" and ends as
// "main_title_3".
std::wstring SanitizeKey(const std::wstring& name, std::uint32_t index)
{
    std::wstring key;
    for (const wchar_t c : name)
    {
        if (Core::Text::IsAsciiLower(c) || Core::Text::IsAsciiDigit(c))
        {
            key.push_back(c);
        }
        else if (Core::Text::IsAsciiUpper(c))
        {
            key.push_back(Core::Text::AsciiLower(c));
        }
        else if (!key.empty() && key.back() != L'_')
        {
            // The test above drops separators at the start, where the key is empty, and any that
            // follow another separator.
            key.push_back(L'_');
        }
    }
    while (!key.empty() && key.back() == L'_')
    {
        key.pop_back();
    }
    if (key.empty())
    {
        // Reached by a name without a single ASCII letter or digit; with index 5 the key is
        // "text_5".
        key = L"text";
    }
    key.push_back(L'_');
    return Joined(key, std::to_wstring(index));
}

std::string PsdAssetFileName(std::uint32_t assetNumber, const std::wstring& layerName)
{
    constexpr std::string_view suffix = ".png";
    std::string fileName = std::to_string(assetNumber);
    fileName.push_back('-');
    // 255 - 36 - 4 leaves 215 bytes for the number, the dash and the name together. With ".png"
    // that makes at most 219 bytes, and the temporary sibling then reaches at most 255.
    const std::size_t budget = kLargestFileNameBytes - kAtomicWriteSuffixBytes - suffix.size();
    // Each character is encoded by itself, so its byte length is known before it is added and a
    // cut can't split a UTF-8 sequence.
    for (const wchar_t c : SanitizeName(layerName, L"Layer"))
    {
        std::string encoded;
        if (!Core::Text::TryWideToUtf8(std::wstring_view(&c, 1), encoded))
        {
            // Not a scalar value (a lone surrogate from a UTF-16 text): not nameable.
            encoded.assign(1, '_');
        }
        if (fileName.size() + encoded.size() > budget)
        {
            // Stops at the first character that doesn't fit instead of trying later, shorter ones,
            // so the result stays a prefix of the name. At 214 bytes a three-byte character ends
            // it, though one more ASCII byte would have fitted.
            break;
        }
        fileName.append(encoded);
    }
    fileName.append(suffix);
    return fileName;
}

// Expects what the reader delivers: a layer outside the group records with a non-empty rectangle
// has either text or an image. The image count is added to and not reset, so the caller sets its
// start value.
MotionResult BuildDocumentFromParsedPsd(const ParsedPsd& psd, const PsdImportOptions& options,
                                        MotionTemplateDocumentSnapshot& document, std::uint32_t& imageLayerCount)
{
    std::vector<std::optional<std::size_t>> groupOf;
    // Comes before any work on disk or on the document, so a file with unsupported grouping leaves
    // both untouched.
    MotionResult membership = ResolveGroupMembership(psd, groupOf);
    if (membership.Failed())
    {
        return membership;
    }

    std::wstring stem;
    std::filesystem::path assetFolder = options.AssetFolder;
    try
    {
        stem = Core::Paths::ToWideText(options.SourcePath.stem());
        if (assetFolder.empty())
        {
            // With no folder given, the assets go beside the source: "art/Lower.psd" leads to
            // "art/Lower.orvex-assets".
            assetFolder = options.SourcePath.parent_path() / Core::Paths::FromWideText(Joined(stem, L".orvex-assets"));
        }
    }
    catch (const std::exception&)
    {
        // A source path that is not UTF-8 names no folder we can write into.
        return Fail(MotionErrorCode::StorageFailure, L"native.48b43b732c51b1da");
    }
    const std::wstring title =
        SanitizeName(options.DocumentName.empty() ? stem : options.DocumentName, L"Imported PSD Template");
    std::error_code error;
    // A folder that already exists is no error here, so the same PSD can be imported again into
    // the same place.
    std::filesystem::create_directories(assetFolder, error);
    if (error)
    {
        return Fail(MotionErrorCode::StorageFailure, L"native.48b43b732c51b1da");
    }

    // Whatever the caller passed in is discarded from here on. The earlier failures return with it
    // unchanged.
    document = MotionTemplateDocumentSnapshot{};
    // The document id is random, whereas the node and field ids below are counted. Those are
    // therefore unique within one document but repeat from one import to the next.
    if (!Core::Platform::TryCreateRandomIdentifier(L"motion-document", document.DocumentId))
    {
        return Fail(MotionErrorCode::Unavailable, L"native.f7a88b581591a05d");
    }
    document.Title = title;
    document.Width = psd.Width;
    document.Height = psd.Height;
    // Nothing here stores the document, so it starts out as changed.
    document.HasUnsavedChanges = true;
    document.Revision = 1;
    document.LastResult = OkMotionResult();

    // The root uses up node number 1 and z index 0, which is why the counters below start at 2 and
    // 1.
    const std::wstring rootId = L"motion-node-psd-1";
    document.Nodes.push_back(CreateContainerNode(rootId, MotionTemplateDocumentNodeKind::Layer, L"", title, 0, 0,
                                                 psd.Width, psd.Height, 0, true, 100));

    // Node number and z index run on through both passes, so elements get higher z values than all
    // groups. The field number rises with each element, the asset number just with each written
    // image.
    std::uint32_t nodeNumber = 2;
    std::uint32_t zCounter = 1;
    std::uint32_t fieldNumber = 1;
    std::uint32_t assetNumber = 1;
    std::uint32_t elementCount = 0;
    // Maps the layer index of a folder record to the id of its group node, the link between the
    // two passes.
    std::map<std::size_t, std::wstring> groupNodes;

    // Groups need a pass of their own because a folder record follows its members in the list, and
    // an element must know its parent's id. With two folders, the groups become nodes 2 and 3 and
    // the first element node 4.
    for (std::size_t index = 0; index < psd.Layers.size(); ++index)
    {
        const PsdLayer& layer = psd.Layers[index];
        if (!layer.IsGroupFolder)
        {
            continue;
        }
        const std::wstring id = Numbered(L"motion-node-psd-", nodeNumber);
        const double x = layer.Left > 0 ? layer.Left : 0;
        const double y = layer.Top > 0 ? layer.Top : 0;
        // A folder record without a usable rectangle takes the canvas size instead.
        double width = layer.Right > layer.Left ? static_cast<double>(layer.RectangleWidth()) : psd.Width;
        double height = layer.Bottom > layer.Top ? static_cast<double>(layer.RectangleHeight()) : psd.Height;
        width = width == 0 ? 1 : width;
        height = height == 0 ? 1 : height;
        document.Nodes.push_back(CreateContainerNode(id, MotionTemplateDocumentNodeKind::Group, rootId, layer.Name, x,
                                                     y, width, height, zCounter, LayerVisible(layer),
                                                     OpacityPercent(layer)));
        groupNodes[index] = id;
        ++nodeNumber;
        ++zCounter;
    }

    for (std::size_t index = 0; index < psd.Layers.size(); ++index)
    {
        const PsdLayer& layer = psd.Layers[index];
        if (layer.IsGroupFolder || layer.IsGroupDivider || !layer.HasNonEmptyRectangle())
        {
            // Skipped layers consume no numbers, so ids stay consecutive. A text layer with an
            // empty rectangle is dropped here as well.
            continue;
        }
        // The lookup finds an existing entry: groupOf holds nothing but folder indexes, and the
        // first pass stored an id for each folder.
        const std::wstring parentId = groupOf[index] ? groupNodes[*groupOf[index]] : rootId;
        const std::wstring id = Numbered(L"motion-node-psd-", nodeNumber);
        const std::wstring fieldId = Numbered(L"motion-data-field-psd-", fieldNumber);
        const std::wstring key = SanitizeKey(layer.Name, fieldNumber);
        MotionTemplateDocumentDataFieldRecord field;
        field.Id = fieldId;
        field.Key = key;
        field.Name = layer.Name;
        field.SourceName = L"";
        // The order counts from 0 while the ids count from 1, so field 1 has order 0.
        field.Order = fieldNumber - 1;
        field.RuntimeVisible = true;
        field.Exposed = true;
        if (layer.Text)
        {
            MotionTemplateDocumentNodeRecord node =
                CreateElementNode(id, parentId, layer.Name, L"Text", layer, zCounter);
            node.DataFieldId = fieldId;
            // Replaces the empty sample text that the defaults put under this key.
            SetProperty(node, ElementTextProperty(Key::Text, *layer.Text));
            // The link to the field is held twice, in DataFieldId and in this property, and both
            // must carry the same id.
            SetProperty(node, ElementTextProperty(Key::DataField, fieldId));
            const std::vector<std::uint8_t>* block = layer.FindBlock("TySh");
            if (block == nullptr)
            {
                // The lower-case key is the older form of the type block and is tried when the
                // newer one is absent.
                block = layer.FindBlock("tySh");
            }
            std::optional<double> size = block != nullptr ? ExtractEngineDataNumber(*block, "/FontSize") : std::nullopt;
            // Without a size in the engine data, 80 percent of the node height is used, but at
            // least 12: a height of 100 gives 80 and a height of 10 gives 12.
            double fontSize = size ? *size : std::max(node.Height * 0.8, 12.0);
            // Applies to sizes from the file and to estimated ones alike; a height of 1000 would
            // estimate 800 and end at 500.
            fontSize = std::clamp(fontSize, 1.0, 500.0);
            SetProperty(node, ElementNumberProperty(Key::Size, fontSize));
            document.Nodes.push_back(std::move(node));
            field.Kind = L"Text";
            field.DefaultValue = *layer.Text;
            document.DataFields.push_back(std::move(field));
        }
        else if (layer.Image)
        {
            const BgraImage& image = *layer.Image;
            const std::filesystem::path path =
                assetFolder / Core::Paths::FromUtf8Text(PsdAssetFileName(assetNumber, layer.Name));
            // Checks the image's shape before it reaches the writer. The width is widened to 64
            // bits first, so the multiplication by 4 can't wrap.
            if (image.Width == 0 || image.Height == 0 || image.Stride < std::uint64_t{image.Width} * 4 ||
                image.Pixels.empty())
            {
                return Fail(MotionErrorCode::InvalidArgument, L"native.9aba0526fc2f269d");
            }
            std::filesystem::create_directories(path.parent_path(), error);
            if (error)
            {
                return Fail(MotionErrorCode::StorageFailure, L"native.de677b0b2dfefbb9");
            }
            // The file is written before the node is made, so no node in the document refers to an
            // image whose write failed.
            const Core::Image::PngWriteResult written = Core::Image::WriteBgra8Atomically(
                path, std::as_bytes(std::span(image.Pixels)), image.Width, image.Height, image.Stride);
            std::wstring widePath;
            // The document stores paths as wide text, so the path must also survive the conversion
            // through UTF-8. If it doesn't, the layer fails just like a failed write.
            if (!written.succeeded || !Core::Text::TryUtf8ToWide(Core::Paths::ToUtf8Text(path), widePath))
            {
                return Fail(MotionErrorCode::StorageFailure, L"native.233e90d7b308df80");
            }
            MotionTemplateDocumentNodeRecord node =
                CreateElementNode(id, parentId, layer.Name, L"Image", layer, zCounter);
            node.DataFieldId = fieldId;
            SetProperty(node, ElementTextProperty(Key::ImagePath, widePath));
            SetProperty(node, ElementTextProperty(Key::DataField, fieldId));
            // The fill is a separate record tied to the node by id. It has to be filled in before
            // the node is moved into the document, because it reads node.Id.
            MotionTemplateDocumentEffectRecord fill;
            fill.Id = Joined(L"psd-image-fill-", node.Id);
            fill.NodeId = node.Id;
            fill.Name = L"Image Fill 1";
            fill.Kind = L"ImageFill";
            fill.Order = 0;
            fill.Enabled = true;
            using EK = MotionTemplateEffectPropertyKey;
            // Effect values are stored as text, including numbers and flags. Stretch with a scale
            // of 1 and no wrapping fills the element with the picture once.
            fill.Properties = {{EK::ImageFillSizeMode, L"Stretch"}, {EK::ImageFillWrapX, L"false"},
                               {EK::ImageFillWrapY, L"false"},      {EK::ImageFillScaleX, L"1"},
                               {EK::ImageFillScaleY, L"1"},         {EK::Opacity, L"100"}};
            document.Effects.push_back(std::move(fill));
            document.Nodes.push_back(std::move(node));
            field.Kind = L"Image";
            field.DefaultValue = widePath;
            document.DataFields.push_back(std::move(field));
            ++imageLayerCount;
            // Counted apart from the fields, so text layers leave no gaps in the file names: text,
            // image, image yields "1-..." and "2-...".
            ++assetNumber;
        }
        else
        {
            // Neither text nor pixels. The reader sets one of them or fails, so this guards
            // against a ParsedPsd built some other way.
            return Fail(MotionErrorCode::UnsupportedContent, L"native.f5f38299b0500117");
        }
        ++zCounter;
        ++fieldNumber;
        ++elementCount;
        ++nodeNumber;
    }

    // Groups don't count as content: a document with nothing but the root and groups is refused.
    if (elementCount == 0)
    {
        return Fail(MotionErrorCode::UnsupportedContent, L"native.6100ccbb15948d03");
    }
    // Elements are appended last and with rising z index, so the selection falls on the topmost
    // element. The single id and the list must name the same node.
    document.SelectedNodeId = document.Nodes.back().Id;
    if (!document.SelectedNodeId.empty())
    {
        document.SelectedNodeIds.push_back(document.SelectedNodeId);
    }
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion::Import
