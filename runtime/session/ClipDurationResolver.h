#pragma once

// How long the media file of a source definition plays, in whole milliseconds (0 when
// that cannot be told). Files are measured by ffprobe in a child process and the answer
// is kept per file until its modification time or size changes.

#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <functional>

namespace Orvex::Native::Runtime
{

// A resolver with an empty cache; every copy of it shares that cache. Calls must not
// overlap (it takes no lock); a probe blocks the caller for up to five seconds.
// The core session takes it as its clip duration resolver.
std::function<std::uint32_t(const Core::SourceDefinitionRecord&)> MakeClipDurationResolver();

} // namespace Orvex::Native::Runtime
