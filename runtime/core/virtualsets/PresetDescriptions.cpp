/*
 * Builds the preset list as JSON text by appending to one string. WriteHead opens the object and
 * its "Presets" array, the entries follow, and DescribePresets closes both. Virtual sets list the
 * zoom presets held in the source itself, while other sources list preset items from the snapshot,
 * each with a source of its own.
 */
#include "runtime/core/virtualsets/PresetDescriptions.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/SetJsonText.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/ZoomPresets.h"

#include "foundation/text/TextEncoding.h"

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// `name` goes out as it stands and carries its own braces, commas and quotes; only `text` passes
// through Quote.
void Member(std::string& out, const char* name, std::wstring_view text)
{
    out += name;
    Quote(out, text);
}

void WriteHead(std::string& out, const PresetSelection& selection, const SourceDefinitionRecord& source)
{
    Member(out, "{\"ActiveId\":", selection.ActiveId);
    Member(out, ",\"ZoomInTransitionId\":", ReadPresetSetting(source, kContentZoomInTransition));
    Member(out, ",\"ZoomOutTransitionId\":", ReadPresetSetting(source, kContentZoomOutTransition));
    out += ",\"Duration\":";
    out += std::to_string(selection.Duration);
    out += ",\"Presets\":[";
}

void WriteLayeredEntry(std::string& out, std::wstring_view id, std::wstring_view name, const SceneItemRecord& item,
                       const SourceDefinitionRecord& source, bool canDelete)
{
    // Right after WriteHead the text ends in '[', and after an entry in '}', so the last character
    // tells whether a comma is due. `out` must not be empty here.
    if (out.back() != '[')
    {
        out += ',';
    }
    Member(out, "{\"Id\":", id);
    Member(out, ",\"Name\":", name);
    Member(out, ",\"SceneId\":", item.scene_id);
    Member(out, ",\"ItemId\":", item.id);
    Member(out, ",\"SourceId\":", item.source_id);
    Member(out, ",\"PreviewSourceId\":", std::wstring(kPresetPreviewPrefix) + item.id);
    Member(out, ",\"SetId\":", ReadPresetSetting(source, kSetId));
    out += ",\"CanDelete\":";
    out += canDelete ? "true" : "false";
    out += '}';
}

} // namespace

std::string DescribePresets(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                            const SourceDefinitionRecord& source)
{
    std::string out;
    if (MatchesKind(source, Kind::VirtualSet))
    {
        const std::vector<ZoomPreset> presets = ReadZoomPresets(source);
        WriteHead(out, ResolveZoomPresetSelection(source, item.id, presets), source);
        const std::wstring setId = ReadPresetSetting(source, kSetId);
        for (std::size_t index = 0; index < presets.size(); ++index)
        {
            const ZoomPreset& preset = presets[index];
            if (index > 0)
            {
                out += ',';
            }
            Member(out, "{\"Id\":", preset.Id);
            Member(out, ",\"Name\":", preset.Name);
            Member(out, ",\"SceneId\":", item.scene_id);
            Member(out, ",\"ItemId\":", item.id);
            Member(out, ",\"SourceId\":", item.source_id);
            // The colon separates the item id from the zoom preset id, and ProjectPresetPreviews
            // splits the id there. Layered entries have no such part.
            Member(out, ",\"PreviewSourceId\":", std::wstring(kPresetPreviewPrefix) + item.id + L":" + preset.Id);
            Member(out, ",\"SetId\":", setId);
            out += ",\"Zoom\":";
            std::string zoom;
            if (!Text::TryWideToUtf8(EncodeZoomPose(preset.Zoom), zoom))
            {
                throw InvalidSet(L"virtualSet.error.format");
            }
            // Goes in without quotes, so the encoded pose must itself be a JSON value.
            out += zoom;
            out += ",\"CanDelete\":";
            // A sole remaining preset is marked as not deletable.
            out += presets.size() >= 2 ? "true" : "false";
            out += '}';
        }
    }
    else
    {
        const std::vector<const SceneItemRecord*> presets = StoredPresets(snapshot, item.id);
        WriteHead(out, ResolvePresetSelection(source, item.id, presets), source);
        if (source.source_type_value == static_cast<std::uint32_t>(SourceType::Multilayer))
        {
            // The original arrangement is described by the owner item itself, with an empty name,
            // and is not deletable.
            WriteLayeredEntry(out, kOriginalPreset, {}, item, source, false);
        }
        for (const SceneItemRecord* preset : presets)
        {
            // A preset whose source is not in the snapshot gets no entry, and no stray comma
            // either, but it still counts towards the two presets that CanDelete needs.
            for (const SourceDefinitionRecord& presetSource : snapshot.source_definitions)
            {
                if (presetSource.id == preset->source_id)
                {
                    WriteLayeredEntry(out, preset->id, ReadPresetSetting(presetSource, kPresetName), *preset,
                                      presetSource, presets.size() >= 2);
                    break;
                }
            }
        }
    }
    out += "]}";
    return out;
}

} // namespace Orvex::Native::Core::VirtualSets
