#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

// The checks a recording's configuration must pass before it is stored, in the order
// the user meets them: audio routes and delivery, chunking, the file and its
// container, raw and wave files, the alpha channel, the feed and the render profile.
namespace Orvex::Native::Output
{

// `config.outputPath` is the adjusted path (composed, the first chunk's when chunked).
// Returns the first failure.
OutputResult ValidateRecordingConfig(const RecordingSessionConfig& config);

} // namespace Orvex::Native::Output
