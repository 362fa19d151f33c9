/*
 * Declares the six functions that do the work of the media probe exports, which look into image,
 * image sequence, presentation, video, audio and dropped media sources. Each takes the runtime
 * handle first, then its input, then caller-supplied output memory to fill, and reports through
 * the returned status. The functions are plain declarations with no shared state here.
 */
#pragma once

// The implementations behind the media file probe exports.

#include "orvex/runtime/media_probes.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus orvex_runtime_image_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeImageSourceProbeArgs* args,
                                                                   OrvexRuntimeImageSourceProbeResult* result);
// The image, image sequence and presentation probes have identical parameter lists, so the
// compiler cannot notice if a caller picks the wrong one of the three.
OrvexRuntimeStatus
orvex_runtime_image_sequence_source_probe_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeImageSourceProbeArgs* args,
                                                         OrvexRuntimeImageSourceProbeResult* result);
OrvexRuntimeStatus orvex_runtime_presentation_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeImageSourceProbeArgs* args,
                                                                          OrvexRuntimeImageSourceProbeResult* result);
OrvexRuntimeStatus orvex_runtime_video_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeVideoSourceProbeArgs* args,
                                                                   OrvexRuntimeVideoSourceProbeResult* result);
// No argument record here: the caller passes the path directly, and peakCount is the only
// statement of how many floats peaks has room for.
OrvexRuntimeStatus orvex_runtime_audio_waveform_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeChar16* path, float* peaks,
                                                               uint32_t peakCount, int64_t* durationNanoseconds);
OrvexRuntimeStatus orvex_runtime_dropped_media_resolve_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeDroppedMediaResolveArgs* args,
                                                                      OrvexRuntimeDroppedMediaSnapshot* snapshot);

} // namespace Orvex::Native::Runtime
