/*
 * Converts zoom poses and lists of zoom presets between the text in a source's settings and their
 * records. Reading goes from wide text to UTF-8, past a size limit, through the JSON parser and on
 * to ReadDraftPose; writing builds the JSON by hand and widens it again. Unusable stored text
 * gives false, an identity pose or an empty list, whereas text that cannot be written throws
 * InvalidSet.
 */
#include "runtime/core/virtualsets/ZoomPresets.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/DraftPoseReader.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/SetJsonText.h"

#include <algorithm>
#include <set>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::size_t kMaxZoomPoseBytes = 1024;
constexpr std::size_t kMaxZoomPresetsBytes = 0x100000;

// Copies five members into a fresh pose, so a crop or tilt on the argument is dropped;
// DecodeZoomPose refuses poses that carry them.
std::string ZoomPoseText(const Pose& pose)
{
    Pose plain;
    plain.X = pose.X;
    plain.Y = pose.Y;
    plain.ZoomX = pose.ZoomX;
    plain.ZoomY = pose.ZoomY;
    plain.Rotation = pose.Rotation;
    std::string out;
    WritePose(out, plain);
    return out;
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(utf8, wide))
    {
        throw InvalidSet(L"virtualSet.error.format");
    }
    return wide;
}

} // namespace

bool DecodeZoomPose(std::wstring_view text, Pose& pose)
{
    // The limit counts UTF-8 bytes, not wide characters: 1,024 bytes pass and 1,025 fail.
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8) || utf8.size() > kMaxZoomPoseBytes)
    {
        return false;
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, Security::kDefaultJsonMaxBytes) || !ReadDraftPose(root, pose))
    {
        return false;
    }
    // By now `pose` is already filled, so a caller that gets false must discard it.
    return !pose.Crop && !pose.RotationX && !pose.RotationY;
}

std::wstring EncodeZoomPose(const Pose& pose)
{
    return Wide(ZoomPoseText(pose));
}

Pose ReadZoomBaseline(const SourceDefinitionRecord& source)
{
    Pose pose;
    if (!DecodeZoomPose(ReadPresetSetting(source, kZoomBaseline), pose))
    {
        // Returns a fresh pose because a failed decode can leave values in `pose`.
        return Pose{};
    }
    return pose;
}

std::vector<ZoomPreset> ReadZoomPresets(const SourceDefinitionRecord& source)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(ReadPresetSetting(source, kZoomPresets), utf8) || utf8.size() > kMaxZoomPresetsBytes)
    {
        return {};
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, Security::kDefaultJsonMaxBytes) || root.ArrayValue() == nullptr)
    {
        return {};
    }
    std::vector<ZoomPreset> presets;
    std::set<std::wstring> ids;
    for (const Security::JsonValue& element : *root.ArrayValue())
    {
        const std::string* id = Security::JsonString(element.Find("Id"));
        const std::string* name = Security::JsonString(element.Find("Name"));
        const Security::JsonValue* zoom = element.Find("Zoom");
        ZoomPreset preset;
        // Id must be present and not empty; Name must be present but may be empty. A repeated id,
        // such as two presets with "a", fails the insert and empties the whole result.
        if (id == nullptr || id->empty() || !Text::TryUtf8ToWide(*id, preset.Id) || name == nullptr ||
            !Text::TryUtf8ToWide(*name, preset.Name) || zoom == nullptr || !ReadDraftPose(*zoom, preset.Zoom) ||
            !ids.insert(preset.Id).second)
        {
            return {};
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::wstring EncodeZoomPresets(const std::vector<ZoomPreset>& presets)
{
    std::string out = "[";
    for (std::size_t index = 0; index < presets.size(); ++index)
    {
        if (index > 0)
        {
            out += ',';
        }
        out += "{\"Id\":";
        Quote(out, presets[index].Id);
        out += ",\"Name\":";
        Quote(out, presets[index].Name);
        out += ",\"Zoom\":";
        out += ZoomPoseText(presets[index].Zoom);
        out += '}';
    }
    out += ']';
    return Wide(out);
}

PresetSelection ResolveZoomPresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId,
                                           const std::vector<ZoomPreset>& presets)
{
    PresetSelection selection = ReadPresetSelection(source, itemId);
    if (presets.empty())
    {
        return selection;
    }
    const bool named = std::any_of(presets.begin(), presets.end(),
                                   [&](const ZoomPreset& preset) { return preset.Id == selection.ActiveId; });
    // Covers an active id whose preset is gone: with presets a and b and a stored id c, the
    // selection becomes a.
    if (!named)
    {
        selection.ActiveId = presets.front().Id;
    }
    return selection;
}

} // namespace Orvex::Native::Core::VirtualSets
