#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

// The checks of an SRT output: its connection fields before the URL is composed from
// them, then the whole configuration with its URL.
namespace Orvex::Native::Output
{

// Host, port, stream id, passphrase and key length; nothing to check when a
// destination URL is given.
OutputResult CheckSrtConnectionFields(const SrtSessionConfig& config);

// The configuration with its destination URL set; returns the first failure.
OutputResult ValidateSrtConfig(const SrtSessionConfig& config);

} // namespace Orvex::Native::Output
