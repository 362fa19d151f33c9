#pragma once

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <string_view>
#include <vector>

// The named camera poses a virtual set source keeps in its settings, and its baseline.
namespace Orvex::Native::Core::VirtualSets
{

struct ZoomPreset
{
    std::wstring Id;
    std::wstring Name;
    Pose Zoom;
};

// A zoom pose text of at most 1,024 bytes: the five pose members, no tilt or crop.
bool DecodeZoomPose(std::wstring_view text, Pose& pose);
// The five pose members with 17 significant digits. Throws InvalidSet.
std::wstring EncodeZoomPose(const Pose& pose);
// The baseline pose of the source; the identity when it has none that decodes.
Pose ReadZoomBaseline(const SourceDefinitionRecord& source);
// The source's zoom presets; all or nothing: one bad element gives none.
std::vector<ZoomPreset> ReadZoomPresets(const SourceDefinitionRecord& source);
// The presets as stored. Throws InvalidSet.
std::wstring EncodeZoomPresets(const std::vector<ZoomPreset>& presets);
// The stored selection with an active id that names one of the presets (the first one
// otherwise); unchanged without presets.
PresetSelection ResolveZoomPresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId,
                                           const std::vector<ZoomPreset>& presets);

} // namespace Orvex::Native::Core::VirtualSets
