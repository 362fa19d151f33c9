/*
 * Builds JSON text by appending to one string in document order, with Quote for text and WritePose
 * and WriteLayerOutline for geometry. Describe walks the set's layers, while
 * DescribeEditableLayers and DescribeDraftDiagram walk the draft's slots. LayerForSlot joins the
 * two sides: TemplateIndex picks the layer, and the slot's own angles and crop win over it. No
 * state is kept between calls, but ExistingArtwork asks the file system, so two descriptions of
 * the same set can differ.
 */
#include "runtime/core/virtualsets/VirtualSetDescriptions.h"

#include "foundation/text/Paths.h"
#include "runtime/core/virtualsets/SetJsonText.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::size_t kLayerPageSize = 32;
constexpr int kDiagramDigits = 6;

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Works on a copy, so the set is unchanged. A negative TemplateIndex gives a dynamic layer named
// index + 1, so slot 0 is "1". An index past the set's layers makes at() throw std::out_of_range,
// so the draft must have been decoded against this set's layer count.
Layer LayerForSlot(const Set& set, const Slot& slot, std::size_t index)
{
    Layer layer;
    if (slot.TemplateIndex < 0)
    {
        layer.Name = std::to_wstring(index + 1);
        layer.Dynamic = true;
    }
    else
    {
        layer = set.Layers.at(static_cast<std::size_t>(slot.TemplateIndex));
    }
    // The tests are for presence, not value: an angle of 0 in the slot still replaces the
    // template's angle, and an absent one keeps it.
    if (slot.Pose.Crop)
    {
        layer.Crop = *slot.Pose.Crop;
    }
    if (slot.Pose.RotationX)
    {
        layer.RotateX = *slot.Pose.RotationX;
    }
    if (slot.Pose.RotationY)
    {
        layer.RotateY = *slot.Pose.RotationY;
    }
    layer.AssetPose = slot.AssetPose;
    return layer;
}

std::wstring ExistingArtwork(const Set& set, const Layer& layer)
{
    if (layer.Artwork.empty() || layer.Artwork == layer.UvMap)
    {
        return {};
    }
    // symlink_status looks at the entry itself, so a link is not a regular file here. With the
    // error code a missing file gives an empty result instead of an exception.
    const std::filesystem::path path = set.Folder / Paths::FromWideText(layer.Artwork);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    {
        return {};
    }
    return Paths::ToWideText(path);
}

std::string Describe(const Set& set, const Draft* draft)
{
    std::string out = "{\"Id\":";
    Quote(out, set.Id);
    out += ",\"Name\":";
    Quote(out, set.Name);
    out += ",\"NameKey\":";
    Quote(out, set.NameKey);
    out += ",\"BackToFront\":";
    out += Flag(LayerStackBackToFront(set.Kind, set.Id));
    out += ",\"Layers\":[";
    for (std::size_t index = 0; index < set.Layers.size(); ++index)
    {
        const Layer& layer = set.Layers[index];
        if (index > 0)
        {
            out += ',';
        }
        out += "{\"Name\":";
        Quote(out, layer.Name);
        out += ",\"Dynamic\":";
        out += Flag(layer.Dynamic);
        out += ",\"RequiresWarp\":";
        out += Flag(RequiresWarp(layer));
        out += ",\"Visible\":";
        out += Flag(layer.Visible);
        out += ",\"ArtworkPath\":";
        Quote(out, ExistingArtwork(set, layer));
        // A layer holds its tilt and crop beside its pose. They are copied into a local pose so
        // the reader finds them in one object.
        Pose pose = layer.Pose;
        pose.RotationX = layer.RotateX;
        pose.RotationY = layer.RotateY;
        pose.Crop = layer.Crop;
        out += ",\"Pose\":";
        WritePose(out, pose);
        out += ",\"AssetPose\":";
        WritePose(out, layer.AssetPose);
        if (set.Kind == Kind::Multilayer)
        {
            WriteLayerOutline(out, layer.RotateX, layer.RotateY, 17);
        }
        out += '}';
    }
    out += "],\"Zooms\":[";
    for (std::size_t index = 0; index < set.Zooms.size(); ++index)
    {
        if (index > 0)
        {
            out += ',';
        }
        Quote(out, set.Zooms[index].Name);
    }
    out += ']';
    // Entry i here belongs to name i of "Zooms", so both loops must keep the same order and skip
    // nothing.
    if (set.BaseZoom)
    {
        out += ",\"BaseZooms\":[";
        for (std::size_t index = 0; index < set.Zooms.size(); ++index)
        {
            if (index > 0)
            {
                out += ',';
            }
            WritePose(out, set.Zooms[index].Pose);
        }
        out += ']';
    }
    if (draft != nullptr)
    {
        out += ",\"EditableDraft\":";
        out += EncodeDraft(*draft);
    }
    out += '}';
    return out;
}

// With 50 slots, offset 32 gives slots 33 to 50 and a "nextOffset" of 50. The last page is reached
// when "nextOffset" equals "total".
std::string DescribeEditableLayers(const Set& set, const Draft& draft, std::size_t offset)
{
    const std::size_t count = draft.Slots.size();
    // An offset past the end gives an empty page. Capping it first also keeps the addition below
    // from overflowing.
    const std::size_t start = std::min(offset, count);
    const std::size_t end = std::min(count, start + kLayerPageSize);
    std::string out = "{\"base\":";
    WritePose(out, draft.BasePose.value_or(Pose{}));
    out += ",\"layers\":[";
    for (std::size_t index = start; index < end; ++index)
    {
        const Slot& slot = draft.Slots[index];
        if (index > start)
        {
            out += ',';
        }
        out += "{\"number\":";
        out += std::to_string(index + 1);
        out += ",\"name\":";
        // The index is tested against this set's layers, so a slot without a matching template
        // gets an empty name.
        const bool templated =
            slot.TemplateIndex >= 0 && static_cast<std::size_t>(slot.TemplateIndex) < set.Layers.size();
        Quote(out, templated ? std::wstring_view(set.Layers[static_cast<std::size_t>(slot.TemplateIndex)].Name)
                             : std::wstring_view());
        out += ",\"assigned\":";
        out += Flag(!slot.SourceId.empty());
        out += ",\"visible\":";
        out += Flag(slot.Visible);
        out += ",\"pose\":";
        WritePose(out, slot.Pose);
        out += '}';
    }
    out += "],\"nextOffset\":";
    out += std::to_string(end);
    out += ",\"total\":";
    out += std::to_string(count);
    out += '}';
    return out;
}

std::string DescribeDraftDiagram(const Set& set, const Draft& draft)
{
    std::string out = "[";
    bool first = true;
    for (std::size_t index = 0; index < draft.Slots.size(); ++index)
    {
        const Slot& slot = draft.Slots[index];
        // Hidden slots are skipped but still counted: with the second of three hidden, the numbers
        // are 1 and 3.
        if (!slot.Visible)
        {
            continue;
        }
        if (!first)
        {
            out += ',';
        }
        first = false;
        out += "{\"Number\":";
        out += std::to_string(index + 1);
        out += ",\"Pose\":";
        WritePose(out, ResolveLayerPose(slot.Pose, draft), kDiagramDigits);
        // The outline needs the template's angles where the slot has none, which the slot's pose
        // alone does not give.
        const Layer layer = LayerForSlot(set, slot, index);
        WriteLayerOutline(out, layer.RotateX, layer.RotateY, kDiagramDigits);
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace Orvex::Native::Core::VirtualSets
