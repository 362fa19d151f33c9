#pragma once

#include "orvex/tools/speech.h"
#include "tools/src/speech/SpeechModelInventory.h"

#include <vector>

// Speech models as the interface hands them out, shared by the speech exports and the
// control operations.
namespace Orvex::Native::Tools
{

// Fills every field from a copy of the snapshot; the descriptor owns it all. What the
// descriptor held before is not freed. On failure (out of memory) it throws and leaves
// the descriptor as it was.
void PopulateSpeechModelDescriptor(const Speech::SpeechModelSnapshot& snapshot, OrvexToolsSpeechModelDescriptor& out);
void PopulateSpeechModelListDescriptor(const std::vector<Speech::SpeechModelSnapshot>& models,
                                       OrvexToolsSpeechModelListDescriptor& out);
// Free what the descriptor owns and zero it; null and zeroed records are left alone.
void DisposeSpeechModelDescriptor(OrvexToolsSpeechModelDescriptor* model) noexcept;
void DisposeSpeechModelListDescriptor(OrvexToolsSpeechModelListDescriptor* list) noexcept;

} // namespace Orvex::Native::Tools
