#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

// The checks of a RIST output: its connection fields before the URL is composed from
// them, then the whole configuration with its URL.
namespace Orvex::Native::Output
{

// Host, port and secret; nothing to check when a destination URL is given.
OutputResult CheckRistConnectionFields(const RistSessionConfig& config);

// The configuration with its destination URL set; returns the first failure.
OutputResult ValidateRistConfig(const RistSessionConfig& config);

} // namespace Orvex::Native::Output
