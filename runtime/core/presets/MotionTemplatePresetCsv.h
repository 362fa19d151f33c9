#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/SceneRecords.h"

#include <filesystem>
#include <vector>

// The named presets of a motion template source's field values, exchanged with a
// UTF-8 CSV file a spreadsheet can edit: a header "Preset" plus one column per
// template field, then one line per preset.
namespace Orvex::Native::Core
{

// Writes the presets found in `settings` to `path`. The file is replaced as a whole:
// a failed export leaves the previous file as it was.
CoreResult ExportMotionTemplateSourcePresetCsv(const std::filesystem::path& path,
                                               const std::vector<SourceSettingRecord>& settings);

// Reads the presets of the file at `path` into `settings` ("preset.count",
// "preset.<i>.name", "preset.<i>.field.count", "preset.<i>.field.<j>.key" and
// ".value"). `settings` is emptied first and filled only on success.
CoreResult ImportMotionTemplateSourcePresetCsv(const std::filesystem::path& path,
                                               std::vector<SourceSettingRecord>& settings);

} // namespace Orvex::Native::Core
