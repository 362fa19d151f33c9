/*
 * Turns the XML of a virtual set or multilayer layout into a Set, and a multilayer Set back into
 * XML. ParseConfig drives the reading: it checks the root, then hands input elements to ReadLayer
 * and zoom elements to ReadName and ReadPose, which pass their text on to Trim, Number, Decode and
 * AssetName. Input that breaks a rule ends in a thrown InvalidSet carrying a message key, so a
 * caller gets a complete Set or none. EncodeMultilayerLayout uses the same element and attribute
 * names, so the two sides must change together. Assets then lists the files a Set refers to.
 */
#include "runtime/core/virtualsets/VirtualSetConfig.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/NumberText.h"

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr wchar_t kFormatKey[] = L"virtualSet.error.format";
constexpr wchar_t kAssetNameKey[] = L"virtualSet.error.assetName";
constexpr wchar_t kAssetExtensionKey[] = L"virtualSet.error.assetName.VirtualSet.AssetName";
// Counts wide characters after decoding, while the asset name limit below counts UTF-8 bytes
// before decoding.
constexpr std::size_t kMaxNameCharacters = 240;
constexpr std::size_t kMaxAssetNameBytes = 240;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An attribute's number, or `fallback` when the attribute is absent.
double OptionalNumber(const pugi::xml_node& element, const char* name, double min, double max, double fallback)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    // A value that is present but out of range throws; the fallback stands in for a missing
    // attribute alone.
    return attribute ? Number(attribute.value(), min, max) : fallback;
}

Pose ReadPose(const pugi::xml_node& element)
{
    Pose pose;
    // The common zoom is read first because it is the fallback for both axes: zoom="2" with
    // zoomX="3" gives ZoomX 3 and ZoomY 2. The lower bound keeps a zoom above zero.
    const double zoom = OptionalNumber(element, "zoom", 1e-6, 1000.0, 1.0);
    pose.X = OptionalNumber(element, "x", -1000.0, 1000.0, 0.0);
    pose.Y = OptionalNumber(element, "y", -1000.0, 1000.0, 0.0);
    pose.ZoomX = OptionalNumber(element, "zoomX", 1e-6, 1000.0, zoom);
    pose.ZoomY = OptionalNumber(element, "zoomY", 1e-6, 1000.0, zoom);
    pose.Rotation = OptionalNumber(element, "rotateZ", -3600.0, 3600.0, 0.0);
    return pose;
}

// Reads four comma-separated fractions from 0 to 1; a missing attribute means the full picture.
CropRect ReadCrop(const pugi::xml_node& element)
{
    const pugi::xml_attribute attribute = element.attribute("cropping");
    if (!attribute)
    {
        return kFullCrop;
    }
    std::string_view text = attribute.value();
    CropRect crop{};
    for (std::size_t index = 0; index < 4; ++index)
    {
        const std::size_t comma = text.find(',');
        const bool last = index == 3;
        // A comma must follow the first three numbers and none may follow the fourth. "0,0,1"
        // throws at index 2, where no comma is left, and "0,0,1,1,1" throws at index 3, where one
        // still is.
        if (last != (comma == std::string_view::npos))
        {
            throw InvalidSet(kFormatKey);
        }
        crop[index] = Number(text.substr(0, comma), 0.0, 1.0);
        text = last ? std::string_view() : text.substr(comma + 1);
    }
    // The comparison is strict, so an empty area such as "0.5,0,0.5,1" is refused as well as a
    // reversed one.
    if (!(crop[0] < crop[2]) || !(crop[1] < crop[3]))
    {
        throw InvalidSet(kFormatKey);
    }
    return crop;
}

double ReadAngle(const pugi::xml_node& element, const char* name)
{
    return OptionalNumber(element, name, -3600.0, 3600.0, 0.0);
}

// Pugixml's Boolean rule: "1", "t", "T", "y" or "Y" as first character.
bool ReadFlag(const pugi::xml_node& element, const char* name, bool fallback)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute.as_bool() : fallback;
}

// Unlike ReadFlag, this refuses unknown words: " TRUE " is true after trimming and lowering, but
// "yes" throws. A missing attribute reads as empty text and so gives false.
bool ReadStrictFlag(const pugi::xml_node& element, const char* name)
{
    const std::string value = Lower(Trim(element.attribute(name).value()));
    if (value.empty() || value == "0" || value == "false")
    {
        return false;
    }
    if (value == "1" || value == "true")
    {
        return true;
    }
    throw InvalidSet(kFormatKey);
}

