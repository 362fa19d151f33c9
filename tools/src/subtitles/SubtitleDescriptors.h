#pragma once

#include "orvex/tools/subtitles.h"
#include "tools/src/subtitles/SubtitleDocumentStore.h"

// Subtitle documents and cues as the interface hands them out.
namespace Orvex::Native::Tools
{

// Fills every field from the snapshot; the descriptor owns copies of all of it. What
// the descriptor held before is not freed. On failure (out of memory) it throws and
// leaves the descriptor as it was.
void PopulateSubtitleDocumentDescriptor(const Media::SubtitleDocumentSnapshot& snapshot,
                                        OrvexToolsSubtitleDocumentDescriptor& descriptor);
void PopulateSubtitleCueDescriptor(const Media::SubtitleCueSnapshot& snapshot,
                                   OrvexToolsSubtitleCueDescriptor& descriptor);

// Free what the descriptor owns and zero it; null and zeroed records are left alone.
void DisposeSubtitleDocumentDescriptor(OrvexToolsSubtitleDocumentDescriptor* descriptor) noexcept;
void DisposeSubtitleCueDescriptor(OrvexToolsSubtitleCueDescriptor* descriptor) noexcept;

} // namespace Orvex::Native::Tools
