#pragma once

// The snapshot of the audio source preview exports, for the boundary's other callers.

#include "orvex/runtime/audio.h"
#include "runtime/session/RuntimeResult.h"

#include <string>

namespace Orvex::Native::Runtime
{
class ApplicationSession;

// Fills an empty record with the meter and counters of preview `previewId` and hands it
// an owner that orvex_runtime_audio_source_preview_snapshot_dispose frees; a preview
// that is not open leaves the record empty.
RuntimeResult PrepareAudioPreviewView(const ApplicationSession& session, const std::wstring& previewId,
                                      OrvexRuntimeAudioSourcePreviewSnapshot& record);

} // namespace Orvex::Native::Runtime