std::wstring Decode(std::string_view utf8)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(utf8, wide))
    {
        throw InvalidSet(kFormatKey);
    }
    return wide;
}

std::string Encode(std::wstring_view wide)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(wide, utf8))
    {
        throw InvalidSet(kFormatKey);
    }
    return utf8;
}

// A stepNumber of 0 means the name is required, as for layers. Zooms pass their position counted
// from 1, so an unnamed second zoom is called "2".
std::wstring ReadName(const pugi::xml_node& element, std::size_t stepNumber)
{
    std::wstring name = Decode(Trim(element.attribute("name").value()));
    if (name.empty() && stepNumber > 0)
    {
        name = std::to_wstring(stepNumber);
    }
    if (name.empty() || name.size() > kMaxNameCharacters)
    {
        throw InvalidSet(kFormatKey);
    }
    return name;
}

// The returned view points into the XML document and must be used while that document lives. Under
// the default parse flags pugixml drops text made of white space alone, so line breaks and
// indentation before a child element are not taken for the text.
std::string_view FirstText(const pugi::xml_node& element)
{
    for (const pugi::xml_node& child : element.children())
    {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        {
            return child.value();
        }
    }
    return {};
}

Layer ReadLayer(const pugi::xml_node& input, Kind kind)
{
    pugi::xml_node assetTransform;
    for (const pugi::xml_node& child : input.children())
    {
        if (child.type() != pugi::node_element)
        {
            continue;
        }
        // Other child elements are refused here, whereas ParseConfig skips unknown elements under
        // the root. Of several assetTransform elements the first one counts.
        if (std::strcmp(child.name(), "assetTransform") != 0)
        {
            throw InvalidSet(kFormatKey);
        }
        if (!assetTransform)
        {
            assetTransform = child;
        }
    }
    Layer layer;
    layer.Name = ReadName(input, 0);
    layer.Dynamic = ReadStrictFlag(input, "dynamic");
    // Artwork may be PNG or JPEG; the UV map on the next line must be PNG. Both come back empty
    // when no name is given.
    layer.Artwork = AssetName(FirstText(input), false);
    layer.UvMap = AssetName(input.attribute("uvmap").value(), true);
    layer.Pose = ReadPose(input);
    layer.Crop = ReadCrop(input);
    layer.RotateX = ReadAngle(input, "rotateX");
    layer.RotateY = ReadAngle(input, "rotateY");
    if (kind == Kind::Multilayer)
    {
        if (!layer.UvMap.empty())
        {
            throw InvalidSet(L"multilayer.error.projection");
        }
        layer.Visible = ReadFlag(input, "visible", true);
    }
    if (assetTransform)
    {
        // Crop and both tilts are set even when their attributes are missing. A layer read with an
        // assetTransform therefore never counts as IsPlainIdentity, and the element is written out
        // again even if all its values are neutral.
        layer.AssetPose = ReadPose(assetTransform);
        layer.AssetPose.Crop = ReadCrop(assetTransform);
        layer.AssetPose.RotationX = ReadAngle(assetTransform, "rotateX");
        layer.AssetPose.RotationY = ReadAngle(assetTransform, "rotateY");
    }
    // A layer without artwork is accepted only when it is dynamic.
    if (layer.Artwork.empty() && !layer.Dynamic)
    {
        throw InvalidSet(kFormatKey);
    }
    return layer;
}

class StringWriter final : public pugi::xml_writer
{
public:
    // Pugixml may deliver the output in several pieces, so each is appended.
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void SetNumber(pugi::xml_node& element, const char* name, double value)
{
    element.append_attribute(name).set_value(NumberText(value, 17).c_str());
}

std::string CropText(const CropRect& crop)
{
    std::string text;
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (index > 0)
        {
            text += ',';
        }
        AppendNumber(text, crop[index], 17);
    }
    return text;
}

// The optional members count by being set, not by their value: a RotationX holding 0 already makes
// the pose not plain.
bool IsPlainIdentity(const Pose& pose)
{
    return pose.X == 0.0 && pose.Y == 0.0 && pose.ZoomX == 1.0 && pose.ZoomY == 1.0 && pose.Rotation == 0.0 &&
           !pose.RotationX && !pose.RotationY && !pose.Crop;
}

