#pragma once

#include "orvex/runtime/media.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Orvex::Native::Media
{
struct MediaProbeResult;
}

namespace Orvex::Native::Tools::Media
{
struct FfmpegToolPlan;
}

// A marked range of a recorded video kept as a new file, or cut out with the parts
// before and after it joined, by stream-copy runs of the staged `ffmpeg`, or
// re-encoded through the media tools' plans when export settings are given.
namespace Orvex::Native::Runtime
{

// The record checks and the whole work of the export; `settings` (may be null) are the
// re-encoding settings of the runtime's own export actions.
OrvexRuntimeStatus ProcessVideoMarkArea(OrvexRuntimeHandle handle, const OrvexRuntimeVideoMarkProcessingArgs* args,
                                        OrvexRuntimeOwnedString* outputPath,
                                        const OrvexRuntimeOutputMarkExportSettings* settings);

// A free "<stem>.keep-mark-<in ms>-<out ms>[-n]<extension>" path in the folder, empty
// when all 10,000 names are taken. An empty `extension` keeps the source's.
std::filesystem::path UniqueMarkedVideoOutputPath(const std::filesystem::path& folder,
                                                  const std::filesystem::path& source, std::uint32_t kind,
                                                  double markIn, double markOut, std::wstring_view extension);

// A new hidden folder created in the parent by this call; empty after 10,000 tries.
std::filesystem::path UniqueMarkedVideoTemporaryFolder(const std::filesystem::path& parent);

// The `ffmpeg` arguments that re-encode what the call keeps of `source` (the marked
// range, or what a trim at either end leaves) into `target` with the export settings:
// the source's streams decide what may still be copied, and an H.264 or HEVC encoder
// is proven to work before it is chosen. A refused plan is a failure status whose
// text is the plan's own; `plan` is filled only on success.
OrvexRuntimeStatus BuildOutputMarkExportPlan(const OrvexRuntimeVideoMarkProcessingArgs& args,
                                             const OrvexRuntimeOutputMarkExportSettings& settings,
                                             const Media::MediaProbeResult& probe, const std::filesystem::path& tools,
                                             const std::filesystem::path& source, const std::filesystem::path& target,
                                             Tools::Media::FfmpegToolPlan& plan);

} // namespace Orvex::Native::Runtime