// Leaves out rotation, tilt and crop; the callers add those themselves.
void WritePoseAttributes(pugi::xml_node& element, const Pose& pose)
{
    SetNumber(element, "x", pose.X);
    SetNumber(element, "y", pose.Y);
    SetNumber(element, "zoomX", pose.ZoomX);
    SetNumber(element, "zoomY", pose.ZoomY);
}

} // namespace

// Returns a view into the caller's text without copying, so that text must outlive the result.
// Text of blanks alone becomes empty.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// Changes ASCII letters alone, independent of the locale, so the bytes of multi-byte UTF-8
// characters stay intact.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

double Number(std::string_view text, double min, double max)
{
    const std::optional<double> value = ParseNumber(Trim(text));
    // Both bounds are allowed values. The finite check is needed because NaN compares false
    // against min and max and would otherwise pass.
    if (!value || !std::isfinite(*value) || *value < min || *value > max)
    {
        throw InvalidSet(kFormatKey);
    }
    return *value;
}

bool IsReservedDeviceName(std::string_view name)
{
    // Windows reserves these names whatever extension follows, so the part before the first dot is
    // tested: "Con .png" gives "con" and "com1.tar.png" gives "com1", both reserved, while
    // "console.png" is not.
    const std::string stem = Lower(Trim(name.substr(0, name.find('.'))));
    static constexpr std::array<std::string_view, 6> kFixed{"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const std::string_view fixed : kFixed)
    {
        if (stem == fixed)
        {
            return true;
        }
    }
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

// Blank text yields an empty name instead of an error; ReadLayer decides whether a layer may do
// without one.
std::wstring AssetName(std::string_view text, bool uvMap)
{
    const std::string_view name = Trim(text);
    if (name.empty())
    {
        return {};
    }
    if (name.size() > kMaxAssetNameBytes || name == "." || name == ".." || name.back() == ' ' || name.back() == '.')
    {
        throw InvalidSet(kAssetNameKey);
    }
    for (const char c : name)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fall below 0x20
        // without this cast, refusing names with non-ASCII letters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::strchr("\"*/:<>?\\|", c) != nullptr)
        {
            throw InvalidSet(kAssetNameKey);
        }
    }
    if (IsReservedDeviceName(name))
    {
        throw InvalidSet(kAssetNameKey);
    }
    std::wstring wide = Decode(name);
    const std::size_t dot = name.rfind('.');
    // The last dot decides, and a leading dot does not start an extension: "a.b.PNG" gives ".png",
    // but ".png" alone gives none and is refused.
    const std::string extension = dot == std::string_view::npos || dot == 0 ? std::string() : Lower(name.substr(dot));
    if (extension != ".png" && (uvMap || (extension != ".jpg" && extension != ".jpeg")))
    {
        throw InvalidSet(kAssetExtensionKey);
    }
    return wide;
}

Set ParseConfig(std::string_view utf8, Kind kind, bool acceptVirtualSetRoot)
{
    pugi::xml_document document;
    // The default flags drop a document type declaration silently; parse_doctype keeps it as a
    // node so that the loop below can refuse it.
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
    if (!parsed)
    {
        throw InvalidSet(kFormatKey);
    }
    for (const pugi::xml_node& node : document.children())
    {
        if (node.type() == pugi::node_doctype)
        {
            throw InvalidSet(kFormatKey);
        }
    }
    const bool multilayer = kind == Kind::Multilayer;
    const pugi::xml_node root = document.document_element();
    const std::string_view rootName = root ? root.name() : "";
    const bool rootMatches = multilayer ? rootName == "multilayer" || (acceptVirtualSetRoot && rootName == "virtualSet")
                                        : rootName == "virtualSet";
    // An absent root has an empty name and fails the first test. The second refuses a further node
    // after the root, such as another element; comments are not kept under these parse flags and
    // do not count.
    if (!rootMatches || root.next_sibling())
    {
        throw InvalidSet(multilayer ? L"multilayer.error.format" : L"virtualSet.error.format.VirtualSet.ParseConfig");
    }

    Set set;
    set.Kind = kind;
    if (!multilayer)
    {
        set.BaseZoom = ReadFlag(root, "orvexBaseZoom", false);
    }
    for (const pugi::xml_node& child : root.children())
    {
        if (child.type() != pugi::node_element)
        {
            continue;
        }
        const std::string_view name = child.name();
        if (name == "zoom")
        {
            Zoom zoom;
            // Numbered by the zooms read so far, so inputs in between do not shift the count.
            zoom.Name = ReadName(child, set.Zooms.size() + 1);
            zoom.Pose = ReadPose(child);
            set.Zooms.push_back(std::move(zoom));
        }
        else if (name == "input")
        {
            set.Layers.push_back(ReadLayer(child, kind));
        }
    }
    if (set.Layers.empty())
    {
        throw InvalidSet(kFormatKey);
    }
    // A virtual set without zooms gets four named steps, all with the default pose; a multilayer
    // layout may stay without any.
    if (!multilayer && set.Zooms.empty())
    {
        for (const wchar_t* step : {L"Full", L"Wide", L"Middle", L"Closeup"})
        {
            set.Zooms.push_back(Zoom{step, Pose{}});
        }
    }
    return set;
}

// The result is meant for ParseConfig with Kind::Multilayer. UvMap and BaseZoom are not written,
// as that kind refuses the first and does not read the second.
std::string EncodeMultilayerLayout(const Set& set)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("multilayer");
    for (const Layer& layer : set.Layers)
    {
        pugi::xml_node input = root.append_child("input");
        input.append_attribute("name").set_value(Encode(layer.Name).c_str());
        input.append_attribute("dynamic").set_value(layer.Dynamic ? "true" : "false");
        input.append_attribute("visible").set_value(layer.Visible ? "true" : "false");
        WritePoseAttributes(input, layer.Pose);
        SetNumber(input, "rotateZ", layer.Pose.Rotation);
        // A zero tilt can be left out because ReadAngle returns 0 for a missing attribute.
        if (layer.RotateX != 0.0)
        {
            SetNumber(input, "rotateX", layer.RotateX);
        }
        if (layer.RotateY != 0.0)
        {
            SetNumber(input, "rotateY", layer.RotateY);
        }
        input.append_attribute("cropping").set_value(CropText(layer.Crop).c_str());
        if (!layer.Artwork.empty())
        {
            input.append_child(pugi::node_pcdata).set_value(Encode(layer.Artwork).c_str());
        }
        if (!IsPlainIdentity(layer.AssetPose))
        {
            pugi::xml_node asset = input.append_child("assetTransform");
            WritePoseAttributes(asset, layer.AssetPose);
            SetNumber(asset, "rotateX", layer.AssetPose.RotationX.value_or(0.0));
            SetNumber(asset, "rotateY", layer.AssetPose.RotationY.value_or(0.0));
            SetNumber(asset, "rotateZ", layer.AssetPose.Rotation);
            if (layer.AssetPose.Crop)
            {
                asset.append_attribute("cropping").set_value(CropText(*layer.AssetPose.Crop).c_str());
            }
        }
    }
    // Zooms may follow the inputs because ParseConfig collects the two in separate lists; only the
    // order within each list matters.
    for (const Zoom& zoom : set.Zooms)
    {
        pugi::xml_node element = root.append_child("zoom");
        element.append_attribute("name").set_value(Encode(zoom.Name).c_str());
        WritePoseAttributes(element, zoom.Pose);
        SetNumber(element, "rotateZ", zoom.Pose.Rotation);
    }
    StringWriter writer;
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    // The text is a member of a local object, so without the move it would be copied.
    return std::move(writer.text);
}

// Maps each file name to whether it is used by dynamic layers alone. If one layer uses "a.png" as
// dynamic and another does not, the entry is false in either order. Use as a UV map also makes it
// false, and later dynamic use cannot turn it back. Names differing in case are separate entries.
std::map<std::wstring, bool> Assets(const Set& set)
{
    std::map<std::wstring, bool> assets;
    for (const Layer& layer : set.Layers)
    {
        if (!layer.Artwork.empty())
        {
            const auto [entry, added] = assets.emplace(layer.Artwork, layer.Dynamic);
            if (!added && !layer.Dynamic)
            {
                entry->second = false;
            }
        }
        if (!layer.UvMap.empty())
        {
            assets.insert_or_assign(layer.UvMap, false);
        }
    }
    return assets;
}

} // namespace Orvex::Native::Core::VirtualSets
